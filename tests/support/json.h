// The JSON documents the commands print, read by tests with the host's own strict parser.
#pragma once
#include "engine/host/json_reader.h"

namespace kdx::test {

using Json = host::Json;
using Parser = host::JsonParser;

}  // namespace kdx::test

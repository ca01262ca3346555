// The end-of-block message table and its code map.
#pragma once
#include "core/types.h"

namespace kdx {

constexpr int kStatSlots = 65;     // slots of a count word and 16 text words
constexpr int kStatSlotWords = 17;
constexpr int kStatMapLength = 68; // entry k gives the slot of status -k, signed

const Word* statxt();              // kStatSlots * kStatSlotWords words
const Int* stamap();               // kStatMapLength entries

}  // namespace kdx

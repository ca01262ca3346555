// The TOML parser, compiled once for the host: the files that read input see its declarations
// only (TOML_HEADER_ONLY=0 on the host), which keeps the parser out of every test's compile.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>

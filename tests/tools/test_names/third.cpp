#include <vector>
#define NAMES_UNDONE_MACRO 3

namespace {

using Reals = std::vector<float>;  // the same alias for another type
int kFake = 1;

}  // namespace

#include "shared.h"  // its own include does not excuse a file-local name that meets the header's

namespace kdx {

class Mixture {
  int n = 0;
};
const int kTable[2] = {1, 2};

namespace {
void emit(int code, int value) { (void)code, (void)value; }
}  // namespace

}  // namespace kdx

namespace kdx::test {
namespace {
constexpr double kShared = 2.0;
}  // namespace
}  // namespace kdx::test

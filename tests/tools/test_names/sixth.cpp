using namespace kdx::flash;  // brings the fourth file's given() beside this file's

namespace {
bool given(double v) { return v < 1; }
}  // namespace

namespace kdx {
namespace {
int words(int at) { return at; }
}  // namespace
}  // namespace kdx

extern "C" void KDX_SECOND(const int* n) {
  const int nn = *n;
  (void)nn;
}

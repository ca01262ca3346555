// Names a batch of test files must not share (the second file repeats some of them).
#include <string>
#include <vector>
#define NAMES_SHARED_MACRO 1

namespace {

const std::string kSource = "first";
struct Case {
  int n;
};
std::string example(const char* name) { return name; }
using Reals = std::vector<double>;
void PrintTo(const Case& c, std::string* os) { *os = std::to_string(c.n); }
enum Colour { kRed, kGreen };
int twice(int x) { return 2 * x; }
constexpr int kWide = 1, kTall = 2;

}  // namespace

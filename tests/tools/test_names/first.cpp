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
// One call may take this or the second file's: its first argument is one type, the others convert.
std::string column(std::string t, long n, long f = 0) { return t + std::to_string(n + f); }
// Overloads no one call can take both of: other argument counts, other referenced types.
int count(const std::vector<int>& v) { return static_cast<int>(v.size()); }
void scale(long& n) { n *= 2; }
constexpr int kWide = 1, kTall = 2;

}  // namespace

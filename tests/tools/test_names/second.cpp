#include <string>
#include <vector>
#define NAMES_SHARED_MACRO 1
#define NAMES_UNDONE_MACRO 2
#undef NAMES_UNDONE_MACRO

namespace {

// struct Case in a comment is nothing, nor is a raw string that looks like a declaration.
const char* kText = R"(namespace { int kFake = 0; } struct Case {};)";
const std::string kSource = "second";
struct Case : std::string {
  void helper() { int kRed = 0; (void)kRed; }
};
std::string example(const char* other) { return other; }
using Reals = std::vector<double>;
struct Other {};
void PrintTo(const Other&, std::string*) {}
enum { kRed = 3 };
double twice(double x) { return 2 * x; }
std::string column(std::string t, double r, double d) { return t + std::to_string(r + d); }
int count(const std::vector<int>& v, int from) { return static_cast<int>(v.size()) - from; }
void scale(double& x) { x *= 2; }
// Only the second declarator of the first file's line.
constexpr int kTall = 3;

}  // namespace

namespace kdx {
namespace {
struct Case {};  // another namespace's
}  // namespace
}  // namespace kdx

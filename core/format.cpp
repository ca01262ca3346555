#include "core/format.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace kdx::fmt {
namespace {

std::string stars(int w) { return std::string(w > 0 ? w : 0, '*'); }

std::string right(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(w - s.size(), ' ') + s;
}

// Digits of |v| rounded to d significant digits as 0.ddddd x 10^e.
void mantissa(Real v, int d, std::string& digits, int& e) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", d > 0 ? d - 1 : 0, std::fabs(v));
  // buf is like "1.2346e+02"
  std::string s(buf);
  auto epos = s.find('e');
  digits.clear();
  for (size_t k = 0; k < epos; ++k)
    if (s[k] != '.') digits += s[k];
  e = std::stoi(s.substr(epos + 1)) + 1;
}

std::string exp_field(Real v, int w, int d, bool scientific) {
  if (!std::isfinite(v)) return right(std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"), w);
  std::string digits;
  int e = 0;
  if (v == 0.0) {
    digits = std::string(scientific ? d + 1 : d, '0');
    e = scientific ? 0 : 0;
  } else {
    mantissa(v, scientific ? d + 1 : d, digits, e);
    if (scientific) e -= 1;
  }
  std::string m;
  if (scientific)
    m = digits.substr(0, 1) + "." + digits.substr(1);
  else
    m = "0." + digits;
  std::string ex;
  int ae = std::abs(e);
  char eb[16];
  if (ae <= 99)
    std::snprintf(eb, sizeof eb, "E%c%02d", e < 0 ? '-' : '+', ae);
  else
    std::snprintf(eb, sizeof eb, "%c%03d", e < 0 ? '-' : '+', ae);
  ex = eb;
  std::string s = (std::signbit(v) && v != 0.0 ? "-" : "") + m + ex;
  if (static_cast<int>(s.size()) > w && !scientific && m.size() > 1) {
    // The leading zero is optional when the field is tight.
    s = (std::signbit(v) && v != 0.0 ? "-" : "") + m.substr(1) + ex;
  }
  return right(s, w);
}

}  // namespace

std::string I(Int v, int w) { return w <= 0 ? std::to_string(v) : right(std::to_string(v), w); }

std::string F(Real v, int w, int d) {
  if (!std::isfinite(v)) return right(std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"), w);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", d, v);
  std::string s(buf);
  // Negative zero after rounding prints without its sign.
  bool allzero = s.find_first_not_of("-0.") == std::string::npos;
  if (allzero && s[0] == '-') s.erase(0, 1);
  if (static_cast<int>(s.size()) > w && (s.rfind("0.", 0) == 0 || s.rfind("-0.", 0) == 0)) {
    auto p = s.find("0.");
    s.erase(p, 1);
  }
  return right(s, w);
}

std::string E(Real v, int w, int d) { return exp_field(v, w, d, false); }
std::string ES(Real v, int w, int d) { return exp_field(v, w, d, true); }

std::string G(Real v, int w, int d) {
  if (!std::isfinite(v)) return right(std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"), w);
  Real a = std::fabs(v);
  if (a == 0.0) return F(v, w - 4, d > 0 ? d - 1 : 0) + "    ";
  // The F form is used when the rounded value has its decimal exponent k in 0..d.
  std::string digits;
  int k = 0;
  mantissa(v, d, digits, k);
  if (k >= 0 && k <= d) return F(v, w - 4, d - k) + "    ";
  return E(v, w, d);
}

std::string A(std::string_view s, int w) {
  std::string r(s.substr(0, static_cast<size_t>(w) < s.size() ? w : s.size()));
  r.resize(w, ' ');
  return r;
}

std::string X(int n) { return std::string(n > 0 ? n : 0, ' '); }

}  // namespace kdx::fmt

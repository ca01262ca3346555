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

std::string not_finite(Real v, int w) { return right(std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"), w); }

// Digits of |v| rounded to n >= 1 significant digits as 0.ddddd x 10^e (v not zero).
void mantissa(Real v, int n, std::string& digits, int& e) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", n > 1 ? n - 1 : 0, std::fabs(v));
  // buf is like "1.2346e+02"
  std::string s(buf);
  auto epos = s.find('e');
  digits.clear();
  for (size_t k = 0; k < epos; ++k)
    if (s[k] != '.') digits += s[k];
  e = std::stoi(s.substr(epos + 1)) + 1;
}

}  // namespace

std::string I(Int v, int w) { return w <= 0 ? std::to_string(v) : right(std::to_string(v), w); }

std::string F(Real v, int w, int d) {
  if (!std::isfinite(v)) return not_finite(v, w);
  char buf[512];
  // '#' keeps the point of an F edit without decimals ("999999.").
  std::snprintf(buf, sizeof buf, "%#.*f", d, v);
  std::string s(buf);
  // Negative zero after rounding prints without its sign.
  bool allzero = s.find_first_not_of("-0.") == std::string::npos;
  if (allzero && s[0] == '-') s.erase(0, 1);
  // The leading zero is optional when the field is tight, unless it is the only digit.
  if (static_cast<int>(s.size()) > w && d > 0 && (s.rfind("0.", 0) == 0 || s.rfind("-0.", 0) == 0)) {
    auto p = s.find("0.");
    s.erase(p, 1);
  }
  return right(s, w);
}

std::string E(Real v, int w, int d, int k) {
  if (!std::isfinite(v)) return not_finite(v, w);
  if (d < 0 || k <= -d || k >= d + 2) return stars(w);
  const int n = k > 0 ? d + 1 : d + k;  // significant digits shown
  std::string digits(n, '0');
  int e = 0;
  if (v != 0.0) {
    mantissa(v, n, digits, e);
    e -= k;
  }
  const std::string m = k > 0 ? digits.substr(0, k) + "." + digits.substr(k) : "0." + std::string(-k, '0') + digits;
  char eb[16];
  const int ae = std::abs(e);
  std::snprintf(eb, sizeof eb, ae <= 99 ? "E%c%02d" : "%c%03d", e < 0 ? '-' : '+', ae);
  const std::string sign = std::signbit(v) && v != 0.0 ? "-" : "";
  std::string s = sign + m + eb;
  if (static_cast<int>(s.size()) > w && k <= 0) s = sign + m.substr(1) + eb;  // optional leading zero
  return right(s, w);
}

std::string ES(Real v, int w, int d) { return E(v, w, d, 1); }

std::string G(Real v, int w, int d, int k) {
  if (!std::isfinite(v)) return not_finite(v, w);
  // The fixed form is chosen on the value rounded to d digits, 0.ddd x 10^s with s in 0..d
  // (zero counts as s = 1); the scale factor then applies to the exponent form alone.
  int s = 1;
  if (v != 0.0) {
    std::string digits;
    mantissa(v, d, digits, s);
  }
  if (s < 0 || s > d) return E(v, w, d, k);
  const std::string f = F(v, w - 4, d - s);
  return f.find('*') == std::string::npos ? f + "    " : stars(w);
}

std::string A(std::string_view s, int w) {
  std::string r(s.substr(0, static_cast<size_t>(w) < s.size() ? w : s.size()));
  r.resize(w, ' ');
  return r;
}

std::string X(int n) { return std::string(n > 0 ? n : 0, ' '); }

}  // namespace kdx::fmt

// Names of parameterised test cases, made from each case's own label, so that ctest lists them
// readably and the same way on every build (ctest -R by name keeps working).
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace kdx::test {

// A label as a test name: letters and digits kept, every run of anything else one underscore
// ("s + omega q = 0" -> "s_omega_q_0"); a minus sign before a digit reads "minus".
inline std::string test_name(const std::string& label) {
  std::string out;
  bool gap = false;
  for (size_t k = 0; k < label.size(); ++k) {
    const unsigned char ch = static_cast<unsigned char>(label[k]);
    if (std::isalnum(ch)) {
      if (gap && !out.empty()) out += '_';
      out += static_cast<char>(ch);
      gap = false;
    } else if (ch == '-' && k + 1 < label.size() && std::isdigit(static_cast<unsigned char>(label[k + 1])) &&
               (k == 0 || !std::isalnum(static_cast<unsigned char>(label[k - 1])))) {
      if (!out.empty()) out += '_';
      out += "minus";
      gap = true;
    } else {
      gap = true;
    }
  }
  return out.empty() ? "unnamed" : out;
}

// A number as it would be written in a label (0.5, 2, 1e-06), for labels made from a case's values.
inline std::string decimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that have a label: `label` is any
// callable taking the case and answering a string.
template <class Label>
auto named_by(Label label) {
  return [label](const auto& info) { return test_name(label(info.param)); };
}

}  // namespace kdx::test

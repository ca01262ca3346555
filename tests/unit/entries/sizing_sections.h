// Tray and packing sizing and rating sentences for the input-check tests: input vectors preset to
// the missing markers with every sentence list at its own place, sections added one call each, and
// the findings of a check as "ROUTINE number" texts in the order given.
#pragma once
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "tests/support/vectors.h"

namespace kdx::test {

class Sections : public InputVectors {
 public:
  explicit Sections(Int nstg = 20) : InputVectors(8000) {
    // Lists of the sentences: 8 entries at 2000 + 8 (w - 450); descriptors from 5000, 16 words.
    for (int w = 459; w <= 659; ++w) I(w) = 2000 + 8 * (w - 450);
    for (int w : {640, 645, 650, 654}) I(w) = 5000 + 16 * (w - 640);
    for (int w : {493, 525, 613, 659, 1941, 255, 258, 827, 830, 834, 837, 1090, 1095, 1100, 1225, 1231, 1236, 1241,
                  1247, 1253})
      I(w) = 0;
    I(1) = nstg;
    I(35) = 0;
    R(58) = 0.0;  // no condenser
    R(59) = 0.0;  // no reboiler
  }
  Int& il(int w, Int j) { return I(I(w) + j - 1); }
  Real& rl(int w, Int j) { return R(I(w) + j - 1); }
  Int& count(int w, Int j) { return I(I(w) + 2 * j - 2); }

  // A packed section: number, stages, pressure-update flag (the missing marker when not given).
  Int pack_size(Int first, Int last, Int update) {
    Int j = ++I(493);
    il(459, j) = j;
    il(460, j) = first;
    il(461, j) = last;
    il(462, j) = 3;  // a packing type
    il(483, j) = update;
    return j;
  }
  Int pack_rate(Int first, Int last, Int update) {
    Int j = ++I(525);
    il(494, j) = 100 + j;
    il(495, j) = first;
    il(496, j) = last;
    il(497, j) = 3;
    rl(509, j) = 1.2;
    il(516, j) = update;
    return j;
  }
  // Tray sections of a given tray type.
  Int tray_size(Int first, Int last, Int type, Int npass = 1) {
    Int j = ++I(613);
    il(588, j) = j;
    il(589, j) = first;
    il(590, j) = last;
    il(591, j) = type;
    il(592, j) = npass;
    return j;
  }
  Int tray_rate(Int first, Int last, Int type, Int npass = 1, Real diam = 2.0) {
    Int j = ++I(659);
    il(614, j) = 200 + j;
    il(615, j) = first;
    il(616, j) = last;
    il(617, j) = type;
    il(618, j) = npass;
    rl(619, j) = 0.6;
    rl(620, j) = diam;
    rl(658, j) = 0.0026416;
    il(639, j) = 0;
    for (int w : {640, 645, 650, 654}) count(w, j) = 0;
    return j;
  }

  std::vector<std::string> findings() const {
    std::vector<std::string> f;
    for (const auto& m : dms::messages()) {
      std::string r = m.routine;
      while (!r.empty() && r.back() == ' ') r.pop_back();
      f.push_back(r + " " + std::to_string(m.number));
    }
    return f;
  }
};

}  // namespace kdx::test

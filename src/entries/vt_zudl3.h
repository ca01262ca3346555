// Shared by the steps of the rate-based input check: one call's view of the input, its work
// arrays, and the working values of the section being checked.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"
#include "core/views.h"

namespace kdx::vtz {

// The call's input and its three work arrays (data-store words, entry 1 first).
struct Check {
  IVec intv;
  RVec realv;
  Int nstg = 0;
  IVec coverage, kinetic, ranges;  // ranges: ten arrays of nstg words, A0 to A9
};

// One PACK-RATE (kind 1) or TRAY-RATE (kind 2) sentence j with its companion k.
struct Section {
  Int kind = 1, j = 0, k = 0;
  Int id = 0, first = 0, last = 0, base = 0;
  bool vk = false, lk = false;     // kinetic reactions in the vapour, the liquid, on its stages
  Int mt = 0, ht = 0, ia = 0, hc = 0;
  Int gencor = 0;                  // the generalized-correlation sentence it names
};

// Entry k of the integer or real list whose position INTV word w holds.
Int& il(Check& c, int w, Int k);
Real& rl(Check& c, int w, Int k);
// Whether entry k of the list whose position INTV word w holds lies inside its vector; the entry,
// or the real missing marker where the list is not laid out.
bool laid_out(Check& c, int w, Int k, bool real);
Real rl_or_missing(Check& c, int w, Int k);

// A message of the rate-based check: lines start with six blanks.
bool say(Int level, Int number, const std::vector<std::string>& lines);
std::string section_line(const Section& s, int width);

// The checks of a packed section; the film points of either kind.
void packed_section(Check& c, Section& s);
void packed_generalized(Check& c, const Section& s);
// The checks of a tray section; true when a tray-type finding ends the whole check.
bool tray_section(Check& c, Section& s);
void tray_generalized(Check& c, const Section& s);
// The findings of a generalized correlation from the library's return code and its coefficients
// (liquid and area: the numbers of the liquid mass-transfer and area coefficients, from 1).
void generalized_findings(const Section& s, Int rc, const Real* k, int liquid, int area);
// The two films of a section, liquid first, each followed by the increment rule. Words:
// liquid count and descriptor, vapour count and descriptor.
void films(Check& c, const Section& s, int lcount, int ldesc, int vcount, int vdesc);

}  // namespace kdx::vtz

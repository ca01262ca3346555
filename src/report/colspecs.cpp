// column_specs, thermosyphon_input: the COL-SPECS and THERMOSYPHON REBOILER sections of the
// block report's input echo.
//   In: REALV words 51-61, 64-83 (column specifications), 86, 87 and INTV word 40 (subcooling),
//   96-103 (thermosyphon input); the stage-duty profile at INTV word 113.
//   Out: report lines; the thermosyphon duty moved onto the last stage for the pass (remembered
//   in the pass, moved back at its end). Status: none. Kept state: none.
#include "core/format.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/shared/input_lists.h"

namespace kdx::report {

namespace {

struct Spec {
  const char* label;
  Int code;
  bool scaled;
};

// Kinds 1-30: REALV word 50 + kind for kinds 1-10, 53 + kind for 11-30.
constexpr Spec kSpecs[30] = {
    {" MOLAR VAPOR DIST / TOTAL DIST", 0, false},   {" MOLAR REFLUX RATIO", 0, false},
    {" MOLAR BOILUP RATIO", 0, false},              {" MOLAR REFLUX RATE", 11, true},
    {" MOLAR BOILUP RATE", 11, true},               {" MOLAR DISTILLATE RATE", 11, true},
    {" MOLAR BOTTOMS RATE", 11, true},              {" CONDENSER DUTY (W/O SUBCOOL)", 13, true},
    {" REBOILER DUTY", 13, true},                   {" CONDENSER TEMPERATURE", 22, false},
    {" DISTILLATE TO FEED RATIO", 0, false},        {" BOTTOMS TO FEED RATIO", 0, false},
    {" MASS VAPOR DIST / TOTAL DIST", 0, false},    {" STDVOL VAPOR DIST / TOTAL DIST", 0, false},
    {" MASS REFLUX RATIO", 0, false},               {" STDVOL REFLUX RATIO", 0, false},
    {" MASS BOILUP RATIO", 0, false},               {" STDVOL BOILUP RATIO", 0, false},
    {" MASS REFLUX RATE", 10, false},               {" STDVOL REFLUX RATE", 12, false},
    {" MASS BOILUP RATE", 10, false},               {" STDVOL BOILUP RATE", 12, false},
    {" MASS DISTILLATE RATE", 10, false},           {" STDVOL DISTILLATE RATE", 12, false},
    {" MASS BOTTOMS RATE", 10, false},              {" STDVOL BOTTOMS RATE", 12, false},
    {" MASS DISTILLATE TO FEED RATIO", 0, false},   {" STDVOL DISTILLATE TO FEED RATIO", 0, false},
    {" MASS BOTTOMS TO FEED RATIO", 0, false},      {" STDVOL BOTTOMS TO FEED RATIO", 0, false},
};


struct Input {
  Int word;
  const char* label;
  Int code;
};
constexpr Input kThermosyphon[7] = {
    {96, " PRESSURE", 20},       {97, " TEMPERATURE", 22}, {98, " TEMPERATURE CHANGE", 31},
    {99, " VAPOR FRACTION", 0},  {100, " FLOW RATE", 11},  {101, " FLOW RATE", 10},
    {102, " FLOW RATE", 12},
};

}  // namespace

Int column_spec_word(int kind) { return kind <= 10 ? 50 + kind : 53 + kind; }
std::string column_spec_label(int kind) { return kind >= 1 && kind <= 30 ? kSpecs[kind - 1].label + 1 : ""; }

void column_specs(Pass& p) {
  Int given = 0;
  for (int kind = 1; kind <= 30; ++kind) given += input::given(p.rv(column_spec_word(kind))) ? 1 : 0;
  const int subcool = input::given(p.rv(87)) ? 2 : input::given(p.rv(86)) ? 1 : 0;
  if (given == 0 && subcool == 0) return;
  const bool fw_line = p.free_water && !p.three_phase;
  section(given + (subcool ? 1 : 0) + 3 + (fw_line ? 1 : 0));
  put({"", "   ****   COL-SPECS   ****", ""});
  for (int kind = 1; kind <= 30; ++kind) {
    const Real v = p.rv(column_spec_word(kind));
    if (!input::given(v)) continue;
    const Spec& s = kSpecs[kind - 1];
    put(value_line(s.label, s.code, s.scaled ? v * scale() : v));
  }
  if (fw_line) put(value_line(" FREE WATER   REFLUX RATIO", 0, p.rv(61)));
  const bool both = distillate_subcooled(p.iv(40), fw_line);
  if (subcool == 1) put(value_line(both ? " DIST + REFLUX DEG SUBCOOLED" : " REFLUX DEGREES SUBCOOLED", 31, p.rv(86)));
  if (subcool == 2) put(value_line(both ? " DIST + REFLUX SUBCOOLED TEMP" : " REFLUX SUBCOOLED TEMP", 22, p.rv(87)));
}

void thermosyphon_input(Pass& p) {
  if (p.thermosyphon <= 0) return;
  // The last stage shows the reboiler's duty in the result profiles when it carries none itself.
  const Int at = p.iv(113);
  const Int last = at + p.nstg - 1, reb = at + p.nstg + p.nd + p.npa;
  if (at >= 1 && reb <= p.lrealv && p.rv(last) == 0.0 && p.rv(reb) != 0.0) {
    p.realv[last - 1] = p.rv(reb);
    p.realv[reb - 1] = 0.0;
    p.moved_duty_from = reb;
    p.moved_duty_to = last;
  }
  section(p.thermosyphon + 3);
  put({"", "   ****   THERMOSYPHON REBOILER   **** ", ""});
  for (const Input& in : kThermosyphon)
    if (input::given(p.rv(in.word))) put(value_line(in.label, in.code, p.rv(in.word)));
}

}  // namespace kdx::report

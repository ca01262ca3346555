// The summary pages of the generalized rate-based transfer correlations that tray and packed
// sections use: the dimensionless groups the correlation needs, its input options, and each fitted
// formula with its coefficient and exponents, after the last rating section.
//   In: INTV/REALV (the correlations' numbers, the rate-based sections' correlation codes); the
//   correlation's constants from the sizing library (VT_TRAYGC, VT_PACKGC).
//   Out: report lines. Status: none. Kept state: none.
#include <array>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/vt.h"
#include "src/sizing/report_lines.h"
#include "src/sizing/gencorr.h"
#include "src/sizing/sizing.h"

namespace kdx {
namespace {

constexpr Int kGeneral = 99;

// Which of the correlation's kinds are the generalized one (code 99) in some section using it.
struct GcKinds {
  bool mt = false, ht = false, ia = false, ho = false, used = false;
};

// When a definition or a formula is printed.
enum GcWhen { kAlways, kMassOrHeat, kArea, kHeat, kMassOrArea, kMass };

bool gc_shows(GcWhen w, const GcKinds& k) {
  switch (w) {
    case kAlways: return true;
    case kMassOrHeat: return k.mt || k.ht;
    case kArea: return k.ia;
    case kHeat: return k.ht;
    case kMassOrArea: return k.mt || k.ia;
    case kMass: return k.mt;
  }
  return false;
}

struct GcDefinition {
  GcWhen when;
  const char* name;
  const char* text;
};

struct GcFactor {
  const char* group;
  int c;  // position of the exponent among the constants (1-based)
};

struct GcFormula {
  GcWhen when;
  const char* heading;
  const char* name;
  int c;  // position of the coefficient
  std::vector<GcFactor> factors;
};

// The definitions of a tray (packed) correlation: the groups, then the symbols in alphabetical
// order, the area symbols and the orifice ratio (void fraction) being the internals' own.
std::vector<GcDefinition> gc_definition_list(bool packed) {
  std::vector<GcDefinition> d = {
      {kMassOrHeat, "VAPOR SHERWOOD NUMBER", "SHV = KV*D/DV"},
      {kMassOrHeat, "LIQUID SHERWOOD NUMBER", "SHL = KL*D/DL"},
      {kAlways, "VAPOR REYNOLDS NUMBER", "REV = RHOV*UV*D/MUV"},
      {kAlways, "LIQUID REYNOLDS NUMBER", "REL = RHOL*UL*D/MUL"},
      {kMassOrHeat, "VAPOR SCHMIDT NUMBER", "SCV = MUV/RHOV/DV"},
      {kMassOrHeat, "LIQUID SCHMIDT NUMBER", "SCL = MUL/RHOL/DL"},
      {kArea, "LIQUID WEBBER NUMBER", "WEL = RHOL*UL**2*D/SIGMA"},
      {kArea, "LIQUID FROUDE NUMBER", "FRL = UL**2/G/D"},
      {kHeat, "VAPOR NUSSELT NUMBER", "NUV = HV*D/LAMBDAV"},
      {kHeat, "LIQUID NUSSELT NUMBER", "NUL = HL*D/LAMBDAL"},
      {kHeat, "VAPOR PRANDTL NUMBER", "PRV = CPV*MUV/LAMBDAV"},
      {kHeat, "LIQUID PRANDTL NUMBER", "PRL = CPL*MUL/LAMBDAL"}};
  auto add = [&](std::initializer_list<GcDefinition> more) { d.insert(d.end(), more); };
  if (packed)
    add({{kArea, "AI", "INTERFACIAL AREA (SQM/CUM)"}, {kArea, "AP", "PACKING SPECIFIC AREA (SQM/CUM)"}});
  else
    add({{kArea, "A", "INTERFACIAL AREA PER BUBBLING AREA"}});
  add({{kHeat, "CPL", "LIQUID HEAT CAPACITY (J/KG-K)"},
       {kHeat, "CPV", "VAPOR HEAT CAPACITY (J/KG-K)"},
       {kAlways, "D", "CHARACTERISTIC LENGTH (METER)"},
       {kMassOrHeat, "DL", "LIQUID DIFFUSIVITY (SQM/SEC)"},
       {kMassOrHeat, "DV", "VAPOR DIFFUSIVITY (SQM/SEC)"}});
  if (packed) add({{kMassOrArea, "EPS", "PACKING VOID FRACTION"}});
  add({{kArea, "G", "GRAVITATIONAL CONSTANT (9.81 M/SQSEC)"},
       {kHeat, "HL", "LIQUID HEAT TRANSFER COEFF. (W/SQM-K)"},
       {kHeat, "HV", "VAPOR HEAT TRANSFER COEFF. (W/SQM-K)"},
       {kMassOrHeat, "KL", "LIQUID MASS TRANSFER COEFF. (M/SEC)"},
       {kMassOrHeat, "KV", "VAPOR MASS TRANSFER COEFF. (M/SEC)"},
       {kHeat, "LAMBDAL", "LIQUID THERMAL CONDUCTIVITY (W/M-K)"},
       {kHeat, "LAMBDAV", "VAPOR THERMAL CONDUCTIVITY (W/M-K)"},
       {kAlways, "MUL", "LIQUID VISCOSITY (PA-S)"},
       {kAlways, "MUV", "VAPOR VISCOSITY (PA-S)"}});
  if (!packed) add({{kMassOrArea, "ORI", "ORIFICE RATIO"}});
  add({{kAlways, "RHOL", "LIQUID MASS DENSITY (KG/CUM)"},
       {kAlways, "RHOV", "VAPOR MASS DENSITY (KG/CUM)"},
       {kArea, "SIGMA", "LIQUID SURFACE TENSION (N/M)"},
       {kAlways, "UL", "LIQUID VELOCITY (M/SEC)"},
       {kAlways, "UV", "VAPOR VELOCITY (M/SEC)"}});
  return d;
}

// Mass transfer, interfacial area, heat transfer, in that order.
const std::vector<GcFormula> kGcTrayFormulas = {
    {kMass, "VAPOR MASS TRANSFER", "SHV=", 1, {{"REV", 2}, {"REL", 3}, {"SCV", 4}, {"ORI", 5}}},
    {kMass, "LIQUID MASS TRANSFER", "SHL =", 6, {{"REV", 7}, {"REL", 8}, {"SCL", 9}, {"FRL", 10}, {"ORI", 11}}},
    {kArea, "INTERFACIAL AREA", "A =", 12, {{"REV", 13}, {"REL", 14}, {"WEL", 15}, {"FRL", 16}, {"ORI", 17}}},
    {kHeat, "VAPOR HEAT TRANSFER", "NUV=", 18, {{"SHV", 19}, {"REV", 20}, {"SCV", 21}, {"PRV", 22}}},
    {kHeat, "LIQUID HEAT TRANSFER", "NUL=", 23, {{"SHL", 24}, {"REL", 25}, {"SCL", 26}, {"PRL", 27}}},
};

const std::vector<GcFormula> kGcPackingFormulas = {
    {kMass, "VAPOR MASS TRANSFER", "SHV=", 1, {{"REV", 2}, {"REL", 3}, {"SCV", 4}, {"EPS", 5}, {"(1-EPS)", 6}}},
    {kMass,
     "LIQUID MASS TRANSFER",
     "SHL =",
     7,
     {{"REV", 8}, {"REL", 9}, {"SCL", 10}, {"FRL", 11}, {"EPS", 12}, {"(1-EPS)", 13}}},
    {kArea,
     "INTERFACIAL AREA",
     "AI/AP =",
     14,
     {{"REV", 15}, {"REL", 16}, {"WEL", 17}, {"FRL", 18}, {"EPS", 19}, {"(1-EPS)", 20}}},
    {kHeat, "VAPOR HEAT TRANSFER", "NUV=", 21, {{"SHV", 22}, {"REV", 23}, {"SCV", 24}, {"PRV", 25}}},
    {kHeat, "LIQUID HEAT TRANSFER", "NUL=", 26, {{"SHL", 27}, {"REL", 28}, {"SCL", 29}, {"PRL", 30}}},
};

// An exponent that is not given or is zero leaves its group out of the formula.
bool gc_factor_shown(Real e) { return dms::given(e) && e != 0.0; }

Int gc_factor_lines(const std::vector<GcFormula>& formulas, const GcKinds& k, const Real* c) {
  Int n = 0;
  for (const GcFormula& f : formulas)
    if (gc_shows(f.when, k))
      for (const GcFactor& g : f.factors) n += gc_factor_shown(c[g.c - 1]) ? 1 : 0;
  return n;
}

// The banner, the section box and the definitions the correlation's kinds need.
void gc_definitions(Int number, const std::vector<GcDefinition>& defs, const GcKinds& k) {
  sizing_lines::blank(2);
  sizing_lines::put(fmt::X(20) + std::string(39, '*') + " ");
  sizing_lines::put(fmt::X(20) + "*****  GENERALIZED CORRELATIONS   ***** ");
  sizing_lines::put(fmt::X(20) + std::string(39, '*') + " ");
  sizing_lines::section_box(number);
  sizing_lines::blank();
  sizing_lines::put("    DEFINITIONS");
  sizing_lines::put("    -----------");
  for (const GcDefinition& d : defs)
    if (gc_shows(d.when, k)) sizing_lines::put("    " + fmt::A(d.name, 32) + d.text);
}

void gc_formulas(const std::vector<GcFormula>& formulas, const GcKinds& k, const Real* c) {
  for (const GcFormula& f : formulas) {
    if (!gc_shows(f.when, k)) continue;
    sizing_lines::put("    " + std::string(f.heading));
    sizing_lines::put(fmt::X(6) + fmt::A(f.name, 30) + fmt::G(c[f.c - 1], 12, 5));
    for (const GcFactor& g : f.factors) {
      const Real e = c[g.c - 1];
      if (!gc_factor_shown(e)) continue;
      const std::string v = fmt::G(e, 12, 5);
      sizing_lines::put(fmt::X(36) + "* " + g.group + "**" + (e < 0.0 ? "(" + v + ")" : v));
    }
  }
}

// Bounded reads of the input vectors: a list or an element the block does not hold reads as 0.
struct GcLists {
  const Int* intv;
  Int lintv;
  Int word(Int w) const {
    const Int v = w >= 1 && w <= lintv ? intv[w - 1] : 0;
    return !dms::given(v) ? 0 : v;
  }
  Int il(Int w, Int i) const {
    const Int at = word(w) + i - 1;
    return word(w) >= 1 && at >= 1 && at <= lintv ? intv[at - 1] : 0;
  }
};

// The kinds of correlation `number` that the rate-based sections (count in word `count`, their
// correlation numbers at `numbers`, their codes at mt, ht, ia, ho) take as the generalized one.
GcKinds gc_kinds(const GcLists& l, Int number, Int count, Int numbers, Int mt, Int ht, Int ia, Int ho) {
  GcKinds k;
  for (Int j = 1; j <= l.word(count); ++j) {
    if (l.il(numbers, j) != number) continue;
    k.used = true;
    k.mt = k.mt || l.il(mt, j) == kGeneral;
    k.ht = k.ht || l.il(ht, j) == kGeneral;
    k.ia = k.ia || l.il(ia, j) == kGeneral;
    k.ho = k.ho || l.il(ho, j) == kGeneral;
  }
  return k;
}

const char* const kGcTrayLengths[3] = {"WEIR-LENG", "WEIR-HGHT", "COLUMN-DIA"};
const char* const kGcVelocities[2] = {"SUPERFICIAL", "HORIZONTAL"};
const char* const kGcPackingLengths[3] = {"INV-SAREA", "EQVL-DIAM", "COLUMN-DIA"};

}  // namespace

void tray_correlation_summary(Int* intv, Int lintv, Real* realv) {
  const GcLists l{intv, lintv};
  for (Int g = 1; g <= l.word(2079); ++g) {
    const Int number = l.il(2029, g);
    const GcKinds k = gc_kinds(l, number, 1800, 1780, 1752, 1753, 1754, 1755);
    if (!k.used) continue;
    Int mt = k.mt ? kGeneral : 1, ht = k.ht ? kGeneral : 1, ia = k.ia ? kGeneral : 1, ho = k.ho ? kGeneral : 1;
    Int length = 0, velocity = 0, rc = 0;
    std::array<Real, 27> c{};
    VT_TRAYGC(&number, intv, realv, &mt, &ht, &ia, &ho, &length, &velocity, c.data(), &rc);
    const std::vector<GcDefinition> defs = gc_definition_list(false);
    Int definitions = 0;
    for (const GcDefinition& d : defs) definitions += gc_shows(d.when, k) ? 1 : 0;
    sizing_lines::reserve(5 + 6 + 3 + definitions, 0);
    gc_definitions(number, defs, k);
    sizing_lines::reserve(
        5 + 2 * ((k.mt ? 2 : 0) + (k.ia ? 1 : 0) + (k.ht ? 2 : 0)) + gc_factor_lines(kGcTrayFormulas, k, c.data()), 0);
    sizing_lines::blank();
    sizing_lines::put("    INPUT DATA");
    sizing_lines::put("    ----------");
    sizing_lines::put("    CHARACTERISTIC LENGTH" + fmt::X(11) +
                      fmt::A(sizing_lines::row(kGcTrayLengths, 3, length), 12));
    sizing_lines::put("    LIQUID VELOCITY OPTION" + fmt::X(10) +
                      fmt::A(sizing_lines::row(kGcVelocities, 2, velocity), 12));
    gc_formulas(kGcTrayFormulas, k, c.data());
  }
}

void packing_correlation_summary(Int* intv, Int lintv, Real* realv) {
  const GcLists l{intv, lintv};
  if (l.word(1745) <= 0) return;
  for (Int g = 1; g <= l.word(2028); ++g) {
    const Int number = l.il(1978, g);
    const GcKinds k = gc_kinds(l, number, 1745, 1725, 1690, 1691, 1692, 1693);
    if (!k.used) continue;
    Int mt = k.mt ? kGeneral : 1, ht = k.ht ? kGeneral : 1, ia = k.ia ? kGeneral : 1, ho = k.ho ? kGeneral : 1;
    Int length = 0, rc = 0;
    std::array<Real, 30> c{};
    VT_PACKGC(&number, intv, realv, &mt, &ht, &ia, &ho, &length, c.data(), &rc);
    // The definitions page's lines by the kinds shown: [mass][heat][area].
    constexpr Int kLines[2][2][2] = {{{23, 30}, {41, 48}}, {{32, 38}, {42, 48}}};
    sizing_lines::reserve(kLines[k.mt][k.ht][k.ia], 0);
    gc_definitions(number, gc_definition_list(true), k);
    sizing_lines::reserve(
        4 + (k.mt ? 4 : 0) + (k.ia ? 2 : 0) + (k.ht ? 4 : 0) + gc_factor_lines(kGcPackingFormulas, k, c.data()), 0);
    sizing_lines::blank();
    sizing_lines::put("    INPUT DATA");
    sizing_lines::put("    ----------");
    sizing_lines::put("    CHARACTERISTIC LENGTH" + fmt::X(11) +
                      fmt::A(sizing_lines::row(kGcPackingLengths, 3, length), 12));
    gc_formulas(kGcPackingFormulas, k, c.data());
  }
}

}  // namespace kdx

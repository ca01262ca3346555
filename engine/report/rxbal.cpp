// ZREP_RXBAL: the block's mass and energy balance over its streams and duties, as report lines
// or as summary items; ZREP_MBUFS: the end of the block's message buffer.
//
// In:     the inlet and outlet stream lists (material streams first, heat streams last; the heat
//         counts are words L + 21 and L + 22 of the block record), the mode (bit 1 the total
//         balance, bit 2 the component table as well; -1 the summary items of the open record),
//         the chemistry flag with the component generation of the block (NCOMP values), the
//         block pointer (its INTV and REALV give the heat the column's stages took).
// Out:    report lines on the report unit, or DMS_SUMOUT items.
// Status: none. Kept: none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/report/rxbal.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"

namespace kdx::report {

bool known(Real v) { return std::fabs(v) < DMS_RGLOB.r(dmsw::RMISS); }

namespace {

void write(const std::string& line) { rt::write(DMS_FLES.i(dmsw::REPORT_UNIT), line); }

Real plexr(Int k) { return dms::plex(k).r; }
Int plexi(Int k) { return dms::plex(k).i; }

// A sum stays missing once a term is: a stream the run never filled holds the missing marker,
// and a sum of markers would print as a number.
void accumulate(Real& sum, Real v) { sum = known(sum) && known(v) ? sum + v : DMS_RGLOB.r(dmsw::RMISS); }

// The heat the column's stages took (positive) and gave (negative) over the calculation: the
// stage duties, which hold every heat inlet stream, the decanters' duties (one cooling its
// stage's liquid below the stage), the pumparounds' duties, and the condenser's subcooling duty,
// kept apart from the condenser's own.
void column_heat(Int blkptr, Real& added, Real& removed) {
  added = removed = 0;
  const Int loc = DMS_LOCATI(&blkptr);
  if (loc < 1) return;
  const Int realv = plexi(loc + 1), intv = loc + plexi(loc + 13);
  if (realv < 1) return;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  auto take = [&](Real q) {
    if (!(q < miss)) return;
    (q > 0 ? added : removed) += std::fabs(q);
  };
  const Int nstg = plexi(intv), qpos = plexi(intv + 112);
  if (qpos >= 1)
    for (Int s = 1; s <= nstg; ++s) take(plexr(realv + qpos + s - 2));
  // Each pumparound's heater or cooler: its duty follows the stages' and the decanters'.
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  auto count = [&](Int w) { const Int v = plexi(intv + w - 1); return v == imiss || v < 0 ? Int(0) : v; };
  const Int npa = count(22), nd = count(64);
  if (qpos >= 1) {
    for (Int d = 1; d <= nd; ++d) take(plexr(realv + qpos + nstg + d - 2));
    for (Int p = 1; p <= npa; ++p) take(plexr(realv + qpos + nstg + nd + p - 2));
  }
  take(plexr(realv + 94));
}

}  // namespace

Balance balance(Int nin, const Int* inlets, Int nout, const Int* outlets, bool chemistry, const Real* gen,
                Int blkptr) {
  Balance b;
  const Int nc = DMS_NCOMP.i(dmsw::NCOMP);
  b.in.assign(static_cast<size_t>(nc), 0.0), b.out.assign(static_cast<size_t>(nc), 0.0);
  b.gen.assign(static_cast<size_t>(nc), 0.0);
  const Int loc = DMS_LOCATI(&blkptr);
  const Int nqin = loc >= 1 ? plexi(loc + 21) : 0, nqout = loc >= 1 ? plexi(loc + 22) : 0;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  auto add = [&](Int handle, std::vector<Real>& comp, Real& mole, Real& mass, Real& h) {
    const Int o = SHS_LOCATS(&handle);
    if (o < 1) return;
    for (Int i = 1; i <= nc; ++i) accumulate(comp[static_cast<size_t>(i - 1)], plexr(o + i - 1));
    const Real f = plexr(o + nc), mw = plexr(o + nc + 8), hm = plexr(o + nc + 3);
    accumulate(mole, f);
    // An empty stream carries no mass and no heat, though no flash ever gave it properties (a
    // partial condenser's liquid distillate once the whole distillate leaves as vapour).
    const bool empty = known(f) && f == 0.0;
    accumulate(mass, empty ? 0.0 : known(f) && known(mw) ? f * mw : miss);
    accumulate(h, empty ? 0.0 : known(f) && known(mw) && known(hm) ? f * mw * hm : miss);
  };
  for (Int k = 0; k < nin - nqin; ++k) add(inlets[k], b.in, b.mole_in, b.mass_in, b.h_in);
  // A pseudo stream copies a stream of the block and takes nothing from it.
  for (Int k = 0; k < nout - nqout; ++k)
    if (!shs::is_pseudo(outlets[k])) add(outlets[k], b.out, b.mole_out, b.mass_out, b.h_out);
  if (chemistry && gen)
    for (Int i = 1; i <= nc; ++i) {
      const Real g = gen[i - 1] < DMS_RGLOB.r(dmsw::RMISS) ? gen[i - 1] : 0.0;
      b.gen[static_cast<size_t>(i - 1)] = g, b.mole_gen += g;
    }
  Real added = 0, removed = 0;
  column_heat(blkptr, added, removed);
  accumulate(b.h_in, added);
  accumulate(b.h_out, removed);
  return b;
}

std::string component_id(Int i) {
  const Int o = DMS_IPOFF4.i(2);
  if (o < 1) return fmt::I(i, 0);
  return rtrim(unpack4(dms::plex(o + 2 * i - 1)) + unpack4(dms::plex(o + 2 * i)));
}

Real relative_difference(Real in, Real out, Real gen) {
  if (!known(in) || !known(out) || !known(gen)) return DMS_RGLOB.r(dmsw::RMISS);
  const Real scale = std::max({std::fabs(in), std::fabs(out), 1e-30});
  return (out - in - gen) / scale;
}

}  // namespace kdx::report

using kdx::Int;
using kdx::Real;
using kdx::Word;

extern "C" void ZREP_RXBAL(const Int* nin, const Int* inlets, const Int* nout, const Int* outlets, Real*, Real*,
                           Real*, Real*, const Int* mode, const Int*, const Int* chem, const Real* gen, Real*,
                           const Int*, const Int*, const Int* blkptr) {
  namespace r = kdx::report;
  namespace fmt = kdx::fmt;
  const r::Balance b = r::balance(*nin, inlets, *nout, outlets, *chem != 0, gen, *blkptr);
  const Real mw_gen = 0.0;  // reactions keep the mass: only moles are generated
  if (*mode < 0) {
    Int status = 0, minus = -1, zero = 0, imiss = DMS_GLOBAL.i(kdx::dmsw::IMISS);
    Word w{};
    const Real values[] = {b.mole_in,
                           b.mole_out,
                           r::relative_difference(b.mole_in, b.mole_out, b.mole_gen),
                           b.mass_in,
                           b.mass_out,
                           r::relative_difference(b.mass_in, b.mass_out, mw_gen),
                           b.h_in,
                           b.h_out,
                           r::relative_difference(b.h_in, b.h_out, 0.0)};
    for (Int k = 0; k < 9; ++k) {
      Int item = k + 1;
      Real v = values[k];
      DMS_SUMOUT(&item, &minus, &w, reinterpret_cast<Int*>(&v));
    }
    DMS_SUMOUT(&imiss, &zero, &w, &status);
    return;
  }
  if ((*mode & 3) == 0) return;
  const bool components = (*mode & 2) != 0;
  const Int nc = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  const auto mole = r::from_si(11, 1.0), mass = r::from_si(10, 1.0), duty = r::from_si(13, 1.0);
  // A quantity the run left missing says so rather than printing the marker as a number.
  auto value = [&](Real v, Real factor) { return r::known(v) ? fmt::G(v * factor, 15, 6) : fmt::A("    MISSING", 15); };
  auto row = [&](const std::string& label, Real in, Real out, Real gen, Real factor) {
    const Real d = r::relative_difference(in, out, gen);
    return fmt::A("      " + label, 27) + value(in, factor) + value(out, factor) + value(gen, factor) +
           (r::known(d) ? fmt::E(d, 15, 5) : fmt::A("    MISSING", 15));
  };
  Int lines = 7 + (components ? 2 + nc : 0), zero = 0, three = 3;
  ZREP_RPTHDR(&lines, &zero, &three, &DMS_RPTGLB.i(2));
  r::write("");
  r::write("   ***  MASS AND ENERGY BALANCE  ***");
  r::write(std::string(30, ' ') + "IN" + std::string(12, ' ') + "OUT" + std::string(7, ' ') + "GENERATION" +
        std::string(3, ' ') + "RELATIVE DIFF.");
  r::write("   TOTAL BALANCE");
  r::write(row("MOLE(" + r::label(11) + ")", b.mole_in, b.mole_out, b.mole_gen, mole.value));
  r::write(row("MASS(" + r::label(10) + ")", b.mass_in, b.mass_out, mw_gen, mass.value));
  r::write(row("ENTHALPY(" + r::label(13) + ")", b.h_in, b.h_out, 0.0, duty.value));
  if (!components) return;
  r::write("");
  r::write("   COMPONENT BALANCE (" + r::label(11) + ")");
  for (Int i = 1; i <= nc; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    r::write(row(r::component_id(i), b.in[k], b.out[k], b.gen[k], mole.value));
  }
}

// The block's buffered messages were issued as they came; nothing is left to hand on.
extern "C" void ZREP_MBUFS(const Word*) {}

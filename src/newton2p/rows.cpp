// Rows of the two-phase Newton system: for each equation of the layout walk, its residual and its
// entries (the unknowns it depends on, in the order the pattern lists them, with their values).
// One routine per row kind serves the pattern, the residuals and the Jacobian, so that the
// Jacobian writes exactly the pattern's entries in the pattern's order. The walker is the class
// of rows_walk.h; this file holds its dispatch, its trace and the walks, the rows_*.cpp files the
// row kinds.
//
// Inputs: the layout (counts, switches, lists), the column state with the stage properties and,
// for the Jacobian, the stage derivatives. Outputs: row and column lists, residual vector or
// value list. Status: 1 when the rows or entries written differ from the dimensions; kNotBuilt
// when the walk meets rows not built yet (a message names them). Kept state: none.
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/numerics/records.h"
#include "src/shared/not_built.h"
#include "src/newton2p/rows_walk.h"

namespace kdx::cmb {

void StageDerivs::size(Int n_c, Int n_stg) {
  nc = n_c, nstg = n_stg;
  const size_t m = size_t(nc * nc * nstg), v = size_t(nc * nstg), s = size_t(nstg);
  for (auto* a : {&dKdl, &dKdv, &dKVdl, &dKVdv}) a->assign(m, 0.0);
  for (auto* a : {&dKdT, &dKVdT, &hLp, &hVp, &dlngdLt, &dKdP, &dKVdP}) a->assign(v, 0.0);
  for (auto* a : {&dhLdT, &dhVdT, &dhSdT, &dhLdP, &dhVdP}) a->assign(s, 0.0);
  hsubp.assign(size_t(nc), 0.0);
  KDXR_RDHDIR.clear();
  dKwdl.assign(size_t(nc), 0.0), dKwdT = 0.0, dhWdT = 0.0, dKwdP = 0.0, dhWdP = 0.0, dhWsdT = 0.0, dhWsdP = 0.0;
  dwhdl.assign(size_t(nc), 0.0), dwhdT = 0.0, dwhdP = 0.0;
  dcudt.clear();
}

void StageDerivs::restart() {
  // A member added to the record must be emptied here too.
  static_assert(sizeof(StageDerivs) ==
                36 * sizeof(std::vector<Real>) + 2 * sizeof(Int) + 8 * sizeof(Real) + sizeof(FeedSplitDerivs));
  for (auto* a : {&dKdl,  &dKdv,  &dKdT,  &dKVdl, &dKVdv, &dKVdT, &hLp,   &hVp,   &dlngdLt, &dhLdT, &dhVdT, &dhSdT,
                  &hsubp, &dKdP,  &dKVdP, &dhLdP, &dhVdP, &dcudt, &dKwdl, &dwhdl, &dgdl,    &dpLdl, &dpVdv, &dgdT,
                  &dpLdT, &dpVdT, &dgdLt, &dgdP,  &dpLdP, &dpVdP, &vbarV, &vbarL, &dVmdT,   &dVmdP, &dVldT, &dVldP})
    a->clear();
  KDXR_RDHDIR.clear();
  nc = 0, nstg = 0, dKwdT = 0.0, dhWdT = 0.0, dKwdP = 0.0, dhWdP = 0.0, dhWsdT = 0.0, dhWsdP = 0.0;
  dwhdT = 0.0, dwhdP = 0.0;
  feed.nct = feed.nf = 0;
  for (auto* a : {&feed.lcdf, &feed.lcdh, &feed.lcdp, &feed.vcdf, &feed.vcdh, &feed.vcdp, &feed.lqdf, &feed.lqdh,
                  &feed.lqdp, &feed.vqdf, &feed.vqdh, &feed.vqdp})
    a->clear();
}

void FeedSplitDerivs::size(Int n_ct, Int n_f) {
  nct = n_ct, nf = n_f;
  const size_t m = size_t(nct * nct * nf), v = size_t(nct * nf), s = size_t(nf);
  for (auto* a : {&lcdf, &vcdf}) a->assign(m, 0.0);
  for (auto* a : {&lcdh, &lcdp, &vcdh, &vcdp, &lqdf, &vqdf}) a->assign(v, 0.0);
  for (auto* a : {&lqdh, &lqdp, &vqdh, &vqdp}) a->assign(s, 0.0);
}

// The reflux's temperature: fixed (option 1) or the condenser's temperature less the degrees of
// subcooling; the open system's own unknown when the subcooling is one of its unknowns.
Real subcooled_temperature(Real t1) {
  if (UU_KDXRC1.i(uurc1::SUBCOOL) == 1 || variable(15)) return KDXR_KDXRC5.r(kdxrc5::TSUB);
  return t1 - KDXR_KDXRC5.r(kdxrc5::DTSUB);
}
}  // namespace kdx::cmb

namespace kdx::cmb::rowwalk {

// The pattern's and the Jacobian walk's trace (word 39 of ZMTH_KDXRC3): the rows and entries
// written before each stage and after each specification block, where a count that runs apart
// from the dimensions shows first.
void Rows::trace(const char* label, int) {
  if (mode_ == Mode::Pattern) return pattern_trace(label);
  if (mode_ != Mode::Jacobian || ZMTH_KDXRC3.i(39) <= 0) return;
  if (label == nullptr) {
    history(" BEFORE STAGE" + fmt::I(++traced_, 4) + " NNZ =" + fmt::I(k_, 8));
    return;
  }
  const std::string l = label;
  if (l == "After design spec" && !KDXR_RDREA8.on(rdrea8::SIMULT)) return;
  for (const char* shown : {"After last stage", "After RDV spec", "After sidedraw spec", "After free-water spec",
                            "After column spec", "After design spec"})
    if (l == shown) history(" " + l + " NNZ =" + fmt::I(k_, 8));
}

void Rows::pattern_trace(const char* label) {
  if (ZMTH_KDXRC3.i(39) <= 0) return;
  if (label == nullptr) {
    history(" BEFORE STAGE" + fmt::I(++traced_, 4) + " NEQN =" + fmt::I(r_, 6) + " NNZ =" + fmt::I(k_, 8));
    return;
  }
  const std::string l = label;
  if (l == "After design spec" && !KDXR_RDREA8.on(rdrea8::SIMULT)) return;
  for (const char* shown : {"After last stage", "After RDV spec", "After sidedraw spec", "After free-water spec",
                            "After column spec", "After design spec", "After product spec", "After heat balance spec",
                            "After flow rate spec", "After subcool duty spec", "After feed pressure drop spec",
                            "After open feed spec"})
    if (l == shown) history(" " + l + " NEQN =" + fmt::I(r_, 6) + " NNZ =" + fmt::I(k_, 8));
}

void Rows::note_unbuilt(const Item& e) {
  static const char* names[] = {"STREAM",
                                "REACTION",
                                "PRESSURE",
                                "EFFICIENCY",
                                "FEED-FACTOR",
                                "SUBCOOLING",
                                "FREE-WATER WITH A SUBCOOLED REFLUX",
                                "COLUMN-SPECIFICATION",
                                "DESIGN-SPECIFICATION",
                                "STREAM-MODE",
                                "STREAM-MODE PROFILE/PRESSURE/HYDRAULIC",
                                "STREAM-MODE HOLD-UP",
                                "STREAM-MODE SOLIDS",
                                "STREAM-MODE HYDRAULIC",
                                "STREAM-MODE TOTAL CONDENSER-DUTY",
                                "STREAM-MODE FEED PRESSURE-DROP",
                                "FREE-WATER WITHOUT WATER ON THE COLUMN LIST",
                                "STREAM-MODE SUBCOOLED-REFLUX CONDENSER HEAT-OUTLET"};
  (void)e;
  status = kNotBuilt;
  if (unbuilt.empty()) unbuilt = names[why_];
}

// Rows of a stage are built but for reactions the rows cannot carry, stage pressures in a form
// not built, flow factors, or free water with a subcooled reflux or a top-pressure unknown.
bool Rows::stage_built(Int j) {
  if (sh_.eo && sh_.nsolid > 0) return why_ = 12, false;
  if (ls_.rxset.size() && ls_.rxset(j) > 0 && !reactions_built(j)) return why_ = 1, false;
  if (sh_.pv[6] && !pressures_built(j)) return why_ = 2, false;
  // The decanter of a subcooled reflux works at the reflux's temperature: not built here.
  if (sh_.fw && (UU_KDXC13.i(uufw::WATER) < 1 || UU_KDXC13.i(uufw::WATER) > sh_.nc)) return why_ = 16, false;
  // The held water of stage 1's liquid is built without vapour temperatures of their own.
  if (j == 1 && sh_.fw && UU_KDXRC1.i(uurc1::SUBCOOL) != 0 && !water_held(sh_)) return why_ = 6, false;
  return true;
}

bool Rows::pressure_segment(Int first, Int stage) {
  // The section whose stages run from first to its end stage.
  Int last = 0;
  for (Int k = 1; k <= sh_.nsec && last == 0; ++k)
    if (ls_.pend(k) >= stage && (k == 1 ? 1 : ls_.pend(k - 1)) == first) last = ls_.pend(k);
  const Int pd = pos_.of(K::PDROP_SEC, 0, first, last);
  if (!pressures_built(1) || pd == 0 || last <= first) return why_ = 10, false;
  const Real share = Real(stage - first) / Real(last - first);
  if (mode_ == Mode::Residual) res(xat(pP(stage)) - xat(pP(first)) - share * xat(pd));
  put(pP(first), [] { return -1.0; });
  put(pP(stage), [] { return 1.0; });
  put(pd, [&] { return -share; });
  return true;
}

bool Rows::row(const Item& e) {
  switch (e.kind) {
    case K::CMASSBL: return stage_built(e.s) && component_balance(e.s, e.a);
    case K::TLIQBAL: return stage_built(e.s) && total_liquid(e.s);
    case K::TVAPBAL: return stage_built(e.s) && total_vapour(e.s);
    case K::PHSEQBL: return stage_built(e.s) && phase_equilibrium(e.s, e.a);
    case K::ENERGBL: return stage_built(e.s) && energy_balance(e.s);
    case K::RDVSPEC: return stage_built(1) && top_ratio();
    case K::LQSDRBL: return stage_built(e.s) && side_draw(e.s, true);
    case K::VPSDRBL: return stage_built(e.s) && side_draw(e.s, false);
    case K::FREEWEQ: return stage_built(1) && free_water_row();
    case K::SPECEQ: return stage_built(1) && column_spec(e.a, e.b);
    case K::PCOND_TEMPEQ: return stage_built(1) && top_temperature();
    case K::DSEQ: return stage_built(1) && design_spec(e.a);
    case K::RXNEQ: return stage_built(e.s) && equilibrium_row(e.s, e.a);
    case K::TEMPVEQ: return stage_built(e.s) && vapour_temperature(e.s);
    case K::PRODREL: return stream_rows_built() && product_row(e.a, e.b);
    case K::HSTRBAL: return stream_rows_built() && heat_stream_row(e.s);
    case K::TOTLIQF: return stream_rows_built() && stage_flow_row(e.s, true);
    case K::TOTVAPF: return stream_rows_built() && stage_flow_row(e.s, false);
    case K::FL_CMASSBL: return stream_rows_built() && open_material_row(e.a, e.b);
    case K::FL_PHSEQBL: return stream_rows_built() && open_equilibrium_row(e.a, e.b);
    case K::FL_XEQ: return stream_rows_built() && open_flash_row(e.a, e.b);
    case K::PSPECEQ: return stream_rows_built() && pressure_spec(e.a);
    case K::PDROP_SECEQ: return stream_rows_built() && pressure_segment(e.a, e.b);
    case K::HYEQ: return stream_rows_built() && hydraulic_row(e);
    case K::SCTEMPEQ: return stream_rows_built() && subcooling_row();
    case K::SCDUTYEQ: return stream_rows_built() && subcooling_duty_row();
    case K::TCONDEQ: return stream_rows_built() && condenser_duty_row();
    case K::PRDROPEQ: return stream_rows_built() && feed_drop_row(e.a);
    default: return why_ = 10, false;
  }
}

}  // namespace kdx::cmb::rowwalk

namespace kdx::cmb {

namespace {

// The count check every walk of the equations ends with.
void check_counts(const char* who, const rowwalk::Rows& w, bool entries, WalkResult& res) {
  res.rows = w.rows(), res.entries = w.entries(), res.status = w.status;
  if (w.status == kUserKineticsMissing || w.status == rowwalk::kHydraulicsLost) return;
  if (w.status == kNotBuilt) {
    not_built(who, std::string("NEWTON ") + w.unbuilt + " ROWS");
    return;
  }
  const Int neqn = KDXR_RDEXT1.i(2), nnz = UU_RDREA2.i(2);
  if (res.rows == neqn && (!entries || res.entries == nnz)) return;
  if (entries) res.status = 1;
  std::vector<std::string> lines = {"      KOLDRAX dimensions mismatch"};
  if (entries) {
    lines.push_back("         CMBDIM:   NEQN =" + fmt::I(neqn, 6) + "  NNZ =" + fmt::I(nnz, 7));
    lines.push_back(std::string("         ") + who + ":   NEQN =" + fmt::I(res.rows, 6) +
                    "  NNZ =" + fmt::I(res.entries, 7));
  } else {
    lines.push_back("         CMBDIM:   NEQN =" + fmt::I(neqn, 6));
    lines.push_back(std::string("         ") + who + ":   NEQN =" + fmt::I(res.rows, 6));
  }
  message(name8(who), 2, 1, UU_KDXRC1.i(uurc1::LEVEL), lines);
}

}  // namespace

// Out of line, so that the lookups of the direct table stay a few inlined instructions.
Int Positions::elsewhere(K kind, Int s, Int a, Int b) const {
  if (slot(kind) >= 0 && b == 0 && s >= 0 && s < kDirectLimit && a >= 0 && a < kDirectLimit) return 0;
  if (slots_.empty()) return 0;
  const std::uint64_t k = key({kind, s, a, b});
  for (std::size_t i = home(k);; i = (i + 1) & mask_) {
    const Slot& e = slots_[i];
    if (e.pos == 0) return 0;
    if (e.key == k) return e.pos;
  }
}

namespace {

// The positions of the unknowns: while the walk is held, the table of its first walk.
struct HeldPositions {
  Int generation = 0;
  Positions pos;
} held_positions;

const Positions& positions(const Layout& lay, Positions& own) {
  const Int g = held_walk();
  if (g == 0) {
    lay.variables(own);
    return own;
  }
  if (held_positions.generation != g) {
    held_positions.pos = Positions();
    lay.variables(held_positions.pos);
    held_positions.generation = g;
  }
  return held_positions.pos;
}

}  // namespace

Int order_marks(const Layout& lay, IVec order) {
  // The stage blocks end where the walk moves to another stage or leaves the stages.
  struct Marks : Sink {
    IVec order;
    Int r = 0, stage = 0;
    void eqn(const Item& e) override {
      const bool stage_row = e.kind == K::CMASSBL || e.kind == K::TLIQBAL || e.kind == K::TVAPBAL ||
                             e.kind == K::PHSEQBL || e.kind == K::TEMPVEQ || e.kind == K::RXNEQ || e.kind == K::ENERGBL;
      const Int s = stage_row ? e.s : 0;
      if (r > 0 && stage > 0 && s != stage) order(r) = -order(r);
      ++r;
      order(r) = r;
      stage = s;
    }
  } m;
  m.order = order;
  lay.equations(m);
  if (m.r > 0) order(m.r) = -m.r;
  return m.r;
}

WalkResult pattern(const Layout& lay, const Shape& sh, const Lists& ls, IVec irow, IVec jcol) {
  Positions own;
  const Positions& pos = positions(lay, own);
  rowwalk::Rows w(rowwalk::Mode::Pattern, lay, sh, ls, pos);
  w.irow = irow, w.jcol = jcol;
  lay.equations(w);
  WalkResult r;
  check_counts("CMBALS", w, true, r);
  return r;
}

WalkResult residuals(const Layout& lay, const Shape& sh, const Lists& ls, const EqState& st, RVec f) {
  Positions own;
  const Positions& pos = positions(lay, own);
  rowwalk::Rows w(rowwalk::Mode::Residual, lay, sh, ls, pos);
  w.st = &st, w.out = f;
  lay.equations(w);
  WalkResult r;
  check_counts("CMBALF", w, false, r);
  return r;
}

WalkResult jacobian(const Layout& lay, const Shape& sh, const Lists& ls, const EqState& st, StageDerivs& d,
                    RVec value) {
  Positions own;
  const Positions& pos = positions(lay, own);
  rowwalk::Rows w(rowwalk::Mode::Jacobian, lay, sh, ls, pos);
  w.st = &st, w.d = &d, w.out = value;
  lay.equations(w);
  WalkResult r;
  check_counts("CMBALJ", w, true, r);
  if (r.status != kNotBuilt) KDXR_RDREA8.i(rdrea8::NNZ) = r.entries;
  return r;
}

}  // namespace kdx::cmb

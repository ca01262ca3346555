// RD3VCL: what each unknown of the three-phase Newton system is, for an engine that solves the
// flowsheet itself: a kind code (0 computed, 1 an input, 2 a free specification, 3 a given one), a
// physical-type code and the scale that turns the packed unknown into the engine's quantity.
// Inputs: the layout (its walk and the group positions it fixed), the column state (for the
// reference reflux and boilup ratios) and the scales of DU_RDREA4. Outputs: the three lists, NVAR
// entries each; DU_RDREA4 words 16 and 17 while they are missing. Status: none.
// Kept state: the position of the bottom item's duty from the last call that found it.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/values.h"
#include "src/records/words.h"
#include "src/records/records.h"
#include "src/shared/hldvar.h"

namespace kdx::rd3 {
namespace {

// Outlives a single call: duties() writes it, and design() and varied() read it later in the same
// run. The position is absolute, with the layout's offset still in it, and 0 means that no bottom
// duty has been found yet, which both readers test.
struct Rd3vclState {
  Int bottom_duty = 0;
};
Rd3vclState kept;

// Only -1 and 2 count as set; a flag of 1 or 0 does not.
bool flag_set(Int v) { return v == -1 || v == 2; }
Int basis_type(Int b) { return b == 0 ? 11 : b == 1 ? 10 : 12; }

// The attribute lists, written only inside 1..NVAR.
struct Lists3 {
  IVec kind, type;
  RVec scale;
  Int n = 0;
  // Positions outside the list are dropped silently, so the passes can hand over a computed
  // position without testing it first. The second bound covers a kind list shorter than NVAR.
  void put_kind(Int pos, Int k) {
    if (pos >= 1 && pos <= n && pos <= kind.size()) kind(pos) = k;
  }
};

// The type pass: one physical type and scale per unknown, in the walk's order.
class TypePass : public Sink {
 public:
  TypePass(const Layout& lay, const State& st, const Settings& se, Lists3& out)
      : lay_(lay), sh_(lay.shape()), ls_(lay.lists()), st_(st), se_(se), out_(out) {
    // The packing's own scales, so that quantity = scale x unknown holds for what it packs.
    const auto r4 = [](int w) { return DU_RDREA4.r(w); };
    f0_ = se.f0, h0_ = se.h0, t0_ = se.t0, p0_ = se.p0, v0_ = r4(18);
    // Words 19 to 22 land in s_[0] to s_[3], which only the hydraulic entries of attributes() use.
    for (int w = 19; w <= 22; ++w) s_[w - 19] = r4(w);
  }
  Int pos = 0;
  // The position advances even past the end of the lists, so after the walk it holds the full
  // number of walked unknowns. RD3VCL relies on that count to place the hold-up entries.
  void var(const Item& it) override {
    Int t = 44;
    Real s = 1.0;
    attributes(it, t, s);
    if (++pos > out_.n) return;
    if (pos <= out_.type.size()) out_.type(pos) = t;
    if (pos <= out_.scale.size()) out_.scale(pos) = s;
  }

 private:
  const Layout& lay_;
  const Shape& sh_;
  const Lists& ls_;
  const State& st_;
  const Settings& se_;
  Lists3& out_;
  Real f0_, h0_, t0_, p0_, v0_, s_[4];

  // The scale is the reciprocal because the packed temperature is the real one times t0_: with t0_
  // = 0.002 the scale is 500. A zero t0_ falls back to 1 rather than dividing by zero.
  Real inv_t0() const { return t0_ != 0.0 ? 1.0 / t0_ : 1.0; }
  // A stream's entry: flow, temperature, pressure, enthalpy, volume, fractions; or, without the
  // stream form of word 8, component flows, total, enthalpy, pressure.
  void stream(Int k, Int& t, Real& s) const {
    // Entries count from 1, so index 0 of both tables is filler. Entries 1 to 5 come from the
    // tables and everything from 6 on is a fraction of type 85, already in its own units.
    if (sh_.sf) {
      const Int types[6] = {0, 11, 22, 20, 39, 43};
      const Real scales[6] = {0, f0_, inv_t0(), p0_, h0_, v0_};
      if (k <= 5) t = types[k], s = scales[k];
      else t = 85, s = 1.0;
      return;
    }
    // With nctot = 3, entries 1 to 4 are flows, entry 5 is the enthalpy and entry 6 the pressure.
    // That makes nctot + 3 entries per stream, the same length KindPass::run() uses to count the
    // inputs.
    if (k <= sh_.nctot + 1) t = 11, s = f0_;
    else if (k == sh_.nctot + 2) t = 39, s = h0_;
    else t = 20, s = p0_;
  }
  // A stage outside the list gets basis 0, which basis_type() turns into type 11.
  Int stage_basis(const IVec& b, Int j) const { return j >= 1 && j <= b.size() ? b(j) : 0; }
  Real ratio(int r) const { return reference_ratio(lay_, st_, se_, r); }
  void attributes(const Item& it, Int& t, Real& s) const;
};

void TypePass::attributes(const Item& it, Int& t, Real& s) const {
  switch (it.kind) {
    case K::STRIN:
    case K::STROUT: stream(it.b, t, s); return;
    case K::HEATIN:
    case K::HEATOUT:
    case K::DUTY:
    case K::TCOND_HDUTY: t = 13, s = f0_ * h0_; return;
    case K::FLASH: {
      // The entry number is decoded by running bounds. With g = 3 and fw off there are 7
      // fractions, so entries 8 and 9 are enthalpies, 10 is the temperature and later ones are
      // pressures.
      const Int g = it.p, fractions = 2 * g + 1 + (sh_.fw ? 1 : 0);
      if (it.b <= fractions) t = 44, s = 1.0;
      else if (it.b <= fractions + 2) t = 39, s = h0_;
      else if (it.b == fractions + 3) t = 22, s = inv_t0();
      else t = 20, s = p0_;
      return;
    }
    case K::CLQ1: case K::TLQ1: case K::CLQ2: case K::TLQ2: case K::CVAP: case K::TVAP: case K::CSLD:
    case K::NETLF: t = 11, s = 1.0; return;
    case K::TEMP: case K::TEMPV: case K::PCOND_TEMP: t = 22, s = inv_t0(); return;
    case K::PRES: case K::PRESSURE_1: case K::PSPEC: t = 20, s = p0_; return;
    case K::PDROP_COND: case K::PDROP_SC: case K::PDROP_SEC: case K::PDROP_DEC: case K::PDROP_PA: case K::PRDROP:
      t = 75, s = p0_;
      return;
    case K::LIQ_FLOW: case K::VAP_FLOW: t = 11, s = f0_; return;
    case K::LIQ1_SDFLW: t = basis_type(stage_basis(st_.b1, it.j)), s = f0_; return;
    case K::LIQ2_SDFLW: t = basis_type(stage_basis(st_.b2, it.j)), s = f0_; return;
    case K::LIQ_SDFLOW: t = basis_type(stage_basis(ls_.basl, it.j)), s = f0_; return;
    case K::VAP_SDFLOW: t = basis_type(stage_basis(ls_.basv, it.j)), s = f0_; return;
    case K::SPEC: {
      const int r = int(it.a);
      // Rows 3 and 5 are the reflux and boilup ratios, packed relative to a reference ratio, so
      // that ratio is their scale. Rows 7 and up are plain fractions, and the other rows are flows
      // whose type follows the basis of the specification.
      if (r == 3 || r == 5) t = 44, s = ratio(r);
      else if (r >= 7) t = 44, s = 1.0;
      else t = basis_type(spec_basis(sh_, r, it.b)), s = f0_;
      return;
    }
    case K::PA: {
      // Each pumparound owns npawords consecutive words, so this is the offset just before its
      // record; word 2 of the record holds the flow basis.
      const Int rec = sh_.npawords * (it.a - 1);
      switch (it.b) {
        case 3: t = basis_type(rec + 2 <= ls_.parec.size() ? ls_.parec(rec + 2) : 0), s = f0_; return;
        case 5: t = 22, s = inv_t0(); return;
        case 6: t = 31, s = inv_t0(); return;
        default: t = 44, s = 1.0; return;
      }
    }
    case K::DSVAR: {
      const Int k = it.a, tau = lay_.code(ls_.dstype, k);
      if (tau == 1 || tau == 18 || tau == 19 || tau == 26) t = 85, s = 1.0;
      else if (tau == 3 || tau == 22 || tau == 23 || tau == 28) {
        // This basis code is numbered differently from the one basis_type() takes: here 1, 2 and 3
        // give types 10, 11 and 12, while basis_type() gives 11 for 0 and 10 for 1. The two must
        // not be interchanged.
        const Int b = k <= st_.dsbasis.size() ? st_.dsbasis(k) : 0;
        t = 9 + b, s = f0_;
      } else if (tau == 5) t = 22, s = inv_t0();
      else t = 44, s = 1.0;
      return;
    }
    case K::SEC: {
      // Families in the walk's order: word 17, 21, 16 and 20 sections of KDXR_RDTPSR.
      static const Int f1[4] = {17, 44, 17}, f2[8] = {17, 44, 44, 17, 78, 44, 44}, f3[5] = {44, 44, 44, 17}, f4[3] = {44, 44, 44};
      // The family number it.a selects the row from 1 to 4, and it.p counts from 1 inside it. The
      // family lengths 3, 7, 4 and 3 must agree with the sizes in KindPass::hydraulics(), which
      // marks the same entries.
      const Int* fam[5] = {nullptr, f1, f2, f3, f4};
      t = (it.a >= 1 && it.a <= 4) ? fam[it.a][it.p - 1] : 44, s = 1.0;
      return;
    }
    case K::HY: {
      // Two groups share this table: HY_VTO uses entries 1 to 8, and HY_L starts after them, so
      // its entry 1 is index 9 (type 10) and its entry 9 is index 17 (type 75). The scale table
      // below has the same indexing, and both must be changed together.
      static const Int ty[18] = {0, 10, 12, 22, 20, 39, 44, 3, 26, 10, 12, 44, 3, 26, 21, 44, 44, 75};
      static const Int panel[7] = {0, 44, 75, 17, 17, 25, 44};
      const Real sc[18] = {0,   f0_, f0_, inv_t0(), p0_, h0_,   1.0,   s_[0], s_[1],
                           f0_, f0_, 1.0, s_[0],    s_[1], s_[2], 1.0,   1.0,   p0_};
      t = 44, s = 1.0;
      switch (it.a) {
        case HY_VTOC: t = 11, s = f0_; return;
        case HY_VTO: t = ty[it.b], s = sc[it.b]; return;
        case HY_L: t = ty[8 + it.b], s = sc[8 + it.b]; return;
        case HY_PRDROP: t = 75, s = p0_; return;
        case HY_DRY: t = 75, s = p0_; return;
        case HY_HEAD: t = 17, s = s_[3]; return;
        case HY_PANEL: {
          // The second of a panel's six entries is a pressure difference: the pressure scale.
          const Int q = it.p >= 1 && it.p <= 6 ? it.p : 1;
          t = panel[q], s = q == 2 ? p0_ : 1.0;
          return;
        }
        // Only the type is set here; the scale stays at the 1.0 assigned before the switch.
        case HY_HLD: t = 27; return;
        default: return;
      }
    }
    default: t = 44, s = 1.0; return;  // fractions, extents, group values, ratios
  }
}

// The kind pass: every position takes the kind of its group, then the quantities the input fixes
// are marked given (3), and the manipulated variables free (2).
class KindPass {
 public:
  KindPass(const Layout& lay, Lists3& out) : lay_(lay), sh_(lay.shape()), ls_(lay.lists()), p_(lay.positions()), out_(out) {
    // Group positions from the layout are absolute; taking this offset away gives the 1-based
    // index into the output lists.
    off_ = sh_.offs_var;
    // The item that carries the bottom duty. It is normally the last stage, but with the bottom
    // loop on it comes after the stages and pumparounds: 20 + 2 + 1 = 23, for example.
    cc_ = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) ? TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1
                                              : sh_.nstg;
    // The integer work area lies inside DMS_PLEX, and its start word counts from 1, hence the
    // subtraction. The table offsets taken from it count from 1 as well.
    Int* iwork = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
    // Without a table the vector stays empty, and the size test in duties() then treats every item
    // as having no given duty.
    if (const Int w = KDXR_RDWORK.i(rdwork::DUTY_GIVEN); w >= 1 && sh_.nitem > 0)
      heater_ = IVec(iwork + (w - 1), sh_.nitem);
  }
  void run();

 private:
  const Layout& lay_;
  const Shape& sh_;
  const Lists& ls_;
  const Positions& p_;
  Lists3& out_;
  Int off_ = 0, cc_ = 0;
  IVec heater_;

  void put(Int absolute, Int k) { out_.put_kind(absolute - off_, k); }
  // The first of item j's efficiency-group values (they come after its draws, before its feed
  // factors and the stage-1 entry).
  Int group_start(Int j) const {
    // Counts back from the start of the next item, because the group's distance from its own
    // item's start depends on the draws. If the next item starts at 50, with nff = 1, n1 = 2, n2 =
    // 0 and R = 1, the group starts at 46. Negative counts are taken as 0.
    const Int n1 = std::max<Int>(lay_.code(ls_.nef1, j), 0), n2 = std::max<Int>(lay_.code(ls_.nef2, j), 0);
    const Int nff = std::max<Int>(lay_.code(ls_.nff, j), 0);
    return p_.start[size_t(j + 1)] - nff - n1 - n2 - lay_.R(j);
  }
  Int grp(int w) const { return p_.grp[w]; }
  bool duty(Int j) const { return flag_set(lay_.duty_code(j)); }
  // A value counts as supplied only when it lies below the missing-value marker; a word beyond the
  // end of the list counts as missing.
  bool realv_given(int w) const { return ls_.realv.size() >= w && dms::below_marker(ls_.realv(w), ls_.rmiss); }
  Int spec_pos(int r) const;
  void specs();
  void further();
  void duties();
  void side_draws();
  void pumparounds();
  void decanters();
  void design();
  void hydraulics();
  void varied();
};

// Column specifications: REALV words of the value, KDXR_RDREA9 flag word, KDXR_RDR3X6 count word,
// KDXR_RDIBAS basis word, in the walk's row numbering (D, B, RR, L1, BR, VN, DF, BF).
struct SpecWords { int v[3], flag, count, group, basis; };
// Row 0 is filler, so that the row numbers index the table directly.
constexpr SpecWords kSpecW[9] = {{{0, 0, 0}, 0, 0, 0, 0},       {{56, 76, 77}, 1, 6, 1, 1},
                                 {{57, 78, 79}, 2, 7, 2, 2},    {{52, 68, 69}, 3, 8, 3, 10},
                                 {{54, 72, 73}, 4, 9, 4, 3},    {{53, 70, 71}, 5, 10, 5, 11},
                                 {{55, 74, 75}, 6, 11, 6, 4},   {{64, 80, 81}, 28, 14, 23, 12},
                                 {{65, 82, 83}, 29, 14, 24, 12}};

// When the count word is 1 the group has a single position. Otherwise the basis word is the offset
// within the group, so a group starting at 40 with basis word 1 gives 41.
Int KindPass::spec_pos(int r) const {
  const SpecWords& w = kSpecW[r];
  return sh_.r3x6[w.count] == 1 ? grp(w.group) : grp(w.group) + KDXR_RDIBAS.i(w.basis);
}

// The order matters because a later mark overwrites an earlier one. Group defaults come first,
// then the given quantities, and varied() comes last so that a specification marked 3 becomes free
// when it is manipulated. duties() must run before design() and varied(), which use the bottom
// duty position it stores.
void KindPass::run() {
  const Int n = out_.n, after = p_.start[size_t(sh_.nitem + 1)];
  for (Int k = 1; k <= std::min(n, after - 1 - off_); ++k) out_.put_kind(k, 0);
  // The feeds and inlet heat streams are the flowsheet's: inputs. Only the stream form has them.
  if (sh_.sv) {
    // The inlet streams and heat streams lie at the front of the list. Two feeds with nc = 4 in
    // the stream form and one heat stream give 2 x 9 + 1 = 19 inputs.
    const Int d = sh_.nin * (sh_.sf ? sh_.nc + 5 : sh_.nctot + 3) + sh_.nqin;
    for (Int k = 1; k <= std::min(n, d); ++k) out_.put_kind(k, 1);
  }
  for (Int j = 1; j <= sh_.nitem; ++j) {
    const Int n12 = std::max<Int>(lay_.code(ls_.nef1, j), 0) + std::max<Int>(lay_.code(ls_.nef2, j), 0);
    for (Int q = 0; q < n12; ++q) put(group_start(j) + q, 1);
  }
  // Everything after the last item is a specification or group value, free until one of the passes
  // below finds it given.
  for (Int k = after - off_; k <= n; ++k) out_.put_kind(k, 2);
  if (p_.rvf.exists()) put(p_.rvf.w[rvflow::POS], 0);
  // The last entry of item 1 sits just before the start of item 2.
  if (sh_.rea9[7] == 2) put(p_.start[2] - 1, 3);
  specs();
  further();
  duties();
  side_draws();
  pumparounds();
  decanters();
  design();
  hydraulics();
  varied();
}

void KindPass::specs() {
  // Table order: D, B, DF, BF, RR, L1, BR, VN.
  for (int r : {1, 2, 7, 8, 3, 4, 5, 6}) {
    const SpecWords& w = kSpecW[r];
    // One of the three value words is enough, but the flag word must also be set before the
    // position is marked.
    const bool any = realv_given(w.v[0]) || realv_given(w.v[1]) || realv_given(w.v[2]);
    if (any && flag_set(sh_.rea9[w.flag])) put(spec_pos(r), 3);
  }
}

void KindPass::further() {
  const Real miss = ls_.rmiss;
  if (dms::below_marker(KDXR_KDXRC4.r(10), miss) && flag_set(sh_.rea9[18])) put(grp(18), 3);
  if (dms::below_marker(KDXR_KDXRC4.r(kdxrc4::Q1), miss) && duty(1)) put(grp(12), 3);
  if (dms::below_marker(KDXR_KDXRC4.r(kdxrc4::QN), miss) && duty(sh_.nstg)) {
    // Duties are packed in item order with no gaps, so the last stage's position follows from a
    // count. With duties on stages 1, 5 and the last one, c = 3 and the position is grp(12) + 2.
    Int c = 0;
    for (Int j = 1; j <= sh_.nstg; ++j) c += duty(j) ? 1 : 0;
    put(grp(12) - 1 + c, 3);
  }
  if (flag_set(sh_.rea9[10])) put(grp(13), 3);
  if (flag_set(sh_.rea9[11])) put(grp(14), 3);
  if (flag_set(sh_.rea9[12]) || flag_set(sh_.rea9[13])) put(grp(15), 3);
  if (flag_set(sh_.rea9[16])) {
    const Int r5 = sh_.r3x6[5], beyond = sh_.nitem - sh_.nstg;
    // Both branches mark the same number of entries. With r5 = 3 and two items beyond the stages,
    // the first marks four in group 22 and two in group 15, leaving the first three of group 15
    // free for hydraulics() to rework; the second marks one and five.
    if (KDXR_RDIPKD.on(2)) {
      for (Int q = 0; q <= r5; ++q) put(grp(22) + q, 3);
      for (Int q = 0; q < beyond; ++q) put(grp(15) + r5 + q, 3);
    } else {
      put(grp(22), 3);
      for (Int q = 0; q < r5 + beyond; ++q) put(grp(15) + q, 3);
    }
  }
}

void KindPass::duties() {
  Int q = grp(12) - 1;
  // The top duty takes its place in the count but is not marked here: further() and design() do
  // that when its value or a design specification fixes it.
  if (duty(1)) {
    ++q;
    if (cc_ == 1) kept.bottom_duty = q;
  }
  const bool p4 = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP);
  for (Int j = 2; j <= sh_.nitem; ++j) {
    if (!duty(j)) continue;
    ++q;
    if (j == cc_) kept.bottom_duty = q;
    const bool heater = j <= heater_.size() && (heater_(j) & 1) != 0;
    // With the bottom loop on, the heater table alone does not make the bottom duty given; its
    // value must have been supplied too.
    const bool bottom_given = !(j == cc_ && p4) || dms::below_marker(KDXR_KDXRC4.r(kdxrc4::QN), ls_.rmiss);
    // The last stage is left out because further() decides it from its own duty value. The lowest
    // bit of the table entry says that the duty is given.
    if (j != sh_.nstg && heater && bottom_given) put(q, 3);
  }
}

void KindPass::side_draws() {
  const IVec* lists[4] = {&ls_.c1, &ls_.c2, &ls_.ct, &ls_.cv};
  const int first[4] = {19, 20, 10, 11};
  for (int g = 0; g < 4; ++g) {
    const IVec& c = *lists[g];
    // q is the last position used. A flagged draw on stage 1 occupies the first position of the
    // group but keeps its kind, so with a group at 100 the first marked draw is at 101 instead of
    // 100.
    Int q = flag_set(lay_.code(c, 1)) ? grp(first[g]) : grp(first[g]) - 1;
    for (Int j = 2; j <= std::min(sh_.nitem, c.size()); ++j)
      if (flag_set(c(j))) put(++q, 3);
  }
}

void KindPass::pumparounds() {
  for (Int k = 1; k <= sh_.npa; ++k) {
    if (size_t(k) >= p_.pafirst.size() || p_.pafirst[size_t(k)] == 0 || sh_.npawords < 6) continue;
    Int q = p_.pafirst[size_t(k)] - 1;
    // Only flagged words have a position, so q moves only for them. With words 3 and 5 flagged,
    // they take the first and second positions of the pumparound.
    for (int w = 3; w <= 6; ++w)
      if (k * sh_.npawords <= ls_.parec.size() && flag_set(ls_.parec(sh_.npawords * (k - 1) + w))) put(++q, 3);
  }
}

void KindPass::decanters() {
  for (Int d = 1; d <= sh_.ndec; ++d) {
    // Decanters are numbered as items after the last stage.
    const Int i = sh_.nstg + d;
    if (size_t(d) >= p_.decfirst.size() || p_.decfirst[size_t(d)] == 0) continue;
    Int q = p_.decfirst[size_t(d)];
    if (lay_.nd1(i) >= 2 && lay_.given(ls_.df1(ls_.dp1(i) + 1))) put(q++, 3);
    if (lay_.nd2(i) >= 2 && lay_.given(ls_.df2(ls_.dp2(i) + 1))) put(q, 3);
  }
}

void KindPass::design() {
  if (!sh_.dsin) return;
  Int q = grp(16) - 1;
  for (Int k = 1; k <= sh_.ndspec; ++k) {
    if (lay_.code(ls_.dsact, k) != 1) continue;
    // Only some active specifications have an unknown of their own, and q advances for those
    // alone.
    if (lay_.ds_unknown(k)) put(++q, 3);
    const Int t = lay_.code(ls_.dstype, k);
    int r = 0;
    // Each quantity has four type codes: the base and the base plus 21, 27 and 33. Codes 9, 30, 36
    // and 42 all lead to row 1; the ranges do not overlap, so at most one row matches.
    for (const auto& [row, types] : {std::pair<int, Int>{1, 9}, {2, 10}, {4, 11}, {6, 12}, {3, 13}, {5, 14}})
      if (t == types || t == types + 21 || t == types + 27 || t == types + 33) r = row;
    if (r > 0) {
      if (flag_set(sh_.rea9[kSpecW[r].flag])) put(spec_pos(r), 3);
    } else if (t == 15) {
      if (duty(1)) put(grp(12), 3);
    } else if (t == 16) {
      // The duty's position comes from duties(); the test for a positive value skips the mark
      // while none has been recorded.
      if (duty(sh_.nstg) && kept.bottom_duty > 0) put(kept.bottom_duty, 3);
    }
  }
}

void KindPass::hydraulics() {
  if (sh_.r3x6[15] <= 0 || !sh_.sv) return;
  const Int b = KDXR_RDIPKD.on(2) ? 1 : 2, r5 = sh_.r3x6[5];
  // Reads back a kind already assigned, since the steps below depend on earlier marks. A position
  // outside the list gives -1, which never equals b.
  const auto kind_at = [&](Int pos) {
    const Int k = pos - off_;
    return k >= 1 && k <= out_.n && k <= out_.kind.size() ? out_.kind(k) : -1;
  };
  const auto P1 = [&](Int i) { return grp(22) + i - 1; };
  const auto P2 = [&](Int i) { return grp(15) + i - 1; };
  const IVec& code = ls_.hykind;
  Int* iwork = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  const Int w78 = KDXR_RDWRK2.i(rdwrk2::PDROP_SEC);
  for (Int j = 1; j <= sh_.nstg; ++j) {
    // The table maps a stage to its pressure-drop section, counted from 1; 0 means that the stage
    // has none and nothing is marked.
    const Int m = w78 >= 1 ? iwork[w78 - 1 + j - 1] : 0;
    if (lay_.code(code, j) > 1 && m > 0) put(P2(m), b);
  }
  const Int w36 = ls_.intv.size() >= 36 ? ls_.intv(36) : 0;
  // Going down from the first section whose drop has kind b (1 here), the pressure after each
  // section becomes computed and the kind of its drop rises by one. Drop kinds 2, 1, 2 become 2,
  // 2, 3, and the third and fourth pressures become 0.
  if (KDXR_RDIPKD.on(2) && w36 != 2) {
    bool on = false;
    for (Int i = 1; i <= r5; ++i) {
      on = on || kind_at(P2(i)) == b;
      if (on) put(P1(i + 1), 0), put(P2(i), kind_at(P2(i)) + 1);
    }
  } else if (KDXR_RDIPKD.on(2)) {
    // The mirror case runs upward from the last section that has kind b. Drop kinds 2, 1, 2 become
    // 3, 2, 2, and the first and second pressures become free.
    bool on = false;
    for (Int i = r5; i >= 1; --i) {
      on = on || kind_at(P2(i)) == b;
      if (on) put(P1(i), 2), put(P2(i), kind_at(P2(i)) + 1);
    }
  } else if (w36 == 2) {
    // The fixed pressure moves from the first position of the group to the last, so the number of
    // given values stays the same.
    put(P1(1), 2), put(P1(r5 + 1), 3);
  }
  // The section groups: only flagged sections have positions, all given.
  const struct { int count, flag, size, group; } fam[4] = {{17, 68, 3, 26}, {21, 64, 7, 25}, {16, 80, 4, 29}, {20, 77, 3, 28}};
  for (const auto& f : fam) {
    // q runs on across the flagged sections only; a section that is not flagged takes no positions
    // and must not advance it.
    Int q = grp(f.group);
    const Int at = KDXR_RDTPSR.i(f.flag);
    for (Int k = 1; k <= KDXR_RDTPSR.i(f.count); ++k) {
      if (at < 1 || ls_.intv(at + k - 1) != 1) continue;
      for (Int e = 0; e < f.size; ++e) put(q++, 3);
    }
  }
}

void KindPass::varied() {
  Int* iwork = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  const Int w74 = KDXR_RDWORK.i(rdwork::PA_POS);
  const auto iw74 = [&](Int h) { return w74 >= 1 && h >= 1 ? iwork[w74 - 1 + h - 1] : 0; };
  // Gives the rank of stage h among the flagged draws, stage 1 included. Added to the group start
  // less one, it is the position of that draw, matching the count in side_draws().
  const auto count_to = [&](const IVec& c, Int h) {
    Int n = 0;
    for (Int j = 1; j <= std::min(h, c.size()); ++j) n += flag_set(c(j)) ? 1 : 0;
    return n;
  };
  const auto duty_rank = [&](Int h) {
    Int n = 0;
    for (Int j = 1; j <= h; ++j) n += duty(j) ? 1 : 0;
    return n;
  };
  for (Int k = 1; k <= sh_.nvary; ++k) {
    if (lay_.code(ls_.mvact, k) != 1) continue;
    Int t = lay_.code(ls_.mvtype, k);
    // The index is settled from the original type code, before the next two lines fold 64 to 67
    // into 15 and 16.
    const Int h = (t >= 47 && t <= 52) ? cc_ : lay_.code(ls_.mvidx, k);
    if (t == 64 || t == 65) t = 15;
    if (t == 66 || t == 67) t = 16;
    // The result is also used as a number: adding pa(3) and pa(4) to the first position skips
    // exactly the flagged words that come earlier. With the first position at 60 and both set,
    // word 5 is at 62.
    const auto pa = [&](int w) {
      const Int at = sh_.npawords * (h - 1) + w;
      return h >= 1 && at <= ls_.parec.size() && flag_set(ls_.parec(at));
    };
    const auto mark_free = [&](Int pos) { put(pos, 2); };
    switch (t) {
      case 1: case 41: case 43: case 45:
        if (flag_set(lay_.code(ls_.ct, h))) mark_free(grp(10) - 1 + count_to(ls_.ct, h));
        break;
      case 2: case 42: case 44: case 46:
        if (flag_set(lay_.code(ls_.cv, h))) mark_free(grp(11) - 1 + count_to(ls_.cv, h));
        break;
      case 3: case 4:
        if (duty(h)) mark_free(grp(12) - 1 + duty_rank(h));
        break;
      case 59: {
        // The index counts from the end of the NSTGD stages, so it is shifted to an item number
        // before its duty is looked up.
        const Int i = h + TPSR_RD3X1.i(rd3x1::NSTGD);
        if (duty(i)) mark_free(grp(12) - 1 + duty_rank(i));
        break;
      }
      case 6: case 21: case 28: case 35: if (flag_set(sh_.rea9[3])) mark_free(spec_pos(3)); break;
      case 7: case 22: case 29: case 36: if (flag_set(sh_.rea9[5])) mark_free(spec_pos(5)); break;
      case 8: case 23: case 30: case 37: if (flag_set(sh_.rea9[4])) mark_free(spec_pos(4)); break;
      case 9: case 24: case 31: case 38: if (flag_set(sh_.rea9[6])) mark_free(spec_pos(6)); break;
      case 10: case 15: case 25: case 32: case 39:
        // When both are flagged, the fraction form of the specification (row 7) takes precedence
        // over the flow form (row 1). The next case does the same with rows 8 and 2.
        if (flag_set(sh_.rea9[28])) mark_free(spec_pos(7));
        else if (flag_set(sh_.rea9[1])) mark_free(spec_pos(1));
        break;
      case 11: case 16: case 26: case 33: case 40:
        if (flag_set(sh_.rea9[29])) mark_free(spec_pos(8));
        else if (flag_set(sh_.rea9[2])) mark_free(spec_pos(2));
        break;
      case 12: if (duty(1)) mark_free(grp(12)); break;
      case 13: if (duty(cc_) && kept.bottom_duty > 0) mark_free(kept.bottom_duty); break;
      case 14: if (flag_set(sh_.rea9[18])) mark_free(grp(18)); break;
      // The feed's total flow is the flowsheet's no longer: the specification moves it.
      case 17: if (sh_.sv) put((h - 1) * (sh_.nc + 5) + 1 + off_, 0); break;
      case 47: case 60: if (pa(5)) mark_free(iw74(h) + pa(3) + pa(4)); break;
      case 48: case 61: if (pa(6)) mark_free(iw74(h) + pa(3) + pa(4) + pa(5)); break;
      case 49: case 62: if (pa(4)) mark_free(iw74(h) + pa(3)); break;
      case 50: case 51: case 52: case 56: case 57: case 58: if (pa(3)) mark_free(iw74(h)); break;
      case 53: case 54: case 55: {
        // The stage comes from a list of its own, indexed by the variable number k rather than by
        // h. Without the list v is 0 and the case ends.
        const Int at = KDXR_RDINDX.i(rdindx::VARY_STAGE1), v = at >= 1 ? ls_.intv(at + k - 1) : 0;
        if (v < 1 || v > sh_.nitem) break;
        const Int n1 = std::max<Int>(lay_.code(ls_.nef1, v), 0), n2 = std::max<Int>(lay_.code(ls_.nef2, v), 0);
        // The values of the first kind come before those of the second, so type 55 skips n1
        // entries while 53 and 54 use the start of the group.
        if (t != 55 && n1 > 0) mark_free(group_start(v));
        if (t == 55 && n2 > 0) mark_free(group_start(v) + n1);
        break;
      }
      default: break;
    }
  }
}

}  // namespace

// Kinds are set by position from the group starts, types and scales by walking the layout. Both
// must therefore describe the same layout, or the entries of the three lists would no longer
// belong to the same unknown.
void RD3VCL(const Layout& lay, const State& st, const Settings& se, IVec kind, IVec type, RVec scale, Int nvar) {
  Lists3 out{kind, type, scale, nvar};
  KindPass(lay, out).run();
  TypePass tp(lay, st, se, out);
  lay.variables(tp);
  // The hold-up unknowns follow, described by their own routine.
  if (lay.positions().nhold > 0 && tp.pos + lay.positions().nhold <= nvar && kind.size() >= nvar &&
      type.size() >= nvar && scale.size() >= nvar) {
    // The hold-up entries start after the last walked unknown. The size tests above matter because
    // HLDVR1 gets bare pointers to the lists and cannot see their lengths.
    Int n = tp.pos;
    const Lists& ls = lay.lists();
    Int* iwork = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
    // An offset below 1 means that the basis table is absent, which is passed on as a null
    // pointer.
    const Int* vbas = KDXR_RDREAC.i(rdreac::HBASV) >= 1 ? iwork + (KDXR_RDREAC.i(rdreac::HBASV) - 1) : nullptr;
    const Int* lbas = KDXR_RDREAC.i(rdreac::HBASL) >= 1 ? iwork + (KDXR_RDREAC.i(rdreac::HBASL) - 1) : nullptr;
    HLDVR1(n, ls.intv, vbas, nullptr, nullptr, lbas, nullptr, nullptr, &kind(1), &type(1), &scale(1), ls.realv);
  }
}

}  // namespace kdx::rd3

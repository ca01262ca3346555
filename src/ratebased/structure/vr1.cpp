// VTF_RD3VR1: the record of every unknown of the rate-based system for the equation-oriented
// host: its kind (0 calculated, 1 an input, 2 a free specification, 3 a given one), its
// physical type and a typical magnitude. An action over the one walk, so the records follow the
// unknowns position by position.
//
// In:     the layout; the scales (VrScales::read: DU_RDREA4, VTF_VTSCAL); REALV for the column
//         specifications given in some basis, the condenser and reboiler duties and the
//         condenser temperature given (KDXR_KDXRC4 words 8, 9, 10).
// Out:    VRKIND, VRTYPE, VRSCAL, NVAR entries each.
// Status: 1 with the three-line count message when a position's records do not start where its
//         unknowns start, or the total differs from NVAR (nothing written past NVAR); the
//         not-built status for the hold-up specification unknowns.
// Kept:   none.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"

namespace kdx::vt {

VrScales VrScales::read() {
  VrScales s;
  const auto or_one = [](Real v) { return dms::given_positive(v) ? v : 1.0; };
  s.F = or_one(DU_RDREA4.r(3)), s.H = or_one(DU_RDREA4.r(4)), s.T = 1.0 / or_one(DU_RDREA4.r(5));
  s.P = or_one(DU_RDREA4.r(15)), s.MV = or_one(DU_RDREA4.r(18));
  s.RR = or_one(DU_RDREA4.r(16)), s.BR = or_one(DU_RDREA4.r(17));
  // The packing reads a scale of 0 or not given as 1; the records say the same.
  for (int k = 1; k <= 9; ++k) s.S[k] = or_one(VTF_VTSCAL.r(k));
  return s;
}

Int VTVRKD(Int basis) { return basis == 0 ? 11 : basis == 1 ? 10 : 12; }

namespace {

// The REALV words of the eight column specifications, in their three bases.
constexpr int kGivenWords[9][3] = {{0, 0, 0},    {56, 76, 77}, {57, 78, 79}, {52, 68, 69}, {54, 72, 73},
                                   {53, 70, 71}, {55, 74, 75}, {64, 80, 81}, {65, 82, 83}};
constexpr int kSpecBasisWord[9] = {0, 1, 2, 10, 3, 11, 4, 12, 12};
constexpr int kSpecCountWord[9] = {0, 6, 7, 8, 9, 10, 11, 14, 14};

struct Rec {
  Int kind;
  Int type;
  Real scale;
};

class Records : public Sink {
 public:
  Records(const Layout& lay, const VrScales& sc, const Real* realv, Int nvar, IVec kind, IVec type, RVec scale)
      : L(lay), sh(lay.shape()), ls(lay.lists()), sc_(sc), realv_(realv), nvar_(nvar), kind_(kind), type_(type),
        scale_(scale) {}

  void position(Int j) override {
    // Every position's records start where its unknowns do: a miscount shows at the position.
    if (bad == 0 && n + 1 + sh.offs_var != L.positions().base.at(size_t(j))) bad = j;
  }
  void var(const Item& e) override {
    put(record(e));
    if (e.kind == K::LIQ_SDFLOW || e.kind == K::VAP_SDFLOW || e.kind == K::DUTY) at_[{int(e.kind), e.j}] = n;
    if (e.kind == K::SPEC) specs_[e.a].push_back(n);
    if (e.kind == K::PCOND_TEMP) specs_[kCondenserTemperature].push_back(n);
    if (e.kind == K::SPEC && e.b == sh.r3x6[kSpecCountWord[e.a]]) mark_spec(e.a);
  }
  // A design specification that names a column specification (its distillate, bottoms, reflux,
  // boil-up or their ratios, on a basis) fixes that specification's record on its basis.
  void fix_designed() {
    for (Int k = 1; k <= Int(ls.dsact.size()) && k <= Int(ls.dstype.size()); ++k) {
      const Int t = ls.dstype[size_t(k - 1)];
      if (ls.dsact[size_t(k - 1)] != 1) continue;
      const Int r = t >= 9 && t <= 14 ? t - 9 : t >= 30 && t <= 47 ? (t - 30) % 6 : -1;
      if (r < 0) continue;
      static constexpr int kRow[6] = {1, 2, 4, 6, 3, 5};  // D, B, L1, VN, RR, BR
      const Int basis = t <= 35 ? 0 : t <= 41 ? 1 : 2;
      const auto it = specs_.find(kRow[r]);
      if (it == specs_.end()) continue;
      const std::vector<Int>& recs = it->second;
      // One record stands for its basis; of several, the one on the specification's basis.
      const Int m = Int(recs.size());
      const Int at = m == 1 ? recs[0] : basis < m ? recs[size_t(basis)] : 0;
      if (at >= 1 && at <= kind_.size()) kind_(at) = 3;
    }
  }
  // Manipulated variables free the quantity they vary.
  void free_manipulated() {
    for (Int k = 1; k <= Int(ls.mvact.size()); ++k) {
      if (ls.mvact[size_t(k - 1)] != 1 || k > Int(ls.mvtype.size()) || k > Int(ls.mvstage.size())) continue;
      const Int t = ls.mvtype[size_t(k - 1)], st = ls.mvstage[size_t(k - 1)];
      const K q = (t == 1 || t == 41 || t == 43 || t == 45)   ? K::LIQ_SDFLOW
                  : (t == 2 || t == 42 || t == 44 || t == 46) ? K::VAP_SDFLOW
                  : (t == 3 || t == 4)                        ? K::DUTY
                                                              : K::STRIN;
      if (const auto it = at_.find({int(q), st}); q != K::STRIN && it != at_.end() && it->second <= kind_.size())
        kind_(it->second) = 2;
      // A varied column specification is free in every basis it is an unknown of.
      if (const auto it = specs_.find(varied_spec(t)); it != specs_.end())
        for (Int r : it->second)
          if (r <= kind_.size()) kind_(r) = 2;
    }
  }
  Int n = 0, bad = 0;
  std::string missing;

 private:
  static constexpr int kCondenserTemperature = 9;
  // The column specification (row of the specification table, 9 the condenser temperature) a
  // manipulated-variable type varies; 0 none.
  static int varied_spec(Int t) {
    switch (t) {
      case 10: case 25: case 32: case 39: return 1;
      case 11: case 26: case 33: case 40: return 2;
      case 6: case 21: case 28: case 35: return 3;
      case 8: case 23: case 30: case 37: return 4;
      case 7: case 22: case 29: case 36: return 5;
      case 9: case 24: case 31: case 38: return 6;
      case 15: case 64: case 65: return 7;
      case 16: case 66: case 67: return 8;
      case 14: return kCondenserTemperature;
      default: return 0;
    }
  }
  // VTVRAD; VTVRBK's run of equal records is a put for each unknown of the run.
  void put(const Rec& r) {
    ++n;
    if (n > nvar_ || n > kind_.size() || n > type_.size() || n > scale_.size()) return;
    kind_(n) = r.kind, type_(n) = r.type, scale_(n) = r.scale;
  }
  bool spec_given(int spec) const {
    if (!realv_) return false;
    for (int w : kGivenWords[spec])
      if (dms::below_marker(realv_[w - 1], ls.rmiss)) return true;
    return false;
  }
  // The record of a specification given in its basis becomes kind 3 (VTVRMK).
  void mark_spec(int a) {
    const Int m = sh.r3x6[kSpecCountWord[a]];
    if (!spec_given(a) || m < 1) return;
    const Int b = sh.ibas[kSpecBasisWord[a]];
    const Int k = m == 1 ? n : n - m + b + 1;
    if (k >= 1 && k <= kind_.size() && k > n - m) kind_(k) = 3;
  }
  Rec stream(const Item& e, Int kind) const {
    const Real F = sc_.F, T = sc_.T, P = sc_.P, H = sc_.H;
    if (sh.forma) {
      static constexpr Int kType[6] = {0, 11, 22, 20, 39, 43};
      const Real s[6] = {0, F, T, P, H, sc_.MV};
      return e.b <= 5 ? Rec{kind, kType[e.b], s[e.b]} : Rec{kind, 85, 1.0};
    }
    const Int b = e.b - sh.nctot;
    return b <= 1 ? Rec{kind, 11, F} : b == 2 ? Rec{kind, 39, H} : Rec{kind, 20, P};
  }
  Rec record(const Item& e) const {
    const Real F = sc_.F, T = sc_.T, P = sc_.P, Q = sc_.F * sc_.H;
    switch (e.kind) {
      case K::STRIN: return stream(e, 1);
      case K::STROUT: return stream(e, 0);
      case K::HEATIN: return {1, 13, Q};
      case K::HEATOUT: return {0, 13, Q};
      case K::FLASH: {
        const Int k = (e.a <= Int(ls.insg.size()) && ls.insg[size_t(e.a - 1)] != 0) ? 2 : 2 * sh.nc;
        if (e.b <= k) return {0, 85, 1.0};
        static constexpr Int kType[6] = {0, 44, 39, 39, 22, 20};
        const Real s[6] = {0, 1.0, sc_.H, sc_.H, T, P};
        return {0, kType[e.b - k], s[e.b - k]};
      }
      case K::TLIQ: case K::TVAP: case K::FLUX: case K::FLUXLB: case K::FLUXVB: case K::LF_FLUX: case K::VF_FLUX:
      case K::LMIX_FLOW: case K::VMIX_FLOW: case K::LAVG_FLOW: case K::VAVG_FLOW: case K::NET_LIQ_FLOW:
        return {0, 11, F};
      case K::LIQ_HLD: return {0, 44, sc_.S[5]};
      case K::VAP_HLD: return {0, 44, sc_.S[6]};
      case K::LF_HLD: return {0, 44, sc_.S[7]};
      case K::VF_HLD: return {0, 44, sc_.S[8]};
      case K::EQEXT: case K::KNEXT: case K::LF_EQEXT: case K::LF_KNEXT: case K::VF_EQEXT: case K::VF_KNEXT:
        return {0, 11, 1.0};
      case K::TINTF: case K::LF_TEMP: case K::VF_TEMP: case K::VAP_TEMP: case K::TEMP: case K::LMIX_TEMP:
      case K::VMIX_TEMP: case K::LAVG_TEMP: case K::VAVG_TEMP:
        return {0, 22, T};
      case K::HFLUX: case K::TCOND_HDUTY: return {0, 13, Q};
      case K::AREAIF: return {0, 1, sc_.S[9]};
      case K::PREKL: return {0, 44, sc_.S[1]};
      case K::PREHL: return {0, 44, sc_.S[2]};
      case K::PREKV: return {0, 44, sc_.S[3]};
      case K::PREHV: return {0, 44, sc_.S[4]};
      case K::PRES: case K::PRES_AVG: case K::PRES_BOT: case K::PRESSURE_1: return {0, 20, P};
      case K::PDROP: case K::PDROP_COND: case K::PDROP_STAG: case K::PRDROP: return {0, 75, P};
      case K::PSPEC: return {L.positions().p1code.at(size_t(e.a)), 20, P};
      case K::PDROP_SEC: return {L.positions().p2code.at(size_t(e.a)), 75, P};
      case K::RATIO_DVAP: return {sh.rea9[7] == 2 ? 3 : 0, 44, 1.0};
      case K::LIQ_SDFLOW: case K::VAP_SDFLOW: {
        const std::vector<Int>& bas = e.kind == K::LIQ_SDFLOW ? ls.basl : ls.basv;
        const Int b = e.j <= Int(bas.size()) ? bas[size_t(e.j - 1)] : 0;
        return {e.j == 1 ? 2 : 3, VTVRKD(b), F};
      }
      case K::DUTY: {
        // The condenser's and the reboiler's duties are given only when the column specifies
        // them; an unknown one with its balance is the column's to compute. A thermosyphon
        // reboiler's position stands for the bottom stage when its duty is not given.
        const bool q1 = dms::below_marker(KDXR_KDXRC4.r(kdxrc4::Q1), ls.rmiss), qn = dms::below_marker(KDXR_KDXRC4.r(kdxrc4::QN), ls.rmiss);
        const Int tsr = sh.tsr ? sh.ub() + sh.npa + 1 : 0;
        const bool heater = L.seg(e.j).e == 2;
        const bool given = e.j == 1 ? q1 : e.j == sh.nstg ? qn : e.j == tsr ? qn && heater : heater;
        return {given ? 3 : 2, 13, Q};
      }
      case K::SPEC: {
        const Int m = sh.r3x6[kSpecCountWord[e.a]];
        const Int b = m == 1 ? sh.ibas[kSpecBasisWord[e.a]] : sh.rea9[std::min<Int>(24 + e.b, 31)];
        if (e.a == 3) return {2, 44, sc_.RR};
        if (e.a == 5) return {2, 44, sc_.BR};
        if (e.a >= 7) return {2, 44, 1.0};
        return {2, VTVRKD(b), F};
      }
      case K::PCOND_TEMP: return {dms::below_marker(KDXR_KDXRC4.r(10), ls.rmiss) ? 3 : 2, 22, T};
      case K::UTIL: {
        static constexpr Int kType[7] = {0, 0, 0, 11, 44, 22, 31};
        const Real s[7] = {0, 0, 0, F, 1.0, T, T};
        return {3, kType[e.b], s[e.b]};
      }
      case K::DEC_CONN: return {3, 44, 1.0};
      case K::DSVAR: {
        const Int t = e.a <= Int(ls.dstype.size()) ? ls.dstype[size_t(e.a - 1)] : 0;
        if (t == 1 || t == 18 || t == 19 || t == 26) return {3, 85, 1.0};
        if (t == 3 || t == 22 || t == 23 || t == 28) return {3, 9 + (e.a <= Int(ls.dsbasis.size()) ? ls.dsbasis[size_t(e.a - 1)] : 2), F};
        if (t == 5) return {3, 22, T};
        return {3, 44, 1.0};
      }
      case K::DIAM_SEC: {
        const bool flood = ls.grp.at(size_t(e.a - 1)).nbf > 0 && sh.sv;
        return {flood ? 2 : 3, 17, 1.0};
      }
      case K::BFLOOD: return {3, 44, 1.0};
      case K::AREAF_SEC: case K::AREAF2_SEC: case K::HTFAC_SEC: case K::LHLDUPF_SEC: case K::VHLDUPF_SEC:
      case K::KLFAC_SEC: case K::KVFAC_SEC:
        return {1, 44, 1.0};
      case K::HETP_SEC: return {1, 17, 1.0};
      // A hold-up or residence time the flowsheet holds, in its quantity's own units.
      case K::HOLDUP:
        return {3, e.a >= 1 && e.a <= Int(ls.holdtype.size()) ? ls.holdtype[size_t(e.a - 1)] : 0, 1.0};
      default: return {0, 44, 1.0};  // fractions, ratios, factors, approaches, potentials
    }
  }
  const Layout& L;
  const Shape& sh;
  const Lists& ls;
  const VrScales& sc_;
  const Real* realv_;
  Int nvar_;
  IVec kind_, type_;
  RVec scale_;
  std::map<std::pair<int, Int>, Int> at_;
  std::map<int, std::vector<Int>> specs_;  // the records of each column specification
};

}  // namespace

void VTF_RD3VR1(const Layout& lay, const VrScales& sc, const Real* realv, Int nvar, IVec vrkind, IVec vrtype,
                RVec vrscal, Int& status) {
  Records r(lay, sc, realv, nvar, vrkind, vrtype, vrscal);
  lay.variables(r);
  if (!r.missing.empty()) {
    status = not_built("VTRD3VR1", r.missing);
    return;
  }
  r.fix_designed();
  r.free_manipulated();
  if (r.n != nvar || r.bad != 0) {
    status = 1;
    std::vector<std::string> lines{"      Vantrel dimensions mismatch", "         VTF_RD3DIM:   NVAR =" + fmt::I(nvar, 6),
                                   "         VTF_RD3VR1:   NVAR =" + fmt::I(r.n, 6)};
    if (r.bad != 0) lines.push_back("         FIRST POSITION OUT OF STEP =" + fmt::I(r.bad, 6));
    message(name8("VTRD3VR1"), 2, 1, block_level(), lines);
  }
}

}  // namespace kdx::vt

// UDL03R: the block's section of the report file in the report pass.
//   In: the run driver's arguments (streams, INTV, REALV, property options, block ID, BLKCTL,
//   report options, block pointer, stage count, work areas, LNEWTN, NQ-curve words).
//   Out: report lines; INTV words 103 and 1175, UU_KDXRC1 words 4-6, UU_KDXC12 word 1,
//   UU_KDXC13 words 1-2, DU_VOLUSM word 1 set; every other input word the pass changes is put
//   back at its end.
//   Status: none (the pass never stops the block). Kept state: none beyond the call.
#include "engine/dms/words.h"
#include "engine/sizing/words.h"
#include "src/records/words.h"
#include "src/report/report.h"
#include "src/records/nq_lists.h"
#include "src/report/nqcurves.h"

#include <algorithm>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/du/records.h"
#include "engine/du/tpssum.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/report/report.h"
#include "engine/sizing/records.h"
#include "src/shared/store.h"
#include "src/sizing/sizing.h"
#include "engine/streams/shs.h"
#include "engine/utl/utl.h"
#include "engine/umod/kolvel.h"
#include "engine/uu/uu.h"
#include "src/koldrax.h"
#include "src/ratebased/ratebased.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/report/pass.h"
#include "src/results/results.h"
#include "src/shared/message.h"
#include "src/shared/input_lists.h"
#include "src/shared/kllrf.h"
#include "core/intv_words.h"
#include "src/shared/block_status.h"

namespace kdx {

namespace report {

namespace {

constexpr Int kEfficiencyCounts2[] = {255, 258, 1090, 1225, 1231};
constexpr Int kEfficiencyCounts3[] = {827, 830, 834, 837, 1095, 1100, 1236, 1241, 1247, 1253};

}  // namespace

Word* Scratch::take(Int n) {
  needed += std::max<Int>(n, 0);
  if (needed > length || base == nullptr) return nullptr;
  Word* w = base + used;
  std::fill(w, w + n, Word{});
  used += n;
  return w;
}
RVec Scratch::reals(Int n) {
  Word* w = take(n);
  return w ? rvec(w, n) : RVec();
}
IVec Scratch::ints(Int n) {
  Word* w = take(n);
  return w ? ivec(w, n) : IVec();
}
RMat Scratch::matrix(Int rows, Int cols) {
  Word* w = take(rows * cols);
  return w ? RMat(reinterpret_cast<Real*>(w), rows, cols) : RMat();
}

RVec Pass::profile(Int word, Int rows) const {
  const Int pos = iv(word);
  if (pos < 1 || rows < 1 || pos + rows - 1 > lrealv) return RVec();
  return RVec(realv + (pos - 1), rows);
}
RMat Pass::profile(Int word, Int per_row, Int rows) const {
  const Int pos = iv(word);
  if (pos < 1 || rows < 1 || per_row < 1 || pos + per_row * rows - 1 > lrealv) return RMat();
  return RMat(realv + (pos - 1), per_row, rows);
}
Int Pass::list(Int word, Int k) const {
  const Int pos = iv(word);
  if (pos < 1 || k < 1 || pos + k - 1 > lintv) return imiss;
  return iv(pos + k - 1);
}
Int Pass::rows() const { return nstg + nd + std::max<Int>(TPSR_RDR3X1.i(rdr3x1::NPA), 0); }

void put(const std::string& line) { write_line(DMS_FLES.i(dmsw::REPORT_UNIT), line); }
void put(const std::vector<std::string>& lines) {
  for (const auto& l : lines) put(l);
}
void section(Int lines, Int newpage) {
  const Int three = 3;
  ZREP_RPTHDR(&lines, &newpage, &three, &DMS_RPTGLB.i(2));
}

std::string value_line(const std::string& label, Int code, Real si) {
  const Value c = convert(code, si);
  return "   " + fmt::A(label, 30) + "  " + fmt::A(code == 0 ? "" : c.label, 8) + fmt::X(9) + c.text;
}
Real scale() {
  const Real s = DMS_RPTGLB.r(13);
  return s > 0 ? s : 1.0;
}

Int report_status(Int block_status, Int ncl) {
  Int s = block_status;
  if (ncl == 0) s = kZeroFeed;
  if (ncl == 1) s = kSingleComponentFeed;
  if (s >= -1999 && s <= -1001) s = 0;
  static constexpr Int kWritten[][2] = {{-9998, -9993}, {-199, -99}, {-68, -66}, {-61, -60}, {-58, -53},
                                        {-50, -35},     {-33, -29},  {-27, -21}, {-16, -13}, {-10, -8}};
  for (const auto& r : kWritten)
    if (s >= r[0] && s <= r[1]) return -s;
  return s;
}

namespace {

bool count_given(const Pass& p, Int word) { return input::given(p.iv(word)) && p.iv(word) != 0; }

}  // namespace

// Prologue steps 1-4: streams, markers and the flags of the pass.
void flags(Pass& p) {
  p.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  p.rmiss = DMS_RGLOB.r(dmsw::RMISS);
  p.floor = DMS_RGLOB.r(dmsw::FLOOR);
  p.nsub = p.nout > 0 ? std::max<Int>(SHS_NPHASE(&p.outlets[0]), 1) : 1;
  p.nfeed = p.nin - p.nqin;
  p.nprod = p.nout - p.nqout;
  auto positive = [&](Int w) { return input::given(p.iv(w)) && p.iv(w) > 0; };
  p.hydraulics = positive(493) || p.iv(34) == 1 || positive(525) || positive(613) || positive(659);
  p.rate_based = VT_VTMODE.i(words::VTCALC) != 0;
  p.rb_results = p.rate_based && p.blkctl[4] != kVantrelNotSquare && p.blkctl[4] != kVantrelSolids;
  p.three_phase = (PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) & 1) != 0;
  p.nd = positive(64) ? p.iv(64) : 0;
  p.npa = positive(22) ? p.iv(22) : 0;
  for (Int w = 96; w <= 103; ++w)
    if (input::given(p.rv(w))) ++p.thermosyphon;
  UU_KDXRC1.i(uurc1::SUBCOOL) = input::given(p.rv(86)) ? 1 : input::given(p.rv(87)) ? 2 : 0;
  const Int type = p.iv(23);
  bool two = false, three = false;
  for (Int w : kEfficiencyCounts2) two = two || count_given(p, w);
  for (Int w : kEfficiencyCounts3) three = three || count_given(p, w);
  p.eff_mode = two ? (type == 0 ? 5 : 1) : (p.three_phase && three) ? (type == 0 ? 7 : 3) : 0;
  if (p.eff_mode != 0) {
    p.leffvp = type == 0;
    p.leffmu = type == 1 || type == 2;
    p.lefftm = type == 2;
  }
  p.flash_tol = input::given(p.rv(15)) ? p.rv(15) : PPUTL_FLASHD.r(1);
  const bool f1 = p.rb_results || p.three_phase || KDXR_RDLTDR.on(1) || TPSR_RDR3X1.i(rdr3x1::NPA) > 0;
  const bool f2 = input::given(p.iv(846)) ? p.iv(846) == 0 : p.rptopt[11] == 0;
  set_flag(p.flow1, f1);
  set_flag(p.flow2, f2);
}

// Prologue steps 7, 10 and 11: the column component list, saved first when the input held one.
void components(Pass& p) {
  const Int n = p.iv(103);
  if (n > 0) {
    p.saved_list = true;
    p.saved103 = n;
    p.saved105 = p.iv(105);
    p.saved_idx.assign(p.idxcl_arg, p.idxcl_arg + std::min(n, p.ncomp));
  }
  const Int listpos = static_cast<Int>(p.idxcl_arg - p.intv) + 1, flashopt = 1;
  Int ncl = 0, nctot = 0, nsolid = 0, w5 = 0;
  DU_CCPKRF2(&p.nfeed, p.inlets, p.intv, &listpos, &flashopt, &ncl, &nctot, &nsolid, &w5, nullptr);
  p.ncl = ncl, p.nctot = std::max(nctot, ncl), p.nsolid = nsolid;
  p.intv[103 - 1] = ncl;
  p.intv[1175 - 1] = p.nctot;
  p.idxcl = IVec(p.idxcl_arg, std::max<Int>(p.nctot, 1));
  Int iw = p.iv(104) == 1 && ncl > 0 ? PPUTL_IDXWAT(p.idxcl_arg, &ncl, nullptr) : 0;
  p.free_water = iw > 0;
  UU_KDXC12.i(uufw::FWON) = p.free_water ? -1 : 0;
  if (DMS_NCOMP.i(dmsw::WATER) > 0) {
    UU_KDXC13.i(uufw::WATERID) = PPUTL_IDXWAT(p.idxcl_arg, &ncl, nullptr);
    UU_KDXC13.i(uufw::WATER) = PPUTL_IDXH2O(p.idxcl_arg, &ncl);
    p.intv[105 - 1] = UU_KDXC13.i(uufw::WATER);
  } else {
    UU_KDXC13.i(uufw::WATER) = UU_KDXC13.i(uufw::WATERID) = 0;
    p.intv[105 - 1] = 0;
  }
  UU_KDXRC1.i(uurc1::LEVEL) = p.blkctl[0];
  UU_KDXRC1.i(uurc1::PLEVEL) = p.blkctl[1];
  p.chemistry = (p.propopt[2] != 0 && p.propopt[3] != 0) || count_given(p, 367);
}

// The stored composition profiles (liquid, liquid 1, liquid 2, vapour) hold a row for every
// component of the simulation between runs; the pass reads rows of the column's components, so
// they are compacted for the pass (mode 0) and spread out again at its end (mode 1).
void remap_profiles(Pass& p, Int mode) {
  const Int m = p.ncomp, n = p.ncl;
  if (n <= 0 || n == m) return;
  Int rows = mode == 1 ? p.compacted_rows : 0;
  if (mode == 0) {
    rows = p.rows() + 2;  // with the thermosyphon reboiler's and the subcooled reflux's rows
    for (Int w : {123, 124, 125, 126})
      while (rows > 0 && (p.iv(w) < 1 || p.iv(w) + m * rows - 1 > p.lrealv)) --rows;
    p.compacted_rows = rows;
  }
  if (rows <= 0) return;
  std::vector<Int> map(static_cast<size_t>(m));
  auto at = [&](Int w) { return p.realv + (p.iv(w) - 1); };
  RDPREM(rows, n, m, p.idxcl_arg, map.data(), at(123), at(124), at(125), at(126), mode);
}

namespace {

// Step 14: a vapour distillate given as zero on any basis has no vapour leaving stage 1.
void zero_vapour_distillate(Pass& p) {
  if (!(p.rv(51) <= p.floor || p.rv(66) <= p.floor || p.rv(67) <= p.floor)) return;
  RVec v = p.profile(112, 1);
  if (v.size() > 0) v(1) = 0.0;
}

}  // namespace

// Step 15: standard volumes are reported when every component has one and some component is a
// liquid at the standard temperature; the block may turn the basis off unless a component carries
// the property that keeps it.
Int standard_volume_basis(Int ncl, const Int* idxcl, Int rptopt13) {
  constexpr Int kTemperatureWord = 414, kKeepWord = 361;
  constexpr Real kStandardT = 288.705556;  // K, 60 F
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  auto value = [&](Int word, Int comp, Real& v) {
    const Int off = DMS_IPOFF1.i(word);
    if (off == 0 || comp < 1) return false;
    v = DMS_PLEX[off + comp - 1].r;
    return dms::below_marker(v, miss);
  };
  Int light = 0, lacking = 0;
  bool allowed = rptopt13 == 0;
  for (Int k = 0; idxcl != nullptr && k < ncl; ++k) {
    Real v = 0.0;
    if (value(kTemperatureWord, idxcl[k], v) && v < kStandardT) ++light;
    if (!value(dmsw::VLSTD, idxcl[k], v)) ++lacking;
    if (value(kKeepWord, idxcl[k], v)) allowed = true;
  }
  return light != ncl && allowed && lacking == 0 ? -1 : 0;
}

namespace {

// Step 19: the pass's scratch region, the free real space of the block's work area, within the
// engine's block work limit when it sets one.
void scratch(Pass& p, Int* wkoffv, Word* wk2) {
  const Int start = wkoffv[79 - 1];
  if (start < 1 || wk2 == nullptr) return;
  Int length = DMS_WORK.i(dmsw::RAREA_LEN) - start + 1;
  if (DMS_GLOBAL.i(14) > 0) length = std::min(length, DMS_GLOBAL.i(14));
  p.scratch.base = wk2 + (start - 1);
  p.scratch.length = std::max<Int>(length, 0);
}

// A three-phase column's liquid-liquid K-value sets, read from the input afresh and printed,
// whatever the report options say.
void kll_expressions(Pass& p) {
  if (p.opt == nullptr || p.idxcl_arg == nullptr || p.ncl < 1) return;
  Int sets = 0;
  for (int w : {780, 787, 794}) sets += std::max<Int>(p.intv[w - 1], 0);
  const Int items = std::max<Int>(TPSR_RD3X1.i(rd3x1::NENTRY), 1), nstg = std::max<Int>(p.nstg, 1);
  std::vector<Int> ids(size_t(sets + 1), 0), work(size_t(nstg), 0);
  p.kllcode.assign(size_t(items), 0), p.kllbasis.assign(size_t(sets + 1), 0);
  p.kllcoef.assign(size_t(4 * p.ncl * (sets + 1)), 0.0);
  KLLRF(p.intv, p.realv, p.opt, p.idxcl_arg, p.kllcode.data(), p.kllbasis.data(), p.kllcoef.data(), ids.data(),
        work.data());
  Int nc = p.ncl;
  PRTKLL(nc, p.idxcl_arg, p.kllcoef.data(), p.kllbasis.data(), KDXR_KDXKLL.data(), ids.data());
}

// The end of the pass: input words the prologue replaced go back, the thermosyphon duty returns
// to its own word, and a scratch need past the work limit is said in the report.
void end_of_pass(Pass& p) {
  // Stage 1 as it was stored, before its rows are spread back over all components.
  if (p.lfwsub) {
    RMat x = p.comps(123, 1);
    RVec l = p.profile(109, 1), reflux = p.profile(839, 1);
    std::copy(p.fw_saved_x.begin(), p.fw_saved_x.end(), &x(1, 1));
    l(1) = p.fw_saved_l, reflux(1) = p.fw_saved_reflux;
    p.fw_saved_x.clear();
    p.lfwsub = false;
  }
  remap_profiles(p, 1);
  if (p.saved_list) {
    p.intv[103 - 1] = p.saved103;
    p.intv[105 - 1] = p.saved105;
    std::copy(p.saved_idx.begin(), p.saved_idx.end(), p.idxcl_arg);
  }
  if (p.moved_duty_from > 0) {
    p.realv[p.moved_duty_from - 1] = p.realv[p.moved_duty_to - 1];
    p.realv[p.moved_duty_to - 1] = 0.0;
  }
  UTL_KDXR_RPRT(p.blkptr, &p.lintv, p.intv, &p.lrealv, p.realv);
  if (p.scratch.exceeded()) put("      INTERNAL ERROR: MXBLKW EXCEEDED.");
}

}  // namespace

// The rate-based arrays a rigorous rate-based column keeps between runs are read by the pass in
// the column's component order (mode 0) and put back in the flowsheet's at its end (mode 1).
void rate_based_order(Pass& p, Int mode) {
  if (VT_VTMODE.i(words::VTCALC) < 2 || p.idxcl_arg == nullptr) return;
  Int rows = p.rows();
  std::vector<Int> map(static_cast<size_t>(std::max<Int>(p.ncomp, 1)), 0);
  VTLOCR(rows, TPSR_RD3X1.data(), DMS_NCOMP.data(), p.idxcl_arg, map.data(), p.intv, p.realv, mode);
}

// Step 16: the wide layout of the report when the block asks for it.
Int report_width(const Pass& p) {
  const Int at = p.iv(246);
  return at >= 1 && at <= p.lintv && p.iv(at) == 1 ? 1 : 0;
}

}  // namespace report

namespace {

// The hydraulic-parameter report of the first profile set's stages, short or long as the report
// options ask.
void hydraulic_pages(report::Pass& p) {
  const Int n = p.nstg;
  auto r = [&](Int w) {
    return input::given(p.iv(w)) && p.iv(w) >= 1 && p.iv(w) + n - 1 <= p.lrealv ? p.realv + (p.iv(w) - 1) : nullptr;
  };
  Int dir = p.hydraulic_dir, nsel = static_cast<Int>(p.hydraulic_stages.size());
  Int* sel = p.hydraulic_stages.data();
  if (p.rptopt[16 - 1] != 0) {
    Real* lists[16] = {r(1052), r(1054), r(1055), r(1056), r(1057), r(1058), r(1059), r(1060),
                       r(1061), r(1062), r(1063), r(1064), r(1065), r(1066), r(1070), r(1071)};
    Real* t = r(107);
    bool all = t != nullptr;
    for (Real* l : lists) all = all && l != nullptr;
    if (all) {
      std::vector<Real> out(static_cast<size_t>(14 * n), 0.0);
      auto o = [&](int k) { return out.data() + k * n; };
      HYDRPT(p.nstg, dir, nsel, sel, lists[0], r(1053), lists[1], lists[2], lists[3], lists[4], lists[5], lists[6],
             lists[7], lists[8], lists[9], lists[10], lists[11], lists[12], lists[13], lists[14], lists[15], o(0), o(1),
             o(2), o(3), o(4), o(5), o(6), o(7), o(8), o(9), o(10), o(11), o(12), o(13), t, p.realv[94 - 1]);
    }
  } else {
    // Stage lists of the long form in its argument order: TVT, then liquid from, liquid to, vapour
    // from and vapour to of the mass and volume flows, molecular weights, densities and
    // viscosities, then the surface tensions, flow parameter, QR, Marangoni index, F-factor.
    const int words[27] = {1052, 1054, 1402, 1400, 1055, 1056, 1403, 1401, 1057, 1065, 1409, 1410, 1066, 1058,
                           1405, 1404, 1059, 1060, 1407, 1406, 1061, 1062, 1408, 1063, 1064, 1070, 1071};
    Real* l[27];
    bool all = true;
    for (int k = 0; k < 27; ++k) all = all && (l[k] = r(words[k])) != nullptr;
    // The rate-based model's liquid and vapour temperatures when it was calculated.
    auto vt = [&](int k) {
      const Int at = VT_VTIDX1.i(k);
      return VT_VTMODE.i(words::VTCALC) >= 2 && at >= 1 && at + n - 1 <= p.lrealv ? p.realv + (at - 1) : nullptr;
    };
    Real* t = vt(1) ? vt(1) : r(107);
    Real* tv = vt(2) ? vt(2) : t;
    Real* tlt = r(1074);
    if (all && t && tlt) {
      // The material feeds' results, one element a feed, INTV 1417 to 1431 in argument order.
      const Int nf = std::max<Int>(0, std::min<Int>(p.nfeed, TPSR_RDR3X1.i(rdr3x1::NFEED)));
      auto fr = [&](Int w) {
        return nf > 0 && p.iv(w) >= 1 && p.iv(w) + nf - 1 <= p.lrealv ? p.realv + (p.iv(w) - 1) : nullptr;
      };
      Real* f[15];
      bool feeds = nf > 0;
      for (int k = 0; k < 15; ++k) feeds = (f[k] = fr(1417 + k)) != nullptr && feeds;
      std::vector<Real> out(static_cast<size_t>(25 * n), 0.0);
      auto o = [&](int k) { return out.data() + k * n; };
      std::vector<Int> fstage(static_cast<size_t>(std::max<Int>(nf, 1)), 0), fstream(fstage.size(), 0);
      for (Int k = 1; k <= nf; ++k) {
        const Int st = p.list(42, k);
        fstage[static_cast<size_t>(k - 1)] = input::given(st) ? std::min(st, n) : n;
        fstream[static_cast<size_t>(k - 1)] = p.inlets[k - 1];
      }
      Int nfeed = feeds ? nf : 0;
      Word unused{};
      HYDRP2(p.nstg, dir, nsel, sel, l[0], nullptr, l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], l[10],
             l[11], l[12], l[13], l[14], l[15], l[16], l[17], l[18], l[19], l[20], l[21], l[22], l[23], l[24], l[25],
             l[26], f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14],
             o(0), o(1), o(2), o(3), o(4), o(5), o(6), o(7), o(8), o(9), o(10), o(11), o(12), o(13), o(14), o(15),
             o(16), o(17), o(18), o(19), o(20), nfeed, fstage.data(), &unused, fstream.data(), t, o(21), o(22),
             p.realv[94 - 1], tlt, tv, o(23), o(24));
    }
  }
}

}  // namespace

// The hydraulic-parameter report of the first profile set's stages, then the packed and tray
// sizing and rating pages, from the results the calculation pass left in the vectors: for a
// column that asked for its hydraulics or has sized or rated sections; nothing when no stage is
// printed.
void sizing_pages(report::Pass& p) {
  const Int n = p.nstg;
  const bool sections = p.iv(493) > 0 || p.iv(525) > 0 || p.iv(613) > 0 || p.iv(659) > 0;
  if (!(p.iv(34) == 1 || sections) || n < 1 || p.hydraulic_stages.empty()) return;
  std::vector<Real> w(static_cast<size_t>(5 * n), 0.0);
  Real* v = w.data();
  hydraulic_pages(p);
  // The sizing and rating pages need stage hydraulics the hydraulic report found sound.
  if (TPSR_TPERR.i(tperr::HYDRAULICS) == 0) {
    // The vendor tray correlations' troubles in the calculation pass.
    if (TPSR_TPERR.i(3) < 0)
      message(name8("UDL03R"), 2, 3, UU_KDXRC1.i(uurc1::LEVEL),
              {"      CONVERGENCE FAILURE ENCOUNTERED DURING KOCH TRAY SIZING", "      CALCULATIONS."});
    if (TPSR_TPERR.i(2) < 0)
      message(name8("UDL03R"), 3, 2, UU_KDXRC1.i(uurc1::LEVEL),
              {"      CORRELATION LIMIT(S) VIOLATED DURING KOCH TRAY RATING ",
               "      CALCULATIONS. EXTRAPOLATION IS USED.", "      SET DIAGNOSTICS LEVEL TO 6 TO SEE DETAILS."});
    PCKWRT(p.blkptr, p.nstg, p.lintv, p.lrealv, p.intv, p.realv, v, v + n, v + 2 * n, v + 3 * n, v + 4 * n,
           p.wkarea2, p.wkarea1);
    TSRSIZ(p.nstg, p.lintv, p.lrealv, p.intv, p.realv, v, v + n, v + 2 * n, v + 3 * n);
    std::vector<Real> t(static_cast<size_t>(12 * n), 0.0);
    Real* u = t.data();
    TSRRAT(p.blkptr, p.nstg, p.lintv, p.lrealv, p.intv, p.realv, u, u + n, u + 2 * n, u + 3 * n, u + 4 * n,
           u + 5 * n, u + 6 * n, u + 7 * n, u + 8 * n, u + 9 * n, u + 10 * n, u + 11 * n, p.wkarea1);
    if (DMS_RPTGLB.i(12) == 2) {
      Int one = 1, nstg = n;
      // A rigorous rate-based column's packed heights, where its result area keeps them.
      const Int at = VT_VTIDXR.i(vtidxr::HETP);
      const Real* heights = at >= 1 && p.wkarea2 != nullptr ? &p.wkarea2[at - 1].r : nullptr;
      DU_TPSSUM(&one, p.blkptr, &p.lintv, &p.lrealv, p.intv, p.realv, &nstg, v, v + n, v + 2 * n, heights);
    }
  }
  auto r = [&](Int word) -> const Real* {
    const Int at = p.iv(word);
    return input::given(at) && at >= 1 && at + n - 1 <= p.lrealv ? p.realv + (at - 1) : nullptr;
  };
  Int nstg = n;
  UMOD_KOLVEL(&nstg, r(1064), r(1057), v + 2 * n, v + 3 * n);
}

// The NQ-curve reports: the point profiles on mass and volume bases (sixteen arrays, in a data
// store area of their own), the report section and, with summary data, the summary records.
void nq_reports(report::Pass& p) {
  const Int points = input::given(p.iv(nq::kPointsInUse)) ? p.iv(nq::kPointsInUse) : 0;
  if (KDXR_RDNQCR.i(1) <= 0 || points <= 0) return;
  const Int np = KDXR_RDNQCR.i(21), ns = KDXR_RDNQCR.i(30), nk = KDXR_RDNQCR.i(39);
  if (np <= 0 || ns <= 0 || nk <= 0) return;
  const Int a = np * ns, b = nk * a;
  Int length = 8 * a + 8 * b, handle = 0, offset = 0;
  if (DMS_ALLOCR(&length, &handle, &offset) != 0) return;
  Real* base = &kdx::plex(offset).r;
  Real* work[16];
  for (int k = 0; k < 8; ++k) work[k] = base + k * a;
  for (int k = 0; k < 8; ++k) work[8 + k] = base + 8 * a + k * b;
  auto rv = [&](int w) -> const Real* {
    const Int at = KDXR_RDNQCR.i(w);
    return at >= 1 && at <= p.lrealv ? p.realv + (at - 1) : nullptr;
  };
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  bool volume_basis = false;
  if (rv(34) && rv(37) && rv(40) && rv(43) && (!three || (rv(35) && rv(36) && rv(41) && rv(42)))) {
    NQSCNV(nk, ns, np, rv(35), rv(36), rv(34), rv(37), rv(40), rv(43), three, work, rv(41), rv(42), volume_basis, p.ncl,
           p.idxcl_arg, p.intv);
    NQRPRT(p.intv, p.lintv, p.realv, p.lrealv, p.inlets, p.outlets, p.idxcl_arg, p.ncl, p.nfeed, p.nprod, p.npa, p.nd,
           work);
    if (DMS_RPTGLB.i(12) == 1 || DMS_RPTGLB.i(12) == 2)
      NQSTBL(p.blkptr, p.inlets, p.ncl, p.intv, p.lintv, p.realv, p.lrealv, p.idxcl_arg, work, volume_basis, p.outlets,
             p.nfeed, p.nprod, p.npa, p.nd);
  }
  DMS_ATFREE(&handle);
}

void UDL03R(Int& nin, Int* inlets, Int& nout, Int* outlets, Int& nqin, Int& nqout, Int& lintv, Int* intv, Int& lrealv,
            Real* realv, Word* arg6, Int* propopt, Word* arg4, Word* blockid, Word* arg2, Int* blkctl,
            Word* /*arg20*/, Int* rptopt, Int* blkptr, Int& nstg, Word* ncomp, Word* arg8, Int* wkoffv, Int* idx,
            Int* opt, Word* wkarea1, Word* wkarea2, Word* wkarea3, Word* wkarea4, Int& lnewtn,
            Int& /*ncurves*/, Int& /*a32*/, Int& /*a33*/, Int& /*a34*/, Real* /*scratch*/) {
  report::Pass p;
  p.nin = nin, p.inlets = inlets, p.nout = nout, p.outlets = outlets, p.nqin = nqin, p.nqout = nqout;
  p.lintv = lintv, p.intv = intv, p.lrealv = lrealv, p.realv = realv;
  p.propopt = propopt, p.engine13 = arg4, p.engine11 = arg6, p.blockid = blockid, p.blkctl = blkctl, p.rptopt = rptopt;
  p.blkptr = blkptr, p.idxcl_arg = idx, p.opt = opt, p.lnewtn = lnewtn;
  p.wkarea1 = wkarea1, p.wkarea2 = wkarea2;
  // The stage count of INTV: the sizing record's copy is not set when the calculation stopped early.
  p.nstg = intv != nullptr && intv[0] > 0 ? intv[0] : nstg;
  p.ncomp = ncomp[0].i;
  if (intv == nullptr || realv == nullptr || idx == nullptr || blkctl == nullptr) return;

  report::flags(p);
  report::components(p);
  report::remap_profiles(p, 0);
  report::rate_based_order(p, 0);
  report::zero_vapour_distillate(p);
  DU_VOLUSM.i(1) = report::standard_volume_basis(p.ncl, p.idxcl_arg, rptopt[13 - 1]);
  report::scratch(p, wkoffv, wkarea2);
  p.status = report::report_status(blkctl[4], p.ncl);
  const Int calculated = blkctl[4];

  report::block_header(p);
  report::property_options(p);
  report::property_sections(p);
  report::status_summary(p);
  report::component_balance(p);
  if (p.status >= 0 && (DMS_RPTGLB.i(12) == 1 || DMS_RPTGLB.i(12) == 2)) {
    Word units[2]{}, width{};
    width.i = report::report_width(p);
    Int ialg = intv[intv::IALG - 1];
    UDL03S(blkptr, lintv, intv, lrealv, realv, p.ncl, idx, units, &width, wkarea2, ialg, p.flow1, p.flow2);
  }
  report::user_report(p);
  if (rptopt[3] != 0) {
    report::input_parameters(p);
    report::column_specs(p);
    report::thermosyphon_input(p);
    PRTL2S(lintv, lrealv, intv, realv);
    if (p.nd > 0) {
      Word labels[6]{}, texts[20]{};
      PRTDEC(p.nd, lintv, lrealv, intv, realv, labels, texts);
    }
    report::reaction_echo(p);
    report::heaters_and_profiles(p);
  }
  if (p.three_phase) report::kll_expressions(p);
  if (p.status >= 0 && rptopt[4] != 0) {
    Word label[2]{}, flag{}, work{};
    PRTRES(p.nin, p.inlets, p.lintv, p.intv, p.lrealv, nullptr, &DMS_NCOMP.i(dmsw::NCOMP), p.ncl, p.idxcl_arg, p.outlets, &flag,
           p.nout, p.nqout, p.rptopt, p.realv, label, &work, p.flow1, p.flow2);
    report::stage_data(p);
    if (p.stage_data) report::efficiency_tables(p);
    report::stage_properties(p);
    report::final_errors(p);
    const bool targeting = !(rptopt[14 - 1] == 1 && rptopt[15 - 1] == 1);
    report::hydraulic_data(p);
    if (targeting) report::targeting_data(p);
    if (p.hydraulics) report::summary_tables(p, 2);
    report::profiles(p);
    if (p.npa > 0) RDPARP(p.npa, lintv, lrealv, intv, realv, blkptr);
    Word labels[16]{}, width{};
    width.i = report::report_width(p);
    Int ialg = intv[intv::IALG - 1];
    PRTTSR(p.ncl, lintv, intv, lrealv, realv, idx, labels, width, nullptr, ialg);
    report::decanter_profiles(p);
    if (targeting) report::targeting_reports(p);
    report::coolant_table(p);
  }
  if (p.status >= 0 && TPSR_TPERR.i(tperr::HYDRAULICS) == 0) sizing_pages(p);
  // Curves the input does not ask for are not made: a word not given counts as none.
  auto asked = [&](Int w) { return input::given(p.iv(w)) ? p.iv(w) : 0; };
  if (p.status >= 0 && asked(323) + asked(344) + asked(925) != 0 && opt != nullptr) {
    Int zero1 = 0, zero2 = 0;
    KDXR_UDL03H(&nin, inlets, &nout, outlets, &nqin, &nqout, &lintv, intv, &lrealv, realv, arg6, opt, arg4, blockid,
                arg2, blkctl, arg8, wkoffv, idx, wkarea1, wkarea2, wkarea3, wkarea4, &zero1, &zero2);
  }
  // The load streams of such a column are flashed on their own, not taken from its stages.
  if (blkctl[4] == kLoadStreamInconsistent)
    message(name8("UDL03R"), 3, 3, UU_KDXRC1.i(uurc1::LEVEL),
            {"      COLUMN CALCULATIONS INVOLVE REACTIONS OR EFFICIENCY SPECIFICATIONS.",
             "      LOAD STREAM RESULTS MAY NOT BE CONSISTENT WITH COLUMN RESULTS."});
  report::message_buffer(p);
  nq_reports(p);
  rate_based_order(p, 1);
  report::end_of_pass(p);
  // The pass's own findings (the targeting's -41, say) are the block's final status: it ends
  // with their end-of-block message and severity, as the calculation pass ended with its own.
  if (blkctl[4] != calculated) {
    Int status = blkctl[4], a2 = 0, severity = 0, zero = 0, one = 1, three = 3, values[3] = {};
    KDXR_EUDL03(&status, &a2, &severity, &zero);
    DMS_MSTAS1(blkptr, &one, &severity, &blkctl[15], &three, values);
  }
}

}  // namespace kdx

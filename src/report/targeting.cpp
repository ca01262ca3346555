// targeting_data, targeting_reports: the column targeting of the report pass. The key
// components and the thermal analysis come from the column targeting library, the hydraulic
// maximum flows from the sizing library's flooding fractions; the pages and summary tables then
// show them with the warnings about incomplete rating input.
//   In: the pass (stage profiles, enthalpies, entropies, feeds; report options 14 and 15).
//   Out: REALV profiles at INTV 1354-1372 and 1072, key lists at INTV 1395-1397; report lines,
//   summary records, messages; block status kVapourDenser, kRatingSpecsIncomplete or kKeyAndRatingSpecsIncomplete as
//   the checks find.
//   Status: none. Kept state: none beyond the pass.
#include <algorithm>
#include <vector>

#include "engine/colt/colt.h"
#include "engine/du/records.h"
#include "engine/dms/dms.h"
#include "engine/props/ppmon.h"
#include "engine/pxdn/records.h"
#include "engine/report/report.h"
#include "engine/sizing/records.h"
#include "engine/sizing/tpsr.h"
#include "engine/sizing/words.h"
#include "engine/uu/uu.h"
#include "src/report/pass.h"
#include "src/shared/message.h"
#include "src/sizing/sizing.h"
#include "src/shared/input_lists.h"
#include "src/shared/block_status.h"

namespace kdx::report {

namespace {

// The exergy analysis' ambient temperature when the input gives none.
constexpr Real kTgtAmbient = 298.15;

Real* tgt_profile(Pass& p, Int word) {
  RVec v = p.profile(word, p.nstg);
  return v.size() > 0 ? &v(1) : nullptr;
}
Int* tgt_list(Pass& p, Int word, Int length) {
  const Int at = p.iv(word);
  return input::given(at) && at >= 1 && at + length - 1 <= p.lintv ? p.intv + (at - 1) : nullptr;
}

// Enthalpy (J/s) and entropy (J/s-K) the material feeds bring to each stage, each part at the
// state the stage data found for it.
void tgt_feeds(Pass& p, std::vector<Real>& h, std::vector<Real>& s) {
  const Int n = p.nstg, nc = p.ncl;
  h.assign(static_cast<size_t>(n), 0.0);
  s.assign(static_cast<size_t>(n), 0.0);
  for (Int j = 1; j <= n && p.rfeedh.size() > 0; ++j) h[static_cast<size_t>(j - 1)] = p.rfeedh(j);
  const Int level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), ctrl = UU_KDXRC1.i(10);
  for (Int k = 1; k <= p.nfeed && p.fdflow.size() > 0; ++k) {
    const Real f = p.fdflow(k), vf = p.fdvfrc(k);
    if (!(f > 0.0) || !input::given(vf)) continue;
    DMS_PPENT();
    const Real v = f * vf, l = f - v;
    if (l > 0.0 && p.fdstgl(k) >= 1 && p.fdstgl(k) <= n) {
      const Real sl = stage_entropy(true, p.fdtemp(k), p.fdpres(k), &p.fdx(1, k), nc, p.idxcl.data(), p.propopt,
                                    level, ctrl, p.rmiss);
      Real& to = s[static_cast<size_t>(p.fdstgl(k) - 1)];
      to = input::given(sl) && input::given(to) ? to + l * sl : p.rmiss;
    }
    if (v > 0.0 && p.fdstgv(k) >= 1 && p.fdstgv(k) <= n) {
      const Real sv = stage_entropy(false, p.fdtemp(k), p.fdpres(k), &p.fdy(1, k), nc, p.idxcl.data(), p.propopt,
                                    level, ctrl, p.rmiss);
      Real& to = s[static_cast<size_t>(p.fdstgv(k) - 1)];
      to = input::given(sv) && input::given(to) ? to + v * sv : p.rmiss;
    }
    DMS_PPEXT();
  }
}

// Step 8: the exergy the condenser's subcooling and the bottom stage's heat input add to or take
// from the stage losses.
void tgt_exergy_corrections(Pass& p, Real t0, Real* loss) {
  const Int n = p.nstg, nc = p.ncl;
  const Real* t = tgt_profile(p, 107);
  const Real* pr = tgt_profile(p, 108);
  const Real* l = tgt_profile(p, 109);
  if (!t || !pr || !l || !loss) return;
  const Int level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), ctrl = UU_KDXRC1.i(10);
  if ((input::given(p.rv(86)) || input::given(p.rv(87))) && input::given(p.rv(94)) && input::given(p.rv(95)) &&
      input::given(loss[0]) && p.rhl.size() > 0 && p.rentl.size() > 0) {
    const RMat x = p.comps(123, n);
    const Real tsub = p.rv(94), qsub = p.rv(95);
    Real hsub = 0, dh = 0;
    Int st = 0;
    const Int code = 1;
    DMS_PPENT();
    PPMON_ENTHL(&tsub, &pr[0], &x(1, 1), &nc, p.idxcl.data(), p.propopt, &level, &ctrl, &code, &hsub, &dh, &st);
    const Real ssub = stage_entropy(true, tsub, pr[0], &x(1, 1), nc, p.idxcl.data(), p.propopt, level, ctrl, p.rmiss);
    DMS_PPEXT();
    if (st == 0 && input::given(ssub) && tsub > 0.0)
      loss[0] += (1.0 - t0 / tsub) * qsub + ((p.rhl(1) - hsub) - t0 * (p.rentl(1) - ssub)) * l[0];
  }
  if (input::given(p.rv(109)) && p.rv(109) > 0.0 && input::given(p.rv(110)) && t[n - 1] > 0.0 &&
      input::given(loss[n - 1]))
    loss[n - 1] -= (1.0 - t0 / t[n - 1]) * p.rv(110);
  // Free water decanted at the top leaves as pure water at the condenser's (or subcooled)
  // temperature; its exergy is taken at 298.15 K held in single precision.
  const Real fw90 = input::given(p.rv(90)) ? p.rv(90) : 0.0, fw91 = input::given(p.rv(91)) ? p.rv(91) : 0.0;
  Int iw = UU_KDXC13.i(uufw::WATERID);
  if (p.free_water && iw > 0 && (fw90 > p.floor || fw91 > p.floor) && input::given(loss[0])) {
    const bool sub = p.iv(40) == 0 && (input::given(p.rv(86)) || input::given(p.rv(87))) && input::given(p.rv(94));
    const Real tw = sub ? p.rv(94) : t[0], one = 1.0;
    Real hw = 0, dh = 0;
    Int st = 0;
    const Int code = 1, single = 1;
    DMS_PPENT();
    PPMON_ENTHL(&tw, &pr[0], &one, &single, &iw, p.propopt, &level, &ctrl, &code, &hw, &dh, &st);
    const Real sw = stage_entropy(true, tw, pr[0], &one, 1, &iw, p.propopt, level, ctrl, p.rmiss);
    DMS_PPEXT();
    if (st == 0 && input::given(sw)) loss[0] -= (hw - 298.1499938964844 * sw) * (fw90 + fw91);
  }
}

}  // namespace

void hydraulic_data(Pass& p) {
  // Stage hydraulics already in their lists were computed by the calculation pass, which said
  // what its rating found: the report's rating repeats it silently.
  const RVec done = p.profile(1054, 1);
  const bool rated = done.size() > 0 && input::given(done(1));
  if (p.hydraulics) p.intv[848 - 1] = 1;
  // A word no calculation pass wrote holds no finding.
  for (int k = 1; k <= 3; ++k) TPSR_TPERR.i(k) = input::given(p.iv(117 + k)) ? p.iv(117 + k) : 0;
  const bool sized = p.iv(848) == 1;
  // Report option 16 also chooses the short hydraulic page (on by default), so only the thermal
  // and hydraulic analyses count as a targeting request here.
  const bool quiet = p.rptopt[14 - 1] == 1 && p.rptopt[15 - 1] == 1;
  const bool summary = DMS_RPTGLB.i(12) == 2;
  // Summary records alone need the stage hydraulics, not the sizing and rating.
  const Real sizing_switch = !sized && quiet && DMS_JQDYN.i(1) != 1 && summary ? -1e35 : p.rmiss;
  if (sized || !quiet || summary) {
    // The flows that pass to the neighbouring stages: without the side products, which leave the
    // column (the flows with them would send the distillate down to stage 2).
    Real* la = tgt_profile(p, 839);
    Real* va = tgt_profile(p, 840);
    SectionCall c{IVec(p.intv, p.lintv), RVec(p.realv, p.lrealv), p.wkarea1, p.wkarea2,
                  p.free_water ? 1 : 0, true};
    c.la = la, c.va = va, c.quiet = rated;
    if (p.wkarea1 != nullptr && p.wkarea2 != nullptr && la != nullptr && va != nullptr)
      RPTSAR(c, sizing_switch, p.blkctl);
  }
  summary_tables(p, 1);
  // Step 5 for a column that asked for hydraulics or targeting: the sizing pages and the targeting
  // are left out, and the user is told why.
  const bool targeting = !(p.rptopt[14 - 1] == 1 && p.rptopt[15 - 1] == 1);
  if (TPSR_TPERR.i(tperr::HYDRAULICS) < 0 && (p.hydraulics || targeting)) {
    message(name8("UDL03R"), 3, 1, UU_KDXRC1.i(uurc1::LEVEL),
            {"      DENSITY OF VAPOR IS FOUND TO BE GREATER THAN DENSITY OF LIQUID ",
             "      ON SOME STAGES. TPSAR CALCULATIONS WILL BE SKIPPED."});
    if (p.blkctl[4] == 0) p.blkctl[4] = kVapourDenser;
  }
}

void targeting_data(Pass& p) {
  p.tgtskp = 1;
  const Int n = p.nstg, nc = p.ncl;
  if (n < 2 || nc < 1) return;
  // Step 5: no targeting on a column whose vapour is denser than its liquid somewhere (said by
  // hydraulic_data).
  if (TPSR_TPERR.i(tperr::HYDRAULICS) >= 0 && !(p.rptopt[14 - 1] == 1 && p.rptopt[15 - 1] == 1) && p.stage_props &&
      p.rentl.size() > 0) {
    // Step 7: keys, then the thermal analysis.
    const RMat x = p.comps(123, n), y = p.comps(126, n);
    Real* t = tgt_profile(p, 107);
    Real* q = tgt_profile(p, 113);
    Real* lout = tgt_profile(p, 109);
    Real* vout = tgt_profile(p, 112);
    Real* lint = tgt_profile(p, 839);
    Real* vint = tgt_profile(p, 840);
    Int* keys1 = tgt_list(p, 1395, n * nc);
    Int* keys2 = tgt_list(p, 1396, n * nc);
    Int* keys3 = tgt_list(p, 1397, n * nc);
    Real* out[9];
    const Int words[9] = {1354, 1359, 1355, 1356, 1370, 1371, 1372, 1357, 1358};
    bool laid = x.cols() > 0 && y.cols() > 0 && t && q && lout && vout && lint && vint && keys1 && keys2 && keys3;
    for (int k = 0; k < 9; ++k) laid = (out[k] = tgt_profile(p, words[k])) != nullptr && laid;
    if (laid) {
      p.tgtskp = 0;
      const Int method = input::given(p.iv(1262)) ? p.iv(1262) : 3;
      std::vector<Int> iv(static_cast<size_t>(6 * n), 0), userkeys(3, 0);
      Int* iv1 = iv.data();
      Int* iv2 = iv1 + n;  // two words a stage
      Int* iv3 = iv1 + 3 * n;
      Int* iv4 = iv1 + 4 * n;
      Int* iv5 = iv1 + 5 * n;
      std::vector<Int> failed(static_cast<size_t>(n), 0);
      Int w1 = 0, w2 = 0, w3 = 0, w4 = 0, w5 = 0, fw = p.free_water ? -1 : 0;
      if (method != 3 && input::given(p.iv(1351)) && p.iv(1351) >= 2) {
        userkeys[0] = 2;
        const Int* l = tgt_list(p, 1352, 2);
        if (l) userkeys[1] = l[0], userkeys[2] = l[1];
      }
      std::vector<Real> work(static_cast<size_t>(n * nc), 0.0);
      Real* k2 = p.three_phase && p.rkvl2.cols() > 0 ? &p.rkvl2(1, 1) : nullptr;
      COLT_KEYSEL(&n, &nc, &method, p.idxcl.data(), &p.rkval(1, 1), k2, work.data(), nullptr, &x(1, 1),
                  &y(1, 1), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, iv1, iv2, iv3, iv4, iv5, &w1, &w2, &w3, &w4, &PXDN_RDR3X4.w[0], &fw,
                  userkeys.data(), nullptr, keys1, keys2, keys3, &w5, work.data());
      std::vector<Real> hfeed, sfeed;
      tgt_feeds(p, hfeed, sfeed);
      const Real t0 = input::given(p.rv(220)) && p.rv(220) > 0.0 ? p.rv(220) : kTgtAmbient;
      COLT_COLTAR(&n, &nc, tgt_profile(p, 1053), vout, &y(1, 1), &y(1, 1), nullptr, lout, &x(1, 1), t, lint,
                  &p.rhv(1), vint, &p.rhl(1), hfeed.data(), &p.rentv(1), sfeed.data(), &p.rentl(1), q, out[0], out[1],
                  iv2, out[2], out[3], out[4], out[5], failed.data(), &p.tgtskp, out[6], &p.realv[95 - 1], &t0);
      tgt_exergy_corrections(p, t0, out[4]);
      // Step 9: the key check, then the minimum flows on the other bases.
      const Int level = UU_KDXRC1.i(uurc1::LEVEL), imiss = p.imiss;
      COLT_KEYERR(&imiss, &n, iv3, iv4, iv5, failed.data(), &w1, &w2, &w3, &w4, &p.tgtskp, &level, &fw,
                  work.data(), &w5);
      const Int ideal = -1, actual = 0;
      if (p.tgtskp == 0) {
        COLT_VMINCV(&n, &nc, p.idxcl.data(), &y(1, 1), out[3], &ideal, out[7], DU_VOLUSM.data(), out[8]);
        Real* lm = tgt_profile(p, 1364);
        Real* lv = tgt_profile(p, 1365);
        if (lm && lv) COLT_VMINCV(&n, &nc, p.idxcl.data(), &x(1, 1), out[2], &ideal, lm, DU_VOLUSM.data(), lv);
      }
      Real* v1072 = tgt_profile(p, 1072);
      Real* v1053 = tgt_profile(p, 1053);
      if (v1072 && v1053)
        COLT_VMINCV(&n, &nc, p.idxcl.data(), &y(1, 1), v1053, &actual, v1072, DU_VOLUSM.data(), v1072);
    }
  }
  // Step 10: the hydraulic maximum flows of the rated stages.
  if (p.rptopt[15 - 1] != 1 && (p.iv(525) > 0 || p.iv(659) > 0)) {
    const RMat x = p.comps(123, n), y = p.comps(126, n);
    Real* flood = tgt_profile(p, 1360);
    Real* mv = tgt_profile(p, 1055);
    Real* ml = tgt_profile(p, 1054);
    Real* vmax[3] = {tgt_profile(p, 1361), tgt_profile(p, 1362), tgt_profile(p, 1363)};
    Real* lmax[3] = {tgt_profile(p, 1367), tgt_profile(p, 1368), tgt_profile(p, 1369)};
    if (x.cols() > 0 && y.cols() > 0 && flood && mv && ml && vmax[0] && vmax[1] && vmax[2] && lmax[0] && lmax[1] &&
        lmax[2]) {
      TPSR_VFLOOD(&n, &nc, p.idxcl.data(), flood, mv, &y(1, 1), vmax[0], vmax[1], DU_VOLUSM.data(), vmax[2]);
      TPSR_VFLOOD(&n, &nc, p.idxcl.data(), flood, ml, &x(1, 1), lmax[0], lmax[1], DU_VOLUSM.data(), lmax[2]);
    }
  }
}

void summary_tables(Pass& p, Int selector) {
  Int n = p.nstg, nc = p.ncl, nd = p.nd, npa = p.npa, nfeed = std::max<Int>(p.nfeed, 1), nin = p.nin;
  Int fw = p.free_water ? -1 : 0, sel = selector, d = 0;
  if (n < 1 || DMS_RPTGLB.i(12) != 2) return;
  std::vector<Real> feeds(static_cast<size_t>(7 * nfeed * std::max<Int>(nc, 1)), 0.0);
  std::vector<Int> fed(static_cast<size_t>(nfeed), 0);
  Real* f = feeds.data();
  // The streams to each stage: the vapour from the stage below and the liquid from the stage
  // above (none to the bottom stage from below; the top stage's own liquid returns to it).
  std::vector<Real> yto(static_cast<size_t>(n * std::max<Int>(nc, 1)), 0.0), xto(yto.size(), 0.0);
  const RMat x = p.comps(123, n), y = p.comps(126, n);
  Real* tvt = tgt_profile(p, 1052);
  Real* tlt = tgt_profile(p, 1074);
  if (selector == 2) {
    if (!tvt || !tlt || x.cols() == 0 || y.cols() == 0) return;
    for (Int k = 1; k <= n; ++k)
      for (Int j = 1; j <= nc; ++j) {
        const size_t e = static_cast<size_t>((k - 1) * nc + j - 1);
        yto[e] = k < n ? y(j, k + 1) : 0.0;
        xto[e] = k > 1 ? x(j, k - 1) : x(j, 1);
      }
  }
  const bool recorded = !p.sm_fed.empty();
  Int nr = p.sm_flashes;
  UDL3SM(p.blkptr, n, nc, nd, npa, p.intv, p.lintv, p.realv, p.lrealv, &PXDN_RDR3X4.w[0], p.idxcl_arg, p.opt,
         recorded ? p.sm_vf.data() : f, recorded ? p.sm_t.data() : f, recorded ? p.sm_l1.data() : f,
         recorded ? p.sm_x.data() : f, recorded ? p.sm_x1.data() : f, recorded ? p.sm_x2.data() : f,
         recorded ? p.sm_y.data() : f, p.inlets, nin, nr, nfeed, d, recorded ? p.sm_fed.data() : fed.data(), nullptr,
         nullptr, sel, fw, p.fdhl.size() >= nfeed ? p.fdhl.data() : nullptr,
         p.fdhv.size() >= nfeed ? p.fdhv.data() : nullptr, tvt, yto.data(), xto.data(), tlt);
}

void coolant_table(Pass& p) {
  Int ncool = input::given(p.iv(587)) ? p.iv(587) : 0, n = p.nstg;
  if (ncool <= 0 || !(DMS_RPTGLB.i(12) == 1 || DMS_RPTGLB.i(12) == 2)) return;
  auto rl = [&](Int w) -> const Real* {
    const Int at = p.iv(w);
    return input::given(at) && at >= 1 && at + ncool - 1 <= p.lrealv ? p.realv + (at - 1) : nullptr;
  };
  const Int* il[4] = {tgt_list(p, 562, ncool), tgt_list(p, 563, ncool), tgt_list(p, 564, ncool),
                      tgt_list(p, 572, ncool)};
  const Real* r[7] = {rl(571), rl(570), rl(575), rl(576), rl(577), rl(584), rl(574)};
  for (const Int* l : il)
    if (!l) return;
  for (const Real* l : r)
    if (!l) return;
  PRPTBL(p.blkptr, ncool, n, p.opt, il[0], il[1], il[2], il[3], r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
}

void targeting_reports(Pass& p) {
  const Int n = p.nstg, nc = p.ncl;
  if (n < 2 || nc < 1) return;
  const bool rated = p.iv(525) > 0 || p.iv(659) > 0;
  Int thermal = p.rptopt[14 - 1] != 1 && p.tgtskp == 0 ? -1 : 0;
  Int vmax = rated ? -1 : 0, lmax = vmax, done = 1;
  const Int m = static_cast<Int>(p.target_stages.size());
  Int* list = m > 0 ? p.target_stages.data() : nullptr;
  std::vector<Real> w(static_cast<size_t>(5 * n), 0.0);
  Real* wk = w.data();
  auto r = [&](Int word) { return tgt_profile(p, word); };
  // Step 4: the thermal analysis.
  if (thermal != 0) {
    done = p.rptopt[14 - 1];
    Real* t = r(107);
    Real* pr = r(108);
    if (t && pr) {
      if (ZREP_RPT.i(RPT_PAGE_LENGTH) > 0)
        TGTTHP(n, p.target_dir, m, list, t, pr, r(1354), r(1359), r(1370), r(1371), wk, wk + n, wk + 2 * n,
               wk + 3 * n);
      if (DMS_RPTGLB.i(12) == 1 || DMS_RPTGLB.i(12) == 2)
        TGTTHT(p.blkptr, n, nc, t, pr, r(1354), r(1370), r(1371), tgt_list(p, 1395, n * nc),
               tgt_list(p, 1396, n * nc), tgt_list(p, 1397, n * nc), wk, wk + n, wk + 2 * n, wk + 3 * n,
               p.idxcl.data(), r(1372), wk + 4 * n);
    }
  }
  // Step 5: the hydraulic analysis, when tray or packing sections are rated.
  if (p.rptopt[15 - 1] == 1 || !rated) return;
  const Real* vm = r(1361);
  const Real* lm = r(1367);
  for (Int s = 0; s < n && vmax != 0; ++s)
    if (!vm || !input::given(vm[s])) vmax = 0;
  for (Int s = 0; s < n && lmax != 0; ++s)
    if (!lm || !input::given(lm[s])) lmax = 0;
  if (p.tgtskp == 0) thermal = -1;
  if (vmax == 0) {
    if (thermal != 0) {
      message(name8("UDL03R"), 3, 1, UU_KDXRC1.i(uurc1::LEVEL),
              {"      TRAY/PACK RATING SPECIFICATIONS ARE INCOMPLETE. HYDRAULIC ",
               "      MAXIMUM VAPOR FLOW IS NOT CALCULATED."});
      if (p.blkctl[4] == 0) p.blkctl[4] = kRatingSpecsIncomplete;
    } else {
      message(name8("UDL03R"), 3, 1, UU_KDXRC1.i(uurc1::LEVEL),
              {"      TRAY/PACK RATING SPECIFICATIONS ARE INCOMPLETE OR INCONSISTENT. ",
               "      COLUMN TARGETING HYDRAULIC ANALYSIS IS SKIPPED."});
      p.blkctl[4] = kKeyAndRatingSpecsIncomplete;
    }
  }
  // The actual liquid flows on the mass and standard-volume bases.
  std::vector<Real> liquid(static_cast<size_t>(2 * n), p.rmiss);
  const RMat x = p.comps(123, n);
  Real* l109 = r(109);
  if (l109 && x.cols() > 0) {
    const Int mode = 0;
    COLT_VMINCV(&n, &nc, p.idxcl.data(), &x(1, 1), l109, &mode, liquid.data(), DU_VOLUSM.data(), liquid.data() + n);
  }
  const Int sv = DU_VOLUSM.i(1);
  Real* w1 = liquid.data();
  Real* w2 = liquid.data() + n;
  TGTHYP(n, p.target_dir, m, list, r(1356), r(1053), r(1361), r(1357), r(1055), r(1362), r(1358), r(1072), r(1363),
         r(1355), l109, r(1367), r(1364), w1, r(1368), r(1365), w2, r(1369), sv, thermal, vmax, lmax, done, wk,
         wk + n, wk + 2 * n);
  TGTHYT(p.blkptr, n, nc, r(1356), r(1053), r(1361), r(1357), r(1055), r(1362), r(1358), r(1072), r(1363), r(1355),
         l109, r(1367), r(1364), w1, r(1368), r(1365), w2, r(1369), sv, thermal, vmax, lmax, wk, wk + n, wk + 2 * n);
}

}  // namespace kdx::report

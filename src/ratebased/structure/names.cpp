// VTF_RD3NAM: the equation-oriented names of the rate-based unknowns and rows, one per Item of
// the walk, 8 words of 8 characters each (pieces closed up, 64 characters kept).
//
// In:     the layout; NVAR and NEQN of the dimension request.
// Out:    the name lists, never past NVAR or NEQN.
// Status: 1 with the three-line count message when the walk's counts differ from NVAR/NEQN, or
//         when two names coincide (the host takes names as identifiers); otherwise untouched.
// Kept:   none.
#include <algorithm>
#include <cstring>
#include <map>

#include "core/format.h"
#include "engine/uu/uu.h"
#include "src/shared/name_list.h"
#include "src/ratebased/structure/structure.h"
#include "src/shared/message.h"

namespace kdx::vt {
namespace {

using name_tokens::basis;
using name_tokens::ds_kind;
using name_tokens::num;

// The film-point part of a name. It carries its own leading underscore, so a caller can put it
// straight after a token or leave it out entirely: point 2 at position 5 gives LF-TEMP_2_5.
std::string pt(Int p) { return "_" + num(p); }

// Tokens of the unknowns that carry a position label, in the variable naming pattern
// BID.BLK.<token>_<label>[.<component>].
const char* seg_token(K k) {
  // The returned spelling goes into the name as it stands, hyphens included. The mix of "-" and
  // "_" across the tables is therefore part of the identifier and can't be evened out without
  // renaming unknowns.
  switch (k) {
    case K::LMFRC: return "LMFRC"; case K::TLIQ: return "TLIQ"; case K::VMFRC: return "VMFRC";
    case K::TVAP: return "TVAP"; case K::LIQ_HLD: return "LIQ-HLD"; case K::VAP_HLD: return "VAP-HLD";
    case K::XINTF: return "XINTF"; case K::YINTF: return "YINTF"; case K::TINTF: return "TINTF";
    case K::FLUX: return "FLUX"; case K::HFLUX: return "HFLUX"; case K::AREAIF: return "AREAIF";
    case K::PREKL: return "PREKL"; case K::PREHL: return "PREHL"; case K::PREKV: return "PREKV";
    case K::PREHV: return "PREHV"; case K::LF_HLD: return "LF-HLD"; case K::VF_HLD: return "VF-HLD";
    case K::FLUXLB: return "FLUXLB"; case K::FLUXVB: return "FLUXVB"; case K::VAP_TEMP: return "VAP-TEMP";
    case K::TEMP: return "TEMP"; case K::PRES: return "PRES"; case K::PDROP: return "PDROP";
    case K::FLD_APP: return "FLD-APP"; case K::XVFRAC: return "XVFRAC"; case K::LMIX_MFRAC: return "LMIX-MFRAC";
    case K::LMIX_FLOW: return "LMIX-FLOW"; case K::LMIX_TEMP: return "LMIX-TEMP"; case K::VMIX_MFRAC: return "VMIX-MFRAC";
    case K::VMIX_FLOW: return "VMIX-FLOW"; case K::VMIX_TEMP: return "VMIX-TEMP"; case K::LAVG_MFRAC: return "LAVG-MFRAC";
    case K::LAVG_FLOW: return "LAVG-FLOW"; case K::LAVG_TEMP: return "LAVG-TEMP"; case K::VAVG_MFRAC: return "VAVG-MFRAC";
    case K::VAVG_FLOW: return "VAVG-FLOW"; case K::VAVG_TEMP: return "VAVG-TEMP"; case K::PRES_AVG: return "PRES-AVG";
    // Null is the signal that sends var() on to its own switch. A kind added here never reaches
    // that switch, so it must fit the plain pattern of token, label and optional component.
    default: return nullptr;
  }
}

// Row tokens of the position rows named P0 "_" token "_" label [ "_" component ].
const char* row_token(K k) {
  // Kinds found here are named by the first branch of eqn(), which also handles their film-point
  // variants. Some rows share a token with their unknown (AREAIF, PREKL) and stay distinct because
  // the row prefix differs from the unknown prefix.
  switch (k) {
    case K::E_AREAIF: return "AREAIF"; case K::E_PREKL: return "PREKL"; case K::E_PREHL: return "PREHL";
    case K::E_PREKV: return "PREKV"; case K::E_PREHV: return "PREHV"; case K::LHOLDUP: return "LHOLDUP";
    case K::VHOLDUP: return "VHOLDUP"; case K::LF_HOLDUP: return "LF-HOLDUP"; case K::VF_HOLDUP: return "VF-HOLDUP";
    case K::LIQ_CMBAL: return "LIQ_CMBAL"; case K::VAP_CMBAL: return "VAP_CMBAL"; case K::PHSEQBL: return "PHSEQBL";
    case K::SUMX: return "SUMX"; case K::SUMY: return "SUMY"; case K::SUM_XINTF: return "SUM_XINTF";
    case K::SUM_YINTF: return "SUM_YINTF"; case K::LIQ_EBAL: return "LIQ_EBAL"; case K::VAP_EBAL: return "VAP_EBAL";
    case K::LIQ_HFLUX: return "LIQ_HFLUX"; case K::VAP_HFLUX: return "VAP_HFLUX"; case K::LIQ_FLUX: return "LIQ_FLUX";
    case K::VAP_FLUX: return "VAP_FLUX"; case K::LIQ_FLUX_DIFF: return "LIQ_FLUX_DIFF";
    case K::VAP_FLUX_DIFF: return "VAP_FLUX_DIFF"; case K::ENEUTRAL: return "ENEUTRAL"; case K::CMBAL: return "CMBAL";
    case K::VFRACDEF: return "VFRACDEF"; case K::DPSTG: return "DPSTG"; case K::FAP: return "FAP";
    case K::BASE_FLOOD: return "BASE-FLOOD"; case K::LSDRSUM: return "LSDRSUM"; case K::VSDRSUM: return "VSDRSUM";
    default: return nullptr;
  }
}
// Flow-model rows named P0 "." token "_" label [ "." component ].
const char* flow_token(K k) {
  // These are kept apart from row_token() because the separators differ: a dot before the token
  // and before the component, where the other rows use underscores.
  switch (k) {
    case K::LMIX_CFLOWBL: return "LMIX-CFLOWBL"; case K::LMIX_TFLOWBL: return "LMIX-TFLOWBL";
    case K::LMIX_TEMPBL: return "LMIX-TEMPBL"; case K::LAVG_MFRACBL: return "LAVG-MFRACBL";
    case K::LAVG_TFLOWBL: return "LAVG-TFLOWBL"; case K::LAVG_TEMPBL: return "LAVG-TEMPBL";
    case K::VMIX_CFLOWBL: return "VMIX-CFLOWBL"; case K::VMIX_TFLOWBL: return "VMIX-TFLOWBL";
    case K::VMIX_TEMPBL: return "VMIX-TEMPBL"; case K::VAVG_MFRACBL: return "VAVG-MFRACBL";
    case K::VAVG_TFLOWBL: return "VAVG-TFLOWBL"; case K::VAVG_TEMPBL: return "VAVG-TEMPBL";
    case K::E_PRES_AVG: return "PRES-AVG";
    default: return nullptr;
  }
}
// Rows of these kinds come once per component, so without the component their names would coincide
// at a position. It covers kinds from both row_token() and flow_token(); a new per-component kind
// in either table must be added here too.
bool component_row(K k) {
  return k == K::LIQ_CMBAL || k == K::VAP_CMBAL || k == K::PHSEQBL || k == K::LIQ_FLUX || k == K::VAP_FLUX ||
         k == K::LIQ_FLUX_DIFF || k == K::VAP_FLUX_DIFF || k == K::CMBAL || k == K::LMIX_CFLOWBL ||
         k == K::LAVG_MFRACBL || k == K::VMIX_CFLOWBL || k == K::VAVG_MFRACBL;
}
// The four tables from here are indexed by the specification number it.a, 1 to 8, with entry 0 as
// a filler. Number 3, for instance, reads REFL_RATIO_ and _REFLRAT_, its count from sh.r3x6[8] and
// its basis from sh.ibas[10]. Numbers 7 and 8 share both their count and their basis word.
constexpr int kSpecBasis[9] = {0, 1, 2, 10, 3, 11, 4, 12, 12};
const char* const kSpecVar[9] = {"", "DISTILLATE_", "BOTTOMS_", "REFL_RATIO_", "REFLUX_FLW_", "BOIL_RATIO_",
                                 "BOILUP_FLW_", "D:F_", "B:F_"};
const char* const kSpecEqn[9] = {"", "_DISTILL_", "_BOTTPRD_", "_REFLRAT_", "_REFLXFL_", "_BOILPRT_", "_BOILVPR_",
                                 "_D:F_", "_B:F_"};
constexpr int kSpecCount[9] = {0, 6, 7, 8, 9, 10, 11, 14, 14};

}  // namespace

// Both prefixes are built once here, since every name the walk asks for starts from the block
// identifier.
Namer::Namer(const Layout& lay) : L(lay), sh(lay.shape()), ls(lay.lists()) {
  pre = ls.bid + ".BLK.";
  // Unlike pre, this has no trailing separator, because rows continue with either "_" or ".". With
  // block C1 the results look like C1.BLKEQN_SUMX_3 and C1.BLKEQN.LMIX-TFLOWBL_3.
  epre = ls.bid + ".BLKEQN";
  // The switch replaces the default flow and enthalpy words. Only stream names outside the
  // sh.forma layout use them; that layout has fixed words of its own.
  if (UU_RTOPNM.i(1) == 1) flow = "FLOW", enth = "ENTH";
}

std::string Namer::comp(Int i) const {
  // An index outside the list falls back to its number, so a name can still be formed instead of
  // reading past the list.
  return i >= 1 && i <= Int(ls.compid.size()) ? ls.compid[size_t(i - 1)] : num(i);
}

// A reaction's number in a name: the one the set-up gave it, else its place among the position's
// equilibrium or its kinetic reactions.
Int Namer::reaction_number(const Item& it) const {
  // var() and eqn() call this before they know whether the item is a reaction, so it.a may be a
  // component or section index and it.j may be 0. The range tests here are what make that
  // harmless; the result is used only by the reaction kinds.
  const Int a = it.a;
  if (a >= 1 && a <= Int(ls.rxnum.size()) && ls.rxnum[size_t(a - 1)] > 0) return ls.rxnum[size_t(a - 1)];
  const Int set = it.j >= 1 && it.j <= sh.nseg() ? L.seg(it.j).rxset : 0;
  // With no reaction set at the position there is no starting offset to subtract, so the index is
  // returned unchanged.
  if (set < 1 || set > Int(ls.rx.size())) return a;
  const RxSet& r = ls.rx[size_t(set - 1)];
  // The list holds the kinetic unknowns and their rows together, so an extent and its equation get
  // the same number. A kinetic kind left out would be counted from the equilibrium start instead.
  const bool kinetic = it.kind == K::KNEXT || it.kind == K::LF_KNEXT || it.kind == K::VF_KNEXT ||
                       it.kind == K::E_KNEXT || it.kind == K::LF_KNEXT_EQ || it.kind == K::VF_KNEXT_EQ;
  // Turns an index into the common list into a place within the set, counted from 1: with r.kn0 =
  // 4, kinetic reaction 6 becomes 6 - 4 + 1 = 3.
  return a - (kinetic ? r.kn0 : r.eq0) + 1;
}

std::string Namer::inlet_id(Int s) const {
  return s >= 1 && s <= Int(ls.inid.size()) ? ls.inid[size_t(s - 1)] : num(s);
}
std::string Namer::outlet_id(Int s) const {
  return s >= 1 && s <= Int(ls.outid.size()) ? ls.outid[size_t(s - 1)] : num(s);
}

// The column stage that carries decanter d: the d-th stage with a decanter, in stage order.
Int Namer::decanter_stage(Int d) const {
  // A nonzero nodec entry means the stage has none; a stage beyond the end of the list counts as
  // having one. The counter moves only on stages that have one, because && stops before ++n on the
  // others. With nodec = {1, 0, 1, 0} and four stages, d = 2 skips 1, counts 2, skips 3 and
  // returns 4.
  for (Int k = 1, n = 0; k <= sh.nstg; ++k)
    if (!(k <= Int(ls.nodec.size()) && ls.nodec[size_t(k - 1)]) && ++n == d) return k;
  // Reached when fewer than d such stages exist; the decanter's own number then stands in for the
  // stage.
  return d;
}

// Positions are numbered in consecutive ranges, so the tests must stay in this order. With nstg =
// 10, ub() = 11 and npa = 2, position 11 is DEC_1, 12 and 13 are PA_1 and PA_2, and 14 is TSR if
// sh.tsr is set, else SC. Anything later is also SC.
std::string Namer::label(Int j) const {
  if (j <= sh.nstg) return num(j);
  if (j <= sh.ub()) return "DEC_" + num(j - sh.nstg);
  if (j <= sh.ub() + sh.npa) return "PA_" + num(j - sh.ub());
  if (j == sh.ub() + sh.npa + 1 && sh.tsr) return "TSR";
  return "SC";
}

std::string Namer::var(const Item& it) const {
  const Int j = it.j;
  const auto id = [&](const std::vector<std::string>& v, Int k) {
    return k >= 1 && k <= Int(v.size()) ? v[size_t(k - 1)] : num(k);
  };
  // Kinds with a token are finished in this block; the rest fall through to the switch, where the
  // meaning of it.a and it.b changes from kind to kind.
  if (const char* t = seg_token(it.kind)) {
    // The subcooler's temperature is the subcooled temperature when its utility does not hold it.
    if (it.kind == K::TEMP && label(j) == "SC" && sh.rea9[15] == 2 && j - sh.ub() >= 1 &&
        (j - sh.ub()) * 6 <= Int(ls.uttab.size()) && ls.uttab[size_t((j - sh.ub() - 1) * 6 + 4)] == 0)
      return pre + "SCTEMP";
    const std::string s = pre + t + "_" + label(j);
    // An it.a of 0 marks an unknown that has no component, such as a temperature or a total flow.
    return it.a > 0 ? s + "." + comp(it.a) : s;
  }
  const Int rr = reaction_number(it);
  // The number of film points at the position, from the liquid or the vapour side according to the
  // kind. The extent names include the point only when there are at least two, so an undivided
  // film keeps the shorter name. It is a lambda so that L.seg(j) is read only for the kinds that
  // need it.
  const auto points = [&] { return it.kind == K::LF_EQEXT || it.kind == K::LF_KNEXT ? L.seg(j).lfp : L.seg(j).vfp; };
  switch (it.kind) {
    case K::STRIN:
    case K::STROUT: {
      const std::string s = ls.bid + "." + id(it.kind == K::STRIN ? ls.inid : ls.outid, it.a) + ".STR.";
      const Int n = sh.forma ? sh.nc : sh.nctot;
      if (sh.forma) {
        static const char* const head[6] = {"", "MOLES", "TEMP", "PRES", "ENTH", "MVOL"};
        // In this layout five stream properties come first and the components follow from slot 6,
        // hence the offset of 5.
        return it.b <= 5 ? s + head[it.b] : s + comp(it.b - 5);
      }
      // In the other layout the component flows come first, then total flow, enthalpy and
      // pressure. With nctot = 3, slots 1 to 3 are components, 4 is the flow, 5 the enthalpy and 6
      // the pressure.
      if (it.b <= n) return s + comp(it.b) + "." + flow;
      return s + (it.b == n + 1 ? flow : it.b == n + 2 ? enth : "PRES");
    }
    // Heat streams share the identifier list with the material streams and sit behind them: with
    // nin = 2, the first heat inlet is entry 3.
    case K::HEATIN: return ls.bid + "." + id(ls.inid, sh.nin + it.a) + ".STR.HEAT";
    case K::HEATOUT: return ls.bid + "." + id(ls.outid, sh.nout + it.a) + ".STR.HEAT";
    case K::FLASH: {
      const bool single = ls.insg.at(size_t(it.a - 1)) != 0;
      // The number of fraction slots ahead of the five flash properties: one per phase for a
      // single-component feed, else nc liquid ones followed by nc vapour ones. With nc = 3, slot 5
      // is the vapour fraction of component 2 and slot 7 is FL_VFRAC. The packing code splits the
      // slots at the same place.
      const Int k = single ? 2 : 2 * sh.nc;
      const std::string s = pre + id(ls.inid, it.a) + ".";
      if (it.b <= k) {
        const bool liq = single ? it.b == 1 : it.b <= sh.nc;
        const Int c = single ? sh.key : (liq ? it.b : it.b - sh.nc);
        return s + comp(c) + (liq ? ".FL_LMFRC" : ".FL_VMFRC");
      }
      static const char* const tail[6] = {"", "FL_VFRAC", "FL_ENTHL", "FL_ENTHV", "FL_TEMP", "FL_PRES"};
      return s + tail[it.b - k];
    }
    case K::EQEXT: return pre + "EQEXT" + num(rr) + "_" + label(j);
    case K::KNEXT: return pre + "KNEXT" + num(rr) + "_" + label(j);
    case K::LF_EQEXT: return pre + "LF-EQEXT" + num(rr) + (points() >= 2 ? pt(it.p) : "") + "_" + label(j);
    case K::LF_KNEXT: return pre + "LF-KNEXT" + num(rr) + (points() >= 2 ? pt(it.p) : "") + "_" + label(j);
    case K::VF_EQEXT: return pre + "VF-EQEXT" + num(rr) + (points() >= 2 ? pt(it.p) : "") + "_" + label(j);
    case K::VF_KNEXT: return pre + "VF-KNEXT" + num(rr) + (points() >= 2 ? pt(it.p) : "") + "_" + label(j);
    case K::LF_MFRAC: return pre + "LF-MFRAC" + pt(it.p) + "_" + label(j) + "." + comp(it.a);
    case K::LF_FLUX: return pre + "LF-FLUX" + pt(it.p) + "_" + label(j) + "." + comp(it.a);
    case K::LF_TEMP: return pre + "LF-TEMP" + pt(it.p) + "_" + label(j);
    case K::VF_MFRAC: return pre + "VF-MFRAC" + pt(it.p) + "_" + label(j) + "." + comp(it.a);
    case K::VF_FLUX: return pre + "VF-FLUX" + pt(it.p) + "_" + label(j) + "." + comp(it.a);
    case K::VF_TEMP: return pre + "VF-TEMP" + pt(it.p) + "_" + label(j);
    case K::EPOTEN: return pre + "EPOTEN" + (L.seg(j).lfp >= 2 ? pt(it.p) : "") + "_" + label(j);
    case K::LSDR: return pre + "LSDR_" + num(it.a) + "_" + label(j);
    case K::VSDR: return pre + "VSDR_" + num(it.a) + "_" + label(j);
    // The index appears only when the position has several of these factors; a lone one is named
    // by its position.
    case K::FFAC: return pre + "FFAC_" + (L.seg(j).ffac >= 2 ? num(it.a) + "_" : "") + label(j);
    case K::RATIO_DVAP: return pre + "RATIO_DVAP_" + basis(sh.rdv_basis);
    case K::NET_LIQ_FLOW: return pre + "NET_LIQ_FLOW_" + num(sh.nstg - 1) + "_" + num(sh.nstg);
    // Pressure point 1 is stage 1, and point a from 2 on is the end of section a - 1. With pend =
    // {5, 12}, points 1, 2 and 3 are stages 1, 5 and 12, and the section drops below become 1_5
    // and 5_12.
    case K::PSPEC: return pre + "PSPEC_" + num(it.a == 1 ? 1 : ls.pend.at(size_t(it.a - 2)));
    case K::PDROP_SEC: {
      // One running index covers three groups in turn: sections, then decanters, then utilities.
      // Each later group subtracts the sizes of those before it.
      if (it.a <= sh.npsec)
        return pre + "PDROP_SEC_" + num(it.a == 1 ? 1 : ls.pend.at(size_t(it.a - 2))) + "_" + num(ls.pend.at(size_t(it.a - 1)));
      // A decanter's drop is from the stage that carries it, a utility's from its stage.
      const Int r = it.a - sh.npsec;
      if (r <= sh.ndec) return pre + "PDROP_SEC_" + num(decanter_stage(r)) + "_DEC_" + num(r);
      return pre + "PDROP_SEC_" + num(ls.utstage.at(size_t(r - sh.ndec - 1))) + "_PA_" + num(r - sh.ndec);
    }
    case K::PRES_BOT: return pre + "PRES_" + num(sh.nstg + 1);
    case K::PRESSURE_1: return pre + "PRESSURE_1";
    case K::PDROP_COND: return pre + "PDROP_COND";
    case K::PDROP_STAG: return pre + (sh.variable(12) ? "PDROP_STAG" : "PDROP_COL");
    // A stage beyond the end of the basis list is given basis code 0, here and in the matching
    // draw rows of eqn().
    case K::LIQ_SDFLOW: return pre + "LIQ_SDFLOW_" + basis(it.j <= Int(ls.basl.size()) ? ls.basl[size_t(it.j - 1)] : 0) + "_" + num(it.j);
    case K::VAP_SDFLOW: return pre + "VAP_SDFLOW_" + basis(it.j <= Int(ls.basv.size()) ? ls.basv[size_t(it.j - 1)] : 0) + "_" + num(it.j);
    case K::DUTY: {
      // The position whose duty is named as the reboiler's: the TSR position when there is one,
      // else the bottom stage. In the first case the bottom stage's duty takes the ordinary
      // STGE_HDUTY name.
      const Int reb = sh.tsr ? sh.ub() + sh.npa + 1 : sh.nstg;
      if (it.j == 1) return pre + "COND_HDUTY";
      if (it.j == reb) return pre + "REBL_HDUTY";
      return pre + "STGE_HDUTY_" + label(it.j);
    }
    case K::SPEC: {
      const Int c = sh.r3x6[kSpecCount[it.a]];
      // When the count word is 1 the basis comes from the table; otherwise each specification
      // reads its own word, from rea9[24 + it.b] on. The index stops at 31, so every it.b above 7
      // reads that last word. SPECEQ in eqn() repeats this choice so that row and unknown show the
      // same basis.
      return pre + kSpecVar[it.a] + basis(c == 1 ? sh.ibas[kSpecBasis[it.a]] : sh.rea9[std::min<Int>(24 + it.b, 31)]);
    }
    case K::PCOND_TEMP: return pre + "PCOND_TEMP";
    case K::TCOND_HDUTY: return pre + "TCOND_HDUTY";
    case K::PRDROP: return pre + "PRDROP_" + id(ls.inid, it.a);
    case K::UTIL: {
      const Int l = it.a;
      // The same order of utilities as in label(), but counted from 1 rather than from ub() + 1.
      const std::string u = l <= sh.npa ? "PA_" + num(l) : (sh.tsr && l == sh.npa + 1 ? "TSR" : "SC");
      const bool sc = u == "SC";
      // uttab holds six words per utility, and the second is the basis code of its flow: utility 2
      // reads index 7.
      if (it.b == 3) return pre + "FLOW_" + basis(ls.uttab.at(size_t((l - 1) * 6 + 1))) + "_" + u;
      if (it.b == 4) return pre + "VFRC_" + u;
      if (it.b == 5) return sc ? pre + "SCTEMP" : pre + "TSPC_" + u;
      return sc ? pre + "DEGSUB" : pre + "DELT_" + u;
    }
    case K::DEC_CONN: return pre + "DEC_L1RFRC_" + num(it.a);
    case K::DSVAR: return pre + "DS_" + num(it.a) + "_" + ds_kind(ls.dstype.at(size_t(it.a - 1)));
    case K::DIAM_SEC: {
      Int f = 0, l = 0;
      // Here it.a is a group, which may own several sections, and the name spans from the lowest
      // first stage to the highest last one. Sections 2 to 5 and 8 to 10 in one group give
      // DIAM-SEC_2_10. The 0 in f means that no section has been found yet.
      for (const Section& s : ls.sec)
        if (s.group == it.a) f = f == 0 ? s.first : std::min(f, s.first), l = std::max(l, s.last);
      return pre + "DIAM-SEC_" + num(f) + "_" + num(l);
    }
    case K::BFLOOD: return pre + "BFLOOD_" + num(ls.grp.at(size_t(it.a - 1)).nbf);
    case K::AREAF_SEC: case K::AREAF2_SEC: case K::HTFAC_SEC: case K::LHLDUPF_SEC: case K::VHLDUPF_SEC:
    case K::KLFAC_SEC: case K::KVFAC_SEC: case K::HETP_SEC: {
      // The case labels above and this map must list the same kinds, since tok.at() throws on a
      // kind that is missing. Unlike DIAM_SEC, it.a indexes a single section here.
      static const std::map<K, const char*> tok = {{K::AREAF_SEC, "AREAF-SEC_"}, {K::AREAF2_SEC, "AREAF2-SEC_"},
          {K::HTFAC_SEC, "HTFAC-SEC_"}, {K::LHLDUPF_SEC, "LHLDUPF-SEC_"}, {K::VHLDUPF_SEC, "VHLDUPF-SEC_"},
          {K::KLFAC_SEC, "KLFAC-SEC_"}, {K::KVFAC_SEC, "KVFAC-SEC_"}, {K::HETP_SEC, "HETP-SEC_"}};
      const Section& s = ls.sec.at(size_t(it.a - 1));
      return pre + tok.at(it.kind) + num(s.first) + "_" + num(s.last);
    }
    // These names come ready-made from the lists and so get no prefix.
    case K::HOLDUP: return it.a >= 1 && it.a <= Int(ls.holdname.size()) ? ls.holdname[size_t(it.a - 1)] : pre + "?";
    // A kind without a name still yields a string. Two such unknowns would coincide, and the
    // uniqueness check at the end of VTF_RD3NAM then reports them.
    default: return pre + "?";
  }
}

std::string Namer::eqn(const Item& it) const {
  const Int j = it.j;
  // Left empty for rows that belong to no position, whose it.j is outside the range; their names
  // are built from it.a and it.b instead.
  const std::string st = j >= 1 && j <= sh.nseg() ? label(j) : "";
  const Int rr = reaction_number(it);
  if (const char* t = row_token(it.kind)) {
    // Film rows of a discretised film carry their point: LF-/VF- tokens with the point label.
    if (it.p >= 1) {
      const bool liq = it.kind == K::LIQ_FLUX || it.kind == K::LIQ_HFLUX || it.kind == K::LIQ_FLUX_DIFF ||
                       it.kind == K::ENEUTRAL;
      const std::string f = liq ? "LF-" : "VF-";
      // ENEUTRAL_ ends in an underscore and pt() adds another, so the point form has two:
      // LF-ENEUTRAL__2_5. The last branch takes every kind not named before it, so only the
      // flux-difference rows should arrive there with a point.
      std::string tk = it.kind == K::LIQ_FLUX || it.kind == K::VAP_FLUX ? "FLUX"
                       : it.kind == K::LIQ_HFLUX || it.kind == K::VAP_HFLUX ? "HFLUX"
                       : it.kind == K::ENEUTRAL ? "ENEUTRAL_" : "FLUX_DIFF";
      const std::string s = epre + "_" + f + tk + pt(it.p) + "_" + st;
      // The heat-flux rows never show a component, even if it.a is set.
      return it.a > 0 && it.kind != K::LIQ_HFLUX && it.kind != K::VAP_HFLUX ? s + "_" + comp(it.a) : s;
    }
    if (it.kind == K::LIQ_HFLUX || it.kind == K::VAP_HFLUX || it.kind == K::ENEUTRAL)
      return epre + "_" + t + "_" + st;
    const std::string s = epre + "_" + t + "_" + st;
    // Only the kinds in component_row() show it.a; for the others it is dropped from the name.
    return component_row(it.kind) ? s + "_" + comp(it.a) : s;
  }
  if (const char* t = flow_token(it.kind)) {
    const std::string s = epre + "." + t + "_" + st;
    return component_row(it.kind) ? s + "." + comp(it.a) : s;
  }
  switch (it.kind) {
    case K::RXNEQ: return epre + "_RXNEQ" + num(rr) + "_" + st;
    case K::E_KNEXT: return epre + "_KNEXT" + num(rr) + "_" + st;
    case K::LF_SUMX: return epre + "_LF-SUMX" + pt(it.p) + "_" + st;
    case K::VF_SUMX: return epre + "_VF-SUMX" + pt(it.p) + "_" + st;
    // Rows decide on the point by it.p itself, where the matching extent unknowns in var() ask how
    // many points the film has.
    case K::LF_RXNEQ: return epre + "_LF-RXNEQ" + num(rr) + (it.p >= 1 ? pt(it.p) : "") + "_" + st;
    case K::VF_RXNEQ: return epre + "_VF-RXNEQ" + num(rr) + (it.p >= 1 ? pt(it.p) : "") + "_" + st;
    case K::LF_KNEXT_EQ: return epre + "_LF-KNEXT" + num(rr) + (it.p >= 1 ? pt(it.p) : "") + "_" + st;
    case K::VF_KNEXT_EQ: return epre + "_VF-KNEXT" + num(rr) + (it.p >= 1 ? pt(it.p) : "") + "_" + st;
    case K::ENERGBL:
      // The positions held in these two words have their energy balance named after the condenser
      // or reboiler duty. The condenser test comes first and wins if both words hold the same
      // position.
      if (j == sh.r3x6[1]) return epre + "_CONDHDT";
      if (j == sh.r3x6[3]) return epre + "_REBLHDT";
      // The label follows the token with no separator, as in ENERGBL5.
      return epre + "_ENERGBL" + st;
    case K::RDVSPEC: return epre + "_RDVSPEC__" + basis(sh.rdv_basis);
    case K::LQSDRBL: return epre + "_LQSDRBL_" + st + "_" + basis(j <= Int(ls.basl.size()) ? ls.basl[size_t(j - 1)] : 0);
    case K::VPSDRBL: return epre + "_VPSDRBL_" + st + "_" + basis(j <= Int(ls.basv.size()) ? ls.basv[size_t(j - 1)] : 0);
    case K::LSDRSPC: return epre + "_LSDRSPC_" + num(it.a) + "_" + st;
    case K::VSDRSPC: return epre + "_VSDRSPC_" + num(it.a) + "_" + st;
    case K::RVF_LINK: return epre + "_RVF_LINK_" + st;
    case K::RVF_BAL: return ls.bid + (it.a == 1 ? ".BLK.LIQ_FLOW_FORWARD_BALANCE" : ".BLK.LIQ_FLOW_BACKWARD_BALANCE");
    case K::SPECEQ: {
      const Int c = sh.r3x6[kSpecCount[it.a]];
      return epre + kSpecEqn[it.a] + basis(c == 1 ? sh.ibas[kSpecBasis[it.a]] : sh.rea9[std::min<Int>(24 + it.b, 31)]);
    }
    case K::PCONDEQ: return epre + "_PCOND_TEMP";
    case K::DECAN_TEMP: return epre + "_DECAN_TEMP_" + num(it.a);
    case K::UTILEQ: {
      // Indexed directly by it.b, whose values 3 to 6 have the same meaning as in the UTIL
      // unknowns: flow, vapour fraction, temperature, temperature change. The index isn't limited
      // here, so it.b must not exceed 6.
      static const char* const t[7] = {"", "", "", "PA_FLOW", "PA_VFRAC", "PA_TEMP", "PA_DELT"};
      return epre + "_" + t[it.b] + "_" + num(it.a);
    }
    case K::DSEQ: return epre + "_DS_" + num(it.a) + "_" + ds_kind(ls.dstype.at(size_t(it.a - 1)));
    case K::VARYEQ: return epre + "_VARY_" + num(it.a) + "_" + num(it.b);
    case K::PPOINTEQ: return epre + ".PSPEC_" + num(it.a == 1 ? 1 : ls.pend.at(size_t(it.a - 2)));
    // The upper end is named as for the section's unknown, but the lower end is it.b + 1 rather
    // than a pend entry.
    case K::PSECEQ: return epre + ".PDROP_SEC_" + num(it.a == 1 ? 1 : ls.pend.at(size_t(it.a - 2))) + "_" + num(it.b + 1);
    // The second number is the decanter's position, not its label: with nstg = 10, decanter 1
    // appears as 11. The utility rows below do the same, counting from ub().
    case K::PDECEQ: return epre + ".PDROP_SEC_" + num(it.b) + "_" + num(sh.nstg + it.a);
    case K::PUTILEQ: return epre + ".PDROP_SEC_" + num(ls.utstage.at(size_t(it.a - 1))) + "_" + num(sh.ub() + it.a);
    case K::PLINKEQ: return epre + ".PDROPBL_" + num(it.a);
    case K::MATOUT: {
      // The outlet's component rows (fractions in the first form, flows in the second), then its
      // flow, enthalpy and pressure, and in the first form its temperature and molar volume.
      static const char* const tail[6] = {"", "TOTALFL", "MOLAREN", "STRMPRS", "STRMTMP", "STRMMVL"};
      const std::string out = outlet_id(it.a);
      // The component rows fill slots 1 to nctot in both layouts. With nctot = 3, slot 4 is
      // TOTALFL and slot 5 MOLAREN; the limit of 5 below keeps the index inside the tail table.
      if (it.b <= sh.nctot) return ls.bid + ".STREQN_" + (sh.forma ? "CMPFRAC_" : "CMPFLOW_") + out + "_" + comp(it.b);
      return ls.bid + ".STREQN_" + tail[std::min<Int>(it.b - sh.nctot, 5)] + "_" + out;
    }
    // The position of this row is in it.a, so label() is called again rather than using st.
    case K::HSTRBAL: return ls.bid + ".STREQN.HSTRBAL_" + label(it.a);
    case K::TCONDEQ: return epre + ".TCOND_HDUTY";
    case K::PRDROPEQ: return epre + ".PRDROP_" + inlet_id(it.a);
    case K::FLASHEQ: {
      // m component balances and m phase equilibria (m = 1 for a single-component feed, its key
      // component), then the total balance, the energy balance, both enthalpies and the pressure.
      const bool single = it.a <= Int(ls.insg.size()) && ls.insg[size_t(it.a - 1)] != 0;
      const Int m = single ? 1 : sh.nc;
      const std::string in = inlet_id(it.a);
      const auto c = [&](Int k) { return comp(single ? sh.key : k); };
      // With nc = 3, rows 1 to 3 are component balances, 4 to 6 phase equilibria and 7 to 11 the
      // tail entries. For a single-component feed these become row 1, row 2 and rows 3 to 7.
      if (it.b <= m) return epre + "_FL_CMASSBL_" + in + "_" + c(it.b);
      if (it.b <= 2 * m) return epre + "_FL_PHSEQBL_" + in + "_" + c(it.b - m);
      static const char* const tail[6] = {"", "FL_TMASSBL", "FL_ENERGBL", "FL_ENTHL", "FL_ENTHV", "FL_PRES"};
      return epre + "_" + tail[std::min<Int>(it.b - 2 * m, 5)] + "_" + in;
    }
    default: return epre + "_?";
  }
}

void VTF_RD3NAM(const Layout& lay, Int nvar, Word* varnam, Int neqn, Word* eqnnam, Int& status) {
  const Namer n(lay);
  // One writer serves both walks, keeping a count of unknowns and a count of rows that are
  // compared with the requested sizes afterwards.
  NameWriter<Sink, Item, Namer> s(n, varnam, nvar, eqnnam, neqn);
  lay.variables(s);
  lay.equations(s);
  // This must come before the uniqueness check, which goes through nvar and neqn entries: if the
  // walk gave fewer names than that, the rest of the lists would not hold names from this call.
  if (!names_match_dimensions("VTRD3NAM", "Vantrel", "VTF_RD3DIM", "VTF_RD3NAM", nvar, neqn, s.nv, s.ne, status)) return;
  names_unique("VTRD3NAM", varnam, nvar, eqnnam, neqn, status);
}

}  // namespace kdx::vt

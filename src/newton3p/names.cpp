// Names of the unknowns and equations of the three-phase Newton system, one per Item of the walk.
// The host uses them as identifiers, so they must be unique: numbers are written in full (a
// stage above 999 or an entry above 99 keeps its digits), and names_unique() checks the stored
// 64-character names after the pass.
#include "src/newton3p/names.h"

#include <cstring>
#include <set>
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/pxdn/records.h"
#include "engine/strutil/strutil.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/id_text.h"
#include "src/shared/name_list.h"

namespace kdx::rd3 {
namespace {

using name_tokens::basis;
using name_tokens::ds_kind;
using name_tokens::num;

// One kind of column specification: the tokens for its unknown and its equation, then two
// subscripts that spec_basis() uses. The count field picks the entry of sh.r3x6 that says how many
// of the kind exist, and the basis field picks the word of KDXR_RDIBAS read when there is exactly
// one.
struct SpecTok { const char* var; const char* eqn; int count, basis; };
// Subscripted by the item's a, 1 to 8, with row 0 a blank so that the codes need no shift. D:F and
// B:F share count entry 14 and basis word 12, so those two are told apart by their tokens alone.
constexpr SpecTok kSpec[9] = {{"", "", 0, 0},
                              {"DISTILLATE", "DISTILL", 6, 1}, {"BOTTOMS", "BOTTPRD", 7, 2},
                              {"REFL_RATIO", "REFLRAT", 8, 10}, {"REFLUX_FLW", "REFLXFL", 9, 3},
                              {"BOIL_RATIO", "BOILPRT", 10, 11}, {"BOILUP_FLW", "BOILVPR", 11, 4},
                              {"D:F", "D:F", 14, 12}, {"B:F", "B:F", 14, 12}};
const char* kFamily[5] = {"", "P-RATE", "T-RATE", "P-SIZE", "T-SIZE"};
// The second subscript is the item's p less one, while the other token tables here start at a
// blank. Slots after a family's last name are null pointers, which cannot be appended to a string,
// so p must stay within its family's list: 1 to 3 for P-RATE, 1 to 7 for T-RATE.
const char* kParams[5][8] = {{},
                             {"DIAM", "SYSFAC", "HETP"},
                             {"DIAM", "SYSFAC", "EFF", "TRAYSPACE", "VALVEDEN", "AERPARAM", "DRYDPMLT"},
                             {"SYSFAC", "OVER-DES", "FAFAC", "HETP"},
                             {"SYSFAC", "OVER-DES", "FAFAC"}};
const char* kVto[9] = {"", "MASS", "VOL", "TEMP", "PRES", "ENTH", "MW", "DEN", "VISC"};
const char* kLiq[9] = {"", "MASS", "VOL", "MW", "DEN", "VISC", "TEN", "FLOW_PARAM", "REDU_VAPOR"};
const char* kPanel[7] = {"", "FLD-FAC", "PRDROP", "DC-BKUP", "DCBKP-F", "DC-VEL", "DCVEL-F"};
const char* kPanelWord[5] = {"", "PAN-A", "PAN-B", "PAN-C", "PAN-D"};
const char* kFrac[6] = {"", "MOLES", "TEMP", "PRES", "ENTH", "MVOL"};
// Entry 2, the water fraction, exists only with free water. kFlashEqn has its water balance at the
// same place, so var() and eqn() can skip both by the same shift.
const char* kFlashVar[7] = {"", "FL_VFRAC", "FL_WFRAC", "FL_ENTHL", "FL_ENTHV", "FL_TEMP", "FL_PRES"};
const char* kFlashEqn[7] = {"", "FL_TMASSBL", "FL_WATERBL", "FL_ENERGBL", "FL_ENTHL", "FL_ENTHV", "FL_PRES"};
const char* kOut[6] = {"", "TOTALFL", "MOLAREN", "STRMPRS", "STRMTMP", "STRMMVL"};

}  // namespace

// Sets the tokens that depend on the form of the problem, once, before any name is built. A token
// whose condition fails keeps its default, and var() and eqn() then use the tokens without testing
// the form again.
Namer::Namer(const Layout& lay) : L(lay), sh(lay.shape()), ls(lay.lists()) {
  id = rtrim(id_text(&RXN_IBLKID(1), 3));
  // The mask drops the bit of value 2, so EOFORM 0 and 2 both choose the SPC scopes and any other
  // bit leaves the defaults.
  if ((KDXR_RDREA8.i(rdrea8::EOFORM) & ~Int(2)) == 0) scope = "SPC", escope = "SPCEQN";
  if (UU_RTOPNM.i(1) == 1) flow = "FLOW", enth = "ENTH";
  if (sh.three && !sh.oneset) eff = "EFF1";
  if (sh.three) {
    clq = "CLQ1", tlq = "TLQ1", lsd = "LSD1", tlqbal = "TLQ1BAL", liqsdf = "LIQ1_SDFLW", lsdrbl = "L1SDRBL";
    veqbl = "L1VEQBL", sdsum = "L1SDSUM", sdspc = "L1SDSPC";
  }
}

// Each identifier takes two words and k counts from 1, so k = 3 starts at word offset 4. A null
// table gives an empty string.
std::string Namer::ident(const Word* ids, Int k) { return ids ? rtrim(id_text(ids + 2 * (k - 1), 2)) : std::string(); }

// Items are numbered in one run and the label comes from the range j falls in. With nstg = 10, nsd
// = 12 and npitem = 1, item 10 is "10", 11 is DEC_1, 13 is PA_1, and 14 is TSR or SC according to
// sh.tsr.
std::string Namer::label(Int j) const {
  if (j <= sh.nstg) return num(j);
  if (j <= sh.nsd) return "DEC_" + num(j - sh.nstg);
  const Int npi = sh.npitem;
  if (j <= sh.nsd + npi) return "PA_" + num(j - sh.nsd);
  return sh.tsr ? "TSR" : "SC";
}

// Takes a record number, not an item number as label() does: records 1 to npitem are PA_ entries,
// the next is TSR if there is one, and what remains is SC.
std::string Namer::pa_label(Int rec) const {
  const Int npi = sh.npitem;
  if (rec <= npi) return "PA_" + num(rec);
  return (rec == npi + 1 && sh.tsr) ? "TSR" : "SC";
}

// The slot order depends on the form. With sh.sf the five stream totals come first and the
// components start at slot 6; otherwise the components come first. With nctot = 3, slot 4 is then
// the flow, 5 the enthalpy and 6 the pressure.
std::string Namer::stream_var(const std::string& s, Int slot) const {
  const std::string p = id + "." + s + ".STR.";
  if (sh.sf) return slot <= 5 ? p + kFrac[slot] : p + comp(slot - 5);
  if (slot <= sh.nctot) return p + comp(slot) + "." + flow;
  const Int x = slot - sh.nctot;
  return p + (x == 1 ? flow : x == 2 ? enth : std::string("PRES"));
}

// Turns a position within a feed's flash block into a component number. When the low bit of the
// feed's ls.sg word is set, k is ignored and water's position kw is returned, or 1 if kw is zero.
// A feed past the end of ls.sg keeps k as it is.
Int Namer::flash_comp(Int f, Int k) const {
  // The single-fraction form holds the water component alone.
  if (f <= ls.sg.size() && (ls.sg(f) & 1) != 0) return sh.kw >= 1 ? sh.kw : 1;
  return k;
}

// Names both the unknowns and the equations of the hydraulics. The two differ just in the scope
// token passed in, BLK or BLKEQN, so a change here moves both names together. Hydraulic kinds
// outside 2 to 6 fall back to HYD.
std::string Namer::hy(const char* scope_tok, const Item& it) const {
  static const char* kind[7] = {"", "", "P-RATE", "T-RATE", "T-RATE", "P-SIZE", "T-SIZE"};
  const Int h = L.hykind(it.j);
  const std::string p = id + "." + scope_tok + "." + (h >= 2 && h <= 6 ? kind[h] : "HYD") + "_";
  const std::string s = num(it.j);
  switch (it.a) {
    case HY_VTOC: return p + "VTO_" + s + "_" + comp(it.b);
    case HY_VTO: return p + "VTO_" + s + "_" + kVto[it.b];
    case HY_L: return p + "L_" + s + "_" + kLiq[it.b];
    case HY_PRDROP: return p + s + "_PRDROP";
    case HY_PDROPBL: return p + s + "_PDROPBL";
    case HY_DRY: return p + s + "_DRY_PRDROP";
    case HY_HEAD: return p + s + "_LIQ_HEAD";
    case HY_PANEL:
      // Panels 1 to 4 have letters and others are numbered. The temporary string behind c_str()
      // lives until the end of the full expression, so the pointer is still good when it is
      // appended.
      return p + s + "_" + (it.b >= 1 && it.b <= 4 ? kPanelWord[it.b] : ("PAN-" + num(it.b)).c_str()) + "_" + kPanel[it.p];
    case HY_HLD: return p + s + "_LIQ-HLD";
    case HY_FLD: return p + s + "_FLD-FAC";
    // Any code without a case of its own lands here, so a new HY_ code must get a case or its name
    // will repeat the diameter's.
    default: return p + s + "_DIAM-SZ";
  }
}

// A lone specification takes its basis from the fixed word of its kind. Otherwise entry i reads
// word 24 + i of KDXR_RDREA9 and adds its number: entry 2 reads word 26 and ends in _2.
std::string Namer::spec_basis(int row, Int i) const {
  const Int n = sh.r3x6[kSpec[row].count];
  if (n == 1) return basis(KDXR_RDIBAS.i(kSpec[row].basis));
  // Several specifications of one kind may share a basis: the entry number tells them apart.
  return std::string(basis(KDXR_RDREA9.i(24 + i))) + "_" + num(i);
}

// Efficiencies are named by component only if all four RDEFFS words tested are below 1. Otherwise
// the first of an item has the bare name and later ones add their number.
std::string Namer::eff_name(const Item& it, bool second) const {
  const IVec& code = second ? ls.e2code : ls.e1code;
  const IVec& own = second ? ls.e2own : ls.e1own;
  const IVec& comp_ = second ? ls.e2comp : ls.e1comp;
  const Word* ids = second ? ls.eff2ids : ls.eff1ids;
  const std::string tok = second ? "EFF2" : eff;
  const bool by_comp = KDXR_RDEFFS.i(4) < 1 && KDXR_RDEFFS.i(37) < 1 && KDXR_RDEFFS.i(second ? 26 : 15) < 1 &&
                       KDXR_RDEFFS.i(second ? 49 : 45) < 1;
  const std::string p = id + "." + scope + "." + tok + "_" + label(it.j);
  if (!by_comp) return it.a == 1 ? p : p + "_" + num(it.a);
  Int seen = 0;
  for (Int q = 1; q <= sh.nc && q <= ls.complist.size(); ++q) {
    // The tables hold ncomp entries per item, so with ncomp = 5, item 3 and component 2 are at
    // entry 12. Entries that are out of range, have a code other than -1 or 2, or belong to
    // another item or component are not counted; the it.a-th that remains gives the name. The
    // count follows complist order, so it.a must be assigned in that order too.
    const Int c = ls.complist(q), x = (it.j - 1) * sh.ncomp + c;
    if (x < 1 || x > code.size() || (code(x) != -1 && code(x) != 2) || own(x) != it.j || comp_(x) != c) continue;
    if (++seen == it.a) return p + "." + ident(ids, x);
  }
  return p + "_" + num(it.a);
}

// Builds the name of an unknown from its kind. Prefix b puts it in the block scope and c in the
// scope chosen by the constructor. A kind without a case gets ".?", which two such items would
// share, so a new kind needs its own case.
std::string Namer::var(const Item& it) const {
  const std::string b = id + ".BLK.", c = id + "." + scope + ".", L_ = label(it.j);
  switch (it.kind) {
    case K::STRIN: return stream_var(ident(ls.inids, it.a), it.b);
    // Heat streams follow the material streams in the identifier table, hence the offset by nin;
    // the outlets do the same with nout.
    case K::HEATIN: return id + "." + ident(ls.inids, sh.nin + it.a) + ".STR.HEAT";
    case K::STROUT: return stream_var(ident(ls.outids, it.a), it.b);
    case K::HEATOUT: return id + "." + ident(ls.outids, sh.nout + it.a) + ".STR.HEAT";
    case K::FLASH: {
      const Int g = it.p, f = it.a;
      const std::string s = ident(ls.inids, f);
      if (it.b <= g) return b + s + "." + comp(flash_comp(f, it.b)) + ".FL_LMFRC";
      if (it.b <= 2 * g) return b + s + "." + comp(flash_comp(f, it.b - g)) + ".FL_VMFRC";
      Int x = it.b - 2 * g;
      // Without free water the block has no water fraction, so later slots move up one. With g =
      // 3, slot 7 is FL_VFRAC and slot 8 gives x = 2, shifted to 3, FL_ENTHL.
      if (!sh.fw && x >= 2) ++x;
      return b + s + "." + kFlashVar[x];
    }
    case K::CLQ1: return b + clq + "_" + L_ + "." + comp(it.a);
    case K::TLQ1: return b + tlq + "_" + L_;
    case K::CLQ2: return b + "CLQ2_" + L_ + "." + comp(it.a);
    case K::TLQ2: return b + "TLQ2_" + L_;
    case K::CVAP: return b + "CVAP_" + L_ + "." + comp(it.a);
    case K::TVAP: return b + "TVAP_" + L_;
    case K::CSLD: return b + "CSLD_" + L_ + "." + comp(sh.nc + it.a);
    case K::REXT: return b + "REXT" + num(it.a) + "_" + L_;
    case K::TEMP: {
      // The subcooler's temperature is the subcooled temperature when no record fixes it.
      const Int rec = sh.nitem - sh.nsd;
      // The last item's record number is its distance past nsd, and the word tested is the
      // record's fifth: with five words per record, record 2 has it at word 10. The size tests
      // come first so that a short record or list is never read past its end.
      if (L_ == "SC" && sh.rea9[15] == 2 && sh.npawords >= 5 && rec * sh.npawords <= ls.parec.size() &&
          ls.parec(sh.npawords * (rec - 1) + 5) == 0)
        return b + "SCTEMP";
      return b + "TEMP_" + L_;
    }
    case K::TEMPV: return b + "TEMP_VAP_" + num(it.j);
    case K::PRES: return b + "PRES_" + L_;
    case K::LSD1: return b + lsd + "_" + num(it.a) + "_" + L_;
    case K::LSD2: return b + "LSD2_" + num(it.a) + "_" + L_;
    case K::VSDR: return b + "VSDR_" + num(it.a) + "_" + L_;
    case K::EFF1: return eff_name(it, false);
    case K::EFF2: return eff_name(it, true);
    case K::FFAC: {
      // Two feed factors on one item are told apart by their inlet.
      if (L.code(ls.nff, it.j) < 2) return b + "FFAC_" + L_;
      Int seen = 0;
      for (Int f = 1; f <= sh.nin; ++f)
        if (ls.ffac(f) < 0 && L.holder(f) == it.j && ++seen == it.a) return b + "FFAC_" + L_ + "_" + ident(ls.inids, f);
      return b + "FFAC_" + L_ + "_" + num(it.a);
    }
    case K::RDV: return (sh.rea9[7] == 2 ? c : b) + "RATIO_DVAP_" + basis(KDXR_RDIBAS.i(9));
    case K::NETLF:
      return b + "NET_LIQ_FLOW_" + num(L.positions().rvf.w[rvflow::COLD]) + "_" + num(L.positions().rvf.w[rvflow::HOT]);
    case K::LIQ_FLOW: return b + "LIQ_FLOW_" + num(it.j);
    case K::VAP_FLOW: return b + "VAP_FLOW_" + num(it.j);
    case K::LIQ1_SDFLW: return c + liqsdf + "_" + basis(L.code(ls.basl, it.j)) + "_" + label(it.j);
    case K::LIQ2_SDFLW: return c + "LIQ2_SDFLW_" + basis(L.code(ls.basl, it.j)) + "_" + label(it.j);
    case K::LIQ_SDFLOW:
      // The two-phase liquid token already names the liquid-1 flow; the total takes its own.
      return c + (sh.three ? "LIQ_SDFLOW_" : "LIQ_SDFLOW_T_") + std::string(basis(L.code(ls.basl, it.j))) + "_" + label(it.j);
    case K::VAP_SDFLOW: return c + "VAP_SDFLOW_" + basis(L.code(ls.basv, it.j)) + "_" + label(it.j);
    case K::DUTY: {
      // The reboiler duty belongs to the last item when there is a TSR, otherwise to the last
      // stage. Item 1 is tested first, so it is named as the condenser in either case.
      const Int reb = sh.tsr ? sh.nitem : sh.nstg;
      if (it.j == 1) return c + "COND_HDUTY";
      if (it.j == reb) return c + "REBL_HDUTY";
      return c + "STGE_HDUTY_" + L_;
    }
    case K::SPEC: return c + kSpec[it.a].var + "_" + spec_basis(int(it.a), it.b);
    case K::PCOND_TEMP: return c + "PCOND_TEMP";
    case K::PRESSURE_1: return c + "PRESSURE_1";
    case K::PDROP_COND: return c + "PDROP_COND";
    case K::PDROP_SC: return c + (sh.variable(12) ? "PDROP_STAG" : "PDROP_COL");
    case K::PSPEC: return c + "PSPEC_" + num(it.a);
    case K::PDROP_SEC: return c + "PDROP_SEC_" + num(it.a) + "_" + num(it.b);
    case K::PDROP_DEC: return c + "PDROP_SEC_" + num(it.a) + "_DEC_" + num(it.b);
    case K::PDROP_PA: return c + "PDROP_SEC_" + num(it.a) + "_PA_" + num(it.b);
    case K::TCOND_HDUTY: return c + "TCOND_HDUTY";
    case K::PRDROP: return c + "PRDROP_" + ident(ls.inids, it.a);
    case K::PA: {
      const std::string pl = pa_label(it.a);
      // Word 2 of the record is the basis code of the flow, taken as 0 when records are too short
      // to have one.
      const Int w2 = sh.npawords >= 2 ? ls.parec(sh.npawords * (it.a - 1) + 2) : 0;
      switch (it.b) {
        case 3: return c + "FLOW_" + basis(w2) + "_" + pl;
        case 4: return c + "VFRC_" + pl;
        case 5: return pl == "SC" ? c + "SCTEMP" : c + "TSPC_" + pl;
        default: return pl == "SC" ? c + "DEGSUB" : c + "DELT_" + pl;
      }
    }
    case K::DEC_RFRC: return c + (it.b == 1 ? "DEC_L1RFRC_" : "DEC_L2RFRC_") + num(it.a);
    case K::DSVAR: return c + "DS_" + num(it.a) + "_" + ds_kind(L.code(ls.dstype, it.a));
    case K::SEC: return b + kFamily[it.a] + "_SEC_" + num(it.b) + "_" + kParams[it.a][it.p - 1];
    case K::HY: return hy("BLK", it);
    default: return id + ".?";
  }
}

// Builds the name of an equation, as var() does for unknowns. Most kinds start from e or ce, but
// some spell out a prefix with other punctuation; the host uses these strings as identifiers, so
// the differences must be kept.
std::string Namer::eqn(const Item& it) const {
  const std::string e = id + ".BLKEQN_", ce = id + "." + escope, L_ = label(it.j);
  const auto bas = [&](const IVec& v) { return std::string(basis(L.code(v, it.j))); };
  switch (it.kind) {
    case K::CMASSBL: return e + "CMASSBL_" + L_ + "_" + comp(it.a);
    case K::TLQ1BAL: return e + tlqbal + "_" + L_;
    case K::TLQ2BAL: return e + "TLQ2BAL_" + L_;
    case K::TVAPBAL: return e + "TVAPBAL_" + L_;
    case K::L1VEQBL: return e + veqbl + "_" + L_ + "_" + comp(it.a);
    case K::L2VEQBL: return e + "L2VEQBL_" + L_ + "_" + comp(it.a);
    case K::LLEQBL: return e + "LLEQBL_" + L_ + "_" + comp(it.a);
    case K::TEMPVEQ: return id + ".BLKEQN.TEMP_VAP_" + L_;
    case K::RXNEQBL:
    // Salt equations share the reaction token, so their numbers must not repeat a reaction's
    // number on the same item.
    case K::SALTEQ: return e + "RXNEQBL_" + num(it.a) + "_" + L_;
    case K::ENERGBL:
      if (it.j == sh.s1) return id + ".BLKEQN_CONDHDT";
      if (it.j == sh.s3) return id + ".BLKEQN_REBLHDT";
      return e + "ENERGBL_" + L_;
    case K::RDVSPEC: return ce + "_RDVSPEC_" + basis(KDXR_RDIBAS.i(9));
    case K::L1PROD: return e + lsdrbl + "_" + L_ + "_" + bas(ls.bas1);
    case K::L2PROD: return e + "L2SDRBL_" + L_ + "_" + bas(ls.bas1);
    case K::LQPROD:
      switch (it.a) {
        case 1: return e + "LQSDRBL_" + L_ + "_" + bas(ls.basl);
        case 3: return e + (it.b == 1 ? lsdrbl : std::string("L2SDRBL")) + "_" + L_ + "_" + bas(ls.basl);
        default: return e + "LSDRBAL_" + L_;
      }
    case K::VPPROD: return e + "VPSDRBL_" + L_ + "_" + bas(ls.basv);
    case K::DRAW:
      return e + (it.a == 1 ? sdspc : it.a == 2 ? std::string("L2SDSPC") : std::string("VSDRSPC")) + "_" + num(it.b) + "_" + L_;
    // The third sum has the same token as the third kind of draw. What separates them is the draw
    // number: on item 5, draw 2 is VSDRSPC_2_5 and the sum is VSDRSPC_5.
    case K::DRAWSUM: return e + (it.a == 1 ? sdsum : it.a == 2 ? std::string("L2SDSUM") : std::string("VSDRSPC")) + "_" + L_;
    case K::LSDRBAL_RVF: return e + "LSDRBAL_RVF_" + L_;
    case K::RVF_FWD: return id + ".BLK.LIQ_FLOW_FORWARD_BALANCE";
    case K::RVF_BACK: return id + ".BLK.LIQ_FLOW_BACKWARD_BALANCE";
    case K::LSDBLPA: {
      // A liquid-1 draw paired with a second liquid-2 draw of the same destination gets both.
      const Int g = ls.dp1(it.j) + it.a - 1, dest = ls.dd1(g);
      // Looks for the item's first liquid-2 draw, from its second entry on, that has the same
      // destination and whose ls.df2 value does not count as given. The result stays 0 when there
      // is none.
      Int first = 0;
      for (Int e2 = 2; e2 <= L.nd2(it.j) && first == 0; ++e2) {
        const Int g2 = ls.dp2(it.j) + e2 - 1;
        if (ls.dd2(g2) == dest && !L.given(ls.df2(g2))) first = e2;
      }
      // The first match keeps the plain name and any other adds its own number. On item 5 with a =
      // 3 and first = 2, b = 2 gives LSDBLPA_2_5 and b = 4 gives LSDBLPA_2_3_5.
      const std::string tail = it.b == first ? "" : "_" + num(it.b - 1);
      return e + "LSDBLPA_" + num(it.a - 1) + tail + "_" + L_;
    }
    case K::SPECEQ: return ce + "_" + kSpec[it.a].eqn + "_" + spec_basis(int(it.a), it.b);
    case K::PCONDEQ: return ce + "_PCOND_TEMP";
    case K::DECAN_TEMP: return ce + "_DECAN_TEMP_" + num(it.a);
    case K::PAEQ: {
      static const char* tok[7] = {"", "", "", "PA_FLOW", "PA_VFRAC", "PA_TEMP", "PA_DELT"};
      return ce + "_" + tok[it.b] + "_" + num(it.a);
    }
    case K::DSEQ: return ce + "_DS_" + num(it.a) + "_" + ds_kind(L.code(ls.dstype, it.a));
    case K::VARYEQ: return ce + "_VARY_" + num(it.a) + "_" + num(it.b);
    case K::MATOUT: {
      const std::string s = ident(ls.outids, it.a), p = id + ".STREQN_";
      if (it.b <= sh.nctot) return p + "CMPFLOW_" + s + "_" + comp(it.b);
      // Slots past the nctot component flows count from 1 into kOut: with nctot = 3, slot 4 is
      // TOTALFL.
      return p + kOut[it.b - sh.nctot] + "_" + s;
    }
    case K::HSTRBAL: return id + ".STREQN.HSTRBAL_" + L_;
    case K::TOTLIQF: return ce + "_TOTLIQF_" + num(it.j);
    case K::TOTVAPF: return ce + "_TOTVAPF_" + num(it.j);
    case K::PSPECEQ: return ce + ".PSPEC_" + num(it.a);
    case K::PDROP_SECEQ: return ce + ".PDROP_SEC_" + num(it.a) + "_" + num(it.b);
    // The equation uses the item number where the unknown says DEC_ or PA_. With nstg = 10 and nsd
    // = 12, the first of each is 11 and 13, which keeps them apart from stages 1 to 10 under the
    // shared token.
    case K::PDROP_DECEQ: return ce + ".PDROP_SEC_" + num(it.a) + "_" + num(sh.nstg + it.b);
    case K::PDROP_PAEQ: return ce + ".PDROP_SEC_" + num(it.a) + "_" + num(sh.nsd + it.b);
    case K::TCONDEQ: return ce + ".TCOND_HDUTY";
    case K::PRDROPEQ: return ce + ".PRDROP_" + ident(ls.inids, it.a);
    case K::FLASHEQ: {
      const Int g = it.p, f = it.a;
      const std::string s = ident(ls.inids, f);
      if (it.b <= g) return e + "FL_CMASSBL_" + s + "_" + comp(flash_comp(f, it.b));
      if (it.b <= 2 * g) return e + "FL_PHSEQBL_" + s + "_" + comp(flash_comp(f, it.b - g));
      Int x = it.b - 2 * g;
      // The same shift as for the flash unknowns, here passing over FL_WATERBL: with g = 1, slot 4
      // gives x = 2 and becomes 3, FL_ENERGBL.
      if (!sh.fw && x >= 2) ++x;
      return e + kFlashEqn[x] + "_" + s;
    }
    case K::HYEQ: return hy("BLKEQN", it);
    default: return id + ".?";
  }
}

}  // namespace kdx::rd3

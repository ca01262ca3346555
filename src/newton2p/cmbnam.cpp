// CMBNAM: names of the unknowns and equations of the two-phase Newton system.
// Inputs: the column lists (reaction sets, phase codes, duty and side-draw codes and bases, feed
// stages and flash flags, feed factors, efficiency tables and their component ids, stream and
// component ids, design specifications, heat-stream flags, section ends, hydraulic codes), INTV
// and REALV, and the switches of the shared records. Outputs: the variable and equation name
// lists, 8 words of packed text a name. Status 1 when the counts differ from those of the
// dimensions (reported, and no name is written past either list). No kept state.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/strutil/strutil.h"
#include "engine/uu/uu.h"
#include "src/newton2p/layout.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/hldvar.h"
#include "src/shared/id_text.h"
#include "src/shared/message.h"
#include "src/shared/name_list.h"

namespace kdx {
namespace {

using cmb::Item;
using cmb::K;

using name_tokens::basis;
using name_tokens::num;

// Sorts a specification type code into one of six tags. The DSVAR and DSEQ names both use it, so a
// variable and its equation carry the same tag. Code 23, for example, is in the third group and
// gives FLOW. A code in none of the lists, zero included, ends as PROP.
const char* ds_type(Int t) {
  if (t == 1 || t == 18 || t == 19 || t == 26) return "COMP";
  if (t == 2 || t == 20 || t == 21 || t == 27) return "RECV";
  if (t == 3 || t == 22 || t == 23 || t == 28) return "FLOW";
  if (t == 4 || t == 24 || t == 25 || t == 29) return "FRAT";
  if (t == 5) return "TEMP";
  return "PROP";
}

// The basis field is a word number in KDXR_RDIBAS, not a basis code. Row 0 is a filler that lets
// the rows count from 1. Row 3 names the variable REFL_RATIO and the equation REFLRAT and finds
// its basis in word 10; rows 7 and 8 share word 12.
struct SpecTok { const char* var; const char* eqn; int basis; };
constexpr SpecTok kSpec[9] = {{"", "", 0},
                              {"DISTILLATE", "DISTILL", 1}, {"BOTTOMS", "BOTTPRD", 2}, {"REFL_RATIO", "REFLRAT", 10},
                              {"REFLUX_FLW", "REFLXFL", 3}, {"BOIL_RATIO", "BOILPRT", 11},
                              {"BOILUP_FLW", "BOILVPR", 4}, {"D:F", "D:F", 12}, {"B:F", "B:F", 12}};
constexpr int kSpecStatus[9] = {0, 1, 2, 3, 4, 5, 6, 28, 29};
// Word numbers in KDXR_RDR3X6, by the same row as kSpec; spec_basis tests the value found there
// against 1.
constexpr int kSpecCount[9] = {0, 6, 7, 8, 9, 10, 11, 14, 14};

const char* kFamily[5] = {"", "P-RATE", "T-RATE", "P-SIZE", "T-SIZE"};
// Read as kParams[it.a][it.s - 1]. The families hold 3, 7, 4 and 3 names and the rest of a row is
// null pointers, which must not be appended to a std::string, so it.s has to stay within its
// family. Family 2 with s = 3 gives EFF.
const char* kParams[5][8] = {{},
                             {"DIAM", "SYSFAC", "HETP"},
                             {"DIAM", "SYSFAC", "EFF", "TRAYSPACE", "VALVEDEN", "AERPARAM", "DRYDPMLT"},
                             {"SYSFAC", "OVER-DES", "FAFAC", "HETP"},
                             {"SYSFAC", "OVER-DES", "FAFAC"}};
const char* kVto[9] = {"", "MASS", "VOL", "TEMP", "PRES", "ENTH", "MW", "DEN", "VISC"};
const char* kLiq[9] = {"", "MASS", "VOL", "MW", "DEN", "VISC", "TEN", "FLOW_PARAM", "REDU_VAPOR"};
const char* kPanel[7] = {"", "FLD-FAC", "PRDROP", "DC-BKUP", "DCBKP-F", "DC-VEL", "DCVEL-F"};
const char* kFlashVar[7] = {"", "FL_VFRAC", "FL_WFRAC", "FL_ENTHL", "FL_ENTHV", "FL_TEMP", "FL_PRES"};
// Shares its index range with kFlashVar but not its meaning: index 3 is the variable FL_ENTHL
// there and the equation FL_ENERGBL here.
const char* kFlashEqn[7] = {"", "FL_TMASSBL", "FL_WATERBL", "FL_ENERGBL", "FL_ENTHL", "FL_ENTHV", "FL_PRES"};
const char* kFrac[6] = {"", "MOLES", "TEMP", "PRES", "ENTH", "MVOL"};

// Everything a name is made of.
struct Namer {
  // Both are references, so the Shape and the Layout must outlive the Namer. The member order is
  // also the order of the brace list in CMBNAM; a member inserted in between shifts the values
  // that follow.
  const cmb::Shape& sh;
  const cmb::Layout& lay;
  std::string id, cls, clsE, flow, enth;
  const Word *inids, *outids, *compids, *effids;
  IVec lsdbas, vsdbas, complist, dstype;

  // An id takes two words and k counts from 1, so k = 3 starts at ids + 4. A null list gives an
  // empty string, which leaves an empty part in the name instead of failing.
  static std::string ident(const Word* ids, Int k) { return ids ? id_text(ids + 2 * (k - 1), 2) : std::string(); }
  std::string stream_in(Int k) const { return ident(inids, k); }
  std::string stream_out(Int k) const { return ident(outids, k); }
  std::string comp(Int k) const { return ident(compids, k); }

  std::string stream_var(const std::string& s, Int slot) const {
    const std::string p = id + "." + s + ".STR.";
    // With frac set the five fixed quantities come before the components, so slot 2 is TEMP and
    // slot 7 is component 2, without a flow suffix.
    if (sh.frac) return slot <= 5 ? p + kFrac[slot] : p + comp(slot - 5);
    // Without frac the components come first. With nctot = 4, slots 1 to 4 are component flows,
    // slot 5 the total flow, slot 6 the enthalpy and slot 7 the pressure.
    if (slot <= sh.nctot) return p + comp(slot) + "." + flow;
    const Int x = slot - sh.nctot;
    return p + (x == 1 ? flow : x == 2 ? enth : std::string("PRES"));
  }

  // Used by var and eqn alike, with cls_tok as the only difference, so an unknown and its equation
  // differ just in BLK against BLKEQN. The stage's hydraulic code picks the family and must lie in
  // 0 to 6; codes 3 and 4 both read T-RATE.
  std::string hy(const std::string& cls_tok, const Item& it) const {
    static const char* kind[7] = {"", "", "P-RATE", "T-RATE", "T-RATE", "P-SIZE", "T-SIZE"};
    const std::string p = id + "." + cls_tok + "." + kind[lay.hycode(it.s)];
    const std::string s = num(it.s);
    switch (it.a) {
      case cmb::HY_VTOC: return p + "_VTO_" + s + "_" + comp(it.b);
      case cmb::HY_VTO: return p + "_VTO_" + s + "_" + kVto[it.b];
      case cmb::HY_L: return p + "_L_" + s + "_" + kLiq[it.b];
      case cmb::HY_PRDROP: return p + "_" + s + "_PRDROP";
      case cmb::HY_PDROPBL: return p + "_" + s + "_PDROPBL";
      case cmb::HY_DRY: return p + "_" + s + "_DRY_PRDROP";
      case cmb::HY_HEAD: return p + "_" + s + "_LIQ_HEAD";
      case cmb::HY_PANEL: {
        static const char* pan[5] = {"", "PAN-A", "PAN-B", "PAN-C", "PAN-D"};
        // it.b packs two digits, the panel in the tens and the quantity in the units: 23 gives
        // PAN-B and DC-BKUP. A panel outside 1 to 4 shows as PAN-?; the units digit has to be
        // within 0 to 6, the extent of kPanel.
        const Int pn = it.b / 10;
        return p + "_" + s + "_" + (pn >= 1 && pn <= 4 ? pan[pn] : "PAN-?") + "_" + kPanel[it.b % 10];
      }
      case cmb::HY_HLD: return p + "_" + s + "_LIQ-HLD";
      case cmb::HY_FLD: return p + "_" + s + "_FLD-FAC";
      default: return p + "_" + s + "_DIAM-SZ";
    }
  }

  std::string spec_basis(Int row, Int i) const {
    // A count of exactly 1 takes the basis word named in kSpec. Any other count reads a basis per
    // specification from KDXR_RDREA9, so i = 2 uses word 26.
    const Int n = KDXR_RDR3X6.i(kSpecCount[row]);
    return basis(n == 1 ? KDXR_RDIBAS.i(kSpec[row].basis) : KDXR_RDREA9.i(24 + i));
  }

  // Names built on c follow cls and move from BLK to SPC when CMBNAM changes the class; names
  // built on b stay under BLK.
  std::string var(const Item& it) const {
    const std::string b = id + ".BLK.", c = id + "." + cls + ".", s = num(it.s);
    switch (it.kind) {
      case K::FEED: return stream_var(stream_in(it.a), it.b);
      // Heat streams follow the nfeed feeds in the inlet ids: with nfeed = 2, heat stream 1 is id
      // 3. HEATOUT counts on from nprod in the same way.
      case K::HEATIN: return id + "." + stream_in(sh.nfeed + it.a) + ".STR.HEAT";
      case K::PROD: return stream_var(stream_out(it.a), it.b);
      case K::HEATOUT: return id + "." + stream_out(sh.nprod + it.a) + ".STR.HEAT";
      case K::FL_LMFRC: return b + stream_in(it.a) + "." + comp(it.b) + ".FL_LMFRC";
      case K::FL_VMFRC: return b + stream_in(it.a) + "." + comp(it.b) + ".FL_VMFRC";
      case K::FL_X: return b + stream_in(it.a) + "." + kFlashVar[it.b];
      case K::CLIQ: return b + "CLIQ_" + s + "." + comp(it.a);
      case K::TLIQ: return b + "TLIQ_" + s;
      case K::FREEW: return b + "CLIQ_" + s + ".FREEW";
      case K::CVAP: return b + "CVAP_" + s + "." + comp(it.a);
      case K::TVAP: return b + "TVAP_" + s;
      // These components are numbered after the first nc, so with nc = 5 item 1 is component id 6.
      case K::CSLD: return b + "CSLD_" + s + "." + comp(sh.nc + it.a);
      case K::REXT: return b + "REXT" + num(it.a) + "_" + s;
      case K::TEMP: return b + "TEMP_" + s;
      case K::TEMPV: return b + "TEMP_VAP_" + s;
      case K::PRES: return b + "PRES_" + s;
      case K::LSDR: return b + "LSDR_" + s;
      case K::VSDR: return b + "VSDR_" + s;
      case K::EFF: {
        if (KDXR_RDEFFS.i(4) > 0 || KDXR_RDEFFS.i(37) > 0) return c + "EFF_" + s;
        const Int cc = complist(it.a);
        // The ids lie stage by stage, ncomp to a stage, and are found by the component number from
        // complist, not by it.a itself. With ncomp = 5, stage 3 and component 2 give id 12.
        return c + "EFF_" + s + "." + ident(effids, (it.s - 1) * sh.ncomp + cc);
      }
      case K::FFAC: return b + "FFAC_" + s;
      case K::RDV: return (KDXR_RDREA9.i(7) == 2 ? c : b) + "RATIO_DVAP_" + basis(KDXR_RDIBAS.i(9));
      case K::LIQ_FLOW: return b + "LIQ_FLOW_" + s;
      case K::VAP_FLOW: return b + "VAP_FLOW_" + s;
      case K::LIQ_SDFLOW: return c + "LIQ_SDFLOW_" + basis(lsdbas(it.s)) + "_" + s;
      case K::VAP_SDFLOW: return c + "VAP_SDFLOW_" + basis(vsdbas(it.s)) + "_" + s;
      case K::DUTY:
        // The test for stage 1 comes first, so with nstg = 1 the duty is named as the condenser's.
        if (it.s == 1) return c + "COND_HDUTY";
        if (it.s == sh.nstg) return c + "REBL_HDUTY";
        return c + "STGE_HDUTY_" + s;
      case K::SPEC: return c + kSpec[it.a].var + "_" + spec_basis(it.a, it.b);
      case K::PCOND_TEMP: return c + "PCOND_TEMP";
      case K::PRESSURE_1: return c + "PRESSURE_1";
      case K::PDROP_COND: return c + "PDROP_COND";
      case K::PDROP_SC: return c + (it.a == 12 ? "PDROP_STAG" : "PDROP_COL");
      case K::PSPEC: return c + "PSPEC_" + num(it.a);
      case K::PDROP_SEC: return c + "PDROP_SEC_" + num(it.a) + "_" + num(it.b);
      case K::SCTEMP: return c + "SCTEMP";
      case K::DEGSUB: return c + "DEGSUB";
      case K::SCDUTY: return c + "SCDUTY";
      case K::TCOND_HDUTY: return c + "TCOND_HDUTY";
      case K::PRDROP: return c + "PRDROP_" + stream_in(it.a);
      case K::DSVAR: return c + "DS_" + num(it.a) + "_" + ds_type(dstype(it.a));
      case K::SEC:
        return b + kFamily[it.a] + "_SEC_" + num(lay.section_number(static_cast<int>(it.a), it.b)) + "_" +
               kParams[it.a][it.s - 1];
      case K::HY: return hy("BLK", it);
      default: return id + ".?";
    }
  }

  std::string eqn(const Item& it) const {
    const std::string e = id + ".BLKEQN_", ce = id + "." + clsE, s = num(it.s);
    switch (it.kind) {
      case K::CMASSBL: return e + "CMASSBL_" + s + "_" + comp(it.a);
      case K::TLIQBAL: return e + "TLIQBAL_" + s;
      case K::TVAPBAL: return e + "TVAPBAL_" + s;
      case K::PHSEQBL: return e + "PHSEQBL_" + s + "_" + comp(it.a);
      case K::TEMPVEQ: return id + ".BLKEQN.TEMP_VAP_" + s;
      case K::RXNEQ: return e + "RXNEQBL_" + num(it.a) + "_" + s;
      case K::ENERGBL:
        if (it.s == 1) return e + "CONDHDT";
        if (it.s == sh.nstg) return e + "REBLHDT";
        return e + "ENERGBL_" + s;
      case K::RDVSPEC: return ce + "_RDVSPEC_" + basis(KDXR_RDIBAS.i(9));
      case K::LQSDRBL: return e + "LQSDRBL_" + s + "_" + basis(lsdbas(it.s));
      case K::VPSDRBL: return e + "VPSDRBL_" + s + "_" + basis(vsdbas(it.s));
      case K::FREEWEQ: return e + "FREEW";
      case K::SPECEQ: return ce + "_" + kSpec[it.a].eqn + "_" + spec_basis(it.a, it.b);
      case K::PCOND_TEMPEQ: return ce + "_PCOND_TEMP";
      case K::DSEQ: return ce + "_DS_" + num(it.a) + "_" + ds_type(dstype(it.a));
      case K::PRODREL: {
        const std::string p = id + ".STREQN_", st = stream_out(it.a);
        // Length of the component part of a product's relations. With ncmp = 4, b = 2 is CMPFLOW
        // of component 2 and b = 5 is TOTALFL; b may pass ncmp by at most 5, the last entry of x.
        const Int ncmp = sh.frac ? sh.nc : sh.nctot;
        if (it.b <= ncmp) return p + "CMPFLOW_" + st + "_" + comp(it.b);
        static const char* x[6] = {"", "TOTALFL", "MOLAREN", "STRMPRS", "STRMTMP", "STRMMVL"};
        return p + x[it.b - ncmp] + "_" + st;
      }
      case K::HSTRBAL: return id + ".STREQN.HSTRBAL_" + s;
      case K::TOTLIQF: return ce + "_TOTLIQF_" + s;
      case K::TOTVAPF: return ce + "_TOTVAPF_" + s;
      case K::PSPECEQ: return ce + ".PSPEC_" + num(it.a);
      case K::PDROP_SECEQ: return ce + ".PDROP_SEC_" + num(it.a) + "_" + num(it.b);
      case K::SCTEMPEQ: return ce + ".SCTEMP";
      case K::SCDUTYEQ: return ce + ".SCDUTY";
      case K::TCONDEQ: return ce + ".TCOND_HDUTY";
      case K::PRDROPEQ: return ce + ".PRDROP_" + stream_in(it.a);
      case K::FL_CMASSBL: return e + "FL_CMASSBL_" + stream_in(it.a) + "_" + comp(it.b);
      case K::FL_PHSEQBL: return e + "FL_PHSEQBL_" + stream_in(it.a) + "_" + comp(it.b);
      case K::FL_XEQ: return e + kFlashEqn[it.b] + "_" + stream_in(it.a);
      case K::HYEQ: return hy("BLKEQN", it);
      default: return id + ".?";
    }
  }
};

// Takes the same walk through the Layout as the name writer but stores nothing, so the totals
// describe exactly the items that would be named.
struct Count : cmb::Sink {
  Int nv = 0, ne = 0;
  void var(const Item&) override { ++nv; }
  void eqn(const Item&) override { ++ne; }
};

}  // namespace

void CMBNAM(Int* rxcnt, Int* rxfirst, Int* rxset, Int*, Int* complist, Int* compcode, Int* duty, Int* lsdbas,
            Int* lsd, Int* vsdbas, Int* vsd, Int* fs1, Int* fs2, Int* fflash, Word* fshort, Int* ffcount,
            Int* ffcode, Int* effcount, Int* effflag, Int* effstage, Int* effcomp, Word* effids, Word* inids,
            Word* outids, Word* compids, Int* dstype, Int* dsvar, Int* hbal, Int* pend, Int* hycode, Int* hycount,
            Int* hyflag, IVec intv, Word* varnames, Word* eqnnames, Real* hyreal, Int& status, Int* dsact,
            Int* vbas, Real*, Real*, Int* lbas, Real*, Real*, RVec realv) {
  // 1. Tokens and lists.
  const cmb::Shape sh = cmb::Shape::read();
  // A negative stage count becomes 0, which makes the stage-sized lists empty. The efficiency
  // lists hold ncomp entries a stage: 5 components on 10 stages make 50.
  const Int ns = std::max(sh.nstg, Int(0)), nf = sh.nfeed, nd = sh.ndspec, ncs = sh.ncomp * ns;
  cmb::Lists ls;
  ls.rxset = cmb::view(rxset, ns);
  ls.size_reactions(ns, sh.nc, rxcnt, rxfirst, nullptr, nullptr, nullptr, nullptr, nullptr);
  ls.compcode = cmb::view(compcode, std::max(sh.nc, sh.nctot)), ls.complist = cmb::view(complist, sh.nc);
  ls.duty = cmb::view(duty, ns), ls.lsd = cmb::view(lsd, ns), ls.vsd = cmb::view(vsd, ns);
  ls.fs1 = cmb::view(fs1, nf), ls.fs2 = cmb::view(fs2, nf), ls.fflash = cmb::view(fflash, nf);
  ls.fshort = fshort ? ivec(fshort, nf) : IVec();
  ls.ffcount = cmb::view(ffcount, ns), ls.ffcode = cmb::view(ffcode, nf);
  ls.effcount = cmb::view(effcount, ns), ls.effflag = cmb::view(effflag, ncs);
  ls.effstage = cmb::view(effstage, ncs), ls.effcomp = cmb::view(effcomp, ncs);
  ls.dstype = cmb::view(dstype, nd), ls.dsvar = cmb::view(dsvar, nd), ls.dsact = cmb::view(dsact, nd);
  ls.hbal = cmb::view(hbal, ns), ls.pend = cmb::view(pend, sh.nsec);
  ls.hycode = cmb::view(hycode, ns), ls.hycount = cmb::view(hycount, ns), ls.hyflag = cmb::view(hyflag, ns);
  ls.hyreal = cmb::view(hyreal, ns);
  ls.intv = intv, ls.realv = realv;
  // Needs the filled lists, so it comes after them. This one object serves the counts, both name
  // passes and the lookups inside Namer, which keeps their numbering the same.
  const cmb::Layout lay(sh, ls);

  // The block id is trimmed because its trailing blanks would otherwise stand in the middle of the
  // names.
  Namer nm{sh, lay, rtrim(id_text(&RXN_IBLKID(1), 3)), "BLK", "BLKEQN", "MOLE_FL", "MOLE_ENTH",
           inids, outids, compids, effids, cmb::view(lsdbas, ns), cmb::view(vsdbas, ns), ls.complist, ls.dstype};
  const Int mode = KDXR_RDREA8.i(rdrea8::EOFORM);
  if (mode == 0 || mode == 2) nm.cls = "SPC", nm.clsE = "SPCEQN";
  if (UU_RTOPNM.i(1) == 1) nm.flow = "FLOW", nm.enth = "ENTH";

  // 2. Counts first: names go only where the dimensions made room for them.
  Count cnt;
  lay.variables(cnt);
  lay.equations(cnt);
  Int nhold = 0, first = 0;
  // The hold-up unknowns are not part of the Layout's walk; their number is fetched here and added
  // to the variable count below.
  HLDDIM(nhold, first, intv, nullptr, nullptr, nullptr, nullptr, realv);
  const Int dimv = KDXR_RDEXT1.i(3), dime = KDXR_RDEXT1.i(2);
  const Int countv = cnt.nv + nhold, counte = cnt.ne;

  // 3.-5. Variable names, hold-up names, equation names.
  NameWriter<cmb::Sink, Item, Namer> w(nm, varnames, dimv, eqnnames, dime);
  lay.variables(w);
  // HLDNAM is not told the size of the list, so it is called only when the whole count fits and a
  // list was given.
  if (countv <= dimv && varnames) {
    const std::string pre = nm.id + ".BLK.";
    char buf[80];
    std::memset(buf, ' ', sizeof buf);
    // The prefix goes out as a blank-padded field of 80 characters without a terminating null; a
    // longer one is cut.
    std::memcpy(buf, pre.data(), pre.size() < 80 ? pre.size() : 80);
    // Starts from the writer's variable count, so the hold-up names follow the Layout's.
    Int at = w.nv;
    HLDNAM(buf, 80, at, varnames, intv, vbas, nullptr, nullptr, lbas, nullptr, nullptr, realv);
  }
  lay.equations(w);

  // 6. Count check.
  names_match_dimensions("CMBNAM", "KOLDRAX", "CMBDIM", "CMBNAM", dimv, dime, countv, counte, status);
}

}  // namespace kdx

// KDXR_KOLDRAX_SETEON: the equation-oriented name of a column variable. The framework names a
// variable by the sentence word and variable word of the block's input language and up to two
// element identifiers; the name is the block's name, a separator and a body made from a fixed
// table and the element numbers (for example "B1.BLK.STGE_HDUTY_PA_2").
//
// In:     mode (0 no name, 1 or 3 the first form, 2 the second), the block pointer word, the
//         sentence and variable words (three packed words each), two element identifiers (two
//         packed words each), the block's name; the block's INTV and outlet streams in the store.
// Out:    the name (argument 11, blank-filled, cut at its declared length), the scale factor of
//         a packing height (argument 13), argument 15 = -1 when the block utility library names a
//         utility variable.
// Status: none.
// Kept:   none: a pure query.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/dms/int2cs.h"
#include "engine/dms/given.h"
#include "engine/utl/utl.h"
#include "src/shared/input_lists.h"
#include "src/koldrax.h"

namespace kdx {
namespace {

// One entry of the three tables indexed together: KEYSEN (sentence word), KEYVAR (variable word,
// held in its first 12 characters) and the two forms of the name body EOVNAM.
struct Entry {
  const char* keysen;
  const char* keyvar;
  const char* eovnam1;
  const char* eovnam2;  // nullptr: the same as eovnam1
};

// KEYSEN, KEYVAR and EOVNAM: entries 1 to 180, in order.
constexpr std::array<Entry, 180> kTable = {{
    {"RESULTS", "COND-DUTY", "COND_HDUTY", nullptr},
    {"RESULTS", "REB-DUTY", "REBL_HDUTY", nullptr},
    {"RESULTS", "T-SUBCOOL", "SCTEMP", nullptr},
    {"RESULTS", "REFLUX-RATIO", "REFL_RATIO_MOLE", nullptr},
    {"RESULTS", "BOILUP-RATIO", "BOIL_RATIO_MOLE", nullptr},
    {"COL-RESULTS", "D", "DISTILLATE_MOLE", nullptr},
    {"COL-RESULTS", "MASS-D", "DISTILLATE_MASS", nullptr},
    {"COL-RESULTS", "STDVOL-D", "DISTILLATE_STDV", nullptr},
    {"COL-RESULTS", "B", "BOTTOMS_MOLE", nullptr},
    {"COL-RESULTS", "MASS-B", "BOTTOMS_MASS", nullptr},
    {"COL-RESULTS", "STDVOL-B", "BOTTOMS_STDV", nullptr},
    {"COL-RESULTS", "MASS-RR", "REFL_RATIO_MASS", nullptr},
    {"COL-RESULTS", "STDVOL-RR", "REFL_RATIO_STDV", nullptr},
    {"COL-RESULTS", "L1", "REFLUX_FLW_MOLE", nullptr},
    {"COL-RESULTS", "MASS-L1", "REFLUX_FLW_MASS", nullptr},
    {"COL-RESULTS", "STDVOL-L1", "REFLUX_FLW_STDV", nullptr},
    {"COL-RESULTS", "MASS-BR", "BOIL_RATIO_MASS", nullptr},
    {"COL-RESULTS", "STDVOL-BR", "BOIL_RATIO_STDV", nullptr},
    {"COL-RESULTS", "VN", "BOILUP_FLW_MOLE", nullptr},
    {"COL-RESULTS", "MASS-VN", "BOILUP_FLW_MASS", nullptr},
    {"COL-RESULTS", "STDVOL-VN", "BOILUP_FLW_STDV", nullptr},
    {"COL-RESULTS", "DW", "CLIQ_1.FREEW", nullptr},
    {"COL-RESULTS", "RDV", "RATIO_DVAP_MOLE", nullptr},
    {"COL-RESULTS", "MASS-RDV", "RATIO_DVAP_MASS", nullptr},
    {"COL-RESULTS", "STDVOL-RDV", "RATIO_DVAP_STDV", nullptr},
    {"PROFILE", "TEMP", "TEMP_", nullptr},
    {"PROFILE", "PRES", "PRES_", nullptr},
    {"PROFILE", "LRATE", "TLIQ_", "LIQ_FLOW_"},
    {"PROFILE", "L1RATE", "TLQ1_", nullptr},
    {"PROFILE", "L2RATE", "TLQ2_", nullptr},
    {"PROFILE", "VRATE", "TVAP_", "VAP_FLOW_"},
    {"PROFILE", "DUTY", "STGE_HDUTY_", nullptr},
    {"REB-RESULTS", "PRES", "PRES_TSR", nullptr},
    {"REB-RESULTS", "TEMP", "TEMP_TSR", nullptr},
    {"PRODUCTS", "MOLE-FLOW", "_MOLE_", "LIQ_SDFLOW_MOLE_"},
    {"PRODUCTS", "MASS-FLOW", "_MASS_", "LIQ_SDFLOW_MASS_"},
    {"PRODUCTS", "STDVOL-FLOW", "_STDV_", "LIQ_SDFLOW_STDV_"},
    {"PSEUDO-STREA", "MOLE-FLOW", ".STR.MOLES", ".STR.FLOW"},
    {"P-SPEC", "PRES", "PSPEC_", nullptr},
    {"COL-SPECS", "MASS-RDV", "RATIO_DVAP_MASS", nullptr},
    {"COL-SPECS", "MOLE-RDV", "RATIO_DVAP_MOLE", nullptr},
    {"COL-SPECS", "STDVOL-RDV", "RATIO_DVAP_STDV", nullptr},
    {"COL-SPECS", "MASS-D", "DISTILLATE_MASS", nullptr},
    {"COL-SPECS", "MOLE-D", "DISTILLATE_MOLE", nullptr},
    {"COL-SPECS", "STDVOL-D", "DISTILLATE_STDV", nullptr},
    {"COL-SPECS", "MASS-B", "BOTTOMS_MASS", nullptr},
    {"COL-SPECS", "MOLE-B", "BOTTOMS_MOLE", nullptr},
    {"COL-SPECS", "STDVOL-B", "BOTTOMS_STDV", nullptr},
    {"COL-SPECS", "MASS-D:F", "D:F_MASS", nullptr},
    {"COL-SPECS", "D:F", "D:F_MOLE", nullptr},
    {"COL-SPECS", "STDVOL-D:F", "D:F_STDV", nullptr},
    {"COL-SPECS", "MASS-B:F", "B:F_MASS", nullptr},
    {"COL-SPECS", "B:F", "B:F_MOLE", nullptr},
    {"COL-SPECS", "STDVOL-B:F", "B:F_STDV", nullptr},
    {"COL-SPECS", "MASS-L1", "REFLUX_FLW_MASS", nullptr},
    {"COL-SPECS", "MOLE-L1", "REFLUX_FLW_MOLE", nullptr},
    {"COL-SPECS", "STDVOL-L1", "REFLUX_FLW_STDV", nullptr},
    {"COL-SPECS", "MASS-VN", "BOILUP_FLW_MASS", nullptr},
    {"COL-SPECS", "MOLE-VN", "BOILUP_FLW_MOLE", nullptr},
    {"COL-SPECS", "STDVOL-VN", "BOILUP_FLW_STDV", nullptr},
    {"COL-SPECS", "MASS-RR", "REFL_RATIO_MASS", nullptr},
    {"COL-SPECS", "MOLE-RR", "REFL_RATIO_MOLE", nullptr},
    {"COL-SPECS", "STDVOL-RR", "REFL_RATIO_STDV", nullptr},
    {"COL-SPECS", "MASS-BR", "BOIL_RATIO_MASS", nullptr},
    {"COL-SPECS", "MOLE-BR", "BOIL_RATIO_MOLE", nullptr},
    {"COL-SPECS", "STDVOL-BR", "BOIL_RATIO_STDV", nullptr},
    {"COL-SPECS", "Q1", "COND_HDUTY", nullptr},
    {"COL-SPECS", "QN", "REBL_HDUTY", nullptr},
    {"COL-SPECS", "T1", "PCOND_TEMP", nullptr},
    {"SC-REFLUX", "DEGSUB", "DEGSUB", nullptr},
    {"SC-REFLUX", "TEMP", "SCTEMP", nullptr},
    {"THERMOSYPHON", "PRES", "PRES_TSR", nullptr},
    {"THERMOSYPHON", "TEMP", "TEMP_TSR", nullptr},
    {"THERMOSYPHON", "DELT", "DELT_TSR", nullptr},
    {"THERMOSYPHON", "VFRAC", "VFRC_TSR", nullptr},
    {"THERMOSYPHON", "MOLE-FLOW", "FLOW_MOLE_TSR", nullptr},
    {"THERMOSYPHON", "MASS-FLOW", "FLOW_MASS_TSR", nullptr},
    {"THERMOSYPHON", "STDVOL-FLOW", "FLOW_STDV_TSR", nullptr},
    {"PDROP-SEC", "PDROP", "PDROP_SEC_", nullptr},
    {"STEFF-SEC", "STAGE-EFF", "EFF_", nullptr},
    {"HEATERS", "DUTY", "STGE_HDUTY_", nullptr},
    {"COMP-EFF", "EFF", "EFF_", nullptr},
    {"STAGE-EFF", "EFF", "EFF_", nullptr},
    {"L1-COMP-EFF", "EFF", "EFF1_", nullptr},
    {"L2-COMP-EFF", "EFF", "EFF2_", nullptr},
    {"L1-STAGE-EFF", "EFF", "EFF1_", nullptr},
    {"L2-STAGE-EFF", "EFF", "EFF2_", nullptr},
    {"DECANTERS", "L1-SPEC", "DEC_L1RFRC_", nullptr},
    {"DECANTERS", "L2-SPEC", "DEC_L2RFRC_", nullptr},
    {"DECANTERS", "TEMP", "TEMP_DEC_", nullptr},
    {"L1-RETURN", "L1-RFRAC", "LSD1_2_DEC_", "LSD1_2_DEC_1_"},
    {"L2-RETURN", "L2-RFRAC", "LSD2_2_DEC_", "LSD2_2_DEC_1_"},
    {"PUMPAROUND", "PRES", "PRES_PA_", nullptr},
    {"PUMPAROUND", "MOLE-FLOW", "FLOW_MOLE_PA_", nullptr},
    {"PUMPAROUND", "MASS-FLOW", "FLOW_MASS_PA_", nullptr},
    {"PUMPAROUND", "STDVOL-FLOW", "FLOW_STDV_PA_", nullptr},
    {"PUMPAROUND", "VFRAC", "VFRC_PA_", nullptr},
    {"PUMPAROUND", "TEMP", "TEMP_PA_", nullptr},
    {"PUMPAROUND", "DELT", "DELT_PA_", nullptr},
    {"PUMPAROUND", "DUTY", "STGE_HDUTY_PA_", nullptr},
    {"TRAY-RATE", "DIAM", "DIAM", nullptr},
    {"TRAY-RATE", "SYSFAC", "SYSFAC", nullptr},
    {"TRAY-RATE", "EFF", "EFF", nullptr},
    {"TRAY-RATE", "TRAY-SPACE", "TRAYSPACE", nullptr},
    {"TRAY-RATE", "VALVE-DEN", "VALVEDEN", nullptr},
    {"TRAY-RATE1", "AER-PARAM-M", "AERPARAM", nullptr},
#define KDX_PANEL(P)                                                                                \
  {"TRATE-PANEL" #P, "FLOOD-FAC", "PAN-" #P "_FLD-FAC", nullptr},                                   \
      {"TRATE-PANEL" #P, "DP", "PAN-" #P "_PRDROP", nullptr},                                       \
      {"TRATE-PANEL" #P, "DCBA", "PAN-" #P "_DC-BKUP", nullptr},                                    \
      {"TRATE-PANEL" #P, "DC-FLOOD", "PAN-" #P "_DCBKP-F", nullptr},                                \
      {"TRATE-PANEL" #P, "DCV", "PAN-" #P "_DC-VEL", nullptr},                                      \
      {"TRATE-PANEL" #P, "DCV-FLOOD", "PAN-" #P "_DCVEL-F", nullptr},
    KDX_PANEL(A) KDX_PANEL(B) KDX_PANEL(C) KDX_PANEL(D)
#undef KDX_PANEL
    {"TRATE-PROFIL", "DP", "PRDROP", nullptr},
    {"TRATE-PROFIL", "DPDRY", "DRY_PRDROP", nullptr},
    {"TRATE-PROFIL", "LIQ-HEAD", "LIQ_HEAD", nullptr},
    {"PACK-RATE", "DIAM", "DIAM", nullptr},
    {"PACK-RATE", "SYSFAC", "SYSFAC", nullptr},
    {"PACK-RATE", "HETP", "HETP", nullptr},
    {"PRATE-PROFIL", "DP", "PRDROP", nullptr},
    {"PRATE-PROFIL", "FLOOD-FAC", "FLD-FAC", nullptr},
    {"PRATE-HT-PRO", "HOLDUP", "LIQ-HLD", nullptr},
    {"PACK-SIZE", "SYSFAC", "SYSFAC", nullptr},
    {"PACK-SIZE", "OVER-DESIGN", "OVER-DES", nullptr},
    {"PACK-SIZE", "CS-APP", "FAFAC", nullptr},
    {"PACK-SIZE", "HETP", "HETP", nullptr},
    {"PSIZE-PROFIL", "DP", "PRDROP", nullptr},
    {"PSIZE-PROFIL", "HOLDUP", "LIQ-HLD", nullptr},
    {"PSIZE-PROFIL", "DIAM", "DIAM", nullptr},
    {"PA-RESULTS", "TEMP", "TEMP_PA_", nullptr},
    {"PA-RESULTS", "PRES", "PRES_PA_", nullptr},
    {"PA-RESULTS", "HRATE", "STGE_HDUTY_PA_", "STGE_HDUTY_"},
    {"PA-RESULTS", "VFRAC", "VFRC_PA_", nullptr},
    {"PA-RESULTS", "MOLE-FLOW", "FLOW_MOLE_PA_", nullptr},
    {"SPEC", "VALUE", "DS_", nullptr},
    {"PRATE-RESUL1", "DIAM", "DIAM", nullptr},
    {"TRATE-RESUL1", "DIAM", "DIAM", nullptr},
    {"PACK-RATE2", "AREA-FACTOR", "AREAF-SEC_", ""},
    {"PACK-RATE2", "VHLDP-FACTOR", "VHLDUPF-SEC_", ""},
    {"PACK-RATE2", "LHLDP-FACTOR", "LHLDUPF-SEC_", ""},
    {"PACK-RATE2", "BASE-FLOOD", "BFLOOD_", ""},
    {"PACK-RATE2", "HT-FACTOR", "HTFAC-SEC_", ""},
    {"TRAY-RATE2", "AREA-FACTOR", "AREAF-SEC_", ""},
    {"TRAY-RATE2", "VHLDP-FACTOR", "VHLDUPF-SEC_", ""},
    {"TRAY-RATE2", "LHLDP-FACTOR", "LHLDUPF-SEC_", ""},
    {"TRAY-RATE2", "BASE-FLOOD", "FLD-APP_", ""},
    {"TRAY-RATE2", "HT-FACTOR", "HTFAC-SEC_", ""},
    {"STG-UTL", "STG-UTL-USAG", "", ""},
    {"STG-UTL", "STG-EL-USAGE", "", ""},
    {"STG-UTL", "STG-UTL-COST", "", ""},
    {"PA-UTL", "PA-UTL-USAGE", "", ""},
    {"PA-UTL", "PA-EL-USAGE", "", ""},
    {"PA-UTL", "PA-UTL-COST", "", ""},
    {"UTILITIES", "COND-UTL-USA", "", ""},
    {"UTILITIES", "COND-EL-USAG", "", ""},
    {"UTILITIES", "COND-UTL-COS", "", ""},
    {"UTILITIES", "REB-UTL-USAG", "", ""},
    {"UTILITIES", "REB-EL-USAGE", "", ""},
    {"UTILITIES", "REB-UTL-COST", "", ""},
    {"PACK-RATE", "PACK-HT", "", ""},
    {"PACK-SIZE", "PACK-HT", "", ""},
    {"TRATE-RESULT", "FLOOD-FAC", "PAN-A_FLD-FAC", nullptr},
    {"TRAY-RATE1", "DRY-DP-MULT", "DRYDPMLT", nullptr},
}};

bool in(Int i, Int lo, Int hi) { return i >= lo && i <= hi; }

// A 12-character word as the framework packs it.
std::string word12(const Word* w) { return unpack_words(w, 3); }
std::string key12(const char* s) {
  std::string k(s);
  k.resize(12, ' ');
  return k;
}

// The block's INTV in the store, and its outlets.
struct Block {
  Int l = 0;
  Int I(Int j) const { return plex(l + plex(l + 13).i + j - 1).i; }
  Int list(Int w, Int k) const { return I(I(w) + k - 1); }
};

// A keyed lookup: the position of the first entry of the list at `keys` (count word `count`) equal
// to key, 0 when none.
Int position(const Block& b, Int count, Int keys, Int key) {
  for (Int k = 1; k <= b.I(count); ++k)
    if (b.list(keys, k) == key) return k;
  return 0;
}
using input::imiss;
Int result(const Block& b, Int count, Int keys, Int key, Int res) {
  const Int k = position(b, count, keys, key);
  return k == 0 ? imiss() : b.list(res, k);
}
struct Range {
  Int first, last;
};
Range range(const Block& b, Int count, Int keys, Int key, Int w1, Int w2) {
  const Int k = position(b, count, keys, key);
  return k == 0 ? Range{imiss(), imiss()} : Range{b.list(w1, k), b.list(w2, k)};
}

// The outlet whose stream record holds the identifier in its words 5 and 6.
Int outlet_entry(const Block& b, const Word* id, Int list) {
  const Int n = plex(b.l + 18).i, p = plex(b.l + 19).i;
  for (Int k = 1; k <= n; ++k) {
    Int ptr = plex(b.l + p - 1 + k).i;
    const Int s = DMS_LOCATI(&ptr);
    if (s != 0 && plex(s + 4).i == id[0].i && plex(s + 5).i == id[1].i) return b.list(list, k);
  }
  return imiss();
}
Int nth(const Block& b, Int count, Int keys, Int n) { return n < 1 || n > b.I(count) ? imiss() : b.list(keys, n); }

// The block's lookups: what a key (a section, stream, stage, pumparound or specification number)
// stands for in its lists; the missing marker when the key is not there.
Range SEOL01(const Block& b, Int sec) { return range(b, 1220, 1216, sec, 1217, 1218); }  // pressure-drop section
Int SEOL02(const Block& b, const Word* id) { return outlet_entry(b, id, 269); }          // an outlet's stage
Int SEOL03(const Block& b, const Word* id) { return outlet_entry(b, id, 270); }          // its phase code
Int SEOL04(const Block& b, Int stage) {                                                  // decanter number
  const Int k = position(b, 64, 50, stage);
  return k == 0 ? imiss() : k;
}
Int SEOL05(const Block& b, Int sec) { return result(b, 1225, 1221, sec, 1222); }  // efficiency section
Int SEOL06(const Block& b, const Word* id) {                                      // pumparound number
  for (Int k = 1; k <= b.I(22); ++k)
    if (b.list(981, 2 * k - 1) == id[0].i && b.list(981, 2 * k) == id[1].i) return k;
  return imiss();
}
// The design-specification kind of specification n: four characters, blank when none.
std::string SEOL07(const Block& b, Int n) {
  if (n < 1 || n > b.I(2205)) return "    ";
  const Int type = b.list(86, n), flag = b.list(1170, n);
  if (type < 1 || type > 29 || flag == 0 || flag == 1) return "    ";
  for (auto [kind, codes] : {std::pair{"COMP", std::array<Int, 4>{1, 18, 19, 26}},
                             std::pair{"RECV", std::array<Int, 4>{2, 20, 21, 27}},
                             std::pair{"FLOW", std::array<Int, 4>{3, 22, 23, 28}},
                             std::pair{"FRAT", std::array<Int, 4>{4, 24, 25, 29}}})
    if (std::find(codes.begin(), codes.end(), type) != codes.end()) return kind;
  if (type == 5) return "TEMP";
  if (type <= 8) return "PROP";
  return "    ";
}
Range SEOL08(const Block& b, Int sec) { return range(b, 659, 614, sec, 615, 616); }  // tray rating
Range SEOL09(const Block& b, Int sec) { return range(b, 525, 494, sec, 495, 496); }  // packing rating
Range SEOL10(const Block& b, Int sec) { return range(b, 493, 459, sec, 460, 461); }  // packing sizing
Int SEOL11(const Block& b, Int n) { return nth(b, 525, 494, n); }                   // n-th packing-rating key
Int SEOL12(const Block& b, Int n) { return nth(b, 659, 614, n); }                   // n-th tray-rating key
Int SEOL13(const Block& b, Int sec) { return result(b, 1800, 1746, sec, 1770); }    // tray base flooding
Int SEOL14(const Block& b, Int sec) { return result(b, 1745, 1684, sec, 1709); }    // packing base flooding
Int SEOL15(const Block& b) { return b.I(1); }                                       // stages

// The digits of a value from 0 to 9999 without blanks; nothing for others.
std::string SEOI2C(Int v) { return v >= 0 && v < 10000 ? fmt::I(v, 0) : std::string(); }

// An identifier as text, and as a number read from its eight characters.
std::string text(const Word* id) {
  char buf[20];
  std::memset(buf, ' ', sizeof buf);
  Int two = 2, len = 0, size = 20;
  DMS_INT2CS(&two, id, &len, buf, &size);
  return std::string(buf, static_cast<size_t>(std::clamp<Int>(len, 0, 20)));
}
Int number(const Word* id) {
  const std::string s = unpack_words(id, 2);
  Int v = 0, sign = 1;
  bool digits = false;
  for (char ch : s) {
    if (ch == ' ') continue;
    if (!digits && (ch == '-' || ch == '+') && sign == 1 && v == 0) {
      sign = ch == '-' ? -1 : 1;
    } else if (ch >= '0' && ch <= '9') {
      v = 10 * v + (ch - '0');
      digits = true;
    } else {
      return 0;  // not a number: no element of that number exists
    }
  }
  return sign * v;
}

// 2. The entry of the sentence and variable words (0: none).
Int seteon_entry(const Word* sentence, const Word* variable) {
  const std::string sen = word12(sentence), var = word12(variable);
  for (Int k = 1; k <= 180; ++k)
    if (key12(kTable[static_cast<size_t>(k - 1)].keyvar) == var &&
        key12(kTable[static_cast<size_t>(k - 1)].keysen) == sen)
      return k;
  return 0;
}

// 4. The block's name, up to its first blank (at most eight characters).
std::string eon_block_prefix(const char* block_name, Int block_len) {
  const std::string bn(block_name, static_cast<size_t>(std::max<Int>(block_len, 0)));
  const size_t blank = bn.find(' ');
  return blank == std::string::npos ? bn.substr(0, 8) : bn.substr(0, blank);
}

// 5. A packing height: the section's stage count gives the scale, the name is the HETP's. Returns
// the entry that names it.
Int eon_packing_height(const Block& b, Int i, const Word* id1, Real* scale) {
  if (i != 177 && i != 178) return i;
  Range r = i == 177 ? SEOL09(b, number(id1)) : SEOL10(b, number(id1));
  if (!dms::given(r.last)) r.last = r.first;
  if (dms::given(r.first)) *scale = 1.0 / static_cast<Real>(r.last - r.first + 1);
  return i == 177 ? 136 : 143;
}

// 7. Separator.
void eon_separator(std::string& out, Int i, Int form, const Word* id1) {
  if (i == 38) {
    out += "." + text(id1);
  } else if (form == 1 || i == 22 || in(i, 26, 31) || i == 33 || i == 34 || in(i, 88, 92)) {
    out += ".BLK.";
  } else {
    out += ".SPC.";
  }
}

// 8. The section's text: a rate-based section by its stage range, a tray or packing section by its
// number.
void eon_section_text(std::string& out, const Block& b, Int i, bool rb_entry, const std::string& body,
                      const Word* id1) {
  if (rb_entry) {
    Int n = number(id1);
    if (i == 153) n = SEOL11(b, n);
    if (i == 154) n = SEOL12(b, n);
    Range r{input::imiss(), input::imiss()};
    if (i == 158)
      r.first = SEOL14(b, n);
    else if (i == 163)
      r.first = SEOL13(b, n);
    else if (i == 101 || i == 154 || in(i, 160, 162) || i == 164)
      r = SEOL08(b, n);
    else
      r = SEOL09(b, n);
    if (dms::given(r.first)) {
      out += i == 136 ? "HETP-SEC_" : in(i, 155, 164) ? body : "DIAM-SEC_";
      out += SEOI2C(r.first);
      if (i != 158 && i != 163) out += "_" + SEOI2C(r.last);
    }
  } else if (in(i, 101, 146) || i == 153 || i == 154 || i == 180) {
    out += (in(i, 101, 133) || i == 154 || i == 180) ? "T-RATE_" : in(i, 134, 139) || i == 153 ? "P-RATE_" : "P-SIZE_";
    std::string x;
    const Int n = number(id1);
    if (i == 153 || i == 154) {
      const Int key = i == 153 ? SEOL11(b, n) : SEOL12(b, n);
      x = !dms::given(key) ? " " : SEOI2C(key);
    } else {
      x = text(id1);
    }
    const bool sec = in(i, 101, 106) || in(i, 134, 136) || in(i, 140, 143) || i == 153 || i == 154 || i == 180;
    out += (sec ? "SEC_" : "") + x + "_";
  }
}

// 9. Product flows: the phase of the product.
void eon_product_phase(std::string& out, const Block& b, Int i, Int form, const Word* id1) {
  if (!(in(i, 35, 37) && form == 1)) return;
  const Int k = SEOL03(b, id1);
  std::string phase = k == 0 || k == 4   ? "LIQ_SDFLOW"
                      : k == 1 || k == 5 ? "VAP_SDFLOW"
                      : k == 2           ? "LIQ1_SDFLW"
                      : k == 3           ? "LIQ2_SDFLW"
                                         : "";
  phase.resize(10, ' ');
  out += phase;
}

// 10. A stage duty on the condenser or the reboiler stage takes that stage's own name. True: the
// name is complete.
bool eon_end_stage_duty(std::string& out, const Block& b, Int i, const Word* id1) {
  if (i != 32) return false;
  const Int s = number(id1);
  if (s != 1 && s != SEOL15(b)) return false;
  std::string full = kTable[s == 1 ? 0 : 1].eovnam1;
  full.resize(16, ' ');
  out += full;
  return true;
}

// 13. The element's text. False: the element has no name, which stays blank.
bool eon_element_text(std::string& out, const Block& b, Int i, const Word* id1, const Word* id2) {
  if (in(i, 26, 32) || i == 39 || in(i, 81, 87)) out += text(id1);
  if (in(i, 93, 100) || in(i, 147, 151)) {
    const Int p = SEOL06(b, id1);
    if (dms::given(p)) out += SEOI2C(p);
  }
  if (i == 80) {
    const Int r = SEOL05(b, number(id1));
    if (dms::given(r)) out += SEOI2C(r);
  }
  if (i == 82 || i == 84 || i == 85) out += "." + text(id2);
  if (in(i, 35, 37)) {
    const Int s = SEOL02(b, id1);
    if (dms::given(s)) out += SEOI2C(s);
  }
  if (i == 79) {
    const Range r = SEOL01(b, number(id1));
    if (dms::given(r.first) && dms::given(r.last)) out += SEOI2C(r.first - 1) + "_" + SEOI2C(r.last);
  }
  if (in(i, 88, 92)) {
    const Int d = SEOL04(b, number(id1));
    if (dms::given(d)) out += SEOI2C(d);
  }
  if (i == 152) {
    const Int n = number(id1);
    const std::string kind = SEOL07(b, n);
    if (kind == "    ") return false;
    out += SEOI2C(n) + "_" + kind;
  }
  return true;
}

void eon_put_name(char* name, size_t cap, const std::string& out) {
  std::memcpy(name, out.data(), std::min(out.size(), cap));
}

}  // namespace
}  // namespace kdx

KDX_API void KDXR_KOLDRAX_SETEON(const kdx::Int* mode, const kdx::Int* blkptr, const kdx::Word* sentence,
                                 const kdx::Word* variable, const kdx::Word* /*a5*/, const kdx::Word* id1,
                                 const kdx::Word* id2, kdx::Word* a8, const kdx::Word* /*a9*/, const kdx::Word* /*a10*/,
                                 char* name, const char* block_name, kdx::Real* scale, kdx::Word* a14,
                                 kdx::Int* utility, const kdx::Int* name_len, const kdx::Int* block_len) {
  const size_t cap = static_cast<size_t>(std::max<kdx::Int>(*name_len, 0));
  std::memset(name, ' ', cap);
  // 1. No name, or the form and the rate-based rule.
  if (*mode == 0) return;
  kdx::Block b;
  kdx::Int b2 = 0, b3 = 0;
  DMS_LOCATM(blkptr, &b.l, &b2, &b3);
  if (b.l == 0) return;
  kdx::Int form = *mode == 2 ? 2 : 1;
  const bool rb = b.I(78) >= 2 && kdx::dms::given(b.I(78));
  if (rb) form = 1;
  kdx::Int i = kdx::seteon_entry(sentence, variable);
  if (i == 0) return;
  // 3. Utility usages and costs are named by the block utility library.
  if (kdx::in(i, 165, 176)) {
    *utility = -1;
    kdx::Int kind = i - 164;
    UTL_BLOCKEON(blkptr, &kind, sentence, variable, id1, id2, a8, name, block_name, scale, a14, name_len, block_len);
    return;
  }
  std::string out = kdx::eon_block_prefix(block_name, *block_len);
  i = kdx::eon_packing_height(b, i, id1, scale);
  // 6. The body, up to its first blank.
  const kdx::Entry& e = kdx::kTable[static_cast<size_t>(i - 1)];
  std::string body = form == 2 && e.eovnam2 ? e.eovnam2 : e.eovnam1;
  kdx::eon_separator(out, i, form, id1);
  const bool rb_entry = rb && (i == 101 || i == 134 || i == 136 || kdx::in(i, 153, 164));
  kdx::eon_section_text(out, b, i, rb_entry, body, id1);
  kdx::eon_product_phase(out, b, i, form, id1);
  if (kdx::eon_end_stage_duty(out, b, i, id1)) return kdx::eon_put_name(name, cap, out);
  // 11. The flooding result of a tray-rating section.
  if (i == 179) out += "T-RATE_" + kdx::SEOI2C(kdx::SEOL08(b, kdx::number(id1)).first) + "_";
  // 12. The body.
  if (!rb_entry) out += body.substr(0, body.find(' '));
  if (!kdx::eon_element_text(out, b, i, id1, id2)) return;
  kdx::eon_put_name(name, cap, out);
}

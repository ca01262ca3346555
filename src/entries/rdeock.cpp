// Equation-oriented input check: what the equation-oriented formulation of the column cannot
// handle is reported before a solve, by the framework's export and by the run driver.
#include "src/entries/rdeock.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/pdfblk/pdfblk.h"
#include "engine/streams/shs.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "core/text.h"
#include "src/entries/zudl03.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"

namespace kdx {
namespace {

// Answers and counts of the check in progress; calls do not overlap.
struct State {
  Int status = 0;
  Int perturb = 0;
  Int lev = 1;  // message level from the perturbation setting
  Int nva = 0, nsa = 0;
};
State st;

struct Args {
  const Int* blkptr;
  Int* blkctl;
  const Int* intv;
  const Real* realv;
  const Int* inlets;
  const Int* outlets;
  Int scope;
  Int I(Int w) const { return intv[w - 1]; }
  // Entry k of the INTV (or REALV) list whose position INTV word w holds. A list without a
  // position (a count given with no list behind it) reads as not active and not given.
  Int il(Int w, Int k) const { return I(w) >= 1 ? intv[I(w) + k - 2] : 0; }
  Real rl(Int w, Int k) const { return I(w) >= 1 ? realv[I(w) + k - 2] : DMS_RGLOB.r(dmsw::RMISS); }
};

const Name8 kName = name8("RDEOCK");

bool say(Int level, Int number, const std::vector<std::string>& lines) {
  std::vector<std::string> l;
  for (const auto& s : lines) l.push_back(kIndent + s);
  return message(kName, level, number, DMS_GLOBAL.i(dmsw::GLEVEL), l);
}

Int count_active(const Args& a, Int wlist, Int wlen) {
  Int n = 0;
  for (Int k = 1; k <= a.I(wlen); ++k)
    if (a.il(wlist, k) == 1) ++n;
  return n;
}

std::string text80(const char* p) { return rtrim(std::string(p, 80)); }

// Steps 1 to 3: calculation mode, active counts, message level.
void step_start(const Args& a) {
  st = State{};
  VT_VTMODE.i(words::VTCALC) = a.I(78);
  st.nva = count_active(a, 2217, 2236);
  st.nsa = count_active(a, 2192, 2205);
  PDFBLK_INQ_PERTURB(a.blkptr, &st.perturb);
  st.lev = st.perturb == 1 ? 4 : st.perturb == 2 ? 3 : st.perturb == 3 ? 2 : 1;
}

// Step 4: a side draw given as a ratio to a feed turns into a flow specification unless a
// manipulated variable of its own kind carries it.
void step_side_draw(const Args& a) {
  if (a.I(1115) == 0 || a.I(1277) == 0) return;
  for (Int i = 1; i <= a.I(2236); ++i)
    if (a.il(2217, i) == 1 && a.il(2207, i) == 63) return;
  say(3, 1020, {"\"SDRAW:FEED\" SPECIFICATION IS CONVERTED TO SIDEDRAW FLOW",
                "SPECIFICATION UNDER EQUATION ORIENTED ENVIRONMENT."});
}

// The note on a varied feed flow that may leave its connection inactive: three texts expanded
// into the message lines by the engine.
void inactive_note(const Args& a, Int stream, Int source, bool true_comp) {
  char t[3][80];
  Int zero = 0;
  JQBLKHDR_GETNAME_F(&stream, t[0]);
  JQHIER_GETNAME_F(&zero, a.blkptr, t[1]);
  std::string var, label;
  if (source != 0 && DMS_ISCNNB(&source) != 0) {
    JQHIER_GETNAME_F(&zero, &stream, t[2]);
    var = text80(t[2]) + ".BLK.MOLES";
    label = "   MOLE_VAR = %#3";
  } else if (source != 0) {
    JQHIER_GETNAME_F(&zero, &source, t[2]);
    var = text80(t[2]) + "." + rtrim(text80(t[0]).substr(0, 8)) + ".STR";
    label = "   MOLE_STR = %#3";
  } else {
    var = text80(t[0]) + (true_comp ? ".BLK.TRUE_MOLES" : ".BLK.MOLES");
    label = "   MOLE_VAR = %#3";
  }
  std::memset(t[2], ' ', 80);
  std::memcpy(t[2], var.data(), var.size() < 80 ? var.size() : 80);

  Int level = st.lev, number = 1030, levelword = DMS_GLOBAL.i(dmsw::GLEVEL), two = 2, none = 0;
  if (DMS_IRRCHK(kName.w, &level, &number, &levelword, &DMS_GLOBAL.i(dmsw::IMISS), &none, &none, &two) == 0) return;
  set_errout(1, std::string(kIndent) + "FEED-FLOW of stream %#1 is being VARYed in a KOLDRAX block.");
  set_errout(2, std::string(kIndent) + "This may lead to an inactive connection in EO.  See the topic");
  set_errout(3, std::string(kIndent) + "KOLDRAX: Varying Feed Flow in help for more information.");
  set_errout(4, std::string(kIndent) + label);
  Int four = 4, three = 3, len = 80, nout = 4;
  DMS_EXPWBUF(&four, &t[0][0], &three, &nout, &len);
  DMS_ERRPRT(&nout);
}

// Number of the block's inlets from its block record; -1 when the block has none to read.
Int inlet_count(const Args& a) {
  if (*a.blkptr == 0) return -1;
  Int l = DMS_LOCATI(a.blkptr);
  return l > 0 ? plex(l + 16).i : -1;
}

void feed_flow_varied(const Args& a, Int i) {
  Int k = a.il(2212, i);
  Int nin = inlet_count(a);
  // A feed number outside the inlet list names no stream: nothing to test.
  if (k < 1 || (nin >= 0 && k > nin) || a.inlets == nullptr) return;
  Int stream = a.inlets[k - 1];
  Int source = 0, pointer = 0, nsub = 1;
  SHS_STRHDR(&stream, &source, &pointer, &nsub);
  if (nsub != 1) {
    say(st.lev, 1030, {"\"FEED-FLOW\" OF STREAM \"" + stream_id(stream) + "\" CANNOT BE MANIPULATED IN EO BECAUSE",
                       "  IT HAS MULTIPLE SUBSTREAMS"});
    st.status = -3;
    return;
  }
  Int create = 0;
  PDFBLK_INQ_CREATE(&stream, &create);
  if (create == 4 || create == 5) return;
  Int r[8]{};
  ZSTR_GTOPST(&stream, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7]);
  const Int x = r[2];
  const bool true_comp = x > 0 && plex(x + 2).i != 0 && plex(x + 3).i != 0;
  if (source == 0 && pointer != 0 && !true_comp) {
    Int p = DMS_LOCATI(&pointer);
    if (p > 0 && plex(p).i == 1) return;
  }
  inactive_note(a, stream, source, true_comp);
}

// Step 5: manipulated variables the formulation cannot vary.
void step_varied(const Args& a) {
  if (a.scope != 1 || st.nva <= 0) return;
  for (Int i = 1; i <= a.I(2236); ++i) {
    if (a.il(2217, i) != 1) continue;
    Int type = a.il(2207, i);
    if (type == 17) {
      feed_flow_varied(a, i);
    } else if (type == 4) {
      st.status = -9;
      say(st.lev, 1090, {"\"HEAT-STREAM\" CANNOT BE SPECIFIED AS MANIPULATED VARIABLE",
                         "UNDER EQUATION ORIENTED ENVIRONMENT.  USE HEATER INSTEAD."});
    }
  }
}

// Step 6: formulation code and the non-zero-flow component list.
void step_components(const Args& a, Int ialg) {
  if (a.scope != 1) return;
  Int code = 0;
  PDFBLK_INQ_EOFORM(a.blkptr, &code);
  KDXR_RDREA8.i(rdrea8::EOFORM) = code;
  Int nph = (ialg == 3 || ialg == 5 || ialg == 7) ? 3 : 0;
  Name8 mixed = name8("MIXED");
  Int count = 0, handle = 0;
  PDFBLK_INQ_NZCIDX(a.blkptr, mixed.w, &count, &handle);
  Int none = 0;
  const Int* list = &none;
  if (handle != 0) {
    Int off = DMS_LOCATI(&handle);
    if (off > 0) list = &plex(off).i;
  }
  if (list == &none) count = 0;
  std::vector<Int> work(static_cast<size_t>(count > 0 ? count : 1) + 1, 0);
  Int one = 1, zero = 0, r1 = 0, r2 = 0, r3 = 0, err = 0;
  PDFBLK_INQ_BLK_CHEMISTRY(a.outlets, &one, &one, &count, list, work.data(), &nph, &r1, &r2, &r3);
  PDFBLK_CHK_NZC(a.blkptr, a.outlets, &zero, &one, &nph, &r1, &r2, &count, list, &count, &err);
  if (handle != 0) QRO_IFREE(&handle);
  QRO_FREE_CHEMISTRY(&r2);
  if (err != 0) {
    st.status = -5;
    say(st.lev, 1040, {"SPECIFICATION OF NONZERO FLOW COMPONENTS IS EITHER MISSING OR",
                       "INCORRECT. SPECIFY THE CORRECT COMPONENT LIST UNDER \"EO-OPTIONS\"."});
  }
}

// Step 7: true-component salts and solids.
void step_salts(const Args& a) {
  Int n = a.I(1176);
  if (n == 0 || !dms::given(n)) return;
  st.status = -6;
  say(st.lev, 1050, {"\"TRUE-COMPS SALTS\" OR \"SOLIDS\" ARE NOT SUPPORTED UNDER", "EQUATION ORIENTED ENVIRONMENT."});
}

// Step 8: pseudo-stream flow specifications.
void step_pseudo(const Args& a) {
  const Real missing = DMS_RGLOB.r(dmsw::RMISS);
  for (Int i = 1; i <= a.I(1011); ++i)
    for (Int w : {1005, 1006, 1007})
      if (dms::below_marker(a.rl(w, i), missing)) {
        st.status = -7;
        say(st.lev, 1060, {"PSEUDO-STREAM FLOW SPECIFICATIONS ARE NOT SUPPORTED UNDER",
                           "EQUATION ORIENTED ENVIRONMENT."});
        return;
      }
}

bool any_one(const Args& a, Int wlist, Int wlen) {
  for (Int k = 1; k <= a.I(wlen); ++k)
    if (a.il(wlist, k) == 1) return true;
  return false;
}

// Step 10: sizing with pressure update.
void step_sizing(const Args& a) {
  Int lev2 = st.perturb == 1 ? 4 : st.perturb > 3 ? 0 : 3;
  if (lev2 <= 0) return;
  const bool rb = a.I(78) >= 2;
  if (any_one(a, 599, 613))
    say(lev2, 1070, {rb ? "VANTREL IGNORES P-UPDATE FOR TRAY SIZING."
                        : "EO KOLDRAX BEHAVIOR FOR TRAY SIZING WITH P-UPDATE WILL BE CHANGED.",
                     "USE TRAY RATING WITH SPECIFIED DIAMETER INSTEAD FOR P-UPDATE."});
  if (any_one(a, 483, 493))
    say(lev2, 1080, {rb ? "VANTREL IGNORES P-UPDATE FOR PACK SIZING."
                        : "EO KOLDRAX BEHAVIOR FOR PACK SIZING WITH P-UPDATE WILL BE CHANGED.",
                     "USE PACK RATING WITH SPECIFIED DIAMETER INSTEAD FOR P-UPDATE."});
}

// Step 11: as many manipulated variables as specifications.
void step_square() {
  if (st.nsa == st.nva) return;
  say(st.lev, 1090, {"THE NUMBER OF MANIPULATED VARIABLES AND SPECIFICATIONS SHOULD BE EQUAL",
                     "UNDER THE EQUATION ORIENTED ENVIRONMENT."});
  st.status = -10;
}

// Step 12: decanters whose two liquids are the same phase.
void step_decanters(const Args& a) {
  const Int nstg = a.I(1), nd = a.I(64), nc = DMS_NCOMP.i(dmsw::NCOMP);
  for (Int d = 1; d <= nd; ++d) {
    const Int row = nstg + d;
    Real sum = 0.0;
    for (Int i = 1; i <= nc; ++i) {
      Int k = (row - 1) * nc + i;
      sum += std::fabs(a.rl(124, k) - a.rl(125, k));
    }
    if (sum < 0.001)
      say(4, 1100,
          {"STAGE" + fmt::I(a.il(intv::DEC_STAGES, d), 4) +
               " DECANTER DOES NOT PHASE SPLIT. THIS CAN CAUSE SINGULARITY",
           "IN EO. REMOVE THE DECANTER IF NECESSARY."});
  }
}

}  // namespace

void RDEOCK(const Int* blkptr, Int* blkctl, Int* intv, Real* realv, Int*, Int* inlets, Int* outlets, Int& status,
            Int scope) {
  const Args a{blkptr, blkctl, intv, realv, inlets, outlets, scope};
  step_start(a);
  step_side_draw(a);
  step_varied(a);
  step_components(a, a.I(4));
  step_salts(a);
  step_pseudo(a);
  if (scope == 1) {
    step_sizing(a);
    step_square();
    step_decanters(a);
  }
  status = st.status;
  if (status < 0) blkctl[25] = -1;
}

}  // namespace kdx

using kdx::Int;
using kdx::Real;

void KDXRUTL_CHK_INP(const Int* blkptr, Int* status) {
  Int res[22]{};
  PDFBLK_LOCATB(blkptr, res);
  Int m1 = 0, m2 = 0, m3 = 0;
  DMS_LOCATM(blkptr, &m1, &m2, &m3);
  // Without its input vectors the block cannot be checked; that is a failure, not a pass.
  if (res[10] <= 0 || m2 <= 0) {
    *status = -1;
    return;
  }
  Int local_ctl[30]{};
  auto at = [](Int off) { return &kdx::plex(off).i; };
  Int* blkctl = res[2] > 0 ? at(res[2]) : local_ctl;
  Int* propopt = res[6] > 0 ? at(res[6]) : nullptr;
  Int* inlets = res[14] > 0 ? at(res[14]) : nullptr;
  Int* outlets = res[16] > 0 ? at(res[16]) : nullptr;
  kdx::RDEOCK(blkptr, blkctl, at(res[10]), &kdx::plex(m2).r, propopt, inlets, outlets, *status, 1);
}

void KDXRUTL_INQ_IFORM(const Int* blkptr, Int* form) {
  *form = 1;
  if (*blkptr == 0) return;
  char work[16];
  Int r[9]{};
  UU_GETEOO(blkptr, work, form, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]);
  if (*form != DMS_GLOBAL.i(kdx::dmsw::IMISS)) return;
  Int l = DMS_LOCATI(blkptr);
  // A block the store does not know keeps the smaller stream-variable set.
  if (l <= 0) {
    *form = 1;
    return;
  }
  Int m = kdx::plex(l + 13).i;
  *form = kdx::plex(l + m + 1303).i;
}

// SKMOPT: chooses the option of the inside loop's simple K-value model from the model
// parameters given in REALV words 96-111, stores option and parameters, and enlarges the
// inside-loop vector length when the option adds unknowns.
// Inputs: the profile flag, the stage k whose compositions serve as reference, the defaults of
// the reference pressure and temperature, the VARY types and activity words, the algorithm.
// Outputs: UU_KDXC17 words 1, 2, 9; UU_KDXC16 words 1-7, 14; REALV 106-111 when no option;
// the reference compositions; the vector length; qn (REALV 110) for options 5-7.
// Status: none. Kept state: none.
#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/setup.h"
#include "engine/uu/words.h"
#include "src/shared/input_lists.h"

namespace kdx {

void SKMOPT(Int profile, Int nc, Int k, Int /*unused*/, RVec realv, Real pdef, Real tdef, RMat x, RMat y, RVec xref,
            RVec yref, Int& veclen, Real& qn, Int algflag, Int nvary, IVec types, Int ialg, IVec active) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const bool prof = on(profile);
  // Step 1.
  UU_KDXC16.r(kdxc16::DUTY) = miss;
  UU_KDXC16.r(kdxc16::FLOW) = miss;
  // Step 2: temperature dependence.
  Int t = 0;
  UU_KDXC16.r(kdxc16::FLOWSPEC) = miss;
  for (Int w = 100; w <= 102; ++w)
    if (input::given(realv(w))) {
      t = w - 99;
      UU_KDXC16.r(kdxc16::FLOWSPEC) = realv(w);
      break;
    }
  UU_KDXC17.i(kdxc17::BASIS) = t;
  // Step 3: the option.
  Int option = t == 0 ? 0 : 1;
  for (Int w = 97; w <= 99; ++w)
    if (input::given(realv(w))) {
      option = (w - 95) + (t == 0 ? 0 : 3);
      break;
    }
  UU_KDXC17.i(kdxc17::THERMO) = option;
  // Step 4.
  if (option == 0) {
    UU_KDXC17.i(9) = 0;
    for (int w = 1; w <= 4; ++w) UU_KDXC16.r(w) = miss;
    if (!prof) {
      for (Int w : {106, 107, 108, 110, 111}) realv(w) = miss;
      realv(109) = 0.0;
    }
    return;
  }
  // Step 5.
  UU_KDXC16.r(kdxc16::DT) = (option == 3 || option == 6) ? realv(98) : miss;
  UU_KDXC16.r(kdxc16::P) = input::given(realv(96)) ? realv(96) : pdef;
  const bool tref_given = option == 2 || option == 5;
  const bool curv_given = option == 4 || option == 7;
  if (prof) {
    // Step 6.
    for (Int i = 1; i <= nc; ++i) {
      xref(i) = x(i, k);
      yref(i) = y(i, k);
    }
    UU_KDXC16.r(kdxc16::TOUT) = tref_given ? realv(97) : tdef;
    UU_KDXC16.r(kdxc16::VF) = curv_given ? realv(99) : 0.5;
  } else {
    // Step 7.
    UU_KDXC16.r(kdxc16::TOUT) = tref_given ? realv(97) : realv(107);
    UU_KDXC16.r(kdxc16::VF) = curv_given ? realv(99) : realv(108);
    if (option >= 5) qn = realv(110);
  }
  // Step 8.
  if (option >= 5) UU_KDXC16.r(kdxc16::TREF) = UU_KDXC16.r(kdxc16::TOUT);
  // Step 9: a thermosyphon VARY of SUM-RATES decides the effective option.
  Int eff = option;
  if (ialg == 4 && nvary > 0 && option >= 5)
    for (Int j = 1; j <= nvary; ++j) {
      if (active(j) != 1) continue;
      if (types(j) >= 47 && types(j) <= 49) eff = 1;
      if (types(j) >= 50 && types(j) <= 52) eff = option - 3;
    }
  UU_KDXC17.i(9) = eff;
  // Step 10.
  if (eff >= 5 && !PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) && !KDXR_RDREA1.on(words::LNEWTN)) {
    veclen += on(algflag) ? nc + 3 : 2 * nc;
    if (option == 7) veclen += 1;
  }
}

}  // namespace kdx

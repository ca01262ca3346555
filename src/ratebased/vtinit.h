// The rate-based column as the initialisation sees it: counts, the block's vectors and work
// areas, and 1-based accessors of the rate-based profiles that VT_VTIDX1 locates (vtinit.cpp,
// vtinit_eval.cpp).
#pragma once
#include <string>

#include "core/views.h"
#include "src/ratebased/ratebased.h"

namespace kdx::vtinit {

struct Column {
  Int nc = 0, n = 0, m = 0, nstgd = 0, nfeed = 0;
  IVec intv;
  RVec realv;
  Int* iwork = nullptr;
  Real* rwork = nullptr;
  Real rmiss = 1.0e35;
  bool eo = false;        // equation-oriented mode
  bool lnew3p = false;    // the three-phase Newton path converged the equilibrium column
  bool changed = false;   // a retained array was (re)allocated
  std::string failure;    // a start this build cannot make, named
  Int rx_cursor = 0;      // reaction values placed so far (VT_VTIDX1 word 59's area)
  Int kin_cursor = 0;     // rate-controlled reactions passed so far (the equilibrium column's rates)
  Int eq_cursor = 0;      // equilibrium reactions passed so far (the equilibrium column's extents)
  Int film_cursor = 0;    // film reaction values placed so far (VT_VTIDX1 word 60's area)
  Int point_cursor = 0;   // interior film points placed so far (words 61-63)
  bool scaled_eq = false; // the equilibrium rows' scale has been started at this pass

  // REALV profile of VT_VTIDX1 word w: one value per position, or one row of NC per position.
  Real& p(int w, Int i) const;
  Real& c(int w, Int i, Int k) const;
  RVec row(int w, Int i) const;
  // INTV position list of VT_VTIDX1 word w.
  Int& f(int w, Int i) const;
  bool on(int w, Int i) const { return (f(w, i) & 1) != 0; }
  // Integer and real work arrays at a record's offset.
  IVec iw(Int off, Int n) const;
  RVec rw(Int off, Int n) const;
  // INTV and REALV lists whose positions are INTV words.
  IVec ilist(Int word, Int n) const;
  RVec rlist(Int word, Int n) const;
  // The equilibrium profiles of KDXR_RDINDX.
  RVec eq(int w, Int n) const;
  Real temp(Int i) const { return p(1, i); }
  Real& L(Int i) const { return p(5, i); }
  Real& V(Int i) const { return p(6, i); }
  Real& pres(Int i) const;
  Real& duty(Int i) const;
  const Int* propopt(Int i) const;
  const Int* comps() const;
};

// The film-form layout (VTF_VTFFRM, KDXR_RDREA6 words 4-5, KDXR_RDRFRM) from the component phase
// flags, and the offsets of the phase component lists (VTF_VTFWRK 16-21) and the pressure lists
// (VT_PSPIDX 3-6) from word 9 of UU_KDXRC1, which it advances past them.
void film_form(const Column& c);

// The draw streams of one phase: pointers by position (m + 1), destination, draw flag by
// position, split fractions, second array; the pumparounds whose code is 1 (vapour) or not.
struct DrawLists {
  IVec ptr, dest, flag;
  RVec frac, second;
  int pacode_one;
};
// The split fractions of position i's streams of one phase from its draw flow and its flow.
void draw_split(const Column& c, const DrawLists& d, Int i, Real draw, Real flow);

// Part two of the initialisation: scale factors, the per-position transfer quantities and the
// reference components.
void evaluate_positions(Column& c, VtDriverArgs& a);

}  // namespace kdx::vtinit

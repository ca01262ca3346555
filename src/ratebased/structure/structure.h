// The services of the rate-based Newton system's structure, each an action over the one walk of
// layout.h: dimensions, block index, names, pattern, packing and unpacking, the order vector.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"
#include "core/views.h"
#include "src/ratebased/structure/layout.h"

namespace kdx::vt {

// Block index record (VTIXREC): the lists and values a position's variable groups are found from.
struct BlockIndex {
  const std::vector<Seg>* seg = nullptr;
  const std::vector<Int>* base = nullptr;   // BASE(1..NSEG+1)
  const std::vector<Int>* lsd = nullptr;    // cumulative liquid draw list
  const std::vector<Int>* vsd = nullptr;
  std::vector<Int> k3, k4, k5, k6, k8;      // kind lists, one entry per position
  Int ratio = 0, pvar = 0, nc = 0, nl1 = 0, nv1 = 0, n0 = 0;
};
// Fills the record from the positions of a dimension walk (VTIXIN).
BlockIndex VTIXIN(const Layout& lay);
// Position of the group of kind k (1..12) of position j (VTIXOF); kinds below 1 act as 1, above
// 12 as 12.
Int VTIXOF(const BlockIndex& r, Int j, Int k);

// Order vector: IORDER(i) = i, negated at the last row of every position block and at NEQN.
void VTMARK(Int neqn, const std::vector<Int>& start, IVec iorder);

// Dimensions (request 0): NVAR, NEQN, NNZ and the per-position starts; writes KDXR_RDEXT1 words
// 3-6 and 10, KDXR_RDEXT2, KDXR_RDPVAR, KDXR_RDREA9 word 31 when `records` is set. Returns 0, or
// the not-built status with its message when rows of the walk have no entries yet.
Int VTF_RD3DIM(const Layout& lay, Int& nvar, Int& neqn, Int& nnz, bool records = true);

// Names of one walk's unknowns and rows (request 1), 8 words of 8 characters each; status 1 with
// the count message when the counts differ from NVAR/NEQN; nothing is stored past either.
class Namer {
 public:
  explicit Namer(const Layout& lay);
  std::string var(const Item& it) const;
  std::string eqn(const Item& it) const;
  std::string label(Int j) const;

 private:
  std::string comp(Int i) const;
  Int decanter_stage(Int d) const;
  std::string inlet_id(Int s) const;
  Int reaction_number(const Item& it) const;
  std::string outlet_id(Int s) const;
  const Layout& L;
  const Shape& sh;
  const Lists& ls;
  std::string pre, epre;
  std::string flow = "MOLE_FL", enth = "MOLE_ENTH";  // the second stream form's flow and enthalpy words
};
void VTF_RD3NAM(const Layout& lay, Int nvar, Word* varnam, Int neqn, Word* eqnnam, Int& status);

// Pattern (request 3): IROW/JCOL of every structural nonzero in row order; status 1 with the
// count message when rows or entries differ from NEQN/NNZ (nothing written past NNZ).
void VTF_RD3SPR(const Layout& lay, Int nnz, IVec irow, IVec jcol, Int neqn, Int& status);

// The column state as packing and unpacking see it: one physical value per unknown.
struct Values {
  virtual ~Values() = default;
  // False when the state has no such quantity (the request then fails as not built).
  virtual bool get(const Item& it, Real& v) const = 0;
  virtual bool set(const Item& it, Real v) = 0;
  // The value packing starts an unknown from where the state derives it from the column rather
  // than keeps it (a column specification from the flows, in its basis, or the value the input
  // gives it); false: packing takes get().
  virtual bool start(const Item& /*it*/, Real& /*v*/) { return false; }
};

// Where entry e of column specification r (1..8: D, B, RR, L1, BR, VN, D:F, B:F) keeps its value
// (KDXR_RDRMOL or KDXR_RDRBAS), and its basis code (0 mole, 1 mass, 2 standard volume): the
// specification's own basis word when it has one entry, else word 24 + e of KDXR_RDREA9.
Real& spec_word(const Shape& sh, Int r, Int e, Int& basis);
// The keyword the column-specification table gives row r under.
const char* spec_keyword(Int r);
// Scales and limits of the packed unknowns.
struct Scales {
  Real F = 1, H = 1, RT = 1, DT = 10, P = 1, RR = 1, BR = 1, MV = 1;
  Real S[10] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // VTF_VTSCAL words 1..9
  Real tmin = 10, tmax = 5000;
  Real ex = 1000, kx = 1.0e6;                    // extent bounds
  int tl = 0, tv = 0;                            // composition transforms (0, 1, 2)
  bool floor_l = false, floor_v = false;         // VTF_VTPRNT words 11, 12 positive
  Real fmax = 0;                                 // largest inlet flow
  Real omax = 0;                                 // largest outlet flow (stream unknowns)
  static Scales read();
};
// Packing (request 2) and unpacking (request 4). Status 1 with the count message on a count
// mismatch; the not-built status when the state lacks a quantity of the walk.
// Packing may complete a missing reflux or boil-up ratio scale in `sc`, which unpacking then uses.
Int VTF_RD3VTX(const Layout& lay, Scales& sc, Values& st, Int nvar, RVec x, RVec xupp, RVec xlow, RVec xstp,
               Int& status);
Int VTF_RD3XTV(const Layout& lay, const Scales& sc, Values& st, Int nvar, RVec x, Int& status);
// How fast unpacking moves item e's physical value at the packed value x (the chain factor of a
// derivative in the unknown).
Real unpack_slope(const Layout& lay, const Scales& sc, const Values& st, const Item& e, Real x);

// The magnitudes the variable records carry: flow, enthalpy, temperature (the reciprocal of the
// packing's temperature factor), pressure, molar volume, the ratio scales, VTF_VTSCAL words 1-9.
struct VrScales {
  Real F = 1, H = 1, T = 1, P = 1, MV = 1, RR = 1, BR = 1;
  Real S[10] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  static VrScales read();
};
// Physical type of a flow in basis b: 11 mole, 10 mass, 12 standard volume (any other basis).
Int VTVRKD(Int basis);
// Variable records (request 11): kind, physical type and scale of every unknown in walk order;
// `realv` (may be null) tells which column specifications are given. Status 1 with the count
// message when a position's records are out of step or the total differs from NVAR.
void VTF_RD3VR1(const Layout& lay, const VrScales& sc, const Real* realv, Int nvar, IVec vrkind, IVec vrtype,
                RVec vrscal, Int& status);

// The column the dispatcher's walking requests serve: its layout, and for packing and unpacking
// its state and scales. A test installs a hand-laid column; without one the dispatcher gathers
// the block's own (gather.h). Null removes it.
struct Column {
  const Layout* lay = nullptr;
  Values* values = nullptr;
  Scales* scales = nullptr;
};
void install_column(Column* c);

// Residuals and Jacobian values of the rate-based system, over the state the last unpacking
// left. The block's are read from its own arrays (residuals/vtrd3res.h). A test may install a
// system whose answer it knows, which then answers both requests.
struct Equations {
  virtual ~Equations() = default;
  // f(1..NEQN) at x(1..NVAR); 0 or a failure status.
  virtual Int residuals(const Layout& lay, Values& st, RVec x, RVec f) = 0;
  // values(1..NNZ) at x, entry k for the k-th pair of the pattern.
  virtual Int jacobian(const Layout& lay, Values& st, RVec x, RVec values) = 0;
};
void install_equations(Equations* e);

}  // namespace kdx::vt

namespace kdx {

// The request dispatcher of the rate-based Newton system, 29 arguments: NVAR, XVAL, XUPP, XLOW,
// XSTP, VARNAM, NEQN, FVAL, EQNNAM, NNZ, IROW, JCOL, IORDER, AJAC, VRKIND, VRTYPE, VRSCAL, INTV,
// REALV, IWORK, RWORK, the print level, a spare word, the iteration count, the scaled error, the
// request code, ISTAT, the run driver's fourth argument, the block ID.
void VTF_RD3SET(Int& nvar, Real* x, Real* up, Real* lo, Real* step, Word* varnam, Int& neqn, Real* f, Word* eqnnam,
                Int& nnz, Int* irow, Int* jcol, Int* iorder, Real* ajac, Int* vrkind, Int* vrtype, Real* vrscal,
                Int* intv, Real* realv, Int* iwork, Real* rwork, Int& iprlev, Int& spare, Int& iter, Real& errtol,
                Int& icflag, Int& istat, Word* arg28, Word* blkid);

}  // namespace kdx

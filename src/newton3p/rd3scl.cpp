// RD3SCL: the grouping the solver uses: five groups of unknowns, the transform weight of each
// flow group, nested lists of groups, the group code of every unknown and every row.
// Inputs: the layout; KDXR_RDR3X2 words 1 to 3 (flow transforms), DU_RDREA4 word 4 (the list
// weight). Outputs: rowcode(1..NEQN), varcode(1..NVAR), tables A to D, KDXR_RDSGRP words 2 to 6;
// DU_RDREA4 words 3 to 5 set to 1. Codes past a list's length are not written. Kept state: none.
#include "engine/du/records.h"
#include "src/newton3p/newton3p.h"
#include "src/records/records.h"

namespace kdx::rd3 {
namespace {

Real weight(Int code) { return code == 0 ? 1.0 : code == 1 ? 2.0 : 1000.0; }

Int var_code(K k) {
  switch (k) {
    case K::CLQ1: case K::TLQ1: return 1;
    case K::CLQ2: case K::TLQ2: return 2;
    case K::CVAP: case K::TVAP: case K::CSLD: return 3;
    case K::TEMP: case K::TEMPV: return 5;
    default: return 0;
  }
}

class Codes : public Sink {
 public:
  Codes(const Layout& lay, IVec rc, IVec vc) : L(lay), rc_(rc), vc_(vc) {}
  void var(const Item& it) override {
    if (++nv_ <= vc_.size()) vc_(nv_) = var_code(it.kind);
  }
  void eqn(const Item& it) override {
    if (++ne_ <= rc_.size()) rc_(ne_) = row_code(it);
  }

 private:
  Int row_code(const Item& it) const {
    const Lists& ls = L.lists();
    switch (it.kind) {
      case K::CMASSBL:
      case K::TLQ1BAL:
      case K::TLQ2BAL:
      case K::TVAPBAL:
      case K::SPECEQ:
      case K::RVF_FWD:
      case K::RVF_BACK: return 1;
      case K::ENERGBL: return 2;
      case K::RDVSPEC: return L.shape().cc == 0 ? 0 : 1;
      case K::L1PROD: return L.code(ls.c1, it.j) == 1 ? 1 : 0;
      case K::L2PROD: return L.code(ls.c2, it.j) == 1 ? 1 : 0;
      case K::VPPROD: return L.code(ls.cv, it.j) == 1 ? 1 : 0;
      case K::LQPROD: return (it.a == 1 && L.code(ls.ct, it.j) == 1) ? 1 : 0;
      case K::DECAN_TEMP: case K::PCONDEQ: return 3;
      case K::PAEQ: return it.b <= 4 ? 1 : 3;
      case K::DSEQ: {
        const Int t = L.code(ls.dstype, it.a);
        return t == 5 ? 3 : (t >= 6 && t <= 8) ? 0 : 1;
      }
      default: return 0;
    }
  }
  const Layout& L;
  IVec rc_, vc_;
  Int nv_ = 0, ne_ = 0;
};

}  // namespace

void RD3SCL(const Layout& lay, IVec rowcode, IVec varcode, IVec a, IVec b, IVec c, RVec d) {
  const Real s = DU_RDREA4.r(4);
  KDXR_RDSGRP.i(2) = 1, KDXR_RDSGRP.i(3) = 1, KDXR_RDSGRP.i(4) = 5, KDXR_RDSGRP.i(5) = 3, KDXR_RDSGRP.i(6) = 9;
  const Int ta[4] = {1, 5, 9, 10};
  const Int tb[10] = {1, 2, 3, 4, 5, 7, 9, 11, 13, 14};
  const Int tc[13] = {1, 2, 3, 4, 0, 1, 0, 2, 0, 3, 0, 4, 5};
  const Real t1 = weight(KDXR_RDR3X2.i(1)), t2 = weight(KDXR_RDR3X2.i(2)), t3 = weight(KDXR_RDR3X2.i(3));
  const Real td[13] = {t1, t2, t3, 1.0, s, t1, s, t2, s, t3, s, 1.0, 1.0};
  for (Int k = 1; k <= 4 && k <= a.size(); ++k) a(k) = ta[k - 1];
  for (Int k = 1; k <= 10 && k <= b.size(); ++k) b(k) = tb[k - 1];
  for (Int k = 1; k <= 13 && k <= c.size(); ++k) c(k) = tc[k - 1];
  for (Int k = 1; k <= 13 && k <= d.size(); ++k) d(k) = td[k - 1];
  Codes codes(lay, rowcode, varcode);
  lay.variables(codes);
  lay.equations(codes);
  for (int w = 3; w <= 5; ++w) DU_RDREA4.r(w) = 1.0;
}

}  // namespace kdx::rd3

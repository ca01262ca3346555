// Packing and unpacking of the stage unknowns of the two-phase Newton system.
#include "src/newton2p/stagepack.h"
#include "src/newton2p/freewater.h"
#include "src/shared/column_state.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/hldvar.h"
#include "src/shared/message.h"
#include "core/format.h"
#include "core/text.h"
#include <string>

namespace kdx::cmb {
namespace {

// The code is read from the record at each call, so packing and unpacking a vector must run under
// the same one: 0 the flow itself, 1 its square root, 2 its logarithm.
Int transform() { return KDXR_RDREA6.i(rdrea6::XFORM); }

// A flow into its unknown under the transform (codes other than 1 and 2: none).
Real to_x(Real f) {
  switch (transform()) {
    // A slightly negative flow packs as 0 here instead of NaN.
    case 1: return std::sqrt(std::max(f, 0.0));
    // A zero flow gives minus infinity and a negative one NaN; put_flow and put_total turn both
    // into the lower bound.
    case 2: return std::log(f);
    default: return f;
  }
}
// An unknown back into a flow (codes other than 0 and 1: logarithm).
Real from_x(Real x) {
  switch (transform()) {
    case 0: return x;
    // The square drops the sign: -3 and 3 both stand for a flow of 9, which is why the square-root
    // bounds are symmetric about zero.
    case 1: return x * x;
    default: return std::exp(x);
  }
}
// A flow written back over an unknown: the square root keeps the sign of the unknown it replaces.
Real back_x(Real f, Real old) {
  const Int t = transform();
  if (t == 0) return f;
  // A floored flow of 4 written over -1.5 becomes -2, so the iterate stays on its branch and
  // from_x still returns 4.
  if (t == 1) return old < 0.0 ? -std::sqrt(f) : std::sqrt(f);
  return std::log(f);
}

// Returns a reference, so the packer reads and the unpacker writes the same word, whichever of the
// three word 9 of KDXR_RDIBAS selects.
Real& rdv_value() {
  const Int b = KDXR_RDIBAS.i(9);
  if (b == 0) return KDXR_KDXRC4(kdxrc4::RDV).r;
  return b == 1 ? KDXR_RDRBAS(9).r : KDXR_RDRBAS(10).r;
}

// Turns the state into the vector in one walk. stage(j) must come before that stage's flows,
// because it floors them and sets the reference sizes their bounds and scales are built from.
struct Packer : Sink {
  const Shape& sh;
  const Lists& ls;
  StageState& st;
  const Vectors& out;
  Real flb;
  // Both run through the whole walk; ext is not reset between stages because the extents lie one
  // after the other over the column.
  Int n = 0, ext = 0;
  Real ml = 0, ul = 0, mv = 0, uv = 0;
  Packer(const Shape& s, const Lists& l, StageState& t, const Vectors& o, Real f)
      : sh(s), ls(l), st(t), out(o), flb(f) {}

  // Positions count from 1, and var must advance n exactly once per item, or every later unknown
  // lands in the wrong place.
  void put(Real x, Real lo, Real hi, Real sc) {
    ++n;
    out.x(n) = x, out.lo(n) = lo, out.hi(n) = hi, out.scale(n) = sc;
  }
  // Either transform replaces the lower bound, so tiny and flb matter only for untransformed
  // flows. With m = 2 and u = 2000, the square root gives bounds of about -44.7 and 44.7 and a
  // scale of 1.
  void put_flow(Real f, Real m, Real u, bool tiny) {
    const Real lo0 = tiny ? 1.0e-30 * m : flb;
    Real lo = lo0, hi = u, sc = 0.5 * m;
    if (transform() == 1) lo = -std::sqrt(u), hi = std::sqrt(u), sc = std::sqrt(0.5 * m);
    if (transform() == 2) lo = std::log(1.0e-30 * m), hi = std::log(u), sc = std::log(0.5 * m);
    Real x = to_x(f);
    // NaN fails every comparison, so it needs its own test before the clamp.
    if (std::isnan(x) || x < lo) x = lo;
    if (x > hi) x = hi;
    put(x, lo, hi, sc);
  }
  void put_total(Real f, Real m, Real u) {
    Real lo = 1.0e-30 * m, hi = u, sc = 0.5 * m;
    if (transform() == 1) lo = -std::sqrt(u), hi = std::sqrt(u), sc = std::sqrt(0.5 * m);
    if (transform() == 2) lo = std::log(lo), hi = std::log(u), sc = std::log(sc);
    // std::min returns its first argument when that is NaN, so the test after it still catches the
    // logarithm of a negative total.
    Real x = std::min(to_x(f), hi);
    if (std::isnan(x) || x < lo) x = lo;
    put(x, lo, hi, sc);
  }

  void stage(Int j) override {
    if (j > sh.nstg) return;
    // Floor of the stage flows; the bounds rest on the floored totals, so that a dry stage still
    // gets an upright box (and no logarithm of zero).
    const Real g = DMS_RGLOB.r(dmsw::FLOOR) * std::max(st.Lt(j) + st.Vt(j), 0.001 * KDXR_KDXRC5.r(kdxrc5::FTOT));
    // Read before g raises the totals. The least value 1.0e-5 gives a dry stage an upper bound of
    // 0.01 and keeps the logarithms finite.
    ml = std::max(1.0e-5, st.Lt(j)), mv = std::max(1.0e-5, st.Vt(j));
    ul = 1000.0 * ml, uv = 1000.0 * mv;
    // The component flows are rebuilt from the stored fractions so that they follow the raised
    // total: with g = 0.02, a fraction of 0.3 gives 0.006.
    if (g > st.Lt(j)) {
      st.Lt(j) = g;
      for (Int i = 1; i <= sh.nc; ++i) st.l(i, j) = st.x(i, j) * g;
    }
    if (g > st.Vt(j)) {
      st.Vt(j) = g;
      for (Int i = 1; i <= sh.nc; ++i) st.v(i, j) = st.y(i, j) * g;
    }
    // Must follow the vapour floor, which refills v from y and would bring a held-out component
    // back.
    for (Int i = 1; i <= sh.nc; ++i)
      if (ls.compcode(i) < 0 && colstate::held_out_of_vapour(ls.complist.size() ? ls.complist(i) : i)) st.v(i, j) = 0.0;
  }

  void var(const Item& it) override {
    const Int j = it.s;
    const bool tiny = UU_RDREA2.i(17) != 0;
    switch (it.kind) {
      case K::CLIQ: put_flow(st.l(it.a, j), ml, ul, tiny); break;
      case K::TLIQ: put_total(st.Lt(j), ml, ul); break;
      case K::FREEW: {
        // The least size of 0.1 keeps the box and scale from collapsing when there is no free
        // water: w = 0 gives an upper bound of 100 and a scale of 1.
        const Real w = free_water_unknown(), m = std::max(w, 0.1);
        put(w, UU_KDXC12.on(2) ? -1000.0 * m : 0.0, 1000.0 * m, 10.0 * m);
        break;
      }
      case K::CVAP: put_flow(st.v(it.a, j), mv, uv, tiny); break;
      case K::TVAP: put_total(st.Vt(j), mv, uv); break;
      case K::CSLD: {
        // A salt's solid may go negative in a solve: the saturation test after it then takes the
        // salt out rather than the bound pinning the solid at zero against its solubility.
        const Real ms = std::max(1.0e-5, st.S(j)), hi = 1000.0 * ms;
        put(std::max(std::min(st.s(it.a, j), hi), -hi), -hi, hi, 0.5 * ms);
        break;
      }
      case K::REXT: {
        const Real f = KDXR_KDXRC5.r(kdxrc5::FTOT);
        put(st.ext(++ext), -1000.0 * f, 1000.0 * f, 20.0 * f);
        break;
      }
      case K::TEMP:
      case K::TEMPV: {
        const Real sct = DU_RDREA4.r(5), tmax = DMS_RGLOB.r(dmsw::TUPPER), tmin = DMS_RGLOB.r(dmsw::TLOWER);
        const Real t = it.kind == K::TEMP ? st.T(j) : st.TV(j);
        // The temperature is clamped before its bounds are formed, so the start lies within the
        // limits. With sct = 1, T = 400 and limits of 250 and 500, the box is 250 to 500, not 200
        // to 600.
        const Real x = sct * std::max(tmin, std::min(tmax, t));
        put(x, std::max(0.5 * x, sct * tmin), std::min(1.5 * x, sct * tmax), DU_RDREA4.r(13) * sct);
        break;
      }
      case K::PRES: {
        const Real sp = DU_RDREA4.r(15), x = st.P(j) / sp;
        // The lower bound is a hundredth of the pressure held between 1 and 100, then scaled: P =
        // 5000 gives 50, P = 101325 gives 100.
        put(x, std::max(1.0, std::min(0.01 * st.P(j), 100.0)) / sp, 1000.0 * std::fabs(x), 0.1 * x);
        break;
      }
      case K::LSDR:
      case K::VSDR: {
        const Real x = it.kind == K::LSDR ? st.fL(j) : st.fV(j);
        // The bounds are multiples of the factor itself, so they are in order only for a positive
        // one. A factor of 2 gets 0.002 to 2000 in stream mode, otherwise 0.2 to 20.
        if (sh.eo)
          put(x, 0.001 * x, 1000.0 * x, 0.1 * x);
        else
          put(x, 0.1 * x, 10.0 * x, 0.1 * x);
        break;
      }
      case K::EFF: {
        const Real x = st.E(it.a, j);
        put(x, 0.001 * x, 1000.0 * x, 0.1 * x);
        break;
      }
      case K::FFAC: {
        const Real x = st.ffac(it.a);
        put(x, 0.001 * x, 1000.0 * x, 0.1 * x);
        break;
      }
      case K::RDV: put(rdv_value(), 0.0, 1.0, 0.1); break;
      default: ++n; break;  // not a stage unknown: its position is kept
    }
  }
};

// Flooring a phase needs all its flows at once, so var only collects a stage's items and the next
// stage call finishes them. The last stage is therefore written only if the walk announces one
// more stage after it.
struct Unpacker : Sink {
  const Shape& sh;
  const Lists& ls;
  StageState& st;
  RVec x;
  Int n = 0, ext = 0, cur = 0;
  std::vector<std::pair<Item, Int>> items;  // the current stage's unknowns and positions
  Unpacker(const Shape& s, const Lists& l, StageState& t, RVec v) : sh(s), ls(l), st(t), x(v) {}

  void var(const Item& it) override {
    // Every item is counted, even one that is not kept, so that positions match the packer's.
    ++n;
    if (cur >= 1 && it.s == cur) items.push_back({it, n});
  }
  void stage(Int j) override {
    if (cur >= 1) finish(cur);
    items.clear();
    // Zero means that no stage is being collected; a number past NSTG ends the last one this way.
    cur = j <= sh.nstg ? j : 0;
  }

  // One phase's component flows, sums, fractions and floor.
  void phase(Int j, K comp, K total, RMat f, RMat frac, RVec sum, RVec tot, Real floor) {
    std::vector<Int> at;
    for (const auto& [it, p] : items)
      if (it.kind == comp) f(it.a, j) = from_x(x(p)), at.push_back(p);
    // The sum takes in all components: one without an unknown counts with the flow already in the
    // state.
    Real s = 0.0;
    for (Int i = 1; i <= sh.nc; ++i) s += f(i, j);
    // A vanished phase keeps its former fractions, which the floor below then uses to rebuild its
    // flows.
    if (std::fabs(s) > 1.0e-35)
      for (Int i = 1; i <= sh.nc; ++i) frac(i, j) = f(i, j) / s;
    // With a floor of 0.01, a fraction of 0.25 gives a flow of 0.0025. The vector is corrected
    // along with the state so that the two stay the same point.
    if (!sh.eo && floor > s) {
      s = floor;
      for (Int i = 1; i <= sh.nc; ++i) f(i, j) = floor * frac(i, j);
      Int k = 0;
      for (const auto& [it, p] : items)
        if (it.kind == comp) x(p) = back_x(f(it.a, j), x(p)), ++k;
    }
    sum(j) = s;
    // Stands when the stage has no total unknown; otherwise the loop below replaces it, while sum
    // keeps the components' own sum.
    tot(j) = s;
    for (const auto& [it, p] : items)
      if (it.kind == total) {
        Real t = from_x(x(p));
        if (!sh.eo && floor > t) t = floor, x(p) = back_x(floor, x(p));
        tot(j) = t;
      }
  }

  void finish(Int j) {
    const Int ns = sh.nstg;
    Real fll = KDXR_KDXRC5.r(kdxrc5::LFLOOR), flv = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
    // The last stage's liquid and the first stage's vapour can take floors of their own in place
    // of the column's.
    if (j == ns && KDXR_KDXRC8.on(kdxrc8::ZEROB)) fll = KDXR_RDLMNT.r(1);
    if (j == 1 && KDXR_RDREA6.i(rdrea6::KTOP) != 1) flv = DU_RDREA4.r(10);
    phase(j, K::CLIQ, K::TLIQ, st.l, st.x, st.Ls, st.Lt, fll);
    phase(j, K::CVAP, K::TVAP, st.v, st.y, st.Vs, st.Vt, flv);
    const Real sct = DU_RDREA4.r(5), sts = DU_RDREA4.r(13);
    // Cleared first because the solids' total is added up item by item below.
    if (sh.nsolid >= 1) st.S(j) = 0.0;
    for (auto& [it, p] : items) {
      switch (it.kind) {
        case K::FREEW:
          set_free_water(x(p));
          break;
        case K::CSLD:
          st.s(it.a, j) = x(p);
          st.S(j) += x(p);
          break;
        // Extents carry no index of their own, so this relies on the walk giving them in the order
        // they were packed.
        case K::REXT: st.ext(++ext) = x(p); break;
        case K::TEMP:
        case K::TEMPV: {
          Real& t = it.kind == K::TEMP ? st.T(j) : st.TV(j);
          if (sh.eo) {
            t = x(p) / sct;
            break;
          }
          // The step is measured from the temperature still in the state. With sct = 1 and sts =
          // 10, a stored 350 and an unknown of 380 give 360, which is also written back to the
          // vector.
          Real d = x(p) - sct * t;
          if (std::fabs(d) > sct * sts) d = std::copysign(sct * sts, d);
          t += d / sct;
          x(p) = sct * t;
          break;
        }
        case K::PRES: st.P(j) = DU_RDREA4.r(15) * x(p); break;
        case K::LSDR: {
          st.fL(j) = x(p);
          if (sh.eo) break;
          // Without a side draw the factor is not free, so whatever the solver put there is reset
          // to 1 in both state and vector.
          if ((j != 1 && ls.lsd(j) == 0) || (j == 1 && sh.ktop == 1)) st.fL(j) = 1.0, x(p) = 1.0;
          if (j == 1 && sh.ktop == 0 && KDXR_RDREA9.i(3) == 1) {
            const Int b = KDXR_RDIBAS.i(10);
            const Real rr = b == 0 ? KDXR_KDXRC4.r(kdxrc4::RR) : b == 1 ? KDXR_RDRBAS.r(11) : KDXR_RDRBAS.r(12);
            // The first stage's factor follows from the reflux ratio, not from the unknown: a
            // ratio of 4 gives 1.25.
            st.fL(j) = x(p) = 1.0 + 1.0 / rr;
          }
          break;
        }
        case K::VSDR:
          st.fV(j) = x(p);
          if (!sh.eo && ls.vsd(j) == 0) st.fV(j) = 1.0, x(p) = 1.0;
          break;
        case K::EFF: st.E(it.a, j) = x(p); break;
        case K::FFAC: st.ffac(it.a) = x(p); break;
        case K::RDV: rdv_value() = x(p); break;
        default: break;
      }
    }
  }
};

}  // namespace

// List lengths come from the shape, with a negative stage count taken as zero. The effstage and
// effcomp lists are located through intv, not through the caller's pointers.
Lists unknown_lists(const Shape& sh, const ListArgs& a, IVec intv, RVec realv) {
  Lists ls;
  const Int ns = std::max(sh.nstg, Int(0)), nf = sh.nfeed, nd = sh.ndspec, ncs = sh.ncomp * ns;
  ls.rxset = view(a.rxset, ns);
  ls.size_reactions(ns, sh.nc, a.rxcnt, a.rxfirst, nullptr, nullptr, nullptr, nullptr, nullptr);
  ls.compcode = view(a.compcode, std::max(sh.nc, sh.nctot)), ls.complist = view(a.complist, sh.nc);
  ls.duty = view(a.duty, ns), ls.lsd = view(a.lsd, ns), ls.vsd = view(a.vsd, ns), ls.hbal = view(a.hbal, ns);
  ls.ffcount = view(a.ffcount, ns), ls.ffcode = view(a.ffcode, nf);
  ls.fs1 = view(a.fs1, nf), ls.fs2 = view(a.fs2, nf), ls.fflash = view(a.fflash, nf);
  ls.fshort = a.fshort ? ivec(a.fshort, nf) : IVec();
  ls.effcount = view(a.effcount, ns), ls.effflag = view(a.effflag, ncs);
  ls.effstage = in_list(intv, 53, ncs), ls.effcomp = in_list(intv, 54, ncs);
  ls.dstype = view(a.dstype, nd), ls.dsvar = view(a.dsvar, nd), ls.dsact = view(a.dsact, nd);
  ls.hycode = view(a.hycode, ns), ls.hycount = view(a.hycount, ns), ls.hyflag = view(a.hyflag, ns);
  ls.hyreal = view(a.hyreal, ns);
  // Without a caller's list, the section ends are taken from the work record.
  ls.pend = a.pend ? view(a.pend, sh.nsec) : work_list(KDXR_RDWRK2.i(rdwrk2::PSEC_END), sh.nsec);
  ls.intv = intv, ls.realv = realv;
  return ls;
}

// Each stage with a positive reaction set r adds words 1 and 2 of that set's seven-word record: r
// = 2 reads words 8 and 9. An empty rxset gives zero.
Int extent_count(const Lists& ls, Int nstg) {
  Int n = 0;
  for (Int j = 1; j <= nstg && ls.rxset.size() > 0; ++j)
    if (const Int r = ls.rxset(j); r > 0) n += ls.rxcnt(7 * (r - 1) + 1) + ls.rxcnt(7 * (r - 1) + 2);
  return n;
}

Int unknown_count(const Layout& lay, IVec intv, RVec realv) {
  struct Count : Sink {
    Int n = 0;
    void var(const Item&) override { ++n; }
  } c;
  lay.variables(c);
  Int first = 0;
  // HLDDIM receives the walk's count by name and adds the hold-ups to it, so c.n must be read
  // after this call.
  HLDDIM(c.n, first, intv, nullptr, nullptr, nullptr, nullptr, realv);
  return c.n;
}

// Status is left untouched when the counts agree. On false the caller must not pack or unpack,
// since the positions would not fit the vector.
bool counts_agree(std::string_view routine, const Layout& lay, IVec intv, RVec realv, Int& status) {
  const Int nvar = KDXR_RDEXT1.i(3), n = unknown_count(lay, intv, realv);
  if (n == nvar) return true;
  status = 1;
  message(name8(routine), 2, 1, UU_KDXRC1.i(uurc1::LEVEL),
          {"      KOLDRAX dimensions mismatch", "         CMBDIM:   NVAR =" + fmt::I(nvar, 6),
           "         " + std::string(routine) + ":   NVAR =" + fmt::I(n, 6)});
  return false;
}

Int pack_stages(const Layout& lay, const Shape& sh, const Lists& ls, StageState& st, const Vectors& out, Real flb) {
  Packer p(sh, ls, st, out, flb);
  lay.variables(p);
  return p.n;
}

Int unpack_stages(const Layout& lay, const Shape& sh, const Lists& ls, StageState& st, RVec x) {
  Unpacker u(sh, ls, st, x);
  // Each stage is written back during the walk itself, and nothing is flushed after it.
  lay.variables(u);
  return u.n;
}

}  // namespace kdx::cmb

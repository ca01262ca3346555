// The rates of one position's rate-controlled reactions at a state, through VTRXRT over the
// reaction data the chemistry set-up keeps (KDXR_RDREAC words 14-19, 20-25; KDXR_RDWRK2 word 53).
#include "src/ratebased/residuals/kinetics.h"

#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/ratebased/residuals/vtspec.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::vt {

namespace {

// Gives the address of element k, counted from 1, of the array whose own offset is also counted
// from 1, hence the minus 2: offset 5 and k = 3 land on iw[6]. An offset below 1 or an absent work
// area gives null, so the result doubles as the test that an array is set up. k itself is not
// checked.
const Int* iat(const Int* iw, Int off, Int k) { return off >= 1 && iw ? iw + off + k - 2 : nullptr; }
Real* rat(Real* rw, Int off, Int k) { return off >= 1 && rw ? rw + off + k - 2 : nullptr; }

// Liquid bases that read activity coefficients, and bases of either phase that read a molar volume.
bool activity_basis(Int b) { return b == 0 || b == 1; }
bool volume_basis(Int b) { return b == 4 || b == 6 || b == 14 || b == 16; }

}  // namespace

// Turns the offset records into plain pointers, computes only the properties the reaction bases
// read, then makes one VTRXRT call. The state is copied into locals because the called routines
// take non-const arguments, so s is left as given.
KineticRates position_kinetics(const Int* iwork, Real* rwork, const Int* comps, Int nc, Int kn0, Int nv, Int nl,
                               const KineticState& s, bool deriv) {
  KineticRates k;
  k.nr = nv + nl, k.nv = nv, k.nc = nc;
  const Int nr = k.nr;
  // At least one element is kept even without reactions. The zeros matter: both early returns
  // below hand them back as the result.
  k.r.assign(size_t(std::max<Int>(nr, 1)), 0.0);
  k.gv.assign(size_t(nc), 0.0), k.gl = k.gv;
  // Stored by column with nr rows, the layout KineticRates::d reads. With nr = 2 and nc = 3 there
  // are 12 values, and d(2, 4), the temperature slope of reaction 2, is element 7.
  k.dm.assign(size_t(std::max<Int>(nr, 1) * (nc + 3)), 0.0);
  if (nr < 1) return k;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int* types = iat(iwork, KDXR_RDREAC.i(rdreac::RX_TYPE), kn0);
  // This test must come before the row pointers below, which are used without another null check.
  // On failure, located = false is what tells the zero rates from real ones.
  if (!types || !rat(rwork, KDXR_RDREAC.i(rdreac::STOICH), 1) || !rat(rwork, KDXR_RDREAC.i(rdreac::RATE_K0), 1) ||
      !rat(rwork, KDXR_RDREAC.i(rdreac::RATE_NEXP), 1) || !rat(rwork, KDXR_RDREAC.i(rdreac::RATE_EACT), 1) ||
      !rat(rwork, KDXR_RDREAC.i(rdreac::RATE_EXP), 1)) {
    k.located = false;
    return k;
  }
  // Set numbers count from 1, and 0 means the position has no reaction set. In that case rxptr
  // stays 0 too, since IPTR is indexed by set.
  const Int set =
      iwork && KDXR_RDREAC.i(rdreac::STAGE_SET) >= 1 ? *iat(iwork, KDXR_RDREAC.i(rdreac::STAGE_SET), s.j) : 0;
  Int rxptr = set >= 1 && KDXR_RDREAC.i(rdreac::IPTR) >= 1 ? *iat(iwork, KDXR_RDREAC.i(rdreac::IPTR), set) : 0;
  std::vector<Int> basis(types, types + nr);
  // The missing marker stands for each reaction unless TRX is located, and then the whole slice
  // from row kn0 replaces it.
  std::vector<Real> t0(size_t(nr), miss);
  if (const Real* p = rat(rwork, KDXR_RDWRK2.i(rdwrk2::TRX), kn0)) t0.assign(p, p + nr);
  // Stoichiometry holds nc values per reaction, so row kn0 starts at (kn0 - 1) * nc + 1: element 9
  // for kn0 = 3 and nc = 4. The exponents at RATE_EXP follow the same rule, while k0, nexp and
  // eact have one value per reaction.
  Real* nu = rat(rwork, KDXR_RDREAC.i(rdreac::STOICH), (kn0 - 1) * nc + 1);
  Real* k0 = rat(rwork, KDXR_RDREAC.i(rdreac::RATE_K0), kn0);
  Real* nexp = rat(rwork, KDXR_RDREAC.i(rdreac::RATE_NEXP), kn0);
  Real* eact = rat(rwork, KDXR_RDREAC.i(rdreac::RATE_EACT), kn0);
  Real* aexp = rat(rwork, KDXR_RDREAC.i(rdreac::RATE_EXP), (kn0 - 1) * nc + 1);
  Int kbv = KDXR_RDREAC.i(rdreac::HBASV) >= 1 ? *iat(iwork, KDXR_RDREAC.i(rdreac::HBASV), s.j) : 0;
  Int kbl = KDXR_RDREAC.i(rdreac::HBASL) >= 1 ? *iat(iwork, KDXR_RDREAC.i(rdreac::HBASL), s.j) : 0;
  // The molar volumes and activity coefficients only where a reaction's basis reads them.
  bool vol = false, act = false;
  // Vapour reactions come first, so r > nv restricts the activity test to liquid ones. A molar
  // volume is wanted for either phase.
  for (Int r = 1; r <= nr; ++r) vol = vol || volume_basis(basis[size_t(r - 1)]),
                                act = act || (r > nv && activity_basis(basis[size_t(r - 1)]));
  const size_t n2 = size_t(nc + 2);
  // These neutral values, unit volumes and activity coefficients with zero slopes, go to VTRXRT
  // unchanged when the property calls below are skipped.
  std::vector<Real> dvv(n2, 0.0), dvl(n2, 0.0), gam(size_t(nc), 1.0), dgam(size_t(nc) * n2, 0.0);
  Real vv = 1.0, vl = 1.0, rel = 1e-6;
  // Option 3 asks for values and derivatives, 1 for values alone. The pressure derivative needs
  // both deriv and s.pdir; logical arguments use -1 for true.
  Int kopt = deriv ? 3 : 1, ldp = deriv && s.pdir ? -1 : 0, ncf = nc, stage = s.stage;
  std::vector<Int> ids(comps, comps + nc), pos(static_cast<size_t>(nc));
  for (Int i = 1; i <= nc; ++i) pos[size_t(i - 1)] = i;
  Real tl = s.tl, tv = s.tv, p = s.p;
  if (vol) {
    Int liq = 2, vap = 1, n = nc;
    VTVOLM(kopt, liq, ldp, s.kopset, tl, p, ncf, nullptr, const_cast<Real*>(s.x), vl, dvl.data(), n, ids.data(),
           pos.data(), stage, nullptr, nullptr, rel);
    VTVOLM(kopt, vap, ldp, s.kopset, tv, p, ncf, nullptr, const_cast<Real*>(s.y), vv, dvv.data(), n, ids.data(),
           pos.data(), stage, nullptr, nullptr, rel);
  }
  if (act) {
    Int llogd = 0, lgam = -1, kgam[2] = {0, 0};
    std::vector<Int> skip(size_t(nc), 0);
    std::vector<Real> phi(static_cast<size_t>(nc)), dphi(static_cast<size_t>(nc) * n2), phiw(static_cast<size_t>(nc)),
        lngam(static_cast<size_t>(nc)),
        wrk(4 * size_t(nc) * n2 + 64);
    // Only gam and dgam are carried on to the rates. The fugacity results go to local arrays and
    // are dropped.
    VTFUGL(kopt, llogd, ldp, stage, ncf, tl, p, const_cast<Real*>(s.x), const_cast<Real*>(s.y), ids.data(),
           s.kopset, skip.data(), phi.data(), dphi.data(), nullptr, lgam, kgam, gam.data(), dgam.data(), phiw.data(),
           nullptr, lngam.data(), wrk.data(), rel);
  }
  std::vector<Real> x(s.x, s.x + nc), y(s.y, s.y + nc), u(static_cast<size_t>(nc)), work(static_cast<size_t>(nc) * 2 + 8, 0.0);
  std::vector<Int> kphsw(size_t(nc), 0);
  if (const Int* c = iat(iwork, KDXR_RDREAC.i(rdreac::COMP_PHASE), 1)) kphsw.assign(c, c + nc);
  // The residence times stay at the missing marker so that the hold-ups from s are used; another
  // value would make the built-in kinetics replace them with flow times time.
  Real hv = s.hv, hl = s.hl, tauv = miss, taul = miss, fv = s.vflow, fl = s.lflow, eps = 1e-6;
  Int nvv = nv, nll = nl, nrr = nr, ncc = nc, lvap = nv > 0 ? -1 : 0, lliq = nl > 0 ? -1 : 0;
  Int lpdir = s.pdir ? -1 : 0, ld = nr, mode = deriv ? 3 : 1, zero = 0, igen = 1, irate = 1, base = 0;
  std::vector<Int> list(static_cast<size_t>(nr));
  for (Int r = 1; r <= nr; ++r) list[size_t(r - 1)] = r;
  // VTRXRT gets the position number s.j, whereas the property calls above get s.stage. The two are
  // separate fields and must not be swapped.
  Int stg = s.j;
  VTRXRT(stg, ncc, nrr, nvv, nll, tl, tv, p, fv, fl, x.data(), y.data(), ids.data(), nullptr, basis.data(), nu, k0,
         nexp, eact, aexp, kbv, hv, tauv, kbl, hl, taul, vv, dvv.data(), vl, dvl.data(), rxptr, lvap, lliq, lpdir,
         k.r.data(), k.gv.data(), u.data(), work.data(), ld, k.dm.data(), work.data(), zero, nullptr, zero, nullptr,
         zero, nullptr, zero, nullptr, eps, t0.data(), kphsw.data(), mode, gam.data(), dgam.data(), igen, irate,
         nullptr, base, list.data(), nullptr, nullptr);
  k.gl = u;
  // The user path returns only the total generation: split it by the reactions' phases.
  if (!KDXR_RDPWLW.on(1) && nu) {
    // Cleared first because the loop accumulates. With nv = 1, a rate of 2 for reaction 1 and a
    // coefficient of -1 add -2 to gv; reaction 2 would add to gl.
    std::fill(k.gv.begin(), k.gv.end(), 0.0), std::fill(k.gl.begin(), k.gl.end(), 0.0);
    for (Int r = 1; r <= nr; ++r)
      for (Int i = 1; i <= nc; ++i) (r <= nv ? k.gv : k.gl)[size_t(i - 1)] += nu[(r - 1) * nc + i - 1] * k.r[size_t(r - 1)];
  }
  return k;
}

bool position_equilibrium_constants(const Int* iwork, Real* rwork, const Int* comps, Int nc, Int j, Real tl, Real tv,
                                    bool slopes, std::vector<Real>& lnk, std::vector<Real>& dlnk) {
  Int* tab1 = const_cast<Int*>(iat(iwork, KDXR_RDREAC.i(rdreac::SET_COUNTS), 1));
  Int* tab2 = const_cast<Int*>(iat(iwork, KDXR_RDREAC.i(rdreac::SET_FIRST), 1));
  Int* sets = const_cast<Int*>(iat(iwork, KDXR_RDREAC.i(rdreac::STAGE_SET), 1));
  Int* phase = const_cast<Int*>(iat(iwork, KDXR_RDREAC.i(rdreac::RX_TYPE), 1));
  Real* stoich = rat(rwork, KDXR_RDREAC.i(rdreac::STOICH), 1);
  Real* link = rat(rwork, KDXR_RDREAC.i(rdreac::KEQ_COEF), 1);
  if (!tab1 || !tab2 || !sets || !phase || !stoich || !link) return false;
  // Both tables hold seven integers per set, so set 3 starts at index 14. Its first entries give
  // the number of reactions of the first kind and the row where they begin.
  const Int set = sets[j - 1], nq = set >= 1 ? tab1[7 * (set - 1)] : 0, first = set >= 1 ? tab2[7 * (set - 1)] : 1;
  // With no reactions the vectors still hold one zero and the result is true, so their size is not
  // a reaction count.
  lnk.assign(size_t(std::max<Int>(nq, 1)), 0.0), dlnk = lnk;
  if (nq < 1) return true;
  // The tables the property stub reads beside the reaction's own data: the component list (twice
  // its length), per-reaction words and stage records of zeros, the message level.
  std::vector<Int> count(8, 0), list(size_t(2 * nc), 0), recs(size_t(6 * j), 0), salts(1, 0);
  count[0] = nc;
  for (Int i = 0; i < nc; ++i) list[size_t(i)] = list[size_t(nc + i)] = comps[i];
  std::vector<Real> words(size_t(first + nq), 0.0), scratch(size_t(4 * nc + 64), 0.0);
  Int stage = j, level = UU_KDXRC1.i(uurc1::LEVEL), nosalt = 0, mode = slopes ? 3 : 1;
  // VTCHMK shifts the temperatures while it differences for slopes, so it works on copies. Its
  // step factor of 100 makes this 1e-4.
  Real pert = 1e-6, t_l = tl, t_v = tv;
  VTCHMK(stage, nullptr, count.data(), nullptr, nullptr, nullptr, nullptr, tab1, tab2, sets, phase, salts.data(),
         nullptr, lnk.data(), dlnk.data(), link, stoich, recs.data(), t_l, t_v, words.data(), list.data(),
         scratch.data(), &level, nullptr, nosalt, pert, mode);
  return true;
}

}  // namespace kdx::vt

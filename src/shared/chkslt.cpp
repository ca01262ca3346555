// Salt formation check: after an electrolyte column has converged, tell the user on which
// stages the liquid could precipitate a salt, by solubility index or by flashing the liquid.
#include "src/shared/chkslt.h"

#include <cmath>
#include <cstring>

#include "engine/chemrec/chemrec.h"
#include "engine/ppstub/records.h"
#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/flash/entries.h"
#include "engine/props/ppbase.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "core/text.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"

namespace kdx {

namespace {}

std::string salt_name(Int component) {
  const Int off = DMS_IPOFF4.i(2);
  if (off <= 0 || component < 1) return std::string(8, ' ');
  // A name takes two words, so component 1 starts at off + 1 and component 3 at off + 5.
  return unpack_words(&plex(off + 2 * component - 1), 2);
}

// With nu = {1, 1}, x = {0.1, 0.1}, zero lngamma and lnk = ln 0.01, the sum and lnk are both
// -4.605, so the index is exp(0) = 1. Entries with x = 0 are left out because their logarithm is
// not finite. All three vectors must share one component order and length.
Real solubility_index(const std::vector<Real>& nu, const std::vector<Real>& x, const std::vector<Real>& lngamma,
                      Real lnk, Real explimit) {
  const Real f0 = DMS_RGLOB.r(dmsw::FLOOR);
  Real s = 0.0;
  for (size_t j = 0; j < nu.size(); ++j)
    if (std::fabs(nu[j]) > f0 && x[j] > 0.0) s += nu[j] * (std::log(x[j]) + lngamma[j]);
  if (s == 0.0) return 0.0;
  const Real e = s - lnk;
  return e > explimit ? 1.0e20 : std::exp(e);
}

// Handles and offsets come in pairs: the offset addresses the list and the handle frees it. If one
// handle is still zero, the capacity drops to zero, so remember() stores nothing and finish()
// reports nothing.
SaltRecords::SaltRecords(Int mode, Real satlim, Int level, Int capacity)
    : mode_(mode), satlim_(satlim), level_(level), cap_(capacity > 0 ? capacity : 1) {
  DMS_ALLOCI(&cap_, &hstage_, &ostage_);
  DMS_ALLOCI(&cap_, &hsalt_, &osalt_);
  DMS_ALLOCR(&cap_, &hvalue_, &ovalue_);
  if (hstage_ == 0 || hsalt_ == 0 || hvalue_ == 0) cap_ = 0;
}

// Frees just the lists that were obtained. Copying is deleted in the class, so no handle is
// released twice.
SaltRecords::~SaltRecords() {
  for (Int* h : {&hstage_, &hsalt_, &hvalue_})
    if (*h != 0) DMS_ATFREE(h);
}

void SaltRecords::remember(Int stage, Int salt, Real v) {
  // A record beyond the lists' capacity is dropped rather than written past them.
  if (n_ >= cap_) return;
  plex(ostage_ + n_).i = stage;
  plex(osalt_ + n_).i = salt;
  plex(ovalue_ + n_).r = v;
  ++n_;
}

// The worst case follows every index, even one below the limit, while a record needs w at or above
// satlim_. As worst_ starts at -1, the first index of 0 or more is taken, and a tie keeps the
// earlier stage. Level 6 prints the recorded indices, level 7 and up all of them.
void SaltRecords::index(Int stage, Int salt, Real w) {
  if (w > worst_) {
    worst_ = w;
    wstage_ = stage;
    wsalt_ = salt;
  }
  if (w >= satlim_) remember(stage, salt, w);
  if ((level_ >= 6 && w >= satlim_) || level_ >= 7)
    history(std::string(kIndent) + "CHK_SOLINDEX: STAGE=" + fmt::I(stage, 4) + " SALT=" + salt_name(salt) +
            " SOLINDEX=" + fmt::G(w, 15, 6));
}

// Unlike index(), this has no saturation limit: any positive amount is a record, and zero or
// negative amounts do not touch the worst case.
void SaltRecords::amount(Int stage, Int salt, Real a) {
  if (a <= 0.0) return;
  remember(stage, salt, a);
  if (a > worst_) {
    worst_ = a;
    wstage_ = stage;
    wsalt_ = salt;
  }
}

// The decision rests on the record count and not on worst_, which index() also sets for salts
// below the limit. Call it after the last stage, since the message names the worst salt over the
// whole column.
bool SaltRecords::finish() {
  if (n_ == 0) return false;
  const std::string name = "\"" + salt_name(wsalt_) + "\"";
  const std::string stage = "\"" + fmt::I(wstage_, 3) + "\"";
  std::vector<std::string> lines{std::string(kIndent) + "SALTS MAY FORM ON SOME STAGES"};
  if (mode_ == 3) {
    lines.push_back(kIndent + name + " HAS THE LARGEST EXTENT (" + fmt::G(worst_, 15, 6) + " MOL/MOL LIQ)");
    lines.push_back(std::string(kIndent) + "ON STAGE " + stage + ".");
  } else {
    lines.push_back(kIndent + name + " HAS THE HIGHEST SOLUBILITY INDEX (" + fmt::G(worst_, 15, 6) + ")");
    lines.push_back(std::string(kIndent) + "ON STAGE " + stage + " EXCEEDING THE SATURATION LIMIT (" +
                    fmt::G(satlim_, 15, 6) + ")");
  }
  // The single records are listed in the history only when message() returns true. The result is
  // true either way.
  if (message(name8("CHKSLT"), 3, 1, level_, lines)) {
    for (Int k = 0; k < n_; ++k) {
      std::string l = std::string(kIndent) + "STAGE: " + fmt::I(plex(ostage_ + k).i, 4) +
                      " SALT: " + salt_name(plex(osalt_ + k).i);
      const Real v = plex(ovalue_ + k).r;
      l += mode_ == 3 ? " EXTENT (MOL/MOL LIQ) = " + fmt::G(v, 15, 6) : " SOLINDEX = " + fmt::G(v, 15, 6);
      history(l);
    }
  }
  return true;
}

namespace {

// What the chemistry of a run of stages gives the check.
struct Chemistry {
  Int id = 0;
  Int nsalt = 0;
  std::vector<Int> comps;    // component of each salt
  std::vector<Real> coefs;   // NCOMP coefficients per salt
  Int ksalt = 0, sdata = 0;  // listed salts (count, then components) and their (real, option) pairs
  Real default_real = 0.0;
};

// The reset comes first so that nothing of the previous chemistry survives an early return.
// Components and coefficients are copied into the vectors, while ksalt and sdata remain offsets
// into the data store that ln_k reads later.
void fetch(Chemistry& c, Int id) {
  c = Chemistry{};
  c.id = id;
  Int a2 = 0, a3 = 0, nreac = 0, lcomp = 0, lcoef = 0, basis = 0;
  FLSH_CHMINF(&id, &a2, &a3, &nreac, &lcomp, &lcoef, &c.nsalt);
  FLSH_CHMINF_KSALT(&id, &c.ksalt);
  FLSH_CHMINF_SALT_DATA(&id, &c.sdata);
  FLSH_CHMINF_PARAM(&id, &basis, &c.default_real);
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  // Without its component or coefficient list a salt cannot be evaluated, so the count is zeroed
  // and CHKSLT passes over the stages of this chemistry.
  if (c.nsalt <= 0 || lcomp <= 0 || lcoef <= 0) {
    c.nsalt = 0;
    return;
  }
  for (Int i = 0; i < c.nsalt; ++i) c.comps.push_back(plex(lcomp + i).i);
  for (Int k = 0; k < c.nsalt * ncomp; ++k) c.coefs.push_back(plex(lcoef + k).r);
}

// ln K of salt i at temperature t: from its own entry in the salt data when listed, else from
// the chemistry's default.
Real ln_k(const Chemistry& c, Int i, const Int* opt, Real t) {
  Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  // Coefficients lie salt after salt: with 5 components, salt index 2 starts at element 10.
  const Real* nu = &c.coefs[static_cast<size_t>(i * ncomp)];
  Real value = c.default_real, lnk = 0.0;
  Int option = 0;
  if (c.ksalt > 0 && c.sdata > 0) {
    Int count = plex(c.ksalt).i, one = 1;
    Int at = PPUTL_KIVEC(&c.comps[static_cast<size_t>(i)], &plex(c.ksalt + 1).i, &one, &count);
    if (at > 0) {
      // The position found counts from 1 and each salt has two words, so the third listed salt has
      // its real at sdata + 4 and its option at sdata + 5.
      const Real r = plex(c.sdata + 2 * (at - 1)).r;
      const Int o = plex(c.sdata + 2 * (at - 1) + 1).i;
      // A listed salt whose real is not given gets 0, not the chemistry's default, which serves
      // unlisted salts only.
      value = dms::given(r) ? r : 0.0;
      option = dms::given(o) ? o : 0;
    }
  }
  // One salt reaction, its constant value as its data; no link columns.
  Int one = 1, zero = 0, level = 0, mode = 2;
  Real pref = 101325.0, scratch[100] = {}, zeros[1] = {0.0};
  PPSTUB_KRXN2(&t, &one, &zero, &one, nu, &value, &option, &ncomp, nullptr, nullptr, nullptr, nullptr, nullptr, opt,
               nullptr, &level, &one, nullptr, &lnk, &pref, scratch, zeros, &mode);
  return lnk;
}

// The order matters: the fugacity coefficients must be logs before FLSH_ZGAMMA fills lng from
// them, and lng serves every salt of the stage. The salts differ only in their coefficients and ln
// K.
void by_index(const Chemistry& c, Int stage, Real t, Real p, const Real* x, const Real* x2, const Int* idx, Int nc,
              const Int* opt, Int proplevel, SaltRecords& rec) {
  std::vector<Real> lnphi(static_cast<size_t>(nc), 0.0), dphi(static_cast<size_t>(nc), 0.0),
      lng(static_cast<size_t>(nc), 0.0);
  Int code = 1, st = 0;
  PPMON_FUGLY(&t, &p, x, x2, &nc, idx, opt, &proplevel, &code, lnphi.data(), dphi.data(), &st);
  // The property monitor gives the coefficients themselves; the activity routine takes their logs.
  for (Real& v : lnphi) v = v > 0.0 ? std::log(v) : 0.0;
  FLSH_ZGAMMA(&t, &p, &nc, idx, x, opt, lnphi.data(), lng.data(), &st);
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const Real f0 = DMS_RGLOB.r(dmsw::FLOOR);
  // The fallback of 700 stays below the exponent of about 709.8 at which a double overflows.
  const Real explimit = PPBASE_XFLSHZ.r(7) > 0.0 ? PPBASE_XFLSHZ.r(7) : 700.0;
  for (Int i = 0; i < c.nsalt; ++i) {
    // The salt's row over the column's components; a species off the column list skips it.
    std::vector<Real> nu(static_cast<size_t>(nc), 0.0), xs(x, x + nc);
    bool off_list = false;
    for (Int j = 1; j <= ncomp && !off_list; ++j) {
      const Real cij = c.coefs[static_cast<size_t>(i * ncomp + j - 1)];
      if (std::fabs(cij) <= f0) continue;
      // Coefficients are by simulation component, x and lng by column position. If component 7 is
      // third in idx, its coefficient goes to nu[2].
      Int one = 1, at = PPUTL_KIVEC(&j, idx, &one, &nc);
      if (at == 0) off_list = true;
      else nu[static_cast<size_t>(at - 1)] = cij;
    }
    if (off_list) continue;
    const Real w = solubility_index(nu, xs, lng, ln_k(c, i, opt, t), explimit);
    // Zero means that no sum was formed, for example when none of the salt's species is present,
    // so it must not count as a worst case.
    if (w == 0.0) continue;
    rec.index(stage, c.comps[static_cast<size_t>(i)], w);
  }
}

// The work vector is indexed by simulation component, with temperature and pressure behind the
// amounts: for 5 components they are vec[6] and vec[7]. Amounts are read back from the same vector
// after the flash, so the stage's own x is not changed.
void by_flash(const Chemistry& c, Int stage, Real t, Real p, const Real* x, const Int* idx, Int nc, const Int* opt,
              Int printlevel, Int proplevel, SaltRecords& rec) {
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  std::vector<Real> vec(static_cast<size_t>(ncomp + 9), 0.0);
  SHS_CUNPK(x, &nc, idx, vec.data());
  vec[static_cast<size_t>(ncomp + 1)] = t;
  vec[static_cast<size_t>(ncomp + 2)] = p;
  Int nsub = 1, subpos = 1, subtype = 1, kind = 2, phase = 2, onephase = 0, maxit = DMS_GLOBAL.i(dmsw::IMISS), st = 0;
  Real tol = DMS_RGLOB.r(dmsw::RMISS), test = DMS_RGLOB.r(dmsw::RMISS);
  Word rw{}, iw{};
  FLSH_FLASH(vec.data(), &nsub, &subpos, &subtype, opt, &kind, &phase, &onephase, &maxit, &tol, &t, &p, &test,
             &printlevel, &proplevel, nullptr, nullptr, &rw, &iw, &st);
  // This word must be read after the flash and before another one can replace it.
  if (DMS_STWKWK.i(stwk::NSALT) == 0) return;
  // The flash keeps precipitated salts as their own components: per mole of stage liquid.
  for (Int i = 0; i < c.nsalt; ++i) {
    const Int k = c.comps[static_cast<size_t>(i)];
    // The range test keeps a salt that is not a simulation component from reading outside the
    // amounts.
    if (k >= 1 && k <= ncomp) rec.amount(stage, k, vec[static_cast<size_t>(k - 1)]);
  }
}

}  // namespace

void CHKSLT(const Int& nstg, const Real* temp, const Real* pres, const Real* x, const Real* x2, const Int* idx,
            const Int& nc, const Int* propsec, const Int& level, const Int& proplevel, const Real& satlim,
            const Int& mode, const Int&, const Int&, Int& result) {
  // The inner calculations print up to two levels less, but are not lowered below 3 or raised
  // above the caller's level: 7 gives 5, 4 gives 3 and 2 stays 2.
  const Int printlevel = std::min(level, std::max(level - 2, Int(3)));
  result = 0;
  // Room for one record per simulation component on each stage.
  SaltRecords rec(mode, satlim, level, DMS_NCOMP.i(dmsw::NCOMP) * (nstg > 0 ? nstg : 1));
  Chemistry chem;
  Int previous = 0;
  for (Int v = 1; v <= nstg; ++v) {
    const Int* opt = propsec + 6 * (v - 1);
    const Int id = opt[2];
    if (id == 0 || !dms::given(id)) continue;
    // Neighbouring stages with the same chemistry share one fetch. A stage without chemistry in
    // between leaves both chem and previous alone, so the data are still valid after it. The start
    // value 0 cannot match, because id 0 has been skipped.
    if (id != previous) fetch(chem, id);
    previous = id;
    if (chem.nsalt == 0) continue;
    const Real* xv = x + nc * (v - 1);
    const Real* x2v = x2 + nc * (v - 1);
    if (mode == 3)
      by_flash(chem, v, temp[v - 1], pres[v - 1], xv, idx, nc, opt, printlevel, proplevel, rec);
    else
      by_index(chem, v, temp[v - 1], pres[v - 1], xv, x2v, idx, nc, opt, proplevel, rec);
  }
  if (rec.finish()) result = 1;
}

}  // namespace kdx

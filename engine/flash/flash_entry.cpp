// FLSH_FLASH and the status, message and limit entries around it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/flash/entries.h"
#include "engine/flash/flash.h"
#include "core/text.h"
#include "engine/dms/words.h"

namespace kdx::flash {

namespace {

// What the entries carry from one call to the next: the code and message of the last flash, a
// staged start and a failure to be forced. FLSH_FLASH writes the code that FLSH_FLSTAT later
// translates, and FLSH_FLSERR prints the message.
struct EntryState {
  Int last = OK;
  std::string message;
  Real fail_at = 0;  // a temperature whose temperature-pressure flashes are to fail (0: none)
  Int fail_code = NOT_CONVERGED;
  // The start FLSH_FLSTART staged for the next flash (whole component list), used once.
  std::vector<double> start_x, start_y;
  // -1 stands for no start staged, the same mark as Spec's own default.
  double start_vf = -1;
};
EntryState& state() {
  static EntryState s;
  return s;
}

// The fallback keeps comparisons against the mark meaningful while RMISS is unset: with a mark of
// 0, read_spec would take every vapour fraction for a missing one.
Real missing() { return DMS_RGLOB.r(dmsw::RMISS) > 0 ? DMS_RGLOB.r(dmsw::RMISS) : 1e35; }

// Step 1: the specification from the arguments; false for arguments the flash cannot use.
bool read_spec(const Int* kind, const Int* phasecode, const Int* onephase, const Int* maxit, const Real* tol,
               const Real* spec1, const Real* spec2, const Real* test, Spec& s) {
  // Only these three pointers are required. Each later argument may be null and then gets a
  // default.
  if (!kind || !spec1 || !spec2) return false;
  switch (*kind) {
    case 1: s.kind = Kind::DutyP; s.P = *spec1; break;
    // The meaning of spec1 changes with the kind: temperature here, pressure in the other two. For
    // a duty flash spec2 is left alone, because FLSH_FLASH can turn the duty into an enthalpy only
    // once it knows the feed.
    case 2: s.kind = Kind::TP; s.T = *spec1; s.P = *spec2; break;
    // A vapour fraction marked missing (either sign) is not given: the flash goes half way.
    case 3: s.kind = Kind::VfP; s.P = *spec1; s.vf = std::fabs(*spec2) >= missing() ? 0.5 : *spec2; break;
    default: return false;
  }
  // The phase code packs two decimal digits: units for the number of phases, tens for the water
  // treatment. 13 gives three phases with free water, 22 gives two phases with dirty water, and 2
  // gives two phases with none. Other units digits count as 2, other tens digits as 0.
  const Int pc = phasecode ? *phasecode : 2;
  const Int units = pc % 10, tens = (pc / 10) % 10;
  s.phases = units == 1 ? 1 : units == 3 ? 3 : 2;
  s.water = int(tens == 1 || tens == 2 ? tens : 0);
  s.single = onephase && *onephase == 1 ? Phase::Vapour : Phase::Liquid;
  s.maxit = maxit && *maxit > 0 && *maxit < 100000 ? int(*maxit) : int(kDefaultMaxit);
  s.tol = tol && *tol > 0 && *tol < 1 ? *tol : 1e-6;
  // The global limits replace Spec's own range only as a pair that makes sense, lower above zero
  // and upper above lower.
  if (DMS_RGLOB.r(dmsw::TLOWER) > 0 && DMS_RGLOB.r(dmsw::TUPPER) > DMS_RGLOB.r(dmsw::TLOWER)) {
    s.T_min = DMS_RGLOB.r(dmsw::TLOWER);
    s.T_max = DMS_RGLOB.r(dmsw::TUPPER);
  }
  if (test && dms::given_within(*test) && *test > 0) s.T_estimate = *test;
  return true;
}

// Relative volatilities against the feed-weighted geometric mean K (the K of a pseudo-component
// of middle volatility).
double reference_lnK(const std::vector<double>& z, const std::vector<double>& K) {
  // Components with no feed or a zero K have no usable logarithm and are skipped, so the sum is
  // divided by the weight actually used. With z = 0.5, 0.5 and K = 4, 1 the result is ln 2, which
  // makes the volatilities 2 and 0.5.
  double s = 0, w = 0;
  for (size_t i = 0; i < z.size(); ++i)
    if (z[i] > 0 && K[i] > 0) {
      s += z[i] * std::log(K[i]);
      w += z[i];
    }
  return w > 0 ? s / w : 0.0;
}

// Step 3: the results where the callers read them.
void write_results(Real* stream, Int ncomp, const Thermo& t, const std::vector<double>& z, const Result& r,
                   double h_in) {
  const Real miss = missing();
  double mw = 0;
  // This is a mean molecular weight only because the caller passes z normalised to sum 1.
  for (Int i = 0; i < ncomp; ++i) mw += z[i] * t.mw(int(i));
  // The stream holds ncomp component flows, then the total flow at ncomp, which is not touched
  // here. The state follows from ncomp + 1 on, with enthalpy, entropy and density on a mass basis,
  // so the molar results are converted with mw.
  stream[ncomp + 1] = r.T;
  stream[ncomp + 2] = r.P;
  stream[ncomp + 3] = mw > 0 ? r.h / mw : miss;
  stream[ncomp + 4] = r.vf;
  stream[ncomp + 5] = 1.0 - r.vf;
  // Mass entropy and density, where the property model gives them.
  double s = 0, v = 0, sv = 0, vv = 0, sl = 0, vl = 0;
  // One phase that is present but has no value from the model makes the whole mixture property
  // missing; a partial sum is not stored.
  bool have_s = true, have_v = true;
  const double bl = r.beta1 + r.beta2;
  if (r.vf > 0) {
    have_s = have_s && t.entropy(Phase::Vapour, r.T, r.P, r.y.data(), sv);
    have_v = have_v && t.volume(Phase::Vapour, r.T, r.P, r.y.data(), vv);
  }
  for (int k = 0; k < 2; ++k) {
    const double b = k == 0 ? r.beta1 : r.beta2;
    const std::vector<double>& c = k == 0 ? r.x1 : r.x2;
    // An absent liquid is skipped before its composition is used, so it cannot spoil the entropy
    // or the density.
    if (b <= 0) continue;
    double sk = 0, vk = 0;
    have_s = have_s && t.entropy(Phase::Liquid, r.T, r.P, c.data(), sk);
    have_v = have_v && t.volume(Phase::Liquid, r.T, r.P, c.data(), vk);
    // Both liquids are weighted by their fraction of the feed, not of the liquid, so adding the
    // vapour share below gives values per kmol of feed.
    sl += b * sk;
    vl += b * vk;
  }
  s = r.vf * sv + sl;
  v = r.vf * vv + vl;
  stream[ncomp + 6] = have_s && mw > 0 ? s / mw : miss;
  stream[ncomp + 7] = have_v && v > 0 ? mw / v : miss;
  stream[ncomp + 8] = mw > 0 ? mw : miss;

  DMS_STWKWK.r(stwk::T) = r.T;
  DMS_STWKWK.r(stwk::P) = r.P;
  DMS_STWKWK.r(stwk::VF) = r.vf;
  // Heat added per kmol of feed, or zero when no inlet enthalpy could be established.
  DMS_STWKWK.r(stwk::DUTY) = dms::given_within(h_in) ? r.h - h_in : 0.0;
  DMS_STWKWK.r(stwk::L1FRAC) = bl > 0 ? r.beta1 / bl : 1.0;
  DMS_STWKWK.i(stwk::NSALT) = 0;  // no salts: this engine has no chemistry
  SHS_STWORK.r(stwork::HVAP) = r.hV;
  SHS_STWORK.r(stwork::HLIQ) = r.hL;

  const Int roff = DMS_STWKWK.i(stwk::RAREA), ioff = DMS_STWKWK.i(stwk::IAREA);
  // Without work areas in the data store there is nowhere to put the lists; a length of zero tells
  // readers that there are none.
  if (roff <= 0 || ioff <= 0 || DMS_PLEX == nullptr) {
    DMS_STWKWK.i(stwk::NLIST) = 0;
    return;
  }
  Int count = 0;
  const double lnkb = reference_lnK(z, r.K);
  // Entry k of a list at position p of an area at offset a is data-store word a + p + k - 2.
  auto word = [](Int w) -> Word& { return DMS_PLEX[w - 1]; };
  // Offsets and positions both count from 1, hence the 2 taken off. With roff = 100, a slot value
  // of 11 and k = 1 the entry is word 110, which is DMS_PLEX[109].
  auto real_at = [&](int slot, Int k) -> Real& { return word(roff + SHS_STWORK.i(slot) + k - 2).r; };
  for (Int i = 0; i < ncomp; ++i) {
    // The lists are packed: only components present in the feed get an entry, and COMPS records
    // the 1-based component number of each. With feed in components 1 and 3 alone, entry 2 belongs
    // to component 3.
    if (!(z[i] > 0)) continue;
    ++count;
    word(ioff + SHS_STWORK.i(stwork::COMPS) + count - 2).i = i + 1;
    real_at(stwork::FEED, count) = z[i];
    real_at(stwork::LIQUID, count) = r.x[i];
    real_at(stwork::LIQUID1, count) = r.x1[i];
    real_at(stwork::LIQUID2, count) = r.x2[i];
    real_at(stwork::VAPOUR, count) = r.y[i];
    word(roff + SHS_STWORK.i(stwork::REALWORK) + SHS_STWORK.i(stwork::KOFFSET) + count - 2).r = r.K[i];
    real_at(stwork::ALPHA, count) = r.K[i] > 0 ? std::exp(std::log(r.K[i]) - lnkb) : 0.0;
  }
  DMS_STWKWK.i(stwk::NLIST) = count;
}

}  // namespace

Int last_code() { return state().last; }
void set_last_code(Int code) { state().last = code; }
std::string staged_message() { return state().message; }
void reset_entries() { state() = EntryState{}; }
// A temperature of 0 switches the forced failure off, since FLSH_FLASH looks for a value above
// zero.
void fail_flashes_at(Real t, Int code) { state().fail_at = t, state().fail_code = code; }

}  // namespace kdx::flash

extern "C" void FLSH_FLASH(kdx::Real* stream, const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Int*,
                           const kdx::Int* kind, const kdx::Int* phasecode, const kdx::Int* onephase,
                           const kdx::Int* maxit, const kdx::Real* tol, const kdx::Real* spec1, const kdx::Real* spec2,
                           kdx::Real* test, const kdx::Int*, const kdx::Int*, const void*, const void*, kdx::Word*,
                           kdx::Word*, kdx::Int* status) {
  kdx::flash::set_work_layout();
  // Early failures go through here, before anything is written to the stream, so the caller's
  // values survive them.
  auto fail = [&](kdx::Int code) {
    kdx::flash::state().last = code;
    if (status) *status = code;
    DMS_FLSCM2.i(kdx::dmsw::FLASH_FAULT) = code;
  };
  const kdx::Int ncomp = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  kdx::flash::Spec s;
  if (!stream || ncomp <= 0 || ncomp > kdx::flash::kMaxListed ||
      !kdx::flash::read_spec(kind, phasecode, onephase, maxit, tol, spec1, spec2, test, s))
    return fail(kdx::flash::BAD_INPUT);
  const kdx::flash::Thermo* t = kdx::flash::current_thermo();
  // Stream, feed and results share one component index, so the model must cover exactly the same
  // list.
  if (!t || t->nc() != ncomp) return fail(kdx::flash::PROPERTY_FAILED);

  // Step 2: the feed, and for a duty flash its enthalpy.
  std::vector<double> z(size_t(ncomp), 0.0);
  double total = 0;
  double scale = 0;
  // Round-off is judged against the sum of absolute flows: at a scale of 100, a flow of -1e-11
  // becomes zero while -1e-9 stays negative and reaches the flash.
  for (kdx::Int i = 0; i < ncomp; ++i) scale += std::fabs(stream[i]);
  for (kdx::Int i = 0; i < ncomp; ++i) {
    // A flow negative by round-off of the caller's balances counts as no flow.
    z[i] = stream[i] < 0 && stream[i] > -1e-12 * scale ? 0.0 : stream[i];
    total += z[i];
  }
  // A total flow stored in the stream takes precedence over the sum of the components.
  if (kdx::dms::given_within(stream[ncomp]) && stream[ncomp] > 0) total = stream[ncomp];
  double h_in = kdx::flash::missing();
  double mw = 0;
  for (kdx::Int i = 0; i < ncomp; ++i) mw += (total > 0 ? z[i] / total : 0.0) * t->mw(int(i));
  // The inlet enthalpy has to be taken now, because write_results overwrites these same stream
  // words. A stored mass enthalpy is preferred; otherwise the inlet is flashed at its own
  // temperature and pressure.
  if (kdx::dms::given_within(stream[ncomp + 3]) && mw > 0) {
    h_in = stream[ncomp + 3] * mw;
  } else if (kdx::dms::given_within(stream[ncomp + 1]) && stream[ncomp + 1] > 0) {
    // The copy keeps the phase options and tolerance of the main flash. It is made before the
    // staged start is attached, so the inlet flash does not use that start.
    kdx::flash::Spec at = s;
    at.kind = kdx::flash::Kind::TP;
    at.T = stream[ncomp + 1];
    at.P = kdx::dms::given_within(stream[ncomp + 2]) && stream[ncomp + 2] > 0 ? stream[ncomp + 2] : s.P;
    kdx::flash::Result in = kdx::flash::flash(*t, z, at);
    if (in.converged()) h_in = in.h;
  }
  if (s.kind == kdx::flash::Kind::DutyP) {
    if (!kdx::dms::given_within(h_in) || !kdx::dms::given_within(*spec2)) return fail(kdx::flash::BAD_INPUT);
    // The duty is spread over the flow: an inlet at -2e8 J/kmol, a duty of 1e6 and a flow of 0.5
    // give an outlet of -1.98e8.
    s.h = h_in + (total > 0 ? *spec2 / total : 0.0);
  }
  if (s.T_estimate <= 0 && kdx::dms::given_within(stream[ncomp + 1]) && stream[ncomp + 1] > 0)
    s.T_estimate = stream[ncomp + 1];

  // A staged start serves this flash alone, whatever becomes of it.
  s.start_x.swap(kdx::flash::state().start_x), s.start_y.swap(kdx::flash::state().start_y);
  s.start_vf = kdx::flash::state().start_vf;
  kdx::flash::state().start_x.clear(), kdx::flash::state().start_y.clear(), kdx::flash::state().start_vf = -1;
  kdx::flash::Result r = kdx::flash::flash(*t, z, s);
  // A failure a test asked for: the flash leaves what it found, as a flash stopped short does.
  if (s.kind == kdx::flash::Kind::TP && kdx::flash::state().fail_at > 0 && s.T == kdx::flash::state().fail_at)
    r.code = int(kdx::flash::state().fail_code);
  kdx::flash::state().last = r.code;
  if (status) *status = r.code;
  // Set for a warning too. A flash that ends OK does not reset the word, so an earlier mark stays.
  if (r.code != kdx::flash::OK) DMS_FLSCM2.i(kdx::dmsw::FLASH_FAULT) = r.code;
  if (!r.message.empty()) kdx::flash::state().message = r.message;
  if (r.y.empty()) return;  // nothing computed: the stream is left as it was
  std::vector<double> zn(z);
  double zs = 0;
  for (double v : zn) zs += v;
  for (double& v : zn) v /= zs;
  kdx::flash::write_results(stream, ncomp, *t, zn, r, h_in);
  // The solved temperature goes back through the estimate argument, so a caller that passes it
  // again starts from it.
  if (test) *test = r.T;
}

extern "C" void FLSH_FLSTART(const kdx::Int* nc, const kdx::Real* x, const kdx::Real* y, const kdx::Real* vf) {
  auto& st = kdx::flash::state();
  // Clearing comes first, so a call with a null argument or no usable vapour fraction cancels
  // whatever was staged.
  st.start_x.clear(), st.start_y.clear(), st.start_vf = -1;
  if (!nc || !x || !y || !vf || *nc < 1 || !kdx::dms::given_within(*vf)) return;
  st.start_x.assign(x, x + *nc), st.start_y.assign(y, y + *nc), st.start_vf = *vf;
}

extern "C" kdx::Int FLSH_FLSTAT(const kdx::Int* kind, const kdx::Int*) {
  const kdx::Int code = kdx::flash::state().last;
  switch (kind ? *kind : 0) {
    // Folds the codes into 0 for success, 3 for a warning and 1 for any other. After NO_SOLUTION,
    // kind 0 returns 1, kind 1 returns 2 and kind 3 returns 0.
    case 0: return code == kdx::flash::OK ? 0 : code == kdx::flash::WARNING ? 3 : 1;
    case 1: return code;
    case 3: return code == kdx::flash::PROPERTY_FAILED ? 1 : 0;
    default: return 0;
  }
}

extern "C" void FLSH_FLSMSG(const kdx::Int*, const kdx::Word* msg, kdx::Word*) {
  if (!msg) return;
  // The first word is the character count and the text follows, packed four to a word. A count of
  // 10 reads three words and then drops the two surplus characters.
  kdx::Int n = std::clamp<kdx::Int>(msg[0].i, 0, 800);
  kdx::flash::state().message = kdx::rtrim(kdx::unpack_words(msg + 1, int((n + 3) / 4)).substr(0, size_t(n)));
}

extern "C" void FLSH_FLSERR(const kdx::Word* routine, const kdx::Int* level, const kdx::Int* number,
                            const kdx::Int* levelword) {
  kdx::Name8 name{};
  if (routine) {
    name.w[0] = routine[0];
    name.w[1] = routine[1];
  }
  std::vector<std::string> lines;
  const std::string& m = kdx::flash::state().message;
  // Cuts the message into pieces of 74 characters behind a six-blank indent, ten lines at most. A
  // message of 160 characters prints as 74, 74 and 12.
  for (size_t p = 0; p < m.size() && lines.size() < 10; p += 74) lines.push_back("      " + m.substr(p, 74));
  if (lines.empty()) lines.push_back("      FLASH CALCULATIONS FAILED.");
  kdx::dms::message(kdx::name8_text(name), level ? *level : 2, number ? *number : 1,
                    levelword ? *levelword : 4, lines);
}

extern "C" void FLSH_FLASHMAXIT(const kdx::Int*, kdx::Int* limit) {
  // The same limit read_spec falls back on when the caller gives none.
  if (limit) *limit = kdx::flash::kDefaultMaxit;
}

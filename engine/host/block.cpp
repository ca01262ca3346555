#include "engine/host/block.h"
#include "engine/host/kept_state.h"
#include "engine/host/layout.h"

#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/streams/shs.h"
#include "engine/zini/zini.h"
#include "core/intv_words.h"
#include "engine/rt/rt.h"
#include "engine/report/report.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "core/text.h"
#include "src/koldrax.h"
#include "engine/dms/words.h"
#include "engine/chemrec/chemrec.h"
#include "engine/du/records.h"
#include "engine/pxdn/records.h"
#include "engine/props/thermo.h"
#include "engine/rxn/userkin.h"
#include "engine/flash/entries.h"
#include "engine/hier/hier.h"
#include "engine/ichk/ichk.h"
#include "engine/ivab/ivab.h"
#include "engine/numerics/numerics.h"
#include "engine/props/kept.h"
#include "engine/props/thermo.h"
#include "engine/pdfblk/pdfblk.h"
#include "engine/report/summary.h"
#include "engine/streams/pseudo.h"
#include "engine/tgs/tgs.h"
#include "engine/du/sumguid.h"
#include "engine/uu/rloadb.h"
#include "engine/utl/utl.h"

namespace kdx::host {

// Every service forgets what an earlier column in this process left behind: a run must not
// depend on what ran before it. The initialisation library's store stays: a later run may
// start from the profiles an earlier one stored.
void reset_services() {
  chemrec::reset();
  flash::reset_entries();
  hier::reset();
  ichk::reset();
  ivab::reset();
  props::detail::keep_reset();
  props::clear_current();
  props::clear_option_sets();
  numerics::reset_doglg1(), numerics::reset_doglg2(), numerics::reset_rootfm(), numerics::reset_contrl();
  numerics::reset_nsolve(), numerics::reset_fcont();
  dms::clear_blocks();
  pdfblk::reset();
  report::clear_summaries();
  shs::reset_pseudo(), shs::clear_equilibrium_groups(), shs::clear_equilibrium_points(), shs::clear_pseudo_marks();
  tgs::clear_curves();
  // User kinetics are registered by the input that names them, for that run alone.
  rxn::clear_user_kinetics();
  uu::clear_flash_options();
  uu::clear_heat_loads();
  utl::reset();
  du::clear_summary_guid_lists();
  KDXR_CLEAR_RECORDS();
  // The column-state records of the distillation and multi-column libraries too: a three-phase
  // Newton run leaves its row scales and phase flags there, and a later two-phase Newton run
  // would read them. The other libraries' records hold their own layouts and are set up above.
#define KDX_RECORD(name, n) name.clear();
#include "engine/du/records.def"
#include "engine/pxdn/records.def"
#undef KDX_RECORD
}

void start_engine(const std::string& history_path, const std::string& report_path, bool echo_terminal) {
  rt::close_all();
  dms::reset();
  uu::reset();
  report::reset();
  reset_services();
  if (history_path.empty() || !rt::open_file(dms::kHistoryUnit, history_path)) rt::open_buffer(dms::kHistoryUnit);
  if (report_path.empty() || !rt::open_file(dms::kReportUnit, report_path)) rt::open_buffer(dms::kReportUnit);
  if (echo_terminal)
    rt::open_stdout(dms::kTerminalUnit);
  else
    rt::open_buffer(dms::kTerminalUnit);
}

Block make_block(const std::string& id, Int ncomp, Int lintv, Int lrealv) {
  Block b;
  b.id = id;
  b.ncomp = ncomp;
  b.intv.assign(lintv, DMS_GLOBAL.i(dmsw::IMISS));
  b.realv.assign(lrealv, DMS_RGLOB.r(dmsw::RMISS));
  b.wkoffv.assign(kWkoffv, 0);
  b.blkctl.assign(kBlkctl, 0);
  b.sizreq.assign(20, 0);
  b.propopt.assign(20, 0);
  // Word 6, the water-solubility option: no input key sets it, and 3 is the one value every
  // column accepts (a three-phase column would otherwise be told on every run that its 0 is
  // replaced by 3).
  b.propopt[5] = 3;
  b.sizev.assign(300, DMS_RGLOB.r(dmsw::RMISS));
  b.blockid[0] = pack4(id.substr(0, 4));
  b.blockid[1] = pack4(id.size() > 4 ? id.substr(4, 4) : "");
  DMS_NCOMP.i(dmsw::NCOMP) = ncomp;

  // The block record: words 1 to 3 locate its integer record, real input and third record;
  // its message buffer starts at word 36.
  Int len = 200, offset = 0;
  DMS_ALLOCI(&len, &b.pointer, &offset);
  // The engine finds the block by its identifier: the record holds the identifier at the offset
  // in its word 8 and the model's type code in word 31, and the block joins the directory.
  if (offset != 0) {
    dms::plex(offset + 7).i = kIdWord;
    dms::plex(offset + kIdWord) = b.blockid[0];
    dms::plex(offset + kIdWord + 1) = b.blockid[1];
    dms::plex(offset + 30).i = kModelType;
    dms::register_block(b.blockid, b.pointer);
  }

  // Four work areas; the run entry finds them through DMS_WORK and DMS_STWKWK. The integer and
  // real areas are sized by the column's layout before each calculation pass.
  Int wlen = kWorkWords, off = 0;
  DMS_ALLOCR(&wlen, &b.work_handle[2], &off);
  DMS_WORK.i(dmsw::RAREA) = off;  // real area
  DMS_WORK.i(dmsw::RAREA_LEN) = wlen;
  DMS_ALLOCI(&wlen, &b.work_handle[1], &off);
  DMS_WORK.i(dmsw::IAREA) = off;  // integer area
  DMS_ALLOCR(&wlen, &b.work_handle[4], &off);
  DMS_STWKWK.i(stwk::RAREA) = off;
  DMS_ALLOCR(&wlen, &b.work_handle[3], &off);
  DMS_STWKWK.i(stwk::IAREA) = off;
  return b;
}

namespace {

// During an engine call the block's input vectors live in the data store, where the engine keeps
// them and where routines that hold only the block pointer find them: record word 1 holds the
// record's own offset L, word 2 the offset of REALV, data-store word L + 13 the offset M of INTV
// from L (INTV word j is data-store word L + M + j - 1), and words L + 16, L + 18, L + 21, L + 22
// the inlet, outlet, inlet-heat and outlet-heat counts. The Block's vectors are the host's copy,
// written in before the call and read back after it.
struct Resident {
  Block& b;
  Int* intv = nullptr;
  Real* realv = nullptr;

  explicit Resident(Block& blk) : b(blk) {
    Int li = static_cast<Int>(b.intv.size()), lr = static_cast<Int>(b.realv.size()), off = 0;
    if (DMS_LENTHI(&b.intv_area) != li) {
      if (b.intv_area) DMS_ATFREE(&b.intv_area);
      DMS_ALLOCI(&li, &b.intv_area, &off);
    }
    if (DMS_LENTHR(&b.realv_area) != lr) {
      if (b.realv_area) DMS_ATFREE(&b.realv_area);
      DMS_ALLOCR(&lr, &b.realv_area, &off);
    }
    Int io = DMS_LOCATI(&b.intv_area), ro = DMS_LOCATR(&b.realv_area), l = DMS_LOCATI(&b.pointer);
    if (io == 0 || ro == 0 || l == 0) return;  // store exhausted: the call works on the host's copy
    intv = &dms::plex(io).i;
    realv = &dms::plex(ro).r;
    std::copy(b.intv.begin(), b.intv.end(), intv);
    std::copy(b.realv.begin(), b.realv.end(), realv);
    dms::plex(l).i = l;
    dms::plex(l + 1).i = ro;
    dms::plex(l + 13).i = io - l;
    dms::plex(l + 16).i = static_cast<Int>(b.inlets.size());
    dms::plex(l + 18).i = static_cast<Int>(b.outlets.size());
    dms::plex(l + 21).i = b.nqin;
    dms::plex(l + 22).i = b.nqout;
  }
  ~Resident() {
    if (!intv) return;
    std::copy(intv, intv + b.intv.size(), b.intv.begin());
    std::copy(realv, realv + b.realv.size(), b.realv.begin());
  }
  Int* i() { return intv ? intv : b.intv.data(); }
  Real* r() { return realv ? realv : b.realv.data(); }
};

void call(Block& b, bool report_pass = false) {
  Int lintv = static_cast<Int>(b.intv.size()), lrealv = static_cast<Int>(b.realv.size());
  Int nin = static_cast<Int>(b.inlets.size()), nout = static_cast<Int>(b.outlets.size());
  Int lsizev = static_cast<Int>(b.sizev.size());
  Int dummy_in = 0, dummy_out = 0;
  Resident v(b);
  // The engine names the block whose stored profiles a restart asks for.
  DMS_GLOBAL(dmsw::BLOCKID) = b.blockid[0];
  DMS_GLOBAL(28) = b.blockid[1];
  KDXR_UDL03I(&b.pointer, &b.arg2, b.blkctl.data(), &b.arg4, b.blockid, &b.arg6, b.propopt.data(), &b.arg8,
              b.wkoffv.data(), &lintv, v.i(), &lrealv, v.r(), &nin, nin ? b.inlets.data() : &dummy_in, &nout,
              nout ? b.outlets.data() : &dummy_out, &b.nqin, &b.nqout, &b.arg20, report_pass ? b.rptopt.data() : b.sizreq.data(),
              &lsizev, b.sizev.data());
}
}  // namespace

// The run cannot lay the column out: said by the check before the run, and by the run when the
// store has filled since.
void no_work_space_message() {
  dms::message("KDXHOST", 1, 1, 4, {"      THE WORK SPACE OF THE COLUMN DOES NOT FIT IN THE DATA STORE."});
}

Int check(Block& b) {
  Int lintv = static_cast<Int>(b.intv.size()), lrealv = static_cast<Int>(b.realv.size());
  Int nin = static_cast<Int>(b.inlets.size()), nout = static_cast<Int>(b.outlets.size());
  Int dummy_in = 0, dummy_out = 0;
  Word spare[8]{};
  Int a5i[20]{};
  size_t before = dms::messages().size();
  {
    Resident v(b);
    KDXR_ZUDL03(b.blockid, &b.arg2, b.blkctl.data(), &b.arg4, a5i, &b.arg6, b.propopt.data(), &b.arg8,
                &spare[0], &lintv, v.i(), &lrealv, v.r(), &nin, nin ? b.inlets.data() : &dummy_in, &nout,
                nout ? b.outlets.data() : &dummy_out, &b.nqin, &b.nqout, &b.arg20, &spare[1], &spare[2],
                &spare[3], &spare[4], &spare[5]);
  }
  if (!work_areas_fit(b)) no_work_space_message();
  // The input check fills the property-section table from the block's options; the salt check's
  // chemistry goes into word 3 of each stage's record of its first half.
  const Int at = b.intv.size() >= 412 ? b.intv[406 - 1] : 0, records = at >= 1 ? b.intv[412 - 1] / 2 : 0;
  for (Int r = 0; b.salt_chemistry != 0 && r < records && at - 1 + 6 * r + 2 < Int(b.intv.size()); ++r)
    b.intv[size_t(at - 1 + 6 * r + 2)] = b.salt_chemistry;
  Int errors = 0;
  const auto& m = dms::messages();
  for (size_t k = before; k < m.size(); ++k)
    if (m[k].level <= 1) ++errors;
  return errors;
}

void calculate(Block& b) {
  DMS_RPTGLB.i(dmsw::REPORT_PASS) = 0;
  if (!lay_out(b)) {
    b.blkctl[4] = kNoWorkSpace;
    no_work_space_message();
    return;
  }
  restore_working_temperatures(b);
  // The engine's request for sizing data holds for this block's pass only.
  const Int sizing_before = DMS_GLOBAL.i(dmsw::SIZING);
  if (b.sizing_data) DMS_GLOBAL.i(dmsw::SIZING) = 1;
  b.first_message = dms::messages().size();
  // Pseudo roots for the two-phase methods (STANDARD, NONIDEAL, SUM-RATES, NEWTON) without free
  // water: their starts put stage phases where the cubic has no root of their own.
  const Int ialg = b.intv.size() >= 4 ? b.intv[4 - 1] : 0;
  const bool pseudo = (ialg == 1 || ialg == 2 || ialg == 4 || ialg == 6) && b.blkctl.size() > 14 && b.blkctl[15 - 1] == 0;
  const bool pseudo_before = props::set_monitor_pseudo_roots(pseudo);
  // NONIDEAL's local liquid models keep the activity coefficients on the cubic's own pure
  // liquids: a pseudo one shrinks a supercritical component's gamma (methane in a lean oil from
  // 4.3 to 1.4), the one-point Margules form it then passes takes its slope from that size, not
  // from the liquid, and a rich-oil absorber's inside loop no longer converged. NEWTON's local
  // model converges faster on the pseudo ones.
  const bool reference_before = props::set_monitor_pseudo_reference(ialg != 2);
  // Solving: a call outside the engine's mode, or one asked to solve first (UU_STEXTR words 1, 5).
  const Int run_mode = DMS_GLOBAL.i(dmsw::RUN_MODE);
  const bool solves =
      run_mode != 0 && b.intv.size() >= 1114 && (b.intv[1111 - 1] != 1 || b.intv[1114 - 1] == 1);
  call(b);
  if (solves) b.formulation_set = dms::external_solver();
  // NQ curves are the engine's second calculation pass (run mode 2): the block starts again from
  // the column the first pass converged, generates its curves and converges its own column last.
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  const Int curves = b.intv.size() >= 1562 ? b.intv[1560 - 1] : 0;
  if (run_mode != 0 && curves != miss && curves >= 1 && b.intv[1562 - 1] == 1) {
    DMS_GLOBAL.i(dmsw::RUN_MODE) = 2;
    call(b);
    DMS_GLOBAL.i(dmsw::RUN_MODE) = run_mode;
  }
  DMS_GLOBAL.i(dmsw::SIZING) = sizing_before;
  props::set_monitor_pseudo_roots(pseudo_before);
  props::set_monitor_pseudo_reference(reference_before);
  // The history closes the run with the block's own status (the end-of-block message names the
  // status as the message table folds it).
  std::string line = " BLOCK " + b.id + " STATUS " + fmt::I(b.blkctl[4], 0);
  if (b.blkctl[4] != 0 && !status_text(b).empty()) line += ": " + status_text(b);
  rt::write(DMS_GLOBAL.i(dmsw::HISTORY), line);
}

std::string status_text(const Block& b) {
  const std::string& text = uu::last_block_message().text;
  const Int status = b.blkctl.size() > 4 ? b.blkctl[4] : 0;
  if (!text.empty() || status >= 0) return text;
  const auto& all = dms::messages();
  for (std::size_t k = all.size(); k > b.first_message; --k) {
    const dms::Message& m = all[k - 1];
    if (m.level != 1) continue;
    std::string joined;
    for (const auto& l : m.lines) {
      const std::string t = rtrim(l);
      const auto first = t.find_first_not_of(' ');
      if (first != std::string::npos) joined += (joined.empty() ? "" : " ") + t.substr(first);
    }
    return joined.empty() ? m.routine : m.routine + ": " + joined;
  }
  return text;
}

void discard(Block& b) {
  Resident v(b);
  KDXR_DELBLK(&b.pointer);
}

void report(Block& b) {
  DMS_RPTGLB.i(dmsw::REPORT_PASS) = 1;
  // The run driver reads word 9 of the record in either pass: it keeps the sizing request's.
  b.rptopt = b.sizreq;
  // Words 17 to 27 switch the items of a rate-based column's report (0: printed).
  b.rptopt.resize(32, 0);
  // The mass and energy balance with its component table, the input echo and the results.
  b.rptopt[2 - 1] = 1;
  b.rptopt[3 - 1] = 1;
  b.rptopt[4 - 1] = 1;
  b.rptopt[5 - 1] = 1;
  b.rptopt[12 - 1] = 1;
  // The thermal and hydraulic targeting analyses only when the input asks for them.
  b.rptopt[14 - 1] = b.targeting ? 0 : 1;
  b.rptopt[15 - 1] = b.targeting ? 0 : 1;
  for (const auto& [word, value] : b.report_options) b.rptopt[size_t(word - 1)] = value;
  call(b, true);
  DMS_RPTGLB.i(dmsw::REPORT_PASS) = 0;
}

void store_profiles(const Block& b) {
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  auto I = [&](int w) { return b.intv[size_t(w - 1)]; };
  const Int n = I(intv::NSTG), m = b.ncomp;
  if (n == miss || n < 1) return;
  const Int id1 = b.blockid[0].i, id2 = b.blockid[1].i;
  // Between runs the composition sections hold every component of the simulation.
  std::vector<Int> all(static_cast<size_t>(m));
  for (Int i = 0; i < m; ++i) all[size_t(i)] = i + 1;
  auto section = [&](int w, Int width) {
    std::vector<Real> v;
    const Int at = I(w);
    if (at == miss || at < 1 || at - 1 + n * width > static_cast<Int>(b.realv.size())) return v;
    v.assign(b.realv.begin() + (at - 1), b.realv.begin() + (at - 1 + n * width));
    return v;
  };
  // Profile codes: 2 temperature, 14 and 17 liquid and vapour flows, 11 duties, 32 and 35 liquid
  // and vapour compositions, 33 and 34 the first and second liquids. The flows are those the
  // column works with and a restart puts back: a column with two liquids balances each stage's
  // whole liquid and vapour, its draws among them (a decanter's drawn liquid too); the others the
  // flows passed on to the next stage.
  const bool totals = intv::two_liquids(I(intv::IALG));
  const int lw = totals ? 109 : 839, vw = totals ? 112 : 840;
  const struct { Int code; int word; bool comps; } kinds[] = {{2, 107, false},  {14, lw, false}, {17, vw, false},
                                                                {11, 113, false}, {32, 123, true},  {35, 126, true},
                                                                {33, 124, true},  {34, 125, true}};
  for (const auto& k : kinds) {
    const auto v = section(k.word, k.comps ? m : 1);
    if (!v.empty()) zini::store_profile(id1, id2, k.code, k.comps ? m : 1, n, v, k.comps ? all : std::vector<Int>{});
  }
  // Each product's flow by phase (3 liquid, 6 vapour) and its composition (15), under the
  // stream's identifier words.
  const Int nmat = static_cast<Int>(b.outlets.size()) - b.nqout;
  for (Int k = 0; k < nmat; ++k) {
    Int handle = b.outlets[size_t(k)];
    const Int loc = SHS_LOCATS(&handle), len = DMS_LENTHR(&handle);
    if (loc <= 0 || len < m + 11) continue;
    const Int s1 = dms::plex(loc + len - 2).i, s2 = dms::plex(loc + len - 1).i;
    const Real total = dms::plex(loc + m).r, vf = dms::plex(loc + m + 4).r;
    const Real vfrac = vf >= 0.0 && vf <= 1.0 ? vf : 0.0;
    zini::store_value(s1, s2, 3, total * (1.0 - vfrac));
    zini::store_value(s1, s2, 6, total * vfrac);
    std::vector<Real> z(static_cast<size_t>(m), 0.0);
    for (Int i = 0; i < m; ++i) z[size_t(i)] = total > 0.0 ? dms::plex(loc + i).r / total : 0.0;
    zini::store_values(s1, s2, 15, z);
  }
}

}  // namespace kdx::host

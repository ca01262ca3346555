#include "engine/host/block.h"

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/core/text.h"
#include "src/driver/driver.h"
#include "src/entries/entries.h"

namespace kdx::host {

void start_engine(const std::string& history_path, const std::string& report_path, bool echo_terminal) {
  rt::close_all();
  dms::reset();
  uu::reset();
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
  b.intv.assign(lintv, DMS_GLOBAL.i(8));
  b.realv.assign(lrealv, DMS_RGLOB.r(1));
  b.wkoffv.assign(kWkoffv, 0);
  b.blkctl.assign(kBlkctl, 0);
  b.sizreq.assign(20, 0);
  b.propopt.assign(20, 0);
  b.sizev.assign(300, DMS_RGLOB.r(1));
  b.blockid[0] = pack4(id.substr(0, 4));
  b.blockid[1] = pack4(id.size() > 4 ? id.substr(4, 4) : "");
  DMS_NCOMP.i(1) = ncomp;

  // The block record: words 1 to 3 locate its integer record, real input and third record;
  // its message buffer starts at word 36.
  Int len = 200, offset = 0;
  DMS_ALLOCI(&len, &b.pointer, &offset);

  // Four work areas; the run entry finds them through DMS_WORK and DMS_STWKWK.
  Int wlen = kWorkWords, h = 0, off = 0;
  DMS_ALLOCR(&wlen, &h, &off);
  DMS_WORK.i(1) = off;  // real area
  DMS_ALLOCI(&wlen, &h, &off);
  DMS_WORK.i(2) = off;  // integer area
  DMS_ALLOCR(&wlen, &h, &off);
  DMS_STWKWK.i(1) = off;
  DMS_ALLOCR(&wlen, &h, &off);
  DMS_STWKWK.i(2) = off;
  return b;
}

namespace {
void call(Block& b) {
  Int lintv = static_cast<Int>(b.intv.size()), lrealv = static_cast<Int>(b.realv.size());
  Int nin = static_cast<Int>(b.inlets.size()), nout = static_cast<Int>(b.outlets.size());
  Int lsizev = static_cast<Int>(b.sizev.size());
  Int dummy_in = 0, dummy_out = 0;
  KDXR_UDL03I(&b.pointer, &b.arg2, b.blkctl.data(), &b.arg4, b.blockid, &b.arg6, b.propopt.data(), &b.arg8,
              b.wkoffv.data(), &lintv, b.intv.data(), &lrealv, b.realv.data(), &nin,
              nin ? b.inlets.data() : &dummy_in, &nout, nout ? b.outlets.data() : &dummy_out, &b.nqin,
              &b.nqout, &b.arg20, b.sizreq.data(), &lsizev, b.sizev.data());
}
}  // namespace

Int check(Block& b) {
  Int lintv = static_cast<Int>(b.intv.size()), lrealv = static_cast<Int>(b.realv.size());
  Int nin = static_cast<Int>(b.inlets.size()), nout = static_cast<Int>(b.outlets.size());
  Int dummy_in = 0, dummy_out = 0;
  Word spare[8]{};
  Int a5i[20]{};
  size_t before = dms::messages().size();
  KDXR_ZUDL03(b.blockid, &b.arg2, b.blkctl.data(), &b.arg4, a5i, &b.arg6, b.propopt.data(), &b.arg8, &spare[0],
              &lintv, b.intv.data(), &lrealv, b.realv.data(), &nin, nin ? b.inlets.data() : &dummy_in, &nout,
              nout ? b.outlets.data() : &dummy_out, &b.nqin, &b.nqout, &b.arg20, &spare[1], &spare[2], &spare[3],
              &spare[4], &spare[5]);
  Int errors = 0;
  const auto& m = dms::messages();
  for (size_t k = before; k < m.size(); ++k)
    if (m[k].level <= 1) ++errors;
  return errors;
}

void calculate(Block& b) {
  DMS_RPTGLB.i(1) = 0;
  call(b);
}

void report(Block& b) {
  DMS_RPTGLB.i(1) = 1;
  call(b);
  DMS_RPTGLB.i(1) = 0;
}

}  // namespace kdx::host

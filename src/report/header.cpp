// block_header, property_options, status_summary, component_balance, user_report,
// message_buffer: the first lines of the block's report section and the records around them:
// the block's banner with its inlet and outlet streams and their stages, the identifier and
// stream summary records, the property-option lines, the status summary, the mass and energy
// balance with its summary record, the user report and the end of the block's message buffer.
//   In: the pass (stream lists, INTV stage lists, report options, page record, block status).
//   Out: report lines; summary records (DMS_SUMGLB words 2-4 advanced). Status: none; kept
//   state: none.
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/props/pputl.h"
#include "engine/report/report.h"
#include "engine/report/rxbal.h"
#include "engine/umod/umod.h"
#include "engine/uu/uu.h"
#include "src/shared/id_text.h"
#include "src/report/pass.h"
#include "src/results/sumitems.h"
#include "src/shared/input_lists.h"

namespace kdx::report {

namespace {

// Stage of outlet k: its product stage, else its draw stage; 0 when it has neither.
Int outlet_stage(const Pass& p, Int k) {
  Int st = p.list(269, k);
  if (!input::given(st)) st = p.list(1003, k);
  if (!input::given(st)) return 0;
  return std::min(st, p.nstg);
}

std::string stream_line(bool first, const char* label, Int stream, Int stage) {
  const std::string head = first ? std::string("   ") + label : std::string(15, ' ');
  return head + stream_id(stream) + " STAGE " + fmt::I(stage, 3);
}

bool summaries() { return DMS_RPTGLB.i(12) != 0; }

// Takes the next number of a DMS_SUMGLB counter and hands it on as an item.
Int counter_item(results::SummaryOut& o, Int pos, int word) {
  const Int v = DMS_SUMGLB.i(word);
  o.integer(pos, v);
  DMS_SUMGLB.i(word) = v + 1;
  return v;
}

// The identifier set of the block's property options; its number.
Int properties_set(results::SummaryOut& o) {
  o.text(0, "IDSET");
  o.text(7, "ID_");
  const Int set = counter_item(o, 0, 3);
  o.text(3, "PROPERTIES");
  o.integer(1, 263);
  o.text(0, "*6");
  o.integer(0, 313);
  o.text(0, "*1");
  o.text(2, " ");
  o.end();
  return set;
}

// The identifier record of inlet or outlet k and its row of the block's stream list, opened under
// its key.
void stream_set(Pass& p, results::SummaryOut& o, Int props, const char* kind, Int k, const char* key) {
  o.text(0, "IDSET");
  o.text(7, "ID_");
  const Int set = counter_item(o, 0, 3);
  o.text(3, kind);
  o.integer(3, k);
  o.end();
  o.spaced_list_set(props, set);
  o.open(p.blkptr, key);
}

void stream_row(results::SummaryOut& o, Int stream, Int stage) {
  o.text(1, " ");
  o.text(5, stream_id(stream));
  o.integer(0, stage);
  o.text(2, " ");
  o.end();
}

}  // namespace

void block_header(Pass& p) {
  ZREP_UOSHDR(reinterpret_cast<const Int*>(p.engine13), p.blockid);
  // The engine keeps no block descriptions: word 2 of its block record locates REALV.
  const Int lines = p.nin + p.nout + 1;
  Int buffer = 0;
  DMS_MBUFR(&buffer);
  const Int length = ZREP_RPT.i(RPT_PAGE_LENGTH), left = length - ZREP_RPT.i(RPT_LINES_USED);
  const Int newpage = length > 0 && lines + 3 > left ? 1 : p.rptopt[5];
  section(lines, newpage);
  results::SummaryOut o;
  o.imiss = p.imiss;
  const Int props = summaries() ? properties_set(o) : 0;
  for (Int k = 1; k <= p.nin; ++k) {
    const Int st = p.list(42, k), stage = input::given(st) ? std::min(st, p.nstg) : p.nstg;
    if (summaries()) stream_set(p, o, props, "IN_STR", k, "INLETS");
    put(stream_line(k == 1, " INLETS   - ", p.inlets[k - 1], stage));
    if (summaries()) stream_row(o, p.inlets[k - 1], stage);
  }
  Int listed = 0;
  for (Int k = 1; k <= p.nout; ++k) {
    const Int st = outlet_stage(p, k);
    if (st == 0) continue;
    if (summaries()) stream_set(p, o, props, "OUT_STR", k, "OUTLETS");
    put(stream_line(listed == 0, " OUTLETS  - ", p.outlets[k - 1], st));
    if (summaries()) stream_row(o, p.outlets[k - 1], st);
    ++listed;
  }
  p.listed_outlets = listed;
}

void property_options(Pass& p) {
  Int lines = 3;
  if (p.propopt[1] != 0) ++lines;
  if (p.propopt[2] != 0) ++lines;
  if (p.free_water) ++lines;
  section(lines);
  PPUTL_WRTOPS(p.propopt, &p.blkctl[14]);
  if (p.free_water) put("   FREE WATER CALCULATIONS PERFORMED");
}

void status_summary(Pass& p) {
  const Int code = 24, zero = 0, three = 3;
  UU_SUMERR(&code, &p.blkctl[4], &zero, &three, &DMS_RPTGLB.i(2), &p.blkctl[15], p.blkptr);
}

void component_balance(Pass& p) {
  if (p.status < 0) return;
  const Int nc = p.ncomp;
  RVec s1 = p.scratch.reals(nc * (p.nin + 1)), s2 = p.scratch.reals(nc * (p.nout + 1));
  RVec s3 = p.scratch.reals(nc), s4 = p.scratch.reals(nc), s5 = p.scratch.reals(nc);
  if (s5.size() == 0) return;
  const Int pos = p.iv(384);
  const Real* gen = input::given(pos) && pos >= 1 && pos + nc - 1 <= p.lrealv ? &p.realv[pos - 1] : nullptr;
  const Int chem = p.chemistry && gen ? 1 : 0, three = 3, one = 1;
  const Int mode = p.rptopt[1] + 2 * p.rptopt[2];
  if (mode != 0)
    ZREP_RXBAL(&p.nin, p.inlets, &p.nout, p.outlets, &s1(1), &s2(1), &s3(1), &s4(1), &mode, &three, &chem, gen, &s5(1),
               &one, &one, p.blkptr);
  // The balance's summary record is filed with the block's streams, not after them.
  const Int shift = p.nin + p.listed_outlets, summary = -1;
  DMS_SUMGLB.i(2) -= shift;
  results::SummaryOut o;
  o.imiss = p.imiss;
  o.open(p.blkptr, "RES_D", 1);
  DMS_SUMGLB.i(2) += shift;
  ZREP_RXBAL(&p.nin, p.inlets, &p.nout, p.outlets, &s1(1), &s2(1), &s3(1), &s4(1), &summary, &three, &chem, gen, &s5(1),
             &one, &one, p.blkptr);
}

void user_report(Pass& p) {
  if (p.status <= -9999) return;
  UMOD_BLRUSR(p.blkptr, p.inlets, &p.nin, p.outlets, &p.nout, p.blockid, p.engine13, p.propopt, p.engine11);
}

// The block's status record is updated by the run driver in the report pass (once, for the
// statuses it reissues a warning of), so only the message buffer is closed here.
void message_buffer(Pass&) {
  Word area[1]{};
  ZREP_MBUFS(area);
}

}  // namespace kdx::report

/*
 * Answers the framework's inquiry calls from one in-memory registry of blocks and streams, keyed
 * by the integers the caller passes. set_block and set_stream fill it; inquiries read it through
 * lookups that fall back to a default object, so an undescribed key needs no special case. Some
 * entries also obtain data-store areas and hand back a handle or an offset, reporting 0 when the
 * allocation fails. The message expander works on the lines of DMS_ERROUT and does not touch the
 * registry.
 */
#include "engine/pdfblk/pdfblk.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/dms/dms.h"

namespace kdx::pdfblk {
namespace {

struct State {
  std::map<Int, Block> blocks;
  std::map<Int, Stream> streams;
  std::map<Int, Int> topology;  // stream -> handle of its topology area
  std::set<Int> chemistry;      // handles handed out by the chemistry inquiry
  Int next_chemistry = 1;
};

State& state() {
  static State s;
  return s;
}

// Uses find rather than operator[], so asking about an unknown block adds no entry. The result
// refers into the map: a later set_block for the same key changes what it shows, and reset
// invalidates it.
const Block& block(Int p) {
  static const Block none{};
  auto it = state().blocks.find(p);
  return it == state().blocks.end() ? none : it->second;
}

const Stream& stream(Int p) {
  static const Stream none{};
  auto it = state().streams.find(p);
  return it == state().streams.end() ? none : it->second;
}

// The field is blanked first and gets no terminating NUL; a name past 80 characters is cut.
void put80(char* out, const std::string& s) {
  std::memset(out, ' ', 80);
  std::memcpy(out, s.data(), std::min<size_t>(s.size(), 80));
}

std::string trimmed(const char* p, Int n) {
  std::string s(p, static_cast<size_t>(n));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

void set_block(Int blockptr, const Block& b) { state().blocks[blockptr] = b; }
void set_stream(Int s, const Stream& st) { state().streams[s] = st; }
void reset() { state() = State{}; }
Int open_chemistry() { return static_cast<Int>(state().chemistry.size()); }

}  // namespace kdx::pdfblk

using kdx::Int;
namespace pb = kdx::pdfblk;

extern "C" {

void PDFBLK_LOCATB(const Int* blockptr, Int* res) {
  std::fill(res, res + 22, Int(0));
  const pb::Block& b = pb::block(*blockptr);
  res[2] = b.blkctl;
  res[6] = b.propopt;
  res[14] = b.inlets;
  res[16] = b.outlets;
  Int l = DMS_LOCATI(blockptr);
  // Word 13 past the record's start holds a displacement from that start, so a record at 500
  // holding 40 there gives 540. The slot stays 0 when no positive offset is found.
  if (l > 0) res[10] = l + kdx::dms::plex(l + 13).i;
}

void PDFBLK_INQ_PERTURB(const Int* blockptr, Int* answer) { *answer = pb::block(*blockptr).perturb; }
void PDFBLK_INQ_EOFORM(const Int* blockptr, Int* code) { *code = pb::block(*blockptr).eoform; }
void PDFBLK_INQ_NEGCHK(const Int* blockptr, kdx::Real* fraction, kdx::Real* flow) {
  const pb::Block& b = pb::block(*blockptr);
  *fraction = b.negchk_fraction;
  *flow = b.negchk_flow;
}

void PDFBLK_INQ_NZCIDX(const Int* blockptr, const kdx::Word*, Int* count, Int* handle) {
  const pb::Block& b = pb::block(*blockptr);
  *count = static_cast<Int>(b.nzc.size());
  *handle = 0;
  if (*count == 0) return;
  Int off = 0;
  // A failed allocation is reported like an empty list, so a non-zero count comes only with a
  // filled area.
  if (DMS_ALLOCI(count, handle, &off) != 0) {
    *count = 0;
    *handle = 0;
    return;
  }
  for (Int k = 0; k < *count; ++k) kdx::dms::plex(off + k).i = b.nzc[static_cast<size_t>(k)];
}

void PDFBLK_INQ_BLK_CHEMISTRY(const Int*, const Int*, const Int*, const Int*, const Int*, Int*, const Int*,
                              Int* res1, Int* res2, Int* res3) {
  auto& st = pb::state();
  *res1 = 0;
  *res2 = st.next_chemistry++;
  st.chemistry.insert(*res2);
  *res3 = 0;
}

void PDFBLK_CHK_NZC(const Int* blockptr, const Int*, const Int*, const Int*, const Int*, const Int*, const Int*,
                    const Int* count, const Int* list, const Int*, Int* error) {
  *error = 0;
  const Int nc = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  if (*count <= 0) {
    if (pb::block(*blockptr).eoform == 2) *error = 1;
    return;
  }
  std::set<Int> seen;
  for (Int k = 0; k < *count; ++k) {
    Int c = list[k];
    // insert reports false for a number already seen. With 6 components, the list 3, 5, 3 passes
    // twice and fails on its last entry.
    if (c < 1 || c > nc || !seen.insert(c).second) {
      *error = 1;
      return;
    }
  }
}

void PDFBLK_INQ_CREATE(const Int* s, Int* answer) { *answer = pb::stream(*s).create; }

void QRO_IFREE(Int* handle) {
  if (*handle != 0) DMS_ATFREE(handle);
  *handle = 0;
}

void QRO_FREE_CHEMISTRY(Int* handle) {
  pb::state().chemistry.erase(*handle);
  *handle = 0;
}

void SHS_STRHDR(const Int* s, Int* source, Int* pointer, Int* substreams) {
  const pb::Stream& st = pb::stream(*s);
  *source = st.source;
  *pointer = st.pointer;
  *substreams = st.substreams;
}

void ZSTR_GTOPST(const Int* s, Int* r1, Int* r2, Int* r3, Int* r4, Int* r5, Int* r6, Int* r7, Int* r8) {
  *r1 = *r2 = *r4 = *r5 = *r6 = *r7 = *r8 = 0;
  auto& st = pb::state();
  Int handle = 0;
  auto it = st.topology.find(*s);
  if (it != st.topology.end()) {
    handle = it->second;
  } else {
    Int len = 4, off = 0;
    if (DMS_ALLOCI(&len, &handle, &off) != 0) {
      *r3 = 0;
      return;
    }
    // The handle is kept per stream, so repeated calls reuse one four-word area instead of
    // allocating another.
    st.topology[*s] = handle;
  }
  Int x = DMS_LOCATI(&handle);
  bool tc = pb::stream(*s).true_components;
  // Rewritten on each call, so a stream described anew shows its current flag.
  for (Int k = 0; k < 4; ++k) kdx::dms::plex(x + k).i = 0;
  kdx::dms::plex(x + 2).i = tc ? 1 : 0;
  kdx::dms::plex(x + 3).i = tc ? 1 : 0;
  *r3 = x;
}

Int DMS_ISCNNB(const Int* source) {
  for (const auto& [p, s] : pb::state().streams)
    if (s.source == *source && s.source != 0) return s.source_is_connection ? 1 : 0;
  return 0;
}

void JQHIER_GETNAME_F(const Int*, const Int* pointer, char* name80) {
  auto& st = pb::state();
  std::string name;
  if (auto b = st.blocks.find(*pointer); b != st.blocks.end()) {
    name = b->second.name;
  } else if (auto s = st.streams.find(*pointer); s != st.streams.end()) {
    name = s->second.hier_name;
  } else {
    // Last resort: the pointer is taken as a source word. The loop runs on after a match, so of
    // several streams sharing the source the one with the highest key gives the name.
    for (const auto& [p, s] : st.streams)
      if (s.source == *pointer && s.source != 0) name = s.source_name;
  }
  pb::put80(name80, name);
}

void JQBLKHDR_GETNAME_F(const Int* pointer, char* name80) { pb::put80(name80, pb::stream(*pointer).name); }

void DMS_EXPWBUF(const Int* nlines, const char* texts, const Int* ntexts, Int* nout, const Int* textlen) {
  std::vector<std::string> lines;
  for (Int k = 0; k < std::min<Int>(*nlines, 10); ++k) lines.push_back(pb::trimmed(DMS_ERROUT.line[k], 80));
  for (auto& l : lines) {
    for (Int t = *ntexts; t >= 1; --t) {  // "%#1" before "%#10" would be wrong; go from the top
      std::string key = "%#" + std::to_string(t);
      std::string val = pb::trimmed(texts + (t - 1) * *textlen, *textlen);
      // The search resumes after the inserted text, so a value that itself contains the key is not
      // expanded again without end.
      for (size_t at = l.find(key); at != std::string::npos; at = l.find(key, at + val.size()))
        l.replace(at, key.size(), val);
    }
  }
  std::vector<std::string> out;
  for (auto l : lines) {
    while (l.size() > 80) {
      size_t cut = l.rfind(' ', 80);
      if (cut == std::string::npos || cut == 0) cut = 80;
      out.push_back(l.substr(0, cut));
      l = "      " + l.substr(cut + (l[cut] == ' ' ? 1 : 0));
    }
    out.push_back(l);
  }
  // Lines past the tenth, which wrapping can produce, are dropped.
  if (out.size() > 10) out.resize(10);
  for (size_t k = 0; k < out.size(); ++k) kdx::dms::set_errout(static_cast<int>(k + 1), out[k]);
  *nout = static_cast<Int>(out.size());
}

void UU_GETEOO(const Int* blockptr, char* work16, Int* form, Int* r4, Int* r5, Int* r6, Int* r7, Int* r8, Int* r9,
               Int* r10, Int* r11, Int* r12) {
  std::memset(work16, ' ', 16);
  const pb::Block& b = pb::block(*blockptr);
  *form = b.stream_form_set ? b.stream_form : DMS_GLOBAL.i(kdx::dmsw::IMISS);
  for (Int* r : {r4, r5, r6, r7, r8, r9, r10, r11, r12}) *r = 0;
}

}

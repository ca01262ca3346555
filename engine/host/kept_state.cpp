// The kept profiles of a block and their layout, carried from one run to a later one.
#include "engine/host/kept_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/intv_words.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/host/layout.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/zini/zini.h"

namespace kdx::host {

namespace {

// Store modes of the host's entries: the scalar words, the INTV lists, the REALV sections.
constexpr Int kWordsMode = 3, kListsMode = 4, kSectionsMode = 5;
// The converged block whole: its vectors (codes 1 INTV, 2 REALV), its streams (code = the
// outlet's place, the inlet's after 1000) and its words (status, restart word, input print).
constexpr Int kBlockMode = 6, kStreamsMode = 7, kBlockWordsMode = 8;
// What the results leave for the next run: the kept stage and node counts and component count,
// the counts and codes of the kept layout, the chemistry words.
constexpr int kScalarWords[] = {345, 346, 356, 413, 414, 415, 416, 417, 418, 419,
                                420, 421, 422, 423, 424, 425, 426, 427, 428};
// The kept layout's stage lists (feeds, product stages and phases, heaters) and the words that
// count them.
struct KeptList {
  int word, count;
};
constexpr KeptList kLists[] = {{450, 415}, {453, 417}, {454, 417}, {1255, 427}};

Int word(const Block& b, int w) { return w <= static_cast<int>(b.intv.size()) ? b.intv[size_t(w - 1)] : 0; }

Int count(const Block& b, int w) {
  const Int v = word(b, w);
  return v == DMS_GLOBAL.i(dmsw::IMISS) || v < 0 ? 0 : v;
}

bool list_fits(const Block& b, int w, Int n) {
  const Int at = word(b, w);
  return at >= 1 && at + n - 1 <= static_cast<Int>(b.intv.size());
}

// Rows of a profile section: every stage, decanter and pumparound and the two items the run
// appends.
Int items(const Counts& c) { return c.nstg + c.ndec + c.npa + 2; }

Int entry(const Block& b, int list, Int k) { return b.intv[size_t(word(b, list) + k - 2)]; }

// Entry k of a kept list (0 when the list is shorter).
Int kept_entry(const std::vector<Real>* v, Int k) {
  return v != nullptr && k <= static_cast<Int>(v->size()) ? static_cast<Int>((*v)[size_t(k - 1)]) : 0;
}

// A kept scalar word (word-value pairs), missing when it was not kept.
Int kept_word(const std::vector<Real>& scalars, int w) {
  for (size_t k = 0; k + 1 < scalars.size(); k += 2)
    if (static_cast<int>(scalars[k]) == w) return static_cast<Int>(scalars[k + 1]);
  return DMS_GLOBAL.i(dmsw::IMISS);
}

// Whether the block's stages, feeds, products and heaters sit where the kept ones did.
bool same_layout(const Block& b, const std::vector<Real>& scalars) {
  auto kept = [&](int w) { return kept_word(scalars, w); };
  const Int id1 = b.blockid[0].i, id2 = b.blockid[1].i;
  const Int nmat = static_cast<Int>(b.outlets.size()) - b.nqout, nin = count(b, 44), nheat = count(b, 1001);
  if (word(b, intv::NSTG) != kept(345) || nin != kept(415) || nmat != kept(417) || nheat != kept(427)) return false;
  struct {
    int now, old;
    Int n;
  } lists[] = {
      {42, 450, nin}, {intv::PRODUCT_STAGES, 453, nmat}, {intv::PRODUCT_PHASES, 454, nmat}, {988, 1255, nheat}};
  for (const auto& l : lists) {
    const auto* old = zini::host_entry(kListsMode, id1, id2, l.old);
    if (l.n > 0 && !list_fits(b, l.now, l.n)) return false;
    for (Int k = 1; k <= l.n; ++k)
      if (entry(b, l.now, k) != kept_entry(old, k)) return false;
  }
  return true;
}

// A 64-bit word as two exact reals, so that the integers and markers a vector holds between its
// reals go through the store's text bit for bit.
template <class T>
void put_bits(std::vector<Real>& v, const T& word) {
  static_assert(sizeof(T) == 8);
  std::uint64_t u = 0;
  std::memcpy(&u, &word, 8);
  v.push_back(Real(u >> 32));
  v.push_back(Real(u & 0xffffffffu));
}

template <class T>
T get_bits(const std::vector<Real>& v, size_t k) {
  const std::uint64_t u = (std::uint64_t(v[2 * k]) << 32) | std::uint64_t(v[2 * k + 1]);
  T word;
  std::memcpy(&word, &u, 8);
  return word;
}

template <class T>
std::vector<Real> bits_of(const T* words, size_t n) {
  std::vector<Real> v;
  v.reserve(2 * n);
  for (size_t k = 0; k < n; ++k) put_bits(v, words[k]);
  return v;
}

// The outlets, then the inlets (a feed the column varies is part of its solution), and the code
// each one's vector is kept under: the outlet's place, the inlet's place after 1000.
Int stream_at(const Block& b, size_t k) {
  return k < b.outlets.size() ? b.outlets[k] : b.inlets[k - b.outlets.size()];
}
Int stream_code(const Block& b, size_t k) {
  return k < b.outlets.size() ? Int(k + 1) : Int(1000 + k - b.outlets.size() + 1);
}

// A stream's vector, where the data store holds it.
Word* stream_words(Int handle, Int& length) {
  const Int loc = SHS_LOCATS(&handle);
  length = loc > 0 ? DMS_LENTHR(&handle) : 0;
  return loc > 0 ? &dms::plex(loc) : nullptr;
}

}  // namespace

void keep_converged_block(const Block& b, std::uint64_t input_print) {
  const Int id1 = b.blockid[0].i, id2 = b.blockid[1].i;
  const Int ni = static_cast<Int>(b.intv.size()), nr = static_cast<Int>(b.realv.size());
  zini::store_host_entry(kBlockMode, id1, id2, 1, 2, ni, bits_of(b.intv.data(), b.intv.size()));
  zini::store_host_entry(kBlockMode, id1, id2, 2, 2, nr, bits_of(b.realv.data(), b.realv.size()));
  for (size_t k = 0; k < b.outlets.size() + b.inlets.size(); ++k) {
    Int length = 0;
    const Word* w = stream_words(stream_at(b, k), length);
    if (w != nullptr && length > 0)
      zini::store_host_entry(kStreamsMode, id1, id2, stream_code(b, k), 2, length, bits_of(w, size_t(length)));
  }
  std::vector<Real> words{Real(b.blkctl[5 - 1]), Real(b.blkctl[6 - 1])};
  put_bits(words, input_print);
  zini::store_host_entry(kBlockWordsMode, id1, id2, 0, 1, Int(words.size()), words);
}

KeptBlock put_converged_block(Block& b, std::uint64_t input_print) {
  const Int id1 = b.blockid[0].i, id2 = b.blockid[1].i;
  const auto* words = zini::host_entry(kBlockWordsMode, id1, id2, 0);
  Int ni = 0, nr = 0;
  const auto* iv = zini::host_entry(kBlockMode, id1, id2, 1, nullptr, &ni);
  const auto* rv = zini::host_entry(kBlockMode, id1, id2, 2, nullptr, &nr);
  if (words == nullptr || words->size() != 4 || iv == nullptr || rv == nullptr) return KeptBlock::None;
  std::vector<Real> print_words(words->begin() + 2, words->end());
  if (get_bits<std::uint64_t>(print_words, 0) != input_print) return KeptBlock::OtherInput;
  // The streams are the input's, so that they are the kept ones in number and kind.
  std::vector<std::pair<Word*, const std::vector<Real>*>> streams;
  for (size_t k = 0; k < b.outlets.size() + b.inlets.size(); ++k) {
    Int length = 0, kept = 0;
    Word* w = stream_words(stream_at(b, k), length);
    const auto* v = zini::host_entry(kStreamsMode, id1, id2, stream_code(b, k), nullptr, &kept);
    if (v == nullptr) return KeptBlock::None;
    if (w == nullptr || kept != length) return KeptBlock::OtherInput;
    streams.push_back({w, v});
  }
  // The segment sizing input as the file now gives it.
  const Int given = b.intv[759 - 1], miss = DMS_GLOBAL.i(dmsw::IMISS);
  std::vector<Int> segments;
  if (given != miss && given > 0 && list_fits(b, 760, given))
    segments.assign(b.intv.begin() + (b.intv[760 - 1] - 1), b.intv.begin() + (b.intv[760 - 1] - 1 + given));
  Int sizing[6];
  for (int w = 759; w <= 764; ++w) sizing[w - 759] = b.intv[size_t(w - 1)];
  b.intv.resize(size_t(ni));
  for (Int k = 0; k < ni; ++k) b.intv[size_t(k)] = get_bits<Int>(*iv, size_t(k));
  b.realv.resize(size_t(nr));
  for (Int k = 0; k < nr; ++k) b.realv[size_t(k)] = get_bits<Real>(*rv, size_t(k));
  for (int w = 759; w <= 764; ++w) b.intv[size_t(w - 1)] = sizing[w - 759];
  if (!segments.empty()) {
    b.intv[760 - 1] = static_cast<Int>(b.intv.size()) + 1;
    b.intv.insert(b.intv.end(), segments.begin(), segments.end());
  }
  for (const auto& [w, v] : streams)
    for (size_t k = 0; k < v->size() / 2; ++k) w[k] = get_bits<Word>(*v, k);
  // The sizing library's findings on the kept column, as its results kept them (INTV 118 to 120).
  for (int w = 1; w <= 3; ++w) TPSR_TPERR.i(w) = b.intv[size_t(117 + w - 1)];
  TPSR_TPERR.i(4) = 0;
  b.vectors_laid_out = true;
  b.blkctl[5 - 1] = static_cast<Int>((*words)[0]);
  b.blkctl[6 - 1] = static_cast<Int>((*words)[1]);
  return KeptBlock::Put;
}

void keep_block_state(const Block& b) {
  const Int id1 = b.blockid[0].i, id2 = b.blockid[1].i;
  std::vector<Real> scalars;
  for (int w : kScalarWords) scalars.insert(scalars.end(), {Real(w), Real(word(b, w))});
  zini::store_host_entry(kWordsMode, id1, id2, 0, 2, static_cast<Int>(scalars.size() / 2), scalars);
  for (const KeptList& l : kLists) {
    const Int n = count(b, l.count);
    if (n < 1 || !list_fits(b, l.word, n)) continue;
    std::vector<Real> v;
    for (Int k = 1; k <= n; ++k) v.push_back(Real(entry(b, l.word, k)));
    zini::store_host_entry(kListsMode, id1, id2, l.word, 1, n, v);
  }
  const Counts c = counts_of(b);
  const Int rows = items(c);
  for (const ProfileSection& p : profile_sections()) {
    const Int width = p.per_component ? std::max<Int>(c.nc, 1) : 1, at = word(b, p.word);
    if (at < 1 || at - 1 + rows * width > static_cast<Int>(b.realv.size())) continue;
    const std::vector<Real> v(b.realv.begin() + (at - 1), b.realv.begin() + (at - 1 + rows * width));
    zini::store_host_entry(kSectionsMode, id1, id2, p.word, width, rows, v);
  }
}

bool start_from_kept_state(Block& b) {
  const Int id1 = b.blockid[0].i, id2 = b.blockid[1].i;
  const auto* scalars = zini::host_entry(kWordsMode, id1, id2, 0);
  if (scalars == nullptr) return false;
  const Counts c = counts_of(b);
  const Int width = std::max<Int>(c.nc, 1);
  // Profiles of other components are not this column's.
  for (const ProfileSection& p : profile_sections()) {
    Int per_node = 0;
    if (zini::host_entry(kSectionsMode, id1, id2, p.word, &per_node) && per_node != (p.per_component ? width : 1))
      return false;
  }
  if (count(b, 448) < 1 && same_layout(b, *scalars)) return false;
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  for (size_t k = 0; k + 1 < scalars->size(); k += 2) b.intv[size_t((*scalars)[k]) - 1] = Int((*scalars)[k + 1]);
  // Read by no run, written by the results: whether they were written.
  b.intv[413 - 1] = imiss;
  // Each kept list gets room for the kept entries and this run's, which the results write.
  for (const KeptList& l : kLists) {
    Int n = 0;
    const auto* v = zini::host_entry(kListsMode, id1, id2, l.word, nullptr, &n);
    const Int now = l.word == 450    ? static_cast<Int>(b.inlets.size())
                    : l.word == 1255 ? count(b, 1001)
                                     : static_cast<Int>(b.outlets.size());
    const Int at = static_cast<Int>(b.intv.size()) + 1;
    b.intv.insert(b.intv.end(), size_t(std::max<Int>({n, now, 1})), imiss);
    for (Int k = 1; k <= n; ++k) b.intv[size_t(at + k - 2)] = kept_entry(v, k);
    b.intv[size_t(l.word - 1)] = at;
  }
  for (const ProfileSection& p : profile_sections()) {
    const Int w = p.per_component ? width : 1;
    Int nodes = 0;
    const auto* v = zini::host_entry(kSectionsMode, id1, id2, p.word, nullptr, &nodes);
    if (v == nullptr) continue;
    const Int at = static_cast<Int>(b.realv.size()) + 1;
    b.realv.insert(b.realv.end(), size_t(std::max(nodes, items(c)) * w), DMS_RGLOB.r(dmsw::RMISS));
    std::copy(v->begin(), v->end(), b.realv.begin() + (at - 1));
    b.intv[size_t(p.word - 1)] = at;
  }
  keep_working_temperatures(b);
  b.blkctl[6 - 1] = 2;
  return true;
}

bool keep_working_temperatures(Block& b) {
  const Int id1 = b.blockid[0].i, id2 = b.blockid[1].i;
  Int nodes = 0;
  // The kept temperature profile (the section at INTV 107) has the kept stage count: stage j of
  // this column takes the kept stage at the same height, the nodes behind its last stage the kept
  // ones behind the kept last stage.
  if (const auto* t = zini::host_entry(kSectionsMode, id1, id2, 107, nullptr, &nodes)) {
    const Int n = count(b, intv::NSTG), rows = items(counts_of(b));
    const auto* scalars = zini::host_entry(kWordsMode, id1, id2, 0);
    const Int n0 = scalars != nullptr ? kept_word(*scalars, 345) : 0;
    if (n < 1 || n0 < 1 || n0 > nodes) return false;
    b.working_temperatures.assign(size_t(rows), DMS_RGLOB.r(dmsw::RMISS));
    for (Int j = 1; j <= rows; ++j) {
      const Int from = j > n ? std::min(n0 + j - n, nodes)
                       : n > 1 ? 1 + Int(std::lround(Real(j - 1) * Real(n0 - 1) / Real(n - 1)))
                               : 1;
      b.working_temperatures[size_t(j - 1)] = (*t)[size_t(from - 1)];
    }
    return true;
  }
  // The stored profile of the library (code 2, one value a stage).
  const Int mode = 1, code = 2, n = count(b, intv::NSTG);
  Int capacity = n, r1 = 0, r2 = 0, r3 = 0, status = 0;
  std::vector<Real> t(size_t(std::max<Int>(n, 1)));
  ZINI_GETPRP(&mode, &id1, &id2, &code, &capacity, nullptr, t.data(), &r1, &r2, &r3, &status);
  if (status != 0 || r2 != 1 || r3 != n) return false;
  b.working_temperatures = t;
  return true;
}

void restore_working_temperatures(Block& b) {
  if (b.working_temperatures.empty()) return;
  const Int at = b.wkoffv.size() >= 12 ? b.wkoffv[12 - 1] : 0, area = DMS_WORK.i(dmsw::RAREA);
  const Int len = at >= 1 ? plan_layout(counts_of(b)).length[12] : 0;
  for (Int k = 0; area >= 1 && k < len && k < static_cast<Int>(b.working_temperatures.size()); ++k)
    if (b.working_temperatures[size_t(k)] < DMS_RGLOB.r(dmsw::RMISS))
      dms::plex(area + at - 1 + k).r = b.working_temperatures[size_t(k)];
  b.working_temperatures.clear();
}

std::string stored_profiles_unusable(const Block& b, const std::string& file) {
  const Int id1 = b.blockid[0].i, id2 = b.blockid[1].i;
  const auto owners = zini::profile_owners();
  const auto id_text = [](Int w1, Int w2) {
    const Word w[2] = {Word{.i = w1}, Word{.i = w2}};
    return rtrim(unpack_words(w, 2));
  };
  if (std::none_of(owners.begin(), owners.end(), [&](const auto& o) { return o.first == id1 && o.second == id2; })) {
    if (owners.empty()) return file + " holds no stage profiles";
    std::string others;
    for (const auto& [w1, w2] : owners) others += (others.empty() ? "" : ", ") + id_text(w1, w2);
    return "they are the profiles of block " + others + ", not of this column's block " + b.id;
  }
  // The stored compositions follow the stored run's component list; a column of other components
  // has no place for them.
  Int per_node = 0, nodes = 0;
  if (zini::profile_shape(id1, id2, 32, per_node, nodes) && per_node != b.ncomp)
    return "they hold " + std::to_string(per_node) + " components, this column " + std::to_string(b.ncomp);
  return {};
}

bool results_complete(const Block& b, bool from_kept_state) {
  if (b.blkctl[6 - 1] != 2) return false;
  return !from_kept_state || word(b, 413) != DMS_GLOBAL.i(dmsw::IMISS);
}

}  // namespace kdx::host

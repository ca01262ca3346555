// ZTPCA: the INTERNALS translation. Each INTERNALS section fills the TRAY-RATE, TRAY-SIZE,
// PACK-RATE or PACK-SIZE sentence that starts on its first stage (and the companion rating-factor
// and rate-based sentences), word by word, with the defaults the translation needs; it checks
// custom trays and reports a section that finds no sentence. Runs from the input check and again
// from the run driver, so the defaults it writes into the INTERNALS lists are seen by both.
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "src/entries/entries.h"
#include "src/entries/zudl03.h"

namespace kdx {
namespace {

using zudl03::given;

enum class T { I, R, D };  // integer, real, descriptor copied

struct Row {
  int target;
  int source;
  T type;
};

// Sentence tables: target word of the sentence, source word of the INTERNALS section.
const std::vector<Row> kTraySize = {
    {589, 2267, T::I}, {590, 2268, T::I}, {591, 2274, T::I}, {592, 2275, T::I}, {593, 2412, T::R},
    {595, 2277, T::R}, {596, 2315, T::R}, {597, 2316, T::R}, {598, 2278, T::R}, {599, 2272, T::I},
    {600, 2317, T::R}, {601, 2318, T::R}, {602, 2313, T::R}, {603, 2301, T::I}, {604, 2302, T::R},
    {605, 2303, T::I}, {606, 2307, T::R}, {607, 2299, T::R}, {608, 2319, T::R}, {609, 2311, T::I},
    {610, 2420, T::I}};

const std::vector<Row> kPackRate = {
    {495, 2267, T::I}, {496, 2268, T::I}, {497, 2359, T::I}, {498, 2360, T::I}, {499, 2361, T::I},
    {500, 2362, T::I}, {501, 2363, T::R}, {502, 2364, T::R}, {503, 2365, T::R}, {504, 2277, T::R},
    {505, 2278, T::R}, {506, 2366, T::R}, {507, 2367, T::R}, {508, 2368, T::I}, {509, 2276, T::R},
    {510, 2369, T::R}, {511, 2370, T::R}, {512, 2371, T::R}, {513, 2372, T::R}, {514, 2373, T::R},
    {515, 2374, T::I}, {516, 2272, T::I}, {517, 2375, T::R}, {518, 2376, T::R}, {519, 2377, T::R},
    {520, 2378, T::R}, {521, 2379, T::I}};

const std::vector<Row> kPackSize = {
    {460, 2267, T::I}, {461, 2268, T::I}, {462, 2359, T::I}, {463, 2360, T::I}, {464, 2361, T::I},
    {465, 2362, T::I}, {466, 2363, T::R}, {467, 2364, T::R}, {468, 2365, T::R}, {469, 2277, T::R},
    {470, 2278, T::R}, {471, 2366, T::R}, {472, 2367, T::R}, {474, 2380, T::R}, {475, 2381, T::R},
    {476, 2368, T::I}, {477, 2371, T::R}, {478, 2372, T::R}, {479, 2373, T::R}, {480, 2369, T::R},
    {481, 2370, T::R}, {482, 2374, T::I}, {483, 2272, T::I}, {484, 2375, T::R}, {485, 2376, T::R},
    {486, 2377, T::R}, {487, 2378, T::R}, {488, 2379, T::I}};

// Rate-based companion sentences: TRAY-RATE2 target, PACK-RATE2 target (0: none), source.
struct Row2 {
  int tray, pack, source;
  T type;
};
std::vector<Row2> rate_based_rows() {
  std::vector<Row2> r = {{1747, 1685, 2271, T::I}, {1752, 0, 2327, T::I},    {1753, 1691, 2328, T::I},
                         {1754, 0, 2329, T::I},    {1755, 0, 2330, T::I},    {0, 1690, 2406, T::I},
                         {0, 1692, 2407, T::I},    {0, 1693, 2408, T::I},    {1763, 0, 2338, T::R},
                         {1764, 1703, 2339, T::R}, {1765, 1704, 2340, T::R}, {0, 1701, 2382, T::R},
                         {0, 1702, 2383, T::R},    {1766, 1705, 2341, T::I}, {1768, 1707, 2343, T::I},
                         {1767, 1706, 2342, T::D}, {1769, 1708, 2344, T::D}, {1770, 1709, 2345, T::I},
                         {1771, 1710, 2346, T::R}, {1772, 0, 2347, T::R},    {0, 1725, 2409, T::I},
                         {1778, 0, 2353, T::R},    {1779, 0, 2354, T::R},    {1780, 0, 2355, T::I},
                         {1789, 1736, 2446, T::R}};
  for (int k = 0; k < 4; ++k) r.push_back({1748 + k, 1686 + k, 2323 + k, T::I});
  for (int k = 0; k < 7; ++k) r.push_back({1756 + k, 1694 + k, 2331 + k, T::R});
  for (int k = 0; k < 9; ++k) r.push_back({0, 1711 + k, 2384 + k, T::R});
  for (int k = 0; k < 5; ++k) r.push_back({1773 + k, 1720 + k, 2348 + k, T::I});
  for (int k = 0; k < 3; ++k) r.push_back({1786 + k, 1733 + k, 2356 + k, T::R});
  return r;
}

// Valve trays of the INTERNALS tray-type codes 11 to 24: rating tray type and valve type.
constexpr int kValveTray[14][2] = {{5, 10}, {5, 11}, {3, 1}, {3, 2}, {4, 13}, {4, 3}, {4, 4},
                                   {4, 7},  {4, 14}, {4, 5}, {4, 6}, {4, 8}, {4, 9}, {4, 12}};

struct Translation {
  IVec intv;
  RVec realv;
  Int next = 0, last = 0;  // next free and last usable word of the per-pass work space
  bool exceeded = false;

  Int& il(int w, Int k) { return intv(intv(w) + k - 1); }
  Real& rl(int w, Int k) { return realv(intv(w) + k - 1); }
  Int& desc(int w, Int j, int part) { return intv(intv(w) + 2 * j - 2 + part); }

  // ZTPRCP and ZTPICP: a real or an integer entry copied when it is given; ZTPAR1: a descriptor
  // entry, both words, always.
  static void ZTPRCP(Real& target, Real source) {
    if (given(source)) target = source;
  }
  static void ZTPICP(Int& target, Int source) {
    if (given(source)) target = source;
  }
  void ZTPAR1(int source, Int i, int target, Int j) {
    desc(target, j, 0) = desc(source, i, 0);
    desc(target, j, 1) = desc(source, i, 1);
  }
  void copy(const Row& r, Int j, Int i) {
    if (r.type == T::R) ZTPRCP(rl(r.target, j), rl(r.source, i));
    else if (r.type == T::I) ZTPICP(il(r.target, j), il(r.source, i));
    else ZTPAR1(r.source, i, r.target, j);
  }
  void copy_all(const std::vector<Row>& rows, Int j, Int i) {
    for (const auto& r : rows) copy(r, j, i);
  }

  // ZTPAR2 (ZTPAR3 for the valve counts): a total spread over the passes: each pass gets
  // max(1, round(v / np)), appended to the work space; the descriptor holds (passes, position),
  // or (0, 0) when there is nothing to spread.
  void ZTPAR2(int target, Int j, int source, Int i, Int np) {
    Int v = il(source, i);
    desc(target, j, 0) = 0;
    desc(target, j, 1) = 0;
    if (!given(v) || np < 1 || np > 4) return;
    if (next + np - 1 > last || next + np - 1 > intv.size()) {
      exceeded = true;  // checked before writing: nothing goes past the work space
      return;
    }
    desc(target, j, 0) = np;
    desc(target, j, 1) = next;
    Int each = std::max<Int>(1, static_cast<Int>(static_cast<Real>(v) / static_cast<Real>(np) + 0.5));
    for (Int k = 0; k < np; ++k) intv(next + k) = each;
    next += np;
  }
};

void msg(Int number, const std::string& first, const std::string& second = "") {
  std::vector<std::string> l = {"      " + first};
  if (!second.empty()) l.push_back("         " + second);
  zudl03::issue("ZTPCA", number == 9 ? 0 : 2, number, l);
}

void inconsistent(Int number, const char* sentence) {
  msg(number, std::string("THE NUMBER OF \"") + sentence + "\" SENTENCES IS NOT ",
      "CONSISTENT WITH THE \"INTERNALS\" SENTENCES.");
}

// The last sentence of a kind whose first stage is the section's; 0 when none.
Int find_last(Translation& t, int count_word, int stage_list, Int first) {
  Int found = 0;
  for (Int j = 1; j <= t.intv(count_word); ++j)
    if (t.il(stage_list, j) == first) found = j;
  return found;
}
Int find_first(Translation& t, int count_word, int number_list, Int number) {
  for (Int g = 1; g <= t.intv(count_word); ++g)
    if (t.il(number_list, g) == number) return g;
  return 0;
}

void rate_based(Translation& t, Int g, Int i, bool tray) {
  for (const auto& r : rate_based_rows()) {
    int target = tray ? r.tray : r.pack;
    if (target != 0) t.copy(Row{target, r.source, r.type}, g, i);
  }
}

void custom_tray(Translation& t, Int i) {
  auto missing = [&](int w) { return !given(t.rl(w, i)); };
  const Int open = t.il(2430, i), has_dc = t.il(2432, i);
  const char* tail = "OPEN-TYPE IS NOT SIEVE.";
  if (missing(2433) && has_dc == 1)
    msg(11, "\"WEIR-LN-TOT\" MUST BE SPECIFIED IF TRAYTYPE IS CUSTOM AND HAS-DC=YES.");
  if (missing(2437) && has_dc == 0)
    msg(12, "\"CLEAR-LIQ-HT\" MUST BE SPECIFIED IF TRAYTYPE IS CUSTOM AND HAS-DC=NO.");
  if (!given(t.il(2439, i)) && open > 0)
    msg(13, "\"NVALV-CUS\" MUST BE SPECIFIED IF TRAYTYPE IS CUSTOM AND", tail);
  if (missing(2440) && open == 1) msg(14, "\"VLV-THCK-CUS\" MUST BE SPECIFIED IF TRAYTYPE IS CUSTOM AND", tail);
  if (missing(2442) && open == 1) msg(15, "\"VLV-LIFT-CUS\" MUST BE SPECIFIED IF TRAYTYPE IS CUSTOM AND", tail);
  if (has_dc == 1) {
    if (missing(2434))
      msg(17, "\"DCHT-TOTAL\" MUST BE SPECIFIED IF TRAYTYPE IS CUSTOM AND HAS-DC=YES.");
    else if (!(t.rl(2412, i) + t.rl(2317, i) > t.rl(2434, i)))
      msg(16, "\"DCHT-TOTAL\" MUST BE LESS THAN THE SUM OF \"TRAY-SPACE\" AND \"WEIR-HT\"",
          "IF TRAYTYPE IS CUSTOM AND HAS-DC=YES.");
  }
}

void tray_rating(Translation& t, Int i) {
  const Int first = t.il(2267, i);
  const Int j = find_last(t, 659, 615, first);
  if (j == 0) inconsistent(1, "TRAY-RATE");
  const Int code = t.il(2273, i);
  if (j != 0) {
    // The pass count defaults only for the sentence it is copied into.
    if (!given(t.il(2275, i))) t.il(2275, i) = 1;
    t.il(615, j) = first;
    t.il(616, j) = t.il(2268, i);
    const bool valve = code >= 11 && code <= 24;
    t.il(617, j) = valve ? kValveTray[code - 11][0] : code;
    // A valve tray named by its tray type alone keeps the valve type the input check gave it.
    const Int implied = zudl03::default_valve_type(code);
    t.il(646, j) = valve ? kValveTray[code - 11][1] : implied != 0 ? implied : DMS_GLOBAL.i(dmsw::IMISS);
    t.copy({618, 2275, T::I}, j, i);
    const Int np = t.il(618, j);
    t.copy({619, 2412, T::R}, j, i);
    for (int k = 0; k < 3; ++k) t.copy({620 + k, 2276 + k, T::R}, j, i);
    for (int k = 1; k <= 4; ++k)
      if (k <= np) t.copy({622 + k, 2317, T::R}, j, i);
    t.copy({627, 2318, T::R}, j, i);
    if (np >= 2 && np != 3) t.copy({628, 2318, T::R}, j, i);
    if (np >= 3) t.copy({629, 2318, T::R}, j, i);
    for (int k = 0; k < 9; ++k) t.copy({630 + k, 2286 + k, T::R}, j, i);
    t.copy({639, 2272, T::I}, j, i);
    t.ZTPAR2(640, j, 2295, i, np);
    for (int k = 0; k < 4; ++k) t.copy({641 + k, 2296 + k, T::R}, j, i);
    t.ZTPAR2(645, j, 2300, i, np);
    t.copy_all({{647, 2302, T::R}, {648, 2303, T::I}, {649, 2304, T::R}, {650, 2305, T::D}, {651, 2306, T::R},
                {652, 2307, T::R}, {653, 2308, T::R}, {654, 2309, T::D}, {655, 2310, T::R}, {656, 2311, T::I},
                {658, 2313, T::R}},
               j, i);
  }
  if (code == 10) {
    custom_tray(t, i);
  } else if (!given(t.il(2311, i))) {
    // A section without a tray type gets no flooding method: the missing marker is no type.
    if (given(code) && code <= 2)
      t.il(2311, i) = 8;
    else if (t.il(2447, i) == 1 && (code == 13 || code == 14))
      t.il(2311, i) = 4;
  }
  // Without its own sentence the section has no section number for its companions; it has
  // been reported already.
  if (j == 0) return;
  const Int number = t.il(614, j);
  const int factor_words[4] = {2320, 2321, 2322, 2438};
  const Real neutral[4] = {0.85, 0.5, 1.0, 1.0};
  bool factors = false;
  for (int k = 0; k < 4; ++k) {
    Real v = t.rl(factor_words[k], i);
    factors = factors || (given(v) && std::fabs(v - neutral[k]) > 1e-5);
  }
  if (factors) {
    Int g = find_first(t, 1457, 1447, number);
    if (g == 0)
      inconsistent(2, "TRAY-RATE1");
    else
      for (int k = 0; k < 4; ++k) t.copy({1448 + k, factor_words[k], T::R}, g, i);
  }
  if (t.il(2271, i) == 1) {
    Int g = find_first(t, 1800, 1746, number);
    if (g == 0)
      inconsistent(3, "TRAY-RATE2");
    else
      rate_based(t, g, i, true);
  }
}

void tray_sizing(Translation& t, Int i) {
  const Int j = find_last(t, 613, 589, t.il(2267, i));
  if (j == 0) {
    inconsistent(4, "TRAY-SIZE");
    return;
  }
  t.copy_all(kTraySize, j, i);
  if (given(t.rl(2314, i))) t.rl(594, j) = t.rl(2314, i) / 100.0;
}

void packing_rating(Translation& t, Int i) {
  const Int j = find_last(t, 525, 495, t.il(2267, i));
  if (j == 0) {
    inconsistent(5, "PACK-RATE");
    return;
  }
  const Int number = t.il(494, j);
  t.copy_all(kPackRate, j, i);
  Real f = t.rl(2320, i);
  if (given(f) && std::fabs(f - 0.85) > 1e-5) {
    Int g = find_first(t, 1446, 1436, number);
    if (g == 0)
      inconsistent(6, "PACK-RATE1");
    else
      t.copy({1437, 2320, T::R}, g, i);
  }
  if (t.il(2271, i) == 1) {
    Int g = find_first(t, 1745, 1684, number);
    if (g == 0)
      inconsistent(7, "PACK-RATE2");
    else
      rate_based(t, g, i, false);
  }
}

void packing_sizing(Translation& t, Int i) {
  const Int j = find_last(t, 493, 460, t.il(2267, i));
  if (j == 0) {
    inconsistent(8, "PACK-SIZE");
    return;
  }
  t.copy_all(kPackSize, j, i);
  if (given(t.rl(2410, i))) t.rl(473, j) = t.rl(2410, i) / 100.0;
}

}  // namespace

void ZTPCA(Int /*lintv*/, IVec intv, Int /*lrealv*/, RVec realv) {
  Translation t{intv, realv};
  t.next = intv(2487);
  t.last = t.next + intv(2485) * intv(2486);
  for (Int i = 1; i <= intv(2484); ++i) {
    const Int kind = t.il(2269, i), mode = t.il(2270, i);
    if (kind == 0 && mode == 0) tray_rating(t, i);
    if (kind == 0 && mode == 1) tray_sizing(t, i);
    if (kind == 1 && mode == 0) packing_rating(t, i);
    if (kind == 1 && mode == 1) packing_sizing(t, i);
    if (kind == 1 && intv(1941) == 0 && t.il(2360, i) == 8 && t.il(2368, i) != 14) t.il(2368, i) = 22;
  }
  if (t.exceeded || t.next > t.last)
    msg(9, "MEMORY FOR INTNSPACE.IDUM1 IS EXCEEDED.", "PLEASE CONTACT QUELMARIX FOR ASSISTANCE.");
}

// The run driver's call, with the vectors as it holds them.
void ZTPCA(Int lintv, Int* intv, Int lrealv, Real* realv) {
  ZTPCA(lintv, IVec(intv, lintv), lrealv, RVec(realv, lrealv));
}

}  // namespace kdx

// Work-space layout of a column: one table of the arrays the WKOFFV words locate, each with its
// work area and the count that sizes it; the host places them one after another before every
// calculation pass and sizes the two work areas to hold them.
#include "engine/host/layout.h"

#include <algorithm>
#include <limits>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"

namespace kdx::host {

namespace {

// Arrays of the integer area.
constexpr int kIntegerArrays[] = {
    3, 39, 46, 61, 62, 63, 82, 85, 92, 95, 99, 108, 111, 121, 122, 123, 139, 145, 146, 147, 148,
    150, 156, 159, 166, 168, 172, 174, 175, 176, 181, 182, 194, 195, 196, 197, 198, 199, 200, 201,
    202, 203, 204, 207, 208, 211, 212, 220, 231, 232, 233, 235, 245, 247, 252, 254, 256, 279, 280,
    285, 291, 317, 424, 425, 488, 490, 491,
    470, 471, 472, 473,  // the rate-based report's stage and component lists
};

// Arrays of the real area. Words 222 and 223 are not here: the solver work at 222 is followed at
// once by the array at 223, since the difference of the two offsets is the solver's work length.
constexpr int kRealArrays[] = {
    8, 9, 10, 11, 12, 21, 22, 24, 30, 31, 32, 41, 42, 43, 44, 45, 57, 58, 75, 77, 83, 84, 88, 89,
    90, 91, 97, 98, 106, 107, 110, 124, 125, 137, 138, 149, 151, 152, 153, 154, 155, 157, 158, 160,
    161, 162, 165, 167, 169, 173, 205, 206, 209, 210, 213, 214, 215, 216, 217, 227, 237, 238, 239,
    240, 241, 242, 246, 251, 255, 292, 313, 314, 318, 319, 320, 321, 322, 341, 342, 343, 350, 351,
    489,
    // The rate-based report's result arrays.
    431, 432, 433, 434, 435, 436, 437, 438, 441, 442, 445, 446, 447, 448, 449, 450, 451, 452, 453, 454, 455, 456,
    457, 458, 459, 460, 461, 462, 463, 464, 465, 466, 467, 468, 469, 474, 475, 476, 477, 478, 479, 480, 481, 482,
    483, 484, 485, 486, 487,
};

// Arrays whose area is not fixed by every reader yet: the same words are kept in both areas.
constexpr int kEitherArrays[] = {
    4, 5, 6, 13, 14, 15, 16, 17, 18, 19, 20, 23, 25, 26, 27, 28, 29, 33, 34, 35, 36, 37, 38, 40, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56, 59, 60, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 86, 87,
    93, 94, 96, 105, 109, 112, 113, 114, 115, 116, 117, 118, 119, 120, 126, 127, 128, 129, 130, 131,
    132, 133, 134, 135, 136, 140, 141, 142, 143, 144, 163, 164, 170, 171, 177, 178, 179, 180, 183,
    184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 218, 219, 221, 226, 228, 229, 230, 234, 236,
    244, 248, 249, 250, 253, 257, 258, 259, 260, 261, 262, 263, 264, 265, 269, 270, 271, 272, 273,
    274, 275, 276, 277, 278, 281, 282, 283, 284, 286, 287, 288, 289, 290, 293, 294, 295, 296, 297,
    298, 299, 300, 301, 302, 303, 304, 305, 306, 307, 315, 316, 323, 324, 325, 326, 327, 328, 329,
    330, 331, 332, 333, 334, 335, 336, 337, 338, 339, 346, 347, 348, 349, 352, 353, 354, 355, 356,
    357, 358, 359, 360, 361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375,
    376, 377, 378, 379, 380, 381, 382, 383, 384, 385, 386, 387, 388, 389, 390, 391, 392, 393, 394,
    395, 396, 397, 398, 399, 400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413,
    414, 415, 416, 417, 418, 419, 420, 421, 422, 423, 492, 493, 494, 495, 496, 497, 498, 499, 500,
};

// Arrays larger than a row of component values per item.
struct Sized {
  int word;
  Shape shape;
};
constexpr Sized kSized[] = {
    {64, Shape::Outer},  {65, Shape::Outer},  {66, Shape::Outer},  {67, Shape::Outer},
    {74, Shape::Jacobian}, {105, Shape::Broyden}, {286, Shape::Pair}, {227, Shape::PaRecord},
    // The utility exchangers' six-word records, one exchanger a stage at most.
    {178, Shape::StageTable},
    {412, Shape::StageTable}, {175, Shape::StageTable}, {176, Shape::StageTable}, {146, Shape::SetClass}, {147, Shape::SetClass}, {490, Shape::SetClass},
    {293, Shape::NewtonVars}, {294, Shape::NewtonVars}, {295, Shape::NewtonVars}, {296, Shape::NewtonVars},
    {297, Shape::NewtonVars}, {298, Shape::NewtonNames}, {299, Shape::NewtonVars}, {300, Shape::NewtonNames}, {301, Shape::NewtonVars},
    {302, Shape::NewtonNnz}, {303, Shape::NewtonNnz}, {304, Shape::NewtonNnz}, {305, Shape::NewtonVars},
    {306, Shape::NewtonVars}, {307, Shape::NewtonVars},
    // The rate-based report's component-pair matrices of one stage.
    {435, Shape::Pairs}, {436, Shape::Pairs}, {437, Shape::Pairs}, {438, Shape::Pairs},
    {475, Shape::Pairs}, {476, Shape::Pairs}, {477, Shape::Pairs}, {478, Shape::Pairs},
};

constexpr int kSolverWork = 222, kAfterSolverWork = 223;
constexpr int kFreeInt = 78, kFreeReal = 79;
Shape shape_of(int word) {
  for (const Sized& s : kSized)
    if (s.word == word) return s.shape;
  return Shape::Grid;
}

std::vector<Slot> build() {
  std::vector<Slot> t;
  t.push_back({kSolverWork, 2, Shape::SolverWork});
  t.push_back({kAfterSolverWork, 2, Shape::Grid});
  for (int w : kIntegerArrays) t.push_back({w, 1, shape_of(w)});
  for (int w : kRealArrays) t.push_back({w, 2, shape_of(w)});
  for (int w : kEitherArrays) t.push_back({w, 0, shape_of(w)});
  t.push_back({kFreeInt, 1, Shape::FreeInt});
  t.push_back({kFreeReal, 2, Shape::FreeReal});
  return t;
}

Int count(const Block& b, int word) {
  if (word < 1 || word > static_cast<Int>(b.intv.size())) return 0;
  const Int v = b.intv[word - 1];
  return v == DMS_GLOBAL.i(dmsw::IMISS) || v < 0 ? 0 : v;
}

}  // namespace

Counts counts_of(const Block& b) {
  Counts c;
  c.nstg = count(b, intv::NSTG);
  c.nc = b.ncomp;
  c.nctot = c.nc + count(b, 1176);  // solids
  c.ndec = count(b, intv::DEC_COUNT);
  c.npa = count(b, intv::NPA);
  c.nqin = b.nqin;
  c.nqout = b.nqout;
  c.nin = std::max<Int>(0, static_cast<Int>(b.inlets.size()) - b.nqin);
  c.nout = std::max<Int>(0, static_cast<Int>(b.outlets.size()) - b.nqout);
  c.nrxent = count(b, 367);
  c.eo_vars = count(b, 1101), c.eo_eqns = count(b, 1102), c.eo_nnz = count(b, 1103);
  // Entry k of the INTERNALS list whose position INTV word w holds (0 when not given).
  const auto entry = [&](int w, Int k) -> Int {
    const Int pos = count(b, w);
    return pos >= 1 ? count(b, static_cast<int>(std::min<Int>(pos + k - 1, std::numeric_limits<int>::max()))) : 0;
  };
  for (Int k = 1; k <= count(b, 2484); ++k) {
    const Int stages = std::max<Int>(0, entry(2268, k) - entry(2267, k) + 1);
    c.film_points += std::min<Int>(stages, c.nstg) * (entry(2341, k) + entry(2343, k));
  }
  return c;
}

Int shape_size(Shape s, const Counts& c) {
  // Items: every node (stages, decanters, pumparounds and the two items the run appends: the
  // thermosyphon reboiler and the subcooled reflux), and every inlet and outlet.
  const Int nodes = c.nstg + c.ndec + c.npa + 2;
  const Int items = std::max({nodes, c.nin + c.nqin, c.nout + c.nqout}) + 4;
  const Int row = c.nctot + 2;
  const Int grid = items * row;
  // The outside loop carries per stage the component values of up to four kinds (liquids, vapour,
  // efficiencies) and a few stage values.
  const Int outer = items * (4 * c.nctot + 4) + 4;
  // Newton system: per node the component values of both phases, of a second liquid and of the
  // rate-based film, and the stage values; every variable is coupled to those of its node and of
  // the two neighbours. This covers the integer and real sizes the set-up estimates for the
  // Newton systems (UU_RDREA2 words 1 and 2) of a three-phase or rate-based column.
  const Int per_node = 2 * c.nctot + 6;
  // A rate-based column's divided films add per interior point a composition, fluxes and a
  // temperature; once the block has reported its system's size, the vectors hold at least that.
  const Int film = c.film_points * (2 * c.nctot + 2);
  const Int nvars = std::max({items * (6 * c.nctot + 16) + 32 + film, c.eo_vars, c.eo_eqns});
  const Int nnz = std::max(4 * items * per_node * per_node + nvars, c.eo_nnz);
  // The factors of a film-divided system fill in about forty entries an unknown (a 12-segment
  // bed of four components with 20 regions a film: 120 000 entries over 3000 unknowns).
  const Int film_fill = 48 * film;
  switch (s) {
    case Shape::Grid: return grid;
    case Shape::Outer: return outer;
    case Shape::Jacobian: return (2 * items + 8) * (2 * items + 8);
    case Shape::Broyden: return std::min(outer, kBroydenMost) * std::min(outer, kBroydenMost);
    case Shape::Pair: return 2 * grid;
    case Shape::Pairs: return std::max(grid, c.nctot * c.nctot);
    case Shape::PaRecord: return (c.npa + 2) * 32;
    case Shape::StageTable: return 12 * (nodes + 2);
    case Shape::SetClass: return 7 * (c.nrxent + c.nstg + 1);
    case Shape::NewtonVars: return nvars;
    case Shape::NewtonNnz: return nnz;
    case Shape::NewtonNames: return 8 * nvars;  // eight words of packed text a name
    case Shape::SolverWork: return 4 * nnz + 4 * nvars + film_fill + 1024;
    case Shape::FreeInt: return 8 * grid + 4096;
    // NONIDEAL's continuation solves its stage system densely: two square matrices over the
    // stages beside its vectors, which on a column of some 150 stages outgrow the rest.
    case Shape::FreeReal: return 32 * grid + 8 * outer + 2 * nodes * nodes + 16384;
  }
  return grid;
}

std::span<const Slot> layout_table() {
  static const std::vector<Slot> t = build();
  return t;
}

Layout plan_layout(const Counts& c) {
  Layout l;
  l.offset.assign(kWkoffv + 1, 0);
  l.length.assign(kWkoffv + 1, 0);
  Int next[3] = {0, 1, 1};  // next free word of the integer [1] and real [2] areas
  for (const Slot& s : layout_table()) {
    const Int n = std::max<Int>(1, shape_size(s.shape, c));
    Int at = 0;
    if (s.area == 0) {
      at = std::max(next[1], next[2]);
      next[1] = next[2] = at + n;
    } else {
      at = next[s.area];
      next[s.area] = at + n;
    }
    l.offset[s.word] = at;
    l.length[s.word] = n;
  }
  l.area_length[1] = next[1] - 1;
  l.area_length[2] = next[2] - 1;
  return l;
}

std::span<const ProfileSection> profile_sections() {
  static const std::vector<ProfileSection> t = [] {
    std::vector<ProfileSection> v;
    for (int w = 107; w <= 113; ++w) v.push_back({w, false});  // temperature to duty
    for (int w : {intv::L_PROFILE, intv::V_PROFILE}) v.push_back({w, false});
    for (int w = intv::U_PROFILE; w < intv::U_PROFILE + 4; ++w) v.push_back({w, false});
    for (int w = intv::FLOW_PROFILES; w < intv::FLOW_PROFILES + 8; ++w) v.push_back({w, false});
    v.push_back({1459, false});  // vapour temperature, its own with thermal Murphree trays
    for (int w = intv::X_PROFILE; w < intv::X_PROFILE + 4; ++w) v.push_back({w, true});
    return v;
  }();
  return t;
}

namespace {

// A section is kept where the translation or the file put it; one without a position, or with
// one that does not leave room for every item, gets a fresh one at the end of REALV.
void lay_out_profiles(Block& b) {
  const Counts c = counts_of(b);
  const Int items = c.nstg + c.ndec + c.npa + 2;
  for (const ProfileSection& p : profile_sections()) {
    if (p.word > static_cast<int>(b.intv.size())) continue;
    const Int n = p.per_component ? items * std::max<Int>(c.nc, 1) : items;
    const Int at = b.intv[p.word - 1];
    if (at >= 1 && at + n - 1 <= static_cast<Int>(b.realv.size())) continue;
    b.intv[p.word - 1] = static_cast<Int>(b.realv.size()) + 1;
    b.realv.insert(b.realv.end(), n, DMS_RGLOB.r(dmsw::RMISS));
  }
}

// The rate-based profiles of a column in the rigorous rate-based mode, one value (or one row of
// the column's components) per item: they live in REALV so that the next run can start from
// them; their per-item flag and film lists in INTV, cleared.
template <class Place, class PlaceReal>
void lay_out_rate_based(Block& b, Int items, Place& place, PlaceReal& place_real) {
  const Int nc = std::max<Int>(counts_of(b).nc, 1);
  // Unless the input says otherwise, the film model starts from the converged equilibrium column.
  if (b.intv[1948 - 1] == DMS_GLOBAL.i(dmsw::IMISS)) b.intv[1948 - 1] = 1;
  for (int w : {1663, 1664, 1665, 1666, 1667, 1668, 1669, 1670, 1671, 1672, 1673, 1674, 1675, 1676, 1677, 1678,
                1679, 1895, 1896, 1897, 1898, 1899, 1900, 1912, 1913, 1915, 1916, 1917, 1918, 1919, 1920, 1921,
                1922, 1923, 2081, 2082, 2083, 2084})
    place_real(w, items);
  for (int w : {1878, 1879, 1880, 1882, 1883, 1884, 1885, 1886, 1887, 1888, 1889, 1890}) place_real(w, items * nc);
  for (int w = 1901; w <= 1911; ++w) place(w, items);
  place(1914, items);
  // The draws kept from the last run (missing until a run keeps them).
  place_real(1466, items);
  place_real(1467, items);
  // The vapour fraction the film model holds at the bottom and pumparound positions.
  place_real(1471, items);
  // The rate-based state kept with the block between its runs: the 18-word state section (the
  // solve's print and start state, the composition transforms), the three solver reference words
  // and the 17 scaling words the equation-oriented pass takes back. In the block, not in the
  // model's records, so that two blocks in one process keep their own.
  place(433, 18);
  place_real(435, 3);
  place_real(437, 17);
}

// The per-stage code lists of the Newton layout (duty, side draws, feed flows, efficiencies:
// INTV 1127 to 1130) and the efficiency tables of its two liquids (INTV 1160 to 1163 and 1164 to
// 1167, one entry per simulation component and item): a list the translation did not place gets
// one at the end of INTV, zero, so that a column without such entries reads none; the stage
// hydraulic reals (REALV at INTV 1463, and the section results at 1460 to 1465 and 1507 to 1512),
// the first-liquid shares (1049) and the reboiler outlet compositions likewise, missing.
void lay_out_stage_lists(Block& b) {
  const Counts c = counts_of(b);
  const Int items = c.nstg + c.ndec + c.npa + 2;
  auto place = [&](int word, Int n) {
    if (word > static_cast<int>(b.intv.size())) return;
    const Int at = b.intv[word - 1];
    if (at >= 1 && at + n - 1 <= static_cast<Int>(b.intv.size())) return;
    b.intv[word - 1] = static_cast<Int>(b.intv.size()) + 1;
    b.intv.insert(b.intv.end(), n, 0);
  };
  auto place_real = [&](int word, Int n, Real start = DMS_RGLOB.r(dmsw::RMISS)) {
    if (word > static_cast<int>(b.intv.size())) return;
    const Int at = b.intv[word - 1];
    if (at >= 1 && at + n - 1 <= static_cast<Int>(b.realv.size())) return;
    b.intv[word - 1] = static_cast<Int>(b.realv.size()) + 1;
    b.realv.insert(b.realv.end(), n, start);
  };
  for (int w = 1127; w <= 1130; ++w) place(w, items);
  // Each feed's last flash at its own conditions (missing until a set-up flashes it).
  const Int nfeed = std::max<Int>(c.nin, 1), ncomp = std::max<Int>(DMS_NCOMP.i(dmsw::NCOMP), c.nc);
  for (int w : {intv::FEED_FLASH_VF, intv::FEED_FLASH_T}) place_real(w, nfeed);
  for (int w : {intv::FEED_FLASH_X, intv::FEED_FLASH_Y}) place_real(w, nfeed * ncomp);
  // The three-phase Newton item lists: product codes of the two liquids and their basis, the
  // presence flags of the phases and solids, the per-item logical list of the network.
  for (int w = 1131; w <= 1133; ++w) place(w, items);
  for (int w = 1178; w <= 1185; ++w) place(w, items);
  for (int w = 1160; w <= 1167; ++w) place(w, items * std::max<Int>(DMS_NCOMP.i(dmsw::NCOMP), c.nc));
  place_real(1463, items);
  // The pressure profile a run leaves and the input profile it was computed from, which the next
  // run compares with: an equation-oriented pass over an unchanged input keeps the pressures the
  // column was solved at (those its sections set) rather than the input's.
  for (int w : {724, 1682}) place_real(w, items);
  // The stage results of the sections in the open column's hydraulic rows: drop, dry drop,
  // liquid head, flooding factor and diameter of each stage, and the six values of each of up to
  // four tray panels (stage by stage, panel after panel).
  for (int w : {1460, 1461, 1462, 1464, 1465}) place_real(w, items, 0.0);
  for (int w = 1507; w <= 1512; ++w) place_real(w, 4 * items, 0.0);
  // The share of the first liquid in each item's liquid, which the thermosyphon reboiler's
  // profile conversion fills.
  place_real(1049, items);
  // The thermosyphon reboiler's outlet compositions (liquid, first and second liquid, vapour),
  // one value per simulation component, missing until the reboiler is computed.
  for (int w = 391; w <= 394; ++w) place_real(w, std::max<Int>(DMS_NCOMP.i(dmsw::NCOMP), c.nc));
  // The top stage's other liquid: a subcooled reflux's composition after the free water is
  // decanted (the SUM-RATES solve and the results exchange it with the stage's own), which the
  // report reads again. Empty until a column fills it.
  place_real(intv::SUBCOOLED_X, std::max<Int>(DMS_NCOMP.i(dmsw::NCOMP), c.nc), 0.0);
  // What the reactions generate: per item (the Newton write-back fills it, a row for every
  // component and solid), per stage over the simulation's components, and summed over the column
  // (the results fill both). Zero: a column without reactions generates nothing.
  const Int width = std::max({DMS_NCOMP.i(dmsw::NCOMP), c.nc, c.nctot, Int{1}});
  for (int w : {intv::GENERATION, intv::GENERATION_BY_STAGE}) place_real(w, items * width, 0.0);
  place_real(intv::GENERATION_TOTAL, width, 0.0);
  // The split fractions a calculation keeps for a later one that fails (every simulation
  // component to every material outlet), missing until one is kept.
  place_real(844, std::max<Int>(DMS_NCOMP.i(dmsw::NCOMP), 1) *
                      std::max<Int>(static_cast<Int>(b.outlets.size()) - b.nqout, 1));
  if (b.intv.size() >= 1924 && b.intv[intv::ICMODE - 1] >= 2) lay_out_rate_based(b, items, place, place_real);
}

}  // namespace

Int work_space_words(const Block& b) {
  const Layout l = plan_layout(counts_of(b));
  return l.area_length[1] + l.area_length[2];
}

bool lay_out(Block& b) {
  if (!b.vectors_laid_out) {
    lay_out_profiles(b);
    lay_out_stage_lists(b);
  }
  const Layout l = plan_layout(counts_of(b));
  Int len1 = l.area_length[1], len2 = l.area_length[2], off = 0;
  if (DMS_LENTHI(&b.work_handle[1]) != len1) {
    if (DMS_RALOCI(&b.work_handle[1], &len1, &off) != 0) return false;
  }
  if (DMS_LENTHR(&b.work_handle[2]) != len2) {
    if (DMS_RALOCR(&b.work_handle[2], &len2, &off) != 0) return false;
  }
  DMS_WORK.i(dmsw::IAREA) = DMS_LOCATI(&b.work_handle[1]);
  DMS_WORK.i(dmsw::RAREA) = DMS_LOCATR(&b.work_handle[2]);
  DMS_WORK.i(dmsw::RAREA_LEN) = len2;
  for (int w = 1; w <= kWkoffv && w <= static_cast<int>(b.wkoffv.size()); ++w) b.wkoffv[w - 1] = l.offset[w];
  return true;
}

bool work_areas_fit(const Block& b) {
  const Layout l = plan_layout(counts_of(b));
  Int len1 = l.area_length[1], len2 = l.area_length[2];
  // What the block holds already is resized in place or moved by the run: count it as free.
  len1 = std::max<Int>(0, len1 - DMS_LENTHI(&b.work_handle[1]));
  len2 = std::max<Int>(0, len2 - DMS_LENTHR(&b.work_handle[2]));
  // The run then finds the same room, nothing else of the block taking store words between its
  // check and its layout.
  return dms::room_for({len1, len2});
}

}  // namespace kdx::host

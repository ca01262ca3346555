// The layout walk's unknowns, in the order the system packs them: the streams' (stream-variable
// mode), each item's, the column-wide groups, the hydraulic unknowns.
#include "src/newton3p/layout.h"

#include <algorithm>

#include "src/newton3p/layout_tables.h"
#include "src/records/records.h"

namespace kdx::rd3 {

// Emission order is column order: the row builders reach an unknown by arithmetic from offs_var,
// an item's start or a group's start, so moving, adding or dropping one here shifts the columns
// those sums must hit. The same conditions must therefore hold on both sides.
void Layout::variables(Sink& out) const {
  if (sh_.sv) stream_vars(out);
  for (Int j = 1; j <= sh_.nitem; ++j) {
    out.position(j);
    item_vars(out, j);
  }
  // One position past the last item closes the last item's block, before the column-wide unknowns
  // begin.
  out.position(sh_.nitem + 1);
  if (pos_.rvf.exists()) out.var({K::NETLF});
  column_vars(out);
  hydraulic_vars(out);
  out.group(31);
  out.holdups();
}

// Feeds, heat inputs, outlets, heat outputs and then flashes must keep this order, because
// outlet() and stream_groups() step over each block by its size. In the extended form with nc = 3
// a stream takes 8 unknowns, so feed 2's first fraction is offs_var + 8 + 6.
void Layout::stream_vars(Sink& out) const {
  const Int nsv = sh_.sf ? sh_.nc + 5 : sh_.nctot + 3;
  for (Int f = 1; f <= sh_.nin; ++f)
    for (Int k = 1; k <= nsv; ++k) out.var({K::STRIN, 0, f, k});
  for (Int h = 1; h <= sh_.nqin; ++h) out.var({K::HEATIN, 0, h, 1});
  for (Int p = 1; p <= sh_.nout; ++p)
    for (Int k = 1; k <= nsv; ++k) out.var({K::STROUT, 0, p, k});
  for (Int h = 1; h <= sh_.nqout; ++h) out.var({K::HEATOUT, 0, h, 1});
  if (!sh_.ff) return;
  for (Int f = 1; f <= sh_.nin; ++f) {
    if (!bit(ls_.fl, f)) continue;
    const Int g = bit(ls_.sg, f) ? 1 : sh_.nc;
    // The g liquid and g vapour fractions are followed by the vapour fraction, free water if
    // modelled, two enthalpies, temperature and pressure. A water-only feed (g = 1) with free
    // water has 8, as many as its FLASHEQ rows.
    const Int n = 2 * g + 5 + (sh_.fw ? 1 : 0);
    for (Int k = 1; k <= n; ++k) out.var({K::FLASH, 0, f, k, g});
  }
}

// A negative class leaves a component out of the vapour and a positive one out of the liquids, so
// columns inside a phase go by rank, not by component number.
void Layout::item_vars(Sink& out, Int j) const {
  if (L1(j)) {
    for (Int k = 1; k <= sh_.nc; ++k)
      if (ls_.cls(k) < 1) out.var({K::CLQ1, j, k});
    if (sh_.form >= 2) out.var({K::TLQ1, j});
  }
  if (L2(j)) {
    for (Int k = 1; k <= sh_.nc; ++k)
      if (ls_.cls(k) < 1 && (!sh_.fw || k == sh_.kw)) out.var({K::CLQ2, j, k});
    // With free water the second liquid holds the water component alone, so a separate total would
    // add nothing.
    if (sh_.form >= 2 && !sh_.fw) out.var({K::TLQ2, j});
  }
  if (V(j)) {
    for (Int k = 1; k <= sh_.nc; ++k)
      if (ls_.cls(k) >= 0) out.var({K::CVAP, j, k});
    if (sh_.form >= 2) out.var({K::TVAP, j});
  }
  if (S(j))
    for (Int m = 1; m <= sh_.nsolid; ++m) out.var({K::CSLD, j, m});
  // Sets are numbered from 1 with 7 words each, so set 2 reads rxa(8), rxa(9) and rxb(8). With a =
  // 2, b = 1 and f = 5, reactions 5 and 6 pass through extent(), while 7 needs solids on the item.
  if (const Int r = code0(ls_.rxset, j); r > 0) {
    const Int a = ls_.rxa(7 * (r - 1) + 1), b = ls_.rxa(7 * (r - 1) + 2), f = ls_.rxb(7 * (r - 1) + 1);
    for (Int k = 1; k <= a; ++k)
      if (extent(j, ls_.rxtype(f + k - 1))) out.var({K::REXT, j, f + k - 1});
    if (S(j))
      for (Int k = a + 1; k <= a + b; ++k) out.var({K::REXT, j, f + k - 1});
  }
  out.var({K::TEMP, j});
  if (TV(j)) out.var({K::TEMPV, j});
  if (sh_.pv[5]) out.var({K::PRES, j});
  if (L1(j))
    for (Int k = 1; k <= nd1(j); ++k) out.var({K::LSD1, j, k});
  if (L2(j))
    for (Int k = 1; k <= nd2(j); ++k) out.var({K::LSD2, j, k});
  if (V(j))
    for (Int k = 1; k <= ndv(j); ++k) out.var({K::VSDR, j, k});
  for (Int k = 1; k <= code0(ls_.nef1, j); ++k) out.var({K::EFF1, j, k});
  for (Int k = 1; k <= code0(ls_.nef2, j); ++k) out.var({K::EFF2, j, k});
  for (Int k = 1; k <= code0(ls_.nff, j); ++k) out.var({K::FFAC, j, k});
  if (j == 1 && sh_.variable(7)) out.var({K::RDV, j});
}

// Each group is marked even when it stays empty, and always before its unknowns, since rows add
// offsets to the group's start.
void Layout::column_vars(Sink& out) const {
  // In the pumparound words, 2 brings both a row and an unknown, -1 an unknown without a row.
  const auto unk = [](Int c) { return c == -1 || c == 2; };
  out.group(8);
  if (sh_.variable(8))
    for (Int k = 1; k <= sh_.nstg; ++k) out.var({K::LIQ_FLOW, k});
  out.group(9);
  if (sh_.variable(9))
    for (Int k = 1; k <= sh_.nstg; ++k) out.var({K::VAP_FLOW, k});
  const struct { int w; const IVec* c; K k; } side[4] = {
      {19, &ls_.c1, K::LIQ1_SDFLW}, {20, &ls_.c2, K::LIQ2_SDFLW}, {10, &ls_.ct, K::LIQ_SDFLOW}, {11, &ls_.cv, K::VAP_SDFLOW}};
  // A product-flow unknown for every item the code list describes, so the rows of any item find
  // their own.
  for (const auto& sd : side) {
    out.group(sd.w);
    for (Int k = 1; k <= std::min(sh_.nitem, sd.c->size()); ++k)
      if (unk(code(*sd.c, k))) out.var({sd.k, k});
  }
  out.group(12);
  // Only unknown duties take a column, so duty() counts them up to the item: with codes 2, 1, -1
  // the third item's duty is the group's second column.
  for (Int j = 1; j <= sh_.nitem; ++j)
    if (unk(duty_code(j))) out.var({K::DUTY, j});
  for (int r = 1; r <= 8; ++r) {
    out.group(walk::kSpec[r].group);
    if (sh_.variable(walk::kSpec[r].code))
      for (Int i = 1; i <= sh_.r3x6[walk::kSpec[r].count]; ++i) out.var({K::SPEC, 0, r, i});
  }
  out.group(18);
  if (sh_.variable(18)) out.var({K::PCOND_TEMP});
  out.group(13);
  if (sh_.variable(10)) out.var({K::PRESSURE_1});
  out.group(14);
  if (sh_.variable(11)) out.var({K::PDROP_COND});
  out.group(22);
  if (sh_.pv[4]) out.var({K::PDROP_SC});
  // The rows find these blocks by size: with nsec = 2 and ndec = 1, section drops start 3 past the
  // first pressure, decanter drops 5 and the remaining items' drops 6.
  if (sh_.variable(16)) {
    for (Int p = 0; p <= sh_.nsec; ++p) out.var({K::PSPEC, 0, p == 0 ? 1 : code(ls_.pend, p)});
    for (Int m = 1; m <= sh_.nsec; ++m) out.var({K::PDROP_SEC, 0, m == 1 ? 1 : code(ls_.pend, m - 1), code(ls_.pend, m)});
    Int dn = 0;
    for (Int s = 1; s <= sh_.nstg && dn < sh_.ndec; ++s)
      if (!bit(ls_.nodec, s)) out.var({K::PDROP_DEC, 0, s, ++dn});
    // Decanters for which no stage was found still get an unknown, with stage 0, so that the block
    // keeps ndec entries and the drops after it stay in place.
    for (; dn < sh_.ndec;) out.var({K::PDROP_DEC, 0, 0, ++dn});
    for (Int p = 1; p <= sh_.nitem - sh_.nsd; ++p) out.var({K::PDROP_PA, 0, code(ls_.padraw, p), p});
  }
  out.group(30);
  if (sh_.rea9[30] != 0) out.var({K::TCOND_HDUTY});
  out.group(21);
  if (sh_.variable(17))
    for (Int f = 1; f <= sh_.nin; ++f) out.var({K::PRDROP, 0, f});
  // Unknown words are packed without gaps, and pumparounds() counts the earlier ones: words 3 to 6
  // of 2, 1, -1, 2 put word 6 two past the first.
  for (Int p = 1; p <= sh_.npa; ++p)
    for (int w = 3; w <= 6; ++w)
      if (sh_.npawords >= w && p * sh_.npawords <= ls_.parec.size() && unk(ls_.parec(sh_.npawords * (p - 1) + w)))
        out.var({K::PA, 0, p, w});
  if (sh_.sv)
    for (Int d = 1; d <= sh_.ndec; ++d) {
      const Int j = sh_.nstg + d;
      // The second entry of the draw list decides, hence the test for two draws before it is read.
      if (nd1(j) >= 2 && given(ls_.df1(ls_.dp1(j) + 1))) out.var({K::DEC_RFRC, j, d, 1});
      if (nd2(j) >= 2 && given(ls_.df2(ls_.dp2(j) + 1))) out.var({K::DEC_RFRC, j, d, 2});
    }
  out.group(16);
  // design() advances its own counter by the same test, even for specifications that get no row.
  for (Int k = 1; k <= sh_.ndspec; ++k)
    if (ds_unknown(k)) out.var({K::DSVAR, 0, k});
}

void Layout::hydraulic_vars(Sink& out) const {
  out.group(26);
  const bool on = sh_.hyd && sh_.sv;
  const int order[4] = {1, 2, 3, 4};
  // Each word marks the start of the next family's parameters, and the last one the end of the
  // fourth family's.
  const int word_after[4] = {25, 29, 28, 27};
  for (int n = 0; n < 4; ++n) {
    const int f = order[n];
    if (on && ls_.intv.size() > 0) {
      const Int cnt = KDXR_RDTPSR.i(walk::kFam[f].count);
      for (Int i = 1; i <= cnt; ++i) {
        // The flag word holds the position where the list starts, so the lookup is double: a start
        // of 40 puts section entry 3 at intv(42). The number list runs parallel to it.
        if (ls_.intv(ls_.intv(walk::kFam[f].flag) + i - 1) != 1) continue;
        const Int sec = ls_.intv(ls_.intv(walk::kFam[f].number) + i - 1);
        for (int q = 1; q <= walk::kFam[f].params; ++q) out.var({K::SEC, 0, f, sec, q});
      }
    }
    out.group(word_after[n]);
  }
  // Leaving only here lets the family groups be marked even without hydraulics.
  if (!on) return;
  for (Int s = 1; s <= sh_.nstg; ++s) {
    const Int h = hykind(s);
    if (h <= 1) continue;
    if (code0(ls_.hyvflag, s) > 0)
      for (Int k = 1; k <= sh_.nc; ++k)
        if (ls_.cls(k) >= 0) out.var({K::HY, s, HY_VTOC, k});
    // hy_col() numbers these 1 to 8 for vapour, 9 to 16 for liquid and 17 for the pressure drop,
    // so the three must stay adjacent and in this order.
    for (Int q = 1; q <= 8; ++q) out.var({K::HY, s, HY_VTO, q});
    for (Int q = 1; q <= 8; ++q) out.var({K::HY, s, HY_L, q});
    out.var({K::HY, s, HY_PRDROP});
    if (h == 4) out.var({K::HY, s, HY_DRY}), out.var({K::HY, s, HY_HEAD});
    if (h == 3 || h == 4)
      for (Int p = 1; p <= code0(ls_.hypanel, s); ++p)
        for (Int q = 1; q <= 6; ++q) out.var({K::HY, s, HY_PANEL, p, q});
    const bool hld = s <= ls_.hyreal.size() && given(ls_.hyreal(s));
    if ((h == 2 || h == 5) && hld) out.var({K::HY, s, HY_HLD});
    if (h == 2) out.var({K::HY, s, HY_FLD});
    if (h == 5 || h == 6) out.var({K::HY, s, HY_DIAM});
  }
}

}  // namespace kdx::rd3

// The equation half of the rate-based walk: the rows of every position and the column-wide rows,
// each with its structural nonzeros in pattern order.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "src/ratebased/structure/layout.h"
#include "engine/dms/given.h"

namespace kdx::vt {

namespace {
// Types 10 to 19 count as vapour and any other number as liquid. The extent numbering in
// extents(), reaction_rows(), transfer_balances() and film() all rests on this one test, so a type
// sorted differently in one of them would shift the positions of later extents.
bool vapour_rx(Int type) { return type >= 10 && type <= 19; }
}  // namespace

// Emits rows and their entries for one walk; entries only when the sink wants them.
class Rows {
 public:
  // The object keeps references to the layout and the sink, so both must outlive it. The sink's
  // wish for entries is read once, here, and holds for the whole walk.
  Rows(const Layout& lay, Sink& out)
      : L(lay), sh(lay.sh_), ls(lay.ls_), P(lay.pos_), out_(out), on_(out.wants_entries()) {}
  // Call seg() once for each position from 1 upwards and column() after them. The running duty and
  // draw-flow columns advance from one call to the next, so a skipped, repeated or reordered
  // position would give later rows the wrong unknowns.
  void seg(Int j);
  void column();

 private:
  // Row and entry emission.
  void row(const Item& e) {
    // A row is reported even when entries are not wanted, so a counting walk and a pattern walk
    // see the same rows in the same order. Every col() or run() that follows belongs to this row
    // until the next row() call.
    out_.eqn(e);
    seen_.clear();
  }
  // A column of 0 or less stands for an unknown that does not exist and is dropped, so callers
  // pass absent unknowns without testing for them. A repeated column is dropped too, which means
  // its first mention in the row fixes its place in the entry order.
  void col(Int c) {
    if (!on_ || c <= 0 || std::find(seen_.begin(), seen_.end(), c) != seen_.end()) return;
    seen_.push_back(c);
    out_.entry(c);
  }
  // Hands a block of n consecutive columns to the sink in one call when none of them is in the row
  // yet. If some are, it falls back to single entries: with column 5 already written, run(4, 3)
  // adds 4 and 6 only.
  void run(Int from, Int n) {
    if (!on_ || from <= 0 || n <= 0) return;
    const auto fresh = [&](Int c) { return std::find(seen_.begin(), seen_.end(), c) == seen_.end(); };
    bool whole = true;
    for (Int k = 0; k < n && whole; ++k) whole = fresh(from + k);
    if (!whole) {
      for (Int k = 0; k < n; ++k) col(from + k);
      return;
    }
    // Each column of the run is recorded by itself, so a later col() or an overlapping run() in
    // the same row recognises it.
    for (Int k = 0; k < n; ++k) seen_.push_back(from + k);
    out_.run(from, n);
  }
  const Block& B(Int j) const { return P.blk[size_t(j)]; }
  Int lrank(Int j, Int i) const;  // place of component i in position j's LMFRC block (0 none)
  Int vrank(Int j, Int i) const;
  // The width goes with lrank(): without f0 only components whose v is 0 have a place in the
  // block, so a wider run would reach into columns that belong to something else. vrun() and
  // vrank() keep the same bargain through f2 and f3.
  Int lrun(Int j) const { return L.seg(j).f1 && !L.seg(j).f0 ? L.n0() : L.nl(); }
  Int vrun(Int j) const { return L.seg(j).f3 && !L.seg(j).f2 ? L.n0() : L.nv(); }
  Int ldraw(Int src, Int conn) const;  // the draw unknown of a liquid connection from src
  Int vdraw(Int src, Int conn) const;
  // A position outside 1 to nseg() gives 0, which col() drops. Callers can therefore ask for
  // pres(j + 1) at the last position without a check of their own.
  Int pres(Int j) const { return j >= 1 && j <= sh.nseg() ? B(j).pres : 0; }
  Int next_pres(Int j) const;
  // Only a position with f4 set has a vapour temperature of its own; elsewhere both phases read
  // the one temperature unknown.
  Int kind7(Int j) const { return L.seg(j).f4 ? B(j).vtemp : B(j).temp; }
  // Feed coupling: the entries of the feeds entering row (j, e, sides); raises the pressure flags.
  void feeds(Int j, Int e, bool sl, bool sv, bool& same, bool& other);
  // Writes the pressures that feeds() asked for through its two flags. It runs after the row's
  // other columns, because feeds() itself is called early in the row and only notes the need.
  void pressures(Int j, bool same, bool other) {
    if (same) col(pres(j));
    if (other) col(pres(j + 1));
  }
  void extents(Int j, const Context& c, Int i, bool liquid_only, bool vapour_only);
  // Groups of a position.
  void transfer_rows(Int j, const Context& c);
  void reaction_rows(Int j, const Context& c);
  void equilibrium_balances(Int j, const Context& c);
  void energy_row(Int j, const Context& c);
  bool energy_exists(Int j) const;
  void transfer_balances(Int j, const Context& c);
  // pt and ext are carried through both calls: the vapour film continues numbering where the
  // liquid film stopped, so the liquid call has to come first.
  void film(Int j, const Context& c, bool liquid, Int& pt, Int& ext);
  void section_rows(Int j, const Context& c);
  void flow_rows(Int j, const Context& c);
  void draw_rows(Int j);
  void column_specs();
  void design_row(Int i, Int dsvar);
  // The column of the hold-up or residence-time unknown position j's hold-up row reads (0 none).
  Int holdup_col(Int j, bool liquid) const {
    // The list holds a number counted from 1 into the group that starts at P.grp[31]: a value of 1
    // gives P.grp[31] itself and 3 gives P.grp[31] + 2. A position past the end of the list, or a
    // value of 0, gives no column.
    const std::vector<Int>& h = liquid ? ls.holdl : ls.holdv;
    const Int k = j >= 1 && j <= Int(h.size()) ? h[size_t(j - 1)] : 0;
    return k > 0 ? P.grp[31] + k - 1 : 0;
  }
  void utility_rows(Int l);
  void stream_rows();
  void flash_rows(Int s, Int q);
  void outlet_rows(Int k);
  Int stream_col(int block, Int s, Int i) const;
  Int duty_col(Int j) const;
  // Working states.
  struct Work {
    // First column of the fractions, then flow and temperature, for each phase, and last the
    // pressure. They point at the averaged unknowns or at the position's own, as work() decides; a
    // pressure of 0 means that no pressure column enters.
    Int lx = 0, lf = 0, lt = 0, vx = 0, vf = 0, vt = 0, pc = 0;
  };
  Work work(Int j, const Context& c) const;
  void common(const Work& w, const Context& c, bool section);

  const Layout& L;
  const Shape& sh;
  const Lists& ls;
  const Positions& P;
  Sink& out_;
  bool on_;
  // Zero means that no position has claimed an unknown of the group yet; seg() then starts from
  // the group's first column.
  Int duty_ = 0, lsdf_ = 0, vsdf_ = 0;  // running column-wide duty and draw-flow positions
  std::vector<Int> seen_;               // the columns of the current row
};

// Counts the components up to i that hold a place and offsets the block's first column by that
// count. With lm = 10, f0 set and v = 0, 1, -1 for components 1 to 3, the results are 10, 0 and
// 11; with f1 alone the third also becomes 0, since a negative v needs f0.
Int Rows::lrank(Int j, Int i) const {
  const Seg& s = L.seg(j);
  if (!(s.f0 || s.f1) || B(j).lm == 0) return 0;
  Int r = 0;
  for (Int k = 1; k <= i; ++k)
    if (L.v(k) == 0 || (L.v(k) < 0 && s.f0)) ++r;
  return (L.v(i) == 0 || (L.v(i) < 0 && s.f0)) ? B(j).lm + r - 1 : 0;
}
// Mirror of lrank() for the vapour block: components with v = 0 have a place whenever f2 or f3 is
// set, those with positive v only when f2 is, and the rest give 0.
Int Rows::vrank(Int j, Int i) const {
  const Seg& s = L.seg(j);
  if (!(s.f2 || s.f3) || B(j).vm == 0) return 0;
  Int r = 0;
  for (Int k = 1; k <= i; ++k)
    if (L.v(k) == 0 || (L.v(k) > 0 && s.f2)) ++r;
  return (L.v(i) == 0 || (L.v(i) > 0 && s.f2)) ? B(j).vm + r - 1 : 0;
}
// The connection names its draw by a number that runs over all positions, so the source's first
// draw number is taken off. With lsdr = 40, a first draw of 7 and a connection that uses draw 8,
// the column is 41. A source without draw unknowns gives 0.
Int Rows::ldraw(Int src, Int conn) const {
  return B(src).lsdr == 0 ? 0 : B(src).lsdr + ls.lsx.at(size_t(conn - 1)) - L.first_ld(src);
}
Int Rows::vdraw(Int src, Int conn) const {
  return B(src).vsdr == 0 ? 0 : B(src).vsdr + ls.vsx.at(size_t(conn - 1)) - L.first_vd(src);
}
// Below the last stage the neighbour is P.pbot when that unknown exists. Otherwise the position's
// own pressure comes back, and flow_rows() compares the result with b.pres to tell that there is
// no separate lower pressure.
Int Rows::next_pres(Int j) const {
  if (j < sh.nstg) return pres(j + 1);
  if (j == sh.nstg && P.pbot > 0) return P.pbot;
  return pres(j);
}

Rows::Work Rows::work(Int j, const Context& c) const {
  const Block& b = B(j);
  Work w;
  // An averaged block holds nl() fractions, then the flow, then the temperature: with nl() = 3 and
  // lavg = 50 these are 50 to 52, 53 and 54. flow_rows() writes its averaging rows over the same
  // offsets, so the two must change together.
  if (c.pl) w.lx = b.lavg, w.lf = b.lavg + L.nl(), w.lt = b.lavg + L.nl() + 1;
  else w.lx = b.lm, w.lf = b.tliq, w.lt = b.temp;
  if (c.pv) w.vx = b.vavg, w.vf = b.vavg + L.nv(), w.vt = b.vavg + L.nv() + 1;
  else w.vx = b.vm, w.vf = b.tvap, w.vt = kind7(j);
  // An averaged pressure is an unknown whenever the flow model averages it, whatever the stage
  // pressures are: the properties at the state in force depend on it.
  w.pc = c.pa ? b.presavg : sh.rea9[16] > 0 ? b.pres : 0;
  return w;
}

// The common columns of the transfer (section = false) and section rows (section = true).
void Rows::common(const Work& w, const Context& c, bool section) {
  // Both branches name the same state columns in a different order and end in a different factor
  // (hetp2 or hetp1). Entries reach the sink in the order written here, so the branches cannot be
  // merged without changing the pattern order.
  if (!section) {
    run(w.lx, L.nl()), col(w.lf), run(w.vx, L.nv()), col(w.vf), col(w.lt);
    if (w.vt != w.lt) col(w.vt);
    col(w.pc), col(c.diam), col(c.hetp2);
  } else {
    run(w.lx, L.nl()), run(w.vx, L.nv()), col(w.lf), col(w.lt), col(w.vf);
    if (w.vt != w.lt) col(w.vt);
    col(w.pc), col(c.diam), col(c.hetp1);
  }
}

// Feed coupling of one row: the inlet streams entering the row's position, in stream order.
// VTFFDM (the count) and VTFFSP (the pattern) begin here: the one walk serves both.
void Rows::feeds(Int j, Int e, bool sl, bool sv, bool& same, bool& other) {
  // The argument e says which balance asks: a component number for a component balance, 0 for a
  // total flow and -1 for an energy balance. sl and sv say whether the row takes the liquid part,
  // the vapour part or both.
  const Int nc = sh.nc;
  if (sh.inlets) {
    const Int size = sh.forma ? nc + 5 : sh.nctot + 3;
    // Two cursors run over the inlets: c stands just before the current stream's own unknowns and
    // d just before its flash unknowns, so offsets from them count from 1.
    Int c = sh.offs_var, d = sh.offs_var + P.nstream;
    for (Int s = 1; s <= sh.nin; ++s) {
      const bool ls_ = sl && ls.inl.at(size_t(s - 1)) == j, vs_ = sv && ls.inv.at(size_t(s - 1)) == j;
      const bool flashed = sh.ffo && ls.infl.at(size_t(s - 1)) != 0;
      const bool single = ls.insg.at(size_t(s - 1)) != 0;
      // Number of phase fractions in the flash block. With nc = 3 and a stream that is not single,
      // k = 6: liquid fractions at d + 1 to d + 3, vapour at d + 4 to d + 6, the vapour fraction
      // at d + 7 and the two enthalpies at d + 8 and d + 9. flash_rows() lays out the same order.
      const Int k = single ? 2 : 2 * nc;
      if (ls_ || vs_) {
        if (sh.ffo && flashed) {
          if (sh.sv) sh.forma ? col(c + 1) : run(c + 1, nc);
          col(d + k + 1);
          if (ls_) {
            // A single-component stream has one liquid and one vapour fraction, which matter only
            // to the balance of component sh.key. For any other component the 0 is dropped by
            // col().
            if (e > 0) col(single ? (e == sh.key ? d + 1 : 0) : d + e);
            if (e == -1) col(d + k + 2);
          }
          if (vs_) {
            if (e > 0) col(single ? (e == sh.key ? d + 2 : 0) : d + nc + e);
            if (e == -1) col(d + k + 3);
          }
        } else if (sh.ffo) {
          // In the fraction form the stream's flow enters whatever the balance, joined by the
          // component's fraction or by the enthalpy. In the other form the component flows are the
          // unknowns, so a component balance needs one column and a total or energy balance needs
          // all nc of them.
          if (sh.forma) {
            col(c + 1);
            if (e > 0) col(c + 5 + e);
            if (e == -1) col(c + 4);
          } else {
            if (e > 0) col(c + e);
            if (e == 0) run(c + 1, nc);
            if (e == -1) run(c + 1, nc), col(c + nc + 2);
          }
        } else {
          // Without sh.ffo the split of the feed depends on its whole state, so flow, composition
          // and enthalpy enter for every kind of balance and e plays no part.
          if (sh.sv) {
            if (sh.forma) col(c + 1), run(c + 6, nc), col(c + 4);
            else run(c + 1, nc), col(c + nc + 2);
          }
          if (sh.pvar(6)) {
            if (ls_) same = true;
            // A vapour part that enters at the same position as the liquid part asks for this
            // position's pressure. One that enters elsewhere asks for the pressure of the position
            // after this row's.
            if (vs_) (ls.inv.at(size_t(s - 1)) == ls.inl.at(size_t(s - 1)) ? same : other) = true;
          }
        }
      }
      // Both cursors move for every inlet, including those that do not enter this row; otherwise
      // later streams would read their neighbour's columns. The flash cursor moves only past
      // flashed inlets, by the k fractions plus five more unknowns.
      c += size;
      if (flashed) d += k + 5;
    }
  }
  if (sh.ffvar)
    for (Int s = 1; s <= sh.nin; ++s) {
      // Only an inlet with a negative inff has a factor unknown.
      if (ls.inff.at(size_t(s - 1)) >= 0) continue;
      // The factor unknown sits in the block of the inlet's home position: the liquid position if
      // there is one, otherwise the vapour position. The row being written may be another
      // position, since the two phases can enter at different places.
      const Int hl = ls.inl.at(size_t(s - 1)) != 0 ? ls.inl.at(size_t(s - 1)) : ls.inv.at(size_t(s - 1));
      const bool enters = (sl && ls.inl.at(size_t(s - 1)) == j) || (sv && ls.inv.at(size_t(s - 1)) == j);
      if (!enters || hl < 1) continue;
      // Factors of inlets that share a home are numbered in inlet order. If inlets 1 and 4 both
      // have a factor and the home 5, inlet 4 finds one before it and takes ffac + 1 of position
      // 5.
      Int before = 0;
      for (Int t = 1; t < s; ++t) {
        const Int ht = ls.inl.at(size_t(t - 1)) != 0 ? ls.inl.at(size_t(t - 1)) : ls.inv.at(size_t(t - 1));
        if (ls.inff.at(size_t(t - 1)) < 0 && ht == hl) ++before;
      }
      col(B(hl).ffac + before);
    }
}

// Reaction extents of component i's balance: every reaction whose phase is present takes one
// position from kind 3; its column enters when i takes part.
void Rows::extents(Int j, const Context& c, Int i, bool liquid_only, bool vapour_only) {
  // This must visit reactions in the order reaction_rows() does, equilibrium entries first and
  // then kinetic ones, because both count positions from k3 without storing them.
  const Seg& s = L.seg(j);
  const bool lq = s.f0 || s.f1, vp = s.f2 || s.f3;
  Int pos = B(j).k3;
  const auto take = [&](Int e, bool vap) {
    if (!(vap ? vp : lq)) return;
    // A phase restriction or a negligible coefficient only withholds the column; the position
    // still advances below. With k3 = 100 and a component that takes part in the second of two
    // present reactions only, the row gets column 101.
    const bool enter = !(liquid_only && vap) && !(vapour_only && !vap) &&
                       std::fabs(ls.stoich.at(size_t((e - 1) * sh.nc + i - 1))) > ls.rsmall;
    if (enter) col(pos);
    ++pos;
  };
  for (Int e = c.eq0; e < c.eq0 + c.neq; ++e) take(e, vapour_rx(ls.rxtype.at(size_t(e - 1))));
  // The kinetic slice starts at kn0 with kv vapour reactions followed by kl liquid ones, so the
  // index alone tells the phase and no type lookup is needed.
  for (Int k = 1; k <= c.kv + c.kl; ++k) take(c.kn0 + k - 1, k <= c.kv);
}

// With f4 set, each coefficient, area or hold-up row starts with its own unknown, then takes the
// shared state columns and last its adjustment factors. Without f4 only the hold-up rows remain,
// and they are far shorter.
void Rows::transfer_rows(Int j, const Context& c) {
  const Seg& s = L.seg(j);
  const Block& b = B(j);
  const Work w = work(j, c);
  if (s.f4) {
    row({K::E_AREAIF, j}), col(b.areaif), common(w, c, false), col(c.areaf), col(c.areaf2);
    // The two unknowns sit side by side, prekl and prekl + 1. film() relies on this when it reads
    // the heat coefficient as the column after the mass coefficient.
    if (s.lfc > 0) {
      row({K::E_PREKL, j}), col(b.prekl), common(w, c, false), col(c.klfac);
      row({K::E_PREHL, j}), col(b.prekl + 1), common(w, c, false), col(c.htfac);
    }
    if (s.vfc > 0) {
      row({K::E_PREKV, j}), col(b.prekv), common(w, c, false), col(c.kvfac);
      row({K::E_PREHV, j}), col(b.prekv + 1), common(w, c, false), col(c.htfac);
    }
    // The comma operators run from left to right and keep the row and its entries under the one
    // condition. With a semicolon in their place, the entries would still be written when the row
    // is not, and would land in the previous row.
    if (c.hl) row({K::LHOLDUP, j}), col(b.lhld), common(w, c, false), col(c.lhldf), col(holdup_col(j, true));
    if (c.hv) row({K::VHOLDUP, j}), col(b.vhld), common(w, c, false), col(c.vhldf), col(holdup_col(j, false));
    // Film hold-up rows exist only for film codes of 2 and above. They read the bulk and interface
    // compositions and temperatures, and the area and coefficient unknowns that the rows above
    // belong to.
    if (c.hl && s.lfc >= 2) {
      row({K::LF_HOLDUP, j}), col(b.lfhld), run(w.lx, L.nl()), col(w.lt), run(b.xintf, L.nl()), col(b.tintf);
      col(w.pc), col(b.areaif), col(b.prekl), col(c.lhldf), col(c.areaf), col(c.areaf2);
    }
    if (c.hv && s.vfc >= 2) {
      row({K::VF_HOLDUP, j}), col(b.vfhld), run(w.vx, L.nv()), col(w.vt), run(b.yintf, L.nv()), col(b.tintf);
      col(w.pc), col(b.areaif), col(b.prekv), col(c.vhldf), col(c.areaf), col(c.areaf2);
    }
    return;
  }
  // A position past the end of the given values is treated as holding the marker ls.rmiss, so a
  // short list is valid input.
  const Real lh = j <= Int(ls.lholdval.size()) ? ls.lholdval[size_t(j - 1)] : ls.rmiss;
  const Real vh = j <= Int(ls.vholdval.size()) ? ls.vholdval[size_t(j - 1)] : ls.rmiss;
  if (c.hl) {
    row({K::LHOLDUP, j}), col(b.lhld);
    if (s.f0 && dms::below_marker(lh, ls.rmiss)) col(w.lf);
    col(holdup_col(j, true));
  }
  if (c.hv) {
    row({K::VHOLDUP, j}), col(b.vhld);
    if (s.f2 && dms::below_marker(vh, ls.rmiss)) col(w.vf);
    col(holdup_col(j, false));
  }
}

// An equilibrium row holds only composition, temperature and pressure, while a kinetic row also
// holds its extent and the phase's hold-up. ext still has to step over the equilibrium entries,
// since their extents occupy positions from k3 onwards that extents() counts.
void Rows::reaction_rows(Int j, const Context& c) {
  const Seg& s = L.seg(j);
  const Work w = work(j, c);
  const bool lq = s.f0 || s.f1, vp = s.f2 || s.f3;
  Int ext = B(j).k3;
  const auto comp = [&](bool vap) {
    // Where f3 is set, or f1 for the liquid, the run is cut to n0() columns, in line with the
    // shorter block that lrank() and vrank() describe for such a position.
    if (vap) run(w.vx, s.f3 ? L.n0() : L.nv()), col(w.vt);
    else run(w.lx, s.f1 ? L.n0() : L.nl()), col(w.lt);
    col(w.pc);
  };
  for (Int e = c.eq0; e < c.eq0 + c.neq; ++e) {
    const bool vap = vapour_rx(ls.rxtype.at(size_t(e - 1)));
    if (!(vap ? vp : lq)) continue;
    row({K::RXNEQ, j, e}), comp(vap);
    ++ext;
  }
  for (Int k = 1; k <= c.kv + c.kl; ++k) {
    const bool vap = k <= c.kv;
    if (!(vap ? vp : lq)) continue;
    row({K::E_KNEXT, j, c.kn0 + k - 1}), col(ext), comp(vap), col(vap ? B(j).vhld : B(j).lhld);
    ++ext;
  }
  if (c.neq + c.kv + c.kl > 0) out_.trace("   After RXN EQ", 2);
}

// Component balances, phase equilibrium, vapour fraction and summations of a position without
// mass transfer.
void Rows::equilibrium_balances(Int j, const Context& c) {
  const Seg& s = L.seg(j);
  const Block& b = B(j);
  for (Int i = 1; i <= sh.nc; ++i) {
    const Int vi = L.v(i);
    // Decides which components get a balance: all of them when both f0 and f2 are set, those with
    // v of 0 or more for f2 alone, and those with v of 0 or less without f2. A component outside
    // the phase held here gets no row.
    if (!(s.f2 ? (s.f0 || vi >= 0) : vi <= 0)) continue;
    row({K::CMBAL, j, i});
    bool same = false, other = false;
    if (!s.skip) feeds(j, i, true, true, same, other);
    if (s.f0 && vi <= 0) col(lrank(j, i)), col(b.tliq);
    if (s.f2 && vi >= 0) col(vrank(j, i)), col(b.tvap);
    extents(j, c, i, false, false);
    // lsp works as a start table: the connections that enter position j are numbered lsp[j - 1] up
    // to but not including lsp[j], so equal neighbours mean none. A component whose v is -2 takes
    // nothing from them, although its own liquid column above still enters.
    if (vi <= 0 && vi != -2)
      for (Int n = ls.lsp.at(size_t(j - 1)); n < ls.lsp.at(size_t(j)); ++n) {
        const Int k = ls.lss.at(size_t(n - 1));
        if (L.seg(k).f0) col(lrank(k, i)), col(B(k).tliq), col(ldraw(k, n));
      }
    if (vi >= 0)
      for (Int n = ls.vsp.at(size_t(j - 1)); n < ls.vsp.at(size_t(j)); ++n) {
        const Int k = ls.vss.at(size_t(n - 1));
        if (L.seg(k).f2) col(vrank(k, i)), col(B(k).tvap), col(vdraw(k, n));
      }
    pressures(j, same, other);
  }
  out_.trace("   After CMBAL", 2);
  const bool lq = s.f0 || s.f1, vp = s.f2 || s.f3;
  // Equilibrium needs both phases, and only components with v = 0 occur in both.
  if (lq && vp)
    for (Int i = 1; i <= sh.nc; ++i) {
      if (L.v(i) != 0) continue;
      row({K::PHSEQBL, j, i}), run(b.lm, lrun(j)), run(b.vm, vrun(j)), col(b.temp);
      if (sh.variable(16)) col(b.pres);
    }
  // The same xvfrac column is passed to both summation rows below without a test, because col()
  // discards it when it is 0.
  if (L.xvfrac(j)) row({K::VFRACDEF, j}), col(b.tliq), col(b.tvap), col(b.xvfrac);
  if (lq) row({K::SUMX, j}), run(b.lm, lrun(j)), col(b.xvfrac);
  if (vp) row({K::SUMY, j}), run(b.vm, vrun(j)), col(b.xvfrac);
  if (energy_exists(j)) energy_row(j, c);
}

// Positions with f4 set are excluded since transfer_balances() writes their two energy rows. Up to
// ub() a positive e is enough, while a utility position also needs a phase that flows.
bool Rows::energy_exists(Int j) const {
  const Seg& s = L.seg(j);
  const Int e = (sh.sv && s.heatlink) ? 2 : s.e;
  if (s.f4 || e <= 0) return false;
  if (j <= sh.ub()) return true;
  if (!(s.f0 || s.f2)) return false;
  const Int l = j - sh.ub();
  // Each utility owns six consecutive table entries and the first is read here. For type 1, an
  // entry of 0 needs f0 and an entry of 1 needs f2. utility_rows() leaves by the same test, so the
  // two have to be changed together.
  const Int type = ls.uttype.at(size_t(l - 1)), w1 = ls.uttab.at(size_t((l - 1) * 6));
  return type != 1 || (w1 == 0 && s.f0) || (w1 == 1 && s.f2) || (w1 != 0 && w1 != 1);
}

void Rows::energy_row(Int j, const Context&) {
  const Seg& s = L.seg(j);
  const Block& b = B(j);
  const bool pv5 = sh.variable(16);
  row({K::ENERGBL, j});
  bool same = false, other = false;
  if (!s.skip) feeds(j, -1, true, true, same, other);
  if (s.f0) run(b.lm, L.nl()), col(b.tliq);
  if (s.f2) run(b.vm, L.nv()), col(b.tvap);
  col(b.temp);
  // The pressures of this position and the next are held back so that the source pressures come
  // first in the row. Each flag is cleared once a source at that position has already written the
  // column.
  bool due = pv5 || same;
  for (Int n = ls.lsp.at(size_t(j - 1)); n < ls.lsp.at(size_t(j)); ++n) {
    const Int k = ls.lss.at(size_t(n - 1));
    if (L.seg(k).f0) run(B(k).lm, L.nl()), col(B(k).tliq), col(ldraw(k, n));
  }
  for (Int n = ls.vsp.at(size_t(j - 1)); n < ls.vsp.at(size_t(j)); ++n) {
    const Int k = ls.vss.at(size_t(n - 1));
    if (L.seg(k).f2) run(B(k).vm, L.nv()), col(B(k).tvap), col(vdraw(k, n));
  }
  // Positions whose draws come here bring their own temperature and pressure: the enthalpy each
  // draw carries in is taken at its source's state, the first draw's as much as any other.
  for (Int k = 1; k <= sh.nseg(); ++k) {
    // Draws are found by searching every position for a destination equal to j, apart from the
    // connection lists used above. One source may send liquid, vapour or both, and its temperature
    // and pressure need to be entered once only.
    bool a = false, bb = false;
    if (L.seg(k).f0)
      for (Int m = L.first_ld(k); m < L.first_ld(k) + L.nld(k); ++m) a = a || ls.lsddest.at(size_t(m - 1)) == j;
    if (L.seg(k).f2)
      for (Int m = L.first_vd(k); m < L.first_vd(k) + L.nvd(k); ++m) bb = bb || ls.vsddest.at(size_t(m - 1)) == j;
    if (a) {
      col(B(k).temp);
      if (pv5) col(pres(k)), due = due && k != j, other = other && k != j + 1;
    }
    if (bb) {
      // When liquid comes from the same source and that source has no f4, its single temperature
      // is already in the row. With f4 the vapour temperature is a separate unknown and must be
      // added.
      if (!(a && !L.seg(k).f4)) col(kind7(k));
      if (pv5 && !a) col(pres(k)), due = due && k != j, other = other && k != j + 1;
    }
  }
  if (due) col(b.pres);
  if (other) col(pres(j + 1));
  // An e of -1 also uses up a number in the duty group, which seg() has counted, but only an e of
  // 2 puts the duty column into this balance.
  const Int e = (sh.sv && s.heatlink) ? 2 : s.e;
  if (e == 2) col(duty_);
}

void Rows::transfer_balances(Int j, const Context& c) {
  const Seg& s = L.seg(j);
  const Block& b = B(j);
  const Work w = work(j, c);
  const bool pv5 = sh.variable(16);
  // All liquid component balances come first, then all vapour ones. Each side passes its phase to
  // feeds() and extents(), so a balance never reads the other phase's feed part or reaction
  // extents.
  for (int side = 0; side < 2; ++side) {
    const bool liq = side == 0;
    for (Int i = 1; i <= sh.nc; ++i) {
      if (liq ? L.v(i) > 0 : L.v(i) < 0) continue;
      row({liq ? K::LIQ_CMBAL : K::VAP_CMBAL, j, i});
      bool same = false, other = false;
      if (!s.skip) feeds(j, i, liq, !liq, same, other);
      if (liq) col(lrank(j, i)), col(b.tliq);
      else col(vrank(j, i)), col(b.tvap);
      extents(j, c, i, liq, !liq);
      if (liq) {
        for (Int n = ls.lsp.at(size_t(j - 1)); n < ls.lsp.at(size_t(j)); ++n) {
          const Int k = ls.lss.at(size_t(n - 1));
          if (L.seg(k).f0) col(lrank(k, i)), col(B(k).tliq), col(ldraw(k, n));
        }
        // From film code 2 the flux can change across the film, so the bulk balance reads the flux
        // at the bulk boundary, numbered by the component's place in the phase. With lm = 10,
        // lrank() = 12 and fluxlb = 80 that is column 82. Below code 2 it reads the interface
        // flux, numbered by the component itself.
        col(s.lfc >= 2 ? b.fluxlb + (lrank(j, i) - b.lm) : b.flux + i - 1);
      } else {
        for (Int n = ls.vsp.at(size_t(j - 1)); n < ls.vsp.at(size_t(j)); ++n) {
          const Int k = ls.vss.at(size_t(n - 1));
          if (L.seg(k).f2) col(vrank(k, i)), col(B(k).tvap), col(vdraw(k, n));
        }
        col(s.vfc >= 2 ? b.fluxvb + (vrank(j, i) - b.vm) : b.flux + i - 1);
      }
      pressures(j, same, other);
    }
  }
  out_.trace("   After CMBAL", 2);
  for (Int i = 1; i <= sh.nc; ++i) {
    if (L.v(i) != 0) continue;
    row({K::PHSEQBL, j, i}), run(b.xintf, L.nl()), run(b.yintf, L.nv()), col(b.tintf);
    // The averaged pressure takes precedence where c.pa is set, even if the stage pressures are
    // not variable.
    if (pv5 || c.pa) col(c.pa ? b.presavg : b.pres);
  }
  row({K::SUMX, j}), run(w.lx, L.nl());
  row({K::SUMY, j}), run(w.vx, L.nv());
  row({K::SUM_XINTF, j}), run(b.xintf, L.nl());
  row({K::SUM_YINTF, j}), run(b.yintf, L.nv());
  // A film of lfp segments has lfp - 1 inner points, each holding nl() fractions, nl() fluxes and
  // one temperature. With nl() = 3 the stride is 7, so the fractions of point 2 start at lpt + 7.
  // film() steps through the same layout.
  if (s.lfc >= 3)
    for (Int p = 1; p <= s.lfp - 1; ++p) row({K::LF_SUMX, j, 0, 0, p}), run(b.lpt + (p - 1) * (2 * L.nl() + 1), L.nl());
  if (s.vfc >= 3)
    for (Int p = 1; p <= s.vfp - 1; ++p) row({K::VF_SUMX, j, 0, 0, p}), run(b.vpt + (p - 1) * (2 * L.nv() + 1), L.nv());
  for (int side = 0; side < 2; ++side) {
    const bool liq = side == 0;
    // Only the liquid energy row depends on s.e; the vapour energy row is written regardless.
    if (liq && s.e <= 0) continue;
    row({liq ? K::LIQ_EBAL : K::VAP_EBAL, j}), col(b.hflux);
    bool same = false, other = false;
    feeds(j, -1, liq, !liq, same, other);
    if (liq) run(b.lm, L.nl()), col(b.tliq), col(b.temp);
    else run(b.vm, L.nv()), col(b.tvap), col(b.vtemp);
    if (pv5) col(b.pres);
    const auto& sp = liq ? ls.lsp : ls.vsp;
    for (Int n = sp.at(size_t(j - 1)); n < sp.at(size_t(j)); ++n) {
      const Int k = (liq ? ls.lss : ls.vss).at(size_t(n - 1));
      if (!(liq ? L.seg(k).f0 : L.seg(k).f2)) continue;
      if (liq) run(B(k).lm, L.nl()), col(B(k).tliq), col(ldraw(k, n)), col(B(k).temp);
      else run(B(k).vm, L.nv()), col(B(k).tvap), col(vdraw(k, n)), col(kind7(k));
      if (pv5) col(pres(k)), other = other && k != j + 1;
    }
    // When pv5 holds, the position's own pressure is already in the row, so the feed's request
    // matters only without it.
    if (same && !pv5) col(b.pres);
    if (other) col(pres(j + 1));
    if (liq && s.e == 2) col(duty_);
  }
  // The bulk extents are counted by the same phase test as in extents(), so the film extents start
  // right behind them. With k3 = 100 and two bulk reactions present, the first film extent is
  // column 102.
  Int pt = 0, ext = B(j).k3;
  // The film extents follow the bulk extents of the phases present.
  const bool lq = s.f0 || s.f1, vp = s.f2 || s.f3;
  for (Int e = c.eq0; e < c.eq0 + c.neq; ++e)
    if (vapour_rx(ls.rxtype.at(size_t(e - 1))) ? vp : lq) ++ext;
  for (Int k = 1; k <= c.kv + c.kl; ++k)
    if (k <= c.kv ? vp : lq) ++ext;
  film(j, c, true, pt, ext);
  film(j, c, false, pt, ext);
  out_.trace("   After FILMEQN", 2);
}

// The film rows of one phase: flux rows, flux differences and film reactions of a reacting film,
// electroneutrality, per film segment for a discretised film.
// VTDIMH (the film's count) and VTNZHP (its pattern) begin here: the one walk serves both.
void Rows::film(Int j, const Context& c, bool liquid, Int& pt, Int& ext) {
  const Seg& s = L.seg(j);
  const Block& b = B(j);
  const Work w = work(j, c);
  // The film code picks one of four row sets. 0 ties the interface directly to the bulk, 1 writes
  // flux rows, 2 adds a separate bulk-side flux with film reactions, and 3 repeats that over np
  // segments. Any other code writes no rows.
  const Int code = liquid ? s.lfc : s.vfc, np = liquid ? s.lfp : s.vfp;
  const Int n = liquid ? L.nl() : L.nv();
  const Int xi = liquid ? b.xintf : b.yintf, wx = liquid ? w.lx : w.vx, wt = liquid ? w.lt : w.vt;
  const Int bnd = liquid ? b.fluxlb : b.fluxvb, kc = liquid ? b.prekl : b.prekv;
  const Int hld = liquid ? b.lfhld : b.vfhld;
  const Int pc = (sh.rea9[16] > 0 || c.pa) ? (c.pa ? b.presavg : b.pres) : 0;
  const bool el = liquid && sh.elec;
  // A component belongs to the liquid film when its v is 0 or less and to the vapour film when it
  // is 0 or more, so a component with v = 0 takes part in both.
  const auto member = [&](Int i) { return liquid ? L.v(i) <= 0 : L.v(i) >= 0; };
  const auto place = [&](Int i) {  // place of member i among the phase's components, from 0
    Int r = 0;
    for (Int k = 1; k < i; ++k) r += member(k) ? 1 : 0;
    return r;
  };
  const auto href = [&](Int i) { return i <= Int(ls.compno.size()) && ls.compno[size_t(i - 1)] == s.href; };
  const auto charged = [&](Int i) { return i <= Int(ls.charge.size()) && std::fabs(ls.charge[size_t(i - 1)]) >= ls.rsmall; };
  // Film reactions of the phase: equilibrium entries, then the kinetic slice.
  std::vector<Int> eqs, kins;
  // The comparison keeps liquid reactions when the liquid film is built and vapour reactions when
  // the vapour film is. The kinetic slice needs no such test, since its index range is already
  // split by phase.
  for (Int e = c.eq0; e < c.eq0 + c.neq; ++e)
    if (vapour_rx(ls.rxtype.at(size_t(e - 1))) != liquid) eqs.push_back(e);
  for (Int k = liquid ? c.kv + 1 : 1; k <= (liquid ? c.kv + c.kl : c.kv); ++k) kins.push_back(c.kn0 + k - 1);
  const auto stoich_in = [&](Int e, Int i) { return std::fabs(ls.stoich.at(size_t((e - 1) * sh.nc + i - 1))) > ls.rsmall; };
  const K fluxk = liquid ? K::LIQ_FLUX : K::VAP_FLUX, hk = liquid ? K::LIQ_HFLUX : K::VAP_HFLUX;
  const K diffk = liquid ? K::LIQ_FLUX_DIFF : K::VAP_FLUX_DIFF, rxk = liquid ? K::LF_RXNEQ : K::VF_RXNEQ;
  const K knk = liquid ? K::LF_KNEXT_EQ : K::VF_KNEXT_EQ;
  if (code == 0) {
    for (Int i = 1; i <= sh.nc; ++i) {
      // The member component whose number equals s.href gives up its flux row to the heat-flux
      // row, so the film still writes nc rows. A component outside the phase keeps a row that
      // holds its own flux alone.
      row({href(i) && member(i) ? hk : fluxk, j, i});
      if (!member(i)) col(b.flux + i - 1);
      else if (href(i)) col(b.tintf), col(wt);
      else col(xi + place(i)), col(wx + place(i));
    }
    return;
  }
  if (code == 1 || code == 2) {
    for (Int i = 1; i <= sh.nc; ++i) {
      row({href(i) && member(i) ? hk : fluxk, j, i});
      if (!member(i)) {
        col(b.flux + i - 1);
        continue;
      }
      run(xi, n), run(wx, n), col(b.tintf), col(wt), col(pc);
      // The fluxes of all members enter each member's row, because the components' transfer is
      // coupled. The flux array runs over all components, so members are picked singly instead of
      // as one run.
      for (Int k = 1; k <= sh.nc; ++k)
        if (member(k)) col(b.flux + k - 1);
      if (code == 2) run(bnd, n);
      if (el) col(b.epoten);
      col(c.areaf), col(c.areaf2), col(kc);
      if (href(i)) col(kc + 1), col(b.hflux);
    }
    if (code == 2) {
      for (Int i = 1; i <= sh.nc; ++i) {
        if (!member(i)) continue;
        row({diffk, j, i}), col(b.flux + i - 1), col(bnd + place(i));
        // x replays the extent numbers without using them up: the reaction rows written below
        // advance ext in this same order, equilibrium first. The 0 passed for a reaction without
        // the component keeps the count in step.
        Int x = ext;
        for (Int e : eqs) col(stoich_in(e, i) ? x : 0), ++x;
        for (Int e : kins) col(stoich_in(e, i) ? x : 0), ++x;
      }
      for (Int e : eqs) row({rxk, j, e}), run(xi, n), col(b.tintf), col(pc), ++ext;
      for (Int e : kins)
        row({knk, j, e}), col(ext), run(xi, n), run(wx, n), col(b.tintf), col(wt), col(pc), col(hld), ++ext;
    }
    if (el) {
      row({K::ENEUTRAL, j});
      // Only charged members count in the balance; one whose charge is smaller than ls.rsmall is
      // left out.
      for (Int i = 1; i <= sh.nc; ++i)
        if (member(i) && charged(i)) col(xi + place(i));
      col(b.epoten);
    }
    return;
  }
  if (code != 3) return;
  const Int start = liquid ? b.lpt : b.vpt;
  // The previous point starts at the interface and moves one segment towards the bulk on each
  // pass. Its flux needs a flag of its own because the interface fluxes are numbered by component,
  // while those of later points are packed by place in the phase.
  Int prevx = xi, prevf = b.flux, prevt = b.tintf;
  bool prev_is_interface = true;
  for (Int u = 1; u <= np; ++u) {
    const bool last = u == np;
    // The last segment ends in the bulk, so it has no inner point and uses the bulk columns
    // instead. With np = 3, n = 2 and start = 200, segment 1 ends at the point at 200, segment 2
    // at the one at 205 and segment 3 at the bulk state.
    const Int cur = last ? 0 : start + (u - 1) * (2 * n + 1);
    const Int curx = last ? wx : cur, curf = last ? bnd : cur + n, curt = last ? wt : cur + 2 * n;
    for (Int i = 1; i <= sh.nc; ++i) {
      // A component outside the phase gets its single flux row in the first segment only.
      // Repeating it would give its one flux unknown several rows.
      if (!member(i) && u > 1) continue;
      row({href(i) && member(i) ? (liquid ? K::LIQ_HFLUX : K::VAP_HFLUX) : fluxk, j, i, 0, u});
      if (!member(i)) {
        col(b.flux + i - 1);
        continue;
      }
      run(xi, n), run(wx, n);
      if (u > 1) run(prevx, n);
      if (!last) run(curx, n);
      col(b.tintf), col(wt);
      if (u > 1) col(prevt);
      if (!last) col(curt);
      col(pc);
      if (prev_is_interface) {
        for (Int k = 1; k <= sh.nc; ++k)
          if (member(k)) col(b.flux + k - 1);
      } else {
        run(prevf, n);
      }
      run(curf, n);
      // Each segment has a potential of its own, in consecutive columns from epoten.
      if (el) col(b.epoten + u - 1);
      col(c.areaf), col(c.areaf2), col(kc);
      if (href(i)) col(kc + 1), col(b.hflux);
    }
    for (Int i = 1; i <= sh.nc; ++i) {
      if (!member(i)) continue;
      row({diffk, j, i, 0, u});
      col(prev_is_interface ? b.flux + i - 1 : prevf + place(i)), col(curf + place(i));
      Int x = ext;
      for (Int e : eqs) col(stoich_in(e, i) ? x : 0), ++x;
      for (Int e : kins) col(stoich_in(e, i) ? x : 0), ++x;
    }
    // Every segment has its own set of extents, so ext moves on across segments: one equilibrium
    // and two kinetic reactions over three segments use nine columns. Equilibrium is taken at the
    // segment's starting point, while a kinetic row reads both of its ends.
    for (Int e : eqs) row({rxk, j, e, 0, u}), run(prevx, n), col(prevt), col(pc), ++ext;
    for (Int e : kins) {
      row({knk, j, e, 0, u}), col(ext), run(prevx, n);
      run(curx, n), col(prevt), col(curt), col(pc), col(hld), ++ext;
    }
    if (el) {
      row({K::ENEUTRAL, j, 0, 0, u});
      for (Int i = 1; i <= sh.nc; ++i)
        if (member(i) && charged(i)) col(prevx + place(i));
      col(b.epoten + u - 1);
    }
    // This shift comes after all rows of the segment, because the reaction and electroneutrality
    // rows above still read the starting point.
    prevx = curx, prevf = curf, prevt = curt;
    prev_is_interface = false;
  }
  if (np >= 2) pt += (np - 1) * (2 * n + 1);
}

void Rows::section_rows(Int j, const Context& c) {
  const Block& b = B(j);
  const Work w = work(j, c);
  if (c.t1 >= 2) row({K::DPSTG, j}), col(b.pdrop), common(w, c, true);
  // The row is written for t1 from 2 to 4, and also at the base-flood position when t2 is
  // positive, so the BASE_FLOOD row can refer to fldapp there.
  if ((c.t1 >= 2 && c.t1 <= 4) || (c.t2 > 0 && c.nbf > 0 && j == c.nbf))
    row({K::FAP, j}), col(b.fldapp), common(w, c, true);
  if (c.nbf > 0 && j == c.nbf) row({K::BASE_FLOOD, j}), col(b.fldapp), col(c.bflood);
}

// Mixing and averaging rows of plug-flow phases.
void Rows::flow_rows(Int j, const Context& c) {
  const Seg& s = L.seg(j);
  const Block& b = B(j);
  const bool pv5 = sh.pvar(5), pv6 = sh.pvar(6);
  const Int np = next_pres(j);
  for (int side = 0; side < 2; ++side) {
    const bool liq = side == 0;
    if (!(liq ? c.pl : c.pv)) continue;
    const Int n = liq ? L.nl() : L.nv();
    const Int mix = liq ? b.lmix : b.vmix, avg = liq ? b.lavg : b.vavg;
    const auto& sp = liq ? ls.lsp : ls.vsp;
    const auto& ss = liq ? ls.lss : ls.vss;
    const auto own = [&](Int k, Int i) { return liq ? lrank(k, i) : vrank(k, i); };
    const auto flow = [&](Int k) { return liq ? B(k).tliq : B(k).tvap; };
    const auto temp = [&](Int k) { return liq ? B(k).temp : kind7(k); };
    const auto draw = [&](Int k, Int m) { return liq ? ldraw(k, m) : vdraw(k, m); };
    const auto blockf = [&](Int k) { return liq ? L.seg(k).f0 : L.seg(k).f2; };
    const auto member = [&](Int i) { return liq ? L.v(i) <= 0 : L.v(i) >= 0; };
    // With mixing, a mixed inlet state of fractions, flow and temperature gets balance rows first,
    // and the averages then lie between that state and the position's outlet. Without it, the
    // averages read the entering stream directly.
    if (liq ? c.ml : c.mv) {
      // r is the packed place of a member inside the mix block and moves only for members, so the
      // fractions fill mix to mix + n - 1 and the flow sits at mix + n.
      Int r = 0;
      for (Int i = 1; i <= sh.nc; ++i) {
        if (!member(i)) continue;
        row({liq ? K::LMIX_CFLOWBL : K::VMIX_CFLOWBL, j, i}), col(mix + r), col(mix + n);
        bool same = false, other = false;
        feeds(j, i, liq, !liq, same, other);
        for (Int m = sp.at(size_t(j - 1)); m < sp.at(size_t(j)); ++m) {
          const Int k = ss.at(size_t(m - 1));
          if (blockf(k)) col(own(k, i)), col(flow(k)), col(draw(k, m));
        }
        pressures(j, same, other);
        ++r;
      }
      row({liq ? K::LMIX_TFLOWBL : K::VMIX_TFLOWBL, j}), col(mix + n);
      bool same = false, other = false;
      // An e of 0 asks feeds() for the total-flow coupling rather than that of one component.
      feeds(j, 0, liq, !liq, same, other);
      for (Int m = sp.at(size_t(j - 1)); m < sp.at(size_t(j)); ++m) {
        const Int k = ss.at(size_t(m - 1));
        if (blockf(k)) col(flow(k)), col(draw(k, m));
      }
      pressures(j, same, other);
      row({liq ? K::LMIX_TEMPBL : K::VMIX_TEMPBL, j}), run(mix, n + 1), col(mix + n + 1);
      same = other = false;
      feeds(j, -1, liq && s.f0, !liq && s.f2, same, other);
      bool due = pv6;
      for (Int m = sp.at(size_t(j - 1)); m < sp.at(size_t(j)); ++m) {
        const Int k = ss.at(size_t(m - 1));
        if (!blockf(k)) continue;
        run(liq ? B(k).lm : B(k).vm, n), col(flow(k)), col(draw(k, m)), col(temp(k));
        if (pv5) col(pres(k)), due = due && k != j, other = other && k != j + 1;
      }
      // The liquid side reads this position's pressure and the vapour side the lower one. Where
      // next_pres() found no separate lower pressure, np equals b.pres and both sides read the
      // same column.
      if (due || same) col(liq || np == b.pres ? b.pres : np);
      if (other) col(liq ? pres(j + 1) : np);
      Int q = 0;
      for (Int i = 1; i <= sh.nc; ++i) {
        if (!member(i)) continue;
        row({liq ? K::LAVG_MFRACBL : K::VAVG_MFRACBL, j, i}), col(avg + q), col(mix + q), col(own(j, i));
        ++q;
      }
      row({liq ? K::LAVG_TFLOWBL : K::VAVG_TFLOWBL, j}), col(avg + n), col(mix + n), col(flow(j));
      row({liq ? K::LAVG_TEMPBL : K::VAVG_TEMPBL, j}), col(avg + n + 1), col(mix + n + 1), col(temp(j));
    } else {
      // Without mixing only the first entering connection is used as the inlet state. If nothing
      // enters, m0 and k0 stay 0 and the averages rest on the position's own outlet values alone.
      const Int m0 = sp.at(size_t(j - 1)) < sp.at(size_t(j)) ? sp.at(size_t(j - 1)) : 0;
      const Int k0 = m0 > 0 ? ss.at(size_t(m0 - 1)) : 0;
      Int q = 0;
      for (Int i = 1; i <= sh.nc; ++i) {
        if (!member(i)) continue;
        row({liq ? K::LAVG_MFRACBL : K::VAVG_MFRACBL, j, i}), col(avg + q);
        if (k0 > 0) col(own(k0, i));
        col(own(j, i));
        ++q;
      }
      row({liq ? K::LAVG_TFLOWBL : K::VAVG_TFLOWBL, j}), col(avg + n);
      if (k0 > 0) col(flow(k0)), col(draw(k0, m0));
      col(flow(j));
      row({liq ? K::LAVG_TEMPBL : K::VAVG_TEMPBL, j}), col(avg + n + 1);
      if (k0 > 0) col(temp(k0));
      col(temp(j));
    }
  }
  if (c.pa) {
    row({K::E_PRES_AVG, j}), col(b.presavg), col(b.pres);
    if (np != b.pres) col(np);
  }
}

void Rows::draw_rows(Int j) {
  const Seg& s = L.seg(j);
  const Block& b = B(j);
  // Written at the first position only, and only when sh.cc is neither 0 nor 1. It joins the
  // liquid draw of the position named in r3x6[1] with the vapour draw at the top, and the ratio
  // when that is variable.
  if (j == 1 && sh.cc != 0 && sh.cc != 1) {
    row({K::RDVSPEC, j});
    const Int st = sh.r3x6[1];
    if (st >= 1 && st <= sh.nseg() && L.seg(st).f0) run(B(st).lm, L.nl() + 1), col(B(st).lsdr);
    if (s.f2) run(b.vm, L.nv() + 1), col(b.vsdr);
    if (sh.variable(7)) col(b.ratio);
  }
  // These count the draw rows still owed, one for each draw of a flowing phase, and each row
  // written takes one off. With three draws, a balance row and one fixed draw leave one, so the
  // sum row at the end closes the set. A decrement left out would add a row too many.
  Int nl = s.f0 ? L.nld(j) : 0, nv = s.f2 ? L.nvd(j) : 0;
  if (s.f0) {
    if (s.dl > 0) {
      row({K::LQSDRBL, j}), run(b.lm, L.nl() + 1), col(b.lsdr);
      // lsdf_ has already been moved to this position's unknown by seg(), which does so before any
      // row is written.
      if (s.dl == 2) col(lsdf_);
      --nl;
    } else if (s.dl == 0 && L.nld(j) > 0 && (sh.cc == 1 || j != sh.r3x6[1]) && dms::marker_or_above(L.ldval(L.first_ld(j)), ls.rmiss)) {
      row({K::LQSDRBL, j}), col(b.lsdr);
      --nl;
    }
  }
  if (s.f2) {
    if (s.dv > 0) {
      row({K::VPSDRBL, j}), run(b.vm, L.nv() + 1), col(b.vsdr);
      if (s.dv == 2) col(vsdf_);
      --nv;
    } else if (s.dv == 0 && L.nvd(j) > 0 && dms::marker_or_above(L.vdval(L.first_vd(j)), ls.rmiss)) {
      row({K::VPSDRBL, j}), col(b.vsdr);
      --nv;
    }
  }
  // On the two sump stages the reversible flow's balances take the place of a draw row.
  Int c1 = 0, c2 = 0, nl2 = 0;
  if (P.sump.linking(j, c1, c2)) row({K::RVF_LINK, j}), col(c1), col(c2);
  P.sump.lowers(j, nl, nl2);
  if (s.f0 && L.nld(j) > 0) {
    for (Int m = 1; m <= L.nld(j); ++m) {
      // Only a draw whose given value passes within_markers() gets a fixing row; the others are
      // left to the balance and sum rows.
      if (!dms::within_markers(L.ldval(L.first_ld(j) + m - 1), ls.rmiss)) continue;
      row({K::LSDRSPC, j, m}), col(b.lsdr + m - 1);
      if (sh.sv && j > sh.nstg && j <= sh.ub() && L.nld(j) >= 2 && dms::within_markers(L.ldval(L.first_ld(j) + 1), ls.rmiss))
        col(P.decconn[size_t(j - sh.nstg)]);
      --nl;
    }
    if (nl > 0) row({K::LSDRSUM, j}), run(b.lsdr, L.nld(j));
  }
  if (s.f2 && L.nvd(j) > 0) {
    for (Int m = 1; m <= L.nvd(j); ++m) {
      if (!dms::within_markers(L.vdval(L.first_vd(j) + m - 1), ls.rmiss)) continue;
      row({K::VSDRSPC, j, m}), col(b.vsdr + m - 1);
      --nv;
    }
    if (nv > 0) row({K::VSDRSUM, j}), run(b.vsdr, L.nvd(j));
  }
}

void Rows::seg(Int j) {
  const Seg& s = L.seg(j);
  const Context c = L.context(j);
  out_.position(j);
  out_.trace(nullptr, 1);  // the "BEFORE STAGE" line
  // The counters advance before the rows because draw_rows() and the energy rows read them. With
  // P.grp[10] = 300, the first flagged position takes 300 and the next 301. A value of -1 uses up
  // a number as well, although only 2 makes the row read it.
  if (j <= sh.nstg && (s.dl == -1 || s.dl == 2)) lsdf_ = lsdf_ == 0 ? P.grp[10] : lsdf_ + 1;
  if (j <= sh.nstg && (s.dv == -1 || s.dv == 2)) vsdf_ = vsdf_ == 0 ? P.grp[11] : vsdf_ + 1;
  const Int e = (sh.sv && s.heatlink) ? 2 : s.e;
  // The condition has to match duty_col(), which recounts the same positions from the start for
  // rows written outside this walk.
  if (e == -1 || e == 2) duty_ = duty_ == 0 ? P.grp[12] : duty_ + 1;
  // The order of these calls is the order in which the sink receives the rows, so moving one
  // renumbers the equations of every position.
  transfer_rows(j, c);
  reaction_rows(j, c);
  if (s.f4) transfer_balances(j, c);
  else equilibrium_balances(j, c);
  section_rows(j, c);
  flow_rows(j, c);
  draw_rows(j);
}

// Column-wide rows after the last position.
void Rows::column() {
  out_.position(sh.nseg() + 1);
  out_.trace("After last stage", 1);
  if (P.sump.exists())
    for (int r = 1; r <= 2; ++r) {
      row({K::RVF_BAL, 0, r});
      for (Int c : rvflow::balance_cols(P.sump, r, 1, 1)) col(c);
    }
  column_specs();
  out_.trace("After column spec", 1);
  if (sh.ndec > 0) {
    // d counts the stages that are not flagged in nodec, and decanter d lives at position nstg +
    // d. The pressure rows further down repeat the count and need the same skip test.
    Int d = 0;
    for (Int k = 1; k <= sh.nstg; ++k) {
      if (k <= Int(ls.nodec.size()) && ls.nodec[size_t(k - 1)]) continue;
      ++d;
      const Int code = d <= Int(ls.deccode.size()) ? ls.deccode[size_t(d - 1)] : 0;
      if (code == 1) row({K::DECAN_TEMP, 0, d}), col(B(sh.nstg + d).temp);
      if (code == 2) row({K::DECAN_TEMP, 0, d}), col(B(k).temp), col(B(sh.nstg + d).temp);
    }
  }
  for (Int l = 1; l <= sh.nut; ++l) utility_rows(l);
  if (sh.nut > 0) out_.trace("After pumparound spec", 1);
  if (sh.dsin) {
    Int dsvar = P.grp[16];
    for (Int i = 1; i <= sh.nds; ++i) {
      const Int t = ls.dstype.at(size_t(i - 1)), code = ls.dscode.at(size_t(i - 1));
      const bool active = ls.dsact.at(size_t(i - 1)) == 1;
      // An inactive specification, a code of 0 or less, or a type from 9 to 17 writes no row. The
      // unknown is passed only for code 2; otherwise the 0 is dropped. The running dsvar below
      // still moves for skipped specifications.
      if (active && t >= 1 && t <= 29 && code > 0 && !(t >= 9 && t <= 17)) design_row(i, code == 2 ? dsvar : 0);
      // The specification unknowns are numbered as the variable walk lays them out.
      if (L.design_unknown(i)) ++dsvar;
    }
    out_.trace("After design spec", 1);
    for (Int i = 1; i <= sh.nvary; ++i) {
      if (ls.mvact.at(size_t(i - 1)) != 1 || ls.mvtype.at(size_t(i - 1)) != 18) continue;
      const Int st = ls.mvstage.at(size_t(i - 1));
      // A stage with n draws gets n - 1 rows, each over draws 2 to n. Four draws, for example,
      // give three rows of three columns. Two draws or fewer give none.
      if (st >= 1 && L.seg(st).f0 && L.nld(st) > 2)
        for (Int r = 1; r <= L.nld(st) - 1; ++r) row({K::VARYEQ, 0, i, r}), run(B(st).lsdr + 1, L.nld(st) - 1);
    }
    out_.trace("After vary spec", 1);
  }
  if (sh.rea9[16] > 0) {
    // There is one more pressure point than sections: the first is at stage 1 and each later one
    // at the end stage of the section before it.
    for (Int k = 1; k <= sh.npsec + 1; ++k)
      row({K::PPOINTEQ, 0, k}), col(pres(k == 1 ? 1 : ls.pend.at(size_t(k - 2)))), col(P.p1[size_t(k)]);
    for (Int k = 1; k <= sh.npsec; ++k) {
      // Neighbouring sections share their boundary stage. With pend = 4, 9, section 1 writes rows
      // for stages 1 to 3 and section 2 for stages 4 to 8, each linking the section's first
      // pressure with that of the following stage.
      const Int f = k == 1 ? 1 : ls.pend.at(size_t(k - 2)), e = ls.pend.at(size_t(k - 1));
      for (Int st = f; st < e; ++st) row({K::PSECEQ, 0, k, st}), col(pres(f)), col(pres(st + 1)), col(P.p2[size_t(k)]);
    }
    Int d = 0;
    for (Int k = 1; k <= sh.nstg && sh.ndec > 0; ++k) {
      if (k <= Int(ls.nodec.size()) && ls.nodec[size_t(k - 1)]) continue;
      ++d;
      row({K::PDECEQ, 0, d, k}), col(pres(k)), col(pres(sh.nstg + d)), col(P.p2[size_t(sh.npsec + d)]);
    }
    // P2 holds the sections first, then the decanters, then the utilities. With two sections and
    // one decanter, the first utility reads entry 4.
    for (Int l = 1; l <= sh.nut; ++l)
      row({K::PUTILEQ, 0, l}), col(pres(ls.utstage.at(size_t(l - 1)))), col(pres(sh.ub() + l)),
          col(P.p2[size_t(sh.npsec + sh.ndec + l)]);
  }
  if (sh.r3x6[15] > 0)
    for (Int j = 1; j <= sh.nstg; ++j) {
      const Context c = L.context(j);
      if (c.t1 <= 1) continue;
      // Each stage but the last ties its pressure drop to its section's unknown. The last stage
      // has no stage below it, so it uses P.pbot and gets no row when that unknown does not exist.
      if (j < sh.nstg) row({K::PLINKEQ, 0, j}), col(B(j).pdrop), col(P.p2[size_t(ls.psec.at(size_t(j - 1)))]);
      else if (P.pbot > 0) row({K::PLINKEQ, 0, j}), col(P.pbot), col(B(j).pres), col(B(j).pdrop);
    }
  stream_rows();
  out_.trace("At end of VTF_RD3DIM", 1);
}

// Unknown i of stream s in the stream blocks that open the unknowns: 0 inlets, 1 heat inlets,
// 2 outlets, 3 heat outlets.
Int Rows::stream_col(int block, Int s, Int i) const {
  // Without sh.sv there are no stream unknowns and every request gives 0, so callers need no test.
  // With offs_var = 0, blocks of length 7, two inlets and one heat inlet, unknown 1 of the first
  // outlet is column 14 + 1 + 1 = 16.
  if (!sh.sv) return 0;
  const Int l = sh.forma ? sh.nc + 5 : sh.nctot + 3, o = sh.offs_var;
  switch (block) {
    case 0: return o + (s - 1) * l + i;
    case 1: return o + sh.nin * l + s;
    case 2: return o + sh.nin * l + sh.nqin + (s - 1) * l + i;
    default: return o + sh.nin * l + sh.nqin + sh.nout * l + s;
  }
}

// The stage-duty unknown of position j: the duties are numbered over the positions whose energy
// balance leaves the duty free, as the stage rows number them.
Int Rows::duty_col(Int j) const {
  // The count must use the same condition as seg(). It is meant for a position whose own duty is
  // free: for any other position it returns the column of the nearest earlier free duty, or 0 if
  // there is none.
  Int n = 0;
  for (Int k = 1; k <= j && k <= sh.nseg(); ++k) {
    const Int e = (sh.sv && L.seg(k).heatlink) ? 2 : L.seg(k).e;
    if (e == -1 || e == 2) ++n;
  }
  return n > 0 && P.grp[12] > 0 ? P.grp[12] - 1 + n : 0;
}

// Rows that tie the block's streams to the column: outlets, heat streams, the condenser duty,
// the feed pressure drops and the feed flashes.
void Rows::stream_rows() {
  if (sh.sv) {
    for (Int k = 1; k <= sh.nout; ++k) outlet_rows(k);
    out_.trace("After material-out spec", 1);
    for (Int p = 1; p <= sh.nseg(); ++p) {
      if (!L.seg(p).heatlink) continue;
      row({K::HSTRBAL, 0, p}), col(duty_col(p));
      // The thermosyphon reboiler's heat streams are those of the bottom stage.
      const Int at = sh.tsr && p == sh.ub() + sh.npa + 1 ? sh.nstg : p;
      for (Int h = 1; h <= sh.nqin; ++h)
        if (ls.heatin.at(size_t(h - 1)) == at) col(stream_col(1, h, 0));
      for (Int h = 1; h <= sh.nqout; ++h)
        if (ls.heatout.at(size_t(h - 1)) == at) col(stream_col(3, h, 0));
    }
    out_.trace("After heat-out spec", 1);
  }
  // The total condenser duty ties stream unknowns to the column: without them its unknown would
  // stand alone, so such a column stops by name.
  if (sh.rea9[30] != 0 && sh.sv) {
    row({K::TCONDEQ}), col(P.grp[30]), col(P.grp[12]);
    if (P.tcond > 0) col(duty_col(P.tcond));
  } else if (sh.rea9[30] != 0) {
    out_.unbuilt("CONDENSER-DUTY ROW WITHOUT STREAM UNKNOWNS");
  }
  if (sh.rea9[17] > 0)
    for (Int s = 1; s <= sh.nin; ++s) {
      // The stream's pressure is unknown 3 in the fraction form and unknown nctot + 3 in the other
      // form; outlet_rows() and flash_rows() use the same places.
      row({K::PRDROPEQ, 0, s}), col(stream_col(0, s, sh.forma ? 3 : sh.nctot + 3));
      const Int j = ls.inl.at(size_t(s - 1)) > 0 ? ls.inl.at(size_t(s - 1)) : ls.inv.at(size_t(s - 1));
      if (sh.pvar(5)) col(pres(j));
      if (sh.variable(17)) col(P.grp[21] + s - 1);
      // Without the stream unknowns the row would tie nothing to the feed.
      if (!sh.sv) out_.unbuilt("FEED PRESSURE-DROP ROWS WITHOUT STREAM UNKNOWNS");
    }
  if (sh.inlets && sh.ffo) {
    const Int l = sh.forma ? sh.nc + 5 : sh.nctot + 3;
    // The flash unknowns follow all stream blocks, in the order stream_col() lays them out:
    // inlets, heat inlets, outlets, heat outlets.
    Int q = sh.offs_var + (sh.sv ? sh.nin * l + sh.nqin + sh.nout * l + sh.nqout : 0);
    for (Int s = 1; s <= sh.nin; ++s) {
      if (ls.infl.at(size_t(s - 1)) == 0) continue;
      flash_rows(s, q);
      // The step equals the size of one flash block, 2m + 5 with m = 1 for a single-component
      // stream, hence 7. Inlets that are not flashed have no block and are passed over above.
      q += ls.insg.at(size_t(s - 1)) != 0 ? 7 : 2 * sh.nc + 5;
    }
  }
}

// The rows of material outlet k: one composition row per component of the whole component list,
// the total flow, the molar enthalpy, the pressure and, in the fraction form, the temperature and
// the molar volume, each over the outlet's own unknown and the stage quantities it is taken from:
// the outlet's side (liquid, vapour, or both for a mixed draw) with its composition, flow and draw
// fraction (when the draw is an unknown), the stage temperature and pressure.
void Rows::outlet_rows(Int k) {
  const Int S = ls.outstage.at(size_t(k - 1)), kind = ls.outkind.at(size_t(k - 1));
  const Int ol = ls.outl.at(size_t(k - 1)), ov = ls.outv.at(size_t(k - 1));
  const bool ok = S >= 1 && S <= sh.nseg();
  const bool lf = ok && L.seg(S).f0, vf = ok && L.seg(S).f2;
  const bool lany = ok && (L.seg(S).f0 || L.seg(S).f1), vany = ok && (L.seg(S).f2 || L.seg(S).f3);
  const Block* b = ok ? &B(S) : nullptr;
  // The draw offsets count from 0, so 0 is the first draw, and a negative one means that no draw
  // unknown enters. The b pointer is null for a stage out of range, but lf and vf are false then,
  // so it is not read here.
  const Int ld = lf && ol >= 0 ? b->lsdr + ol : 0, vd = vf && ov >= 0 ? b->vsdr + ov : 0;
  const Int nc = sh.nc, nct = sh.nctot;
  const bool fa = sh.forma;
  const auto own = [&](Int i) { return stream_col(2, k, i); };
  // A kind of -1 means a mixed draw only when both phases flow. If just one does, the outlet is
  // handled as a plain liquid or vapour outlet.
  const bool two = kind == -1 && lf && vf, vap = !two && (kind == 1 || (kind == -1 && vf && !lf));
  const auto cls_ok = [&](bool v, Int i) { return v ? L.v(i) >= 0 : L.v(i) <= 0; };
  const auto frac = [&](bool v, Int i) { return ok ? (v ? vrank(S, i) : lrank(S, i)) : 0; };
  const auto temp = [&](bool v) { return ok ? (v ? kind7(S) : b->temp) : 0; };
  // The fractions the side's block holds, its temperature and the stage pressure.
  const auto state = [&](bool v) {
    for (Int i = 1; i <= nc; ++i) col(frac(v, i));
    col(temp(v)), col(pres(S));
  };
  // One side of a mixed draw: its fractions, its flow and its draw fraction.
  const auto part = [&](bool v, bool comps) {
    if (!(v ? vf : lf)) return;
    if (comps)
      for (Int i = 1; i <= nc; ++i)
        if (cls_ok(v, i)) col(frac(v, i));
    col(v ? b->tvap : b->tliq), col(v ? vd : ld);
  };
  Int r = 0;
  if (!two) {
    const bool has = vap ? vf : lf, any = vap ? vany : lany;
    for (Int i = 1; i <= nct; ++i) {
      row({K::MATOUT, 0, k, ++r}), col(own(fa ? 5 + i : i));
      // Components of the longer list that the column does not carry still get a row, which holds
      // nothing but the outlet's own unknown.
      if (i > nc) continue;
      // In the fraction form the outlet's composition is that of the stage phase, so the fraction
      // suffices. In the component-flow form the row also needs the phase flow and the draw
      // fraction.
      if (fa) col(frac(vap, i));
      else if (cls_ok(vap, i) && has) col(frac(vap, i)), col(vap ? b->tvap : b->tliq), col(vap ? vd : ld);
    }
    row({K::MATOUT, 0, k, ++r}), col(own(fa ? 1 : nct + 1));
    if (has) col(vap ? b->tvap : b->tliq), col(vap ? vd : ld);
    row({K::MATOUT, 0, k, ++r}), col(own(fa ? 4 : nct + 2));
    if (any) state(vap);
    row({K::MATOUT, 0, k, ++r}), col(own(fa ? 3 : nct + 3)), col(pres(S));
    if (!fa) return;
    row({K::MATOUT, 0, k, ++r}), col(own(2)), col(temp(vap));
    row({K::MATOUT, 0, k, ++r}), col(own(5));
    if (any) state(vap);
    return;
  }
  for (Int i = 1; i <= nct; ++i) {
    row({K::MATOUT, 0, k, ++r});
    // In the fraction form a mixed outlet's fraction has to be weighed against its total flow, so
    // that flow is a second column of its own. For component flows the one unknown is enough.
    if (fa) col(own(5 + i)), col(own(1));
    else col(own(i));
    if (i > nc) continue;
    if (cls_ok(false, i)) col(frac(false, i)), col(b->tliq), col(ld);
    if (cls_ok(true, i)) col(frac(true, i)), col(b->tvap), col(vd);
  }
  row({K::MATOUT, 0, k, ++r}), col(own(fa ? 1 : nct + 1)), part(false, false), part(true, false);
  // The enthalpy and volume rows: the outlet's property and flow, each side, one temperature.
  const auto mixed = [&](Int prop) {
    row({K::MATOUT, 0, k, ++r}), col(own(prop)), col(own(fa ? 1 : nct + 1));
    part(false, true), part(true, true);
    col(b->temp), col(pres(S));
  };
  mixed(fa ? 4 : nct + 2);
  row({K::MATOUT, 0, k, ++r}), col(own(fa ? 3 : nct + 3)), col(pres(S));
  if (!fa) return;
  row({K::MATOUT, 0, k, ++r}), col(own(2)), col(b->temp);
  mixed(5);
}

// The flash of inlet s, whose unknowns follow position q: m liquid and m vapour fractions, the
// vapour fraction, the two phase enthalpies, the temperature and the pressure.
void Rows::flash_rows(Int s, Int q) {
  const bool single = ls.insg.at(size_t(s - 1)) != 0;
  // With q = 100 and m = 3 the liquid fractions are 101 to 103, the vapour fractions 104 to 106,
  // and the remaining five unknowns 107 to 111. The rows below also number 2m + 5: m balances, m
  // equilibrium rows, one summation, three enthalpy rows and one pressure row.
  const Int m = single ? 1 : sh.nc, F = q + 2 * m + 1, HL = F + 1, HV = F + 2, T = F + 3, PF = F + 4;
  const auto comp = [&](Int k) { return single ? sh.key : k; };
  Int r = 0;
  for (Int k = 1; k <= m; ++k) {
    row({K::FLASHEQ, 0, s, ++r});
    if (sh.forma) col(stream_col(0, s, 5 + comp(k)));
    else for (Int i = 1; i <= sh.nc; ++i) col(stream_col(0, s, i));
    col(q + k), col(q + m + k), col(F);
  }
  for (Int k = 1; k <= m; ++k) {
    row({K::FLASHEQ, 0, s, ++r});
    const Int code = comp(k) >= 1 && comp(k) <= sh.nc ? L.v(comp(k)) : 0;
    // A component confined to one phase has its fraction in the other phase as the row's only
    // column. Only a component with code 0 gets a true equilibrium row over all fractions,
    // temperature and pressure.
    if (code > 0) col(q + k);
    else if (code < 0) col(q + m + k);
    else run(q + 1, 2 * m), col(T), col(PF);
  }
  row({K::FLASHEQ, 0, s, ++r}), run(q + 1, 2 * m), col(F);
  row({K::FLASHEQ, 0, s, ++r}), col(stream_col(0, s, sh.forma ? 4 : sh.nctot + 2)), col(F), col(HL), col(HV);
  row({K::FLASHEQ, 0, s, ++r}), run(q + 1, m), col(HL), col(T), col(PF);
  row({K::FLASHEQ, 0, s, ++r}), run(q + m + 1, m), col(HV), col(T), col(PF);
  // The feed flashes at its own pressure, as the column's closed solve splits it.
  row({K::FLASHEQ, 0, s, ++r}), col(PF);
  if (sh.sv) col(stream_col(0, s, sh.forma ? 3 : sh.nctot + 3));
}

// Column specifications: a first row over the unknowns the target reads, its own unknown with code
// 2, and copies for the further bases (each with the next own unknown).
void Rows::column_specs() {
  // Three parallel tables indexed by the row kind r: the place of its flag in rea9, of its row
  // count in r3x6 and of its first own unknown in P.grp. Entry 0 is a filler, since r starts at 1.
  static constexpr int kCode[9] = {0, 1, 2, 3, 4, 5, 6, 28, 29};
  static constexpr int kCount[9] = {0, 6, 7, 8, 9, 10, 11, 14, 14};
  static constexpr int kOwn[9] = {0, 1, 2, 3, 4, 5, 6, 23, 24};
  const Int D = sh.r3x6[1], R = sh.r3x6[2], Bt = sh.r3x6[3];
  const Int E = (sh.sump == 3 || sh.sump == 6) ? sh.nstg - 2 : sh.nstg - 1;
  const auto ok = [&](Int j) { return j >= 1 && j <= sh.nseg(); };
  const auto liquid = [&](Int j, std::vector<Int>& c, std::initializer_list<Int> draws) {
    if (!ok(j) || !L.seg(j).f0) return;
    for (Int k = 0; k <= L.nl(); ++k) c.push_back(B(j).lm + k);
    // A draw the position does not have is stored as 0 and discarded later by col(), so the lists
    // need no filtering.
    for (Int n : draws) c.push_back(B(j).lsdr == 0 || n > L.nld(j) ? 0 : B(j).lsdr + n - 1);
  };
  const auto vapour1 = [&](std::vector<Int>& c) {
    if (!L.seg(1).f2) return;
    for (Int k = 0; k <= L.nv(); ++k) c.push_back(B(1).vm + k);
    c.push_back(B(1).vsdr);
  };
  const auto boilup = [&](std::vector<Int>& c) {
    if (!ok(E)) return;
    // Collects the vapour streams that enter position E, each with its source's fractions and flow
    // and its own draw column, rather than the vapour that leaves E.
    for (Int n = ls.vsp.at(size_t(E - 1)); n < ls.vsp.at(size_t(E)); ++n) {
      const Int k = ls.vss.at(size_t(n - 1));
      if (!L.seg(k).f2) continue;
      for (Int q = 0; q <= L.nv(); ++q) c.push_back(B(k).vm + q);
      c.push_back(vdraw(k, n));
    }
  };
  for (int r = 1; r <= 8; ++r) {
    const Int flag = sh.rea9[kCode[r]];
    if (flag <= 0) continue;
    std::vector<Int> c;
    switch (r) {
      case 1: case 7:
        if (sh.cc != 1) liquid(D, c, {1});
        if (sh.cc != 0) vapour1(c);
        break;
      case 2: case 8:
        liquid(Bt, c, {1});
        break;
      case 3:
        // The index first_ld(D) counts from 0 here and so picks the second draw's destination.
        // That draw joins the first in the row only when it goes to position R.
        if (ok(D) && L.seg(D).f0 && L.nld(D) >= 2 && ls.lsddest.at(size_t(L.first_ld(D))) == R) liquid(D, c, {1, 2});
        if (sh.cc != 0) vapour1(c);
        break;
      case 4: liquid(D, c, {2}); break;
      case 5: liquid(Bt, c, {1}), boilup(c); break;
      default: boilup(c); break;
    }
    // In equation-oriented use a ratio to the feeds reads the counted feeds' own unknowns: their
    // component flows, or their flow and the counted fractions.
    if ((r == 7 || r == 8) && sh.sv)
      for (Int f : ls.rfeeds) {
        if (sh.forma) c.push_back(stream_col(0, f, 1));
        for (Int i : ls.rcomps) c.push_back(stream_col(0, f, sh.forma ? 5 + i : i));
      }
    // The copies read the same columns and differ only in their own unknown, which moves on by one
    // for each copy.
    for (Int k = 0; k < sh.r3x6[kCount[r]]; ++k) {
      row({K::SPECEQ, 0, r, k + 1});
      for (Int x : c) col(x);
      if (flag == 2) col(P.grp[kOwn[r]] + k);
    }
  }
  if (sh.rea9[18] > 0) {
    row({K::PCONDEQ}), col(B(1).temp);
    if (sh.variable(7)) col(B(1).ratio);
    if (sh.rea9[18] == 2) col(P.grp[18]);
  }
}

namespace {

// One stream term of a design specification: its position, side and draw kind (1 the whole
// phase, 2 the product draw, 3 the flow on to the next stage).
struct DsTerm {
  Int p = 0;
  bool liquid = false, valid = false;
  Int k = 1;
  // The draw kind is left out of the comparison on purpose: design_row() merges terms of one
  // stream into one block and gathers their kinds. An invalid term matches nothing, not even
  // another invalid one.
  bool same(const DsTerm& o) const { return valid && o.valid && p == o.p && liquid == o.liquid; }
};

// The stream terms of the design-specification tables, as the specification rows take them.
class DsRefs {
 public:
  DsRefs(const Shape& sh, const Lists& ls) : sh_(sh), ls_(ls) {}
  // Entry (i, c) of table t: 0 components, 1 streams, 2 bases, 3 properties.
  Int tab(int t, Int i, Int c) const {
    const std::vector<Int>& v = t == 0 ? ls_.dscomp : t == 1 ? ls_.dsstr : t == 2 ? ls_.dsbase : ls_.dsprop;
    // The tables are stored column by column with nds rows: with nds = 3, entry (2, 4) sits at
    // index 10. A column or index out of range reads as 0, which the callers take as no entry.
    const size_t at = size_t((c - 1) * sh_.nds + (i - 1));
    return c >= 1 && c <= (t == 3 ? 15 : ls_.dscols[t]) && at < v.size() ? v[at] : 0;
  }
  Int Q(Int j) const { return j >= 1 && j <= Int(ls_.prodstage.size()) ? ls_.prodstage[size_t(j - 1)] : j; }
  // Kind 1 is the vapour side, 1, while kinds 0 and 2 are the liquid side, 2. Any other kind gives
  // 0, and the term built from it is dropped or left invalid.
  static int side(Int kind) { return kind == 1 ? 1 : (kind == 0 || kind == 2) ? 2 : 0; }
  // A term at stage j: the liquid's position is mapped, except for a stage stream counted whole.
  DsTerm term(Int j, int side, Int k, bool stage_stream) const {
    DsTerm t;
    if (side == 0) return t;
    t.valid = true, t.liquid = side == 2, t.k = k;
    // A liquid term is moved through Q(), except when a stage stream is counted whole (k of 1 or
    // less), which stays at the stage it names. Vapour terms are never moved.
    t.p = (t.liquid && !(stage_stream && k <= 1)) ? Q(j) : j;
    return t;
  }
  Int end_kind(Int j, int side) const {
    // Vapour leaving stage 1 and liquid leaving the last stage are products, kind 2; elsewhere the
    // flow goes on to a neighbour, kind 3. The liquid is judged at its mapped position.
    if (side == 1) return j == 1 ? 2 : 3;
    const Int p = Q(j);
    return (p == sh_.nstg || (sh_.nstg == 1 && p == 1)) ? 2 : 3;
  }
  bool staged(Int i) const { return dms::not_marker(ls_.dsstage.at(size_t(i - 1)), ls_.imiss); }
  Int stage(Int i) const { return ls_.dsstage.at(size_t(i - 1)); }
  Int phase(Int i) const { return ls_.dsphase.at(size_t(i - 1)); }
  std::vector<DsTerm> products(Int i) const {
    std::vector<DsTerm> out;
    // The first entry is the number of products, followed by pairs of stage and kind: product 1
    // uses columns 3 and 4, product 2 columns 5 and 6.
    for (Int m = 1; m <= tab(1, i, 1); ++m)
      if (const int sd = side(tab(1, i, 2 * m + 2))) out.push_back(term(tab(1, i, 2 * m + 1), sd, 2, false));
    return out;
  }
  DsTerm purity(Int i) const {
    // For a stage specification the first table entry holds the draw kind with its sign reversed:
    // -2 gives kind 2, while 0 or a positive entry is raised to kind 1.
    if (staged(i)) return term(stage(i), side(phase(i)), std::max<Int>(1, -tab(1, i, 1)), true);
    return term(tab(1, i, 1), side(tab(1, i, 2)), 2, false);
  }
  // A flow's stage stream: a positive first entry counts the phase whole at the stage itself.
  DsTerm flow_stage(Int i) const {
    const int sd = side(phase(i));
    // A positive entry makes k0 negative and keeps the term at the stage itself. Entries of -1 and
    // -2 name kinds 1 and 2 directly, and any other value leaves the choice to end_kind().
    const Int j = stage(i), k0 = -tab(1, i, 1);
    if (k0 < 0) {
      DsTerm t = term(j, sd, 1, true);
      t.p = j;
      return t;
    }
    return term(j, sd, (k0 == 1 || k0 == 2) ? k0 : end_kind(j, sd), true);
  }
  std::vector<DsTerm> flows(Int i) const { return staged(i) ? std::vector<DsTerm>{flow_stage(i)} : products(i); }
  DsTerm ratio_stage(Int j, Int ph) const {
    const int sd = side(ph);
    return sd == 0 ? DsTerm{} : term(j, sd, end_kind(j, sd), true);
  }
  std::vector<DsTerm> numerator(Int i) const {
    return staged(i) ? std::vector<DsTerm>{ratio_stage(stage(i), phase(i))} : products(i);
  }
  Int base_kind(Int i) const {
    const Int c = tab(2, i, 2);
    return (c == 2 || c == 3) ? c : 1;
  }
  std::vector<DsTerm> bases(Int i) const {
    std::vector<DsTerm> out;
    // Base kind 3 returns an empty list, since such a base consists of feeds; design_row() adds
    // their columns separately.
    if (base_kind(i) == 2) {
      for (Int m = 1; m <= tab(2, i, 1); ++m)
        if (const int sd = side(tab(2, i, 3 * m + 2))) out.push_back(term(tab(2, i, 3 * m + 1), sd, 2, false));
    } else if (base_kind(i) == 1) {
      out.push_back(ratio_stage(tab(2, i, 1), ls_.dsbphase.at(size_t(i - 1))));
    }
    return out;
  }
  // The selected components in component order: the count, then entries from column c0 at a
  // stride (a count at the integer missing marker selects every component).
  std::vector<Int> comps(int t, Int i, Int count, Int c0, Int stride) const {
    // With count 2, c0 = 3 and stride 3 the component numbers come from columns 6 and 9. Marking
    // them in a table first puts them in ascending order and removes repeats, whatever order they
    // were given in.
    std::vector<bool> on(size_t(sh_.nc), dms::is_marker(count, ls_.imiss));
    if (dms::not_marker(count, ls_.imiss))
      for (Int m = 1; m <= count; ++m) {
        const Int c = tab(t, i, c0 + stride * m);
        if (c >= 1 && c <= sh_.nc) on[size_t(c - 1)] = true;
      }
    std::vector<Int> out;
    for (Int c = 1; c <= sh_.nc; ++c)
      if (on[size_t(c - 1)]) out.push_back(c);
    return out;
  }

 private:
  const Shape& sh_;
  const Lists& ls_;
};

}  // namespace

// The row of design specification i: the stream blocks of its terms (the phase's composition
// and flow unknowns, then one draw-fraction column per draw kind the block's terms use), feed
// columns, and its own unknown `dsvar` (0 when the target is fixed). The order is the one the
// specification rows' Jacobian writes its values in.
void Rows::design_row(Int i, Int dsvar) {
  const DsRefs d(sh, ls);
  const Int t = ls.dstype.at(size_t(i - 1));
  const auto block = [&](const DsTerm& s, const std::vector<Int>& kinds, bool zero_whole) {
    if (!s.valid || s.p < 1 || s.p > sh.nseg() || !(s.liquid ? L.seg(s.p).f0 : L.seg(s.p).f2)) return;
    const Block& b = B(s.p);
    s.liquid ? run(b.lm, L.nl() + 1) : run(b.vm, L.nv() + 1);
    const Int draw = s.liquid ? b.lsdr : b.vsdr, nd = s.liquid ? L.nld(s.p) : L.nvd(s.p);
    // A draw kind past the stage's draws names no draw: no column.
    std::vector<Int> seen;
    for (Int k : kinds) {
      if (k == 2 || k == 3) {
        // Kind 2 names the first draw column and kind 3 the second, hence draw + k - 2.
        if (k - 1 <= nd && std::find(seen.begin(), seen.end(), k) == seen.end()) seen.push_back(k), col(draw + k - 2);
      } else if (zero_whole && seen.empty() && nd >= 1) {
        seen.push_back(1), col(draw);
      }
    }
  };
  // Feed columns: feed-factor unknowns, then in equation-oriented use the feeds' own unknowns.
  const auto feeds = [&](const std::vector<Int>& comps) {
    const Int nf = d.tab(2, i, 1);
    if (sh.ffvar)
      for (Int m = 1; m <= nf; ++m) {
        const Int f = d.tab(2, i, 3 * m + 1);
        if (f < 1 || f > sh.nin || ls.inff.at(size_t(f - 1)) >= 0) continue;
        const Int hl = ls.inl.at(size_t(f - 1)) != 0 ? ls.inl.at(size_t(f - 1)) : ls.inv.at(size_t(f - 1));
        // The factor is located by the same count as in Rows::feeds(), the earlier factors with
        // the same home, so both must follow the same numbering.
        Int before = 0;
        for (Int g = 1; g < f; ++g) {
          const Int h = ls.inl.at(size_t(g - 1)) != 0 ? ls.inl.at(size_t(g - 1)) : ls.inv.at(size_t(g - 1));
          if (ls.inff.at(size_t(g - 1)) < 0 && h == hl) ++before;
        }
        if (hl >= 1) col(B(hl).ffac + before);
      }
    if (sh.sv)
      for (Int m = 1; m <= nf; ++m) {
        const Int f = d.tab(2, i, 3 * m + 1);
        for (Int c : comps) col(stream_col(0, f, sh.forma ? 5 + c : c));
        if (sh.forma) col(stream_col(0, f, 1));
      }
  };
  row({K::DSEQ, 0, i});
  if (t == 1 || t == 18 || t == 19 || t == 26) {
    const DsTerm s = d.purity(i);
    // Purity passes false, so a phase taken whole gets no draw column here: its composition does
    // not depend on how the flow is divided.
    block(s, {s.k}, false);
  } else if (t == 2 || t == 20 || t == 21 || t == 27 || t == 3 || t == 22 || t == 23 || t == 28) {
    for (const DsTerm& s : d.flows(i)) block(s, {s.k}, true);
    if (t == 2 || t == 20 || t == 21 || t == 27) feeds(d.comps(0, i, d.tab(0, i, 1), 1, 1));
  } else if (t == 4 || t == 24 || t == 25 || t == 29) {
    const std::vector<DsTerm> base = d.bases(i);
    // A base term of the numerator's stream shares its block.
    std::vector<bool> folded(base.size(), false);
    // Each base term can be folded into one numerator block only. A stream found in both then has
    // one run of state columns followed by all its draw columns, and the bases left over get
    // blocks of their own afterwards.
    for (const DsTerm& s : d.numerator(i)) {
      std::vector<Int> kinds{s.k};
      for (size_t m = 0; m < base.size(); ++m)
        if (!folded[m] && base[m].same(s)) folded[m] = true, kinds.push_back(base[m].k);
      block(s, kinds, true);
    }
    for (size_t m = 0; m < base.size(); ++m)
      if (!folded[m]) block(base[m], {base[m].k}, true);
    if (d.base_kind(i) == 3) feeds(d.comps(2, i, d.tab(2, i, 3), 3, 3));
  } else if (t == 5) {
    const Int j = d.stage(i);
    if (j >= 1 && j <= sh.nseg()) col(d.phase(i) == 1 ? kind7(j) : B(j).temp);
  } else {
    // A property specification reads every stage that carries one of its streams, in stage order.
    const Int comb = d.tab(3, i, 15);
    std::vector<Int> js;
    for (int side = 1; side <= (comb != 0 ? 2 : 1); ++side) {
      const int t = side == 1 ? 1 : 2;
      const Int c1 = d.tab(t, i, 1), w = side == 1 ? 2 : 3;
      // Without a stream list the stage is given directly: from the specification on side 1, or as
      // the negated first entry on side 2, where -5 means stage 5.
      if (c1 < 1) {
        js.push_back(side == 1 ? d.stage(i) : -c1);
        continue;
      }
      for (Int m = 1; m <= c1; ++m) {
        const Int j = d.tab(t, i, w * m + 1), kind = d.tab(t, i, w * m + 2);
        if (kind == 1) js.push_back(j);
        else if (kind == 0 || kind == 2) js.push_back(d.Q(j));
      }
    }
    // Several streams may come from one stage, so the stages are sorted and repeats removed; each
    // stage is then written once, in ascending order.
    std::sort(js.begin(), js.end());
    js.erase(std::unique(js.begin(), js.end()), js.end());
    for (Int j : js) {
      if (j < 1 || j > sh.nseg() || !(L.seg(j).f0 || L.seg(j).f2)) continue;
      const Block& b = B(j);
      if (L.seg(j).f0) run(b.lm, L.nl() + 1), col(b.lsdr);
      if (L.seg(j).f2) run(b.vm, L.nv() + 1), col(b.vsdr);
      col(b.temp);
      if (L.seg(j).f4) col(b.vtemp);
      col(b.pres);
    }
  }
  // The specification's own unknown always comes last, and a fixed target passes 0, which adds
  // nothing.
  col(dsvar);
}

// The specification rows of utility l (flow, vapour fraction, temperature, temperature change).
void Rows::utility_rows(Int l) {
  const Int p = sh.ub() + l;
  const Seg& s = L.seg(p);
  const auto w = [&](int k) { return ls.uttab.at(size_t((l - 1) * 6 + k - 1)); };
  // Codes of -1 and 2 both occupy an unknown. The rows below therefore add one for each earlier
  // item with such a code: with w(3) = -1 and w(4) = 2, the fourth item's unknown is v + 1.
  const auto var = [](Int c) { return c == -1 || c == 2; };
  if (!(s.f0 || s.f2)) return;
  // A type 1 utility whose phase does not flow gets no specification rows, just as energy_exists()
  // gives it no energy balance.
  if (ls.uttype.at(size_t(l - 1)) == 1 && ((w(1) == 0 && !s.f0) || (w(1) == 1 && !s.f2))) return;
  const Int v = P.util[size_t(l)];
  if (w(3) > 0) {
    row({K::UTILEQ, 0, l, 3});
    if (s.f0) run(B(p).lm, L.nl() + 1);
    if (s.f2) run(B(p).vm, L.nv() + 1);
    if (w(3) == 2) col(v);
  }
  if (w(4) > 0) {
    row({K::UTILEQ, 0, l, 4});
    if (s.f0) col(B(p).tliq);
    if (s.f2) col(B(p).tvap);
    if (w(4) == 2) col(v + (var(w(3)) ? 1 : 0));
  }
  if (w(5) > 0) {
    row({K::UTILEQ, 0, l, 5}), col(B(p).temp);
    if (w(5) == 2) col(v + (var(w(3)) ? 1 : 0) + (var(w(4)) ? 1 : 0));
  }
  if (w(6) > 0) {
    row({K::UTILEQ, 0, l, 6}), col(B(ls.utstage.at(size_t(l - 1))).temp), col(B(p).temp);
    if (w(6) == 2) col(v + (var(w(3)) ? 1 : 0) + (var(w(4)) ? 1 : 0) + (var(w(5)) ? 1 : 0));
  }
}

void Layout::equations(Sink& out) const {
  Rows rows(*this, out);
  // Positions run in ascending order on a fresh Rows object, so the running columns start from
  // zero in every walk. The column-wide rows come last and close the system.
  for (Int j = 1; j <= sh_.nseg(); ++j) rows.seg(j);
  rows.column();
}

}  // namespace kdx::vt

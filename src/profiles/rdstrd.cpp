// RDSTRD: the column as a network of nodes (stages, then one node per decanter, then one per
// pumparound) with, for every node and phase (liquid, second liquid, vapour), the compressed list
// of where its stream goes (product entry first, then receivers with their fractions; the real
// missing marker where the solution supplies the fraction) and the matching incoming lists.
//
// In:  stage flags (false where a stage's liquid goes to a decanter), the pumparound code table,
//      the stage-to-node map, the side-product basis codes, the outlet stage and phase lists,
//      INTV and REALV (pumparound and decanter input), TPSR_RD3X1, TPSR_RDR3X1, PXDN_RDR3X4,
//      UU_KDXC12, UU_KDXC17, UU_KDXRC1, KDXR_RDLTRB.
// Out: the six compressed structures, the decanter return splits, the per-node logical list,
//      element 1 of the stage-to-node map and words 1 to 4 of KDXR_RDR3X6 (top node, receiver of
//      its liquid, bottom node, receiver of the bottom node's vapour).
// Total draw-offs are marked on the side-product basis codes (10 and more). The product pass may
// have marked them already; only the marks added here are taken off again, so its marks survive.
// Incoming positions are positions in the source's node array (not within its list).
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "engine/uu/words.h"
#include "core/intv_words.h"

namespace kdx {

namespace {

// One outgoing structure being written node by node.
struct Out {
  IVec start, node;
  RVec frac;
  Int pos = 1;  // next free entry
  void open(Int n) { start(n) = pos; }
  void add(Int to, Real f) {
    node(pos) = to;
    frac(pos) = f;
    ++pos;
  }
  void close(Int n) { start(n + 1) = pos; }
  // Entries after the product entry of node n sorted by receiving node (fractions and, when
  // given, the parallel splits follow their keys).
  void sort_receivers(Int n, RVec* split = nullptr, Int split_base = 0) {
    const Int a = start(n) + 1, b = pos - 1;
    for (Int i = a + 1; i <= b; ++i)
      for (Int j = i; j > a && node(j - 1) > node(j); --j) {
        std::swap(node(j - 1), node(j));
        std::swap(frac(j - 1), frac(j));
        if (split) std::swap((*split)(j - 1 - split_base), (*split)(j - split_base));
      }
  }
};

struct In {
  IVec start, src, pos;
};

struct Net {
  Int nstg, ndec, p0, n, npa, rowlen;
  bool three, fw, reversed;
  Real miss;
  Int imiss;
  IVec intv;
  RVec realv;
  IVec flag, pacodes, stagemap;
  // Pumparound input, one word per pumparound.
  Int pa(int rdindx, Int p) const { return intv(KDXR_RDINDX.i(rdindx) + p - 1); }
  Int draw(Int p) const { return pa(35, p); }
  Int phase(Int p) const { return pa(47, p); }
  bool total(Int p) const { return pa(41, p) == 0; }
  Int returned_phase(Int p) const { return pacodes((p - 1) * rowlen + 1); }
  // Return node of a pumparound, mapped through the stage-to-node map for location code 4.
  Int return_node(Int p) const {
    Int r = pa(36, p);
    return pa(66, p) == 4 ? stagemap(r) : r;
  }
  Int vapour_return(Int p) const {
    Int r = return_node(p), vs = pa(104, p);
    Int v = dms::position_given(vs, imiss) ? vs : (pa(66, p) == 1 ? r - 1 : r);
    return v < 1 ? 1 : v;
  }
};

bool marked(const IVec& bas, Int s) { return bas(s) > 9; }

// Liquid (phase codes 0/2) or second-liquid (0/3) list of stage j.
void liquid_list(const Net& c, Out& o, Int j, Int k, bool mark, int other_phase) {
  o.open(j);
  const Int first = o.pos;
  if (j < c.nstg && mark) {
    o.add(0, 1.0);
    o.close(j);
    return;
  }
  o.add(0, c.miss);
  if (!on(c.flag(j))) {
    o.add(k, c.miss);
    o.close(j);
    return;
  }
  for (Int p = 1; p <= c.npa; ++p) {
    if (c.draw(p) != j || (c.phase(p) != 0 && c.phase(p) != other_phase)) continue;
    if (c.total(p)) {
      o.add(c.p0 + p, 1.0);
      o.close(j);
      return;
    }
    o.add(c.p0 + p, c.miss);
  }
  if (j < c.nstg) o.add(j + 1, c.miss);
  else if (c.reversed) o.add(j - 1, c.miss);
  if (o.pos - first >= 3) o.sort_receivers(j);
  o.close(j);
}

void vapour_list(const Net& c, Out& o, Int j, bool mark) {
  o.open(j);
  if (j == c.nstg && KDXR_RDLTRB.on(1)) {
    o.close(j);
    return;
  }
  const Int first = o.pos;
  if (j > 1 && mark) {
    o.add(0, 1.0);
    o.close(j);
    return;
  }
  o.add(0, c.miss);
  for (Int p = 1; p <= c.npa; ++p) {
    if (c.draw(p) != j || c.phase(p) != 1) continue;
    if (c.total(p)) {
      o.add(c.p0 + p, 1.0);
      o.close(j);
      return;
    }
    o.add(c.p0 + p, c.miss);
  }
  if (j > 1) o.add(c.reversed && j == c.nstg ? j - 2 : j - 1, c.miss);
  if (o.pos - first >= 3) o.sort_receivers(j);
  o.close(j);
}

// Liquid or second-liquid list of decanter node d at stage j (decanter k): the product entry,
// then the returns with their normalised splits.
void decanter_list(const Net& c, Out& o, RVec split, Int split_base, Int d, Int j, Real f, Int stages_pos,
                   Int table_pos, Int nret) {
  o.open(d);
  const Int product = o.pos;
  o.add(0, c.miss);
  split(product - split_base) = c.miss;
  const bool fgiven = dms::below_marker(f, c.miss);
  Real s = 0.0;
  for (Int m = 1; m <= nret; ++m) {
    Real r = c.realv(table_pos + (m - 1) * c.nstg + j - 1);
    if (dms::below_marker(r, c.miss)) s += r;
  }
  Real left = 1.0;
  Int nwritten = 0;
  if (s <= 0.0) {
    o.add(j + 1, f);
    split(o.pos - 1 - split_base) = 1.0;
    left -= f;
    nwritten = 1;
  } else {
    for (Int m = 1; m <= nret; ++m) {
      Real r = c.realv(table_pos + (m - 1) * c.nstg + j - 1);
      if (!dms::below_marker(r, c.miss)) continue;
      Real share = fgiven ? r / s * f : c.miss;
      o.add(c.intv(stages_pos + m - 1), share);
      split(o.pos - 1 - split_base) = r / s;
      if (fgiven) left -= share;
      ++nwritten;
    }
  }
  o.frac(product) = fgiven ? left : c.miss;
  if (nwritten >= 2) o.sort_receivers(d, &split, split_base);
  o.close(d);
}

void empty_list(Out& o, Int n) {
  o.open(n);
  o.close(n);
}

void incoming(const Net& c, const Out& o, In& in) {
  in.start(1) = 1;
  in.src(1) = 0;
  in.pos(1) = 0;
  Int at = 1;
  for (Int k = 1; k <= c.n; ++k) {
    in.start(k) = at;
    for (Int s = 1; s <= c.n; ++s)
      for (Int e = o.start(s); e < o.start(s + 1); ++e)
        if (o.node(e) == k) {
          in.src(at) = s;
          in.pos(at) = e;
          ++at;
          break;
        }
  }
  in.start(c.n + 1) = at;
}

// Return node of the last total pumparound drawing one of the phases from stage 1, or 0.
Int last_total_from_top(const Net& c, int other_phase) {
  Int r = 0;
  for (Int p = 1; p <= c.npa; ++p)
    if (c.draw(p) == 1 && c.total(p) && (c.phase(p) == 0 || c.phase(p) == other_phase)) r = c.return_node(p);
  return r;
}

Int pumparound_rule(const Net& c) {
  Int liq = last_total_from_top(c, 2);
  if (liq == 0) return 2;
  if (!c.three) return liq;
  Int liq2 = last_total_from_top(c, 3);
  return liq2 == liq ? liq : 2;
}

bool draws_from(const Net& c, Int stage, int a, int b) {
  for (Int p = 1; p <= c.npa; ++p)
    if (c.draw(p) == stage && (c.phase(p) == a || c.phase(p) == b)) return true;
  return false;
}

// The side-product basis codes of the four phases, one per stage.
struct Marks {
  IVec l, l1, l2, v;
};

// Marks of total draw-offs. A mark added here is 20, so that it comes off again at the end while
// a mark of the product pass (10) stays.
void mark_total_draws(const Net& c, Marks& m, Int nout, const Int* outstage, const Int* outphase) {
  for (Int i = 1; i <= nout; ++i) {
    const Int s = outstage[i - 1], ph = outphase[i - 1];
    if (!dms::position_given(s, c.imiss) || s > c.nstg) continue;
    IVec* bas = ph == 4 ? &m.l : ph == 5 ? &m.v : (c.three && ph == 6) ? &m.l1 : (c.three && ph == 7) ? &m.l2 : nullptr;
    if (bas && bas->data() != nullptr && (*bas)(s) < 10) (*bas)(s) += 20;
  }
}

// Only the marks added here come off.
void unmark_total_draws(const Net& c, Marks& m) {
  for (IVec* bas : {&m.l, &m.l1, &m.l2, &m.v})
    for (Int j = 1; bas->data() != nullptr && j <= c.nstg; ++j)
      if ((*bas)(j) >= 20) (*bas)(j) -= 20;
}

// The top stage's free water in a two-phase column: its product, the pumparounds drawing it, then
// stage 2.
void free_water_list(const Net& c, Out& o2) {
  o2.open(1);
  const Int first = o2.pos;
  o2.add(0, c.miss);
  bool ended = false;
  for (Int p = 1; p <= c.npa && !ended; ++p) {
    if (c.draw(p) != 1 || (c.phase(p) != 0 && c.phase(p) != 3)) continue;
    if (c.total(p)) {
      o2.add(c.p0 + p, 1.0);
      ended = true;
    } else {
      o2.add(c.p0 + p, c.miss);
    }
  }
  if (!ended) {
    o2.add(2, c.miss);
    if (o2.pos - first >= 3) o2.sort_receivers(1);
  }
  o2.close(1);
}

// The outgoing lists of every stage; a stage whose liquid goes to a decanter sends it to the next
// decanter node.
void stage_lists(const Net& c, const Marks& m, Out& ol, Out& o2, Out& ov) {
  Int k = c.nstg;
  for (Int j = 1; j <= c.nstg; ++j) {
    if (!on(c.flag(j))) ++k;
    liquid_list(c, ol, j, k, marked(m.l, j) || (c.three && marked(m.l1, j)), 2);
    if (c.three)
      liquid_list(c, o2, j, k, marked(m.l, j) || marked(m.l2, j), 3);
    else if (c.fw && j == 1)
      free_water_list(c, o2);
    else
      empty_list(o2, j);
    vapour_list(c, ov, j, marked(m.v, j));
  }
}

// The decanter nodes in node order, with their return splits; a decanter of code 2 keeps its
// solids off its liquid's split.
void decanter_lists(const Net& c, Out& ol, Out& o2, Out& ov, RVec split1, RVec split2, IVec nodeflags, Int nret1,
                    Int nret2) {
  const Int base1 = ol.pos - 1, base2 = o2.pos - 1;
  const IVec& intv = c.intv;
  Int d = c.nstg;
  for (Int j = 1; j <= c.nstg && c.ndec > 0; ++j) {
    if (on(c.flag(j))) continue;
    ++d;
    Int kdec = 0;
    for (Int q = 1; q <= c.ndec; ++q)
      if (intv(intv(intv::DEC_STAGES) + q - 1) == j) kdec = q;
    if (kdec == 0) {
      empty_list(ol, d);
      empty_list(o2, d);
      empty_list(ov, d);
      continue;
    }
    if (intv(intv(intv::DEC_CODES) + kdec - 1) == 2) nodeflags(d) = 0;
    decanter_list(c, ol, split1, base1, d, j, c.realv(intv(intv::DEC_L1_SPEC) + kdec - 1), intv(intv::L1_RETURN_STAGES), intv(intv::L1_RFRAC), nret1);
    if (c.three)
      decanter_list(c, o2, split2, base2, d, j, c.realv(intv(intv::DEC_L2_SPEC) + kdec - 1), intv(intv::L2_RETURN_STAGES), intv(intv::L2_RFRAC), nret2);
    else
      empty_list(o2, d);
    empty_list(ov, d);
  }
  for (++d; d <= c.p0; ++d) {
    empty_list(ol, d);
    empty_list(o2, d);
    empty_list(ov, d);
  }
}

// The pumparound nodes: each returns the phases it carries to its return node.
void pumparound_lists(const Net& c, Out& ol, Out& o2, Out& ov) {
  for (Int p = 1; p <= c.npa; ++p) {
    const Int n = c.p0 + p, r = c.return_node(p), code = c.intv(KDXR_RDINDX.i(37) + p - 1);
    const Int h = c.returned_phase(p);
    ol.open(n);
    if (code >= 2 || h == 0 || h == 2) {
      ol.add(0, c.miss);
      ol.add(r, c.miss);
    }
    ol.close(n);
    o2.open(n);
    const bool subcooled_fw = !c.three && p == c.npa && PXDN_RDR3X4.on(rdr3x4::TOP_LOOP) && c.fw;
    if ((c.three && (code >= 2 || h == 0 || h == 3)) || subcooled_fw) {
      o2.add(0, c.miss);
      o2.add(r, c.miss);
    }
    o2.close(n);
    ov.open(n);
    if (code >= 2 || h == 1) {
      ov.add(0, c.miss);
      ov.add(c.vapour_return(p), c.miss);
    }
    ov.close(n);
  }
}

// The top node and the receiver of its liquid (KDXR_RDR3X6 words 1 and 2). Returns the top node.
Int top_nodes(Net& c, Out& ol, Out& o2, bool second) {
  const Int candidate = on(c.flag(1)) ? 1 : c.nstg + 1;
  Int top = candidate, reflux;
  if (!PXDN_RDR3X4.on(rdr3x4::TOP_LOOP)) {
    reflux = candidate == 1 ? pumparound_rule(c) : 2;
  } else if (UU_KDXRC1.i(24) == 0) {
    top = c.n;
    reflux = 2;
  } else {
    reflux = c.n;
    ol.frac(ol.start(candidate) + 1) = c.miss;
    ol.frac(ol.start(c.n) + 1) = 1.0;
    if (second) {
      if (o2.start(candidate + 1) - o2.start(candidate) >= 2) o2.frac(o2.start(candidate) + 1) = c.miss;
      if (o2.start(c.n + 1) - o2.start(c.n) >= 2) o2.frac(o2.start(c.n) + 1) = 1.0;
    }
  }
  KDXR_RDR3X6.i(1) = top;
  KDXR_RDR3X6.i(2) = reflux;
  c.stagemap(1) = top;
  return top;
}

// The fixed product fractions of the end nodes: the whole bottom liquid and top vapour leave where
// no pumparound draws them, and the top's free water leaves by the reflux ratio of the water.
void end_fractions(const Net& c, Out& ol, Out& o2, Out& ov, Int top, Int bottom) {
  if (!draws_from(c, c.nstg, 0, 2) && !c.reversed && ol.start(bottom + 1) > ol.start(bottom))
    ol.frac(ol.start(bottom)) = 1.0;
  if (c.three && !draws_from(c, c.nstg, 0, 3) && !c.reversed && o2.start(bottom + 1) > o2.start(bottom))
    o2.frac(o2.start(bottom)) = 1.0;
  if (!draws_from(c, 1, 1, 1) && ov.start(2) > ov.start(1)) ov.frac(ov.start(1)) = 1.0;
  if (!c.three && c.fw) {
    const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
    if (std::abs(KDXR_KDXRC4.r(kdxrc4::RDV) - 1.0) > floor && std::abs(KDXR_RDRBAS.r(9) - 1.0) > floor &&
        std::abs(KDXR_RDRBAS.r(10) - 1.0) > floor && o2.start(top + 1) > o2.start(top))
      o2.frac(o2.start(top)) = 1.0 / (1.0 + UU_KDXC11.r(7));
  }
}

// The bottom node and the receiver of its vapour (KDXR_RDR3X6 words 3 and 4).
void bottom_nodes(const Net& c, Int bottom) {
  const Int bcode = UU_KDXC17.i(kdxc17::BOTTOM);
  KDXR_RDR3X6.i(3) = (bcode == 2 || bcode == 5) ? (PXDN_RDR3X4.on(rdr3x4::TOP_LOOP) ? c.n - 1 : c.n) : bottom;
  Int below = UU_KDXRC1.i(uurc1::NSTGM1);
  if (c.reversed) {
    below = c.nstg - 2;
  } else if (bottom == c.nstg) {
    for (Int p = 1; p <= c.npa; ++p)
      if (c.draw(p) == c.nstg && c.phase(p) == 1 && c.total(p)) {
        below = c.vapour_return(p);
        break;
      }
  }
  KDXR_RDR3X6.i(4) = below;
}

}  // namespace

void RDSTRD(Int* inl_start, Int* inl_src, Int* inl_pos, Int* in2_start, Int* in2_src, Int* in2_pos,
            Int* inv_start, Int* inv_src, Int* inv_pos, Int* outl_start, Int* outl_node, Real* outl_frac,
            Int* out2_start, Int* out2_node, Real* out2_frac, Int* outv_start, Int* outv_node, Real* outv_frac,
            Real* dsplit1, Real* dsplit2, const Int* stageflag, Int* nodeout, Int* basl, Int* bas1, Int* bas2,
            Int* basv, const Int* pacodes, Int* stagemap, IVec intv, RVec realv, Int*, const Int& nout,
            const Int* outstage, const Int* outphase) {
  Net c;
  c.nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  c.ndec = TPSR_RD3X1.i(rd3x1::NDEC);
  c.p0 = TPSR_RD3X1.i(rd3x1::NSTGD);
  c.n = TPSR_RD3X1.i(rd3x1::NENTRY);
  c.npa = TPSR_RDR3X1.i(rdr3x1::NPA);
  c.rowlen = TPSR_RDR3X1.i(rdr3x1::PAWORDS);
  c.three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  c.fw = UU_KDXC12.on(uufw::FWON);
  c.reversed = UU_KDXC17.i(kdxc17::BOTTOM) == 3 || UU_KDXC17.i(kdxc17::BOTTOM) == 6;
  c.miss = DMS_RGLOB.r(dmsw::RMISS);
  c.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  c.intv = intv;
  c.realv = realv;
  c.flag = IVec(const_cast<Int*>(stageflag), c.nstg);
  c.pacodes = IVec(const_cast<Int*>(pacodes), c.npa > 0 && pacodes != nullptr ? c.npa * c.rowlen : 0);
  c.stagemap = IVec(stagemap, c.n);
  Marks m{IVec(basl, c.nstg), IVec(bas1, c.nstg), IVec(bas2, c.nstg), IVec(basv, c.nstg)};

  Int nret1 = c.ndec > 0 ? intv(intv::L1_RETURN_COUNT) : 0, nret2 = c.ndec > 0 && c.three ? intv(intv::L2_RETURN_COUNT) : 0;
  if (nret1 < 0 || dms::is_marker(nret1, c.imiss)) nret1 = 0;
  if (nret2 < 0 || dms::is_marker(nret2, c.imiss)) nret2 = 0;
  mark_total_draws(c, m, nout, outstage, outphase);

  // Capacity of the node arrays: a stage lists its product, its pumparounds and a neighbour; a
  // decanter its product and returns; a pumparound its product and return.
  const Int cap = c.n * (c.npa + 3) + c.ndec * (nret1 + nret2 + 2) + 1;
  Out ol{IVec(outl_start, c.n + 1), IVec(outl_node, cap), RVec(outl_frac, cap)};
  Out o2{IVec(out2_start, c.n + 1), IVec(out2_node, cap), RVec(out2_frac, cap)};
  Out ov{IVec(outv_start, c.n + 1), IVec(outv_node, cap), RVec(outv_frac, cap)};
  ol.start(1) = o2.start(1) = ov.start(1) = 1;
  const bool second = c.three || c.fw;
  stage_lists(c, m, ol, o2, ov);

  // Per-node logical list: a node's solids follow its liquid's split fractions (a decanter of
  // code 2 excepted), in a two-phase column too: there the crystals a stage forms would otherwise
  // leave it with nothing to take them on to the stage below.
  IVec nodeflags(nodeout, c.n);
  for (Int n = 1; n <= c.n; ++n) nodeflags(n) = -1;
  decanter_lists(c, ol, o2, ov, RVec(dsplit1, c.ndec * (nret1 + 2) + 1), RVec(dsplit2, c.ndec * (nret2 + 2) + 1),
                 nodeflags, nret1, nret2);
  pumparound_lists(c, ol, o2, ov);

  // Incoming lists.
  In il{IVec(inl_start, c.n + 1), IVec(inl_src, cap), IVec(inl_pos, cap)};
  In iv{IVec(inv_start, c.n + 1), IVec(inv_src, cap), IVec(inv_pos, cap)};
  incoming(c, ol, il);
  incoming(c, ov, iv);
  if (second) {
    In i2{IVec(in2_start, c.n + 1), IVec(in2_src, cap), IVec(in2_pos, cap)};
    incoming(c, o2, i2);
  }
  unmark_total_draws(c, m);

  const Int top = top_nodes(c, ol, o2, second);
  const Int bottom = on(c.flag(c.nstg)) ? c.nstg : c.p0;
  end_fractions(c, ol, o2, ov, top, bottom);
  bottom_nodes(c, bottom);
}

}  // namespace kdx

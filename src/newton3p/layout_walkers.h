// The walkers the layout's row files share: the emitter of rows and entries and the two row
// walkers (an item's rows; the rows after the items). Private to src/newton3p's layout files.
#pragma once
#include <vector>

#include "src/newton3p/layout.h"
#include "src/newton3p/layout_tables.h"

namespace kdx::rd3::walk {

// Emits rows and entries into a sink; entries only when the sink wants them.
struct Emit {
  Sink& out;
  bool on;
  explicit Emit(Sink& s) : out(s), on(s.wants_entries()) {}
  void row(const Item& e) { out.eqn(e); }
  void operator()(Int col) { if (on) out.entry(col); }
  void run(Int from, Int n) { for (Int k = 1; k <= n && on; ++k) out.entry(from + k); }
};

// What both row walkers read and write through: the layout, its shape, lists and positions, and
// the emitter.
struct RowWalker {
  RowWalker(const Layout& lay, Emit& e) : L(lay), sh(lay.shape()), ls(lay.lists()), p(lay.positions()), E(e) {}
  const Layout& L;
  const Shape& sh;
  const Lists& ls;
  const Positions& p;
  Emit& E;
};

// The rows of one item, with the item's reaction description.
class ItemRows : RowWalker {
 public:
  ItemRows(const Layout& lay, Emit& e, Int j) : RowWalker(lay, e), j(j) {
    if (const Int r = j <= ls.rxset.size() ? ls.rxset(j) : 0; r > 0) {
      for (int w = 1; w <= 7; ++w) A[w] = ls.rxa(7 * (r - 1) + w), B[w] = ls.rxb(7 * (r - 1) + w);
      const Int rk = A[3] + A[4] + A[5] + A[6];
      const bool user = L.user_set(r);
      cpl = user ? rk > 0 : (A[4] != 0 || A[5] != 0 || A[6] != 0);
      cpv = user ? rk > 0 : A[3] != 0;
      RK = rk;
    }
    rmix = sh.ipk;
  }
  void run();

 private:
  Int j;
  Int A[8] = {}, B[8] = {}, RK = 0, rmix = 0;
  bool cpl = false, cpv = false;

  bool special(Int i) const { return sh.special && i == sh.s3; }
  bool participant(Int k) const {
    for (Int q = 0; q < A[7]; ++q)
      if (ls.rxpart(B[7] + q) == k) return true;
    return false;
  }
  Int lsd1(Int s, Int g) const { return L.D1(s) + g - ls.dp1(s); }
  Int lsd2(Int s, Int g) const { return L.D2(s) + g - ls.dp2(s); }
  Int vsdr(Int s, Int g) const { return L.DV(s) + g - ls.dpv(s); }
  void word1_pressure();
  void pv_pressure();
  void column_pressure(bool item_tests);
  bool receives_solids() const;
  void cmbal();
  void tmbal();
  void phseq();
  void vle(bool liquid2);
  void lle();
  void tempv();
  void reactions();  // with salts(): the rows RD3EQR evaluates
  void salts();
  void energy();
  void rdv();
  void products_and_draws();
  void efficiency(Int i, bool liquid2);
  // The feeds whose vapour enters this item in the stream-variable form (none where the item takes
  // no feeds).
  std::vector<Int> vapour_feeds() const;
  void murphree_feeds(Int i);
  void feed_entries(Int i);
};

// Specification rows after the items.
class SpecRows : RowWalker {
 public:
  SpecRows(const Layout& lay, Emit& e) : RowWalker(lay, e) {}
  void run();

 private:
  Int lsd1(Int s, Int r) const { return L.D1(s) + r - 1; }
  Int lsd2(Int s, Int r) const { return L.D2(s) + r - 1; }
  Int vsdr(Int s, Int r) const { return L.DV(s) + r - 1; }
  struct Sel {
    bool l1 = false, l2 = false, v = false;
  };
  void column_spec_entries(int r);
  void column_specs();
  void decanters();
  void pumparounds();
  void design();
  void design_entries(Int a, Int t);
  void recovery_entries(Int a);
  void flow_entries(Int a);
  void ratio_entries(Int a);
  void ratio_base_entries(Int a, Int q, Int ph, Sel s);
  void named_feed_streams(Int a, const IVec& comps, Int at, Int stride);
  static Sel beyond(Int q2, Sel s2, Int q, Sel s);
  void temperature_entries(Int a);
  void property_entries(Int a);
  bool property_locates(Int a, Int i, Int& count) const;
  void fraction_entries(Int a);
  bool draws_crystals(Int a, Int i) const;
  Int m(const IVec& v, Int a, Int k) const;
  Sel sel(Int q, Int ph) const;
  void runs(Int q, Sel s);
  void draws(Int q, Sel s, Int r);
  Int fw_phase(Int ph, Int ref) const;
  Int item_of(Int ref, Int ph) const;
  Int end_rank(Int q, Int ph) const;
  void stream_cols(Int s, Int comp);
  void stream_flow(Int s);
  void vary();
  void stream_groups();  // the rows RD3HYD evaluates
  void outlet(Int o);
  void duty(Int j);
  void pressure_cols(Int j);
  void pair_pressure_cols(Int a, Int b);
  void flash_entries(Int f, Int k, Int g);
  bool hydraulics_built(Int s);
  void vapour_part_entries(Int f, Int i);
  std::vector<Int> vapour_parts(Int s) const;
  void hydraulic_component_entries(Int s, Int k);
  void hydraulic_vapour_entries(Int s, Int q);
  void hydraulic_liquid_entries(Int s, Int q);
  void hydraulic_result_entries(Int s, bool holdup, Int own);
};

}  // namespace kdx::rd3::walk

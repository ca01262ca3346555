// The rate-based column as the dispatcher finds it on every call: counts and switches from the
// shared records, the walk's lists from the block's vectors and work areas, and the column state
// that packing and unpacking move, over the rate-based profiles the offset records locate.
#pragma once
#include <map>
#include <memory>
#include <tuple>

#include "src/ratebased/structure/structure.h"

namespace kdx::vt {

// The block's four areas: INTV, REALV and the integer and real work areas.
struct Areas {
  Int* intv = nullptr;
  Real* realv = nullptr;
  Int* iwork = nullptr;
  Real* rwork = nullptr;
};

// The walk's lists of the column the records describe.
Lists gather(const Shape& sh, const Areas& a);

// The column state over the block's profiles: bulk, interface and film quantities of every
// position by their VT_VTIDX1 words, stage pressures and vapour fractions by KDXR_RDINDX, draw
// fractions and feed factors in the work areas; reaction extents, film points and potentials in
// the data-store lists of VT_VTIDX1 words 59-64, by their running counters; pressures, pressure
// drops, side-draw flows, duties and section factors where the column keeps them; the column
// specifications and the condenser temperature in the records the rows read them from, utility
// specifications in the utility table, design-specification targets in REALV. Quantities the
// state does not keep answer false, so the request fails by name instead of packing a made-up
// value.
class ColumnValues : public Values {
 public:
  ColumnValues(const Layout& lay, const Areas& a);
  bool get(const Item& it, Real& v) const override;
  bool set(const Item& it, Real v) override;
  // A column specification starts from the value that closes its row at the column's flows, or
  // the value the input gives it in its basis; the condenser temperature from the given one.
  bool start(const Item& it, Real& v) override;
  // Where the state keeps item it (null: not kept), so a reader of the profiles can tell which
  // unknown a value it reads belongs to.
  const Real* address(const Item& it) const { return at(it); }

 private:
  Real* at(const Item& it) const;
  Real* store(int w, Int k) const;
  const HoldupUnknown* holdup(const Item& it) const;
  const Layout& lay_;
  Areas a_;
  Int nc_;
  // Running counters of the data-store lists: the entry of each extent, film point and
  // potential unknown, in walk order.
  std::map<std::tuple<int, Int, Int, Int>, Int> entry_;
};

// The KDXR_RDREAC word that locates a hold-up unknown's per-stage array (21 and 22 the vapour's
// hold-up and residence time, 24 and 25 the liquid's).
int holdup_word(const HoldupUnknown& u);

// The block's streams as unknowns (streams.cpp): where a stream unknown lives (null: it is made
// of others, or the form is not kept), its value and its setting (an inlet's composition and
// flow follow from its component flows, set first).
Real* stream_address(const Layout& lay, const Areas& a, const Item& it);
bool stream_get(const Layout& lay, const Areas& a, const Item& it, Real& v);
bool stream_set(const Layout& lay, const Areas& a, const Item& it, Real v);
// Where a flashed feed's unknown lives; the feeds the system flashes made ready for packing.
Real* flash_address(const Layout& lay, const Areas& a, const Item& it);
void flash_feeds(const Layout& lay, const Areas& a);
// The outlet streams and outlet heat duties from the stage profiles, before they are packed;
// returns the largest outlet flow.
Real outlet_states(const Layout& lay, const Areas& a);
// The feeds' split into the parts entering their stages, from the inlet unknowns just unpacked
// (when the inlets are unknowns and the system does not flash them itself).
void inlet_split(const Layout& lay, const Areas& a);

// One gathering: what the walking requests of one dispatcher call serve.
struct Gathered {
  Shape sh;
  Lists ls;
  std::unique_ptr<Layout> lay;
  std::unique_ptr<ColumnValues> values;
  Scales scales;
  explicit Gathered(const Areas& a);
};

}  // namespace kdx::vt

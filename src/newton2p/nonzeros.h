// Structural nonzeros of the equation blocks of the two-phase Newton system: for each block the
// number of (row, unknown) pairs the rows depend on, counted the way the pattern and Jacobian
// services emit them. The layout walk hands each block's figure to its actions.
#pragma once
#include <vector>

#include "src/newton2p/layout.h"

namespace kdx::cmb {

class Nonzeros {
 public:
  // Stage j's reaction, salt, hold-up and feed data (j = 0 for the column-level blocks).
  Nonzeros(const Shape& sh, const Lists& ls, Int j);

  Int component_balances() const;
  Int total_balances() const;
  Int phase_equilibria() const;  // the phase rows and the vapour-temperature row
  Int reaction_rows() const;
  Int salt_rows() const;
  Int energy_balance(Int duty) const;
  Int top_ratio() const;
  Int side_draw(Int flag, bool liquid) const;
  Int free_water() const;
  Int column_spec(int status_word) const;  // one row of the group
  Int design_spec(Int k) const;
  Int product(Int p) const;
  Int heat_stream(Int s) const;
  Int pressure_relations(Int rows) const;
  Int subcooling_duty() const;
  Int feed_pressure_terms(Int f, bool under_pv1) const;
  Int feed_flash(Int f) const;
  Int hydraulics(Int s) const;

  Int nreq = 0, nrsalt = 0, nrkv = 0, nrkl = 0, nscomp = 0, nrx = 0, nrkin = 0;
  Int first_reaction = 0, irx0 = 0, irs0 = 0, isc0 = 0;
  bool rxv = false, rxl = false;
  Int ihv = 0, ihl = 0, nsneg = 0, nspos = 0;
  std::vector<Int> keys;  // the distinct column components the conversions are keyed on

 private:
  bool feed_of(Int k) const;
  bool open_part(Int k, Int c) const;
  bool coupled() const;
  bool excluded(Int s) const;
  Int pterm(Int n) const;  // pressure terms of a row family of n rows
  Int phase_term(Int p, Int s, Int liq) const;
  const Shape& sh_;
  const Lists& ls_;
  Int j_;
};

}  // namespace kdx::cmb

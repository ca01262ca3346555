// Names of the unknowns and equations of the three-phase Newton system (one per Item of the
// layout walk).
#pragma once
#include <string>

#include "src/newton3p/layout.h"

namespace kdx::rd3 {

// Builds each name on request from borrowed references to the layout, its shape and its lists, so
// all three must outlive the object.
class Namer {
 public:
  explicit Namer(const Layout& lay);
  // Two items must not share a name: RD3NAM reports coinciding names with status 1.
  std::string var(const Item& it) const;
  std::string eqn(const Item& it) const;
  std::string label(Int j) const;

 private:
  static std::string ident(const Word* ids, Int k);
  // ident is static and sees no members, so the id list is handed to it here.
  std::string comp(Int k) const { return ident(ls.compids, k); }
  std::string pa_label(Int rec) const;
  std::string stream_var(const std::string& s, Int slot) const;
  Int flash_comp(Int f, Int k) const;
  std::string hy(const char* scope_tok, const Item& it) const;
  std::string spec_basis(int row, Int i) const;
  std::string eff_name(const Item& it, bool second) const;
  // References initialise in declaration order, L before sh and ls, and rule out assignment.
  const Layout& L;
  const Shape& sh;
  const Lists& ls;
  // Only the constructor can replace these defaults, as the other non-static methods are const.
  std::string id, scope = "BLK", escope = "BLKEQN", flow = "MOLE_FL", enth = "MOLE_ENTH", eff = "EFF";
  std::string clq = "CLIQ", tlq = "TLIQ", lsd = "LSDR", tlqbal = "TLIQBAL", liqsdf = "LIQ_SDFLOW",
              lsdrbl = "LQSDRBL", veqbl = "PHSEQBL", sdsum = "LSDRSUM", sdspc = "LSDRSPC";
};

}  // namespace kdx::rd3

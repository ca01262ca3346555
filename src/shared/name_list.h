// The name lists of the equation-oriented Newton systems: one name a slot of 8 words (64 packed
// characters), in the order of the layout walk.
#pragma once
#include <string>

#include "core/types.h"

namespace kdx {

// Name n (1-based) of a list: blanks closed up, the first 64 characters kept.
void store_name(Word* list, Int n, const std::string& text);
std::string name_text(const Word* list, Int k);
// The first name that occurs twice among the first n of a list (empty: all unique).
std::string first_duplicate(const Word* list, Int n);

// Words the names of all three systems are made of.
namespace name_tokens {
std::string num(Int v);                 // a number without padding
const char* basis(Int code);            // a flow basis: 1 MASS, 2 STDV, any other MOLE
const char* ds_kind(Int type);          // a design specification's kind (RECV, FLOW, FRAT, TEMP, PROP, else COMP)
}  // namespace name_tokens

// Names the unknowns and the rows of a layout walk while the lists have room; nv and ne count
// every name offered, so a caller can hold them against the dimensions. A null list is counted,
// not written.
template <class SinkT, class ItemT, class NamerT>
class NameWriter : public SinkT {
 public:
  NameWriter(const NamerT& namer, Word* varnames, Int nvar, Word* eqnnames, Int neqn)
      : namer_(namer), varnames_(varnames), eqnnames_(eqnnames), nvar_(nvar), neqn_(neqn) {}
  Int nv = 0, ne = 0;
  void var(const ItemT& it) override {
    if (++nv <= nvar_ && varnames_) store_name(varnames_, nv, namer_.var(it));
  }
  void eqn(const ItemT& it) override {
    if (++ne <= neqn_ && eqnnames_) store_name(eqnnames_, ne, namer_.eqn(it));
  }

 private:
  const NamerT& namer_;
  Word *varnames_, *eqnnames_;
  Int nvar_, neqn_;
};

// The two checks on finished name lists; each, when it fails, sets status 1 and says so under
// `routine` at the block's message level. The counts nv, ne that `name_routine` wrote against
// the dimensions nvar, neqn of `dim_routine`: "<product> dimensions mismatch".
bool names_match_dimensions(const char* routine, const char* product, const char* dim_routine,
                            const char* name_routine, Int nvar, Int neqn, Int nv, Int ne, Int& status);
// No name twice in either list (the host takes names as identifiers).
bool names_unique(const char* routine, const Word* varnames, Int nvar, const Word* eqnnames, Int neqn, Int& status);

}  // namespace kdx

// Reaction paragraph records in the data store (layout in rxn.h).
#include "engine/rxn/rxn.h"

#include <algorithm>
#include <iterator>

#include "core/text.h"
#include "engine/dms/dms.h"

namespace kdx::rxn {

// Maps input keywords and model names to stored codes and writes a reaction paragraph as one
// contiguous data-store record. The position functions compute where each section starts from
// counts held in the record itself, so the writer has to fill the header and the counts before it
// asks for a section's position. Sections follow one another without gaps, and a change to one
// section's size must be made in the length sum and in the position templates alike.
const std::vector<const char*>& basis_names() {
  static const std::vector<const char*> n = {"GAMMA-MOLE", "GAMMA-MOLAL", "MOLE-FRAC", "MOLAL",
                                             "MOLARITY",   "MASS-FRAC",   "GAMMA",     "ACT",
                                             "MASS-CONC",  "P",           "FUGACITY",  "MOLE-CONC"};
  return n;
}

// The set-up reads a stored 7 or 8 of an equilibrium reaction as a fugacity and turns 11 into the
// mass concentration (6), so a keyword is stored as the code whose law it names: MASS-CONC as 11,
// MOLE-CONC (kmol/m3) as the molarity's 4. No keyword stores 8.
Int basis_code(Int keyword) {
  // Position 8 is stored as 11 and position 11 as 4; a position outside the table is returned
  // unchanged.
  static const Int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 11, 9, 10, 4};
  return keyword >= 0 && keyword < Int(std::size(codes)) ? codes[keyword] : keyword;
}

// REAC-DIST: one block of coefficients; GENERAL: a block for each of the two liquid phases. The
// rate models of the reactor blocks are held but not taken by a column.
const std::vector<const char*>& model_names() {
  static const std::vector<const char*> n = {"REAC-DIST", "GENERAL", "POWERLAW", "LHHW", "USER"};
  return n;
}

// Models count from 1, so 2 (GENERAL) gives kind 100; a number outside 1 to 5 gives 0.
Int model_kind(Int model) {
  static const Int kinds[] = {1, 100, 2, 3, 4};
  return model >= 1 && model <= 5 ? kinds[model - 1] : 0;
}

namespace {
Int blocks_of(Int kind) { return kind == 100 ? 2 : 1; }
}  // namespace

// These overloads apply the header's templates to the engine's own data store, so both share one
// layout.
Int count_block(Int b) { return count_block(dms::plex, b); }
Int reaction_word(Int b, Int r) { return reaction_word(dms::plex, b, r); }
Int salt_word(Int b, Int s) { return salt_word(dms::plex, b, s); }
Int salt_coef_word(Int b, Int s) { return salt_coef_word(dms::plex, b, s); }
Int kinetic_word(Int b, Int i) { return kinetic_word(dms::plex, b, i); }
Int exponent_word(Int b, Int i) { return exponent_word(dms::plex, b, i); }

Int store(const Paragraph& p, Int ncomp) {
  const Int nb = blocks_of(p.kind);
  const Int nr = static_cast<Int>(p.reactions.size());
  const Int ns = static_cast<Int>(p.salts.size() + p.dissociations.size());
  const Int c1 = static_cast<Int>(p.rates.size());
  const Int nk = std::max(c1, p.exponents);
  const Int ne = static_cast<Int>(p.powers.size());
  // The last term holds four lists of one word per reaction: the identifiers and the three class
  // lists. Two one-block reactions over three components, with nothing else, take 100 + 2 x 11 + 8
  // = 130 words.
  const Int len = kReactions + nr * (kReactionWords + nb * ncomp) + ns * (kSaltLawWords + ncomp) + nk * kKineticWords +
                  ne * kExponentWords + 4 * nr;
  Int handle = 0, b = 0;
  if (DMS_ALLOCI(&len, &handle, &b) != 0) return 0;
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  auto I = [](Int k) -> Int& { return dms::plex(k).i; };
  auto R = [](Int k) -> Real& { return dms::plex(k).r; };
  // The component count, count-block offset, kind and phase blocks set here are what the position
  // functions read, so they precede any call to those.
  I(b) = b;
  I(b + 3) = ncomp;
  I(b + 4) = kNameBlock;
  I(b + 6) = kCountBlock;
  I(b + kKind) = p.kind;
  I(b + kDefaultKbasis) = basis_code(p.kbasis);
  I(b + kDefaultCbasis) = basis_code(p.cbasis);
  I(b + kPhaseBlocks) = nb;
  const auto put8 = [](Int at, const std::string& text) {
    // Eight blanks are appended so that both four-character pieces exist even for empty text;
    // characters past the eighth are cut.
    const std::string t = text + "        ";
    dms::plex(at) = pack4(t.substr(0, 4));
    dms::plex(at + 1) = pack4(t.substr(4, 4));
  };
  put8(b + kNameBlock + kIdName, p.id);
  put8(b + kNameBlock + kModelName, p.model);
  if (!p.user_kinetics.empty()) {
    put8(b + kNameBlock + kUserKinetics, p.user_kinetics);
  } else {
    I(b + kNameBlock + kUserKinetics) = DMS_GLOBAL.i(9);
    I(b + kNameBlock + kUserKinetics + 1) = DMS_GLOBAL.i(10);
  }
  const Int h = count_block(b);
  // The salt, kinetic and exponent positions depend on these counts, so they are stored before any
  // entry is placed.
  I(h + kNreac) = nr;
  I(h + kNsalt) = static_cast<Int>(p.salts.size());
  I(h + kNdiss) = static_cast<Int>(p.dissociations.size());
  I(h + kNrate) = c1;
  I(h + kNexp) = p.exponents;
  I(h + kNexpEntries) = ne;
  for (Int r = 1; r <= nr; ++r) {
    const Reaction& x = p.reactions[static_cast<size_t>(r - 1)];
    const Int w = reaction_word(b, r);
    I(w) = x.type > 0 ? x.type : miss;
    I(w + 1) = x.phase;
    // The paragraph keeps the keyword position plus one, leaving 0 for not given: a basis of 9 is
    // position 8, stored as 11.
    I(w + 2) = x.basis > 0 ? basis_code(x.basis - 1) : miss;
    I(w + 3) = x.k_given ? 1 : 0;
    for (Int k = 0; k < 4; ++k) R(w + 4 + k) = x.k_given ? x.k[static_cast<size_t>(k)] : rmiss;
    // Coefficients beyond the end of a short vector are written as zero.
    for (Int c = 0; c < nb * ncomp; ++c)
      R(w + kReactionWords + c) = c < static_cast<Int>(x.coef.size()) ? x.coef[static_cast<size_t>(c)] : 0.0;
  }
  Int s = 0;
  // One running number covers both lists, so with two salts the first dissociation is entry 3.
  for (const auto* list : {&p.salts, &p.dissociations})
    for (const Salt& x : *list) {
      const Int w = salt_word(b, ++s), cw = salt_coef_word(b, s);
      for (Int k = 0; k < kSaltLawWords; ++k) R(w + k) = x.lnk[static_cast<size_t>(k)];
      for (Int c = 0; c < ncomp; ++c)
        R(cw + c) = c < static_cast<Int>(x.coef.size()) ? x.coef[static_cast<size_t>(c)] : 0.0;
    }
  // Entries past the given rate constants are still written, with missing markers, because the
  // exponent section starts after the larger of the two counts.
  for (Int i = 1; i <= nk; ++i) {
    const Int w = kinetic_word(b, i);
    const Kinetic* x = i <= c1 ? &p.rates[static_cast<size_t>(i - 1)] : nullptr;
    I(w) = x ? x->reaction : miss;
    R(w + 1) = x && x->pre_exp_given ? x->pre_exp : rmiss;
    R(w + 2) = x && x->energy_given ? x->energy : rmiss;
  }
  for (Int i = 1; i <= ne; ++i) {
    const Int w = exponent_word(b, i);
    const Exponent& x = p.powers[static_cast<size_t>(i - 1)];
    I(w) = x.reaction;
    I(w + 1) = x.comp;
    R(w + 2) = x.value;
  }
  // Identifiers and the class table after the kinetic and exponent entries.
  const Int q = exponent_word(b, ne + 1);
  // The identifier offset is added to h directly, while the class offsets carry one more because
  // their readers subtract one. With two reactions the class identifiers start at q + 2, stored as
  // q + 2 - h + 1.
  I(h + kIdents) = q - h;
  I(h + kClassIds) = q + nr - h + 1;
  I(h + kClassTypes) = q + 2 * nr - h + 1;
  I(h + kClassPhases) = q + 3 * nr - h + 1;
  I(h + kClassCount) = nr;
  for (Int r = 1; r <= nr; ++r) {
    const Int w = reaction_word(b, r);
    I(q + r - 1) = r;
    I(q + nr + r - 1) = r;
    // Types and phases are copied from the reaction words, so a later change to a reaction's type
    // or phase must be made in both places.
    I(q + 2 * nr + r - 1) = I(w);
    I(q + 3 * nr + r - 1) = I(w + 1);
  }
  return handle;
}

}  // namespace kdx::rxn

#include "engine/du/column.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/rt/rt.h"
#include "engine/rxn/rxn.h"
#include "engine/streams/shs.h"
#include "core/format.h"
#include "core/text.h"

using kdx::Int;
using kdx::Real;

namespace {

// The solids the column's reaction blocks can precipitate: the solid (the component marked
// non-molecular at DMS_IPOFF1 word 1452) of every salt or dissociation over a solid whose other
// components are all on the column list, once each, in the order the blocks name them. A salt over ions the column does
// not carry cannot form on its stages.
std::vector<Int> column_solids(const std::vector<Int>& blocks, const std::vector<Int>& list) {
  std::vector<Int> solids;
  const Int mark = DMS_IPOFF1.i(kdx::dmsw::NONMOLECULAR);
  if (mark <= 0) return solids;
  auto on_list = [&](Int c) { return std::find(list.begin(), list.end(), c) != list.end(); };
  for (Int b : blocks) {
    const Int rc = kdx::dms::plex(b + 3).i;
    auto at = [](Int w) -> kdx::Word& { return kdx::dms::plex(w); };
    for (const Int m : kdx::rxn::salt_entries(at, b, mark, DMS_RGLOB.r(kdx::dmsw::FLOOR))) {
      const Int w = kdx::rxn::salt_coef_word(b, m);
      Int solid = 0;
      bool others = true, any = false;
      for (Int c = 1; c <= rc && c <= DMS_NCOMP.i(kdx::dmsw::NCOMP); ++c) {
        if (std::fabs(kdx::dms::plex(w + c - 1).r) <= DMS_RGLOB.r(kdx::dmsw::FLOOR)) continue;
        if (kdx::dms::plex(mark + c).r == 1.0) {
          solid = c;
        } else {
          any = true;
          others = others && on_list(c);
        }
      }
      if (solid > 0 && any && others && !on_list(solid) && std::find(solids.begin(), solids.end(), solid) == solids.end())
        solids.push_back(solid);
    }
  }
  return solids;
}

// The true-species chemistry the block's property options name (words 3 and 4 of the first
// record of the property-section table at INTV 406, which the input check copies from the
// options), when the column takes its salts: no reaction paragraphs (their sets would take the
// stages' place) and flash option 1 (option 2 ignores the salts). 0 for none.
Int option_chemistry(const Int* intv, Int flashopt) {
  const Int miss = DMS_GLOBAL.i(kdx::dmsw::IMISS), entries = intv[367 - 1], at = intv[406 - 1];
  if (flashopt == 2 || (entries != 0 && entries != miss) || at == miss || at < 1) return 0;
  const Int chem = intv[at + 2 - 1], approach = intv[at + 3 - 1];
  return chem != 0 && chem != miss && approach != 0 && approach != miss ? chem : 0;
}

}  // namespace

extern "C" {

void DU_CCPKRF2(const Int* nmati, const Int* inlets, Int* intv, const Int* listpos, const Int* flashopt, Int* ncol,
                Int* nctot, Int* nsolid, Int* w5, Int* const*) {
  Int ncomp = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  // Components the column's reaction blocks use or make belong to the column as well.
  std::vector<bool> reacting(static_cast<size_t>(ncomp) + 1, false);
  std::vector<Int> blocks;
  const Int entries = intv[367 - 1], miss = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  for (Int k = 1; entries != miss && k <= entries; ++k) {
    Int id = intv[intv[366 - 1] + k - 2];
    const Int b = id > 0 ? DMS_LOCATI(&id) : 0;
    if (b <= 0) continue;
    blocks.push_back(b);
    const Int nr = kdx::dms::plex(kdx::rxn::count_block(b) + kdx::rxn::kNreac).i;
    const Int rc = kdx::dms::plex(b + 3).i, nb = kdx::dms::plex(b + kdx::rxn::kPhaseBlocks).i;
    for (Int r = 1; r <= nr; ++r)
      for (Int q = 0; q < nb * rc; ++q) {
        const Int c = q % rc + 1;
        if (c <= ncomp && std::fabs(kdx::dms::plex(kdx::rxn::reaction_word(b, r) + kdx::rxn::kReactionWords + q).r) >
                              DMS_RGLOB.r(kdx::dmsw::FLOOR))
          reacting[static_cast<size_t>(c)] = true;
      }
  }
  // A chemistry of the property options: its species belong to the column, and the feeds bring
  // its salts dissolved (the set-up dissolves them before the feed flashes).
  Int chem = option_chemistry(intv, *flashopt), a2 = 0, a3 = 0, nreac = 0, scomp = 0, scoef = 0, nsalt = 0, stoic = 0;
  if (chem != 0) {
    FLSH_CHMINF(&chem, &a2, &a3, &nreac, &scomp, &scoef, &nsalt);
    FLSH_CHMINF_KSTOIC(&chem, &stoic);
  }
  const Real floor = DMS_RGLOB.r(kdx::dmsw::FLOOR);
  for (Int r = 0; stoic > 0 && r < nreac; ++r)
    for (Int c = 1; c <= ncomp; ++c)
      if (std::fabs(kdx::dms::plex(stoic + r * ncomp + c - 1).r) > floor) reacting[static_cast<size_t>(c)] = true;
  std::vector<Real> total(static_cast<size_t>(ncomp) + 1, 0.0);
  for (Int s = 0; s < *nmati; ++s) {
    Int off = SHS_LOCATS(&inlets[s]);
    if (off == 0) continue;
    std::vector<Real> f(static_cast<size_t>(ncomp) + 1, 0.0);
    for (Int c = 1; c <= ncomp; ++c) {
      const Real v = DMS_PLEX[off + c - 2].r;
      if (v < DMS_RGLOB.r(kdx::dmsw::RMISS)) f[static_cast<size_t>(c)] = v;
    }
    for (Int k = 0; scomp > 0 && scoef > 0 && k < nsalt; ++k) {
      const Int solid = kdx::dms::plex(scomp + k).i;
      if (solid < 1 || solid > ncomp) continue;
      const Real d = f[static_cast<size_t>(solid)];
      f[static_cast<size_t>(solid)] = 0.0;
      for (Int c = 1; c <= ncomp; ++c) f[static_cast<size_t>(c)] += kdx::dms::plex(scoef + k * ncomp + c - 1).r * d;
    }
    for (Int c = 1; c <= ncomp; ++c) total[static_cast<size_t>(c)] += f[static_cast<size_t>(c)];
  }
  Int n = 0;
  for (Int c = 1; c <= ncomp; ++c)
    if (total[static_cast<size_t>(c)] > floor || reacting[static_cast<size_t>(c)]) intv[*listpos + n++ - 1] = c;
  *ncol = n;
  std::vector<Int> solids = column_solids(blocks, std::vector<Int>(intv + *listpos - 1, intv + *listpos - 1 + n));
  // The chemistry's salts whose ions are all on the column list, as the blocks' are.
  for (Int k = 0; scomp > 0 && scoef > 0 && k < nsalt; ++k) {
    const Int solid = kdx::dms::plex(scomp + k).i;
    bool others = true, any = false;
    for (Int c = 1; c <= ncomp; ++c) {
      if (c == solid || std::fabs(kdx::dms::plex(scoef + k * ncomp + c - 1).r) <= floor) continue;
      any = true;
      others = others && std::find(intv + *listpos - 1, intv + *listpos - 1 + n, c) != intv + *listpos - 1 + n;
    }
    if (solid >= 1 && solid <= ncomp && any && others && std::find(solids.begin(), solids.end(), solid) == solids.end())
      solids.push_back(solid);
  }
  for (size_t k = 0; k < solids.size(); ++k) intv[*listpos + n + static_cast<Int>(k) - 1] = solids[k];
  *nsolid = static_cast<Int>(solids.size());
  *nctot = n + *nsolid;
  // The solids precipitate on the stages and belong to the one (mixed) substream of this
  // engine's streams: it lists them, and no feed brings a salt of its own (w5 = 0).
  if (intv[889 - 1] != miss && intv[889 - 1] >= 1) intv[intv[889 - 1] - 1] = *nsolid;
  *w5 = 0;
}

void DU_KOLSLD(const Int*, const Int*, const Int*, const Int*, kdx::Word*) {}

void DU_SPPSET(const Int*, kdx::Word*) {}

void DU_VPRINT(const kdx::Word* name, const Real* v, const Int* nstg, const Int* code) {
  Int unit = DMS_GLOBAL.i(kdx::dmsw::HISTORY);
  kdx::rt::write(unit, " " + kdx::unpack_words(name, 2) + " PROFILE " + kdx::fmt::I(*code, 4));
  for (Int j = 1; j <= *nstg; ++j) kdx::rt::write(unit, kdx::fmt::I(j, 6) + kdx::fmt::G(v[j - 1], 15, 6));
}

void DU_CPRINT(const kdx::Word* name, const char* label, const Real* m, const Int* ncomp, const Int* nstg,
               const Int* list) {
  Int unit = DMS_GLOBAL.i(kdx::dmsw::HISTORY);
  kdx::rt::write(unit, " " + kdx::unpack_words(name, 2) + " PROFILE " + label);
  for (Int j = 1; j <= *nstg; ++j) {
    std::string line = kdx::fmt::I(j, 6);
    for (Int i = 1; i <= *ncomp; ++i) line += kdx::fmt::I(list[i - 1], 4) + kdx::fmt::G(m[(j - 1) * *ncomp + i - 1], 15, 6);
    kdx::rt::write(unit, line);
  }
}

void DU_APRINT(const kdx::Word* name, const Real* m, const Int* nrow, const Int* ncol, const Int* code) {
  Int unit = DMS_GLOBAL.i(kdx::dmsw::HISTORY);
  kdx::rt::write(unit, " " + kdx::unpack_words(name, 2) + " MATRIX " + kdx::fmt::I(*code, 4));
  for (Int r = 1; r <= *nrow; ++r) {
    std::string line = kdx::fmt::I(r, 6);
    for (Int c = 1; c <= *ncol; ++c) line += kdx::fmt::G(m[(c - 1) * *nrow + r - 1], 15, 6);
    kdx::rt::write(unit, line);
  }
}

}  // extern "C"

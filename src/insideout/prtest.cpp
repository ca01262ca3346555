// PRTEST: the current temperature and composition profiles of the column on the history file, as
// the "T-EST", "X-EST" and "Y-EST" listings a user can paste back as estimates.
//
// Inputs: NSTG, NC, the component index list (positions in the engine's component table), T (K)
// and the liquid and vapour mole fractions, NC x NSTG. Output: history lines only.
// Status: none. Kept state: none.
#include <string>
#include <vector>

#include "core/format.h"
#include "src/insideout/outerloop.h"
#include "src/shared/chkslt.h"
#include "src/shared/message.h"

namespace kdx {

namespace {

constexpr int kPerLine = 3;

// Entries three to a line, each line led by three blanks; every entry but the last carries sep.
void listing(const std::vector<std::string>& entries, const std::string& sep) {
  if (entries.empty()) {
    history("   ");
    return;
  }
  std::string line = "   ";
  for (size_t k = 0; k < entries.size(); ++k) {
    line += entries[k];
    if (k + 1 < entries.size()) line += sep;
    if ((k + 1) % kPerLine == 0 || k + 1 == entries.size()) {
      history(line);
      line = "   ";
    }
  }
}

void compositions(const char* head, Int nstg, Int nc, const IVec& ids, const RMat& z) {
  for (Int j = 1; j <= nstg; ++j) {
    history(std::string("  ") + head + fmt::I(j, 3) + "  &");
    std::vector<std::string> e;
    for (Int i = 1; i <= nc; ++i) e.push_back(" " + salt_name(ids(i)) + " " + fmt::ES(z(i, j), 13, 6));
    listing(e, "/");
  }
}

}  // namespace

void PRTEST(const Int& nstg, const Int& nc, IVec ids, RVec t, RMat x, RMat y) {
  history("  T-EST &");
  std::vector<std::string> e;
  for (Int j = 1; j <= nstg; ++j) e.push_back(fmt::I(j, 4) + " " + fmt::F(t(j), 13, 6) + " <K>");
  listing(e, " /");
  compositions("X-EST ", nstg, nc, ids, x);
  compositions("Y-EST ", nstg, nc, ids, y);
}

}  // namespace kdx

// The generated hydrocarbon splitter the column and Newton benchmarks share: NSTAGE stages and
// the first NC components of a list ordered by boiling point, with Peng-Robinson; equimolar
// saturated-liquid feed of 100 kmol/hr at mid-column, total condenser, kettle reboiler, reflux
// ratio 3 and a distillate of 48 kmol/hr.
//
// The distillate is kept off every light cut on purpose. With 50 kmol/hr, the feed of exactly the
// lighter half of the components when NC is even, the position of the key front is fixed only
// by trace amounts (the heavier key in the distillate against the lighter in the bottoms): the
// column is nearly singular at its solution, and a timing of it measures that, not the method.
// 48 kmol/hr splits one component between the products for every NC up to 30 but 25 (whose
// distillate is exactly the lighter twelve by volatility).
#pragma once

#include <sstream>
#include <string>

#include <toml++/toml.h>

#include "engine/uu/uu.h"

namespace kdx::bench {

inline const char* const kGeneratedNames[] = {
    "PROPANE",     "ISOBUTANE",   "N-BUTANE",      "ISOPENTANE",    "N-PENTANE",    "N-HEXANE",     "BENZENE",
    "CYCLOHEXANE", "N-HEPTANE",   "TOLUENE",       "N-OCTANE",      "N-NONANE",     "N-DECANE",     "N-UNDECANE",
    "N-DODECANE",  "N-TRIDECANE", "N-TETRADECANE", "N-PENTADECANE", "N-HEXADECANE", "N-HEPTADECANE",
    // The wide columns' ten more, again by boiling point: after the first twenty, so that a column
    // of up to twenty components stays the one every earlier figure was measured on.
    "ETHYLBENZENE", "O-XYLENE",    "CUMENE",        "MESITYLENE",    "N-BUTYLBENZENE", "NAPHTHALENE",  "BIPHENYL",
    "N-OCTADECANE", "N-NONADECANE", "N-EICOSANE"};

// The splitter's input table, solved by ALGORITHM (the inside-out method gets MAXOL 50).
inline toml::table generated_column(Int nstg, Int nc, const std::string& algorithm) {
  std::ostringstream s;
  s << "COMPONENTS = [";
  for (Int i = 0; i < nc; ++i) s << (i ? ", " : "") << '"' << kGeneratedNames[i] << '"';
  s << "]\nPROPERTIES = \"PENG-ROB\"\n[STREAMS.FEED]\nVFRAC = 0.0\nPRES = \"5 bar\"\nMOLE-FLOW = {";
  for (Int i = 0; i < nc; ++i)
    s << (i ? ", " : " ") << kGeneratedNames[i] << " = \"" << 100.0 / double(nc) << " kmol/hr\"";
  s << " }\n[COLUMN]\nID = \"GEN\"\nNSTAGE = " << nstg << "\nALGORITHM = \"" << algorithm << "\"\n"
    << "CONDENSER = \"TOTAL\"\nREBOILER = \"KETTLE\"\n" << (algorithm == "STANDARD" ? "MAXOL = 50\n" : "")
    << "FEEDS = [{ STREAM = \"FEED\", STAGE = " << nstg / 2 << " }]\n"
    << "PRODUCTS = [{ STREAM = \"D\", STAGE = 1, PHASE = \"L\" }, { STREAM = \"B\", STAGE = " << nstg
    << ", PHASE = \"L\" }]\nP-SPEC = [{ STAGE = 1, PRES = \"4.5 bar\" }]\nDP-STAGE = \"0.005 bar\"\n"
    << "[COLUMN.COL-SPECS]\nRR = 3.0\nD = \"48 kmol/hr\"\n";
  return toml::parse(s.str());
}

}  // namespace kdx::bench

// Fixed-format edits of the report, history and message lines (I, F, E, G, A edits).
// A value that does not fit its field prints as asterisks, as the run-time's edits do.
#pragma once
#include <string>
#include <string_view>
#include "core/types.h"

namespace kdx::fmt {

std::string I(Int v, int w);                 // Iw; w <= 0 is I0, the minimal width
std::string F(Real v, int w, int d);         // Fw.d
// Scale factor k of a preceding kP: the exponent form has k digits before the point (k > 0) or
// -k zeros after it (k <= 0); the fixed form of G is not scaled.
std::string E(Real v, int w, int d, int k = 0);  // kP,Ew.d; k = 0: mantissa in [0.1, 1)
std::string ES(Real v, int w, int d);            // ESw.d, mantissa in [1, 10), as 1P,Ew.d
std::string G(Real v, int w, int d, int k = 0);  // kP,Gw.d
std::string A(std::string_view s, int w);    // Aw: left-justified, cut or blank-padded
std::string X(int n);                        // nX: n blanks

}  // namespace kdx::fmt

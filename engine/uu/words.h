// More named words of the column control records: the thermosyphon reboiler and the bottom.
#pragma once

namespace kdx::kdxc11 {     // UU_KDXC11: the free-water liquid's molar volume
constexpr int VW = 16;     // molar volume
constexpr int DVWDT = 17;  // its temperature derivative
constexpr int DVWDP = 18;  // its pressure derivative
}  // namespace kdx::kdxc11

namespace kdx::kdxc17 {     // UU_KDXC17: thermosyphon reboiler and bottom configuration
constexpr int THERMO = 1;   // thermosyphon reboiler specification code, 1 to 4 (0 none)
constexpr int BASIS = 2;    // basis of the given circulation flow: 1 mole, 2 mass, else volume
constexpr int XPOS = 3;     // REALV position of the reboiler's liquid composition
constexpr int YPOS = 4;     // REALV position of its vapour composition
constexpr int BOTTOM = 11;  // bottom configuration code (3, 6 reversed bottom; 2, 5 bottom pumparound)
}  // namespace kdx::kdxc17

namespace kdx::kdxc16 {  // UU_KDXC16: the thermosyphon reboiler's return to the column
constexpr int P = 1;         // outlet pressure
constexpr int TOUT = 2;      // outlet temperature
constexpr int DT = 3;        // its rise over the bottom stage
constexpr int VF = 4;        // outlet vapour fraction
constexpr int DUTY = 5;      // reboiler duty
constexpr int FLOW = 6;      // circulation flow, moles
constexpr int FLOWSPEC = 7;  // circulation flow as given (basis word 2 of UU_KDXC17)
// The outlet's fits: base-K line ln Kb = A + B (1/T - 1/TREF), liquid and vapour enthalpy lines.
constexpr int A = 8, B = 9, HLA = 10, HLB = 11, HVA = 12, HVB = 13, TREF = 14;
constexpr int BETA1 = 16;    // first-liquid fraction of the outlet liquid
}  // namespace kdx::kdxc16

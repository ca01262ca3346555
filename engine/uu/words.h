// More named words of the column control records: the thermosyphon reboiler and the bottom.
#pragma once

namespace kdx::kdxc17 {     // UU_KDXC17: thermosyphon reboiler and bottom configuration
constexpr int THERMO = 1;   // thermosyphon reboiler specification code, 1 to 4 (0 none)
constexpr int BASIS = 2;    // basis of the given circulation flow: 1 mole, 2 mass, else volume
constexpr int XPOS = 3;     // REALV position of the reboiler's liquid composition
constexpr int YPOS = 4;     // REALV position of its vapour composition
constexpr int BOTTOM = 11;  // bottom configuration code (3, 6 reversed bottom; 2, 5 bottom pumparound)
}  // namespace kdx::kdxc17

namespace kdx::kdxc16 {  // UU_KDXC16: the thermosyphon reboiler's return to the column
constexpr int PB = 1;    // pressure
constexpr int TB = 2;    // temperature
constexpr int VFB = 4;   // vapour fraction
constexpr int FB = 6;    // circulation flow
}  // namespace kdx::kdxc16

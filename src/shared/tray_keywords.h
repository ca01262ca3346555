// Keyword tables of the tray input, the input check and the sizing and rating report: the code
// of a row is its position counted from 1.
#pragma once

namespace kdx {

// Tray types (12 characters).
inline const char* const KEYTRT[5] = {"BUBBLE CAPS", "SIEVE", "BALLAST", "FLEXI", "FLOAT VALVE"};
// Flooding calculation methods (8 characters).
inline const char* const KEYFLD[11] = {"FAIR",   "TREYBAL",  "WARD",   "GLITSCH", "USER", "B960",
                                       "B960-1", "GLITSCH6", "KISTER", "FAIR72",  "SDO72"};
// Valve types (4 characters).
inline const char* const KEYVLV[14] = {"V-1",  "V-4", "A-14", "A-16", "T-14", "T-16", "A-18",
                                       "T-18", "K-8", "BDP",  "BDH",  "S",    "AO",   "TO"};
// Valve materials (16 characters).
inline const char* const KEYMAT[9] = {"CARBON STEEL", "STAINLESS STEEL", "NICKEL", "MONEL", "TITANIUM",
                                      "HASTELLOY",    "ALUMINUM",        "COPPER", "LEAD"};

}  // namespace kdx

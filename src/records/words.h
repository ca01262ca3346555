// More named words of the model's records (the most read ones stand beside the records in
// src/records/records.h): design-specification counts, error words, the column's section positions.
#pragma once

namespace kdx::kdxc32 {   // KDXR_KDXC32: design-specification counts
constexpr int NVARY = 6;  // manipulated variables
constexpr int NSPEC = 7;  // design specifications
}  // namespace kdx::kdxc32

namespace kdx::rdrea1 {     // KDXR_RDREA1, beside the run-path flags of kdx::words
constexpr int VAPVOL = 3;  // reaction bases need the vapour molar volumes
constexpr int LIQVOL = 4;  // and the liquid molar volumes
}  // namespace kdx::rdrea1

namespace kdx::rdrea8 {     // KDXR_RDREA8
constexpr int PROPSET = 7; // derivatives from property sets, not by differences
}  // namespace kdx::rdrea8

namespace kdx::rdpvar {     // KDXR_RDPVAR
constexpr int PDERIV = 6;  // pressure derivatives wanted
}  // namespace kdx::rdpvar

namespace kdx::dl3err {   // KDXR_DL3ERR
constexpr int FLASH = 1;  // 1 after a flash with a problem; the run driver turns it into a status
constexpr int SALT = 2;   // the salt-check option; -1 once salts were found
}  // namespace kdx::dl3err

// KDXR_RDINDX: positions of the column's INTV and REALV sections.
namespace kdx::rdindx {
// The design specifications, one entry each: INTV type code, REALV target value, scale and
// weight, INTV phase and basis.
constexpr int SPEC_TYPE = 1, SPEC_VALUE = 2, SPEC_SCALE = 3, SPEC_WEIGHT = 4, SPEC_PHASE = 5, SPEC_BASIS = 6;
constexpr int COMPS = 7;     // INTV: component ids of the column list
constexpr int T = 8;         // REALV: stage temperatures
constexpr int P = 9;         // stage pressures
constexpr int L = 10;        // liquid flows leaving the stages downward
constexpr int V = 11;        // vapour flows leaving the stages upward
constexpr int Q = 12;        // stage heat duties
constexpr int X = 13;        // liquid compositions
constexpr int X1 = 14;       // first-liquid compositions
constexpr int X2 = 15;       // second-liquid compositions
constexpr int Y = 16;        // vapour compositions
constexpr int L1 = 17;       // first-liquid flows
constexpr int L2 = 18;       // second-liquid flows
constexpr int SPEC_PHASE2 = 19;  // INTV: the design specifications' second phase entries
constexpr int PROPREC = 20;  // INTV: the stages' property records, six words each
// The utility exchangers, one entry each: INTV component, REALV pressure and inlet temperature,
// INTV phase, REALV UA and heat capacity.
constexpr int UTIL_COMP = 21, UTIL_PRES = 22, UTIL_TIN = 23, UTIL_PHASE = 24, UTIL_UA = 25, UTIL_CP = 26;
constexpr int GENERATION = 27;  // REALV: generation by reaction, a row per item
// The manipulated variables, one entry each: INTV type code, first stage of an efficiency
// variable and stream number; REALV lower and upper bounds, value and step.
constexpr int VARY_TYPE = 29, VARY_STAGE1 = 30, VARY_STREAM = 32;
constexpr int VARY_LOWER = 62, VARY_UPPER = 63, VARY_VALUE = 64, VARY_STEP = 34;
constexpr int SPEC_CALC = 33;  // REALV: the design specifications' calculated values
constexpr int XA = 65;       // alternate top-stage liquid composition
constexpr int TV = 91;       // vapour temperatures
constexpr int TLT = 107;     // temperatures of the liquid to the stages
}  // namespace kdx::rdindx

// VT_COLSEC: the rate-based column-section table. Words 1-3 are counts; every other word is the
// data-store offset of an array, entry s at offset + s - 1 (per section record, or per group for
// the G* words). *_POS words hold REALV positions of the input value (0: none); *_VAR words the
// variable positions in the rate-based equation system, filled by the problem structure.
namespace kdx::colsec {
constexpr int HANDLE = 1, NSEC = 2, NGRP = 3;
constexpr int GROUP = 4, MODE = 5, TYPE = 6, KNUM = 7, LFILM = 8, VFILM = 9, LPTS = 10, VPTS = 11, FLOW = 12;
constexpr int DESIGN = 13, FIRST = 14, LAST = 15, DIAM = 16, DIAM_POS = 17, SECDIAM = 18;
constexpr int AREAF = 19, AREAF_POS = 20, AREAF_VAR = 21, LHLDF = 22, LHLDF_POS = 23, LHLDF_VAR = 24;
constexpr int VHLDF = 25, VHLDF_POS = 26, VHLDF_VAR = 27, BFLOOD = 28, SPARE = 29;
constexpr int HTFAC = 30, HTFAC_POS = 31, HTFAC_VAR = 32, HETP_VAR = 33, HETP_POS = 34;
constexpr int GDIAM = 35, GDIAM_VAR = 36, GBFLOOD = 37, GBFLOOD_VAR = 38, GDESIGN = 39, GFIRST = 40, GLAST = 41;
constexpr int HETP = 42, KLFAC = 43, KLFAC_POS = 44, KLFAC_VAR = 45, KVFAC = 46, KVFAC_POS = 47, KVFAC_VAR = 48;
constexpr int AREAF2 = 49, AREAF2_POS = 50, AREAF2_VAR = 51;
constexpr int LDISC_POS = 52, VDISC_POS = 53;  // REALV positions of the films' listed points (0: none)
// Section modes and types.
constexpr int HYDRAULIC = 1, RATE_BASED = 2, BOTH = 3;
constexpr int PACKED = 2, TRAY_KIND5 = 3, TRAY = 4;
}  // namespace kdx::colsec

namespace kdx::vtgpar {  // VT_VTGPAR: parameters of the rate-based solve
constexpr int RATIO_FLOOR = 12;  // the ratio floor of the logarithmic film profile
}  // namespace kdx::vtgpar

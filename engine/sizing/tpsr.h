// Sizing and rating library entries used by the column model's driver.
#pragma once
#include "core/types.h"

extern "C" {
// Checks the version of the packing database behind handle; the built-in tables have one version,
// so there is nothing to convert.
void TPSR_DBVER(const kdx::Int* mode, const kdx::Int* handle);
}

extern "C" {
// Tray and packing sizing and rating of the column's sections, 29 arguments (1 NSTG, 2 the stage
// pressures, 3-13 the section lists, 14 a stage list, 15-18 LINTV, INTV, LREALV, REALV, 19 real
// work, 21 the reboiler record, 23 the message level, 24 the status word out, 26-27 integer work,
// 28-29 two more lists). A block without tray or packing sections (INTV words 493, 525, 613, 659
// and 2484 all 0) has nothing to size: status 0. The tray and packing correlations are not part
// of this engine yet: with sections, the sizing findings say the calculations were skipped
// (TPSR_TPERR word 1 = -1) and the status is -1.
void TPSR_TPSAR(const kdx::Int* nstg, kdx::Word* a2, kdx::Word* a3, kdx::Word* a4, kdx::Word* a5, kdx::Word* a6,
                kdx::Word* a7, kdx::Word* a8, kdx::Word* a9, kdx::Word* a10, kdx::Word* a11, kdx::Word* a12,
                kdx::Word* a13, kdx::Word* a14, kdx::Word* a15, kdx::Word* a16, kdx::Word* a17, kdx::Word* a18,
                kdx::Word* a19, kdx::Word* a20, kdx::Word* a21, kdx::Word* a22, kdx::Word* a23, kdx::Int* status,
                kdx::Word* a25, kdx::Word* a26, kdx::Word* a27, kdx::Word* a28, kdx::Word* a29);
}

// Tray geometry of one rated tray section, panel by panel, for the cap count of the input check.
// A panel record holds kPanelWords words; panel p (1 to 4) starts at element (p - 1) * kPanelWords:
//   1 weir height, 2 clearance, 3 top width, 4 bottom width and 5 height of the downcomer that
//   feeds the panel, 6 caps given for the panel (0: none), 7 rows given (0: none),
//   8 bubbling area (m2), 9 cap diameter (m), 10 flow-path length (m).
// Panel A is fed by the side downcomer; on two-pass trays panel B by the centre downcomer; on
// three-pass trays B and C by the off-centre downcomers; on four-pass trays B and D by the
// off-centre and C by the centre downcomer. A width not given takes the fraction of the diameter
// the input check assumes (side 0.1565 D on one pass, 0.11 D on two, 0.098 D above; centre
// 0.094 D on two passes, 0.08 D on four; off-centre 0.085 D); a bottom width its top width.
namespace kdx::tpsr {
inline constexpr int kPanelWords = 10;
}

extern "C" {
// Fills the downcomer words and the given cap and row counts of the panel records. The triples
// are (side, centre, off-centre); the four descriptors are (count, position in INTV) of DC-EDGE,
// NCAPS, NROWS and NVALVES (NCAPS and NROWS entries: one value a panel).
void TPSR_SETDOWNCOMERARRAYS(const kdx::Int* section, const kdx::Int* npass, const kdx::Real* clearance,
                             const kdx::Real* top, const kdx::Real* bottom, const kdx::Real* height,
                             const kdx::Real* weir, const kdx::Real* wall, const kdx::Int* dcedge,
                             const kdx::Int* ncaps, const kdx::Int* nrows, const kdx::Int* nvalves,
                             const kdx::Int* intv, const kdx::Real* realv, kdx::Real* panels);
// Completes the panel records: the bubbling area (the cross-section less the downcomer tops and
// a 5 % rim, shared evenly by the panels), the flow-path length and the cap diameter (the given
// one, else 0.1 m on columns of 1.5 m and above and 0.075 m below).
void TPSR_TRAYDIMENSION_DEF(const kdx::Int* traytype, const kdx::Int* npass, const kdx::Real* diam,
                            const kdx::Real* capdiam, kdx::Real* panels);
// Caps of every panel: the given count, else the caps a triangular pitch (the given pitch, else
// 1.4 cap diameters) fits on the bubbling area, rounded down. spacing and wall are not read.
void TPSR_NUMBEROFCAPS(const kdx::Int* npass, const kdx::Real* diam, const kdx::Real* panels,
                       const kdx::Real* spacing, const kdx::Real* capdiam, const kdx::Real* pitch,
                       const kdx::Real* wall, kdx::Int* caps);
// Downcomer defaults of a rated tray for the positions an np-pass tray uses (1 side, 2 centre,
// 3 off-centre, 4 second off-centre); a position given keeps its value, one not used stays as it
// is. Clearance: the weir height at the position less 12.7 mm, so that the outlet weir seals the
// downcomer (Kister, Distillation Design, 1992, section 6.5), at least 25.4 mm. Top width: the
// fraction of the diameter of the panel records above. Bottom width: the top width (a straight
// downcomer).
void TPSR_DC_CLEARANCE_DEF(const kdx::Int* npass, kdx::Real* clearance, const kdx::Real* weir);
void TPSR_TOPDCWIDTH_DEF(const kdx::Int* npass, kdx::Real* top, const kdx::Real* diam);
void TPSR_BOTTOMDCWIDTH_DEF(const kdx::Int* npass, kdx::Real* bottom, const kdx::Real* top);
}

extern "C" {
// The method code a packed section is sized or rated with (mode 1 sizing, 2 rating): 18, Robbins'
// generalised pressure-drop correlation (its flood point held to Eckert's flood line where that
// is lower). Arguments: mode, packing type, vendor, method and second method in, method and
// second method out, two words not used, the data-display flag (unchanged).
void TPSR_PACKMETH(const kdx::Int* mode, const kdx::Int* type, const kdx::Int* vendor, const kdx::Int* method,
                   const kdx::Int* second, kdx::Int* method_out, kdx::Int* second_out, kdx::Int* o1, kdx::Int* o2,
                   kdx::Int* flag);
}

// Section records: TPSR_TPSAR keeps one six-word record for every packed sizing section (INTV
// count 493) in its 26th argument and for every packed rating section (count 525) in its 27th,
// the areas the column's end checks read through words 18 and 19 of KDXR_RDTPSR.
namespace kdx::tpsrsec {
inline constexpr int NUMBER = 1;     // section number of the input
inline constexpr int FIRST = 2;      // first stage
inline constexpr int LAST = 3;       // last stage
inline constexpr int KIND = 4;       // kPackSizing or kPackRating
inline constexpr int FINDING = 5;    // 0, or the section's failure: kDropNotMet, kNoDrop, kNoCapacity
inline constexpr int CONVERGED = 6;  // -1 when the design pressure-drop iteration failed, else 0
inline constexpr kdx::Int kPackSizing = 1, kPackRating = 2;
inline constexpr kdx::Int kDropNotMet = 1;  // no diameter in range meets the design pressure drop
inline constexpr kdx::Int kNoDrop = 2;      // a P-UPDATE section without a pressure drop
inline constexpr kdx::Int kNoCapacity = 3;  // a sized section whose packing has no known flood point
}  // namespace kdx::tpsrsec

extern "C" {
// The library's error report of one section at the end of a run: record, message level, record
// words 4, 5, 2 and 3 (kind, finding, first and last stage) and the caller's failure flag, set to
// -1 when the section failed. A section without a finding says nothing.
void TPSR_TPSRER(const kdx::Int* record, const kdx::Int* level, const kdx::Int* kind, const kdx::Int* finding,
                 const kdx::Int* first, const kdx::Int* last, kdx::Int* flag);
}

namespace kdx::tpsr {
// A rated tray's side weir height when none is given: 2 in (the usual 50 mm weir).
inline constexpr double kWeirHeight = 0.0508;
// A bubble-cap tray's cap diameter when none is given: 4 in caps above 4 ft across, 3 in below;
// and its side weir when none is given, by the cap it must seal: 2.75 in up to 3 in caps, 3 in up
// to 4 in caps, 3.25 in above. The rating, the cap count and the rating report take these alike.
inline double default_cap_diameter(double diam) { return diam > 1.2192 ? 0.1016 : 0.0762; }
inline double cap_weir_height(double capd) {
  return capd <= 0.0762 + 0.001 ? 0.06985 : (capd <= 0.1016 + 0.001 ? 0.0762 : 0.08255);
}
// A tray design's values when the input leaves them: 24 in spacing, 80 % of flooding, downcomers
// taking a tenth of the cross-section.
inline constexpr double kTraySpacing = 0.6096;
inline constexpr double kDesignFlood = 0.8;
inline constexpr double kDowncomerFraction = 0.1;
}

extern "C" {
// Hydraulic maximum flows of the column, 10 arguments: NSTG, NCL, the column component list, the
// fraction of flooding of every stage (missing where no rated section covers it), the stage's
// mass flows (kg/s), their compositions (NCL a stage), then out the maximum flows on the mole
// (kmol/s) and mass (kg/s) bases, the report's standard-volume switch record (read: bit 0 of
// word 1), and the standard-volume maximum flows (m3/s; missing while the switch is off). The
// rating is proportional to the loads at a fixed liquid-to-vapour ratio, so the load at flooding
// is the actual load over the fraction of flooding; a stage without a fraction stays missing.
void TPSR_VFLOOD(const kdx::Int* nstg, const kdx::Int* ncl, const kdx::Int* idxcl, const kdx::Real* flood,
                 const kdx::Real* mass, const kdx::Real* comp, kdx::Real* mole_max, kdx::Real* mass_max,
                 const kdx::Word* volusm, kdx::Real* stdvol_max);
}

extern "C" {
// Stage hydraulics of a rate-based column: the pressure drop (Pa) and the flooding approach of
// stage `stage` in section `code` of `kind` (2 a packed rating section, 3 or 4 a tray rating
// section: the code-th PACK-RATE or TRAY-RATE sentence), from the stage's molar flows (kmol/s),
// its phases' mole fractions (nc, over the component numbers idx; mw the molecular weights by
// component number), molar volumes (m3/kmol), viscosities (Pa.s) and the surface tension (N/m),
// the section's diameter and, for packings, the packed height the stage takes (m). The
// correlations are those the section's rating uses: Robbins' pressure drop and the lower of his
// flood point (Kister and Gill's flood drop) and Eckert's flood line for packings, Fair's
// flooding and the sieve-deck pressure drop for
// trays. Mode 2 also fills deriv (4 nc + 17 words): the pressure drop's derivatives at 1 to
// 2 nc + 7 and the flooding approach's at 2 nc + 11 to 4 nc + 17, each in the order x(1..nc),
// y(1..nc), L, TL, V, TV, P, diameter, height, from the properties' derivative vectors (nc + 2
// each: mole fractions, temperature, pressure; the surface tension's over the liquid). Status 0;
// -1 when the stage's loads or the section's data give no pressure drop (a tray that is not a
// one-pass sieve deck, a packing without a packing factor or height, no vapour); dp and fap then
// hold the missing marker. The stage, pressure, work-array and level words are not read.
void TPSR_EOTPSR2(const kdx::Int* kind, const kdx::Int* code, const kdx::Int* stage, const kdx::Int* ratebased,
                  const kdx::Int* nstg, const kdx::Real* pres, const kdx::Real* lflow, const kdx::Real* vflow,
                  const kdx::Int* nc, const kdx::Int* idx, const kdx::Real* mw, const kdx::Real* x,
                  const kdx::Real* y, const kdx::Real* rmiss, const kdx::Real* vml, const kdx::Real* dvml,
                  const kdx::Real* vmv, const kdx::Real* dvmv, const kdx::Real* mul, const kdx::Real* dmul,
                  const kdx::Real* muv, const kdx::Real* dmuv, const kdx::Real* sigma, const kdx::Real* dsigma,
                  const kdx::Int* lintv, const kdx::Int* lrealv, kdx::Int* intv, kdx::Real* realv,
                  const kdx::Int* level, kdx::Word* iw19, kdx::Word* iw18, const kdx::Int* w70, const kdx::Int* mode,
                  const kdx::Real* diam, const kdx::Real* height, kdx::Real* dp, kdx::Real* fap, kdx::Real* deriv,
                  kdx::Int* status);
}

// The section results of an open column's hydraulic stages (TPSR_EOTPSR) and the stage
// hydraulic properties (TPSR_HPTRAN): positions of their values and derivatives.
namespace kdx::tpsr::eo {
// The thirteen stage arrays, in the order TPSR_EOTPSR takes them: vapour to the stage (mass flow
// kg/s, volume flow m3/s, molecular weight, density kg/m3, viscosity Pa.s), liquid from it (mass
// flow, volume flow, molecular weight, density, viscosity, surface tension N/m), the flow
// parameter and the reduced vapour load.
enum StageArray : int { kW6, kW8, kW40, kW10, kW12, kW5, kW7, kW22, kW9, kW11, kW13, kW14, kW15, kStageArrays };
// Results of a stage: 1 its pressure drop (Pa), 2 its dry drop (Pa), 3 its clear liquid height
// (m); per panel 4 the flooding factor, 5 the panel's drop (Pa), 6 the downcomer backup (m),
// 7 the backup's froth over the tray spacing (plus the weir on a named section), 8 the downcomer velocity (m/s), 9 that velocity over its
// design velocity (0 where the deck has none); 10 the liquid hold-up, 11 the flooding factor and
// 12 the diameter of a packed or sized stage.
enum Result : int { kDrop = 1, kDry, kHead, kPanelFlood, kPanelDrop, kPanelBackup, kPanelBackupShare,
                    kPanelVelocity, kPanelVelocityShare, kHoldup, kFlood, kDiameter };
inline constexpr int kResults = 12;
// Inputs of a stage's derivative set: its pressure, then w6, w10, w5, w9, w11, w13, w8, w12, w7,
// w14, w15, w22 (the thirteen stage inputs; the liquid's molecular weight turns a packed stage's
// hold-up into moles), then the section's parameters: for tray sections the
// diameter, system factor, efficiency, tray spacing, valves a square metre, aeration parameter
// (the downcomer froth's relative density, TRAY-RATE1 list 1449, 0.5) and dry-drop factor
// (TRAY-RATE1 list 1451, 1); for packed sections the diameter, system factor and height of a stage; for
// sized sections the system factor, over-design factor, approach to flooding and (beds) the
// height of a stage.
inline constexpr int kStageInputs = 13, kTrayParams = 7, kPackParams = 3, kInputs = kStageInputs + kTrayParams;
// Result k of panel p (1 to 4; 1 for the stage results) of stage j, from 0.
inline constexpr kdx::Int slot(kdx::Int nstg, int k, int p, kdx::Int j) { return ((k - 1) * 4 + (p - 1)) * nstg + (j - 1); }
inline constexpr kdx::Int result_words(kdx::Int nstg) { return kResults * 4 * nstg; }
inline constexpr kdx::Int derivative_words(kdx::Int nstg) { return result_words(nstg) * kInputs; }

// Values of TPSR_HPTRAN (1-based, O1 to O26): the liquid without its free water (1 molecular
// weight, 2 molar volume m3/kmol, 3 viscosity, 4 density, 5 mass flow, 6 surface tension), the
// free water (7 to 12 alike), the whole liquid (13 molecular weight, 14 molar volume, 15 density,
// 16 viscosity, 17 mass flow, 18 volume flow, 19 surface tension), the vapour (20 molecular
// weight, 21 molar volume, 22 density, 23 viscosity, 24 molar enthalpy J/kmol, 25 mass flow,
// 26 volume flow).
inline constexpr int kHpValues = 26;
// Derivative groups of TPSR_HPTRAN (code 3), each NC + 2 words: the derivatives with respect to
// the phase's component flows, its temperature and its pressure. Liquid groups (stage liquid,
// stage T and P; with free water the whole liquid's at the loads given): O13, O14, O16, O19;
// vapour groups (vapour to the stage, its T and P): O20, O21, O23, O24, O22.
inline constexpr int kHpGroups = 9;
inline constexpr int kHpGroupValue[kHpGroups] = {13, 14, 16, 19, 20, 21, 23, 24, 22};
}  // namespace kdx::tpsr::eo

extern "C" {
// Section results of the hydraulic stages of an open column from its stage arrays (the values of
// the column's hydraulic unknowns), 30 arguments: NSTG, the stage pressures, the thirteen stage
// arrays of kdx::tpsr::eo (NSTG each), the stage duties and two option words (not read),
// LINTV, INTV, an option word (not read), LREALV, REALV, the results (result_words) and, in
// mode 2, their derivatives (derivative_words: the inputs of slot s at s * kInputs), the message
// level, the two section-record areas (not read), the mode (1 values, 2 with derivatives) and the
// status. Every stage of a rated tray section that updates the pressures (INTV list 639 at 1) is
// rated with the correlations of its rating (drop, dry drop, liquid head, panel values), and of a
// rated packed one (516 at 1) likewise (drop over a stage's height and flooding factor); a
// section parameter the input leaves open is written into its list (1495 to 1501, 1484 to 1486)
// as the rating takes it. Every stage of a sized tray section that updates the pressures (599 at
// 1) is sized for itself (at its system factor, over-design factor and approach to flooding, lists
// 1528 to 1530) and rated on that tray (drop, diameter), and of a sized packed one (483 at 1)
// likewise (lists 1517 to 1520, the fourth the height of a stage: drop, hold-up, diameter). Status
// 0; -1 when a stage has no drop (its results stay 0).
void TPSR_EOTPSR(const kdx::Int* nstg, const kdx::Real* pres, const kdx::Real* w6, const kdx::Real* w8,
                 const kdx::Real* w40, const kdx::Real* w10, const kdx::Real* w12, const kdx::Real* w5,
                 const kdx::Real* w7, const kdx::Real* w22, const kdx::Real* w9, const kdx::Real* w11,
                 const kdx::Real* w13, const kdx::Real* w14, const kdx::Real* w15, const kdx::Real* duty,
                 const kdx::Int* opt8, const kdx::Int* lintv, kdx::Int* intv, const kdx::Int* opt9,
                 const kdx::Int* lrealv, kdx::Real* realv, kdx::Real* res, kdx::Real* der, const kdx::Int* level,
                 kdx::Word* iw19, kdx::Word* iw18, const kdx::Int* mode, kdx::Int* status);

// Hydraulic properties of one stage, 20 arguments: NC, the component list, the stage's
// property-option records of its liquid and of its vapour, the message level, the enthalpy
// option, the free-water flag (-1: the liquid load carries free water), the water's index, the
// stage temperature and pressure, the liquid's component flows (kmol/s), the liquid load and the
// free-water flow (kmol/s), the temperature, pressure and component flows of the vapour to the
// stage and its total (the free water pure water under the liquid record's free-water method,
// its word 5), the 26 values of kdx::tpsr::eo, the nine derivative groups (code 3;
// 9 (NC + 2) words) and the code (1 values, 3 with derivatives). The mass and volume flows are
// those of the loads given; the intensive values are the phases' at their compositions. The
// slopes of the transport properties and volumes are central differences.
void TPSR_HPTRAN(const kdx::Int* nc, const kdx::Int* idx, const kdx::Int* optl, const kdx::Int* optv,
                 const kdx::Int* level, const kdx::Int* hopt, const kdx::Int* fwflag, const kdx::Int* iwater,
                 const kdx::Real* t, const kdx::Real* p, const kdx::Real* lflows, const kdx::Real* load,
                 const kdx::Real* wflow, const kdx::Real* tv, const kdx::Real* pv, const kdx::Real* vflows,
                 const kdx::Real* vtotal, kdx::Real* o, kdx::Real* d, const kdx::Int* code);
}

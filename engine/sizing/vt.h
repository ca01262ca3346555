// Rate-based data of the sizing and rating library: the packing databank, the default correlations
// of a packing or a tray, the default hole pitch and the generalized-correlation sentences.
//
// Codes. Packing types below 100 are random packings, 100 and above structured ones; this engine's
// databank holds the metal Pall rings (type 2) of 25, 35 and 50 mm, the ceramic Raschig ring
// (type 1) of 25 mm, and a structured sheet packing of 250 m2/m3 with 45-degree corrugations
// (type 250). Size codes are the nominal size in mm (random packings only). Vendor 9 is RASCHIG.
// Tray types: 1 bubble caps, 2 sieve, 3 ballast, 4 flexi, 5 float valve, 10 custom.
// Correlation codes as the input names them: packed mass transfer 1 ONDA-68, 2 BRAVO-FAIR-82,
// 3 BILLET-93, 4 RASCHIG, 5 BILLET-99, 11 BRF-85, 12 BRF-92, 99 GENERALIZED, 100 USER (area the
// same, 4 MODIFIED-TSAI); packed hold-up 1 STICHLMAIR89, 2 BRF-92, 3 BILLET-93, 4 PERCENT-DATA,
// 5 RASCHIG, 6 BILLET-99, 100 USER; tray mass transfer 1 AICHE-58, 2 HUGHMARK-71, 11 SCHEFFE-87,
// 21 CHAN-FAIR-84, 22 ZUIDERWEG-82, 23 CHENCHUANG93; tray area 1 SCHEFFE-87, 2 ZUIDERWEG-82; tray
// hold-up 1 BENNETT-83, 2 ZUIDERWEG-82, 3 STICHLMAIR78; heat transfer 1 CHILTON-COLB (the
// default), 99 GENERALIZED, 100 USER.
#pragma once
#include "core/types.h"

extern "C" {
// Default correlations: every code at the integer missing marker gets the library's choice for
// the packing (random: ONDA-68 and BILLET-93 hold-up; structured: BRF-92; RASCHIG vendor or
// Raschig types 802, 903 to 905: RASCHIG, MODIFIED-TSAI area, RASCHIG hold-up). Given codes stand.
void VT_PKCORRDEF(const kdx::Int* type, const kdx::Int* vendor, kdx::Int* mt, kdx::Int* ht, kdx::Int* ia,
                  kdx::Int* hc);
// Packing data from the databank for every value at the real missing marker: specific area, void
// fraction, the Stichlmair constants c1 to c3 (none in this databank), nominal size (m) and the
// Billet and Schultes constants CL and CV. Given values stand; the five work values stay missing.
void TPSR_RETRPF(const kdx::Int* type, const kdx::Int* vendor, const kdx::Int* material, const kdx::Int* size,
                 const kdx::Real* value, kdx::Real* area, kdx::Real* voidf, kdx::Real* c1, kdx::Real* c2,
                 kdx::Real* c3, kdx::Real* work1, kdx::Real* psize, kdx::Real* w1, kdx::Real* w2, kdx::Real* w3,
                 kdx::Real* w4, kdx::Real* w5, kdx::Real* cl, kdx::Real* cv, kdx::Word* text, kdx::Real* work2);
// Corrugation geometry of a structured packing: record words 6, 7, 8 the base width, side and
// height of a corrugation (m), word 11 the corrugation angle (degrees); each word at the missing
// marker gets the databank's value. The record holds at least 11 words.
void VT_RTRSPP(const kdx::Int* type, const kdx::Int* vendor, const kdx::Int* material, const kdx::Int* size,
               kdx::Real* work1, kdx::Real* record, kdx::Real* work2);
// The packed section's generalized correlation: PACK-GENCOR sentences counted by INTV word 2028,
// their numbers in the list at INTV 1978, coefficient k (1 to 30) of sentence m at REALV word
// INTV(INTV(1979 + k) + m - 1). rc -1: no PACK-GENCOR sentence; -2: none with this number; 0:
// found, the 30 coefficients in consts and the characteristic-length code (list 1979, 1 when
// not given) in length.
void VT_PACKGC(const kdx::Int* number, const kdx::Int* intv, const kdx::Real* realv, const kdx::Int* mt,
               const kdx::Int* ht, const kdx::Int* ia, const kdx::Int* hc, kdx::Int* length, kdx::Real* consts,
               kdx::Int* rc);
// Default correlations of a tray type (bubble caps and custom trays: AICHE-58, SCHEFFE-87 area,
// BENNETT-83 hold-up; sieve: CHAN-FAIR-84 with the ZUIDERWEG-82 area and hold-up; valve trays:
// SCHEFFE-87 with BENNETT-83 hold-up). Given codes stand.
void VT_TRCORRDEF(const kdx::Int* tray, kdx::Int* mt, kdx::Int* ht, kdx::Int* ia, kdx::Int* hc);
// The tray section's generalized correlation: TRAY-GENCOR sentences counted by INTV word 2079,
// numbers in the list at 2029, coefficient k (1 to 27) of sentence m at REALV word
// INTV(INTV(2031 + k) + m - 1); the characteristic-length code from the list at 2030 (1 when not
// given), the liquid-velocity option 1. Return codes as VT_PACKGC.
void VT_TRAYGC(const kdx::Int* number, const kdx::Int* intv, const kdx::Real* realv, const kdx::Int* mt,
               const kdx::Int* ht, const kdx::Int* ia, const kdx::Int* hc, kdx::Int* length, kdx::Int* velocity,
               kdx::Real* consts, kdx::Int* rc);
// Default hole pitch of a sieve tray on a triangular layout: the pitch that gives the fractional
// hole area (open area over bubbling area, 0 to 1 exclusive), p = d sqrt(0.907 / f); with only the
// hole diameter, 3 hole diameters. Without a hole diameter the pitch stays as it is.
void TPSR_HOLEPITCHDEF(const kdx::Real* hole, const kdx::Real* fraction, kdx::Real* pitch);
}

// Section parameters of one rated tray or packed section, for the efficiency library. The
// section is the k-th sentence of its kind (2 PACK-RATE, 4 TRAY-RATE; the sentence's number,
// list 494 or 614 of INTV, is the section's place in the INTERNALS lists). A value the input
// does not give stays at the missing marker; a section outside the sentences gives nothing.
extern "C" {
// Tray section: ints 1 tray type, 2 passes; codes 1 mass transfer, 2 interfacial area, 3 hold-up
// (the input's, else the tray's defaults); reals 1 diameter, 2 tray spacing (m).
void VT_TRAYPARM(const kdx::Int* kind, const kdx::Int* k, const kdx::Int* intv, const kdx::Real* realv,
                 kdx::Int* ints, kdx::Int* codes, kdx::Real* reals);
// Tray section, second group: reals 1 weir height, 2 downcomer clearance, 3 hole diameter,
// 4 hole area fraction, 5 hole pitch (m, the fraction without unit); int 1 the heat-transfer code.
void VT_TRAYPAR2(const kdx::Int* kind, const kdx::Int* k, const kdx::Int* intv, const kdx::Real* realv,
                 kdx::Int* ints, kdx::Real* reals);
// Packed section: ints 1 packing type, 2 vendor, 3 size code; codes as VT_TRAYPARM (the
// packing's defaults); reals 1 diameter (m).
void VT_PACKPARM(const kdx::Int* kind, const kdx::Int* k, const kdx::Int* intv, const kdx::Real* realv,
                 kdx::Int* ints, kdx::Int* codes, kdx::Real* reals);
// Packed section, second group: reals 1 specific area (m2/m3), 2 void fraction, 3 nominal size
// (m), 4 and 5 the Billet and Schultes constants CL and CV; int 1 the heat-transfer code.
void VT_PACKPAR2(const kdx::Int* kind, const kdx::Int* k, const kdx::Int* intv, const kdx::Real* realv,
                 kdx::Int* ints, kdx::Real* reals);
}

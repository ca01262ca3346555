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
void VT_PKCORRDEF(const kdx::Int* type, const kdx::Int* vendor, kdx::Int* mt, kdx::Int* ht, kdx::Int* ia, kdx::Int* hc);
// Packing data from the databank for every value at the real missing marker: specific area, void
// fraction, the Stichlmair constants c1 to c3 (none in this databank), nominal size (m) and the
// Billet and Schultes constants CL and CV. Given values stand; the five work values stay missing.
// A random packing is found by its type and size in its databank material (metal Pall rings,
// ceramic Raschig rings): a material given as another (codes of the rating input) finds nothing.
void TPSR_RETRPF(const kdx::Int* type, const kdx::Int* vendor, const kdx::Int* material, const kdx::Int* size,
                 const kdx::Real* value, kdx::Real* area, kdx::Real* voidf, kdx::Real* c1, kdx::Real* c2, kdx::Real* c3,
                 kdx::Real* work1, kdx::Real* psize, kdx::Real* w1, kdx::Real* w2, kdx::Real* w3, kdx::Real* w4,
                 kdx::Real* w5, kdx::Real* cl, kdx::Real* cv, kdx::Word* text, kdx::Real* work2);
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
// INTV(INTV(2031 + k) + m - 1); the characteristic-length code from the list at 2030 and the
// liquid-velocity option from the list at 2031 (each 1 when not given). Return codes as VT_PACKGC.
void VT_TRAYGC(const kdx::Int* number, const kdx::Int* intv, const kdx::Real* realv, const kdx::Int* mt,
               const kdx::Int* ht, const kdx::Int* ia, const kdx::Int* hc, kdx::Int* length, kdx::Int* velocity,
               kdx::Real* consts, kdx::Int* rc);
// Default hole pitch of a sieve tray on a triangular layout: the pitch that gives the fractional
// hole area (open area over bubbling area, 0 to 1 exclusive), p = d sqrt(0.907 / f); with only the
// hole diameter, 3 hole diameters. Without a hole diameter the pitch stays as it is.
void TPSR_HOLEPITCHDEF(const kdx::Real* hole, const kdx::Real* fraction, kdx::Real* pitch);
}

// Section parameters of one tray or packed section, for the rate-based correlation dispatcher
// and the efficiency library. The section is the k-th rating sentence of its kind (argument 2;
// PACK-RATE or TRAY-RATE, whose number, list 494 or 614 of INTV, is the section's place in the
// INTERNALS lists); arguments 3 and 4 are not read. A section outside the sentences leaves the
// four correlation codes at the integer missing marker and every dimension at 0, so that no
// correlation can run on it. Exchange words (Word) are zeroed: this library keeps nothing in
// them. Values the input leaves out take the defaults docs/engine.md lists; a dimension with no
// default (the column diameter, the packed height) stays 0.
#define KDX_PACKPARM_PARAMS                                                                                         \
  const kdx::Int *sectype, const kdx::Int *sect, const kdx::Int *id2, const kdx::Int *id3, const kdx::Int *intv,    \
      const kdx::Real *realv, kdx::Word *x1, kdx::Word *x20, kdx::Int *first, kdx::Int *last, kdx::Word *x2,        \
      kdx::Int *ptype, kdx::Int *pcode2, kdx::Int *pcode3, kdx::Int *pcode4, kdx::Real *x3, kdx::Word *x4,          \
      kdx::Real *hseg, kdx::Real *g1, kdx::Word *x5, kdx::Real *diam, kdx::Word *x6, kdx::Word *x7, kdx::Word *x8,  \
      kdx::Real *pkarea, kdx::Real *pkdata, kdx::Real *eps, kdx::Real *dnom, kdx::Real *sigc, kdx::Word *x9,        \
      kdx::Real *hvgiven, kdx::Int *hvbasis, kdx::Real *hlgiven, kdx::Int *hlbasis, kdx::Word *x10, kdx::Word *x11, \
      kdx::Real *pv, kdx::Real *pl, kdx::Word *x12, kdx::Word *x13, kdx::Word *x14, kdx::Word *x15,                 \
      const kdx::Int *o43, const kdx::Int *o44, kdx::Int *mt, kdx::Int *ht, kdx::Int *ia, kdx::Int *hc,             \
      kdx::Word *x16, const kdx::Int *o50, kdx::Word *x17, const kdx::Int *o52, kdx::Word *x18, kdx::Int *gckey,    \
      const kdx::Int *gp11, const kdx::Int *gp13, kdx::Word *x19, kdx::Word *x21

#define KDX_TRAYPARM_PARAMS                                                                                           \
  const kdx::Int *sectype, const kdx::Int *sect, const kdx::Int *id2, const kdx::Int *id3, const kdx::Int *intv,      \
      const kdx::Real *realv, kdx::Word *x1, kdx::Word *x20, kdx::Int *first, kdx::Int *last, kdx::Int *g2,           \
      kdx::Int *npass, kdx::Real *g1, kdx::Real *diam, kdx::Word *x6, kdx::Real *g3, kdx::Word *x22, kdx::Real *tops, \
      kdx::Real *weirs, kdx::Real *paths, kdx::Word *x23, kdx::Real *pitch, kdx::Real *fhole, kdx::Real *g4,          \
      kdx::Real *x24, kdx::Word *x9, kdx::Real *hvgiven, kdx::Int *hvbasis, kdx::Real *hlgiven, kdx::Int *hlbasis,    \
      kdx::Word *x10, kdx::Word *x11, kdx::Real *kf, kdx::Word *x12, kdx::Word *x13, kdx::Word *x14, kdx::Word *x15,  \
      const kdx::Int *o38, const kdx::Int *o39, kdx::Int *mt, kdx::Int *ht, kdx::Int *ia, kdx::Int *hc,               \
      kdx::Word *x16, const kdx::Int *o45, kdx::Word *x17, const kdx::Int *o47, kdx::Word *x18, kdx::Real *x25,       \
      kdx::Real *dctime, kdx::Int *gckey, const kdx::Int *gp11, const kdx::Int *gp13, kdx::Word *x19, kdx::Word *x21, \
      kdx::Word *x26, kdx::Word *x27, kdx::Word *x28, kdx::Word *x29, kdx::Word *x30, kdx::Word *x31

extern "C" {
// Packed section (58 arguments): first and last stage (9, 10); packing type (12, below 100
// random), vendor (13), the modified-Tsai option (14, 0: this input names no packing material),
// size code (15); packed height per stage (18: PACK-HT over the section's stages, else HETP);
// diameter (21); specific area (25), the 20 packing constants (26: 1-3 Stichlmair, 4 CL, 5 CV,
// 6-8 corrugation base, side, height, 9 surface enhancement, 10 the BRF-92 liquid divisor, 11
// corrugation angle, 12-14 CS, CFl, Ch of Billet and Schultes where the databank has them, else 0), void fraction (27), nominal size (28), critical surface tension
// of the material (29); given vapour and liquid holdups and their bases (31-34: 1 volume, 2
// mass, 3 moles; the real missing marker when not given); percent holdups of the free volume
// (37 vapour, 38 liquid); correlation codes (45-48: mass transfer, heat transfer, area, holdup);
// the generalized-correlation sentence (54). G1 (19) is 0 and X3 (16) 0.
void VT_PACKPARM(KDX_PACKPARM_PARAMS);
// Packed section, second part (23 arguments): the cross-sectional area (17) of the diameter (8).
void VT_PACKPAR2(const kdx::Int* ptype, const kdx::Int* pcode2, const kdx::Int* pcode3, const kdx::Int* pcode4,
                 const kdx::Int* first, const kdx::Int* last, kdx::Real* x3, kdx::Real* diam, kdx::Real* dnom,
                 kdx::Word* x4, kdx::Real* hseg, kdx::Real* pkarea, kdx::Real* pkdata, kdx::Real* eps, kdx::Real* sigc,
                 const kdx::Int* imiss, kdx::Real* acol, kdx::Int* mt, kdx::Int* ht, kdx::Int* ia, kdx::Int* hc,
                 kdx::Word* x9, kdx::Word* x13);
// Tray section (61 arguments): first and last stage (9, 10); G2 the tray type (11); passes (12,
// 1 to 4); G1 the hole diameter (13); diameter (14); G3 the tray spacing (16); the three tray
// arrays of four words (18 downcomer top widths, 19 weir lengths, 20 flow-path lengths per
// panel, completed by VT_TRAYPAR2); hole pitch (22) and fractional hole area (23); G4 the
// downcomer clearance (24); given holdups and bases (27-30, as for packings); the vapour holdup
// factor (33, 1: the vapour space above the froth counts); correlation codes (40-43); X25 (49)
// the weir height for VT_TRAYPAR2; the downcomer residence time (50, 0: the input gives none, so
// the downcomer liquid is not counted); the generalized-correlation sentence (51).
void VT_TRAYPARM(KDX_TRAYPARM_PARAMS);
// Tray section, second part (28 arguments), from the diameter (3), the passes (2) and the
// downcomer top widths (array 4): cross-sectional area (14), bubbling area (15, the
// cross-section less the downcomers), G5 the area over the inlet downcomers (16, half the
// downcomer area), G6 the flow-path length of a pass (17), the weir length of a pass (19, the
// chord of the side downcomer), the weir height (20, from X25).
#define KDX_TRAYPAR2_PARAMS                                                                                            \
  kdx::Int *g2, kdx::Int *npass, kdx::Real *diam, kdx::Real *tops, kdx::Real *weirs, kdx::Real *paths, kdx::Real *x24, \
      kdx::Word *x23, kdx::Real *g4, kdx::Int *mt, kdx::Int *ht, kdx::Int *ia, kdx::Int *hc, kdx::Real *acol,          \
      kdx::Real *aact, kdx::Real *g5, kdx::Real *g6, kdx::Real *x25, kdx::Real *wlen, kdx::Real *hweir, kdx::Word *x9, \
      kdx::Word *x13, kdx::Word *x26, kdx::Word *x27, kdx::Word *x28, kdx::Word *x29, kdx::Word *x30, kdx::Word *x31
void VT_TRAYPAR2(KDX_TRAYPAR2_PARAMS);
}

extern "C" {
// Derivative twins of the second parts: the diameter (and the packed height, which passes
// through) carry g_p_ directions; the areas, widths and lengths they give carry theirs.
void G_VT_PACKPAR2(kdx::Int& g_p_, kdx::Int& ptype, kdx::Int& pcode2, kdx::Int& pcode3, kdx::Int& pcode4,
                   kdx::Int& first, kdx::Int& last, kdx::Real& x3, kdx::Real& diam, kdx::Real* g_diam,
                   kdx::Int& ldg_diam, kdx::Real& dnom, kdx::Word& x4, kdx::Real& hseg, kdx::Real* g_hseg,
                   kdx::Int& ldg_hseg, kdx::Real& pkarea, kdx::Real* pkdata, kdx::Real& eps, kdx::Real& sigc,
                   kdx::Int& imiss, kdx::Real& acol, kdx::Real* g_acol, kdx::Int& ldg_acol, kdx::Int& mt, kdx::Int& ht,
                   kdx::Int& ia, kdx::Int& hc, kdx::Word& x9, kdx::Word& x13);
void G_VT_TRAYPAR2(kdx::Int& g_p_, kdx::Int& g2, kdx::Int& npass, kdx::Real& diam, kdx::Real* g_diam,
                   kdx::Int& ldg_diam, kdx::Real* tops, kdx::Real* g_tops, kdx::Int& ldg_tops, kdx::Real* weirs,
                   kdx::Real* g_weirs, kdx::Int& ldg_weirs, kdx::Real* paths, kdx::Real* g_paths, kdx::Int& ldg_paths,
                   kdx::Real& x24, kdx::Real* g_x24, kdx::Int& ldg_x24, kdx::Word& x23, kdx::Real& g4, kdx::Int& mt,
                   kdx::Int& ht, kdx::Int& ia, kdx::Int& hc, kdx::Real& acol, kdx::Real* g_acol, kdx::Int& ldg_acol,
                   kdx::Real& aact, kdx::Real* g_aact, kdx::Int& ldg_aact, kdx::Real& g5, kdx::Real* g_g5,
                   kdx::Int& ldg_g5, kdx::Real& g6, kdx::Real* g_g6, kdx::Int& ldg_g6, kdx::Real& x25, kdx::Real& wlen,
                   kdx::Real* g_wlen, kdx::Int& ldg_wlen, kdx::Real& hweir, kdx::Word& x9, kdx::Word& x13,
                   kdx::Word& x26, kdx::Word& x27, kdx::Word& x28, kdx::Word& x29, kdx::Word& x30, kdx::Word& x31);
}

namespace kdx::sizing {
// The databank's measured packing factor (1/m) of a random packing (type, size and material codes
// as TPSR_RETRPF); 0 where the table has none.
kdx::Real tabulated_packing_factor(kdx::Int type, kdx::Int size, kdx::Int material);
}

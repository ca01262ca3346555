// The rate-based data of the sizing and rating library (engine/sizing/vt.h): packing databank,
// default correlations, corrugation geometry, hole pitch and the generalized-correlation
// sentences.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/vt.h"

using kdx::Int;
using kdx::Real;

namespace {

using kdx::dms::given;

// Random packings (Billet and Schultes' published data of metal Pall rings and the ceramic
// Raschig ring): type, nominal size, specific area m2/m3, void fraction, CL, CV. Each is found
// under the report's codes (type 15 PALL-RING, 16 RASCHIG-RING; size 114 25-MM, 116 35-MM,
// 119 50-MM) and, for inputs written before those, under type 2 (Pall) or 1 (Raschig) with the
// size in millimetres. The packing factor (1/ft) is the measured one of Kister's table
// (Distillation Design, 1992, table 8.3, after Strigle and Kister and Gill): 1 in metal Pall
// rings 56, 2 in 27, 1 in ceramic Raschig rings 179; none is tabulated for the 35 mm ring (0).
// Each is of one material (the rating input's material codes: 1 and 9 plastic, 2, 5, 6 and 8
// metal, 3 ceramic); a section naming another material has a packing of other data (1 in plastic
// Pall rings have a void fraction of 0.89 against the metal ring's 0.95), which the databank does
// not hold, while no material or STANDARD (7) takes the databank's.
enum class Material { kMetal, kCeramic };
struct Random {
  Int type, size;
  Real area, voidf, cl, cv, nominal, fp;  // nominal size in m, packing factor in 1/ft
  Material material;
};
constexpr Material kM = Material::kMetal, kC = Material::kCeramic;
constexpr Random kRandom[] = {
    {15, 114, 223.5, 0.954, 1.440, 0.336, 0.025, 56.0, kM}, {15, 116, 139.4, 0.965, 1.012, 0.341, 0.035, 0.0, kM},
    {15, 119, 112.6, 0.951, 1.192, 0.410, 0.050, 27.0, kM}, {16, 114, 190.0, 0.680, 1.361, 0.412, 0.025, 179.0, kC},
    {2, 25, 223.5, 0.954, 1.440, 0.336, 0.025, 56.0, kM},   {2, 35, 139.4, 0.965, 1.012, 0.341, 0.035, 0.0, kM},
    {2, 50, 112.6, 0.951, 1.192, 0.410, 0.050, 27.0, kM},   {1, 25, 190.0, 0.680, 1.361, 0.412, 0.025, 179.0, kC}};

bool of_material(const Random& p, Int material) {
  if (!given(material) || material < 1 || material > 10 || material == 7) return true;
  if (p.material == Material::kCeramic) return material == 3;
  return material == 2 || material == 5 || material == 6 || material == 8;
}

// Structured sheet packings: type, specific area, void fraction, corrugation base width, side
// and height (m), corrugation angle (degrees).
struct Structured {
  Int type;
  Real area, voidf, base, side, height, angle;
};
constexpr Structured kStructured[] = {{250, 250.0, 0.97, 0.0241, 0.0171, 0.0119, 45.0}};

const Random* random_packing(Int type, Int size, Int material) {
  for (const Random& p : kRandom)
    if (p.type == type && p.size == size && of_material(p, material)) return &p;
  return nullptr;
}
const Structured* structured_packing(Int type) {
  for (const Structured& p : kStructured)
    if (p.type == type) return &p;
  return nullptr;
}

void fill(Real& v, Real value) {
  if (!given(v)) v = value;
}
void fill(Int& v, Int value) {
  if (!given(v)) v = value;
}

bool raschig(Int type, Int vendor) { return vendor == 9 || type == 802 || (type >= 903 && type <= 905); }

// The coefficients of generalized-correlation sentence `number`: count word, number list,
// characteristic-length list and the word before the first coefficient list.
Int gencor(Int number, const Int* intv, const Real* realv, int count, int numbers, int lengths, int before, int n,
           Int& length, Real* consts) {
  const Int ns = intv[count - 1];
  if (!given(ns) || ns <= 0) return -1;
  const Int at = intv[numbers - 1];
  if (!given(at) || at < 1) return -1;
  Int m = 0;
  for (Int g = 1; g <= ns && m == 0; ++g)
    if (given(number) && intv[at + g - 2] == number) m = g;
  if (m == 0) return -2;
  const Int lp = intv[lengths - 1];
  length = given(lp) && lp >= 1 && given(intv[lp + m - 2]) ? intv[lp + m - 2] : 1;
  // Lists that were never placed hold no coefficients.
  for (int k = 1; k <= n; ++k) {
    const Int p = intv[before + k - 1];
    consts[k - 1] = given(p) && p >= 1 ? realv[p + m - 2] : DMS_RGLOB.r(kdx::dmsw::RMISS);
  }
  return 0;
}

}  // namespace

kdx::Real kdx::sizing::tabulated_packing_factor(Int type, Int size, Int material) {
  const Random* p = random_packing(type, size, material);
  return p != nullptr && p->fp > 0.0 ? p->fp / 0.3048 : 0.0;
}

extern "C" {

void VT_PKCORRDEF(const Int* type, const Int* vendor, Int* mt, Int* ht, Int* ia, Int* hc) {
  fill(*ht, 1);
  // A mass-transfer correlation with an area of its own brings that area when none is named: the
  // interfacial area the column reports, and that its films, heat transfer and reactions use, is
  // then the one its mass transfer was computed on (BRF-85 transfers on the whole packing surface;
  // BRF-92's wetted area is smaller, by 9 % on FRI's cyclohexane/heptane column).
  // A correlation named for the other kind of packing is refused by the input check; its area is
  // not offered.
  const bool sheets = given(*type) && *type >= 100;
  const bool random_own = *mt == 1 || *mt == 2 || *mt == 3 || *mt == 20 || *mt == 21;
  const bool sheet_own = *mt == 11 || *mt == 12 || *mt == 22;
  if (given(*mt) && (sheets ? sheet_own : random_own) && !raschig(*type, *vendor)) fill(*ia, *mt);
  if (raschig(*type, *vendor)) {
    fill(*mt, 4);
    fill(*ia, 4);
    fill(*hc, 5);
  } else if (given(*type) && *type >= 100) {
    fill(*mt, 12);
    fill(*ia, 12);
    fill(*hc, 2);
  } else {
    fill(*mt, 1);
    fill(*ia, 1);
    fill(*hc, 3);
  }
}

void TPSR_RETRPF(const Int* type, const Int* /*vendor*/, const Int* material, const Int* size,
                 const Real* /*value*/, Real* area, Real* voidf, Real* /*c1*/, Real* /*c2*/, Real* /*c3*/,
                 Real* /*work1*/, Real* psize, Real* /*w1*/, Real* /*w2*/, Real* /*w3*/, Real* /*w4*/, Real* /*w5*/,
                 Real* cl, Real* cv, kdx::Word* /*text*/, Real* /*work2*/) {
  if (const Random* p = random_packing(*type, *size, material ? *material : DMS_GLOBAL.i(kdx::dmsw::IMISS))) {
    fill(*area, p->area);
    fill(*voidf, p->voidf);
    fill(*psize, p->nominal);
    fill(*cl, p->cl);
    fill(*cv, p->cv);
  } else if (const Structured* s = structured_packing(*type)) {
    fill(*area, s->area);
    fill(*voidf, s->voidf);
  }
}

void VT_RTRSPP(const Int* type, const Int* /*vendor*/, const Int* /*material*/, const Int* /*size*/,
               Real* /*work1*/, Real* record, Real* /*work2*/) {
  const Structured* s = structured_packing(*type);
  if (s == nullptr) return;
  fill(record[5], s->base);
  fill(record[6], s->side);
  fill(record[7], s->height);
  fill(record[10], s->angle);
}

void VT_PACKGC(const Int* number, const Int* intv, const Real* realv, const Int*, const Int*, const Int*, const Int*,
               Int* length, Real* consts, Int* rc) {
  *rc = gencor(*number, intv, realv, 2028, 1978, 1979, 1979, 30, *length, consts);
}

void VT_TRCORRDEF(const Int* tray, Int* mt, Int* ht, Int* ia, Int* hc) {
  fill(*ht, 1);
  if (*tray == 2) {
    fill(*mt, 21);
    fill(*ia, 2);
    fill(*hc, 2);
  } else if (*tray >= 3 && *tray <= 5) {
    fill(*mt, 11);
    fill(*ia, 1);
    fill(*hc, 1);
  } else {
    fill(*mt, 1);
    fill(*ia, 1);
    fill(*hc, 1);
  }
}

void VT_TRAYGC(const Int* number, const Int* intv, const Real* realv, const Int*, const Int*, const Int*, const Int*,
               Int* length, Int* velocity, Real* consts, Int* rc) {
  *velocity = 1;
  *rc = gencor(*number, intv, realv, 2079, 2029, 2030, 2031, 27, *length, consts);
  // The liquid-velocity option sits in the list at 2031, beside the length option's, for the
  // sentence found.
  const Int at = intv[2029 - 1], vp = intv[2031 - 1];
  if (*rc != 0 || !given(vp) || vp < 1) return;
  for (Int g = 1; g <= intv[2079 - 1]; ++g)
    if (intv[at + g - 2] == *number && given(intv[vp + g - 2])) *velocity = intv[vp + g - 2];
}

void TPSR_HOLEPITCHDEF(const Real* hole, const Real* fraction, Real* pitch) {
  if (!given(*hole) || *hole <= 0.0) return;
  const Real f = *fraction;
  *pitch = given(f) && f > 0.0 && f < 1.0 ? *hole * std::sqrt(0.907 / f) : 3.0 * *hole;
}

}

// Acid-gas stage efficiencies: carbon dioxide and hydrogen sulphide efficiencies of the stages of
// rated tray and packed sections, moved towards the efficiency library's answer, and the profile
// dump of those components.
#pragma once
#include "core/record.h"
#include "core/types.h"

namespace kdx {

// Position in the column's component list of the component with the given formula ("H2S",
// "CO2"), 0 when it is not on the list.
Int AGCOMP(const char* formula, const Int* idx, Int nc);

// True when the profile dump is asked for: INTV word 948 from 0 to 100.
bool AGTEST(const Int* intv);

// The tray or packing parameters of one section for the efficiency library: stage (not read),
// section kind (2 packed, 3 or 4 trays), its number within the kind, INTV, REALV, a word for the
// library, the integer record (20 words) and real record (30 words) out, two arrays for the
// library, the stage's feed flag, NSTG.
void AGPARM(const Int& stage, const Int& kind, const Int& section, const Int* intv, const Real* realv, Word* word,
            Int* irec, Real* rrec, Real* arr1, Real* arr2, const Int& feedflag, const Int& nstg);

// 46 arguments: NSTG, decanters, NC, feeds, component list, option sets, condenser code, trace
// level, (9, 10), T, (12), P, L, L1, L2, V, liquid side draws, the decanters' L1 and L2 draws,
// (21), alternative L and V, X, X1, X2, Y, per feed the liquid and vapour stages, flow, vapour
// fraction, liquid and vapour mole fractions, the entering-stream work vector (2 NC), the
// stage-1 exchange (real, bottom-liquid addition, switch, vector, reactions word), INTV, REALV,
// per feed the convention and nominal stage, the feeds' leading dimension, the efficiencies
// E (NC x NSTG, in and out) and the root-mean-square change out.
void AGEFF(const Int& nstg, const Int& ndec, const Int& nc, const Int& nfeed, const Int* idx, const Int* opt,
           const Int& cond, const Int& trace, const Word* a9, const Word* a10, const Real* t, const Word* a12,
           const Real* p, Real* l, const Real* l1, const Real* l2, const Real* v, const Real* wl, const Real* l1d,
           const Real* l2d, const Word* a21, const Real* lalt, const Real* valt, Real* x, const Real* x1,
           const Real* x2, const Real* y, const Int* fl, const Int* fv, const Real* ff, const Real* fvf, const Real* fx,
           const Real* fy, Real* work, const Real& exreal, const Real& addl, const Int& exswitch, Real* exvec,
           const Word& react, const Int* intv, const Real* realv, const Int* fconv, const Int* fnom, const Int& ldf,
           Real* e, Real& rms);

// 30 arguments: NSTG, NC, feeds, component list, option sets, condenser code, two words of the
// property parameter library, block ID (two words), liquid and vapour temperatures, pressures,
// L, V, liquid side draws, (16), X, Y, K-values, per feed the vapour stage, flow, vapour fraction
// and vapour mole fractions (NC a feed), the stage-1 exchange real, the bottom-liquid addition,
// the exchange switch and vector, the reactions word, the acid-gas-calculation flag, E.
void AGDUMP(const Int& nstg, const Int& nc, const Int& nfeed, const Int* idx, const Int* opt, const Int& cond,
            const Word* pp1, const Word* pp2, const Word* blockid, const Real* tl, const Real* tv, const Real* p,
            Real* l, const Real* v, const Real* wl, const Word* a16, Real* x, const Real* y, const Real* k,
            const Int* fv, const Real* ff, const Real* fvf, const Real* fy, const Real& exreal, const Real& addl,
            const Int& exswitch, Real* exvec, const Word& react, const Int& acid, const Real* e);

// Whether the rate-based model is active for the column.
bool acid_gas_rate_based();
// Whether AGEFF and AGDUMP read the stage flows from the alternative profiles: with pumparounds,
// three phases, a decanter or the rate-based model (the column is not the plain two-phase one).
bool acid_gas_alternate_flows();

// The column as AGEFF and AGDUMP read it, for as long as the object lives: the stage-1 liquid
// fractions exchanged with the exchange vector (a condenser that gives them, or a reacting
// column, with the exchange real given), and off the Newton path the bottom-liquid addition on
// the bottom stage's liquid. Both are undone when the object goes.
class AcidGasReading {
 public:
  AcidGasReading(Int nstg, Int nc, Int cond, Int exswitch, const Word& react, Real exreal, Real addl, Real* x,
                 Real* exvec, Real* l);
  ~AcidGasReading();
  AcidGasReading(const AcidGasReading&) = delete;
  AcidGasReading& operator=(const AcidGasReading&) = delete;

 private:
  Int nstg_, nc_;
  Real *x_, *exvec_, *l_;
  bool exchange_;
  Real lbottom_;
};

// What the acid-gas efficiencies and their dump receive of a two-phase column beyond its
// profiles: the sizing message level, the free-water flag, the condenser code, the subcooled
// reflux temperature, the thermosyphon circulation (it counts with the bottom liquid), the feeds'
// entering streams and the stage-1 exchange vector.
struct AcidGasColumn {
  Int level = 0, fw = 0, cond = 0;
  Real tsub = 0, circulation = 0;
  const Int *fl = nullptr, *fv = nullptr, *fconv = nullptr, *fnom = nullptr;
  const Real *ff = nullptr, *fvf = nullptr, *fx = nullptr, *fy = nullptr;
  Int ldf = 0;
  Real* exvec = nullptr;
  // With feeds not all described there are no entering streams to give the library.
  bool feeds_described(Int nfeed) const { return nfeed == 0 || (fl && fv && fvf && fx && fy && ff && fconv && fnom); }
};

// The column's words for the acid-gas routines from the driver's work areas (integer and real,
// 1-based offsets), INTV and REALV, the feed flows, the top stage temperature and NC.
AcidGasColumn acid_gas_column(const Int* iwork, const Real* rwork, const Int* intv, Real* realv, const Real* feedflows,
                              Real t1, Int nc);

// One efficiency update of a two-phase column's rated stages (no decanters): E moves towards the
// library's answer and the root-mean-square change comes back. `work` holds 2 NC reals. lalt,
// valt: the flows each stage passes on to the next (a column whose stages also feed pumparounds
// or draws beside them); absent, L and V themselves.
Real acid_gas_update(const AcidGasColumn& a, Int nstg, Int nc, Int nfeed, const Int* ids, const Int* opt, const Real* t,
                     const Real* p, Real* l, const Real* v, const Real* wl, Real* x, const Real* y, Real* work,
                     const Int* intv, const Real* realv, Real* e, const Real* lalt = nullptr,
                     const Real* valt = nullptr);

// The profile dump of a two-phase column; K (NC x NSTG) is filled with y / x first.
void acid_gas_profile_dump(const AcidGasColumn& a, Int nstg, Int nc, Int nfeed, const Int* ids, const Int* opt,
                           const Word* blockid, const Real* t, const Real* p, Real* l, const Real* v, const Real* wl,
                           Real* x, const Real* y, Real* k, Real* work, bool acid, const Real* e);

}  // namespace kdx

// Packing and unpacking of the stage and column-level unknowns of the two-phase Newton system: the
// column state into the unknown vector with bounds and scales, and back, in the layout walk's
// order. The stream, hydraulic and hold-up unknowns of equation-oriented stream mode are not
// handled here; the walk still counts them, so a vector holding them keeps their positions.
#pragma once
#include <string_view>

#include "src/newton2p/layout.h"

namespace kdx::cmb {

struct FeedSplitDerivs;

// The column variables the stage unknowns stand for. Stage arrays have NSTG entries; x, y, l, v
// and E are NC x NSTG, s is NSOLID x NSTG; ffac has one entry per feed; ext holds the reaction
// extents one after the other over the stages that have them.
struct StageState {
  RVec T, TV, P, Lt, Vt, Ls, Vs, S, fL, fV, ffac, ext;
  RMat x, y, l, v, s, E;
};

// Unknown vector, bounds and scales: NVAR entries each.
struct Vectors {
  RVec x, lo, hi, scale;
};

// The column lists the walk over the unknowns reads, as the packing services receive them (null
// where the column has no such list).
struct ListArgs {
  Int *rxcnt = nullptr, *rxfirst = nullptr, *rxset = nullptr, *compcode = nullptr, *complist = nullptr;
  Int *duty = nullptr, *lsd = nullptr, *vsd = nullptr, *hbal = nullptr, *ffcount = nullptr, *ffcode = nullptr;
  Int *fs1 = nullptr, *fs2 = nullptr, *fflash = nullptr, *effcount = nullptr, *effflag = nullptr;
  Int *dstype = nullptr, *dsvar = nullptr, *dsact = nullptr, *hycode = nullptr, *hycount = nullptr;
  Int *hyflag = nullptr, *pend = nullptr;
  Word* fshort = nullptr;
  Real* hyreal = nullptr;
};
Lists unknown_lists(const Shape& sh, const ListArgs& a, IVec intv, RVec realv);

// The column-level quantities the column-level unknowns stand for (stage arrays of NSTG entries;
// feeds F and z with z in rows of NCTOT; design-specification entries; section and feed pressure
// drops; the ratio specifications' feed and component lists).
struct ColumnState {
  RVec Q, loss, lsdv, vsdv, ltot, vtot, secp, secdp, fdp, F, dsval, dsscale;
  RMat z;
  IVec complist, rfeeds, rcomps, dstype;
  Real tsub = 0.0;
};
// Packs and unpacks the column-level unknowns (every other position is left as it is).
void pack_column(const Layout& lay, const Shape& sh, const Lists& ls, StageState& st, ColumnState& cs,
                 const Vectors& out);
void unpack_column(const Layout& lay, const Shape& sh, const Lists& ls, StageState& st, ColumnState& cs, RVec x);

// The streams of equation-oriented mode: feeds (z NCTOT x NF) with their state, heat streams with
// their stages, products (component rows NCTOT x NP) with their state, the feed split and the
// stage feed totals and slots it fills, the stage option records and the component list.
struct StreamState {
  RVec F, Tf, Pf, hf, Vf, FB;
  RMat z;
  RVec qin, qout;
  IVec qinst, qoutst, hbal;
  IVec ptype, pstage;
  RVec pF, ph, pP, pT, pV;
  RMat pc;
  RVec vf, hl, hv;
  RMat xf, yf;
  IVec sl, sv, fflash;
  // Open feeds (their split is unknown): the flash's temperature and pressure, the sums of the
  // liquid's and the vapour's fractions.
  RVec tfl, pfl, sx, sy;
  // The free-water share of each feed (a column with free water).
  RVec wf;
  RVec ftot, hfeed;
  RMat slots;
  IVec noslot, sid, opt, ids;
  RVec Q, loss;
};
// The stream arrays located through the work records (INTV for the option records and components).
StreamState stream_state(const Shape& sh, IVec intv);
// Whether every stream array the packing and unpacking read has a position.
bool streams_complete(const Shape& sh, const StreamState& ss);
// Packs the stream unknowns (feeds, inlet heat, products from the stages they leave, outlet heat);
// the products' flows and states and the outlet heat duties are stored as they are packed. tsub:
// the subcooled reflux temperature. Q must hold the stage duties.
void pack_streams(const Layout& lay, const Shape& sh, const StageState& s, StreamState& ss, const Vectors& out,
                  Real tsub);
// Lower bound of the component flows of a column whose streams are unknowns: a small negative
// share of the largest feed, so that a vanishing flow is not pinned.
Real feed_flow_bound(const Shape& sh, const StreamState& ss);
// Unpacks the stream unknowns, clearing the stage feed totals and slots first.
void unpack_streams(const Layout& lay, const Shape& sh, StreamState& ss, RVec x);
// Splits every feed at the stage pressures p and adds its parts to the stage feed totals and slots
// (open feeds keep the split unpacked with their unknowns).
void distribute_feeds(const Shape& sh, StreamState& ss, RVec p);
// The stage whose property-option record an open feed's flash reads: its liquid stage, else its
// vapour stage.
Int open_feed_stage(const StreamState& ss, Int k);
// The derivatives of every feed's split at the stage pressures p (unit entries for a feed entering
// whole, perturbed flashes for one the column flashes). The flashes start from the feeds'
// temperatures.
void feed_split_derivatives(const Shape& sh, StreamState& ss, RVec p, FeedSplitDerivs& d);

// Reaction extents of the whole column (the length of the extents array).
Int extent_count(const Lists& ls, Int nstg);
// Unknowns of the walk with the hold-ups after them: the count the dimensions stored.
Int unknown_count(const Layout& lay, IVec intv, RVec realv);
// Whether the walk's count is the dimensions' NVAR; otherwise status := 1 and the mismatch message
// of the routine that packs or unpacks.
bool counts_agree(std::string_view routine, const Layout& lay, IVec intv, RVec realv, Int& status);

// Packs the stage unknowns; floors the stage flows first (and writes them back). flb is the lower
// bound of unfloored component flows. Returns the number of positions walked (NVAR).
Int pack_stages(const Layout& lay, const Shape& sh, const Lists& ls, StageState& st, const Vectors& out, Real flb);
// Unpacks the stage unknowns; outside stream mode the floors, the temperature step limit and the
// draw factors of stages without side draws correct the state and the vector. Returns NVAR.
Int unpack_stages(const Layout& lay, const Shape& sh, const Lists& ls, StageState& st, RVec x);

}  // namespace kdx::cmb

// The run driver's calls of the routines of other subsystems, each with its argument list gathered
// from the input vectors, the work records and the run driver's own arguments.
#include <utility>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/driver/args.h"
#include "src/driver/run.h"
#include "src/insideout/insideout.h"
#include "src/newton2p/newton2p.h"
#include "src/nqcurve/nqcurve.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/report/report.h"
#include "src/results/results.h"
#include "src/sizing/sizing.h"
#include "src/threephase/threephase.h"
#include "engine/uu/words.h"
#include "src/records/words.h"

namespace kdx {

namespace {
// The first 65 arguments the inside-out and SUM-RATES drivers take alike, in their order: the
// column's sizes, its stage profiles, its feed, draw and specification lists and work arrays, up
// to the reboiler's outlet compositions. The counts are the records' own words, by reference.
struct InsideOutHead {
  // Reference members force the struct to be filled in one go and rule out assigning it later.
  // nfeed is bound to the run's r.nmati, the other five to words of the TPSR_RD3X1 and KDXR_KDXC32
  // records, so whatever a driver writes through them stays after the call.
  Int &nstg, &nc, &nfeed, &feed_columns, &nvary, &nspec;
  Word *arg4, *blockid;
  Int* stage_props;  // six words a stage
  // Vapour comes before liquid here, while call_udl03z passes the liquid draws first. Both are
  // Real pointers, so a swap compiles without a message.
  Real *duty, *vapour_draw, *liquid_draw;
  // These are integers and lie in WKAREA1, while the draw flows they belong to lie in WKAREA2; the
  // offsets of all four are words of KDXR_RDWRK2.
  Int *vapour_draw_codes, *liquid_draw_codes;
  Real *pressure, *temperature, *liquid, *vapour;
  Int* no_feed;  // the stages without a feed
  // The offsets of these six come from two records: the vapour draw ratio and the stripping array
  // from KDXR_WUDL03, the other four from KDXR_RDWORK.
  Real *stage_feed, *feed_enthalpy, *liquid_draw_ratio, *vapour_draw_ratio, *stripping, *reference_temperature;
  Int* comps;
  Real *component_feed, *departure_weights;
  Int* rdwrk2_39;  // the component order vector (rdwrk2::COMP_ORDER), passed on
  Real *x, *y;
  // These hold the arrays at words FEEDF, ZFEED and FEED_COMP of KDXR_RDWORK, in that order. The
  // three-phase and rate-based calls take the same three, but with FEED_COMP well ahead of the
  // other two.
  Real *feed_totals, *feed_compositions, *feed_matrix;  // by feed
  // generation is a REALV list and reaction_vars a work array. The Newton list has no place for
  // reaction_vars and passes word 28 of KDXR_RDINDX there instead.
  Real *generation, *reaction_vars;  // by reaction
  // The manipulated variables.
  Int* vary_type;
  // The upper bound goes before the lower. Both bounds are REALV lists, but the largest step is a
  // work array, so it exists only once its offset in KDXR_RDWORK has been set.
  Real *vary_upper, *vary_lower, *vary_max_step;
  // Taken from the work array at VARY_LOC and not from an INTV list as vary_type is, so it must
  // have been filled before a driver is called.
  Int* vary_index;
  Real* vary_value;
  // The design specifications.
  Int* spec_type;
  // Two constants share the name SPEC_SCALE: the one in rdindx leads to the REALV list in
  // spec_scale, the one in rdwork to the work array in spec_packed. Mixing up the namespaces would
  // hand over the wrong array.
  Real *spec_value, *spec_scale, *spec_weight, *spec_packed;
  // Only the basis and the phase are INTV lists; the stage, component, product, base and property
  // arrays are work arrays in WKAREA1 whose offsets are in KDXR_RDWORK.
  Int *spec_basis, *spec_phase, *spec_stage, *spec_comp, *spec_product, *spec_base, *spec_prop;
  Real* spec_function;
  // Bound by dereferencing r.call.nqin, which starts as null in ColumnCall, so the run's arguments
  // must be in place before a head is built.
  Int& nqin;
  Real* heat_duties;  // of the heat inlets
  Int* vary_stream;
  Int* rdwrk2_40;  // flags of the outside-loop variables (rdwrk2::OUTER_FLAGS), passed on
  Real *efficiency, *spec_calc, *missing_out;
  Int* spec_phase2;
  // Their REALV positions are words of UU_KDXC17, not of KDXR_RDINDX, which is why they are
  // resolved with rv directly and not with R.
  Real *reboiler_x, *reboiler_y;
};

// Gathers addresses and references only; no array is copied. Positions and offsets are read at the
// moment of the call, so a head goes stale once a record word changes. Each call therefore builds
// a new one, and it must do so after the work records are filled.
InsideOutHead inside_out_head(Run& r) {
  // The values are matched to the members by order alone. Many neighbours have the same pointer
  // type, so an entry added or moved here needs the same change in the struct and in both places
  // that spell the head out, or arrays change places with no compile error.
  return {TPSR_RD3X1.i(rd3x1::NSTG),
          TPSR_RD3X1.i(rd3x1::NC),
          r.nmati,
          KDXR_KDXC32.i(4),
          KDXR_KDXC32.i(kdxc32::NVARY),
          KDXR_KDXC32.i(kdxc32::NSPEC),
          r.call.arg4,
          r.call.blockid,
          args::I(r, rdindx::PROPREC),
          args::R(r, rdindx::Q),
          args::W2(r, KDXR_RDWRK2, rdwrk2::W),
          args::W2(r, KDXR_RDWRK2, rdwrk2::U),
          args::W1(r, KDXR_RDWRK2, rdwrk2::VDRAW_FLAG),
          args::W1(r, KDXR_RDWRK2, rdwrk2::LDRAW_FLAG),
          args::R(r, rdindx::P),
          args::R(r, rdindx::T),
          args::R(r, rdindx::L),
          args::R(r, rdindx::V),
          args::W1(r, KDXR_RDWORK, rdwork::NOFEED),
          args::W2(r, KDXR_RDWORK, rdwork::FTOT),
          args::W2(r, KDXR_RDWORK, rdwork::HFEED),
          args::W2(r, KDXR_RDWORK, rdwork::RL),
          args::W2(r, KDXR_WUDL03, wudl03::PV),
          args::W2(r, KDXR_WUDL03, wudl03::S3),
          args::W2(r, KDXR_RDWORK, rdwork::TREF),
          args::I(r, rdindx::COMPS),
          args::W2(r, KDXR_RDWORK, rdwork::FCOMP),
          args::W2(r, KDXR_RDWORK, rdwork::WDEP),
          args::W1(r, KDXR_RDWRK2, rdwrk2::COMP_ORDER),
          args::R(r, rdindx::X),
          args::R(r, rdindx::Y),
          args::W2(r, KDXR_RDWORK, rdwork::FEEDF),
          args::W2(r, KDXR_RDWORK, rdwork::ZFEED),
          args::W2(r, KDXR_RDWORK, rdwork::FEED_COMP),
          args::R(r, rdindx::GENERATION),
          args::W2(r, KDXR_RDREAC, rdreac::EXTENTS),
          args::I(r, rdindx::VARY_TYPE),
          args::R(r, rdindx::VARY_UPPER),
          args::R(r, rdindx::VARY_LOWER),
          args::W2(r, KDXR_RDWORK, rdwork::VARY_MAXSTEP),
          args::W1(r, KDXR_RDWORK, rdwork::VARY_LOC),
          args::R(r, rdindx::VARY_VALUE),
          args::I(r, rdindx::SPEC_TYPE),
          args::R(r, rdindx::SPEC_VALUE),
          args::R(r, rdindx::SPEC_SCALE),
          args::R(r, rdindx::SPEC_WEIGHT),
          args::W2(r, KDXR_RDWORK, rdwork::SPEC_SCALE),
          args::I(r, rdindx::SPEC_BASIS),
          args::I(r, rdindx::SPEC_PHASE),
          args::W1(r, KDXR_RDWORK, rdwork::DSSTAG),
          args::W1(r, KDXR_RDWORK, rdwork::DSCOMP),
          args::W1(r, KDXR_RDWORK, rdwork::DSPROD),
          args::W1(r, KDXR_RDWORK, rdwork::DSBREF),
          args::W1(r, KDXR_RDWORK, rdwork::DSPROP),
          args::W2(r, KDXR_RDWORK, rdwork::DSFVAL),
          *r.call.nqin,
          args::W2(r, KDXR_RDWORK, rdwork::QIN),
          args::I(r, rdindx::VARY_STREAM),
          args::W1(r, KDXR_RDWRK2, rdwrk2::OUTER_FLAGS),
          args::W2(r, KDXR_RDWORK, rdwork::EFF),
          args::R(r, rdindx::SPEC_CALC),
          args::W2(r, KDXR_RDWRK2, rdwrk2::SR_OUT),
          args::I(r, rdindx::SPEC_PHASE2),
          args::rv(r, UU_KDXC17.i(kdxc17::XPOS)),
          args::rv(r, UU_KDXC17.i(kdxc17::YPOS))};
}

// Either driver with the head and then its own arguments.
template <class Driver, class... Own>
void call_with_inside_out_head(Run& r, Driver driver, Own&&... own) {
  // The head may be a local: its references and pointers lead to storage outside it, so the driver
  // still works on the records and lists themselves.
  const InsideOutHead h = inside_out_head(r);
  // The head fills positions 1 to 65, so a driver's own arguments start at 66. Forwarding keeps a
  // count such as *r.call.lintv an lvalue, so a driver that takes it by reference gets the
  // caller's word and not a copy.
  driver(h.nstg, h.nc, h.nfeed, h.feed_columns, h.nvary, h.nspec, h.arg4, h.blockid, h.stage_props, h.duty,
         h.vapour_draw, h.liquid_draw, h.vapour_draw_codes, h.liquid_draw_codes, h.pressure, h.temperature, h.liquid,
         h.vapour, h.no_feed, h.stage_feed, h.feed_enthalpy, h.liquid_draw_ratio, h.vapour_draw_ratio, h.stripping,
         h.reference_temperature, h.comps, h.component_feed, h.departure_weights, h.rdwrk2_39, h.x, h.y,
         h.feed_totals, h.feed_compositions, h.feed_matrix, h.generation, h.reaction_vars, h.vary_type, h.vary_upper,
         h.vary_lower, h.vary_max_step, h.vary_index, h.vary_value, h.spec_type, h.spec_value, h.spec_scale,
         h.spec_weight, h.spec_packed, h.spec_basis, h.spec_phase, h.spec_stage, h.spec_comp, h.spec_product,
         h.spec_base, h.spec_prop, h.spec_function, h.nqin, h.heat_duties, h.vary_stream, h.rdwrk2_40, h.efficiency,
         h.spec_calc, h.missing_out, h.spec_phase2, h.reboiler_x, h.reboiler_y, std::forward<Own>(own)...);
}
}  // namespace

// Adds to the common head the XA and step lists, the six utility lists, the input vectors with
// their lengths, the control words, two work areas, the draw fractions and the first-stage list of
// the varied variables.
void call_udl03(Run& r) {
  // Here each length goes before its vector, INTV before REALV, and the control words are the
  // block's own, r.call.blkctl. call_udl03q differs on both points, so its list cannot be copied
  // from this one.
  call_with_inside_out_head(r, UDL03, args::R(r, rdindx::XA), args::R(r, rdindx::VARY_STEP),
                            args::I(r, rdindx::UTIL_COMP), args::R(r, rdindx::UTIL_PRES), args::R(r, rdindx::UTIL_TIN),
                            args::I(r, rdindx::UTIL_PHASE), args::R(r, rdindx::UTIL_CP), args::R(r, rdindx::UTIL_UA),
                            *r.call.lintv, r.intv.data(), *r.call.lrealv, r.realv.data(), r.call.arg2, r.call.blkctl,
                            r.call.wkarea1, r.call.wkarea2, args::W2(r, KDXR_RDWRK2, rdwrk2::LFRAC),
                            args::W2(r, KDXR_RDWRK2, rdwrk2::VFRAC), args::I(r, rdindx::VARY_STAGE1));
}

// Shares the head with call_udl03 but not the order of what follows: REALV goes before its length
// and the inlets before their count, while INTV still comes after its length further down.
void call_udl03q(Run& r) {
  // The control words are the run's own r.blkctl and not r.call.blkctl, so a status set by UDL03Q
  // lands in the run's array. Each draw fraction array is followed directly by its basis array:
  // LFRAC, LFRAC_BASIS, VFRAC, VFRAC_BASIS.
  call_with_inside_out_head(r, UDL03Q, r.realv.data(), *r.call.lrealv, r.blkctl.data(), r.call.arg2, r.call.inlets,
                            *r.call.nin, KDXR_RDREA6.i(rdrea6::NQ_PASS), args::R(r, rdindx::XA),
                            args::I(r, rdindx::UTIL_COMP), args::R(r, rdindx::UTIL_PRES), args::R(r, rdindx::UTIL_TIN),
                            args::I(r, rdindx::UTIL_PHASE), args::R(r, rdindx::UTIL_CP), args::R(r, rdindx::UTIL_UA),
                            *r.call.lintv, r.intv.data(), r.call.wkarea1, r.call.wkarea2,
                            args::W2(r, KDXR_RDWRK2, rdwrk2::NS_LOWER), args::W2(r, KDXR_RDWRK2, rdwrk2::NS_UPPER),
                            args::W2(r, KDXR_RDWRK2, rdwrk2::NS_WORK1), args::W2(r, KDXR_RDWRK2, rdwrk2::NS_WORK2),
                            args::W2(r, KDXR_RDWRK2, rdwrk2::NS_WORK3), args::W2(r, KDXR_RDWRK2, rdwrk2::NS_WORK4),
                            args::W2(r, KDXR_RDWRK2, rdwrk2::LFRAC), args::W2(r, KDXR_RDWRK2, rdwrk2::LFRAC_BASIS),
                            args::W2(r, KDXR_RDWRK2, rdwrk2::VFRAC), args::W2(r, KDXR_RDWRK2, rdwrk2::VFRAC_BASIS),
                            args::I(r, rdindx::VARY_STAGE1));
}

namespace {
// The Newton driver and its equation-oriented pass share one argument list.
using NewtonDriver = decltype(&UDL03K);
// The driver type is taken from UDL03K, so UDL03N must have exactly the same signature; a change
// to only one of them stops the build at its wrapper below.
void call_newton(Run& r, NewtonDriver driver) {
  // The head is built here but spelled out by hand, because this list puts further arrays between
  // the head's members and call_with_inside_out_head can only add at the end.
  const InsideOutHead h = inside_out_head(r);
  // Three arrays are inserted: TV after the temperature, word 42 after the vapour flow and word 43
  // after y. Word 28 takes the place of reaction_vars one for one. The head thus takes 65 + 3 = 68
  // positions, and the arguments of this list start at 69 with VARY_COMPS.
  driver(h.nstg, h.nc, h.nfeed, h.feed_columns, h.nvary, h.nspec, h.arg4, h.blockid, h.stage_props, h.duty,
         h.vapour_draw, h.liquid_draw, h.vapour_draw_codes, h.liquid_draw_codes, h.pressure, h.temperature,
         args::R(r, rdindx::TV), h.liquid, h.vapour, args::R(r, 42), h.no_feed, h.stage_feed, h.feed_enthalpy,
         h.liquid_draw_ratio, h.vapour_draw_ratio, h.stripping, h.reference_temperature, h.comps, h.component_feed,
         h.departure_weights, h.rdwrk2_39, h.x, h.y, args::R(r, 43), h.feed_totals, h.feed_compositions,
         h.feed_matrix, h.generation, args::R(r, 28), h.vary_type, h.vary_upper, h.vary_lower, h.vary_max_step,
         h.vary_index, h.vary_value, h.spec_type, h.spec_value, h.spec_scale, h.spec_weight, h.spec_packed,
         h.spec_basis, h.spec_phase, h.spec_stage, h.spec_comp, h.spec_product, h.spec_base, h.spec_prop,
         h.spec_function, h.nqin, h.heat_duties, h.vary_stream, h.rdwrk2_40, h.efficiency, h.spec_calc,
         h.missing_out, h.spec_phase2, h.reboiler_x, h.reboiler_y, args::W1(r, KDXR_RDWORK, rdwork::VARY_COMPS),
         args::I(r, rdindx::VARY_STAGE1), args::I(r, 31), args::R(r, rdindx::XA), args::R(r, rdindx::VARY_STEP),
         args::I(r, rdindx::UTIL_COMP), args::R(r, rdindx::UTIL_PRES), args::R(r, rdindx::UTIL_TIN),
         args::I(r, rdindx::UTIL_PHASE), args::R(r, rdindx::UTIL_CP), args::R(r, rdindx::UTIL_UA), *r.call.lintv,
         r.intv.data(), *r.call.lrealv, r.realv.data(), r.call.arg2, r.call.blkctl, r.call.wkarea1, r.call.wkarea2);
}
}  // namespace

void call_udl03k(Run& r) { call_newton(r, UDL03K); }
void call_udl03n(Run& r) { call_newton(r, UDL03N); }

// Does not use the common head: the order differs from the start, and the stage and component
// counts are not passed one by one but inside the whole TPSR_RD3X1 record.
void call_udl03z(Run& r) {
  UDL03Z(r.nmati, KDXR_KDXC32.i(kdxc32::NVARY), KDXR_KDXC32.i(kdxc32::NSPEC), TPSR_RD3X1.data(), args::R(r, rdindx::T),
         args::R(r, rdindx::P), args::R(r, rdindx::Y), args::R(r, rdindx::X1), args::R(r, rdindx::X2),
         args::R(r, rdindx::X), args::R(r, rdindx::L), args::R(r, rdindx::V),
         args::W1(r, KDXR_RDWRK2, rdwrk2::LDRAW_FLAG), args::W1(r, KDXR_RDWRK2, rdwrk2::VDRAW_FLAG),
         args::W1(r, KDXR_WUDL03, 1), args::W1(r, KDXR_RDWORK, rdwork::NOFEED), args::R(r, rdindx::Q),
         args::W2(r, KDXR_RDWRK2, rdwrk2::U), args::W2(r, KDXR_RDWRK2, rdwrk2::W),
         args::W2(r, KDXR_RDWORK, rdwork::HFEED), args::W2(r, KDXR_RDWORK, rdwork::TREF), args::I(r, rdindx::COMPS),
         args::I(r, rdindx::PROPREC), args::W1(r, KDXR_RDWORK, rdwork::LLTEST), args::W2(r, UU_KDXRC1, 8),
         args::W1(r, UU_KDXRC1, 9), args::W1(r, KDXR_WUDL03, 71), args::W1(r, KDXR_WUDL03, 73),
         args::W1(r, KDXR_WUDL03, wudl03::DTOPT), args::W2(r, KDXR_RDWORK, rdwork::FEED_COMP),
         args::W2(r, KDXR_RDWORK, rdwork::FTOT), args::W2(r, KDXR_WUDL03, 66), args::W2(r, KDXR_WUDL03, 67),
         args::W2(r, KDXR_WUDL03, 64), args::W2(r, KDXR_WUDL03, 65), args::W1(r, KDXR_RDWRK2, rdwrk2::OUTER_FLAGS),
         args::W2(r, KDXR_RDWORK, rdwork::FEEDF), args::W2(r, KDXR_RDWORK, rdwork::ZFEED), args::I(r, 29),
         args::R(r, 63), args::R(r, 62), args::W2(r, KDXR_RDWORK, rdwork::VARY_MAXSTEP),
         args::W1(r, KDXR_RDWORK, rdwork::VARY_LOC), args::R(r, 64), args::I(r, 1), args::R(r, 2), args::R(r, 3),
         args::R(r, 4), args::W2(r, KDXR_RDWORK, rdwork::SPEC_SCALE), args::I(r, 6), args::I(r, 5),
         args::W1(r, KDXR_RDWORK, rdwork::DSSTAG), args::W1(r, KDXR_RDWORK, rdwork::DSCOMP),
         args::W1(r, KDXR_RDWORK, rdwork::DSPROD), args::W1(r, KDXR_RDWORK, rdwork::DSBREF),
         args::W1(r, KDXR_RDWORK, rdwork::DSPROP), args::W2(r, KDXR_RDWORK, rdwork::DSFVAL),
         args::W2(r, KDXR_RDWORK, rdwork::QIN), args::I(r, 32), args::R(r, 33), args::I(r, 19), args::R(r, 34),
         *r.call.lintv, r.intv.data(), *r.call.lrealv, r.realv.data(), r.call.arg2, r.call.blkctl,
         args::R(r, rdindx::L1), args::R(r, rdindx::L2), r.call.wkarea1, r.call.wkarea2, r.call.blockid, r.call.arg4,
         args::W2(r, KDXR_RDWRK2, rdwrk2::LFRAC), args::W2(r, KDXR_RDWRK2, rdwrk2::VFRAC), args::I(r, 30));
}

namespace {

// The two three-phase result passes share one argument list.
template <class Routine>
void call_udl3z_pass(Run& r, Routine routine) {
  // The two nulls after FCOMP hold places in the list, and dropping them would shift every later
  // argument. The separate liquids come before the total here (L1, L2, L and X1, X2, X), whereas
  // call_udl03b and call_udl03w pass the total first.
  routine(TPSR_RD3X1.data(), r.nmati, *r.call.nqin, args::R(r, rdindx::T), args::R(r, rdindx::TV),
          args::R(r, rdindx::P), args::R(r, rdindx::V), args::R(r, rdindx::L1), args::R(r, rdindx::L2),
          args::R(r, rdindx::L), args::R(r, 42), args::R(r, rdindx::Y), args::R(r, rdindx::X1), args::R(r, rdindx::X2),
          args::R(r, rdindx::X), args::R(r, 43), args::W2(r, KDXR_WUDL03, wudl03::VC), args::W2(r, KDXR_WUDL03, 57),
          args::W2(r, KDXR_WUDL03, 58), args::W2(r, KDXR_WUDL03, wudl03::LC),
          args::W2(r, KDXR_RDWRK2, rdwrk2::SOLID_FLOWS), args::R(r, rdindx::Q), args::W2(r, KDXR_RDWORK, rdwork::HFEED),
          args::W1(r, KDXR_RDWORK, rdwork::NOFEED), args::W1(r, KDXR_WUDL03, 1), args::W2(r, KDXR_RDWORK, rdwork::TREF),
          args::I(r, rdindx::COMPS), args::I(r, rdindx::PROPREC), args::W1(r, KDXR_RDWORK, rdwork::LLTEST),
          args::W1(r, KDXR_WUDL03, 71), args::I(r, 79), args::I(r, 80), args::I(r, 81), args::I(r, 82),
          args::W2(r, KDXR_RDWORK, rdwork::FEED_COMP), args::W2(r, KDXR_RDWORK, rdwork::FTOT),
          args::W2(r, KDXR_RDWORK, rdwork::FCOMP), nullptr, nullptr, args::W2(r, KDXR_RDWRK2, rdwrk2::W),
          args::W2(r, KDXR_WUDL03, 66), args::W2(r, KDXR_WUDL03, 67), args::W2(r, KDXR_RDWRK2, rdwrk2::U),
          args::W1(r, KDXR_RDWRK2, rdwrk2::OUTER_FLAGS), args::W2(r, KDXR_RDWORK, rdwork::FEEDF),
          args::W2(r, KDXR_RDWORK, rdwork::ZFEED), args::R(r, 63), args::R(r, 62), args::R(r, 64), args::R(r, 27),
          args::W2(r, KDXR_RDWRK2, rdwrk2::PRODUCTION), args::R(r, rdindx::XA), args::W1(r, KDXR_RDWRK2, rdwrk2::EQ1),
          args::W1(r, KDXR_RDWRK2, rdwrk2::EQ2), args::W1(r, KDXR_RDWRK2, rdwrk2::EQLL), *r.call.lintv, r.intv.data(),
          *r.call.lrealv, r.realv.data(), r.call.arg2, r.call.blkctl, r.call.wkarea1, r.call.wkarea2, r.call.arg4,
          r.call.blockid);
}

}  // namespace

// Like call_udl3zn, it hands over the block's own control words, so a status set in either pass is
// seen by the block; call_vtfinl, by contrast, keeps its status apart.
void call_udl3zr(Run& r) { call_udl3z_pass(r, UDL3ZR); }

void call_udl3zn(Run& r) { call_udl3z_pass(r, UDL3ZN); }

// The six parts of the scratch area past the first have no sizes of their own yet: they go out
// as absent lists.
void call_rd3snp(Run& r, Int prepare, Int reset, Int snapshot) {
  // The outlets come as three groups of start, fraction and given arrays, for OUT1, OUT2 and OUTV.
  // No control words are passed, so no status comes back that way. prepare, reset and snapshot are
  // this function's copies and all Int: nothing written to them would reach the caller, and
  // callers must keep their order.
  RD3SNP(args::W1(r, KDXR_RDWORK, rdwork::OUT1_START), args::W2(r, KDXR_RDWORK, rdwork::OUT1_FRAC),
         args::W2(r, KDXR_RDWORK, rdwork::OUT1_GIVEN), args::W1(r, KDXR_RDWORK, rdwork::OUT2_START),
         args::W2(r, KDXR_RDWORK, rdwork::OUT2_FRAC), args::W2(r, KDXR_RDWORK, rdwork::OUT2_GIVEN),
         args::W1(r, KDXR_RDWORK, rdwork::OUTV_START), args::W2(r, KDXR_RDWORK, rdwork::OUTV_FRAC),
         args::W2(r, KDXR_RDWORK, rdwork::OUTV_GIVEN), args::W1(r, UU_KDXC15, 1), args::W1(r, UU_KDXC15, 2),
         args::R(r, rdindx::Q), args::W2(r, KDXR_RDWORK, rdwork::SD1_FLOW), args::W2(r, KDXR_RDWORK, rdwork::SD2_FLOW),
         args::W2(r, KDXR_RDIBAS, 7), args::W2(r, KDXR_RDIBAS, 8), args::I(r, 1), args::R(r, 2), args::I(r, 55),
         args::I(r, 5), args::W1(r, KDXR_RDWORK, rdwork::DSSTAG), args::W1(r, KDXR_RDWORK, rdwork::DSPROD),
         args::W1(r, KDXR_RDWORK, rdwork::DSBREF), args::W1(r, KDXR_RDWORK, rdwork::DSPROP), args::I(r, 19),
         args::I(r, 29), args::W1(r, KDXR_RDWORK, rdwork::VARY_LOC), args::I(r, 30), args::I(r, 31),
         args::W1(r, KDXR_RDWORK, rdwork::VARY_COMPS), args::I(r, 48), args::I(r, 56), args::I(r, 57), args::I(r, 49),
         args::I(r, 50), args::W1(r, KDXR_RDREAC, rdreac::FF_CODES), args::I(r, 52), args::I(r, 53), args::I(r, 86),
         args::I(r, 54), args::I(r, 59), args::I(r, 60), args::I(r, 87), args::I(r, 61),
         args::W1(r, KDXR_RDREAC, rdreac::FF_COUNTS), args::I(r, 51), args::I(r, 58), args::W1(r, KDXR_WUDL03, 1),
         args::W1(r, KDXR_RDWORK, rdwork::DECANTER), args::W2(r, KDXR_WUDL03, wudl03::DTDIFF),
         args::I(r, rdindx::COMPS), args::W1(r, KDXR_WUDL03, 63), args::I(r, 88), args::I(r, 89), args::I(r, 35),
         args::I(r, 47), args::I(r, 90), args::W2(r, KDXR_RDWORK, rdwork::PA_VALUES),
         args::W1(r, KDXR_RDWORK, rdwork::PROD_STAGE), args::W1(r, KDXR_RDWORK, rdwork::PROD_KIND),
         args::W1(r, UU_KDXRC1, 9), nullptr, nullptr, nullptr, nullptr, nullptr, KDXR_RDREA8.i(rdrea8::FEED_VARY),
         KDXR_RDREA8.i(rdrea8::EFF_VARY), KDXR_RDREA8.i(rdrea8::SIMULT), prepare, reset, snapshot, args::I(r, 108),
         args::I(r, 109));
}

void call_nqcurv(Run& r) {
  // INTV and REALV come from r.call here, not from r.intv and r.realv. The closing lambda lets
  // NQCURV run the algorithm again on this same Run; it holds r by reference, so it must not be
  // kept after the run ends. The list addresses are worked out once before NQCURV starts, so a
  // position changed during a rerun would not move them.
  NQCURV(r.call.arg2, r.call.blkctl, r.call.arg4, r.call.blockid, *r.call.lintv, r.call.intv, *r.call.lrealv,
         r.call.realv, *r.call.nin, r.call.inlets, *r.call.nout, r.call.outlets, *r.call.nqin, r.nmati, *r.call.nqout,
         r.nmato, r.call.wkarea1, r.call.wkarea2, r.call.wkarea3, r.call.wkarea4,
         args::W1(r, KDXR_RDWORK, rdwork::NOFEED), KDXR_RDNQCR.i(1), args::iv(r, KDXR_RDNQCR.i(4)),
         args::iv(r, KDXR_RDNQCR.i(5)), args::iv(r, KDXR_RDNQCR.i(6)), args::iv(r, KDXR_RDNQCR.i(7)),
         args::iv(r, KDXR_RDNQCR.i(8)), args::iv(r, KDXR_RDNQCR.i(9)), args::rv(r, KDXR_RDNQCR.i(18)),
         args::iv(r, KDXR_RDNQCR.i(20)), args::iv(r, KDXR_RDNQCR.i(53)), args::iv(r, KDXR_RDNQCR.i(54)),
         args::iv(r, KDXR_RDNQCR.i(3)), args::rv(r, KDXR_RDNQCR.i(10)), args::rv(r, KDXR_RDNQCR.i(11)),
         args::rv(r, KDXR_RDNQCR.i(12)), args::rv(r, KDXR_RDNQCR.i(13)), args::rv(r, KDXR_RDNQCR.i(14)),
         args::rv(r, KDXR_RDNQCR.i(15)), args::iv(r, KDXR_RDNQCR.i(19)), args::iv(r, KDXR_RDNQCR.i(16)),
         args::iv(r, KDXR_RDNQCR.i(17)), KDXR_RDNQCR.i(21), KDXR_RDNQCR.i(30), KDXR_RDNQCR.i(39),
         args::iv(r, KDXR_RDNQCR.i(2)), args::iv(r, KDXR_RDNQCR.i(44)), args::iv(r, KDXR_RDNQCR.i(22)),
         args::iv(r, KDXR_RDNQCR.i(23)), args::iv(r, KDXR_RDNQCR.i(24)), args::rv(r, KDXR_RDNQCR.i(25)),
         args::rv(r, KDXR_RDNQCR.i(26)), args::rv(r, KDXR_RDNQCR.i(27)), args::rv(r, KDXR_RDNQCR.i(28)),
         args::rv(r, KDXR_RDNQCR.i(29)), args::rv(r, KDXR_RDNQCR.i(31)), args::rv(r, KDXR_RDNQCR.i(32)),
         args::rv(r, KDXR_RDNQCR.i(33)), args::rv(r, KDXR_RDNQCR.i(34)), args::rv(r, KDXR_RDNQCR.i(35)),
         args::rv(r, KDXR_RDNQCR.i(36)), args::rv(r, KDXR_RDNQCR.i(37)), args::rv(r, KDXR_RDNQCR.i(38)),
         args::rv(r, KDXR_RDNQCR.i(40)), args::rv(r, KDXR_RDNQCR.i(41)), args::rv(r, KDXR_RDNQCR.i(42)),
         args::rv(r, KDXR_RDNQCR.i(43)), args::iv(r, KDXR_RDNQCR.i(45)), args::iv(r, KDXR_RDNQCR.i(46)),
         args::iv(r, KDXR_RDNQCR.i(47)), args::iv(r, KDXR_RDNQCR.i(48)), TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS),
         args::iv(r, KDXR_RDNQCR.i(49)), args::iv(r, KDXR_RDNQCR.i(50)), TPSR_RD3X1.i(rd3x1::NDEC),
         args::iv(r, KDXR_RDNQCR.i(51)), args::rv(r, KDXR_RDNQCR.i(52)), [&r] { rerun_algorithm_driver(r); });
}

void call_vtoffl(Run& r) {
  // Takes the offset vector wkoffv but none of the work areas, so through its arguments it can
  // deal with offsets only and not with what is stored there.
  VTOFFL(*r.call.lintv, r.intv.data(), *r.call.lrealv, r.realv.data(), r.call.arg8, r.call.wkoffv, r.call.arg2,
         r.call.blkctl);
}

// Passes rows and mode straight through. INTV and REALV go without their lengths and there are no
// control words, so the positions must already be valid and no status comes back through blkctl.
void call_vtlocr(Run& r, Int rows, Int mode) {
  VTLOCR(rows, TPSR_RD3X1.data(), DMS_NCOMP.data(), args::I(r, rdindx::COMPS), args::W1(r, UU_KDXRC1, 9), r.intv.data(),
         r.realv.data(), mode);
}

void call_vtpadj(Run& r) {
  // spare_offset is an offset in the data store, not in a work area; when it is below 1, VTPADJ
  // gets a null pointer.
  Int* spare = reinterpret_cast<Int*>(args::plex_at(r.spare_offset));
  // Word 345 of INTV is passed itself and not as the position of a list. REALV and its length go
  // before INTV and its length, the reverse of call_vtoffl.
  VTPADJ(TPSR_RD3X1.i(rd3x1::NSTG), r.intv(345), TPSR_RD3X1.i(rd3x1::NC), r.rb_flag, spare, args::W2(r, UU_KDXRC1, 8),
         *r.call.lrealv, r.realv.data(), *r.call.lintv, r.intv.data(), args::I(r, rdindx::COMPS));
}

namespace {

// The rate-based pass and its final pass take one argument list; the final pass gets a block
// control word of its own (0), so its status does not reach the block's.
void call_rate_based(Run& r, decltype(&VTDRIV) routine, Int* blkctl) {
  // Temperatures, flows and compositions are found through VT_VTIDX1 and not through the
  // KDXR_RDINDX words the three-phase passes use, while pressure and duty still come from
  // KDXR_RDINDX. Vapour goes before liquid in the flows, compositions and draws, but TL before TV.
  // The two nulls after FCOMP hold places.
  routine(
      TPSR_RD3X1.data(), r.nmati, *r.call.nqin, args::rv(r, VT_VTIDX1.i(vtidx1::TL)),
      args::rv(r, VT_VTIDX1.i(vtidx1::TV)), args::R(r, rdindx::P), args::rv(r, VT_VTIDX1.i(vtidx1::VFLOW)),
      args::rv(r, VT_VTIDX1.i(vtidx1::LFLOW)), args::rv(r, VT_VTIDX1.i(vtidx1::Y)), args::rv(r, VT_VTIDX1.i(vtidx1::X)),
      args::W2(r, KDXR_WUDL03, wudl03::VC), args::W2(r, KDXR_WUDL03, 57), args::R(r, rdindx::Q),
      args::W2(r, KDXR_RDWORK, rdwork::HFEED), args::W1(r, KDXR_RDWORK, rdwork::NOFEED), args::W1(r, KDXR_WUDL03, 1),
      args::I(r, rdindx::COMPS), args::I(r, rdindx::PROPREC), args::iv(r, VT_VTIDX1.i(vtidx1::LIQ_ON)),
      args::iv(r, VT_VTIDX1.i(vtidx1::VAP_ON)), args::W2(r, KDXR_RDWORK, rdwork::FEED_COMP),
      args::W2(r, KDXR_RDWORK, rdwork::FTOT), args::W2(r, KDXR_RDWORK, rdwork::FCOMP), nullptr, nullptr,
      args::W2(r, KDXR_RDWRK2, rdwrk2::W), args::W2(r, KDXR_RDWRK2, rdwrk2::U), args::W2(r, KDXR_RDWORK, rdwork::FEEDF),
      args::W2(r, KDXR_RDWORK, rdwork::ZFEED), args::R(r, 63), args::R(r, 62), args::R(r, 64), args::R(r, 27),
      args::W2(r, KDXR_RDWRK2, rdwrk2::PRODUCTION), args::R(r, rdindx::XA), *r.call.lintv, r.intv.data(),
      *r.call.lrealv, r.realv.data(), r.call.arg2, blkctl, r.call.wkarea1, r.call.wkarea2, r.call.arg4, r.call.blockid);
}

}  // namespace

void call_vtdriv(Run& r) { call_rate_based(r, VTDRIV, r.call.blkctl); }

void call_vtfinl(Run& r) {
  // Lives only for this call, so a caller cannot learn from call_vtfinl or from the block's
  // control words how the final pass ended.
  Int k0 = 0;
  call_rate_based(r, VTFINL, &k0);
}

// outlet_offset counts from 1 in WKAREA1. An offset that is not set, 0 for example, gives a null
// outlet table, and the call is still made.
void call_udl03b(Run& r, Int outlet_offset) {
  Int* outlet_table = args::W1at(r, outlet_offset);
  UDL03B(r.call.blkctl, r.call.arg2, *r.call.lrealv, r.realv.data(), *r.call.lintv, r.intv.data(), outlet_table,
         *r.call.nout, *r.call.nqout, args::R(r, rdindx::T), args::R(r, rdindx::TV), args::R(r, rdindx::P),
         args::I(r, rdindx::COMPS), args::R(r, rdindx::X), args::R(r, rdindx::X1), args::R(r, rdindx::X2),
         args::R(r, rdindx::Y), args::R(r, 43), args::W2(r, KDXR_RDWRK2, rdwrk2::U), args::W2(r, KDXR_WUDL03, 66),
         args::W2(r, KDXR_WUDL03, 67), args::W2(r, KDXR_RDWRK2, rdwrk2::W), TPSR_RD3X1.i(rd3x1::NSTG),
         TPSR_RD3X1.data(), r.call.propopt, args::I(r, rdindx::PROPREC), args::R(r, rdindx::L), args::R(r, rdindx::L1),
         args::R(r, rdindx::L2), args::R(r, rdindx::V), args::R(r, 42), args::W2(r, KDXR_WUDL03, wudl03::LP),
         args::W2(r, KDXR_WUDL03, 64), args::W2(r, KDXR_WUDL03, 65), args::W2(r, KDXR_WUDL03, wudl03::VP),
         args::W2(r, KDXR_RDWORK, rdwork::HFEED), *r.call.nin, *r.call.nqin, args::W2(r, KDXR_RDWORK, rdwork::QIN),
         args::W1at(r, r.call.wkoffv[76 - 1]), KDXR_KDXC31.i(1), r.call.outlets, args::W2(r, KDXR_RDWORK, rdwork::EFF),
         r.call.inlets, args::W1(r, UU_KDXRC1, 9), args::W2(r, KDXR_RDWORK, rdwork::FEEDF),
         args::W1(r, KDXR_RDWORK, rdwork::VARY_LOC), args::W1(r, KDXR_RDWORK, rdwork::VARY_COMPS),
         args::R(r, rdindx::XA), args::I(r, 44), args::I(r, 45), args::plex_at(KDXR_RDINDX.i(46)), r.call.wkarea1,
         r.call.wkarea2, r.call.wkarea3, r.call.wkarea4, r.call.sizreq, r.call.arg20, KDXR_KDXC32.i(4),
         args::W2(r, KDXR_RDWORK, rdwork::FEED_COMP), args::W1(r, KDXR_RDWORK, rdwork::NOFEED),
         args::W2(r, KDXR_RDWRK2, rdwrk2::FEED_FACTOR), DMS_NCOMP.data(), args::rlist(r, 1477), args::rlist(r, 1480),
         args::W1(r, UU_KDXRC1, 9));
}

// Close to call_udl03b but not interchangeable with it: it passes E1 and E2 in place of EFF, adds
// the two BETA arrays and the block id, and leaves out sizreq and arg20.
void call_udl03w(Run& r, Int outlet_offset) {
  Int* outlet_table = args::W1at(r, outlet_offset);
  // Words 64 and 65 of KDXR_WUDL03 go before LP here and after it in call_udl03b. The numbers
  // given to rlist are INTV words that hold REALV positions; this list takes 1477 to 1480, the
  // other only 1477 and 1480. The array at word 9 of UU_KDXRC1 is again passed twice.
  UDL03W(r.call.blkctl, r.call.arg2, *r.call.lrealv, r.realv.data(), *r.call.lintv, r.intv.data(), outlet_table,
         *r.call.nout, *r.call.nqout, args::W1(r, KDXR_RDWORK, rdwork::LLTEST), args::W2(r, KDXR_RDWRK2, rdwrk2::U),
         args::W2(r, KDXR_WUDL03, 66), args::W2(r, KDXR_WUDL03, 67), args::R(r, rdindx::T), args::R(r, rdindx::TV),
         args::R(r, rdindx::P), args::I(r, rdindx::COMPS), args::R(r, rdindx::X), args::R(r, rdindx::X1),
         args::R(r, rdindx::X2), args::R(r, rdindx::Y), args::R(r, 43), args::W2(r, KDXR_RDWRK2, rdwrk2::W),
         TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NC), r.call.propopt, args::I(r, rdindx::PROPREC),
         r.call.blockid, args::R(r, rdindx::L), args::R(r, rdindx::L1), args::R(r, rdindx::L2), args::R(r, rdindx::V),
         args::R(r, 42), args::W2(r, KDXR_WUDL03, 64), args::W2(r, KDXR_WUDL03, 65),
         args::W2(r, KDXR_WUDL03, wudl03::LP), args::W2(r, KDXR_WUDL03, wudl03::VP),
         args::W2(r, KDXR_RDWORK, rdwork::HFEED), *r.call.nin, *r.call.nqin, args::W2(r, KDXR_RDWORK, rdwork::QIN),
         args::W1at(r, r.call.wkoffv[76 - 1]), KDXR_KDXC31.i(1), r.call.outlets, args::W2(r, KDXR_RDWORK, rdwork::E1),
         args::W2(r, KDXR_RDWORK, rdwork::E2), args::W2(r, KDXR_WUDL03, wudl03::BETA1),
         args::W2(r, KDXR_WUDL03, wudl03::BETA2), args::W1(r, KDXR_WUDL03, 1), r.call.inlets, args::W1(r, UU_KDXRC1, 9),
         args::W1(r, KDXR_WUDL03, 71), args::W1(r, KDXR_RDWORK, rdwork::VARY_LOC), args::I(r, 44), args::I(r, 45),
         args::plex_at(KDXR_RDINDX.i(46)), args::I(r, 84), args::I(r, 83), args::W1(r, KDXR_WUDL03, 63), r.call.wkarea1,
         r.call.wkarea2, r.call.wkarea3, r.call.wkarea4, KDXR_KDXC32.i(4), args::W2(r, KDXR_RDWORK, rdwork::FEED_COMP),
         args::W1(r, KDXR_RDWORK, rdwork::NOFEED), args::W2(r, KDXR_RDWRK2, rdwrk2::FEED_FACTOR), DMS_NCOMP.data(),
         args::rlist(r, 1477), args::rlist(r, 1478), args::rlist(r, 1479), args::rlist(r, 1480),
         args::W1(r, UU_KDXRC1, 9));
}

void call_hierwr(Run& r) {
  // Gets the block pointer and the input vectors but no control words, so it has no status to hand
  // back through blkctl.
  HIERWR(r.call.blkptr, *r.call.lintv, r.intv.data(), *r.call.lrealv, r.realv.data());
}

// Passes no temperature, flow or composition list by address; UDL03R gets the whole input vectors,
// the offset vector and all four work areas instead, so the positions and offsets must still be
// valid when it runs.
void call_udl03r(Run& r) {
  // Words 1, 21, 30 and 39 of KDXR_RDNQCR are the same four that call_nqcurv passes as they are,
  // so both routines must read them alike.
  UDL03R(*r.call.nin, r.call.inlets, *r.call.nout, r.call.outlets, *r.call.nqin, *r.call.nqout, *r.call.lintv,
         r.intv.data(), *r.call.lrealv, r.realv.data(), r.call.arg6, r.call.propopt, r.call.arg4, r.call.blockid,
         r.call.arg2, r.call.blkctl, r.call.arg20, r.call.sizreq, r.call.blkptr, TPSR_RD3X1.i(rd3x1::NSTG),
         DMS_NCOMP.data(), r.call.arg8, r.call.wkoffv, args::I(r, rdindx::COMPS), args::I(r, rdindx::PROPREC),
         r.call.wkarea1, r.call.wkarea2, r.call.wkarea3, r.call.wkarea4, KDXR_RDREA1.i(words::LNEWTN), KDXR_RDNQCR.i(1),
         KDXR_RDNQCR.i(21), KDXR_RDNQCR.i(30), KDXR_RDNQCR.i(39), args::W2(r, UU_KDXRC1, 8));
}

}  // namespace kdx

// VTREPT: the rate-based section of the block report: interface profiles, interface temperature,
// area and densities, mass- and heat-transfer rates, heat-transfer coefficients, reaction rates
// and holdups, Murphree and stage efficiencies, packing HETP, binary diffusivities and
// mass-transfer coefficients, and the dimensionless numbers of the correlations.
//
// In:     the converged profiles (VT_VTIDX1), the report calculations' arrays (VT_VTIDXR), the
//         report options 17-27, the report's stage list and its rate-based subset.
// Out:    report lines; the print arrays of the work areas. Status: none. Kept: none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/components.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/report/report.h"
#include "engine/streams/shs.h"
#include "src/ratebased/vtreport.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"

namespace kdx {

namespace {

using rbrep::Arrays;
using rbrep::put;

// The context that the section printers from interface_profiles to dimensionless share. VTREPT
// fills it once and passes it as const, though rptopt, clist, stcond and the views from `a` still
// point at the caller's storage. `a` is a reference, so the Arrays object has to outlive this one.
// rep and rb are copies holding 1-based stage numbers; rxn is zero for a column without reactions.
struct Rept {
  Arrays& a;
  Int* rptopt;
  Int* clist;
  Int* stcond;
  Int reversed = 0, wide = 0;
  std::vector<Int> rep, rb;  // report rows and their rate-based subset (stage numbers)
  Int rxn = 0;
  // `word` is the 1-based number of the report option. Just the value 1 switches a section off, so
  // 0 or any other value prints it.
  bool on(int word) const { return rptopt[word - 1] != 1; }
  // With reversed at -1 the stages are counted from the other end: stage 3 of 10 is labelled 10 +
  // 1 - 3 = 8. Applying it twice gives the stage back.
  Int label(Int s) const { return reversed == -1 ? a.nstg + 1 - s : s; }
};

// A value in report units of unit type `code` and the type's label.
Real conv(Int code, Real v, std::string* label = nullptr) {
  // Starting from v means the value comes back unconverted if the call leaves `out` unwritten.
  Real out = v;
  Word lab[2]{}, text[5]{};
  const Int ten = 10, zero = 0;
  ZREP_RCONV1(&code, &v, &out, lab, &ten, &zero, text);
  if (label) *label = unpack_words(lab, 2);
  return out;
}
// Converts a dummy zero just to obtain the label that the conversion returns for the unit type.
std::string unit_label(Int code) {
  std::string l;
  conv(code, 0.0, &l);
  return l;
}
std::string title(const std::string& t) { return fmt::X(9) + t; }

// A table of component columns over the given stage rows: its title once, then VTRHDR.
void component_table(const Rept& r, const std::string& t, const std::vector<Real>& values, const std::vector<Int>& rows,
                     Int numbering) {
  // Asks for room for one row along with the heading lines, so that a title is not left alone at
  // the foot of a page. The paging of the remaining rows is up to VTRHDR.
  rbrep::page_rows(std::min<Int>(static_cast<Int>(rows.size()), 1), 5, 5);
  put("");
  put(title(t));
  // VTRHDR takes its counts and switches by non-const reference, hence the local copies. Mode 0
  // makes the rows stages; `values` must hold nc entries for each entry of `rows`, in the same
  // order.
  Int nstg = r.a.nstg, cols = r.a.nc, n = static_cast<Int>(rows.size()), one = 1, wide = r.wide, mode = 0;
  VTRHDR(nstg, cols, n, values.data(), r.clist, numbering, rows.data(), one, wide, mode);
}
// An NC x NC table of component rows, its title indented by `indent`.
void pair_table(const Rept& r, const std::string& t, const std::vector<Real>& values, int indent) {
  rbrep::page_rows(1, 5, 5);
  put("");
  put(fmt::X(indent) + t);
  // Mode 1 makes the rows components, so the row list is simply 1 to nc and stage numbering plays
  // no part. `values` is read row by row, which matches the index i * nc + k used by the callers.
  Int nstg = r.a.nstg, cols = r.a.nc, n = r.a.nc, one = 1, wide = r.wide, mode = 1, num = 0;
  std::vector<Int> rows(static_cast<size_t>(n));
  for (Int k = 1; k <= n; ++k) rows[size_t(k - 1)] = k;
  VTRHDR(nstg, cols, n, values.data(), r.clist, num, rows.data(), one, wide, mode);
}

// One of VTREPT's own tables: title and headings repeated on every page, `line(k)` the k-th row.
template <class Line>
void own_table(const std::vector<std::string>& head, Int rows, Line line) {
  // k is the first row not yet printed. With 45 rows and a page that takes 30, the first pass
  // prints rows 1 to 30 and moves k to 31; the second asks for 45 - 31 + 1 = 15 and ends the loop.
  // The loop advances because page_rows grants at least one row.
  Int k = 1;
  do {
    const Int take = rbrep::page_rows(rows - k + 1, 5, 5);
    for (const std::string& h : head) put(h);
    for (Int e = k; e < k + take; ++e) put(line(e));
    k += take;
  } while (k <= rows);
}

// Component values of the rate-based rows, row after row, converted to unit type `code`.
std::vector<Real> rows_of(const Rept& r, Int code, const std::vector<Int>& rows, Real (*value)(const Arrays&, Int, Int)) {
  // The stage loop is outside and the component loop inside, giving the row-after-row layout that
  // component_table hands on. Code 0 means no conversion. `value` is a plain function pointer, so
  // a lambda passed here cannot capture anything; that is why the accessors receive the Arrays
  // object as an argument.
  std::vector<Real> v;
  for (Int s : rows)
    for (Int i = 1; i <= r.a.nc; ++i) v.push_back(code == 0 ? value(r.a, i, s) : conv(code, value(r.a, i, s)));
  return v;
}

// 1. Interface profiles.
void interface_profiles(const Rept& r) {
  if (!r.on(17)) return;
  // A profile that the record does not locate comes back as an empty view with no columns, and the
  // check below then drops all four tables instead of printing part of them.
  const RMat xi = r.a.comps(vtidx1::XINTF), yi = r.a.comps(vtidx1::YINTF);
  if (xi.cols() < r.a.nstg || yi.cols() < r.a.nstg) return;
  const Int nc = r.a.nc;
  std::vector<Real> x, y, mx, my;
  for (Int s : r.rb) {
    std::vector<Real> mxs(static_cast<size_t>(nc)), mys(static_cast<size_t>(nc));
    // The mass fractions are worked out a stage at a time from the nc mole fractions starting at
    // component 1. This relies on the components of one stage lying next to each other in the
    // view.
    SHS_MASFRC(&xi(1, s), r.clist, &r.a.nc, mxs.data());
    SHS_MASFRC(&yi(1, s), r.clist, &r.a.nc, mys.data());
    for (Int i = 1; i <= nc; ++i)
      x.push_back(xi(i, s)), y.push_back(yi(i, s)), mx.push_back(mxs[size_t(i - 1)]), my.push_back(mys[size_t(i - 1)]);
  }
  component_table(r, "****   INTERFACE MOLE X-PROFILE   ****", x, r.rb, r.reversed);
  component_table(r, "****   INTERFACE MOLE Y-PROFILE   ****", y, r.rb, r.reversed);
  component_table(r, "****   INTERFACE MASS X-PROFILE   ****", mx, r.rb, r.reversed);
  component_table(r, "****   INTERFACE MASS Y-PROFILE   ****", my, r.rb, r.reversed);
}

// Reads entry j, or gives dflt when the view is too short, which includes the empty view of an
// array that was not laid out. Only the upper bound is checked, so j must be at least 1.
Real at(const RVec& v, Int j, Real dflt) { return v.size() >= j ? v(j) : dflt; }

// 2. Interface temperature, area and densities.
void interface_state(const Rept& r) {
  if (!r.on(18)) return;
  const Arrays& a = r.a;
  // The stage word holds a volume per amount, and its reciprocal is the density: 0.05 gives 20
  // before unit conversion. A value that is missing or not above 1e-20 yields the missing marker,
  // which avoids a division by zero and is returned without conversion.
  const auto density = [&](int w, Int s) {
    const Real v = at(a.stage(w), s, a.rmiss);
    return v <= 1e-20 || !input::given(v) ? a.rmiss : conv(37, 1.0 / v);
  };
  const std::vector<std::string> head = {
      "", title("****   INTERFACE TEMPERATURE, AREA, DENSITIES   ****"),
      "   STAGE  TEMPERATURE    AREA         LIQUID DENSITY   VAPOR DENSITY",
      fmt::X(10) + fmt::A(unit_label(22), 4) + fmt::X(11) + fmt::A(unit_label(1), 8) + fmt::X(5) +
          fmt::A(unit_label(37), 12) + fmt::X(5) + fmt::A(unit_label(37), 12)};
  own_table(head, static_cast<Int>(r.rb.size()), [&](Int k) {
    const Int s = r.rb[size_t(k - 1)];
    return fmt::X(4) + fmt::I(r.label(s), 3) + " " + fmt::G(conv(22, at(a.stage(vtidx1::TI), s, a.rmiss)), 12, 5) +
           "   " + fmt::G(conv(1, at(a.stage(vtidx1::AREA), s, a.rmiss)), 12, 5) + "  " +
           fmt::G(density(70, s), 12, 5) + "     " + fmt::G(density(71, s), 12, 5);
  });
}

// 3. Mass-transfer rates.
void mass_transfer(const Rept& r) {
  // The three tables show the same transfer at the liquid bulk, the interface and the vapour bulk.
  // Where a film holds no reaction, bulk_rate returns the interface rate, so that side's table
  // repeats the interface figures for the stage.
  if (!r.on(21)) return;
  const std::string u = fmt::A(unit_label(11), 12);
  const auto liq = [](const Arrays& a, Int i, Int s) { return a.bulk_rate(true, i, s); };
  const auto vap = [](const Arrays& a, Int i, Int s) { return a.bulk_rate(false, i, s); };
  const auto inter = [](const Arrays& a, Int i, Int s) {
    const RMat n = a.comps(vtidx1::FLUX);
    return n.cols() >= s ? n(i, s) : a.rmiss;
  };
  component_table(r, "****   LIQUID MASS TRANSFER RATES, " + u + "   ****", rows_of(r, 11, r.rb, liq), r.rb, r.reversed);
  component_table(r, "****   INTERFACE MASS TRANSFER RATES, " + u + "   ****", rows_of(r, 11, r.rb, inter), r.rb,
                  r.reversed);
  component_table(r, "****   VAPOR MASS TRANSFER RATES, " + u + "   ****", rows_of(r, 11, r.rb, vap), r.rb, r.reversed);
}

// 4. Heat-transfer rates and 5. heat-transfer coefficients.
void heat_transfer(const Rept& r) {
  const Arrays& a = r.a;
  const Int rows = static_cast<Int>(r.rb.size());
  if (r.on(23)) {
    const std::vector<std::string> head = {"", title("****   HEAT TRANSFER RATES, " + fmt::A(unit_label(13), 12) + "   ****"),
                                           "   STAGE    TOTAL            CONDUCTION                CONVECTION",
                                           fmt::X(25) + "LIQUID       VAPOR        LIQUID       VAPOR"};
    own_table(head, rows, [&](Int k) {
      const Int s = r.rb[size_t(k - 1)];
      const rbrep::Heat h = rbrep::heat(a, s);
      const Real q = at(a.stage(vtidx1::QI), s, a.rmiss);
      std::string line = fmt::X(4) + fmt::I(r.label(s), 3) + " ";
      // Convection is not stored; it is what remains of the total interface rate after conduction.
      // A total of 100 with 30 conducted on the liquid side prints 70 as liquid convection. The
      // subtraction is done in internal units and each result is converted afterwards.
      for (Real v : {q, h.cond_l, h.cond_v, q - h.cond_l, q - h.cond_v}) line += "   " + fmt::G(conv(13, v), 10, 4);
      return line;
    });
  }
  // The coefficients come from the same heat() products as the rates above, and they are the
  // missing marker on a stage without a positive interfacial area.
  if (r.on(24)) {
    const std::string u = unit_label(16);
    const std::vector<std::string> head = {"", title("****   HEAT TRANSFER COEFFICIENTS, " + fmt::A(u, 16) + "   ****"),
                                           "   STAGE    LIQUID        VAPOR"};
    own_table(head, rows, [&](Int k) {
      const Int s = r.rb[size_t(k - 1)];
      const rbrep::Heat h = rbrep::heat(a, s);
      return fmt::X(4) + fmt::I(r.label(s), 3) + "   " + fmt::G(conv(16, h.h_l), 12, 5) + "   " +
             fmt::G(conv(16, h.h_v), 12, 5);
    });
  }
}

// 6. Reaction rates and holdups of a reacting column, over the report rows.
void reactions(const Rept& r) {
  // A column without reactions prints neither rates nor holdups, whatever its options say. The
  // totals then depend on rxn alone, while option 19 adds the bulk tables and option 25 the film
  // tables.
  if (r.rxn == 0) return;
  const Arrays& a = r.a;
  const std::string u = fmt::A(unit_label(11), 12);
  const auto get = [&](int w, Int i, Int s) {
    const RMat m = a.comps(w);
    return m.cols() >= s ? m(i, s) : a.rmiss;
  };
  std::vector<Real> tl, tv, bl, bv, fl, fv;
  bool vapour = false;
  for (Int s : r.rep)
    for (Int i = 1; i <= a.nc; ++i) {
      const Real rl = get(68, i, s), rv = get(69, i, s), n = get(26, i, s);
      // The film's reaction rate is the change in transfer rate across it, with opposite signs for
      // the two sides. With a liquid bulk rate of 5 and an interface rate of 3, filml is 2; a
      // total liquid rate of 6 then leaves 4 for the bulk. Without reaction in the film the
      // difference is 0 and the total is all bulk.
      const Real filml = a.bulk_rate(true, i, s) - n, filmv = n - a.bulk_rate(false, i, s);
      // One component on one stage above the floor is enough to print the vapour tables for all
      // report rows.
      vapour = vapour || std::fabs(rv) > a.floor;
      tl.push_back(conv(11, rl)), tv.push_back(conv(11, rv));
      bl.push_back(conv(11, rl - filml)), bv.push_back(conv(11, rv - filmv));
      fl.push_back(conv(11, filml)), fv.push_back(conv(11, filmv));
    }
  component_table(r, "****   TOTAL LIQUID REACTION RATES, " + u + "   ****", tl, r.rep, r.reversed);
  if (vapour) component_table(r, "****   TOTAL VAPOR REACTION RATES, " + u + "   ****", tv, r.rep, r.reversed);
  if (r.on(19)) {
    component_table(r, "****   LIQUID BULK REACTION RATES, " + u + "   ****", bl, r.rep, r.reversed);
    if (vapour) component_table(r, "****   VAPOR BULK REACTION RATES, " + u + "   ****", bv, r.rep, r.reversed);
  }
  if (r.on(25)) {
    const auto pts = [&](bool liquid, Int s) {
      // The record word holds the 1-based position in INTV of a list with one entry for each
      // stage. A position or entry outside INTV counts as 0 points, which reads as no film
      // discretisation.
      const Int at44 = VT_VTIDX1.i(liquid ? vtidx1::LFILM_POINTS : vtidx1::VFILM_POINTS);
      return at44 >= 1 && at44 + s - 1 <= a.lintv ? a.intv[at44 + s - 2] : 0;
    };
    bool lf = false, vf = false;
    // A stage counts towards the film tables from two points on, and towards the vapour table only
    // if its liquid film qualifies too: 1 liquid and 4 vapour points set neither flag. One
    // qualifying stage brings the table out for all rows.
    for (Int s : r.rep) lf = lf || pts(true, s) >= 2, vf = vf || (pts(true, s) >= 2 && pts(false, s) >= 2);
    if (lf) component_table(r, "****   LIQUID FILM REACTION RATES, " + u + "   ****", fl, r.rep, r.reversed);
    if (vf) component_table(r, "****   VAPOR FILM REACTION RATES, " + u + "   ****", fv, r.rep, r.reversed);
  }
  // Holdups, by the basis code of their phase.
  const auto holdup = [&](int w, int basis_word, Int s, std::string& label) {
    // The stage's basis code selects the unit type: 1 gives 27, 2 gives 18 and 3 gives 51. With
    // any other code the holdup is returned as 0 with an empty label, and the row printer shows
    // that as a bare 0.000.
    const Real v = at(a.stage(w), s, a.rmiss);
    const Int at36 = VT_VTIDX1.i(basis_word);
    const Int b = at36 >= 1 && at36 + s - 1 <= a.lintv ? a.intv[at36 + s - 2] : 0;
    const Int code = b == 1 ? 27 : b == 2 ? 18 : b == 3 ? 51 : 0;
    if (code == 0) return label = "", 0.0;
    return conv(code, v, &label);
  };
  // The first pass handles the bulk holdups and the second the film holdups. Both take the units
  // from the same two basis lists.
  for (int pair = 0; pair < 2; ++pair) {
    const int wl = pair == 0 ? vtidx1::HOLD_L : vtidx1::HOLD_LF, wv = pair == 0 ? vtidx1::HOLD_V : vtidx1::HOLD_VF;
    bool any = false;
    for (Int s : r.rep)
      for (int w : {wl, wv}) {
        const Real v = at(a.stage(w), r.label(s), a.rmiss);
        any = any || (v > 0.0 && input::given(v));
      }
    // The table is left out unless at least one of its holdups, in either phase, is positive and
    // given.
    if (!any) continue;
    const std::string t = pair == 0 ? title("****   KINETIC REACTION HOLDUPS    ****")
                                    : title("****  FILM KINETIC REACTION HOLDUPS   ****");
    const std::vector<std::string> head = {"", t, "", "   STAGE    LIQUID HOLDUP    UNITS        VAPOR HOLDUP    UNITS"};
    own_table(head, static_cast<Int>(r.rep.size()), [&](Int k) {
      const Int s = r.label(r.rep[size_t(k - 1)]);
      std::string ul, uv;
      const Real hl = holdup(wl, vtidx1::HOLD_L_BASIS, s, ul), hv = holdup(wv, vtidx1::HOLD_V_BASIS, s, uv);
      const std::string lab = fmt::X(4) + fmt::I(s, 3) + fmt::X(5);
      // The four layouts keep the vapour column in place. A printed liquid value takes 10 + 7 + 8
      // + 5 = 30 characters up to a vapour number, the same as 0.000 with 25 blanks; a vapour
      // 0.000 starts one character further on.
      if (hl == 0.0 && hv == 0.0) return lab + "0.000" + fmt::X(26) + "0.000";
      if (hl == 0.0) return lab + "0.000" + fmt::X(25) + fmt::G(hv, 10, 4) + fmt::X(8) + fmt::A(uv, 8);
      if (hv == 0.0) return lab + fmt::G(hl, 10, 4) + fmt::X(7) + fmt::A(ul, 8) + fmt::X(6) + "0.000";
      return lab + fmt::G(hl, 10, 4) + fmt::X(7) + fmt::A(ul, 8) + fmt::X(5) + fmt::G(hv, 10, 4) + fmt::X(8) +
             fmt::A(uv, 8);
    });
  }
}

// 7. Murphree vapour efficiencies of the rate-based stages above the last.
void murphree(const Rept& r) {
  const Arrays& a = r.a;
  if (VT_VTIDXR.i(vtidxr::NTABLES) == 0 || VT_VTIDXR.i(vtidxr::WANT_MURPHREE) == 0) return;
  // The component count n may be 0, so at least one entry is requested for the list view. The loop
  // that fills `cl` is limited by both n and the size of the view, so a list that could not be
  // located gives no columns.
  const Int n = VT_VTIDXR.i(vtidxr::NMURPHREE);
  const IVec comps = a.ires(vtidxr::MURPHREE_COMPS, std::max<Int>(n, 1)),
             stages = a.ires(vtidxr::MURPHREE_STAGES, a.nstg);
  const RMat e = a.res(vtidxr::MURPHREE, a.nc, a.nstg);
  if (e.cols() < a.nstg || stages.size() < a.nstg) return;
  std::vector<Int> rows, cl;
  // The loop stops before nstg because the efficiency is not defined for the last stage. The stage
  // numbers also go into the work area, packed from entry 1: rate-based stages 2, 3 and 5 fill
  // entries 1 to 3. The push comes first, so rows.size() is already the new entry's index.
  for (Int j = 1; j < a.nstg; ++j)
    if (a.rate_based(j)) rows.push_back(j), stages(static_cast<Int>(rows.size())) = j;
  std::vector<Real> v;
  const Int one = 1;
  // A list whose components are all off the column leaves the title and its note alone.
  for (Int k = 1; k <= n && comps.size() >= k; ++k) cl.push_back(comps(k));
  for (Int s : rows)
    for (Int c : cl) {
      // The table's columns follow the requested list and not the column's component order, so
      // each identifier is looked up to find its row in `e`. One that is not found gives a missing
      // value, keeping the row at its full width.
      const Int i = DMS_KIDVEC(&c, r.clist, &one, &one, &one, &one, &r.a.nc);
      v.push_back(i >= 1 ? e(i, s) : a.rmiss);
    }
  rbrep::page_rows(1, 5, 5);
  put("");
  put(title("****   MURPHREE VAPOR EFFICIENCY   ****"));
  Int nstg = a.nstg, cols = static_cast<Int>(cl.size()), nr = static_cast<Int>(rows.size()), wide = r.wide, mode = 0,
      num = 0, offset = 1;
  VTRHDR(nstg, cols, nr, v.data(), cl.data(), num, rows.data(), offset, wide, mode);
  put("");
  put("   NOTE: MURPHREE VAPOR EFFICIENCY IS NOT DEFINED FOR THE LAST STAGE.");
}

// The rate-based stages of the rate-based sections of one kind, section by section.
std::vector<Int> section_stages(const Arrays& a, Int count, Int ids, Int firsts, Int lasts, Int rblist, Int rbcount,
                                Int rbflags) {
  // The integer arguments are INTV word numbers, not values: count and rbcount name the words with
  // the list lengths, the others the words with the list positions. A count equal to the missing
  // marker makes its loop run zero times.
  std::vector<Int> out;
  const Int n = a.iv(count), nrb = a.iv(rbcount);
  for (Int s = 1; dms::not_marker(n, a.imiss) && s <= n; ++s) {
    const Int id = a.list(ids, s), first = a.list(firsts, s), last0 = a.list(lasts, s);
    // m is 0 while the section id has not been found, k once it is found with its flag set, and -1
    // when it is found with the flag zero or missing. Either nonzero value ends the search, so the
    // first match decides.
    Int m = 0;
    for (Int k = 1; dms::not_marker(nrb, a.imiss) && k <= nrb && m == 0; ++k)
      if (a.list(rblist, k) == id) m = a.list(rbflags, k) != 0 && dms::not_marker(a.list(rbflags, k), a.imiss) ? k : -1;
    if (m <= 0 || dms::is_marker(first, a.imiss)) continue;
    // A section without a last stage is taken as a single stage: first 3 with last missing gives
    // stage 3 alone. The range is then cut to 1 to nstg, and stages that are not rate-based are
    // passed over.
    const Int last = dms::is_marker(last0, a.imiss) ? first : last0;
    for (Int j = std::max<Int>(first, 1); j <= std::min(last, a.nstg); ++j)
      if (a.rate_based(j)) out.push_back(j);
  }
  return out;
}

// 8. Stage efficiencies of rate-based trays and 9. HETP of rate-based packings.
void stage_tables(const Rept& r) {
  const Arrays& a = r.a;
  // iw is the integer work array that receives the stage numbers, w the real array holding the
  // results by stage. Code 0 stands for a dimensionless result and also selects the compaction in
  // place; any other code is a unit type and leaves the array as it was.
  const auto table = [&](const std::vector<Int>& st, int iw, int w, const std::string& t, Int code) {
    const IVec keep = a.ires(iw, a.nstg);
    const RVec v = a.res(w, a.nstg);
    if (v.size() < a.nstg || keep.size() < a.nstg) return;
    // The stage efficiencies are compacted in place (entry k comes from a stage at k or below);
    // the HETP stays whole for the packing rating pages, its report values go to scratch.
    std::vector<Real> out;
    for (size_t k = 0; k < st.size(); ++k) {
      // The compaction needs `st` in ascending order without repeats, so that a slot is read
      // before it is overwritten. For stages 3, 4 and 7, entry 1 takes value 3, entry 2 takes
      // value 4, and entry 3 takes value 7 after its old content has moved to entry 1.
      keep(Int(k + 1)) = st[k];
      out.push_back(code == 0 ? v(st[k]) : conv(code, v(st[k])));
      if (code == 0) v(Int(k + 1)) = v(st[k]);
    }
    const std::vector<std::string> head = {"", title(t), "", "   STAGE"};
    own_table(head, static_cast<Int>(st.size()), [&](Int k) {
      return fmt::X(4) + fmt::I(keep(k), 3) + "   " + fmt::G(out[size_t(k - 1)], 12, 5);
    });
  };
  // Beyond the report switches, each table needs a positive count of rate-based sections of its
  // kind. The efficiencies go out under code 0 and the HETP under unit type 17.
  if (VT_VTIDXR.i(vtidxr::NTABLES) != 0 && VT_VTIDXR.i(vtidxr::WANT_EFF) != 0 && a.iv(1800) > 0)
    table(section_stages(a, 659, 614, 615, 616, 1746, 1800, 1747), 44, 34, "****   STAGE EFFICIENCY   ****", 0);
  if (VT_VTIDXR.i(vtidxr::HAS_HETP) != 0 && a.iv(1745) > 0)
    table(section_stages(a, 525, 494, 495, 496, 1684, 1745, 1685), 45, 35,
          "****   PACKING HETP, " + fmt::A(unit_label(17), 8) + "   ****", 17);
}

// 10. Binary diffusivities and mass-transfer coefficients of each rate-based row.
void binary_tables(const Rept& r) {
  // Option 20 governs the diffusivities and option 22 the coefficients. The work is skipped only
  // if both are off, since the coefficients are computed from the diffusivities.
  if (!r.on(20) && !r.on(22)) return;
  const Arrays& a = r.a;
  const Int nc = a.nc;
  const std::string ud = fmt::A(unit_label(4), 12), uk = fmt::A(unit_label(11), 12);
  for (Int s : r.rb) {
    std::vector<Real> dl(size_t(nc * nc)), dv(dl.size()), kl(dl.size()), kv(dl.size());
    rbrep::diffusivities(a, r.stcond, r.clist, true, s, dl.data());
    rbrep::diffusivities(a, r.stcond, r.clist, false, s, dv.data());
    // The coefficient of a pair is a stage prefactor times the diffusivity raised to a stage
    // exponent. A prefactor that cannot be located reads as 0 and makes that phase's coefficients
    // 0.
    const Real c8 = at(a.stage(vtidx1::KL_PRE), s, 0.0), e9 = at(a.stage(vtidx1::KL_EXP), s, 0.0),
               c10 = at(a.stage(vtidx1::KV_PRE), s, 0.0), e11 = at(a.stage(vtidx1::KV_EXP), s, 0.0);
    for (Int i = 0; i < nc; ++i)
      for (Int k = 0; k < nc; ++k) {
        const size_t p = size_t(i * nc + k);
        // With prefactor 3, diffusivity 4 and exponent 0.5 this is 3 * 2 = 6 before conversion.
        // The correlation needs the diffusivity in SI units, so dl and dv may be converted only
        // after both coefficients are formed. A component paired with itself is set to 0.
        kl[p] = i == k ? 0.0 : conv(11, c8 * std::pow(dl[p], e9));
        kv[p] = i == k ? 0.0 : conv(11, c10 * std::pow(dv[p], e11));
        dl[p] = conv(4, dl[p]), dv[p] = conv(4, dv[p]);
      }
    rbrep::page_rows(1, 5, 5);
    put("");
    put(" ****   STAGE " + fmt::I(s, 3) + " BINARY DIFFUSIVITIES & MASS TRANSFER COEFFICIENTS   ****");
    if (r.on(20)) {
      pair_table(r, "****   LIQUID BINARY DIFFUSIVITIES, " + ud + "   ****", dl, 9);
      pair_table(r, "****   VAPOR BINARY DIFFUSIVITIES, " + ud + "   ****", dv, 9);
    }
    if (r.on(22)) {
      pair_table(r, "****   LIQUID BINARY MASS TRANSFER COEFFICIENTS, " + uk + "   ****", kl, 9);
      pair_table(r, "****   VAPOR BINARY MASS TRANSFER COEFFICIENTS, " + uk + "   ****", kv, 9);
    }
  }
}

// 11. Dimensionless numbers with their definitions, and the Schmidt and Sherwood numbers.
void definitions(Int s) {
  put("");
  put(" ****   STAGE " + fmt::I(s, 3) + " DIMENSIONLESS NUMBERS IN CORRELATIONS   ****");
  static const char* const kFormulas[][2] = {
      {"LIQUID REYNOLDS NUMBER FOR PACKING =", " RHOL*UL/(AP*MUL)"},
      {"LIQUID REYNOLDS NUMBER FOR TRAYS =", " RHOL*D*UL/MUL/NP"},
      {"VAPOR REYNOLDS NUMBER FOR PACKING =", " RHOV*UV/(AP*MUV)"},
      {"VAPOR REYNOLDS NUMBER FOR TRAYS =", " RHOV*D*UV/MUV"},
      {"LIQUID FROUDE NUMBER FOR PACKING =", " AP*UL*UL/G"},
      {"LIQUID FROUDE NUMBER FOR TRAYS =", " UL*UL/(G*D)"},
      {"LIQUID WEBBER NUMBER FOR PACKING =", " RHOL*UL*UL/(AP*SIGMA)"},
      {"LIQUID WEBBER NUMBER FOR TRAYS =", " RHOL*D*UL*UL/SIGMA"},
      {"LIQUID CAPILARY NUMBER FOR PACKING AND TRAYS =", " UL*MUL/SIGMA"},
      {"LIQUID SHERWOOD NUMBER FOR PACKING =", " KL/(AP*DL)"},
      {"LIQUID SHERWOOD NUMBER FOR TRAYS =", " KL*D/DL"},
      {"VAPOR SHERWOOD NUMBER FOR PACKING =", " KV/(AP*DV)"},
      {"VAPOR SHERWOOD NUMBER FOR TRAYS =", " KV*D/DV"}};
  // A blank line precedes each formula, so an added entry lengthens the block by two lines; the
  // same goes for the legend below. The page request made before the call has to be kept in mind
  // when the text changes.
  for (const auto& f : kFormulas) put(""), put(std::string(" ") + f[0] + f[1]);
  static const char* const kWhere[] = {
      "WHERE:", "RHOL IS THE LIQUID MASS DENSITY", "RHOV IS THE VAPOR MASS DENSITY", "MUL IS THE LIQUID VISCOSITY",
      "MUV IS THE VAPOR VISCOSITY", "DL IS THE LIQUID DIFFUSIVITY", "DV IS THE VAPOR DIFFUSIVITY",
      "SIGMA IS THE LIQUID SURFACE TENSION", "UL IS THE LIQUID VELOCITY", "UV IS THE VAPOR VELOCITY",
      "AP IS THE SPECIFIC AREA OF THE PACKING", "D IS THE CHARACTERISTIC LENGTH", "G IS THE GRAVITATIONAL CONSTANT",
      "NP IS THE NUMBER OF PASSES FOR A TRAY"};
  for (const char* w : kWhere) put(""), put(std::string("   ") + w);
}

void dimensionless(const Rept& r) {
  if (!r.on(26) && !r.on(27)) return;
  const Arrays& a = r.a;
  const Int nc = a.nc;
  for (Int s : r.rb) {
    if (r.on(26)) {
      // The block asks for its forty lines whole: a page with less room is left for a new one.
      Int need = 40, zero = 0, three = 3;
      ZREP_RPTHDR(&need, &zero, &three, &DMS_RPTGLB.i(2));
      definitions(s);
      static const char* const kNames[] = {"LIQUID REYNOLDS NUMBER = ", "VAPOR REYNOLDS NUMBER  = ",
                                           "LIQUID FROUDE NUMBER   = ", "LIQUID WEBBER NUMBER   = ",
                                           "LIQUID CAPILARY NUMBER = "};
      for (int k = 0; k < 5; ++k) {
        // The five numbers are read from consecutive record words starting at RE_L, so the order
        // of kNames must match the order of those words. A missing number is left out along with
        // its blank line.
        const Real v = at(a.res(vtidxr::RE_L + k, a.nstg), s, a.rmiss);
        if (dms::not_marker(v, a.rmiss)) put(""), put(std::string("   ") + kNames[k] + fmt::G(v, 12, 5));
      }
    }
    // Stricter than on(27): only the value 0 prints the Schmidt and Sherwood tables. A value of 2
    // gets past the test at the top of the function but stops here.
    if (r.rptopt[27 - 1] != 0) continue;
    std::vector<Real> dl(size_t(nc * nc)), dv(dl.size()), scl(dl.size()), scv(dl.size()), shl(dl.size()),
        shv(dl.size());
    // Unlike in binary_tables, the diffusivities stay in SI units throughout, because they only
    // enter dimensionless ratios here.
    rbrep::diffusivities(a, r.stcond, r.clist, true, s, dl.data());
    rbrep::diffusivities(a, r.stcond, r.clist, false, s, dv.data());
    const Real nul = at(a.res(vtidxr::NU_L, a.nstg), s, a.rmiss), nuv = at(a.res(vtidxr::NU_V, a.nstg), s, a.rmiss),
               bl = at(a.res(vtidxr::SH_BASE_L, a.nstg), s, a.rmiss),
               bv = at(a.res(vtidxr::SH_BASE_V, a.nstg), s, a.rmiss);
    const Real c8 = at(a.stage(vtidx1::KL_PRE), s, 0.0), e9 = at(a.stage(vtidx1::KL_EXP), s, 0.0),
               c10 = at(a.stage(vtidx1::KV_PRE), s, 0.0), e11 = at(a.stage(vtidx1::KV_EXP), s, 0.0);
    for (Int i = 0; i < nc; ++i)
      for (Int k = 0; k < nc; ++k) {
        const size_t p = size_t(i * nc + k);
        // The diagonal keeps the zeros the vectors were created with, and no division by a
        // component's diffusivity in itself takes place.
        if (i == k) continue;
        // The Schmidt number is the stage's viscosity term over the pair's diffusivity: 1e-6 over
        // 2e-9 gives 500.
        scl[p] = nul / dl[p], scv[p] = nuv / dv[p];
        // The Sherwood number needs the coefficient divided by the diffusivity, so the two powers
        // are merged into the exponent e - 1. With prefactor 3, diffusivity 4 and exponent 0.5,
        // the coefficient 6 over 4 is 1.5, the same as 3 * 4^-0.5. The stage's base factor
        // supplies the rest.
        shl[p] = bl * c8 * std::pow(dl[p], e9 - 1.0), shv[p] = bv * c10 * std::pow(dv[p], e11 - 1.0);
      }
    pair_table(r, "LIQUID SCHMIDT NUMBER :", scl, 3);
    pair_table(r, "VAPOR SCHMIDT NUMBER :", scv, 3);
    pair_table(r, "LIQUID SHERWOOD NUMBER :", shl, 3);
    pair_table(r, "VAPOR SHERWOOD NUMBER :", shv, 3);
  }
}

}  // namespace

void VTREPT(Int*, Int& lintv, Int* intv, Int& lrealv, Real* realv, Int& nstg, Int&, Int*, Word*, Int*, Word*,
            Int* rptopt, Int* clist, Int* stcond, Word* wk1, Word* wk2, Word*, Word*, Int& nc, Int& reversed, Int& nrep,
            Int* rep, Int& nrb, Int* rb, Int& rxn) {
  // Missing arrays or an empty column end the section without output or status. rep and rb are not
  // tested here: a null list is treated as empty when it is copied below.
  if (intv == nullptr || realv == nullptr || rptopt == nullptr || clist == nullptr || nc < 1 || nstg < 1) return;
  Arrays a(nstg, nc, lintv, intv, lrealv, realv, wk1, wk2);
  Rept r{a, rptopt, clist, stcond, 0, 0, {}, {}, 0};
  r.reversed = reversed;
  const Int wpos = a.iv(246);
  // INTV word 246 holds a position, not the switch itself. The wide layout is used only if that
  // position lies inside INTV and the entry there is 1.
  r.wide = wpos >= 1 && wpos <= lintv && intv[wpos - 1] == 1 ? 1 : 0;
  r.rxn = rxn;
  for (Int k = 0; k < nrep && rep; ++k) r.rep.push_back(rep[k]);
  for (Int k = 0; k < nrb && rb; ++k) r.rb.push_back(rb[k]);
  // The calls fix the order of the printed sections. stage_tables packs the efficiency array in
  // place, so a second run on the same arrays would read values that have already moved; the
  // report calculations have to refill them first.
  interface_profiles(r);
  interface_state(r);
  mass_transfer(r);
  heat_transfer(r);
  reactions(r);
  murphree(r);
  stage_tables(r);
  binary_tables(r);
  dimensionless(r);
}

}  // namespace kdx

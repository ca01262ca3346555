// Structural nonzeros of the equation blocks of the two-phase Newton system, block by block.
#include "src/newton2p/nonzeros.h"

#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/uu/uu.h"
#include "src/reactions/reactions.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/hldvar.h"

namespace kdx::cmb {
namespace {
bool bit0(Int v) { return (v & 1) != 0; }
}  // namespace

Nonzeros::Nonzeros(const Shape& sh, const Lists& ls, Int j) : sh_(sh), ls_(ls), j_(j) {
  if (j < 1) return;
  const Int r = ls.rxset(j);
  Int hv = 0, hl = 0;
  if (r > 0) {
    auto w1 = [&](Int w) { return ls.rxcnt(7 * (r - 1) + w); };
    auto w2 = [&](Int w) { return ls.rxfirst(7 * (r - 1) + w); };
    nreq = w1(1), nrsalt = w1(2), nrkv = w1(3), nrkl = w1(4), nscomp = w1(7);
    irx0 = w2(1), irs0 = w2(2), isc0 = w2(7);
  }
  first_reaction = irx0;
  nrx = nreq + nrsalt;
  nrkin = nrkv + nrkl;
  rxv = nrkv != 0, rxl = nrkl != 0, hv = nrkv, hl = nrkl;
  if (r > 0 && nrkin != 0) {
    // A reaction set whose kinetics are not split by phase drives both phases.
    Int handle = ls.rxhandle(r);
    const Int at = DMS_LOCATI(&handle);
    bool split = true;
    if (at > 0) {
      const Int m = DMS_PLEX[at + 4 - 1].i;
      split = DMS_PLEX[at + m + 2 - 1].i == DMS_GLOBAL.i(9) && DMS_PLEX[at + m + 3 - 1].i == DMS_GLOBAL.i(10);
    }
    if (!split) rxv = rxl = true, hv = hl = nrkin;
  }
  for (Int e = 0; e < nscomp; ++e) {
    const Int c = ls.saltcomp(isc0 + e);
    bool seen = false;
    for (Int d = 0; d < e; ++d) seen = seen || ls.saltcomp(isc0 + d) == c;
    if (seen) continue;
    const Int code = ls.compcode(c);
    nsneg += code <= 0;
    nspos += code >= 0;
    if (c >= 1 && c <= sh.nc) keys.push_back(c);
  }
  if (sh.eo) HLDCNT(j, KDXR_RDEXT2.i(31), ls.intv, nullptr, nullptr, nullptr, nullptr, hv, hl, ihv, ihl, ls.realv);
}

bool Nonzeros::feed_of(Int k) const { return ls_.fs1(k) == j_ || ls_.fs2(k) == j_; }
// Whether open feed k's parts carry component c (a water-only feed's, water alone: the layout's
// rule).
bool Nonzeros::open_part(Int k, Int c) const {
  if (!ls_.short_feed(k)) return true;
  const Int w = UU_KDXC13.i(uufw::WATER);
  return (w >= 1 && w <= sh_.nc) ? c == w : c == 1;
}
bool Nonzeros::excluded(Int s) const { return bit0(ls_.excl(s)); }
bool Nonzeros::coupled() const { return sh_.eo && !excluded(j_); }

Int Nonzeros::pterm(Int n) const {
  const bool* pv = sh_.pv;
  if (!pv[6]) return 0;
  Int t = pv[7] ? n : 0;
  if (sh_.ipk == 1) {
    if (pv[4] && j_ >= 2) t += n;
  } else {
    if (pv[3] && j_ >= 2) t += n;
    if (pv[4] && j_ >= 3) t += n;
  }
  return t;
}

Int Nonzeros::component_balances() const {
  const Shape& s = sh_;
  const Int j = j_;
  Int n = 0;
  if (coupled())
    for (Int k = 1; k <= s.nfeed; ++k) {
      if (!feed_of(k)) continue;
      const bool at1 = ls_.fs1(k) == j, at2 = ls_.fs2(k) == j;
      // Through a conversion's key inflow every other component's row reads the key's feed
      // columns: a fraction or component flow, or an open feed's part fractions.
      const Int nk = Int(keys.size());
      if (!bit0(ls_.fflash(k))) {
        n += s.nctot + (s.frac ? s.nc : 0);
        n += nk * (s.nc - 1);
      } else if (s.flashes) {
        n += s.frac ? 2 * s.nc : s.nc * (s.nc + 1);
        n += (ls_.short_feed(k) ? 1 : s.nc) * (Int(at1) + Int(at2));
        if (s.fw && at1) n += s.nc;
        for (Int c : keys) n += open_part(k, c) ? (s.nc - 1) * (Int(at1) + Int(at2)) : 0;
      } else {
        n += s.nctot * (s.nctot + 1) + (s.frac ? s.nc : 0);
      }
    }
  if (j >= 2) n += s.nc + s.ncliq + s.nsolid + (nsneg >= 1 ? nsneg * (s.ncliq - 1) : 0);
  if (j < s.nstg) n += s.nctot + s.ncvap + (nspos >= 1 ? nspos * (s.ncvap - 1) : 0);
  if (s.fw && j <= 2) n += 1;
  if (nscomp != 0 || nrkin != 0) n += s.nc;
  const bool lastsp = KDXR_KDXRC8.on(kdxrc8::ZEROB) && j == s.nstg;
  if (rxl)
    n += s.ncliq * s.ncliq + (s.kliqsq ? s.ncliq : 0);
  else if (!lastsp)
    n += s.ncliq;
  if (s.ktop != 0 || j >= 2) n += rxv ? s.ncvap * s.ncvap : s.ncvap;
  if (s.nsolid != 0 && !lastsp) n += s.nsolid;
  if (nrx >= 1) {
    const Real eps = DMS_RGLOB.r(dmsw::FLOOR);
    for (Int i = 1; i <= s.nc; ++i)
      for (Int r = 1; r <= nrx; ++r)
        n += std::fabs(ls_.stoich((irx0 + r - 1 - 1) * s.nc + i)) >= eps;
    const Int q = std::max(nreq, Int(0));
    for (Int i = s.nc + 1; i <= s.nctot; ++i)
      for (Int m = 1; m <= nrx - q; ++m) n += ls_.saltrx(irx0 + q + m - 1) == i;
  }
  if (s.ffac && !excluded(j))
    for (Int k = 1; k <= s.nfeed; ++k)
      if (feed_of(k) && ls_.ffcode(k) < 0) n += s.nctot;
  if (ihv >= 1) n += s.nc;
  if (ihl >= 1) n += s.nc;
  // A feed the column flashes is split at its own pressure, not at the stage's: only kinetic
  // generation brings the stage pressure into the component balances.
  if (s.pv[6]) {
    if (s.pv[5]) n += nrkin != 0 ? s.nctot : 0;
    if (s.pv[1] && nrkin != 0)
      n += (s.pv[2] ? s.nctot : 0) + ((s.pv[3] && s.ipk != 1) ? s.nc : 0) + (s.pv[4] ? s.nc : 0);
  }
  return n;
}

Int Nonzeros::total_balances() const {
  return KDXR_RDRFRM.i(rdrfrm::NB1) + ((j_ == 1 && sh_.ktop == 0) ? 1 : KDXR_RDRFRM.i(rdrfrm::NBV));
}

Int Nonzeros::phase_equilibria() const {
  const Shape& s = sh_;
  const Int j = j_, v = s.ncliq + s.ncvap - s.nc;
  Int n = 0;
  bool q = false;
  if (UU_KDXEFF.on(2) && !excluded(j))
    for (Int k = 1; k <= s.nfeed; ++k)
      q = q || (ls_.fs2(k) == j && (bit0(ls_.fflash(k)) || ls_.fvf(k) > 0.0));
  if (s.eo && q)
    for (Int k = 1; k <= s.nfeed; ++k) {
      if (ls_.fs2(k) != j) continue;
      if (!bit0(ls_.fflash(k)))
        n += v * (s.nc + (s.frac ? 1 : 0));
      else if (s.flashes)
        n += (s.frac ? 2 * v : v * (s.nc + 1)) + (ls_.short_feed(k) ? 1 : v);
      else
        n += v * (s.nctot + 1) + (s.frac ? v : 0);
    }
  n += v * (s.ncliq + s.ncvap + 1);
  if (s.kform >= 2) n += 2 * v;
  if (s.kform == 3 || (s.kform == 2 && !KDXR_RDREA8.on(rdrea8::RIGOROUS))) n += 2 * v - v * (s.ncliq + s.ncvap);
  const bool e = UU_KDXEFF.on(2) && !(!q && j == s.nstg);
  if (UU_KDXEFF.on(1) || e)
    for (Int i = 1; i <= s.nc; ++i) {
      if (ls_.compcode(i) != 0) continue;
      const Int at = (j - 1) * s.ncomp + ls_.complist(i);
      n += (ls_.effflag(at) == -1 || ls_.effflag(at) == 2) ? 1 : 0;
      n += ls_.effn(at) > 0 ? 1 : 0;
    }
  if (e) {
    if (q && s.ffac && !excluded(j))
      for (Int k = 1; k <= s.nfeed; ++k)
        if (ls_.ffcode(k) < 0 && ls_.fs2(k) == j && ls_.fvf(k) > 0.0) n += v;
    if (j < s.nstg) n += s.kform >= 2 ? 2 * v : s.ncvap * v;
  }
  // A feed the column flashes is split at its own pressure, so the stage pressure reaches no
  // phase row through it.
  if (s.pv[6]) {
    if (s.pv[7]) n += v;
    if (s.ipk == 1) {
      if (s.pv[4] && j >= 2) n += v;
    } else {
      if (s.pv[3] && j >= 2) n += v;
      if (s.pv[4] && j >= 3) n += v;
    }
  }
  if (s.tv) n += s.ncliq + v + 1 + (s.kform >= 2 ? 2 : 0) + pterm(1);
  return n;
}

Int Nonzeros::reaction_rows() const {
  Int n = 0;
  for (Int r = irx0; r < irx0 + nreq; ++r) {
    const Int t = ls_.rxtype(r);
    if (vapour_basis_code(t))
      n += sh_.ncvap + 1;
    else
      n += sh_.ncliq + 1 + ((sh_.kliqsq && total_liquid_basis_code(t)) ? 1 : 0);
  }
  return n + pterm(nreq);
}

Int Nonzeros::salt_rows() const {
  Int n = 0;
  for (Int r = irs0; r < irs0 + nrsalt; ++r) {
    const Int t = ls_.rxtype(r);
    n += sh_.ncliq + 2 + ((sh_.kliqsq && (t <= 1 || t >= 6)) ? 1 : 0);
  }
  const bool* pv = sh_.pv;
  if (pv[6]) {
    if (pv[2]) n += nrsalt;
    if (sh_.ipk == 1) {
      if (pv[4] && j_ >= 2) n += nrsalt;
    } else {
      if (pv[3] && j_ >= 2) n += nrsalt;
      if (pv[4] && j_ >= 3) n += nrsalt;
    }
  }
  return n;
}

Int Nonzeros::energy_balance(Int duty) const {
  const Shape& s = sh_;
  const Int j = j_;
  Int n = 0;
  if (coupled())
    for (Int k = 1; k <= s.nfeed; ++k) {
      if (!feed_of(k)) continue;
      if (!bit0(ls_.fflash(k)))
        n += s.flashes ? 1 + (s.frac ? 1 : s.nctot) : 1 + s.nctot + (s.frac ? 1 : 0);
      else if (s.flashes)
        n += (s.frac ? 2 : s.nc + 1) + (ls_.fs1(k) == j) + (ls_.fs2(k) == j);
      else
        n += s.nctot + 1 + (s.frac ? 1 : 0);
    }
  n += 1;
  const bool lastsp = KDXR_KDXRC8.on(kdxrc8::ZEROB) && j == s.nstg;
  if (!lastsp) n += s.ncliq + s.nsolid;
  if (s.ktop != 0 || j >= 2) {
    n += s.ncvap;
    if (j >= 2)
      n += s.ncliq + s.nsolid + 2 + (s.pv[5] ? 1 : 0) + (s.tv ? 1 : 0);
    else
      n += s.tv ? 1 : 0;
  }
  if (j < s.nstg) n += s.ncvap + 2 + (s.pv[5] ? 1 : 0);
  if (s.fw && j <= 2) n += 1;
  if (s.ffac && !excluded(j))
    for (Int k = 1; k <= s.nfeed; ++k)
      if (feed_of(k) && ls_.ffcode(k) < 0) n += 1;
  if (duty == 2) n += 1;
  if (s.pv[6]) n += (s.pv[7] ? 1 : 0) + ((s.pv[3] && s.ipk != 1) ? 1 : 0) + (s.pv[4] ? 1 : 0);
  if (j == 2 && variable(15)) n += 1;
  return n;
}

Int Nonzeros::top_ratio() const {
  const Shape& s = sh_;
  if (s.ktop == 0) return s.ncvap;
  if (s.ktop == 1) return 1;
  return s.ncvap + s.ncliq + s.nsolid + 1 + (variable(7) ? 1 : 0);
}

Int Nonzeros::side_draw(Int flag, bool liquid) const {
  if (flag == 0) return 1;
  return (liquid ? sh_.ncliq + sh_.nsolid : sh_.ncvap) + 1 + (flag == 2 ? 1 : 0);
}

Int Nonzeros::free_water() const { return sh_.ncliq + 2 + (sh_.pv[5] ? 1 : 0) + (sh_.pv[2] ? 1 : 0); }

Int Nonzeros::column_spec(int w) const {
  const Shape& s = sh_;
  const Int a = (s.ktop != 1 ? s.ncliq + s.nsolid + 1 : 0) + (s.ktop != 0 ? s.ncvap : 0);
  Int e = 0;
  if (s.eo) e = s.frac ? (KDXR_RDR3X6.i(13) + 1) * KDXR_RDR3X6.i(12) : KDXR_RDR3X6.i(12) * KDXR_RDR3X6.i(13);
  // A listed feed whose flow factor is an unknown moves the ratio's feed total.
  if (s.ffac)
    for (Int a = 1; a <= ls_.rfeeds.size(); ++a) {
      const Int f = ls_.rfeeds(a);
      e += f >= 1 && f <= s.nfeed && ls_.ffcode(f) < 0 ? 1 : 0;
    }
  Int n = 0;
  switch (w) {
    case 1: n = a; break;
    case 2: case 4: n = s.nsolid + s.ncliq; break;
    case 3: n = s.ktop != 0 ? s.ncvap + s.ncliq + s.nsolid + 1 : 1; break;
    case 5: n = s.ncvap + s.ncliq + s.nsolid; break;
    case 6: n = s.ncvap; break;
    case 28: n = a + e; break;
    case 29: n = s.nsolid + s.ncliq + e; break;
    case 18: n = 1 + (variable(7) ? 1 : 0); break;
    default: break;
  }
  return n + (KDXR_RDREA9.i(w) == 2 ? 1 : 0);
}

Int Nonzeros::phase_term(Int p, Int s, Int liq) const {
  return p == 1 ? sh_.ncvap + (s != 1 ? 1 : 0) : liq + (s != sh_.nstg ? 1 : 0);
}

// Design specifications. The first stage table holds, per specification k of ND, a count, a
// phase code and (stage, phase) pairs; the second a count, a mode, a component count and pairs.
Int Nonzeros::design_spec(Int k) const {
  const Shape& s = sh_;
  const Int nd = s.ndspec, imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Int t = ls_.dstype(k), ph = ls_.dsph(k), is = ls_.dsstage(k);
  auto t1 = [&](Int col) { return ls_.dstab1(k + nd * col); };
  auto t2 = [&](Int col) { return ls_.dstab2(k + nd * col); };
  const Int c1 = t1(0), c2 = t2(0);
  auto t1_stage = [&](Int m) { return t1(2 * m); };
  auto t1_phase = [&](Int m) { return t1(2 * m + 1); };
  auto t2_stage = [&](Int m) { return t2(3 * m); };
  auto t2_phase = [&](Int m) { return t2(3 * m + 1); };
  Int n = 0;
  if (t == 1 || t == 18 || t == 19 || t == 26) {
    const Int p = dms::not_marker(is, imiss) ? ph : t1(1);
    n = p == 1 ? s.ncvap : s.ncliq;
  } else if (t == 2 || t == 20 || t == 21 || t == 27) {
    for (Int st = 1; st <= s.nstg; ++st)
      for (Int m = 1; m <= c1; ++m)
        if (t1_stage(m) == st) {
          n += phase_term(t1_phase(m), st, s.ncliq);
          break;
        }
    for (Int st = 1; st <= s.nstg; ++st) n += recovery_factor_feed(s, ls_, k, st) != 0 ? 1 : 0;
    if (s.eo) n += c2 * (ls_.dsnstr(k) + (s.frac ? 1 : 0));
  } else if (t == 3 || t == 22 || t == 23 || t == 28) {
    if (dms::not_marker(is, imiss))
      n = ph == 1 ? s.ncvap : s.ncliq;
    else
      for (Int m = 1; m <= c1; ++m) n += phase_term(t1_phase(m), t1_stage(m), s.ncliq + s.nsolid);
  } else if (t == 4 || t == 24 || t == 25 || t == 29) {
    n = phase_term(ph, is, s.ncliq);
    const Int mode = t2(1);
    if (mode == 2) {
      for (Int m = 1; m <= c2; ++m)
        if (!(t2_stage(m) == is && t2_phase(m) == ph)) n += phase_term(t2_phase(m), t2_stage(m), s.ncliq);
    } else if (mode == 3) {
      if (s.ffac)
        for (Int m = 1; m <= c2; ++m) {
          const Int f = t2_stage(m);
          if (f >= 1 && f <= s.nfeed && ls_.ffcode(f) < 0) n += 1;
        }
      if (s.eo) n += c2 * ((dms::is_marker(t2(2), imiss) ? s.nc : t2(2)) + (s.frac ? 1 : 0));
    } else {
      const Int st2 = c2, ph2 = ls_.dsph2(k);
      if (!(st2 == is && ph2 == ph)) n += ph2 == 1 ? s.ncvap : s.ncliq;
    }
  } else if (t == 5) {
    n = 1;
  } else if (t >= 6 && t <= 8) {
    for (Int st = 1; st <= s.nstg; ++st) {
      bool in1 = c1 > 0 ? false : st == is, in2 = c2 > 0 ? false : st == -c2;
      for (Int m = 1; m <= c1; ++m) in1 = in1 || t1_stage(m) == st;
      for (Int m = 1; m <= c2; ++m) in2 = in2 || t2_stage(m) == st;
      if (!in1 && !in2) continue;
      // A product draw of either value on the stage: its solid flows too.
      const bool listed = (in1 && c1 > 0) || (in2 && c2 > 0);
      // The stage's flows and temperature, its liquid draw ratio above the bottom, its vapour
      // draw ratio below the top.
      n += s.ncvap + s.ncliq + 1 + (listed ? s.nsolid : 0) + (st < s.nstg ? 1 : 0) + (st > 1 ? 1 : 0);
      // (in the profile form every stage below the top has the drop unknown's entry)
      if (s.pv[6]) {
        n += s.pv[7] ? 1 : 0;
        if (s.pv[1]) n += ((s.pv[3] && s.ipk != 1 && st >= 2) ? 1 : 0) + ((s.pv[4] && st >= 2) ? 1 : 0);
      }
    }
  }
  return n + (ls_.dsvar(k) == 2 ? 1 : 0);
}

Int Nonzeros::product(Int p) const {
  const Shape& s = sh_;
  Int n = ls_.prodtype(p);
  const bool direct = n >= 10;
  if (direct) n -= 10;
  const Int st = ls_.prodstage(p);
  // (a subcooled liquid draw; the free water beside it is no draw of the reflux's liquid)
  const bool f = st == 1 && n != 3 && UU_KDXRC1.i(uurc1::SUBCOOL) >= 1 && UU_KDXRC1.i(24) == 0;
  const bool decanting = st == 1 && s.fw && ((n == 0 && !direct) || n == 3);
  Int c = 0;
  if (n == 1) {
    c = 3 * s.ncvap + s.nc + s.nsolid + 5 + (s.frac ? s.nc : 0) + ((st != 1 && !direct) ? s.nc + 2 : 0);
  } else {
    c = s.nctot + 5 + (s.frac ? s.nc : 0) + (n != 3 ? 3 * (s.ncliq + s.nsolid) : 0);
    // (the condenser's decanted water: drawn with its whole liquid, or as the free water or its
    // copy; a copy of the liquid is the reflux's, without it)
    if (decanting) c += 3;
    if (n != 3 && st != s.nstg && !direct) c += s.nc + s.nsolid + 2;
    if (f && (n == 0 || n == 2) && variable(15)) c += 1;
  }
  auto press = [&](Int w) {
    if (!s.pv[6]) return Int(0);
    Int t = s.pv[7] ? w : 0;
    if (s.ipk == 1)
      t += (s.pv[4] && st >= 2) ? w : 0;
    else
      t += ((s.pv[3] && st >= 2) ? w : 0) + ((s.pv[4] && st >= 3) ? w : 0);
    return t;
  };
  c += press(2);
  if (s.frac) {
    c += 3;
    if (!f) {
      c += 1 + ((n == 0 || n == 2) ? s.ncliq : 0) + (n == 1 ? s.ncvap : 0);
    } else if (n == 0 || n == 2) {
      c += ((variable(15) || UU_KDXRC1.i(uurc1::SUBCOOL) == 2) ? 1 : 0) + s.ncliq;
    } else if (n == 1) {
      c += s.ncvap;
    }
    // (the liquid drawn with the decanted water, subcooled or not: its volume's entries in W and
    // the draw ratio)
    if (decanting && n == 0) c += 1 + (st != s.nstg ? 1 : 0);
    c += press(1);
  }
  return c;
}

// The condenser's balance takes the subcooling duty once, however many heat streams carry its
// duty away, and as an entry only where the duty is an unknown.
Int Nonzeros::heat_stream(Int st) const {
  Int n = 1, out = 0;
  for (Int h = 1; h <= sh_.nqin; ++h) n += ls_.hqin(h) == st;
  for (Int h = 1; h <= sh_.nqout; ++h) out += ls_.hqout(h) == st;
  return n + out + (st == 1 && out > 0 && subcooling_duty_unknown() ? 1 : 0);
}

// Two entries for each section-end pressure row, three for each stage-drop row.
Int Nonzeros::pressure_relations(Int rows) const { return 2 * (1 + sh_.nsec) + 3 * (rows - 1 - sh_.nsec); }

Int Nonzeros::subcooling_duty() const {
  // (stage 1's pressure is its own unknown or the top pressure's)
  // (the decanted water beside it: its entry in W)
  return sh_.ncliq + (UU_KDXRC1.i(24) != 0 ? 3 : 4) + (sh_.pv[6] && sh_.pv[7] ? 1 : 0) + (sh_.fw ? 1 : 0);
}

Int Nonzeros::feed_pressure_terms(Int f, bool) const {
  const Shape& s = sh_;
  const Int st = ls_.fs1(f) != 0 ? ls_.fs1(f) : ls_.fs2(f);
  Int n = 0;
  if (s.pv[6] && s.pv[7]) n += 1;
  if (s.pv[1]) {
    if (s.ipk != 1)
      n += ((s.pv[3] && st >= 2) ? 1 : 0) + ((s.pv[4] && st >= 3) ? 1 : 0);
    else
      n += (s.pv[4] && st >= 2) ? 1 : 0;
  }
  return n;
}

Int Nonzeros::feed_flash(Int f) const {
  const Shape& s = sh_;
  Int n = 0;
  if (ls_.short_feed(f))
    n = (s.frac ? 22 : s.nc + 21) + (s.fw ? 7 : 0);
  else
    n = s.nc * (2 * s.nc + 9) + 12 + (s.frac ? s.nc : s.nc * s.nc) + (s.fw ? 2 * s.nc + 5 : 0);
  // The pressure row holds the flash at the feed's own pressure, as the set-up splits the feed for
  // the column's own methods: the flash pressure and the feed's pressure.
  (void)f;
  return n + 1;
}

Int Nonzeros::hydraulics(Int st) const {
  const Shape& s = sh_;
  const Int h = ls_.hyflag(st), cnt = ls_.hycount(st), code = ls_.hycode(st);
  const Int z = dms::marker_or_above(ls_.hyreal(st), DMS_RGLOB.r(dmsw::RMISS)) ? 1 : 0;
  const Int nv = s.ncvap;
  Int n = 0;
  if (h > 0) {
    for (Int k = 1; k <= s.nfeed; ++k) {
      if (!feed_vapour_loads(s, ls_, k, st)) continue;
      if (!bit0(ls_.fflash(k))) {
        n += nv + 1 + (s.frac ? nv + 1 : 0) + ((s.frac && s.flashes) ? 0 : s.nctot);
      } else if (s.flashes) {
        n += (s.frac ? nv + 1 : (nv + 1) * s.nc) + nv + 2 + (ls_.short_feed(k) ? 1 : nv);
      } else {
        n += (nv + 1) * (s.nctot + 1) + (s.frac ? nv + 1 : 0);
      }
    }
    // The feeds split at their own pressures: no stage-pressure entry.
    n += (st < s.nstg ? nv : 0) + nv;
  }
  n += 5 * nv + 6 * s.ncliq + 41;
  if (st == 1 && s.fw)
    n += s.nstg == 1 ? 4 : 10;
  else if (st == s.nstg)
    n -= 2;
  if (st == s.nstg) n -= 2;
  n += h > 0 ? 2 * nv + 3 : 2;
  if (st < s.nstg) n += nv + 2;
  switch (code) {
    case 2: n += 49 - 17 * z; break;  // (the hold-up row also reads the liquid's molecular weight)
    case 3: n += 108 * cnt + 18; break;
    case 4: n += 120 * cnt + 60; break;
    case 5: n += 52 - 18 * z; break;  // (as code 2's hold-up row)
    case 6: n += 32; break;
    default: break;
  }
  return n;
}

}  // namespace kdx::cmb

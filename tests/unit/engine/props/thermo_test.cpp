#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/props/databank.h"
#include "engine/props/mixdata.h"
#include "engine/props/thermo.h"

using namespace kdx::props;

namespace {

Mixture must_load_thermo(const std::vector<std::string>& comps, const std::string& method) {
  Mixture m;
  std::string err;
  const int st = load(comps, method, m, err);
  EXPECT_EQ(st, kOk) << err;
  return m;
}

}  // namespace

TEST(PropsLoad, UnknownNamesAndBadStatesGiveStatusesNotNaN) {
  Mixture m;
  std::string err;
  EXPECT_EQ(load({"water", "unobtainium"}, "IDEAL", m, err), kUnknownComponent);
  EXPECT_NE(err.find("unobtainium"), std::string::npos);
  EXPECT_EQ(load({"water"}, "VAN-LAAR-X", m, err), kUnknownMethod);
  EXPECT_NE(err.find("VAN-LAAR-X"), std::string::npos);
  EXPECT_EQ(load({}, "IDEAL", m, err), kNoMixture);

  // Name is case-insensitive and the CAS number works too.
  ASSERT_EQ(load({"WATER", "64-17-5"}, "nrtl", m, err), kOk) << err;
  EXPECT_EQ(m.nc(), 2);
  EXPECT_EQ(m.name(1), "Ethanol");
  EXPECT_NEAR(m.mw(0), 18.015, 0.01);

  const double x[2] = {0.5, 0.5};
  double out[2];
  for (double T : {0.0, -5.0, double(NAN), double(INFINITY)})
    EXPECT_EQ(m.lnphi(Phase::Liquid, T, 1e5, x, out), kBadState) << T;
  for (double P : {0.0, -1.0, double(NAN)})
    EXPECT_EQ(m.lnphi(Phase::Vapour, 300, P, x, out), kBadState) << P;
  double h = 1;
  EXPECT_EQ(m.enthalpy(Phase::Liquid, NAN, 1e5, x, h), kBadState);
  EXPECT_EQ(h, 0.0);
  const double bad[2] = {-0.5, 1.5};
  EXPECT_EQ(m.lnphi(Phase::Liquid, 300, 1e5, bad, out), kBadComposition);
  const double three[3] = {0.2, 0.3, 0.5};
  EXPECT_EQ(m.lnphi(Phase::Liquid, 300, 1e5, three, out), kBadSize);
}

TEST(PropsLoad, MissingPairIsReported) {
  Mixture m;
  std::string err;
  ASSERT_EQ(load({"water", "n-decane", "ethanol"}, "NRTL", m, err), kOk) << err;
  bool seen = false;
  for (const auto& w : m.warnings()) seen = seen || w.find("Water/N-decane") != std::string::npos ||
                                            w.find("decane") != std::string::npos;
  EXPECT_TRUE(seen);
}

// The vapour pressure at the databank's normal boiling point is one atmosphere.
TEST(PropsPure, VapourPressureAtNormalBoilingPoints) {
  const std::vector<std::string> comps = {"water", "ethanol", "methanol", "benzene", "toluene", "n-hexane",
                                          "propane", "n-butane", "acetone", "nitrogen", "n-decane"};
  Mixture m = must_load_thermo(comps, "IDEAL");
  for (int i = 0; i < m.nc(); ++i) {
    EXPECT_NEAR(m.psat(i, m.tb(i)) / 101325.0, 1.0, 0.02) << m.name(i);
  }
}

// Enthalpy of vaporization of water at 373.15 K: 40.65 kJ/mol, as a liquid-vapour enthalpy
// difference, for the methods that take it from the heat of vaporization.
TEST(PropsPure, WaterHeatOfVaporization) {
  for (const char* method : {"IDEAL", "NRTL", "WILSON", "UNIQUAC"}) {
    Mixture m = must_load_thermo({"water"}, method);
    const double x[1] = {1.0};
    double hv = 0, hl = 0;
    ASSERT_EQ(m.enthalpy(Phase::Vapour, 373.15, 101325, x, hv), kOk);
    ASSERT_EQ(m.enthalpy(Phase::Liquid, 373.15, 101325, x, hl), kOk);
    EXPECT_NEAR((hv - hl) / 1e6, 40.65, 0.4) << method;
  }
  // The ideal-gas enthalpy at the reference temperature is the heat of formation (-241.8 kJ/mol).
  Mixture m = must_load_thermo({"water"}, "IDEAL");
  const double x[1] = {1.0};
  double h = 0;
  ASSERT_EQ(m.enthalpy(Phase::Vapour, 298.15, 101325, x, h), kOk);
  EXPECT_NEAR(h / 1e6, -241.8, 0.5);
}

namespace {

// Bubble temperature of a liquid at P by Newton on ln(sum K_i x_i) with the analytic dT.
double bubble_t(const Mixture& m, const std::vector<double>& x, double P, std::vector<double>& y) {
  const int n = m.nc();
  std::vector<double> lpl(n), lpv(n), dl(n), dv(n);
  double T = 350;
  for (int it = 0; it < 50; ++it) {
    m.lnphi(Phase::Liquid, T, P, x, lpl, dl);
    y.assign(n, 0.0);
    double s = 0, ds = 0;
    for (int pass = 0; pass < 3; ++pass) {
      std::vector<double> yn(n);
      double sum = 0;
      for (int i = 0; i < n; ++i) sum += (y[i] = x[i] * std::exp(lpl[i] - (pass ? lpv[i] : 0.0)));
      for (int i = 0; i < n; ++i) yn[i] = y[i] / sum;
      m.lnphi(Phase::Vapour, T, P, yn, lpv, dv);
    }
    s = ds = 0;
    for (int i = 0; i < n; ++i) {
      const double k = std::exp(lpl[i] - lpv[i]);
      s += k * x[i];
      ds += k * x[i] * (dl[i] - dv[i]);
    }
    const double step = std::log(s) / (ds / s);
    T -= step;
    for (int i = 0; i < n; ++i) y[i] = x[i] * std::exp(lpl[i] - lpv[i]) / s;
    if (std::abs(step) < 1e-9) break;
  }
  return T;
}

}  // namespace

// Ethanol-water at 1 atm: minimum-boiling azeotrope at 351.3 K near x_ethanol = 0.89, and the
// dilute end (x = 0.0966: y = 0.4375 at 359.55 K, measured), with each activity model.
TEST(PropsActivity, EthanolWaterAtOneAtmosphere) {
  for (const char* method : {"NRTL", "WILSON", "UNIQUAC"}) {
    Mixture m = must_load_thermo({"ethanol", "water"}, method);
    double tmin = 1e9, xaz = 0;
    std::vector<double> y;
    const double tdil = bubble_t(m, {0.0966, 1 - 0.0966}, 101325, y);
    EXPECT_NEAR(tdil, 359.55, 1.0) << method;
    EXPECT_NEAR(y[0], 0.4375, 0.02) << method;
    for (double x1 = 0.70; x1 <= 0.99; x1 += 0.005) {
      const double T = bubble_t(m, {x1, 1 - x1}, 101325, y);
      if (T < tmin) {
        tmin = T;
        xaz = x1;
      }
    }
    EXPECT_NEAR(tmin, 351.3, 0.5) << method;
    EXPECT_NEAR(xaz, 0.89, 0.04) << method;
    // At the azeotrope the vapour has the liquid's composition.
    bubble_t(m, {xaz, 1 - xaz}, 101325, y);
    EXPECT_NEAR(y[0], xaz, 0.01) << method;
  }
}

// A compound is found by name in any case and by CAS number, as one entry, with the values the
// whole databank holds for it (compounds are parsed one at a time, as they are asked for).
TEST(PropsPure, CompoundFoundByNameOrCasIsTheDatabanksEntry) {
  const auto* by_name = kdx::props::detail::find_compound(" benzene ");
  ASSERT_NE(by_name, nullptr);
  EXPECT_EQ(kdx::props::detail::find_compound("71-43-2"), by_name);
  EXPECT_EQ(by_name->name, "Benzene");
  EXPECT_NEAR(by_name->tc, 562.05, 1.0);    // critical temperature of benzene, K
  EXPECT_NEAR(by_name->mw, 78.11, 0.01);
  EXPECT_EQ(kdx::props::detail::find_compound("no such compound"), nullptr);
  const auto* bank = kdx::props::detail::databank();
  ASSERT_NE(bank, nullptr);
  int same = 0;
  for (const auto& c : *bank)
    if (c.name == "Benzene") {
      ++same;
      EXPECT_EQ(&c, by_name);
    }
  EXPECT_EQ(same, 1);
}

// Every compound of the databank: its vapour-pressure correlation (whatever equation form it
// uses) gives one atmosphere at its normal boiling point, and its heat of vaporization and
// liquid volume there are positive and finite (compounds whose boiling point lies inside the
// range of their correlation). Some 8 % of the databank's entries disagree with their own
// boiling point by more than 5 % (compounds that decompose or sublime, such as maleic acid, SF6,
// squalane); the evaluation itself was checked against them by hand.
TEST(PropsPure, EveryDatabankCompoundBoilsAtOneAtmosphere) {
  const auto* bank = kdx::props::detail::databank();
  ASSERT_NE(bank, nullptr);
  ASSERT_GT(bank->size(), 400u);
  int checked = 0, close = 0;
  std::set<int> forms;
  for (const auto& c : *bank) {
    if (!(c.tb > 0) || !(c.tc > c.tb) || !c.psat.present()) continue;
    if (c.tb < c.psat.tmin || c.tb > c.psat.tmax) continue;   // boiling point outside the fit
    const double p = kdx::props::detail::psat(c, c.tb);
    EXPECT_TRUE(p > 0 && std::isfinite(p)) << c.name;
    if (std::abs(p / 101325.0 - 1.0) < 0.05) {
      ++close;
      forms.insert(c.psat.eq);
    }
    const double hv = kdx::props::detail::hvap(c, c.tb), v = kdx::props::detail::vliq(c, c.tb);
    EXPECT_TRUE(hv > 0 && std::isfinite(hv)) << c.name;
    EXPECT_TRUE(v > 0 && std::isfinite(v)) << c.name;
    ++checked;
  }
  EXPECT_GT(checked, 380);
  EXPECT_GE(close, checked * 9 / 10);
  EXPECT_EQ(forms, (std::set<int>{10, 101, 200}));   // every vapour-pressure form of the file
}

namespace {

namespace dbfs = std::filesystem;

// A small databank in a folder of its own, read as the bank reads its file.
struct BankFiles {
  dbfs::path dir, xml;
  explicit BankFiles(const std::string& tag) {
    dir = dbfs::path(testing::TempDir()) / ("kdx-bank-" + tag + "-" + std::to_string(::getpid()));
    dbfs::remove_all(dir);
    dbfs::create_directories(dir);
    xml = dir / "bank.xml";
  }
  ~BankFiles() { dbfs::remove_all(dir); }
  static std::string element(const std::string& name, const std::string& cas) {
    return "<compound>\n<CompoundID name=\"Name\"  value=\"" + name + "\" />\n<MolecularWeight value=\"10\" />\n"
           "<CAS name=\"CAS number\"  value=\"" + cas + "\" />\n</compound>\n";
  }
  void write_xml(const std::string& body) const {
    std::ofstream(xml, std::ios::binary) << "<compounds>\n" << body << "</compounds>\n";
  }
  std::string read(const dbfs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  kdx::props::detail::DatabankIndex index() const {
    const std::string text = read(xml);
    struct stat st {};
    EXPECT_EQ(::stat(xml.c_str(), &st), 0);
    return kdx::props::detail::databank_index(xml.string(), text, kdx::props::detail::stamp_of(st));
  }
  dbfs::path cache() const { return kdx::props::detail::databank_cache_path(xml.string()); }
};

std::vector<std::string> bank_names(const kdx::props::detail::DatabankIndex& idx) {
  std::vector<std::string> out;
  for (const auto& e : idx.entries) out.push_back(e.name + " " + e.cas);
  return out;
}

}  // namespace

// The compound index is kept in a binary file beside the XML. It is used only while it describes
// the XML as the file now is: an edited XML, a truncated, altered or foreign cache all send the
// reader back to the XML, whose answer is then the truth and is cached afresh. No temporary file of
// the writer is left behind.
TEST(PropsPure, DatabankIndexCacheIsUsedOnlyWhileItDescribesTheXml) {
  using Source = kdx::props::detail::DatabankIndex::Source;
  BankFiles b("cache");
  b.write_xml(BankFiles::element("Alpha", "1-1-1") + BankFiles::element("Beta &amp; Co", "2-2-2") +
              BankFiles::element("Gamma", "3-3-3"));
  const std::vector<std::string> first = {"Alpha 1-1-1", "Beta & Co 2-2-2", "Gamma 3-3-3"};
  auto idx = b.index();
  EXPECT_EQ(idx.source, Source::Xml);
  EXPECT_EQ(bank_names(idx), first);
  ASSERT_TRUE(dbfs::exists(b.cache()));
  idx = b.index();
  EXPECT_EQ(idx.source, Source::Cache);
  EXPECT_EQ(bank_names(idx), first);
  const std::string text = b.read(b.xml);
  for (const auto& e : idx.entries) EXPECT_TRUE(text.substr(e.from, e.to - e.from).starts_with("<compound>"));

  // An edited XML (another size and time).
  b.write_xml(BankFiles::element("Alpha", "1-1-1") + BankFiles::element("Delta", "4-4-4"));
  idx = b.index();
  EXPECT_EQ(idx.source, Source::Xml);
  EXPECT_EQ(bank_names(idx), (std::vector<std::string>{"Alpha 1-1-1", "Delta 4-4-4"}));
  EXPECT_EQ(b.index().source, Source::Cache);

  // A cache whose stamp is the file's but whose entries are not (names exchanged, a span moved):
  // every span is checked against the text itself.
  struct stat st {};
  ASSERT_EQ(::stat(b.xml.c_str(), &st), 0);
  const auto stamp = kdx::props::detail::stamp_of(st);
  const auto right = b.index();
  ASSERT_EQ(right.source, Source::Cache);
  auto swapped = right, moved = right;
  std::swap(swapped.entries[0].name, swapped.entries[1].name);
  moved.entries[1].from += 1;
  for (const auto* lie : {&swapped, &moved}) {
    kdx::props::detail::write_databank_cache(b.cache().string(), stamp, *lie);
    idx = b.index();
    EXPECT_EQ(idx.source, Source::Xml);
    EXPECT_EQ(bank_names(idx), (std::vector<std::string>{"Alpha 1-1-1", "Delta 4-4-4"}));
  }

  // Damaged caches: cut short, one byte of the names changed, extended, empty.
  const std::string good = b.read(b.cache());
  ASSERT_EQ(b.index().source, Source::Cache);
  const std::string damaged[] = {good.substr(0, good.size() / 2), good.substr(0, good.size() - 1),
                                 [&] { std::string s = good; s[s.size() - 3] ^= 0x20; return s; }(), good + "x", ""};
  for (const std::string& bad : damaged) {
    std::ofstream(b.cache(), std::ios::binary | std::ios::trunc) << bad;
    idx = b.index();
    EXPECT_EQ(idx.source, Source::Xml) << bad.size();
    EXPECT_EQ(bank_names(idx), (std::vector<std::string>{"Alpha 1-1-1", "Delta 4-4-4"}));
  }

  // The cache of another databank file.
  BankFiles other("other");
  other.write_xml(BankFiles::element("Alpha", "1-1-1") + BankFiles::element("Delta", "4-4-4"));
  dbfs::copy_file(b.cache(), other.cache(), dbfs::copy_options::overwrite_existing);
  EXPECT_EQ(other.index().source, Source::Xml);

  // Nothing but the XML and its cache is left in the folder.
  int files = 0;
  for (const auto& e : dbfs::directory_iterator(b.dir)) {
    ++files;
    EXPECT_TRUE(e.path() == b.xml || e.path() == b.cache()) << e.path();
  }
  EXPECT_EQ(files, 2);

  // An XML with no compound gives an empty index and says why.
  b.write_xml("");
  std::string why;
  const std::string empty = b.read(b.xml);
  ASSERT_EQ(::stat(b.xml.c_str(), &st), 0);
  EXPECT_TRUE(kdx::props::detail::databank_index(b.xml.string(), empty, kdx::props::detail::stamp_of(st), &why)
                  .entries.empty());
  EXPECT_FALSE(why.empty());
}

namespace {

// 10-point Gauss-Legendre of cp (and cp/T) from a to b, in pieces of at most 20 K and at most a
// fifth of the temperature they start from (1/T near 1 K).
void cp_reference(const kdx::props::detail::Compound& c, double a, double b, double& h, double& s) {
  static const double xs[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244, 0.8650633666889845,
                               0.9739065285171717};
  static const double ws[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806,
                               0.0666713443086881};
  h = s = 0;
  const double sign = b >= a ? 1.0 : -1.0;
  for (double u = std::min(a, b), end = std::max(a, b); u < end;) {
    const double v = std::min(end, u + std::min(20.0, 0.2 * u));
    const double m = 0.5 * (u + v), r = 0.5 * (v - u);
    for (int k = 0; k < 5; ++k)
      for (double t : {m - r * xs[k], m + r * xs[k]}) {
        const double cp = kdx::props::detail::cp_ig(c, t);
        h += sign * ws[k] * r * cp;
        s += sign * ws[k] * r * cp / t;
      }
    u = v;
  }
}

}  // namespace

// The ideal-gas enthalpy and entropy of every compound of the databank, whatever its heat-capacity
// form, are the integrals of cp and cp/T from 298.15 K: against fine quadrature, to 1e-10 of the
// integral over the correlation's range (the reference is accumulated from one temperature to the
// next, cut where the correlation's range ends).
TEST(PropsPure, IdealGasEnthalpyAndEntropyAreTheHeatCapacityIntegrals) {
  namespace pd = kdx::props::detail;
  const auto* bank = pd::databank();
  ASSERT_NE(bank, nullptr);
  std::set<int> forms;
  for (const auto& c : *bank) {
    if (!c.cpig.present()) continue;
    forms.insert(c.cpig.eq);
    const double lo = c.cpig.lo(), hi = c.cpig.hi();
    std::vector<double> ts;
    for (int k = 0; k <= 60; ++k) ts.push_back(lo + (hi - lo) * k / 60.0);
    for (double t : {lo + 1e-3, 298.15 - 0.7, 298.15 + 0.3, 349.0, 1000.0 / 3.0, hi - 1e-3})
      if (t > lo && t < hi) ts.push_back(t);
    std::sort(ts.begin(), ts.end());
    // From the reference temperature up, then down.
    double href = 0, sref = 0, at = 298.15;
    std::vector<double> up, down;
    for (double t : ts) (t >= 298.15 ? up : down).push_back(t);
    std::reverse(down.begin(), down.end());
    for (const auto* side : {&up, &down}) {
      href = sref = 0, at = 298.15;
      for (double t : *side) {
        // The cut where the range ends, so that no quadrature piece straddles the kink there.
        for (double cut : {lo, hi})
          if ((at < cut && cut < t) || (t < cut && cut < at)) {
            double dh, ds;
            cp_reference(c, at, cut, dh, ds);
            href += dh, sref += ds, at = cut;
          }
        double dh, ds;
        cp_reference(c, at, t, dh, ds);
        href += dh, sref += ds, at = t;
        if (std::fabs(t - 298.15) < 0.1) continue;
        EXPECT_NEAR(pd::h_ig(c, t) - c.hform, href, 1e-10 * std::fabs(href)) << c.name << " form " << c.cpig.eq << " " << t;
        EXPECT_NEAR(pd::s_ig(c, t) - c.sabs, sref, 1e-10 * std::fabs(sref)) << c.name << " form " << c.cpig.eq << " " << t;
      }
    }
  }
  EXPECT_EQ(forms, (std::set<int>{1, 16, 100}));   // every ideal-gas heat-capacity form of the file
}

// The integrals and the vapour pressures keep per-thread state (fitted pieces, running sums over
// whole pieces, remembered results): what a thread asked before must not move an answer by a bit,
// nor whether the vapour pressure's slope was asked for with it. A fresh thread per
// temperature asks that temperature alone of every compound; another thread walks every
// compound up through the temperatures, this one every temperature down through the compounds.
TEST(PropsPure, IntegralsAndVapourPressuresDoNotDependOnWhatWasAskedBefore) {
  namespace pd = kdx::props::detail;
  const auto* bank = pd::databank();
  ASSERT_NE(bank, nullptr);
  // Three compounds of each heat-capacity form (a fresh thread fits its pieces again).
  std::vector<const pd::Compound*> cs;
  std::map<int, int> of_form;
  for (const auto& c : *bank)
    if (c.cpig.present() && ++of_form[c.cpig.eq] <= 3) cs.push_back(&c);
  ASSERT_EQ(of_form.size(), 3u);   // every form of the file
  // Across the pieces of 50 K from 298.15 K, on both sides of it, on piece boundaries and beyond
  // the correlations' ranges.
  const std::vector<double> ts = {120.0, 248.15, 280.0, 298.15, 310.5, 348.15, 348.16, 400.0, 447.3,
                                  498.15, 612.0, 799.9, 1250.0, 2400.0, 4100.0};
  constexpr size_t kAsked = 4;   // h, s, the vapour pressure and its slope
  using Table = std::vector<std::vector<double>>;   // [temperature][kAsked compound + item]
  auto ask = [&](size_t k, size_t i, Table& out, bool slope_first) {
    double* o = &out[k][kAsked * i];
    o[0] = pd::h_ig(*cs[i], ts[k]);
    o[1] = pd::s_ig(*cs[i], ts[k]);
    if (slope_first) {
      o[2] = pd::psat(*cs[i], ts[k], &o[3]);
      EXPECT_EQ(pd::psat(*cs[i], ts[k]), o[2]);
    } else {
      o[2] = pd::psat(*cs[i], ts[k]);
      EXPECT_EQ(pd::psat(*cs[i], ts[k], &o[3]), o[2]);
    }
  };
  const Table empty(ts.size(), std::vector<double>(kAsked * cs.size(), 0.0));
  Table alone = empty, up = empty, down = empty;
  for (size_t k = 0; k < ts.size(); ++k)
    std::thread([&, k] {
      for (size_t i = 0; i < cs.size(); ++i) ask(k, i, alone, false);
    }).join();
  std::thread([&] {
    for (size_t i = 0; i < cs.size(); ++i)
      for (size_t k = 0; k < ts.size(); ++k) ask(k, i, up, true);
  }).join();
  for (size_t k = ts.size(); k-- > 0;)
    for (size_t i = cs.size(); i-- > 0;) ask(k, i, down, k % 2 == 0);
  for (size_t k = 0; k < ts.size(); ++k)
    for (size_t i = 0; i < cs.size(); ++i)
      for (size_t q = 0; q < kAsked; ++q) {
        const double a = alone[k][kAsked * i + q];
        EXPECT_TRUE(std::isfinite(a)) << cs[i]->name << " " << ts[k];
        EXPECT_EQ(up[k][kAsked * i + q], a) << cs[i]->name << " " << ts[k] << " item " << q;
        EXPECT_EQ(down[k][kAsked * i + q], a) << cs[i]->name << " " << ts[k] << " item " << q;
      }
}

// Reads the pure-component databank (XML) and the binary-parameter files (JSON) once.
#include "engine/props/databank.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <cctype>
#include <deque>
#include <map>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KDX_DATA_DIR
#define KDX_DATA_DIR "data"
#endif

namespace kdx::props::detail {

namespace {

std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

double value_of(const pugi::xml_node& c, const char* tag) {
  const auto n = c.child(tag);
  return n ? n.attribute("value").as_double(0.0) : 0.0;
}

Correlation correlation_of(const pugi::xml_node& c, const char* tag, Extrap mode, double tc, double bound = 0) {
  Correlation r;
  const auto n = c.child(tag);
  if (!n) return r;
  const int eq = n.child("eqno").attribute("value").as_int(0);
  if (!supported_equation(eq)) return r;
  r.eq = eq;
  const char* names[5] = {"A", "B", "C", "D", "E"};
  for (int k = 0; k < 5; ++k) r.c[k] = n.child(names[k]).attribute("value").as_double(0.0);
  r.tmin = n.child("Tmin").attribute("value").as_double(0.0);
  r.tmax = n.child("Tmax").attribute("value").as_double(0.0);
  r.tc = tc;
  r.mode = mode;
  r.bound = bound;
  return r;
}

// The databank is indexed once by name and CAS number; a compound is parsed only when asked for:
// a run needs a handful of the ~430 compounds, and building the whole document was most of a
// small column's run time. Scanning the text for the index was then most of what was left, so
// the index is kept in a binary file beside the XML (see databank_index).
struct Bank {
  std::once_flag once;
  std::mutex m;                      // guards the parsing of compounds on demand
  std::string path;
  std::string_view text;             // the file, mapped
  FileStamp stamp;
  DatabankIndex idx;
  std::vector<Compound> compounds;   // sized once indexed; an entry is filled when parsed
  std::vector<char> parsed;
  std::unordered_map<std::string, int> index;   // lower-case name and CAS -> position
  std::string error;
  bool ok = false;
};

Bank& bank() {
  static Bank b;
  return b;
}

Compound compound_of(const pugi::xml_node& c) {
  Compound k;
  k.name = c.child("CompoundID").attribute("value").as_string();
  k.cas = c.child("CAS").attribute("value").as_string();
  k.formula = c.child("StructureFormula").attribute("value").as_string();
  k.tc = value_of(c, "CriticalTemperature");
  k.pc = value_of(c, "CriticalPressure");
  k.vc = value_of(c, "CriticalVolume");
  k.zc = value_of(c, "CriticalCompressibility");
  k.tb = value_of(c, "NormalBoilingPointTemperature");
  k.mw = value_of(c, "MolecularWeight");
  k.vnb = value_of(c, "LiquidVolumeAtNormalBoilingPoint");
  k.omega = value_of(c, "AcentricityFactor");
  k.hform = value_of(c, "HeatOfFormation");
  k.gform = value_of(c, "GibbsEnergyOfFormation");
  k.sabs = value_of(c, "AbsEntropy");
  k.rackett = value_of(c, "RacketParameter");
  k.uq_r = value_of(c, "UniquacR");
  k.uq_q = value_of(c, "UniquacQ");
  k.fuller = value_of(c, "FullerVolume");
  k.lj_sigma = value_of(c, "DiameterLJ");
  k.lj_eps = value_of(c, "EnergyLJ");
  k.dipole = value_of(c, "DipoleMoment");
  k.parachor = value_of(c, "Parachor");
  k.wilson_v = value_of(c, "WilsonVolume");
  k.hfus = value_of(c, "HeatOfFusionAtMeltingPoint");
  k.tm = value_of(c, "NormalMeltingPointTemperature");
  k.psat = correlation_of(c, "VaporPressure", Extrap::LogInvT, k.tc);
  k.hvap = correlation_of(c, "HeatOfVaporization", Extrap::Linear, k.tc);
  k.rhol = correlation_of(c, "LiquidDensity", Extrap::LogLinear, k.tc, std::log(2.0));
  k.cpl = correlation_of(c, "LiquidHeatCapacityCp", Extrap::Linear, k.tc);
  k.cpig = correlation_of(c, "IdealGasHeatCapacityCp", Extrap::Linear, k.tc);
  k.visl = correlation_of(c, "LiquidViscosity", Extrap::LogInvT, k.tc, std::log(1e4));
  k.visv = correlation_of(c, "VaporViscosity", Extrap::LogLinear, k.tc, std::log(10.0));
  k.tcl = correlation_of(c, "LiquidThermalConductivity", Extrap::LogLinear, k.tc, std::log(10.0));
  k.tcv = correlation_of(c, "VaporThermalConductivity", Extrap::LogLinear, k.tc, std::log(10.0));
  k.sigma = correlation_of(c, "SurfaceTension", Extrap::Linear, k.tc);
  k.rhos = correlation_of(c, "SolidDensity", Extrap::LogLinear, k.tc, std::log(2.0));
  return k;
}

// The value attribute of the first element `tag` in text[from, to), with the XML character
// entities decoded; empty when there is none.
std::string attribute_value(std::string_view text, size_t from, size_t to, std::string_view tag) {
  const std::string_view part = text.substr(from, to - from);
  size_t at = 0;
  for (;; ++at) {
    at = part.find(tag, at);
    if (at == std::string::npos) return {};
    if (at > 0 && part[at - 1] == '<') break;
  }
  const size_t close = part.find('>', at);
  const size_t v = part.find(" value=\"", at);
  if (v == std::string::npos || v > close) return {};
  const size_t b = v + 8, e = part.find('"', b);
  if (e == std::string::npos || e > close) return {};
  const std::string_view raw = part.substr(b, e - b);
  if (raw.find('&') == std::string::npos) return std::string(raw);
  pugi::xml_document one;  // decodes &amp; and the like as the full parse would
  const std::string element = "<v a=\"" + std::string(raw) + "\"/>";
  if (!one.load_buffer(element.data(), element.size())) return {};
  return one.child("v").attribute("a").as_string();
}

// ---- the index cache ---------------------------------------------------------------------------
// Layout (native byte order; a cache is never moved between machines): the magic, the stamp of
// the XML it was built from, the counts, the payload's length and its checksum, then the payload:
// per compound its span (two 8-byte offsets) and its name and CAS number (2-byte length, bytes).
// A reader accepts the file only when magic, stamp, lengths and checksum all agree; anything else
// sends it back to the XML. A writer writes a fresh file under a name of its own and renames it
// into place, so a reader never sees a partly written cache.

constexpr char kCacheMagic[8] = {'K', 'D', 'X', 'I', 'D', 'X', '0', '1'};

struct CacheHead {
  char magic[8];
  std::uint64_t size, mtime_s, mtime_ns, ctime_s, ctime_ns, inode, device;
  std::uint64_t count, payload, checksum;
};

std::uint64_t checksum_of(const char* p, size_t n) {
  std::uint64_t h = 1469598103934665603ull;   // FNV-1a
  for (size_t k = 0; k < n; ++k) h = (h ^ static_cast<unsigned char>(p[k])) * 1099511628211ull;
  return h;
}

template <class T>
void put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

bool take(std::string_view& in, void* v, size_t n) {
  if (in.size() < n) return false;
  std::memcpy(v, in.data(), n);
  in.remove_prefix(n);
  return true;
}

bool take_text(std::string_view& in, std::string& s) {
  std::uint16_t len = 0;
  if (!take(in, &len, sizeof len) || in.size() < len) return false;
  s.assign(in.data(), len);
  in.remove_prefix(len);
  return true;
}

bool read_cache(const std::string& file, const FileStamp& stamp, size_t text_size, DatabankIndex& idx) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  CacheHead h{};
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return false;
  if (std::memcmp(h.magic, kCacheMagic, sizeof kCacheMagic) != 0 || h.size != stamp.size ||
      h.mtime_s != stamp.mtime_s || h.mtime_ns != stamp.mtime_ns || h.ctime_s != stamp.ctime_s ||
      h.ctime_ns != stamp.ctime_ns || h.inode != stamp.inode ||
      h.device != stamp.device || h.payload > (64u << 20) || h.count == 0 || h.count > h.payload / 20)
    return false;
  std::string body(static_cast<size_t>(h.payload), '\0');
  if (!in.read(body.data(), static_cast<std::streamsize>(body.size())) || in.peek() != std::char_traits<char>::eof())
    return false;
  if (checksum_of(body.data(), body.size()) != h.checksum) return false;
  std::string_view rest(body);
  std::vector<IndexEntry> entries(static_cast<size_t>(h.count));
  for (auto& e : entries) {
    std::uint64_t from = 0, to = 0;
    if (!take(rest, &from, sizeof from) || !take(rest, &to, sizeof to) || !take_text(rest, e.name) ||
        !take_text(rest, e.cas))
      return false;
    if (!(from < to && to <= text_size) || e.name.empty()) return false;
    e.from = static_cast<size_t>(from), e.to = static_cast<size_t>(to);
  }
  if (!rest.empty()) return false;
  idx.entries = std::move(entries);
  return true;
}

}  // namespace

// Best effort: a folder that cannot be written to only costs the next run its scan.
void write_databank_cache(const std::string& file, const FileStamp& stamp, const DatabankIndex& idx) {
  std::string body;
  for (const auto& e : idx.entries) {
    if (e.name.size() > 0xffff || e.cas.size() > 0xffff) return;
    put<std::uint64_t>(body, e.from);
    put<std::uint64_t>(body, e.to);
    put<std::uint16_t>(body, static_cast<std::uint16_t>(e.name.size()));
    body += e.name;
    put<std::uint16_t>(body, static_cast<std::uint16_t>(e.cas.size()));
    body += e.cas;
  }
  CacheHead h{};
  std::memcpy(h.magic, kCacheMagic, sizeof kCacheMagic);
  h.size = stamp.size, h.mtime_s = stamp.mtime_s, h.mtime_ns = stamp.mtime_ns, h.inode = stamp.inode;
  h.ctime_s = stamp.ctime_s, h.ctime_ns = stamp.ctime_ns;
  h.device = stamp.device, h.count = idx.entries.size(), h.payload = body.size();
  h.checksum = checksum_of(body.data(), body.size());
  static std::atomic<unsigned> serial{0};
  const std::string tmp = file + ".new." + std::to_string(::getpid()) + "." + std::to_string(serial++) + "." +
                          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  bool ok = false;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    out.close();
    ok = !out.fail();
  }
  if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) std::remove(tmp.c_str());
}

namespace {

// The index straight from the XML text: every <compound> element with its name and CAS number.
bool scan_text(std::string_view text, DatabankIndex& idx, std::string& error) {
  const std::string_view open = "<compound>", close = "</compound>";
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    const size_t end = text.find(close, at);
    if (end == std::string::npos) {
      error = "ends inside a compound";
      return false;
    }
    IndexEntry e;
    e.name = attribute_value(text, at, end, "CompoundID");
    e.cas = attribute_value(text, at, end, "CAS");
    e.from = at, e.to = end + close.size();
    if (!e.name.empty()) idx.entries.push_back(std::move(e));
    at = end + close.size();
  }
  if (idx.entries.empty()) {
    error = "holds no compound";
    return false;
  }
  return true;
}

// Every span of a cached index delimits, in the text as it is now, one compound element with the
// name and CAS number the index gives, in file order: a cache whose stamp survived a change of the
// XML is caught here. The compounds themselves are always parsed from the XML.
bool index_matches_text(const DatabankIndex& idx, std::string_view text) {
  size_t last = 0;
  for (const auto& e : idx.entries) {
    if (e.from < last || e.to > text.size()) return false;
    const std::string_view part = text.substr(e.from, e.to - e.from);
    if (!part.starts_with("<compound>") || !part.ends_with("</compound>")) return false;
    if (attribute_value(text, e.from, e.to, "CompoundID") != e.name) return false;
    // The CAS number closes an element: looked for from its end.
    const size_t cas = part.rfind("<CAS");
    const std::string found = cas == std::string::npos ? std::string() : attribute_value(text, e.from + cas, e.to, "CAS");
    if (found != e.cas) return false;
    last = e.to;
  }
  return true;
}

void use_index(Bank& b) {
  for (size_t pos = 0; pos < b.idx.entries.size(); ++pos) {
    const auto& e = b.idx.entries[pos];
    b.index.emplace(lower(e.name), static_cast<int>(pos));
    if (!e.cas.empty()) b.index.emplace(e.cas, static_cast<int>(pos));
  }
  b.compounds.assign(b.idx.entries.size(), Compound{});
  b.parsed.assign(b.idx.entries.size(), 0);
}

void read_bank(Bank& b) {
  b.path = data_dir() + "/chemsep/ChemSep8.32.xml";
  // Mapped rather than read: copying the file into fresh memory cost more than the rest of a
  // small column's run. The mapping stays for the life of the process.
  const int fd = ::open(b.path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  void* map = MAP_FAILED;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0)
    map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (fd >= 0) ::close(fd);
  if (map == MAP_FAILED) {
    b.error = "cannot read the component databank " + b.path;
    return;
  }
  b.text = std::string_view(static_cast<const char*>(map), static_cast<size_t>(st.st_size));
  b.stamp = stamp_of(st);
  std::string why;
  b.idx = databank_index(b.path, b.text, b.stamp, &why);
  if (b.idx.entries.empty()) {
    b.error = "the component databank " + b.path + " " + why;
    return;
  }
  use_index(b);
  b.ok = true;
}

// Compound `pos` parsed from its element; false when the element does not parse.
bool parse_compound(Bank& b, size_t pos) {
  if (b.parsed[pos]) return true;
  const auto& e = b.idx.entries[pos];
  pugi::xml_document doc;
  if (!doc.load_buffer(b.text.data() + e.from, e.to - e.from)) return false;
  b.compounds[pos] = compound_of(doc.child("compound"));
  b.parsed[pos] = 1;
  return true;
}

Bank& indexed_bank() {
  Bank& b = bank();
  std::call_once(b.once, [&b] { read_bank(b); });
  return b;
}

// A small reader for the binary-parameter files: {"metadata": {...}, "data": {"CAS CAS":
// {"key": number|string|null|[...], ...}, ...}}. Only numeric members of the pair objects are kept.
class JsonPairs {
 public:
  explicit JsonPairs(const std::string& text) : s_(text) {}
  bool parse(PairTable& out) {
    ws();
    if (!eat('{')) return false;
    ws();
    if (peek() == '}') return true;
    for (;;) {
      std::string key;
      if (!str(key)) return false;
      ws();
      if (!eat(':')) return false;
      ws();
      if (key == "data") {
        if (!pairs(out)) return false;
      } else if (!skip()) {
        return false;
      }
      ws();
      if (eat(',')) { ws(); continue; }
      return eat('}');
    }
  }

 private:
  const std::string& s_;
  size_t p_ = 0;
  char peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++p_;
    return true;
  }
  void ws() { while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_; }
  bool str(std::string& out) {
    if (!eat('"')) return false;
    out.clear();
    while (p_ < s_.size() && s_[p_] != '"') {
      if (s_[p_] == '\\' && p_ + 1 < s_.size()) ++p_;
      out += s_[p_++];
    }
    return eat('"');
  }
  bool number(double& v) {
    const char* b = s_.c_str() + p_;
    char* e = nullptr;
    v = std::strtod(b, &e);
    if (e == b) return false;
    p_ += static_cast<size_t>(e - b);
    return true;
  }
  bool skip() {
    ws();
    const char c = peek();
    if (c == '"') { std::string t; return str(t); }
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++p_;
      ws();
      if (eat(close)) return true;
      for (;;) {
        if (c == '{') {
          std::string t;
          if (!str(t)) return false;
          ws();
          if (!eat(':')) return false;
        }
        if (!skip()) return false;
        ws();
        if (eat(',')) { ws(); continue; }
        return eat(close);
      }
    }
    if (s_.compare(p_, 4, "null") == 0 || s_.compare(p_, 4, "true") == 0) { p_ += 4; return true; }
    if (s_.compare(p_, 5, "false") == 0) { p_ += 5; return true; }
    double v;
    return number(v);
  }
  bool pairs(PairTable& out) {
    if (!eat('{')) return false;
    ws();
    if (eat('}')) return true;
    for (;;) {
      std::string key;
      if (!str(key)) return false;
      ws();
      if (!eat(':')) return false;
      ws();
      if (!eat('{')) return false;
      auto& row = out[key];
      ws();
      if (!eat('}')) {
        for (;;) {
          std::string k;
          if (!str(k)) return false;
          ws();
          if (!eat(':')) return false;
          ws();
          const char c = peek();
          if (c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
            double v;
            if (!number(v)) return false;
            row[k] = v;
          } else if (!skip()) {
            return false;
          }
          ws();
          if (eat(',')) { ws(); continue; }
          if (!eat('}')) return false;
          break;
        }
      }
      ws();
      if (eat(',')) { ws(); continue; }
      return eat('}');
    }
  }
};

}  // namespace

double formula_weight(std::string_view formula) {
  // The atomic weights the databank's molecules are made of (IUPAC 2005: water 18.01528,
  // hydrogen sulphide 34.08088, carbon dioxide 44.0095), so that an ion formed from a molecule
  // weighs what the molecule gave up and a dissociation keeps mass to round-off.
  static const std::map<std::string, double, std::less<>> kAtomic = {
      {"H", 1.00794}, {"C", 12.0107}, {"N", 14.0067}, {"O", 15.9994},    {"S", 32.065},
      {"Na", 22.98976928}, {"Cl", 35.453}, {"K", 39.0983}, {"Ca", 40.078},
  };
  double w = 0;
  size_t k = 0;
  while (k < formula.size()) {
    if (!std::isupper(static_cast<unsigned char>(formula[k]))) return 0;
    size_t e = k + 1;
    while (e < formula.size() && std::islower(static_cast<unsigned char>(formula[e]))) ++e;
    const auto at = kAtomic.find(formula.substr(k, e - k));
    if (at == kAtomic.end()) return 0;
    int count = 0;
    while (e < formula.size() && std::isdigit(static_cast<unsigned char>(formula[e])))
      count = 10 * count + (formula[e++] - '0');
    w += at->second * (count > 0 ? count : 1);
    k = e;
  }
  return w;
}

namespace {

// Ions and salt solids (data/electrolytes/species.txt), read once. Their pseudo-critical constants
// only keep the start estimates that read them finite and the species in the liquid. Their
// "vapour pressure" is a constant: K near 1e-8 at 1 bar keeps them out of the vapour (parts per
// billion), yet leaves their traces above a feed within what double precision resolves, so that
// y = K x still holds there (a K far smaller leaves the vapour's trace at round-off level, and a
// dew-point check divides it by K).
constexpr double kIonPsat = 1e-3;  // N/m2

struct Species {
  std::once_flag once;
  std::deque<Compound> list;        // stable addresses
  std::map<std::string, const Compound*> index;
  std::map<std::pair<std::string, std::string>, double> pairs;
};

Compound species_compound(const std::string& name, Compound::Kind kind, int z, double mw, double dhf, double dgf,
                          double s, double cp, double v) {
  Compound k;
  k.name = name;
  k.cas = name;
  k.formula = name;
  k.kind = kind;
  k.charge = z;
  k.mw = mw;
  k.hform = dhf * 1e6;  // kJ/mol -> J/kmol
  k.gform = dgf * 1e6;
  k.sabs = s * 1e3;
  k.cp0 = cp * 1e3;
  k.tc = 2000.0, k.pc = 1e5, k.omega = 0.0, k.tb = 1500.0, k.zc = 0.29;
  k.psat.eq = 101, k.psat.c[0] = std::log(kIonPsat), k.psat.tmin = 1.0, k.psat.tmax = 1e4, k.psat.tc = k.tc;
  k.rhol.eq = 100, k.rhol.c[0] = 1.0 / (v * 1e-3), k.rhol.tmin = 1.0, k.rhol.tmax = 1e4, k.rhol.tc = k.tc;
  return k;
}

Species& species() {
  static Species sp;
  std::call_once(sp.once, [] {
    std::ifstream in(data_dir() + "/electrolytes/species.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (const auto h = line.find('#'); h != std::string::npos) line.erase(h);
      std::istringstream is(line);
      std::string tag, name;
      if (!(is >> tag >> name)) continue;
      for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (tag == "ION") {
        int z = 0;
        std::string formula;
        double dhf, dgf, s, cp, v, b, d;
        if (!(is >> z >> formula >> dhf >> dgf >> s >> cp >> v >> b >> d)) continue;
        const double mw = formula_weight(formula);
        if (!(mw > 0)) continue;
        Compound k = species_compound(name, Compound::Kind::Ion, z, mw, dhf, dgf, s, cp, v);
        k.bromley_b = b, k.bromley_d = d;
        sp.list.push_back(k);
      } else if (tag == "SOLID") {
        std::string formula;
        double dhf, dgf, s, cp, v;
        if (!(is >> formula >> dhf >> dgf >> s >> cp >> v)) continue;
        const double mw = formula_weight(formula);
        if (!(mw > 0)) continue;
        sp.list.push_back(species_compound(name, Compound::Kind::Solid, 0, mw, dhf, dgf, s, cp, v));
      } else if (tag == "DISSOLVE") {
        std::string ion;
        double nu;
        std::vector<std::pair<std::string, double>> ions;
        while (is >> ion >> nu) {
          for (auto& ch : ion) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
          ions.emplace_back(ion, nu);
        }
        for (auto& k : sp.list)
          if (k.name == name && k.kind == Compound::Kind::Solid) k.dissolves = ions;
      } else if (tag == "PAIR") {
        std::string other;
        double b;
        if (!(is >> other >> b)) continue;
        for (auto& ch : other) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        sp.pairs[{name, other}] = b;
        sp.pairs[{other, name}] = b;
      }
    }
    for (const auto& k : sp.list) sp.index[k.name] = &k;
  });
  return sp;
}

struct Tables {
  std::mutex m;
  std::map<std::string, PairTable> tables;
  std::map<std::string, std::string> errors;
};

Tables& tables() {
  static Tables t;
  return t;
}

}  // namespace

std::string data_dir() { return KDX_DATA_DIR; }

FileStamp stamp_of(const struct stat& st) {
  FileStamp s;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.mtime_s = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
  s.mtime_ns = static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
  s.ctime_s = static_cast<std::uint64_t>(st.st_ctim.tv_sec);
  s.ctime_ns = static_cast<std::uint64_t>(st.st_ctim.tv_nsec);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.device = static_cast<std::uint64_t>(st.st_dev);
  return s;
}

std::string databank_cache_path(const std::string& xml_path) { return xml_path + ".kdxidx"; }

DatabankIndex databank_index(const std::string& xml_path, std::string_view text, const FileStamp& stamp,
                             std::string* error) {
  DatabankIndex idx;
  const std::string cache = databank_cache_path(xml_path);
  if (read_cache(cache, stamp, text.size(), idx) && index_matches_text(idx, text)) {
    idx.source = DatabankIndex::Source::Cache;
    return idx;
  }
  idx.entries.clear();
  std::string why;
  if (!scan_text(text, idx, why)) {
    if (error) *error = why;
    idx.entries.clear();
    return idx;
  }
  idx.source = DatabankIndex::Source::Xml;
  write_databank_cache(cache, stamp, idx);
  return idx;
}

bool databank_readable(std::string* error) {
  const Bank& b = indexed_bank();
  if (!b.ok && error) *error = b.error;
  return b.ok;
}

const std::vector<Compound>* databank(std::string* error) {
  Bank& b = indexed_bank();
  if (!b.ok) {
    if (error) *error = b.error;
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(b.m);
  for (size_t pos = 0; pos < b.idx.entries.size(); ++pos)
    if (!parse_compound(b, pos)) {
      if (error) *error = "the component databank holds a compound that does not parse: " + b.idx.entries[pos].name;
      return nullptr;
    }
  return &b.compounds;
}

const Compound* find_compound(const std::string& key) {
  Bank& b = indexed_bank();
  if (!b.ok) return nullptr;
  std::string k = key;
  k.erase(0, k.find_first_not_of(" \t"));
  k.erase(k.find_last_not_of(" \t") + 1);
  auto it = b.index.find(lower(k));
  if (it == b.index.end()) it = b.index.find(k);
  if (it != b.index.end()) {
    const auto pos = static_cast<size_t>(it->second);
    std::lock_guard<std::mutex> lock(b.m);
    return parse_compound(b, pos) ? &b.compounds[pos] : nullptr;
  }
  std::string u = k;
  for (auto& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const auto& idx = species().index;
  const auto at = idx.find(u);
  return at == idx.end() ? nullptr : at->second;
}

std::vector<const Compound*> salt_solids() {
  std::vector<const Compound*> out;
  for (const auto& k : species().list)
    if (k.kind == Compound::Kind::Solid && !k.dissolves.empty()) out.push_back(&k);
  return out;
}

double bromley_pair(const Compound& a, const Compound& b) {
  const auto& pairs = species().pairs;
  if (const auto it = pairs.find({a.name, b.name}); it != pairs.end()) return it->second;
  return a.bromley_b + b.bromley_b + a.bromley_d * b.bromley_d;
}

const PairTable* pair_table(const std::string& file, std::string* error) {
  Tables& t = tables();
  std::lock_guard<std::mutex> lock(t.m);
  if (auto it = t.tables.find(file); it != t.tables.end()) return &it->second;
  if (auto it = t.errors.find(file); it != t.errors.end()) {
    if (error) *error = it->second;
    return nullptr;
  }
  const std::string path = data_dir() + "/chemsep/" + file + ".json";
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  PairTable table;
  if (!in.is_open() || !JsonPairs(ss.str()).parse(table)) {
    t.errors[file] = "cannot read the binary parameters " + path;
    if (error) *error = t.errors[file];
    return nullptr;
  }
  return &t.tables.emplace(file, std::move(table)).first->second;
}

}  // namespace kdx::props::detail

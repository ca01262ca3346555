// `koldrax flash`: one flash of a feed of 1 kmol/s on a property method, for checking the
// thermodynamics without a column.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/flash/flash.h"
#include "engine/host/command.h"
#include "engine/host/chemistry.h"
#include "engine/host/components.h"
#include "engine/host/input_file.h"
#include "engine/host/input.h"
#include "engine/host/parameters.h"
#include "engine/props/thermo.h"

namespace kdx::host {

namespace {

// Runs one flash from command-line options and prints the result as a table or as JSON. The
// options are parsed into an Args, an optional input file adds binary parameters and chemistry,
// and the mixture loaded from these gives the Thermo that the flash works on. Usage, file and
// mixture errors end with status 2 before any flash is tried; a flash that does not converge ends
// with 1, a good one with 0. The order matters: parsing must have matched fractions to components
// before the mixture is loaded, and chemistry is attached before the Thermo is made.
const char* kFlashUsage =
    "usage: koldrax flash --method NAME --components A,B,... --z z1,z2,... --P PA\n"
    "                     (--T K | --vf F | --duty W) [--phases 2|3] [--input FILE] [--json]\n"
    "  pressures in N/m2, temperatures in K; --duty is the enthalpy flow in J/s of the 1 kmol/s\n"
    "  feed on the property reference (ideal gas at 298.15 K with heats of formation); --input takes\n"
    "  the binary parameters of the method from a column input file's [PARAMETERS.<method>] section\n"
    "  and its [CHEMISTRY] (the liquid is then speciated)\n";

// The parsed command line. Only one of T, vf and duty is set in an accepted line, and kind tells
// which; the other two stay 0. z holds the fractions as typed, not scaled to a sum of 1.
struct Args {
  std::string method;
  std::vector<std::string> components;
  std::vector<double> z;
  double P = 0;
  double T = 0, vf = 0, duty = 0;
  // Counts how often --T, --vf or --duty was given, repeats included, so "--T 300 --T 310" gives 2
  // and is refused just as --T with --vf is.
  int specs = 0;
  flash::Kind kind = flash::Kind::TP;
  int phases = 2;
  bool json = false;
  std::string input;  // a column input file whose binary parameters the flash takes
};

// One line naming the argument and where the usage is, exit status 2.
int bad(const std::string& arg, const std::string& what) {
  std::cerr << "koldrax flash: " << arg << ": " << what << "; see koldrax flash --help\n";
  return 2;
}

// Splits at commas and keeps empty items, so that parse can refuse them: "A,,B" gives "A", "" and
// "B". An empty text gives no items at all.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, ',')) out.push_back(item);
  // getline yields nothing after a final comma, so "A,B," would pass as two names; the added empty
  // item makes the slip visible.
  if (!s.empty() && s.back() == ',') out.push_back("");
  return out;
}

// A number of the command line. std::stod throws on underflow as on garbage, so the text is
// read with strtod and a value out of double's range is told apart from a non-number.
enum class Read { Ok, NotANumber, TooSmall, TooLarge };

// A decimal number: sign, digits with at most one point, an exponent. strtod would also take
// hexadecimal ("0x10" as 16), "inf", "nan" and leading blanks.
bool decimal_number(const std::string& s) {
  size_t k = s[0] == '+' || s[0] == '-' ? 1 : 0;
  const size_t first = k;
  bool digits = false;
  while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, digits = true;
  if (k < s.size() && s[k] == '.')
    for (++k; k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]));) ++k, digits = true;
  // Refuses a sign or point without digits, such as "+" or "-.", while "5." and ".5" pass because
  // one side of the point is enough.
  if (!digits || k == first) return false;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    // The conditional covers the whole test, so k moves by 2 over "e+" or "e-" and by 1 over a
    // bare "e". "1e" and "1e+" then leave no exponent digits and are refused below.
    k += k + 1 < s.size() && (s[k + 1] == '+' || s[k + 1] == '-') ? 2 : 1;
    const size_t exponent = k;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
    if (k == exponent) return false;
  }
  return k == s.size();
}

// Checks the form first and converts second, so strtod only sees plain decimal text. v may have
// been written even when the result is not Ok.
Read read_number(const std::string& s, double& v) {
  if (s.empty() || !decimal_number(s)) return Read::NotANumber;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a value left by an
  // earlier call would be taken for this one's.
  errno = 0;
  v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return Read::NotANumber;
  // Both range errors set ERANGE and the size of the result tells them apart: "1e-400" comes back
  // near 0 and is TooSmall, "1e400" comes back as HUGE_VAL and is TooLarge.
  if (errno == ERANGE) return std::fabs(v) < 1.0 ? Read::TooSmall : Read::TooLarge;
  return std::isfinite(v) ? Read::Ok : Read::NotANumber;
}

bool number(const std::string& s, double& v) { return read_number(s, v) == Read::Ok; }

// Reads the options; returns 0, or the exit status after the message.
int parse(const std::vector<std::string>& args, Args& a) {
  bool have_method = false, have_comps = false, have_z = false, have_p = false;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& opt = args[k];
    if (opt == "--json") {
      a.json = true;
      continue;
    }
    const bool known = opt == "--method" || opt == "--components" || opt == "--z" || opt == "--P" || opt == "--T" ||
                       opt == "--vf" || opt == "--duty" || opt == "--phases" || opt == "--input";
    if (!known) return bad(opt, "unknown argument");
    // Every option past this point takes a value, and the next argument is taken as it stands, so
    // "--duty -5e6" reads the negative number and not another option.
    if (k + 1 >= args.size()) return bad(opt, "needs a value");
    const std::string& val = args[++k];
    double v = 0;
    const bool numeric = opt == "--P" || opt == "--T" || opt == "--vf" || opt == "--duty";
    // Text that is no number is refused here with one message, so the tests in the branches below
    // are left with range and sign.
    if (numeric && (val.empty() || !decimal_number(val))) return bad(opt, "'" + val + "' is not a decimal number");
    if (opt == "--method") {
      if (val.empty()) return bad(opt, "empty method name");
      a.method = val;
      have_method = true;
    } else if (opt == "--components") {
      a.components = split(val);
      for (const auto& c : a.components)
        if (c.empty()) return bad(opt, "empty component name in '" + val + "'");
      have_comps = true;
    } else if (opt == "--z") {
      a.z.clear();
      for (const auto& s : split(val)) {
        switch (read_number(s, v)) {
          case Read::TooSmall:
            return bad(opt, "'" + s + "' is below the smallest fraction a double carries (2.2e-308); give 0 for none");
          case Read::TooLarge: return bad(opt, "'" + s + "' is beyond the largest number a double carries");
          case Read::NotANumber: return bad(opt, "'" + s + "' is not a decimal number");
          case Read::Ok: break;
        }
        if (v < 0) return bad(opt, "'" + s + "' is negative: fractions are not");
        a.z.push_back(v);
      }
      have_z = true;
    } else if (opt == "--P") {
      // The test is written as !(v > 0) after number() has succeeded, so zero and negative
      // pressures are refused, and so is "1e-400", which number() rejects.
      if (!number(val, v) || !(v > 0)) return bad(opt, "'" + val + "' is not a positive pressure in N/m2");
      a.P = v;
      have_p = true;
    } else if (opt == "--T") {
      if (!number(val, v) || !(v > 0)) return bad(opt, "'" + val + "' is not a positive temperature in K");
      a.T = v;
      a.kind = flash::Kind::TP;
      ++a.specs;
    } else if (opt == "--vf") {
      if (!number(val, v) || v < 0 || v > 1) return bad(opt, "'" + val + "' is not a vapour fraction from 0 to 1");
      a.vf = v;
      a.kind = flash::Kind::VfP;
      ++a.specs;
    } else if (opt == "--duty") {
      if (!number(val, v)) return bad(opt, "'" + val + "' is not a number of J/s");
      a.duty = v;
      a.kind = flash::Kind::DutyP;
      ++a.specs;
    } else if (opt == "--input") {
      if (val.empty()) return bad(opt, "empty file name");
      a.input = val;
    } else if (opt == "--phases") {
      if (val != "2" && val != "3") return bad(opt, "'" + val + "' is not 2 or 3");
      a.phases = val == "2" ? 2 : 3;
    }
  }
  if (!have_method) return bad("--method", "missing");
  if (!have_comps) return bad("--components", "missing");
  if (!have_z) return bad("--z", "missing");
  if (!have_p) return bad("--P", "missing");
  // Checked after the loop because the options may come in any order; kind holds the last one read
  // and means something only when the count is 1.
  if (a.specs != 1) return bad("--T/--vf/--duty", a.specs == 0 ? "give one of them" : "give only one of them");
  if (a.z.size() != a.components.size())
    return bad("--z", std::to_string(a.z.size()) + " fractions for " + std::to_string(a.components.size()) +
                          " components");
  double s = 0;
  for (double v : a.z) s += v;
  // Also stops an empty --components with an empty --z: both lists have length 0 and pass the size
  // check, but their sum is 0.
  if (!(s > 0)) return bad("--z", "the fractions sum to zero");
  // The flash divides by the sum: a sum past double's range would leave every fraction zero.
  if (!std::isfinite(s))
    return bad("--z", "the fractions sum beyond the largest number a double carries (1.8e308); scale them down");
  return 0;
}

// Twelve significant digits, with null for infinity and NaN because JSON has no way to write them.
std::string num(double v) {
  if (!std::isfinite(v)) return "null";
  char b[40];
  std::snprintf(b, sizeof b, "%.12g", v);
  return b;
}

std::string list(const std::vector<double>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + num(v[i]);
  return s + "]";
}

// Fallback text for a result without a message of its own; a code not listed gives an empty
// string.
const char* reason(int code) {
  switch (code) {
    case flash::NOT_CONVERGED: return "the iteration limit was reached";
    case flash::NO_SOLUTION: return "no solution in the temperature range";
    case flash::BAD_INPUT: return "the input cannot be flashed";
    case flash::PROPERTY_FAILED: return "the property method could not evaluate";
    default: return "";
  }
}

// One phase as printed. x is not owned: it points into the flash result, which must outlive the
// entry and stay unchanged.
struct PhaseOut {
  const char* name;
  double fraction;
  const std::vector<double>* x;
  double h;
};

}  // namespace

int flash_command(const std::vector<std::string>& args) {
  // Help is recognised only as the first argument; in the place of a later option, parse reports
  // it as unknown.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kFlashUsage;
    return 0;
  }
  Args a;
  if (int st = parse(args, a)) return st;
  props::UserParameters user;
  props::Chemistry chem;
  bool has_chem = false;
  if (!a.input.empty()) {
    toml::table file;
    std::string problem;
    if (!read_input_file(a.input, file, problem)) {
      std::cerr << "koldrax flash: " << problem << "\n";
      return 2;
    }
    InputError err;
    toml::table keys;
    // The steps stop at the first failure, and err then names the key within the file while the
    // message names the file itself. Keys are made upper case first, so two that differ only in
    // case are refused as given twice.
    if (!upper_case_keys(file, keys, err) || !read_parameters(keys, a.components, a.method, user, err) ||
        !read_chemistry(keys, a.components, chem, has_chem, err))
      return bad(a.input, err.key + ": " + err.problem);
  }
  props::Mixture mix;
  std::string error;
  const int st = props::load(a.components, a.method, user, mix, error);
  // Only an unknown method is blamed on --method; any other load failure is reported against
  // --components.
  if (st != props::kOk) return bad(st == props::kUnknownMethod ? "--method" : "--components", error);
  if (repeated_component(mix, a.components, error) >= 0) return bad("--components", error);
  if (has_chem && props::attach_chemistry(mix, chem, error) != props::kOk) return bad(a.input, "CHEMISTRY: " + error);
  for (const std::string& w : mix.warnings()) std::cerr << "koldrax flash: warning: " << w << "\n";
  std::unique_ptr<flash::Thermo> thermo = flash::thermo_of(mix);

  flash::Spec s;
  s.kind = a.kind;
  s.P = a.P;
  s.T = a.T;
  s.vf = a.vf;
  s.h = a.duty;  // J/s for 1 kmol/s: J/kmol
  s.phases = a.phases;
  flash::Result r = flash::flash(*thermo, a.z, s);
  // A state kept with a liquid the flash showed to split is no equilibrium: not converged.
  const bool ok = r.code == flash::OK;
  const double duty = r.h;  // J/s of the 1 kmol/s feed

  std::vector<PhaseOut> phases;
  // Without a vapour composition no phase is listed, and the JSON then carries an empty phases
  // array.
  if (!r.y.empty()) {
    // Phases with no amount are left out, so a feed that is all liquid at vf 0 starts with liquid1
    // and has no vapour column.
    if (r.vf > 0) phases.push_back({"vapour", r.vf, &r.y, r.hV});
    if (r.beta1 > 0) phases.push_back({"liquid1", r.beta1, &r.x1, r.hL1});
    if (r.beta2 > 0) phases.push_back({"liquid2", r.beta2, &r.x2, r.hL2});
  }
  if (a.json) {
    // The object is written to standard output even when the flash fails, with converged false and
    // duty null, since NAN passes through num. The reason goes to standard error, which keeps the
    // output parseable.
    std::cout << "{\"T\": " << num(r.T) << ", \"P\": " << num(r.P) << ", \"vf\": " << num(r.vf)
              << ", \"duty\": " << num(ok ? duty : NAN) << ", \"converged\": " << (ok ? "true" : "false")
              << ", \"phases\": [";
    for (size_t k = 0; k < phases.size(); ++k)
      std::cout << (k ? ", " : "") << "{\"name\": \"" << phases[k].name << "\", \"fraction\": "
                << num(phases[k].fraction) << ", \"x\": " << list(*phases[k].x)
                << ", \"enthalpy\": " << num(phases[k].h) << "}";
    std::cout << "], \"K\": " << list(r.K) << "}\n";
    if (!ok)
      std::cerr << "koldrax flash: the flash did not converge: " << (r.message.empty() ? reason(r.code) : r.message)
                << "\n";
    return ok ? 0 : 1;
  }
  if (!ok) {
    std::cout << "the flash did not converge: " << (r.message.empty() ? reason(r.code) : r.message) << "\n";
    return 1;
  }
  char line[200];
  std::cout << "flash of " << mix.nc() << " components by " << mix.method_name() << "\n";
  std::snprintf(line, sizeof line, "  T %.4f K   P %.6g N/m2   vapour fraction %.6f   duty %.6e J/s\n", r.T, r.P,
                r.vf, duty);
  std::cout << line;
  std::snprintf(line, sizeof line, "  %-20s %12s", "component", "feed");
  std::cout << line;
  for (const auto& p : phases) {
    std::snprintf(line, sizeof line, " %12s", p.name);
    std::cout << line;
  }
  std::cout << "            K\n";
  // The feed column shows fractions of the sum, so --z 1,3 prints 0.250000 and 0.750000. parse has
  // made sure the sum is positive and finite.
  double zs = 0;
  for (double v : a.z) zs += v;
  for (int i = 0; i < mix.nc(); ++i) {
    // Names are cut to 20 characters because %-20s pads short ones but lets long ones run over and
    // push the columns out of line.
    std::snprintf(line, sizeof line, "  %-20s %12.6f", mix.name(i).substr(0, 20).c_str(), a.z[size_t(i)] / zs);
    std::cout << line;
    for (const auto& p : phases) {
      std::snprintf(line, sizeof line, " %12.6f", (*p.x)[size_t(i)]);
      std::cout << line;
    }
    std::snprintf(line, sizeof line, " %12.5g\n", r.K[size_t(i)]);
    std::cout << line;
  }
  std::snprintf(line, sizeof line, "  %-20s %12s", "fraction", "1");
  std::cout << line;
  for (const auto& p : phases) {
    std::snprintf(line, sizeof line, " %12.6f", p.fraction);
    std::cout << line;
  }
  // The leading line break ends the fraction row, which has no K entry to close it. The figure
  // under feed is the enthalpy of the whole feed, followed by one for each listed phase.
  std::snprintf(line, sizeof line, "\n  %-20s %12.5e", "enthalpy J/kmol", r.h);
  std::cout << line;
  for (const auto& p : phases) {
    std::snprintf(line, sizeof line, " %12.5e", p.h);
    std::cout << line;
  }
  std::cout << "\n";
  return 0;
}

}  // namespace kdx::host

// Fails when two files of one target declare the same file-local name: a name in an anonymous
// namespace, a static or const name at namespace scope, a class defined at namespace scope, or a
// macro. The CI build compiles the test files, the model, the engine and the host in batches of
// several files, where such a name is seen by the rest of its batch: the batch stops compiling,
// or, worse, a call silently picks the other file's overload. The file-by-file build never shows
// it, so this runs in every build, before the target compiles.
//
// A project header one file of a batch includes is seen by the files after it too: its names (all
// of them, not only its file-local ones) clash with the batch's file-local names wherever another
// file sees it (a file-local function hides the header's overloads from the later files' anonymous
// namespaces), and its file-local names with another header's that no one file includes beside it.
// A using-directive brings its namespace's names beside its scope's for the rest of the batch.
//
// The model and the engine take no using-directive at any scope (-u): even one in a function body
// has broken the batched build, and qualified names cost nothing.
//
// Usage: test_names [-I DIR]... [-k LABEL] [-u] STAMP BATCH FILE...   (writes STAMP when the names are
// unique and, with -u, no file or project header it reads holds a using-directive). The files are those of one target in its build order, BATCH files to a batch as the
// batched build groups them (0: all files as one batch). With BATCH `groups` each FILE is
// GROUP=PATH and the files of one group are one batch, as the build's named groups are.
// `#include "..."` is looked up beside the including file, then in each DIR. LABEL (default
// "test") names the files in the messages.
//
// It reads the files as tokens, not as C++: enough for declarations at namespace scope, the only
// ones that batch together. Two files' overloads clash where one call could take either (see
// `clash`); a class one argument converts to, or a template parameter, escapes it.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
  std::string text;
  int line;
};

struct Declared {
  std::string where;  // file:line
  std::string kind;   // "function", "alias", "macro", "class", "forward" (a class declared), "namespace"
                      // or "name"
  std::string what;   // a function's parameter types, an alias's type
  bool local = true;  // file-local; a header's other names are seen wherever it is included
  bool hidden = true;  // in an anonymous namespace or static: never another file's entity
  int least = 0, most = 0;  // a function's fewest and most arguments (most -1: any number)
  std::vector<std::string> params{};  // a function's parameter types, one each
};

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdent(const std::string& t) { return !t.empty() && identStart(t[0]); }

// Comments and literals dropped (a literal becomes one placeholder token), macros and the quoted
// includes collected.
std::vector<Token> tokenize(const std::string& s, std::vector<Token>& macros, std::vector<std::string>& includes) {
  std::vector<Token> out;
  int line = 1;
  bool lineStart = true;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '#' && lineStart) {
      // A directive runs to the end of its line, continuations included.
      std::size_t e = i;
      std::string text;
      while (e < n && !(s[e] == '\n' && (e == 0 || s[e - 1] != '\\'))) text += s[e++];
      std::istringstream in(text.substr(1));
      std::string word, name;
      in >> word >> name;
      if (word == "define") {
        std::size_t k = 0;
        while (k < name.size() && identChar(name[k])) ++k;
        macros.push_back({name.substr(0, k), line});
      } else if (word == "include" && name.size() > 2 && name.front() == '"') {
        includes.push_back(name.substr(1, name.find('"', 1) - 1));
      } else if (word == "undef") {
        // A macro undefined in its own file does not reach the next file of the batch.
        std::erase_if(macros, [&](const Token& m) { return m.text == name; });
      }
      for (char d : text)
        if (d == '\n') ++line;
      i = e;
      continue;
    }
    lineStart = false;
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      i += 2;
      while (i + 1 < n && !(s[i] == '*' && s[i + 1] == '/')) {
        if (s[i] == '\n') ++line;
        ++i;
      }
      i += 2;
      continue;
    }
    if (identStart(c)) {
      std::size_t e = i;
      while (e < n && identChar(s[e])) ++e;
      std::string word = s.substr(i, e - i);
      // A raw string: prefix R, u8R, LR ... followed by a quote.
      if (e < n && s[e] == '"' && !word.empty() && word.back() == 'R') {
        std::size_t open = s.find('(', e);
        const std::string delim = ")" + s.substr(e + 1, open - e - 1) + "\"";
        std::size_t close = s.find(delim, open);
        if (open == std::string::npos || close == std::string::npos) break;
        for (std::size_t k = i; k < close; ++k)
          if (s[k] == '\n') ++line;
        out.push_back({"\"\"", line});
        i = close + delim.size();
        continue;
      }
      out.push_back({word, line});
      i = e;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t e = i;
      while (e < n && (identChar(s[e]) || s[e] == '.' || s[e] == '\'' ||
                       ((s[e] == '+' || s[e] == '-') && (s[e - 1] == 'e' || s[e - 1] == 'E'))))
        ++e;
      out.push_back({"0", line});
      i = e;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::size_t e = i + 1;
      while (e < n && s[e] != c) e += s[e] == '\\' ? 2 : 1;
      out.push_back({"\"\"", line});
      i = e + 1;
      continue;
    }
    if (c == ':' && i + 1 < n && s[i + 1] == ':') {
      out.push_back({"::", line});
      i += 2;
      continue;
    }
    out.push_back({std::string(1, c), line});
    ++i;
  }
  return out;
}

enum class Scope { Named, Anonymous, Enum, Other };

bool has(const std::vector<Token>& head, const char* word) {
  for (const Token& t : head)
    if (t.text == word) return true;
  return false;
}

// The parameter types of a parameter list (names and default values dropped), so that two copies
// of one function meet, and the fewest and most arguments a call to it takes.
std::string parameterTypes(const std::vector<Token>& head, std::size_t open, int& least, int& most,
                           std::vector<std::string>& params) {
  std::string types, param;
  std::vector<std::string> words;
  int depth = 0;
  bool defaulted = false;
  least = most = 0;
  auto flush = [&] {
    // `...`, a C variadic or a pack, takes any number; `()` and `(void)` take none.
    bool pack = false;
    for (std::size_t w = 0; w + 2 < words.size(); ++w)
      pack = pack || (words[w] == "." && words[w + 1] == "." && words[w + 2] == ".");
    const bool none = words.empty() || (words.size() == 1 && words[0] == "void");
    if (pack) most = -1;
    if (!none && !pack && most >= 0) ++most;
    if (!none && !pack && !defaulted) ++least;
    if (words.size() > 1 && isIdent(words.back()) && words[words.size() - 2] != "::") words.pop_back();
    for (const std::string& w : words) param += w + " ";
    if (!none && !pack) params.push_back(param);
    types += param + ",";
    param.clear();
    words.clear();
    defaulted = false;
  };
  for (std::size_t j = open + 1; j < head.size(); ++j) {
    const std::string& t = head[j].text;
    if (t == "(" || t == "<" || t == "[") ++depth;
    if (t == ")" || t == ">" || t == "]") {
      if (depth == 0) break;
      --depth;
    }
    if (depth == 0 && t == ",") {
      flush();
      continue;
    }
    if (depth == 0 && t == "=") defaulted = true;
    if (!defaulted) words.push_back(t);
  }
  flush();
  return types;
}

struct Name {
  const Token* token = nullptr;
  std::string kind, what;
  int least = 0, most = 0;
  std::vector<std::string> params{};
};

// The name a declaration at namespace scope introduces (none for a using-directive, a forward
// declaration or a macro call).
Name declaredName(const std::vector<Token>& head, bool body) {
  std::size_t k = 0;
  if (k < head.size() && head[k].text == "template") {
    int depth = 0;
    for (++k; k < head.size(); ++k) {
      if (head[k].text == "<") ++depth;
      if (head[k].text == ">" && --depth == 0) break;
    }
    ++k;
  }
  // `extern` and `extern "C"` only say where a header's name lives.
  if (k < head.size() && head[k].text == "extern") ++k;
  if (k < head.size() && head[k].text == "\"\"") ++k;
  if (k >= head.size()) return {};
  const std::string& first = head[k].text;
  if (first == "using") {
    if (k + 1 < head.size() && head[k + 1].text == "namespace") return {};
    if (k + 2 < head.size() && head[k + 2].text != "=") {
      // A using-declaration brings its last name into the namespace: two files bringing one name
      // from two places clash in a batch, the same one twice does not.
      std::size_t last = head.size() - 1;
      while (last > k && !isIdent(head[last].text)) --last;
      if (last == k) return {};
      std::string from;
      for (std::size_t j = k + 1; j <= last; ++j) from += head[j].text;
      return {&head[last], "alias", from};
    }
    if (k + 2 >= head.size()) return {};
    // One alias repeated for one type is allowed.
    std::string type;
    for (std::size_t j = k + 3; j < head.size(); ++j) type += head[j].text + " ";
    return {&head[k + 1], "alias", type};
  }
  if (first == "namespace" || first == "static_assert") return {};
  // A statement that opens with an upper-case call is a macro: TEST_F(...), INSTANTIATE_...
  bool macro = k + 1 < head.size() && head[k + 1].text == "(";
  for (char c : first) macro = macro && (std::isupper(static_cast<unsigned char>(c)) || c == '_' || std::isdigit(static_cast<unsigned char>(c)));
  if (macro) return {};
  for (std::size_t j = k; j < head.size(); ++j) {
    const std::string& t = head[j].text;
    if (t == "struct" || t == "class" || t == "union" || t == "enum") {
      std::size_t m = j + 1;
      if (m < head.size() && (head[m].text == "class" || head[m].text == "struct")) ++m;
      // `struct SparseLu::Klu { ... }` defines a member its class declared.
      if (m + 1 < head.size() && head[m + 1].text == "::") return {};
      // A class mentioned by an elaborated type (`struct tm t;`) is not declared here.
      bool defines = body || (m + 1 < head.size() && head[m + 1].text == ";");
      if (m < head.size() && isIdent(head[m].text) && defines && j == k) return {&head[m], "class", ""};
      if (j == k && body) return {};  // an unnamed class or enum
      // `class Mixture;` names a class defined elsewhere, which it never clashes with.
      if (j == k && m + 1 == head.size() && isIdent(head[m].text)) return {&head[m], "forward", ""};
      break;
    }
    if (t == "(" || t == "=" || t == "[" || t == ";" || t == "{") {
      if (t == "(" && j > 0 && head[j - 1].text == "operator") return {};
      if (j == k || !isIdent(head[j - 1].text)) return {};
      // A qualified name (`Stage::height(`) defines what its class or namespace declared.
      if (j >= 2 && head[j - 2].text == "::") return {};
      if (t == "(") {
        Name f{&head[j - 1], "function", "", 0, 0, {}};
        f.what = parameterTypes(head, j, f.least, f.most, f.params);
        return f;
      }
      return {&head[j - 1], "name", ""};
    }
  }
  return isIdent(head.back().text) ? Name{&head.back(), "name", ""} : Name{};
}

// The names a file declares, keyed by their namespace and name.
using Names = std::map<std::string, std::vector<Declared>>;

// `using namespace T;` in namespace `scope` (a key prefix, "" or "kdx::"): from there on, in this
// file and the rest of its batch, T's names meet the scope's own. `into` holds the namespaces T may
// name, the innermost first.
struct Directive {
  std::string scope;
  std::vector<std::string> into;
  std::string where;
};

struct Open {
  Scope kind;
  std::string name;  // a named namespace's name
};

// The names a file declares at namespace scope: its file-local ones, and with `header` the others
// too. `includes` gets its quoted includes as written.
// `anywhere` gets every using-directive of the file, whatever its scope, as "file:line `using namespace T`".
void scan(const std::string& file, bool header, Names& names, std::vector<std::string>& includes,
          std::vector<Directive>& directives, std::vector<std::string>& anywhere) {
  std::ifstream in(file);
  std::stringstream buf;
  buf << in.rdbuf();
  std::vector<Token> macros;
  const std::vector<Token> tokens = tokenize(buf.str(), macros, includes);
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].text != "using" || tokens[i + 1].text != "namespace") continue;
    std::string target;
    for (std::size_t j = i + 2; j < tokens.size() && tokens[j].text != ";"; ++j) target += tokens[j].text;
    anywhere.push_back(file + ":" + std::to_string(tokens[i].line) + " `using namespace " + target + "`");
  }
  std::vector<Open> scopes;
  // Anonymous namespaces of one enclosing namespace are one namespace in a batch, so only the
  // named ones make the key.
  auto key = [&](const std::string& name) {
    std::string k;
    for (const Open& o : scopes)
      if (o.kind == Scope::Named && !o.name.empty()) k += o.name + "::";
    return k + name;
  };
  bool hidden = false;
  auto add = [&](const Token& t, const std::string& kind, const std::string& what, bool local = true,
                 const Name& f = {}) {
    names[key(t.text)].push_back(
        {file + ":" + std::to_string(t.line), kind, what, local, hidden, f.least, f.most, f.params});
  };
  for (const Token& m : macros) names[m.text].push_back({file + ":" + std::to_string(m.line), "macro", ""});

  std::vector<Token> head;
  int parens = 0;
  auto atNamespaceScope = [&] {
    for (const Open& o : scopes)
      if (o.kind != Scope::Named && o.kind != Scope::Anonymous) return false;
    return true;
  };
  auto inAnonymous = [&] {
    for (const Open& o : scopes)
      if (o.kind == Scope::Anonymous) return true;
    return false;
  };
  auto declare = [&](bool body) {
    if (head.empty() || !atNamespaceScope()) return;
    const std::string& first = head[0].text;
    // `const` at namespace scope makes a variable file-local, not a function returning const.
    const bool local = inAnonymous() || has(head, "static") || has(head, "constexpr") || has(head, "inline") ||
                       (first == "const" && !has(head, "extern") && declaredName(head, body).kind != "function");
    const bool classDefinition =
        body && (first == "struct" || first == "class" || first == "enum" || first == "union");
    hidden = inAnonymous() || has(head, "static");
    if (first == "using" && head.size() > 2 && head[1].text == "namespace") {
      std::string target;
      for (std::size_t j = 2; j < head.size(); ++j) target += head[j].text;
      const std::string scope = key("");
      Directive d{scope, {}, file + ":" + std::to_string(head[0].line)};
      if (target.starts_with("::")) {
        d.into.push_back(target.substr(2));
      } else {
        // A relative name is looked up from the scope outwards.
        std::vector<std::string> outwards{""};
        for (const Open& o : scopes)
          if (o.kind == Scope::Named && !o.name.empty()) outwards.push_back(outwards.back() + o.name + "::");
        for (auto o = outwards.rbegin(); o != outwards.rend(); ++o) d.into.push_back(*o + target);
      }
      directives.push_back(d);
      return;
    }
    if (!local && !classDefinition && !header) return;
    const Name n = declaredName(head, body);
    if (n.token) add(*n.token, n.kind, n.what, local || classDefinition, n);
    if (n.token && n.kind == "name" && !classDefinition) {
      // `constexpr Int kA = 1, kB = 2;` declares every name after a top-level comma too.
      int depth = 0;
      for (std::size_t j = static_cast<std::size_t>(n.token - head.data()) + 1; j < head.size(); ++j) {
        const std::string& t = head[j].text;
        if (t == "(" || t == "[" || t == "{") ++depth;
        if (t == ")" || t == "]" || t == "}") --depth;
        if (depth != 0 || t != "," || j + 1 >= head.size() || !isIdent(head[j + 1].text)) continue;
        const std::string next = j + 2 < head.size() ? head[j + 2].text : ";";
        if (next == "=" || next == "," || next == "[" || next == ";") add(head[j + 1], "name", "", local);
      }
    }
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (!scopes.empty() && scopes.back().kind == Scope::Enum) {
      // The enumerators of an unscoped enum are names of its namespace.
      if (t.text == "}") {
        scopes.pop_back();
        head.clear();
      } else if (isIdent(t.text) && (tokens[i - 1].text == "{" || tokens[i - 1].text == ",")) {
        scopes.pop_back();
        hidden = inAnonymous();
        if (atNamespaceScope() && (inAnonymous() || header)) add(t, "name", "", inAnonymous());
        scopes.push_back({Scope::Enum, ""});
      }
      continue;
    }
    if (parens > 0 || t.text == "(") {
      if (t.text == "(") ++parens;
      if (t.text == ")") --parens;
      head.push_back(t);
      continue;
    }
    if (t.text == "{") {
      Open open{Scope::Other, ""};
      if (atNamespaceScope() && !head.empty()) {
        const std::string& first = head[0].text;
        if (first == "namespace" && head.size() == 1) open.kind = Scope::Anonymous;
        if (first == "namespace" && head.size() > 1) open.kind = Scope::Named;
        for (std::size_t j = 1; first == "namespace" && j < head.size(); ++j) {
          open.name += head[j].text;
          // A namespace's name clashes with a file-local name it meets (`words(at)` and `kdx::words`).
          if (isIdent(head[j].text))
            names[key(open.name)].push_back({file + ":" + std::to_string(head[j].line), "namespace", "", false, false});
        }
        // extern "C" { ... } holds declarations; extern "C" void F(...) { ... } is a body.
        if (first == "extern" && head.size() == 2) open.kind = Scope::Named;
        const bool scoped = head.size() > 1 && (head[1].text == "class" || head[1].text == "struct");
        if (first == "enum" && !scoped) open.kind = Scope::Enum;
      }
      if (open.kind == Scope::Other || open.kind == Scope::Enum) declare(!has(head, "="));
      scopes.push_back(open);
      head.clear();
      continue;
    }
    if (t.text == "}") {
      if (!scopes.empty()) scopes.pop_back();
      head.clear();
      continue;
    }
    if (t.text == ";") {
      declare(false);
      head.clear();
      continue;
    }
    head.push_back(t);
  }
}

// Whether one argument could be passed to a parameter of either type: the same type, or two
// arithmetic types taken by value or const reference, between which the argument converts.
bool eitherParameter(const std::string& a, const std::string& b) {
  static const std::set<std::string> arithmetic{
      "bool",    "char",    "short",    "int",      "long",     "unsigned",  "signed", "float",
      "double",  "Int",     "Real",     "size_t",   "ptrdiff_t", "int8_t",   "int16_t", "int32_t",
      "int64_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t", "std",       "::"};
  // The type without const, and whether it is a non-const lvalue reference, which binds no
  // converted value.
  const auto bare = [](const std::string& p, bool& numeric, bool& bound) {
    std::istringstream in(p);
    std::string w, type;
    bool constant = false, ref = false;
    numeric = true;
    while (in >> w) {
      if (w == "const") {
        constant = true;
        continue;
      }
      if (w == "&") {
        ref = true;
        continue;
      }
      numeric = numeric && arithmetic.count(w);
      type += w + " ";
    }
    bound = ref && !constant;
    return type;
  };
  bool numA, numB, boundA, boundB;
  const std::string ta = bare(a, numA, boundA), tb = bare(b, numB, boundB);
  if (ta == tb) return true;
  return numA && numB && !boundA && !boundB;
}

// Two files' declarations of one name clash unless both are overloads of a function no one call
// could reach both of, or both alias one type. The later file's calls see both overloads: where
// one call could take either (as many arguments, each of a type both take or converts to both),
// `plain(t, 12, 6)` is ambiguous between a `(table, Int, Int)` and a `(table, Real, Real)`, or a
// call meant for one converts its way to the other.
bool clash(const Declared& a, const Declared& b) {
  if (a.kind == "namespace" || b.kind == "namespace") return a.kind != b.kind;
  const auto isClass = [](const Declared& d) { return d.kind == "class" || d.kind == "forward"; };
  if (a.kind == "forward" || b.kind == "forward") return !isClass(a) || !isClass(b);
  if (a.kind == "function" && b.kind == "function")
  {
    if (a.what == b.what) return true;
    if ((a.most >= 0 && b.least > a.most) || (b.most >= 0 && a.least > b.most)) return false;
    // The fewest arguments both take; past a pack's known parameters, anything passes.
    const std::size_t shared = static_cast<std::size_t>(std::max(a.least, b.least));
    for (std::size_t k = 0; k < shared && k < a.params.size() && k < b.params.size(); ++k)
      if (!eitherParameter(a.params[k], b.params[k])) return false;
    return true;
  }
  if (a.kind == "alias" && b.kind == "alias") return a.what != b.what;
  return true;
}

// The project headers the files include, each read once, with the headers each file sees.
class Headers {
 public:
  explicit Headers(std::vector<std::string> dirs) : dirs_(std::move(dirs)) {}

  // Every header `file` includes, directly or through another header.
  const std::set<std::string>& seenBy(const std::string& file, const std::vector<std::string>& includes) {
    auto [it, added] = seen_.emplace(file, std::set<std::string>{});
    if (!added) return it->second;
    std::set<std::string> all;
    for (const std::string& inc : includes) {
      const std::string h = resolve(file, inc);
      if (h.empty() || all.count(h)) continue;
      all.insert(h);
      const std::set<std::string>& deeper = seenBy(h, header(h).includes);
      all.insert(deeper.begin(), deeper.end());
    }
    return seen_[file] = std::move(all);
  }

  const Names& names(const std::string& h) { return header(h).names; }
  const std::vector<Directive>& directives(const std::string& h) { return header(h).directives; }
  const std::vector<std::string>& anywhere(const std::string& h) { return header(h).anywhere; }

 private:
  struct Read {
    Names names;
    std::vector<std::string> includes;
    std::vector<Directive> directives;
    std::vector<std::string> anywhere;
  };

  Read& header(const std::string& h) {
    auto [it, added] = read_.emplace(h, Read{});
    if (added) scan(h, true, it->second.names, it->second.includes, it->second.directives, it->second.anywhere);
    return it->second;
  }

  // Beside the including file first, then in the include directories; "" when not a project file.
  std::string resolve(const std::string& from, const std::string& inc) const {
    namespace fs = std::filesystem;
    std::vector<fs::path> tries{fs::path(from).parent_path() / inc};
    for (const std::string& d : dirs_) tries.push_back(fs::path(d) / inc);
    for (const fs::path& p : tries)
      if (fs::is_regular_file(p)) return p.lexically_normal().string();
    return "";
  }

  std::vector<std::string> dirs_;
  std::map<std::string, Read> read_;
  std::map<std::string, std::set<std::string>> seen_;
};

std::string fileOf(const Declared& d) { return d.where.substr(0, d.where.rfind(':')); }

// Two declarations a using-directive brings into one lookup clash unless an alias names the other
// (`using kdx::Word;`, `using Int = kdx::Int;`): the nearer of two functions hides the farther
// whatever their parameters, so a file-local overload takes the call meant for the namespace's.
bool meet(const Declared& a, const Declared& b, const std::string& name, bool seen = false) {
  // A namespace's name meets a function only in a call from outside the anonymous namespace,
  // which the function's file, seeing the namespace, already compiles.
  if (seen && (a.kind == "namespace" || b.kind == "namespace") && (a.kind == "function" || b.kind == "function"))
    return false;
  const auto same = [&](const Declared& d) {
    std::string to;
    for (char c : d.what)
      if (c != ' ') to += c;
    return d.kind == "alias" && (to == name || to.ends_with("::" + name));
  };
  if (a.kind == "alias" && b.kind == "alias") return false;
  if (same(a) || same(b)) return false;
  // GoogleTest finds a test's PrintTo by the argument's namespace, never by ordinary lookup.
  if (a.kind == "function" && b.kind == "function") return name != "PrintTo" && !name.ends_with("::PrintTo");
  return clash(a, b);
}

// False where a file's declaration outside any anonymous namespace meets a header's that is not
// file-local: the file defines what the header declared (`const ColumnSpec kColumnSpec[9] = ...`).
bool apart(const Declared& header, const Declared& mine) { return header.local || mine.hidden; }

// How two files' declarations of one name are compared: as two file-local ones (`clash`), as two
// headers' (only where one is file-local), or as names in nested scopes, where the nearer hides.
enum class Rule { Local, Headers, Hides };

// Reports the first clash between two lists of one name's declarations.
int report(const std::string& label, const std::string& name, const std::vector<Declared>& a,
           const std::vector<Declared>& b, Rule rule = Rule::Local, bool seen = false) {
  for (const Declared& x : a)
    for (const Declared& y : b)
      if ((rule != Rule::Headers || x.local || y.local) && (rule != Rule::Hides || apart(x, y)) &&
          (rule == Rule::Hides ? meet(x, y, name, seen) : clash(x, y))) {
        std::cerr << label << " name clash: `" << name << "` in " << x.where << " and " << y.where << "\n";
        return 1;
      }
  return 0;
}

// The names a using-directive brings together: a name of its namespace and the same name of the
// scope it stands in, from two files, one of them file-local. A file's own pair compiled alone;
// two aliases are taken to name one type (`using Int = kdx::Int;`), which does not clash.
int meetings(const std::string& label, const std::vector<Directive>& directives, const Names& seen) {
  int found = 0;
  std::set<std::string> reported;
  for (const Directive& d : directives)
    for (const std::string& into : d.into) {
      if (into + "::" == d.scope) continue;
      const std::string prefix = into + "::";
      for (auto it = seen.lower_bound(prefix); it != seen.end() && it->first.starts_with(prefix); ++it) {
        const std::string name = it->first.substr(prefix.size());
        if (name.find("::") != std::string::npos) continue;
        auto mine = seen.find(d.scope + name);
        if (mine == seen.end() || !reported.insert(d.scope + name + " " + it->first).second) continue;
        bool met = false;
        for (const Declared& a : it->second)
          for (const Declared& b : mine->second)
            if (!met && (a.local || b.local) && fileOf(a) != fileOf(b) && meet(a, b, name)) {
              met = true;
              std::cerr << label << " name clash: `" << name << "` in " << a.where << " and " << b.where
                        << ", which `using namespace` at " << d.where << " brings together\n";
            }
        found += met;
      }
    }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> dirs;
  std::string label = "test";
  bool noDirectives = false;
  int a0 = 1;
  while (a0 < argc) {
    const std::string opt = argv[a0];
    if (opt == "-u") {
      noDirectives = true;
      ++a0;
    } else if ((opt == "-I" || opt == "-k") && a0 + 1 < argc) {
      (opt == "-I" ? dirs.push_back(argv[a0 + 1]) : void(label = argv[a0 + 1]));
      a0 += 2;
    } else {
      break;
    }
  }
  if (argc - a0 < 2) {
    std::cerr << "usage: test_names [-I DIR]... [-k LABEL] [-u] STAMP BATCH|groups FILE...\n";
    return 2;
  }
  const char* stamp = argv[a0];
  // The batches as lists of paths, in build order.
  std::vector<std::vector<std::string>> batches;
  const std::string mode = argv[a0 + 1];
  const int first = a0 + 2, files = argc - first;
  if (mode == "groups") {
    std::map<std::string, std::size_t> index;
    for (int a = 0; a < files; ++a) {
      const std::string arg = argv[first + a];
      const std::size_t eq = arg.find('=');
      const std::string group = eq == std::string::npos ? std::string() : arg.substr(0, eq);
      auto [it, added] = index.emplace(group, batches.size());
      if (added) batches.emplace_back();
      batches[it->second].push_back(eq == std::string::npos ? arg : arg.substr(eq + 1));
    }
  } else {
    const int batch = std::stoi(mode);
    const int size = batch > 0 ? batch : files;
    for (int f = 0; f < files; f += size) {
      batches.emplace_back();
      for (int a = f; a < f + size && a < files; ++a) batches.back().push_back(argv[first + a]);
    }
  }
  Headers headers(dirs);
  int clashes = 0;
  std::set<std::string> usings;  // every using-directive read, once each
  for (const std::vector<std::string>& paths : batches) {
    Names batchNames;
    std::vector<Names> own(paths.size());
    std::vector<const std::set<std::string>*> sees(paths.size());
    std::set<std::string> batchHeaders;
    std::vector<Directive> directives;
    for (std::size_t f = 0; f < paths.size(); ++f) {
      std::vector<std::string> includes;
      std::vector<std::string> anywhere;
      scan(paths[f], false, own[f], includes, directives, anywhere);
      usings.insert(anywhere.begin(), anywhere.end());
      sees[f] = &headers.seenBy(paths[f], includes);
      batchHeaders.insert(sees[f]->begin(), sees[f]->end());
      // A file's own repeats (overloads, a declaration before its definition) are its own business.
      for (auto& [name, where] : own[f]) {
        std::vector<Declared>& all = batchNames[name];
        clashes += report(label, name, all, where);
        all.insert(all.end(), where.begin(), where.end());
      }
    }
    // A header's names against the batch's file-local names, the including file's too, wherever
    // another file sees the header: a file-local function hides the header's from the calls in the
    // anonymous namespaces of the later files, and meets it in a call from the enclosing namespace.
    for (const std::string& h : batchHeaders)
      for (std::size_t f = 0; f < paths.size(); ++f) {
        // Alone with its own include, a file compiles as it does in the file-by-file build.
        bool others = false;
        for (std::size_t g = 0; g < paths.size(); ++g) others = others || (g != f && sees[g]->count(h));
        if (!others) continue;
        for (const auto& [name, where] : headers.names(h)) {
          auto mine = own[f].find(name);
          if (mine != own[f].end()) clashes += report(label, name, where, mine->second, Rule::Hides, sees[f]->count(h));
        }
      }
    // Two headers' names where no file of the batch includes both.
    for (auto h1 = batchHeaders.begin(); h1 != batchHeaders.end(); ++h1)
      for (auto h2 = std::next(h1); h2 != batchHeaders.end(); ++h2) {
        bool together = false;
        for (const auto* s : sees) together = together || (s->count(*h1) && s->count(*h2));
        if (together) continue;
        const Names& n2 = headers.names(*h2);
        for (const auto& [name, where] : headers.names(*h1)) {
          auto other = n2.find(name);
          if (other != n2.end()) clashes += report(label, name, where, other->second, Rule::Headers);
        }
      }
    // A using-directive makes its namespace's names meet its scope's own in every later file.
    Names seen = batchNames;
    for (const std::string& h : batchHeaders) {
      usings.insert(headers.anywhere(h).begin(), headers.anywhere(h).end());
      for (const auto& [name, where] : headers.names(h))
        seen[name].insert(seen[name].end(), where.begin(), where.end());
      directives.insert(directives.end(), headers.directives(h).begin(), headers.directives(h).end());
    }
    clashes += meetings(label, directives, seen);
  }
  int refused = 0;
  if (noDirectives)
    for (const std::string& u : usings) {
      std::cerr << label << " using-directive: " << u << "\n";
      ++refused;
    }
  if (refused > 0)
    std::cerr << refused << " using-directives in " << label
              << " files: name the namespace at each use instead (docs/conventions.md, Running the tests).\n";
  if (clashes > 0) {
    std::cerr << clashes << " file-local names repeat in a batch of " << label
              << " files. The CI build "
                 "compiles the files in batches, where such names clash: give each the file's own "
                 "subject (docs/conventions.md, Running the tests).\n";
    return 1;
  }
  if (refused > 0) return 1;
  std::ofstream(stamp) << "ok\n";
  return 0;
}

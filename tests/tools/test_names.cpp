// Fails when two test files of one test binary declare the same file-local name: a name in an
// anonymous namespace, a static or const name at namespace scope, a class defined at namespace
// scope, or a macro. The CI build compiles the test files in batches of several files, where such
// a name is seen by the rest of its batch: the batch stops compiling, or, worse, a call silently
// picks the other file's overload. The file-by-file build never shows it, so this runs in every
// build, before the test files compile.
//
// Usage: test_names STAMP BATCH FILE...   (writes STAMP when the names are unique)
// The files are those of one test binary in its build order, BATCH files to a batch as the
// batched build groups them (0: all files as one batch). With BATCH `groups` each FILE is
// GROUP=PATH and the files of one group are one batch, as the build's named groups are.
//
// It reads the files as tokens, not as C++: enough for declarations at namespace scope, the only
// ones that batch together. Function names count as clashing even with different parameters.
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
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
  std::string kind;   // "function", "alias", "macro" or "name"
  std::string what;   // a function's parameter types, an alias's type
};

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdent(const std::string& t) { return !t.empty() && identStart(t[0]); }

// Comments and literals dropped (a literal becomes one placeholder token), macros collected.
std::vector<Token> tokenize(const std::string& s, std::vector<Token>& macros) {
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

// The parameter types of a parameter list (names and default values dropped), so that two
// files' overloads of one name stay apart while two copies of one function meet.
std::string parameterTypes(const std::vector<Token>& head, std::size_t open) {
  std::string types, param;
  std::vector<std::string> words;
  int depth = 0;
  bool defaulted = false;
  auto flush = [&] {
    if (words.size() > 1 && isIdent(words.back()) && words[words.size() - 2] != "::") words.pop_back();
    for (const std::string& w : words) param += w + " ";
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
  if (first == "namespace" || first == "extern" || first == "static_assert") return {};
  // A statement that opens with an upper-case call is a macro: TEST_F(...), INSTANTIATE_...
  bool macro = k + 1 < head.size() && head[k + 1].text == "(";
  for (char c : first) macro = macro && (std::isupper(static_cast<unsigned char>(c)) || c == '_' || std::isdigit(static_cast<unsigned char>(c)));
  if (macro) return {};
  for (std::size_t j = k; j < head.size(); ++j) {
    const std::string& t = head[j].text;
    if (t == "struct" || t == "class" || t == "union" || t == "enum") {
      std::size_t m = j + 1;
      if (m < head.size() && (head[m].text == "class" || head[m].text == "struct")) ++m;
      // A class mentioned by an elaborated type (`struct tm t;`) is not declared here.
      bool defines = body || (m + 1 < head.size() && head[m + 1].text == ";");
      if (m < head.size() && isIdent(head[m].text) && defines && j == k) return {&head[m], "name", ""};
      if (j == k && body) return {};  // an unnamed class or enum
      break;
    }
    if (t == "(" || t == "=" || t == "[" || t == ";" || t == "{") {
      if (t == "(" && j > 0 && head[j - 1].text == "operator") return {};
      if (j == k || !isIdent(head[j - 1].text)) return {};
      if (t == "(") return {&head[j - 1], "function", parameterTypes(head, j)};
      return {&head[j - 1], "name", ""};
    }
  }
  return isIdent(head.back().text) ? Name{&head.back(), "name", ""} : Name{};
}

// The names a file declares, keyed by their namespace and name.
using Names = std::map<std::string, std::vector<Declared>>;

struct Open {
  Scope kind;
  std::string name;  // a named namespace's name
};

void scan(const std::string& file, Names& names) {
  std::ifstream in(file);
  std::stringstream buf;
  buf << in.rdbuf();
  std::vector<Token> macros;
  const std::vector<Token> tokens = tokenize(buf.str(), macros);
  std::vector<Open> scopes;
  // Anonymous namespaces of one enclosing namespace are one namespace in a batch, so only the
  // named ones make the key.
  auto key = [&](const std::string& name) {
    std::string k;
    for (const Open& o : scopes)
      if (o.kind == Scope::Named) k += o.name + "::";
    return k + name;
  };
  auto add = [&](const Token& t, const std::string& kind, const std::string& what) {
    names[key(t.text)].push_back({file + ":" + std::to_string(t.line), kind, what});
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
    const bool local = inAnonymous() || has(head, "static") || has(head, "constexpr") ||
                       (first == "const" && !has(head, "extern")) || has(head, "inline");
    const bool classDefinition =
        body && (first == "struct" || first == "class" || first == "enum" || first == "union");
    if (!local && !classDefinition) return;
    const Name n = declaredName(head, body);
    if (n.token) add(*n.token, n.kind, n.what);
    if (n.token && n.kind == "name" && !classDefinition) {
      // `constexpr Int kA = 1, kB = 2;` declares every name after a top-level comma too.
      int depth = 0;
      for (std::size_t j = static_cast<std::size_t>(n.token - head.data()) + 1; j < head.size(); ++j) {
        const std::string& t = head[j].text;
        if (t == "(" || t == "[" || t == "{") ++depth;
        if (t == ")" || t == "]" || t == "}") --depth;
        if (depth != 0 || t != "," || j + 1 >= head.size() || !isIdent(head[j + 1].text)) continue;
        const std::string next = j + 2 < head.size() ? head[j + 2].text : ";";
        if (next == "=" || next == "," || next == "[" || next == ";") add(head[j + 1], "name", "");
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
        if (atNamespaceScope() && inAnonymous()) add(t, "name", "");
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
        for (std::size_t j = 1; first == "namespace" && j < head.size(); ++j) open.name += head[j].text;
        if (first == "extern") open.kind = Scope::Named;  // extern "C" { ... }: no name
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

// Two files' declarations of one name clash unless both are overloads of a function with
// different parameters or both alias one type.
bool clash(const Declared& a, const Declared& b) {
  if (a.kind == "function" && b.kind == "function") return a.what == b.what;
  if (a.kind == "alias" && b.kind == "alias") return a.what != b.what;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: test_names STAMP BATCH|groups FILE...\n";
    return 2;
  }
  // The batches as lists of paths, in build order.
  std::vector<std::vector<std::string>> batches;
  const std::string mode = argv[2];
  const int files = argc - 3;
  if (mode == "groups") {
    std::map<std::string, std::size_t> index;
    for (int a = 0; a < files; ++a) {
      const std::string arg = argv[3 + a];
      const std::size_t eq = arg.find('=');
      const std::string group = eq == std::string::npos ? std::string() : arg.substr(0, eq);
      auto [it, added] = index.emplace(group, batches.size());
      if (added) batches.emplace_back();
      batches[it->second].push_back(eq == std::string::npos ? arg : arg.substr(eq + 1));
    }
  } else {
    const int batch = std::stoi(mode);
    const int size = batch > 0 ? batch : files;
    for (int first = 0; first < files; first += size) {
      batches.emplace_back();
      for (int a = first; a < first + size && a < files; ++a) batches.back().push_back(argv[3 + a]);
    }
  }
  int clashes = 0;
  for (const std::vector<std::string>& paths : batches) {
    std::map<std::string, std::vector<Declared>> batchNames;
    for (const std::string& path : paths) {
      Names one;
      scan(path, one);
      // A file's own repeats (overloads, a declaration before its definition) are its own business.
      for (auto& [name, where] : one) {
        std::vector<Declared>& all = batchNames[name];
        bool reported = false;
        for (const Declared& earlier : all)
          for (const Declared& d : where)
            if (!reported && clash(earlier, d)) {
              ++clashes;
              reported = true;
              std::cerr << "test name clash: `" << name << "` in " << earlier.where << " and "
                        << d.where << "\n";
            }
        all.insert(all.end(), where.begin(), where.end());
      }
    }
  }
  if (clashes > 0) {
    std::cerr << clashes << " file-local names repeat in a batch of test files. The CI build "
                 "compiles the test files in batches, where such names clash: give each the "
                 "file's own subject (docs/conventions.md, Running the tests).\n";
    return 1;
  }
  std::ofstream(argv[1]) << "ok\n";
  return 0;
}

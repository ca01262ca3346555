// A JSON value and a strict parser of the whole grammar, for tests that read `koldrax run --json`.
#pragma once
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace kdx::test {

// A JSON value and a strict parser of the whole grammar (objects, arrays, strings with their
// escapes, numbers, true, false, null); a parse error fails the test at its offset.
struct Json {
  // Tells which one of the fields below holds the value; the others keep their defaults.
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  double num = 0;
  bool b = false;
  std::string str;
  std::vector<Json> arr;
  std::map<std::string, Json> obj;

  // A missing key, or a value that is not an object, gives one shared Null instead of inserting,
  // so lookups chain: on an empty object j["a"]["b"] is Null too.
  const Json& operator[](const std::string& k) const {
    static const Json none;
    auto it = obj.find(k);
    return it == obj.end() ? none : it->second;
  }
  bool has(const std::string& k) const { return obj.count(k) != 0; }
  // 0 for a value that is not a number, so a test that must tell a real 0 from an absent key asks
  // has() or looks at kind.
  double n() const { return num; }
};

class Parser {
 public:
  // Keeps a reference, not a copy: the text must outlive the parser.
  explicit Parser(const std::string& s) : s_(s) {}
  // True only when one value spans the whole text: "1 2" stops at offset 2 of 3 and fails. On
  // failure `out` may hold the part read so far.
  bool parse(Json& out) {
    ws();
    if (!value(out)) return false;
    ws();
    return at_ == s_.size();
  }
  size_t at() const { return at_; }

 private:
  const std::string& s_;
  size_t at_ = 0;

  void ws() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  // Moves on only when the whole word matches, so value() can try one word after another from the
  // same offset.
  bool lit(const char* w) {
    const std::string t(w);
    if (s_.compare(at_, t.size(), t) != 0) return false;
    at_ += t.size();
    return true;
  }
  bool value(Json& v) {
    ws();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{') return object(v);
    if (c == '[') return array(v);
    if (c == '"') return v.kind = Json::String, string(v.str);
    if (lit("null")) return v.kind = Json::Null, true;
    if (lit("true")) return v.kind = Json::Bool, v.b = true, true;
    if (lit("false")) return v.kind = Json::Bool, v.b = false, true;
    // Whatever opens no other kind lands here and fails unless it is a digit or a minus before
    // one.
    return number(v);
  }
  bool number(Json& v) {
    const size_t start = at_;
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_]))) return false;
    // A leading zero stands alone: "01" ends the number after the 0, and the caller fails on the 1
    // left over.
    if (s_[at_] == '0') {
      ++at_;
    } else {
      while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_]))) return false;
      while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
      if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_]))) return false;
      while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    v.kind = Json::Number;
    v.num = std::strtod(s_.substr(start, at_ - start).c_str(), nullptr);
    return true;
  }
  // Enters on the opening quote, leaves just past the closing one, and appends to `out`, which the
  // callers pass empty.
  bool string(std::string& out) {
    ++at_;
    while (at_ < s_.size() && s_[at_] != '"') {
      const unsigned char c = static_cast<unsigned char>(s_[at_]);
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        ++at_;
        continue;
      }
      if (++at_ >= s_.size()) return false;
      const char e = s_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (at_ + 4 > s_.size()) return false;
          const unsigned code = static_cast<unsigned>(std::stoul(s_.substr(at_, 4), nullptr, 16));
          at_ += 4;
          out += code < 0x80 ? static_cast<char>(code) : '?';
          break;
        }
        default: return false;
      }
    }
    if (at_ >= s_.size()) return false;
    ++at_;
    return true;
  }
  bool array(Json& v) {
    v.kind = Json::Array;
    ++at_;
    ws();
    // The empty array is settled here because the loop demands a value after each comma, which is
    // also why "[1,]" fails.
    if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
    for (;;) {
      // The element is parsed in place; nested arrays grow their own vectors, so the reference
      // stays good.
      v.arr.emplace_back();
      if (!value(v.arr.back())) return false;
      ws();
      if (at_ < s_.size() && s_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
      return false;
    }
  }
  bool object(Json& v) {
    v.kind = Json::Object;
    ++at_;
    ws();
    if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
    for (;;) {
      ws();
      std::string k;
      // The quote is checked first because string() skips its first character unseen.
      if (at_ >= s_.size() || s_[at_] != '"' || !string(k)) return false;
      ws();
      if (at_ >= s_.size() || s_[at_] != ':') return false;
      ++at_;
      if (v.obj.count(k)) return false;  // a key twice is a fault of the writer
      if (!value(v.obj[k])) return false;
      ws();
      if (at_ < s_.size() && s_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
      return false;
    }
  }
};

}  // namespace kdx::test

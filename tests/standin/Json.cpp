#include "Json.h"

#include <cmath>
#include <cstdio>

namespace standin::json {

namespace {

// Don't nest deeper than this: control lines are flat.
constexpr int kMaxDepth = 32;

const Array kNoItems;
const Object kNoMembers;
const Value kNull;

class Parser {
 public:
  explicit Parser(std::string_view text) : m_text(text) {}

  ParseResult Run() {
    ParseResult result;
    result.value = ParseValue(0);
    SkipSpace();
    if (m_error.empty() && m_pos != m_text.size()) Fail("trailing characters");
    result.error = m_error;
    if (!m_error.empty()) result.value = Value();
    return result;
  }

 private:
  void Fail(const char* what) {
    if (m_error.empty()) m_error = std::string(what) + " at " + std::to_string(m_pos);
  }
  void SkipSpace() {
    while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' ||
                                     m_text[m_pos] == '\n')) {
      ++m_pos;
    }
  }
  bool Take(char c) {
    SkipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (m_text.substr(m_pos, word.size()) != word) return false;
    m_pos += word.size();
    return true;
  }

  Value ParseValue(int depth) {
    if (depth > kMaxDepth) {
      Fail("too deep");
      return {};
    }
    SkipSpace();
    if (m_pos >= m_text.size()) {
      Fail("value expected");
      return {};
    }
    const char c = m_text[m_pos];
    if (c == '{') return ParseObject(depth);
    if (c == '[') return ParseArray(depth);
    if (c == '"') {
      std::string s;
      if (ParseString(s)) return Value(std::move(s));
      return {};
    }
    if (Word("true")) return Value(true);
    if (Word("false")) return Value(false);
    if (Word("null")) return Value();
    return ParseNumber();
  }

  Value ParseNumber() {
    const std::size_t start = m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == '-') ++m_pos;
    while (m_pos < m_text.size() &&
           ((m_text[m_pos] >= '0' && m_text[m_pos] <= '9') || m_text[m_pos] == '.' || m_text[m_pos] == 'e' ||
            m_text[m_pos] == 'E' || m_text[m_pos] == '+' || m_text[m_pos] == '-')) {
      ++m_pos;
    }
    const std::string number(m_text.substr(start, m_pos - start));
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(value)) {
      Fail("bad number");
      return {};
    }
    return Value(value);
  }

  bool ParseString(std::string& out) {
    ++m_pos;  // the opening quote
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) {
        Fail("control character in string");
        return false;
      }
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (m_pos >= m_text.size()) break;
      const char e = m_text[m_pos++];
      switch (e) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          if (m_pos + 4 > m_text.size()) {
            Fail("short \\u escape");
            return false;
          }
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = m_text[m_pos++];
            code <<= 4;
            if (h >= '0' && h <= '9')
              code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
              code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
              code |= static_cast<unsigned>(h - 'A' + 10);
            else {
              Fail("bad \\u escape");
              return false;
            }
          }
          // Control lines are ASCII; anything else is kept as UTF-8 of the
          // code unit (no surrogate pairs needed here).
          if (code < 0x80) {
            out.push_back(static_cast<char>(code));
          } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
          } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
          }
          break;
        }
        default:
          Fail("bad escape");
          return false;
      }
    }
    Fail("unterminated string");
    return false;
  }

  Value ParseArray(int depth) {
    ++m_pos;
    Array items;
    if (Take(']')) return Value(std::move(items));
    do {
      items.push_back(ParseValue(depth + 1));
      if (!m_error.empty()) return {};
    } while (Take(','));
    if (!Take(']')) Fail("']' expected");
    return Value(std::move(items));
  }

  Value ParseObject(int depth) {
    ++m_pos;
    Object members;
    if (Take('}')) return Value(std::move(members));
    do {
      SkipSpace();
      std::string key;
      if (m_pos >= m_text.size() || m_text[m_pos] != '"') {
        Fail("key expected");
        return {};
      }
      if (!ParseString(key)) return {};
      if (!Take(':')) {
        Fail("':' expected");
        return {};
      }
      members[key] = ParseValue(depth + 1);
      if (!m_error.empty()) return {};
    } while (Take(','));
    if (!Take('}')) Fail("'}' expected");
    return Value(std::move(members));
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
  std::string m_error;
};

void WriteString(const std::string& s, std::string& out) {
  out.push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

void WriteValue(const Value& value, std::string& out) {
  if (value.IsNull()) {
    out += "null";
  } else if (value.IsBool()) {
    out += value.Bool() ? "true" : "false";
  } else if (value.IsNumber()) {
    out += std::to_string(value.Int());
  } else if (value.IsString()) {
    WriteString(value.Str(), out);
  } else if (value.IsArray()) {
    out.push_back('[');
    bool first = true;
    for (const Value& item : value.Items()) {
      if (!first) out.push_back(',');
      first = false;
      WriteValue(item, out);
    }
    out.push_back(']');
  } else {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, member] : value.Members()) {
      if (!first) out.push_back(',');
      first = false;
      WriteString(key, out);
      out.push_back(':');
      WriteValue(member, out);
    }
    out.push_back('}');
  }
}

}  // namespace

const Array& Value::Items() const {
  return IsArray() ? *std::get<std::shared_ptr<Array>>(m_value) : kNoItems;
}

const Object& Value::Members() const {
  return IsObject() ? *std::get<std::shared_ptr<Object>>(m_value) : kNoMembers;
}

const Value& Value::operator[](const std::string& key) const {
  const Object& members = Members();
  auto it = members.find(key);
  return it == members.end() ? kNull : it->second;
}

ParseResult Parse(std::string_view text) { return Parser(text).Run(); }

std::string Write(const Value& value) {
  std::string out;
  WriteValue(value, out);
  return out;
}

std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

std::optional<std::vector<std::string>> FromHexList(const Value& list) {
  std::vector<std::string> items;
  for (const Value& hex : list.Items()) {
    auto bytes = FromHex(hex.Str());
    if (!bytes) return std::nullopt;
    items.push_back(std::move(*bytes));
  }
  return items;
}

bool ReadHexList(const Value& request, const std::string& key, std::vector<std::string>& out,
                 std::string& error) {
  if (!request[key].IsArray()) return true;
  auto items = FromHexList(request[key]);
  if (!items) {
    error = "bad hex in " + key;
    return false;
  }
  out = std::move(*items);
  return true;
}

std::string Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace standin::json

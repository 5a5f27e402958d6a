#include "xml/XmlEscape.h"

#include <array>
#include <cstring>

namespace {

// Replacement for control bytes that XML cannot carry: U+FFFD in UTF-8.
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// The output of each byte that does not stand for itself; empty for the rest.
constexpr std::array<std::string_view, 256> MakeEscapeTable() {
  std::array<std::string_view, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = kReplacementUtf8;
  table['\t'] = "&#9;";
  table['\n'] = "&#10;";
  table['\r'] = "&#13;";
  table['"'] = "&quot;";
  table['&'] = "&amp;";
  table['\''] = "&apos;";
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  return table;
}

constexpr std::array<std::string_view, 256> kEscapes = MakeEscapeTable();

std::string_view EscapeOf(char c) { return kEscapes[static_cast<unsigned char>(c)]; }

struct Entity {
  std::string_view spelling;  // after the ampersand
  char decoded;
};

// Order matters only for speed; the spellings cannot be prefixes of each other.
constexpr std::array<Entity, 5> kEntities{{
    {"amp;", '&'},
    {"quot;", '"'},
    {"apos;", '\''},
    {"lt;", '<'},
    {"gt;", '>'},
}};

}  // namespace

void XmlEscapeAppend(std::string& out, std::string_view text) {
  std::size_t extra = 0;
  for (char c : text) {
    std::string_view e = EscapeOf(c);
    if (!e.empty()) extra += e.size() - 1;
  }
  if (extra == 0) {
    out.append(text);
    return;
  }
  out.reserve(out.size() + text.size() + extra);
  std::size_t run = 0;  // start of the pending run of plain bytes
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view e = EscapeOf(text[i]);
    if (e.empty()) continue;
    out.append(text.data() + run, i - run);
    out.append(e);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  XmlEscapeAppend(out, text);
  return out;
}

void XmlUnescape(std::string& out, const char* text, std::size_t length, bool append) {
  std::size_t pos = append ? out.size() : 0;
  out.resize(pos + length);
  char* dst = out.data();
  std::size_t i = 0;
  while (i < length) {
    const char* amp = static_cast<const char*>(std::memchr(text + i, '&', length - i));
    std::size_t plain = (amp ? static_cast<std::size_t>(amp - text) : length) - i;
    std::memcpy(dst + pos, text + i, plain);
    pos += plain;
    i += plain;
    if (i == length) break;
    // text[i] is an ampersand.
    std::string_view rest(text + i + 1, length - i - 1);
    char decoded = '&';
    std::size_t consumed = 1;
    for (const Entity& entity : kEntities) {
      if (rest.starts_with(entity.spelling)) {
        decoded = entity.decoded;
        consumed += entity.spelling.size();
        break;
      }
    }
    dst[pos++] = decoded;
    i += consumed;
  }
  out.resize(pos);
}

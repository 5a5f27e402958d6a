/*
 * Converts between script text and values. SplitLine cuts a line into bare and quoted tokens and
 * undoes the escapes; Quote writes bytes in the same escaped form, so its output read back by
 * SplitLine gives the same bytes. The parsers accept a text only as a whole and return no value
 * otherwise.
 */
#include "ScriptLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace palvo::driver {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<std::vector<Token>> SplitLine(std::string_view line, std::string& error) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    Token token;
    if (line[i] != '"') {
      const std::size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      token.text = std::string(line.substr(start, i - start));
      // Only the bare word sets the flag; a quoted "null" stays ordinary text.
      token.null = token.text == "null";
      tokens.push_back(std::move(token));
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      const char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\') {
        token.text += c;
        continue;
      }
      // A backslash at the very end leaves closed false and is reported as an unclosed quote.
      if (i >= line.size()) break;
      const char e = line[i++];
      switch (e) {
        case '"':
          token.text += '"';
          break;
        case '\\':
          token.text += '\\';
          break;
        case 'n':
          token.text += '\n';
          break;
        case 'r':
          token.text += '\r';
          break;
        case 't':
          token.text += '\t';
          break;
        case 'x': {
          // Exactly two hex digits are needed: \x41 gives 4 * 16 + 1 = 65, the letter A.
          const int high = i < line.size() ? HexDigit(line[i]) : -1;
          const int low = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
          if (high < 0 || low < 0) {
            error = "bad \\x escape";
            return std::nullopt;
          }
          token.text += static_cast<char>(high * 16 + low);
          i += 2;
          break;
        }
        default:
          error = std::string("unknown escape \\") + e;
          return std::nullopt;
      }
    }
    if (!closed) {
      error = "unclosed quote";
      return std::nullopt;
    }
    // No blank is needed after the closing quote: "a"b makes two tokens, while a quote inside a
    // bare word, as in a"b, is kept as text.
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::string Quote(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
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
        // Tested as unsigned, since bytes from 0x80 up could be negative as char; they are written
        // unchanged, which leaves UTF-8 text readable.
        if (u < 0x20 || u == 0x7F) {
          char hex[5];
          std::snprintf(hex, sizeof(hex), "\\x%02X", u);
          out += hex;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::optional<long long> ParseInteger(const std::string& text, long long min, long long max) {
  // strtoll itself would skip leading blanks and accept a plus sign; this check refuses both.
  if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // errno catches overflow, and the end check refuses leftovers such as 12a and a lone minus sign,
  // where nothing is converted.
  if (errno != 0 || end != text.c_str() + text.size() || value < min || value > max) return std::nullopt;
  return value;
}

std::optional<bool> ParseBool(const std::string& text) {
  if (text == "1" || text == "true") return true;
  if (text == "0" || text == "false") return false;
  return std::nullopt;
}

}  // namespace palvo::driver

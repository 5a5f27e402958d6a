// The one place that keeps secrets out of log lines.
//
// Masked, whatever the case of the name:
//   name="x"  name='x'  name=x  name: x   "name":"x"   <name>x</name>
// for every name that holds "password", "passwd", "pwd" or "secret" or ends
// in "pass" (sPassword, sPwd, sPass, sSecret, sippwd, ...); the value of an
// "Authorization" or "Proxy-Authorization" header up to the end of its line;
// and the password in a URL's user information (scheme://user:pw@host).
// An unquoted value runs to the next white space or "&"; a quoted value
// without its closing quote runs to the end of the text. Masking too much is
// harmless; masking too little is not.

#include <string>
#include <string_view>

#include "palvo/AttributeMask.h"
#include "palvo/Log.h"

namespace palvo::log {

namespace {

constexpr std::string_view kMask = "******";

bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsSecretName(std::string_view name) {
  const std::string lower = Lower(name);
  for (std::string_view part : {"password", "passwd", "pwd", "secret"}) {
    if (lower.find(part) != std::string::npos) return true;
  }
  return EndsWith(lower, "pass");
}

bool IsAuthorizationName(std::string_view name) { return EndsWith(Lower(name), "authorization"); }

// The end of a quoted value that starts with its quote at start; npos when
// the closing quote is missing. A backslash escapes the next character
// (JSON); XML has no escapes inside attributes, and reading one too far only
// masks more.
std::size_t ClosingQuote(std::string_view text, std::size_t start) {
  const char quote = text[start];
  for (std::size_t i = start + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == quote) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The name before a separator at pos: skips blanks and one closing quote
// (JSON keys), then takes the run of name characters.
std::string_view NameBefore(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end > 0 && IsBlank(text[end - 1])) --end;
  if (end > 0 && (text[end - 1] == '"' || text[end - 1] == '\'')) --end;
  std::size_t begin = end;
  while (begin > 0 && IsKeyChar(text[begin - 1])) --begin;
  return text.substr(begin, end - begin);
}

// The element name of a start tag that opened at open and ends at pos
// ('>'); empty for an end tag or an empty-element tag.
std::string_view StartTagName(std::string_view text, std::size_t open, std::size_t pos) {
  if (text[pos - 1] == '/') return {};
  std::size_t end = open + 1;
  while (end < pos && IsKeyChar(text[end])) ++end;
  return text.substr(open + 1, end - open - 1);
}

}  // namespace

std::string MaskSecrets(const std::string& input) {
  const std::string_view text = input;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  // The last '<' not yet closed by a '>': the start of a tag being read.
  std::size_t tagOpen = std::string_view::npos;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '<') tagOpen = i;

    if (c == ':' && text.substr(i, 3) == "://") {
      out += "://";
      i += 3;
      std::size_t end = text.find_first_of("/?# \t\r\n\"'<>", i);
      if (end == std::string_view::npos) end = text.size();
      const std::size_t at = text.rfind('@', end);
      if (at != std::string_view::npos && at >= i) {
        const std::size_t colon = text.find(':', i);
        if (colon < at) {
          out.append(text.substr(i, colon + 1 - i));
          out += kMask;
          out += '@';
          i = at + 1;
        }
      }
      continue;
    }

    if (c == '=' || c == ':') {
      const std::string_view name = NameBefore(text, i);
      const bool authorization = !name.empty() && IsAuthorizationName(name);
      if (!name.empty() && (authorization || IsSecretName(name))) {
        out += c;
        ++i;
        while (i < text.size() && IsBlank(text[i])) out += text[i++];
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
          const std::size_t close = ClosingQuote(text, i);
          out += text[i];
          out += kMask;
          if (close == std::string_view::npos) {
            i = text.size();
          } else {
            out += text[close];
            i = close + 1;
          }
          continue;
        }
        std::size_t end = i;
        if (authorization) {
          // "Basic <credentials>": the whole rest of the header line.
          end = text.find_first_of("\r\n", i);
          if (end == std::string_view::npos) end = text.size();
        } else {
          while (end < text.size() && !IsSpace(text[end]) && text[end] != '&') ++end;
        }
        if (end > i) out += kMask;
        i = end;
        continue;
      }
    }

    if (c == '>' && tagOpen != std::string_view::npos) {
      const std::string_view tag = StartTagName(text, tagOpen, i);
      tagOpen = std::string_view::npos;
      if (!tag.empty() && IsSecretName(tag)) {
        out += '>';
        ++i;
        std::size_t end = text.find('<', i);
        if (end == std::string_view::npos) end = text.size();
        if (end > i) out += kMask;
        i = end;
        continue;
      }
    }

    out += c;
    ++i;
  }
  return out;
}

std::string MaskAttribute(std::string_view text, std::string_view name, std::string_view mask) {
  std::string out;
  out.reserve(text.size());
  const std::string lowerName = Lower(name);
  std::size_t i = 0;
  while (i < text.size()) {
    const bool nameHere = !name.empty() && i + name.size() <= text.size() &&
                          (i == 0 || !IsKeyChar(text[i - 1])) &&
                          Lower(text.substr(i, name.size())) == lowerName;
    if (nameHere) {
      std::size_t j = i + name.size();
      while (j < text.size() && IsSpace(text[j])) ++j;
      if (j < text.size() && text[j] == '=') {
        ++j;
        while (j < text.size() && IsSpace(text[j])) ++j;
        if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
          const char quote = text[j];
          const std::size_t close = text.find(quote, j + 1);
          out.append(text.substr(i, j + 1 - i));
          out += mask;
          if (close == std::string_view::npos) return out;
          out += quote;
          i = close + 1;
          continue;
        }
        // Unquoted (the text did not parse anyway): up to a blank or the tag's end.
        std::size_t end = j;
        while (end < text.size() && !IsSpace(text[end]) && text[end] != '>') ++end;
        if (end > j) {
          out.append(text.substr(i, j - i));
          out += mask;
          i = end;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace palvo::log

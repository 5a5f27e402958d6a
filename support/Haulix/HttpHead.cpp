/*
 * Formats and escapes the parts of a request head, and splits an answer head into a status code
 * and a name-to-value map. Text going out passes through EncodeUrl, IsValidHost or
 * SanitizeUploadName before FormatHead prints it, because FormatHead itself puts its arguments in
 * unchanged. Text coming in goes through ReadAnswerHead, which finds the head's end first and then
 * reads line by line, handing the first line to ParseStatusLine and checking Content-Length last.
 * Nothing is kept between calls, so an answer that arrives in pieces is parsed again from its
 * start.
 */
#include "HttpHead.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "palvo/Log.h"

namespace haulix {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

// Extensions an upload may keep: nothing a web server would run or render as
// a page.
constexpr std::string_view kAllowedExtensions[] = {
    // pictures
    "bmp", "gif", "ico", "jpeg", "jpg", "png", "tif", "tiff", "webp",
    // audio and video
    "3gp", "aac", "amr", "avi", "flac", "flv", "m4a", "mkv", "mov", "mp3", "mp4", "mpeg", "mpg", "ogg", "wav",
    "webm", "wma", "wmv",
    // documents
    "csv", "doc", "docx", "log", "odp", "ods", "odt", "pdf", "pps", "ppsx", "ppt", "pptx", "rtf", "txt",
    "wps", "xls", "xlsx",
    // archives
    "7z", "bz2", "gz", "rar", "tar", "tgz", "xz", "zip"};

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool KeptInUrl(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating NUL of its list, so a zero byte would count as kept without
  // the second test.
  return std::strchr("$-_.+!*'(),&/:;=?@", c) != nullptr && c != '\0';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Length of the valid UTF-8 sequence at text[at], or 0 when it is not one
// (bad lead byte, missing continuation, overlong form, surrogate, above U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
  // checks below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Range allowed for the second byte. Four lead bytes narrow it: 0xE0 and 0xF0 raise the lower
  // end to shut out overlong forms, 0xED lowers the upper end to shut out surrogates, and 0xF4
  // lowers it to stay within U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Needs at < text.size(), or the subtraction would wrap. It also keeps the reads below inside
  // text.
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// "HTTP/1.x" then blanks then exactly three digits, then the end or a blank.
int ParseStatusLine(std::string_view line) {
  constexpr std::string_view kVersion = "HTTP/1.";
  if (line.size() < kVersion.size() + 1 || line.substr(0, kVersion.size()) != kVersion ||
      !IsDigit(line[kVersion.size()])) {
    return kHeadMalformed;
  }
  std::size_t at = kVersion.size() + 1;
  if (at >= line.size() || line[at] != ' ') return kHeadMalformed;
  while (at < line.size() && line[at] == ' ') ++at;
  if (line.size() - at < 3 || !IsDigit(line[at]) || !IsDigit(line[at + 1]) || !IsDigit(line[at + 2])) {
    return kHeadMalformed;
  }
  // A fourth character must be a blank: "2000" stops here instead of being read as 200.
  if (line.size() - at > 3 && !IsBlank(line[at + 3])) return kHeadMalformed;
  const int code = (line[at] - '0') * 100 + (line[at + 1] - '0') * 10 + (line[at + 2] - '0');
  // Codes below 100 are refused; "000" would otherwise come back as 0, which callers take for
  // kHeadIncomplete.
  return code >= 100 ? code : kHeadMalformed;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (HeaderNameLess::Lower(a[i]) != HeaderNameLess::Lower(b[i])) return false;
  }
  return true;
}

bool FormatHead(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, kBufferSize, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, without its NUL. 8191 therefore
  // fits exactly, while 8192 means the last character was cut off.
  if (written < 0 || static_cast<std::size_t>(written) > kMaxBuiltHead) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

std::string EncodeUrl(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (std::size_t i = 0; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    // '%' is not among the kept characters, so it reaches the escape test in the next branch.
    if (KeptInUrl(c)) {
      out += static_cast<char>(c);
    } else if (c == '%' && i + 2 < url.size() && IsHexDigit(url[i + 1]) && IsHexDigit(url[i + 2])) {
      // Already escaped: encoding it again would change the path.
      out.append(url.substr(i, 3));
      // The loop's own ++i steps over the third character of the escape.
      i += 2;
    } else {
      out += '%';
      // High half first, then low: '~' is 0x7E and becomes "%7E".
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

bool IsValidHost(std::string_view host) {
  if (host.empty()) return false;
  for (const char ch : host) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

bool IsAllowedExtension(std::string_view extension) {
  if (extension.empty()) return false;
  for (const std::string_view allowed : kAllowedExtensions) {
    if (EqualsNoCase(extension, allowed)) return true;
  }
  return false;
}

std::string SanitizeUploadName(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);

  const std::size_t dot = name.rfind('.');
  // A dot in first place does not count as starting an extension, so ".jpg" becomes "_jpg". For
  // "run.sh" the dot is found but the extension is not on the list, so it is replaced too.
  const bool keepDot = dot != std::string_view::npos && dot > 0 && IsAllowedExtension(name.substr(dot + 1));

  // Byte for byte, so the kept dot stays where it was.
  std::string out(name);
  // Sequences are measured in name, which stays unchanged, while replacements go into out. Both
  // have the same length, so one index serves for both.
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t length = Utf8SequenceLength(name, i);
    if (length == 0) {
      // Moves on by a single byte, so a valid character right after a bad one survives: in
      // "bad\xff\xc3.txt" two bytes are replaced and ".txt" stays.
      out[i++] = '_';
      continue;
    }
    if (length == 1) {
      const auto c = static_cast<unsigned char>(out[i]);
      if (c < 0x20 || c == 0x7F || c == '"' || (c == '.' && !(keepDot && i == dot))) out[i] = '_';
    }
    i += length;
  }
  return out;
}

bool ParseContentLength(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  std::uint64_t result = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since the product could wrap. With result at 1844674407370955161 a
    // last digit of 5 gives exactly 2^64 - 1 and passes; a 6 is refused.
    if (result > (UINT64_MAX - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

int ReadAnswerHead(const char* data, std::uint64_t length, HeaderMap& headers, std::uint64_t& bodyOffset) {
  // Null with length 0 counts as nothing received yet; null with a length is an error.
  if (data == nullptr) return length == 0 ? kHeadIncomplete : kHeadMalformed;
  // Four bytes more than the limit, so that a head of exactly kMaxAnswerHead bytes is still found
  // together with its "\r\n\r\n".
  const std::string_view window(
      data, static_cast<std::size_t>(std::min<std::uint64_t>(length, kMaxAnswerHead + kHeadEnd.size())));
  const std::size_t end = window.find(kHeadEnd);
  if (end == std::string_view::npos) {
    // A window below its full size means all of data was searched, so the end may still arrive. A
    // full window means the limit is passed.
    if (window.size() < kMaxAnswerHead + kHeadEnd.size()) return kHeadIncomplete;
    PALVO_LOG_ERROR("HTTP answer head longer than %zu bytes refused", kMaxAnswerHead);
    return kHeadMalformed;
  }
  const std::string_view head = window.substr(0, end);
  PALVO_LOG_DETAIL("HTTP answer head: %s", MaskHeadForLog(head).c_str());

  // Comes after the end was found, so an incomplete head leaves the previous answer's lines in
  // place. A refusal further down can leave headers empty or partly filled.
  headers.clear();
  int status = kHeadMalformed;
  bool first = true;
  std::size_t at = 0;
  while (at < head.size()) {
    // Either character ends a line, so "\r\n" yields an extra empty line between its two
    // characters, which is skipped below.
    std::size_t stop = head.find_first_of("\r\n", at);
    if (stop == std::string_view::npos) stop = head.size();
    const std::string_view line = head.substr(at, stop - at);
    at = stop + 1;
    if (line.empty()) continue;
    if (first) {
      first = false;
      status = ParseStatusLine(line);
      if (status == kHeadMalformed) {
        PALVO_LOG_ERROR("HTTP answer without a status line refused");
        return kHeadMalformed;
      }
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name(line.substr(0, colon));
    std::string value(Trim(line.substr(colon + 1)));
    // Two lengths that differ leave no way to tell where the body ends.
    if (const auto seen = headers.find(name);
        seen != headers.end() && EqualsNoCase(name, "Content-Length") && seen->second != value) {
      // The values are compared as text: "42" and "042" count as different.
      PALVO_LOG_ERROR("HTTP answer with two different Content-Length values refused");
      return kHeadMalformed;
    }
    // For a repeated name the map keeps the first spelling of the key and takes the new value.
    headers[name] = std::move(value);
  }
  // Reached with kHeadMalformed when the head held no text at all, as when data starts with
  // "\r\n\r\n".
  if (status == kHeadMalformed) {
    PALVO_LOG_ERROR("HTTP answer without a status line refused");
    return kHeadMalformed;
  }
  // A length that cannot be read leaves no way to tell where the body ends.
  const auto announced = headers.find("Content-Length");
  std::uint64_t ignored = 0;
  if (announced != headers.end() && !ParseContentLength(announced->second, ignored)) {
    PALVO_LOG_ERROR("HTTP answer with a bad Content-Length \"%s\" refused", announced->second.c_str());
    return kHeadMalformed;
  }
  // Written only on success; on other results the caller's value stays.
  bodyOffset = end + kHeadEnd.size();
  return status;
}

std::string MaskHeadForLog(std::string_view head) {
  std::string out;
  out.reserve(head.size());
  std::size_t at = 0;
  while (at < head.size()) {
    std::size_t stop = head.find_first_of("\r\n", at);
    if (stop == std::string_view::npos) stop = head.size();
    const std::string_view line = head.substr(at, stop - at);
    const std::size_t colon = line.find(':');
    // Trimmed so that blanks around the name do not keep it from matching the two names below.
    const std::string_view name = colon == std::string_view::npos ? line : Trim(line.substr(0, colon));
    if (colon != std::string_view::npos &&
        (EqualsNoCase(name, "Proxy-Authorization") || EqualsNoCase(name, "Authorization"))) {
      out.append(line.substr(0, colon + 1));
      out.append(" ******");
    } else {
      out.append(line);
    }
    // Keep the line breaks as they were.
    while (stop < head.size() && (head[stop] == '\r' || head[stop] == '\n')) out += head[stop++];
    at = stop;
  }
  return palvo::log::MaskSecrets(out);
}

}  // namespace haulix

// Fuzz target for Haulix's reading of HTTP answer heads (support/Haulix).
//
// Besides "no crash, no leak, no read past the data", it checks that a head
// is complete exactly at its end: the same data cut before the last byte of
// the head is still incomplete, and the head alone reads the same as with
// the body after it. An accepted head has a status from 100 to 999, a
// readable Content-Length when it has one, no line break in a name or value;
// no line with credentials is a line of the masked log text.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "HttpHead.h"

namespace {

using palvo::fuzz::Check;

int Read(const std::vector<char>& bytes, std::size_t length, haulix::HeaderMap& headers,
         std::uint64_t& bodyOffset) {
  // A copy of exactly length bytes, so that ASan sees any read past them.
  const std::vector<char> copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
  return haulix::ReadAnswerHead(copy.data(), copy.size(), headers, bodyOffset);
}

bool SameName(std::string_view a, std::string_view b) {
  const haulix::HeaderNameLess less;
  return !less(a, b) && !less(b, a);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The lines of a text, split at every CR and LF as the masking splits them.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t stop = std::min(text.find_first_of("\r\n", at), text.size());
    lines.push_back(text.substr(at, stop - at));
    at = stop + 1;
  }
  return lines;
}

// No line of the head that carries credentials is a line of the log text.
// Compared line by line: the bytes of "Authorization: x" stand inside
// "X-Authorization: x" too, which is no credential and stays as it is.
void CheckMasked(std::string_view head) {
  const std::string masked = haulix::MaskHeadForLog(head);
  const std::vector<std::string_view> logged = Lines(masked);
  for (const std::string_view line : Lines(head)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // A value of stars alone reads like the mask itself.
    if (Trim(line.substr(colon + 1)).find_first_not_of('*') == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, colon));
    if (SameName(name, "Authorization") || SameName(name, "Proxy-Authorization"))
      Check(std::find(logged.begin(), logged.end(), line) == logged.end(), "credentials reach the log");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  const std::vector<char> bytes(data, data + size);
  haulix::HeaderMap headers;
  std::uint64_t bodyOffset = 0;
  const int status = Read(bytes, size, headers, bodyOffset);
  if (status == haulix::kHeadIncomplete || status == haulix::kHeadMalformed) return 0;
  Check(status >= 100 && status <= 999, "a status outside 100 to 999");
  Check(bodyOffset >= 4 && bodyOffset <= size, "the body starts outside the data");
  const std::string_view head(bytes.data(), bodyOffset);
  Check(head.substr(head.size() - 4) == "\r\n\r\n", "the head does not end with an empty line");
  Check(head.find("\r\n\r\n") == head.size() - 4, "the head does not end at its first empty line");

  haulix::HeaderMap alone;
  std::uint64_t aloneOffset = 0;
  Check(
      Read(bytes, bodyOffset, alone, aloneOffset) == status && alone == headers && aloneOffset == bodyOffset,
      "the body changes how the head reads");
  haulix::HeaderMap cut;
  std::uint64_t cutOffset = 0;
  Check(Read(bytes, bodyOffset - 1, cut, cutOffset) == haulix::kHeadIncomplete,
        "a head without its last byte is not incomplete");

  for (const auto& [name, value] : headers) {
    Check(name.find_first_of("\r\n") == std::string::npos && value.find_first_of("\r\n") == std::string::npos,
          "a line break inside a header");
  }
  if (const auto length = headers.find("content-length"); length != headers.end()) {
    std::uint64_t value = 0;
    Check(haulix::ParseContentLength(length->second, value), "an unreadable Content-Length accepted");
  }
  CheckMasked(head.substr(0, head.size() - 4));
  return 0;
}

/*
 * Turns the text of an update announcement into a checked version and file names, and those names
 * into a list of downloads. ReadAnnouncement parses the XML and stops at the first problem with a
 * result naming it; names pass through UpdateFileName before they are accepted. PlanDownloads then
 * pairs each accepted name with its address and local file name. ParseVersionText reads a dotted
 * version under the same number rules as the announcement's attributes.
 */
#include "Announcement.h"

#include <charconv>
#include <memory>
#include <string_view>

#include "util/SafeName.h"
#include "util/Utility.h"
#include "xml/BufferParser.h"
#include "xml/Element.h"

namespace renvolt {

namespace {

// The order matters: the attribute at index i fills parts[i], which Text() prints from left to
// right.
constexpr const char* kVersionAttributes[] = {"major", "minor", "release", "build"};

// A run of decimal digits that fits 32 bits; nothing else (no sign, no blank).
std::optional<std::uint32_t> DecimalNumber(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits must reach the end of the text: "12a" stops at the letter and is refused, and
  // 4294967296 fails as out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The files the module writes for a setup program: a notes file of one of
// these names would be overwritten by them, or overwrite them.
bool IsSetupFile(const std::string& name, const std::string& setup) {
  return name == setup || name == setup + kPartialSuffix || name == setup + kRecordSuffix ||
         name == setup + kRecordTempSuffix;
}

}  // namespace

std::string Version::Text() const {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
         std::to_string(parts[3]);
}

std::optional<Version> ParseVersionText(std::string_view text) {
  Version version;
  for (std::size_t i = 0; i < version.parts.size(); ++i) {
    // The first three parts must end at a dot and the last takes all that is left. "1.2.3" fails
    // for want of a third dot, and "1.2.3.4.5" fails because its last part is "4.5".
    const std::size_t dot = i + 1 < version.parts.size() ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint32_t> part = DecimalNumber(text.substr(0, dot));
    if (!part) return std::nullopt;
    version.parts[i] = *part;
    text.remove_prefix(dot == text.size() ? dot : dot + 1);
  }
  return version;
}

std::optional<std::string> UpdateFileName(std::string_view outsideName) {
  std::optional<std::string> name = palvo::util::SafeLocalFileName(outsideName);
  if (!name) return std::nullopt;
  // Leaves room for the record's temporary suffix, so that the longer name still fits the limit.
  if (name->size() + std::string_view(kRecordTempSuffix).size() > kMaxEntryName) return std::nullopt;
  if (*name == kVersionFileName) return std::nullopt;
  return name;
}

std::vector<PlannedFile> PlanDownloads(const Announcement& announcement, const std::string& baseUrl) {
  // The setup program is saved under its partial name, the notes directly under their own. The
  // base address is joined as it stands, so it must already end with its separator.
  std::vector<PlannedFile> files{
      {baseUrl + UrlEncodeComponent(announcement.setup), announcement.setup + kPartialSuffix}};
  if (!announcement.readme.empty())
    files.push_back({baseUrl + UrlEncodeComponent(announcement.readme), announcement.readme});
  return files;
}

AnnounceReading ReadAnnouncement(std::string_view text) {
  AnnounceReading reading;
  std::unique_ptr<judo::Element> root;
  try {
    // Only the text before the first zero character is parsed; without one, substr takes
    // everything.
    root = BufferParser::Parse(std::string(text.substr(0, text.find('\0'))).c_str());
  } catch (...) {
    return reading;
  }
  if (!root) return reading;
  Version version;
  for (std::size_t i = 0; i < version.parts.size(); ++i) {
    // One attribute that is not a plain number rejects the whole version; no part defaults to
    // zero.
    const std::optional<std::uint32_t> part = DecimalNumber(root->GetAttrib(kVersionAttributes[i]));
    if (!part) {
      reading.result = AnnounceResult::kNoVersion;
      return reading;
    }
    version.parts[i] = *part;
  }
  const std::string setupText = root->GetAttrib("setup");
  const std::string readmeText = root->GetAttrib("readme");
  if (setupText.empty()) {
    reading.result = AnnounceResult::kNoSetup;
    return reading;
  }
  std::optional<std::string> setup = UpdateFileName(setupText);
  std::optional<std::string> readme;
  if (!readmeText.empty()) readme = UpdateFileName(readmeText);
  // A bad notes name refuses the whole announcement instead of dropping the notes. The setup name
  // is tested first because IsSetupFile needs its value.
  if (!setup || (!readmeText.empty() && (!readme || IsSetupFile(*readme, *setup)))) {
    reading.result = AnnounceResult::kRefusedName;
    return reading;
  }
  reading.result = AnnounceResult::kAnnounced;
  // An empty notes name stands for no notes, and PlanDownloads then lists the setup program alone.
  reading.announcement =
      Announcement{version, std::move(*setup), readme ? std::move(*readme) : std::string()};
  return reading;
}

}  // namespace renvolt

#pragma once

// What the update server's Version.xml announces, read as the update module
// reads it, and the names the update folder keeps.
//
// Version.xml is one XML element whose attributes "major", "minor",
// "release" and "build" give the announced version (decimal numbers),
// "setup" the setup program's file name and "readme" the optional notes
// file's name. Versions are four numbers compared as numbers: any
// difference, higher or lower, is a new version, and 4.0.11.5 differs from
// 4.0.1.15. An attribute that is missing or is not a decimal number means
// that no version is announced.
//
// "setup" and "readme" are outside names: each becomes the last component of
// itself (palvo::util::SafeLocalFileName), so that no name leaves the update
// folder; a name that rule refuses, one too long to carry the module's
// suffixes, one of the module's own file names, or a notes name that is one
// of the setup program's files refuses the whole announcement.
//
// Pure functions; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace renvolt {

// The file the server announces in, and the suffixes of the files the
// module writes beside a setup program: the download in progress, the
// record of its version and that record while it is written.
inline constexpr char kVersionFileName[] = "Version.xml";
inline constexpr char kPartialSuffix[] = ".bk";
inline constexpr char kRecordSuffix[] = ".version";
inline constexpr char kRecordTempSuffix[] = ".version.part";
// The longest name a Linux folder entry takes, in bytes.
inline constexpr std::size_t kMaxEntryName = 255;

struct Version {
  std::array<std::uint32_t, 4> parts{};  // major, minor, release, build

  // "major.minor.release.build", as the record beside a setup file holds it.
  std::string Text() const;
  friend bool operator==(const Version&, const Version&) = default;
};

// "a.b.c.d" with four decimal numbers; nullopt for anything else.
std::optional<Version> ParseVersionText(std::string_view text);

// Any difference counts: the server may also announce an older version.
inline bool IsNewVersion(const Version& announced, const Version& running) { return !(announced == running); }

struct Announcement {
  Version version;
  std::string setup;   // a name of the update folder, never empty
  std::string readme;  // a name of the update folder, or empty for none
};

enum class AnnounceResult {
  kAnnounced,    // version and setup name
  kUnreadable,   // not XML
  kNoVersion,    // a version attribute missing or not a decimal number
  kNoSetup,      // a version but no setup name
  kRefusedName,  // a name the update folder does not take
};

struct AnnounceReading {
  AnnounceResult result = AnnounceResult::kUnreadable;
  Announcement announcement;  // filled when result is kAnnounced
};

// Reads the text of Version.xml up to its first NUL byte.
AnnounceReading ReadAnnouncement(std::string_view text);

// What a check downloads for an announcement, in order: the setup program
// into "<setup>.bk", then the notes file, if any, under its own name; each
// from baseUrl (which ends with "/") and its name percent-encoded.
struct PlannedFile {
  std::string url;
  std::string name;  // in the update folder
};
std::vector<PlannedFile> PlanDownloads(const Announcement& announcement, const std::string& baseUrl);

// The name the update folder keeps for an outside name; nullopt when it
// refuses it (SafeLocalFileName's rule, longer than a name with the record's
// temporary suffix may be, or Version.xml itself).
std::optional<std::string> UpdateFileName(std::string_view outsideName);

}  // namespace renvolt

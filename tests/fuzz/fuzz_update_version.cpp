// Fuzz target for the update module's reading of the update server's
// Version.xml (modules/Renvolt/Announcement.h): the bytes as the file, read,
// compared with a running version, and planned into downloads.
//
// Besides "no crash, no leak", it checks that an announced version reads
// back from the record the module writes of it and is no new version
// against itself; that every name the update folder is given stays in the
// folder (no separator, no "." or "..", no hidden name, no control byte,
// room for the record's suffix) and that the notes file is none of the setup
// program's files; and that each planned URL is the base URL followed by
// the name percent-encoded, so that the server's names cannot change the
// path they are asked for.

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "Announcement.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"

namespace {

using palvo::fuzz::Check;

const char kFolder[] = "/work/update/";
const char kBaseUrl[] = "http://127.0.0.1:80/upd/";
const renvolt::Version kRunning{{4, 0, 0, 548}};

// A name the folder is given stays in it.
void CheckInFolder(const std::string& name) {
  Check(!name.empty() && name != "." && name != "..", "an empty or dot name");
  Check(name.find('/') == std::string::npos && name.find('\\') == std::string::npos,
        "a name with a separator");
  Check(name.front() != '.', "a hidden name");
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    Check(byte >= 0x20 && byte != 0x7F, "a name with a control byte");
  }
  const std::filesystem::path path = (std::filesystem::path(kFolder) / name).lexically_normal();
  Check(path.parent_path() == std::filesystem::path(kFolder).parent_path(), "a name outside the folder");
}

// An announced name also leaves room for the module's suffixes and is none
// of its own files.
void CheckAnnouncedName(const std::string& name) {
  CheckInFolder(name);
  Check(name.size() + std::string_view(renvolt::kRecordTempSuffix).size() <= renvolt::kMaxEntryName,
        "a name without room for its suffixes");
  Check(name != renvolt::kVersionFileName, "a name of the module's own");
}

bool Unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void CheckUrl(const std::string& url) {
  const std::string_view base(kBaseUrl);
  Check(url.compare(0, base.size(), base) == 0, "a URL off the base");
  const std::string_view rest = std::string_view(url).substr(base.size());
  Check(!rest.empty(), "a URL without a name");
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%') {
      Check(i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(rest[i + 2])),
            "a cut escape");
      i += 2;
      continue;
    }
    Check(Unreserved(rest[i]), "a URL byte that the name should not carry as it is");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const renvolt::AnnounceReading reading = renvolt::ReadAnnouncement(text);
  if (reading.result != renvolt::AnnounceResult::kAnnounced) return 0;
  const renvolt::Announcement& announced = reading.announcement;

  Check(renvolt::ParseVersionText(announced.version.Text()) == announced.version, "the record reads back");
  Check(!renvolt::IsNewVersion(announced.version, announced.version), "a version new against itself");
  Check(renvolt::IsNewVersion(announced.version, kRunning) == !(announced.version == kRunning),
        "the comparison");

  CheckAnnouncedName(announced.setup);
  if (!announced.readme.empty()) {
    CheckAnnouncedName(announced.readme);
    for (const char* suffix :
         {"", renvolt::kPartialSuffix, renvolt::kRecordSuffix, renvolt::kRecordTempSuffix})
      Check(announced.readme != announced.setup + suffix, "notes over a setup file");
  }
  const auto files = renvolt::PlanDownloads(announced, kBaseUrl);
  Check(files.size() == (announced.readme.empty() ? 1u : 2u), "one download per file");
  Check(files.front().name == announced.setup + renvolt::kPartialSuffix, "the setup program into its .bk");
  for (const renvolt::PlannedFile& file : files) {
    CheckInFolder(file.name);
    CheckUrl(file.url);
  }
  return 0;
}

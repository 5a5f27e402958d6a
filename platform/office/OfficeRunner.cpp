/*
 * Converts documents by running soffice headless, each job with a profile and an output folder of
 * its own. A template profile is made by a first start of soffice, gets the security settings
 * added and stays in the user's cache; Convert and MakePrivateProfile copy it, so that jobs
 * running side by side do not share one. Convert then starts the child through Process, waits
 * within the caller's limit and moves the file found in the output folder to the target.
 */
#include "office/OfficeRunner.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "office/Process.h"

namespace fs = std::filesystem;

namespace palvo::office {
namespace {

// The first start of soffice writes its profile; it takes seconds.
constexpr std::chrono::seconds kProfileLimit{120};

// Macro security "very high" (3) and macros off: only signed macros from
// trusted places could run, and none are trusted.
constexpr const char* kSecurityItems =
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"SecureURL\" oor:op=\"fuse\"><value/></prop></item>\n";

constexpr const char* kXcuHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";

}  // namespace

// Bytes outside the kept set become %XX: "/tmp/a b" ends as "/tmp/a%20b", and a UTF-8 letter of
// two bytes gives two escapes. The path should be absolute, since its leading slash is the third
// slash of the URL.
std::string FileUrl(const std::string& path) {
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.') {
      url += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      url += buf;
    }
  }
  return url;
}

namespace {

// The qualified call reaches the string overload. Unqualified, it would find this function itself,
// turn the string back into a path and recurse without end.
std::string FileUrl(const fs::path& path) { return palvo::office::FileUrl(path.string()); }

// Adds the security items to what soffice wrote on its first start, so it must run after that
// start has ended. A missing or unreadable file gives an empty text and so a fresh file with just
// these items. TemplateProfile throws the new profile away when this returns false.
bool WriteSecurity(const fs::path& profile) {
  const fs::path xcu = profile / "user" / "registrymodifications.xcu";
  std::string text;
  {
    std::ifstream in(xcu);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  const size_t end = text.rfind("</oor:items>");
  if (end == std::string::npos) {
    text = std::string(kXcuHead) + kSecurityItems + "</oor:items>\n";
  } else {
    text.insert(end, kSecurityItems);
  }
  std::error_code ec;
  fs::create_directories(xcu.parent_path(), ec);
  // Written beside the target and renamed, so that a failed write leaves the settings file as it
  // was.
  const fs::path tmp = xcu.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  fs::rename(tmp, xcu, ec);
  return !ec;
}

// The template profile: made once per user by a first start of soffice
// (seconds), then copied for each job (milliseconds). It sits in the user's
// cache folder, private to the user, made in a temporary folder and renamed
// into place so that two processes never use a half-made one.
std::optional<fs::path> TemplateProfile(const std::string& soffice) {
  // Serialises the threads of this process: the first one may hold it for the whole first start,
  // up to kProfileLimit, and the others then find the finished profile.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  fs::path cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
    cache = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    cache = fs::path(home) / ".cache";
  } else {
    // No home (a service's environment): a folder of this user's own.
    const char* tmp = std::getenv("TMPDIR");
    cache = fs::path(tmp && *tmp == '/' ? tmp : "/tmp") / ("palvo-cache-" + std::to_string(::getuid()));
    ::mkdir(cache.c_str(), 0700);
    struct stat st {};
    // In a shared folder it must be ours and no link another user planted.
    if (::lstat(cache.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      return std::nullopt;
  }
  const fs::path base = cache / "Palvo";
  const fs::path profile = base / "office-profile";
  std::error_code ec;
  // The marker is created last, after the security settings, so its presence means the whole
  // profile is complete.
  if (fs::exists(profile / "ready", ec)) return profile;
  fs::create_directories(base, ec);
  fs::permissions(base, fs::perms::owner_all, ec);
  // Made inside base, on the same file system as the final name, because the rename below cannot
  // cross file systems. mkdtemp replaces the X's in the string itself.
  std::string pattern = (base / "office-profile-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  const fs::path made = pattern;
  Process first;
  const bool started = first.Start({soffice, "--headless", "--norestore", "--nolockcheck",
                                    "-env:UserInstallation=" + FileUrl(made), "--terminate_after_init"});
  const auto end = started ? first.Wait(kProfileLimit) : std::nullopt;
  // The order matters: the settings are touched only once soffice has exited, and the marker is
  // made only if they were written. The exit code is not looked at, only that the child ended by
  // itself in time.
  if (!end || *end != Process::End::Exited || !WriteSecurity(made) || !std::ofstream(made / "ready")) {
    fs::remove_all(made, ec);
    return std::nullopt;
  }
  // Fails when another process has already put its filled folder there; that one is then used and
  // this copy removed.
  fs::rename(made, profile, ec);
  if (ec) fs::remove_all(made, ec);  // another process was first
  if (fs::exists(profile / "ready", ec)) return profile;
  return std::nullopt;
}

}  // namespace

const char* ToString(OfficeResult result) {
  switch (result) {
    case OfficeResult::Ok:
      return "ok";
    case OfficeResult::NotFound:
      return "soffice not found";
    case OfficeResult::StartFailed:
      return "soffice did not start";
    case OfficeResult::Failed:
      return "conversion failed";
    case OfficeResult::TimedOut:
      return "conversion timed out";
    case OfficeResult::Cancelled:
      return "conversion cancelled";
  }
  return "?";
}

// Works on the text alone, without resolving links: "/a/b/../c.odt" gives "/a/c.odt". The result
// starts with a slash, so a document called "-x.odt" cannot be taken for an option of soffice.
// Empty input or an error gives an empty string.
std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  const fs::path abs = fs::absolute(path, ec);
  return ec ? std::string() : abs.lexically_normal().string();
}

// Returns the ready-made argument for a soffice that the caller starts itself, or an empty string
// on failure. The folder must exist and not yet hold a filled profile, as the copy does not
// overwrite files. Nothing here deletes it afterwards.
std::string MakePrivateProfile(const std::string& soffice, const std::string& folder) {
  const auto profileTemplate = TemplateProfile(soffice);
  if (!profileTemplate) return {};
  const fs::path profile = fs::path(folder) / "profile";
  std::error_code ec;
  fs::copy(*profileTemplate, profile, fs::copy_options::recursive, ec);
  if (ec) return {};
  return "-env:UserInstallation=" + FileUrl(profile);
}

// A caller that wants to cancel from another thread passes its own Process, which must not have
// started a child yet, since Start would refuse. With null a local one is used.
OfficeResult Convert(const Conversion& c, Process* process) {
  const std::string soffice = FindProgram("soffice");
  if (soffice.empty()) return OfficeResult::NotFound;
  const std::string source = AbsolutePath(c.source);
  if (source.empty() || c.outputPath.empty() || c.filter.empty()) return OfficeResult::Failed;
  const auto profileTemplate = TemplateProfile(soffice);
  if (!profileTemplate) return OfficeResult::StartFailed;

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/palvo-office-XXXXXX";
  if (!::mkdtemp(pattern.data())) return OfficeResult::StartFailed;
  const fs::path job = pattern;
  const fs::path profile = job / "profile";
  const fs::path out = job / "out";
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!ec) fs::copy(*profileTemplate, profile, fs::copy_options::recursive, ec);
  // Set up before the copy's error is checked, so that a half-copied job folder is removed too. It
  // is also declared before the local Process, which is therefore destroyed first: the child is
  // gone before its folder is.
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code e;
      fs::remove_all(folder, e);
    }
  } cleanup{job};
  if (ec) return OfficeResult::StartFailed;

  Process own;
  Process& run = process ? *process : own;
  if (!run.Start({soffice, "--headless", "--norestore", "--nolockcheck",
                  "-env:UserInstallation=" + FileUrl(profile), "--convert-to", c.filter, "--outdir",
                  out.string(), source})) {
    return OfficeResult::StartFailed;
  }
  const auto end = run.Wait(c.limit);
  if (end == Process::End::TimedOut) return OfficeResult::TimedOut;
  if (end == Process::End::Cancelled) return OfficeResult::Cancelled;
  // soffice names the output after the document with the filter's extension.
  std::optional<fs::path> written;
  // The folder was created empty for this job, so a regular file in it is the result, whatever its
  // extension. Its presence decides success, not the exit code of soffice.
  for (const auto& entry : fs::directory_iterator(out, ec)) {
    if (entry.is_regular_file()) written = entry.path();
  }
  if (!written) return OfficeResult::Failed;
  // Replaces an existing target in one step when both are on the same file system.
  fs::rename(*written, c.outputPath, ec);
  if (ec) {
    // Another file system: copy beside the target, then rename into place.
    const fs::path tmp = c.outputPath + ".part";
    ec.clear();
    // Overwriting lets a ".part" file left by an earlier run be replaced instead of failing the
    // copy.
    fs::copy_file(*written, tmp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(tmp, c.outputPath, ec);
    if (ec) {
      fs::remove(tmp, ec);
      return OfficeResult::Failed;
    }
  }
  return OfficeResult::Ok;
}

}  // namespace palvo::office

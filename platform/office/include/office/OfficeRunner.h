#pragma once

// Converts documents with the office suite (LibreOffice's soffice, found on
// PATH), headless, each conversion in a private profile of its own.
//
// A fresh profile costs seconds, so one is made per user at the first
// conversion (a first start of soffice, kept in the user's cache folder) and
// copied for each job. Its macro
// security is at the highest level with macros off: a shared document never
// runs code. The document is passed as an absolute path, so no name can be
// read as an option. The output is renamed to the name the caller asked for.
//
// Any thread; conversions may run side by side.

#include <chrono>
#include <string>

namespace palvo::office {

class Process;

enum class OfficeResult {
  Ok,
  NotFound,     // no soffice on PATH
  StartFailed,  // it would not start, or the profile could not be made
  Failed,       // it ran but wrote no output
  TimedOut,
  Cancelled,
};

const char* ToString(OfficeResult result);

// A conversion taking longer than this is stuck (a dialog, a broken file):
// the largest shared documents convert in well under a minute.
inline constexpr std::chrono::seconds kConversionLimit{180};

struct Conversion {
  std::string source;      // absolute path of the document
  std::string filter;      // --convert-to argument: "pdf", "pptx", "ppt:MS PowerPoint 97"
  std::string outputPath;  // where the result goes (replaced when it exists)
  std::chrono::milliseconds limit = kConversionLimit;
};

// Runs one conversion. When process is given, it is the soffice run, so that
// another thread can Cancel it.
OfficeResult Convert(const Conversion& conversion, Process* process = nullptr);

// A private profile for one run of soffice: a copy of the user's template
// profile (made at the first use, macros off) in folder, which must exist.
// Its "-env:UserInstallation=" URL, or empty when it cannot be made.
std::string MakePrivateProfile(const std::string& soffice, const std::string& folder);

// A file URL of an absolute path, every byte outside [A-Za-z0-9/._-]
// percent-escaped.
std::string FileUrl(const std::string& path);

// The absolute form of a path ("/" kept as is); empty for an empty path.
std::string AbsolutePath(const std::string& path);

}  // namespace palvo::office

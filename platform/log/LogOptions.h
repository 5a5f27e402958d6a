#pragma once

// The options of the file logger and their file, "log_options.xml".
//
// Our own format; every element is optional, unknown elements are ignored:
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <log_options>
//     <level>3</level>              lines above this level are dropped (0..9)
//     <folder></folder>             empty: <data folder>/log; a relative
//                                   folder is taken under the data folder
//     <file>palvo.log</file>        a plain file name inside the folder
//     <max_size>10485760</max_size> bytes before the file is rotated; 0: never
//     <max_files>3</max_files>      rotated copies kept (palvo.log.1 is newest)
//     <stderr>false</stderr>        also echo every line to standard error
//   </log_options>
//
// A document type declaration is refused, so the file cannot expand entities.

#include <cstdint>
#include <string>

namespace palvo::log {

struct LogOptions {
  int level = 3;
  std::string folder;
  std::string fileName = "palvo.log";
  uint64_t maxSize = 10 * 1024 * 1024;
  int maxFiles = 3;
  bool echoToStderr = false;
};

// Fills options from the file. False, with error set, when the file cannot be
// read or parsed (options keep their defaults) or when a value is invalid
// (that option keeps its default, the others are read).
bool ReadLogOptions(const std::string& path, LogOptions& options, std::string& error);

// $XDG_DATA_HOME/Palvo (an absolute XDG_DATA_HOME only), else
// ~/.local/share/Palvo; empty when no home folder is known.
std::string DataFolder();

// The folder the log file goes to for these options: an absolute folder as
// it stands, else under dataFolder (DataFolder() when empty, and "" when
// neither is known).
std::string ResolveLogFolder(const LogOptions& options, const std::string& dataFolder = {});

}  // namespace palvo::log

#pragma once

// Wire-form checks: the schema's own compiler reads the bytes back, so a test
// does not trust our generated code to judge our generated code.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#ifndef PALVO_PROTOC
#define PALVO_PROTOC "protoc"
#endif

namespace palvo::test {

// protoc --decode=<type> of bytes, with the named files of proto/ as the
// schema; protoc's text form, or a line saying what failed.
inline std::string ProtocDecode(const char* type, std::initializer_list<const char*> schemas,
                                const std::string& bytes) {
  const char* source = std::getenv("PALVO_SOURCE_DIR");
  if (source == nullptr) return "PALVO_SOURCE_DIR not set";
  char path[] = "/tmp/palvo-decode-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "no temporary file";
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  std::string text;
  if (written) {
    const std::string proto = std::string(source) + "/proto";
    std::string command = std::string(PALVO_PROTOC) + " --decode=" + type + " -I '" + proto + "'";
    for (const char* schema : schemas) command += " '" + proto + "/" + schema + "'";
    command += std::string(" < '") + path + "' 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
      if (pclose(pipe) != 0) text = "protoc failed: " + text;
    }
  } else {
    text = "temporary file not written";
  }
  unlink(path);
  return text;
}

}  // namespace palvo::test

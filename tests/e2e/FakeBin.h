#pragma once

// A program folder for a palvo-driver whose core also loads recording
// stand-ins (FakeRecorder.so copies) beside the shipped modules.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "RecorderLog.h"

namespace e2e {

// A program folder whose core also loads the named recorder copies: every
// file of $PALVO_BIN_DIR linked, FakeRecorder.so copied under each name, and
// the shipped configuration with those modules and their recorder settings.
class FakeBin {
 public:
  FakeBin(const std::string& name, const std::vector<testrec::Fake>& fakes) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("palvo-bin-" + name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    m_dir = pattern;
    const std::filesystem::path from = std::getenv("PALVO_BIN_DIR");
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(from)) {
      if (entry.path().filename() == "quarvplatform.cfg") continue;
      std::filesystem::create_symlink(entry.path(), m_dir / entry.path().filename());
    }
    std::ifstream in(from / "quarvplatform.cfg");
    std::stringstream whole;
    whole << in.rdbuf();
    std::string cfg = whole.str();
    std::string controllers;
    for (const testrec::Fake& fake : fakes) {
      std::filesystem::copy_file(from / "FakeRecorder.so", m_dir / (fake.name + ".so"));
      controllers += "    <controller modulename=\"" + fake.name + "\"/>\n";
    }
    cfg.insert(cfg.find("</controllers>"), controllers);
    cfg.insert(cfg.rfind("</quarvplatform>"), testrec::RecordersCfg(fakes));
    std::ofstream(m_dir / "quarvplatform.cfg") << cfg;
  }
  ~FakeBin() {
    std::error_code ignored;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
  }
  FakeBin(const FakeBin&) = delete;
  FakeBin& operator=(const FakeBin&) = delete;

  const std::filesystem::path& Dir() const { return m_dir; }
  testrec::RecorderLog Log(const std::string& name) const {
    return testrec::RecorderLog(m_dir / (name + ".rec"));
  }

 private:
  std::filesystem::path m_dir;
};

}  // namespace e2e

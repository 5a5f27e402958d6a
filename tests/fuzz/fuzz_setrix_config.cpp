// Fuzz target for Setrix's configuration file (modules/Setrix): the input is
// the working copy in the data folder, read at start-up on a real bus.
//
// Besides "no crash, no leak", it checks that every change written through
// leaves a file that the next start reads: a property set reads back, the
// server address set reads back, the proxy password set reads back but never
// stands in the file in clear, a removed element is gone, and what the
// change did not touch reads as before.

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ClientConfig.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "HubrixImpl.h"
#include "xml/BufferParser.h"

namespace {

namespace fs = std::filesystem;
using palvo::fuzz::Check;

constexpr char kSecret[] = "fuzz-secret-9f8e";

// The folders of one run: the data folder and an empty shipped folder.
struct Folders {
  Folders() {
    std::string pattern = (fs::temp_directory_path() / "fuzz-setrix-XXXXXX").string();
    Check(mkdtemp(pattern.data()) != nullptr, "cannot make a folder");
    root = pattern;
    fs::create_directories(root / "data");
    fs::create_directories(root / "ship");
  }
  ~Folders() { fs::remove_all(root); }
  fs::path Working() const { return root / "data" / setrix::kConfigFileName; }
  fs::path root;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One start: a bus over the data folder and the module on it.
class Start {
 public:
  explicit Start(const Folders& folders) {
    m_bus.SetBaseDir((folders.root / "data").c_str());
    m_config.SetShippedFolder((folders.root / "ship").string());
    m_loaded = m_config.Initialize(&m_bus);
  }
  ~Start() {
    m_config.Uninitialize();
    m_bus.Uninit();
  }
  bool Loaded() const { return m_loaded; }
  ClientConfig& Config() { return m_config; }

  std::string Get(const std::string& path, const char* attribute) {
    std::array<std::uint8_t, 512> buffer{};
    const int length = m_config.GetProperty(path.c_str(), attribute, {buffer.data(), buffer.size()});
    return std::to_string(length) + ":" + reinterpret_cast<const char*>(buffer.data());
  }

  // What the getters answer; equal snapshots mean the same configuration.
  std::vector<std::string> Snapshot(const std::vector<std::string>& paths) {
    std::vector<std::string> values;
    for (const std::string& path : paths) {
      values.push_back(Get(path, nullptr));
      values.push_back(Get(path, "value"));
      values.push_back(std::to_string(m_config.GetPropertyCount(path.c_str())));
    }
    for (std::int32_t type = 1; type <= 9; ++type)
      values.push_back(std::to_string(m_config.HasController(type)));
    values.push_back(std::to_string(m_config.GetServerPortr()));
    values.push_back(std::to_string(m_config.GetProxyHttpPort()));
    values.push_back(std::to_string(m_config.GetProxyType()));
    return values;
  }

 private:
  hubrix::HubrixImpl m_bus;
  ClientConfig m_config;
  bool m_loaded = false;
};

constexpr char kProbe[] = "zz-fuzz-probe/entry";

// The paths of the document's first elements, with no index: each names the
// first element of its name.
std::vector<std::string> PathsOf(const std::string& text) {
  std::vector<std::string> paths;
  std::unique_ptr<judo::Element> root;
  try {
    root = BufferParser::Parse(text.c_str());
  } catch (...) {
    return paths;
  }
  for (const judo::Node* child : *root) {
    if (child->GetKind() != judo::Node::KindElement || paths.size() > 8) continue;
    paths.push_back(child->GetName());
    for (const judo::Node* grandchild : static_cast<const judo::Element&>(*child)) {
      if (grandchild->GetKind() == judo::Node::KindElement) {
        paths.push_back(child->GetName() + "/" + grandchild->GetName());
        break;
      }
    }
  }
  return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  const Folders folders;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(folders.Working(), std::ios::binary) << input;
  const std::vector<std::string> found = PathsOf(input);
  std::vector<std::string> paths = {"C2SProxy/ipv4",  "C2SProxy/tcpport", "http/ip",
                                    "http/register",  "http/homepage",    "Proxy/http/ip",
                                    "Proxy/http/pwd", "Proxy/type",       "controllers/controller|1"};
  paths.insert(paths.end(), found.begin(), found.end());

  std::vector<std::string> before;
  {
    Start start(folders);
    if (!start.Loaded()) return 0;
    before = start.Snapshot(paths);
    Check(start.Config().SetProperty(kProbe, "value", "a<&'\"b") == 1, "a property cannot be set");
  }
  {
    Start start(folders);
    Check(start.Loaded(), "a file with a property set does not load");
    Check(start.Get(kProbe, "value") == "6:a<&'\"b", "a property set does not read back");
    Check(start.Snapshot(paths) == before, "setting a property changes others");
    Check(start.Config().SetServerAddress("10.1.2.3") == 1, "the server address cannot be set");
    Check(start.Config().SetProxyHttpPwd(kSecret) == 1, "the proxy password cannot be set");
  }
  // (Unless the input holds the same text somewhere else.)
  Check(input.find(kSecret) != std::string::npos ||
            ReadFile(folders.Working()).find(kSecret) == std::string::npos,
        "the proxy password stands in clear");
  // The first element of the document that is still there goes.
  std::string removed;
  int countBefore = 0;
  {
    Start start(folders);
    Check(start.Loaded(), "a file with the server address and proxy password set does not load");
    Check(start.Get("C2SProxy/ipv4", "value") == "8:10.1.2.3", "the server address set does not read back");
    Check(start.Get("Proxy/http/pwd", nullptr) == "16:" + std::string(kSecret),
          "the proxy password set does not read back");
    for (const std::string& path : found) {
      countBefore = start.Config().GetPropertyCount(path.c_str());
      if (countBefore == 0) continue;
      if (start.Config().RemoveProperty(path.c_str(), nullptr) == 1) removed = path;
      break;
    }
  }
  if (removed.empty()) return 0;
  Start start(folders);
  Check(start.Loaded(), "a file with an element removed does not load");
  Check(start.Config().GetPropertyCount(removed.c_str()) == countBefore - 1,
        "a removed element is still there");
  return 0;
}

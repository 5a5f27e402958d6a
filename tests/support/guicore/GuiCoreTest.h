#pragma once

// The fixture of GUI-core tests on the GUI-core test folder (the facade, the
// core, the real configuration module and recorder copies; see
// tests/support/CMakeLists.txt): an offscreen application, a data folder of
// the process's own, the recorder copies' ids and files set before the
// facade starts, and readers for what the bus logs and what the recorders
// receive. Events are injected through a recorder copy's event injector
// (EventInjector.h), posted or sent.
//
//   class MyTest : public guicore::GuiCoreTest {};
//   TEST_F(MyTest, ...) { Inject(20004, params); WaitFor(...); }

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "QtTestLoop.h"
#include "RecorderLog.h"
#include "hubrix/Hubrix.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace guicore {

namespace fs = std::filesystem;

inline QApplication* EnsureApp() { return palvotest::EnsureQtApp(); }
using palvotest::ProcessUntil;

inline fs::path FolderDir() {
  const char* dir = std::getenv("PALVO_GUICORE_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path();
}

// A data folder of this process, with log options that keep the core's log in it.
inline const fs::path& DataFolder() {
  static const fs::path folder = [] {
    const fs::path path = fs::temp_directory_path() / ("palvo-guicore-" + std::to_string(::getpid()));
    fs::create_directories(path);
    std::ofstream options(path / "log_options.xml");
    options << "<log_options><level>3</level><folder>" << path.string() << "</folder></log_options>";
    return path;
  }();
  return folder;
}

// Sets a recorder copy's ids and its file in the data folder (before the
// facade starts); answers the reader of that file.
inline testrec::RecorderLog SetRecorder(const std::string& copy, const std::string& ids) {
  const fs::path file = DataFolder() / (copy + ".rec");
  ::setenv(("PALVO_RECORDER_" + copy + "_IDS").c_str(), ids.c_str(), 1);
  ::setenv(("PALVO_RECORDER_" + copy + "_FILE").c_str(), file.c_str(), 1);
  return testrec::RecorderLog(file);
}

// The reader of a recorder copy whose ids are set at the first call: call it
// once before the facade starts (in a suite's SetUpTestSuite), then anywhere.
inline testrec::RecorderLog& RecorderOnce(const std::string& copy, const std::string& ids) {
  static std::map<std::string, testrec::RecorderLog> logs;
  auto it = logs.find(copy);
  if (it == logs.end()) it = logs.emplace(copy, SetRecorder(copy, ids)).first;
  return it->second;
}

// The core's send export (the folder's copy, loaded by the facade).
inline decltype(&SendCoreMessage) CoreSend() {
  void* core = dlopen((FolderDir() / "libHubrix.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  return core != nullptr ? reinterpret_cast<decltype(&SendCoreMessage)>(dlsym(core, "SendCoreMessage")) : nullptr;
}

// Ends the folder's core after the last test (add it once with
// AddGlobalTestEnvironment when the program starts the facade): its pools
// then no longer call into modules whose statics exit is destroying.
class CoreShutdown : public ::testing::Environment {
 public:
  void TearDown() override {
    void* core = dlopen((FolderDir() / "libHubrix.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto uninit = core != nullptr ? reinterpret_cast<decltype(&UninitHubrix)>(dlsym(core, "UninitHubrix")) : nullptr;
    if (uninit != nullptr) uninit();
    if (core != nullptr) dlclose(core);
  }
};

// The recorder ids text of every request of the catalogue (the facade's
// posted requests), for a copy that records them all.
inline std::string RequestIds() {
  struct Row {
    const char* name;
    const char* kinds;
  };
  static const Row rows[] = {
#define FACADEX_POST(exportName, id, n, ...) {#exportName, #__VA_ARGS__},
#define FACADEX_SEND(...)
#define FACADEX_SEND_EACH(...)
#define FACADEX_SEND_BUFFER(...)
#include "hubrix/Requests.def"
#undef FACADEX_POST
#undef FACADEX_SEND
#undef FACADEX_SEND_EACH
#undef FACADEX_SEND_BUFFER
  };
  std::string ids;
  for (const Row& row : rows) {
    const std::string name = row.name;
    std::string letters;
    for (const char* k = row.kinds; *k != '\0'; ++k) {
      switch (*k) {
        case 'S':
          letters += 's';
          break;
        case 'I':
        case 'B':
          letters += 'i';
          break;
        case 'L':
          letters += 'l';
          break;
        case 'Y':
          letters += 'b';
          break;
        case 'N':
          letters += 'n';
          break;
        default:
          break;  // separators
      }
    }
    ids += name + "=" + letters + ";";
  }
  return ids;
}

// Posts (or sends, on this thread) an event as a module does.
inline void Inject(int eventId, const std::string& params, bool send = false) {
  ParamXml inject;
  inject.AddInt(eventId).AddString(params).AddBool(send);
  auto send_ = CoreSend();
  ASSERT_NE(send_, nullptr) << "the facade has not loaded the folder's core";
  send_(hubrix::msg::test::kInjectEvent, inject.ToString().c_str());
}

}  // namespace guicore

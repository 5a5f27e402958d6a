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
//   TEST_F(MyTest, ...) { Inject(hubrix::msg::kOnImLogout, params); WaitFor(...); }

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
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
// It is made new and empty: a folder named after the process id alone was
// found again by a later process with the same id, whose recorders then read
// the old process's lines (its markers among them) as their own.
inline const fs::path& DataFolder() {
  static const fs::path folder = [] {
    std::string pattern =
        (fs::temp_directory_path() / ("palvo-guicore-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make the GUI-core data folder " << pattern;
      std::abort();
    }
    const fs::path path = pattern;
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

// The lines a recorder got while action ran: those between two marker
// requests that sendMarker(text) makes before and after the action, and that
// the recorder logs with their text as item markerItem of markerId (a
// recorder on the modules' pool keeps the order of the posts). The first
// marker keeps out requests posted earlier but recorded only now; each is
// looked for after the lines the recorder held before it was sent, by a
// text that no other process writes.
inline std::vector<testrec::Line> LinesDuring(const testrec::LineReader& recorder,
                                              const std::function<void()>& action, int markerId,
                                              std::size_t markerItem,
                                              const std::function<void(const std::string&)>& sendMarker) {
  static int markers = 0;
  // Markers of this process only, whatever else the file holds.
  static const std::string process =
      std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
  // The index just past the marker, which the recorder logged at or after from;
  // the lines between from and it in made.
  const auto waitMarker = [&](std::size_t from, std::vector<testrec::Line>* made) -> std::size_t {
    const std::string marker = "marker-" + process + "-" + std::to_string(++markers);
    sendMarker(marker);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
      const std::vector<testrec::Line> lines = recorder.Lines();
      for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].id == markerId && lines[i].Str(markerItem) == marker) {
          if (made != nullptr)
            made->assign(lines.begin() + static_cast<std::ptrdiff_t>(from),
                         lines.begin() + static_cast<std::ptrdiff_t>(i));
          return i + 1;
        }
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "the marker request " << marker << " never reached the recorder";
        if (made != nullptr && from < lines.size())
          made->assign(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
        return lines.size();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  const std::size_t start = waitMarker(recorder.Lines().size(), nullptr);
  action();
  std::vector<testrec::Line> made;
  waitMarker(start, &made);
  return made;
}

// The core's send export (the folder's copy, loaded by the facade).
inline decltype(&SendCoreMessage) CoreSend() {
  void* core = dlopen((FolderDir() / "libHubrix.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  return core != nullptr ? reinterpret_cast<decltype(&SendCoreMessage)>(dlsym(core, "SendCoreMessage"))
                         : nullptr;
}

// Ends the folder's core after the last test (add it once with
// AddGlobalTestEnvironment when the program starts the facade): its pools
// then no longer call into modules whose statics exit is destroying.
class CoreShutdown : public ::testing::Environment {
 public:
  void TearDown() override {
    void* core = dlopen((FolderDir() / "libHubrix.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto uninit =
        core != nullptr ? reinterpret_cast<decltype(&UninitHubrix)>(dlsym(core, "UninitHubrix")) : nullptr;
    if (uninit != nullptr) uninit();
    if (core != nullptr) dlclose(core);
    // Nothing writes into the data folder once the core has ended; after a
    // failure it stays, with the core's log.
    if (!::testing::UnitTest::GetInstance()->Passed()) return;
    std::error_code ignored;
    fs::remove_all(DataFolder(), ignored);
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

#pragma once

// A real core with real modules for end-to-end tests: the named modules are
// copied from $PALVO_BIN_DIR into a fresh temporary folder with a
// quarvplatform.cfg of the test's own, and a recorder subscribes to the
// events the test waits for.
//
// Each case builds its own bus from fresh copies of the modules, so the
// module singletons of one case never meet another's; CTest runs every case
// in its own process anyway.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HubrixImpl.h"
#include "ProtoUtil.h"
#include "hubrix/BusHandler.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "util/ParamXml.h"

namespace testbus {

namespace fs = std::filesystem;

struct Event {
  int id = 0;
  int value = 0;         // int items
  std::string bytes;     // bytes items, the envelope of 102, or a text
  int envelopeType = 0;  // 102
};

class Recorder {
 public:
  void Add(Event event) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_events.push_back(std::move(event));
    }
    m_changed.notify_all();
  }
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
  }
  std::vector<Event> Of(int id) {
    std::vector<Event> out;
    for (Event& e : Events())
      if (e.id == id) out.push_back(std::move(e));
    return out;
  }
  // Waits until pred(events) holds; false after the limit.
  bool WaitFor(const std::function<bool(const std::vector<Event>&)>& pred,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return pred(m_events); });
  }
  // Waits for the n-th event of the id (counting from 1); a minute, for a
  // sanitizer build on a busy machine.
  bool WaitCount(int id, std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return WaitFor([&](const std::vector<Event>& events) { return Count(events, id) >= n; }, limit);
  }
  static std::size_t Count(const std::vector<Event>& events, int id) {
    std::size_t n = 0;
    for (const Event& e : events) n += e.id == id;
    return n;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Event> m_events;
};

// One subscription: the id it records under.
struct Sink {
  Recorder* recorder;
  int id;
  int OnInt(std::int32_t value) {
    recorder->Add(Event{id, value, {}, 0});
    return 0;
  }
  int OnNone() {
    recorder->Add(Event{id, 0, {}, 0});
    return 0;
  }
  int OnBytes(hubrix::Bytes bytes) {
    recorder->Add(Event{
        id, 0, std::string(reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.size)),
        0});
    return 0;
  }
  int OnEnvelope(const QuarvMessage* envelope) {
    recorder->Add(Event{id, 0, envelope->SerializePartialAsString(), envelope->etype()});
    return 0;
  }
  int OnUseProxy(std::int32_t type, const char*, std::int32_t, const char*, const char*, const char*) {
    recorder->Add(Event{id, type, {}, 0});
    return 0;
  }
  int OnKey(const char* key) {
    recorder->Add(Event{id, 0, key ? key : "", 0});
    return 0;
  }
  // A text and an int (the video device list, 20501).
  int OnTextInt(const char* text, std::int32_t value) {
    recorder->Add(Event{id, value, text ? text : "", 0});
    return 0;
  }
  int OnIntText(std::int32_t value, const char* text) {
    recorder->Add(Event{id, value, text ? text : "", 0});
    return 0;
  }
  // A heartbeat start (184): the media type, and "<period>/<misses>".
  int OnHeartBeatStart(std::int32_t type, std::int32_t period, std::int32_t misses, void*) {
    recorder->Add(Event{id, type, std::to_string(period) + "/" + std::to_string(misses), 0});
    return 0;
  }
};

// The server's answer to a successful login of userId, as 102 carries it.
inline QuarvMessage SuccessfulLogin(std::int64_t userId) {
  QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  login.set_eresult(QUARV_SUCCESS);
  login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  login.mutable_mloginmsg()->set_sdbid("db1");
  login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(userId);
  return login;
}

// Posts an envelope as 102, as the signalling module delivers what it received.
inline void PostReceivedEnvelope(CoreInterface& bus, const QuarvMessage& envelope) {
  const std::string bytes = envelope.SerializeAsString();
  ParamXml list;
  list.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
  bus.Post(hubrix::msg::kRecvQuarvMessage, list.ToString(), false, 0);
}

// The server's media configuration, as 102 carries it: per media type one
// TCP address on the loopback, with the given port.
inline QuarvMessage LoopbackMediaConfig(const std::map<int, int>& portsByType) {
  QuarvMessage config = palvo::proto::MakeEnvelope(EMESSAGETYPE_GETMEDIACONFIG, BT_IM);
  config.set_eresult(QUARV_SUCCESS);
  for (const auto& [type, port] : portsByType) {
    MMediaConfigMessage* entry = config.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
    entry->set_emediatype(static_cast<EMEDIATYPE>(type));
    MIpAddrMessage* address = entry->add_mipaddrmsglist();
    address->set_sip("127.0.0.1");
    address->set_nport(port);
    address->set_eiptype(EIPTYPE_TCP);
  }
  return config;
}

class LoadedBus {
 public:
  // cfgBody: what goes inside <quarvplatform> besides the controllers list.
  LoadedBus(const std::vector<std::string>& modules, const std::string& cfgBody) {
    std::string pattern = (fs::temp_directory_path() / "palvo-bus-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    m_root = pattern;
    const fs::path bin = m_root / "bin";
    const fs::path data = m_root / "data";
    fs::create_directories(bin);
    fs::create_directories(data);
    setenv("XDG_DATA_HOME", m_root.c_str(), 1);
    // The build's bin folder: PALVO_BIN_DIR under CTest, else the program's
    // own (benchmarks run by hand sit there).
    const char* binDir = std::getenv("PALVO_BIN_DIR");
    const fs::path from = binDir ? fs::path(binDir) : fs::read_symlink("/proc/self/exe").parent_path();
    std::ofstream cfg(bin / "quarvplatform.cfg");
    cfg << "<quarvplatform>\n  <controllers>\n";
    fs::copy_file(from / "Setrix.so", bin / "Setrix.so");
    // The module copies find their shared libraries beside them ($ORIGIN),
    // including those the test program itself does not link.
    for (const auto& lib : fs::directory_iterator(from)) {
      const std::string file = lib.path().filename().string();
      if (file.rfind("lib", 0) == 0 && lib.path().extension() == ".so")
        fs::create_symlink(lib.path(), bin / file);
    }
    // The libraries and the printer driver a module loads by path from its own folder.
    for (const char* file : {"Pagetta.so", "Slidex.so", "Pixoran.so", "TolvexDriver"}) {
      if (fs::exists(from / file)) fs::create_symlink(from / file, bin / file);
    }
    for (const std::string& entry : modules) {
      // "Alias=Source" loads a copy of Source.so under the name Alias.
      const auto eq = entry.find('=');
      const std::string name = entry.substr(0, eq);
      const std::string source = eq == std::string::npos ? entry : entry.substr(eq + 1);
      fs::copy_file(from / (source + ".so"), bin / (name + ".so"));
      cfg << "    <controller modulename=\"" << name << "\"/>\n";
    }
    cfg << "  </controllers>\n  <log>\n    <level>5</level>\n  </log>\n" << cfgBody << "</quarvplatform>\n";
    cfg.close();
    // Every line, traffic included, so that tests can look for secrets.
    std::ofstream(bin / "log_options.xml")
        << "<log_options><level>5</level><file>palvo.log</file></log_options>\n";
    m_bus.SetModuleDir(bin.string());
    m_bus.SetBaseDir(data.c_str());
  }
  ~LoadedBus() {
    Stop();
    std::error_code ignored;
    if (!m_root.empty()) fs::remove_all(m_root, ignored);
  }

  // Stops the core: its modules go and its pools end, so that no handler
  // runs any more; what registered beside them may then let its contexts go.
  void Stop() {
    if (m_started) m_bus.Uninit();
    m_started = false;
  }

  // Subscribes the recorder, then starts the core with its modules. Kinds:
  // 'i' int, 'n' none, 'b' bytes, 'e' envelope, 'p' proxy settings (107),
  // 'h' heartbeat start (184), 's' a text and an int, 'r' an int and a text,
  // anything else a key.
  bool Start(const std::vector<std::pair<int, char>>& subscriptions) {
    for (const auto& [id, kind] : subscriptions) {
      auto sink = std::make_unique<Sink>(Sink{&m_recorder, id});
      hubrix::Handler handler;
      switch (kind) {
        case 'i':
          handler = hubrix::MakeHandler<&Sink::OnInt>();
          break;
        case 'n':
          handler = hubrix::MakeHandler<&Sink::OnNone>();
          break;
        case 'b':
          handler = hubrix::MakeHandler<&Sink::OnBytes>();
          break;
        case 'e':
          handler = hubrix::MakeHandler<&Sink::OnEnvelope>();
          break;
        case 'p':
          handler = hubrix::MakeHandler<&Sink::OnUseProxy>();
          break;
        case 'h':
          handler = hubrix::MakeHandler<&Sink::OnHeartBeatStart>();
          break;
        case 's':
          handler = hubrix::MakeHandler<&Sink::OnTextInt>();
          break;
        case 'r':
          handler = hubrix::MakeHandler<&Sink::OnIntText>();
          break;
        default:
          handler = hubrix::MakeHandler<&Sink::OnKey>();
          break;
      }
      // Pool 1: never behind the modules' own work on pool 0.
      m_bus.Register(id, handler, sink.get(), "test sink", 1);
      m_sinks.push_back(std::move(sink));
    }
    m_started = m_bus.Init();
    return m_started;
  }

  hubrix::HubrixImpl& Bus() { return m_bus; }
  // The folder of the module copies and the cfg (a recorder's default file).
  fs::path BinDir() const { return m_root / "bin"; }
  Recorder& Events() { return m_recorder; }

 private:
  fs::path m_root;
  Recorder m_recorder;
  std::vector<std::unique_ptr<Sink>> m_sinks;
  hubrix::HubrixImpl m_bus;  // after the sinks: goes first
  bool m_started = false;
};

}  // namespace testbus

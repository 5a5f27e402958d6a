// Fuzz target for the conference module's receive paths (modules/Moterra):
// server envelopes (102), blocks of the conference channel (115, and the
// channel's own readers of the blocks it wrote and received), database
// answers (190) and conference notices (119), on a real in-process bus, to
// a logged-in CMoterra with its built strategies (audio, chat, files,
// permissions, whiteboards, votes, SIP/H.323 calls, screen sharing, server
// recordings) and recording strategies in the other slots. Its media connections would go through an
// HTTP proxy on a closed loopback port and fail at once: no input can make
// the target reach out.
//
// The input format is ConfEnvelopeSeeds.h's. The seed corpus holds whole
// sessions (create, enter, the channel's route applies and notices, member
// notices, kicks, lists), so the later steps are reached, not only the first
// checks; make_conf_envelope_seeds writes it.
//
// Besides "no crash, no leak, no hang", it checks that every envelope (101),
// channel message (118) and database message (189) the module sends parses,
// and that the board folders, whose names come from the channel, stay
// inside a conference's DocShare folder and the recordings' snapshots inside
// the own user's vod folder: nothing else is made in the work folder and
// nothing outside those folders is removed.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "ConfEnvelopeSeeds.h"
#include "ConfStrategyFactory.h"
#include "ConfUserDomainCache.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "HubrixImpl.h"
#include "Moterra.h"
#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "RecordingStrategy.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace {

using palvo::fuzz::Check;
using namespace confseeds;

// Every media connection goes through this closed port and fails at once.
constexpr int kClosedPort = 1;

// What the module sends out, each read back as its message.
class Outbox {
 public:
  explicit Outbox(hubrix::HubrixImpl& bus) : m_bus(bus) {
    using hubrix::MakeHandler;
    bus.Register(hubrix::msg::kSendQuarvMessage, MakeHandler<&Outbox::Envelope>(), this, "Outbox::Envelope",
                 0);
    bus.Register(hubrix::msg::kSendDBMediaMsg, MakeHandler<&Outbox::Database>(), this, "Outbox::Database", 0);
    bus.Register(hubrix::msg::kSendGroupMediaMsg, MakeHandler<&Outbox::Channel>(), this, "Outbox::Channel",
                 0);
  }
  ~Outbox() {
    using hubrix::MakeHandler;
    m_bus.Unregister(hubrix::msg::kSendQuarvMessage, MakeHandler<&Outbox::Envelope>(), this);
    m_bus.Unregister(hubrix::msg::kSendDBMediaMsg, MakeHandler<&Outbox::Database>(), this);
    m_bus.Unregister(hubrix::msg::kSendGroupMediaMsg, MakeHandler<&Outbox::Channel>(), this);
  }

  int Envelope(hubrix::Bytes data) {
    QuarvMessage message;
    Check(static_cast<bool>(palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), message)),
          "an envelope to the server does not parse");
    return 0;
  }
  int Database(hubrix::Bytes data) {
    MDBMediaMessage message;
    Check(static_cast<bool>(palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), message)),
          "a database message does not parse");
    return 0;
  }
  int Channel(std::int64_t, hubrix::Bytes data) {
    MConfTransMessage message;
    Check(static_cast<bool>(palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), message)),
          "a channel message does not parse");
    return 0;
  }

 private:
  hubrix::HubrixImpl& m_bus;
};

namespace fs = std::filesystem;

const std::set<moterra::ConfStrategyKind> kBuilt = {
    moterra::ConfStrategyKind::kAudio,        moterra::ConfStrategyKind::kVideo,
    moterra::ConfStrategyKind::kVideoMixer,   moterra::ConfStrategyKind::kChat,
    moterra::ConfStrategyKind::kFile,         moterra::ConfStrategyKind::kPermission,
    moterra::ConfStrategyKind::kVote,         moterra::ConfStrategyKind::kWBoard,
    moterra::ConfStrategyKind::kSip,          moterra::ConfStrategyKind::kScreenCap,
    moterra::ConfStrategyKind::kServerRecord,
};

// The work folder of every input, with a file outside any board folder that
// must survive it.
const char kKeep[] = "Users/keep";
class WorkFolderOwner {
 public:
  WorkFolderOwner() {
    std::string pattern = (fs::temp_directory_path() / "palvo-fuzz-conf-XXXXXX").string();
    Check(::mkdtemp(pattern.data()) != nullptr, "no work folder");
    m_path = pattern;
    fs::create_directories(fs::path(m_path) / "Users");
    std::ofstream(fs::path(m_path) / kKeep) << "keep";
  }
  ~WorkFolderOwner() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};
const std::string& WorkFolder() {
  static const WorkFolderOwner folder;
  return folder.Path();
}

// Whether the entry lies in a board folder or a snapshot folder, or on the
// way to one: Users/<user>/<conference>/DocShare/... or Users/<user>/vod/...
bool OnBoardPath(const fs::path& relative) {
  int depth = 0;
  for (const fs::path& part : relative) {
    ++depth;
    if (depth == 1 && part != "Users") return false;
    if (depth == 3 && part == "vod") return true;
    if (depth == 4) return part == "DocShare";
  }
  return true;
}

void CheckWorkFolder() {
  const fs::path root = WorkFolder();
  Check(fs::exists(root / kKeep), "a file outside the board folders was removed");
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path relative = fs::relative(it->path(), root);
    if (relative == kKeep) continue;
    Check(OnBoardPath(relative), "something outside a conference's DocShare folder was made");
  }
  fs::remove_all(root / "Users", ec);
  fs::create_directories(root / "Users", ec);
  std::ofstream(root / kKeep) << "keep";
}

// One logged-in client, new for every input.
class Client {
 public:
  Client() : m_outbox(m_bus) {
    Check(m_bus.CreateThreadPool(hubrix::pool::kCore, 1) && m_bus.CreateThreadPool(hubrix::pool::kGui, 1),
          "no bus pools");
    // The module-wide cache outlives the module: every input starts empty.
    ConfUserDomainCache::Module().ClearConfUserDomain();
    // The built strategies read what reaches them; the rest record.
    m_module.SetStrategyFactory([this](moterra::ConfStrategyKind kind) -> std::unique_ptr<IConfStrategy> {
      if (kBuilt.count(kind) != 0) return moterra::MakeConfStrategy(kind);
      return std::make_unique<moterra::test::RecordingStrategy>(kind, m_journal);
    });
    m_bus.SetBaseDir(WorkFolder().c_str());
    Check(m_module.Initialize(&m_bus), "the conference module does not start");
    ParamXml proxy;
    proxy.AddInt(1).AddString("127.0.0.1").AddInt(kClosedPort).AddString("").AddString("").AddString("");
    m_bus.Post(hubrix::msg::kUseProxy, proxy.ToString(), false, hubrix::pool::kCore);
    Deliver({kEnvelope, LoginAnswer()});
  }
  ~Client() {
    m_module.Uninitialize();
    m_bus.Uninit();
    CheckWorkFolder();
  }

  void Deliver(const Record& record) {
    ParamXml list;
    const int size = static_cast<int>(record.bytes.size());
    switch (record.kind) {
      case kEnvelope:
        list.AddQuarvMessage(record.bytes.data(), size);
        m_bus.Post(hubrix::msg::kRecvQuarvMessage, list.ToString(), false, 0);
        break;
      case kChannel:
        list.AddBytes(record.bytes.data(), size);
        m_bus.Post(hubrix::msg::kRecvConfMediaMsg, list.ToString(), false, 0);
        break;
      case kDatabase:
        // The DB relay sends its answers on its own thread.
        list.AddBytes(record.bytes.data(), size);
        m_bus.Invoke(hubrix::msg::kRecvDBMediaMsg, list.ToString());
        break;
      case kNotice:
        list.AddBytes(record.bytes.data(), size);
        m_bus.Post(hubrix::msg::kNotifyConf, list.ToString(), false, 0);
        break;
      case kWritten:
        // On a network thread in the product; the hook touches no pool-0 state.
        m_module.vOnWriteDataOK(nullptr, record.bytes.data(), size);
        break;
      case kReceived:
        m_module.vOnRecvNetData(nullptr, record.bytes.data(), size);
        break;
      case kDevices:
        list.AddString(record.bytes).AddInt(0);
        m_bus.Post(hubrix::msg::kOnVideoEnumDevices, list.ToString(), false, 0);
        break;
    }
    testbus::Drain(m_bus, hubrix::pool::kCore);
    testbus::Drain(m_bus, hubrix::pool::kGui);
  }

 private:
  // Declared first, gone last: everything below is registered on it.
  hubrix::HubrixImpl m_bus;
  Outbox m_outbox;
  moterra::test::StrategyJournal m_journal;
  CMoterra m_module;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  Client client;
  for (const Record& record : SplitRecords(data, size)) client.Deliver(record);
  return 0;
}

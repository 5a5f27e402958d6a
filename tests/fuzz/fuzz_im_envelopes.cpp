// Fuzz target for the IM module's receive path (modules/Parlix): server
// envelopes posted on a real in-process bus (102, as the signalling module
// posts them) to a logged-in ImUser with its strategies, the contact list,
// two peers online, small fakes of the media modules and a GUI that answers
// every invitation at once.
//
// An input is one byte of the GUI's answers (kAccept* bits; an invitation
// whose bit is clear is refused), then envelopes, each a 2-byte big-endian
// length and a serialised QuarvMessage. The seed corpus holds the envelopes
// of whole sessions (invitations, opens and closes of each medium), so the
// strategies' later steps are reached, not only their first checks; it is
// written by make_im_envelope_seeds.
//
// Besides "no crash, no leak, no hang", it checks consent: a medium the GUI
// refused never reaches the step that starts it (the microphone, the camera
// or screen, the file reception, the screen capture), whatever the server
// sends; and every envelope the module sends to the server parses.

#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "BusTap.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "HubrixImpl.h"
#include "ImEnvelopeSeeds.h"
#include "ImUser.h"
#include "MediaTestBus.h"
#include "PoolDrain.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

namespace fs = std::filesystem;
using palvo::fuzz::Check;
using namespace imseeds;

// Every media connection goes to this closed loopback port, as through a
// proxy, and fails at once: no envelope can make the target reach out.
constexpr int kClosedPort = 1;

// What the strategies send to the media modules and the server, and the
// answers that those modules give. The connect records (video, file and audio channels) are
// freed by the fakes, registered after the tap.
constexpr char kTapped[] =
    "SendQuarvMessage=q;CreateVideoChannel=sp;StartSendVideoData=s;GetScreenCapDevName=b!screen-9;"
    "CreateScreenCapture=ii;CreateFileChannel=sp;AcceptFile=sss;CreateAudioChannel=sp;LocalSpeaker=i";

// The GUI: answers each invitation as the input's first byte says.
class Gui {
 public:
  Gui(hubrix::HubrixImpl& bus, std::uint8_t answers) : m_bus(bus), m_answers(answers) {
    using hubrix::MakeHandler;
    const int pool = hubrix::pool::kGui;
    bus.Register(hubrix::msg::kOnAudioChatInvite, MakeHandler<&Gui::OnAudio>(), this, "Gui::OnAudio", pool);
    bus.Register(hubrix::msg::kOnVideoChatInvite, MakeHandler<&Gui::OnVideo>(), this, "Gui::OnVideo", pool);
    bus.Register(hubrix::msg::kOnFileTransImFileInvite, MakeHandler<&Gui::OnFile>(), this, "Gui::OnFile",
                 pool);
    bus.Register(hubrix::msg::kOnAppShareChatInvite, MakeHandler<&Gui::OnAppShare>(), this, "Gui::OnAppShare",
                 pool);
  }
  ~Gui() {
    using hubrix::MakeHandler;
    m_bus.Unregister(hubrix::msg::kOnAudioChatInvite, MakeHandler<&Gui::OnAudio>(), this);
    m_bus.Unregister(hubrix::msg::kOnVideoChatInvite, MakeHandler<&Gui::OnVideo>(), this);
    m_bus.Unregister(hubrix::msg::kOnFileTransImFileInvite, MakeHandler<&Gui::OnFile>(), this);
    m_bus.Unregister(hubrix::msg::kOnAppShareChatInvite, MakeHandler<&Gui::OnAppShare>(), this);
  }

  int OnAudio(const char* session, std::int64_t peer) {
    ParamXml list;
    list.AddString(session).AddLongLong(peer);
    Answer(Accepts(kAcceptAudio) ? hubrix::msg::kAudioAcceptChat : hubrix::msg::kAudioRefuseChat, list);
    return 0;
  }
  int OnVideo(const char* session, std::int64_t peer, const char* device) {
    ParamXml list;
    list.AddString(session).AddLongLong(peer).AddString(device);
    Answer(Accepts(kAcceptVideo) ? hubrix::msg::kVideoAcceptChat : hubrix::msg::kVideoRefuseChat, list);
    return 0;
  }
  int OnFile(std::int64_t, const char* fileId, const char* name, std::int64_t, const char*, std::int32_t) {
    ParamXml list;
    list.AddString(fileId);
    if (Accepts(kAcceptFile))
      list.AddString((fs::temp_directory_path() / "fuzz-im-received" / name).string());
    Answer(Accepts(kAcceptFile) ? hubrix::msg::kFileTransAcceptImFile : hubrix::msg::kFileTransRefuseImFile,
           list);
    return 0;
  }
  int OnAppShare(const char* session, std::int64_t, std::int64_t) {
    ParamXml list;
    list.AddString(session);
    if (Accepts(kAcceptAppShare)) list.AddInt(0);
    Answer(Accepts(kAcceptAppShare) ? hubrix::msg::kAppShareAcceptChat : hubrix::msg::kAppShareRefuseChat,
           list);
    return 0;
  }

  bool Accepts(std::uint8_t medium) const { return (m_answers & medium) != 0; }
  int Answered() const { return m_answered; }

 private:
  void Answer(int id, const ParamXml& list) {
    m_bus.Post(id, list.ToString(), false, 0);
    ++m_answered;
  }

  hubrix::HubrixImpl& m_bus;
  const std::uint8_t m_answers;
  std::atomic<int> m_answered{0};
};

// One logged-in client, new for every input.
class Client {
 public:
  explicit Client(std::uint8_t answers) : m_gui(m_bus, answers) {
    using hubrix::MakeHandler;
    Check(m_bus.CreateThreadPool(hubrix::pool::kCore, 1) && m_bus.CreateThreadPool(hubrix::pool::kGui, 1),
          "no bus pools");
    m_bus.Register(hubrix::msg::kGetDefaultVideoDevices, MakeHandler<&mediatest::Fakes::DefaultDevice>(),
                   &m_fakes, "fake", 0);
    m_bus.Register(hubrix::msg::kGetP2PMediaID, MakeHandler<&mediatest::Fakes::P2PMediaID>(), &m_fakes,
                   "fake", 0);
    for (int id :
         {hubrix::msg::kVideoGetAddress, hubrix::msg::kFileGetAddress, hubrix::msg::kAudioGetAddress})
      m_bus.Register(id, MakeHandler<&mediatest::Fakes::Address>(), &m_fakes, "fake", 0);
    m_bus.Register(hubrix::msg::kGetProperty, MakeHandler<&mediatest::Fakes::Config>(), &m_fakes, "fake", 0);
    m_tap = std::make_unique<testrec::BusTap>(m_bus, kTapped);
    for (int id : {hubrix::msg::kCreateVideoChannel, hubrix::msg::kCreateFileChannel,
                   hubrix::msg::kCreateAudioChannel})
      m_bus.Register(id, MakeHandler<&mediatest::Fakes::TakeConnectInfo>(), &m_fakes, "fake", 0);

    Check(m_user.Initialize(&m_bus), "the IM module does not start");
    ParamXml proxy;
    proxy.AddInt(1).AddString("127.0.0.1").AddInt(kClosedPort).AddString("").AddString("").AddString("");
    m_bus.Post(hubrix::msg::kUseProxy, proxy.ToString(), false, hubrix::pool::kCore);
    testbus::Drain(m_bus, hubrix::pool::kCore);
    for (const std::string& envelope : {LoginAnswer(), MediaConfig()}) Deliver(envelope);
    for (std::int64_t peer : kPeers) {
      m_user.GetContacters().OnStatusChannelApplied(peer);
      m_user.GetContacters().UpdateContacterStatus(peer, 1, "3", 1, "");
    }
    Settle();
    m_tap->Clear();
  }
  ~Client() {
    m_user.Uninitialize();
    m_bus.Uninit();
  }

  void Deliver(const std::string& bytes) {
    ParamXml list;
    list.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
    m_bus.Post(hubrix::msg::kRecvQuarvMessage, list.ToString(), false, 0);
    Settle();
  }

  // After the pools have run everything, including what the GUI's answers
  // started.
  void Settle() {
    int answered = 0;
    do {
      answered = m_gui.Answered();
      testbus::Drain(m_bus, hubrix::pool::kCore);
      testbus::Drain(m_bus, hubrix::pool::kGui);
    } while (m_gui.Answered() != answered);
  }

  void CheckConsent() const {
    for (const testrec::Line& line : m_tap->Lines()) {
      Check(!line.Has("(damaged)"), "an envelope to the server does not parse");
      const int id = line.id;
      if (id == hubrix::msg::kCreateAudioChannel || id == hubrix::msg::kLocalSpeaker)
        Check(m_gui.Accepts(kAcceptAudio), "the microphone started for a refused call");
      if (id == hubrix::msg::kAcceptFile) Check(m_gui.Accepts(kAcceptFile), "a refused file is received");
      if (id == hubrix::msg::kCreateScreenCapture)
        Check(m_gui.Accepts(kAcceptAppShare), "the screen is captured for a refused share");
      // A peer may watch this client's screen without the GUI inside an accepted share.
      if (id == hubrix::msg::kStartSendVideoData)
        Check(m_gui.Accepts(kAcceptVideo) || m_gui.Accepts(kAcceptAppShare),
              "the camera started for a refused chat");
    }
  }

 private:
  // Declared first, gone last: everything below is registered on it.
  hubrix::HubrixImpl m_bus;
  mediatest::Fakes m_fakes;
  std::unique_ptr<testrec::BusTap> m_tap;
  Gui m_gui;
  ImUser m_user;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  if (size == 0) return 0;
  Client client(data[0]);
  for (const std::string& envelope : SplitEnvelopes(data + 1, size - 1)) client.Deliver(envelope);
  client.CheckConsent();
  return 0;
}

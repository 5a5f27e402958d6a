// One headless client with the shipped configuration against the stand-in:
// the configuration loads the video module, which lists the client's
// test-pattern camera and follows a camera plugged in and unplugged
// (palvo-driver's camera-plug and camera-unplug), and previews the camera in
// a test view of the driver (view, VideoOpenDevice, surface,
// VideoCloseDevice). Then two clients in a video call, each seeing the
// other's camera: through the stand-in's video relay, listed as TCP and as
// UDX, without peer-to-peer addresses; and peer to peer on loopback, with
// the addresses Duplet finds against a real STUN server. Through the relay
// the picture comes back after the relay drops every connection. And
// through the relay, Bob steers Alice's pan/tilt/zoom camera, whose serial
// line is a pseudo-terminal of the test, once Alice allows remote control.
// And Bob sees Alice's screen (an Xvfb server of the test's own) once she
// accepts his application-sharing invitation.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "DriverProcess.h"
#include "DupletTestSupport.h"
#include "ImClientsFixture.h"
#include "XSession.h"
#include "lumora/LumoraTestHooks.h"

namespace imvideotest {

using e2e::Fields;

constexpr char kList[] = "cb Video.OnVideoEnumDevices 20501 ";

class ImVideo : public e2e::ImClients {
 protected:
  // The first device list after line index from whose custom data is
  // customData; its XML.
  static std::string ListAfter(e2e::DriverProcess& driver, int from, int customData) {
    int index = -1;
    const auto line = driver.WaitLine([&](const std::string& l) {
      ++index;
      if (index <= from || l.rfind(kList, 0) != 0) return false;
      const auto fields = Fields(l);
      return fields.size() == 5 && fields[4] == std::to_string(customData);
    });
    return line ? Fields(*line)[3] : std::string();
  }
};

TEST_F(ImVideo, ShippedConfigurationListsTheCamerasAndFollowsHotPlug) {
  setenv("PALVO_SYNTHETIC_CAMERAS", "Alice camera", 1);
  auto alice = Ready("alice", e2e::kAlice);
  unsetenv("PALVO_SYNTHETIC_CAMERAS");
  const std::string own = std::to_string(e2e::kAlice) + ":";

  alice->Command("ImGetHasModule 3");
  ASSERT_TRUE(alice->WaitPrefix("ret ImGetHasModule 1")) << alice->Transcript();
  alice->Command("VideoEnumDevices 5");
  const std::string first = ListAfter(*alice, -1, 5);
  EXPECT_NE(first.find("desc='Alice camera'"), std::string::npos) << alice->Transcript();
  EXPECT_NE(first.find("id='" + own + "Alice camera'"), std::string::npos) << first;

  // The list may come before the command's answer: from the line before it on.
  int before = static_cast<int>(alice->Lines().size()) - 1;
  alice->Command("camera-plug Second");
  ASSERT_TRUE(alice->WaitPrefix("ret camera-plug 1")) << alice->Transcript();
  const std::string plugged = ListAfter(*alice, before, 0);
  EXPECT_NE(plugged.find("desc='Second'"), std::string::npos) << alice->Transcript();

  before = static_cast<int>(alice->Lines().size()) - 1;
  alice->Command("camera-unplug Second");
  ASSERT_TRUE(alice->WaitPrefix("ret camera-unplug 1")) << alice->Transcript();
  const std::string unplugged = ListAfter(*alice, before, 0);
  EXPECT_EQ(unplugged.find("Second"), std::string::npos) << alice->Transcript();
  EXPECT_NE(unplugged.find("desc='Alice camera'"), std::string::npos) << unplugged;
  EXPECT_TRUE(alice->Quit());
}

// What a surface line says: the picture's size, and its stamp's counter
// and tag (-1 without a stamp); gone for "surface <id> none".
struct Shown {
  bool gone = false;
  int width = 0;
  int height = 0;
  long long frames = 0;
  long long counter = -1;
  long long tag = -1;
};

// Asks the driver what a surface shows, until it shows what pred accepts
// (the camera runs on the real clock in the driver's process).
class SurfaceReader {
 public:
  explicit SurfaceReader(e2e::DriverProcess& driver) : m_driver(driver) {}
  // What the surface shows once pred accepts it; nothing after the wait.
  std::optional<Shown> Until(const std::string& surface, const std::function<bool(const Shown&)>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + e2e::DriverProcess::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      m_driver.Command("surface " + surface);
      const auto line = m_driver.WaitNth("surface ", m_asked++);
      if (!line) return std::nullopt;
      const auto fields = Fields(*line);
      Shown shown;
      shown.gone = fields.size() == 3 && fields[2] == "none";
      if (!shown.gone && fields.size() == 7) {
        shown.width = std::stoi(fields[2]);
        shown.height = std::stoi(fields[3]);
        shown.frames = std::stoll(fields[4]);
        if (fields[5] != "-") {
          shown.counter = std::stoll(fields[5]);
          shown.tag = std::stoll(fields[6]);
        }
      }
      if (pred(shown)) return shown;
      // A picture comes every 67 ms: ask again a little later.
      m_driver.Command("sleep 20");
    }
    return std::nullopt;
  }

 private:
  e2e::DriverProcess& m_driver;
  int m_asked = 0;
};

TEST_F(ImVideo, PreviewsTheOwnCameraInAViewUntilItCloses) {
  setenv("PALVO_SYNTHETIC_CAMERAS", "Alice camera", 1);
  auto alice = Ready("alice", e2e::kAlice);
  unsetenv("PALVO_SYNTHETIC_CAMERAS");
  const std::string device = "\"" + std::to_string(e2e::kAlice) + ":Alice camera\"";
  const std::string open = "VideoOpenDevice 1 0 0 " + std::to_string(e2e::kAlice) + " " + device + " 7";
  const std::string close = "VideoCloseDevice 1 0 0 " + std::to_string(e2e::kAlice) + " " + device + " 7";
  const long long tag = lumora::testhooks::StampTag("Alice camera");
  SurfaceReader reader(*alice);

  alice->Command("view 7");
  ASSERT_TRUE(alice->WaitPrefix("ret view 1")) << alice->Transcript();
  alice->Command(open);
  const auto set = alice->WaitNth("cb Video.OnVideoWindowSet 20508 ", 0);
  ASSERT_TRUE(set) << alice->Transcript();
  const auto fields = Fields(*set);
  ASSERT_EQ(fields.size(), 6u) << *set;
  EXPECT_EQ(fields[4], "0x0000000000000007");
  const std::string surface = fields[5];
  ASSERT_TRUE(alice->WaitPrefix("cb Video.OnVideoSizeReport 20525 0x0000000000000007 320 240"))
      << alice->Transcript();

  // The camera's stamp counts up in the view's surface, at the camera's size.
  const auto first = reader.Until(surface, [](const Shown& s) { return s.counter >= 0; });
  ASSERT_TRUE(first) << alice->Transcript();
  // Three seconds of pictures: far more than a new capture has shortly
  // after its start.
  const auto later = reader.Until(surface, [&](const Shown& s) { return s.counter >= first->counter + 45; });
  ASSERT_TRUE(later) << alice->Transcript();
  EXPECT_EQ(later->tag, tag);
  EXPECT_EQ(later->width, 320);
  EXPECT_EQ(later->height, 240);

  // Closed: the surface goes, and so does the capture, which a new preview
  // starts afresh.
  alice->Command(close);
  ASSERT_TRUE(reader.Until(surface, [](const Shown& s) { return s.gone; })) << alice->Transcript();
  alice->Command(open);
  const auto reopened = alice->WaitNth("cb Video.OnVideoWindowSet 20508 ", 1);
  ASSERT_TRUE(reopened) << alice->Transcript();
  const auto again = reader.Until(Fields(*reopened)[5], [](const Shown& s) { return s.counter >= 0; });
  ASSERT_TRUE(again) << alice->Transcript();
  EXPECT_LT(again->counter, later->counter) << "the camera started again";
  alice->Command(close);
  EXPECT_TRUE(alice->Quit());
}

namespace fs = std::filesystem;
using standin::json::Array;
using standin::json::Object;

const std::string kAliceId = std::to_string(e2e::kAlice);
const std::string kBobId = std::to_string(e2e::kBob);
const std::string kAliceCamera = kAliceId + ":Alice camera";
const std::string kBobCamera = kBobId + ":Bob camera";
constexpr int kVideoMediaType = 1;
constexpr int kStunMediaType = 12;
constexpr int kUdx = 3;

struct Route {
  const char* name;
  int ioType;  // of the relay's address (1 TCP, 3 UDX)
  bool peerToPeer;
};
void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }

// The relay's open connections that carry the media id, as sender (state
// 1) or receiver (2).
int Relayed(standin::StandinProcess& server, const std::string& mediaId, int state) {
  int count = 0;
  for (const standin::ConnectionInfo& c : server.Connections("video")) {
    if (!c.open || c.state != state) continue;
    const auto ids = server.MediaIds(c.id);
    count += std::count(ids.begin(), ids.end(), mediaId) > 0;
  }
  return count;
}
// Path-2 frames (control messages) the relay got from the open receivers
// of the media id, for its sender.
int ControlFramesToSender(standin::StandinProcess& server, const std::string& mediaId) {
  int count = 0;
  for (const standin::ConnectionInfo& c : server.Connections("video")) {
    if (!c.open || c.state != 2) continue;
    const auto ids = server.MediaIds(c.id);
    if (std::count(ids.begin(), ids.end(), mediaId) == 0) continue;
    for (const auto& frame : server.Received(c.id)) count += frame.kind == 2;
  }
  return count;
}

class ImVideoCall : public e2e::ImClients, public ::testing::WithParamInterface<Route> {
 protected:
  ImVideoCall() : e2e::ImClients(e2e::ImRolesWith({"video"})) {}
  void SetUp() override {
    e2e::ImClients::SetUp();
    const std::pair<const char*, int> types[] = {{"db", 7},         {"imstatus", 8}, {"webmgr", 20},
                                                 {"media", 6},      {"file", 3},     {"audio", 2},
                                                 {"confstatus", 11}};
    Array config;
    for (const auto& [role, type] : types)
      config.push_back(Object{{"type", type}, {"port", server.Port(role)}});
    config.push_back(
        Object{{"type", kVideoMediaType}, {"port", server.Port("video")}, {"io_type", GetParam().ioType}});
    if (GetParam().peerToPeer) {
      stun = std::make_unique<duplet::test::Coturn>();
      ASSERT_TRUE(stun->Ready());
      config.push_back(Object{{"type", kStunMediaType}, {"port", stun->Port()}});
    }
    ASSERT_TRUE(
        server.Command({{"cmd", "set"}, {"role", "signalling"}, {"media_config", std::move(config)}})["ok"]
            .Bool());
  }

  // A client with its own test-pattern camera as its default device.
  std::unique_ptr<e2e::DriverProcess> WithCamera(const std::string& account, std::int64_t id,
                                                 const std::string& camera) {
    setenv("PALVO_SYNTHETIC_CAMERAS", camera.c_str(), 1);
    auto driver = Ready(account, id);
    unsetenv("PALVO_SYNTHETIC_CAMERAS");
    driver->Command("VideoSetDefaultDevice \"" + std::to_string(id) + ":" + camera + "\"");
    return driver;
  }
  // Opens the peer's device in a new view; the view's render surface.
  static std::string OpenView(e2e::DriverProcess& driver, std::int64_t peer, const std::string& device,
                              int view, int windowsBefore) {
    driver.Command("view " + std::to_string(view));
    driver.Command("VideoOpenDevice 1 0 0 " + std::to_string(peer) + " \"" + device + "\" " +
                   std::to_string(view));
    const auto set = driver.WaitNth("cb Video.OnVideoWindowSet 20508 ", windowsBefore);
    if (!set) return {};
    const auto fields = Fields(*set);
    return fields.size() == 6 ? fields[5] : std::string();
  }

  std::unique_ptr<duplet::test::Coturn> stun;
};

TEST_P(ImVideoCall, EachSeesTheOthersCamera) {
  auto alice = WithCamera("alice", e2e::kAlice, "Alice camera");
  auto bob = WithCamera("bob", e2e::kBob, "Bob camera");
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 1 "))
      << alice->Transcript();
  ASSERT_TRUE(bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 ")) << bob->Transcript();

  alice->Command("VideoInviteChat v-1 " + kBobId + " \"" + kBobCamera + "\"");
  ASSERT_TRUE(bob->WaitPrefix("cb Video.OnVideoChatInvite 20503 \"v-1\" " + kAliceId)) << bob->Transcript();
  bob->Command("VideoAcceptChat v-1 " + kAliceId + " \"" + kAliceCamera + "\"");
  ASSERT_TRUE(alice->WaitPrefix("cb Video.OnVideoChating 20506 \"v-1\" " + kBobId)) << alice->Transcript();
  ASSERT_TRUE(bob->WaitPrefix("cb Video.OnVideoChating 20506 \"v-1\" " + kAliceId)) << bob->Transcript();

  // Each opens the other's camera and sees its stamp count up.
  const std::string atAlice = OpenView(*alice, e2e::kBob, kBobCamera, 7, 0);
  const std::string atBob = OpenView(*bob, e2e::kAlice, kAliceCamera, 7, 0);
  ASSERT_FALSE(atAlice.empty()) << alice->Transcript();
  ASSERT_FALSE(atBob.empty()) << bob->Transcript();
  const long long aliceTag = lumora::testhooks::StampTag("Alice camera");
  const long long bobTag = lumora::testhooks::StampTag("Bob camera");
  SurfaceReader aliceReader(*alice);
  SurfaceReader bobReader(*bob);
  const auto bobSees = bobReader.Until(atBob, [&](const Shown& s) { return s.tag == aliceTag; });
  ASSERT_TRUE(bobSees) << bob->Transcript();
  ASSERT_TRUE(bobReader.Until(atBob, [&](const Shown& s) {
    return s.tag == aliceTag && s.counter > bobSees->counter;
  })) << bob->Transcript();
  const auto aliceSees = aliceReader.Until(atAlice, [&](const Shown& s) { return s.tag == bobTag; });
  ASSERT_TRUE(aliceSees) << alice->Transcript();
  ASSERT_TRUE(aliceReader.Until(atAlice, [&](const Shown& s) {
    return s.tag == bobTag && s.counter > aliceSees->counter;
  })) << alice->Transcript();

  // Two more views at Bob: Alice's camera is still encoded once.
  const std::string second = OpenView(*bob, e2e::kAlice, kAliceCamera, 8, 1);
  const std::string third = OpenView(*bob, e2e::kAlice, kAliceCamera, 9, 2);
  for (const std::string& surface : {second, third})
    ASSERT_TRUE(bobReader.Until(surface, [&](const Shown& s) { return s.tag == aliceTag; }))
        << bob->Transcript();
  const std::string aliceStream = kAliceCamera + "#" + kBobId;
  const std::string bobStream = kBobCamera + "#" + kAliceId;
  if (!GetParam().peerToPeer) {
    // One stream of Alice's camera towards Bob, however many views he has.
    EXPECT_EQ(Relayed(server, aliceStream, 1), 1);
    EXPECT_EQ(Relayed(server, aliceStream, 2), 1);

    // The relay drops every connection: the saved views come back, Alice
    // is asked for a key frame, and Bob's client sends no new 133.
    const int lines = static_cast<int>(bob->Lines().size());
    const auto before = bobReader.Until(atBob, [&](const Shown& s) { return s.tag == aliceTag; });
    ASSERT_TRUE(before);
    ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "video"}})["ok"].Bool());
    for (const std::string& surface : {atBob, second, third})
      ASSERT_TRUE(bobReader.Until(surface, [&](const Shown& s) {
        return s.tag == aliceTag && s.counter > before->counter + 15;
      })) << bob->Transcript();
    ASSERT_TRUE(aliceReader.Until(atAlice, [&](const Shown& s) { return s.tag == bobTag; }))
        << alice->Transcript();
    EXPECT_GE(ControlFramesToSender(server, aliceStream), 1) << "a key-frame request after the drop";
    EXPECT_EQ(bob->Find("cb Video.OnVideoWindowSet 20508 ", lines), -1) << bob->Transcript();
  } else {
    // Peer to peer on loopback: the two streams share one pair of listening
    // ports, on which one link stands; a stream whose dial loses takes the
    // relay, as it should, but not both.
    EXPECT_LT(Relayed(server, aliceStream, 1) + Relayed(server, bobStream, 1), 2)
        << "every stream fell back to the relay";
  }

  alice->Command("VideoCloseChat v-1 " + kBobId + " \"" + kBobCamera + "\"");
  ASSERT_TRUE(bob->WaitPrefix("cb Video.OnVideoChatClosed 20507 \"v-1\" " + kAliceId)) << bob->Transcript();
  EXPECT_TRUE(bob->Quit()) << bob->Transcript();
  EXPECT_TRUE(alice->Quit()) << alice->Transcript();
}

INSTANTIATE_TEST_SUITE_P(Routes, ImVideoCall,
                         ::testing::Values(Route{"relay_tcp", 1, false}, Route{"relay_udx", kUdx, false},
                                           Route{"peer", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Alice's camera on a serial line that is a pseudo-terminal of the test:
// her configuration names the line's folder as the ports' pattern.
class ImVideoPtz : public ImVideoCall {
 protected:
  void SetUp() override {
    ImVideoCall::SetUp();
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string pattern = (std::filesystem::temp_directory_path() / "palvo-ptz-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    std::filesystem::create_symlink(ptsname(master), folder / "tty0");
    std::filesystem::create_directories(folder / "alice");
    // The working copy with the pattern, beside the shipped copy it came
    // from, so that the configuration module keeps it.
    std::ifstream in(standin::BinDir() + "/quarvplatform.cfg");
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string working = shipped;
    const std::size_t at = working.find("<VideoSettings>");
    ASSERT_NE(at, std::string::npos);
    working.insert(at + std::strlen("<VideoSettings>"),
                   "<CamCtrl portpattern='" + (folder / "tty%d").string() + "'/>");
    std::ofstream(folder / "alice" / "quarvplatform.cfg") << working;
    std::ofstream(folder / "alice" / "quarvplatform.cfg.bak") << shipped;
  }
  void TearDown() override {
    if (master >= 0) close(master);
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  // The next count bytes on the line; fewer when none come for long.
  std::vector<unsigned char> Read(std::size_t count) const {
    std::vector<unsigned char> bytes;
    while (bytes.size() < count) {
      pollfd in{master, POLLIN, 0};
      if (poll(&in, 1, static_cast<int>(e2e::DriverProcess::kPatience.count())) <= 0) break;
      unsigned char buffer[64];
      const ssize_t got = read(master, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (got <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
  }

  int master = -1;
  std::filesystem::path folder;
};

TEST_P(ImVideoPtz, BobSteersAlicesCameraOnceSheAllowsIt) {
  setenv("PALVO_SYNTHETIC_CAMERAS", "Alice camera", 1);
  auto alice = std::make_unique<e2e::DriverProcess>("alice", folder / "alice");
  unsetenv("PALVO_SYNTHETIC_CAMERAS");
  ASSERT_TRUE(alice->Started()) << alice->Transcript();
  alice->Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(server.Port("signalling")));
  alice->Command("ImLogin alice alice-pw 1 1 ui-alice false");
  ASSERT_TRUE(alice->WaitPrefix("cb Group.OnGroupReportAllEnd 20006")) << alice->Transcript();
  alice->Command("VideoSetDefaultDevice \"" + kAliceCamera + "\"");
  auto bob = WithCamera("bob", e2e::kBob, "Bob camera");
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 1 "))
      << alice->Transcript();
  ASSERT_TRUE(bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 ")) << bob->Transcript();

  // A Sony D70 on Alice's COM1.
  alice->Command("VideoCamCtrlSetType \"" + kAliceCamera + "\" 2 1");
  ASSERT_TRUE(alice->WaitPrefix("cb Video.OnVideoCamCtrlSetTypeResult 20521 1 0")) << alice->Transcript();

  alice->Command("VideoInviteChat v-1 " + kBobId + " \"" + kBobCamera + "\"");
  ASSERT_TRUE(bob->WaitPrefix("cb Video.OnVideoChatInvite 20503 \"v-1\" " + kAliceId)) << bob->Transcript();
  bob->Command("VideoAcceptChat v-1 " + kAliceId + " \"" + kAliceCamera + "\"");
  ASSERT_TRUE(bob->WaitPrefix("cb Video.OnVideoChating 20506 \"v-1\" " + kAliceId)) << bob->Transcript();
  const std::string atBob = OpenView(*bob, e2e::kAlice, kAliceCamera, 7, 0);
  ASSERT_FALSE(atBob.empty()) << bob->Transcript();
  SurfaceReader bobReader(*bob);
  const long long aliceTag = lumora::testhooks::StampTag("Alice camera");
  ASSERT_TRUE(bobReader.Until(atBob, [&](const Shown& s) { return s.tag == aliceTag; })) << bob->Transcript();

  // Not allowed yet: "UpFast" is dropped. The control data after it on the
  // same connection tell that Alice has had it.
  bob->Command("VideoCamCtrlSendCommand \"" + kAliceCamera + "\" 6 0");
  bob->Command("AppShareSendControlData \"" + kAliceCamera + "\" \"<mark/>\"");
  ASSERT_TRUE(alice->WaitPrefix("cb AppShare.OnAppShareRecvControlData 20526 ")) << alice->Transcript();
  alice->Command("VideoCamCtrlSetRemotePtz \"" + kAliceCamera + "\" 1");
  ASSERT_TRUE(alice->WaitPrefix("cb Video.OnVideoCamCtrlPresetsReport 20519 ")) << alice->Transcript();
  // Allowed: "LeftFast" is the first thing on the line.
  bob->Command("VideoCamCtrlSendCommand \"" + kAliceCamera + "\" 8 0");
  EXPECT_EQ(Read(9), (std::vector<unsigned char>{0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x01, 0x03, 0xFF}));

  EXPECT_TRUE(bob->Quit()) << bob->Transcript();
  EXPECT_TRUE(alice->Quit()) << alice->Transcript();
}

INSTANTIATE_TEST_SUITE_P(Relay, ImVideoPtz, ::testing::Values(Route{"relay_tcp", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Alice's client on an X screen of its own; Bob asks to see it.
class ImScreenShare : public ImVideoCall {};

TEST_P(ImScreenShare, BobSeesAlicesScreenOnceSheAccepts) {
  palvotest::XSession x(320, 240);
  ASSERT_TRUE(x.Ready()) << x.Error();
  ASSERT_EQ(x.Run({"xsetroot", "-solid", "#20a040"}), 0);
  std::string oldDisplay;
  if (const char* old = std::getenv("DISPLAY")) oldDisplay = old;
  setenv("DISPLAY", x.Display().c_str(), 1);
  auto alice = Ready("alice", e2e::kAlice);
  if (oldDisplay.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", oldDisplay.c_str(), 1);
  auto bob = Ready("bob", e2e::kBob);
  ASSERT_TRUE(bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 ")) << bob->Transcript();

  bob->Command("AppShareInviteChat s-1 " + kAliceId + " " + kAliceId + " 5");
  ASSERT_TRUE(alice->WaitPrefix("cb AppShare.OnAppShareChatInvite 20901 \"s-1\" ")) << alice->Transcript();
  alice->Command("AppShareAcceptChat s-1 0");
  const std::string screen = kAliceId + ":screencapture";
  ASSERT_TRUE(bob->WaitPrefix("cb AppShare.OnAppShareCreated 21028 0 0 " + kAliceId + " \"" + screen + "\""))
      << bob->Transcript();
  const std::string atBob = OpenView(*bob, e2e::kAlice, screen, 7, 0);
  ASSERT_FALSE(atBob.empty()) << bob->Transcript();
  SurfaceReader reader(*bob);
  // Pictures keep coming (3 a second at the sharing's first level).
  const auto first = reader.Until(atBob, [](const Shown& s) { return !s.gone && s.frames > 0; });
  ASSERT_TRUE(first) << bob->Transcript() << alice->Transcript();
  ASSERT_TRUE(reader.Until(atBob, [&](const Shown& s) { return s.frames > first->frames; }))
      << bob->Transcript();

  bob->Command("AppShareCloseChat s-1");
  ASSERT_TRUE(alice->WaitPrefix("cb AppShare.OnAppShareChatClosed 20904 \"s-1\"")) << alice->Transcript();
  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
}

INSTANTIATE_TEST_SUITE_P(Relay, ImScreenShare, ::testing::Values(Route{"relay_tcp", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace imvideotest

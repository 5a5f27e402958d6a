// Video in a conference between three palvo-driver clients on the stand-in,
// each with a test-pattern camera of its own (PALVO_SYNTHETIC_CAMERAS): the
// real video module sends a member's camera through the stand-in's video
// relay once the signalling role has opened it for a viewer, and stops it
// when the last viewer closes; the chair's mixer is fed from the relay by
// the stand-in's mixer role and viewed by another member; an unplugged
// camera leaves the mixer for every member, and a disabled one is served to
// nobody.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "ImClientsFixture.h"
#include "Nginx.h"
#include "NginxRtmp.h"
#include "XSession.h"
#include "lumora/LumoraTestHooks.h"

namespace confvideo {

using e2e::DriverProcess;
using e2e::Fields;

const std::string kAliceId = std::to_string(e2e::kAlice);
const std::string kBobId = std::to_string(e2e::kBob);
const std::string kCarolId = std::to_string(e2e::kCarol);
const std::string kAliceCamera = kAliceId + ":Alice camera";
const std::string kBobCamera = kBobId + ":Bob camera";
constexpr char kConference[] = "800";
constexpr char kMixer[] = "mix-1";

// The stamp counter a surface shows, -1 without a stamp or picture; the tag.
struct Stamp {
  long long counter = -1;
  long long tag = -1;
};

class ConfVideo : public e2e::ImClients {
 protected:
  ConfVideo() : e2e::ImClients(e2e::ImRolesWith({"chat", "video", "mixer"})) {}

  // A client with its own test-pattern camera, in the conference, its
  // device list known to its conference module.
  std::unique_ptr<DriverProcess> InConference(const std::string& account, std::int64_t id,
                                              const std::string& camera) {
    setenv("PALVO_SYNTHETIC_CAMERAS", camera.c_str(), 1);
    auto driver = Ready(account, id);
    unsetenv("PALVO_SYNTHETIC_CAMERAS");
    driver->Command(std::string("ConfEnter ") + kConference);
    EXPECT_TRUE(driver->WaitPrefix("cb Conf.OnConfEnter 20101 ")) << driver->Transcript();
    EXPECT_TRUE(driver->WaitPrefix("cb Conf.OnConfServerConnected 20118")) << driver->Transcript();
    EXPECT_TRUE(driver->WaitPrefix("cb Video.OnVideoEnumDevices 20501 ")) << driver->Transcript();
    return driver;
  }
  // Opens a device (video type 1) or a mixed video (4) of the conference in
  // a new view; the view's render surface, empty when none came.
  static std::string Open(DriverProcess& driver, int videoType, const std::string& owner,
                          const std::string& device, int view) {
    return e2e::OpenConfVideo(driver, kConference, videoType, owner, device, view);
  }
  static void Close(DriverProcess& driver, int videoType, const std::string& owner, const std::string& device,
                    int view) {
    driver.Command("VideoCloseDevice 4 " + std::string(kConference) + " " + std::to_string(videoType) + " " +
                   owner + " \"" + device + "\" " + std::to_string(view));
  }
  // What the surface shows once pred accepts it; nothing after the wait.
  static std::optional<Stamp> Until(DriverProcess& driver, const std::string& surface,
                                    const std::function<bool(const Stamp&)>& pred) {
    Stamp stamp;
    const auto shown = e2e::SurfaceUntil(driver, surface, [&](const std::vector<std::string>& fields) {
      stamp = Stamp{};
      if (fields.size() == 7 && fields[5] != "-") {
        stamp.counter = std::stoll(fields[5]);
        stamp.tag = std::stoll(fields[6]);
      }
      return pred(stamp);
    });
    return shown ? std::optional<Stamp>(stamp) : std::nullopt;
  }
  // The surface shows the camera's stamp counting up.
  bool Advancing(DriverProcess& driver, const std::string& surface, const std::string& camera) {
    const long long tag = lumora::testhooks::StampTag(camera);
    const auto first = Until(driver, surface, [&](const Stamp& s) { return s.tag == tag; });
    if (!first) return false;
    return Until(driver, surface,
                 [&](const Stamp& s) { return s.tag == tag && s.counter > first->counter + 5; })
        .has_value();
  }
  // The relay's open connections of the media id, as sender (state 1) or
  // receiver (2).
  int Relayed(const std::string& mediaId, int state) {
    int count = 0;
    for (const standin::ConnectionInfo& c : server.Connections("video")) {
      if (!c.open || c.state != state) continue;
      const auto ids = server.MediaIds(c.id);
      count += std::count(ids.begin(), ids.end(), mediaId) > 0;
    }
    return count;
  }
  bool WaitRelayed(const std::string& mediaId, int senders, int receivers) {
    return server.WaitConnections("video", [&](const auto&) {
      return Relayed(mediaId, 1) == senders && Relayed(mediaId, 2) == receivers;
    });
  }
};

TEST_F(ConfVideo, MembersViewACameraThatRunsWhileAnybodyViewsIt) {
  auto alice = InConference("alice", e2e::kAlice, "Alice camera");
  auto bob = InConference("bob", e2e::kBob, "Bob camera");
  auto carol = InConference("carol", e2e::kCarol, "Carol camera");

  const std::string atBob = Open(*bob, 1, kAliceId, kAliceCamera, 7);
  ASSERT_FALSE(atBob.empty()) << bob->Transcript();
  ASSERT_TRUE(Advancing(*bob, atBob, "Alice camera")) << bob->Transcript();
  const std::string atCarol = Open(*carol, 1, kAliceId, kAliceCamera, 7);
  ASSERT_FALSE(atCarol.empty()) << carol->Transcript();
  ASSERT_TRUE(Advancing(*carol, atCarol, "Alice camera")) << carol->Transcript();
  // One stream of the camera for both viewers.
  EXPECT_TRUE(WaitRelayed(kAliceCamera, 1, 2));

  // Bob closes: Alice keeps sending to Carol.
  Close(*bob, 1, kAliceId, kAliceCamera, 7);
  ASSERT_TRUE(WaitRelayed(kAliceCamera, 1, 1));
  EXPECT_TRUE(Advancing(*carol, atCarol, "Alice camera")) << carol->Transcript();
  // Carol closes too: Alice's camera stops being sent.
  Close(*carol, 1, kAliceId, kAliceCamera, 7);
  EXPECT_TRUE(WaitRelayed(kAliceCamera, 0, 0));
  const auto records = server.Command({{"cmd", "conf_records"}});
  int opens = 0;
  for (const auto& record : records["records"].Items()) opens += record["kind"].Str() == "video_open";
  EXPECT_EQ(opens, 2);
  for (DriverProcess* d : {alice.get(), bob.get(), carol.get()}) EXPECT_TRUE(d->Quit());
}

TEST_F(ConfVideo, TheChairsMixerShowsItsFirstCameraAndLosesAnUnpluggedOne) {
  auto alice = InConference("alice", e2e::kAlice, "Alice camera");
  auto bob = InConference("bob", e2e::kBob, "Bob camera");
  auto carol = InConference("carol", e2e::kCarol, "Carol camera");

  alice->Command(std::string("VideoMixerCreate \"") + kMixer + "\" 4 320 240 15");
  ASSERT_TRUE(
      alice->WaitPrefix(std::string("cb VideoMixer.OnVideoMixerCreated 21601 \"") + kMixer + "\" 4 320 240"))
      << alice->Transcript();
  for (DriverProcess* d : {bob.get(), carol.get()})
    ASSERT_TRUE(
        d->WaitPrefix(std::string("cb VideoMixer.OnVideoMixerCreated 21601 \"") + kMixer + "\" 4 320 240"))
        << d->Transcript();
  alice->Command(std::string("VideoMixerAddDevice \"") + kMixer + "\" " + kAliceId + " \"" + kAliceCamera +
                 "\" 1");
  alice->Command(std::string("VideoMixerAddDevice \"") + kMixer + "\" " + kBobId + " \"" + kBobCamera +
                 "\" 2");
  for (DriverProcess* d : {alice.get(), bob.get(), carol.get()})
    ASSERT_TRUE(d->WaitPrefix(std::string("cb VideoMixer.OnVideoMixerDeviceAdded 21603 \"") + kMixer + "\" " +
                              kBobId))
        << d->Transcript();
  // Each camera is sent once, to the mixer's own receiving channel.
  ASSERT_TRUE(WaitRelayed(kAliceCamera, 1, 1));
  ASSERT_TRUE(WaitRelayed(kBobCamera, 1, 1));

  const std::string atCarol = Open(*carol, 4, "0", kMixer, 9);
  ASSERT_FALSE(atCarol.empty()) << carol->Transcript();
  ASSERT_TRUE(Advancing(*carol, atCarol, "Alice camera")) << carol->Transcript();

  // Alice's camera goes: it leaves the mixer for everybody and is sent no
  // more.
  alice->Command("camera-unplug \"Alice camera\"");
  ASSERT_TRUE(alice->WaitPrefix("ret camera-unplug 1")) << alice->Transcript();
  const std::string removed =
      std::string("cb VideoMixer.OnVideoMixerDeviceRemoved 21604 \"") + kMixer + "\" " + kAliceId;
  for (DriverProcess* d : {bob.get(), carol.get()}) EXPECT_TRUE(d->WaitPrefix(removed)) << d->Transcript();
  EXPECT_TRUE(WaitRelayed(kAliceCamera, 0, 1));
  Close(*carol, 4, "0", kMixer, 9);
  for (DriverProcess* d : {alice.get(), bob.get(), carol.get()}) EXPECT_TRUE(d->Quit());
}

TEST_F(ConfVideo, ADisabledCameraIsServedToNobody) {
  auto alice = InConference("alice", e2e::kAlice, "Alice camera");
  auto carol = InConference("carol", e2e::kCarol, "Carol camera");
  // The list that names the new camera and the disabled one: its handler
  // in the conference module was queued before the driver heard of it.
  alice->Command("camera-plug Second");
  alice->Command("VideoEnableDevice \"" + kAliceCamera + "\" 0");
  ASSERT_TRUE(alice->WaitLine([](const std::string& l) {
    return l.rfind("cb Video.OnVideoEnumDevices 20501 ", 0) == 0 &&
           l.find("id='" + kAliceCamera + "' inuse='0'") != std::string::npos &&
           l.find("id='" + kAliceId + ":Second' inuse='1'") != std::string::npos;
  })) << alice->Transcript();

  // Carol asks for the disabled camera, then for the other one: Alice's
  // client takes the server's opens in that order.
  const std::string disabled = Open(*carol, 1, kAliceId, kAliceCamera, 7);
  const std::string second = Open(*carol, 1, kAliceId, kAliceId + ":Second", 8);
  ASSERT_FALSE(second.empty()) << carol->Transcript();
  ASSERT_TRUE(Advancing(*carol, second, "Second")) << carol->Transcript();
  EXPECT_EQ(Relayed(kAliceCamera, 1), 0);
  EXPECT_EQ(Relayed(kAliceCamera, 2), 1);
  for (DriverProcess* d : {alice.get(), carol.get()}) EXPECT_TRUE(d->Quit());
}

}  // namespace confvideo

namespace confvideo {

// Server recordings between palvo-driver clients: the chair records the
// conference (her screen under Xvfb with the mixed sound) as an RTMP push to
// real nginx-rtmp on 1935, since the record entry's RTMP base carries no
// port; the stand-in's database keeps the VOD and the other member hears of
// it; his snapshot download meets nginx's 404 until the picture is there.
// CTest holds the lock "rtmp1935" for this suite (tests/TestLocks.txt).
class ConfRecording : public ConfVideo {
 protected:
  static constexpr int kRtmpPort = 1935;

  void SetUp() override {
    ConfVideo::SetUp();
    ASSERT_TRUE(standin::NginxRtmp::Available()) << "nginx with the rtmp module is not installed";
    ASSERT_TRUE(x.Ready()) << x.Error();
    setenv("DISPLAY", x.Display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(http.Ready()) << http.ErrorLog();
  }
  void TearDown() override {
    unsetenv("DISPLAY");
    unsetenv("SDL_AUDIODRIVER");
  }
  // nginx-rtmp on 1935; another test program of the machine may hold the
  // port for a while (outside CTest's lock), so a taken port is waited for.
  std::string StartRtmp() {
    const auto deadline = std::chrono::steady_clock::now() + DriverProcess::kPatience;
    std::string why;
    while (std::chrono::steady_clock::now() < deadline) {
      why = rtmp.Start();
      if (why.rfind("port ", 0) != 0) return why;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return why;
  }
  // The record entry with its URL bases, for the clients that log in after.
  void AddRecordEntry() {
    const std::string web = "http://127.0.0.1:" + std::to_string(http.Port());
    const standin::json::Object entry{
        {"type", 18},
        {"port", kRtmpPort},
        {"rtmp_url", "rtmp://127.0.0.1:" + std::to_string(kRtmpPort) + "/live/"},
        {"vod_url", web + "/vod/play.html?file="},
        {"live_url", web + "/live/"}};
    ASSERT_TRUE(server
                    .Command({{"cmd", "set"},
                              {"role", "signalling"},
                              {"media_config_add", standin::json::Array{entry}}})["ok"]
                    .Bool());
  }
  // The stand-in's VOD records as "<oper> <vod id> <user id>".
  std::vector<std::string> Vods() {
    std::vector<std::string> out;
    const auto answer = server.Command({{"cmd", "conf_records"}});
    for (const auto& record : answer["records"].Items())
      if (record["kind"].Str() == "vod")
        out.push_back(record["oper"].Str() + " " + record["vod_id"].Str() + " " +
                      std::to_string(record["user_id"].Int()));
    return out;
  }
  // The VOD records once the stand-in holds any: the database's record and
  // the channel's notice to the others travel on different connections.
  std::vector<std::string> StoredVods() {
    std::vector<std::string> vods;
    server.WaitConnections("db", [&](const auto&) { return !(vods = Vods()).empty(); });
    return vods;
  }
  // The codec names of a media file's streams, as ffprobe reads them.
  static std::set<std::string> Codecs(const std::string& file) {
    std::set<std::string> codecs;
    const std::string command =
        "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file + "' 2>/dev/null";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char line[128];
      while (std::fgets(line, sizeof line, pipe)) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == ',')) name.pop_back();
        if (!name.empty()) codecs.insert(name);
      }
      ::pclose(pipe);
    }
    return codecs;
  }
  // How many requests for the path nginx has answered with the status.
  int Answered(const std::string& path, int status) {
    std::ifstream log(http.Dir() + "/access.log");
    int n = 0;
    for (std::string line; std::getline(log, line);)
      n += line.find(path + " HTTP/") != std::string::npos &&
           line.find("\" " + std::to_string(status) + " ") != std::string::npos;
    return n;
  }

  palvotest::XSession x{320, 240};
  audioterm::test::TempDir web;
  standin::NginxProcess http{{web.File(""), "", ""}};
  standin::NginxRtmp rtmp{kRtmpPort};
};

TEST_F(ConfRecording, TheChairRecordsAndTheVodReachesTheOthersWithItsSnapshot) {
  ASSERT_EQ(StartRtmp(), "");
  // Carol entered before any record entry was known: her start tells her
  // GUI at once and pushes nothing.
  auto carol = InConference("carol", e2e::kCarol, "Carol camera");
  AddRecordEntry();
  auto alice = InConference("alice", e2e::kAlice, "Alice camera");
  auto bob = InConference("bob", e2e::kBob, "Bob camera");
  carol->Command("RecordStartServerRecord c1 \"Carol's\"");
  EXPECT_TRUE(carol->WaitPrefix("cb Record.OnRecordError 20517 1")) << carol->Transcript();

  // A stray stop stores nothing.
  alice->Command("RecordStopServerRecord");
  alice->Command("RecordStartServerRecord r1 Weekly");
  ASSERT_TRUE(alice->WaitLine([](const std::string& l) {
    return l.rfind("cb Record.OnRecordStatusChanged 20518 1", 0) == 0;
  })) << alice->Transcript();
  // A few seconds of the push reach the server's file.
  const std::string recorded = rtmp.RecordedFile("r1");
  const auto deadline = std::chrono::steady_clock::now() + DriverProcess::kPatience;
  std::error_code error;
  while (std::chrono::steady_clock::now() < deadline &&
         (std::filesystem::file_size(recorded, error) < 8 * 1024 || error))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_GE(std::filesystem::file_size(recorded, error), 8u * 1024) << rtmp.ErrorLog();
  alice->Command("RecordStopServerRecord");

  const auto added =
      bob->WaitLine([](const std::string& l) { return l.find(" 21501 ") != std::string::npos; });
  ASSERT_TRUE(added) << bob->Transcript();
  EXPECT_NE(added->find("vod"), std::string::npos) << *added;
  EXPECT_NE(added->find("r1"), std::string::npos) << *added;
  EXPECT_EQ(StoredVods(), std::vector<std::string>{"add r1 " + kAliceId});
  rtmp.Stop();
  EXPECT_EQ(Codecs(recorded), (std::set<std::string>{"h264", "aac"})) << recorded;

  // Bob's snapshot: 404 first, the picture on a retry once it is there.
  const std::string path = "/vod/r1/r1.jpg";
  bob->Command("RecordGetVodSnapshot 800 r1 \"" + http.Url(path) + "\"");
  const auto missed = std::chrono::steady_clock::now() + DriverProcess::kPatience;
  while (std::chrono::steady_clock::now() < missed && Answered(path, 404) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_GT(Answered(path, 404), 0) << http.ErrorLog() << bob->Transcript();
  // Put in place whole: a retry never reads half a picture.
  const std::string picture = "\xFF\xD8\xFF\xE0 snapshot";
  std::filesystem::create_directories(web.File("vod/r1"));
  std::ofstream(web.File("vod/r1/.r1.jpg"), std::ios::binary) << picture;
  std::filesystem::rename(web.File("vod/r1/.r1.jpg"), web.File("vod/r1/r1.jpg"));
  const auto report =
      bob->WaitLine([](const std::string& l) { return l.find(" 21503 \"r1\" ") != std::string::npos; });
  ASSERT_TRUE(report) << bob->Transcript();
  const std::string saved = Fields(*report).back();
  EXPECT_NE(saved.find("/vod/800/r1.jpg"), std::string::npos) << saved;
  std::ifstream in(saved, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), picture);
  for (DriverProcess* d : {alice.get(), bob.get(), carol.get()}) EXPECT_TRUE(d->Quit());
}

}  // namespace confvideo

namespace confvideo {

// A presenter's screen under Xvfb reaches the other members as a video of
// the conference: they hear of the share, view it (its surface takes
// pictures) and hear when it ends.
class ConfScreenShare : public ConfVideo {
 protected:
  void SetUp() override {
    ConfVideo::SetUp();
    ASSERT_TRUE(x.Ready()) << x.Error();
    setenv("DISPLAY", x.Display().c_str(), 1);
  }
  void TearDown() override { unsetenv("DISPLAY"); }
  // The surface's published pictures, -1 when it shows none.
  static long long Frames(DriverProcess& driver, const std::string& surface, int& asked) {
    driver.Command("surface " + surface);
    const auto line = driver.WaitNth("surface ", asked++);
    if (!line) return -1;
    const auto fields = Fields(*line);
    return fields.size() == 7 ? std::stoll(fields[4]) : -1;
  }

  palvotest::XSession x{320, 240};
};

TEST_F(ConfScreenShare, MembersWatchThePresentersScreenUntilTheShareEnds) {
  auto alice = InConference("alice", e2e::kAlice, "Alice camera");
  auto bob = InConference("bob", e2e::kBob, "Bob camera");
  auto carol = InConference("carol", e2e::kCarol, "Carol camera");
  // A window of another program on the shared screen, so that there is a
  // picture to see.
  ASSERT_GT(x.StartColourWindow(0, 0, 200, 150, 0xff0000), 0) << x.Error();

  alice->Command(std::string("AppShareCreate 4 ") + kConference + " 0 0");
  const std::string created =
      "cb AppShare.OnAppShareCreated 21028 4 " + std::string(kConference) + " " + kAliceId;
  const auto own = alice->WaitPrefix(created);
  ASSERT_TRUE(own) << alice->Transcript();
  const std::string device = Fields(*own).back();
  ASSERT_FALSE(device.empty());
  for (DriverProcess* member : {bob.get(), carol.get()})
    ASSERT_TRUE(member->WaitPrefix(created + " \"" + device + "\"")) << member->Transcript();

  // Bob views it: his surface takes the screen's pictures one after another.
  const int before = e2e::ImClients::Count(*bob, "cb Video.OnVideoWindowSet 20508 ");
  bob->Command("view 9");
  bob->Command(std::string("AppShareStartView 4 ") + kConference + " " + kAliceId + " \"" + device + "\" 9");
  const auto set = bob->WaitNth("cb Video.OnVideoWindowSet 20508 ", before);
  ASSERT_TRUE(set) << bob->Transcript();
  const std::string surface = Fields(*set).back();
  int asked = 0;
  long long first = -1;
  const auto deadline = std::chrono::steady_clock::now() + DriverProcess::kPatience;
  while (std::chrono::steady_clock::now() < deadline && (first = Frames(*bob, surface, asked)) <= 0)
    bob->Command("sleep 50");
  ASSERT_GT(first, 0) << bob->Transcript();
  long long later = first;
  while (std::chrono::steady_clock::now() < deadline && (later = Frames(*bob, surface, asked)) <= first)
    bob->Command("sleep 50");
  EXPECT_GT(later, first) << bob->Transcript();

  alice->Command("AppShareDestroy \"" + device + "\"");
  for (DriverProcess* member : {alice.get(), bob.get(), carol.get()})
    EXPECT_TRUE(member->WaitPrefix("cb AppShare.OnAppShareDestroyed 21029 \"" + device + "\""))
        << member->Transcript();
  for (DriverProcess* d : {alice.get(), bob.get(), carol.get()}) EXPECT_TRUE(d->Quit());
}

}  // namespace confvideo

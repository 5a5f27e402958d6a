// The receiving half on a real core against the stand-in's video relay,
// with the engine's test-pattern camera: the test opens the connections
// itself (122, 126), attaches views (133, 134) and plays the other member
// at the relay with a socket of its own, sending packets recorded from the
// module's own camera as that member's video. Receive rules as tables
// (sequence breaks, malformed packets), a format change, views waiting for
// their connection and their ageing, connection uses, key-frame requests
// both ways, control data, another member's capture setting, snapshots,
// render types, and a relay drop the picture survives.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LoadedBus.h"
#include "Optrel.h"
#include "OptrelTestLog.h"
#include "P2PNetController.h"
#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "RecordingEngine.h"
#include "StandinClient.h"
#include "StandinSocket.h"
#include "TestSupport.h"
#include "VideoNetSupport.h"
#include "hubrix/BusHandler.h"
#include "hubrix/MessageIds.h"
#include "lumora/LumoraTestHooks.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;
namespace hooks = lumora::testhooks;
namespace fs = std::filesystem;
using optrel::VideoTask;

// SetUp logs this user in. The device ids below are an owner's number, a colon and a device name;
// a media id adds '#' and the viewer's number, so kPeerMedia is the peer's camera as user 1001
// receives it.
constexpr std::int64_t kOwn = 1001;
constexpr std::int64_t kPeer = 2002;
const std::string kOwnDevice = "1001:A";
const std::string kPeerDevice = "2002:cam";
const std::string kPeerMedia = "2002:cam#1001";
// A camera frame falls due every 1/15 s; this covers one.
constexpr auto kFrameStep = std::chrono::milliseconds(67);

// The apply of a connection at the relay, as a sender or a receiver.
std::string VideoApply(const std::string& mediaId, bool up, std::int64_t user) {
  MMediaDataMessage data;
  MRouterTableMessage* table = data.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(user);
  table->add_smediaidlist(mediaId);
  table->set_bserver(false);
  // The direction stands on the outer message and not in the router table: true applies as the
  // sender of the media id, false as a receiver of it.
  data.set_bupchannel(up);
  return data.SerializeAsString();
}

// The id may be a media id or a bare device id, since OwnerOf gives the user to address from
// either form. With empty data the sptzxml field stays unset instead of being set to an empty
// string.
std::string Control(EVIDEOCTRLTYPE type, const std::string& id, const std::string& data = {}) {
  MVideoCtrlMessage control;
  control.set_ectrltype(type);
  control.set_smediaid(id);
  control.set_ndstuserid(optrel::OwnerOf(id));
  if (!data.empty()) control.set_sptzxml(data);
  return control.SerializeAsString();
}

// A packet of payload bytes with this sequence byte and format word.
std::string Packet(std::uint8_t seq, std::uint32_t format, int payload = 4) {
  // The payload is filler and no picture, so these packets suit checks of headers and sequence but
  // not a wait for something drawn. dl and siz both take the payload length, so the header agrees
  // with the bytes behind it until Malformed breaks that.
  std::string bytes(kVideoPacketHeaderSize + payload, '\x5a');
  VideoPacket header{};
  header.dl = payload;
  header.seq = seq;
  header.pn = 1;
  header.siz = payload;
  header.fmt = static_cast<std::int32_t>(format);
  std::memcpy(bytes.data(), &header, kVideoPacketHeaderSize);
  return bytes;
}

// A packet whose header says dl but carries payload bytes.
std::string Malformed(std::int32_t dl, int payload) {
  // Starts from a consistent packet and overwrites its first four bytes, which relies on dl being
  // the first field of VideoPacket. Malformed(5, 4) thus claims one byte more than follows, and
  // Malformed(-1, 4) a negative length.
  std::string bytes = Packet(1, 0, payload);
  std::memcpy(bytes.data(), &dl, sizeof dl);
  return bytes;
}

// Takes the packet by value, so a recorded stream stays as it was and can be sent again under
// other numbers. The payload and the other header fields are kept. The header is copied out and
// back because the bytes of a string need not be aligned for VideoPacket.
std::string WithSeqAndFormat(std::string packet, std::uint8_t seq, std::uint32_t format) {
  VideoPacket header;
  std::memcpy(&header, packet.data(), kVideoPacketHeaderSize);
  header.seq = seq;
  header.fmt = static_cast<std::int32_t>(format);
  std::memcpy(packet.data(), &header, kVideoPacketHeaderSize);
  return packet;
}

// Format words as they stand in a packet's fmt field. Putting k640 on a packet recorded at 320 x
// 240 changes the announced format without encoding the picture anew, which is how the
// format-change test gets its second size.
const std::uint32_t k320 = LumoFormatWord(320, 240, kLumoCodecH264);
const std::uint32_t k640 = LumoFormatWord(640, 480, kLumoCodecH264);

// The events of the views, one line each: "20525 v7 640 480",
// "20514 v7 1", "20508 <id> v7", "20526 <id> <data>".
class ViewEvents {
 public:
  int OnSize(void* view, std::int32_t width, std::int32_t height) {
    Add("20525 v" + Id(view) + " " + std::to_string(width) + " " + std::to_string(height));
    return 0;
  }
  int OnRenderType(void* view, std::int32_t type) {
    Add("20514 v" + Id(view) + " " + std::to_string(type));
    return 0;
  }
  // A null id becomes an empty string here and in OnControl, because building a std::string from a
  // null pointer is undefined.
  int OnWindowSet(const char* id, void* view, void*) {
    Add("20508 " + std::string(id ? id : "") + " v" + Id(view));
    return 0;
  }
  int OnControl(const char* id, const char* data) {
    Add("20526 " + std::string(id ? id : "") + " " + std::string(data ? data : ""));
    return 0;
  }
  // The bus is given a pointer to this object, so the object has to outlive the bus's deliveries.
  // The fixture keeps to that: TearDown resets the bus while the events member still exists.
  void Register(CoreInterface& bus) {
    bus.Register(msg::kOnVideoSizeReport, hubrix::MakeHandler<&ViewEvents::OnSize>(), this, "test", 1);
    bus.Register(msg::kOnVideoRenderTypeReport, hubrix::MakeHandler<&ViewEvents::OnRenderType>(), this,
                 "test", 1);
    bus.Register(msg::kOnVideoWindowSet, hubrix::MakeHandler<&ViewEvents::OnWindowSet>(), this, "test", 1);
    bus.Register(msg::kOnAppShareRecvControlData, hubrix::MakeHandler<&ViewEvents::OnControl>(), this, "test",
                 1);
  }
  // Searches every line kept so far, so an event that came before the call satisfies it at once,
  // and a found line is not removed. To wait for a repeat of the same line, call Take first.
  // Returns false after 60 seconds without the line.
  bool WaitFor(const std::string& line) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
    });
  }
  // Hands over the kept lines and leaves the list empty, so that a later WaitFor or Take sees just
  // what came afterwards.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> lines;
    lines.swap(m_lines);
    return lines;
  }

 private:
  // The tests pass small view numbers where a window handle goes, so the pointer is a number in
  // disguise: it is turned back into text, 7 giving "7", and never dereferenced.
  static std::string Id(void* pointer) {
    return std::to_string(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)));
  }
  void Add(std::string line) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_lines.push_back(std::move(line));
    }
    // Notifies after the lock is released, so a woken WaitFor can take the mutex without blocking
    // on this thread.
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_lines;
};

// The other member at the relay: the sender of its device's media id, or
// a receiver of the own device's.
class Member {
 public:
  // The apply is the first frame on the socket, ahead of whatever a test sends. The constructor
  // does not wait for the relay to take it; a test that depends on the connection calls Joined
  // afterwards. The applying user is kPeer in both roles.
  Member(int port, const std::string& mediaId, bool sender) : m_socket(port) {
    m_socket.Send(VideoApply(mediaId, sender, kPeer));
  }
  // The tests send video packets with the default kind 1 and control messages with kind 2.
  void Send(const std::string& frame, int kind = 1) { m_socket.Send(frame, kind); }
  // The next frame's payload ("" when none came).
  std::string Next() { return standin::ReadFrame(m_socket); }

 private:
  standin::FramedSocket m_socket;
};

// Gives each test its own relay process, bus and module, with the engine on a manual clock, so
// camera frames fall due when Frames moves that clock. Work done on other threads is awaited with
// Flush, Drain or Eventually before a result is read.
class OptrelRemote : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before the module starts. The A is the device part of kOwnDevice, "1001:A".
    setenv("PALVO_SYNTHETIC_CAMERAS", "A", 1);
    hooks::UseManualClock();
    ASSERT_TRUE(server.Ready());
    bus = std::make_unique<testbus::LoadedBus>(std::vector<std::string>{},
                                               "<C2SProxy><ipv4 value=\"127.0.0.1\"/></C2SProxy>\n");
    ASSERT_TRUE(bus->Start({}));
    // Registered before the module exists, so none of its reports can be missed.
    events.Register(bus->Bus());
    optrel = std::make_unique<COptrel>();
    // The folder, the engine wrap and the task observer are set before Initialize, so that nothing
    // Initialize sets off runs without them.
    optrel->SetDocumentsFolderForTest((bus->BinDir() / "documents").string());
    optrel->SetEngineWrapForTest([this](COptrel::EngineInterfaces& interfaces) { engine.Wrap(interfaces); });
    optrel->SetTaskObserverForTest([this](const VideoTask& task) {
      std::function<void(const VideoTask&)> hook;
      {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        m_tasks.push_back(task);
        // Runs the render-type pass on the video thread, in the place of a recorder: a test pushes
        // a kApplyToAll task, and a nonzero num1 asks for the default type again.
        if (task.type == kApplyToAll) optrel->ApplyRenderTypeToAll(task.num1 != 0);
        // The hook is copied under the lock and called after it is released. A hook may wait for
        // other threads, and while it held the mutex a call of Tasks from the test would block.
        hook = m_onTask;
      }
      if (hook) hook(task);
    });
    ASSERT_TRUE(optrel->Initialize(&bus->Bus()));
    Flush();
    testbus::PostReceivedEnvelope(bus->Bus(), testbus::SuccessfulLogin(kOwn));
    testbus::PostReceivedEnvelope(bus->Bus(), testbus::LoopbackMediaConfig({{1, server.Port("video")}}));
    // Login and media configuration are handled on other threads, so SetUp waits until both the
    // user id and the relay's address under key 1 can be read back. Without this a test could open
    // connections before the module knows who it is.
    ASSERT_TRUE(fundara_test::Eventually([&] { return optrel->GetUserID() == kOwn; }));
    std::string ip;
    int port = 0;
    int ioType = 0;
    ASSERT_TRUE(fundara_test::Eventually([&] {
      optrel->GetMediaServerAddrAndType(1, ip, port, ioType);
      return port == server.Port("video");
    }));
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the module may not have been
    // created yet. The module is shut down and destroyed before the bus, whose address Initialize
    // was given.
    if (optrel) optrel->Uninitialize();
    optrel.reset();
    bus.reset();
    // An armed failure that no call used up would otherwise hit the next test in this process, and
    // the manual clock would stay on for it as well.
    hooks::ClearFailures();
    hooks::UseRealClock();
    unsetenv("PALVO_SYNTHETIC_CAMERAS");
  }

  // A task type of the test's: the observer runs ApplyRenderTypeToAll.
  static constexpr int kApplyToAll = 1000;

  void Flush() {
    // The empty task goes behind those already queued, so once PushAndWait returns the video
    // thread has done them. The observer records it too, under type -1.
    VideoTask nothing;
    nothing.type = -1;
    optrel->Thread().PushAndWait(nothing);
  }
  // 122 and 126 as a strategy sends them.
  void Open(const std::string& mediaId) {
    // Openings are counted: a second Open of the same media id adds a use to the existing
    // connection, and it takes as many calls of Close to end it. The connection info travels as a
    // pointer inside the parameter text.
    CONNECTIONINFO* info = CreateConnectInfo("127.0.0.1", server.Port("video"), IO_SERVICE_TCP);
    bus->Bus().Invoke(msg::kCreateVideoChannel, ParamXml().AddString(mediaId).AddPointer(info).ToString());
  }
  void Close(const std::string& mediaId) {
    bus->Bus().Invoke(msg::kCloseVideoChannel, ParamXml().AddString(mediaId).ToString());
  }
  // A GUI request, once pool 0 ran it.
  void Request(int id, const ParamXml& list) {
    bus->Bus().Post(id, list.ToString(), false, hubrix::pool::kCore);
    // Waits for the pool but not for the video thread. Where a request queues a video task whose
    // effect matters, the caller adds a Flush.
    testbus::Drain(bus->Bus(), hubrix::pool::kCore);
  }
  // 133 and 134 as a strategy sends them, then the video thread's work.
  void Show(std::int64_t user, const std::string& device, int view) {
    // The view attaches even if the device's connection does not exist yet; it then waits among
    // the pending views until Open brings the connection.
    bus->Bus().Invoke(msg::kSetVideoHwnd,
                      ParamXml().AddLongLong(user).AddString(device).AddInt(view).AddBool(true).ToString());
    Flush();
  }
  void Hide(std::int64_t user, const std::string& device, int view) {
    bus->Bus().Invoke(msg::kCloseVideoHwnd,
                      ParamXml().AddLongLong(user).AddString(device).AddInt(view).ToString());
    Flush();
  }
  // Until the relay holds a sender and a receiver of the media id.
  bool Joined(const std::string& mediaId, std::size_t connections = 2) {
    // Counts how often the media id appears on open connections whose state is not 0, and wants
    // that number exactly. The default of 2 stands for the module's connection plus the Member's,
    // so after a relay drop the wait lasts until both are back.
    return server.WaitConnections("video", [&](const std::vector<standin::ConnectionInfo>& list) {
      std::size_t joined = 0;
      for (const auto& c : list)
        if (c.open && c.state != 0) {
          const auto ids = server.MediaIds(c.id);
          joined += std::count(ids.begin(), ids.end(), mediaId);
        }
      return joined == connections;
    });
  }
  // Returns a copy of the tasks of this type seen since SetUp, oldest first. Nothing is removed,
  // so tests note the size before an action and compare it with the size after.
  std::vector<VideoTask> Tasks(int type) {
    std::lock_guard<std::mutex> lock(m_taskMutex);
    std::vector<VideoTask> tasks;
    std::copy_if(m_tasks.begin(), m_tasks.end(), std::back_inserter(tasks),
                 [&](const VideoTask& t) { return t.type == type; });
    return tasks;
  }
  // The count is the module's running total over its connections and not the packets of one view.
  bool WaitPackets(std::int64_t count) {
    return fundara_test::Eventually([&] { return optrel->GetReceiveCounters().packets >= count; });
  }
  // The clock moves one frame at a time and waits for the captures before it moves on, so a slow
  // machine does not fall behind the clock. A failed assertion here leaves this helper but not the
  // test that called it.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      hooks::AdvanceClock(kFrameStep);
      ASSERT_TRUE(hooks::WaitForCaptures(std::chrono::seconds(60)));
    }
  }
  // The packets of count frames of the own camera, as sent on a connection.
  std::vector<std::string> RecordCamera(int count) {
    // The camera sends to a listener of its own and not to the relay, so the recording leaves no
    // trace in the relay's connection lists. A frame may take more than one packet, so the result
    // can be longer than count.
    optrel::test::FrameListener listener;
    const std::string id = kOwnDevice + "#9";
    EXPECT_TRUE(optrel->createMediaChannelLocked(id, "127.0.0.1", listener.Port(), false, true));
    optrel->Connections().AddMediaID(kOwnDevice, id);
    bus->Bus().Invoke(msg::kStartSendVideoData, ParamXml().AddString(id).ToString());
    EXPECT_TRUE(listener.WaitConnections(1));
    // Sending starts on the video thread. Moving the clock before the capture has reached kSending
    // could let frames pass that the listener never gets.
    EXPECT_TRUE(fundara_test::Eventually([&] {
      const auto entry = optrel->Captures().Get(optrel->Captures().Find(kOwnDevice));
      return entry && entry->send == optrel::kSending;
    }));
    Frames(count);
    // Waits for the number of packets that really went out, since a refused packet would never
    // arrive.
    EXPECT_TRUE(listener.WaitFrames(AllSent(id)));
    // The set-up is undone in reverse: sending stops, the media id leaves the camera, then the
    // connection closes. The Flush after it lets the video thread finish before the listener's
    // frames are read.
    bus->Bus().Invoke(msg::kStopSendVideoData, ParamXml().AddString(id).ToString());
    optrel->Connections().RemoveMediaID(kOwnDevice, id);
    optrel->closeMediaChannel(id);
    Flush();
    return listener.Frames();
  }
  // Once every packet given to the connection's controller went out (or
  // was refused): how many went out.
  std::int64_t AllSent(const std::string& mediaId) {
    // A packet given to the controller ends up as sent or refused, so the two sum to sequence once
    // none is under way: with sequence 4, sent 3 and refused 1 the result is 3. The counts run
    // from the start of the connection. An unknown media id has zero counters and gives 0 at once,
    // so callers check that they got packets.
    std::int64_t sent = 0;
    EXPECT_TRUE(fundara_test::Eventually([&] {
      const auto c = optrel->PaceloCounters(mediaId).value_or(optrel::VideoPacelo::Counters{});
      sent = c.sent;
      return c.sent + c.refused == static_cast<std::int64_t>(c.sequence);
    }));
    return sent;
  }
  // The engine's receive counters of a view's remote channel.
  hooks::ReceiveCounters Received(int view) {
    // The channel is looked up afresh at each call, because a view that was reopened may have
    // another one. A wait on this helper therefore follows the view and not a fixed channel.
    hooks::ReceiveCounters counters;
    hooks::GetReceiveCounters(optrel->Engine(), optrel->Renders().RemoteChannel(view), counters);
    return counters;
  }
  std::string File(const std::string& name) { return (bus->BinDir() / name).string(); }

  // Declared first and so destroyed last: the relay outlives the bus and the module that are
  // connected to it.
  standin::StandinProcess server{{"video"}};
  ViewEvents events;
  std::unique_ptr<testbus::LoadedBus> bus;
  optrel::test::RecordingEngine engine;
  std::unique_ptr<COptrel> optrel;
  // Guards m_tasks and m_onTask, which the video thread uses while the test reads or sets them.
  std::mutex m_taskMutex;
  std::vector<VideoTask> m_tasks;
  // Run on the video thread before each task, once set.
  std::function<void(const VideoTask&)> m_onTask;
  // These flags belong to the hook of the reopened-view test. They are members and not locals of
  // that test because the hook stays installed until after the test body ends, and tasks still run
  // during TearDown.
  std::atomic<bool> m_reopened{false};
  std::atomic<bool> m_removeHeld{false};
  std::atomic<bool> m_channelTaken{false};
};

// Width and height of a BMP file's bytes; 0 x 0 when they are no BMP.
std::pair<int, int> BmpSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together, with the
  // width at offset 18 and the height at 22. A file that does not exist reads as no bytes and
  // gives 0 x 0.
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return {0, 0};
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::memcpy(&width, bytes.data() + 18, 4);
  std::memcpy(&height, bytes.data() + 22, 4);
  // A BMP stored from the top row down has a negative height, so the sign is dropped.
  return {width, std::abs(height)};
}

}  // namespace

// Sequence numbers are one byte. 4 after 2 counts one lost packet, 0 after 255 counts none, and
// neither does 7 after 0, because a packet that follows number 0 is not checked. The first packet
// of a connection may carry any number. A packet without payload is valid, while malformed ones
// count apart and do not stop the good packet behind them.
TEST_F(OptrelRemote, ReceivedPacketsAreCheckedAndTheirSequenceFollowed) {
  struct Case {
    const char* name;
    std::vector<std::string> frames;
    std::int64_t taken;
    std::int64_t lost;
    std::int64_t malformed;
  };
  const std::vector<Case> cases = {
      {"a gap after 2", {Packet(1, k320), Packet(2, k320), Packet(4, k320)}, 3, 1, 0},
      {"a first packet anywhere", {Packet(200, k320), Packet(201, k320)}, 2, 0, 0},
      {"nothing checked after 0", {Packet(0, k320), Packet(7, k320)}, 2, 0, 0},
      {"round past 255", {Packet(255, k320), Packet(0, k320)}, 2, 0, 0},
      {"no payload", {Packet(1, k320, 0)}, 1, 0, 0},
      {"malformed", {std::string(20, 'x'), Malformed(-1, 4), Malformed(5, 4), Packet(1, k320)}, 1, 0, 3},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A media id of its own gives every case a new connection, so no sequence number is left over
    // from the case before.
    const std::string media = "2002:cam" + std::to_string(++round) + "#1001";
    Open(media);
    Member member(server.Port("video"), media, true);
    ASSERT_TRUE(Joined(media));
    // The counters run on over all cases, so each case is judged by the difference.
    const COptrel::ReceiveCounters before = optrel->GetReceiveCounters();
    for (const std::string& frame : c.frames) member.Send(frame);
    ASSERT_TRUE(fundara_test::Eventually([&] {
      const COptrel::ReceiveCounters now = optrel->GetReceiveCounters();
      return now.packets - before.packets == c.taken && now.malformed - before.malformed == c.malformed;
    }));
    // Compared after the wait and not inside it: where no loss is expected, a wait for zero would
    // already hold before the packets arrived.
    EXPECT_EQ(optrel->GetReceiveCounters().lost - before.lost, c.lost);
    Close(media);
  }
}

TEST_F(OptrelRemote, AFormatChangeRebuildsThePlayoutAndReportsTheNewSize) {
  const std::vector<std::string> stream = RecordCamera(3);
  ASSERT_GE(stream.size(), 3u);
  Open(kPeerMedia);
  Member member(server.Port("video"), kPeerMedia, true);
  ASSERT_TRUE(Joined(kPeerMedia));
  Show(kPeer, kPeerDevice, 7);
  ASSERT_TRUE(events.WaitFor("20508 " + kPeerDevice + " v7"));
  std::uint8_t seq = 0;
  // The first packet makes the view's remote channel in the 320 x 240 format. Its size report is
  // awaited before the other packets go out, so the change of format meets a playout that already
  // exists.
  member.Send(WithSeqAndFormat(stream[0], ++seq, k320));
  ASSERT_TRUE(events.WaitFor("20525 v7 320 240"));
  const int channel = optrel->Renders().RemoteChannel(7);
  ASSERT_GE(channel, 0);
  for (std::size_t i = 1; i < stream.size(); ++i) member.Send(WithSeqAndFormat(stream[i], ++seq, k640));
  ASSERT_TRUE(events.WaitFor("20525 v7 640 480"));
  // All packets have to be taken and the video thread flushed before the rebuilds are counted;
  // otherwise a second, unwanted rebuild could still be on its way.
  ASSERT_TRUE(WaitPackets(static_cast<std::int64_t>(stream.size())));
  Flush();
  const std::vector<VideoTask> rebuilds = Tasks(optrel::kTaskReconstructRemote);
  // Every packet after the first carries k640, yet one rebuild is expected: the first of them
  // changes the format on record and the rest match it. The task names the channel in num3 and the
  // new format word in num1.
  ASSERT_EQ(rebuilds.size(), 1u);
  EXPECT_EQ(rebuilds[0].num3, channel);
  EXPECT_EQ(static_cast<std::uint32_t>(rebuilds[0].num1), k640);
  EXPECT_EQ(optrel->Renders().RemoteChannel(7), channel) << "the view keeps its channel";
  const auto views = optrel->RemoteViewsOf(kPeerMedia);
  ASSERT_TRUE(views);
  EXPECT_EQ(views->at(7), (optrel::VideoPacelo::RemoteView{channel, k640}));
  Hide(kPeer, kPeerDevice, 7);
  EXPECT_EQ(optrel->Renders().RemoteChannel(7), -1);
}

TEST_F(OptrelRemote, AViewWaitsForItsConnectionUntilItAges) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  // The clock reads the local variable by reference, so adding to it moves the pending views'
  // time. Ageing happens when the test calls it, on either side of the limit: a view still waits
  // after 119 seconds and is gone after 121.
  optrel->PendingRemoteViews().SetClock([&] { return now; });
  const std::vector<std::string> stream = RecordCamera(2);
  ASSERT_FALSE(stream.empty());

  // Attached before the connection exists: shown once it opens.
  Show(kPeer, kPeerDevice, 7);
  now += std::chrono::seconds(119);
  optrel->AgePendingViewsForTest();
  Open(kPeerMedia);
  Member member(server.Port("video"), kPeerMedia, true);
  ASSERT_TRUE(Joined(kPeerMedia));
  // The pending view moves to the connection on another thread, so its arrival is awaited before
  // the packet is sent.
  ASSERT_TRUE(fundara_test::Eventually([&] {
    return optrel->RemoteViewsOf(kPeerMedia).value_or(optrel::VideoPacelo::RemoteViews{}).count(7) == 1;
  }));
  member.Send(WithSeqAndFormat(stream[0], 1, k320));
  ASSERT_TRUE(events.WaitFor("20525 v7 320 240"));
  EXPECT_GE(optrel->Renders().RemoteChannel(7), 0);
  Close(kPeerMedia);

  // After 121 seconds the view is forgotten: a new connection shows nothing.
  const std::string later = "2002:other#1001";
  Show(kPeer, "2002:other", 8);
  // The age counts from the attaching of this view, which came after the clock had already moved
  // by 119 seconds.
  now += std::chrono::seconds(121);
  optrel->AgePendingViewsForTest();
  // Checked before the connection opens, so the empty result below comes from the ageing and not
  // from a hand-over that has yet to happen.
  EXPECT_EQ(optrel->PendingRemoteViews().Find("2002:other"), std::vector<optrel::ViewId>{});
  Open(later);
  Member other(server.Port("video"), later, true);
  ASSERT_TRUE(Joined(later));
  // An empty map and not a missing one: the connection exists and has no views.
  EXPECT_EQ(optrel->RemoteViewsOf(later), optrel::VideoPacelo::RemoteViews{});
}

// Views of one device wait for its connection together (as while the
// relay is away): closing one leaves the others waiting, and the
// connection takes them all.
TEST_F(OptrelRemote, EveryViewWaitingForTheConnectionIsShownWhenItOpens) {
  for (int view : {7, 8, 9}) Show(kPeer, kPeerDevice, view);
  Hide(kPeer, kPeerDevice, 7);
  EXPECT_EQ(optrel->PendingRemoteViews().Find(kPeerDevice), (std::vector<optrel::ViewId>{8, 9}));
  Open(kPeerMedia);
  Member member(server.Port("video"), kPeerMedia, true);
  ASSERT_TRUE(Joined(kPeerMedia));
  std::vector<optrel::ViewId> shown;
  EXPECT_TRUE(fundara_test::Eventually([&] {
    // The condition runs repeatedly until it holds, so the list is emptied first; otherwise the
    // views of an earlier attempt would be counted again.
    shown.clear();
    for (const auto& [view, remote] :
         optrel->RemoteViewsOf(kPeerMedia).value_or(optrel::VideoPacelo::RemoteViews{}))
      shown.push_back(view);
    return shown.size() == 2;
  }));
  EXPECT_EQ(shown, (std::vector<optrel::ViewId>{8, 9}));
}

TEST_F(OptrelRemote, UsesKeepAConnectionUntilTheLastClose) {
  Open(kPeerMedia);
  Open(kPeerMedia);
  // Two openings give two uses but one connection at the relay. The uses then go from 2 to 1,
  // where the connection stays, and from 1 to 0, where it ends.
  ASSERT_TRUE(server.WaitOpenMediaIds("video", {{kPeerMedia}}));
  // Closing a media id that was never opened takes no use away from another connection.
  Close("2002:unknown#1001");
  Close(kPeerMedia);
  EXPECT_EQ(optrel->ChannelRefs(kPeerMedia), 1);
  EXPECT_EQ(server.OpenMediaIds("video"), (std::vector<std::vector<std::string>>{{kPeerMedia}}));
  Close(kPeerMedia);
  EXPECT_TRUE(server.WaitOpenMediaIds("video", {}));
  EXPECT_EQ(optrel->ChannelRefs(kPeerMedia), 0);
}

TEST_F(OptrelRemote, AKeyFrameRequestAndControlDataReachTheOwnDevice) {
  const std::string media = kOwnDevice + "#2002";
  Open(media);
  Member viewer(server.Port("video"), media, false);
  ASSERT_TRUE(Joined(media));
  bus->Bus().Invoke(msg::kStartSendVideoData, ParamXml().AddString(media).ToString());
  ASSERT_TRUE(fundara_test::Eventually([&] {
    const auto entry = optrel->Captures().Get(optrel->Captures().Find(kOwnDevice));
    return entry && entry->send == optrel::kSending;
  }));
  Frames(4);
  const std::int64_t sent = AllSent(media);
  ASSERT_GT(sent, 0);
  VideoPacket last{};
  // The viewer reads everything sent so far, so that the next frame it reads is the one made after
  // its request. A gop of 0 marks a key frame; had a new group been about to start anyway, the
  // test would prove nothing, hence the check on the last header.
  for (std::int64_t i = 0; i < sent; ++i) last = optrel::test::HeaderOf(viewer.Next());
  ASSERT_GT(static_cast<int>(last.gop), 0) << "the request comes inside a GOP";

  const std::size_t requests = Tasks(optrel::kTaskProduceKeyFrame).size();
  viewer.Send(Control(EVIDEOCTRLTYPE_APPLY_I_FRAME, media), 2);
  ASSERT_TRUE(
      fundara_test::Eventually([&] { return Tasks(optrel::kTaskProduceKeyFrame).size() > requests; }));
  // The first matching task ends the wait. The Flush lets a doubled one appear as well, so the
  // count can be held to exactly one.
  Flush();
  EXPECT_EQ(Tasks(optrel::kTaskProduceKeyFrame).size(), requests + 1);
  Frames(1);
  const VideoPacket next = optrel::test::HeaderOf(viewer.Next());
  EXPECT_EQ(static_cast<int>(next.gop), 0);
  EXPECT_EQ(static_cast<int>(next.ps), 0);

  // The sharing view's control data reach the GUI as they came, and
  // never the log.
  const std::string keys = "<keys down='secret-typing-42'/>";
  // This message names the bare device and not the media id, and the event repeats that id
  // unchanged.
  viewer.Send(Control(EVIDEOCTRLTYPE_VIDEO_CTRLMSG, kOwnDevice, keys), 2);
  ASSERT_TRUE(events.WaitFor("20526 " + kOwnDevice + " " + keys));
  // Bytes that do not parse are counted as bad control. The connection survives them, and since
  // they follow the keys, the log is read when the keys have already been dealt with.
  viewer.Send("not a control message", 2);
  ASSERT_TRUE(fundara_test::Eventually([&] { return optrel->GetReceiveCounters().badControl == 1; }));
  EXPECT_EQ(optrel::test::ReadLog().find("secret-typing-42"), std::string::npos);
  bus->Bus().Invoke(msg::kStopSendVideoData, ParamXml().AddString(media).ToString());
}

TEST_F(OptrelRemote, ControlDataGoToTheOwnerOfAnotherDeviceOnly) {
  Open(kPeerMedia);
  Member owner(server.Port("video"), kPeerMedia, true);
  ASSERT_TRUE(Joined(kPeerMedia));
  // For an own device nothing goes out; for the peer's, its connection
  // under the media id of this viewer carries it.
  bus->Bus().Post(msg::kAppShareSendControlData, ParamXml().AddString(kOwnDevice).AddString("own").ToString(),
                  false, hubrix::pool::kCore);
  bus->Bus().Post(msg::kAppShareSendControlData,
                  ParamXml().AddString(kPeerDevice).AddString("hello").ToString(), false,
                  hubrix::pool::kCore);
  // The message for the own device was posted first. The first frame the peer reads is
  // nevertheless "hello", so nothing of the earlier one went out on this connection.
  MVideoCtrlMessage control;
  ASSERT_TRUE(palvo::proto::Parse(owner.Next(), control));
  EXPECT_EQ(control.ectrltype(), EVIDEOCTRLTYPE_VIDEO_CTRLMSG);
  // The message carries the bare device id although it travels on the connection of kPeerMedia,
  // and it is addressed to the device's owner.
  EXPECT_EQ(control.smediaid(), kPeerDevice);
  EXPECT_EQ(control.ndstuserid(), kPeer);
  EXPECT_EQ(control.sptzxml(), "hello");

  // 132 cuts the media id to the caller's buffer.
  char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  // The buffer begins full of x without an end, so the comparison holds only if the call writes
  // the closing zero itself. Six bytes leave room for five characters and that zero, so "abcde"
  // fits and the rest of the id is cut off.
  bus->Bus().Invoke(msg::kGetP2PMediaID,
                    ParamXml().AddString("abcde").AddLongLong(9).AddBytes(buffer, sizeof buffer).ToString());
  EXPECT_STREQ(buffer, "abcde");
}

TEST_F(OptrelRemote, AnotherMembersCaptureSettingIsCheckedBeforeItIsQueued) {
  // Refused are a device of another owner, an own number with no such camera, text that is not
  // whole XML, and values outside their range or not wholly digits, as in '64O' with a letter O.
  // Attributes left out are filled from the stored settings: w='640' h='480' becomes 640, 480, 15,
  // 256. The name of the root element does not matter. The four numbers in a row count for
  // accepted settings alone.
  struct Case {
    std::string device;
    std::string xml;
    bool queued;
    int width = 0, height = 0, frameRate = 0, bitRate = 0;
  };
  // The stored settings of a camera are 320 x 240, 15 fps, 256 kbit/s.
  const std::vector<Case> cases = {
      {"2002:A", "<xml w='640' h='480' fps='25' bps='512'/>", false},
      {"1001:9999", "<xml w='640' h='480' fps='25' bps='512'/>", false},
      {kOwnDevice, "<xml w='640' h='480'", false},
      {kOwnDevice, "not xml", false},
      {kOwnDevice, "<xml w='5000' h='480'/>", false},
      {kOwnDevice, "<xml w='640' h='0'/>", false},
      {kOwnDevice, "<xml fps='61'/>", false},
      {kOwnDevice, "<xml bps='20001'/>", false},
      {kOwnDevice, "<xml w='64O'/>", false},
      {kOwnDevice, "<xml w='640' h='480'/>", true, 640, 480, 15, 256},
      {kOwnDevice, "<setting w='1280' h='720' fps='30' bps='2000'/>", true, 1280, 720, 30, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device + " " + c.xml);
    const std::size_t before = Tasks(optrel::kTaskSetCapParamFromOther).size();
    bus->Bus().Post(msg::kSetCapParamFromOther, ParamXml().AddString(c.device).AddString(c.xml).ToString(),
                    false, hubrix::pool::kCore);
    testbus::Drain(bus->Bus(), hubrix::pool::kCore);
    Flush();
    const std::vector<VideoTask> tasks = Tasks(optrel::kTaskSetCapParamFromOther);
    // The pool and then the video thread have finished by now, so an unchanged count means the
    // setting was refused and not just late.
    ASSERT_EQ(tasks.size(), before + (c.queued ? 1 : 0));
    if (!c.queued) continue;
    const VideoTask& task = tasks.back();
    EXPECT_EQ(task.text, c.device);
    EXPECT_EQ(task.num1, -1) << "no capture runs";
    // The width travels in the task's window field, with the height, frame rate and bit rate in
    // num3 to num5.
    EXPECT_EQ(static_cast<int>(task.window), c.width);
    EXPECT_EQ(task.num3, c.height);
    EXPECT_EQ(task.num4, c.frameRate);
    EXPECT_EQ(task.num5, c.bitRate);
  }
}

// Another member's capture setting (129) on a camera that a viewer at the
// relay takes: the packets carry the new size from a key frame on, and a
// remote view that shows them changes its size.
TEST_F(OptrelRemote, AnotherMembersCaptureSettingReachesTheViewersPictures) {
  const std::string media = kOwnDevice + "#2002";
  Open(media);
  Member viewer(server.Port("video"), media, false);
  ASSERT_TRUE(Joined(media));
  bus->Bus().Invoke(msg::kStartSendVideoData, ParamXml().AddString(media).ToString());
  ASSERT_TRUE(fundara_test::Eventually([&] {
    const auto entry = optrel->Captures().Get(optrel->Captures().Find(kOwnDevice));
    return entry && entry->send == optrel::kSending;
  }));
  Frames(2);
  std::vector<std::string> before;
  const std::int64_t sentBefore = AllSent(media);
  // Reading exactly what was sent empties the viewer's socket, so the packets read after the
  // change are known to be newer than it.
  for (std::int64_t i = 0; i < sentBefore; ++i) before.push_back(viewer.Next());
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(static_cast<std::uint32_t>(optrel::test::HeaderOf(before.back()).fmt), k320);

  Request(msg::kSetCapParamFromOther, ParamXml().AddString(kOwnDevice).AddString("<xml w='640' h='480'/>"));
  // The request has been through the pool by now; the Flush lets the video thread apply it before
  // the next frames are captured.
  Flush();
  Frames(2);
  std::vector<std::string> after;
  const std::int64_t sentAfter = AllSent(media);
  // AllSent counts from the start of the connection, so the new packets are those from sentBefore
  // on: with 2 before and 5 after, three are read.
  for (std::int64_t i = sentBefore; i < sentAfter; ++i) after.push_back(viewer.Next());
  ASSERT_FALSE(after.empty());
  const VideoPacket first = optrel::test::HeaderOf(after.front());
  EXPECT_EQ(static_cast<std::uint32_t>(first.fmt), k640);
  EXPECT_EQ(static_cast<int>(first.gop), 0) << "the new channel starts with a key frame";
  bus->Bus().Invoke(msg::kStopSendVideoData, ParamXml().AddString(media).ToString());

  // The same packets shown in a remote view, as the viewer's client shows them.
  Open(kPeerMedia);
  Member sender(server.Port("video"), kPeerMedia, true);
  ASSERT_TRUE(Joined(kPeerMedia));
  Show(kPeer, kPeerDevice, 7);
  ASSERT_TRUE(events.WaitFor("20508 " + kPeerDevice + " v7"));
  // One running number covers both lists, so the receiver sees no gap where they meet. Each packet
  // keeps the format it was sent with.
  std::uint8_t seq = 0;
  for (const std::string& packet : before)
    sender.Send(WithSeqAndFormat(packet, ++seq, optrel::test::HeaderOf(packet).fmt));
  // Awaited before the larger packets go out, so the view has been built at the old size and has
  // to change.
  ASSERT_TRUE(events.WaitFor("20525 v7 320 240"));
  for (const std::string& packet : after)
    sender.Send(WithSeqAndFormat(packet, ++seq, optrel::test::HeaderOf(packet).fmt));
  ASSERT_TRUE(events.WaitFor("20525 v7 640 480"));
  Hide(kPeer, kPeerDevice, 7);
}

TEST_F(OptrelRemote, SnapshotsAreWholeBmpFilesOrNone) {
  const std::vector<std::string> stream = RecordCamera(3);
  ASSERT_FALSE(stream.empty());
  // A local view of the camera.
  Show(kOwn, kOwnDevice, 5);
  Frames(2);
  const auto snapshot = [&](int view, const std::string& name) {
    // The request has run through when this returns, so the file can be examined straight away.
    Request(msg::kVideoSnapshot, ParamXml().AddInt(view).AddString(File(name)));
  };
  snapshot(5, "local.bmp");
  EXPECT_EQ(BmpSize(File("local.bmp")), (std::pair<int, int>{320, 240}));

  // A remote view of the member's device.
  Open(kPeerMedia);
  Member member(server.Port("video"), kPeerMedia, true);
  ASSERT_TRUE(Joined(kPeerMedia));
  Show(kPeer, kPeerDevice, 7);
  std::uint8_t seq = 0;
  for (const std::string& packet : stream) member.Send(WithSeqAndFormat(packet, ++seq, k320));
  // A remote view has nothing to save until a picture has been decoded and drawn; counting the
  // packets received would not be enough.
  ASSERT_TRUE(fundara_test::Eventually([&] { return Received(7).picturesDrawn > 0; }));
  snapshot(7, "remote.bmp");
  EXPECT_EQ(BmpSize(File("remote.bmp")), (std::pair<int, int>{320, 240}));

  // Nothing shown, or the engine failing twice: no file, half or whole.
  snapshot(99, "nothing.bmp");
  hooks::FailNextCall("Lumo_GetRemoteSnapshot");
  // Each call arms one failure, so two are needed for a second attempt to fail as well.
  hooks::FailNextCall("Lumo_GetRemoteSnapshot");
  snapshot(7, "failed.bmp");
  // The .part name is looked for too, so an unfinished file left beside the target would be
  // noticed.
  for (const char* name : {"nothing.bmp", "failed.bmp", "failed.bmp.part"})
    EXPECT_FALSE(fs::exists(File(name))) << name;
  Hide(kPeer, kPeerDevice, 7);
  Hide(kOwn, kOwnDevice, 5);
}

TEST_F(OptrelRemote, RenderTypesRebuildEveryViewOfTheCamera) {
  Show(kOwn, kOwnDevice, 5);
  Show(kOwn, kOwnDevice, 6);
  Frames(1);
  // Drops the reports and engine calls that attaching the views caused, so the exact lists below
  // hold just what the change of type brings about.
  events.Take();
  engine.Take();
  // The request names view 5 alone, but the type belongs to the camera's playout, so view 6, which
  // shows the same camera, is rebuilt and reported with it.
  Request(msg::kVideoSetRenderType, ParamXml().AddInt(5).AddInt(1));
  ASSERT_TRUE(events.WaitFor("20525 v6 320 240"));
  std::vector<std::string> lines = events.Take();
  // Sorted because the order in which the two views report is not part of what is tested.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"20514 v5 1", "20514 v6 1", "20525 v5 320 240", "20525 v6 320 240"}));
  std::vector<std::string> calls = engine.Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ConstructLocalPlayout c1 type1"), calls.end());

  // The recorder's pass: type 1 for all, then the default (0) again.
  const auto applyToAll = [&](bool restore) {
    // The task takes the pass to the video thread, where the observer runs it. PushAndWait returns
    // after it, so the engine calls are complete when they are taken.
    VideoTask task;
    task.type = kApplyToAll;
    task.num1 = restore ? 1 : 0;
    optrel->Thread().PushAndWait(task);
    return engine.Take();
  };
  calls = applyToAll(false);
  // Two views share the camera, yet its playout is built once per pass. The default type is
  // recorded without a suffix, so the comparison of whole lines tells the two passes apart.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ConstructLocalPlayout c1 type1"), 1);
  calls = applyToAll(true);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ConstructLocalPlayout c1"), 1);
  Hide(kOwn, kOwnDevice, 5);
  Hide(kOwn, kOwnDevice, 6);
}

TEST_F(OptrelRemote, ThePictureComesBackAfterTheRelayDropsTheConnection) {
  const std::vector<std::string> stream = RecordCamera(6);
  ASSERT_GE(stream.size(), 6u);
  Open(kPeerMedia);
  auto member = std::make_unique<Member>(server.Port("video"), kPeerMedia, true);
  ASSERT_TRUE(Joined(kPeerMedia));
  Show(kPeer, kPeerDevice, 7);
  std::uint8_t seq = 0;
  for (std::size_t i = 0; i < 3; ++i) member->Send(WithSeqAndFormat(stream[i], ++seq, k320));
  ASSERT_TRUE(fundara_test::Eventually([&] { return Received(7).picturesDrawn > 0; }));
  // The request of the new view's playout.
  MVideoCtrlMessage request;
  ASSERT_TRUE(palvo::proto::Parse(member->Next(), request));
  EXPECT_EQ(request.ectrltype(), EVIDEOCTRLTYPE_APPLY_I_FRAME);
  const int channel = optrel->Renders().RemoteChannel(7);
  const std::size_t windowsSet = Tasks(optrel::kTaskReportVideoWindowSet).size();

  // Drops the module's connection and the member's alike. The module reopens its own; the member
  // has to be created anew.
  ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "video"}})["ok"].Bool());
  member = std::make_unique<Member>(server.Port("video"), kPeerMedia, true);
  ASSERT_TRUE(Joined(kPeerMedia));
  // The reopened connection asks for a key frame with its first packet.
  seq = 0;
  // Noted before the first packet on the new connection, so a higher count later can come only
  // from packets sent after the drop.
  const std::int64_t drawn = Received(7).picturesDrawn;
  member->Send(WithSeqAndFormat(stream[0], ++seq, k320));
  ASSERT_TRUE(palvo::proto::Parse(member->Next(), request));
  EXPECT_EQ(request.ectrltype(), EVIDEOCTRLTYPE_APPLY_I_FRAME);
  EXPECT_EQ(request.smediaid(), kPeerMedia);
  EXPECT_EQ(request.ndstuserid(), kPeer);
  for (std::size_t i = 1; i < stream.size(); ++i) member->Send(WithSeqAndFormat(stream[i], ++seq, k320));
  ASSERT_TRUE(fundara_test::Eventually([&] { return Received(7).picturesDrawn > drawn; }));
  // The view is not rebuilt: it keeps its channel, no further window report is queued, and
  // reopening after a drop does not count as another use of the connection.
  EXPECT_EQ(optrel->Renders().RemoteChannel(7), channel);
  EXPECT_EQ(Tasks(optrel::kTaskReportVideoWindowSet).size(), windowsSet) << "no new 133";
  EXPECT_EQ(optrel->ChannelRefs(kPeerMedia), 1);
  Hide(kPeer, kPeerDevice, 7);
}

// The view closes and opens again while the first packet makes its
// channel: that channel goes with the old view, and the next packets make
// the view one of its own instead of feeding the old.
TEST_F(OptrelRemote, AViewReopenedWhileItsChannelIsMadeGetsANewOne) {
  const std::vector<std::string> stream = RecordCamera(3);
  ASSERT_FALSE(stream.empty());
  Open(kPeerMedia);
  Member member(server.Port("video"), kPeerMedia, true);
  ASSERT_TRUE(Joined(kPeerMedia));
  Show(kPeer, kPeerDevice, 7);
  {
    // The lock is needed because the video thread may be reading the hook at this moment.
    std::lock_guard<std::mutex> lock(m_taskMutex);
    m_onTask = [this](const VideoTask& task) {
      if (task.window != 7) return;
      // The hook runs before the task itself, so the view is closed and opened again while the
      // channel for its first packet is still to be made. The exchange lets this happen once, as
      // the reopened view brings an add task of its own.
      if (task.type == optrel::kTaskAddRemote && !m_reopened.exchange(true)) {
        optrel->delRemoteRender(kPeerDevice, 7);
        optrel->addRemoteRender(kPeerDevice, 7);
      } else if (task.type == optrel::kTaskRemoveRemoteView && m_reopened && !m_removeHeld.exchange(true)) {
        // The old view's removal waits until the packet gave the channel
        // it made to the view.
        m_channelTaken = fundara_test::Eventually([&] {
          const auto views = optrel->RemoteViewsOf(kPeerMedia);
          return views && views->count(7) && views->at(7).remoteChannel >= 0;
        });
      }
    };
  }
  std::uint8_t seq = 0;
  member.Send(WithSeqAndFormat(stream[0], ++seq, k320));
  // The flag is set before the hook begins to wait. The Flush therefore comes next: when it
  // returns, the hook and the removal have finished and m_channelTaken has its final value.
  ASSERT_TRUE(fundara_test::Eventually([&] { return m_removeHeld.load(); }));
  Flush();
  ASSERT_TRUE(m_channelTaken);
  for (const std::string& packet : stream) member.Send(WithSeqAndFormat(packet, ++seq, k320));
  EXPECT_TRUE(fundara_test::Eventually([&] { return Received(7).picturesDrawn > 0; }));
  const auto views = optrel->RemoteViewsOf(kPeerMedia);
  ASSERT_TRUE(views && views->count(7));
  EXPECT_GE(optrel->Renders().RemoteChannel(7), 0);
  // The connection and the render table each record the view's channel. If the two differed,
  // packets would go on feeding the channel that was removed with the old view.
  EXPECT_EQ(views->at(7).remoteChannel, optrel->Renders().RemoteChannel(7));
  Hide(kPeer, kPeerDevice, 7);
}

// Pool 0 opens and closes views of the member's device while the member's
// packets arrive and the relay drops every connection twice. Meant for
// ThreadSanitizer as much as for the outcome: the picture reaches the views
// open at the end, and once every view is closed none is left.
TEST_F(OptrelRemote, ViewsComeAndGoWhileTheRelayDropsConnections) {
  const std::vector<std::string> stream = RecordCamera(6);
  ASSERT_FALSE(stream.empty());
  Open(kPeerMedia);
  auto member = std::make_unique<Member>(server.Port("video"), kPeerMedia, true);
  ASSERT_TRUE(Joined(kPeerMedia));
  std::uint8_t seq = 0;
  // Posts without draining, so the view changes run on the pool while this thread goes on sending
  // packets. The opening message takes one more parameter than the closing one.
  const auto post = [&](int id, int view) {
    ParamXml params;
    params.AddLongLong(kPeer).AddString(kPeerDevice).AddInt(view);
    if (id == msg::kSetVideoHwnd) params.AddBool(true);
    bus->Bus().Post(id, params.ToString(), false, hubrix::pool::kCore);
  };
  constexpr int kRounds = 24;
  constexpr int kViews = 4;
  for (int round = 0; round < kRounds; ++round) {
    // A round opens one view and closes the one opened two rounds before, so about two are open at
    // a time. Round 22 opens view 3 and closes 1, round 23 opens 4 and closes 2, which leaves 3
    // and 4. Changing kRounds or kViews changes these two.
    post(msg::kSetVideoHwnd, 1 + round % kViews);
    if (round >= 2) post(msg::kCloseVideoHwnd, 1 + (round - 2) % kViews);
    // With 24 rounds the drops come in rounds 8 and 16.
    if (round == kRounds / 3 || round == 2 * kRounds / 3) {
      ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "video"}})["ok"].Bool());
      // Not followed by Joined: the packets of these rounds may arrive while the module is still
      // reconnecting, and their loss is accepted. The sequence runs on, and may pass 255 back to
      // 0.
      member = std::make_unique<Member>(server.Port("video"), kPeerMedia, true);
    }
    // The member's packets meet the view changes on the module's threads.
    for (const std::string& packet : stream) member->Send(WithSeqAndFormat(packet, ++seq, k320));
  }
  // The view changes still queued are finished first, then both ends have to be back at the relay
  // before the outcome is judged.
  testbus::Drain(bus->Bus(), hubrix::pool::kCore);
  ASSERT_TRUE(Joined(kPeerMedia));
  // Views 3 and 4 are open at the end: the picture reaches them.
  Flush();
  for (int view : {3, 4}) {
    // Each view has a channel and a count of its own, so the stream is sent again for each and
    // measured from that view's count.
    const std::int64_t drawn = Received(view).picturesDrawn;
    for (const std::string& packet : stream) member->Send(WithSeqAndFormat(packet, ++seq, k320));
    EXPECT_TRUE(fundara_test::Eventually([&] { return Received(view).picturesDrawn > drawn; })) << view;
  }
  post(msg::kCloseVideoHwnd, 3);
  post(msg::kCloseVideoHwnd, 4);
  testbus::Drain(bus->Bus(), hubrix::pool::kCore);
  Flush();
  EXPECT_EQ(optrel->Renders().Views(), std::vector<optrel::ViewId>{});
  // A connection that is unknown and one without views count as the same here; what matters is
  // that no view is left on it.
  EXPECT_EQ(optrel->RemoteViewsOf(kPeerMedia).value_or(optrel::VideoPacelo::RemoteViews{}),
            optrel::VideoPacelo::RemoteViews{});
}

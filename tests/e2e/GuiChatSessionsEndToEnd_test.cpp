// The chat window's sessions in the real program under Xvfb against the
// stand-in with the demo directory, bob a palvo-driver with his
// test-pattern camera. Bob's: he calls alice, cancels, and calls again; she
// accepts the second call in its toast with the keyboard, and her chat
// window's video tab shows his camera (its stamp read from a grab of the
// large picture), and the call's "ByVideo" sound session bob's side opens
// is taken by her window by itself; her hang-up puts the call's length in
// the prompt bar and bob's driver prints the close of that call and of its
// sound. His audio call accepted in its toast and hung up by her; his file
// offer accepted in its toast lands in her receive folder with his bytes,
// and one of a name her folder holds lands beside it as "name(1).ext", its
// notice's forward link opening the forward-file window with that copy, in
// which she picks bob by keyboard and his driver hears her offline offer
// of it; his request to control her desktop accepted in its toast, his
// click record switches her main window's tab.
// Hers: a file chosen in the dialog of her send-file button reaches his
// driver whole; her audio call started by keyboard, accepted by him and
// hung up; her voice message (SDL's disk driver as her microphone) reaches
// him as an MP3; bob's file in the demo crowd's shared files, downloaded
// through the save dialog, equals his.

#include <QImage>
#include <QJsonArray>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#include "GuiSession.h"
#include "lumora/LumoraTestHooks.h"

namespace e2e {
namespace {

constexpr qint64 kBobId = 5000000102;
const QString kChatForm = QStringLiteral("TIMPrivateChatForm");
const QString kVideoToast = QStringLiteral("TVideoChatReminderForm");
const QString kAudioToast = QStringLiteral("TAudioChatReminderForm");
const QString kFileToast = QStringLiteral("TFileTransReminderForm");
const QString kAssistToast = QStringLiteral("TAppShareReminderForm");
const QString kMainForm = QStringLiteral("TIMMainForm");
constexpr qint64 kLunchClubId = 600;
constexpr int kGroupTypeCrowd = 3;

class ChatSessions : public GuiSession {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiSession::ServerRoles();
    roles.push_back("audio");
    roles.push_back("video");
    roles.push_back("file");
    roles.push_back("group");
    return roles;
  }
  // Bob's driver logged in and alice's main window shown; with sound, her
  // program has sound devices.
  standin::ChildProcess& StartBoth(DriverProcess& bob, QJsonObject& probe, bool sound = false) {
    EXPECT_TRUE(bob.Started()) << bob.Transcript();
    bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
    bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
    EXPECT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
    if (sound) NameSoundDevices();
    standin::ChildProcess& palvo = StartAlice(probe);
    EXPECT_TRUE(MainWindowShown(probe)) << Text(probe);
    return palvo;
  }
  // Her sound devices as the demo's alice's: SDL's disk driver reading a
  // 1 kHz tone as her microphone and writing her speaker to a file, her
  // settings naming its first devices (a call or a recording without a
  // device is refused).
  void NameSoundDevices() {
    constexpr int kRate = 16000;
    constexpr int kSeconds = 60;
    std::vector<std::int16_t> tone(kRate * kSeconds);
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / kRate));
    const std::filesystem::path microphone = Root() / "alice.mic.raw";
    std::ofstream(microphone, std::ios::binary)
        .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * 2));
    Export("SDL_AUDIODRIVER", "disk");
    Export("SDL_DISKAUDIOFILEIN", microphone);
    Export("SDL_DISKAUDIOFILE", Root() / "alice.speaker.raw");
    const std::filesystem::path cfg = DataFolder() / "quarvplatform.cfg";
    std::ifstream in(cfg, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::string named = std::regex_replace(
        text, std::regex("<DefAudioDeviceInfo InDeviceId=['\"]-1['\"] OutDeviceId=['\"]-1['\"]/>"),
        "<DefAudioDeviceInfo InDeviceId='0' OutDeviceId='0'/>");
    EXPECT_NE(named, text) << "no default sound devices in " << cfg;
    std::ofstream(cfg, std::ios::binary | std::ios::trunc) << named;
  }
  // The audio call's clock past its first second in her chat window with
  // bob: the panel's bar has settled, its hang-up button in place.
  static bool AudioCallSettled(const QJsonObject& probe) {
    const QJsonObject chat = ChatWindow(probe, kBobId);
    const QString time = chat[QStringLiteral("labels")].toObject()[QStringLiteral("lblTime")].toString();
    return HasChild(chat, QStringLiteral("lblTime")) && !time.isEmpty() && time != QStringLiteral("00:00") &&
           Rect(chat, QStringLiteral("btnClose")).size() == 4;
  }
  // Its panel gone and its length in the prompt bar.
  static bool AudioCallEnded(const QJsonObject& probe) {
    const QJsonObject chat = ChatWindow(probe, kBobId);
    return !HasChild(chat, QStringLiteral("pnlAudioChat")) &&
           chat[QStringLiteral("labels")].toObject()[QStringLiteral("lblPrompt")].toString().contains(
               QStringLiteral("Call length"));
  }
  // Return on bob's toast of that class: its Accept.
  bool AcceptToast(QJsonObject& probe, const QString& toastClass, pid_t pid) {
    const auto shown = [&](const QJsonObject& p) {
      return Window(p, toastClass)[QStringLiteral("title")].toString().startsWith(QStringLiteral("Bobby"));
    };
    probe = WaitProbe(shown);
    if (!shown(probe)) return false;
    return ActivateWindow(XWindowOf(Window(probe, toastClass), pid), toastClass) && m_x.Key({"Return"});
  }
  static QByteArray Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // Bob's file of that name in his folder, 70,000 bytes of a pattern of
  // the seed, offered to alice online.
  QByteArray OfferFile(DriverProcess& bob, const std::string& name, const std::string& id, int seed) {
    const std::filesystem::path offered = Root() / "bob-files" / name;
    std::filesystem::create_directories(offered.parent_path());
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i) bytes.append(static_cast<char>((i * 7 + seed) % 251));
    std::ofstream(offered, std::ios::binary).write(bytes.constData(), bytes.size());
    bob.Command("FileTransInviteImFile 5000000101 \"<file id='" + id + "' name='" + offered.string() +
                "'/>\" 1");
    return bytes;
  }
  // Whether her chat view with bob shows a row that holds the text.
  static bool ChatShows(const QJsonObject& probe, const QString& text) {
    for (const QJsonValue& list : ChatWindow(probe, kBobId)[QStringLiteral("lists")].toArray())
      for (const QJsonValue& row : list[QStringLiteral("rows")].toArray())
        if (row.toString().contains(text)) return true;
    return false;
  }
  // The last link of that text her chat view shows on screen, as a point
  // of her chat window; nullopt when none.
  static std::optional<std::pair<int, int>> LinkPoint(const QJsonObject& chat, const QString& text) {
    const QString view = QStringLiteral("ChatRecvBalloonView");
    const QJsonArray at = Rect(chat, view);
    if (at.size() != 4) return std::nullopt;
    std::optional<std::pair<int, int>> point;
    for (const QJsonValue& frame : chat[QStringLiteral("frames")].toArray()) {
      if (frame[QStringLiteral("objectName")].toString() != view) continue;
      for (const QJsonValue& link :
           frame[QStringLiteral("properties")][QStringLiteral("LinkRects")].toArray()) {
        const QStringList parts = link.toString().split(QLatin1Char('\t'));
        const QStringList box = parts.value(1).split(QLatin1Char(' '));
        if (parts.value(0) != text || box.size() != 4) continue;
        point = std::make_pair(at[0].toInt() + box[0].toInt() + box[2].toInt() / 2,
                               at[1].toInt() + box[1].toInt() + box[3].toInt() / 2);
      }
    }
    return point;
  }
  // Her chat window with bob from the friends tab: the first group's row
  // expands it, and a double click on his row (below it) opens his window,
  // which is made active.
  bool OpenBobsWindow(QJsonObject& probe, pid_t pid) {
    const QString main = QStringLiteral("TIMMainForm");
    const QString friends = QStringLiteral("lbFriends");
    const auto groupsListed = [&](const QJsonObject& p) { return MainListRows(p, friends).size() == 3; };
    probe = WaitProbe(groupsListed);
    const QJsonArray list = Rect(Window(probe, main), friends);
    const std::string mainWindow = XWindowOf(Window(probe, main), pid);
    if (!groupsListed(probe) || list.size() != 4 || mainWindow.empty() || !ActivateWindow(mainWindow, main))
      return false;
    if (!m_x.Click(mainWindow, list[0].toInt() + 60, list[1].toInt() + 15)) return false;
    const auto bobListed = [&](const QJsonObject& p) {
      const QStringList rows = MainListRows(p, friends);
      return rows.size() == 4 && rows[1].startsWith(QStringLiteral("Bobby"));
    };
    probe = WaitProbe(bobListed);
    // Near the top of his row, which grows when selected: on his name.
    if (!bobListed(probe) || !DoubleClickMainRow(probe, friends, pid, 30 + 8)) return false;
    probe = WaitProbe([](const QJsonObject& p) { return !ChatWindow(p, kBobId).isEmpty(); });
    const QJsonObject chat = ChatWindow(probe, kBobId);
    return !chat.isEmpty() && ActivateWindow(XWindowOf(chat, pid), kChatForm);
  }
  // Double-clicks a list of the main window at a height inside it, on a
  // row's text.
  bool DoubleClickMainRow(const QJsonObject& probe, const QString& list, pid_t pid, int rowTop) const {
    const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
    const QJsonArray rect = Rect(main, list);
    const std::string window = XWindowOf(main, pid);
    return rect.size() == 4 && !window.empty() && ActivateWindow(window, QStringLiteral("TIMMainForm")) &&
           m_x.Xdotool({"mousemove", "--sync", "--window", window, std::to_string(rect[0].toInt() + 80),
                        std::to_string(rect[1].toInt() + rowTop)}) &&
           m_x.Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
  }
  static QJsonArray Rect(const QJsonObject& window, const QString& name) {
    return window[QStringLiteral("rects")].toObject()[name].toArray();
  }
  // The stamp in the top left of the call's large picture (her own small
  // picture lies at its bottom right), from a grab of her chat window.
  std::optional<lumora::testhooks::Stamp> RemoteStamp(const QJsonObject& chat,
                                                      const std::string& window) const {
    const QJsonArray rect = Rect(chat, QStringLiteral("pnlRemoteVideo"));
    if (rect.size() != 4) return std::nullopt;
    const std::string file = (Root() / "remote.png").string();
    if (!m_x.Screenshot(window, file)) return std::nullopt;
    QImage grab(QString::fromStdString(file));
    if (grab.isNull()) return std::nullopt;
    const QImage picture = grab.copy(rect[0].toInt(), rect[1].toInt(), rect[2].toInt(), rect[3].toInt())
                               .convertToFormat(QImage::Format_ARGB32);
    return lumora::testhooks::ReadStamp(reinterpret_cast<const std::uint32_t*>(picture.constBits()),
                                        picture.width(), picture.height(),
                                        static_cast<int>(picture.bytesPerLine()));
  }
};

TEST_F(ChatSessions, BobsSecondVideoCallAcceptedInTheToastShowsHisCameraAndHerHangUpItsLength) {
  setenv("PALVO_SYNTHETIC_CAMERAS", "bob camera", 1);
  DriverProcess bob("bob");
  unsetenv("PALVO_SYNTHETIC_CAMERAS");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const auto ringing = [](const QJsonObject& p) {
    return Window(p, kVideoToast)[QStringLiteral("title")].toString().startsWith(QStringLiteral("Bobby"));
  };

  // A call bob cancels while it rings: its invitation is not the one she answers.
  const std::string camera = " 5000000101 \"5000000101:alice camera\"";
  bob.Command("VideoInviteChat e2e-call-1" + camera);
  probe = WaitProbe(ringing);
  ASSERT_TRUE(ringing(probe)) << Text(probe) << bob.Transcript();
  bob.Command("VideoCancelChat e2e-call-1" + camera);
  probe = WaitProbe([&](const QJsonObject& p) { return !ringing(p); });
  ASSERT_FALSE(ringing(probe)) << Text(probe);

  bob.Command("VideoInviteChat e2e-call-2" + camera);
  probe = WaitProbe(ringing);
  ASSERT_TRUE(ringing(probe)) << Text(probe) << bob.Transcript();
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, kVideoToast), palvo.Pid()), kVideoToast));
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto running = [](const QJsonObject& p) {
    return Rect(ChatWindow(p, kBobId), QStringLiteral("pnlRemoteVideo")).size() == 4;
  };
  probe = WaitProbe(running);
  ASSERT_TRUE(running(probe)) << Text(probe);
  ASSERT_TRUE(bob.WaitPrefix("cb Video.OnVideoChating 20506 \"e2e-call-2\" 5000000101")) << bob.Transcript();

  // The call's sound: bob's side opens it as the inviting side does once
  // the call is accepted, and her window takes it by itself, no audio
  // panel and no toast of its own.
  const std::string sound = "ByVideo{6f1c2a9e-0b3d-4e57-9a21-5c8d7e4f30b2}";
  bob.Command("AudioInviteChat " + sound + " 5000000101");
  ASSERT_TRUE(bob.WaitPrefix("cb Audio.OnAudioChating 20405 \"" + sound + "\" 5000000101"))
      << bob.Transcript();
  probe = Probe();
  EXPECT_FALSE(HasChild(ChatWindow(probe, kBobId), QStringLiteral("pnlAudioChat"))) << Text(probe);
  EXPECT_TRUE(Window(probe, kAudioToast).isEmpty()) << Text(probe);

  // His camera's stamp shows and counts up in her large picture.
  const QJsonObject chat = ChatWindow(probe, kBobId);
  const std::string window = XWindowOf(chat, palvo.Pid());
  ASSERT_FALSE(window.empty());
  const std::uint16_t bobTag = lumora::testhooks::StampTag("bob camera");
  std::optional<lumora::testhooks::Stamp> first;
  std::optional<lumora::testhooks::Stamp> later;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline && !(later && later->counter > first->counter)) {
    const auto stamp = RemoteStamp(ChatWindow(Probe(), kBobId), window);
    if (stamp && stamp->tag == bobTag) (first ? later : first) = stamp;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(first.has_value()) << "no stamp of bob's camera in her call";
  ASSERT_TRUE(later && later->counter > first->counter) << "his pictures do not come";
  EXPECT_TRUE(Screenshot(window, "PrivateChatForm-VideoCall"));

  // Her hang-up: the length in the prompt bar, the close at bob's.
  ASSERT_TRUE(ClickChild(ChatWindow(Probe(), kBobId), QStringLiteral("btnClose"), palvo.Pid()));
  const auto ended = [](const QJsonObject& p) {
    const QJsonObject w = ChatWindow(p, kBobId);
    return !HasChild(w, QStringLiteral("pnlRemoteVideo")) &&
           w[QStringLiteral("labels")].toObject()[QStringLiteral("lblPrompt")].toString().contains(
               QStringLiteral("Call length"));
  };
  probe = WaitProbe(ended);
  EXPECT_TRUE(ended(probe)) << Text(probe);
  EXPECT_TRUE(bob.WaitPrefix("cb Video.OnVideoChatClosed 20507 \"e2e-call-2\" 5000000101"))
      << bob.Transcript();
  // Her hang-up ends the call's sound too.
  EXPECT_TRUE(bob.WaitPrefix("cb Audio.OnAudioChatClosed 20404 ")) << bob.Transcript();
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(ChatSessions, BobsAudioCallAcceptedInTheToastAndHungUpByHer) {
  DriverProcess bob("bob");
  QJsonObject probe;
  standin::ChildProcess& palvo = StartBoth(bob, probe);
  ASSERT_FALSE(HasFailure());
  bob.Command("AudioInviteChat e2e-audio-1 5000000101");
  ASSERT_TRUE(AcceptToast(probe, kAudioToast, palvo.Pid())) << Text(probe) << bob.Transcript();
  ASSERT_TRUE(bob.WaitPrefix("cb Audio.OnAudioChating 20405 \"e2e-audio-1\" 5000000101")) << bob.Transcript();
  probe = WaitProbe(AudioCallSettled);
  ASSERT_TRUE(AudioCallSettled(probe)) << Text(probe);

  ASSERT_TRUE(ClickChild(ChatWindow(probe, kBobId), QStringLiteral("btnClose"), palvo.Pid()));
  probe = WaitProbe(AudioCallEnded);
  EXPECT_TRUE(AudioCallEnded(probe)) << Text(probe);
  EXPECT_TRUE(bob.WaitPrefix("cb Audio.OnAudioChatClosed 20404 \"e2e-audio-1\" 5000000101"))
      << bob.Transcript();
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(ChatSessions, BobsFileAcceptedInTheToastArrivesInHerReceiveFolderEqual) {
  DriverProcess bob("bob");
  QJsonObject probe;
  standin::ChildProcess& palvo = StartBoth(bob, probe);
  ASSERT_FALSE(HasFailure());
  const QByteArray bytes = OfferFile(bob, "Lake trip.bin", "e2e-file-1", 0);
  ASSERT_TRUE(AcceptToast(probe, kFileToast, palvo.Pid())) << Text(probe) << bob.Transcript();

  // The finished notice in her chat with bob, and her copy under FileRecv.
  std::filesystem::path received;
  const auto arrived = [&](const QJsonObject& p) {
    if (!ChatShows(p, QStringLiteral("Lake trip.bin"))) return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Root(), error))
      if (entry.path().filename() == "Lake trip.bin" && entry.path().parent_path().filename() == "FileRecv")
        received = entry.path();
    return !received.empty() && Bytes(received) == bytes;
  };
  probe = WaitProbe(arrived);
  EXPECT_TRUE(arrived(probe)) << Text(probe) << bob.Transcript() << " received: " << received;
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(ChatSessions, BobsFileOfANameHerFolderHoldsLandsBesideItAndItsNoticeForwardsIt) {
  // A forwarded file goes to him offline, through the file store.
  ASSERT_TRUE(ServeFileStore());
  DriverProcess bob("bob");
  QJsonObject probe;
  standin::ChildProcess& palvo = StartBoth(bob, probe);
  ASSERT_FALSE(HasFailure());
  // Her receive folder holds a file of the name already: her user folder
  // is there once she has logged in.
  std::filesystem::path folder;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (folder.empty() && std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataFolder(), error))
      if (entry.is_directory() && entry.path().filename() == "5000000101") folder = entry.path() / "FileRecv";
    if (folder.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(folder.empty()) << "no user folder of alice under " << DataFolder();
  std::filesystem::create_directories(folder);
  const QByteArray old("the copy she kept");
  std::ofstream(folder / "Lake trip.bin", std::ios::binary).write(old.constData(), old.size());

  const QByteArray bytes = OfferFile(bob, "Lake trip.bin", "e2e-file-2", 3);
  ASSERT_TRUE(AcceptToast(probe, kFileToast, palvo.Pid())) << Text(probe) << bob.Transcript();
  const std::filesystem::path copy = folder / "Lake trip(1).bin";
  const auto arrived = [&](const QJsonObject& p) {
    return ChatShows(p, QStringLiteral("Lake trip(1).bin")) && Bytes(copy) == bytes &&
           LinkPoint(ChatWindow(p, kBobId), QStringLiteral("Forward")).has_value();
  };
  probe = WaitProbe(arrived);
  ASSERT_TRUE(arrived(probe)) << Text(probe) << bob.Transcript();
  EXPECT_EQ(Bytes(folder / "Lake trip.bin"), old);

  // The notice's forward link ("转发", in English "Forward"): the
  // forward-file window with her new copy.
  const QJsonObject chat = ChatWindow(probe, kBobId);
  const auto link = LinkPoint(chat, QStringLiteral("Forward"));
  const std::string window = XWindowOf(chat, palvo.Pid());
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(m_x.Click(window, link->first, link->second));
  const QString forward = QStringLiteral("TIMForwardFileForm");
  const auto opened = [&](const QJsonObject& p) {
    return Window(p, forward)[QStringLiteral("labels")][QStringLiteral("lblFileName")].toString().startsWith(
        QStringLiteral("Lake trip(1).bin"));
  };
  probe = WaitProbe(opened);
  ASSERT_TRUE(opened(probe)) << Text(probe);
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, forward), palvo.Pid()), forward));

  // Bob picked with the keyboard: the filter shortens the tree, his name
  // typed in the tree picks his node, Add, then OK.
  const auto chosen = [&](const QJsonObject& p) {
    for (const QJsonValue& list : Window(p, forward)[QStringLiteral("lists")].toArray())
      if (list[QStringLiteral("class")].toString() == QLatin1String("TNormalUserListBox"))
        for (const QJsonValue& row : list[QStringLiteral("rows")].toArray())
          if (row.toString().startsWith(QStringLiteral("Bob"))) return true;
    return false;
  };
  ASSERT_TRUE(PressUntilFocus(probe, forward, QStringLiteral("edtFilter"))) << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, "Bob")) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, forward, QStringLiteral("tvSelUsers"))) << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, "Bob")) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, forward, QStringLiteral("btnAdd")) && PressAndWait(probe, {"space"}))
      << Text(probe);
  probe = WaitProbe(chosen);
  ASSERT_TRUE(chosen(probe)) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, forward, QStringLiteral("btnOk")) && PressAndWait(probe, {"space"}))
      << Text(probe);
  probe = WaitProbe([&](const QJsonObject& p) { return Window(p, forward).isEmpty(); });
  EXPECT_TRUE(Window(probe, forward).isEmpty()) << Text(probe);

  // Bob's driver hears her offline offer of the copy.
  EXPECT_TRUE(bob.WaitLine([](const std::string& line) {
    return line.starts_with("cb FileTrans.OnFileTransImFileInvite 21101 5000000101 \"") &&
           line.find("\"Lake trip(1).bin\"") != std::string::npos;
  })) << bob.Transcript();
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(ChatSessions, BobsRemoteControlAcceptedInTheToastSwitchesHerMainWindowsTab) {
  DriverProcess bob("bob");
  QJsonObject probe;
  standin::ChildProcess& palvo = StartBoth(bob, probe);
  ASSERT_FALSE(HasFailure());
  bob.Command("AppShareInviteChat {e2e-share-1} 5000000101 5000000101 0");
  ASSERT_TRUE(AcceptToast(probe, kAssistToast, palvo.Pid())) << Text(probe) << bob.Transcript();
  const auto hosting = [](const QJsonObject& p) {
    return HasChild(ChatWindow(p, kBobId), QStringLiteral("pnlHostProcessing"));
  };
  probe = WaitProbe(hosting);
  ASSERT_TRUE(hosting(probe)) << Text(probe);

  // Bob's driver views her screen.
  const std::string screen = "5000000101:screencapture";
  ASSERT_TRUE(bob.WaitPrefix("cb AppShare.OnAppShareCreated 21028 0 0 5000000101 \"" + screen + "\""))
      << bob.Transcript();
  bob.Command("view 31");
  bob.Command("VideoOpenDevice 1 0 0 5000000101 \"" + screen + "\" 31");
  ASSERT_TRUE(bob.WaitPrefix("cb Video.OnVideoWindowSet 20508 ")) << bob.Transcript();

  // Her main window in front on its friends tab; his button down and up at
  // its organisation tab, in the shared picture's (the screen's) pixels.
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, kMainForm), palvo.Pid()), kMainForm));
  const auto front = [](const QJsonObject& p) {
    const QJsonObject main = Window(p, kMainForm);
    return main[QStringLiteral("active")].toBool() && HasChild(main, QStringLiteral("lbFriends")) &&
           Rect(main, QStringLiteral("btnOrganizationTab")).size() == 4;
  };
  probe = WaitProbe(front);
  ASSERT_TRUE(front(probe)) << Text(probe);
  const QJsonObject main = Window(probe, kMainForm);
  const QJsonArray tab = Rect(main, QStringLiteral("btnOrganizationTab"));
  const int x = main[QStringLiteral("x")].toInt() + tab[0].toInt() + tab[2].toInt() / 2;
  const int y = main[QStringLiteral("y")].toInt() + tab[1].toInt() + tab[3].toInt() / 2;
  for (const char* message : {"513", "514"})
    bob.Command("AppShareSendControlData \"" + screen + "\" \"<TFadexAppShareControlData Msg='" + message +
                "' WParam='1' LParam='" + std::to_string((y << 16) | x) + "'/>\"");
  const auto switched = [](const QJsonObject& p) {
    return HasChild(Window(p, kMainForm), QStringLiteral("tvPubGroup"));
  };
  probe = WaitProbe(switched);
  EXPECT_TRUE(switched(probe)) << Text(probe) << bob.Transcript();
  bob.Command("AppShareCloseChat {e2e-share-1}");
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

// The sessions alice starts: a suite of their own, so that CTest runs them
// beside the others.
class HerChatSessions : public ChatSessions {};

TEST_F(HerChatSessions, HerFileChosenInTheDialogOfHerSendButtonReachesBobEqual) {
  DriverProcess bob("bob");
  QJsonObject probe;
  standin::ChildProcess& palvo = StartBoth(bob, probe);
  ASSERT_FALSE(HasFailure());
  const std::filesystem::path chosen = Root() / "alice-files" / "Harbour plan.bin";
  std::filesystem::create_directories(chosen.parent_path());
  QByteArray bytes;
  for (int i = 0; i < 50000; ++i) bytes.append(static_cast<char>(i * 13 % 241));
  std::ofstream(chosen, std::ios::binary).write(bytes.constData(), bytes.size());

  ASSERT_TRUE(OpenBobsWindow(probe, palvo.Pid())) << Text(probe);
  ASSERT_TRUE(ClickChild(ChatWindow(probe, kBobId), QStringLiteral("btnBigSendFiles"), palvo.Pid()));
  ASSERT_TRUE(AnswerFileDialog(probe, palvo.Pid(), chosen.string())) << Text(probe);

  // Bob's driver hears the offer and takes it into his folder.
  const auto offer = bob.WaitPrefix("cb FileTrans.OnFileTransImFileInvite 21101 5000000101 \"");
  ASSERT_TRUE(offer) << bob.Transcript();
  const std::string::size_type from = offer->find('"') + 1;
  const std::string id = offer->substr(from, offer->find('"', from) - from);
  const std::filesystem::path save = Root() / "bob-files" / "Harbour plan.bin";
  std::filesystem::create_directories(save.parent_path());
  bob.Command("FileTransAcceptImFile " + id + " \"" + save.string() + "\"");
  ASSERT_TRUE(bob.WaitPrefix("cb FileTrans.OnFileTransEnd 21106 \"" + id + "\"")) << bob.Transcript();
  EXPECT_EQ(Bytes(save), bytes);
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(HerChatSessions, HerAudioCallByKeyboardAcceptedByBobRunsAndHerHangUpReachesHim) {
  DriverProcess bob("bob");
  QJsonObject probe;
  standin::ChildProcess& palvo = StartBoth(bob, probe, true);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(OpenBobsWindow(probe, palvo.Pid())) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, kChatForm, QStringLiteral("btnBigAudioChat"))) << Text(probe);
  ASSERT_TRUE(PressAndWait(probe, {"space"})) << Text(probe);

  const auto invite = bob.WaitPrefix("cb Audio.OnAudioChatInvite 20401 ");
  ASSERT_TRUE(invite) << Text(ChatWindow(Probe(), kBobId)) << bob.Transcript();
  std::smatch id;
  const std::regex quoted("\"([^\"]+)\"");
  ASSERT_TRUE(std::regex_search(*invite, id, quoted)) << *invite;
  bob.Command("AudioAcceptChat " + id[1].str() + " 5000000101");
  probe = WaitProbe(AudioCallSettled);
  ASSERT_TRUE(AudioCallSettled(probe)) << Text(probe) << bob.Transcript();

  ASSERT_TRUE(ClickChild(ChatWindow(probe, kBobId), QStringLiteral("btnClose"), palvo.Pid()));
  probe = WaitProbe(AudioCallEnded);
  EXPECT_TRUE(AudioCallEnded(probe)) << Text(probe);
  EXPECT_TRUE(bob.WaitPrefix("cb Audio.OnAudioChatClosed 20404 \"" + id[1].str() + "\"")) << bob.Transcript();
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(HerChatSessions, HerVoiceMessageReachesBobAsAnMp3) {
  ASSERT_TRUE(ServeFileStore());
  DriverProcess bob("bob");
  QJsonObject probe;
  standin::ChildProcess& palvo = StartBoth(bob, probe, true);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(OpenBobsWindow(probe, palvo.Pid())) << Text(probe);

  // Two seconds recorded from her microphone, then Send.
  ASSERT_TRUE(ClickChild(ChatWindow(probe, kBobId), QStringLiteral("btnStartRecordAudioMsg"), palvo.Pid()));
  const auto recorded = [](const QJsonObject& p) {
    const QJsonObject chat = ChatWindow(p, kBobId);
    QString seconds = chat[QStringLiteral("labels")].toObject()[QStringLiteral("lblRecordTime")].toString();
    seconds.remove(QLatin1Char('"'));
    return HasChild(chat, QStringLiteral("pnlAudioRecord")) && seconds.toInt() >= 2;
  };
  probe = WaitProbe(recorded);
  ASSERT_TRUE(recorded(probe)) << Text(probe);
  ASSERT_TRUE(ClickChild(ChatWindow(probe, kBobId), QStringLiteral("btnSendAudioMsg"), palvo.Pid()));
  const auto sent = [](const QJsonObject& p) {
    const QJsonObject chat = ChatWindow(p, kBobId);
    return !chat.isEmpty() && !HasChild(chat, QStringLiteral("pnlAudioRecord"));
  };
  probe = WaitProbe(sent);
  ASSERT_TRUE(sent(probe)) << Text(probe);

  // Bob's driver prints the voice file it downloaded: an MP3 to ffprobe.
  const auto voice = bob.WaitPrefix("cb Chat.OnChatRecvBinaryMessage 20602 0 0 5000000101 5000000102 ");
  ASSERT_TRUE(voice) << bob.Transcript();
  std::string file = voice->substr(voice->rfind(' ') + 1);
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
  std::string format;
  m_x.Output(
      {"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "default=nw=1:nk=1", file},
      &format);
  EXPECT_EQ(format, "mp3") << *voice;
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(HerChatSessions, BobsCrowdFileDownloadedFromTheSharedFilesEqualsHis) {
  ASSERT_TRUE(ServeFileStore());
  DriverProcess bob("bob");
  QJsonObject probe;
  standin::ChildProcess& palvo = StartBoth(bob, probe);
  ASSERT_FALSE(HasFailure());
  const std::filesystem::path shared = Root() / "bob-files" / "Lunch menu.txt";
  std::filesystem::create_directories(shared.parent_path());
  std::ofstream(shared, std::ios::binary) << "Monday noodles, Tuesday dumplings.\n";
  bob.Command("FileTransUploadFile 3 600 \"<file id='e2e-crowd-file-1' name='" + shared.string() + "'/>\"");
  ASSERT_TRUE(bob.WaitLine([](const std::string& line) {
    return line.starts_with("cb FileTrans.OnGroupFileAdded 21018 3 600 ") &&
           line.find("id='e2e-crowd-file-1'") != std::string::npos;
  })) << bob.Transcript();

  // Her crowd window from the crowds tab, on its shared files.
  ASSERT_TRUE(ClickChild(Window(probe, kMainForm), QStringLiteral("btnCrowdDiscussionTab"), palvo.Pid()));
  const auto crowdListed = [](const QJsonObject& p) {
    return MainListRows(p, QStringLiteral("IMCrowdListBox")).size() == 1;
  };
  probe = WaitProbe(crowdListed);
  ASSERT_TRUE(crowdListed(probe)) << Text(probe);
  ASSERT_TRUE(DoubleClickMainRow(probe, QStringLiteral("IMCrowdListBox"), palvo.Pid(), 15));
  const auto crowd = [](const QJsonObject& p) { return ChatWindow(p, 0, kGroupTypeCrowd, kLunchClubId); };
  probe =
      WaitProbe([&](const QJsonObject& p) { return HasChild(crowd(p), QStringLiteral("btnBigCrowdShare")); });
  ASSERT_TRUE(ClickChild(crowd(probe), QStringLiteral("btnBigCrowdShare"), palvo.Pid())) << Text(probe);
  const QString name = QStringLiteral("Lunch menu.txt");
  const auto listed = [&](const QJsonObject& p) {
    return ListRows(crowd(p), QStringLiteral("lbCrowdShare")).contains(name);
  };
  probe = WaitProbe(listed);
  ASSERT_TRUE(listed(probe)) << Text(probe);

  // Its row chosen, the row's menu by the Menu key, "下载", the save dialog.
  constexpr int kRowHeight = 25;  // until a row is selected
  const int row = static_cast<int>(ListRows(crowd(probe), QStringLiteral("lbCrowdShare")).indexOf(name));
  const QJsonArray list = Rect(crowd(probe), QStringLiteral("lbCrowdShare"));
  const std::string window = XWindowOf(crowd(probe), palvo.Pid());
  ASSERT_TRUE(ActivateWindow(window, kChatForm));
  ASSERT_TRUE(m_x.Click(window, list[0].toInt() + 60, list[1].toInt() + row * kRowHeight + kRowHeight / 2));
  const QString menu = QStringLiteral("ppCrowdShare");
  ASSERT_TRUE(OpenMenuByKey(probe, menu, "Menu")) << Text(probe);
  ASSERT_TRUE(HighlightMenuEntry(probe, menu, QStringLiteral("acDownloadFile"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  const std::filesystem::path copy = Root() / "alice-files" / "Lunch menu.txt";
  std::filesystem::create_directories(copy.parent_path());
  ASSERT_TRUE(AnswerFileDialog(probe, palvo.Pid(), copy.string())) << Text(probe);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (Bytes(copy) != Bytes(shared) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Bytes(copy), Bytes(shared));
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e

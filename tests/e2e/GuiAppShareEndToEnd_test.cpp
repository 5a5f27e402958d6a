// Remote assistance between the real program under Xvfb and bob's
// palvo-driver, through the real modules and the stand-in's video relay,
// both ways. Bob invites alice to watch his screen: she accepts in the
// toast, her chat window's view paints his screen, and her click in the view
// reaches his driver as a control record with the picture's coordinates.
// Bob asks to control her computer: she accepts, his driver's view shows her
// screen at its size, his click record reaches a window of another program
// on her screen through her replay, and once she unchecks her box his next
// click no longer arrives.

#include <sys/wait.h>

#include <QJsonArray>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "GuiSession.h"

namespace e2e {
namespace {

constexpr qint64 kAliceId = 5000000101;
constexpr qint64 kBobId = 5000000102;
// The driver's view that the video module gives bob's picture of a share.
constexpr int kBobView = 7;
const QString kToast = QStringLiteral("TAppShareReminderForm");
const QString kChatWindow = QStringLiteral("TIMPrivateChatForm");
// The test screen: the whole of it is what a chat session shares.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
// Control record ids and the left button's key state, as the peers number them.
constexpr int kMouseMove = 512;
constexpr int kLButtonDown = 513;
constexpr int kLButtonUp = 514;
constexpr int kMkLButton = 1;

std::string Record(int msg, int wParam, int x, int y) {
  std::ostringstream out;
  out << "<TFadexAppShareControlData Msg=\"" << msg << "\" WParam=\"" << wParam << "\" LParam=\""
      << ((y << 16) | x) << "\"/>";
  return out.str();
}
// The record as a driver command's quoted argument.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class AppShareEndToEnd : public GuiSession {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiSession::ServerRoles();
    roles.push_back("audio");
    roles.push_back("video");
    return roles;
  }

  // Bob's driver logged in, alice's program showing her main window, and
  // each seeing the other online.
  void StartBoth() {
    m_bob = std::make_unique<DriverProcess>("bob");
    ASSERT_TRUE(m_bob->Started()) << m_bob->Transcript();
    m_bob->Command("view " + std::to_string(kBobView));
    m_bob->Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
    m_bob->Command("ImLogin bob bob-pw 1 1 ui-bob false");
    ASSERT_TRUE(m_bob->WaitPrefix("cb Group.OnGroupReportAllEnd")) << m_bob->Transcript();
    QJsonObject probe;
    m_palvo = &StartAlice(probe);
    ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
    ASSERT_TRUE(m_bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + std::to_string(kAliceId) + " "))
        << m_bob->Transcript();
  }

  // Bob's invitation (host: who shares), accepted in alice's toast; the
  // probe once her chat window shows the running session.
  QJsonObject InviteAndAccept(const std::string& session, qint64 host, const QString& running) {
    // His invitation's custom data names his test view to the video module.
    m_bob->Command("AppShareInviteChat " + session + " " + std::to_string(kAliceId) + " " +
                   std::to_string(host) + " " + std::to_string(kBobView));
    QJsonObject probe =
        WaitProbe([](const QJsonObject& p) { return HasChild(Window(p, kToast), "lblAccept"); });
    const QJsonObject toast = Window(probe, kToast);
    EXPECT_FALSE(toast.isEmpty()) << Text(probe) << m_bob->Transcript();
    if (toast.isEmpty() || !ClickChild(toast, QStringLiteral("lblAccept"), m_palvo->Pid())) return {};
    const auto shown = [&](const QJsonObject& p) { return HasChild(ChatWindow(p, kBobId), running); };
    probe = WaitProbe(shown);
    EXPECT_TRUE(shown(probe)) << Text(probe) << m_bob->Transcript();
    return probe;
  }

  // The view's probe properties in the chat window with bob.
  static QJsonObject ViewProperties(const QJsonObject& probe) {
    for (const QJsonValue& frame : ChatWindow(probe, kBobId)[QStringLiteral("frames")].toArray()) {
      if (frame[QStringLiteral("objectName")].toString() == QLatin1String("AppShareView"))
        return frame[QStringLiteral("properties")].toObject();
    }
    return {};
  }

  // Whether bob's driver printed a control record with that text, from line from on.
  std::optional<std::string> BobGot(const std::string& record, std::chrono::milliseconds limit) {
    std::string escaped;
    for (char c : record) {
      if (c == '"') escaped += '\\';
      escaped += c;
    }
    return m_bob->WaitLine(
        [&](const std::string& line) {
          return line.rfind("cb AppShare.OnAppShareRecvControlData 20526 ", 0) == 0 &&
                 line.find(escaped) != std::string::npos;
        },
        limit);
  }

  std::unique_ptr<DriverProcess> m_bob;
  // Whether her program's log holds at least `count` lines of control
  // records it dropped for want of a grant.
  bool WaitDroppedControlRecords(int count) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      int dropped = 0;
      std::error_code error;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(DataFolder(), error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
        std::ifstream log(entry.path());
        for (std::string line; std::getline(log, line);)
          if (line.find("without a control grant, dropped") != std::string::npos) ++dropped;
      }
      if (dropped >= count) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  standin::ChildProcess* m_palvo = nullptr;
};

TEST_F(AppShareEndToEnd, AliceViewsBobsScreenAndHerClickReachesHim) {
  StartBoth();
  ASSERT_FALSE(HasFatalFailure());
  QJsonObject probe = InviteAndAccept("{e2e-watch-bob}", kBobId, QStringLiteral("AppShareView"));
  ASSERT_FALSE(probe.isEmpty());
  // His screen at its own size, and pictures coming.
  const auto painting = [](const QJsonObject& p) {
    const QJsonObject view = ViewProperties(p);
    return view[QStringLiteral("VideoWidth")].toInt() == kScreenWidth &&
           view[QStringLiteral("VideoHeight")].toInt() == kScreenHeight &&
           view[QStringLiteral("PaintedFrames")].toInt() > 0;
  };
  probe = WaitProbe(painting);
  ASSERT_TRUE(painting(probe)) << Text(probe) << m_bob->Transcript();
  const int painted = ViewProperties(probe)[QStringLiteral("PaintedFrames")].toInt();
  const auto more = [&](const QJsonObject& p) {
    return ViewProperties(p)[QStringLiteral("PaintedFrames")].toInt() > painted;
  };
  probe = WaitProbe(more);
  ASSERT_TRUE(more(probe)) << Text(probe);
  EXPECT_TRUE(ViewProperties(probe)[QStringLiteral("RemoteControl")].toBool()) << Text(probe);
  const QJsonObject window = ChatWindow(probe, kBobId);
  EXPECT_TRUE(Screenshot(XWindowOf(window, m_palvo->Pid()), "AppShareViewer-RealScreen"));

  // A click 30 pixels into the picture (the box shows its top left corner).
  const QJsonArray view = window[QStringLiteral("rects")][QStringLiteral("AppShareView")].toArray();
  ASSERT_EQ(view.size(), 4) << Text(window);
  const std::string id = XWindowOf(window, m_palvo->Pid());
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(m_x.Click(id, view[0].toInt() + 30, view[1].toInt() + 40));
  EXPECT_TRUE(BobGot(Record(kLButtonDown, kMkLButton, 30, 40), DriverProcess::kPatience))
      << m_bob->Transcript();
  EXPECT_TRUE(BobGot(Record(kLButtonUp, 0, 30, 40), DriverProcess::kPatience)) << m_bob->Transcript();

  m_bob->Command("AppShareCloseChat {e2e-watch-bob}");
  const auto ended = [](const QJsonObject& p) { return !HasChild(ChatWindow(p, kBobId), "AppShareView"); };
  probe = WaitProbe(ended);
  EXPECT_TRUE(ended(probe)) << Text(probe);
  EXPECT_TRUE(m_bob->Quit()) << m_bob->Transcript();
  EXPECT_EQ(Terminate(*m_palvo), 0);
}

TEST_F(AppShareEndToEnd, BobViewsAlicesScreenAndHisClicksReachHerDesktopWhileSheAllows) {
  // A window of another program on her screen, clear of her own windows.
  const std::pair<pid_t, int> started = m_x.StartEventWindow(1000, 780, 240, 200, 0x3366cc);
  const pid_t child = started.first;
  const int events = started.second;
  ASSERT_GT(child, 0) << m_x.Error();
  StartBoth();
  ASSERT_FALSE(HasFatalFailure());
  const std::string alice = std::to_string(kAliceId);
  QJsonObject probe = InviteAndAccept("{e2e-help-alice}", kAliceId, QStringLiteral("cbAllowControl"));
  ASSERT_FALSE(probe.isEmpty());
  const auto created = m_bob->WaitPrefix("cb AppShare.OnAppShareCreated 21028 0 0 " + alice + " ");
  ASSERT_TRUE(created) << m_bob->Transcript();
  const std::vector<std::string> fields = Fields(*created);
  ASSERT_EQ(fields.size(), 7u) << *created;
  const std::string device = fields[6];

  // His view of her screen, at its size.
  const auto set = m_bob->WaitPrefix("cb Video.OnVideoWindowSet 20508 ");
  ASSERT_TRUE(set) << m_bob->Transcript();
  const std::string surface = Fields(*set).back();
  const std::string screen = " " + std::to_string(kScreenWidth) + " " + std::to_string(kScreenHeight) + " ";
  bool sized = false;
  for (int asked = 0; !sized && asked < 600; ++asked) {
    m_bob->Command("surface " + surface);
    const auto line = m_bob->WaitNth("surface ", asked);
    ASSERT_TRUE(line) << m_bob->Transcript();
    sized = line->find(screen) != std::string::npos;
    if (!sized) m_bob->Command("sleep 100");
  }
  ASSERT_TRUE(sized) << m_bob->Transcript();

  // His click lands in the other program's window, where he points: the
  // window raised over hers, the points well inside it.
  const std::vector<std::string> ids = m_x.FindWindows("palvo colour window", child);
  ASSERT_EQ(ids.size(), 1u);
  ASSERT_TRUE(m_x.Xdotool({"windowraise", ids.front()}));
  std::string shape;
  m_x.Output({"xdotool", "getwindowgeometry", "--shell", ids.front()}, &shape);
  int x = 0;
  int y = 0;
  const auto at = shape.find("X=");
  ASSERT_NE(at, std::string::npos) << shape;
  ASSERT_EQ(std::sscanf(shape.c_str() + at, "X=%d\nY=%d", &x, &y), 2) << shape;
  const auto click = [&](int dx, int dy) {
    m_bob->Command("AppShareSendControlData " + Quoted(device) + " " +
                   Quoted(Record(kMouseMove, 0, x + dx, y + dy)));
    m_bob->Command("AppShareSendControlData " + Quoted(device) + " " +
                   Quoted(Record(kLButtonDown, kMkLButton, x + dx, y + dy)));
    m_bob->Command("AppShareSendControlData " + Quoted(device) + " " +
                   Quoted(Record(kLButtonUp, 0, x + dx, y + dy)));
  };
  // Where on the screen the child's next press was; moves and releases are skipped.
  const auto nextPress = [&] {
    for (;;) {
      const std::string line = palvotest::XSession::ReadLine(events, DriverProcess::kPatience);
      if (line.empty()) return std::string("none");
      int button = 0;
      int rx = 0;
      int ry = 0;
      if (std::sscanf(line.c_str(), "press %d %*d %*d %d %d", &button, &rx, &ry) == 3)
        return std::to_string(button) + " at " + std::to_string(rx - x) + "," + std::to_string(ry - y);
    }
  };
  click(20, 25);
  EXPECT_EQ(nextPress(), "1 at 20,25");

  // She unchecks her box: he is told, and his next click does not arrive;
  // the one after her check again does.
  probe = Probe();
  ASSERT_TRUE(ClickChild(ChatWindow(probe, kBobId), QStringLiteral("cbAllowControl"), m_palvo->Pid()));
  ASSERT_TRUE(m_bob->WaitPrefix("cb AppShare.OnAppShareControlRefused 20908 ")) << m_bob->Transcript();
  click(60, 70);
  // Her program drops each of the three records as it arrives; she checks
  // the box again only then, or a record still on its way would be taken.
  ASSERT_TRUE(WaitDroppedControlRecords(3)) << "her program did not log the three refused records";
  probe = Probe();
  ASSERT_TRUE(ClickChild(ChatWindow(probe, kBobId), QStringLiteral("cbAllowControl"), m_palvo->Pid()));
  ASSERT_TRUE(m_bob->WaitPrefix("cb AppShare.OnAppShareControlAccepted ")) << m_bob->Transcript();
  click(100, 110);
  EXPECT_EQ(nextPress(), "1 at 100,110") << "the click while refused arrived";

  m_bob->Command("AppShareCloseChat {e2e-help-alice}");
  const auto ended = [](const QJsonObject& p) { return !HasChild(ChatWindow(p, kBobId), "cbAllowControl"); };
  probe = WaitProbe(ended);
  EXPECT_TRUE(ended(probe)) << Text(probe);
  EXPECT_TRUE(m_bob->Quit()) << m_bob->Transcript();
  EXPECT_EQ(Terminate(*m_palvo), 0);
  close(events);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace e2e

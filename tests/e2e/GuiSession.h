#pragma once

// The fixture of the GUI's end-to-end tests: the real program build/bin/Palvo
// on an X server of the test's own (Xvfb with openbox and trayer), against
// PalvoStandin with the demo directory (tests/demo/demo-directory.json).
// Each test gets fresh HOME and XDG folders, a data folder pointed at the
// stand-in by palvo-driver (ImSetServerAddressAndPort), and a probe file
// that every Palvo it starts rewrites (quarv/GuiProbe.h). Tests drive the
// program with xdotool (the XSession's Type, Key, Click), wait on the probe
// and save screenshots under PALVO_SCREENSHOT_DIR. KillServer and
// RestartServer take the stand-in away and bring a new one back on the
// same ports, for the clients' own reconnect.
//
// The variables are set in the test process itself, so that every program
// it starts (and every program those start) inherits them. Teardown ends
// the programs it started and those they started themselves (found by
// their program file and probe file), by process id, and fails the test on
// a ThreadSanitizer report in the error output of a program it started.
//
// One test thread.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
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
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "DriverProcess.h"
#include "Nginx.h"
#include "StandinClient.h"
#include "XSession.h"

namespace e2e {

class GuiSession : public ::testing::Test {
 protected:
  // Ten times what a loaded two-core machine needs (the program starts in
  // a sanitizer build, logs in, or shows a window).
  static constexpr std::chrono::milliseconds kPatience{120000};
  // For keys to arrive: a key not taken by then went to another window or
  // to a shortcut, and no wait would bring it.
  static constexpr std::chrono::milliseconds kKeyPatience{30000};

  void SetUp() override {
    ASSERT_TRUE(m_x.Ready()) << m_x.Error();
    ASSERT_TRUE(m_x.StartWindowManager()) << m_x.Error();
    ASSERT_TRUE(m_x.StartTray()) << m_x.Error();
    std::string pattern = (std::filesystem::temp_directory_path() / "palvo-gui-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    for (const char* folder : {"home", "data", "config", "runtime", "bin"})
      std::filesystem::create_directories(m_root / folder);
    chmod((m_root / "runtime").c_str(), 0700);
    Export("HOME", m_root / "home");
    Export("XDG_DATA_HOME", m_root / "data");
    Export("XDG_CONFIG_HOME", m_root / "config");
    Export("XDG_RUNTIME_DIR", m_root / "runtime");
    Export("PALVO_GUI_PROBE", ProbeFile());
    Export("DISPLAY", m_x.Display());
    Export("QT_QPA_PLATFORM", "xcb");
    // English texts whatever the machine's locale.
    Export("LANG", "en_US.UTF-8");
    Export("LC_ALL", "en_US.UTF-8");
    Export("PATH", (m_root / "bin").string() + ":" + Saved("PATH"));
    // No session bus: the desktop services fall back to xdg-open.
    Export("DBUS_SESSION_BUS_ADDRESS", "disabled:");

    StartServer();
    ASSERT_TRUE(m_server->Ready());
    DriverProcess setter("gui-address", DataFolder());
    ASSERT_TRUE(setter.Started()) << setter.Transcript();
    setter.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
    setter.Command("ImGetServerAddressAndPort");
    ASSERT_TRUE(setter.WaitPrefix("ret ImGetServerAddressAndPort")) << setter.Transcript();
    ASSERT_TRUE(setter.Quit()) << setter.Transcript();
  }

  void TearDown() override {
    // The programs started by programs of this test first, then ours.
    for (pid_t pid : OurPalvoProcesses()) {
      bool started = false;
      for (const auto& child : m_programs) started = started || child->Pid() == pid;
      if (!started) kill(pid, SIGKILL);
    }
    m_programs.clear();
    if (!m_root.empty()) ExpectNoRaceReports();
    LetHeldPortsGo();
    m_nginx.reset();
    m_server.reset();
    for (const auto& [name, value] : m_saved) {
      if (value.has_value())
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ignored;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ignored);
  }

  // The stand-in's roles; a fixture that needs another adds it.
  virtual std::vector<std::string> ServerRoles() const { return kServerRoles; }

  // The stand-in's `file` role (the fixture lists it) keeps what the relay
  // receives in a folder of the test that an nginx serves, so that pictures
  // and files move between the program and palvo-driver peers as between
  // real clients. False when nginx is missing or does not start.
  bool ServeFileStore() {
    if (!standin::NginxProcess::Available()) return false;
    const std::filesystem::path store = m_root / "filestore";
    std::filesystem::create_directories(store);
    m_nginx = std::make_unique<standin::NginxProcess>(standin::NginxProcess::Options{store.string(), "", ""});
    if (!m_nginx->Ready()) return false;
    return m_server
        ->Command({{"cmd", "set"},
                   {"role", "file"},
                   {"store_dir", store.string()},
                   {"url_base", "http://127.0.0.1:" + std::to_string(m_nginx->Port())}})["ok"]
        .Bool();
  }

  // The stand-in with the demo directory; extraArgs follow on its command
  // line.
  void StartServer(const std::vector<std::string>& extraArgs = {}) {
    std::vector<std::string> args{
        "--dataset", std::string(std::getenv("PALVO_SOURCE_DIR")) + "/tests/demo/demo-directory.json"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    m_server = std::make_unique<standin::StandinProcess>(ServerRoles(), args);
  }
  // The server goes at once (SIGKILL): clients see their connections drop.
  // Its ports stay taken by sockets of this test until RestartServer's
  // stand-in listens on them (bound with SO_REUSEPORT beside its listeners,
  // never listening, so that a client is refused as by a server that is
  // gone): a freed port would be free for any program's next socket, and on
  // a busy machine one takes it before the new stand-in can.
  void KillServer() {
    for (const std::string& role : ServerRoles()) {
      m_serverPorts[role] = m_server->Port(role);
      const int held = HoldPort(m_serverPorts[role]);
      EXPECT_GE(held, 0) << role << " port " << m_serverPorts[role] << ": " << std::strerror(errno);
      if (held >= 0) m_heldPorts.push_back(held);
    }
    kill(m_server->Pid(), SIGKILL);
    m_server.reset();
  }
  // A new stand-in where the killed one listened, for the clients that
  // reconnect by themselves.
  bool RestartServer() {
    std::string ports;
    for (const auto& [role, port] : m_serverPorts)
      ports += (ports.empty() ? "" : ",") + role + "=" + std::to_string(port);
    StartServer({"--ports", ports});
    const bool ready = m_server->Ready();
    LetHeldPortsGo();
    return ready;
  }

  std::filesystem::path DataFolder() const { return m_root / "data" / "Palvo"; }
  std::filesystem::path ProbeFile() const { return m_root / "probe.json"; }
  std::filesystem::path Root() const { return m_root; }
  std::string BinDir() const { return standin::BinDir(); }

  // Starts build/bin/Palvo with the arguments; its error output goes to a
  // file of the test folder.
  standin::ChildProcess& StartPalvo(const std::vector<std::string>& args = {}) {
    // An earlier program's last probe would pass for this one's.
    std::error_code ignored;
    std::filesystem::remove(ProbeFile(), ignored);
    std::vector<std::string> argv{BinDir() + "/Palvo"};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string errors = (m_root / ("palvo-" + std::to_string(m_programs.size()) + ".err")).string();
    m_programs.push_back(std::make_unique<standin::ChildProcess>(argv, false, false, errors));
    return *m_programs.back();
  }

  // Runs a program of the build folder to its end; its exit status, -1
  // when it did not end in time.
  int RunProgram(const std::vector<std::string>& argv) {
    standin::ChildProcess child(argv, false);
    return WaitExit(child);
  }

  // The exit status once the program ended; -1 when it did not in time or
  // a signal ended it.
  static int WaitExit(standin::ChildProcess& child, std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (child.Alive()) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return child.ExitCode();
  }

  // The probe's last object; empty before the first write.
  QJsonObject Probe() const {
    QFile file(QString::fromStdString(ProbeFile().string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
  }

  // The first probe object, now or within the limit, that pred accepts;
  // the last one read (possibly empty) otherwise.
  QJsonObject WaitProbe(const std::function<bool(const QJsonObject&)>& pred,
                        std::chrono::milliseconds limit = kPatience) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QJsonObject probe;
    for (;;) {
      probe = Probe();
      if (!probe.isEmpty() && pred(probe)) return probe;
      if (std::chrono::steady_clock::now() > deadline) return probe;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // The probe's visible window of that class; empty when none.
  static QJsonObject Window(const QJsonObject& probe, const QString& className) {
    for (const QJsonValue& window : probe[QStringLiteral("windows")].toArray()) {
      if (window[QStringLiteral("class")].toString() == className) return window.toObject();
    }
    return {};
  }
  // The visible chat window of a one-to-one chat with the user, or of the
  // group (group type and id); empty when none.
  static QJsonObject ChatWindow(const QJsonObject& probe, int64_t toUserId, int groupType = 0,
                                int64_t groupId = 0) {
    for (const QJsonValue& window : probe[QStringLiteral("windows")].toArray()) {
      if (window[QStringLiteral("class")].toString() != QLatin1String("TIMPrivateChatForm")) continue;
      const QJsonObject properties = window[QStringLiteral("properties")].toObject();
      if (properties[QStringLiteral("GroupType")].toInt() == groupType &&
          properties[QStringLiteral("GroupID")].toInteger() == groupId &&
          properties[QStringLiteral("ToUserID")].toInteger() == toUserId)
        return window.toObject();
    }
    return {};
  }
  static bool HasChild(const QJsonObject& window, const QString& name) {
    return window[QStringLiteral("children")].toArray().contains(name);
  }
  // The rows the probe read from a window's list (an owner-drawn list, tree
  // or grid) of that object name; empty while it shows none.
  static QStringList ListRows(const QJsonObject& window, const QString& listName) {
    QStringList rows;
    for (const QJsonValue& list : window[QStringLiteral("lists")].toArray()) {
      if (list[QStringLiteral("objectName")].toString() != listName) continue;
      for (const QJsonValue& row : list[QStringLiteral("rows")].toArray()) rows << row.toString();
      break;
    }
    return rows;
  }
  // The hint that list shows for the row under the pointer; "" for none.
  static QString ListHint(const QJsonObject& window, const QString& listName) {
    for (const QJsonValue& list : window[QStringLiteral("lists")].toArray()) {
      if (list[QStringLiteral("objectName")].toString() == listName)
        return list[QStringLiteral("hint")].toString();
    }
    return {};
  }
  static std::string Text(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
  }

  // SIGTERM ends the program with 0.
  static int Terminate(standin::ChildProcess& program) {
    kill(program.Pid(), SIGTERM);
    return WaitExit(program);
  }
  // The entries of the shown menu of that object name; empty while it is
  // not shown.
  static QJsonArray MenuEntries(const QJsonObject& probe, const QString& menu) {
    for (const QJsonValue& window : probe[QStringLiteral("windows")].toArray())
      if (window[QStringLiteral("objectName")].toString() == menu)
        return window[QStringLiteral("entries")].toArray();
    return {};
  }
  // Where the shown menu's highlighted entry is among its entries; -1 for
  // none.
  static int ActiveEntry(const QJsonObject& probe, const QString& menu) {
    const QJsonArray entries = MenuEntries(probe, menu);
    for (int i = 0; i < entries.size(); ++i)
      if (entries[i][QStringLiteral("active")].toBool()) return i;
    return -1;
  }
  // Presses Down in the shown menu until the entry whose action (or, for a
  // submenu's entry, submenu) has that object name is highlighted, waiting
  // after each press until the highlight has moved: the menu may open with
  // its first entry highlighted or with none. True once it is; probe is
  // the last snapshot read.
  bool HighlightMenuEntry(QJsonObject& probe, const QString& menu, const QString& name) const {
    return HighlightMenuEntryWhere(probe, menu, [&](const QJsonValue& entry) {
      return entry[QStringLiteral("name")].toString() == name ||
             entry[QStringLiteral("menu")].toString() == name;
    });
  }
  // The same for the first entry that match accepts (its probe object).
  bool HighlightMenuEntryWhere(QJsonObject& probe, const QString& menu,
                               const std::function<bool(const QJsonValue& entry)>& match) const {
    probe = WaitProbe([&](const QJsonObject& p) { return !MenuEntries(p, menu).isEmpty(); });
    const auto wanted = [&](const QJsonObject& p) {
      const int active = ActiveEntry(p, menu);
      return active >= 0 && match(MenuEntries(p, menu)[active]);
    };
    // Once round the menu at most.
    for (qsizetype presses = MenuEntries(probe, menu).size(); presses > 0; --presses) {
      if (wanted(probe)) return true;
      const int before = ActiveEntry(probe, menu);
      if (!m_x.Key({"Down"})) return false;
      probe = WaitProbe([&](const QJsonObject& p) { return ActiveEntry(p, menu) != before; });
      if (MenuEntries(probe, menu).isEmpty() || ActiveEntry(probe, menu) == before) return false;
    }
    return wanted(probe);
  }
  // Presses the key until the window's focus is on that child, each press
  // once the program has taken the one before (the probe counts the keys it
  // takes) and the focus moved, or a few probes later when it moves between
  // two unnamed controls. Both, since a key sent before may still have been
  // on its way when the count was read. True once it is; probe is the last
  // snapshot read.
  bool PressUntilFocus(QJsonObject& probe, const QString& className, const QString& child,
                       const std::string& key = "Tab") const {
    constexpr int kMaxPresses = 120;  // the main window's Tab chain is long
    constexpr int kFreshProbes = 4;
    const auto focus = [&](const QJsonObject& p) {
      return Window(p, className)[QStringLiteral("focus")].toString();
    };
    probe = Probe();
    for (int i = 0; i < kMaxPresses; ++i) {
      if (focus(probe) == child) return true;
      const QString before = focus(probe);
      const qint64 taken = probe[QStringLiteral("keys")].toInteger();
      const qint64 sequence = probe[QStringLiteral("sequence")].toInteger();
      if (!m_x.Key({key})) return false;
      probe = WaitProbe(
          [&](const QJsonObject& p) {
            return p[QStringLiteral("keys")].toInteger() > taken &&
                   (focus(p) != before ||
                    p[QStringLiteral("sequence")].toInteger() >= sequence + kFreshProbes);
          },
          kKeyPatience);
    }
    return focus(probe) == child;
  }
  // Presses the keys (one chord, "shift+Tab") and waits until the program
  // has taken them: the probe counts the keys it takes. The probe given must
  // be one written after earlier keys were taken.
  bool PressAndWait(QJsonObject& probe, const std::vector<std::string>& keys) const {
    const qint64 taken = probe[QStringLiteral("keys")].toInteger();
    if (!m_x.Key(keys)) return false;
    probe = WaitProbe([&](const QJsonObject& p) { return p[QStringLiteral("keys")].toInteger() > taken; },
                      kKeyPatience);
    return probe[QStringLiteral("keys")].toInteger() > taken;
  }
  // Types the text and waits until the program has taken every character.
  // The probe given must be one written after earlier keys were taken.
  bool TypeAndWait(QJsonObject& probe, const std::string& text) const {
    const qint64 taken = probe[QStringLiteral("keys")].toInteger();
    const qint64 typed = QString::fromStdString(text).toUcs4().size();
    if (!m_x.Type(text)) return false;
    probe = WaitProbe(
        [&](const QJsonObject& p) { return p[QStringLiteral("keys")].toInteger() >= taken + typed; },
        kKeyPatience);
    return probe[QStringLiteral("keys")].toInteger() >= taken + typed;
  }
  // The tray icon as the probe reads it, and whether it flashes a notice.
  static QJsonObject Tray(const QJsonObject& probe) { return probe[QStringLiteral("tray")].toObject(); }
  // The main window's quiet time after the login's lists is over.
  static bool LoginBurstOver(const QJsonObject& probe) {
    const QJsonValue quiet = Window(
        probe,
        QStringLiteral("TIMMainForm"))[QStringLiteral("properties")][QStringLiteral("OnlineNoticesQuiet")];
    return quiet.isBool() && !quiet.toBool();
  }
  static bool TrayFlashing(const QJsonObject& probe) {
    return Tray(probe)[QStringLiteral("list")].toString() == QStringLiteral("flash");
  }
  // The IM main window with alice's name.
  static bool MainWindowShown(const QJsonObject& probe) {
    const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
    return main[QStringLiteral("labels")].toObject()[QStringLiteral("lblNickname")].toString() ==
           QStringLiteral("Alice Chen");
  }
  // The rows of a list of the main window; empty while it is hidden.
  static QStringList MainListRows(const QJsonObject& probe, const QString& name) {
    return ListRows(Window(probe, QStringLiteral("TIMMainForm")), name);
  }
  // alice's seeded account logs in by itself and her main window shows.
  standin::ChildProcess& StartAlice(QJsonObject& probe) {
    EXPECT_EQ(RunProgram({BinDir() + "/palvo-demo-seed", "alice", "alice-pw"}), 0);
    standin::ChildProcess& palvo = StartPalvo();
    probe = WaitProbe(MainWindowShown);
    return palvo;
  }

  // The X window of the process with the probe window's title and size
  // (the tray icon's window carries the program's name as its title too);
  // the probe may see a window shown a moment before it is mapped. Empty
  // when none comes within the limit.
  std::string XWindowOf(const QJsonObject& window, pid_t pid) const {
    const std::string title = "^" + window[QStringLiteral("title")].toString().toStdString() + "$";
    const auto sizeOf = [](const QJsonObject& w) {
      return "WIDTH=" + std::to_string(w[QStringLiteral("width")].toInt()) +
             "\nHEIGHT=" + std::to_string(w[QStringLiteral("height")].toInt()) + "\n";
    };
    std::string size = sizeOf(window);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      for (const std::string& id : m_x.FindWindows(title, pid)) {
        std::string shape;
        m_x.Output({"xdotool", "getwindowgeometry", "--shell", id}, &shape);
        if ((shape + "\n").find(size) != std::string::npos) return id;
      }
      if (std::chrono::steady_clock::now() > deadline) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // The window may have changed its size since that probe (a side
      // panel opened): its size is taken again from the latest one.
      for (const QJsonValue& now : Probe()[QStringLiteral("windows")].toArray())
        if (now[QStringLiteral("class")] == window[QStringLiteral("class")] &&
            now[QStringLiteral("objectName")] == window[QStringLiteral("objectName")] &&
            now[QStringLiteral("title")] == window[QStringLiteral("title")])
          size = sizeOf(now.toObject());
    }
  }

  // The tray icon's X window in trayer's panel: the program's small window
  // of the tray icon's size.
  std::string TrayIconWindow(pid_t pid) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      for (const std::string& id : m_x.FindWindows("^Palvo$", pid)) {
        std::string shape;
        m_x.Output({"xdotool", "getwindowgeometry", "--shell", id}, &shape);
        const auto width = shape.find("WIDTH=");
        if (width == std::string::npos) continue;
        const int side = std::stoi(shape.substr(width + 6));
        if (side > 8 && side <= 32) return id;
      }
      if (std::chrono::steady_clock::now() > deadline) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // Raises the X window and gives it the focus: asked of the window
  // manager, then a click on the window's top strip (a window manager that
  // has not taken a new window in yet, or keeps utility windows out of its
  // focus list, ignores the request); true once the probe reports the
  // window of that class active, so that input goes to it.
  bool ActivateWindow(const std::string& window, const QString& className) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    auto active = [&](const QJsonObject& p) {
      return Window(p, className)[QStringLiteral("active")].toBool();
    };
    while (std::chrono::steady_clock::now() < deadline) {
      m_x.Activate(window);
      if (active(WaitProbe(active, std::chrono::seconds(2)))) return true;
      m_x.Click(window, 4, 4);
      if (active(WaitProbe(active, std::chrono::seconds(2)))) return true;
      m_x.Xdotool({"windowfocus", "--sync", window});
      if (active(WaitProbe(active, std::chrono::seconds(2)))) return true;
    }
    return false;
  }

  // Presses the key until the named menu shows, a few times at most (a
  // popup that cannot take the pointer and keyboard at once closes again).
  // A press is repeated only once the program has taken it (the probe
  // counts the keys it takes): one still on its way would open the menu
  // that a second press closes again. True once it shows; probe is the
  // last snapshot read.
  bool OpenMenuByKey(QJsonObject& probe, const QString& menu, const std::string& key) const {
    constexpr int kTries = 3;
    const auto shown = [&](const QJsonObject& p) { return !MenuEntries(p, menu).isEmpty(); };
    probe = Probe();
    for (int i = 0; i < kTries && !shown(probe); ++i) {
      const qint64 taken = probe[QStringLiteral("keys")].toInteger();
      if (!m_x.Key({key})) return false;
      probe = WaitProbe(shown, std::chrono::seconds(10));
      if (!shown(probe))
        probe = WaitProbe(
            [&](const QJsonObject& p) { return shown(p) || p[QStringLiteral("keys")].toInteger() > taken; },
            kKeyPatience);
    }
    return shown(probe);
  }

  // Types the path into the shown file dialog's name box and takes it with
  // Return. Each key waits for the state it needs on the probe: the dialog
  // active with the focus in its name box before typing (a key typed
  // earlier is lost, and the late directory listing rewrites a name box
  // without the focus), the box holding the whole path before Return (else
  // typed again), and no completion list up (on a busy machine it comes up
  // late, even after Return, and takes the key). The dialog's complaint
  // about a name is answered and the path typed again.
  bool AnswerFileDialog(QJsonObject& probe, pid_t pid, const std::string& path) const {
    const QString dialog = QStringLiteral("QFileDialog");
    const QString nameBox = QStringLiteral("fileNameEdit");
    const QString text = QString::fromStdString(path);
    probe = WaitProbe([&](const QJsonObject& p) { return !Window(p, dialog).isEmpty(); });
    if (Window(probe, dialog).isEmpty()) return false;
    const auto completionShown = [](const QJsonObject& p) {
      return !Window(p, QStringLiteral("QListView")).isEmpty();
    };
    const auto complaint = [&](const QJsonObject& p) {
      const QString title = Window(p, dialog)[QStringLiteral("title")].toString();
      for (const QJsonValue& window : p[QStringLiteral("windows")].toArray())
        if (window[QStringLiteral("class")].toString() == QLatin1String("QMessageBox") &&
            window[QStringLiteral("title")].toString() == title)
          return true;
      return false;
    };
    const auto nameBoxText = [&](const QJsonObject& p) {
      return Window(p, dialog)[QStringLiteral("edits")].toObject()[nameBox].toString();
    };
    // A click at the name box's right end gives it the focus and closes a
    // completion list without the risk of an Escape, which cancels the
    // dialog once the list has gone.
    const auto clickNameBox = [&](const QJsonObject& p) {
      const QJsonObject window = Window(p, dialog);
      const QJsonArray rect = window[QStringLiteral("rects")].toObject()[nameBox].toArray();
      const std::string id = XWindowOf(window, pid);
      return rect.size() == 4 && !id.empty() &&
             m_x.Click(id, rect[0].toInt() + rect[2].toInt() - 8, rect[1].toInt() + rect[3].toInt() / 2);
    };
    const auto deadline = std::chrono::steady_clock::now() + 3 * kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      probe = Probe();
      if (probe.isEmpty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      const QJsonObject window = Window(probe, dialog);
      if (window.isEmpty()) return true;
      if (complaint(probe)) {
        if (!m_x.Key({"Return"})) return false;
        Settled([&](const QJsonObject& p) { return !complaint(p); });
      } else if (completionShown(probe)) {
        clickNameBox(probe);
        Settled([&](const QJsonObject& p) { return !completionShown(p); });
      } else if (!window[QStringLiteral("active")].toBool() ||
                 window[QStringLiteral("focus")].toString() != nameBox) {
        const std::string id = XWindowOf(window, pid);
        if (id.empty() || !ActivateWindow(id, dialog)) continue;
        clickNameBox(Probe());
        Settled([&](const QJsonObject& p) {
          return Window(p, dialog)[QStringLiteral("focus")].toString() == nameBox;
        });
      } else if (nameBoxText(probe) != text) {
        // A name the dialog proposes, or a path typed in part, is replaced;
        // what comes next waits until the program has taken every key.
        if (!PressAndWait(probe, {"ctrl+a"}) || !TypeAndWait(probe, path)) continue;
      } else {
        if (!m_x.Key({"Return"})) return false;
        // A completion list that came up late takes the key and goes at
        // once, often between two probes: the box unchanged a few probes
        // on, Return is pressed again.
        Settled([&](const QJsonObject& p) {
          return Window(p, dialog).isEmpty() || completionShown(p) || complaint(p);
        });
      }
    }
    return false;
  }

  // Whether test holds once the program has written a few probes since the
  // keys sent last (it has handled them by then: a busy program writes its
  // probes late too), or within the patience.
  bool Settled(const std::function<bool(const QJsonObject&)>& test) const {
    constexpr int kFreshProbes = 4;
    const qint64 sequence = Probe()[QStringLiteral("sequence")].toInteger();
    const QJsonObject last = WaitProbe([&](const QJsonObject& p) {
      return test(p) || p[QStringLiteral("sequence")].toInteger() >= sequence + kFreshProbes;
    });
    return test(last);
  }

  // Clicks the middle of a named child of a probe window.
  bool ClickChild(const QJsonObject& window, const QString& name, pid_t pid) const {
    const QJsonArray rect = window[QStringLiteral("rects")][name].toArray();
    const std::string id = XWindowOf(window, pid);
    if (rect.size() != 4 || id.empty()) return false;
    return m_x.Click(id, rect[0].toInt() + rect[2].toInt() / 2, rect[1].toInt() + rect[3].toInt() / 2);
  }

  // A PNG of the X window (or "root") as <PALVO_SCREENSHOT_DIR>/<name>.png.
  bool Screenshot(const std::string& window, const std::string& name) const {
    const char* folder = std::getenv("PALVO_SCREENSHOT_DIR");
    return folder != nullptr && m_x.Screenshot(window, std::string(folder) + "/" + name + ".png");
  }

  // Running processes of this build's Palvo that carry this test's probe
  // file: the ones this test started and those they started.
  std::set<pid_t> OurPalvoProcesses() const {
    std::set<pid_t> found;
    const std::string program = std::filesystem::canonical(BinDir() + "/Palvo").string();
    const std::string marker = "PALVO_GUI_PROBE=" + ProbeFile().string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code ignored;
      if (std::filesystem::read_symlink(entry.path() / "exe", ignored).string() != program) continue;
      std::ifstream environ(entry.path() / "environ", std::ios::binary);
      std::string variable;
      while (std::getline(environ, variable, '\0')) {
        if (variable == marker) {
          found.insert(static_cast<pid_t>(std::stol(name)));
          break;
        }
      }
    }
    return found;
  }

  palvotest::XSession m_x;
  std::unique_ptr<standin::NginxProcess> m_nginx;
  std::unique_ptr<standin::StandinProcess> m_server;

  // Sets the variable for this test and the programs it starts; the
  // teardown puts the old value back.
  void Export(const std::string& name, const std::filesystem::path& value) {
    bool seen = false;
    for (const auto& saved : m_saved) seen = seen || saved.first == name;
    if (!seen) {
      const char* old = std::getenv(name.c_str());
      m_saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    }
    setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static std::string Saved(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
  }

  // A socket bound to 127.0.0.1:port beside the stand-in's listener there
  // (which takes SO_REUSEPORT too); -1 when it cannot be bound.
  static int HoldPort(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    return fd;
  }
  void LetHeldPortsGo() {
    for (const int fd : m_heldPorts) ::close(fd);
    m_heldPorts.clear();
  }

  // Under ThreadSanitizer a program goes on after a report and ends by
  // _Exit, so its exit status never tells: its error output does.
  void ExpectNoRaceReports() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_root, error)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("palvo-") || entry.path().extension() != ".err") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      const auto at = text.find("WARNING: ThreadSanitizer");
      if (at == std::string::npos) continue;
      // The first report is enough to start from; a program may write hundreds.
      const auto end = text.find("\n==================", at);
      ADD_FAILURE() << name << " holds a ThreadSanitizer report:\n"
                    << text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
  }

  inline static const std::vector<std::string> kServerRoles{"signalling", "db",   "imstatus",  "webmgr",
                                                            "media",      "chat", "confstatus"};
  // Where the killed stand-in listened, by role, and the sockets that keep
  // those ports until the new one listens there.
  std::map<std::string, int> m_serverPorts;
  std::vector<int> m_heldPorts;
  std::filesystem::path m_root;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
  std::vector<std::unique_ptr<standin::ChildProcess>> m_programs;
};

}  // namespace e2e

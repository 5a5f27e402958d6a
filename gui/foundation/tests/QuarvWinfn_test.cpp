/*
 * Checks the window, clipboard, shell and thread-name helpers of TQuarvWinfn against live Qt
 * widgets and the application's clipboard. Edit commands act on whichever widget has the focus, so
 * the EditWindow cases move the focus first and then read the effect back from the widget. The
 * shell cases swap the openers in a services object for lambdas that record requests, and treat a
 * result above 32 as success. Two of them also use real processes: one reruns this executable as a
 * child on its own D-Bus daemon, the other puts a script named xdg-open on PATH.
 */
#include "quarv/QuarvWinfn.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include "QtTestLoop.h"
#include "TestSupport.h"
#include "quarv/GuiServices.h"
#include "quarv/QuarvClipboardRecall.h"

namespace quarv {
namespace {

// A shown window with two edits and a button, one of them focused.
class EditWindow : public ::testing::Test {
 protected:
  // The layout and widgets are children of m_window, which deletes them, so the raw pointers need
  // no cleanup. The window is shown and activated because focusWidget() reports a widget of the
  // active window.
  void SetUp() override {
    auto* layout = new QVBoxLayout(&m_window);
    m_edit = new QLineEdit(&m_window);
    m_other = new QLineEdit(&m_window);
    m_button = new QPushButton(QStringLiteral("按钮"), &m_window);
    layout->addWidget(m_edit);
    layout->addWidget(m_other);
    layout->addWidget(m_button);
    m_window.show();
    QApplication::setActiveWindow(&m_window);
  }
  // Events are processed so that the focus change is delivered before the check. A failed ASSERT
  // leaves this helper but not the calling test, which goes on with the wrong focus and fails
  // further down as well.
  void Focus(QWidget* w) {
    w->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w);
  }
  // The fields stand in the argument order of GetEditStates, so an expected value reads undo, cut,
  // copy, paste, delete, select all.
  struct States {
    bool undo, cut, copy, paste, del, all;
    bool operator==(const States&) const = default;
  };
  static States Read() {
    States s{};
    TQuarvWinfn::GetEditStates(s.undo, s.cut, s.copy, s.paste, s.del, s.all);
    return s;
  }
  // The application exists before the window.
  struct App {
    // Members are built in declaration order, so this one has to stay above m_window: constructing
    // a QWidget without a QApplication aborts the process.
    App() { test::EnsureApp(); }
  } m_app;
  QWidget m_window;
  QLineEdit* m_edit = nullptr;
  QLineEdit* m_other = nullptr;
  QPushButton* m_button = nullptr;
};

TEST_F(EditWindow, EditStatesFollowTheFocusedEditor) {
  // A button is no editor: the selection query answers -1, which is distinct from 0 for an editor
  // with nothing selected.
  Focus(m_button);
  EXPECT_EQ(TQuarvWinfn::FocusHasSelection(), -1);
  EXPECT_FALSE(TQuarvWinfn::FocusIsReadOnly());
  EXPECT_EQ(Read(), (States{false, false, false, false, false, false}));

  Focus(m_edit);
  // QLineEdit::setText clears the undo history, which is why undo stays false in the states
  // expected below.
  m_edit->setText(QStringLiteral("hello"));
  m_edit->setSelection(0, 2);
  EXPECT_EQ(TQuarvWinfn::FocusHasSelection(), 1);
  EXPECT_EQ(Read(), (States{false, true, true, true, true, true}));
  m_edit->setReadOnly(true);
  EXPECT_TRUE(TQuarvWinfn::FocusIsReadOnly());
  // Read-only takes away what would change the text (cut, paste, delete) and leaves copy and
  // select all.
  EXPECT_EQ(Read(), (States{false, false, true, false, false, true}));
  m_edit->setReadOnly(false);
  m_edit->deselect();
  EXPECT_EQ(TQuarvWinfn::FocusHasSelection(), 0);
  // Without a selection, cut, copy and delete have nothing to act on; paste and select all remain.
  EXPECT_EQ(Read(), (States{false, false, false, true, false, true}));
}

TEST_F(EditWindow, EditCommandsGoToTheFocusedEditor) {
  Focus(m_edit);
  m_edit->setText(QStringLiteral("copy me"));
  TQuarvWinfn::EditSelectAll();
  EXPECT_EQ(m_edit->selectedText(), QStringLiteral("copy me"));
  TQuarvWinfn::EditCopy();
  // The focus moves between copy and paste, so the text can reach the second edit only through the
  // clipboard.
  Focus(m_other);
  TQuarvWinfn::EditPaste();
  EXPECT_EQ(m_other->text(), QStringLiteral("copy me"));
  // Five characters cover "copy " with its space, so the cut leaves exactly "me".
  m_other->setSelection(0, 5);
  TQuarvWinfn::EditCut();
  EXPECT_EQ(m_other->text(), QStringLiteral("me"));
  TQuarvWinfn::EditSelectAll();
  TQuarvWinfn::EditDelete();
  EXPECT_TRUE(m_other->text().isEmpty());
  // Paste, cut and delete are undoable edits, unlike setText, so undo is now available. The other
  // five variables just receive output and are not read.
  bool undo = false, cut, copy, paste, del, all;
  TQuarvWinfn::GetEditStates(undo, cut, copy, paste, del, all);
  EXPECT_TRUE(undo);
}

TEST_F(EditWindow, WindowHelpers) {
  EXPECT_EQ(TQuarvWinfn::GetClassName(m_button), QStringLiteral("QPushButton"));
  EXPECT_EQ(TQuarvWinfn::GetWindowText(m_button), QStringLiteral("按钮"));
  // The same helper yields a button's caption and a top-level window's title, and an empty string
  // for null.
  m_window.setWindowTitle(QStringLiteral("title"));
  EXPECT_EQ(TQuarvWinfn::GetWindowText(&m_window), QStringLiteral("title"));
  EXPECT_TRUE(TQuarvWinfn::GetWindowText(nullptr).isEmpty());
  // QWidget::setWindowFlags hides a window that is showing, hence the visibility checks after the
  // flag changes here.
  TQuarvWinfn::SetTopMost(&m_window, true);
  EXPECT_TRUE(m_window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(m_window.isVisible());
  TQuarvWinfn::SetTopMost(&m_window, false);
  EXPECT_FALSE(m_window.windowFlags() & Qt::WindowStaysOnTopHint);
  TQuarvWinfn::HideTaskbarButton(&m_window);
  EXPECT_EQ(m_window.windowType(), Qt::Tool);
  EXPECT_TRUE(m_window.isVisible());
}

TEST(QuarvClipboard, FilesAndRecall) {
  test::EnsureApp();
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The clipboard takes ownership in setMimeData, so neither this object nor the later one is
  // deleted here.
  auto* files = new QMimeData;
  files->setUrls(
      {QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl(QStringLiteral("https://x.test/"))});
  clipboard->setMimeData(files);
  EXPECT_TRUE(TQuarvWinfn::ClipboardHasFiles());
  // The list starts with an entry to show that paths are appended. The web address among the URLs
  // is left out, and the space in the file name comes back unencoded.
  QStringList list{QStringLiteral("kept")};
  TQuarvWinfn::GetClipboardFiles(list);
  EXPECT_EQ(list, QStringList({QStringLiteral("kept"), QStringLiteral("/tmp/a b.txt")}));

  auto* saved = new QMimeData;
  saved->setText(QStringLiteral("the user's text"));
  // A private binary format next to the text shows that more than plain text is brought back.
  saved->setData(QStringLiteral("application/x-palvo-test"), QByteArray("\x01\x02", 2));
  clipboard->setMimeData(saved);
  {
    // The block's end destroys recall, and the checks after it expect both formats to be back.
    // Moving recall out of the block would make them run too early.
    TQuarvClipboardRecall recall;
    EXPECT_GE(recall.FormatCount(), 2);
    clipboard->setText(QStringLiteral("borrowed"));
    EXPECT_FALSE(TQuarvWinfn::ClipboardHasFiles());
  }
  EXPECT_EQ(clipboard->text(), QStringLiteral("the user's text"));
  EXPECT_EQ(clipboard->mimeData()->data(QStringLiteral("application/x-palvo-test")),
            QByteArray("\x01\x02", 2));
}

// Replaces the URL opener and the process starter with recorders. The lambdas capture the fixture
// and read m_openerWorks at the time of the call, so a test can turn the opener into a failing one
// after SetUp.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_services->OpenUrl = [this](const QUrl& url) {
      m_opened.append(url.toString());
      return m_openerWorks;
    };
    m_services->StartProcess = [this](const QString& program, const QStringList& args, const QString&) {
      // Program and arguments are joined with single spaces and the working directory is dropped,
      // so expected entries are written in that flat form.
      m_started.append(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
      return true;
    };
  }
  TGuiServicesScope m_services;
  bool m_openerWorks = true;
  QStringList m_opened;
  QStringList m_started;
};

TEST_F(ShellTest, OpensOnlyWebAddressesAndLocalFiles) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("doc.pdf"));
  test::WriteAll(file, "%PDF");
  // The form of the target decides as well as its existence: a plain absolute path to an existing
  // file is opened, but a file: URL is refused, as are relative and missing paths.
  struct Case {
    QString target;
    bool opened;
  } cases[] = {
      {QStringLiteral("https://example.test/page?a=1"), true},
      {QStringLiteral("http://example.test/"), true},
      {QStringLiteral("mailto:someone@example.test"), true},
      {file, true},
      {QStringLiteral("javascript:alert(1)"), false},
      {QStringLiteral("file:///etc/passwd"), false},
      {QStringLiteral("smb://host/share"), false},
      {QStringLiteral("docs/relative.pdf"), false},
      {dir.filePath(QStringLiteral("missing.pdf")), false},
  };
  for (const Case& c : cases) {
    // Cleared per row, so that the count of 0 or 1 belongs to this target alone.
    m_opened.clear();
    const int result = TQuarvWinfn::ShellOpen(c.target);
    EXPECT_EQ(result > 32, c.opened) << c.target.toStdString();
    EXPECT_EQ(m_opened.size(), c.opened ? 1 : 0) << c.target.toStdString();
  }
  m_opened.clear();
  EXPECT_GT(TQuarvWinfn::ShowInExplorer(file), 32);
  // The containing folder is handed to the opener, not the file itself.
  EXPECT_EQ(m_opened, QStringList({QUrl::fromLocalFile(dir.path()).toString()}));
  EXPECT_TRUE(m_started.isEmpty());
}

// The file manager's bus interface, recording what it is asked to show.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  // Requests accumulate, so a second, unwanted one would show in the size. Q_OBJECT in a .cpp file
  // is also why the .moc is included at the end.
  QStringList shown;
  QString startupId;

 public Q_SLOTS:
  // Q_SCRIPTABLE is needed because the object is registered with ExportScriptableSlots. The
  // parameter types form the D-Bus signature (string array, string), so changing them would stop
  // the call from matching.
  Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startup) {
    shown += uris;
    startupId = startup;
  }
};

// A private session bus of our own: no service files, so nothing is started
// on demand.
class PrivateBus {
 public:
  // Generous: a busy machine.
  static constexpr int kDaemonStartMs = 60000;

  // Starts the daemon and waits for its socket. On failure address stays empty, and the caller has
  // to check it before use.
  PrivateBus() {
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    const QString socket = m_dir.filePath(QStringLiteral("bus"));
    // The policy has to allow owning names, otherwise the fake could not register itself as the
    // file manager.
    test::WriteAll(
        config,
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>\n"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n"
                       "</busconfig>\n")
            .arg(socket)
            .toUtf8());
    // With --nofork the daemon stays the direct child of m_daemon, so the destructor's kill
    // reaches it.
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                                   QStringLiteral("--config-file=") + config});
    // The daemon listens once its socket exists.
    QElapsedTimer timer;
    timer.start();
    // Ends when the socket appears, when the daemon has exited, or after 60000 ms, so a daemon
    // that fails at once does not cost the full wait.
    while (!QFileInfo::exists(socket) && m_daemon.state() != QProcess::NotRunning &&
           timer.elapsed() < kDaemonStartMs) {
      // Serves as a 20 ms pause that returns early if the daemon ends, and keeps state() current
      // without an event loop.
      m_daemon.waitForFinished(20);
    }
    if (QFileInfo::exists(socket)) address = QStringLiteral("unix:path=") + socket;
  }
  // The daemon is killed and waited for before the members go, so it is gone by the time m_dir
  // removes the folder with its socket.
  ~PrivateBus() {
    m_daemon.kill();
    m_daemon.waitForFinished();
  }
  QString address;

 private:
  // A socket path must stay short: not under the test's own temporary folder.
  QTemporaryDir m_dir{QStringLiteral("/tmp/palvo-bus-XXXXXX")};
  QProcess m_daemon;
};

// The session bus of a process is fixed at its first use: the file manager
// case runs in a child whose session bus is the private one.
TEST_F(ShellTest, ShowInExplorerAsksTheFileManagerOnTheBusElseOpensTheFolder) {
  test::EnsureApp();
  // Set only for the child process. The parent finds it empty, skips the block and starts the
  // child further down.
  const QString file = qEnvironmentVariable("PALVO_SHELL_CHILD_FILE");
  if (!file.isEmpty()) {
    FakeFileManager manager;
    // A separately named connection keeps the fake apart from the default session connection, so a
    // request has to travel through the daemon.
    QDBusConnection serving = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                            QStringLiteral("fake"));
    ASSERT_TRUE(serving.isConnected());
    // The object is registered before the name is claimed, so no caller can find the service
    // without its object.
    ASSERT_TRUE(serving.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(serving.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    EXPECT_GT(TQuarvWinfn::ShowInExplorer(file), 32);
    // The fake's slot runs from this thread's event loop, so the request may arrive after
    // ShowInExplorer has returned.
    EXPECT_TRUE(palvotest::ProcessUntil([&] { return !manager.shown.isEmpty(); }));
    // The URI must be fully encoded: "a report #1.pdf" ends as "a%20report%20%231.pdf". A bare #
    // would start a fragment and cut the file name short.
    EXPECT_EQ(manager.shown, QStringList({QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}));
    EXPECT_TRUE(m_opened.isEmpty());

    // Without the service the folder is opened.
    serving.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    EXPECT_GT(TQuarvWinfn::ShowInExplorer(file), 32);
    EXPECT_TRUE(palvotest::ProcessUntil([&] { return !m_opened.isEmpty(); }));
    EXPECT_EQ(m_opened, QStringList({QUrl::fromLocalFile(QFileInfo(file).absolutePath()).toString()}));
    // Still the one request from before, so the second call went to the folder opener alone.
    EXPECT_EQ(manager.shown.size(), 1);
    // Without this return the child would go on to start a child of its own.
    return;
  }
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) << "package dbus";
  QTemporaryDir dir;
  const QString shown = dir.filePath(QStringLiteral("a report #1.pdf"));
  test::WriteAll(shown, "%PDF");
  PrivateBus bus;
  ASSERT_TRUE(bus.address.startsWith(QStringLiteral("unix:")))
      << "dbus-daemon: " << bus.address.toStdString();
  QProcess child;
  // The child inherits the full environment and gets two changes, so display and library settings
  // stay as they are here.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PALVO_SHELL_CHILD_FILE"), shown);
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
  child.setProcessEnvironment(env);
  // Merged output lets the failure messages below carry whatever the child printed.
  child.setProcessChannelMode(QProcess::MergedChannels);
  // Runs this same executable with a filter naming this very test, so renaming the test means
  // changing the filter too.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral(
                  "--gtest_filter=ShellTest.ShowInExplorerAsksTheFileManagerOnTheBusElseOpensTheFolder")});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // Google Test also exits with 0 when a filter matches nothing, so the exit code alone would not
  // prove that the child ran the case.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  // A missing file shows nothing.
  EXPECT_EQ(TQuarvWinfn::ShowInExplorer(dir.filePath(QStringLiteral("missing.pdf"))), kShellFileNotFound);
  // The child records in its own process, so this list covers the parent's call alone.
  EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(ShellTest, OpenUrlFallsBackToTheBrowserForWebAddressesOnly) {
  m_openerWorks = false;
  // The opener refuses, and the address is then passed to x-www-browser through the process
  // starter.
  EXPECT_GT(TQuarvWinfn::OpenUrl(QStringLiteral("https://example.test/x")), 32);
  EXPECT_EQ(m_started, QStringList({QStringLiteral("x-www-browser https://example.test/x")}));
  m_started.clear();
  // The opener is offered mailto addresses in the table case above, but they have no browser
  // fallback, so here the call fails and nothing is started.
  EXPECT_LE(TQuarvWinfn::OpenUrl(QStringLiteral("mailto:a@b.test")), 32);
  EXPECT_LE(TQuarvWinfn::OpenUrl(QStringLiteral("javascript:alert(1)")), 32);
  EXPECT_TRUE(m_started.isEmpty());

  // A program file is started with its parameters; anything else is opened.
  EXPECT_GT(TQuarvWinfn::ShellExecute(nullptr, QStringLiteral("open"), 1, QStringLiteral("/tmp"),
                                      QStringLiteral("-c \"echo hi\""), QStringLiteral("/bin/sh")),
            32);
  // The opener still refuses, so this success comes from the process starter. The quotes around
  // "echo hi" were consumed when the parameter string was split.
  EXPECT_EQ(m_started, QStringList({QStringLiteral("/bin/sh -c echo hi")}));
}

// A web address goes to xdg-open; when it ends with an error (no browser
// answers) or cannot start, the caller is told, later and only while its
// context lives. Here xdg-open is a script of the test's on PATH.
TEST_F(ShellTest, WebAddressThatNoBrowserShowsIsToldToTheCaller) {
  test::EnsureApp();
  // Removes the fixture's recorder, so that web addresses take the xdg-open route.
  m_services->OpenUrl = nullptr;
  QTemporaryDir bin;
  const QByteArray path = qgetenv("PATH");
  const auto opener = [&](int exitCode) {
    test::WriteAll(bin.filePath(QStringLiteral("xdg-open")),
                   QStringLiteral("#!/bin/sh\nexit %1\n").arg(exitCode).toUtf8());
    QFile::setPermissions(bin.filePath(QStringLiteral("xdg-open")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  };
  // The script's folder comes first and so wins over an installed xdg-open; the rest of PATH stays
  // reachable.
  qputenv("PATH", bin.path().toUtf8() + ':' + path);
  // The opener's process has ended and what it told has run.
  const auto openerDone = [] {
    // The opener's process is a child of the application object and is gone from it once handled,
    // which makes an empty search the sign of completion.
    const bool ended = palvotest::ProcessUntil(
        [] { return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); });
    // Deferred deletions are not carried out by a plain processEvents() call at this level, so
    // they are flushed explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return ended;
  };
  // Exit code 0 counts as shown and 3 as a failure. The file: address is reported although the
  // script would have exited with 0, so its refusal does not depend on the opener's result.
  struct Case {
    const char* what;
    int exitCode;
    QString address;
    bool told;
  } cases[] = {
      {"a browser shows it", 0, QStringLiteral("https://example.test/password?account=alice"), false},
      {"no browser answers", 3, QStringLiteral("https://example.test/password"), true},
      {"not a web address", 0, QStringLiteral("file:///etc/passwd"), true},
  };
  for (const Case& c : cases) {
    opener(c.exitCode);
    QObject context;
    bool told = false;
    TQuarvWinfn::OpenWebAddress(c.address, &context, [&] { told = true; });
    EXPECT_TRUE(openerDone()) << c.what;
    EXPECT_EQ(told, c.told) << c.what;
  }
  // The context gone before the answer: nobody is told.
  opener(4);
  // Declared outside the block, so a callback that ran by mistake would write to a live variable.
  // The context dies before events are processed, and exit code 4 would otherwise have been
  // reported.
  bool told = false;
  {
    QObject context;
    TQuarvWinfn::OpenWebAddress(QStringLiteral("https://example.test/"), &context, [&] { told = true; });
  }
  EXPECT_TRUE(openerDone());
  EXPECT_FALSE(told);
  // The services object's opener (tests, other desktops) says no.
  m_services->OpenUrl = [](const QUrl&) { return false; };
  QObject context;
  TQuarvWinfn::OpenWebAddress(QStringLiteral("https://example.test/"), &context, [&] { told = true; });
  // told is still false from the step above, so a true value comes from this call.
  EXPECT_TRUE(palvotest::ProcessUntil([&] { return told; })) << "the services' opener said no";
  // PATH belongs to the whole process and later tests would inherit the change. The checks above
  // are EXPECTs, so a failed one does not skip this line.
  qputenv("PATH", path);
}

TEST_F(ShellTest, MessageBoxesGoThroughTheRunner) {
  test::EnsureApp();
  QStringList shown;
  QMessageBox::StandardButton answer = QMessageBox::No;
  // Stands in for the modal loop: it notes text, icon, buttons and title, then clicks the chosen
  // answer. It returns 0 for both answers, so Confirm's result has to come from the clicked
  // button.
  m_services->RunDialog = [&](QDialog& dialog) {
    auto& box = dynamic_cast<QMessageBox&>(dialog);
    QStringList buttons;
    for (QAbstractButton* button : box.buttons())
      buttons.append(QString::number(box.standardButton(button), 16));
    // Sorted as text, so the record does not depend on button layout: No (10000 hex) comes before
    // Yes (4000 hex).
    buttons.sort();
    shown.append(QStringLiteral("%1|%2|%3|%4")
                     .arg(box.text())
                     .arg(box.icon())
                     .arg(buttons.join(u','))
                     .arg(box.windowTitle()));
    // An OK-only box has no Yes or No button; the lookup then gives null and nothing is clicked.
    if (QAbstractButton* button = box.button(answer)) button->click();
    return 0;
  };
  // A true third argument suppresses the box and Confirm answers yes. With ShowError's suppressed
  // call, the six calls in this test leave four records.
  EXPECT_TRUE(TQuarvWinfn::Confirm(nullptr, QStringLiteral("sure?"), true, QString()));
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_FALSE(TQuarvWinfn::Confirm(nullptr, QStringLiteral("sure?"), false, QStringLiteral("c")));
  answer = QMessageBox::Yes;
  EXPECT_TRUE(TQuarvWinfn::Confirm(nullptr, QStringLiteral("sure?"), false, QStringLiteral("c")));
  TQuarvWinfn::ShowError(nullptr, QStringLiteral("bad"), true, QString());
  TQuarvWinfn::ShowError(nullptr, QStringLiteral("bad"), false, QStringLiteral("e"));
  TQuarvWinfn::ShowInfo(nullptr, QStringLiteral("note"), false, QStringLiteral("i"));
  // Question, Critical and Information icons; Yes/No and OK buttons.
  EXPECT_EQ(shown,
            QStringList({QStringLiteral("sure?|4|10000,4000|c"), QStringLiteral("sure?|4|10000,4000|c"),
                         QStringLiteral("bad|3|400|e"), QStringLiteral("note|1|400|i")}));
}

TEST(QuarvWinfn, ThreadNamesAreCutOnCharacterBoundaries) {
  // Linux keeps 15 bytes of a thread name plus the terminator. These eight characters take 24
  // bytes, and the first five fill exactly 15.
  TQuarvWinfn::SetThreadName(QStringLiteral("界面线程名字很长"));  // 3 bytes per character
  char name[32] = {};
  ASSERT_EQ(pthread_getname_np(pthread_self(), name, sizeof name), 0);
  EXPECT_EQ(QString::fromUtf8(name), QStringLiteral("界面线程名"));
  TQuarvWinfn::SetThreadName(QStringLiteral("gui"));
  ASSERT_EQ(pthread_getname_np(pthread_self(), name, sizeof name), 0);
  EXPECT_STREQ(name, "gui");
}

}  // namespace
}  // namespace quarv

#include "QuarvWinfn_test.moc"

// A real drag of users from one window to another under an X server of the
// test's own (Xvfb), the pointer driven by xdotool: the drop target gets
// the dragged users from the drag object while the drag runs.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "CoreTestApp.h"
#include "XSession.h"
#include "quarv/DragObject.h"

// The X platform keeps fontconfig's caches and a D-Bus connection of its
// own until the process ends. Not our leaks.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace quarv::coretest {
namespace {

// The real runner, with a hook before each phase: the test moves the
// pointer on from there.
class TDrivenDragRunner : public TDragRunner {
 public:
  bool WaitForDragStart(QWidget* source, const QPoint& pressPos) override {
    if (onWait) onWait();
    started = m_real.WaitForDragStart(source, pressPos);
    return started;
  }
  Qt::DropAction Run(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& image) override {
    if (onRun) onRun();
    action = m_real.Run(source, std::move(data), image);
    return action;
  }
  std::function<void()> onWait;
  std::function<void()> onRun;
  bool started = false;
  Qt::DropAction action = Qt::IgnoreAction;

 private:
  TQtDragRunner m_real;
};

// A list that starts a drag of its users on a press, as the user lists do.
class TUserSource : public QWidget {
 public:
  TUserSource(TDragObject& drag, QList<TUser*> users) : m_drag(drag), m_users(std::move(users)) {}
  bool dragged = false;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    dragged = m_drag.DragUsers(this, event->position().toPoint(), m_users);
  }

 private:
  TDragObject& m_drag;
  QList<TUser*> m_users;
};

// A drop target that takes users and reads them from the drag object.
class TUserTarget : public QWidget {
 public:
  explicit TUserTarget(TDragObject& drag) : m_drag(drag) { setAcceptDrops(true); }
  std::function<void()> onEnter;
  QList<int64_t> dropped;
  bool droppedHere = false;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!event->mimeData()->hasFormat(TDragObject::kUsersMimeType)) return;
    event->acceptProposedAction();
    if (onEnter) std::exchange(onEnter, nullptr)();
  }
  void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
  void dropEvent(QDropEvent* event) override {
    for (int i = 0; i < m_drag.Users().GetCount(); ++i) dropped << m_drag.Users().GetItem(i)->GetUserID();
    droppedHere = m_drag.SourceControl != nullptr && m_drag.SourceControl != this;
    event->acceptProposedAction();
  }

 private:
  TDragObject& m_drag;
};

class DragX11Test : public modeltest::ModelTest {
 protected:
  static constexpr int64_t kMeId = 1000;
  static constexpr int64_t kBobId = 42;

  // The X server comes before the application: the fixture makes it.
  static void SetUpTestSuite() {
    static palvotest::XSession* session = new palvotest::XSession(1280, 1024);
    ASSERT_TRUE(session->Ready()) << session->Error();
    setenv("DISPLAY", session->Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  // No facade and no database here.
  void SetUp() override {
    m_ctx->me = AddUser(kMeId, QStringLiteral("me"));
    AddUser(kBobId, QStringLiteral("bob"));
    m_app = std::make_unique<TTestApp>(*m_ctx);
  }
  void TearDown() override { m_app.reset(); }

  std::unique_ptr<TTestApp> m_app;

  // Starts xdotool with the arguments; the test checks its end later.
  void Xdotool(const QStringList& args) {
    auto* process = new QProcess(&m_processes);
    process->start(QStringLiteral("xdotool"), args);
  }
  bool XdotoolsSucceeded() {
    for (QProcess* process : m_processes.findChildren<QProcess*>()) {
      if (process->state() != QProcess::NotRunning) process->waitForFinished(60000);
      if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) return false;
    }
    return true;
  }

  QObject m_processes;
};

TEST_F(DragX11Test, UsersDraggedToAnotherWindowReachTheDropTarget) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  auto runner = std::make_unique<TDrivenDragRunner>();
  TDrivenDragRunner* driven = runner.get();
  TDragObject drag(*m_app, std::move(runner));
  TUser* bob = Users().FindUser(kBobId);
  TUserSource source(drag, {bob, m_ctx->me});
  TUserTarget target(drag);
  source.setGeometry(100, 100, 240, 160);
  target.setGeometry(600, 100, 240, 160);
  source.show();
  target.show();
  ASSERT_TRUE(palvotest::ProcessUntil(
      [&] { return source.windowHandle()->isExposed() && target.windowHandle()->isExposed(); }));

  const QPoint from = source.mapToGlobal(QPoint(40, 40));
  const QPoint to = target.mapToGlobal(QPoint(120, 80));
  auto xy = [](const QPoint& p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
  // Each step starts when the drag reached the state it needs.
  driven->onWait = [&] {
    Xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + xy(from + QPoint(60, 0)));
  };
  driven->onRun = [&] {
    QTimer::singleShot(0, &target, [&] {
      Xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + xy(to));
    });
  };
  target.onEnter = [&] {
    Xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + xy(to + QPoint(3, 3)) +
            QStringList{QStringLiteral("mouseup"), QStringLiteral("1")});
  };
  // Should a step go missing, the drag is ended rather than left waiting.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    ADD_FAILURE() << "the drag did not finish";
    Xdotool(
        {QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("key"), QStringLiteral("Escape")});
  });
  watchdog.start(120000);

  Xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + xy(from) +
          QStringList{QStringLiteral("mousedown"), QStringLiteral("1")});
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return source.dragged || !target.dropped.isEmpty(); }, 180000));
  watchdog.stop();
  EXPECT_TRUE(driven->started);
  EXPECT_TRUE(source.dragged);
  EXPECT_TRUE(target.droppedHere);
  EXPECT_EQ(target.dropped, (QList<int64_t>{kBobId, kMeId}));
  EXPECT_NE(driven->action, Qt::IgnoreAction);
  // Nothing stays behind once the drag is over.
  EXPECT_EQ(drag.Users().GetCount(), 0);
  EXPECT_TRUE(drag.SourceControl.isNull());
  EXPECT_TRUE(XdotoolsSucceeded());
}

}  // namespace
}  // namespace quarv::coretest

// The application picker on the real window list of an X session (Xvfb
// with openbox): the windows of a child process that can be shared are
// listed top first with their icons, this program's own and the hidden,
// owned, dock and untitled ones are not; a chosen iconified window is
// restored and raised.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "QtTestLoop.h"
#include "XSessionSuite.h"
#include "desktop/DesktopWindows.h"
#include "quarv/AppShareSelectAppFrm.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoApp.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvVclfn.h"
// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "X11TestWindows.h"

extern char** environ;

namespace quarv {
namespace {

using palvotest::ProcessUntil;
using palvotest::SquareIcon;

// No process has this id: its program file cannot be read.
constexpr uint32_t kNoProcess = 0x7ffffff0;

class AppShareSelectAppX11Test : public palvotest::XSessionSuite<1024, 768> {
 protected:
  void SetUp() override {
    palvotest::EnsureQtApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_services = std::make_unique<TGuiServicesScope>();
    m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{}, &m_bus);
    m_app->SetGuestMode(1);
    // The program whose windows are shared: a child that only waits.
    char sleep[] = "sleep";
    char seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    ASSERT_EQ(posix_spawnp(&m_child, "sleep", nullptr, nullptr, argv, environ), 0);
    m_windows = std::make_unique<palvotest::X11TestWindows>(Session().Display());
    m_desktop = palvo::desktop::CreateDesktopWindows();
    m_owner = std::make_unique<QWidget>();
    m_owner->setWindowTitle(QStringLiteral("Palvo"));
    m_owner->show();
  }

  void TearDown() override {
    m_owner.reset();
    m_windows.reset();
    if (m_child > 0) {
      kill(m_child, SIGKILL);
      waitpid(m_child, nullptr, 0);
    }
    m_app.reset();
    m_services.reset();
  }

  // Waits until the window manager lists every window, mapped or iconified.
  bool Listed(const std::vector<Window>& windows) {
    return ProcessUntil([&] {
      const std::vector<palvo::desktop::TopLevelWindow> list = m_desktop->ListWindows();
      for (const Window w : windows) {
        bool found = false;
        for (const auto& t : list) found = found || (t.window == w && (t.mapped || t.iconified));
        if (!found) return false;
      }
      return true;
    });
  }

  uint32_t ChildPid() const { return static_cast<uint32_t>(m_child); }

  TQMsgMonitor m_bus;
  std::unique_ptr<TGuiServicesScope> m_services;
  std::unique_ptr<TPalvoApp> m_app;
  pid_t m_child = -1;
  std::unique_ptr<palvotest::X11TestWindows> m_windows;
  std::unique_ptr<palvo::desktop::DesktopWindows> m_desktop;
  std::unique_ptr<QWidget> m_owner;
};

TEST_F(AppShareSelectAppX11Test, ListsTheChildsWindowsAndNotThisProgramsOwn) {
  palvotest::X11TestWindows& x = *m_windows;
  const Window editor = x.CreateApp("Editor", ChildPid());
  // The program file's icon comes before the window's own.
  x.SetCardinals(editor, "_NET_WM_ICON", SquareIcon(32, 0xffff0000));
  const Window find = x.CreateApp("Find", ChildPid());
  x.SetTransientFor(find, editor);
  const Window viewer = x.CreateApp("Viewer", kNoProcess);
  x.SetCardinals(viewer, "_NET_WM_ICON", SquareIcon(32, 0xff00ff00));
  const Window plain = x.CreateApp("Plain", kNoProcess + 1);
  const Window panel = x.Create(false);
  x.SetUtf8Title(panel, "Panel");
  x.SetPid(panel, ChildPid());
  x.SetType(panel, "_NET_WM_WINDOW_TYPE_DOCK");
  XMapWindow(x.display(), panel);
  const Window untitled = x.Create(false);
  x.SetPid(untitled, ChildPid());
  XMapWindow(x.display(), untitled);
  const Window hidden = x.Create(false);
  x.SetUtf8Title(hidden, "Hidden");
  x.SetPid(hidden, ChildPid());
  XSync(x.display(), False);
  ASSERT_TRUE(m_owner->windowHandle() != nullptr);
  ASSERT_TRUE(Listed({editor, find, viewer, plain, panel, untitled, static_cast<Window>(m_owner->winId())}));

  std::unique_ptr<TAppShareSelectAppForm> form(CreateForm<TAppShareSelectAppForm>(m_owner.get()));
  QStringList captions;
  for (int i = 0; i < form->lvApps->count(); ++i) captions << form->lvApps->item(i)->text();
  EXPECT_EQ(captions, (QStringList{ConfStr().DesktopAppName, QStringLiteral("Plain"),
                                   QStringLiteral("Viewer"), QStringLiteral("Editor")}));
  const TAppItemList& items = form->Items();
  ASSERT_EQ(items.GetCount(), 4);
  EXPECT_EQ(items.GetItem(3)->ProcessID, ChildPid());
  EXPECT_EQ(items.GetItem(3)->Window, editor);
  ASSERT_FALSE(items.GetItem(3)->Icon.isNull());
  EXPECT_NE(items.GetItem(3)->Icon.pixmap(32).toImage().pixel(16, 16), 0xffff0000);
  EXPECT_EQ(items.GetItem(2)->Icon.pixmap(32).toImage().pixel(16, 16), 0xff00ff00);
  // openbox gives a window without an icon its own; the row shows one
  // either way.
  EXPECT_FALSE(items.GetItem(1)->RowIcon().isNull());
}

TEST_F(AppShareSelectAppX11Test, AChosenIconifiedWindowIsRestoredAndRaised) {
  palvotest::X11TestWindows& x = *m_windows;
  const Window editor = x.CreateApp("Editor", ChildPid());
  const Window other = x.CreateApp("Terminal", kNoProcess);
  ASSERT_TRUE(Listed({editor, other}));
  XIconifyWindow(x.display(), editor, DefaultScreen(x.display()));
  XSync(x.display(), False);
  auto editorState = [&] {
    for (const auto& w : m_desktop->ListWindows())
      if (w.window == editor) return w;
    return palvo::desktop::TopLevelWindow{};
  };
  ASSERT_TRUE(ProcessUntil([&] { return editorState().iconified; }));

  QString shown;
  QTimer::singleShot(0, [&] {
    auto* form = TQuarvVclfn::FindForm<TAppShareSelectAppForm>();
    ASSERT_NE(form, nullptr);
    const QList<QListWidgetItem*> rows = form->lvApps->findItems(QStringLiteral("Editor"), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    form->lvApps->setCurrentItem(rows.front());
    shown = form->windowTitle();
    QTest::keyClick(form->lvApps, Qt::Key_Return);
  });
  QIcon icon;
  int capType = -1;
  QString caption;
  uint32_t processId = 0;
  int imageIndex = -1;
  ASSERT_TRUE(TAppShareSelectAppForm::Execute(m_owner.get(), icon, capType, caption, processId, imageIndex));
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_EQ(processId, ChildPid());
  EXPECT_EQ(caption, QStringLiteral("Editor"));
  EXPECT_TRUE(ProcessUntil([&] {
    const std::vector<palvo::desktop::TopLevelWindow> list = m_desktop->ListWindows();
    return !list.empty() && list[0].window == editor && list[0].mapped && !list[0].iconified;
  }));
}

}  // namespace
}  // namespace quarv

// A corner notice under a real window manager (Xvfb with openbox, X11
// only): showing it leaves the active window as it was, and so does a
// click on it; it stays above the window that has the focus. Notices that
// arrive together stack with their frames, not over each other.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <vector>

#include "QtTestLoop.h"
#include "XSessionSuite.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/SimpleTextReminderFrm.h"

// The X platform keeps fontconfig's caches and a D-Bus connection of its
// own until the process ends. Not our leaks.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace quarv {
namespace {

using palvotest::ProcessUntil;

// Counts the presses and releases that reach a window or its children.
class TClickCounter : public QObject {
 public:
  explicit TClickCounter(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
  ~TClickCounter() override { qApp->removeEventFilter(this); }
  int releases = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonRelease && widget != nullptr && widget->window() == m_window)
      ++releases;
    return false;
  }

 private:
  QPointer<QWidget> m_window;
};

class ReminderX11Test : public palvotest::XSessionSuite<1280, 1024> {
 protected:
  void SetUp() override {
    palvotest::EnsureQtApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }

  static std::string ActiveWindow() {
    std::string out;
    Session().Output({"xdotool", "getactivewindow"}, &out);
    return out;
  }

  TGuiServicesScope m_services;
};

TEST_F(ReminderX11Test, NoticeNeverChangesTheActiveWindow) {
  QWidget main;
  main.setWindowTitle(QStringLiteral("Palvo focus holder"));
  main.resize(400, 300);
  main.move(100, 100);
  main.show();
  ASSERT_TRUE(ProcessUntil([&] { return !Session().FindWindows("Palvo focus holder").empty(); }));
  const std::string mainId = Session().FindWindows("Palvo focus holder").front();
  ASSERT_TRUE(Session().Activate(mainId));
  ASSERT_TRUE(ProcessUntil([&] { return main.isActiveWindow(); }));
  const std::string before = ActiveWindow();
  ASSERT_EQ(before, mainId);

  QPointer<TSimpleTextReminderForm> notice = TSimpleTextReminderForm::Show(QStringLiteral("A file arrived."));
  notice->setWindowTitle(QStringLiteral("Palvo corner notice"));
  ASSERT_TRUE(ProcessUntil([&] { return !Session().FindWindows("Palvo corner notice").empty(); }));
  const std::string noticeId = Session().FindWindows("Palvo corner notice").front();
  // The window manager has mapped it; the activation is still the main window's.
  ASSERT_TRUE(ProcessUntil([&] { return notice->isVisible(); }));
  EXPECT_EQ(ActiveWindow(), before);
  EXPECT_TRUE(main.isActiveWindow());
  EXPECT_FALSE(notice->isActiveWindow());

  // A click on the notice's text reaches it and activates nothing.
  TClickCounter clicks(notice);
  const QPoint inside = notice->lblSimpleText->mapTo(notice, QPoint(5, 5));
  ASSERT_TRUE(Session().Click(noticeId, inside.x(), inside.y()));
  ASSERT_TRUE(ProcessUntil([&] { return clicks.releases > 0; }));
  EXPECT_EQ(ActiveWindow(), before);
  EXPECT_TRUE(main.isActiveWindow());
  EXPECT_FALSE(notice->isActiveWindow());
  EXPECT_TRUE(notice->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(notice->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  delete notice.data();
}

TEST_F(ReminderX11Test, NoticesStackWithTheirFrames) {
  // They stay open until they are closed.
  TManualGuiClock clock;
  m_services->ManualClock = &clock;
  std::vector<QPointer<TSimpleTextReminderForm>> notices;
  for (const char* text : {"First.", "Second.", "Third."}) {
    notices.emplace_back(TSimpleTextReminderForm::Show(QString::fromLatin1(text)));
    notices.back()->setWindowTitle(QStringLiteral("Palvo stacked ") + QString::fromLatin1(text));
  }
  const auto stacked = [&] {
    for (std::size_t i = 1; i < notices.size(); ++i) {
      if (!notices[i] || notices[i]->frameGeometry().bottom() != notices[i - 1]->frameGeometry().top() - 1)
        return false;
    }
    return true;
  };
  ASSERT_TRUE(ProcessUntil([&] {
    for (const auto& notice : notices) {
      if (!notice || Session().FindWindows(notice->windowTitle().toStdString()).empty()) return false;
    }
    return stacked();
  })) << "the notices overlap";
  const QRect area = notices.front()->screen()->availableGeometry();
  EXPECT_EQ(notices.front()->frameGeometry().bottom(), area.bottom());

  // The middle one goes: the last moves down onto the first.
  notices[1]->close();
  notices.erase(notices.begin() + 1);
  EXPECT_TRUE(ProcessUntil(stacked)) << "the gap stays";
  for (const auto& notice : notices) delete notice.data();
}

}  // namespace
}  // namespace quarv

// The viewer's keyboard grab under Xvfb with openbox (Qt on X11): while the
// view has the focus with remote control on, the keys typed in the session,
// Alt+Tab among them, reach the view and go to the peer as control records,
// and no other client can take the keyboard; the grab ends when the focus
// leaves the view, when control ends and when the view goes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>
#include <memory>
#include <string>

#include "QtTestLoop.h"
#include "XSessionSuite.h"
#include "quarv/AppShareView.h"
#include "quarv/FadexMisc.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoApp.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/UIType.h"

// The X platform's leak suppressions are the chat window X11 test's, one per program.

namespace quarv {
namespace {

using palvotest::ProcessUntil;

// Another client of the display, apart from Qt's (defined at the end, after
// Xlib, whose macros would break the Qt code here).
struct TOtherClient;
TOtherClient* OpenOtherClient(const std::string& display);
void CloseOtherClient(TOtherClient* client);
// Whether the client can take the keyboard now (it gives it back at once).
bool CanGrabKeyboard(TOtherClient* client);

// The keys a widget was given, pressed and released.
class TKeyWatch : public QObject {
 public:
  explicit TKeyWatch(QWidget* widget) { widget->installEventFilter(this); }
  QList<int> pressed;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) pressed << static_cast<QKeyEvent*>(event)->key();
    return QObject::eventFilter(watched, event);
  }
};

const QString kDevice = QStringLiteral("7001_screencapture");
constexpr int64_t kBobId = 5000000001;

class AppShareViewX11Test : public palvotest::XSessionSuite<1024, 768> {
 protected:
  void SetUp() override {
    palvotest::EnsureQtApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_services = std::make_unique<TGuiServicesScope>();
    m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{}, &m_bus);
    m_other = OpenOtherClient(Session().Display());
    ASSERT_NE(m_other, nullptr);
    // The records the view sends, as the application core logs them.
    MsgMonitor().SetOnLog(&m_logOwner, [this](TLogTypeEnum, const QString& text, const void*, qsizetype) {
      if (text.contains(QLatin1String("SendControlData"))) m_sent << text;
    });

    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("palvo viewer"));
    auto* layout = new QHBoxLayout(m_window.get());
    m_outside = new QPushButton(QStringLiteral("Outside"), m_window.get());
    m_view = new TAppShareView(m_window.get());
    m_view->setFixedSize(320, 240);
    layout->addWidget(m_outside);
    layout->addWidget(m_view);
    m_view->StartView(gtNone, 0, kBobId, kDevice, &m_customData);
    m_view->SetRemoteControl(true);
    m_window->show();
    ASSERT_TRUE(ProcessUntil([this] { return m_window->windowHandle()->isExposed(); }));
    ASSERT_TRUE(Session().Activate(std::to_string(m_window->winId())));
    ASSERT_TRUE(ProcessUntil([this] { return m_window->isActiveWindow(); }));
  }

  void TearDown() override {
    MsgMonitor().SetOnLog(nullptr, {});
    m_window.reset();
    if (m_other != nullptr) CloseOtherClient(m_other);
    m_app.reset();
    m_services.reset();
  }

  bool OthersCanGrab() { return CanGrabKeyboard(m_other); }
  // Waits until the server has what the program asked for.
  bool GrabbedByView() {
    return ProcessUntil([this] { return !OthersCanGrab(); }, 20000);
  }
  bool Released() {
    return ProcessUntil([this] { return OthersCanGrab(); }, 20000);
  }

  bool Click(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return Session().Xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())}) &&
           Session().Xdotool({"click", "1"});
  }

  // The log line of a record.
  static QString Record(int msg, int wParam) {
    TFadexAppShareControlData data;
    data.Msg = msg;
    data.WParam = wParam;
    data.LParam = 0;
    return data.SaveToXmlText(false);
  }
  ::testing::AssertionResult SentWithin(const QString& record) {
    const bool sent = ProcessUntil(
        [&] {
          for (const QString& line : m_sent) {
            if (line.contains(record)) return true;
          }
          return false;
        },
        20000);
    if (sent) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << record.toStdString() << " not in " << m_sent.join(QLatin1Char('\n')).toStdString();
  }

  TQMsgMonitor m_bus;
  std::unique_ptr<TGuiServicesScope> m_services;
  std::unique_ptr<TPalvoApp> m_app;
  TOtherClient* m_other = nullptr;
  QObject m_logOwner;
  QObject m_customData;
  QStringList m_sent;
  std::unique_ptr<QWidget> m_window;
  QPushButton* m_outside = nullptr;
  TAppShareView* m_view = nullptr;
};

TEST_F(AppShareViewX11Test, KeysGoToThePeerWhileTheViewHoldsTheGrab) {
  EXPECT_TRUE(OthersCanGrab()) << "no grab before the view has the focus";
  ASSERT_TRUE(Click(m_view));
  ASSERT_TRUE(ProcessUntil([this] { return m_view->hasFocus(); }));
  EXPECT_TRUE(m_view->KeyboardGrabbed());
  ASSERT_TRUE(GrabbedByView());

  // A letter and the window manager's own Alt+Tab both go to the host.
  m_sent.clear();
  ASSERT_TRUE(Session().Key({"a"}));
  EXPECT_TRUE(SentWithin(Record(TAppShareView::kMsgKeyDown, 0x41)));
  EXPECT_TRUE(SentWithin(Record(TAppShareView::kMsgKeyUp, 0x41)));
  ASSERT_TRUE(Session().Key({"alt+Tab"}));
  EXPECT_TRUE(SentWithin(Record(TAppShareView::kMsgSysKeyDown, 0x12)));
  EXPECT_TRUE(SentWithin(Record(TAppShareView::kMsgSysKeyDown, 0x09)));
  EXPECT_TRUE(m_window->isActiveWindow()) << "Alt+Tab stayed with the view";
  EXPECT_TRUE(m_view->hasFocus());

  // Control ends: the keyboard is free and keys stay here.
  m_view->SetRemoteControl(false);
  EXPECT_FALSE(m_view->KeyboardGrabbed());
  EXPECT_TRUE(Released());
  m_sent.clear();
  TKeyWatch watch(m_view);
  ASSERT_TRUE(Session().Key({"b"}));
  ASSERT_TRUE(ProcessUntil([&] { return watch.pressed.contains(Qt::Key_B); }));
  EXPECT_EQ(m_sent, QStringList{});
  // Control again with the focus still there: grabbed again.
  m_view->SetRemoteControl(true);
  EXPECT_TRUE(GrabbedByView());

  // A click outside the view gives the keyboard back.
  ASSERT_TRUE(Click(m_outside));
  ASSERT_TRUE(ProcessUntil([this] { return !m_view->hasFocus(); }));
  EXPECT_FALSE(m_view->KeyboardGrabbed());
  EXPECT_TRUE(Released());
}

TEST_F(AppShareViewX11Test, TheGrabEndsWithTheView) {
  ASSERT_TRUE(Click(m_view));
  ASSERT_TRUE(ProcessUntil([this] { return m_view->hasFocus(); }));
  ASSERT_TRUE(GrabbedByView());
  delete m_view;
  m_view = nullptr;
  EXPECT_TRUE(Released());
}

}  // namespace
}  // namespace quarv

#include <X11/Xlib.h>

namespace quarv {
namespace {

struct TOtherClient {
  Display* display = nullptr;
};

TOtherClient* OpenOtherClient(const std::string& display) {
  Display* connection = XOpenDisplay(display.c_str());
  return connection != nullptr ? new TOtherClient{connection} : nullptr;
}

void CloseOtherClient(TOtherClient* client) {
  XCloseDisplay(client->display);
  delete client;
}

bool CanGrabKeyboard(TOtherClient* client) {
  Display* d = client->display;
  const int result = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (result == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
  XSync(d, False);
  return result == GrabSuccess;
}

}  // namespace
}  // namespace quarv

// The hidden main form and its tray model against the real application
// object and facade of the GUI-core test folder: the icon and hint through
// a login, a guest login, flashing reminders, clicks and the menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "MessageCounter.h"
#include "hubrix/MessageIds.h"
#include "quarv/AppInfo.h"
#include "quarv/Crowd.h"
#include "quarv/FormOpeners.h"
#include "quarv/MainForm.h"
#include "quarv/MsgReminder.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoPictures.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/User.h"

namespace quarv::appcoretest {
namespace {

constexpr int64_t kMyId = 5001;
constexpr int64_t kConfId = 880011;

// The reminder queue as the tray sees it: the first pending reminder and
// the objects whose reminders were popped.
class TFakeReminders : public IReminderManager {
 public:
  void EnsureSubscribed() override {}
  TMsgReminder* FirstReminder() const override { return items.empty() ? nullptr : items.front().get(); }
  void PopReminder(TRttiObject* object, const TClassInfo&, bool) override { popped.push_back(object); }
  template <class Msg>
  void Add(TRttiObject* object) {
    Msg msg;
    items.push_back(std::make_unique<TMsgReminder>(object, msg, Msg::StaticClassInfo()));
  }
  std::vector<std::unique_ptr<TMsgReminder>> items;
  std::vector<TRttiObject*> popped;
};

using palvotest::TMessageCounter;

class TrayTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  // Before the facade starts: Babbro records every request.
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    if (UsesOwnBus()) {
      // Stop shuts this bus down, not the process's.
      m_app.reset();
      m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{}, &m_ownBus);
      m_app->SetExitFunction([this](int code) { m_exitCodes.push_back(code); });
    }
    InstallMyConfigFactory(*m_services);
    m_services->Provide<IReminderManager>(m_fakeReminders);
    m_openers = std::make_shared<TFormOpeners>();
    m_openers->ShowIMMainForm = [this](int status, bool visible) {
      m_shownMain.push_back({status, visible});
      return nullptr;
    };
    m_services->Provide<TFormOpeners>(m_openers);
    m_form = CreateForm<TMainForm>(nullptr);
    m_form->LoginFormOpener = [this](TMainForm&, bool) {
      m_login = new TMessageCounter;
      return m_login.data();
    };
    ASSERT_TRUE(ProcessUntil([&] { return m_login != nullptr; }));
  }
  void TearDown() override {
    delete m_form;
    delete m_login.data();
    AppCoreTest::TearDown();
  }

  virtual bool UsesOwnBus() const { return false; }
  TTrayModel& Tray() { return m_form->Tray(); }

  // The login exchange, then the login window's result as it hands it on.
  void LogInAndFinish(int status, int64_t confId = 0) {
    LogIn(kMyId, 1700000000, status, QStringLiteral("db1"));
    m_form->LoginDone(m_login, 0, confId, status);
  }

  QImage FlashPicture() const { return m_form->Tray().FlashIcons().at(1).pixmap(16).toImage(); }

  void Flash() {
    TUIIMFlashOffsetChangedMsg msg;
    m_app->Bus().Send(msg);
  }

  TUser* NewUser(int64_t id, const QString& nickname) {
    auto user = std::make_unique<TUser>();
    user->SetUserID(id);
    user->BaseInfo().Nickname = nickname;
    std::unique_ptr<TQuarvBase> base = std::move(user);
    return m_app->AllUsers().GetItem(m_app->AllUsers().Insert(base));
  }

  TQMsgMonitor m_ownBus;
  std::shared_ptr<TFakeReminders> m_fakeReminders = std::make_shared<TFakeReminders>();
  std::shared_ptr<TFormOpeners> m_openers;
  std::vector<std::pair<int, bool>> m_shownMain;
  TMainForm* m_form = nullptr;
  QPointer<TMessageCounter> m_login;
};

// At 16 pixels, as trays show it, each status is a picture of its own with
// a badge that tells it: green online, red busy, the avatar in grey offline.
TEST_F(TrayTest, StatusIconsAtSixteenPixelsTellTheStatusByTheirBadge) {
  const QList<QIcon>& icons = Tray().StatusIcons();
  ASSERT_EQ(icons.size(), 6);
  std::vector<QImage> pictures;
  for (const QIcon& icon : icons) {
    QImage picture = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(16, 16));
    for (const QImage& other : pictures) EXPECT_NE(picture, other) << "two statuses look alike";
    pictures.push_back(picture);
  }
  const auto hueNear = [](const QColor& colour, int hue) {
    return colour.saturation() > 100 && std::abs(colour.hue() - hue) < 25;
  };
  // The badge's middle: 4 pixels each way of the lower right corner.
  const QPoint badge(12, 12);
  EXPECT_TRUE(hueNear(pictures[usOnline].pixelColor(badge), QColor(0x43BE80).hue()))
      << pictures[usOnline].pixelColor(badge).name().toStdString();
  EXPECT_TRUE(hueNear(pictures[usBuzy].pixelColor(badge), QColor(0xF47750).hue()))
      << pictures[usBuzy].pixelColor(badge).name().toStdString();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x)
      EXPECT_LT(pictures[usOffline].pixelColor(x, y).saturation(), 30) << x << "," << y;
  }
  // As a tray shows them, and four times as large to look at.
  QWidget sheet;
  auto* row = new QHBoxLayout(&sheet);
  for (const QImage& picture : pictures) {
    auto* real = new QLabel(&sheet);
    real->setPixmap(QPixmap::fromImage(picture));
    auto* large = new QLabel(&sheet);
    large->setPixmap(QPixmap::fromImage(picture.scaled(64, 64)));
    row->addWidget(real);
    row->addWidget(large);
  }
  sheet.show();
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(&sheet, QStringLiteral("TrayStatusIcons")));
}

TEST_F(TrayTest, UserLoginShowsTheStatusIconAndClosesTheLoginWindow) {
  EXPECT_TRUE(Tray().Visible());
  EXPECT_EQ(Tray().ShownList(), TTrayIconList::Status);
  EXPECT_EQ(Tray().ShownIndex(), 0);
  EXPECT_EQ(Tray().StatusIcons().size(), 6);
  EXPECT_EQ(Tray().Hint(), AppStr().AppTitle);

  LogInAndFinish(usAway);
  EXPECT_FALSE(m_login->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(m_login, nullptr);
  EXPECT_EQ(Tray().ShownIndex(), static_cast<int>(usAway));
  EXPECT_TRUE(Tray().Visible());
  ASSERT_EQ(m_shownMain.size(), 1u);
  EXPECT_EQ(m_shownMain[0], std::make_pair(static_cast<int>(usAway), true));
  EXPECT_NE(CurrentMyConfig(), nullptr);
  // Hiding the icon in the options keeps it hidden; showing it brings it back.
  CurrentMyConfig()->IMMainFormInfo().ShowTrayIcon = false;
  TUIIMSysOptionsChangedMsg changed;
  m_app->Bus().Send(changed);
  EXPECT_FALSE(Tray().Visible());
  CurrentMyConfig()->IMMainFormInfo().ShowTrayIcon = true;
  m_app->Bus().Send(changed);
  EXPECT_TRUE(Tray().Visible());
}

TEST_F(TrayTest, GuestLoginHidesTheIconForGoodAndEntersTheConference) {
  m_app->SetGuestMode(1);
  LogInAndFinish(usOnline, kConfId);
  EXPECT_FALSE(Tray().Visible());
  EXPECT_FALSE(m_form->ForceShowTrayIcon());
  ASSERT_EQ(m_shownMain.size(), 1u);
  EXPECT_FALSE(m_shownMain[0].second);
  EXPECT_TRUE(Recorder().WaitFor(hubrix::msg::kConfEnter, std::to_string(kConfId)));
  TUIIMSysOptionsChangedMsg changed;
  m_app->Bus().Send(changed);
  EXPECT_FALSE(Tray().Visible());
}

TEST_F(TrayTest, HintFollowsTheState) {
  LogInAndFinish(usOnline);
  m_app->Me()->BaseInfo().Nickname = QStringLiteral("Alice");
  const auto hint = [&](const QString& sound, const QString& message) {
    return AppStr().AppTitle + QStringLiteral("\n帐号：Alice\n声音：") + sound +
           QStringLiteral("\n会话消息：") + message;
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    QString expected;
  };
  const Case cases[] = {
      {"default", [] {}, hint(AppStr().OpenBtnCaption, ImStr().TaskbarFlash)},
      {"auto show", [] { CurrentMyConfig()->IMChatFormInfo().AutoShowForm = true; },
       hint(AppStr().OpenBtnCaption, ImStr().AutoPopupWnd)},
      {"no sounds", [&] { m_app->SetDisableAllSounds(true); },
       hint(AppStr().CloseBtnCaption, ImStr().AutoPopupWnd)},
      {"quiet", [&] { m_app->Me()->IMUserInfo().SetStatus(usQuiet); },
       hint(AppStr().CloseBtnCaption, ImStr().TaskbarNoFlash)},
  };
  for (const Case& c : cases) {
    c.change();
    m_form->UpdateTrayHint();
    EXPECT_EQ(Tray().Hint(), c.expected) << c.name;
  }
  // An unchanged hint is not assigned again.
  const int assignments = Tray().HintAssignments();
  m_form->UpdateTrayHint();
  EXPECT_EQ(Tray().HintAssignments(), assignments);
  // A crowd's reminder names the crowd; a lost connection says so.
  auto crowd = New<TCrowd>();
  crowd->CrowdName = QStringLiteral("Builders");
  m_app->Me()->IMUserInfo().SetStatus(usOnline);
  m_app->SetDisableTrayIconFlash(false);
  m_fakeReminders->Add<TUIPrivateChatReminderMsg>(crowd.get());
  Flash();
  EXPECT_EQ(Tray().Hint(), QStringLiteral("群：Builders"));
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  EXPECT_EQ(Tray().Hint(), m_form->ResConnectServerStopRetry.Text());
}

TEST_F(TrayTest, FlashTogglesWithoutRebuildAndAnotherObjectRebuilds) {
  LogInAndFinish(usOnline);
  TUser* bob = NewUser(42, QStringLiteral("Bob"));
  TUser* carol = NewUser(43, QStringLiteral("Carol"));
  m_fakeReminders->Add<TUIPrivateChatReminderMsg>(bob);

  bob->FlashOn = true;
  Flash();
  EXPECT_EQ(Tray().ShownList(), TTrayIconList::Flash);
  EXPECT_EQ(Tray().ShownIndex(), 1);
  EXPECT_EQ(Tray().FlashRebuilds(), 1);
  EXPECT_EQ(Tray().Hint(), QStringLiteral("Bob"));
  bob->FlashOn = false;
  Flash();
  EXPECT_EQ(Tray().ShownIndex(), 0);
  bob->FlashOn = true;
  Flash();
  EXPECT_EQ(Tray().ShownIndex(), 1);
  EXPECT_EQ(Tray().FlashRebuilds(), 1);

  // An SMS from another user flashes the SMS picture, not the avatar.
  m_fakeReminders->items.clear();
  m_fakeReminders->Add<TUISmsRecvTextReminderMsg>(carol);
  Flash();
  EXPECT_EQ(Tray().FlashRebuilds(), 2);
  EXPECT_EQ(m_form->FlashObject(), carol);
  const QImage sms = Pictures().SMS().MsgIcon().GetBitmap().GetGPImage();
  EXPECT_EQ(FlashPicture(),
            QIcon(QPixmap::fromImage(sms.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)))
                .pixmap(16)
                .toImage());

  // Flashing switched off: my status icon again, nothing flashes.
  m_app->SetDisableTrayIconFlash(true);
  Flash();
  EXPECT_EQ(Tray().ShownList(), TTrayIconList::Status);
  EXPECT_EQ(Tray().ShownIndex(), static_cast<int>(usOnline));
  EXPECT_EQ(m_form->FlashObject(), nullptr);
}

TEST_F(TrayTest, ClickPopsTheReminderOrShowsTheWindow) {
  // Before a login: the login window is asked to show itself.
  m_form->TrayIconClick();
  EXPECT_TRUE(ProcessUntil([&] { return m_login->Count(TMainForm::kWmShowForm) == 1; }));

  LogInAndFinish(usOnline);
  TMessageCounter main;
  m_openers->FindIMMainForm = [&main]() -> QWidget* { return &main; };
  TUser* bob = NewUser(42, QStringLiteral("Bob"));
  m_fakeReminders->Add<TUIPrivateChatReminderMsg>(bob);
  // Window message 2032 (the hot key) acts as a click.
  PostWindowMessage(m_form, TMainForm::kWmTrayClick);
  ASSERT_TRUE(ProcessUntil([&] { return m_fakeReminders->popped.size() == 1; }));
  EXPECT_EQ(m_fakeReminders->popped[0], bob);
  // With flashing off the click opens the main panel, not the message.
  m_app->SetDisableTrayIconFlash(true);
  Tray().Clicked();
  EXPECT_TRUE(ProcessUntil([&] { return main.Count(TMainForm::kWmShowForm) == 1; }));
  EXPECT_EQ(m_fakeReminders->popped.size(), 1u);
}

TEST_F(TrayTest, MenuShowsSettingsOnlyWhileLoggedInAndTogglesThem) {
  m_form->PrepareTrayMenu();
  EXPECT_FALSE(m_form->acAddStatusInfo->isVisible());
  EXPECT_FALSE(m_form->acDisableAllSounds->isVisible());
  EXPECT_TRUE(m_form->acExitApp->isVisible());

  LogInAndFinish(usQuiet);
  m_form->PrepareTrayMenu();
  EXPECT_TRUE(m_form->acDisableAllSounds->isVisible());
  EXPECT_TRUE(m_form->acDisableTrayIconFlash->isChecked());
  EXPECT_FALSE(m_form->acDisableTrayIconFlash->isEnabled());
  m_form->acDisableAllSounds->trigger();
  EXPECT_TRUE(m_app->DisableAllSounds());
  EXPECT_TRUE(CurrentMyConfig()->SysSoundInfo().DisableAllSounds);
  // The change was saved for this registered user.
  TMyConfig saved;
  saved.LoadFromXmlFile(TMyConfig::FileName());
  EXPECT_TRUE(saved.SysSoundInfo().DisableAllSounds);
}

// The application on a bus of its own, so that its Stop leaves the
// process's bus to the other tests.
class TrayStopTest : public TrayTest {
 protected:
  bool UsesOwnBus() const override { return true; }
  void SendLogin() {
    TImMeLoginResultMsg login;
    login.UserID = kMyId;
    login.Status = usOnline;
    login.DBID = QStringLiteral("db1");
    m_ownBus.Send(login);
  }
};

TEST_F(TrayStopTest, ClosingTheLoginWindowBeforeALoginEndsTheProgram) {
  m_form->LoginFormClosed();
  EXPECT_EQ(m_exitCodes, std::vector<int>{0});
}

TEST_F(TrayStopTest, AfterALoginOnlyExitEndsTheProgram) {
  SendLogin();
  m_form->LoginFormClosed();
  EXPECT_TRUE(m_exitCodes.empty());
  // Exit in the menu stops the application and hides the icon first.
  m_form->acExitApp->trigger();
  EXPECT_EQ(m_exitCodes, std::vector<int>{0});
  EXPECT_FALSE(Tray().Visible());
}

TEST_F(TrayTest, MenuAndTextsHaveTheirLanguageEntries) {
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  m_form->Translate();
  EXPECT_EQ(palvotest::MissingLanguageKeys(m_form), QStringList());
  EXPECT_EQ(palvotest::HanTexts(m_form), QStringList());
  EXPECT_EQ(m_form->acExitApp->text(), QStringLiteral("Exit"));
}

TEST_F(TrayTest, ModalEndGivesTheTopmostStyleBack) {
  LogInAndFinish(usOnline);
  QWidget notice;
  notice.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  notice.show();
  Q_EMIT GuiServices().ModalStarted();
  EXPECT_FALSE(notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  Q_EMIT GuiServices().ModalFinished();
  EXPECT_TRUE(notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
}  // namespace quarv::appcoretest

// The corner notices and the crowd and discussion system message dialogs,
// offscreen on the application object's test folder: the same simple text
// twice, the online reminder's rules, mail notices and the detection
// switch, the stack of notices at the corner, a lost server connection,
// server notice pages and their links, the auto-close on the manual clock,
// the corner of the available area on two screens (a child of this
// program), and each window's screenshot and language entries.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QUrlQuery>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "OffscreenScreens.h"
#include "RecordingSoundOutput.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/GuiTimer.h"
#include "quarv/MyConfig.h"
#include "quarv/ReminderAvatarButton.h"
#include "quarv/ReminderForms.h"
#include "quarv/SkinObject.h"
#include "quarv/SoundPlayer.h"
#include "quarv/User.h"

namespace quarv::appcoretest {
namespace remindernoticetest {

constexpr int64_t kMyId = 5001;
// The custom reminder cases below list this number as text, "2001", to name Bob.
constexpr int64_t kBob = 2001;

using palvotest::OpenForms;

// Runs the posted closings and deletions.
inline void Settle() { palvotest::SettlePosted(); }

// Gives the tests a logged-in user, a friend Bob and replacements for the outside world: time
// moves by m_clock, and opened addresses, played sounds and requested chats are collected in lists
// instead of taking effect.
class ReminderNoticeTest : public AppCoreTest {
 protected:
  static void SetUpTestSuite() { guicore::RecorderOnce("Babbro", guicore::RequestIds()); }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    m_services->ManualClock = &m_clock;
    // Returning true reports success to the caller although no browser is started.
    m_services->OpenUrl = [this](const QUrl& url) {
      m_opened << url.toString();
      return true;
    };
    m_services->Provide<TSoundPlayer>(
        std::make_shared<TSoundPlayer>(std::make_unique<TRecordingOutput>(&m_sounds)));
    // Notes who the chat was for and creates no window, so a null form is returned.
    m_openers->CreatePrivateChatForm = [this](TDrawObject* object, bool) -> QWidget* {
      m_chats.push_back(object);
      return nullptr;
    };
    m_services->Provide<TFormOpeners>(m_openers);
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    // The tests change settings through Config(), which dereferences this pointer, so a missing
    // configuration has to stop the setup here.
    ASSERT_NE(CurrentMyConfig(), nullptr);
    auto user = std::make_unique<TUser>();
    user->SetUserID(kBob);
    user->BaseInfo().Nickname = QStringLiteral("Bob Stone");
    // Insert takes a pointer to the base type by reference, so the user is moved into one first.
    // The typed pointer is then read back through the index that Insert returned.
    std::unique_ptr<TQuarvBase> base = std::move(user);
    m_bob = m_app->AllUsers().GetItem(m_app->AllUsers().Insert(base));
    // Bob is a friend: his chat can be opened.
    auto friends = New<TFriendGroup>();
    friends->ID = 1;
    friends->RefUserList().Add(m_bob);
    std::unique_ptr<TQuarvBase> group = std::move(friends);
    m_app->MyFriendGroups().Add(
        static_cast<TFriendGroup*>(m_app->AllFriendGroups().GetItem(m_app->AllFriendGroups().Insert(group))));
  }
  void TearDown() override {
    // The list is a copy, so deleting windows while walking it does not disturb the loop. The
    // forms go first because an online notice still points to Bob, who was set up on the
    // application object.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<TBaseReminderForm*>(widget) || qobject_cast<TBaseGroupMsgForm*>(widget)) delete widget;
    }
    AppCoreTest::TearDown();
  }

  TMyConfig& Config() { return *CurrentMyConfig(); }
  // Bob's status moves from one to the other.
  void BobGoes(TUserStatusEnum from, TUserStatusEnum to) {
    // Two settings in a row leave "from" as the previous status and "to" as the current one, which
    // is the pair that TOnlineReminderForm::Show compares.
    m_bob->IMUserInfo().SetStatus(from);
    m_bob->IMUserInfo().SetStatus(to);
  }
  // A page loader that answers at once with a small page.
  static TWebBrowserWithUI::PageLoader Page(bool ok, QStringList* asked = nullptr) {
    return [ok, asked](const QUrl& url, TWebBrowserWithUI::PageCallback done) {
      if (asked != nullptr) *asked << url.toString();
      TWebBrowserWithUI::TPage page;
      page.Ok = ok;
      page.Body =
          "<html><body><p>Maintenance tonight.</p><a "
          "href=\"http://news.example.com/a\">more</a></body></html>";
      page.ContentType = QStringLiteral("text/html");
      page.Error = ok ? QString() : QStringLiteral("time-out");
      // The answer waits for the event loop. Open therefore returns with the form still hidden,
      // and a test can look at it in that state.
      QTimer::singleShot(0, [url, page, done] { done(page); });
    };
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QStringList m_opened;
  // The recording output writes through a pointer to this list, so a test can clear it and count
  // from there.
  QStringList m_sounds;
  std::vector<TDrawObject*> m_chats;
  TUser* m_bob = nullptr;
};

// Equal text reuses the open form, while a different text gets a form of its own.
TEST_F(ReminderNoticeTest, SameSimpleTextTwiceBringsTheFirstForward) {
  TSimpleTextReminderForm* first = TSimpleTextReminderForm::Show(QStringLiteral("Saved."));
  EXPECT_EQ(TSimpleTextReminderForm::Show(QStringLiteral("Saved.")), first);
  EXPECT_EQ(OpenForms<TSimpleTextReminderForm>().size(), 1);
  TSimpleTextReminderForm* other = TSimpleTextReminderForm::Show(QStringLiteral("Sent."));
  EXPECT_NE(other, first);
  EXPECT_EQ(OpenForms<TSimpleTextReminderForm>().size(), 2);

  // Ten seconds on the manual clock close both; a second earlier nothing.
  QPointer<QWidget> a(first), b(other);
  // The manual clock does not move between the two Show calls, so both forms started at the same
  // moment and share one deadline. Stopping one millisecond short and then adding it pins the
  // exact limit.
  m_clock.Advance(TBaseReminderForm::kAutoCloseMs - 1);
  Settle();
  EXPECT_TRUE(a && b);
  m_clock.Advance(1);
  Settle();
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
}

// The table varies the reminder setting and the status change one at a time. The part after it
// keeps a notice open to test duplicates, sound and clicks.
TEST_F(ReminderNoticeTest, OnlineReminderRules) {
  struct Case {
    const char* name;
    TOnlineReminderType type;
    QString codes;
    TUserStatusEnum from;
    TUserStatusEnum to;
    bool shown;
  };
  // The first five rows keep the setting at "all", so their results depend on the status change
  // alone. The last three keep offline to online, which passes the status rule, so there the
  // setting decides.
  const Case cases[] = {
      {"all, offline to online", ortReminderAll, {}, usOffline, usOnline, true},
      {"all, hidden to online", ortReminderAll, {}, usHidden, usOnline, true},
      {"all, away to online", ortReminderAll, {}, usAway, usOnline, false},
      {"all, quiet to online", ortReminderAll, {}, usQuiet, usOnline, false},
      {"all, offline to away", ortReminderAll, {}, usOffline, usAway, false},
      {"none", ortReminderNone, {}, usOffline, usOnline, false},
      {"custom, listed", ortReminderCustom, QStringLiteral("2001"), usOffline, usOnline, true},
      {"custom, not listed", ortReminderCustom, QStringLiteral("2002"), usOffline, usOnline, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config().UserReminderInfo().OnlineReminderType = c.type;
    // Codes from the row before would otherwise still be listed and let "custom, not listed" pass
    // as listed.
    Config().UserReminderInfo().ReminderUserCodes().Clear();
    if (!c.codes.isEmpty()) Config().UserReminderInfo().ReminderUserCodes().AddStr(c.codes);
    BobGoes(c.from, c.to);
    TOnlineReminderForm::ShowFor(m_bob);
    EXPECT_EQ(TOnlineReminderForm::FindFor(m_bob) != nullptr, c.shown);
    // Show refuses a user whose form still exists, so a leftover would spoil the next row. For
    // rows that show nothing this deletes a null pointer, which has no effect.
    delete TOnlineReminderForm::FindFor(m_bob);
  }

  // A second report while the notice is open raises none; the sound plays
  // once, and not at all while sounds are off.
  Config().UserReminderInfo().OnlineReminderType = ortReminderAll;
  Config().SysSoundInfo().FriendOnlineSoundFile = QStringLiteral("/sounds/online.wav");
  // Drops anything recorded during the table, so that the comparison below sees this part alone.
  m_sounds.clear();
  BobGoes(usOffline, usOnline);
  TOnlineReminderForm* form = TOnlineReminderForm::Show(m_bob);
  ASSERT_NE(form, nullptr);
  // The change is valid once more. The null result that follows can therefore come only from the
  // open notice and not from the status rule.
  BobGoes(usOffline, usOnline);
  EXPECT_EQ(TOnlineReminderForm::Show(m_bob), nullptr);
  EXPECT_EQ(m_sounds, QStringList{QStringLiteral("/sounds/online.wav")});
  EXPECT_EQ(form->lblNickname->text(), QStringLiteral("Bob Stone"));
  // QRect::right() is left + width - 1, so one is added to get the outer edge: a label at x 10
  // with width 30 has right() 39 and ends at 40.
  EXPECT_EQ(form->lblOptions->geometry().right() + 1, form->width() - TOnlineReminderForm::kOptionsRight);
  // Me: never.
  m_app->Me()->IMUserInfo().SetStatus(usOffline);
  // The user's own account makes the same change that raised Bob's notice, which leaves the check
  // for oneself as the reason for the refusal.
  m_app->Me()->IMUserInfo().SetStatus(usOnline);
  EXPECT_EQ(TOnlineReminderForm::Show(m_app->Me()), nullptr);

  // A click on the name opens the chat with bob.
  QTest::mouseClick(form->lblNickname, Qt::LeftButton);
  // The click runs from the label through OpenChat to the opener replaced in SetUp, and it must
  // ask for one chat only.
  EXPECT_EQ(m_chats, std::vector<TDrawObject*>{m_bob});
  // Without this the next Show would return null because Bob's notice is still open.
  delete form;

  Config().SysSoundInfo().DisableAllSounds = true;
  BobGoes(usOffline, usOnline);
  ASSERT_NE(TOnlineReminderForm::Show(m_bob), nullptr);
  // The notice itself appears; the count stays at the one sound played before sounds were switched
  // off.
  EXPECT_EQ(m_sounds.size(), 1);
}

TEST_F(ReminderNoticeTest, MailNoticesOpenTheWebMailAndCloseWhenDetectionIsSwitchedOff) {
  Config().EmailDetectInfo().Enabled = true;
  int urlOpened = 0;
  QObject listener;
  // Counts clicks that were announced, apart from m_opened, which counts addresses that were
  // really opened.
  m_app->Bus().AddListener<TUIIMNewMailReminderUrlOpenedMsg>(&listener, [&](auto&) { ++urlOpened; });

  QPointer<TNewMailReminderForm> named = TNewMailReminderForm::Show(
      QStringLiteral("ann@example.com"), QStringLiteral("Ann"), QStringLiteral("Plans"));
  // The subject ends in a placeholder of its own. If arguments were filled in one after another,
  // that "%s" could be replaced too.
  QPointer<TNewMailReminderForm> unnamed =
      TNewMailReminderForm::Show(QStringLiteral("joe@example.com"), QString(), QStringLiteral("100% %s"));
  EXPECT_TRUE(named->lblEmailInfo->text().contains(QStringLiteral("Ann")));
  EXPECT_TRUE(named->lblEmailInfo->text().contains(QStringLiteral("Plans")));
  // The address stands in for an empty name; a "%s" of the subject stays.
  EXPECT_TRUE(unnamed->lblEmailInfo->text().contains(QStringLiteral("joe@example.com")));
  EXPECT_TRUE(unnamed->lblEmailInfo->text().contains(QStringLiteral("100% %s")));

  // One proper page, one address with a script scheme and one empty address, the last two of which
  // must open nothing.
  const std::pair<const char*, bool> pages[] = {
      {"https://mail.example.com/inbox", true},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& [page, opens] : pages) {
    m_opened.clear();
    // The address changes while the notice is already open. The click must still use it, because
    // EmailInfoClick reads the configuration at that moment.
    Config().EmailDetectInfo().WebEmailURL = QString::fromLatin1(page);
    QTest::mouseClick(named->lblEmailInfo, Qt::LeftButton);
    EXPECT_EQ(m_opened.size(), opens ? 1 : 0) << page;
  }
  // Three clicks give three messages, though a page was opened for the first alone.
  EXPECT_EQ(urlOpened, 3);

  // A settings change that keeps detection on keeps them; switching it off closes both.
  TUIIMSysOptionsChangedMsg changed;
  m_app->Bus().Send(changed);
  // Closing is finished by posted events, so the pointers are checked after these have run. The
  // same wait is made in the case where nothing should close, or that check would prove little.
  Settle();
  EXPECT_TRUE(named && unnamed);
  Config().EmailDetectInfo().Enabled = false;
  m_app->Bus().Send(changed);
  Settle();
  EXPECT_FALSE(named);
  EXPECT_FALSE(unnamed);
}

// Notices that arrive while others show stack upwards from the corner;
// a closed one lets those above it move down.
TEST_F(ReminderNoticeTest, NoticesStackAndCloseTheGap) {
  // A notice with detection off would close at the next options message, so it is switched on as
  // in normal use.
  Config().EmailDetectInfo().Enabled = true;
  // Two kinds of form are mixed on purpose: the stack has to be shared by them and not kept for
  // each class.
  QPointer<TBaseReminderForm> mail = TNewMailReminderForm::Show(
      QStringLiteral("ann@example.com"), QStringLiteral("Ann"), QStringLiteral("Plans"));
  QPointer<TBaseReminderForm> text = TSimpleTextReminderForm::Show(QStringLiteral("Saved."));
  QPointer<TBaseReminderForm> second = TNewMailReminderForm::Show(
      QStringLiteral("joe@example.com"), QStringLiteral("Joe"), QStringLiteral("Lunch"));
  ASSERT_TRUE(mail && text && second);
  const QRect area = mail->screen()->availableGeometry();
  // Both right() values name the last pixel inside, so the difference is exactly the margin. In an
  // area 1280 wide, with the margin of 16 used in the cases further down, a form of width 260 at x
  // 1004 ends at 1263, which is 1279 - 16.
  const int right = area.right() - TBaseReminderForm::kRightMargin;
  EXPECT_EQ(mail->frameGeometry().bottomRight(), QPoint(right, area.bottom()));
  // The bottom is inclusive as well, so "top - 1" means the two frames touch without overlapping:
  // if one starts at y 874, the one above ends at 873.
  EXPECT_EQ(text->frameGeometry().bottom(), mail->frameGeometry().top() - 1);
  EXPECT_EQ(second->frameGeometry().bottom(), text->frameGeometry().top() - 1);
  for (TBaseReminderForm* form : {mail.data(), text.data(), second.data()}) {
    EXPECT_EQ(form->frameGeometry().right(), right);
  }

  // The middle one closes: the newest moves down onto the oldest.
  text->close();
  Settle();
  EXPECT_FALSE(text);
  // The newest form has moved although it received no call from the test; closing the middle one
  // is what triggers the new placement.
  EXPECT_EQ(second->frameGeometry().bottom(), mail->frameGeometry().top() - 1);
  // The oldest closes: the other takes the corner, and a new one goes above it.
  mail->close();
  Settle();
  EXPECT_EQ(second->frameGeometry().bottom(), area.bottom());
  QPointer<TBaseReminderForm> next = TSimpleTextReminderForm::Show(QStringLiteral("Sent."));
  EXPECT_EQ(next->frameGeometry().bottom(), second->frameGeometry().top() - 1);
}

// Tests the address rules on SessionUrl alone, then follows complete notices from Open to the
// loaded, failed or refused page.
TEST_F(ReminderNoticeTest, ServerNoticeAddressesAndLinks) {
  struct Case {
    const char* url;
    const char* expected;  // null: refused
  };
  const Case cases[] = {
      {"http://n.example.com/notice.jsp", "http://n.example.com/notice.jsp?SessionID=G"},
      {"https://n.example.com/n?id=7", "https://n.example.com/n?id=7&SessionID=G"},
      {"ftp://n.example.com/n", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const QUrl url = TSysNoticeReminderForm::SessionUrl(QString::fromLatin1(c.url), QStringLiteral("G"));
    // A refused address comes back as an empty URL, whose text is empty too, so both outcomes can
    // be compared as strings.
    EXPECT_EQ(url.toString(), c.expected != nullptr ? QString::fromLatin1(c.expected) : QString()) << c.url;
  }

  // Shown once its page has loaded; the session id has no braces.
  QStringList asked;
  QPointer<TSysNoticeReminderForm> notice = TSysNoticeReminderForm::Open(
      1, QStringLiteral("Maintenance"), QStringLiteral("http://n.example.com/n?id=7"), Page(true, &asked));
  ASSERT_TRUE(notice);
  // The loader's answer is still queued here, and the form has to stay hidden until it arrives.
  EXPECT_FALSE(notice->isVisible());
  ASSERT_TRUE(ProcessUntil([&] { return notice->isVisible(); }));
  ASSERT_EQ(asked.size(), 1);
  const QString session = QUrlQuery(QUrl(asked.at(0))).queryItemValue(QStringLiteral("SessionID"));
  // A GUID without braces has 32 hex digits and 4 hyphens, 36 characters in all; with braces it
  // would have 38.
  EXPECT_EQ(session.size(), 36) << asked.at(0).toStdString();
  EXPECT_EQ(notice->windowTitle(), QStringLiteral("Maintenance"));
  // A server notice stays until it is closed, unlike the simple text. The clock moved by twice the
  // limit further down confirms it.
  EXPECT_FALSE(notice->AutoCloseRunning());

  // A link opens outside and the notice keeps its page; a non-web link opens nothing.
  notice->wbNotice->Navigate(QStringLiteral("http://news.example.com/a"));
  notice->wbNotice->Navigate(QStringLiteral("file:///etc/passwd"));
  EXPECT_EQ(m_opened, QStringList{QStringLiteral("http://news.example.com/a")});
  // Still one request: the cancelled links never reached the loader.
  EXPECT_EQ(asked.size(), 1);
  m_clock.Advance(TBaseReminderForm::kAutoCloseMs * 2);
  Settle();
  EXPECT_TRUE(notice);

  // Type 0 is the large notice; a page that fails shows nothing.
  QPointer<TSysNoticeReminderForm> large = TSysNoticeReminderForm::Open(
      0, QStringLiteral("News"), QStringLiteral("https://n.example.com/big"), Page(true));
  // The pointer is tested before use, since the form would delete itself if its page failed.
  ASSERT_TRUE(ProcessUntil([&] { return large && large->isVisible(); }));
  EXPECT_EQ(large->size(), QSize(TSysNoticeReminderForm::kLargeWidth, TSysNoticeReminderForm::kLargeHeight));
  QPointer<TSysNoticeReminderForm> failing = TSysNoticeReminderForm::Open(
      1, QStringLiteral("Broken"), QStringLiteral("https://n.example.com/x"), Page(false));
  // The form removes itself with deleteLater, so each round also runs the posted deletions;
  // waiting for the page answer alone might not free it.
  ASSERT_TRUE(ProcessUntil([&] {
    Settle();
    return failing.isNull();
  }));
  // The address is refused before a form is created, so there is nothing to wait for although the
  // loader would have answered.
  EXPECT_EQ(TSysNoticeReminderForm::Open(1, QStringLiteral("Bad"), QStringLiteral("ftp://x/y"), Page(true)),
            nullptr);
}

// One message has to close each kind of reminder, whatever its own rules for closing are.
TEST_F(ReminderNoticeTest, ServerDisconnectClosesEveryNotice) {
  // Show would return null for Bob under another setting, and the list below would then hold an
  // empty pointer.
  Config().UserReminderInfo().OnlineReminderType = ortReminderAll;
  BobGoes(usOffline, usOnline);
  QList<QPointer<QWidget>> notices = {
      TSimpleTextReminderForm::Show(QStringLiteral("One")),
      TOnlineReminderForm::Show(m_bob),
      TNewMailReminderForm::Show(QStringLiteral("a@b.c"), QString(), QStringLiteral("S")),
      TSysNoticeReminderForm::Open(1, QStringLiteral("N"), QStringLiteral("http://n.example.com/"),
                                   Page(true)),
  };
  // Checked before the message is sent, because a notice that was never created would look the
  // same as one that was closed.
  for (const auto& notice : notices) ASSERT_TRUE(notice);
  TImServerDisconnectedMsg lost;
  // Nothing has waited for the system notice's page, so the message must also reach a form that is
  // still hidden.
  m_app->Bus().Send(lost);
  Settle();
  for (const auto& notice : notices) EXPECT_FALSE(notice);
}

TEST_F(ReminderNoticeTest, GroupMessageDialogs) {
  auto crowd = New<TCrowd>();
  crowd->SetCrowdID(7001);
  crowd->CrowdName = QStringLiteral("Builders");
  std::unique_ptr<TQuarvBase> base = std::move(crowd);
  // The crowd is read back from the list, because its avatar serves below as the expected picture
  // of the dialog that gets no crowd.
  TCrowd* builders = m_app->AllCrowds().GetItem(m_app->AllCrowds().Insert(base));

  // A new dialog each time; without a crowd the first one's avatar.
  TCrowdMsgForm* first = TCrowdMsgForm::Show(builders, QStringLiteral("Ann joined the crowd Builders."));
  TCrowdMsgForm* second = TCrowdMsgForm::Show(nullptr, QStringLiteral("The crowd was dissolved."));
  EXPECT_NE(first, second);
  EXPECT_EQ(first->Buttons(), TBaseDialogForm::kButtonsOk);
  EXPECT_EQ(first->pbMsgText->toolTip(), QStringLiteral("Ann joined the crowd Builders."));
  // "Builders" is the one crowd this test adds, so it is the first one the dialog can fall back
  // on.
  EXPECT_EQ(second->btnAvatar->Picture(), builders->GetBigAvatar().GetGPImage());
  // No discussion at all: no avatar.
  TDiscussionMsgForm* discussion = TDiscussionMsgForm::Show(nullptr, QStringLiteral("You left."));
  EXPECT_TRUE(discussion->btnAvatar->Picture().isNull());
  // OK closes and frees it.
  QPointer<TDiscussionMsgForm> guard(discussion);
  QTest::mouseClick(discussion->btnOk, Qt::LeftButton);
  Settle();
  EXPECT_FALSE(guard);

  // The text wraps, and a text too long for its box ends in an ellipsis.
  const QFont font = first->font();
  const int line = QFontMetrics(font).lineSpacing();
  const QString longText = QString(QStringLiteral("word ")).repeated(200);
  // 200 repeats of "word " make 1000 characters, far more than fit in three lines of 200 pixels.
  // The box height is given as three line spacings, so that the result does not depend on the font
  // in use.
  const QStringList lines = TBaseGroupMsgForm::LayOutText(longText, font, QSize(200, line * 3));
  ASSERT_EQ(lines.size(), 3);
  // U+2026 is the ellipsis as a single character, not three dots.
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  // In the same box a text that fits stays one line and gets no ellipsis.
  EXPECT_EQ(TBaseGroupMsgForm::LayOutText(QStringLiteral("short"), font, QSize(200, line * 3)),
            QStringList{QStringLiteral("short")});
}

// English, Default skin: each window's texts are translated, hold no
// Chinese, and its picture is saved.
TEST_F(ReminderNoticeTest, ScreenshotsAndLanguageEntries) {
  // The language applies while this object lives, so it is created before any of the windows that
  // read their texts.
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  SkinObject().SetSkinName(QStringLiteral("Default"));
  Config().UserReminderInfo().OnlineReminderType = ortReminderAll;
  BobGoes(usOffline, usOnline);
  auto crowd = New<TCrowd>();
  crowd->SetCrowdID(7001);
  std::unique_ptr<TQuarvBase> crowdBase = std::move(crowd);
  // The crowd and group dialogs below are opened with null. One crowd and one discussion are added
  // so that neither list is empty when they look for an avatar.
  m_app->AllCrowds().Insert(crowdBase);
  auto discussion = New<TDiscussion>();
  discussion->SetDiscussionID(8001);
  std::unique_ptr<TQuarvBase> discussionBase = std::move(discussion);
  m_app->AllDiscussions().Insert(discussionBase);
  TSysNoticeReminderForm* notice = TSysNoticeReminderForm::Open(
      1, QStringLiteral("Maintenance"), QStringLiteral("http://n.example.com/"), Page(true));
  // The other windows are visible when Show returns, but this one waits for its page and would be
  // captured too early.
  ASSERT_TRUE(ProcessUntil([&] { return notice->isVisible(); }));
  // Each window is paired with its object name, which also names the failing entry and the
  // picture.
  const std::pair<QWidget*, QString> windows[] = {
      {TSimpleTextReminderForm::Show(QStringLiteral("The file was sent.")),
       QStringLiteral("SimpleTextReminderForm")},
      {TOnlineReminderForm::Show(m_bob), QStringLiteral("OnlineReminderForm")},
      {TNewMailReminderForm::Show(QStringLiteral("ann@example.com"), QStringLiteral("Ann"),
                                  QStringLiteral("Plans")),
       QStringLiteral("NewMailReminderForm")},
      {notice, QStringLiteral("SysNoticeReminderForm")},
      {TCrowdMsgForm::Show(nullptr, QStringLiteral("Ann joined the crowd Builders.")),
       QStringLiteral("CrowdMsgForm")},
      {TDiscussionMsgForm::Show(nullptr, QStringLiteral("You left the discussion.")),
       QStringLiteral("DiscussionMsgForm")},
  };
  for (const auto& [window, name] : windows) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_NE(window, nullptr);
    // The lists are joined and compared with an empty text, so a failure prints the missing keys
    // themselves and not just a count.
    EXPECT_EQ(palvotest::MissingLanguageKeys(window).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(window).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(window, name));
  }
}

TEST(ReminderPlacement, CornerOfTheAvailableArea) {
  struct Case {
    QRect available;
    QSize size;
    QPoint corner;
  };
  // The corner is worked out from the available area, not from the origin. In the second row y is
  // 24 + 976 - 150 = 850, so the panel height is included; in the third x is 1280 + 1024 - 240 -
  // 16 = 2048 on a screen that starts at 1280.
  const Case cases[] = {
      {{0, 0, 1280, 1024}, {260, 150}, {1280 - 260 - 16, 1024 - 150}},
      {{0, 24, 1280, 976}, {260, 150}, {1004, 850}},  // a panel along the top
      {{1280, 0, 1024, 768}, {240, 120}, {1280 + 1024 - 240 - 16, 648}},
  };
  for (const Case& c : cases) EXPECT_EQ(TBaseReminderForm::CornerPosition(c.available, c.size), c.corner);
}

// Works on sizes alone and creates no windows. The places come back in the order of the sizes, the
// first one at the corner.
TEST(ReminderPlacement, StackFromTheCornerUpwards) {
  struct Case {
    const char* why;
    QRect available;
    std::vector<QSize> sizes;
    std::vector<QPoint> places;
  };
  // In the third row y goes from 850 to 750 and 600 by each form's own height, and x changes with
  // the width: 1280 - 240 - 16 = 1024. In the row that reaches the top, the third form would start
  // at 100 - 150 = -50, so it returns to 250, and the fourth goes above it at 250 - 50 = 200. The
  // last row shows that y 0 still fits.
  const Case cases[] = {
      {"none", {0, 0, 1280, 1024}, {}, {}},
      {"one at the corner", {0, 0, 1280, 1024}, {{260, 150}}, {{1004, 874}}},
      {"each above the last, right-aligned",
       {0, 24, 1280, 976},
       {{260, 150}, {240, 100}, {260, 150}},
       {{1004, 850}, {1024, 750}, {1004, 600}}},
      {"back at the corner when the top is reached",
       {0, 0, 800, 400},
       {{200, 150}, {200, 150}, {200, 150}, {200, 50}},
       {{584, 250}, {584, 100}, {584, 250}, {584, 200}}},
      {"exactly filling the height", {0, 0, 800, 300}, {{200, 150}, {200, 150}}, {{584, 150}, {584, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(TCornerStack::Positions(c.available, c.sizes), c.places) << c.why;
}

// Two screens side by side: a notice on the right one sits at its corner.
TEST(ReminderPlacement, TwoScreens) {
  palvotest::EnsureQtApp();
  // The screen layout is given to a child process, which runs the matching test with the variable
  // set. An empty result means that the child reported no failure.
  EXPECT_EQ(palvotest::RunOnOffscreenScreens(
                R"([{"name": "left", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1},
                    {"name": "right", "x": 800, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1}])",
                QStringLiteral("PALVO_REMINDER_SCREENS_CHILD"), QStringLiteral("ReminderPlacementChild.*")),
            "");
}

// The child of the test above; skipped unless started by it.
TEST(ReminderPlacementChild, NoticeAtTheCornerOfItsScreen) {
  // In an ordinary run the two screens do not exist, so the test is skipped rather than failed.
  if (qEnvironmentVariableIsEmpty("PALVO_REMINDER_SCREENS_CHILD"))
    GTEST_SKIP() << "started by TwoScreens only";
  palvotest::EnsureQtApp();
  // If the layout was not applied, the loop might check a single screen and still pass.
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  for (QScreen* monitor : QGuiApplication::screens()) {
    // The form lives for one round of the loop and is gone before the next, so a form on the first
    // screen cannot push the second one up the stack.
    TSimpleTextReminderForm form;
    // The screen is chosen before placing, because PlaceAtCorner takes the corner from the form's
    // screen.
    form.setScreen(monitor);
    form.PlaceAtCorner();
    const QRect area = monitor->availableGeometry();
    // If the whole screen is available, with a margin of 16, the left one gives (799 - 16, 599) =
    // (783, 599) and the right one (1823 - 16, 767) = (1807, 767).
    EXPECT_EQ(form.frameGeometry().bottomRight(),
              QPoint(area.right() - TBaseReminderForm::kRightMargin, area.bottom()))
        << monitor->name().toStdString();
  }
}

}  // namespace remindernoticetest
}  // namespace quarv::appcoretest

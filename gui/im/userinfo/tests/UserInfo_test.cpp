// The user information dialog offscreen against the real application
// object and facade of the GUI-core test folder: what my profile's OK
// sends (checked with xmllint against golden texts), the checks that keep
// the dialog open, another user's read-only dialog and its buttons, one
// dialog per user, the QR code read back by zbarimg, the keyboard, the
// language entries and the screenshots.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "quarv/ConfigNavigatorFram.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMWindows.h"
#include "quarv/NavBtn.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/UserInfoBasicFram.h"
#include "quarv/UserInfoFrm.h"
#include "quarv/UserInfoNeedAuthFram.h"

namespace quarv::appcoretest {
namespace userinfotest {

// NewUser registers users under these ids; one test also takes kCarolId + 1, so 5004 has to stay
// free.
constexpr int64_t kMyId = 5001;
constexpr int64_t kBobId = 5002;
constexpr int64_t kCarolId = 5003;

// Logs me in as kMyId with a known profile before each test. The dialogs are real, but their
// surroundings are replaced: the clock moves only by hand, message boxes are answered by RunDialog
// and collected in boxes, and the openers of neighbouring windows only count or record their
// calls.
class UserInfoTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    m_services->ManualClock = &m_clock;
    // Takes the place of a modal loop, which would block the test. A dialog that is no message box
    // answers 0 and leaves no trace in boxes.
    m_services->RunDialog = [this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (box == nullptr) return 0;
      boxes << box->text();
      // The answer is the button pressed.
      if (QAbstractButton* answer = box->button(static_cast<QMessageBox::StandardButton>(confirmAnswer)))
        answer->click();
      // A box without the wanted button gets no click, but the answer is returned all the same.
      return confirmAnswer;
    };
    // The object provided here has to be the one the tests hold: RegisterUserInfoWindows fills in
    // ShowUserInfo through the services, and Open calls it through m_openers.
    m_services->Provide<TFormOpeners>(m_openers);
    m_openers->ShowAddFriend = [this](TUser* user) { addFriend.push_back(user); };
    m_openers->ShowAvatarDialog = [this](QWidget*) { ++avatarDialogs; };
    RegisterUserInfoWindows(*m_services);
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    ResetMe();
  }

  void TearDown() override {
    // Some tests end with a dialog still open. These are deleted while the application object and
    // its users still exist, and what they posted is run before the base class tears down.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<TUserInfoForm*>(widget)) delete widget;
    palvotest::SettlePosted();
    AppCoreTest::TearDown();
  }

  TUser* Me() { return m_app->Me(); }
  // Gives the edited fields fixed values, so that a golden document holds just what a case
  // changes. Fax, job and homepage are not touched here and keep what earlier steps left in them.
  void ResetMe() {
    TUserBaseInfo& b = Me()->BaseInfo();
    b.Nickname = QStringLiteral("Alice");
    b.AccountName = QStringLiteral("alice");
    b.Sign = QStringLiteral("Hello");
    b.Email = QStringLiteral("alice@palvo.example");
    b.Mobile = QStringLiteral("13800000000");
    b.Telephone = QStringLiteral("010-5550100");
    b.Address.clear();
    b.Sex = ustSecret;
    // 0 stands for no birthday: the read-only page shows "-" for it and the card leaves BDAY out.
    b.Birthday = 0;
    b.AuthType = ateAllowAll;
  }

  // The registry owns the user; the pointer answered is for use only and must not be deleted. With
  // an id already registered, Insert keeps the earlier user, which is then the one answered, and
  // the new object is freed.
  TUser* NewUser(int64_t id, const QString& nickname) {
    auto user = std::make_unique<TUser>();
    user->SetUserID(id);
    user->BaseInfo().Nickname = nickname;
    user->BaseInfo().Birthday = 0;
    std::unique_ptr<TQuarvBase> base = std::move(user);
    return static_cast<TUser*>(m_app->AllUsers().GetItem(m_app->AllUsers().Insert(base)));
  }
  // Friendship is membership in one of my friend groups. The group's id is fixed at 1, so this
  // serves one friend per test: a second call would get the first group back from Insert, without
  // the new user in it.
  void MakeFriend(TUser* user) {
    auto friends = New<TFriendGroup>();
    friends->ID = 1;
    friends->RefUserList().Add(user);
    std::unique_ptr<TQuarvBase> group = std::move(friends);
    m_app->MyFriendGroups().Add(
        static_cast<TFriendGroup*>(m_app->AllFriendGroups().GetItem(m_app->AllFriendGroups().Insert(group))));
  }

  // Through the registry, as the other windows open it.
  TUserInfoForm* Open(TUser* user) {
    m_openers->ShowUserInfo(user);
    // Runs the events that opening the dialog has queued before a test looks at it.
    QCoreApplication::processEvents();
    // Null when no dialog is open for the user. The pointer dies with the dialog, so tests that
    // close it hold a QPointer instead.
    return TUserInfoForm::FindUserInfoForm(user);
  }
  static TUserInfoBasicFrame* Basic(TUserInfoForm* form) {
    return qobject_cast<TUserInfoBasicFrame*>(form->Navigator->GetPage(0));
  }

  // The profile documents sent while the action ran.
  QStringList ChangesDuring(const std::function<void()>& action) {
    // Other requests may go out during the same action; only those with this id count. Their first
    // string argument is the document.
    const int id = hubrix::catalogue::IdOf("ImChangeMyBaseInfo");
    QStringList sent;
    for (const testrec::Line& line : RequestsDuring(Recorder(), action))
      if (line.id == id) sent << QString::fromStdString(line.Str(0));
    return sent;
  }

  // The widget or the part of it that takes the focus for it.
  static bool HasFocus(QWidget* window, QWidget* widget) {
    // The window's own focus widget is asked, not the application's, because it is remembered even
    // while the window is not active.
    QWidget* focus = window->focusWidget();
    // A compound widget such as a date edit can have the focus in an inner child, so a descendant
    // counts as well.
    return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
  }
  static std::string FocusName(QWidget* window) {
    QWidget* focus = window->focusWidget();
    return focus != nullptr ? focus->objectName().toStdString() : "none";
  }

  // Tests of "today" and "tomorrow" use the server's date, since the machine's may differ from it.
  QDate ServerToday() const { return DateTimeToQDateTime(m_app->GetServerNow()).date(); }

  // xmllint's verdict on a document.
  static ::testing::AssertionResult WellFormed(const QString& xml) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("sent.xml")));
    if (!file.open(QIODevice::WriteOnly)) return ::testing::AssertionFailure() << "cannot write";
    file.write(xml.toUtf8());
    // Closing flushes the text to disk before the other process reads it.
    file.close();
    QProcess lint;
    lint.start(qEnvironmentVariable("PALVO_XMLLINT"), {QStringLiteral("--noout"), file.fileName()});
    // A program that cannot be started or runs longer than two minutes counts as a failure too,
    // not just a parse error.
    if (!lint.waitForFinished(120000) || lint.exitCode() != 0)
      return ::testing::AssertionFailure()
             << xml.toStdString() << ": " << lint.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
  }

  // zbarimg's reading of a picture, scaled up so that every module is whole pixels.
  static QString Decode(const QImage& picture) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    // Fast transformation repeats pixels without smoothing: each becomes a sharp 4 by 4 block,
    // while a smooth scaling would blur the module edges.
    picture.scaled(picture.size() * 4, Qt::KeepAspectRatio, Qt::FastTransformation).save(file);
    QProcess zbar;
    // With --raw the output is the bare content without the symbol type in front; the line end
    // after it is trimmed below. A picture without a readable code gives an empty string.
    zbar.start(qEnvironmentVariable("PALVO_ZBARIMG"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    EXPECT_TRUE(zbar.waitForFinished(120000));
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QStringList boxes;
  // No lets a changed dialog close without saving; a test that wants the save attempt sets Yes
  // first.
  int confirmAnswer = QMessageBox::No;
  std::vector<TUser*> addFriend;
  int avatarDialogs = 0;
};

// ---- my profile ----

TEST_F(UserInfoTest, OkSendsOnlyTheChangedAttributesAndUpdatesMyProfileAtOnce) {
  const QString today = ServerToday().toString(QStringLiteral("yyyy-MM-dd"));
  struct Case {
    const char* name;
    std::function<void(TUserInfoBasicFrame*)> edit;
    QString golden;  // empty: nothing is sent
    TUserBaseInfoTypeSet flags;
  };
  // Each case starts from the ResetMe values. For a case with an empty golden text the loop stops
  // before the flags, so its flags are not compared.
  const Case cases[] = {
      {"nothing changed", [](TUserInfoBasicFrame*) {}, QString(), {}},
      {"trailing spaces only",
       [](TUserInfoBasicFrame* p) { p->edtMobile->setText(QStringLiteral(" 13800000000 ")); },
       QString(),
       {}},
      {"a sign on three lines",
       [](TUserInfoBasicFrame* p) {
         // Both kinds of line end vanish with nothing put in their place: "At work\r\nin Room 4"
         // becomes "At workin Room 4".
         p->memSign->setPlainText(QStringLiteral("At work\r\nin Room 4\nuntil six"));
       },
       QStringLiteral("<user sign=\"At workin Room 4until six\"/>"), TUserBaseInfoTypeSet{ubiSign}},
      {"mobile and e-mail",
       [](TUserInfoBasicFrame* p) {
         // Mobile is edited first but email comes first in the golden text: the order of the
         // attributes does not follow the order of editing.
         p->edtMobile->setText(QStringLiteral("13900000000"));
         // The outer spaces are cut before sending, the inner text stays.
         p->edtEmail->setText(QStringLiteral(" alice.chen@palvo.example "));
       },
       QStringLiteral("<user email=\"alice.chen@palvo.example\" mobile=\"13900000000\"/>"),
       TUserBaseInfoTypeSet{ubiMobile, ubiEmail}},
      {"an empty e-mail", [](TUserInfoBasicFrame* p) { p->edtEmail->clear(); },
       QStringLiteral("<user email=\"\"/>"), TUserBaseInfoTypeSet{ubiEmail}},
      {"sex and a birthday of today",
       [this](TUserInfoBasicFrame* p) {
         // The combo box index is the enum value itself, and the document carries it as a number,
         // here sex="2". Reordering the entries would send the wrong value.
         p->cbxSex->setCurrentIndex(ustWoman);
         // Today is the last date accepted; WrongInputKeepsTheDialogOnItsField shows that one day
         // more is refused.
         p->dtpBirthday->setDate(ServerToday());
       },
       QStringLiteral("<user birthday=\"%1\" sex=\"2\"/>").arg(today),
       TUserBaseInfoTypeSet{ubiSex, ubiBirthday}},
      {"an address to escape",
       [](TUserInfoBasicFrame* p) { p->edtAddress->setText(QStringLiteral("R&D <4>")); },
       QStringLiteral("<user address=\"R&amp;D &lt;4&gt;\"/>"), TUserBaseInfoTypeSet{ubiAddress}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMe();
    QPointer<TUserInfoForm> form = Open(Me());
    ASSERT_NE(form, nullptr);
    c.edit(Basic(form));
    // Declared before the listener, whose handler writes to it by reference, so it outlives the
    // listener at the end of each round.
    TUserBaseInfoTypeSet told;
    QObject listener;
    m_app->Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(&listener, [&](TUIIMUserBaseInfoChangedMsg& msg) {
      if (msg.UserID == kMyId) told = msg.InfoTypes;
    });
    const QStringList sent = ChangesDuring([&] { form->btnOk->click(); });
    // The closed form is deleted through a posted event, so the QPointer turns null only after
    // this.
    palvotest::SettlePosted();
    EXPECT_TRUE(form.isNull());
    // The list is not cleared between cases, because no case here may raise a box.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    if (c.golden.isEmpty()) {
      EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1Char('\n')).toStdString();
      continue;
    }
    // However many fields change, they travel in one document. The assertion also guards the index
    // below.
    ASSERT_EQ(sent.size(), 1);
    // The document as written: one element, a line end.
    EXPECT_EQ(sent[0].toStdString(), (c.golden + QStringLiteral("\r\n")).toStdString());
    EXPECT_TRUE(WellFormed(sent[0]));
    EXPECT_TRUE(told == c.flags);
  }
  // The last cases' values stand in my profile.
  EXPECT_EQ(Me()->BaseInfo().Address, QStringLiteral("R&D <4>"));
  ResetMe();
  TUserInfoForm* form = Open(Me());
  Basic(form)->memSign->setPlainText(QStringLiteral("one\ntwo"));
  form->btnOk->click();
  // Read right after the click, without waiting for an answer from the server: my own profile
  // takes the text as sent, line break removed, not as typed.
  EXPECT_EQ(Me()->BaseInfo().Sign, QStringLiteral("onetwo"));
}

TEST_F(UserInfoTest, WrongInputKeepsTheDialogOnItsField) {
  struct Case {
    const char* name;
    std::function<void(TUserInfoBasicFrame*)> edit;
    QString message;
    std::function<QWidget*(TUserInfoBasicFrame*)> focus;
  };
  const Case cases[] = {
      {"a birthday of tomorrow",
       [this](TUserInfoBasicFrame* p) { p->dtpBirthday->setDate(ServerToday().addDays(1)); },
       QStringLiteral("日期超过今天了，请重新输入。"),
       [](TUserInfoBasicFrame* p) -> QWidget* { return p->dtpBirthday; }},
      {"an e-mail with a space",
       [](TUserInfoBasicFrame* p) { p->edtEmail->setText(QStringLiteral("alice chen@palvo.example")); },
       ImStr().EmailFormatError, [](TUserInfoBasicFrame* p) -> QWidget* { return p->edtEmail; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMe();
    // The closing steps of the previous case leave boxes behind, and the comparison below is with
    // the whole list.
    boxes.clear();
    QPointer<TUserInfoForm> form = Open(Me());
    // On the verification page: the failing page comes to the front.
    form->Navigator->SetActivePage(1);
    c.edit(Basic(form));
    const QStringList sent = ChangesDuring([&] { form->btnOk->click(); });
    palvotest::SettlePosted();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(sent.isEmpty());
    // Exactly one box: the check stops the save with a single message.
    EXPECT_EQ(boxes, QStringList{c.message});
    EXPECT_EQ(form->ActivePage(), Basic(form));
    EXPECT_TRUE(HasFocus(form, c.focus(Basic(form)))) << FocusName(form);
    // Closing asks; Yes tries to save, fails again and stays open.
    confirmAnswer = QMessageBox::Yes;
    form->close();
    palvotest::SettlePosted();
    EXPECT_FALSE(form.isNull()) << boxes.join(QLatin1Char('|')).toStdString();
    if (form.isNull()) continue;
    // No drops the wrong input, so the same close now succeeds.
    confirmAnswer = QMessageBox::No;
    form->close();
    palvotest::SettlePosted();
    EXPECT_TRUE(form.isNull());
  }
}

TEST_F(UserInfoTest, ApplyFollowsChangesAndTheVerificationPageSendsItsValue) {
  TUserInfoForm* form = Open(Me());
  EXPECT_EQ(form->windowTitle(), CaptionStr().MyPersonalInfo);
  EXPECT_FALSE(form->btnApply->isHidden());
  EXPECT_FALSE(form->btnSystemOptions->isHidden());
  ASSERT_EQ(form->Navigator->GetPageCount(), 2);
  EXPECT_FALSE(form->btnApply->isEnabled());
  form->Navigator->SetActivePage(1);
  auto* auth = qobject_cast<TUserInfoNeedAuthFrame*>(form->ActivePage());
  ASSERT_NE(auth, nullptr);
  EXPECT_TRUE(auth->rbAllowAll->isChecked());
  auth->rbNeedCheck->setChecked(true);
  // Apply is not enabled by the edit itself but by a periodic check, so one full interval has to
  // pass on the manual clock.
  m_clock.Advance(TUserInfoForm::kCheckIntervalMs);
  EXPECT_TRUE(form->btnApply->isEnabled());

  const int authId = hubrix::catalogue::IdOf("ImChangeMyBaseInfo");
  std::vector<std::string> sent;
  for (const testrec::Line& line : RequestsDuring(Recorder(), [&] { form->btnApply->click(); }))
    if (line.id == authId) sent.push_back(line.Str(0));
  ASSERT_EQ(sent.size(), 1u);
  // Pressing Apply on this page sends its value alone; the unchanged basic fields add no
  // attributes.
  EXPECT_EQ(sent[0], "<user authtype=\"1\"/>\r\n");
  EXPECT_EQ(Me()->BaseInfo().AuthType, ateNeedCheck);
  // Disabled again within the click, with no further step of the clock.
  EXPECT_FALSE(form->btnApply->isEnabled());
  // The avatar button and the system settings go to their windows.
  form->btnAvatar->click();
  EXPECT_EQ(avatarDialogs, 1);
  QStringList options;
  // Can be set this late because the opener is looked up when the button is pressed.
  m_openers->ShowSystemOptions = [&](QWidget*, TSysOptionsPage page) {
    options << QString::number(static_cast<int>(page));
  };
  form->btnSystemOptions->click();
  EXPECT_EQ(options, QStringList{QStringLiteral("0")});
  // Offline, OK tells so and keeps the dialog.
  Basic(form)->edtFax->setText(QStringLiteral("010-5550199"));
  // The fax number typed above gives OK something to send; an unchanged profile closes without
  // sending anything. The message then puts the application offline.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  // If OK did close the dialog, the raw pointer would dangle, while this one can still be asked.
  QPointer<TUserInfoForm> kept = form;
  EXPECT_TRUE(ChangesDuring([&] { form->btnOk->click(); }).isEmpty());
  EXPECT_EQ(boxes.value(0), AppStr().CannotSendCmdWhenOffline);
  EXPECT_FALSE(kept.isNull());
}

// ---- another user ----

TEST_F(UserInfoTest, AnotherUsersDialogIsReadOnlyWithTheButtonsHisRelationAllows) {
  TUser* bob = NewUser(kBobId, QStringLiteral("Bob Stone"));
  bob->BaseInfo().Email = QStringLiteral("bob@palvo.example");
  MakeFriend(bob);
  TUser* carol = NewUser(kCarolId, QStringLiteral("Carol"));
  TUser* dave = NewUser(kCarolId + 1, QStringLiteral("Dave"));
  // Neither a friend nor on my server, which sets Dave apart from Carol.
  dave->InOtherServer = true;
  struct Case {
    TUser* user;
    bool okShown;
  };
  // OK serves to add a friend, so it shows only for Carol: Bob is a friend already and Dave
  // belongs to another server.
  const Case cases[] = {{bob, false}, {carol, true}, {dave, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user->BaseInfo().Nickname.toStdString());
    TUserInfoForm* form = Open(c.user);
    EXPECT_EQ(form->windowTitle(), WideFormat(CaptionStr().UserPersonalInfoFmt, c.user->BaseInfo().Nickname));
    // Asks whether the button would show along with the form, which does not depend on the form
    // itself being on screen.
    EXPECT_EQ(form->btnOk->isVisibleTo(form), c.okShown);
    EXPECT_TRUE(form->btnApply->isHidden());
    EXPECT_TRUE(form->btnSystemOptions->isHidden());
    EXPECT_TRUE(form->btnChangeAvatar->isHidden());
    EXPECT_EQ(form->btnCancel->text(), CaptionStr().Close);
    EXPECT_EQ(form->Navigator->GetPageCount(), 1);
    TUserInfoBasicFrame* page = Basic(form);
    for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
      // Fields hidden on the read-only page are left out. The visible ones must not be empty, as a
      // missing value is shown as "-".
      if (!edit->isVisibleTo(page)) continue;
      EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
      EXPECT_FALSE(edit->text().isEmpty()) << edit->objectName().toStdString();
    }
    EXPECT_TRUE(page->memSign->isReadOnly());
    EXPECT_EQ(page->memSign->toPlainText(), QStringLiteral("-"));
    EXPECT_EQ(page->edtBirthday->text(), QStringLiteral("-"));
    EXPECT_TRUE(page->cbxSex->isHidden());
    // Filling in the "-" texts must not count as an edit, or closing would ask about saving.
    EXPECT_FALSE(page->IsModified());
  }
  EXPECT_EQ(Basic(Open(bob))->edtEmail->text(), QStringLiteral("bob@palvo.example"));
  // Carol's OK offers the add-friend dialog and keeps this one.
  TUserInfoForm* form = Open(carol);
  EXPECT_EQ(form->OkMode(), TUserInfoForm::okAddFriend);
  EXPECT_EQ(form->btnOk->text(), form->ResAddFriend.Text());
  EXPECT_TRUE(ChangesDuring([&] { form->btnOk->click(); }).isEmpty());
  EXPECT_EQ(addFriend, std::vector<TUser*>{carol});
  EXPECT_EQ(TUserInfoForm::FindUserInfoForm(carol), form);
  // Escape closes without a question.
  QTest::keyClick(form, Qt::Key_Escape);
  palvotest::SettlePosted();
  EXPECT_EQ(TUserInfoForm::FindUserInfoForm(carol), nullptr);
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(UserInfoTest, OneDialogPerUserClosingWhenItsUserIsDestroyed) {
  TUser* bob = NewUser(kBobId, QStringLiteral("Bob"));
  TUser* carol = NewUser(kCarolId, QStringLiteral("Carol"));
  TUserInfoForm* first = Open(bob);
  EXPECT_EQ(Open(bob), first);
  QPointer<TUserInfoForm> bobs = first;
  QPointer<TUserInfoForm> carols = Open(carol);
  EXPECT_NE(carols, bobs);
  int forms = 0;
  // Counts the windows themselves, since a lookup by user would not reveal a second dialog for the
  // same one.
  for (QWidget* widget : QApplication::topLevelWidgets())
    forms += qobject_cast<TUserInfoForm*>(widget) ? 1 : 0;
  EXPECT_EQ(forms, 2);
  // A renamed user renews the caption.
  bob->BaseInfo().Nickname = QStringLiteral("Bobby");
  // Writing the nickname alone changes no caption; the dialog follows the report, and only for its
  // own user.
  m_app->SendUserBaseInfoChanged(kBobId, TUserBaseInfoTypeSet{ubiNickname});
  EXPECT_EQ(bobs->windowTitle(), WideFormat(CaptionStr().UserPersonalInfoFmt, QStringLiteral("Bobby")));
  // Only the message is sent. Bob's object stays in the registry, so the pointers to him remain
  // valid while his dialog closes.
  TImUserDestroyedMsg destroyed;
  destroyed.UserID = kBobId;
  m_app->Bus().Send(destroyed);
  palvotest::SettlePosted();
  EXPECT_TRUE(bobs.isNull());
  EXPECT_FALSE(carols.isNull());
}

// A status report for me leaves the fields I am typing in; a profile
// report replaces them.
TEST_F(UserInfoTest, OnlyProfileReportsReloadMyFields) {
  TUserInfoForm* form = Open(Me());
  TUserInfoBasicFrame* page = Basic(form);
  page->edtFax->setText(QStringLiteral("010-5550199"));
  m_app->SendUserBaseInfoChanged(kMyId, TUserBaseInfoTypeSet{ubiStatus, ubiAvatar});
  EXPECT_EQ(page->edtFax->text(), QStringLiteral("010-5550199"));
  Me()->BaseInfo().Job = QStringLiteral("Engineer");
  m_app->SendUserBaseInfoChanged(kMyId, TUserBaseInfoTypeSet{ubiJob});
  // The typed fax number was never saved, so reloading brings back the empty value of the profile.
  EXPECT_TRUE(page->edtFax->text().isEmpty());
  EXPECT_EQ(page->edtJob->text(), QStringLiteral("Engineer"));
}

// ---- the QR code ----

TEST_F(UserInfoTest, QrCodeInTheGrabbedPageDecodesToTheCard) {
  // A name holding the card's separator.
  TUser* bob = NewUser(kBobId, QStringLiteral("Stone; Bob"));
  bob->BaseInfo().Mobile = QStringLiteral("13700000000");
  struct Case {
    const char* name;
    TUser* user;
    std::function<void(TUserInfoBasicFrame*)> edit;
    QString card;
  };
  // My card is built from the fields as they stand, saved or not: the new e-mail and 17 May 1990,
  // written 19900517, are in it without OK. A semicolon inside a name gets a backslash, or it
  // would end the field early.
  const Case cases[] = {
      {"mine, as typed", Me(),
       [](TUserInfoBasicFrame* p) {
         p->edtEmail->setText(QStringLiteral("a.chen@palvo.example"));
         p->dtpBirthday->setDate(QDate(1990, 5, 17));
       },
       QStringLiteral(
           "MECARD:N:Alice;EMAIL:a.chen@palvo.example;TEL:010-5550100;TEL:13800000000;BDAY:19900517;;")},
      {"another's, empty fields left out", bob, [](TUserInfoBasicFrame*) {},
       QStringLiteral("MECARD:N:Stone\\; Bob;TEL:13700000000;;")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TUserInfoForm* form = Open(c.user);
    TUserInfoBasicFrame* page = Basic(form);
    c.edit(page);
    // Lets everything the edits have posted run before the picture is taken.
    palvotest::SettlePosted();
    // The label as the user sees it, on the page's white.
    const QImage grabbed = page->imgBarCode->grab().toImage();
    EXPECT_EQ(Decode(grabbed), c.card);
  }
}

// ---- keyboard, languages, skins, screenshots ----

TEST_F(UserInfoTest, KeyboardWalksTheFieldsAndEnterSaves) {
  TUserInfoForm* form = Open(Me());
  TUserInfoBasicFrame* page = Basic(form);
  form->activateWindow();
  // The Tab keys below go to the application's focus widget, which is null until the window is
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  const std::vector<QWidget*> chain{page->memSign,   page->cbxSex,       page->dtpBirthday,
                                    page->edtMobile, page->edtTelephone, page->edtFax,
                                    page->edtEmail,  page->edtHomepage,  page->edtAddress};
  // The signature takes the focus first.
  EXPECT_TRUE(HasFocus(form, page->memSign)) << FocusName(form);
  // Nine fields need eight Tab presses. The first one also shows that the signature passes Tab on,
  // where a plain text edit by default inserts a tab character.
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(HasFocus(form, chain[i + 1]))
        << chain[i]->objectName().toStdString() << " -> " << FocusName(form);
  }
  // The page buttons follow the arrow keys.
  TNavBtn* first = form->Navigator->Buttons.Items(0);
  first->setFocus(Qt::TabFocusReason);
  QTest::keyClick(first, Qt::Key_Down);
  EXPECT_EQ(form->ActivePage(), form->Navigator->GetPage(1));
  QTest::keyClick(form->Navigator->Buttons.Items(1), Qt::Key_Up);
  EXPECT_EQ(form->ActivePage(), page);
  // Enter in a field presses OK: saved and closed.
  QPointer<TUserInfoForm> open = form;
  page->edtTelephone->setText(QStringLiteral("010-5550111"));
  // The key goes to the field and not to the button, so the form has to route it to OK.
  const QStringList sent = ChangesDuring([&] { QTest::keyClick(page->edtTelephone, Qt::Key_Return); });
  palvotest::SettlePosted();
  EXPECT_EQ(sent, QStringList{QStringLiteral("<user telephone=\"010-5550111\"/>\r\n")});
  EXPECT_TRUE(open.isNull());
}

TEST_F(UserInfoTest, LanguageEntriesSkinsAndScreenshots) {
  // Held by pointer so that the language can be ended before the string tables are reset at the
  // bottom.
  auto english = std::make_unique<palvotest::TShippedLanguageScope>(QStringLiteral("en_us"));
  // Makes the string tables take their texts from the language just set; this has to come before
  // the dialogs are opened.
  ResetStringTables();
  TUser* bob = NewUser(kBobId, QStringLiteral("Bob Stone"));
  bob->BaseInfo().AccountName = QStringLiteral("13712345678");
  bob->BaseInfo().Job = QStringLiteral("Sales");
  bob->BaseInfo().Sign = QStringLiteral("Out on Fridays");
  Me()->BaseInfo().Birthday = QDateTimeToDateTime(QDateTime(QDate(1990, 5, 17), QTime(0, 0)));
  TUserInfoForm* mine = Open(Me());
  TUserInfoForm* his = Open(bob);
  // An account name that is a phone number is masked for others: the first three and last four
  // digits stay, so 1234 in the middle becomes four stars.
  EXPECT_EQ(Basic(his)->edtAccountName->text(), QStringLiteral("137****5678"));
  struct Shot {
    TUserInfoForm* form;
    int page;
    const char* name;
  };
  const Shot shots[] = {
      {mine, 0, "MyInformation"}, {mine, 1, "MyInformation_Verification"}, {his, 0, "UserInformation"}};
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    shot.form->Navigator->SetActivePage(shot.page);
    palvotest::SettlePosted();
    // The joined list is compared with an empty text, so that a failure prints the keys concerned.
    EXPECT_EQ(palvotest::MissingLanguageKeys(shot.form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(shot.form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(shot.form, QString::fromLatin1(shot.name)));
  }
  // Another skin repaints the open dialog.
  mine->Navigator->SetActivePage(0);
  palvotest::SettlePosted();
  const QImage before = mine->grab().toImage();
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  palvotest::SettlePosted();
  EXPECT_NE(mine->grab().toImage(), before);
  // Restores the skin for whatever runs next in this process.
  SkinObject().SetSkinName(QStringLiteral("Default"));
  // Both dialogs go while English is still in force; only then are the language and the string
  // tables put back.
  delete his;
  delete mine;
  english.reset();
  ResetStringTables();
}

}  // namespace userinfotest
}  // namespace quarv::appcoretest

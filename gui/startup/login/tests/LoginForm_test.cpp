// The login window offscreen: its panels, keys, requests, answers,
// automatic login, saved accounts, guest join, registration and drop-down.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "LoginTest.h"
#include "quarv/AppInfo.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfigCmdSender.h"
#include "quarv/LoginDeleteFrm.h"
#include "quarv/LoginLocks.h"
#include "quarv/LoginOptionsFrm.h"
#include "quarv/LoginUserListBox.h"
#include "quarv/LoginUserListPopupFrm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuickJoinConf.h"
#include "quarv/ViewLogFrm.h"

namespace quarv::logintest {
namespace {

// Drives the login window with real key presses and made-up server answers. Automatic login is
// switched off before each test, since otherwise merely opening the window with a stored password
// could send a request; tests that need it switch it on themselves.
class LoginForm : public LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    AppInfo().AutoLoginEnabled = false;
  }
  // Sends one key press per character instead of setting the text, so the window reacts to each
  // letter as it does for a user.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  static void Enter(QWidget* widget) { QTest::keyClick(widget, Qt::Key_Return); }
  // The panel shown now.
  QString Panel() const {
    // A widget counts as visible just when its window is shown too, so a hidden window gives an
    // empty name.
    for (QFrame* panel :
         {m_form->pnlUserLogin, m_form->pnlJoinConf, m_form->pnlRegister, m_form->pnllogining})
      if (panel->isVisible()) return panel->objectName();
    return QString();
  }
  // Types the account and password (then ticks "remember password" or not
  // when asked) and presses Enter; waits for the request.
  void LogInAs(const QString& account, const QString& password, int remember = -1) {
    Type(m_form->edtLoginName, account);
    Type(m_form->edtPassword, password);
    // Set after the typing, because typing a saved account's name changes this box by itself. With
    // remember at -1 it stays as the window left it.
    if (remember >= 0) m_form->cbSavePassword->setChecked(remember == 1);
    m_form->edtPassword->setFocus();
    Enter(m_form->edtPassword);
    // Waits for one request more than there are now, so logins sent earlier in the same test do
    // not satisfy it. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(WaitRequests(msg::kImLogin, Requests(msg::kImLogin).size() + 1));
  }
};

TEST_F(LoginForm, EnterMovesToThePasswordThenLogsInWithTheTrimmedAccount) {
  Open();
  EXPECT_EQ(Panel(), QStringLiteral("pnlUserLogin"));
  Type(m_form->edtLoginName, QStringLiteral("  alice "));
  // The password is still empty, so Enter moves the focus on and sends nothing.
  Enter(m_form->edtLoginName);
  EXPECT_EQ(m_form->focusWidget(), m_form->edtPassword);
  EXPECT_TRUE(Requests(msg::kImLogin).empty());

  m_form->acBuzy->trigger();
  // The spaces belong to the password: the account is sent trimmed, the password exactly as typed.
  Type(m_form->edtPassword, QStringLiteral(" pw 1"));
  Enter(m_form->edtPassword);
  ASSERT_TRUE(WaitRequests(msg::kImLogin, 1));
  const testrec::Line login = Requests(msg::kImLogin).front();
  EXPECT_EQ(login.Str(0), "alice");
  EXPECT_EQ(login.Str(1), " pw 1");
  EXPECT_EQ(login.Int(2), 3);  // busy
  EXPECT_EQ(login.Int(3), TLoginForm::kUeType);
  EXPECT_EQ(login.Int(5), 0);  // not anonymous
  EXPECT_EQ(Panel(), QStringLiteral("pnllogining"));
  EXPECT_EQ(m_form->lblLoginName->text(), QStringLiteral("alice"));
  EXPECT_FALSE(m_form->btnLogin->isEnabled());

  // An empty account is refused before anything is sent.
  InjectLoginResult(1);
  boxes.clear();
  Type(m_form->edtLoginName, QStringLiteral("   "));
  m_form->btnLogin->click();
  EXPECT_EQ(boxes, QStringList{AppStr().NeedAccountToLogin});
  // Gives a wrongly sent request time to show up; the count must still be the 1 from the first
  // login.
  Settle();
  EXPECT_EQ(Requests(msg::kImLogin).size(), 1u);
}

TEST_F(LoginForm, FailuresBringTheUserPanelBackWithTheirTextAndTheButtonEnabled) {
  Open();
  struct Case {
    const char* answer;
    int code;
    QString text;
  };
  // The first two codes arrive as the answer to connecting and use the window's own texts; the
  // last two arrive as the answer to the login and use the shared error texts.
  const Case cases[] = {{"connect", 300, m_form->ResServerAuthFailure.Text()},
                        {"connect", 301, m_form->ResServerConnectFailure.Text()},
                        {"login", 1, TPalvofn::GetErrorText(1)},
                        {"login", 4, TPalvofn::GetErrorText(4)}};
  // One window goes through all four rows, so each row also shows that a new login can be sent
  // after the failure before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    boxes.clear();
    LogInAs(QStringLiteral("alice"), QStringLiteral("pw"));
    if (QLatin1String(c.answer) == QLatin1String("connect")) {
      InjectConnectResult(c.code);
    } else {
      InjectLoginResult(c.code);
    }
    EXPECT_EQ(Panel(), QStringLiteral("pnlUserLogin"));
    EXPECT_TRUE(m_form->btnLogin->isEnabled());
    EXPECT_EQ(boxes, QStringList{c.text});
    // No login may be reported as successful.
    EXPECT_TRUE(results.empty());
  }
  // The saved accounts are not changed by a refused login.
  EXPECT_TRUE(SavedNames().isEmpty());
}

TEST_F(LoginForm, ASavedAccountTypedInAnotherCaseFillsItsPasswordAndOneChangedLetterClearsIt) {
  // Each entry gives the name, the user id and the password; bob comes first and has none, so the
  // password seen later can come just from Alice.
  SaveAccounts(
      {{QStringLiteral("bob"), 7, QString()}, {QStringLiteral("Alice"), 5, QStringLiteral("secret")}});
  Open();
  // The first account is shown: bob, without a saved password.
  EXPECT_EQ(m_form->edtLoginName->text(), QStringLiteral("bob"));
  EXPECT_TRUE(m_form->edtPassword->text().isEmpty());

  // Differs from the saved "Alice" in every letter's case and must still find it.
  Type(m_form->edtLoginName, QStringLiteral("aLICE"));
  EXPECT_EQ(m_form->edtPassword->text(), QStringLiteral("secret"));
  EXPECT_TRUE(m_form->cbSavePassword->isChecked());
  EXPECT_EQ(m_form->Status(), 2);  // away, as saved

  // The name becomes "aLICx", which matches no saved account, so the password filled in for Alice
  // must not stay behind for a different name.
  QTest::keyClick(m_form->edtLoginName, Qt::Key_Backspace);
  QTest::keyClicks(m_form->edtLoginName, QStringLiteral("x"));
  EXPECT_TRUE(m_form->edtPassword->text().isEmpty());
  EXPECT_FALSE(m_form->cbSavePassword->isChecked());
  EXPECT_FALSE(m_form->cbAutoLogin->isChecked());
}

TEST_F(LoginForm, TheTwoCheckBoxesAreCoupled) {
  Open();
  // Automatic login needs a stored password, so ticking it ticks the other box, and unticking the
  // password box unticks it. The way back is not coupled: ticking the password box alone leaves
  // automatic login off.
  m_form->cbAutoLogin->setChecked(true);
  EXPECT_TRUE(m_form->cbSavePassword->isChecked());
  m_form->cbSavePassword->setChecked(false);
  EXPECT_FALSE(m_form->cbAutoLogin->isChecked());
  m_form->cbSavePassword->setChecked(true);
  EXPECT_FALSE(m_form->cbAutoLogin->isChecked());
}

// Each row: the saved accounts, the login, whether the password is
// remembered; then the names in the file and the stored password of the
// logged-in account.
TEST_F(LoginForm, ASuccessfulLoginSavesTheAccountAtTheTop) {
  struct Case {
    std::vector<SavedAccount> saved;
    QString typed;
    int64_t userId;
    bool remember;
    QStringList names;
    QString stored;
  };
  // The rows cover a new account put above bob, a saved account typed in capitals that moves up
  // under its saved spelling, and a saved account whose old password is dropped because it is not
  // to be remembered.
  const Case cases[] = {
      {{{QStringLiteral("bob"), 7, QString()}},
       QStringLiteral("carol"),
       9,
       true,
       {QStringLiteral("carol"), QStringLiteral("bob")},
       QStringLiteral("pw")},
      // Typed in another case: the saved name shows and is kept.
      {{{QStringLiteral("bob"), 7, QString()}, {QStringLiteral("erin"), 15, QString()}},
       QStringLiteral("ERIN"),
       15,
       true,
       {QStringLiteral("erin"), QStringLiteral("bob")},
       QStringLiteral("pw")},
      {{{QStringLiteral("bob"), 7, QString()}, {QStringLiteral("frank"), 17, QStringLiteral("old")}},
       QStringLiteral("frank"),
       17,
       false,
       {QStringLiteral("frank"), QStringLiteral("bob")},
       QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // The file left by the row before would otherwise add its accounts to this one.
    QFile::remove(TPalvofn::GetLoginAccountsFile());
    SaveAccounts(c.saved);
    Open();
    LogInAs(c.typed, QStringLiteral("pw"), c.remember ? 1 : 0);
    InjectLoginResult(0, c.userId);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].confId, 0);
    EXPECT_EQ(SavedNames(), c.names);
    // Reads the file into a new list, so the checks see what was written and not what the window
    // holds in memory.
    TLoginAccountList list;
    list.Load();
    EXPECT_EQ(list.GetItem(0)->UserID, c.userId);
    EXPECT_EQ(list.GetItem(0)->GetPassword(), c.stored);
    // The stored form must be empty exactly when there is no password to remember.
    EXPECT_EQ(list.GetItem(0)->PasswordEn.isEmpty(), c.stored.isEmpty());
    // This process now holds the account and the user id.
    EXPECT_TRUE(TLoginLocks::IsAlreadyLoggedIn(c.names.first(), 0));
    EXPECT_TRUE(TLoginLocks::IsAlreadyLoggedIn(QStringLiteral("someone"), c.userId));
    results.clear();
    delete m_form.data();
    // A fresh application for the next row: the first login created me.
    m_app.reset();
    m_app = std::make_unique<TPalvoApp>();
    // The exit function belongs to the application just replaced, so the new one needs it again;
    // without it an exit would not be recorded.
    m_app->SetExitFunction([this](int code) { m_exitCodes.push_back(code); });
  }
}

TEST_F(LoginForm, LogsInByItselfWithAStoredPasswordButNotAfterAGuestRestart) {
  // One stored password and automatic login switched on serve both halves, so the command line
  // alone makes the difference between them.
  SaveAccounts({{QStringLiteral("alice"), 5, QStringLiteral("secret")}});
  AppInfo().AutoLoginEnabled = true;
  TLoginForm::SetCommandLine({QStringLiteral("GuestJoinConf"), QStringLiteral("4242")});
  Open(true);
  EXPECT_EQ(Panel(), QStringLiteral("pnlJoinConf"));
  // Waits a while before looking, since a login sent by mistake might come a little after the
  // window opens.
  Settle();
  EXPECT_TRUE(Requests(msg::kImLogin).empty());
  delete m_form.data();

  // The command line is set on the class and not on one window, so it must be emptied before the
  // next one opens.
  TLoginForm::SetCommandLine({});
  Open(true);
  ASSERT_TRUE(WaitRequests(msg::kImLogin, 1));
  EXPECT_EQ(Requests(msg::kImLogin).front().Str(0), "alice");
  EXPECT_EQ(Requests(msg::kImLogin).front().Str(1), "secret");
  EXPECT_EQ(Panel(), QStringLiteral("pnllogining"));
}

TEST_F(LoginForm, GuestJoinChecksTheNameFirstThenTheNumberAndJoinsWithTheDigits) {
  Open();
  m_form->lblSwitchToJoinConf->click();
  EXPECT_EQ(Panel(), QStringLiteral("pnlJoinConf"));
  struct Case {
    QString name;
    QString number;
    QString box;
  };
  // In the first case the name is missing and the number is bad too, and the name is reported
  // first. A number of just spaces counts as missing; a letter between the digits makes it wrong.
  const Case refused[] = {
      {QString(), QStringLiteral("12ab"), m_form->ResNeedGuestNameToJoinConf.Text()},
      {QStringLiteral("Ann"), QStringLiteral("  "), m_form->ResNeedConfIDToJoinConf.Text()},
      {QStringLiteral("Ann"), QStringLiteral("1234 56x8"), m_form->ResConfIDWrong.Text()}};
  for (const Case& c : refused) {
    boxes.clear();
    m_form->edtGuestName->setText(c.name);
    m_form->edtConfID->setText(c.number);
    m_form->btnJoinConf->click();
    EXPECT_EQ(boxes, QStringList{c.box});
    // A refusal must leave the button usable for the next try.
    EXPECT_TRUE(m_form->btnJoinConf->isEnabled());
  }
  // Enter in the name box with an empty number moves to the number.
  m_form->edtConfID->clear();
  Type(m_form->edtGuestName, QStringLiteral(" Ann "));
  Enter(m_form->edtGuestName);
  EXPECT_EQ(m_form->focusWidget(), m_form->edtConfID);
  // The space is allowed and dropped: "1234 5678" joins conference 12345678.
  QTest::keyClicks(m_form->edtConfID, QStringLiteral("1234 5678"));
  Enter(m_form->edtConfID);
  ASSERT_TRUE(WaitRequests(msg::kImLogin, 1));
  const testrec::Line login = Requests(msg::kImLogin).front();
  EXPECT_EQ(login.Str(0), "Ann");
  EXPECT_EQ(login.Str(1), "");
  EXPECT_EQ(login.Int(5), 1);  // anonymous
  // The guest lock is held from the request on, before the server has answered.
  EXPECT_TRUE(m_app->HoldsGuestMutex());
  QString lastName;
  int64_t lastId = 0;
  // The name and number are remembered at once as well, the name without its spaces.
  TQuickJoinConf::LoadLast(lastName, lastId);
  EXPECT_EQ(lastName, QStringLiteral("Ann"));
  EXPECT_EQ(lastId, 12345678);

  InjectLoginResult(0, 900001);
  ASSERT_EQ(results.size(), 1u);
  // The result carries the conference number, where an ordinary login gives 0.
  EXPECT_EQ(results[0].confId, 12345678);
  EXPECT_FALSE(AppInfo().AutoLoginEnabled);
  // A guest is not a saved account, and automatic login stays off.
  EXPECT_TRUE(SavedNames().isEmpty());
}

TEST_F(LoginForm, AFailedGuestJoinReleasesTheGuestLockAndBringsTheGuestPanelBack) {
  Open();
  m_form->lblSwitchToJoinConf->click();
  m_form->edtGuestName->setText(QStringLiteral("Ann"));
  m_form->edtConfID->setText(QStringLiteral("77"));
  m_form->btnJoinConf->click();
  ASSERT_TRUE(WaitRequests(msg::kImLogin, 1));
  // The connection fails before any login answer, so the guest lock taken with the request has to
  // be given back on this path too.
  InjectConnectResult(301);
  EXPECT_EQ(Panel(), QStringLiteral("pnlJoinConf"));
  EXPECT_TRUE(m_form->btnJoinConf->isEnabled());
  EXPECT_FALSE(m_app->HoldsGuestMutex());
}

TEST_F(LoginForm, RegistrationRefusesBadNumbersCountsDownAndLogsInWithTheCodeWithoutSavingIt) {
  Open();
  m_form->lblRegister->click();
  EXPECT_EQ(Panel(), QStringLiteral("pnlRegister"));
  // Ten digits, twelve digits, and ten digits with a letter. The last has the right length of 11
  // and fails on the letter alone.
  for (const QString& bad :
       {QStringLiteral("1380013800"), QStringLiteral("138001380001"), QStringLiteral("1380013800a")}) {
    boxes.clear();
    Type(m_form->edtPhoneNumber, bad);
    Enter(m_form->edtPhoneNumber);
    EXPECT_EQ(boxes, QStringList{m_form->ResInputPhoneNumber.Text()}) << bad.toStdString();
  }
  Settle();
  EXPECT_TRUE(Requests(msg::kImCreateValidateCode).empty());

  Type(m_form->edtPhoneNumber, QStringLiteral("13800138000"));
  Enter(m_form->edtPhoneNumber);
  ASSERT_TRUE(WaitRequests(msg::kImCreateValidateCode, 1));
  EXPECT_EQ(Requests(msg::kImCreateValidateCode).front().Str(0), "13800138000");
  EXPECT_FALSE(m_form->btnValidate->isEnabled());
  EXPECT_FALSE(m_form->edtPhoneNumber->isEnabled());
  // The clock is moved by hand, so the countdown takes no real time. It starts at 120, so one
  // second later it shows 119.
  m_clock.Advance(1000);
  EXPECT_EQ(m_form->btnValidate->text(), QStringLiteral("119 秒"));
  // Now 119 seconds have passed and one is left; the button must stay locked until that one is
  // over.
  m_clock.Advance(118 * 1000);
  EXPECT_EQ(m_form->btnValidate->text(), QStringLiteral("1 秒"));
  EXPECT_FALSE(m_form->btnValidate->isEnabled());
  m_clock.Advance(1000);
  EXPECT_TRUE(m_form->btnValidate->isEnabled());
  EXPECT_TRUE(m_form->edtPhoneNumber->isEnabled());
  EXPECT_EQ(m_form->btnValidate->text(), m_form->ResStartValidate.Text());

  // A refused code request unlocks at once.
  m_form->btnValidate->click();
  EXPECT_FALSE(m_form->btnValidate->isEnabled());
  boxes.clear();
  InjectAndWait<TImCreateValidateCodeResultMsg>(msg::kOnImUserCreateValidateCode,
                                                ParamXml().AddInt(1003).ToString());
  EXPECT_EQ(boxes, QStringList{TPalvofn::GetErrorText(1003)});
  EXPECT_TRUE(m_form->btnValidate->isEnabled());
  EXPECT_TRUE(m_form->edtPhoneNumber->isEnabled());

  // The agreement is needed; then the code registers and logs in.
  Type(m_form->edtValidateCode, QStringLiteral("4321"));
  boxes.clear();
  // The code is typed but the agreement is not ticked, so Enter brings the message and no
  // registration.
  Enter(m_form->edtValidateCode);
  EXPECT_EQ(boxes, QStringList{m_form->ResNeedAgreementChecked.Text()});
  m_form->cbAgreement->setChecked(true);
  m_form->edtValidateCode->setFocus();
  Enter(m_form->edtValidateCode);
  ASSERT_TRUE(WaitRequests(msg::kImRegisterPhoneUser, 1));
  EXPECT_EQ(Requests(msg::kImRegisterPhoneUser).front().Int(1), 4321);
  // Ticked on purpose before the answer arrives: the login after a registration must untick it,
  // since its password is the one-time code.
  m_form->cbSavePassword->setChecked(true);
  InjectAndWait<TImRegisterPhoneUserResultMsg>(msg::kOnImRegisterPhoneUser, ParamXml().AddInt(0).ToString());
  ASSERT_TRUE(WaitRequests(msg::kImLogin, 1));
  EXPECT_EQ(Requests(msg::kImLogin).front().Str(0), "13800138000");
  // The code takes the place of the password in the login that follows by itself.
  EXPECT_EQ(Requests(msg::kImLogin).front().Str(1), "4321");
  EXPECT_FALSE(m_form->cbSavePassword->isChecked());
  InjectLoginResult(0, 31);
  TLoginAccountList list;
  list.Load();
  ASSERT_EQ(list.GetCount(), 1);
  // The account is saved, but without a password.
  EXPECT_TRUE(list.GetItem(0)->PasswordEn.isEmpty());
  QFile file(TPalvofn::GetLoginAccountsFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Searches the raw file, so the code would be found wherever it had been written as plain text.
  EXPECT_FALSE(file.readAll().contains("4321"));
}

TEST_F(LoginForm, TheDropDownSizesItsRowsAndFollowsTheKeyboard) {
  SaveAccounts({{QStringLiteral("solo"), 1, QString()}});
  Open();
  m_form->btnDropDown->click();
  ASSERT_NE(m_form->AccountPopup(), nullptr);
  // A single account is the current row, and its height of 50 is the whole popup.
  EXPECT_EQ(m_form->AccountPopup()->height(), 50);
  m_form->AccountPopup()->ClosePopup();
  // The window goes before the file is written again, so the next one opens with the eight
  // accounts.
  delete m_form.data();

  std::vector<SavedAccount> many;
  // Eight rows need 40 + 50 + 40 + 5 × 30 = 280 pixels when measured, enough to reach the popup's
  // height limit.
  for (int i = 0; i < 8; ++i) many.push_back({QStringLiteral("user%1").arg(i), 10 + i, QString()});
  SaveAccounts(many);
  Open();
  EXPECT_TRUE(SaveWindowScreenshot(m_form, QStringLiteral("LoginForm-user")));
  // Makes the first account current, so the key presses below count from row 0.
  Type(m_form->edtLoginName, QStringLiteral("user0"));
  QTest::keyClick(m_form->edtLoginName, Qt::Key_Down, Qt::AltModifier);
  TLoginUserListPopupForm* popup = m_form->AccountPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->Shown());
  EXPECT_EQ(popup->height(), TLoginUserListPopupForm::kMaxHeight);
  TLoginUserListBox* list = popup->lbUsers;
  EXPECT_EQ(list->CurrentIndex(), 0);

  // The keys go to the account box, which keeps the keyboard while the popup is open and moves the
  // current row from there.
  QTest::keyClick(m_form->edtLoginName, Qt::Key_Down);
  QTest::keyClick(m_form->edtLoginName, Qt::Key_Down);
  EXPECT_EQ(list->CurrentIndex(), 2);
  // The heights with row 2 current: 50 for itself, 40 for the rows beside it and 30 for the rest.
  const int heights[] = {30, 40, 50, 40, 30};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(list->GetRowRect(row).height(), heights[row]) << row;
  // Hovering a row makes it the current one.
  const QRect row4 = list->GetRowRect(4);
  QTest::mouseMove(list->viewport(), row4.center());
  EXPECT_EQ(list->CurrentIndex(), 4);
  EXPECT_TRUE(list->btnDelete->isVisible());
  EXPECT_TRUE(SaveWindowScreenshot(popup, QStringLiteral("LoginUserListPopupForm")));

  // Hovering left row 4 current, so one step up and Enter choose row 3.
  QTest::keyClick(m_form->edtLoginName, Qt::Key_Up);
  Enter(m_form->edtLoginName);
  EXPECT_FALSE(popup->Shown());
  EXPECT_EQ(m_form->edtLoginName->text(), QStringLiteral("user3"));

  // The mouse opens it too, and a click chooses.
  QTest::mouseClick(m_form->btnDropDown, Qt::LeftButton);
  // The same popup object is shown again, so the pointers taken above still hold.
  ASSERT_TRUE(popup->Shown());
  // The row's place is asked for now, since another row is current and the heights have shifted
  // since the last time.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->GetRowRect(1).center());
  EXPECT_FALSE(popup->Shown());
  EXPECT_EQ(m_form->edtLoginName->text(), QStringLiteral("user1"));
}

TEST_F(LoginForm, CancelRestartsWithoutAutomaticLoginAndTheAgreementOpensOnTheServer) {
  Open();
  m_form->lblRegister->click();
  m_form->lblViewLicense->click();
  // The link is built from the configured server address.
  EXPECT_EQ(urls, QStringList{QStringLiteral("http://%1/support/agreement.html")
                                  .arg(m_app->CmdSenders().Config().GetServerAddress())});
  m_form->lblHasAccount->click();

  // Switched on so that the check after the cancel can show it was turned off; otherwise the
  // restarted program could log straight in again.
  AppInfo().AutoLoginEnabled = true;
  LogInAs(QStringLiteral("hanna"), QStringLiteral("pw"));
  m_form->btnCancel->click();
  EXPECT_FALSE(AppInfo().AutoLoginEnabled);
  ASSERT_EQ(started.size(), 1);
  // The new program is started with this process's id at the end of its command line.
  EXPECT_TRUE(
      started[0].endsWith(QStringLiteral(" LogoutToLogin %1").arg(QCoreApplication::applicationPid())))
      << started[0].toStdString();
  // The program ends itself once, with code 0.
  EXPECT_EQ(m_exitCodes, std::vector<int>{0});
}

TEST_F(LoginForm, TheDropDownDoesNothingWithoutSavedAccounts) {
  Open();
  m_form->btnDropDown->click();
  // The popup is not even created when there is nothing to list.
  EXPECT_EQ(m_form->AccountPopup(), nullptr);
}

TEST_F(LoginForm, DeletingWithAllRecordsRemovesExactlyThatAccountsFolders) {
  SaveAccounts({{QStringLiteral("alice"), 5, QString()}, {QStringLiteral("bob"), 7, QString()}});
  const QString data = QFileInfo(TPalvofn::GetLoginAccountsFile()).absolutePath() + QLatin1Char('/');
  // Both accounts get folders in two places, one with a subfolder, so the test sees that whole
  // trees go and that the other account's stay.
  for (const QString& folder : {QStringLiteral("Users/5/Chat"), QStringLiteral("D1/Users/5"),
                                QStringLiteral("Users/7"), QStringLiteral("D1/Users/7")})
    ASSERT_TRUE(QDir().mkpath(data + folder));
  Open();
  // Cancel keeps everything.
  WhenShown<TLoginDeleteForm>([](TLoginDeleteForm* form) { form->btnCancel->click(); });
  m_form->OnAccountDelete(0);
  EXPECT_EQ(SavedNames(), (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));

  WhenShown<TLoginDeleteForm>([](TLoginDeleteForm* form) {
    EXPECT_TRUE(SaveWindowScreenshot(form, QStringLiteral("LoginDeleteForm")));
    form->rbDeleteFull->setChecked(true);
    form->btnOk->click();
  });
  m_form->btnDropDown->click();
  // The delete button acts on the current row, so alice's row is made current before the click.
  m_form->AccountPopup()->lbUsers->SetCurrentAccount(0);
  m_form->AccountPopup()->lbUsers->btnDelete->click();
  EXPECT_EQ(SavedNames(), QStringList{QStringLiteral("bob")});
  EXPECT_FALSE(QDir(data + QStringLiteral("Users/5")).exists());
  EXPECT_FALSE(QDir(data + QStringLiteral("D1/Users/5")).exists());
  // The folders of bob, who was not deleted, must survive in both places.
  EXPECT_TRUE(QDir(data + QStringLiteral("Users/7")).exists());
  EXPECT_TRUE(QDir(data + QStringLiteral("D1/Users/7")).exists());
  // The account box showed alice: it is emptied.
  EXPECT_TRUE(m_form->edtLoginName->text().isEmpty());
}

TEST_F(LoginForm, EveryPanelIsWalkedWithTabInOrder) {
  Open();
  // Presses Tab the given number of times and returns the names passed, the starting one included:
  // 8 steps give 9 names. Each press goes to the widget that has the focus by then.
  const auto walk = [this](QWidget* first, int steps) {
    first->setFocus();
    QStringList names{first->objectName()};
    for (int i = 0; i < steps; ++i) {
      QTest::keyClick(m_form->focusWidget(), Qt::Key_Tab);
      names << m_form->focusWidget()->objectName();
    }
    return names;
  };
  EXPECT_EQ(walk(m_form->edtLoginName, 8).join(QLatin1Char(' ')),
            QStringLiteral("edtLoginName edtPassword btnOnlineStatus cbSavePassword cbAutoLogin btnLogin "
                           "lblRegister lblSwitchToJoinConf btnSettings"));
  m_form->lblSwitchToJoinConf->click();
  EXPECT_EQ(walk(m_form->edtGuestName, 3).join(QLatin1Char(' ')),
            QStringLiteral("edtGuestName edtConfID btnJoinConf lblSwitchToUserLogin"));
  // The registration link sits on the user panel, so the test goes back there first.
  m_form->lblSwitchToUserLogin->click();
  m_form->lblRegister->click();
  EXPECT_EQ(walk(m_form->edtPhoneNumber, 6).join(QLatin1Char(' ')),
            QStringLiteral("edtPhoneNumber btnValidate edtValidateCode cbAgreement lblViewLicense "
                           "btnRegisterPhoneUser lblHasAccount"));
  // Enter on a link follows it.
  m_form->lblHasAccount->setFocus();
  Enter(m_form->lblHasAccount);
  EXPECT_EQ(Panel(), QStringLiteral("pnlUserLogin"));
  // Escape does not close the front door.
  QTest::keyClick(m_form->edtLoginName, Qt::Key_Escape);
  EXPECT_TRUE(m_form->isVisible());
}

TEST_F(LoginForm, TheSettingsButtonAndItsLogItemWorkFromTheKeyboard) {
  Open();
  EXPECT_EQ(m_form->btnSettings->toolTip(), m_form->ResSettingsBtnHint.Text());
  bool opened = false;
  // Set up before Enter is pressed, as the dialog is answered while that key press is still being
  // handled; Escape closes it and lets the test go on.
  WhenShown<TLoginOptionsForm>([&](TLoginOptionsForm* form) {
    opened = true;
    QTest::keyClick(static_cast<QWidget*>(form->Page()->cbxServAddr), Qt::Key_Escape);
  });
  m_form->btnSettings->setFocus();
  Enter(m_form->btnSettings);
  EXPECT_TRUE(opened);

  // The Menu key asks for the button's context menu, and the test helper notes which menu was
  // asked for.
  QTest::keyClick(m_form->btnSettings, Qt::Key_Menu);
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus[0], m_form->ppSettings);
  ASSERT_EQ(m_form->ppSettings->actions().size(), 1);
  m_form->acLog->trigger();
  ASSERT_NE(m_app->ViewLogForm(), nullptr);
  EXPECT_TRUE(m_app->ViewLogForm()->isVisible());
  m_app->ViewLogForm()->hide();
  // Showing again keeps one item.
  m_form->hide();
  // The message is posted, so it is handled later by the event loop; the test runs that loop until
  // the window shows.
  PostWindowMessage(m_form, TLoginForm::kWmShowAndActivate);
  ASSERT_TRUE(ProcessUntil([&] { return m_form->isVisible(); }));
  EXPECT_EQ(m_form->ppSettings->actions().size(), 1);
}

// The settings button reads on the dark band it sits on (its picture in the
// skin's icon colour, at the contrast text needs), and it and the status
// selector show a mark while they have the focus.
TEST_F(LoginForm, TheSettingsButtonStandsOutOnItsBandAndTheFocusIsMarked) {
  Open();
  m_form->show();
  QCoreApplication::processEvents();
  // Relative luminance: each channel is made linear and weighted by how bright the eye sees it.
  // White gives 1 and black 0, so their ratio below would be 1.05 / 0.05 = 21.
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const QImage band = m_form->pnlTop->grab().toImage();
  // A point near the left edge, halfway down, stands for the colour of the band.
  const QColor back = band.pixelColor(2, band.height() / 2);
  // The icon's strongest stroke against the band.
  const QImage icon = m_form->btnSettings->icon().pixmap(QSize(18, 18)).toImage();
  // 1 is the lowest ratio there is, so an icon with no solid pixel keeps it and fails the test.
  double best = 1;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      const QColor c = icon.pixelColor(x, y);
      // Thin edge pixels are partly transparent and mix with the band, so their own colour says
      // nothing about what is seen.
      if (c.alpha() < 200) continue;
      const double a = luminance(c) + 0.05;
      const double b = luminance(back) + 0.05;
      // The lighter value goes on top, so the check works for a light icon on a dark band and the
      // reverse.
      best = std::max(best, std::max(a, b) / std::min(a, b));
    }
  }
  EXPECT_GE(best, 4.5) << "band " << back.name().toStdString();

  for (QWidget* button :
       {static_cast<QWidget*>(m_form->btnSettings), static_cast<QWidget*>(m_form->btnOnlineStatus)}) {
    // The focus first goes elsewhere, so the plain picture is taken without it. The Tab reason is
    // given because a widget may mark its focus just when the keyboard brought it.
    m_form->edtLoginName->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage plain = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_NE(button->grab().toImage(), plain) << button->objectName().toStdString() << " marks its focus";
  }
}

TEST_F(LoginForm, HasItsLanguageEntriesAndShowsEachPanelInEnglishAndChinese) {
  {
    // Each language has its own block, so the English one is ended before the Chinese one begins.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The texts are dropped after the language is set and before the window opens, so the window
    // is built with the new ones.
    ResetStringTables();
    Open();
    EXPECT_EQ(palvotest::MissingLanguageKeys(m_form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(m_form).join(QLatin1Char('\n')).toStdString(), "");
    // The two menus are checked by themselves, as they are not part of the panels on show.
    EXPECT_EQ(palvotest::HanTexts(m_form->ppStatus).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(m_form->ppSettings).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(SaveWindowScreenshot(m_form, QStringLiteral("LoginForm-user-en")));
    m_form->lblSwitchToJoinConf->click();
    EXPECT_TRUE(SaveWindowScreenshot(m_form, QStringLiteral("LoginForm-guest-en")));
    m_form->lblSwitchToUserLogin->click();
    m_form->lblRegister->click();
    EXPECT_TRUE(SaveWindowScreenshot(m_form, QStringLiteral("LoginForm-register-en")));
    // The window is destroyed while its language is still in force, and a new one is opened for
    // Chinese.
    delete m_form.data();
  }
  {
    palvotest::TShippedLanguageScope chinese(QStringLiteral("zh_cn"));
    ResetStringTables();
    Open();
    EXPECT_EQ(m_form->btnLogin->text(), QStringLiteral("登  录"));
    EXPECT_TRUE(SaveWindowScreenshot(m_form, QStringLiteral("LoginForm-user-zh")));
  }
  // Runs after the last language has been left, so later tests start with fresh texts.
  ResetStringTables();
}

}  // namespace
}  // namespace quarv::logintest

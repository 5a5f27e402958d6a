// The rules under the login window: the record folders a deleted account
// loses, the restart arguments, the duplicate-login locks across processes
// and the wait for the previous process.

#include <QProcess>
#include <iostream>

#include "LoginTest.h"
#include "quarv/LoginDeleteFrm.h"
#include "quarv/LoginLocks.h"
#include "quarv/PreviousProcessWait.h"
#include "quarv/QuarvPaths.h"

namespace quarv::logintest {
namespace {

// Two kinds of checks share these tests. The plain ones call static functions of the login classes
// directly and compare what they return or leave on disk. The fixture tests need a second live
// process, so StartHolder launches this test program again, filtered to LoginLockHolder, with an
// environment variable saying what to hold. That child takes the lock, prints a line and blocks on
// its input until Release writes a line and waits for its exit. Poll timing runs on the fixture's
// manual clock, so waits of seconds pass at once.
TEST(LoginRules, RecordFoldersAreTheUsersFoldersOfPlainDbidFoldersOnly) {
  QTemporaryDir data;
  const QString root = data.path() + QLatin1Char('/');
  for (const QString& folder :
       {QStringLiteral("Users/5/Chat"), QStringLiteral("D-1_x/Users/5"), QStringLiteral("..x/Users/5"),
        QStringLiteral("Users/55"), QStringLiteral("D2/Users/6"), QStringLiteral("outside/Users/5")})
    ASSERT_TRUE(QDir().mkpath(root + folder));
  // A link to a folder outside: neither followed nor removed through.
  ASSERT_TRUE(QFile::link(root + QStringLiteral("outside"), root + QStringLiteral("L1")));
  ASSERT_TRUE(QFile::link(root + QStringLiteral("outside/Users/5"), root + QStringLiteral("D2/Users/5")));

  QStringList found = TLoginDeleteForm::RecordFolders(root, 5);
  // Both lists are sorted because QStringList compares element by element and the order of the
  // found folders is not part of the rule.
  found.sort();
  // The folder named outside is itself a plain name directly under root, so its Users/5 counts by
  // its own path. Following the links would add L1/Users/5 and D2/Users/5 as further entries.
  QStringList expected{root + QStringLiteral("D-1_x/Users/5/"), root + QStringLiteral("Users/5/"),
                       root + QStringLiteral("outside/Users/5/")};
  expected.sort();
  EXPECT_EQ(found, expected);
  // An id of zero or below must give an empty list, since DeleteRecordFolders works for the same
  // kind of id.
  EXPECT_TRUE(TLoginDeleteForm::RecordFolders(root, 0).isEmpty());
  EXPECT_TRUE(TLoginDeleteForm::RecordFolders(root, -5).isEmpty());

  TLoginDeleteForm::DeleteRecordFolders(root, 5);
  struct Kept {
    const char* folder;
    bool exists;
  };
  const Kept kept[] = {{"Users/5", false}, {"D-1_x/Users/5", false}, {"..x/Users/5", true},
                       {"Users/55", true}, {"D2/Users/6", true},     {"D2/Users", true}};
  for (const Kept& k : kept) EXPECT_EQ(QDir(root + QLatin1String(k.folder)).exists(), k.exists) << k.folder;
  // isSymLink looks at the link itself, so this holds whether or not its target, which was among
  // the folders found above, still exists.
  EXPECT_TRUE(QFileInfo(root + QStringLiteral("D2/Users/5")).isSymLink());
}

TEST(LoginRules, OnlyLogoutToLoginWithAProcessIdWaits) {
  struct Case {
    QStringList args;
    int64_t pid;
  };
  // The word matches in any case and also inside a longer argument, so xlogouttologinx with 17
  // gives 17. There must be exactly two arguments and the second must be a whole number: 12x and a
  // third argument both give 0, which means no wait.
  const Case cases[] = {{{QStringLiteral("LogoutToLogin"), QStringLiteral("4242")}, 4242},
                        {{QStringLiteral("xlogouttologinx"), QStringLiteral("17")}, 17},
                        {{QStringLiteral("GuestJoinConf"), QStringLiteral("4242")}, 0},
                        {{QStringLiteral("LogoutToLogin")}, 0},
                        {{QStringLiteral("LogoutToLogin"), QStringLiteral("12x")}, 0},
                        {{QStringLiteral("LogoutToLogin"), QStringLiteral("1"), QStringLiteral("2")}, 0},
                        {{}, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(TLoginForm::LogoutToLoginPid(c.args), c.pid) << c.args.join(' ').toStdString();
}

TEST(LoginRules, LockNamesAreHashesThatKeepTheCase) {
  const QString name = TLoginLocks::LockName(QStringLiteral("alice"));
  EXPECT_EQ(name.size(), 64);
  EXPECT_FALSE(name.contains(QStringLiteral("alice")));
  EXPECT_NE(name, TLoginLocks::LockName(QStringLiteral("Alice")));
  // A name with path characters must still come out as 64 hex digits, so it cannot lead out of the
  // lock folder. indexOf gives -1 when the anchored pattern does not match.
  EXPECT_NE(TLoginLocks::LockName(QStringLiteral("../x"))
                .indexOf(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))),
            -1);
}

// ---- across processes ----

class LoginAcrossProcesses : public LoginTest {
 protected:
  // The variable is set only around the start, because the child gets its environment at launch
  // and later children must not inherit this value. A value other than account or guest makes the
  // child hold nothing and merely stay alive. Callers check the result for null.
  std::unique_ptr<QProcess> StartHolder(const QString& what) {
    ::setenv("PALVO_LOGIN_HOLDER", what.toLocal8Bit().constData(), 1);
    auto child = StartLockHolder(QStringLiteral("PALVO_LOGIN_CHILD"), QStringLiteral("LoginLockHolder.*"));
    ::unsetenv("PALVO_LOGIN_HOLDER");
    return child;
  }
  // Returns void because ASSERT_TRUE needs it; a failure here leaves only this function, not the
  // calling test. The newline ends the child's getline, and exit code 0 shows that the child's own
  // assertions passed.
  static void Release(QProcess& child) {
    child.write("release\n");
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
  }
};

TEST_F(LoginAcrossProcesses, ASecondProcessWithTheSameAccountIsRefusedAlsoByUserId) {
  // The saved name differs from the alice5 held by the child, so only the shared user id 5 can
  // cause the refusal.
  SaveAccounts({{QStringLiteral("Alice"), 5, QStringLiteral("pw")}});
  const auto child = StartHolder(QStringLiteral("account"));
  ASSERT_NE(child, nullptr);
  Open();
  // The saved account Alice (user 5) is refused by its id: the other
  // process logged in as "alice5", user 5.
  m_form->btnLogin->click();
  EXPECT_EQ(boxes, QStringList{QString(m_form->ResAlreadyLoginedFmt.Text())
                                   .replace(QStringLiteral("%s"), QStringLiteral("Alice"))});
  // And by the account as typed.
  boxes.clear();
  m_form->edtLoginName->setText(QStringLiteral("alice5"));
  m_form->edtPassword->setText(QStringLiteral("pw"));
  m_form->btnLogin->click();
  EXPECT_EQ(boxes, QStringList{QString(m_form->ResAlreadyLoginedFmt.Text())
                                   .replace(QStringLiteral("%s"), QStringLiteral("alice5"))});
  // Another case is another account.
  boxes.clear();
  m_form->edtLoginName->setText(QStringLiteral("ALICE5"));
  m_form->edtPassword->setText(QStringLiteral("pw"));
  m_form->btnLogin->click();
  EXPECT_TRUE(boxes.isEmpty());
  ASSERT_TRUE(WaitRequests(msg::kImLogin, 1));
  InjectLoginResult(1);
  Settle();

  Release(*child);
  boxes.clear();
  m_form->edtLoginName->setText(QStringLiteral("alice5"));
  m_form->edtPassword->setText(QStringLiteral("pw"));
  m_form->btnLogin->click();
  EXPECT_TRUE(boxes.isEmpty());
  // Requests are counted from the start of the test, so the one for ALICE5 is the first and this
  // is the second.
  ASSERT_TRUE(WaitRequests(msg::kImLogin, 2));
  InjectLoginResult(1);
}

TEST_F(LoginAcrossProcesses, AHeldGuestLockRefusesASecondGuestJoin) {
  const auto child = StartHolder(QStringLiteral("guest"));
  ASSERT_NE(child, nullptr);
  Open();
  m_form->SwitchToJoinConf();
  m_form->edtGuestName->setText(QStringLiteral("Ann"));
  m_form->edtConfID->setText(QStringLiteral("88"));
  m_form->btnJoinConf->click();
  EXPECT_EQ(boxes, QStringList{ConfStr().OtherProcessInConf});
  EXPECT_TRUE(m_form->btnJoinConf->isEnabled());
  // Posted messages run first; otherwise the empty request list would prove nothing.
  Settle();
  EXPECT_TRUE(Requests(msg::kImLogin).empty());
  Release(*child);
}

TEST_F(LoginAcrossProcesses, TheWaitFollowsALiveChildIgnoresOthersAndStopsAtTheLimit) {
  TPreviousProcessWait wait;
  std::vector<bool> finished;
  QObject::connect(&wait, &TPreviousProcessWait::Finished, [&](bool ended) { finished.push_back(ended); });

  // An unrelated process: done at once.
  QProcess other;
  // Without arguments cat waits on its input, so it stays alive as a process with another program
  // file.
  other.start(QStringLiteral("cat"), {});
  ASSERT_TRUE(other.waitForStarted());
  EXPECT_FALSE(TPreviousProcessWait::RunsProgram(other.processId(), paths::ProgramFile()));
  wait.Start(other.processId(), paths::ProgramFile());
  ASSERT_TRUE(ProcessUntil([&] { return !finished.empty(); }));
  EXPECT_EQ(wait.Polls(), 0);
  other.kill();
  other.waitForFinished();

  // This program as a child: followed until it ends.
  const auto child = StartHolder(QStringLiteral("nothing"));
  ASSERT_NE(child, nullptr);
  const int64_t pid = child->processId();
  EXPECT_TRUE(TPreviousProcessWait::RunsProgram(pid, paths::ProgramFile()));
  finished.clear();
  wait.Start(pid, paths::ProgramFile());
  m_clock.Advance(2000);
  EXPECT_TRUE(finished.empty());
  // 2000 ms of clock time at one poll per 200 ms makes 10 polls.
  EXPECT_EQ(wait.Polls(), 10);
  Release(*child);
  m_clock.Advance(200);
  EXPECT_EQ(finished, std::vector<bool>{true});

  // A child that does not end: the wait stops after 10 seconds of polls.
  const auto stubborn = StartHolder(QStringLiteral("nothing"));
  ASSERT_NE(stubborn, nullptr);
  finished.clear();
  wait.Start(stubborn->processId(), paths::ProgramFile());
  // Stops one poll short of the limit: 9800 of 10000 ms, or 49 polls, with no result yet. The
  // fiftieth poll reports false, meaning the process had not ended.
  m_clock.Advance(TPreviousProcessWait::kLimitMs - TPreviousProcessWait::kPollMs);
  EXPECT_TRUE(finished.empty());
  m_clock.Advance(TPreviousProcessWait::kPollMs);
  EXPECT_EQ(finished, std::vector<bool>{false});
  EXPECT_EQ(wait.Polls(), TPreviousProcessWait::kLimitMs / TPreviousProcessWait::kPollMs);
  Release(*stubborn);
}

TEST_F(LoginAcrossProcesses, AfterALogoutRestartTheLoginWaitsUntilTheOldProcessEnded) {
  // A process that is not this program does not hold the login up.
  QProcess other;
  other.start(QStringLiteral("cat"), {});
  ASSERT_TRUE(other.waitForStarted());
  TLoginForm::SetCommandLine({QStringLiteral("LogoutToLogin"), QString::number(other.processId())});
  Open();
  m_form->edtLoginName->setText(QStringLiteral("greta"));
  m_form->btnLogin->click();
  ASSERT_TRUE(WaitRequests(msg::kImLogin, 1));
  other.kill();
  other.waitForFinished();
  InjectLoginResult(1);
  // The first window goes before the command line changes, so that the next Open builds a new one.
  delete m_form.data();

  // This program itself (a child) does, until it ends; meanwhile the
  // logging-in panel shows.
  const auto child = StartHolder(QStringLiteral("nothing"));
  ASSERT_NE(child, nullptr);
  TLoginForm::SetCommandLine({QStringLiteral("logouttologin"), QString::number(child->processId())});
  Open();
  m_form->edtLoginName->setText(QStringLiteral("greta"));
  m_form->btnLogin->click();
  EXPECT_TRUE(m_form->pnllogining->isVisible());
  EXPECT_TRUE(m_form->WaitingForPreviousProcess());
  EXPECT_TRUE(SaveWindowScreenshot(m_form, QStringLiteral("LoginForm-logining")));
  m_clock.Advance(1000);
  Settle();
  // The one request is still that of the first window; five polls have passed and the second login
  // has sent nothing.
  EXPECT_EQ(Requests(msg::kImLogin).size(), 1u);
  Release(*child);
  m_clock.Advance(TPreviousProcessWait::kPollMs);
  ASSERT_TRUE(WaitRequests(msg::kImLogin, 2));
  EXPECT_FALSE(m_form->WaitingForPreviousProcess());
  InjectLoginResult(1);
}

// The child of the tests above; skipped unless started by them. It holds
// what PALVO_LOGIN_HOLDER names until it reads a line.
class LoginLockHolder : public ::testing::Test {};

TEST_F(LoginLockHolder, HoldsUntilTold) {
  // In an ordinary run nobody would write the line this test blocks on.
  if (qEnvironmentVariableIsEmpty("PALVO_LOGIN_CHILD")) GTEST_SKIP() << "started by the tests above only";
  guicore::EnsureApp();
  TGuiServicesScope services;
  TPalvoApp app;
  const QString what = qEnvironmentVariable("PALVO_LOGIN_HOLDER");
  if (what == QLatin1String("account")) {
    // Takes the name and the user id together, which lets the parent test a refusal by either one.
    ASSERT_TRUE(TLoginLocks::HoldForLogin(QStringLiteral("alice5"), 5));
  } else if (what == QLatin1String("guest")) {
    ASSERT_TRUE(app.CreateGuestMutex());
  }
  // Printed only after the lock is taken, and endl flushes it so that it does not sit in the
  // buffer while the child blocks.
  std::cout << "held" << std::endl;
  std::string line;
  // Also returns at end of input, so a closed pipe lets the child finish too.
  std::getline(std::cin, line);
}

}  // namespace
}  // namespace quarv::logintest

// The application object on the GUI-core test folder: start, login,
// restart and stop, the server clock and the guest lock.

#include <unistd.h>

#include <QRegularExpression>
#include <cstdio>
#include <iostream>
#include <string>

#include "AppCoreTest.h"
#include "quarv/AppInfo.h"
#include "quarv/ChatData.h"
#include "quarv/ConfObject.h"
#include "quarv/HistoriesTable.h"
#include "quarv/ImMsgs.h"
#include "quarv/LoginAccountList.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoIdle.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/UserDBUpdater.h"
#include "quarv/UserStatusSource.h"

namespace quarv::appcoretest {
namespace {

namespace msg = hubrix::msg;

// ---- start ----

class PalvoAppStart : public ::testing::Test {};

// Runs on a plain fixture and builds its own application, since the log hook has to be in place
// before Start is called for the first time.
TEST_F(PalvoAppStart, StartsOnceRegistersInOrderAndReadsTheModuleFlags) {
  ::testing::AddGlobalTestEnvironment(new guicore::CoreShutdown);
  guicore::EnsureApp();
  // Declared first and so destroyed last: the folder XDG_DATA_HOME points to still exists while
  // the application and the services are torn down.
  QTemporaryDir home;
  ::setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
  // Must come before the application, because locals are destroyed in reverse order and the
  // services scope then outlives it.
  TGuiServicesScope services;
  TPalvoApp app;
  QStringList calls;
  QObject hook;
  // Only send entries are kept, in the order they are logged. That makes the list usable both for
  // counting a call and for checking the sequence of calls.
  app.Bus().SetOnLog(&hook, [&](TLogTypeEnum type, const QString& text, const void*, qsizetype) {
    if (type == lteSend) calls << text;
  });

  // The second Start also reports success but must not initialise again. The return values alone
  // cannot show that; the count of one InitializeFacadex call below does.
  ASSERT_TRUE(app.Start());
  EXPECT_TRUE(app.Start());
  EXPECT_TRUE(app.Started());
  // The hook writes into a local list by reference, so it is taken off the bus as soon as the
  // start is recorded, and later traffic cannot alter what is checked.
  app.Bus().SetOnLog(nullptr, {});

  EXPECT_EQ(calls.filter(QStringLiteral("Facadex.InitializeFacadex")).size(), 1);
  QStringList families;
  // Captures the word between the dot and RegisterCallbacks: "Facadex.AudioRegisterCallbacks"
  // yields "Audio". The pattern is not anchored at the end, so whatever follows the name in the
  // log text does not matter.
  static const QRegularExpression kRegistration(QStringLiteral("^Facadex\\.(\\w+)RegisterCallbacks"));
  for (const QString& call : calls) {
    const auto match = kRegistration.match(call);
    if (match.hasMatch()) families << match.captured(1);
  }
  // Compares whole lists, so a family that is missing, registered twice or moved to another place
  // in the order fails the test. A new family has to be added here at its position.
  EXPECT_EQ(families,
            QStringLiteral("Im AppShare Audio Chat Conf Email FileBox FileTrans Group VideoMixer Record "
                           "Sip Sms Update Video Vote WBoard")
                .split(QLatin1Char(' ')));

  // The folder's controllers are Parlix, Moterra (conference), Sonvex
  // (audio), Babbro (chat) and Ferrix (file transfer); Setrix answers.
  struct Flag {
    const char* name;
    // A pointer to member lets one loop read each flag from the application's modules; the name
    // beside it only labels a failure.
    bool TModules::*flag;
    bool expected;
  };
  const Flag flags[] = {
      {"HasConf", &TModules::HasConf, true},
      {"HasVideo", &TModules::HasVideo, false},
      {"HasAudio", &TModules::HasAudio, true},
      {"HasWBoard", &TModules::HasWBoard, false},
      {"HasFileTrans", &TModules::HasFileTrans, true},
      {"HasUpdate", &TModules::HasUpdate, false},
      {"HasAvatars", &TModules::HasAvatars, false},
      {"HasChat", &TModules::HasChat, true},
      {"HasSMS", &TModules::HasSMS, false},
      {"HasAppShare", &TModules::HasAppShare, false},
      {"HasCrowds", &TModules::HasCrowds, true},
      {"HasVote", &TModules::HasVote, true},
      {"HasSip", &TModules::HasSip, true},
      {"HasEmail", &TModules::HasEmail, true},
  };
  for (const Flag& f : flags) EXPECT_EQ(app.Modules().*(f.flag), f.expected) << f.name;
}

// ---- login ----

class PalvoAppLogin : public AppCoreTest {};

constexpr int64_t kMeId = 5000001;
constexpr int64_t kServerTime = 1800000000;

TEST_F(PalvoAppLogin, FirstLoginCreatesMeSettingsAndDatabase) {
  // A database of an earlier run with transfers left unfinished, and a cache.
  const QString folder = DataFolder() + QStringLiteral("dbA/Users/5000001/");
  // The path is built from the DBID and the user id, and must match what the login below uses, or
  // the login would open a fresh database and the prepared rows would go unread.
  const QString file = folder + QStringLiteral("UserDB.db9");
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Cache")));
  QFile cached(folder + QStringLiteral("Cache/old.png"));
  ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
  cached.close();
  // Creates the tables first, as the raw SQL that follows inserts into them without the
  // application's help.
  ASSERT_TRUE(TUserDBUpdater::UpdateFile(file));
  ASSERT_EQ(
      Sqlite3(file,
              QStringLiteral(
                  "insert into ChatGraphics (OwnerUserID, GraphicID, TransState) values (5000001, 'g', -1);"
                  "insert into ChatAudios (OwnerUserID, AudioID, TransState) values (5000001, 'a', -1);"
                  "insert into GroupFileTrans (OwnerUserID, FileID, TransState, SaveDate) "
                  "values (5000001, 'f1', -2, 1), (5000001, 'f2', 0, 2);")),
      QString());

  // The third argument is the status the login reports: 2 arrives as usAway here, while the later
  // tests use 1 for usOnline and 3 for usBuzy.
  LogIn(kMeId, kServerTime, 2, QStringLiteral("dbA"));
  EXPECT_EQ(m_lastLoginResult, 0);
  TUser* me = m_app->Me();
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->GetUserID(), kMeId);
  EXPECT_EQ(me->DBID, QStringLiteral("dbA"));
  EXPECT_EQ(me->IMStatus(), usAway);
  EXPECT_EQ(me->BaseInfo().AccountType, 1);
  // Compares pointers, not ids: the current user has to be the very object held in the user list,
  // not a second one with the same id.
  EXPECT_EQ(m_app->AllUsers().FindUser(kMeId), me);
  EXPECT_EQ(m_app->LoginState(), 1);
  EXPECT_EQ(m_settings->counts.created, 1);
  EXPECT_EQ(m_settings->counts.loads, 1);
  EXPECT_EQ(m_reminders->calls, 1);
  ASSERT_NE(m_app->MyUserDB(), nullptr);
  EXPECT_EQ(m_app->MyUserDB()->FileName(), file);
  // Integer division by ten tolerates the seconds that pass on the real clock. 1800000000 to
  // 1800000009 all give 180000000; from 1800000010 on the check would fail.
  EXPECT_EQ(m_app->GetServerTimeUtc() / 10, kServerTime / 10);
  // The rows left at -1 and -2 have become 2, while f2, stored with 0, is unchanged. So the login
  // rewrites the unfinished states and leaves that finished row alone.
  EXPECT_EQ(
      Sqlite3(file, QStringLiteral("select TransState from ChatGraphics; select TransState from ChatAudios;"
                                   "select FileID, TransState from GroupFileTrans order by ID;")),
      QStringLiteral("2\n2\nf1|2\nf2|0"));
  EXPECT_EQ(m_app->GroupFileTransRecords().GetCount(), 2);
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Cache")));

  // The foundation's seams answer from the application.
  TGuiServices& services = GuiServices();
  EXPECT_EQ(services.CurrentUser(), static_cast<TListUser*>(me));
  EXPECT_EQ(services.MyUserId(), kMeId);
  m_app->SetSkinPath(QStringLiteral("/skins/blue/"));
  EXPECT_EQ(services.SkinPath(), QStringLiteral("/skins/blue/"));
  QImage avatar;
  EXPECT_TRUE(services.UserAvatar(kMeId, avatar));
  EXPECT_FALSE(avatar.isNull());
  // An id with no known user must return false, so the caller can tell that no avatar was
  // supplied.
  EXPECT_FALSE(services.UserAvatar(kMeId + 1, avatar));
}

TEST_F(PalvoAppLogin, ALaterResultAfterALostConnectionMarksMeOnlineOnce) {
  // The status menus' source: installed at creation, empty until a login.
  IUserStatusSource* status = GuiServices().StatusSource;
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(status->HasCurrentUser());
  LogIn(kMeId, kServerTime, 1, QStringLiteral("dbA"));
  ASSERT_TRUE(status->HasCurrentUser());
  EXPECT_TRUE(status->IsOnline());
  EXPECT_EQ(status->CurrentStatus(), usOnline);
  // The settings here are no per-user ones: the five system entries.
  QStringList entries;
  for (const TStatusMenuEntry& entry : status->StatusEntries())
    entries << QStringLiteral("%1 %2").arg(static_cast<int>(entry.Status)).arg(entry.DisplayText);
  EXPECT_EQ(entries, (QStringList{QStringLiteral("1 ") + ImStr().UserStatusOnLine,
                                  QStringLiteral("2 ") + ImStr().UserStatusAway,
                                  QStringLiteral("3 ") + ImStr().UserStatusBuzy,
                                  QStringLiteral("4 ") + ImStr().UserStatusQuiet,
                                  QStringLiteral("5 ") + ImStr().UserStatusHidden}));
  // Goes through the status interface and is read back from the application, which shows that both
  // work on the same pending flag.
  status->RememberQuietNotice();
  EXPECT_TRUE(m_app->QuietNoticePending());
  TUser* me = m_app->Me();
  TUserDB* db = m_app->MyUserDB();
  ASSERT_NE(me, nullptr);
  ASSERT_NE(db, nullptr);
  // Taken before the connection is lost, so the second login can be shown to add no further user.
  const int users = m_app->AllUsers().GetCount();

  std::vector<TUserBaseInfoTypeSet> notes;
  QObject owner;
  // Added only after the first login, so the notes hold nothing but changes caused by the
  // disconnect and the later login, and only those for my own id.
  m_app->Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(&owner, [&](TUIIMUserBaseInfoChangedMsg& msg) {
    if (msg.UserID == kMeId) notes.push_back(msg.InfoTypes);
  });
  InjectAndWait<TImServerDisconnectedMsg>(msg::kOnImDisconnected, ParamXml().ToString());
  EXPECT_EQ(m_app->LoginState(), 2);
  EXPECT_EQ(me->IMUserInfo().StoredStatus(), usOffline);
  EXPECT_FALSE(status->IsOnline());
  // An assertion rather than an expectation: the list is cleared next, and the later count of one
  // makes sense only if the disconnect produced exactly one note.
  ASSERT_EQ(notes.size(), 1u);
  notes.clear();

  LogIn(kMeId, kServerTime + 60, 3, QStringLiteral("dbA"));
  // From here on the second login must reuse what the first one made: same user object, same
  // database object, same user count, and no further settings object or reminder call.
  EXPECT_EQ(m_app->Me(), me);
  EXPECT_EQ(m_app->MyUserDB(), db);
  EXPECT_EQ(m_app->AllUsers().GetCount(), users);
  EXPECT_EQ(m_app->LoginState(), 1);
  EXPECT_EQ(me->IMStatus(), usBuzy);
  EXPECT_EQ(status->CurrentStatus(), usBuzy);
  EXPECT_EQ(m_settings->counts.created, 1);
  EXPECT_EQ(m_reminders->calls, 1);
  ASSERT_EQ(notes.size(), 1u);
  // The set must hold the status and nothing else, so listeners are not told of base information
  // that did not change.
  EXPECT_EQ(notes[0], TUserBaseInfoTypeSet{ubiStatus});
}

// Without the avatars module the service never learnt my last choice: the
// saved account's avatar is mine at the first login, by the model's rule
// for avatar names; with the module the service's word stands.
TEST_F(PalvoAppLogin, WithoutTheAvatarsModuleTheSavedAccountsAvatarIsMineAtLogin) {
  QTemporaryDir outside;
  const QString foreign = outside.filePath(QStringLiteral("elsewhere.png"));
  // Written as a real image outside the data folder, so the case is decided by where the file lies
  // and not by a missing file.
  ASSERT_TRUE(QImage(116, 116, QImage::Format_ARGB32).save(foreign));
  const QString kept = DataFolder() + QStringLiteral("kept.png");
  // QImage::save does not create folders, so the data folder has to exist before the image is
  // written.
  ASSERT_TRUE(QDir().mkpath(DataFolder()));
  ASSERT_TRUE(QImage(116, 116, QImage::Format_ARGB32).save(kept));
  const struct {
    const char* label;
    TAvatarTypeEnum type;
    QString name;
    bool module;
    QString expected;  // the file name taken; empty: none
  } cases[] = {
      {"a system avatar", ateSystem, QStringLiteral("Green.png"), false, QStringLiteral("Green.png")},
      {"a custom file in the data folder", ateCustom, kept, false, QStringLiteral("kept.png")},
      {"a custom file elsewhere", ateCustom, foreign, false, QString()},
      {"a system name with a folder", ateSystem, QStringLiteral("../Skins/Default/Skin.png"), false,
       QStringLiteral("Skin.png")},
      {"the module there", ateSystem, QStringLiteral("Green.png"), true, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TLoginAccountList accounts;
    auto account = std::make_unique<TLoginAccount>();
    account->LoginName = QStringLiteral("me");
    account->UserID = kMeId;
    account->AvatarType = c.type;
    account->AvatarName = c.name;
    accounts.Add(std::move(account));
    // Has to reach the disk before the login, because the new application is given no account list
    // directly and can only find the saved one.
    accounts.Save();
    // Destroys the old application before the next is built. Assigning make_unique alone would
    // construct the new one while the old one was still alive. Each case also needs a first login,
    // which a used application can no longer give.
    m_app.reset();
    m_app = std::make_unique<TPalvoApp>();
    m_app->SetExitFunction([](int) {});
    // Set after construction and before the login, which is when the flag decides whether the
    // saved avatar is taken.
    TPalvoAppTestAccess::Modules(*m_app).HasAvatars = c.module;
    LogIn(kMeId, kServerTime, 1, QStringLiteral("dbA"));
    ASSERT_NE(m_app->Me(), nullptr);
    // Only the last part of the path is compared, so the table need not know the folder. An avatar
    // that was not taken gives an empty name.
    EXPECT_EQ(QFileInfo(m_app->Me()->AvatarFile()).fileName(), c.expected);
    if (!c.expected.isEmpty()) EXPECT_EQ(m_app->Me()->AvatarType(), c.type);
  }
}

TEST_F(PalvoAppLogin, GuestLoginLeavesNoFile) {
  // Must be set before the login, since that is when the database is opened.
  m_app->SetGuestMode(1);
  LogIn(kMeId, kServerTime, 1, QStringLiteral("dbA"));
  ASSERT_NE(m_app->Me(), nullptr);
  EXPECT_TRUE(m_app->IsGuestUser());
  ASSERT_NE(m_app->MyUserDB(), nullptr);
  // A guest still gets a working, connected database; the empty file name shows that it has no
  // file behind it.
  EXPECT_TRUE(m_app->MyUserDB()->Connected());
  EXPECT_TRUE(m_app->MyUserDB()->FileName().isEmpty());
  // The GUI log is the only thing written under the data folder.
  const QStringList files = FilesUnder(DataFolder());
  for (const QString& f : files) EXPECT_TRUE(f.startsWith(QStringLiteral("Log/"))) << f.toStdString();
}

// A DBID becomes part of the user folder: one that is not a plain name
// fails the login for every later subscriber and creates nothing.
TEST_F(PalvoAppLogin, UnsafeDBIDFailsTheLoginAndCreatesNothing) {
  // The last entry has 65 characters, all letters and digits: six runs of ten and a tail of five.
  // Unlike the others it holds no special character, so its length is what sets it apart.
  const char* const unsafe[] = {"../escape", "a/b", "with space", "dot.dot",
                                "x123456789x123456789x123456789x123456789x123456789x123456789x1234"};
  for (const char* dbid : unsafe) {
    SCOPED_TRACE(dbid);
    // The same application is used for all the names, so each refused login must also leave it
    // clean enough for the next.
    LogIn(kMeId, kServerTime, 1, QString::fromUtf8(dbid));
    EXPECT_EQ(m_lastLoginResult, 1);
    EXPECT_EQ(m_app->Me(), nullptr);
    EXPECT_EQ(m_app->MyUserDB(), nullptr);
    EXPECT_EQ(m_app->LoginState(), 0);
    EXPECT_EQ(m_settings->counts.created, 0);
  }
  // Searches the whole home folder rather than only the data folder, so a folder made one level up
  // by "../escape" would be found as well.
  for (const QString& f : FilesUnder(m_home.path()))
    EXPECT_TRUE(f.startsWith(QStringLiteral("Palvo/Log/"))) << f.toStdString();
  EXPECT_FALSE(QFileInfo::exists(m_home.path() + QStringLiteral("/escape")));
}

// The server clock on the test clock: the local clock until a login, then
// the server's time advanced by the monotonic tick, which never wraps.
TEST_F(PalvoAppLogin, ServerClockRunsOnTheMonotonicTick) {
  // Starts 700 ms below 2^32, so the 1999 ms step that follows crosses the limit and ends 1299 ms
  // above it.
  int64_t tick = (int64_t{1} << 32) - 700;  // past where a 32-bit tick wraps
  const int64_t local = 1700000000;
  m_app.reset();
  // The clock functions capture by reference, so the test moves time simply by changing the tick;
  // the local clock stays constant and cannot account for any advance.
  m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{[&] { return tick; }, [&] { return local; }});
  EXPECT_EQ(m_app->GetServerTimeUtc(), local);
  tick += 1999;
  // 1999 ms count as one second: partial seconds are cut off, not rounded.
  EXPECT_EQ(m_app->GetServerTimeUtc(), local + 1);

  LogIn(kMeId, kServerTime, 1, QStringLiteral("dbA"));
  EXPECT_EQ(m_app->GetServerTimeUtc(), kServerTime);
  const struct {
    int64_t advanceMs;
    int64_t expected;
  } steps[] = {{999, kServerTime}, {1, kServerTime + 1}, {3600 * 1000, kServerTime + 3601}};
  // The steps add up from the login: 999 ms is still the same second, 1000 ms is one second, and
  // 3601000 ms is 3601. The remainder must therefore be carried along and not dropped at each
  // reading.
  for (const auto& step : steps) {
    tick += step.advanceMs;
    EXPECT_EQ(m_app->GetServerTimeUtc(), step.expected);
  }
  // GetServerNow returns local time, so it is converted back to UTC before comparing, and the
  // result does not depend on the time zone of the machine.
  EXPECT_EQ(TQuarvSysfn::LocalToUtcUnix(m_app->GetServerNow()), kServerTime + 3601);
}

// ---- restart, stop, guest lock ----

class PalvoAppProcess : public AppCoreTest {
 protected:
  // An application on a bus of its own: Stop shuts that one down, not the
  // process's.
  void UseOwnBus() {
    m_app.reset();
    m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{}, &m_ownBus);
    // Replaces the real exit, which would end the test program. The bus state is noted inside the
    // function, because only at that moment can it be seen whether the shutdown came before the
    // exit.
    m_app->SetExitFunction([this](int code) {
      m_exitCodes.push_back(code);
      m_shutdownAtExit = m_ownBus.IsShutdown();
    });
  }
  // The login result as the binding would deliver it.
  void SendLogin(int64_t userId, const QString& dbid) {
    TImMeLoginResultMsg login;
    login.UserID = userId;
    login.Status = 1;
    login.ServerTimeUTC = kServerTime;
    login.DBID = dbid;
    m_ownBus.Send(login);
  }

  TQMsgMonitor m_ownBus;
  bool m_shutdownAtExit = false;
};

TEST_F(PalvoAppProcess, RestartHandsTheArgumentVectorToTheStarterThenStops) {
  const struct {
    uint8_t guestMode;
    const char* mode;
  } cases[] = {{0, "LogoutToLogin"}, {1, "GuestJoinConf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    UseOwnBus();
    m_exitCodes.clear();
    QString program;
    QStringList args;
    // No process is launched; the stub keeps the program and arguments and reports success, so
    // Restart carries on to its stop.
    m_services->StartProcess = [&](const QString& p, const QStringList& a, const QString&) {
      program = p;
      args = a;
      return true;
    };
    // Switched on beforehand, so that finding it off afterwards shows that Restart itself cleared
    // it.
    AppInfo().AutoLoginEnabled = true;
    m_app->SetGuestMode(c.guestMode);
    m_app->Restart();
    EXPECT_EQ(program, paths::ProgramFile());
    // The starter gets two arguments: the mode, chosen by the guest setting, and the id of this
    // process.
    EXPECT_EQ(args, (QStringList{QString::fromLatin1(c.mode), QString::number(::getpid())}));
    EXPECT_EQ(m_exitCodes, std::vector<int>{0});
    EXPECT_TRUE(m_shutdownAtExit);
    EXPECT_FALSE(AppInfo().AutoLoginEnabled);
    EXPECT_TRUE(QFileInfo::exists(TAppInfo::GetFileName()));
  }
}

TEST_F(PalvoAppProcess, StopWritesWhatIsQueuedThenExits) {
  UseOwnBus();
  SendLogin(kMeId, QStringLiteral("dbS"));
  ASSERT_NE(m_app->MyUserDB(), nullptr);
  TChatData chat;
  m_app->MyUserDB()->HistoriesTable().Insert(gtNone, chat, kServerTime, 0, 42, kMeId, 42, 0);
  // Guards the check after Stop: were the insert not waiting in the queue, an empty queue later
  // would prove nothing.
  ASSERT_GT(PalvoIdle().QueuedCount(), 0);
  int closes = 0;
  bool shutdownAtClose = false;
  // Notes the bus state while the signal is being delivered, which shows that the bus is already
  // shut down when OnClose reaches its receivers.
  QObject::connect(m_app.get(), &TPalvoApp::OnClose, [&] {
    ++closes;
    shutdownAtClose = m_ownBus.IsShutdown();
  });
  // A recognisable value that exists only in memory until Stop writes the settings; the file is
  // searched for it at the end.
  AppInfo().FormWidth = 777;

  m_app->Stop();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(shutdownAtClose);
  EXPECT_EQ(m_exitCodes, std::vector<int>{0});
  EXPECT_EQ(PalvoIdle().QueuedCount(), 0);
  const QString file = DataFolder() + QStringLiteral("dbS/Users/5000001/UserDB.db9");
  // Read from the file by a separate query, so the row counts only if Stop really wrote it to
  // disk.
  EXPECT_EQ(Sqlite3(file, QStringLiteral("select count(*) from Histories_0_0_42;")), QStringLiteral("1"));
  EXPECT_EQ(m_settings->counts.saves, 1);
  QFile settings(TAppInfo::GetFileName());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_TRUE(settings.readAll().contains("777"));
}

// The guest lock of another process: a child (this program again) holds it
// until told to let go.
TEST_F(PalvoAppProcess, GuestLockHeldElsewhereRefusesASecondGuest) {
  // The variable is set before the child starts, so the child inherits it and both processes look
  // for the lock in the same private folder.
  QTemporaryDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  const auto child =
      StartLockHolder(QStringLiteral("PALVO_GUEST_LOCK_CHILD"), QStringLiteral("PalvoAppGuestLockChild.*"));
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(m_app->CreateGuestMutex());
  EXPECT_FALSE(m_app->HoldsGuestMutex());

  // The child waits for a full line, so the newline is what lets it go on.
  child->write("release\n");
  ASSERT_TRUE(child->waitForFinished(60000));
  // The child is a test run of its own; exit code 0 means its checks passed too, and its output is
  // shown if they did not.
  EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().toStdString();
  // The same application object that was refused can take the lock once it is free, so a failed
  // attempt does not block later ones.
  EXPECT_TRUE(m_app->CreateGuestMutex());
  EXPECT_TRUE(m_app->HoldsGuestMutex());
  m_app->CloseGuestMutex();
  EXPECT_FALSE(m_app->HoldsGuestMutex());
}

// The child of the test above; skipped unless started by it.
class PalvoAppGuestLockChild : public ::testing::Test {};

TEST_F(PalvoAppGuestLockChild, HoldsTheGuestLockUntilTold) {
  if (qEnvironmentVariableIsEmpty("PALVO_GUEST_LOCK_CHILD")) GTEST_SKIP() << "started by the lock test only";
  guicore::EnsureApp();
  TGuiServicesScope services;
  TPalvoApp app;
  ASSERT_TRUE(app.CreateGuestMutex());
  // std::endl also flushes. Output to a pipe is buffered, and without the flush the word could
  // stay in the child while it waits for input.
  std::cout << "held" << std::endl;
  std::string line;
  // Blocks with the lock held until a line comes. It also returns when the input is closed, so the
  // child does not wait forever if the parent goes away.
  std::getline(std::cin, line);
  app.CloseGuestMutex();
  std::cout << "released" << std::endl;
}

}  // namespace
}  // namespace quarv::appcoretest

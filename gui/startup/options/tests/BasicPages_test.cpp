// The basic, chat, file-transfer, voice and video, contact and security
// pages standalone (each created in a host widget, as the options dialog
// creates them) against the real application object after a login, and
// the file-transfer settings dialog: what each page loads, reports, refuses
// and saves, the files it writes at once, and that a fresh settings object
// reads the saved values back.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "SelUsersTestSupport.h"
#include "TestSupport.h"
#include "quarv/AddUsersFrm.h"
#include "quarv/AllDataList.h"
#include "quarv/AppInfo.h"
#include "quarv/FileTransSettingsFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/HotKeyEdit.h"
#include "quarv/HotKeyMap.h"
#include "quarv/LoginAccount.h"
#include "quarv/LoginAccountList.h"
#include "quarv/ModelStore.h"
#include "quarv/MyConfig.h"
#include "quarv/OptionsWindows.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvRegfn.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SysOptionsBasicHotkeyFram.h"
#include "quarv/SysOptionsBasicNormalFram.h"
#include "quarv/SysOptionsBasicSoundFram.h"
#include "quarv/SysOptionsBasicUpdateFram.h"
#include "quarv/SysOptionsChatNormalFram.h"
#include "quarv/SysOptionsFileTransFram.h"
#include "quarv/SysOptionsFriendsMgrFram.h"
#include "quarv/SysOptionsMediaFram.h"
#include "quarv/SysOptionsSecureFram.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"

namespace quarv::appcoretest {
namespace basicpagestest {

// The logged-in user; kBobId is a second user whom the tests place in the store.
constexpr int64_t kMyId = 5001;
constexpr int64_t kBobId = 5002;

// For its scope the GUI thread writes as the mode bits allow, also as root
// (whose effective file-permission override is set aside for the scope).
class TModeBitsScope {
 public:
  // Lowers only the effective set of the calling thread. The permitted set is left as it was,
  // which is what lets the destructor raise the bits again.
  TModeBitsScope() {
    // This header version works with two data elements, hence the arrays of two; both overrides
    // lie in the first.
    m_header.version = _LINUX_CAPABILITY_VERSION_3;
    m_header.pid = 0;
    if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
    __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    // If either call fails m_active stays false, and the destructor has nothing to restore.
    m_active = ::syscall(SYS_capset, &m_header, reduced) == 0;
  }
  ~TModeBitsScope() {
    if (m_active) ::syscall(SYS_capset, &m_header, m_saved);
  }
  TModeBitsScope(const TModeBitsScope&) = delete;
  TModeBitsScope& operator=(const TModeBitsScope&) = delete;

 private:
  __user_cap_header_struct m_header{};
  __user_cap_data_struct m_saved[2]{};
  bool m_active = false;
};

// A folder made read-only for the scope.
class TReadOnlyFolder {
 public:
  // The folder is made before its mode is changed, since a missing path has no mode to set.
  explicit TReadOnlyFolder(const QString& path) : m_path(QFile::encodeName(path)) {
    QDir().mkpath(path);
    ::chmod(m_path.constData(), 0555);
  }
  // Writable again, so that the temporary folder around it can be emptied. The object must
  // therefore be declared after that folder, to be destroyed before it.
  ~TReadOnlyFolder() { ::chmod(m_path.constData(), 0755); }
  TReadOnlyFolder(const TReadOnlyFolder&) = delete;
  TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

 private:
  QByteArray m_path;
};

// Logs a user in against settings folders inside a temporary directory and replaces the services
// that would open dialogs or links by recorders. Tests create pages with Page, work their controls
// and compare the result with Config, the live settings, or with SavedConfig, which goes through
// the file. The texts in boxes and urls pile up over a whole test, so the counts checked are
// totals.
class OptionsPageBasic : public AppCoreTest {
 protected:
  void SetUp() override {
    AppCoreTest::SetUp();
    ASSERT_TRUE(m_config.isValid());
    ::setenv("XDG_CONFIG_HOME", (m_config.path() + QStringLiteral("/user")).toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_DIRS", (m_config.path() + QStringLiteral("/system")).toLocal8Bit().constData(), 1);
    // Comes before LogIn, after which the settings object is expected to exist.
    InstallMyConfigFactory(*m_services);
    // No dialog handed to this service is run: a message box leaves its text in boxes, and the
    // answer is OK at once, so no test waits for a user.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(QMessageBox::Ok);
    };
    m_services->OpenUrl = [this](const QUrl& url) {
      urls << url.toString();
      return true;
    };
    // The same object stays reachable through m_openers, so a test can put its own openers in
    // after the set-up.
    m_services->Provide<TFormOpeners>(m_openers);
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    ASSERT_NE(CurrentMyConfig(), nullptr);
    m_host = std::make_unique<QWidget>();
    // The minimum page area of the options dialog, so that texts get no more room here than there.
    m_host->resize(521, 320);
    new QVBoxLayout(m_host.get());
    m_host->layout()->setContentsMargins(0, 0, 0, 0);
  }

  void TearDown() override {
    // The file-transfer dialog is a window of its own and not a child of the host, so one left
    // open by a test has to be found and deleted here.
    for (QWidget* form : QApplication::topLevelWidgets()) {
      if (qobject_cast<TFileTransSettingsForm*>(form)) delete form;
    }
    m_host.reset();
    // Widgets waiting for deleteLater are destroyed now, while the application object they may
    // refer to still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_CONFIG_DIRS");
  }

  // Relies on SetUp having asserted that the settings object exists.
  TMyConfig& Config() { return *CurrentMyConfig(); }

  // A page as the dialog makes it: created in the host, then loaded.
  template <class T>
  T* Page() {
    // The host owns the page. A test may delete it earlier, which also takes it out of the host;
    // otherwise it goes in TearDown.
    T* page = CreateFrame<T>(m_host.get());
    page->LoadOptions();
    return page;
  }

  // A fresh settings object read from the saved file.
  std::unique_ptr<TMyConfig> SavedConfig() {
    // Writes the live settings first, so what the returned object holds has been through the file
    // and shares nothing with Config.
    Config().Save();
    auto fresh = std::make_unique<TMyConfig>();
    fresh->Load();
    return fresh;
  }

  // Both paths follow from the XDG variables set in SetUp.
  QString UserAutostart() const { return m_config.path() + QStringLiteral("/user/autostart/"); }
  QString SystemAutostart() const { return m_config.path() + QStringLiteral("/system/autostart/"); }

  // Declared before the host, so the directory outlives the pages that use it.
  QTemporaryDir m_config;
  std::unique_ptr<QWidget> m_host;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QStringList boxes;
  QStringList urls;
};

// ---- general page ----

TEST_F(OptionsPageBasic, AutostartIsTheUsersOwnEntryAndTheSystemFolderIsNeverTouched) {
  // An entry for this program in the system folder: neither read nor touched.
  ASSERT_TRUE(QDir().mkpath(SystemAutostart()));
  // The entry carries this program's own command, so a page that looked into the system folder
  // would show the box checked.
  const QString systemEntry = SystemAutostart() + QStringLiteral("Palvo.desktop");
  const QByteArray systemText =
      "[Desktop Entry]\nType=Application\nExec=" + TSysOptionsBasicNormalFrame::AutostartCommand().toUtf8() +
      "\n";
  {
    // The inner scope closes the file, so its text is written out before the time is taken.
    QFile file(systemEntry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(systemText);
  }
  const QDateTime systemTime = QFileInfo(systemEntry).lastModified();

  auto* page = Page<TSysOptionsBasicNormalFrame>();
  // The user's folder is made when missing, so the box is enabled.
  EXPECT_TRUE(QFileInfo(UserAutostart()).isDir());
  EXPECT_TRUE(page->cbStartWithSystem->isEnabled());
  EXPECT_FALSE(page->cbStartWithSystem->isChecked());
  EXPECT_EQ(page->cbStartWithSystem->text(), page->ResStartWithSystem.Text());
  EXPECT_FALSE(page->IsModified());

  struct Step {
    bool checked;
    bool entryAfter;
  };
  // Saving "on" twice must still leave a single entry, and "off" must remove it: the file counts
  // run 1, 1, 0.
  for (const Step& step : {Step{true, true}, Step{true, true}, Step{false, false}}) {
    page->cbStartWithSystem->setChecked(step.checked);
    page->SaveOptions();
    EXPECT_EQ(TQuarvRegfn::IsAutoRun(TSysOptionsBasicNormalFrame::AutostartCommand(), rkCurrentUser),
              step.entryAfter);
    EXPECT_EQ(QDir(UserAutostart()).entryList(QDir::Files).size(), step.entryAfter ? 1 : 0);
    EXPECT_FALSE(page->IsModified());
  }
  // Text, time and file list together show that the saves neither rewrote the system entry nor
  // added one beside it.
  EXPECT_EQ(test::ReadAll(systemEntry), systemText);
  EXPECT_EQ(QFileInfo(systemEntry).lastModified(), systemTime);
  EXPECT_EQ(QDir(SystemAutostart()).entryList(QDir::Files), QStringList{QStringLiteral("Palvo.desktop")});
}

// The entry's Exec key starts the program wherever it is installed.
TEST(OptionsPageBasicExec, AProgramPathIsQuotedOnlyWhenTheKeyReservesOneOfItsCharacters) {
  // A plain path stays bare and a space brings quotes. Inside the quotes a dollar sign, quote,
  // backslash or backtick gets a backslash before it, so a$b becomes a\$b.
  const struct {
    const char* program;
    const char* exec;
  } cases[] = {
      {"/usr/bin/palvo", "/usr/bin/palvo"},
      {"/opt/My Apps/palvo", "\"/opt/My Apps/palvo\""},
      {"/home/a$b/palvo", "\"/home/a\\$b/palvo\""},
      {"/x/\"q\"/back\\slash`/palvo", "\"/x/\\\"q\\\"/back\\\\slash\\`/palvo\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TSysOptionsBasicNormalFrame::ExecArgument(QString::fromUtf8(c.program)),
              QString::fromUtf8(c.exec))
        << c.program;
  }
}

TEST_F(OptionsPageBasic, AReadOnlyAutostartFolderDisablesTheBoxWithItsLongCaption) {
  // The folder is locked before the page exists, because the page finds out on creation or loading
  // whether it may write. The second scope makes the lock count for root too.
  TReadOnlyFolder readOnly(UserAutostart());
  TModeBitsScope modeBits;
  auto* page = Page<TSysOptionsBasicNormalFrame>();
  EXPECT_FALSE(page->cbStartWithSystem->isEnabled());
  EXPECT_EQ(page->cbStartWithSystem->text(), page->ResStartWithSystemNeedAdmin.Text());
  // setChecked works on a disabled box as well, so this shows that its state is neither taken for
  // a change nor written.
  page->cbStartWithSystem->setChecked(true);
  EXPECT_FALSE(page->IsModified());
  page->SaveOptions();
  EXPECT_TRUE(QDir(UserAutostart()).entryList(QDir::Files).isEmpty());
}

// ---- hot-key page ----

TEST_F(OptionsPageBasic, RestoringDefaultHotKeysChangesOnlyTheEditsUntilSaved) {
  // Zero stands for no hot key, so the assertions make sure that both texts were understood.
  const int pick = THotKeyMap::TextToHotKey(QStringLiteral("Ctrl+Shift+P"));
  const int snap = THotKeyMap::TextToHotKey(QStringLiteral("Alt+S"));
  ASSERT_NE(pick, 0);
  ASSERT_NE(snap, 0);
  Config().SysHotkeyInfo().PickMsgHotkey = pick;
  Config().SysHotkeyInfo().SnapshotHotkey = snap;
  {
    auto* page = Page<TSysOptionsBasicHotkeyFrame>();
    EXPECT_EQ(page->hkPickMsg->text(), THotKeyMap::HotKeyToText(pick));
    EXPECT_FALSE(page->IsModified());
    QTest::keyClick(page->btnRestoreDefHotkey, Qt::Key_Space);
    // A default-constructed structure is the reference, so the test holds when the defaults
    // change, provided they differ from the two keys stored above.
    const TSysHotkeyInfo defaults;
    EXPECT_EQ(page->hkPickMsg->HotKey(), defaults.PickMsgHotkey);
    EXPECT_EQ(page->hkSnapshot->HotKey(), defaults.SnapshotHotkey);
    EXPECT_TRUE(page->IsModified());
    // Cancel: the page goes without being saved.
    delete page;
  }
  // The stored keys are the custom ones still, since restoring touched the edits alone.
  EXPECT_EQ(Config().SysHotkeyInfo().PickMsgHotkey, pick);
  EXPECT_EQ(Config().SysHotkeyInfo().SnapshotHotkey, snap);
}

TEST_F(OptionsPageBasic, AHotKeyEditTakesOneKeyWithAModifier) {
  auto* page = Page<TSysOptionsBasicHotkeyFrame>();
  THotKeyEdit* edit = page->hkPickMsg;
  const int before = edit->HotKey();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString expected;  // empty: unchanged
  };
  // A bare letter is given Alt, a key with modifiers is taken as pressed, and a modifier alone
  // leaves the edit as it was.
  const std::vector<Case> cases{
      {Qt::Key_Q, Qt::NoModifier, QStringLiteral("Alt+Q")},
      {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("Shift+Ctrl+F5")},
      {Qt::Key_Control, Qt::ControlModifier, QString()},
  };
  for (const Case& c : cases) {
    // Each case starts from the same key, so that "unchanged" can be told from a leftover of the
    // case before.
    edit->SetHotKey(before);
    QTest::keyClick(edit, c.key, c.modifiers);
    const int expected = c.expected.isEmpty() ? before : THotKeyMap::TextToHotKey(c.expected);
    EXPECT_EQ(edit->HotKey(), expected) << c.expected.toStdString();
  }
  // Backspace clears the edit, which then reads 0.
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->HotKey(), 0);
}

// ---- sound page ----

TEST_F(OptionsPageBasic, SoundSwitchesAndMuteKeepTheRowsAsTheyAre) {
  TSysSoundInfo& stored = Config().SysSoundInfo();
  // Set before the page is made, so row 1 must come up switched off while row 0 is on; the caption
  // of the switch shows its state.
  stored.GroupMsgSoundEnabled = false;
  // Taken with sounds not muted, as the text to which the saved rows are compared at the end.
  const QString before = stored.SaveToXmlText(false);
  auto* page = Page<TSysOptionsBasicSoundFrame>();
  EXPECT_EQ(page->Rows[1].btnSwitch->text(), AppStr().CloseBtnCaption);
  EXPECT_EQ(page->Rows[0].btnSwitch->text(), AppStr().OpenBtnCaption);
  EXPECT_FALSE(page->IsModified());

  // Toggled twice: no change.
  QTest::keyClick(page->Rows[2].btnSwitch, Qt::Key_Space);
  // The page compares with the stored state: the first press is a change, and the second takes it
  // back instead of counting as another.
  EXPECT_TRUE(page->IsModified());
  EXPECT_EQ(page->Rows[2].btnSwitch->text(), AppStr().CloseBtnCaption);
  QTest::keyClick(page->Rows[2].btnSwitch, Qt::Key_Space);
  EXPECT_FALSE(page->IsModified());

  // Muting disables every row control and saves the rows unchanged.
  page->cbDisableAllSound->click();
  EXPECT_TRUE(page->IsModified());
  for (const auto& row : page->Rows) {
    for (QWidget* control : {static_cast<QWidget*>(row.btnSwitch), static_cast<QWidget*>(row.btnPlay),
                             static_cast<QWidget*>(row.lblFile), static_cast<QWidget*>(row.btnBrowse)}) {
      EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
  }
  page->SaveOptions();
  const auto saved = SavedConfig();
  EXPECT_TRUE(saved->SysSoundInfo().DisableAllSounds);
  // The mute flag is the one difference expected, so it is put back before the whole text is
  // compared; anything left over would be a changed row.
  saved->SysSoundInfo().DisableAllSounds = false;
  EXPECT_EQ(saved->SysSoundInfo().SaveToXmlText(false), before);
  EXPECT_FALSE(page->IsModified());
}

TEST_F(OptionsPageBasic, ASoundFileShowsByItsNameWithTheWholePathAsToolTip) {
  auto* page = Page<TSysOptionsBasicSoundFrame>();
  // Shown so that the label gets its real width, on which the elision below depends.
  m_host->show();
  const QString path = QStringLiteral("/usr/share/palvo/Sounds/Msg.wav");
  page->SetRowFile(0, path);
  const QLabel* label = page->Rows[0].lblFile;
  EXPECT_EQ(label->text(), QStringLiteral("Msg.wav"));
  EXPECT_EQ(label->toolTip(), path);
  // The path is read back from the row and not from the label, which holds the bare name.
  EXPECT_EQ(page->RowFile(0), path);
  EXPECT_TRUE(page->IsModified());

  // A name too long for its column is elided in the middle.
  const QString longName =
      QStringLiteral("/very/long/folder/") + QString(200, QLatin1Char('x')) + QStringLiteral("-end.wav");
  page->SetRowFile(1, longName);
  const QString shown = page->Rows[1].lblFile->text();
  // The ellipsis character. Both the start and the ending of the name must remain, so the cut lies
  // in the middle.
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("xxx"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("-end.wav"))) << shown.toStdString();
  EXPECT_EQ(page->RowFile(1), longName);
}

// ---- chat page ----

TEST_F(OptionsPageBasic, OnlyTheVisibleChatBoxesChangeAnything) {
  TIMChatFormInfo& stored = Config().IMChatFormInfo();
  // Stored as false although its box is not offered on the page; the value has to come through the
  // save untouched.
  stored.ShowSideBar = false;
  stored.NeedAlertWhenCloseCombinForm = false;
  auto* page = Page<TSysOptionsChatNormalFrame>();
  // isVisibleTo answers for the box within the page, so the host need not be shown.
  EXPECT_FALSE(page->cbShowSideBar->isVisibleTo(page));
  EXPECT_FALSE(page->cbCombineChatForm->isChecked());
  EXPECT_FALSE(page->cbNeedAlertWhenCloseCombineForm->isEnabled());
  // Inverted rather than set to a fixed value, so that it is a change whatever the default is.
  page->cbAutoShowForm->setChecked(!stored.AutoShowForm);
  page->cbShowChatBalloon->setChecked(false);
  // This box is disabled while chats are not combined. Checking it from code must not reach the
  // stored value, which is expected to be false still.
  page->cbNeedAlertWhenCloseCombineForm->setChecked(true);
  EXPECT_TRUE(page->IsModified());
  page->SaveOptions();
  EXPECT_FALSE(page->IsModified());
  const auto saved = SavedConfig();
  EXPECT_EQ(saved->IMChatFormInfo().ChatMsgShowMode, cmsmRichView);
  EXPECT_FALSE(saved->IMChatFormInfo().ShowSideBar);
  EXPECT_FALSE(saved->IMChatFormInfo().CombineChatForm());
  EXPECT_FALSE(saved->IMChatFormInfo().NeedAlertWhenCloseCombinForm);
}

// ---- file-transfer page and dialog ----

TEST_F(OptionsPageBasic, TheReceiveFolderMustBeWritable) {
  QTemporaryDir root;
  const QString readOnly = root.filePath(QStringLiteral("readonly"));
  // Declared after root and before modeBits: the overrides return first, then the folder becomes
  // writable, and last root can be removed.
  TReadOnlyFolder readOnlyScope(readOnly);
  TModeBitsScope modeBits;
  struct Case {
    QString text;
    bool accepted;
  };
  // A missing path is accepted and created with its parents. A read-only folder is refused, as is
  // a new one below it, which cannot be made, and an empty text.
  const std::vector<Case> cases{
      {root.filePath(QStringLiteral("missing/inner")), true},
      {readOnly, false},
      {readOnly + QStringLiteral("/below"), false},
      {QString(), false},
  };
  auto* page = Page<TSysOptionsFileTransFrame>();
  for (const Case& c : cases) {
    page->edtSavePath->setText(c.text);
    QWidget* focus = nullptr;
    QString message;
    EXPECT_EQ(page->CheckOptions(focus, message), c.accepted) << c.text.toStdString();
    if (c.accepted) {
      EXPECT_TRUE(QFileInfo(c.text).isDir());
      // Whatever the check does to find out whether the folder is writable, it may leave no file
      // there, hidden ones included.
      EXPECT_TRUE(QDir(c.text).entryList(QDir::Files | QDir::Hidden).isEmpty());
    } else {
      // A refusal names the edit to focus and the message to show, which the dialog's CanApply
      // passes on to the user.
      EXPECT_EQ(focus, page->edtSavePath);
      EXPECT_EQ(message, page->ResSavePathInvalid.Text());
    }
  }
  // The refused "below" folder must not have been made in part either.
  EXPECT_TRUE(QDir(readOnly).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(OptionsPageBasic, TheFileTransferDialogIsOneAndItsOkWritesConfigWithoutNotifying) {
  // Fills in the opener that is asserted next; the fixture's openers start without it.
  RegisterBasicPageWindows(*m_services);
  ASSERT_TRUE(m_openers->ShowFileTransSettings);
  int notices = 0;
  QObject listener;
  // Counts the message that the options dialog sends after its own saves; the count must still be
  // 0 at the end.
  m_app->Bus().AddListener<TUIIMSysOptionsChangedMsg>(&listener,
                                                      [&](TUIIMSysOptionsChangedMsg&) { ++notices; });

  m_openers->ShowFileTransSettings(nullptr);
  auto* form = TQuarvVclfn::FindForm<TFileTransSettingsForm>();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->btnApply->isHidden());
  EXPECT_EQ(form->Page()->edtSavePath->text(), Config().FileTransInfo().DefSavePath);
  // A second call must bring back the open window instead of making another.
  m_openers->ShowFileTransSettings(nullptr);
  EXPECT_EQ(TQuarvVclfn::FindForm<TFileTransSettingsForm>(), form);

  // An empty folder: refused, the dialog stays with the edit focused.
  form->Page()->edtSavePath->setText(QString());
  form->btnOk->click();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], form->Page()->ResSavePathInvalid.Text());
  EXPECT_EQ(TQuarvVclfn::FindForm<TFileTransSettingsForm>(), form);

  QTemporaryDir folder;
  const QString chosen = folder.filePath(QStringLiteral("Received"));
  form->Page()->edtSavePath->setText(chosen);
  // The pointer turns null when the form is destroyed, so it can be tested safely after the click.
  QPointer<TFileTransSettingsForm> watch(form);
  form->btnOk->click();
  // There is no event loop running here, so the deletion that the close leaves pending has to be
  // carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(Config().FileTransInfo().DefSavePath, chosen);
  // Loaded without SavedConfig, which would save first; the value can thus have reached the file
  // only through the dialog's OK.
  TMyConfig fresh;
  fresh.Load();
  EXPECT_EQ(fresh.FileTransInfo().DefSavePath, chosen);
  EXPECT_EQ(notices, 0);
}

// ---- voice and video page ----

TEST_F(OptionsPageBasic, TheMediaGroupsFollowTheModulesAndOpenTheirPage) {
  struct Case {
    bool audio;
    bool video;
  };
  std::vector<std::pair<QWidget*, bool>> opened;
  // Records the owner and which of the two pages was asked for, in place of opening the real
  // window.
  m_openers->ShowMediaSettings = [&](QWidget* owner, bool videoPage) {
    opened.emplace_back(owner, videoPage);
  };
  // Each pair of flags gets a new page, set up for the modules as they are at that moment. The
  // space between the groups is needed only when both are there.
  for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    TPalvoAppTestAccess::Modules(*m_app).HasAudio = c.audio;
    TPalvoAppTestAccess::Modules(*m_app).HasVideo = c.video;
    auto* page = Page<TSysOptionsMediaFrame>();
    EXPECT_EQ(page->gbxAudio->isVisibleTo(page), c.audio);
    EXPECT_EQ(page->gbxVideo->isVisibleTo(page), c.video);
    EXPECT_EQ(page->pnlSpace->isVisibleTo(page), c.audio && c.video);
    delete page;
  }
  // The last pair of the loop left both modules on, so both buttons can be used.
  auto* page = Page<TSysOptionsMediaFrame>();
  QTest::keyClick(page->btnVideoSettings, Qt::Key_Space);
  QTest::keyClick(page->btnAudioSettings, Qt::Key_Space);
  ASSERT_EQ(opened.size(), 2u);
  // Video was pressed first, so the first record carries true and the second false.
  EXPECT_TRUE(opened[0].second);
  EXPECT_FALSE(opened[1].second);
  EXPECT_EQ(opened[0].first, page->window());

  // During a video chat the settings stay shut and the reason is shown.
  ModelCtx().Store().AllUsers().GetOrCreateUser(kBobId)->IMUserInfo().InVideoChat = true;
  page->btnAudioSettings->click();
  // Still the two openings from before: the third click ended in the message box.
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(boxes, QStringList{AppStr().VideoChattingCannotAudioVideoSet});
  ModelCtx().Store().AllUsers().GetOrCreateUser(kBobId)->IMUserInfo().InVideoChat = false;
}

// ---- contact management page ----

TEST_F(OptionsPageBasic, TheBlockedListAddsOnceShowsUnknownIdsAndWorksFromTheKeyboard) {
  TUser* bob = ModelCtx().Store().AllUsers().GetOrCreateUser(kBobId);
  bob->BaseInfo().Nickname = QStringLiteral("Bob");
  TQuarvStrList& stored = Config().FriendMgrInfo().ShieldMsgUserCodes();
  // Bob is known to the store and shows by nickname; 777777 belongs to no known user and shows as
  // the number itself.
  stored.AddStr(QString::number(kBobId));
  stored.AddStr(QStringLiteral("777777"));
  auto* page = Page<TSysOptionsFriendsMgrFrame>();
  ASSERT_EQ(page->lvUserCodes->count(), 2);
  EXPECT_EQ(page->lvUserCodes->item(0)->text(), QStringLiteral("Bob"));
  EXPECT_EQ(page->lvUserCodes->item(1)->text(), QStringLiteral("777777"));
  EXPECT_FALSE(page->btnDelete->isEnabled());
  EXPECT_FALSE(page->IsModified());

  // Bob is listed already and the second 5003 repeats the first, so one of the three ids is added.
  EXPECT_EQ(page->AddUserIds({kBobId, 5003, 5003}), 1);
  EXPECT_EQ(page->UserCodes(),
            (QStringList{QString::number(kBobId), QStringLiteral("777777"), QStringLiteral("5003")}));
  EXPECT_TRUE(page->IsModified());

  // Select the first row and delete it with the keyboard.
  m_host->show();
  // With the first row selected the delete button must become enabled; it was disabled while
  // nothing was selected.
  page->lvUserCodes->setFocus();
  QTest::keyClick(page->lvUserCodes, Qt::Key_Home);
  page->lvUserCodes->setCurrentRow(0);
  ASSERT_TRUE(page->btnDelete->isEnabled());
  QTest::keyClick(page->btnDelete, Qt::Key_Space);
  EXPECT_EQ(page->UserCodes(), (QStringList{QStringLiteral("777777"), QStringLiteral("5003")}));
  // Add from the keyboard: the picker's choice is appended, a listed one skipped.
  test::TTestUser pickedBob(kBobId, QStringLiteral("Bob"));
  test::TTestUser pickedCarol(5003, QStringLiteral("Carol"));
  test::TStandInTree* tree = nullptr;
  m_services->CreateSelUsersTree = [&](QWidget* parent, const TSelUsersTreeOptions& options) {
    tree = new test::TStandInTree(parent, options);
    return tree;
  };
  bool picked = false;
  // Queued before the key press, because the press does not return until the picker closes. The
  // timer fires within the picker's own event loop and works it from there.
  QTimer::singleShot(0, [&] {
    auto* picker = TQuarvVclfn::FindForm<TAddUsersForm>();
    if (picker == nullptr || tree == nullptr) return;
    // Carol is 5003 and still listed, so she is skipped; Bob was deleted above and is appended at
    // the end.
    tree->selected = {&pickedCarol, &pickedBob};
    // Brings the actions up to date with the new selection, since a QAction that is disabled
    // ignores trigger.
    picker->SelUsersFrame()->alSelUsersUpdate();
    picker->SelUsersFrame()->acAddUser->trigger();
    picked = true;
    picker->btnOk->click();
  });
  QTest::keyClick(page->btnAdd, Qt::Key_Space);
  // Shows that the picker really came up; without it an unchanged list could have other causes.
  EXPECT_TRUE(picked);
  EXPECT_EQ(page->UserCodes(),
            (QStringList{QStringLiteral("777777"), QStringLiteral("5003"), QString::number(kBobId)}));
  EXPECT_EQ(page->lvUserCodes->item(2)->text(), QStringLiteral("Bob"));

  page->SaveOptions();
  EXPECT_FALSE(page->IsModified());
  const auto saved = SavedConfig();
  EXPECT_TRUE(saved->FriendMgrInfo().IsShieldMsgUserID(5003));
  EXPECT_TRUE(saved->FriendMgrInfo().IsShieldMsgUserID(kBobId));
  // An id that was never listed, as the counter-check to the two above.
  EXPECT_FALSE(saved->FriendMgrInfo().IsShieldMsgUserID(6666));
}

// ---- security page ----

class OptionsPageSecure : public OptionsPageBasic {
 protected:
  // Writes the other user's account first and mine second. That order matters to the damaged-file
  // test, which cuts the file inside the second.
  void WriteAccounts(bool withMine) {
    TLoginAccountList accounts;
    auto other = std::make_unique<TLoginAccount>();
    other->LoginName = QStringLiteral("carol");
    other->UserID = 6001;
    other->SavePassword = true;
    other->SetPassword(QStringLiteral("carol-secret"));
    accounts.Add(std::move(other));
    if (withMine) {
      auto mine = std::make_unique<TLoginAccount>();
      mine->LoginName = QStringLiteral("alice");
      mine->UserID = kMyId;
      mine->SavePassword = true;
      mine->SetPassword(QStringLiteral("alice-secret"));
      // Read before the account is moved into the list, after which the pointer is null.
      m_sealed = mine->PasswordEn;
      accounts.Add(std::move(mine));
    }
    accounts.Save();
  }
  QString m_sealed;
};

TEST_F(OptionsPageSecure, ForgettingThePasswordRewritesTheAccountsFileAtOnce) {
  WriteAccounts(true);
  // An empty text would be found in any file, so the search below needs a real one.
  ASSERT_FALSE(m_sealed.isEmpty());
  auto* page = Page<TSysOptionsSecureFrame>();
  EXPECT_TRUE(page->btnCancelSavePassword->isEnabled());
  EXPECT_EQ(page->lblSavePassword->text(), page->ResSavePasswordLoginNotInput.Text());

  QTest::keyClick(page->btnCancelSavePassword, Qt::Key_Space);
  EXPECT_FALSE(page->btnCancelSavePassword->isEnabled());
  EXPECT_EQ(page->lblSavePassword->text(), page->ResNoSetSavePassword.Text());
  EXPECT_FALSE(page->IsModified());

  const QString file = TPalvofn::GetLoginAccountsFile();
  EXPECT_TRUE(test::XmllintAccepts(file));
  // Masks out the rights of group and others, all of which must be off: the rewritten file stays
  // private to its owner.
  EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());
  // The flag alone is not enough: the sealed password itself must be gone from the file.
  EXPECT_FALSE(QString::fromUtf8(test::ReadAll(file)).contains(m_sealed));
  TLoginAccountList accounts;
  accounts.Load();
  ASSERT_EQ(accounts.GetCount(), 2);
  const TLoginAccount* mine = accounts.FindByUserID(kMyId);
  ASSERT_NE(mine, nullptr);
  EXPECT_FALSE(mine->SavePassword);
  EXPECT_TRUE(mine->PasswordEn.isEmpty());
  // The other account keeps its saved password.
  EXPECT_EQ(accounts.FindByUserID(6001)->GetPassword(), QStringLiteral("carol-secret"));

  QTest::keyClick(page->btnModifyPassword, Qt::Key_Space);
  // Where no address is set up the button opens nothing; otherwise it opens exactly one.
  EXPECT_EQ(urls.size(), TPalvofn::GetChangePasswordUrl().isEmpty() ? 0 : 1);
}

TEST_F(OptionsPageSecure, WithoutMyEntryOrWithADamagedFileTheButtonWritesNothing) {
  const QString file = TPalvofn::GetLoginAccountsFile();
  // Variant 0 has a sound file without my entry, variant 1 a file that breaks off inside it.
  for (int variant = 0; variant < 2; ++variant) {
    if (variant == 0) {
      WriteAccounts(false);
    } else {
      WriteAccounts(true);
      // Cut in the middle of my entry: reading fails part way.
      QByteArray text = test::ReadAll(file);
      // Keeps three letters of the name, so the file ends in "ali": the first account is whole and
      // the second is not.
      text.truncate(text.indexOf("alice") + 3);
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(text);
    }
    // Read after the preparation and before the page exists, so a write while loading would show
    // up too.
    const QByteArray before = test::ReadAll(file);
    auto* page = Page<TSysOptionsSecureFrame>();
    if (variant == 0) {
      EXPECT_FALSE(page->btnCancelSavePassword->isEnabled());
      EXPECT_EQ(page->lblSavePassword->text(), page->ResNoSetSavePassword.Text());
    }
    // Called directly, because a disabled button ignores clicks; the handler has to hold back on
    // its own.
    page->btnCancelSavePasswordClick();
    EXPECT_EQ(test::ReadAll(file), before) << variant;
    EXPECT_FALSE(page->btnCancelSavePassword->isEnabled());
    delete page;
  }
}

// ---- persistence, language entries and screenshots ----

TEST_F(OptionsPageBasic, SavedSettingsAreReadBackByAFreshSettingsObject) {
  auto* general = Page<TSysOptionsBasicNormalFrame>();
  general->cbAutoHide->setChecked(false);
  general->rbExitAppWhenClose->setChecked(true);
  // The opposite of the present value, so the page counts as modified whatever that is.
  general->cbAutoLogin->setChecked(!AppInfo().AutoLoginEnabled);
  auto* hotkey = Page<TSysOptionsBasicHotkeyFrame>();
  hotkey->rbSendMsgByEnter->setChecked(true);
  hotkey->cbReminderWhenHotkeyError->setChecked(false);
  auto* update = Page<TSysOptionsBasicUpdateFrame>();
  update->rbDisable->setChecked(true);
  auto* chat = Page<TSysOptionsChatNormalFrame>();
  chat->cbAcceptDither->setChecked(false);
  QTemporaryDir folder;
  auto* fileTrans = Page<TSysOptionsFileTransFrame>();
  // The closing slash is kept on purpose: the path must come back exactly as entered.
  fileTrans->edtSavePath->setText(folder.path() + QStringLiteral("/"));

  const bool autoLogin = general->cbAutoLogin->isChecked();
  // Handled through the base class, as the options dialog does it: modified after the input,
  // unmodified after the save.
  const std::vector<TBaseOptionsFrame*> pages{general, hotkey, update, chat, fileTrans};
  for (TBaseOptionsFrame* page : pages) {
    EXPECT_TRUE(page->IsModified()) << page->objectName().toStdString();
    page->SaveOptions();
    EXPECT_FALSE(page->IsModified()) << page->objectName().toStdString();
  }
  // Automatic login and the update choice live in AppInfo, which has a file of its own and is not
  // covered by SavedConfig.
  AppInfo().Save();
  const auto saved = SavedConfig();
  EXPECT_FALSE(saved->IMMainFormInfo().AutoHide);
  EXPECT_EQ(saved->IMMainFormInfo().CloseAction, caeExitApp);
  EXPECT_EQ(saved->SysHotkeyInfo().SendMsgMode, ksmEnter);
  EXPECT_FALSE(saved->SysHotkeyInfo().ReminderWhenHotkeyError);
  EXPECT_FALSE(saved->IMChatFormInfo().AcceptDither);
  EXPECT_EQ(saved->FileTransInfo().DefSavePath, folder.path() + QStringLiteral("/"));
  TAppInfo app;
  app.Load();
  EXPECT_EQ(app.AutoLoginEnabled, autoLogin);
  EXPECT_EQ(app.CheckUpdateType, cutDisable);
  // Written back, so that whatever reads AppInfo afterwards does not meet the values chosen here.
  AppInfo().AutoLoginEnabled = false;
  AppInfo().CheckUpdateType = cutAutoUpdate;
  AppInfo().Save();
}

// The shared text tables made anew from the language in force, and again
// after the scope.
struct TFreshTextTables {
  // Resetting at both ends drops texts made under an earlier language when the scope starts, and
  // those made within it when it ends.
  TFreshTextTables() { ResetStringTables(); }
  ~TFreshTextTables() { ResetStringTables(); }
};

TEST_F(OptionsPageBasic, EveryPageHasItsLanguageEntriesAndIsShotInEnglish) {
  // The order of these three counts. The inner tables are reset while English is still in force,
  // so it takes this outer one, destroyed last, to rebuild the texts in the language that was
  // there before.
  TFreshTextTables restoreTables;
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  TFreshTextTables englishTables;
  // Both modules on, so the media page shows both groups and all its texts are checked.
  TPalvoAppTestAccess::Modules(*m_app).HasAudio = true;
  TPalvoAppTestAccess::Modules(*m_app).HasVideo = true;
  struct Shot {
    QString name;
    std::function<TBaseOptionsFrame*(QWidget*)> create;
  };
  // A lambda cannot be given a type directly, so the page class travels in the type of an empty
  // tag. What comes back captures nothing and fits the function member of Shot.
  auto make = [](auto tag) {
    using T = typename decltype(tag)::type;
    return [](QWidget* owner) -> TBaseOptionsFrame* { return CreateFrame<T>(owner); };
  };
  const std::vector<Shot> shots{
      {QStringLiteral("SysOptionsBasicNormalFrame"), make(std::type_identity<TSysOptionsBasicNormalFrame>{})},
      {QStringLiteral("SysOptionsBasicHotkeyFrame"), make(std::type_identity<TSysOptionsBasicHotkeyFrame>{})},
      {QStringLiteral("SysOptionsBasicSoundFrame"), make(std::type_identity<TSysOptionsBasicSoundFrame>{})},
      {QStringLiteral("SysOptionsBasicUpdateFrame"), make(std::type_identity<TSysOptionsBasicUpdateFrame>{})},
      {QStringLiteral("SysOptionsChatNormalFrame"), make(std::type_identity<TSysOptionsChatNormalFrame>{})},
      {QStringLiteral("SysOptionsFileTransFrame"), make(std::type_identity<TSysOptionsFileTransFrame>{})},
      {QStringLiteral("SysOptionsMediaFrame"), make(std::type_identity<TSysOptionsMediaFrame>{})},
      {QStringLiteral("SysOptionsFriendsMgrFrame"), make(std::type_identity<TSysOptionsFriendsMgrFrame>{})},
      {QStringLiteral("SysOptionsSecureFrame"), make(std::type_identity<TSysOptionsSecureFrame>{})},
  };
  // Gives the contact page a row, so its list is not empty in the picture.
  Config().FriendMgrInfo().ShieldMsgUserCodes().AddStr(QStringLiteral("777777"));
  for (const Shot& shot : shots) {
    // A new host for each page, which it owns and destroys at the end of the round.
    QWidget host;
    host.resize(521, 320);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    TBaseOptionsFrame* page = shot.create(&host);
    page->LoadOptions();
    host.show();
    // The findings are joined and compared with an empty text, so a failure prints the missing
    // keys themselves and not just their number.
    EXPECT_EQ(palvotest::MissingLanguageKeys(page).join(QLatin1Char('\n')).toStdString(), "")
        << shot.name.toStdString();
    // Looks for Chinese text left in the English page, which catches strings that were never
    // translated.
    EXPECT_EQ(palvotest::HanTexts(page).join(QLatin1Char('\n')).toStdString(), "") << shot.name.toStdString();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(&host, shot.name));
  }
  // Left open at the end; TearDown deletes it.
  TFileTransSettingsForm* form = TFileTransSettingsForm::ShowSettings();
  EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("FileTransSettingsForm")));
}

}  // namespace basicpagestest
}  // namespace quarv::appcoretest

// The status, reply, reminder and e-mail detection pages and their editors,
// standalone on a host widget (as the options dialog's page panel holds
// them), on the application core's test folder: a logged-in user with real
// per-user settings, Babbro recording every request, the e-mail test answer
// injected as the module's event.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "LoginTest.h"
#include "quarv/AllDataList.h"
#include "quarv/ConfigClasses.h"
#include "quarv/EditAutoReplyFrm.h"
#include "quarv/EditFastReplyFrm.h"
#include "quarv/EditUserStatusFrm.h"
#include "quarv/EmailMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/LoginAccountList.h"
#include "quarv/MyConfig.h"
#include "quarv/OptionsWindows.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvStr.h"
#include "quarv/SkinObject.h"
#include "quarv/SysOptionsAutoReplyFram.h"
#include "quarv/SysOptionsEmailDetectFram.h"
#include "quarv/SysOptionsOnlineStatusFram.h"
#include "quarv/SysOptionsReminderFram.h"
#include "quarv/User.h"

namespace quarv::appcoretest {
namespace statuspagestest {

using logintest::WhenShown;

constexpr int64_t kMyId = 1000;
// The reminder tests also write this id as the text "42", so changing it here means changing those
// strings as well.
constexpr int64_t kBobId = 42;

// Logs a user in on the core, replaces the service that runs dialogs with one that answers at
// once, and keeps one host widget for the pages of a test. Tests put values into Config() first,
// create a page with Page(), act on its controls and then compare the page's working state with
// the store before and after SaveOptions().
class OptionsPageStatusTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  // GoogleTest runs this before the first SetUp of the suite, so the recorder is in place before
  // any login makes requests.
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    // A dialog run through this service is not shown: the caller gets Ok straight away. Message
    // box texts are kept in the order they came, which lets a test check a refusal without anyone
    // having to close the box. Other dialogs also get Ok but leave no trace in the list.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(QMessageBox::Ok);
    };
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    // Config() dereferences this pointer without a check. A fatal failure here makes GoogleTest
    // skip the test body, so no test goes on with a null settings object.
    ASSERT_NE(CurrentMyConfig(), nullptr);
    m_host = std::make_unique<QWidget>();
    m_host->resize(521, 320);
  }

  void TearDown() override {
    // The host goes first, while the core is still up. Widgets queued with deleteLater would
    // outlive it, so the next line delivers those deferred deletions before the base class takes
    // the core down.
    m_host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  TMyConfig& Config() { return *CurrentMyConfig(); }

  // A page on the host as the navigator creates it: created, then loaded.
  template <class T>
  T* Page() {
    // A page reads the settings in LoadOptions(), so values placed in Config() before this call
    // are what it shows. Values changed later reach it only through another LoadOptions(). The
    // page sits on the host that TearDown destroys, so the pointer must not be used past the test.
    T* page = CreateFrame<T>(m_host.get());
    page->LoadOptions();
    return page;
  }

  // Saved accounts: mine (status busy) and another one.
  static void SaveAccounts() {
    TLoginAccountList list;
    // Both pairs must have the same type for the braced list to be deduced. A plain 7 would make a
    // pair with int beside one with int64_t and not compile.
    for (const auto& [name, id] :
         {std::pair{QStringLiteral("me"), kMyId}, std::pair{QStringLiteral("eve"), int64_t{7}}}) {
      // Both accounts start as busy, so a later save that touched the wrong one shows up in the
      // other's status.
      auto* account = new TLoginAccount;
      account->LoginName = name;
      account->UserID = id;
      account->Status = usBuzy;
      list.Add(account);
    }
    list.Save();
  }
  // Loads the account file anew on each call, so it sees what was written and not what a page
  // holds. A missing account gives usOffline, a value none of the tests expects, so its absence
  // fails the comparison.
  static TUserStatusEnum SavedStatus(int64_t id) {
    TLoginAccountList list;
    list.Load();
    const TLoginAccount* account = list.FindByUserID(id);
    return account != nullptr ? account->Status : usOffline;
  }

  static QStringList Rows(const QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
  }
  // Sends just the press, straight to the widget and synchronously, so neither focus nor a visible
  // window is needed. The event may live on the stack because sendEvent does not take ownership.
  static void Key(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
  }

  std::unique_ptr<QWidget> m_host;
  // Grows through a test and is not cleared in between, so a second refusal is found at index 1.
  // GoogleTest builds a new fixture object for each test, which gives each an empty list.
  QStringList boxes;
};

// ---- online status ----

TEST_F(OptionsPageStatusTest, StatusListKeepsSystemEntriesAndWritesTheLoginStatusBack) {
  // The file has to exist before the page loads. The expected busy status comes from it, although
  // the login in SetUp was made as online.
  SaveAccounts();
  Config().UserStatusInfo().UserStatusList().AddCustom(usAway, QStringLiteral("At lunch"));
  auto* page = Page<TSysOptionsOnlineStatusFrame>();
  EXPECT_EQ(page->LoginStatus(), usBuzy);
  EXPECT_EQ(page->SelectedLoginStatus(), usBuzy);
  EXPECT_EQ(page->cbxOnlineStaus->count(), 5);
  // Five system entries plus "At lunch". The working list follows these counts through the rest of
  // the test.
  ASSERT_EQ(page->lvStatus->count(), 6);
  EXPECT_FALSE(page->IsModified());

  // Only the user's own entry can be edited or deleted.
  for (int row = 0; row < page->lvStatus->count(); ++row) {
    page->lvStatus->setCurrentRow(row);
    const bool custom = page->SelectedEntry()->StatusType == ostCustom;
    EXPECT_EQ(page->btnEdit->isEnabled(), custom) << row;
    EXPECT_EQ(page->btnDelete->isEnabled(), custom) << row;
    // The handler is called directly because click() does nothing on a disabled button. This way
    // the handler itself has to refuse a system entry: such a row leaves the count at 6, while the
    // custom row brings it to 5. The loop then stops, as the later rows no longer match the
    // expected counts.
    page->btnDeleteClick();
    EXPECT_EQ(page->lvStatus->count(), custom ? 5 : 6) << row;
    if (custom) break;
  }
  EXPECT_TRUE(page->IsModified());

  // Add through the editor: an empty text is refused first; line breaks go.
  page->btnAdd->setFocus();
  // Armed before the click further down, because that click returns only after the editor has
  // closed. What the callback does therefore happens in the middle of the click.
  WhenShown<TEditUserStatusForm>([this, page](TEditUserStatusForm* form) {
    EXPECT_EQ(form->windowTitle(), page->ResAddUserStatus.Text());
    // Blanks count as empty. The refusal must leave the form open, since the same form is filled
    // again and accepted a few lines later.
    form->memDesc->setPlainText(QStringLiteral("   "));
    form->btnOk->click();
    EXPECT_EQ(boxes.value(0), form->ResStatusDescCannotBeEmpty.Text());
    EXPECT_TRUE(form->isVisible());
    form->SelectStatus(usQuiet);
    // The line break is dropped without a space in its place and the ends are trimmed, so " In
    // a\r\nmeeting " becomes "In ameeting" with the two words joined.
    form->memDesc->setPlainText(QStringLiteral(" In a\r\nmeeting "));
    form->btnOk->click();
  });
  page->btnAdd->click();
  // The page selects the entry it has just added. The pointer is used again after the cancelled
  // edit, to show that the entry itself kept its text.
  const TUserStatus* added = page->SelectedEntry();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Desc(), QStringLiteral("In ameeting"));
  EXPECT_EQ(added->Status, usQuiet);
  EXPECT_TRUE(page->btnEdit->isEnabled());

  // Edit, answered with Escape: nothing changes.
  WhenShown<TEditUserStatusForm>([](TEditUserStatusForm* form) {
    EXPECT_EQ(form->memDesc->toPlainText(), QStringLiteral("In ameeting"));
    form->memDesc->setPlainText(QStringLiteral("changed"));
    Key(form, Qt::Key_Escape);
  });
  page->btnEditClick();
  EXPECT_EQ(added->Desc(), QStringLiteral("In ameeting"));

  // Nothing reached the store before Apply; then the list and the file.
  EXPECT_EQ(Config().UserStatusInfo().UserStatusList().GetCount(), 6);
  // Finds the row by the status kept as item data, so the test does not depend on the order or the
  // wording of the box.
  page->cbxOnlineStaus->setCurrentIndex(page->cbxOnlineStaus->findData(static_cast<int>(usHidden)));
  page->SaveOptions();
  EXPECT_FALSE(page->IsModified());
  const TUserStatusList& stored = Config().UserStatusInfo().UserStatusList();
  ASSERT_EQ(stored.GetCount(), 6);
  EXPECT_EQ(stored.SaveToXmlText(false), page->WorkingList().SaveToXmlText(false));
  // Saving changes the status of the logged-in user's account alone; the other account keeps the
  // busy it was saved with.
  EXPECT_EQ(SavedStatus(kMyId), usHidden);
  EXPECT_EQ(SavedStatus(7), usBuzy);
}

// With no account file there is no stored status to show, and the page begins with online. Picking
// away counts as a change, yet saving must not create the file just to hold it.
TEST_F(OptionsPageStatusTest, StatusPageWithoutSavedAccountStartsOnlineAndWritesNoFile) {
  auto* page = Page<TSysOptionsOnlineStatusFrame>();
  EXPECT_EQ(page->LoginStatus(), usOnline);
  EXPECT_EQ(page->SelectedLoginStatus(), usOnline);
  page->cbxOnlineStaus->setCurrentIndex(page->cbxOnlineStaus->findData(static_cast<int>(usAway)));
  EXPECT_TRUE(page->IsModified());
  page->SaveOptions();
  EXPECT_FALSE(QFileInfo::exists(TPalvofn::GetLoginAccountsFile()));
}

// ---- automatic and quick replies ----

TEST_F(OptionsPageStatusTest, AutoReplyDefaultStaysInsideTheList) {
  auto* page = Page<TSysOptionsAutoReplyFrame>();
  // An empty list has no default, which is written as -1; the same value comes back when the last
  // reply is deleted.
  EXPECT_EQ(page->DefaultIndex(), -1);
  enum Op { Add, Delete, Default };
  // One operation and the state expected right after it. The index is read for Delete and Default;
  // an Add step takes its text from the letters below and leaves the field at 0.
  struct Step {
    Op op;
    int index;
    int count;
    int defaultIndex;
    QString defaultText;
  };
  // The steps share one page, so each starts from the result of the one before. From [a, b, c]
  // with default 1, deleting row 0 leaves [b, c] and index 1 now means c. Deleting row 1 leaves
  // [b], where index 1 is past the end and becomes 0. Reordering the rows changes what is expected
  // of the later ones.
  const Step steps[] = {
      {Add, 0, 1, 0, QStringLiteral("a")},  // the first reply becomes the default
      {Add, 0, 2, 0, QStringLiteral("a")},  // b
      {Add, 0, 3, 0, QStringLiteral("a")},  // c
      {Default, 1, 3, 1, QStringLiteral("b")},
      {Delete, 0, 2, 1, QStringLiteral("c")},  // not shifted: the next reply is the default now
      {Delete, 1, 1, 0, QStringLiteral("b")},  // the default went: clamped to the last
      {Delete, 0, 0, -1, QString()},           // none left
  };
  const QString texts = QStringLiteral("abc");
  int added = 0;
  for (const Step& step : steps) {
    // The counter moves only on an Add, so the three Add steps yield a, b and c whatever other
    // steps lie between them.
    if (step.op == Add) page->AddAutoReply(texts.mid(added++, 1));
    if (step.op == Delete) page->DeleteAutoReply(step.index);
    if (step.op == Default) page->SetDefaultAutoReply(step.index);
    EXPECT_EQ(page->AutoReplies().GetCount(), step.count);
    EXPECT_EQ(page->DefaultIndex(), step.defaultIndex);
    // At -1 there is no item to read, so the last step compares just the count and the index.
    if (step.defaultIndex >= 0) {
      EXPECT_EQ(page->AutoReplies().GetItem(step.defaultIndex)->Str(), step.defaultText);
    }
  }
}

TEST_F(OptionsPageStatusTest, AutoReplyButtonsEditorsAndSave) {
  // A reference to the live settings, not a copy: the same name shows that the store is untouched
  // while the page is edited and that it has changed after SaveOptions().
  TUserReplyInfo& stored = Config().UserReplyInfo();
  stored.AutoReplyChecked = false;
  stored.AutoReplyList().AddStr(QStringLiteral("Away"));
  stored.AutoReplyList().AddStr(QStringLiteral("Busy"));
  stored.AutoReplyIndex = 1;
  auto* page = Page<TSysOptionsAutoReplyFrame>();
  EXPECT_FALSE(page->IsModified());
  // The marker belongs to the row's display text. Checks on the reply itself go through
  // AutoReplies(), which holds the bare text.
  EXPECT_EQ(Rows(page->lvAutoReply), (QStringList{QStringLiteral("Away"), QStringLiteral("Busy [默认]")}));
  EXPECT_TRUE(page->lvAutoReply->item(1)->font().bold());
  // The box off: the automatic replies are out of reach.
  EXPECT_FALSE(page->lvAutoReply->isEnabled());
  EXPECT_FALSE(page->btnAddAutoReply->isEnabled());
  EXPECT_TRUE(page->btnAddFastReply->isEnabled());
  // The quick replies do not depend on the box, but their list is still empty, so there is nothing
  // to edit.
  EXPECT_FALSE(page->btnEditFastReply->isEnabled());

  // Without this click the list and its buttons stay disabled, and the button clicks below would
  // do nothing.
  page->cbAutoReplyChecked->click();
  EXPECT_TRUE(page->btnAddAutoReply->isEnabled());
  page->lvAutoReply->setCurrentRow(1);
  EXPECT_TRUE(page->btnEditAutoReply->isEnabled());
  EXPECT_FALSE(page->btnDefaultAutoReply->isEnabled());  // already the default
  // Row 1 is the default and offers no "make default"; row 0 does. The key press that follows then
  // moves the default from 1 to 0.
  page->lvAutoReply->setCurrentRow(0);
  EXPECT_TRUE(page->btnDefaultAutoReply->isEnabled());
  // Enter on an automatic reply makes it the default.
  Key(page->lvAutoReply, Qt::Key_Return);
  EXPECT_EQ(page->DefaultIndex(), 0);

  // The editors trim, refuse an empty text and keep the limit.
  WhenShown<TEditAutoReplyForm>([this](TEditAutoReplyForm* form) {
    EXPECT_EQ(form->memContent->MaxLength(), TEditAutoReplyForm::kMaxContentLength);
    // The memo is still empty at this first click, so the editor refuses and stays open for the
    // second one.
    form->btnOk->click();
    EXPECT_EQ(boxes.value(0), form->ResAutoReplyCannotBeEmpty.Text());
    form->memContent->setPlainText(QStringLiteral("  Back at two  "));
    form->btnOk->click();
  });
  page->btnAddAutoReply->click();
  // The new reply goes to the end, behind "Away" and "Busy", and so gets index 2. The default at 0
  // is not affected.
  EXPECT_EQ(page->AutoReplies().GetItem(2)->Str(), QStringLiteral("Back at two"));
  WhenShown<TEditFastReplyForm>([this](TEditFastReplyForm* form) {
    EXPECT_EQ(form->memContent->MaxLength(), TEditFastReplyForm::kMaxContentLength);
    form->btnOk->click();
    // Index 1, because the automatic reply editor has already left its refusal at index 0.
    EXPECT_EQ(boxes.value(1), form->ResFastReplyCannotBeEmpty.Text());
    form->memContent->setPlainText(QStringLiteral("On my way"));
    form->btnOk->click();
  });
  page->btnAddFastReply->click();
  EXPECT_EQ(Rows(page->lvFastReply), QStringList{QStringLiteral("On my way")});
  // No row was clicked after the add, so an enabled button means that the page selected the new
  // reply by itself.
  EXPECT_TRUE(page->btnDeleteFastReply->isEnabled());
  WhenShown<TEditFastReplyForm>([](TEditFastReplyForm* form) { form->btnCancel->click(); });
  page->btnEditFastReply->click();
  EXPECT_EQ(Rows(page->lvFastReply), QStringList{QStringLiteral("On my way")});

  // The page works on its own list: it holds three replies by now while the store still has two.
  // SaveOptions() is what brings the third one over.
  EXPECT_EQ(stored.AutoReplyList().GetCount(), 2);
  EXPECT_TRUE(page->IsModified());
  page->SaveOptions();
  EXPECT_FALSE(page->IsModified());
  EXPECT_TRUE(stored.AutoReplyChecked);
  EXPECT_EQ(stored.AutoReplyIndex, 0);
  EXPECT_EQ(stored.AutoReplyList().GetCount(), 3);
  EXPECT_EQ(stored.FastReplyList().GetItem(0)->Str(), QStringLiteral("On my way"));
}

// ---- reminders ----

TEST_F(OptionsPageStatusTest, ReminderListAddsOnceAndShowsUnknownIdsAsNumbers) {
  // Bob is made known to the core before the page loads, which gives his row a display name.
  // Nobody registers 999, so that row falls back to the id as text.
  TUser* bob = m_app->AllUsers().GetOrCreateUser(kBobId);
  bob->BaseInfo().Nickname = QStringLiteral("Bob");
  TUserReminderInfo& stored = Config().UserReminderInfo();
  stored.OnlineReminderType = ortReminderCustom;
  stored.ReminderUserCodes().AddStr(QStringLiteral("42"));
  stored.ReminderUserCodes().AddStr(QStringLiteral("999"));
  auto* page = Page<TSysOptionsReminderFrame>();
  EXPECT_TRUE(page->rbOnlineReminderCustom->isChecked());
  EXPECT_EQ(Rows(page->lvReminderFriends), (QStringList{bob->GetDisplayName(), QStringLiteral("999")}));
  EXPECT_FALSE(page->IsModified());

  // 42 is in the list already and the second 7 repeats the first, so of three ids one is added: 2
  // + 1 = 3, with "7" at index 2.
  page->AddReminderUsers({kBobId, 7, 7});
  EXPECT_EQ(page->WorkingList().GetCount(), 3);
  EXPECT_EQ(page->WorkingList().GetItem(2)->Str(), QStringLiteral("7"));
  EXPECT_TRUE(page->IsModified());

  // Only the custom choice reaches the list; "all" keeps it as it is.
  EXPECT_FALSE(page->btnDelete->isEnabled());
  // Row 1 is "999". Deleting it turns [42, 999, 7] into [42, 7], the two codes expected in the
  // store after the save.
  page->lvReminderFriends->setCurrentRow(1);
  EXPECT_TRUE(page->btnDelete->isEnabled());
  page->btnDelete->click();
  // Switching to "all" disables the list and its buttons, but the deletion made before still has
  // to be saved along with the new type.
  page->rbOnlineReminderAll->click();
  EXPECT_FALSE(page->lvReminderFriends->isEnabled());
  EXPECT_FALSE(page->btnAdd->isEnabled());
  EXPECT_FALSE(page->btnDelete->isEnabled());
  page->SaveOptions();
  EXPECT_EQ(stored.OnlineReminderType, ortReminderAll);
  ASSERT_EQ(stored.ReminderUserCodes().GetCount(), 2);
  EXPECT_EQ(stored.ReminderUserCodes().GetItem(1)->Str(), QStringLiteral("7"));
  EXPECT_FALSE(page->IsModified());
}

// ---- e-mail detection ----

class OptionsPageEmailTest : public OptionsPageStatusTest {
 protected:
  void SetUp() override {
    OptionsPageStatusTest::SetUp();
    // Comes after the base SetUp, since the user exists only once the login is done, and before
    // any page is created.
    Me()->PermissionInfo().CanEmailDetect = true;
  }
  TUser* Me() { return m_app->Me(); }

  // Fills the page with valid values, detection on.
  static void FillValid(TSysOptionsEmailDetectFrame* page) {
    page->cbDetectEmail->setChecked(true);
    page->rbIMAP->click();
    page->edtEmail->setText(QStringLiteral("bob@example.org"));
    page->edtPassword->setText(QStringLiteral("pw"));
    page->edtIMAPServer->setText(QStringLiteral("imap.example.org"));
    page->edtIMAPPort->setText(QStringLiteral("143"));
    page->cbxInterval->setCurrentText(QStringLiteral("5"));
    page->edtWebEmailURL->setText(QStringLiteral("http://mail.example.org"));
  }
};

TEST_F(OptionsPageEmailTest, ValidatesOnlyWhileDetectionIsOn) {
  auto* page = Page<TSysOptionsEmailDetectFrame>();
  using Edit = std::function<void(TSysOptionsEmailDetectFrame*)>;
  // Each row spoils one field of a page that is otherwise valid, then names the widget that should
  // get the focus and the message to show. The page is passed in as an argument, and the name
  // appears in the output when a check fails.
  struct Row {
    const char* name;
    Edit edit;
    std::function<QWidget*(TSysOptionsEmailDetectFrame*)> focus;
    std::function<QString(TSysOptionsEmailDetectFrame*)> message;
  };
  // The POP3 row edits no text: choosing that kind makes its empty server field the one that
  // counts, although the IMAP server is filled in. Blank text counts as missing for the account
  // and the web address, and 0 is refused for the port and the interval just like letters.
  const Row rows[] = {
      {"account", [](auto* p) { p->edtEmail->setText(QStringLiteral("  ")); },
       [](auto* p) { return p->edtEmail; }, [](auto* p) { return p->ResNeedEmail.Text(); }},
      {"server", [](auto* p) { p->edtIMAPServer->clear(); }, [](auto* p) { return p->edtIMAPServer; },
       [](auto* p) { return p->ResNeedServerAddress.Text(); }},
      {"pop3 server", [](auto* p) { p->rbPOP3->click(); }, [](auto* p) { return p->edtPOP3Server; },
       [](auto* p) { return p->ResNeedServerAddress.Text(); }},
      {"port", [](auto* p) { p->edtIMAPPort->setText(QStringLiteral("abc")); },
       [](auto* p) { return p->edtIMAPPort; }, [](auto* p) { return p->ResNeedServerPort.Text(); }},
      {"port zero", [](auto* p) { p->edtIMAPPort->setText(QStringLiteral("0")); },
       [](auto* p) { return p->edtIMAPPort; }, [](auto* p) { return p->ResNeedServerPort.Text(); }},
      {"interval", [](auto* p) { p->cbxInterval->setCurrentText(QStringLiteral("x")); },
       [](auto* p) { return p->cbxInterval; }, [](auto* p) { return p->ResNeedInterval.Text(); }},
      {"interval zero", [](auto* p) { p->cbxInterval->setCurrentText(QStringLiteral("0")); },
       [](auto* p) { return p->cbxInterval; }, [](auto* p) { return p->ResNeedInterval.Text(); }},
      {"web address", [](auto* p) { p->edtWebEmailURL->setText(QStringLiteral(" ")); },
       [](auto* p) { return p->edtWebEmailURL; }, [](auto* p) { return p->ResNeedWebEmailUrl.Text(); }},
  };
  for (const Row& row : rows) {
    // Puts right what the previous row spoiled and turns detection on again, which the previous
    // round left off.
    FillValid(page);
    row.edit(page);
    QWidget* focus = nullptr;
    QString message;
    EXPECT_FALSE(page->CheckOptions(focus, message)) << row.name;
    EXPECT_EQ(focus, row.focus(page)) << row.name;
    EXPECT_EQ(message, row.message(page)) << row.name;
    // Off: nothing is checked and the group is out of reach.
    page->cbDetectEmail->click();
    EXPECT_TRUE(page->CheckOptions(focus, message)) << row.name;
    EXPECT_FALSE(page->edtEmail->isEnabled()) << row.name;
    EXPECT_FALSE(page->btnTestConnect->isEnabled()) << row.name;
    EXPECT_TRUE(page->cbDetectEmail->isEnabled()) << row.name;
  }
  // The counterpart to the table: the unspoiled values pass, so each failure above came from its
  // row's own edit.
  FillValid(page);
  QWidget* focus = nullptr;
  QString message;
  EXPECT_TRUE(page->CheckOptions(focus, message));

  // Off, a bad port and interval are saved as the stored values they were.
  TEmailDetectInfo& stored = Config().EmailDetectInfo();
  // Written to the store after the page has loaded, and the page is not loaded again. The save
  // must therefore keep what the store holds at that moment: "abc" leaves 1143 and "soon" leaves
  // 600. The account is still saved, as turning detection off does not discard the fields.
  stored.IMAPPort = 1143;
  stored.IntervalSeconds = 600;
  page->cbDetectEmail->setChecked(false);
  page->edtIMAPPort->setText(QStringLiteral("abc"));
  page->cbxInterval->setCurrentText(QStringLiteral("soon"));
  page->SaveOptions();
  EXPECT_FALSE(stored.Enabled);
  EXPECT_EQ(stored.IMAPPort, 1143);
  EXPECT_EQ(stored.IntervalSeconds, 600);
  EXPECT_EQ(stored.Email, QStringLiteral("bob@example.org"));
}

TEST_F(OptionsPageEmailTest, StandardPortsFollowSSLAndTheAccountSuggestsTheWebAddress) {
  using F = TSysOptionsEmailDetectFrame;
  struct Row {
    int kind;
    const char* port;
    bool ssl;
    const char* expected;
  };
  // A port changes only when it is exactly the standard one of the same kind for the opposite SSL
  // state: 143 and 993 for IMAP, 110 and 995 for POP3. So 110 under IMAP stays, 1143 stays as a
  // custom port, and " 143" stays because the text is not trimmed before it is compared.
  const Row rows[] = {
      {F::kIMAP, "143", true, "993"},  {F::kIMAP, "993", false, "143"},  {F::kPOP3, "110", true, "995"},
      {F::kPOP3, "995", false, "110"}, {F::kIMAP, "1143", true, "1143"}, {F::kIMAP, "110", true, "110"},
      {F::kPOP3, "143", true, "143"},  {F::kIMAP, " 143", true, " 143"}, {F::kIMAP, "143", false, "143"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(F::PortForSSL(row.kind, QLatin1String(row.port), row.ssl), QLatin1String(row.expected))
        << row.kind << " " << row.port << " " << row.ssl;
  }

  auto* page = Page<TSysOptionsEmailDetectFrame>();
  // Detection starts off, which disables the group; a click on the SSL box would have no effect
  // until this one.
  page->cbDetectEmail->click();
  page->edtIMAPPort->setText(QStringLiteral("143"));
  page->cbUseSSL->click();
  EXPECT_EQ(page->edtIMAPPort->text(), QStringLiteral("993"));
  // Choosing a kind applies the rule to that kind's port; only it shows.
  page->rbPOP3->click();
  EXPECT_EQ(page->edtPOP3Port->text(), QStringLiteral("995"));
  // Asked relative to the page, because the host is never shown here and isVisible() would be
  // false for both fields.
  EXPECT_FALSE(page->edtIMAPPort->isVisibleTo(page));
  EXPECT_TRUE(page->edtPOP3Server->isVisibleTo(page));
  EXPECT_EQ(page->lblPortHint->text(), page->ResPOP3PortHint.Text());

  // Toggling only SSL with a custom port is a change.
  Config().EmailDetectInfo().Enabled = true;
  Config().EmailDetectInfo().IMAPPort = 1143;
  page->LoadOptions();
  EXPECT_FALSE(page->IsModified());
  page->cbUseSSL->click();
  EXPECT_EQ(page->edtIMAPPort->text(), QStringLiteral("1143"));
  EXPECT_TRUE(page->IsModified());

  // Typing the account: only an at sign followed by a domain replaces the address.
  struct Typed {
    const char* account;
    const char* web;
  };
  const Typed typed[] = {
      {"bob@example.org", "http://mail.example.org"},
      {"alice", "http://keep.example"},
      {"alice@", "http://keep.example"},
      {"a@b@c", "http://mail.b@c"},
  };
  for (const Typed& t : typed) {
    // Each round starts from the same known address, so a kept value cannot be a leftover of the
    // round before.
    page->edtWebEmailURL->setText(QStringLiteral("http://keep.example"));
    page->edtEmail->clear();
    // Real key presses are needed: setText() and clear() do not emit textEdited, so they do not
    // count as typing in Qt.
    QTest::keyClicks(page->edtEmail, QLatin1String(t.account));
    EXPECT_EQ(page->edtWebEmailURL->text(), QLatin1String(t.web)) << t.account;
  }
}

TEST_F(OptionsPageEmailTest, TestRequestCarriesThePageValuesAndNeverLogsThePassword) {
  // The process id makes the text particular to this run, so a match in a file or log below can
  // hardly come from anything else.
  const QString password = QStringLiteral("Zq7-secret-%1").arg(QCoreApplication::applicationPid());
  QStringList apiLog;
  QObject logOwner;
  // The callback fills a local list by reference, so it is taken off again further down, before
  // the list is examined.
  MsgMonitor().SetOnLog(&logOwner, [&](int, const QString& text, const void*, qsizetype) { apiLog << text; });
  auto* page = Page<TSysOptionsEmailDetectFrame>();
  FillValid(page);
  page->rbPOP3->click();
  page->edtPOP3Server->setText(QStringLiteral(" pop.example.org "));
  // 995 is already the POP3 port for SSL, so ticking the box on the next line leaves it as it is.
  page->edtPOP3Port->setText(QStringLiteral("995"));
  page->cbUseSSL->setChecked(true);
  page->edtPassword->setText(password);

  const int id = hubrix::catalogue::IdOf("EmailTestConnect");
  const auto made = RequestsDuring(Recorder(), [&] { page->btnTestConnect->click(); });
  // Fatal, because the checks below index the first request. Exactly one is expected: the click
  // must not send the test twice.
  ASSERT_EQ(made.size(), 1U);
  EXPECT_EQ(made[0].id, id);
  // The arguments go out as kind, server, port, account, password and the SSL flag as a number.
  EXPECT_EQ(made[0].Int(0), TSysOptionsEmailDetectFrame::kPOP3);
  EXPECT_EQ(made[0].Str(1), " pop.example.org ");  // untrimmed, as typed
  EXPECT_EQ(made[0].Int(2), 995);
  EXPECT_EQ(made[0].Str(3), "bob@example.org");
  EXPECT_EQ(made[0].Str(4), password.toStdString());
  EXPECT_EQ(made[0].Int(5), 1);
  EXPECT_TRUE(page->Testing());
  EXPECT_FALSE(page->btnTestConnect->isEnabled());
  // isHidden() reports the widget's own state, which works although the host has not been shown.
  EXPECT_FALSE(page->imgTesting->isHidden());

  InjectAndWait<TEmailTestConnectResultMsg>(hubrix::msg::kOnEmailTestConnectResult,
                                            ParamXml().AddInt(3).ToString());
  // The page handles the answer through the event loop, so the test waits for the page's own state
  // to change and not just for the message to arrive.
  ASSERT_TRUE(ProcessUntil([&] { return !page->Testing(); }));
  EXPECT_EQ(boxes, QStringList{page->ResTestConnectFailure.Text()});
  EXPECT_TRUE(page->btnTestConnect->isEnabled());
  EXPECT_TRUE(page->imgTesting->isHidden());

  // An answer while no test runs is not this page's.
  InjectAndWait<TEmailTestConnectResultMsg>(hubrix::msg::kOnEmailTestConnectResult,
                                            ParamXml().AddInt(0).ToString());
  // Gives a queued handler its chance to run first; without it the unchanged count would prove
  // nothing.
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.size(), 1);

  // The password is stored sealed and opens again.
  page->SaveOptions();
  // Three sides of the same rule: something is stored, it does not contain the plain text, and
  // GetPassword() still returns the original.
  const TEmailDetectInfo& stored = Config().EmailDetectInfo();
  EXPECT_FALSE(stored.PasswordEn.isEmpty());
  EXPECT_FALSE(stored.PasswordEn.contains(password));
  EXPECT_EQ(stored.GetPassword(), password);
  // SaveOptions() changes the settings in memory. The file has to be written here before its bytes
  // can be searched.
  Config().Save();
  QFile configFile(TMyConfig::FileName());
  ASSERT_TRUE(configFile.open(QIODevice::ReadOnly));
  EXPECT_FALSE(configFile.readAll().contains(password.toUtf8()));

  // No log line of the bus or the core holds it.
  MsgMonitor().SetOnLog(nullptr, {});
  // Shows first that the request was logged at all. An empty log would also lack the password and
  // pass the next check for the wrong reason.
  EXPECT_TRUE(apiLog.join(QLatin1Char('\n')).contains(QStringLiteral("EmailTestConnect")));
  EXPECT_FALSE(apiLog.join(QLatin1Char('\n')).contains(password));
  // Both folders are searched with their subfolders and by raw UTF-8 bytes, so new log files are
  // covered without being named here. A file that cannot be opened fails the test instead of being
  // passed over.
  for (const QString& folder : {QString::fromStdString(guicore::DataFolder().string()), m_home.path()}) {
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      if (file.endsWith(QStringLiteral(".rec"))) continue;  // the module stand-in's own record
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
      EXPECT_FALSE(f.readAll().contains(password.toUtf8())) << file.toStdString();
    }
  }
}

TEST_F(OptionsPageEmailTest, LateTestAnswerAfterClosingIsIgnored) {
  // QPointer turns null when the page is deleted, which the checks below use to see that it is
  // really gone.
  QPointer<TSysOptionsEmailDetectFrame> page = Page<TSysOptionsEmailDetectFrame>();
  FillValid(page);
  page->btnTestConnect->click();
  ASSERT_TRUE(page->Testing());
  // The answer reaches the bus, the page goes before its queued handling.
  QObject owner;
  bool seen = false;
  // This listener runs when the bus delivers the answer, ahead of the page's own handling, which
  // is still queued. Deleting the page right there produces the awkward order: a queued call whose
  // receiver no longer exists.
  m_app->Bus().AddListener<TEmailTestConnectResultMsg>(&owner, [&](TEmailTestConnectResultMsg&) {
    seen = true;
    delete page.data();
  });
  guicore::Inject(hubrix::msg::kOnEmailTestConnectResult, ParamXml().AddInt(0).ToString());
  ASSERT_TRUE(ProcessUntil([&] { return seen; }));
  // A few rounds of events let that queued call come due. It has to be dropped, with no message
  // box and no access to the deleted page.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(page.isNull());
  EXPECT_TRUE(boxes.isEmpty());
  // And after the page is gone altogether.
  guicore::Inject(hubrix::msg::kOnEmailTestConnectResult, ParamXml().AddInt(0).ToString());
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(boxes.isEmpty());
}

// ---- persistence ----

TEST_F(OptionsPageEmailTest, AppliedPagesAreReadBackByAFreshSettingsObject) {
  // The status page writes to an existing account, so the file has to be there for its change to
  // be kept.
  SaveAccounts();
  auto* status = Page<TSysOptionsOnlineStatusFrame>();
  status->cbxOnlineStaus->setCurrentIndex(status->cbxOnlineStaus->findData(static_cast<int>(usAway)));
  auto* reply = Page<TSysOptionsAutoReplyFrame>();
  reply->cbAutoReplyChecked->setChecked(true);
  reply->AddAutoReply(QStringLiteral("Out until five"));
  auto* reminder = Page<TSysOptionsReminderFrame>();
  reminder->rbOnlineReminderCustom->setChecked(true);
  reminder->AddReminderUsers({kBobId});
  auto* email = Page<TSysOptionsEmailDetectFrame>();
  FillValid(email);
  // Turning SSL on moves the port from 143 to 993, the value expected after reading back.
  email->cbUseSSL->click();
  // The interval is entered in minutes and stored in seconds: " 15 " is trimmed to 15, and 15 * 60
  // = 900.
  email->cbxInterval->setCurrentText(QStringLiteral(" 15 "));
  // The list type is spelled out because the four pointers have different types, from which a
  // braced list cannot be deduced.
  for (TBaseOptionsFrame* page : std::initializer_list<TBaseOptionsFrame*>{status, reply, reminder, email}) {
    EXPECT_TRUE(page->IsModified()) << page->metaObject()->className();
    page->SaveOptions();
  }
  // What the main window's listener does after Apply.
  Config().Save();

  // A separate object filled from the file alone, so a value that was changed only in memory would
  // be missing here.
  TMyConfig fresh;
  fresh.Load();
  EXPECT_EQ(fresh.UserReplyInfo().AutoReplyList().GetItem(0)->Str(), QStringLiteral("Out until five"));
  EXPECT_TRUE(fresh.UserReplyInfo().AutoReplyChecked);
  // The single reply became the default when it was added to an empty list; no step of the test
  // sets it.
  EXPECT_EQ(fresh.UserReplyInfo().AutoReplyIndex, 0);
  EXPECT_EQ(fresh.UserReminderInfo().OnlineReminderType, ortReminderCustom);
  EXPECT_EQ(fresh.UserReminderInfo().ReminderUserCodes().GetItem(0)->Str(), QStringLiteral("42"));
  const TEmailDetectInfo& info = fresh.EmailDetectInfo();
  EXPECT_TRUE(info.Enabled);
  EXPECT_TRUE(info.UseSSL);
  EXPECT_EQ(info.IMAPPort, 993);
  EXPECT_EQ(info.IntervalSeconds, 900);
  EXPECT_EQ(info.IMAPServer, QStringLiteral("imap.example.org"));
  EXPECT_EQ(info.GetPassword(), QStringLiteral("pw"));
  // The login status is kept in the account file and not in the settings object, so it is read
  // back from there.
  EXPECT_EQ(SavedStatus(kMyId), usAway);
  // A page made again from what is stored shows no change.
  for (TBaseOptionsFrame* page : std::initializer_list<TBaseOptionsFrame*>{
           Page<TSysOptionsOnlineStatusFrame>(), Page<TSysOptionsAutoReplyFrame>(),
           Page<TSysOptionsReminderFrame>(), Page<TSysOptionsEmailDetectFrame>()})
    EXPECT_FALSE(page->IsModified()) << page->metaObject()->className();
}

// ---- openers, translation, keyboard, screenshots ----

TEST_F(OptionsPageStatusTest, StatusEditorIsTheOpenersEntryAndAnswersTheKeyboard) {
  // A service set of its own, filled by the registration, so the editor is reached through the
  // opener as other windows would reach it.
  TGuiServicesScope services;
  RegisterOptionsWindows(*services);
  TFormOpeners& openers = FormOpenersIn(*services);
  ASSERT_TRUE(openers.EditUserStatus);
  int status = usBuzy;
  QString text = QStringLiteral("old");
  // Enter on the kind box is OK; the memo's text comes back trimmed.
  WhenShown<TEditUserStatusForm>([](TEditUserStatusForm* form) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Caption"));
    EXPECT_EQ(form->SelectedStatus(), usBuzy);
    form->cbxStatus->setFocus();
    // Relies on the order of the box: quiet is the entry right after busy. Status and text are
    // passed in as starting values and written back only when the editor is accepted.
    QTest::keyClick(form->cbxStatus, Qt::Key_Down);
    form->memDesc->setPlainText(QStringLiteral(" new "));
    QTest::keyClick(form->cbxStatus, Qt::Key_Return);
  });
  EXPECT_TRUE(openers.EditUserStatus(m_host.get(), QStringLiteral("Caption"), status, text));
  EXPECT_EQ(status, usQuiet);
  EXPECT_EQ(text, QStringLiteral("new"));
  // Escape cancels and leaves both alone.
  WhenShown<TEditUserStatusForm>([](TEditUserStatusForm* form) { QTest::keyClick(form, Qt::Key_Escape); });
  EXPECT_FALSE(openers.EditUserStatus(m_host.get(), QStringLiteral("Caption"), status, text));
  EXPECT_EQ(text, QStringLiteral("new"));
  // The memo takes no more than the limit.
  WhenShown<TEditUserStatusForm>([](TEditUserStatusForm* form) {
    form->memDesc->setFocus();
    // Five characters beyond the limit are typed, and the text must stop at the limit. Typing goes
    // through the same path as a user's input.
    QTest::keyClicks(form->memDesc, QString(TEditUserStatusForm::kMaxDescLength + 5, QLatin1Char('x')));
    EXPECT_EQ(form->memDesc->toPlainText().size(), TEditUserStatusForm::kMaxDescLength);
    form->btnCancel->click();
  });
  EXPECT_FALSE(openers.EditUserStatus(m_host.get(), QStringLiteral("Caption"), status, text));
}

TEST_F(OptionsPageStatusTest, PagesAndEditorsHaveTheirLanguageEntriesKeysAndScreenshots) {
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  // The sample data is put in before any page is created and uses Latin letters only, so Chinese
  // text found on a page comes from its own captions and not from the data.
  Config().UserStatusInfo().UserStatusList().AddCustom(usAway, QStringLiteral("At lunch"));
  Config().UserReplyInfo().AutoReplyChecked = true;
  Config().UserReplyInfo().AutoReplyList().AddStr(QStringLiteral("I am away for a moment."));
  Config().UserReplyInfo().AutoReplyList().AddStr(QStringLiteral("Busy, back soon."));
  Config().UserReplyInfo().AutoReplyIndex = 0;
  Config().UserReplyInfo().FastReplyList().AddStr(QStringLiteral("On my way."));
  Config().UserReminderInfo().OnlineReminderType = ortReminderCustom;
  Config().UserReminderInfo().ReminderUserCodes().AddStr(QStringLiteral("42"));
  Config().EmailDetectInfo().Enabled = true;
  Config().EmailDetectInfo().Email = QStringLiteral("alice@example.org");
  Config().EmailDetectInfo().IMAPServer = QStringLiteral("imap.example.org");
  Config().EmailDetectInfo().WebEmailURL = QStringLiteral("http://mail.example.org");
  m_app->AllUsers().GetOrCreateUser(kBobId)->BaseInfo().Nickname = QStringLiteral("Bob");

  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  // The reset follows the language switch, so the pages built below take their texts in English.
  // It is repeated at the end so that these texts do not stay for later tests.
  ResetStringTables();
  // Each factory returns the common base type, so one loop can load, check and capture all four
  // pages.
  struct Shot {
    const char* name;
    std::function<TBaseOptionsFrame*(QWidget*)> create;
  };
  const Shot pages[] = {
      {"SysOptionsOnlineStatusFrame",
       [](QWidget* h) { return CreateFrame<TSysOptionsOnlineStatusFrame>(h); }},
      {"SysOptionsAutoReplyFrame", [](QWidget* h) { return CreateFrame<TSysOptionsAutoReplyFrame>(h); }},
      {"SysOptionsReminderFrame", [](QWidget* h) { return CreateFrame<TSysOptionsReminderFrame>(h); }},
      {"SysOptionsEmailDetectFrame", [](QWidget* h) { return CreateFrame<TSysOptionsEmailDetectFrame>(h); }},
  };
  for (const Shot& shot : pages) {
    // The page area of the options dialog.
    QWidget host;
    // Every page gets a new host that goes away with the round, so a screenshot holds that page
    // alone.
    host.resize(521, 400);
    TBaseOptionsFrame* page = shot.create(&host);
    page->LoadOptions();
    host.show();
    QCoreApplication::processEvents();
    // Joined into one string and compared with an empty one, so a failure prints the missing keys
    // themselves and not just a count.
    EXPECT_EQ(palvotest::MissingLanguageKeys(&host).join(QLatin1Char('\n')).toStdString(), "") << shot.name;
    EXPECT_EQ(palvotest::HanTexts(&host).join(QLatin1Char('\n')).toStdString(), "") << shot.name;
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(&host, QLatin1String(shot.name))) << shot.name;
  }
  EXPECT_EQ(TSysOptionsOnlineStatusFrame::GetTitle(), QStringLiteral("Online Status"));

  // The editors, shown as their pages show them.
  auto* status = Page<TSysOptionsOnlineStatusFrame>();
  // Called from inside the callbacks, while the editor is open. Events are processed first so that
  // the form is laid out before its texts are read and its picture is taken.
  const auto checkEditor = [](QWidget* form, const char* name) {
    form->resize(form->size());
    QCoreApplication::processEvents();
    EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "") << name;
    EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "") << name;
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QLatin1String(name))) << name;
  };
  WhenShown<TEditUserStatusForm>([&](TEditUserStatusForm* form) {
    EXPECT_EQ(form->windowTitle(), status->ResAddUserStatus.Text());
    form->memDesc->setPlainText(QStringLiteral("In a meeting until three"));
    checkEditor(form, "EditUserStatusForm");
    // Cancelling ends the editor and lets the handler below return, without adding an entry to the
    // page.
    form->btnCancel->click();
  });
  status->btnAddClick();
  auto* reply = Page<TSysOptionsAutoReplyFrame>();
  WhenShown<TEditAutoReplyForm>([&](TEditAutoReplyForm* form) {
    form->memContent->setPlainText(QStringLiteral("I am away for a moment."));
    checkEditor(form, "EditAutoReplyForm");
    form->btnCancel->click();
  });
  reply->btnAddAutoReplyClick();
  WhenShown<TEditFastReplyForm>([&](TEditFastReplyForm* form) {
    form->memContent->setPlainText(QStringLiteral("On my way."));
    checkEditor(form, "EditFastReplyForm");
    form->btnCancel->click();
  });
  reply->btnAddFastReplyClick();

  // Tab walks each page's controls in order.
  auto* email = Page<TSysOptionsEmailDetectFrame>();
  // Keyboard focus exists only in a shown, active window, unlike in most tests here, where the
  // host stays hidden.
  m_host->show();
  QApplication::setActiveWindow(m_host.get());
  email->cbDetectEmail->setFocus();
  // Fatal, because the loop sends its keys to whatever widget has the focus and needs a known
  // starting point.
  ASSERT_EQ(QApplication::focusWidget(), email->cbDetectEmail);
  QWidget* expected[] = {email->edtEmail, email->edtPassword, email->rbIMAP};
  for (QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
  ResetStringTables();
}

}  // namespace statuspagestest
}  // namespace quarv::appcoretest

// The new crowd and new discussion dialogs offscreen against the real
// application object and facade of the GUI-core test folder: what each
// sends (recorded by Babbro's recorder copy) for which input, me kept in
// the discussion, one dialog of each kind, keyboard, translation, skin and
// screenshots. The contact picker's tree is the foundation tests' stand-in.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "SelUsersTestSupport.h"
#include "hubrix/MessageIds.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMWindows.h"
#include "quarv/ImMsgs.h"
#include "quarv/NewCrowdFrm.h"
#include "quarv/NewDiscussionFrm.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SelUsersFram.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"

namespace quarv::appcoretest {
namespace newgroupstest {

// The tests look for these ids as text in the users XML, for example id="6002" for Bob.
constexpr int64_t kMyId = 6001;
constexpr int64_t kBobId = 6002;
constexpr int64_t kCarolId = 6003;

// One GroupCreate request: group type, group XML, users XML.
struct TCreate {
  // The crowd dialog's requests carry 3 here, the discussion dialog's 5.
  int type = 0;
  std::string groupXml;
  std::string usersXml;
};

// Logs me in as Alice with Bob and Carol registered, and replaces the clock, the message boxes and
// the picker's tree by versions the tests can steer or read.
class NewGroupsTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    // Timers move only when a test advances this clock, so the discussion's check runs at exact,
    // repeatable moments.
    m_services->ManualClock = &m_clock;
    // Nothing blocks on a modal dialog: the text of a message box is noted in boxes and the call
    // returns Ok at once.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(QMessageBox::Ok);
    };
    // Each new picker asks here for its tree, so tree and treeOptions describe the picker made
    // last. With two dialogs open, Choose therefore selects in the tree of the later one.
    m_services->CreateSelUsersTree = [this](QWidget* parent, const TSelUsersTreeOptions& options) {
      tree = new test::TStandInTree(parent, options);
      treeOptions = options;
      return tree;
    };
    // The openers must be provided before RegisterNewGroupWindows, which fills in the same object
    // the tests later call through m_openers.
    m_services->Provide<TFormOpeners>(m_openers);
    RegisterNewGroupWindows(*m_services);
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    bob = NewUser(kBobId, QStringLiteral("Bob"));
    carol = NewUser(kCarolId, QStringLiteral("Carol"));
  }

  // Dialogs go before the application beneath them is taken down. FindForm may give null, which
  // delete accepts, and the posted deferred deletes are flushed for dialogs that closed
  // themselves.
  void TearDown() override {
    // One of each at the most.
    delete TQuarvVclfn::FindForm<TNewCrowdForm>();
    delete TQuarvVclfn::FindForm<TNewDiscussionForm>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  TUser* Me() { return m_app->Me(); }

  TUser* NewUser(int64_t id, const QString& nickname) {
    auto user = std::make_unique<TUser>();
    user->SetUserID(id);
    user->BaseInfo().Nickname = nickname;
    user->BaseInfo().AccountName = nickname.toLower();
    // Account type 1 matches bit 1 of the picker's mask, 1u << 1, so these users count as
    // registered ones.
    user->BaseInfo().AccountType = 1;
    std::unique_ptr<TQuarvBase> base = std::move(user);
    TBaseAllDataList& registry = m_app->AllUsers();
    // The pointer was moved into base for the registry, so the user is fetched back by the
    // position Insert returned.
    return static_cast<TUser*>(registry.GetItem(registry.Insert(base)));
  }

  // Chooses the users in the picker as a user does: selected in the tree, Add.
  void Choose(TSelUsersFrame* picker, const QList<TDrawObject*>& users) {
    tree->selected = users;
    picker->alSelUsersUpdate();
    ASSERT_TRUE(picker->acAddUser->isEnabled());
    picker->acAddUser->trigger();
  }

  // Keeps the picker's order, so comparisons with the result check the sequence as well as the
  // members.
  static QList<int64_t> ChosenIds(TSelUsersFrame* picker) {
    QList<TListUser*> users;
    picker->GetSelUsers(users);
    QList<int64_t> ids;
    for (TListUser* user : users) ids << user->UserID();
    return ids;
  }

  // The GroupCreate requests an action sent.
  static std::vector<TCreate> Creates(const std::function<void()>& action) {
    std::vector<TCreate> made;
    for (const testrec::Line& line : RequestsDuring(Recorder(), action)) {
      // A request of another kind fails the test but is then skipped, since its fields need not
      // parse as a GroupCreate.
      EXPECT_EQ(line.id, hubrix::catalogue::IdOf("GroupCreate"));
      if (line.id != hubrix::catalogue::IdOf("GroupCreate")) continue;
      made.push_back({std::stoi(line.Str(0)), line.Str(1), line.Str(2)});
    }
    return made;
  }

  // Waits for a closed dialog to be destroyed. Deferred deletes are sent explicitly because
  // processing events alone, without a return to the outer event loop, can leave them pending.
  static bool Gone(const QPointer<QWidget>& window) {
    return palvotest::ProcessUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return window.isNull();
    });
  }

  // The state lasts until the next LogIn, so later steps of the same test stay offline too.
  void GoOffline() {
    TImServerDisconnectedMsg disconnected;
    m_app->Bus().Send(disconnected);
  }

  // Members rather than locals, so that they are destroyed only after TearDown has deleted the
  // dialogs whose trees point at them.
  std::unique_ptr<test::TTestGroup> friends;
  std::unique_ptr<test::TTestGroup> department;
  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  test::TStandInTree* tree = nullptr;
  TSelUsersTreeOptions treeOptions;
  TUser* bob = nullptr;
  TUser* carol = nullptr;
  QStringList boxes;
};

// ---- new crowd ----

TEST_F(NewGroupsTest, CrowdNameAndPolicyDecideTheRequest) {
  // kDefault clicks no button and so tests the policy the dialog starts with.
  enum TPolicy { kDefault, kNeedCheck, kNobody };
  struct Case {
    const char* name;
    QString typed;
    TPolicy policy;
    bool withUsers;
    bool online;
    // The name sent; null: nothing sent, the dialog stays with a message.
    const char* sentName;
    int authType;
  };
  // The offline case has to stay last: nothing in the loop logs in again, so a case after it would
  // be offline as well.
  const Case cases[] = {
      {"trimmed", QStringLiteral("  Builders  "), kDefault, true, true, "Builders", 0},
      {"need-check", QStringLiteral("Masons"), kNeedCheck, false, true, "Masons", 1},
      {"nobody", QStringLiteral("Closed 午餐"), kNobody, false, true, "Closed 午餐", 2},
      {"empty", QString(), kDefault, true, true, nullptr, 0},
      {"spaces", QStringLiteral("   "), kDefault, true, true, nullptr, 0},
      {"offline", QStringLiteral("Later"), kDefault, true, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    if (!c.online) GoOffline();
    TNewCrowdForm* form = TNewCrowdForm::Show(nullptr);
    QCoreApplication::processEvents();
    // Anyone may join unless the user chooses otherwise.
    EXPECT_EQ(form->JoinPolicy(), ateAllowAll);
    if (c.policy == kNeedCheck) form->rbNeedAuthNeedCheck->click();
    if (c.policy == kNobody) form->rbNeedAuthDisallowAll->click();
    // Carol is chosen before Bob, against the order of their ids, so the order check further down
    // would notice a list sorted by id.
    if (c.withUsers) Choose(form->SelUsersFrame(), {carol, bob});
    form->edtCrowdName->setText(c.typed);
    // A successful click closes the form and leads to its deletion, so its life is followed
    // through a guarded pointer.
    QPointer<QWidget> alive(form);
    const std::vector<TCreate> sent = Creates([&] { form->btnOk->click(); });
    if (c.sentName == nullptr) {
      EXPECT_TRUE(sent.empty());
      // CanApply tests the connection before the name, so the offline case, whose name is valid,
      // gets the connection message and the blank names get the other one.
      const QString why =
          c.online ? form->ResCrowdNameCannotBeEmpty.Text() : AppStr().CannotSendCmdWhenOffline;
      EXPECT_EQ(boxes, QStringList{why});
      QCoreApplication::processEvents();
      ASSERT_FALSE(alive.isNull());
      // Only the refusal of a blank name puts the focus back in the name field; the offline
      // refusal returns earlier.
      if (c.online) {
        EXPECT_EQ(QApplication::focusWidget(), form->edtCrowdName);
      }
      // Without this the next Show would find the refused dialog, with its users still chosen and
      // Add disabled for them.
      delete form;
      continue;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 3);
    const QString xml = QString::fromStdString(sent[0].groupXml);
    EXPECT_TRUE(xml.contains(QStringLiteral("name=\"%1\"").arg(QString::fromUtf8(c.sentName))))
        << sent[0].groupXml;
    // The size is kCrowdSize, the same for each case.
    EXPECT_TRUE(xml.contains(QStringLiteral("size=\"500\""))) << sent[0].groupXml;
    EXPECT_TRUE(xml.contains(QStringLiteral("authtype=\"%1\"").arg(c.authType))) << sent[0].groupXml;
    const std::string& users = sent[0].usersXml;
    // Chosen users go in the picker's order; none chosen sends an empty list.
    const std::size_t carolAt = users.find("id=\"6003\"");
    const std::size_t bobAt = users.find("id=\"6002\"");
    if (c.withUsers) {
      ASSERT_NE(carolAt, std::string::npos) << users;
      ASSERT_NE(bobAt, std::string::npos) << users;
      EXPECT_LT(carolAt, bobAt) << users;
    } else {
      EXPECT_EQ(users.find("id="), std::string::npos) << users;
    }
    // The next case needs a new dialog, so the loop waits until this one is really gone.
    EXPECT_TRUE(Gone(alive));
  }
}

// ---- new discussion ----

TEST_F(NewGroupsTest, DiscussionKeepsMeAndNeedsSomebodyElse) {
  TNewDiscussionForm* form = TNewDiscussionForm::Show(nullptr);
  TSelUsersFrame* picker = form->SelUsersFrame();
  ASSERT_NE(picker, nullptr);
  // Registered users only, no other servers' organisations, several at once.
  EXPECT_EQ(treeOptions.AccountTypes, 1u << 1);
  EXPECT_FALSE(treeOptions.ShowOrgServers);
  EXPECT_TRUE(treeOptions.MultiSelect);
  EXPECT_EQ(ChosenIds(picker), QList<int64_t>{kMyId});
  EXPECT_FALSE(form->btnOk->isEnabled());
  // The first check counts one chosen user, me, which is not more than one, so OK stays off.
  m_clock.Advance(TNewDiscussionForm::kCheckIntervalMs);
  EXPECT_FALSE(form->btnOk->isEnabled());
  // Add only for somebody not chosen yet.
  tree->selected = {Me()};
  picker->alSelUsersUpdate();
  EXPECT_FALSE(picker->acAddUser->isEnabled());

  // Me selected with Bob: Remove takes only Bob.
  Choose(picker, {bob});
  // The check above made me a fixed user, so Remove has to pass over me although both are
  // selected.
  picker->ListBox()->DrawOptions().Select(Me());
  picker->ListBox()->DrawOptions().Select(bob);
  picker->alSelUsersUpdate();
  picker->acDelUser->trigger();
  EXPECT_EQ(ChosenIds(picker), QList<int64_t>{kMyId});

  // Me taken out some other way comes back at the next check, last.
  Choose(picker, {bob, carol});
  // Goes straight to the list box, past the Remove action that spares fixed users.
  picker->ListBox()->RemoveUser(Me());
  // The clock stood at 100 ms after the first check; this takes it to 199, one short of the
  // second, and the next step to 200.
  m_clock.Advance(TNewDiscussionForm::kCheckIntervalMs - 1);
  EXPECT_EQ(ChosenIds(picker), (QList<int64_t>{kBobId, kCarolId}));
  m_clock.Advance(1);
  EXPECT_EQ(ChosenIds(picker), (QList<int64_t>{kBobId, kCarolId, kMyId}));
  EXPECT_TRUE(form->btnOk->isEnabled());

  // OK still enabled from the last check, but only me is left: nothing goes out.
  picker->ListBox()->RemoveUser(bob);
  picker->ListBox()->RemoveUser(carol);
  // No check has run since the removals, so the button still shows the old state and the click
  // really reaches CanApply.
  ASSERT_TRUE(form->btnOk->isEnabled());
  // ChosenOthers is empty, so CanApply refuses. It does so without a message, which the later
  // comparison of boxes with a single text confirms.
  EXPECT_TRUE(Creates([&] { form->btnOk->click(); }).empty());
  m_clock.Advance(TNewDiscussionForm::kCheckIntervalMs);
  EXPECT_FALSE(form->btnOk->isEnabled());

  // Offline: the message, nothing sent, the dialog stays.
  Choose(picker, {carol, bob});
  // Lets the check enable OK again; otherwise the click while offline would end at the disabled
  // button and test nothing.
  m_clock.Advance(TNewDiscussionForm::kCheckIntervalMs);
  GoOffline();
  EXPECT_TRUE(Creates([&] { form->btnOk->click(); }).empty());
  EXPECT_EQ(boxes, QStringList{AppStr().CannotSendCmdWhenOffline});
  QPointer<QWidget> alive(form);
  QCoreApplication::processEvents();
  ASSERT_FALSE(alive.isNull());

  // Online again: no name, the others without me, in the picker's order.
  LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
  // The refused dialog is used again as it is: its list still holds me, Carol and Bob, and the
  // request takes the last two.
  const std::vector<TCreate> sent = Creates([&] { form->btnOk->click(); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, 5);
  // The dialog passes an empty name, and the group XML then has no name attribute at all.
  EXPECT_EQ(sent[0].groupXml.find("name="), std::string::npos) << sent[0].groupXml;
  const std::string& users = sent[0].usersXml;
  EXPECT_EQ(users.find("id=\"6001\""), std::string::npos) << users;
  // npos is the largest value, so this fails when Carol is missing but would pass when Bob is; the
  // next check covers Bob.
  EXPECT_LT(users.find("id=\"6003\""), users.find("id=\"6002\"")) << users;
  EXPECT_NE(users.find("id=\"6002\""), std::string::npos) << users;
  EXPECT_TRUE(Gone(alive));
}

TEST_F(NewGroupsTest, DiscussionFromAChatStartsWithMeAndThePresetUser) {
  struct Case {
    const char* name;
    bool meInPreset;
    QList<int64_t> chosen;
  };
  const Case cases[] = {
      {"chat-partner", false, {kMyId, kBobId}},
      {"me-among-them", true, {kBobId, kMyId}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<TUser*> preset = c.meInPreset ? QList<TUser*>{bob, Me()} : QList<TUser*>{bob};
    TNewDiscussionForm* form = TNewDiscussionForm::Show(nullptr, preset);
    EXPECT_EQ(ChosenIds(form->SelUsersFrame()), c.chosen);
    // Two users are chosen already, but OK waits for the first check.
    EXPECT_FALSE(form->btnOk->isEnabled());
    m_clock.Advance(TNewDiscussionForm::kCheckIntervalMs);
    EXPECT_TRUE(form->btnOk->isEnabled());
    EXPECT_EQ(ChosenIds(form->SelUsersFrame()), c.chosen);
    // An open dialog would take the next case's presets into its old list instead of starting
    // afresh.
    delete form;
  }
}

TEST_F(NewGroupsTest, OneDialogOfEachKindReachedThroughTheOpeners) {
  m_openers->ShowNewCrowd(nullptr);
  auto* crowd = TQuarvVclfn::FindForm<TNewCrowdForm>();
  ASSERT_NE(crowd, nullptr);
  EXPECT_TRUE(crowd->isVisible());
  crowd->edtCrowdName->setText(QStringLiteral("Half typed"));
  m_openers->ShowNewCrowd(nullptr);
  EXPECT_EQ(TQuarvVclfn::FindForm<TNewCrowdForm>(), crowd);
  // The half-typed name shows that asking again neither rebuilds nor clears the open dialog.
  EXPECT_EQ(crowd->edtCrowdName->text(), QStringLiteral("Half typed"));
  // Sizeable with a maximise button and no minimise button.
  EXPECT_TRUE(crowd->IsSizeable());
  EXPECT_TRUE(crowd->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(crowd->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_EQ(crowd->minimumSize(), QSize(TNewCrowdForm::kMinWidth, TNewCrowdForm::kMinHeight));

  m_openers->ShowNewDiscussion(nullptr, {bob});
  auto* discussion = TQuarvVclfn::FindForm<TNewDiscussionForm>();
  ASSERT_NE(discussion, nullptr);
  // Kept for comparison: the second request must add to this very picker, not embed another.
  TSelUsersFrame* picker = discussion->SelUsersFrame();
  // Asked again from another chat: the open dialog gains that user.
  m_openers->ShowNewDiscussion(nullptr, {carol});
  EXPECT_EQ(TQuarvVclfn::FindForm<TNewDiscussionForm>(), discussion);
  EXPECT_EQ(discussion->SelUsersFrame(), picker);
  // The new user joins at the end, after me and Bob, and nobody is lost.
  EXPECT_EQ(ChosenIds(picker), (QList<int64_t>{kMyId, kBobId, kCarolId}));
  EXPECT_TRUE(discussion->IsSizeable());
  EXPECT_FALSE(discussion->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

// ---- keyboard, translation, skin and screenshots ----

TEST_F(NewGroupsTest, FieldsInTabOrderEnterConfirmsEscapeCloses) {
  TNewCrowdForm* form = TNewCrowdForm::Show(nullptr);
  // The focus checks and key presses need an active window, which a window shown offscreen may not
  // become by itself.
  QApplication::setActiveWindow(form);
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), form->edtCrowdName);
  // The name, the policy (one stop for the group), then the picker's filter.
  QTest::keyClick(form->edtCrowdName, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->rbNeedAuthAllowAll);
  // An arrow key inside the group moves the focus and checks the next button, so the policy
  // changes without a click.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(form->JoinPolicy(), ateNeedCheck);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->SelUsersFrame()->edtFilter);
  // Two steps back, from the filter to the policy group and from there to the name, confirm the
  // same order in reverse.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), form->edtCrowdName);
  QTest::keyClicks(form->edtCrowdName, QStringLiteral("Keys"));
  QPointer<QWidget> alive(form);
  // Return in the name field has to trigger OK. The authtype of 1 expected below comes from the
  // arrow key pressed earlier.
  const std::vector<TCreate> sent = Creates([&] { QTest::keyClick(form->edtCrowdName, Qt::Key_Return); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].groupXml.find("authtype=\"1\""), std::string::npos) << sent[0].groupXml;
  EXPECT_TRUE(Gone(alive));

  // Bob is preset, but the clock is not advanced after this, so OK is still disabled when Return
  // is pressed.
  TNewDiscussionForm* discussion = TNewDiscussionForm::Show(nullptr, {bob});
  QApplication::setActiveWindow(discussion);
  QCoreApplication::processEvents();
  // Enter does nothing until OK is enabled.
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(Creates([&] { QTest::keyClick(focused, Qt::Key_Return); }).empty());
  QPointer<QWidget> open(discussion);
  QTest::keyClick(discussion, Qt::Key_Escape);
  EXPECT_TRUE(Gone(open));
}

TEST_F(NewGroupsTest, HasItsLanguageEntriesSkinAndScreenshots) {
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  {
    // Inside this block the dialogs take their texts from the shipped English entries. The string
    // tables are reset here to pick up the language, and again once the scope has ended.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    // Outlive the dialogs, whose trees show them.
    friends = std::make_unique<test::TTestGroup>(TSelGroup::gkFriendGroup, 8, QStringLiteral("Friends"),
                                                 QList<TListUser*>{bob, carol});
    department = std::make_unique<test::TTestGroup>(TSelGroup::gkPubGroup, 7, QStringLiteral("Research"),
                                                    QList<TListUser*>{Me(), bob, carol});
    // Wraps the fixture's factory rather than replacing it: fill sets tree, and the groups are
    // then added to it. The wrapper refers to the local fill, so pickers must be created inside
    // this block.
    const auto fill = m_services->CreateSelUsersTree;
    m_services->CreateSelUsersTree = [&](QWidget* parent, const TSelUsersTreeOptions& options) {
      TSelUsersTree* made = fill(parent, options);
      tree->AddGroup(friends.get());
      tree->AddGroup(department.get());
      tree->view->ExpandAll();
      return made;
    };
    TNewCrowdForm* crowd = TNewCrowdForm::Show(nullptr);
    // Has to come before the discussion opens, because from then on tree belongs to the
    // discussion's picker.
    Choose(crowd->SelUsersFrame(), {bob});
    crowd->edtCrowdName->setText(QStringLiteral("Lunch club"));
    TNewDiscussionForm* discussion = TNewDiscussionForm::Show(nullptr, {carol});
    // One check enables OK, so the discussion's screenshot shows it ready to send.
    m_clock.Advance(TNewDiscussionForm::kCheckIntervalMs);
    QCoreApplication::processEvents();
    for (QWidget* form : std::initializer_list<QWidget*>{crowd, discussion}) {
      SCOPED_TRACE(form->objectName().toStdString());
      EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
      // The texts set in the code are Chinese, so Han characters left in a dialog mean a text that
      // was not translated.
      EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
      EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, form->objectName()));
    }
    EXPECT_EQ(crowd->windowTitle(), QStringLiteral("Create Crowd"));
    EXPECT_EQ(discussion->windowTitle(), QStringLiteral("Create Discussion Group"));
  }
  ResetStringTables();

  // A change of skin reaches the open dialog.
  TNewCrowdForm* crowd = TQuarvVclfn::FindForm<TNewCrowdForm>();
  ASSERT_NE(crowd, nullptr);
  // Taken under the default skin, as the picture the other skin's must differ from.
  const QImage light = crowd->grab().toImage();
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  QCoreApplication::processEvents();
  EXPECT_NE(crowd->grab().toImage(), light);
  // The skin object is shared beyond this test, so the default is put back for whatever runs next.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace newgroupstest
}  // namespace quarv::appcoretest

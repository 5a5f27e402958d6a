// The crowd information and join dialogs offscreen against the real
// application object and facade of the GUI-core test folder: what the
// creator, a member and somebody outside see and may do, the requests the
// pages send (recorded by Babbro's recorder copy), the join rules, one
// dialog per crowd, closing on bus events, translation, skin and keyboard.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "SelUsersTestSupport.h"
#include "quarv/AddUsersFrm.h"
#include "quarv/AllDataList.h"
#include "quarv/ApplyJoinCrowdFrm.h"
#include "quarv/ConfigNavigatorFram.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdInfoBasicFram.h"
#include "quarv/CrowdInfoFrm.h"
#include "quarv/CrowdInfoMemberFram.h"
#include "quarv/CrowdInfoSettingsFram.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMWindows.h"
#include "quarv/ImMsgs.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"

namespace quarv::appcoretest {
namespace crowdinfotest {

// All IDs differ, so a number in a recorded request points to one user or crowd.
constexpr int64_t kMyId = 5001;
constexpr int64_t kBobId = 5002;
constexpr int64_t kZedId = 5003;
constexpr int64_t kCarolId = 5004;
constexpr int64_t kDaveId = 5005;
constexpr int64_t kCrowdId = 9001;

enum class TRole { Creator, Member, Outsider };

// Logs in as Alice and creates four contacts, from which the tests build crowds. Modal boxes are
// answered at once, dialog timers move only when a test advances m_clock, and requests are read
// back from the recorder.
class CrowdInfoTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    // Set before a dialog is opened, so that the check timer of the crowd dialog runs on this
    // clock.
    m_services->ManualClock = &m_clock;
    // Answers Yes without showing anything, so no test waits in a modal loop. The text of a
    // message box is kept for the test to compare.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(QMessageBox::Yes);
    };
    // Provided before the registration, which then fills in this very object; that is how the
    // tests reach the dialogs through m_openers. ShowUserInfo is replaced by a recorder
    // afterwards.
    m_services->Provide<TFormOpeners>(m_openers);
    RegisterCrowdInfoWindows(*m_services);
    m_openers->ShowUserInfo = [this](TUser* user) { userInfos << user->GetUserID(); };
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    Me()->BaseInfo().AccountName = QStringLiteral("alice");
    bob = NewUser(kBobId, QStringLiteral("Bob"));
    zed = NewUser(kZedId, QStringLiteral("Zed"));
    carol = NewUser(kCarolId, QStringLiteral("Carol"));
    dave = NewUser(kDaveId, QStringLiteral("Dave"));
  }

  void TearDown() override {
    // Freeing a dialog frees the windows it owns (its menus): guarded pointers.
    QList<QPointer<QWidget>> dialogs;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (qobject_cast<TBaseDialogForm*>(window) != nullptr) dialogs << window;
    }
    for (const QPointer<QWidget>& dialog : dialogs) delete dialog.data();
    // Dialogs closed by a test may still wait for their deferred deletion. They are freed here,
    // before the base class takes down the application whose users and crowds they point to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  TUser* Me() { return m_app->Me(); }

  // Hands the object to the registry under its base class and reads it back at the index Insert
  // returns. Callers get a plain pointer and do not own the object.
  template <class T>
  T* NewObject(std::unique_ptr<T> object, TBaseAllDataList& registry) {
    std::unique_ptr<TQuarvBase> base = std::move(object);
    return static_cast<T*>(registry.GetItem(registry.Insert(base)));
  }

  // The account name is the nickname in lower case, so Bob has the account bob; the member list
  // test counts on it.
  TUser* NewUser(int64_t id, const QString& nickname) {
    auto user = std::make_unique<TUser>();
    user->SetUserID(id);
    user->BaseInfo().Nickname = nickname;
    user->BaseInfo().AccountName = nickname.toLower();
    return NewObject(std::move(user), m_app->AllUsers());
  }

  // A crowd of Bob (or mine for the creator) with Zed and Carol; I am in
  // it unless outside.
  TCrowd* NewCrowd(TRole role, int64_t id = kCrowdId) {
    auto object = std::make_unique<TCrowd>();
    object->SetCrowdID(id);
    object->CrowdName = QStringLiteral("Builders");
    object->Summary = QStringLiteral("We build.");
    object->SetAnnouncement(QStringLiteral("Meeting at ten."));
    object->AuthType = ateNeedCheck;
    TCrowd* crowd = NewObject(std::move(object), m_app->AllCrowds());
    crowd->CreateUserID = role == TRole::Creator ? kMyId : kBobId;
    // The order is neither sorted nor led by the creator, so the row order the tests expect can
    // only come from LoadOptions.
    for (TUser* user : {zed, bob, carol}) crowd->RefUserList().Add(user);
    if (role != TRole::Outsider) {
      // Being in a crowd takes both entries: me in the crowd's list, and the crowd in my list.
      crowd->RefUserList().Add(Me());
      m_app->MyCrowds().Add(crowd);
    }
    return crowd;
  }

  // The dialog with every page made, the first in front.
  TCrowdInfoForm* OpenInfo(TCrowd* crowd) {
    TCrowdInfoForm* form = TCrowdInfoForm::ShowCrowdInfo(crowd, TCrowdInfoPage::First);
    // Activating a page makes it. Counting down, 2, 1, 0 for three pages, leaves the first one in
    // front.
    for (int i = form->Navigator->GetPageCount() - 1; i >= 0; --i) form->Navigator->SetActivePage(i);
    QCoreApplication::processEvents();
    return form;
  }

  // Null if the role has no such page, as for the member page of somebody outside. The cast holds
  // because the index was found by the class T.
  template <class T>
  static T* Page(TCrowdInfoForm* form) {
    const int index = form->Navigator->IndexOfFrameClass(OptionsFrameClassOf<T>());
    return index < 0 ? nullptr : static_cast<T*>(form->Navigator->GetPage(index));
  }

  // Until the window is gone (closed and freed).
  static bool Gone(const QPointer<QWidget>& window) {
    // Closing is posted and freeing is deferred, so both need rounds of event handling. The
    // deferred deletes are sent by hand, because plain event processing may leave them waiting.
    return palvotest::ProcessUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return window.isNull();
    });
  }

  // "<request>:<item>|<item>..." of each request made during the action.
  static std::vector<std::string> Requests(const std::function<void()>& action) {
    std::vector<std::string> out;
    for (const testrec::Line& line : RequestsDuring(Recorder(), action)) {
      std::string text = std::to_string(line.id);
      // Only these four requests get a name. Any other keeps its number, so an unexpected request
      // still turns up in the result and fails a comparison with the empty list.
      for (const char* name : {"GroupModify", "GroupKickUser", "GroupInviteUsers", "GroupApplyJoin"}) {
        if (hubrix::catalogue::IdOf(name) == line.id) text = name;
      }
      // The first item follows a colon, the others a bar: kicking Zed out of the first crowd gives
      // "GroupKickUser:3|9001|5003". A request without items is just its name.
      for (std::size_t i = 0; i < line.items.size(); ++i) text += (i == 0 ? ":" : "|") + line.Str(i);
      out.push_back(text);
    }
    return out;
  }

  // True if the part occurs in at least one of the requests, so callers that mean a single request
  // check the number as well.
  static bool HasRequest(const std::vector<std::string>& requests, const std::string& part) {
    return std::any_of(requests.begin(), requests.end(),
                       [&](const std::string& r) { return r.find(part) != std::string::npos; });
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  TUser* bob = nullptr;
  TUser* zed = nullptr;
  TUser* carol = nullptr;
  TUser* dave = nullptr;
  // Message box texts in the order they were shown. They add up within a test unless it clears
  // them.
  QStringList boxes;
  QList<int64_t> userInfos;
};

// ---- what each role sees ----

TEST_F(CrowdInfoTest, CreatorMemberAndOutsiderSeeTheirOwnDialog) {
  // One row per role. okText is compared only where OK is shown, so the member's empty text is no
  // expectation.
  struct Case {
    TRole role;
    int pages;
    bool okShown;
    bool applyShown;
    QString okText;
    QString cancelText;
    TCrowdInfoForm::TOkMode mode;
    bool editable;
    QString announcement;
  };
  const Case cases[] = {
      {TRole::Creator, 3, true, true, QStringLiteral("确定"), QStringLiteral("取消"), TCrowdInfoForm::okApply,
       true, QStringLiteral("Meeting at ten.")},
      {TRole::Member, 3, false, false, QString(), QStringLiteral("关闭"), TCrowdInfoForm::okNone, false,
       QStringLiteral("Meeting at ten.")},
      {TRole::Outsider, 1, true, false, QStringLiteral("加入该群"), QStringLiteral("关闭"),
       TCrowdInfoForm::okApplyJoin, false, QString()},
  };
  int64_t id = kCrowdId;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.role));
    // Each case gets a crowd of its own, 9002 to 9004, because dialogs are looked up by crowd.
    TCrowd* crowd = NewCrowd(c.role, ++id);
    TCrowdInfoForm* form = OpenInfo(crowd);
    EXPECT_EQ(form->Navigator->GetPageCount(), c.pages);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("群设置 - Builders"));
    EXPECT_EQ(form->OkMode(), c.mode);
    EXPECT_EQ(form->btnOk->isVisible(), c.okShown);
    EXPECT_EQ(form->btnApply->isVisible(), c.applyShown);
    // Disabled for the creator too, as nothing has been modified yet.
    EXPECT_FALSE(form->btnApply->isEnabled());
    EXPECT_TRUE(form->btnCancel->isVisible());
    if (c.okShown) {
      EXPECT_EQ(form->btnOk->text(), c.okText);
    }
    EXPECT_EQ(form->btnCancel->text(), c.cancelText);
    if (c.role == TRole::Outsider) {
      // Two wide buttons, Close at the right edge and the join button left of it.
      EXPECT_EQ(form->btnCancel->width(), TCrowdInfoForm::kJoinButtonWidth);
      // QRect::right() is x + width - 1, hence the + 1. In a bar 500 wide Close has to end at 492,
      // and the join button 8 before Close begins.
      EXPECT_EQ(form->btnCancel->geometry().right() + 1, form->pnlBkButtons->width() - 8);
      EXPECT_EQ(form->btnOk->geometry().right() + 1 + 8, form->btnCancel->x());
    }

    auto* basic = Page<TCrowdInfoBasicFrame>(form);
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(basic->edtCrowdID->text(), QString::number(id));
    EXPECT_EQ(basic->edtCreator->text(),
              c.role == TRole::Creator ? QStringLiteral("Alice") : QStringLiteral("Bob"));
    EXPECT_TRUE(basic->edtCrowdID->isReadOnly());
    EXPECT_TRUE(basic->edtCreator->isReadOnly());
    EXPECT_EQ(basic->edtCrowdName->isReadOnly(), !c.editable);
    EXPECT_EQ(basic->memAnnouncement->isReadOnly(), !c.editable);
    EXPECT_EQ(basic->memSummary->isReadOnly(), !c.editable);
    // Somebody outside sees an empty announcement although the crowd has one; the summary is shown
    // to everybody.
    EXPECT_EQ(basic->memAnnouncement->toPlainText(), c.announcement);
    EXPECT_EQ(basic->memSummary->toPlainText(), QStringLiteral("We build."));
    EXPECT_EQ(basic->edtCrowdName->maxLength(), 30);
    EXPECT_EQ(basic->memSummary->MaxLength(), 100);

    auto* members = Page<TCrowdInfoMemberFrame>(form);
    auto* settings = Page<TCrowdInfoSettingsFrame>(form);
    EXPECT_EQ(members != nullptr, c.pages == 3);
    EXPECT_EQ(settings != nullptr, c.pages == 3);
    if (members != nullptr) {
      // isVisibleTo asks about the bar within its page. The first page is in front, so isVisible
      // would be false here for each role.
      EXPECT_EQ(members->tbMemberMgr->isVisibleTo(members), c.editable);
      EXPECT_EQ(settings->rgNeedAuth->isEnabled(), c.editable);
      EXPECT_TRUE(settings->gbxMsgSetting->isVisibleTo(settings));
      EXPECT_EQ(settings->NeedAuthIndex(), static_cast<int>(ateNeedCheck));
    }
    // Nothing changed: OK and Cancel send nothing.
    QPointer<QWidget> alive(form);
    // Only the creator's OK closes the dialog: for somebody outside it opens the join dialog, and
    // for a member it is hidden. Those two close with Cancel.
    EXPECT_EQ(Requests([&] {
                (c.okShown && c.mode == TCrowdInfoForm::okApply ? form->btnOk : form->btnCancel)->click();
              }),
              std::vector<std::string>{});
    EXPECT_TRUE(Gone(alive));
  }
}

// ---- basic page ----

TEST_F(CrowdInfoTest, CreatorCannotSaveAnEmptyNameAndSavesTrimmedTexts) {
  TCrowd* crowd = NewCrowd(TRole::Creator);
  TCrowdInfoForm* form = OpenInfo(crowd);
  // Another page is put in front, so the failed check has to bring the basic page back by itself.
  form->Navigator->SetActivePage(1);
  auto* basic = Page<TCrowdInfoBasicFrame>(form);
  basic->edtCrowdName->setText(QStringLiteral("   "));
  // One interval makes the timer tick once, which runs UpdateApplyButton.
  m_clock.Advance(TCrowdInfoForm::kCheckIntervalMs);
  EXPECT_TRUE(form->btnApply->isEnabled());

  // Three blanks count as an empty name: no request goes out, the user is told why, and the field
  // gets the focus on its page.
  EXPECT_EQ(Requests([&] { form->btnOk->click(); }), std::vector<std::string>{});
  EXPECT_EQ(boxes, QStringList{QStringLiteral("群名称不能为空，请重新输入。")});
  EXPECT_EQ(form->ActivePage(), basic);
  EXPECT_EQ(form->focusWidget(), basic->edtCrowdName);
  EXPECT_EQ(crowd->CrowdName, QStringLiteral("Builders"));

  // Blanks at either end are cut off before the texts are stored and sent.
  basic->edtCrowdName->setText(QStringLiteral(" Masons "));
  basic->memAnnouncement->setPlainText(QStringLiteral("Meeting at noon. "));
  // Taken before the click, as OK frees the form.
  QPointer<QWidget> alive(form);
  const auto requests = Requests([&] { form->btnOk->click(); });
  // Two changed fields make one request, not one each.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(HasRequest(requests, "GroupModify:3|9001|")) << requests[0];
  EXPECT_TRUE(HasRequest(requests, "name=\"Masons\"")) << requests[0];
  EXPECT_EQ(crowd->CrowdName, QStringLiteral("Masons"));
  EXPECT_EQ(crowd->Announcement(), QStringLiteral("Meeting at noon."));
  EXPECT_TRUE(Gone(alive));
}

// ---- member page ----

TEST_F(CrowdInfoTest, MemberListStartsWithTheCreatorThenMe) {
  TCrowd* crowd = NewCrowd(TRole::Member);
  auto* members = Page<TCrowdInfoMemberFrame>(OpenInfo(crowd));
  QStringList rows;
  for (int i = 0; i < members->lvUsers->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = members->lvUsers->topLevelItem(i);
    rows << item->text(0) + QLatin1Char('/') + item->text(1) + QLatin1Char('/') + item->text(2);
  }
  EXPECT_EQ(rows, (QStringList{QStringLiteral("Bob/bob/创建人"), QStringLiteral("Alice/alice/成员"),
                               QStringLiteral("Carol/carol/成员"), QStringLiteral("Zed/zed/成员")}));
  // The second and fourth rows are painted grey, the others not.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  // A selected row would be painted in the selection colour and hide its background.
  members->lvUsers->clearSelection();
  const QImage painted = members->lvUsers->viewport()->grab().toImage();
  for (int i = 0; i < 4; ++i) {
    // The sample is taken 2 pixels from the right edge at half height, where the short identity
    // text does not reach.
    const QRect row = members->lvUsers->visualItemRect(members->lvUsers->topLevelItem(i));
    const bool grey =
        painted.pixelColor(row.right() - 2, row.center().y()) == QColor(TCrowdInfoMemberFrame::kOddRowColor);
    // Rows count from 0, so the grey ones are 1 and 3.
    EXPECT_EQ(grey, i % 2 == 1) << i;
  }

  // A member: no add or delete; chat with others, not with me; view anybody.
  members->lvUsers->setCurrentItem(members->lvUsers->topLevelItem(1));
  EXPECT_FALSE(members->acAddMember->isEnabled());
  EXPECT_FALSE(members->acDeleteMember->isEnabled());
  EXPECT_FALSE(members->acPrivateChat->isEnabled());
  EXPECT_TRUE(members->acViewUserInfo->isEnabled());
  members->lvUsers->setCurrentItem(members->lvUsers->topLevelItem(3));
  EXPECT_TRUE(members->acPrivateChat->isEnabled());
  // Row 3 is Zed. The replaced opener records his ID instead of opening a window.
  members->acViewUserInfo->trigger();
  EXPECT_EQ(userInfos, QList<int64_t>{kZedId});
  EXPECT_FALSE(members->IsModified());
}

TEST_F(CrowdInfoTest, ApplyKicksTheRemovedAndInvitesTheAdded) {
  TCrowd* crowd = NewCrowd(TRole::Creator);
  TCrowdInfoForm* form = OpenInfo(crowd);
  auto* members = Page<TCrowdInfoMemberFrame>(form);
  ASSERT_EQ(members->WorkingList().GetItem(0), Me());

  // An existing member added again changes nothing.
  EXPECT_EQ(members->AddMembers({bob}), 0);
  EXPECT_FALSE(members->IsModified());

  // Everybody selected: all leave but me.
  members->lvUsers->selectAll();
  // My own row is the current one, which turns Delete off, and a disabled action ignores
  // trigger(). Enabling it by hand lets the test reach the rule in DeleteSelectedMembers that
  // spares me.
  members->acDeleteMember->setEnabled(true);
  members->acDeleteMember->trigger();
  // Four were listed and three left.
  EXPECT_EQ(members->WorkingList().GetCount(), 1);
  EXPECT_EQ(members->WorkingList().GetItem(0), Me());
  EXPECT_TRUE(members->IsModified());
  // Carol comes back before saving; Dave is new.
  EXPECT_EQ(members->AddMembers({carol, dave, Me()}), 2);

  // A reload keeps the unsaved edits.
  TGroupBaseInfoReportMsg report;
  report.GroupType = gtCrowd;
  report.GroupID = kCrowdId;
  // The report makes the form call SetCrowd on its pages. Without the m_modified test in
  // LoadOptions the count would go back to the crowd's four.
  m_app->Bus().Send(report);
  EXPECT_EQ(members->WorkingList().GetCount(), 3);

  m_clock.Advance(TCrowdInfoForm::kCheckIntervalMs);
  ASSERT_TRUE(form->btnApply->isEnabled());
  const auto requests = Requests([&] { form->btnApply->click(); });
  std::vector<std::string> kicks;
  std::vector<std::string> invites;
  for (const std::string& r : requests) {
    if (r.rfind("GroupKickUser", 0) == 0) kicks.push_back(r);
    if (r.rfind("GroupInviteUsers", 0) == 0) invites.push_back(r);
  }
  // One request per user, in the order of the crowd's list, which has Zed before Bob.
  EXPECT_EQ(kicks, (std::vector<std::string>{"GroupKickUser:3|9001|5003", "GroupKickUser:3|9001|5002"}));
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_TRUE(HasRequest(invites, "id=\"5005\"")) << invites[0];
  // Carol was deleted and added again, so she was never missing from the crowd and needs no
  // invitation.
  EXPECT_FALSE(HasRequest(invites, "id=\"5004\"")) << invites[0];
  // Two kicks and one invitation. The crowd's own data did not change, so there is no GroupModify
  // among them.
  EXPECT_EQ(requests.size(), 3u);
  // The kicked leave the crowd at once; Dave joins only when he accepts.
  EXPECT_EQ(crowd->RefUserList().IndexOf(bob), -1);
  EXPECT_EQ(crowd->RefUserList().IndexOf(zed), -1);
  EXPECT_GE(crowd->RefUserList().IndexOf(carol), 0);
  EXPECT_EQ(crowd->RefUserList().IndexOf(dave), -1);
  EXPECT_FALSE(members->IsModified());
  // Saved: Apply again sends nothing.
  EXPECT_EQ(Requests([&] { form->btnApply->click(); }), std::vector<std::string>{});
}

TEST_F(CrowdInfoTest, AddMemberPicksFromTheContacts) {
  TCrowd* crowd = NewCrowd(TRole::Creator);
  auto* members = Page<TCrowdInfoMemberFrame>(OpenInfo(crowd));
  test::TStandInTree* tree = nullptr;
  m_services->CreateSelUsersTree = [&](QWidget* parent, const TSelUsersTreeOptions& options) {
    tree = new test::TStandInTree(parent, options);
    return tree;
  };
  QString pickerTitle;
  // Queued before the action is triggered, because the picker keeps the trigger call busy until it
  // is closed. The callback runs inside that wait and works the picker.
  QTimer::singleShot(0, [&] {
    auto* picker = TQuarvVclfn::FindForm<TAddUsersForm>();
    if (picker == nullptr || tree == nullptr) return;
    pickerTitle = picker->windowTitle();
    tree->selected = {dave, bob};
    // The selection was assigned without a signal, so the picker's actions are updated by hand
    // before one is triggered.
    picker->SelUsersFrame()->alSelUsersUpdate();
    picker->SelUsersFrame()->acAddUser->trigger();
    picker->btnOk->click();
  });
  members->alMembersUpdate();
  ASSERT_TRUE(members->acAddMember->isEnabled());
  members->acAddMember->trigger();
  // The picker takes its title from the tool tip of acAddMember, which Translate fills with the
  // translated caption.
  EXPECT_EQ(pickerTitle, QStringLiteral("添加成员"));
  // Bob is a member already: only Dave is added.
  ASSERT_EQ(members->WorkingList().GetCount(), 5);
  // Added users go behind the four existing ones without sorting, so Dave is at index 4.
  EXPECT_EQ(members->WorkingList().GetItem(4), dave);
  EXPECT_EQ(members->lvUsers->topLevelItem(4)->text(0), QStringLiteral("Dave"));
  EXPECT_TRUE(members->IsModified());
}

// ---- settings page ----

TEST_F(CrowdInfoTest, MemberSettingsSaveAtOnceCreatorSettingsWithApply) {
  int changes = 0;
  QObject owner;
  m_app->Bus().AddListener<TUIIMCrowdInfoChangedMsg>(&owner, [&](TUIIMCrowdInfoChangedMsg& msg) {
    // Counts the first crowd only; changes to the second one, 9002, are ignored.
    if (msg.CrowdID == kCrowdId) ++changes;
  });

  {
    TCrowd* crowd = NewCrowd(TRole::Member);
    TCrowdInfoForm* form = OpenInfo(crowd);
    auto* settings = Page<TCrowdInfoSettingsFrame>(form);
    EXPECT_TRUE(settings->cbSkipPicture->isEnabled());
    // Saved by the click itself, without a message on the bus. That is why changes is still only 1
    // after the next click.
    settings->cbSkipPicture->click();
    EXPECT_TRUE(crowd->SkipPicMsg());
    // The message type is kept without a request to the server. Both radio buttons toggle, yet
    // just one bus message is sent, because the second call finds nothing left to save.
    EXPECT_EQ(Requests([&] { settings->rbSkipMsg->click(); }), std::vector<std::string>{});
    EXPECT_EQ(crowd->MsgType(), 1);
    EXPECT_EQ(changes, 1);
    // The picture option is off while all messages are skipped.
    EXPECT_FALSE(settings->cbSkipPicture->isEnabled());
    EXPECT_FALSE(settings->IsModified());
    delete form;
  }
  {
    // From here on the test plays the creator. This crowd is built by hand, because NewCrowd sets
    // the rule to ateNeedCheck, while the checks below start from the default ateAllowAll.
    m_app->MyCrowds().Clear();
    auto object = std::make_unique<TCrowd>();
    object->SetCrowdID(kCrowdId + 1);
    object->CrowdName = QStringLiteral("Solo");
    TCrowd* crowd = NewObject(std::move(object), m_app->AllCrowds());
    crowd->CreateUserID = kMyId;
    crowd->RefUserList().Add(Me());
    m_app->MyCrowds().Add(crowd);
    TCrowdInfoForm* form = OpenInfo(crowd);
    auto* settings = Page<TCrowdInfoSettingsFrame>(form);
    settings->rbSkipMsg->click();
    settings->rbDisallowAll->click();
    // The creator's clicks change only the controls. The crowd keeps its old values until Apply.
    EXPECT_EQ(crowd->MsgType(), 0);
    EXPECT_EQ(crowd->AuthType, ateAllowAll);
    EXPECT_TRUE(settings->IsModified());
    m_clock.Advance(TCrowdInfoForm::kCheckIntervalMs);
    ASSERT_TRUE(form->btnApply->isEnabled());
    const auto requests = Requests([&] { form->btnApply->click(); });
    // Two settings changed, but only the join rule sends a request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(HasRequest(requests, "GroupModify:3|9002|")) << requests[0];
    EXPECT_EQ(crowd->MsgType(), 1);
    EXPECT_EQ(crowd->AuthType, ateDisallowAll);
    // Another tick shows that Apply stays off once the controls and the crowd agree.
    m_clock.Advance(TCrowdInfoForm::kCheckIntervalMs);
    EXPECT_FALSE(form->btnApply->isEnabled());
  }
  // Still the one from the first crowd, since the listener passes over 9002.
  EXPECT_EQ(changes, 1);
}

// ---- the join dialog ----

TEST_F(CrowdInfoTest, JoinFollowsTheCrowdsRule) {
  // Each case states the crowd's rule and condition, and what pressing OK in the join dialog then
  // sends and tells the user.
  struct Case {
    const char* name;
    TAuthTypeEnum rule;
    bool destroyed;
    bool online;
    // The reason expected in the request; null: no request.
    const char* sentReason;
    QString box;
  };
  const Case cases[] = {
      {"allow-all", ateAllowAll, false, true, "", QStringLiteral("您的加群请求已经发送成功。")},
      {"need-check", ateNeedCheck, false, true, "let me in", QStringLiteral("您的加群请求已经发送成功。")},
      {"nobody", ateDisallowAll, false, true, nullptr, QStringLiteral("群管理员拒绝了您的加群请求。")},
      {"destroyed", ateAllowAll, true, true, nullptr, QStringLiteral("群 Builders 已被解散。")},
      {"offline", ateNeedCheck, false, false, nullptr, AppStr().CannotSendCmdWhenOffline},
  };
  int64_t id = kCrowdId;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing connects again afterwards, so the offline case has to stay the last one.
    if (!c.online) {
      TImServerDisconnectedMsg disconnected;
      m_app->Bus().Send(disconnected);
    }
    TCrowd* crowd = NewCrowd(TRole::Outsider, ++id);
    crowd->AuthType = c.rule;
    crowd->Destroyed = c.destroyed;
    TCrowdInfoForm* info = OpenInfo(crowd);
    // For somebody outside OK opens the join dialog, so the test takes the same way as a user.
    info->btnOk->click();
    TApplyJoinCrowdForm* form = TApplyJoinCrowdForm::FindApplyJoinForm(crowd);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->lblCrowdName->text(), QStringLiteral("您将申请加入群：Builders"));
    EXPECT_EQ(form->lblCreator->text(), QStringLiteral("创建人：Bob"));
    // A reason can be typed only where the rule asks for a check.
    EXPECT_EQ(form->memNeedAuth->isVisibleTo(form), c.rule == ateNeedCheck);
    EXPECT_EQ(form->memNeedAuth->MaxLength(), 100);
    // A reason typed while hidden is not sent.
    form->memNeedAuth->setPlainText(QStringLiteral("let me in"));
    // Drops what earlier cases have left, so the comparison below allows exactly one box.
    boxes.clear();
    QPointer<QWidget> alive(form);
    const auto requests = Requests([&] { form->btnOk->click(); });
    EXPECT_EQ(boxes, QStringList{c.box});
    if (c.sentReason == nullptr) {
      EXPECT_EQ(requests, std::vector<std::string>{});
    } else {
      EXPECT_EQ(requests.size(), 1u);
      // For allow-all the expected text ends with the bar after the crowd ID, for instance
      // "GroupApplyJoin:3|9002|". That would also match a request with a reason behind it, so the
      // next line is needed.
      EXPECT_TRUE(HasRequest(requests, "GroupApplyJoin:3|" + std::to_string(id) + "|" + c.sentReason));
      // For allow-all the typed reason must not occur at all. For need-check it has to be the last
      // item, so no further bar may follow it.
      EXPECT_FALSE(HasRequest(requests, c.rule == ateNeedCheck ? "|let me in|" : "let me in"));
    }
    // Offline the dialog stays for a later try.
    if (c.online) {
      // Once the answer is final, sent or refused, the dialog closes itself.
      EXPECT_TRUE(Gone(alive));
    } else {
      QCoreApplication::processEvents();
      EXPECT_FALSE(alive.isNull());
    }
    // After an online case the pointer is already null, and deleting null does nothing. Only the
    // offline case still has a dialog to free.
    delete alive.data();
    delete info;
  }
}

// ---- one dialog per crowd, and closing ----

TEST_F(CrowdInfoTest, OneDialogPerCrowdReachedThroughTheOpeners) {
  TCrowd* builders = NewCrowd(TRole::Member);
  TCrowd* masons = NewCrowd(TRole::Member, kCrowdId + 1);
  // Goes through the openers, as other windows do, so the registration is tested along with the
  // dialog.
  m_openers->ShowCrowdInfo(builders, TCrowdInfoPage::First);
  TCrowdInfoForm* form = TCrowdInfoForm::FindCrowdInfoForm(builders);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  // Asking for the same crowd again reuses the form and only changes its page.
  m_openers->ShowCrowdInfo(builders, TCrowdInfoPage::Settings);
  EXPECT_EQ(TCrowdInfoForm::FindCrowdInfoForm(builders), form);
  EXPECT_NE(qobject_cast<TCrowdInfoSettingsFrame*>(form->ActivePage()), nullptr);
  m_openers->ShowCrowdInfo(builders, TCrowdInfoPage::Members);
  EXPECT_NE(qobject_cast<TCrowdInfoMemberFrame*>(form->ActivePage()), nullptr);
  // Dialogs are told apart by crowd: a second crowd gets a form of its own.
  m_openers->ShowCrowdInfo(masons, TCrowdInfoPage::First);
  TCrowdInfoForm* other = TCrowdInfoForm::FindCrowdInfoForm(masons);
  EXPECT_NE(other, nullptr);
  EXPECT_NE(other, form);

  m_openers->ShowApplyJoin(builders);
  TApplyJoinCrowdForm* join = TApplyJoinCrowdForm::FindApplyJoinForm(builders);
  ASSERT_NE(join, nullptr);
  m_openers->ShowApplyJoin(builders);
  EXPECT_EQ(TApplyJoinCrowdForm::FindApplyJoinForm(builders), join);
  // The join dialog's links open the crowd's dialog and the creator's information.
  join->CreatorClick();
  // The opener got Bob, who created the crowd, not me.
  EXPECT_EQ(userInfos, QList<int64_t>{kBobId});
}

TEST_F(CrowdInfoTest, DialogsCloseWhenTheirCrowdOrItsCreatorIsDestroyed) {
  TCrowd* builders = NewCrowd(TRole::Member);
  // The one crowd that is mine: its dialogs have to outlive the messages about Builders and about
  // Bob.
  TCrowd* masons = NewCrowd(TRole::Creator, kCrowdId + 1);
  TCrowd* carvers = NewCrowd(TRole::Outsider, kCrowdId + 2);
  // Guarded pointers turn null once the windows free themselves, which is what the test waits for.
  QPointer<QWidget> builderInfo(OpenInfo(builders));
  QPointer<QWidget> builderJoin(TApplyJoinCrowdForm::ShowApplyJoin(builders));
  QPointer<QWidget> masonInfo(OpenInfo(masons));
  QPointer<QWidget> masonJoin(TApplyJoinCrowdForm::ShowApplyJoin(masons));
  QPointer<QWidget> carverInfo(OpenInfo(carvers));
  QPointer<QWidget> carverJoin(TApplyJoinCrowdForm::ShowApplyJoin(carvers));

  // Another group type or another crowd closes nothing.
  for (const auto& [type, groupId] : {std::pair{2, kCrowdId}, std::pair{3, kCrowdId + 7}}) {
    TGroupDestroyedMsg destroyed;
    destroyed.GroupType = type;
    destroyed.GroupID = groupId;
    m_app->Bus().Send(destroyed);
  }
  // Closing is posted, so a wrong close would show only after the events are handled.
  QCoreApplication::processEvents();
  EXPECT_FALSE(builderInfo.isNull());
  EXPECT_FALSE(builderJoin.isNull());
  EXPECT_FALSE(builders->Destroyed);

  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtCrowd;
  destroyed.GroupID = kCrowdId;
  m_app->Bus().Send(destroyed);
  // The flag is set while the message is delivered; the windows go later, when the posted close is
  // handled.
  EXPECT_TRUE(builders->Destroyed);
  EXPECT_TRUE(Gone(builderInfo));
  EXPECT_TRUE(Gone(builderJoin));
  // Carvers has the same creator but another ID, so it stays open at this point.
  EXPECT_FALSE(carverInfo.isNull());

  // Bob created Carvers: his destruction closes its dialogs, not mine.
  TImUserDestroyedMsg bobGone;
  bobGone.UserID = kBobId;
  m_app->Bus().Send(bobGone);
  // Both dialogs of Carvers close although the crowd itself was not reported as destroyed.
  EXPECT_TRUE(Gone(carverInfo));
  EXPECT_TRUE(Gone(carverJoin));
  EXPECT_FALSE(masonJoin.isNull());
  EXPECT_FALSE(masonInfo.isNull());

  // A new name reported renews the caption and the pages.
  masons->CrowdName = QStringLiteral("Masons");
  TGroupBaseInfoReportMsg report;
  report.GroupType = gtCrowd;
  report.GroupID = kCrowdId + 1;
  m_app->Bus().Send(report);
  auto* form = static_cast<TCrowdInfoForm*>(masonInfo.data());
  // The name was changed in the crowd object first; the report only tells the dialog to read it
  // again.
  EXPECT_EQ(form->windowTitle(), QStringLiteral("群设置 - Masons"));
  EXPECT_EQ(Page<TCrowdInfoBasicFrame>(form)->edtCrowdName->text(), QStringLiteral("Masons"));
}

// ---- keyboard, translation, skin and screenshots ----

TEST_F(CrowdInfoTest, PagesAndButtonsWorkFromTheKeyboard) {
  TCrowd* crowd = NewCrowd(TRole::Member);
  // OpenInfo is not used here: the pages are to be made by moving through the buttons with the
  // keyboard.
  TCrowdInfoForm* form = TCrowdInfoForm::ShowCrowdInfo(crowd, TCrowdInfoPage::First);
  QCoreApplication::processEvents();
  TNavBtn* first = form->Navigator->Buttons.Items(0);
  first->setFocus();
  // Down moves to the next button and also brings its page to the front, without a further key.
  QTest::keyClick(first, Qt::Key_Down);
  EXPECT_NE(qobject_cast<TCrowdInfoMemberFrame*>(form->ActivePage()), nullptr);
  QTest::keyClick(form->Navigator->Buttons.Items(1), Qt::Key_Down);
  EXPECT_NE(qobject_cast<TCrowdInfoSettingsFrame*>(form->ActivePage()), nullptr);
  // Space ticks a radio button, which saves at once for a member.
  auto* settings = Page<TCrowdInfoSettingsFrame>(form);
  // Sent straight to the radio button although its page has only just been made by the second Down
  // key.
  QTest::keyClick(settings->rbSkipMsg, Qt::Key_Space);
  EXPECT_EQ(crowd->MsgType(), 1);
  // Escape closes.
  QPointer<QWidget> alive(form);
  QTest::keyClick(form, Qt::Key_Escape);
  EXPECT_TRUE(Gone(alive));

  // The creator: Delete removes the selected member, Enter on a field presses OK.
  TCrowd* mine = NewCrowd(TRole::Creator, kCrowdId + 1);
  TCrowdInfoForm* own = OpenInfo(mine);
  own->Navigator->SetActivePage(1);
  auto* members = Page<TCrowdInfoMemberFrame>(own);
  members->lvUsers->setFocus();
  members->lvUsers->setCurrentItem(members->lvUsers->topLevelItem(1));
  // The key goes to the list, while the shortcut belongs to the frame around it. One of four
  // members leaves.
  QTest::keyClick(members->lvUsers, Qt::Key_Delete);
  EXPECT_EQ(members->WorkingList().GetCount(), 3);
  own->Navigator->SetActivePage(0);
  auto* basic = Page<TCrowdInfoBasicFrame>(own);
  basic->edtCrowdName->setFocus();
  basic->edtCrowdName->setText(QStringLiteral("Keys"));
  QPointer<QWidget> ownAlive(own);
  // Return in a field acts as OK, and OK saves all pages: the kick made on the member page is sent
  // although the basic page is in front.
  const auto requests = Requests([&] { QTest::keyClick(basic->edtCrowdName, Qt::Key_Return); });
  EXPECT_TRUE(HasRequest(requests, "GroupModify"));
  EXPECT_TRUE(HasRequest(requests, "GroupKickUser"));
  EXPECT_TRUE(Gone(ownAlive));
}

TEST_F(CrowdInfoTest, HasItsLanguageEntriesSkinAndScreenshots) {
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  TCrowd* mine = NewCrowd(TRole::Creator);
  TCrowd* other = NewCrowd(TRole::Outsider, kCrowdId + 1);
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The shared string tables are filled again under the language just chosen; otherwise texts
    // read earlier would stay Chinese.
    ResetStringTables();
    TCrowdInfoForm* form = OpenInfo(mine);
    form->resize(TCrowdInfoForm::kWidth, TCrowdInfoForm::kHeight);
    // Comparing the joined list with an empty text, instead of counting, makes a failure print the
    // missing keys.
    EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
    // No Chinese text may be left once the dialog is in English, which also catches texts set
    // after the translation.
    EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
    const char* const names[] = {"CrowdInfoForm-Basic", "CrowdInfoForm-Members", "CrowdInfoForm-Settings"};
    // The names follow the page order, so names[i] belongs to page i.
    for (int i = 0; i < form->Navigator->GetPageCount(); ++i) {
      form->Navigator->SetActivePage(i);
      QCoreApplication::processEvents();
      EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QLatin1String(names[i])));
    }
    TCrowdInfoForm* outside = OpenInfo(other);
    EXPECT_EQ(palvotest::HanTexts(outside).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(outside, QStringLiteral("CrowdInfoForm-Outsider")));
    // With this rule the join dialog also shows its field for the reason, so that part is covered
    // as well.
    other->AuthType = ateNeedCheck;
    TApplyJoinCrowdForm* join = TApplyJoinCrowdForm::ShowApplyJoin(other);
    QCoreApplication::processEvents();
    EXPECT_EQ(palvotest::MissingLanguageKeys(join).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(join).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(join, QStringLiteral("ApplyJoinCrowdForm")));
  }
  // The language scope has ended, so the tables are filled again for the checks and tests that
  // follow.
  ResetStringTables();

  // A change of skin repaints the open dialog's page area.
  TCrowdInfoForm* form = TCrowdInfoForm::FindCrowdInfoForm(mine);
  // Page 2 is the settings page. Its layout keeps a margin of 12, so a point 4 pixels from the
  // lower right corner shows background and no control.
  form->Navigator->SetActivePage(2);
  const auto pageColour = [&] {
    return form->pnlFrames->grab().toImage().pixelColor(form->pnlFrames->width() - 4,
                                                        form->pnlFrames->height() - 4);
  };
  const QColor light = pageColour();
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  QCoreApplication::processEvents();
  const QColor dark = pageColour();
  // The limits of 160 and 100 lie apart, so the test asks for a clearly light and a clearly dark
  // page without fixing the exact colours.
  EXPECT_GT(light.lightness(), 160) << light.name().toStdString();
  EXPECT_LT(dark.lightness(), 100) << dark.name().toStdString();
  // The skin is shared by all windows, so it is put back for the tests that follow.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace crowdinfotest
}  // namespace quarv::appcoretest

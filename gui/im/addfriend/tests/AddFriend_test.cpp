// The add-friend dialog offscreen against the real application object and
// facade of the GUI-core test folder (Babbro records every request): the
// requests by the other user's AuthType, a pending request turned into an
// acceptance, a refusal, the finish texts of the bus events, an existing
// friend's memo name and group, the blocked list, a new friend group, one
// dialog per user, offline, the reminder, and the language, skin, keys and
// screenshots of every panel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include "../src/LinkLabel.h"
#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "RecordingSoundOutput.h"
#include "hubrix/MessageIds.h"
#include "quarv/AddFriendFrm.h"
#include "quarv/ConfigClasses.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMWindows.h"
#include "quarv/ImMsgs.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SkinObject.h"
#include "quarv/SoundPlayer.h"
#include "quarv/User.h"

namespace quarv::appcoretest {
namespace addfriendtest {

using palvotest::OpenForms;
using palvotest::SettlePosted;
using TPanel = TAddFriendForm::TPanel;

constexpr int64_t kMyId = 5001;
constexpr int64_t kBob = 2001;
constexpr int64_t kCarol = 2002;
constexpr int64_t kFriendsGroup = 101;
constexpr int64_t kWorkGroup = 102;
const QString kSysSound = QStringLiteral("/sounds/system.wav");

// Records which reminders the dialog answers.
class TPopRecorder : public TCountingReminders {
 public:
  void PopReminder(TRttiObject* object, const TClassInfo& kind, bool) override {
    if (&kind == &TUIAddFriendReminderMsg::StaticClassInfo()) popped.push_back(object);
  }
  std::vector<TRttiObject*> popped;
};

class AddFriendTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    m_services->ManualClock = &m_clock;
    m_services->Provide<IReminderManager>(m_pops);
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(QMessageBox::Ok);
    };
    m_services->Provide<TSoundPlayer>(
        std::make_shared<TSoundPlayer>(std::make_unique<TRecordingOutput>(&sounds)));
    m_openers->CreatePrivateChatForm = [this](TDrawObject* object, bool) -> QWidget* {
      chats.push_back(object);
      return nullptr;
    };
    m_services->Provide<TFormOpeners>(m_openers);
    RegisterAddFriendWindows(*m_services);
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    ASSERT_NE(CurrentMyConfig(), nullptr);
    Config().SysSoundInfo().SysMsgSoundFile = kSysSound;
    m_app->Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    m_bob = NewUser(kBob, QStringLiteral("Bob"));
    m_carol = NewUser(kCarol, QStringLiteral("Carol"));
    m_carol->MemoName = QStringLiteral("CC");
    m_friends = NewGroup(kFriendsGroup, QStringLiteral("Friends"));
    m_work = NewGroup(kWorkGroup, QStringLiteral("Work"));
    m_friends->RefUserList().Add(m_carol);
    // Bob is a colleague, no friend: his chat can be opened.
    auto department = New<TPubGroup>();
    department->ID = 6001;
    department->RefUserList().Add(m_bob);
    std::unique_ptr<TQuarvBase> base = std::move(department);
    m_app->MyPubGroups().Add(
        static_cast<TPubGroup*>(m_app->AllPubGroups().GetItem(m_app->AllPubGroups().Insert(base))));
  }
  void TearDown() override {
    for (TAddFriendForm* form : OpenForms<TAddFriendForm>()) delete form;
    SettlePosted();
    AppCoreTest::TearDown();
  }

  TMyConfig& Config() { return *CurrentMyConfig(); }

  TUser* NewUser(int64_t id, const QString& nickname) {
    auto user = std::make_unique<TUser>();
    user->SetUserID(id);
    user->BaseInfo().Nickname = nickname;
    std::unique_ptr<TQuarvBase> base = std::move(user);
    return m_app->AllUsers().GetItem(m_app->AllUsers().Insert(base));
  }
  TFriendGroup* NewGroup(int64_t id, const QString& name) { return NewFriendGroup(*m_app, id, name); }

  TAddFriendForm* Open(TUser* user) {
    m_openers->ShowAddFriend(user);
    return TAddFriendForm::FindAddFriendForm(user->GetUserID());
  }

  // The requests an action made, one line each: "<export>(<values>)".
  QStringList Requests(const std::function<void()>& action) {
    return RequestTexts(Recorder(), action,
                        {"GroupInviteUsers", "GroupAcceptInvite", "GroupRefuseInvite",
                         "ImChangeFriendMemoName", "GroupMoveUserTo", "GroupCreate"});
  }

  QString UserXml(const TUser* user) const {
    return QStringLiteral("<user id=\"%1\" nickname=\"%2\"/>")
        .arg(user->GetUserID())
        .arg(user->BaseInfo().Nickname);
  }
  void Invite(TUser* from, const QString& reason) {
    TGroupUserInviteMsg msg;
    msg.GroupType = gtFriendGroup;
    msg.SrcUserXml = UserXml(from);
    msg.Reason = reason;
    m_app->Bus().Send(msg);
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  std::shared_ptr<TPopRecorder> m_pops = std::make_shared<TPopRecorder>();
  QStringList boxes;
  QStringList sounds;
  std::vector<TDrawObject*> chats;
  TUser* m_bob = nullptr;
  TUser* m_carol = nullptr;
  TFriendGroup* m_friends = nullptr;
  TFriendGroup* m_work = nullptr;
};

// The request by the other user's AuthType, the finish panel and its buttons.
TEST_F(AddFriendTest, AddsByTheOtherUsersAuthType) {
  struct Case {
    TAuthTypeEnum auth;
    bool validShown;
    bool sends;
    TAddFriendForm::TOutcome outcome;
    bool okShown;
    QString cancel;
    bool refusedPicture;
  };
  const Case cases[] = {
      {ateAllowAll, false, true, TAddFriendForm::TOutcome::RequestSent, true, AppStr().OKBtnCaption, false},
      {ateNeedCheck, true, true, TAddFriendForm::TOutcome::RequestSentWaitConfirm, false,
       AppStr().OKBtnCaption, false},
      {ateDisallowAll, false, false, TAddFriendForm::TOutcome::RefusedByOther, false,
       AppStr().CloseBtnCaption, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.auth));
    m_bob->BaseInfo().AuthType = c.auth;
    TAddFriendForm* form = Open(m_bob);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Panel(), TPanel::Add);
    EXPECT_EQ(form->memValid->isVisibleTo(form), c.validShown);
    EXPECT_EQ(form->btnOk->text(), AppStr().NextStepBtnCaption);
    EXPECT_EQ(form->cbxGroup->currentText(), QStringLiteral("Friends"));
    form->edtMemoName->setText(QStringLiteral("Bobby"));
    form->memValid->setPlainText(QStringLiteral("  it's Alice  "));
    form->cbxGroup->setCurrentIndex(1);
    const QStringList made = Requests([&] { form->btnOk->click(); });
    if (c.sends) {
      ASSERT_EQ(made.size(), 1) << made.join(QLatin1Char('\n')).toStdString();
      EXPECT_TRUE(made[0].startsWith(QStringLiteral("GroupInviteUsers(2|"))) << made[0].toStdString();
      EXPECT_TRUE(made[0].contains(QStringLiteral("id=\"102\""))) << made[0].toStdString();
      EXPECT_TRUE(made[0].contains(QStringLiteral("commentname=\"Bobby\""))) << made[0].toStdString();
      EXPECT_TRUE(made[0].endsWith(QStringLiteral("|it's Alice)"))) << made[0].toStdString();
    } else {
      EXPECT_EQ(made, QStringList());
    }
    EXPECT_EQ(form->Panel(), TPanel::Finish);
    EXPECT_EQ(form->Outcome(), c.outcome);
    EXPECT_EQ(form->btnOk->isVisibleTo(form), c.okShown);
    EXPECT_FALSE(form->btnOk->isEnabled());
    EXPECT_EQ(form->btnCancel->text(), c.cancel);
    EXPECT_EQ(form->imgRefuse->isVisibleTo(form), c.refusedPicture);
    EXPECT_EQ(form->imgOk->isVisibleTo(form), !c.refusedPicture);
    // Whatever the caption, Cancel only closes here.
    form->btnCancel->click();
    SettlePosted();
    EXPECT_EQ(TAddFriendForm::FindAddFriendForm(kBob), nullptr);
    EXPECT_TRUE(chats.empty());
  }
}

// The outcome the server's events report on an open dialog.
TEST_F(AddFriendTest, FinishesOnTheServersEvents) {
  struct Case {
    const char* name;
    std::function<void()> send;
    TAddFriendForm::TOutcome outcome;
    QString prompt;
    bool sound;
    bool okShown;
    QString cancel;
  };
  auto bus = [this](TQMsg& msg) { m_app->Bus().Send(msg); };
  const Case cases[] = {
      {"accepted",
       [&] {
         TGroupUserInviteAcceptedMsg msg;
         msg.GroupType = gtFriendGroup;
         msg.UserID = kBob;
         bus(msg);
       },
       TAddFriendForm::TOutcome::AcceptedByOther, QStringLiteral("对方同意了您的好友添加请求。"), false, true,
       QStringLiteral("发起会话")},
      {"refused with a reason",
       [&] {
         TGroupUserInviteRefusedMsg msg;
         msg.GroupType = gtFriendGroup;
         msg.UserID = kBob;
         msg.Reason = QStringLiteral("Who are you?");
         bus(msg);
       },
       TAddFriendForm::TOutcome::RefusedByOther,
       QStringLiteral("对方拒绝了您的添加好友请求。\r\n拒绝理由：Who are you?"), true, false,
       AppStr().OKBtnCaption},
      {"refused without a reason",
       [&] {
         TGroupUserInviteRefusedMsg msg;
         msg.GroupType = gtFriendGroup;
         msg.UserID = kBob;
         bus(msg);
       },
       TAddFriendForm::TOutcome::RefusedByOther, QStringLiteral("对方拒绝了您的添加好友请求。"), true, false,
       AppStr().OKBtnCaption},
      {"added as a friend",
       [&] {
         TGroupUserAddedMsg msg;
         msg.GroupType = gtFriendGroup;
         msg.GroupID = kFriendsGroup;
         msg.UserXml = UserXml(m_bob);
         bus(msg);
       },
       TAddFriendForm::TOutcome::NowFriends, QStringLiteral("您已经和 Bob 成为好友。"), true, true,
       QStringLiteral("发起会话")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    TAddFriendForm* form = Open(m_bob);
    ASSERT_NE(form, nullptr);
    // Events of another user or another group type change nothing.
    TGroupUserInviteAcceptedMsg other;
    other.GroupType = gtFriendGroup;
    other.UserID = kCarol;
    bus(other);
    TGroupUserInviteAcceptedMsg crowd;
    crowd.GroupType = gtCrowd;
    crowd.UserID = kBob;
    bus(crowd);
    EXPECT_EQ(form->Panel(), TPanel::Add);
    c.send();
    EXPECT_EQ(form->Panel(), TPanel::Finish);
    EXPECT_EQ(form->Outcome(), c.outcome);
    EXPECT_EQ(form->lblFinishPrompt->text(), c.prompt);
    EXPECT_EQ(sounds, c.sound ? QStringList{kSysSound} : QStringList());
    EXPECT_EQ(form->btnOk->isVisibleTo(form), c.okShown);
    EXPECT_EQ(form->btnCancel->text(), c.cancel);
    form->btnCancel->click();
    SettlePosted();
    EXPECT_EQ(chats.size(), c.cancel == QStringLiteral("发起会话") ? 1u : 0u);
    chats.clear();
  }
  // The sound follows the per-user settings.
  Config().SysSoundInfo().SysMsgSoundEnabled = false;
  sounds.clear();
  Open(m_bob);
  Invite(m_bob, QString());
  EXPECT_EQ(sounds, QStringList());
}

// A request from the user I am adding: the answer panel, then an acceptance
// (not a new request) into the chosen group with the memo name.
TEST_F(AddFriendTest, APendingRequestIsAcceptedNotRepeated) {
  m_bob->BaseInfo().AuthType = ateNeedCheck;
  TAddFriendForm* form = Open(m_bob);
  ASSERT_NE(form, nullptr);
  Invite(m_carol, QStringLiteral("not for this dialog"));
  EXPECT_EQ(form->Panel(), TPanel::Add);
  Invite(m_bob, QStringLiteral("Let's connect"));
  EXPECT_EQ(form->Panel(), TPanel::Answer);
  EXPECT_TRUE(form->PendingRequest());
  EXPECT_EQ(form->memAdditInfo->toPlainText(), QStringLiteral("Let's connect"));
  EXPECT_TRUE(form->memAdditInfo->isReadOnly());
  EXPECT_TRUE(form->rbAccept->isChecked());
  EXPECT_FALSE(form->edtReason->isEnabled());
  EXPECT_EQ(sounds, QStringList{kSysSound});

  // Accept: back to the add panel for group and memo name, nothing sent yet.
  EXPECT_EQ(Requests([&] { form->btnOk->click(); }), QStringList());
  EXPECT_EQ(form->Panel(), TPanel::Add);
  EXPECT_FALSE(form->memValid->isVisibleTo(form));
  EXPECT_FALSE(form->lblWaiting->isVisibleTo(form));
  form->cbxGroup->setCurrentIndex(1);
  form->edtMemoName->setText(QStringLiteral("Bobby"));
  const QStringList made = Requests([&] { form->btnOk->click(); });
  EXPECT_EQ(made, (QStringList{QStringLiteral("GroupAcceptInvite(2|102|2001)"),
                               QStringLiteral("ImChangeFriendMemoName(2001|Bobby)")}));
  EXPECT_EQ(m_bob->MemoName, QStringLiteral("Bobby"));
  EXPECT_EQ(form->Outcome(), TAddFriendForm::TOutcome::NowFriends);
  EXPECT_EQ(form->btnOk->text(), AppStr().FinishedBtnCaption);
  EXPECT_TRUE(form->btnOk->isEnabled());
  // Start a conversation: the chat opens, the dialog closes.
  form->btnCancel->click();
  SettlePosted();
  EXPECT_EQ(chats, std::vector<TDrawObject*>{m_bob});
  EXPECT_EQ(TAddFriendForm::FindAddFriendForm(kBob), nullptr);
}

// A request handed in by another window, refused with a reason.
TEST_F(AddFriendTest, AHandedRequestIsRefusedWithAReason) {
  TGroupUserInviteMsg invite;
  invite.GroupType = gtFriendGroup;
  invite.SrcUserXml = UserXml(m_bob);
  invite.Reason = QStringLiteral("Hi Alice");
  auto* form = qobject_cast<TAddFriendForm*>(m_openers->HandAddFriendInvite(m_bob, invite));
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->Panel(), TPanel::Answer);
  form->rbRefuse->setChecked(true);
  EXPECT_TRUE(form->edtReason->isEnabled());
  form->edtReason->setText(QStringLiteral(" Busy "));
  EXPECT_EQ(Requests([&] { form->btnOk->click(); }),
            QStringList{QStringLiteral("GroupRefuseInvite(2|0|2001|Busy)")});
  EXPECT_EQ(form->lblFinishPrompt->text(), QStringLiteral("您已经拒绝了 Bob 加您为好友的请求。"));
  EXPECT_FALSE(form->btnOk->isVisibleTo(form));
  EXPECT_EQ(form->btnCancel->text(), AppStr().FinishedBtnCaption);
  // Handed again: the same dialog.
  EXPECT_EQ(m_openers->HandAddFriendInvite(m_bob, invite), form);
  EXPECT_EQ(OpenForms<TAddFriendForm>().size(), 1);
}

// An existing friend: a memo name or a group change only when changed.
TEST_F(AddFriendTest, AFriendChangesOnlyWhatChanged) {
  struct Case {
    const char* name;
    QString stored;
    QString typed;  // null: the box is not touched
    int groupIndex;
    QStringList requests;
  };
  const QString longName(40, QLatin1Char('x'));
  const Case cases[] = {
      {"nothing touched", QStringLiteral("CC"), QString(), 0, {}},
      {"a stored name longer than the box, untouched", longName, QString(), 0, {}},
      {"memo name",
       QStringLiteral("CC"),
       QStringLiteral("Caro"),
       0,
       {QStringLiteral("ImChangeFriendMemoName(2002|Caro)")}},
      {"group", QStringLiteral("CC"), QString(), 1, {QStringLiteral("GroupMoveUserTo(2|101|102|2002)")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_carol->MemoName = c.stored;
    TAddFriendForm* form = Open(m_carol);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->pnlAlready->isVisibleTo(form));
    EXPECT_EQ(form->lblAlreadyFriend->text(),
              m_carol->GetDisplayName() + QStringLiteral(" 已经是您的好友，不能重复添加。"));
    EXPECT_EQ(form->lblMemoName->text(), QStringLiteral("您可以修改备注姓名:"));
    EXPECT_EQ(form->edtMemoName->text(), c.stored.left(TAddFriendForm::kMaxMemoNameLength));
    EXPECT_EQ(form->cbxGroup->currentText(), QStringLiteral("Friends"));
    EXPECT_EQ(form->btnOk->text(), AppStr().FinishedBtnCaption);
    EXPECT_EQ(form->btnCancel->text(), QStringLiteral("发起会话"));
    if (!c.typed.isNull()) form->edtMemoName->setText(c.typed);
    form->cbxGroup->setCurrentIndex(c.groupIndex);
    EXPECT_EQ(Requests([&] { form->btnOk->click(); }), c.requests);
    SettlePosted();
    EXPECT_EQ(TAddFriendForm::FindAddFriendForm(kCarol), nullptr);
    // My own change shows at once.
    EXPECT_EQ(m_carol->MemoName, c.typed.isNull() ? c.stored : c.typed);
  }
  EXPECT_TRUE(chats.empty());
}

// The user leaves my blocked list before the request; the settings are
// saved only when the list changed.
TEST_F(AddFriendTest, LeavesTheBlockedListAndSavesOnlyOnAChange) {
  const QString file = TPalvofn::GetUserConfigFile();
  TQuarvStrList& blocked = Config().FriendMgrInfo().ShieldMsgUserCodes();
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed);
    blocked.Clear();
    blocked.AddStr(QStringLiteral("3003"));
    if (listed) {
      blocked.AddStr(QStringLiteral("2001"));
      blocked.AddStr(QStringLiteral("2001"));
    }
    QFile::remove(file);
    TAddFriendForm* form = Open(m_bob);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Requests([&] { form->btnOk->click(); }).size(), 1);
    EXPECT_EQ(blocked.GetCount(), 1);
    EXPECT_EQ(blocked.GetItem(0)->Str(), QStringLiteral("3003"));
    EXPECT_EQ(QFile::exists(file), listed);
    delete form;
  }
  // A user who refuses everyone gets no request, and my list stays as it is.
  blocked.AddStr(QStringLiteral("2001"));
  m_bob->BaseInfo().AuthType = ateDisallowAll;
  QFile::remove(file);
  TAddFriendForm* form = Open(m_bob);
  EXPECT_EQ(Requests([&] { form->btnOk->click(); }), QStringList());
  EXPECT_EQ(blocked.IndexOf(QStringLiteral("2001")), 1);
  EXPECT_FALSE(QFile::exists(file));
}

// A friend group made from the dialog becomes the chosen group; a destroyed
// one leaves the list.
TEST_F(AddFriendTest, ANewGroupIsChosenAndADestroyedOneLeaves) {
  TAddFriendForm* form = Open(m_bob);
  ASSERT_NE(form, nullptr);
  QTimer::singleShot(0, [] {
    auto* box = TQuarvVclfn::FindForm<TInputQueryForm>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Alice - 添加分组"));
    EXPECT_EQ(box->edtValue->maxLength(), TAddFriendForm::kMaxGroupNameLength);
    box->edtValue->setText(QStringLiteral(" Family "));
    box->btnOk->click();
  });
  const QStringList made = Requests([&] { form->lblNewGroup->Clicked(); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made[0].startsWith(QStringLiteral("GroupCreate(2|"))) << made[0].toStdString();
  EXPECT_TRUE(made[0].contains(QStringLiteral("Family"))) << made[0].toStdString();

  TGroupAddedMsg added;
  added.GroupType = gtFriendGroup;
  added.GroupID = 103;
  added.GroupXml = QStringLiteral("<friendgroup id=\"103\" name=\"Family\"/>");
  m_app->Bus().Send(added);
  EXPECT_EQ(form->cbxGroup->count(), 3);
  EXPECT_EQ(form->cbxGroup->currentText(), QStringLiteral("Family"));
  EXPECT_EQ(form->ChosenGroupId(), 103);

  // The chosen group destroyed: the first one is chosen.
  m_app->MyFriendGroups().Remove(m_app->MyFriendGroups().FindByID(103));
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtFriendGroup;
  destroyed.GroupID = 103;
  m_app->Bus().Send(destroyed);
  EXPECT_EQ(form->cbxGroup->count(), 2);
  EXPECT_EQ(form->cbxGroup->currentText(), QStringLiteral("Friends"));
  // Another one destroyed: the choice stays.
  destroyed.GroupID = kWorkGroup;
  m_app->Bus().Send(destroyed);
  EXPECT_EQ(form->cbxGroup->count(), 1);
  EXPECT_EQ(form->cbxGroup->currentText(), QStringLiteral("Friends"));
}

// One dialog per user, none for me; offline nothing goes out.
TEST_F(AddFriendTest, OneDialogPerUserNoneForMeNothingOffline) {
  TAddFriendForm* form = Open(m_bob);
  ASSERT_NE(form, nullptr);
  m_openers->ShowAddFriend(m_bob);
  EXPECT_EQ(OpenForms<TAddFriendForm>().size(), 1);
  EXPECT_EQ(m_openers->FindAddFriendForm(kBob), form);
  EXPECT_EQ(m_openers->FindAddFriendForm(kCarol), nullptr);
  m_openers->ShowAddFriend(m_app->Me());
  m_openers->ShowAddFriend(nullptr);
  TGroupUserInviteMsg invite;
  invite.GroupType = gtFriendGroup;
  EXPECT_EQ(m_openers->HandAddFriendInvite(m_app->Me(), invite), nullptr);
  EXPECT_EQ(OpenForms<TAddFriendForm>().size(), 1);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Alice - 添加好友"));
  EXPECT_EQ(form->size(), QSize(TAddFriendForm::kWidth, TAddFriendForm::kHeight));

  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  EXPECT_EQ(Requests([&] { form->btnOk->click(); }), QStringList());
  EXPECT_EQ(boxes, QStringList{AppStr().CannotSendCmdWhenOffline});
  EXPECT_EQ(form->Panel(), TPanel::Add);
}

// Sex and age as the user's privacy lets me see them.
TEST_F(AddFriendTest, ShowsSexAndAgeByPrivacy) {
  m_bob->BaseInfo().Sex = ustWoman;
  m_bob->BaseInfo().Birthday = QDateTimeToDateTime(QDate(1990, 1, 1).startOfDay());
  struct Case {
    TPrivacyProtectEnum privacy;
    bool shown;
  };
  for (const Case& c : {Case{ppeAllowAll, true}, Case{ppeOnlyFriends, false}, Case{ppeDisallowAll, false}}) {
    SCOPED_TRACE(static_cast<int>(c.privacy));
    m_bob->BaseInfo().Privacy = c.privacy;
    TAddFriendForm* form = Open(m_bob);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->lblSex->text() == QStringLiteral("性别: -"), !c.shown)
        << form->lblSex->text().toStdString();
    EXPECT_EQ(form->lblAge->text() == QStringLiteral("年龄: -"), !c.shown)
        << form->lblAge->text().toStdString();
    EXPECT_EQ(form->pbNickname->text(), QStringLiteral("Bob"));
    delete form;
  }
}

// Looking at the dialog answers the user's friend reminder; the reminder's
// message brings the dialog forward.
TEST_F(AddFriendTest, ActivationPopsTheFriendReminder) {
  TAddFriendForm* form = Open(m_bob);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return form->isActiveWindow(); }));
  EXPECT_EQ(m_pops->popped, std::vector<TRttiObject*>{m_bob});
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return !form->isActiveWindow(); }));
  TUIAddFriendReminderMsg reminder;
  reminder.GroupOrUser = m_carol;
  m_app->Bus().Send(reminder);
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->isActiveWindow());
  reminder.GroupOrUser = m_bob;
  m_app->Bus().Send(reminder);
  EXPECT_TRUE(palvotest::ProcessUntil([&] { return form->isActiveWindow(); }));
}

// Enter presses OK, Escape closes and opens nothing.
TEST_F(AddFriendTest, EnterAndEscapeWorkAsExpected) {
  TAddFriendForm* form = Open(m_bob);
  ASSERT_NE(form, nullptr);
  form->edtMemoName->setFocus();
  const QStringList made = Requests([&] {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(form->edtMemoName, &enter);
  });
  EXPECT_EQ(made.size(), 1);
  EXPECT_EQ(form->Panel(), TPanel::Finish);
  delete form;

  TAddFriendForm* friendForm = Open(m_carol);
  ASSERT_NE(friendForm, nullptr);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(friendForm, &escape);
  SettlePosted();
  EXPECT_EQ(TAddFriendForm::FindAddFriendForm(kCarol), nullptr);
  EXPECT_TRUE(chats.empty());
}

// English texts from the shipped files, both skins, a screenshot of each panel.
TEST_F(AddFriendTest, HasItsLanguageEntriesSkinsAndScreenshots) {
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  ResetStringTables();
  m_bob->BaseInfo().AuthType = ateNeedCheck;
  TAddFriendForm* form = Open(m_bob);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_EQ(form->btnOk->text(), QStringLiteral("Next"));
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("AddFriendForm-Add")));

  // The button bar repaints in the other skin.
  const auto barColour = [&] {
    return form->pnlBkButtons->grab().toImage().pixelColor(4, form->pnlBkButtons->height() / 2);
  };
  EXPECT_GT(barColour().lightness(), 160);
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  QCoreApplication::processEvents();
  EXPECT_LT(barColour().lightness(), 100);
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  QCoreApplication::processEvents();

  Invite(m_bob, QStringLiteral("Hello, it's Bob from the sales team."));
  EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("AddFriendForm-Answer")));
  TGroupUserInviteRefusedMsg refused;
  refused.GroupType = gtFriendGroup;
  refused.UserID = kBob;
  refused.Reason = QStringLiteral("Sorry, I do not know you.");
  m_app->Bus().Send(refused);
  EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("AddFriendForm-Refused")));
  TGroupUserInviteAcceptedMsg accepted;
  accepted.GroupType = gtFriendGroup;
  accepted.UserID = kBob;
  m_app->Bus().Send(accepted);
  EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("AddFriendForm-Accepted")));

  TAddFriendForm* friendForm = Open(m_carol);
  ASSERT_NE(friendForm, nullptr);
  EXPECT_EQ(palvotest::HanTexts(friendForm).join(QLatin1Char('\n')).toStdString(), "");
  // Longer English texts wrap: the dialog keeps its size.
  EXPECT_EQ(friendForm->size(), QSize(TAddFriendForm::kWidth, TAddFriendForm::kHeight));
  EXPECT_EQ(form->size(), QSize(TAddFriendForm::kWidth, TAddFriendForm::kHeight));
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(friendForm, QStringLiteral("AddFriendForm-Friend")));
  ResetStringTables();
}

}  // namespace addfriendtest
}  // namespace quarv::appcoretest

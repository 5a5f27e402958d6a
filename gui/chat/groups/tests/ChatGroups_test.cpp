// The chat window's group side: the membership events as one table, the
// invitations by picker and by drop, the confirmations, the in-place
// rename, the crowd's message settings, the menus by keyboard, the
// screenshots of the settings menu and of a rename in progress.

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "ChatTest.h"
#include "SelUsersTestSupport.h"
#include "quarv/AddUsersFrm.h"
#include "quarv/ChatWindows.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/DragObject.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/UIQMsgs.h"

namespace quarv::chattest {
namespace {

// Crowds, discussions and departments in these tests all use this id, so a match must also depend
// on the group type. kGroupId + 1, 9202, stands for a group other than the window's.
constexpr int64_t kGroupId = 9201;
constexpr int64_t kDaveId = 7004;
constexpr int64_t kErinId = 7005;

// The two crowd kinds differ only in the creator, which decides who may invite, dissolve or leave.
enum class TKind { User, CrowdOfBob, CrowdOfMine, Discussion, DiscussionNoSubject, Department };
enum class TEffect { Close, Refresh, Nothing };

class ChatGroupsTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    // Each message box leaves its text in boxes and is answered with the current answer, so a test
    // can check both the question and its effect. Other dialogs just get the answer as their
    // result.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        if (QAbstractButton* button = box->button(answer)) button->click();
      }
      return static_cast<int>(answer);
    };
    // The last tree made is remembered so that PickWhile can set its selection.
    m_services->CreateSelUsersTree = [this](QWidget* parent, const TSelUsersTreeOptions& options) {
      tree = new test::TStandInTree(parent, options);
      return tree;
    };
    m_bob = Registered(kBobId, QStringLiteral("Bob"));
    m_carol = Registered(kCarolId, QStringLiteral("Carol"));
    m_dave = NewUser(kDaveId, QStringLiteral("Dave"));
    // Dave's account type 0 differs from the registered type 1, which makes him the user a drop
    // has to leave out.
    m_dave->BaseInfo().AccountType = 0;
    m_erin = Registered(kErinId, QStringLiteral("Erin"));
    auto& openers = FormOpenersIn(*m_services);
    // Records the call instead of opening the window. The second value is 1 for the members page
    // and 0 for any other, as in "crowd Lunch club 0".
    openers.ShowCrowdInfo = [this](TCrowd* crowd, TCrowdInfoPage page) {
      calls << QStringLiteral("crowd %1 %2").arg(crowd->CrowdName).arg(page == TCrowdInfoPage::Members);
    };
    RegisterChatWindows(*m_services);
  }

  // The windows go before the base class takes down the model they point into. The shared drag
  // list is emptied first, since it holds pointers to the test's users.
  void TearDown() override {
    WindowCtx().DragObject().Users().Clear();
    QList<QPointer<TIMPrivateChatForm>> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TIMPrivateChatForm*>(widget)) forms << form;
    // Deleting one window may take another with it. The QPointer is then null, and deleting null
    // does nothing.
    for (const QPointer<TIMPrivateChatForm>& form : forms) delete form.data();
    ChatTest::TearDown();
  }

  TUser* Registered(int64_t id, const QString& name) {
    TUser* user = NewUser(id, name);
    user->BaseInfo().AccountType = 1;
    return user;
  }

  // Hands ownership to the registry and returns the object found at the resulting index, which is
  // the one the tests must go on using.
  template <class T>
  T* Register(std::unique_ptr<T> object, TBaseAllDataList& registry) {
    std::unique_ptr<TQuarvBase> base = std::move(object);
    return static_cast<T*>(registry.GetItem(registry.Insert(base)));
  }

  // A crowd with Bob and me as members. Carol, Dave and Erin are outside it, so they can be
  // invited.
  TCrowd* NewCrowd(int64_t creatorId) {
    auto object = std::make_unique<TCrowd>();
    object->SetCrowdID(kGroupId);
    TCrowd* crowd = Register(std::move(object), m_app->AllCrowds());
    // Cases reuse the same id while only my own lists are emptied between them, so the members are
    // reset in case the registry gives back an earlier object.
    crowd->RefUserList().Clear();
    crowd->CrowdName = QStringLiteral("Lunch club");
    crowd->CreateUserID = creatorId;
    for (TUser* user : {m_bob, m_app->Me()}) crowd->RefUserList().Add(user);
    m_app->MyCrowds().Add(crowd);
    return crowd;
  }

  TDiscussion* NewDiscussion(const QString& subject) {
    auto object = std::make_unique<TDiscussion>();
    object->SetDiscussionID(kGroupId);
    TDiscussion* discussion = Register(std::move(object), m_app->AllDiscussions());
    discussion->RefUserList().Clear();
    discussion->Subject = subject;
    discussion->CreateUserID = kBobId;
    for (TUser* user : {m_bob, m_carol, m_app->Me()}) discussion->RefUserList().Add(user);
    m_app->MyDiscussions().Add(discussion);
    return discussion;
  }

  TPubGroup* NewDepartment() {
    auto object = std::make_unique<TPubGroup>();
    object->ID = kGroupId;
    TPubGroup* group = Register(std::move(object), m_app->AllPubGroups());
    group->Name = QStringLiteral("Sales");
    group->RefUserList().Add(m_app->Me());
    m_app->MyPubGroups().Add(group);
    return group;
  }

  // Builds a fresh chat object for each group kind and puts it into my list. For a user the
  // existing Bob is returned.
  TDrawObject* Make(TKind kind) {
    switch (kind) {
      case TKind::User:
        return m_bob;
      case TKind::CrowdOfBob:
        return NewCrowd(kBobId);
      case TKind::CrowdOfMine:
        return NewCrowd(kMyId);
      case TKind::Discussion:
        return NewDiscussion(QStringLiteral("Release plan"));
      case TKind::DiscussionNoSubject:
        return NewDiscussion(QString());
      case TKind::Department:
        return NewDepartment();
    }
    return nullptr;
  }

  // A new name in the model that only a refreshed header shows.
  void RenameInModel(TDrawObject* object) {
    // No event is sent with the change, so an open window keeps the old name until something
    // refreshes its header.
    if (auto* crowd = dynamic_cast<TCrowd*>(object)) {
      crowd->CrowdName = QStringLiteral("Renamed");
    } else if (auto* discussion = dynamic_cast<TDiscussion*>(object)) {
      // A discussion without a subject is named after its members, so renaming Bob changes its
      // displayed name.
      if (discussion->Subject.isEmpty())
        m_bob->BaseInfo().Nickname = QStringLiteral("Renamed");
      else
        discussion->Subject = QStringLiteral("Renamed");
    } else if (auto* group = dynamic_cast<TPubGroup*>(object)) {
      group->Name = QStringLiteral("Renamed");
    } else if (auto* user = dynamic_cast<TUser*>(object)) {
      user->BaseInfo().Nickname = QStringLiteral("Renamed");
    }
  }

  // Runs the pending events once, so that the window is laid out before a test reads positions or
  // visibility.
  TIMPrivateChatForm* ShownForm(TDrawObject* object) {
    auto* form = CreateForm<TIMPrivateChatForm>(object);
    form->show();
    QCoreApplication::processEvents();
    return form;
  }

  // Whether the window went (its forced close runs through the event loop).
  static bool Closed(const QPointer<TIMPrivateChatForm>& form) {
    // The close arrives as a posted message and the deletion as a deferred one. Plain event
    // processing may leave deferred deletions waiting, so they are sent explicitly. Three rounds
    // are the limit, so a window that stays open ends the loop too.
    for (int i = 0; i < 3 && !form.isNull(); ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return form.isNull();
  }

  // Keeps only the four kinds of group request, so other traffic caused by the action does not
  // disturb the counts.
  QStringList GroupRequests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(Recorder(), action,
                                     {"GroupInviteUsers", "GroupLeave", "GroupDestroy", "GroupModify"});
  }

  // The drop of the users as a drag inside the program carries them.
  bool Drop(TIMPrivateChatForm* form, const QList<TUser*>& users, const QString& format) {
    // DropUsers reads the users from this shared object, so it has to be filled as a real drag
    // would fill it. The ids in the mime data are there for the format only.
    TRefUserList& dragged = WindowCtx().DragObject().Users();
    dragged.Clear();
    QByteArray ids;
    for (TUser* user : users) {
      dragged.Add(user);
      ids += QByteArray::number(static_cast<qlonglong>(user->UserID())) + '\n';
    }
    QMimeData data;
    data.setData(format, ids);
    // The window takes the drag when it carries users; the drop itself
    // reaches only the drag's current target, which a real drag sets.
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form, &enter);
    const bool dropped = form->DropUsers(&data);
    // The drag is taken on the window's right and the format alone, even if the users turn out to
    // be members. An empty drag would be refused as well, but each caller passes at least one
    // user.
    EXPECT_EQ(enter.isAccepted(), form->AcceptsUserDrop() && format == TDragObject::kUsersMimeType);
    dragged.Clear();
    return dropped;
  }

  // Runs the action while the picker answers with the users chosen (none: cancelled).
  void PickWhile(const QList<TDrawObject*>& users, bool ok, const std::function<void()>& action) {
    // The timer is set before the action because the action returns only after the picker has been
    // answered. The callback then runs from the event loop in between, while the locals it refers
    // to are still alive.
    bool picked = false;
    QTimer::singleShot(0, [&] {
      auto* picker = TQuarvVclfn::FindForm<TAddUsersForm>();
      // Without a picker, picked stays false and the check at the end fails.
      if (picker == nullptr || tree == nullptr) return;
      pickerCaption = picker->windowTitle();
      tree->selected = users;
      // Triggering a disabled action does nothing, so the frame first takes in the new selection
      // and then the add action is run.
      picker->SelUsersFrame()->alSelUsersUpdate();
      if (!users.isEmpty()) picker->SelUsersFrame()->acAddUser->trigger();
      picked = true;
      if (ok)
        picker->btnOk->click();
      else
        picker->btnCancel->click();
    });
    action();
    EXPECT_TRUE(picked);
  }

  QMessageBox::StandardButton answer = QMessageBox::Yes;
  test::TStandInTree* tree = nullptr;
  QString pickerCaption;
  QStringList calls;
  TUser* m_bob = nullptr;
  TUser* m_carol = nullptr;
  TUser* m_dave = nullptr;
  TUser* m_erin = nullptr;
};

// Wraps an event of any type into one function type, so that a table can hold different events.
// The message is built and filled anew each time it is sent.
template <class T>
std::function<void(TQMsgMonitor&)> Event(std::function<void(T&)> fill) {
  return [fill](TQMsgMonitor& bus) {
    T msg;
    fill(msg);
    bus.Send(msg);
  };
}

// Every membership event the window follows, by group type, kind of window
// and who: closed without a question, the header refreshed, or nothing.
TEST_F(ChatGroupsTest, MembershipEventsCloseOrRefreshTheWindow) {
  // The before step runs when the chat object exists but its window does not, and send runs once
  // the window is shown. The name goes into the failure trace.
  struct Case {
    const char* name;
    TKind kind;
    std::function<void()> before;
    std::function<void(TQMsgMonitor&)> send;
    TEffect effect;
  };
  auto none = [] {};
  auto userDestroyed = [](int64_t id) {
    return Event<TImUserDestroyedMsg>([id](TImUserDestroyedMsg& m) { m.UserID = id; });
  };
  auto userDeleted = [](int type, int64_t group, int64_t user) {
    return Event<TGroupUserDeletedMsg>([=](TGroupUserDeletedMsg& m) {
      m.GroupType = type;
      m.GroupID = group;
      m.UserID = user;
    });
  };
  auto userAdded = [](int type, int64_t group, const QString& xml) {
    return Event<TGroupUserAddedMsg>([=](TGroupUserAddedMsg& m) {
      m.GroupType = type;
      m.GroupID = group;
      m.UserXml = xml;
    });
  };
  auto destroyed = [](int type, int64_t group) {
    return Event<TGroupDestroyedMsg>([=](TGroupDestroyedMsg& m) {
      m.GroupType = type;
      m.GroupID = group;
    });
  };
  auto kicked = [](int type, int64_t group) {
    return Event<TGroupMeBeKickedMsg>([=](TGroupMeBeKickedMsg& m) {
      m.GroupType = type;
      m.GroupID = group;
      m.AdminUserID = kBobId;
    });
  };
  auto baseInfo = [](int type, int64_t group) {
    return Event<TGroupBaseInfoReportMsg>([=](TGroupBaseInfoReportMsg& m) {
      m.GroupType = type;
      m.GroupID = group;
    });
  };
  auto memberList = [](int type, int64_t group) {
    return Event<TGroupUserListReportMsg>([=](TGroupUserListReportMsg& m) {
      m.GroupType = type;
      m.GroupID = group;
    });
  };
  // This event names only the group type, so the window has to look itself up in my list.
  auto groupList = [](int type) {
    return Event<TGroupListReportMsg>([=](TGroupListReportMsg& m) { m.GroupType = type; });
  };
  // Keeps Bob known through a department after he leaves the friend groups, which turns the close
  // into a refresh.
  auto bobInADepartment = [this] { NewDepartment()->RefUserList().Add(m_bob); };
  // The list is emptied before the window opens, yet the window stays until the report arrives,
  // because only that makes it look.
  auto departmentGone = [this] { m_app->MyPubGroups().Clear(); };
  // The partner's document carries the new name the header then shows.
  const QString bobXml =
      QStringLiteral("<user id=\"%1\" nickname=\"Renamed\" accounttype=\"1\"/>").arg(kBobId);
  const QString carolXml =
      QStringLiteral("<user id=\"%1\" nickname=\"Carol\" accounttype=\"1\"/>").arg(kCarolId);
  // Most closing events are paired with a near miss, such as another user, another id or another
  // group type, so that a handler that is too broad fails as well. The friend rows use group id 1,
  // which the window does not compare.
  const std::vector<Case> cases = {
      {"user destroyed: its window", TKind::User, none, userDestroyed(kBobId), TEffect::Close},
      {"user destroyed: the crowd he created", TKind::CrowdOfBob, none, userDestroyed(kBobId),
       TEffect::Close},
      {"user destroyed: someone else", TKind::User, none, userDestroyed(kCarolId), TEffect::Nothing},
      {"user destroyed: a member of my crowd", TKind::CrowdOfMine, none, userDestroyed(kBobId),
       TEffect::Nothing},
      {"friend removed, still in a department", TKind::User, bobInADepartment,
       userDeleted(gtFriendGroup, 1, kBobId), TEffect::Refresh},
      {"friend removed, in no list", TKind::User, none, userDeleted(gtFriendGroup, 1, kBobId),
       TEffect::Close},
      {"friend removed: another user", TKind::User, none, userDeleted(gtFriendGroup, 1, kCarolId),
       TEffect::Nothing},
      {"removed from the crowd: me", TKind::CrowdOfBob, none, userDeleted(gtCrowd, kGroupId, kMyId),
       TEffect::Close},
      {"removed from the crowd: someone else", TKind::CrowdOfMine, none,
       userDeleted(gtCrowd, kGroupId, kBobId), TEffect::Nothing},
      {"removed from another crowd: me", TKind::CrowdOfBob, none, userDeleted(gtCrowd, kGroupId + 1, kMyId),
       TEffect::Nothing},
      {"removed from the discussion: me", TKind::Discussion, none, userDeleted(gtDiscussion, kGroupId, kMyId),
       TEffect::Close},
      {"removed from the discussion: someone else", TKind::Discussion, none,
       userDeleted(gtDiscussion, kGroupId, kCarolId), TEffect::Refresh},
      {"same id, other kind of group", TKind::Discussion, none, userDeleted(gtCrowd, kGroupId, kMyId),
       TEffect::Nothing},
      {"department gone from my list", TKind::Department, departmentGone, groupList(gtPubGroup),
       TEffect::Close},
      {"department still listed", TKind::Department, none, groupList(gtPubGroup), TEffect::Nothing},
      {"department destroyed", TKind::Department, none, destroyed(gtPubGroup, kGroupId), TEffect::Close},
      {"crowd destroyed", TKind::CrowdOfBob, none, destroyed(gtCrowd, kGroupId), TEffect::Close},
      {"discussion destroyed", TKind::Discussion, none, destroyed(gtDiscussion, kGroupId), TEffect::Close},
      {"another crowd destroyed", TKind::CrowdOfBob, none, destroyed(gtCrowd, kGroupId + 1),
       TEffect::Nothing},
      {"kicked from the crowd", TKind::CrowdOfBob, none, kicked(gtCrowd, kGroupId), TEffect::Close},
      {"kicked from the discussion", TKind::Discussion, none, kicked(gtDiscussion, kGroupId), TEffect::Close},
      {"crowd base information", TKind::CrowdOfMine, none, baseInfo(gtCrowd, kGroupId), TEffect::Refresh},
      {"department base information", TKind::Department, none, baseInfo(gtPubGroup, kGroupId),
       TEffect::Refresh},
      {"discussion base information", TKind::Discussion, none, baseInfo(gtDiscussion, kGroupId),
       TEffect::Refresh},
      {"member list, no subject", TKind::DiscussionNoSubject, none, memberList(gtDiscussion, kGroupId),
       TEffect::Refresh},
      {"member list, with subject", TKind::Discussion, none, memberList(gtDiscussion, kGroupId),
       TEffect::Nothing},
      {"member added, no subject", TKind::DiscussionNoSubject, none,
       userAdded(gtDiscussion, kGroupId, carolXml), TEffect::Refresh},
      {"member added, with subject", TKind::Discussion, none, userAdded(gtDiscussion, kGroupId, carolXml),
       TEffect::Nothing},
      {"the partner added to a group", TKind::User, none, userAdded(gtFriendGroup, 1, bobXml),
       TEffect::Refresh},
      {"someone else added to a group", TKind::User, none, userAdded(gtFriendGroup, 1, carolXml),
       TEffect::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have renamed Bob. He must have his old name back before the window
    // opens, or the later rename would change nothing and a refresh could not be seen.
    m_bob->BaseInfo().Nickname = QStringLiteral("Bob");
    TDrawObject* object = Make(c.kind);
    c.before();
    QPointer<TIMPrivateChatForm> form = ShownForm(object);
    // The name is read before the model changes. A header that was refreshed then differs from it,
    // and one that was left alone does not.
    const QString shown = form->lblNickname->toolTip();
    RenameInModel(object);
    boxes.clear();
    // The event goes through the bus, so the window's subscription is tested together with its
    // handler.
    c.send(m_app->Bus());
    const bool closed = Closed(form);
    EXPECT_EQ(closed, c.effect == TEffect::Close);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    if (!closed) {
      // Both directions count: a refresh that did not happen and one that should not have happened
      // fail alike.
      EXPECT_EQ(form->lblNickname->toolTip() != shown, c.effect == TEffect::Refresh)
          << form->lblNickname->toolTip().toStdString() << " was " << shown.toStdString();
      // A window left open would go on receiving the events of later cases.
      delete form.data();
    }
    // A destroyed crowd or discussion is marked for the other windows.
    if (std::string(c.name) == "crowd destroyed" || std::string(c.name) == "discussion destroyed") {
      // The object can still be read after its window has closed, because the registry holds it
      // and the window only refers to it.
      if (auto* crowd = dynamic_cast<TCrowd*>(object)) EXPECT_TRUE(crowd->Destroyed);
      if (auto* discussion = dynamic_cast<TDiscussion*>(object)) EXPECT_TRUE(discussion->Destroyed);
    }
    // Each case starts with empty lists. Otherwise the department that holds Bob in one friend
    // case would still hold him in the next, and the window would refresh where a close is
    // expected.
    m_app->MyCrowds().Clear();
    m_app->MyDiscussions().Clear();
    m_app->MyPubGroups().Clear();
  }
}

// A forced close asks neither the user nor a busy side frame's session.
TEST_F(ChatGroupsTest, ForcedCloseAsksNothing) {
  QPointer<TIMPrivateChatForm> form = ShownForm(NewCrowd(kBobId));
  // Unsent text gives the window a reason to ask before closing.
  form->SendEditor()->insertPlainText(QStringLiteral("unsent"));
  // Had a question been asked, No would be the reply, so the window could not close by a lucky
  // answer.
  answer = QMessageBox::No;
  TGroupMeBeKickedMsg kick;
  kick.GroupType = gtCrowd;
  kick.GroupID = kGroupId;
  m_app->Bus().Send(kick);
  EXPECT_TRUE(Closed(form));
  EXPECT_TRUE(boxes.isEmpty());
}

// The picker's choice less the members; nothing when none is left or the
// picker is cancelled; only the creator invites into a crowd.
TEST_F(ChatGroupsTest, InvitationsFromThePickerLeaveOutMembers) {
  // The members are Bob and me, so from a choice of Bob and Carol only Carol may appear in the
  // request.
  TCrowd* crowd = NewCrowd(kMyId);
  TIMPrivateChatForm* form = ShownForm(crowd);
  ASSERT_TRUE(form->acBigInviteUsers->isVisible());
  QStringList sent;
  PickWhile({m_bob, m_carol}, true,
            [&] { sent = GroupRequests([&] { form->acBigInviteUsers->trigger(); }); });
  ASSERT_EQ(sent.size(), 1);
  // The number before the bar tells the kind of group: requests for a crowd start with 3 in these
  // tests and those for a discussion with 5.
  EXPECT_TRUE(sent[0].startsWith(QStringLiteral("GroupInviteUsers(3|"))) << sent[0].toStdString();
  EXPECT_TRUE(sent[0].contains(QStringLiteral("id=\"%1\"").arg(kCarolId))) << sent[0].toStdString();
  EXPECT_FALSE(sent[0].contains(QStringLiteral("id=\"%1\"").arg(kBobId))) << sent[0].toStdString();
  EXPECT_EQ(pickerCaption, form->acBigInviteUsers->toolTip());

  // Bob is already a member, so nobody is left after the filter and no request goes out.
  PickWhile({m_bob}, true, [&] { sent = GroupRequests([&] { form->acBigInviteUsers->trigger(); }); });
  EXPECT_TRUE(sent.isEmpty());
  // Carol could still be invited, as the earlier request did not change the member list. So it is
  // the cancelling alone that keeps the request from being sent.
  PickWhile({m_carol}, false, [&] { sent = GroupRequests([&] { form->acBigInviteUsers->trigger(); }); });
  EXPECT_TRUE(sent.isEmpty());
  delete form;
  m_app->MyCrowds().Clear();

  // A discussion invites too, through its own request.
  TIMPrivateChatForm* talk = ShownForm(NewDiscussion(QStringLiteral("Release plan")));
  PickWhile({m_erin, m_carol}, true,
            [&] { sent = GroupRequests([&] { talk->acBigInviteUsers->trigger(); }); });
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].startsWith(QStringLiteral("GroupInviteUsers(5|"))) << sent[0].toStdString();
  EXPECT_TRUE(sent[0].contains(QStringLiteral("id=\"%1\"").arg(kErinId)));
  EXPECT_FALSE(sent[0].contains(QStringLiteral("id=\"%1\"").arg(kCarolId)));
}

// Dropped users: only registered ones who are not members; only a drag
// inside the program; a crowd only by its creator, who is told it went.
TEST_F(ChatGroupsTest, DroppedUsersAreInvited) {
  TIMPrivateChatForm* talk = ShownForm(NewDiscussion(QStringLiteral("Release plan")));
  EXPECT_TRUE(talk->acceptDrops());
  QStringList sent;
  // Dave is no member, so only his account type keeps him out.
  sent = GroupRequests([&] { EXPECT_FALSE(Drop(talk, {m_dave}, TDragObject::kUsersMimeType)); });
  EXPECT_TRUE(sent.isEmpty());
  // Both users are members: the drag is accepted on entering, but the drop itself is refused.
  sent = GroupRequests([&] { EXPECT_FALSE(Drop(talk, {m_bob, m_carol}, TDragObject::kUsersMimeType)); });
  EXPECT_TRUE(sent.isEmpty());
  // The drag object holds Erin, who could be invited, so the refusal can only come from the
  // format.
  sent = GroupRequests([&] { EXPECT_FALSE(Drop(talk, {m_erin}, QStringLiteral("text/uri-list"))); });
  EXPECT_TRUE(sent.isEmpty());
  // One valid user is enough for the drop to succeed. Dave is left out for his account and Bob for
  // his membership, which leaves Erin.
  sent = GroupRequests([&] {
    EXPECT_TRUE(Drop(talk, {m_dave, m_erin, m_bob}, TDragObject::kUsersMimeType));
  });
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].startsWith(QStringLiteral("GroupInviteUsers(5|")));
  EXPECT_TRUE(sent[0].contains(QStringLiteral("id=\"%1\"").arg(kErinId)));
  EXPECT_FALSE(sent[0].contains(QStringLiteral("id=\"%1\"").arg(kDaveId)));
  // The prompt belongs to the crowd's drops; in a discussion the request goes out without one.
  EXPECT_FALSE(talk->pnlPrompt->isVisible());
  delete talk;
  m_app->MyDiscussions().Clear();

  TIMPrivateChatForm* mine = ShownForm(NewCrowd(kMyId));
  sent = GroupRequests([&] { EXPECT_TRUE(Drop(mine, {m_erin}, TDragObject::kUsersMimeType)); });
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].startsWith(QStringLiteral("GroupInviteUsers(3|")));
  EXPECT_TRUE(mine->pnlPrompt->isVisible());
  EXPECT_EQ(mine->lblPrompt->text(), mine->ResCrowdInviteUserSent.Text());
  delete mine;
  m_app->MyCrowds().Clear();

  // In a crowd that is not mine the window does not take drops at all. Drop calls DropUsers
  // directly, so the check made there is tested too.
  TIMPrivateChatForm* bobs = ShownForm(NewCrowd(kBobId));
  EXPECT_FALSE(bobs->acceptDrops());
  sent = GroupRequests([&] { EXPECT_FALSE(Drop(bobs, {m_erin}, TDragObject::kUsersMimeType)); });
  EXPECT_TRUE(sent.isEmpty());
}

// Leaving a discussion, dissolving and leaving a crowd ask first; No sends nothing.
TEST_F(ChatGroupsTest, ConfirmationsBeforeLeavingOrDissolving) {
  // The action is held as a pointer to member, because each case opens its own window.
  struct Case {
    const char* name;
    TKind kind;
    QAction* TIMPrivateChatForm::*action;
    QString question;
    QString request;
  };
  const std::vector<Case> cases = {
      {"leave discussion", TKind::Discussion, &TIMPrivateChatForm::acBigExitDiscussion,
       WideFormat(ImStr().ConfirmLeaveDiscussionFmt, QStringLiteral("Release plan")),
       QStringLiteral("GroupLeave(5|%1)").arg(kGroupId)},
      {"dissolve crowd", TKind::CrowdOfMine, &TIMPrivateChatForm::acCrowdDestroy,
       WideFormat(ImStr().ConfirmDestroyCrowdFmt, QStringLiteral("Lunch club")),
       QStringLiteral("GroupDestroy(3|%1)").arg(kGroupId)},
      {"leave crowd", TKind::CrowdOfBob, &TIMPrivateChatForm::acCrowdLeave,
       WideFormat(ImStr().ConfirmLeaveCrowdFmt, QStringLiteral("Lunch club")),
       QStringLiteral("GroupLeave(3|%1)").arg(kGroupId)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIMPrivateChatForm* form = ShownForm(Make(c.kind));
    QAction* action = form->*c.action;
    EXPECT_TRUE(action->isVisible());
    // No comes first: it leaves the group untouched, so the same window can be asked again for
    // Yes.
    for (auto reply : {QMessageBox::No, QMessageBox::Yes}) {
      answer = reply;
      boxes.clear();
      const QStringList sent = GroupRequests([&] { action->trigger(); });
      // One question for each trigger, with the group's name in it, whichever answer follows.
      EXPECT_EQ(boxes, QStringList{c.question});
      EXPECT_EQ(sent, reply == QMessageBox::Yes ? QStringList{c.request} : QStringList());
    }
    delete form;
    m_app->MyCrowds().Clear();
    m_app->MyDiscussions().Clear();
  }
}

// The rename: a click on the name opens the box over it; Enter, leaving it
// and the window's deactivation commit the trimmed text when it differs and
// I am online; Esc cancels.
TEST_F(ChatGroupsTest, RenameInPlace) {
  TDiscussion* discussion = NewDiscussion(QStringLiteral("Release plan"));
  TIMPrivateChatForm* form = ShownForm(discussion);
  form->activateWindow();
  // Leaving the box is noticed through the focus, and that needs an active window.
  QApplication::setActiveWindow(form);
  QCoreApplication::processEvents();
  auto clickName = [&] {
    QTest::mouseClick(form->lblNickname, Qt::LeftButton);
    QCoreApplication::processEvents();
  };
  clickName();
  ASSERT_TRUE(form->edtName->isVisible());
  // The box takes the label's place, so the two are never shown together.
  EXPECT_FALSE(form->lblNickname->isVisible());
  EXPECT_EQ(form->edtName->text(), QStringLiteral("Release plan"));
  EXPECT_EQ(form->edtName->selectedText(), QStringLiteral("Release plan"));
  EXPECT_EQ(form->edtName->geometry().topLeft(), form->lblNickname->geometry().topLeft());
  // The 16 is the gap kept before the form buttons. The expected width is the whole free space,
  // not the label's own width, which is the smaller one here.
  EXPECT_EQ(form->edtName->width(),
            form->pnlHeader->width() - form->pnlFormBtns->width() - form->lblNickname->x() - 16);
  EXPECT_EQ(form->edtName->maxLength(), 100);

  // The end step is the way the editing finishes. The sent list holds the expected subject, or is
  // empty when no request may go out.
  struct Case {
    const char* name;
    QString typed;
    std::function<void()> end;
    QStringList sent;
  };
  auto enter = [&] { QTest::keyClick(form->edtName, Qt::Key_Return); };
  const QString modify = QStringLiteral("GroupModify(5|%1|").arg(kGroupId);
  // The cases build on each other: the subject goes from "Release plan" to "Launch plan", "Beta
  // plan" and "Gamma plan". The first two must therefore stay ahead of the ones that commit.
  const std::vector<Case> cases = {
      {"the same name", QStringLiteral("Release plan"), enter, {}},
      {"blanks around the same name", QStringLiteral("  Release plan "), enter, {}},
      {"Esc cancels", QStringLiteral("Other"), [&] { QTest::keyClick(form->edtName, Qt::Key_Escape); }, {}},
      {"Enter", QStringLiteral("  Launch plan  "), enter, {QStringLiteral("Launch plan")}},
      {"leaving the box",
       QStringLiteral("Beta plan"),
       [&] { form->SendEditor()->setFocus(); },
       {QStringLiteral("Beta plan")}},
      {"deactivation",
       QStringLiteral("Gamma plan"),
       [&] {
         // The change event is also sent by hand, so that the window reacts even where the
         // platform delivers none.
         QApplication::setActiveWindow(nullptr);
         QEvent change(QEvent::ActivationChange);
         QCoreApplication::sendEvent(form, &change);
       },
       {QStringLiteral("Gamma plan")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QApplication::setActiveWindow(form);
    QCoreApplication::processEvents();
    const QString before = discussion->Subject;
    clickName();
    ASSERT_TRUE(form->edtName->isVisible());
    form->edtName->setText(c.typed);
    // Hiding the box ends its editing a second time, so the exact count below also shows that one
    // rename does not send two requests.
    const QStringList sent = GroupRequests(c.end);
    EXPECT_FALSE(form->edtName->isVisible());
    EXPECT_TRUE(form->lblNickname->isVisible());
    // An assertion, not an expectation, because the checks below read the first element.
    ASSERT_EQ(sent.size(), c.sent.size()) << sent.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(form->isVisible());
    if (c.sent.isEmpty()) {
      // A rename that sends nothing must leave the model alone as well.
      EXPECT_EQ(discussion->Subject, before);
      continue;
    }
    EXPECT_TRUE(sent[0].startsWith(modify)) << sent[0].toStdString();
    EXPECT_TRUE(sent[0].contains(c.sent[0])) << sent[0].toStdString();
    EXPECT_EQ(discussion->Subject, c.sent[0]);
    EXPECT_EQ(form->lblNickname->text(), c.sent[0]);
  }

  // Offline only ends the editing.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  QApplication::setActiveWindow(form);
  clickName();
  form->edtName->setText(QStringLiteral("Offline plan"));
  EXPECT_TRUE(GroupRequests(enter).isEmpty());
  EXPECT_FALSE(form->edtName->isVisible());
  // The last name committed while online is still in place, so the offline text was not stored.
  EXPECT_EQ(discussion->Subject, QStringLiteral("Gamma plan"));
}

// A conference from a group chat invites its members, never me; from a
// department, the department; with the action's hint as the caption.
TEST_F(ChatGroupsTest, CreateConferenceFromTheChat) {
  QStringList made;
  // Records the group's name, the users and the caption in one text in place of opening the
  // conference window.
  FormOpenersIn(*m_services).ShowCreateConf = [&made](TPubGroup* group, TConf*, const QList<TUser*>& users,
                                                      const QString& caption) {
    QStringList names;
    for (TUser* user : users) names << user->BaseInfo().Nickname;
    made << QStringLiteral("%1 [%2] %3")
                .arg(group != nullptr ? group->Name : QString(), names.join(QLatin1Char(',')), caption);
  };
  for (TKind kind : {TKind::Discussion, TKind::Department, TKind::User}) {
    TIMPrivateChatForm* form = ShownForm(Make(kind));
    ASSERT_TRUE(form->acBigCreateConf->isEnabled());
    form->acBigCreateConf->trigger();
    delete form;
  }
  // The text begins with a blank where no department was passed. The department passes itself and
  // no users, the discussion its members without me, and the user chat only the partner.
  EXPECT_EQ(made, (QStringList{QStringLiteral(" [Bob,Carol] 创建会议"), QStringLiteral("Sales [] 创建会议"),
                               QStringLiteral(" [Bob] 创建会议")}));
}

// The crowd's message settings: a choice already in force neither writes
// nor notifies; the others store and notify; skipping pictures toggles.
TEST_F(ChatGroupsTest, CrowdMessageSettings) {
  TCrowd* crowd = NewCrowd(kBobId);
  TIMPrivateChatForm* form = ShownForm(crowd);
  QObject owner;
  int notices = 0;
  // Counts the notices, so that a choice that changes nothing can be told from one that stores a
  // value.
  m_app->Bus().AddListener<TUIIMCrowdInfoChangedMsg>(&owner, [&](TUIIMCrowdInfoChangedMsg& msg) {
    EXPECT_EQ(msg.CrowdID, kGroupId);
    ++notices;
  });
  ASSERT_EQ(crowd->MsgType(), 0);
  EXPECT_TRUE(form->acCrowdMsgAllow->isChecked());
  // Triggering a checked item unchecks it at first; the mark below is back only because the window
  // restores it from the crowd's setting.
  form->acCrowdMsgAllow->trigger();
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(crowd->MsgType(), 0);
  EXPECT_TRUE(form->acCrowdMsgAllow->isChecked());

  form->acCrowdMsgSkipPicture->trigger();
  EXPECT_EQ(notices, 1);
  EXPECT_TRUE(crowd->SkipPicMsg());
  EXPECT_TRUE(form->acCrowdMsgSkipPicture->isChecked());

  form->acCrowdMsgSkipAll->trigger();
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(crowd->MsgType(), 1);
  EXPECT_TRUE(form->acCrowdMsgSkipAll->isChecked());
  EXPECT_FALSE(form->acCrowdMsgAllow->isChecked());
  EXPECT_FALSE(form->acCrowdMsgSkipPicture->isEnabled());
  // The second identical choice must leave the count at 2.
  form->acCrowdMsgSkipAll->trigger();
  EXPECT_EQ(notices, 2);

  // Receiving has to be chosen again first: the picture action is disabled under skip-all, and a
  // disabled action does not trigger.
  form->acCrowdMsgAllow->trigger();
  EXPECT_EQ(notices, 3);
  EXPECT_EQ(crowd->MsgType(), 0);
  form->acCrowdMsgSkipPicture->trigger();
  EXPECT_EQ(notices, 4);
  EXPECT_FALSE(crowd->SkipPicMsg());
  // The settings menu holds them under its own submenu.
  EXPECT_TRUE(form->ppCrowdSettingsMenu->actions().contains(form->ppCrowdMsgMenu->menuAction()));
}

// Every group action is reached from the keyboard: the settings button
// opens its menu with the space bar, the arrows and Enter run an item.
TEST_F(ChatGroupsTest, GroupActionsByKeyboard) {
  // The crowd is mine, so the menu is expected to offer dissolving and not leaving.
  TIMPrivateChatForm* form = ShownForm(NewCrowd(kMyId));
  QApplication::setActiveWindow(form);
  form->btnBigCrowdSettings->setFocus();
  ASSERT_TRUE(form->btnBigCrowdSettings->focusPolicy() & Qt::TabFocus);
  QStringList seen;
  // Set before the key press, because the open menu keeps control until an item is chosen. The
  // callback lists the items and chooses one from inside the menu.
  QTimer::singleShot(0, [&] {
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    for (QAction* action : menu->actions())
      if (action->isVisible() && !action->isSeparator()) seen << action->text();
    // The first item, by the keyboard.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QTest::keyClick(form->btnBigCrowdSettings, Qt::Key_Space);
  QCoreApplication::processEvents();
  // Only visible items are compared, in menu order, so hidden actions and separators do not count.
  EXPECT_EQ(seen, (QStringList{form->acCrowdModifyInfo->text(), form->ppCrowdMsgMenu->title(),
                               form->acCrowdMemberMgr->text(), form->acCrowdDestroy->text()}));
  // The first item opened the crowd's information; the 0 says that it was not on the members page.
  EXPECT_EQ(calls, QStringList{QStringLiteral("crowd Lunch club 0")});
  // The large buttons take the keyboard focus too.
  for (QToolButton* button : {form->btnBigInviteUsers, form->btnBigCreateConf}) {
    // isVisibleTo looks at the button's own state relative to the window, whatever the window's
    // state on the screen.
    EXPECT_TRUE(button->isVisibleTo(form)) << button->objectName().toStdString();
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->objectName().toStdString();
  }
}

// The crowd window's settings menu with its message submenu, and a rename in
// progress, in both languages and skins.
TEST_F(ChatGroupsTest, Screenshots) {
  TCrowd* crowd = NewCrowd(kMyId);
  TDiscussion* discussion = NewDiscussion(QStringLiteral("Release plan"));
  // An open menu is a window of its own and would not be part of the form's picture. Both menus
  // are therefore grabbed separately and painted into it where they would appear.
  SaveScreenshots(QStringLiteral("chat-crowd-settings-menu"), [crowd]() -> QWidget* {
    // The form lives only until the picture is composed. The label returned carries its own copy
    // of the image and the title.
    std::unique_ptr<TIMPrivateChatForm> form(CreateForm<TIMPrivateChatForm>(crowd));
    form->show();
    QCoreApplication::processEvents();
    QImage picture = Picture(form.get());
    QPainter g(&picture);
    const QPoint below =
        form->btnBigCrowdSettings->mapTo(form.get(), QPoint(0, form->btnBigCrowdSettings->height()));
    QMenu* menu = form->ppCrowdSettingsMenu;
    // The menus are never opened, so style and size have to be applied by hand before grabbing
    // them.
    menu->ensurePolished();
    menu->adjustSize();
    g.drawImage(below, menu->grab().toImage());
    QMenu* sub = form->ppCrowdMsgMenu;
    sub->ensurePolished();
    sub->adjustSize();
    const QRect item = menu->actionGeometry(sub->menuAction());
    // The submenu starts at the height of its own item and overlaps the menu by 4 pixels: with the
    // menu at x 300 and 200 wide, it is drawn at x 496.
    g.drawImage(below + QPoint(menu->width() - 4, item.top()), sub->grab().toImage());
    // The painter must be finished with the image before a pixmap is made from it.
    g.end();
    auto* label = new QLabel();
    label->setPixmap(QPixmap::fromImage(picture));
    label->setFixedSize(picture.size());
    label->setWindowTitle(form->windowTitle());
    return label;
  });
  SaveScreenshots(QStringLiteral("chat-discussion-rename"), [discussion]() -> QWidget* {
    auto* form = CreateForm<TIMPrivateChatForm>(discussion);
    form->show();
    QCoreApplication::processEvents();
    // The rename is started directly, without a click on the name. The box stays open because
    // nothing here takes the focus away or commits the text.
    form->StartRename();
    form->edtName->setText(QStringLiteral("Release plan 发布计划"));
    form->edtName->selectAll();
    return form;
  });
}

}  // namespace
}  // namespace quarv::chattest

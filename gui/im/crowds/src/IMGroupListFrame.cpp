/*
 * Runs one page with a list of groups: it wires the group actions to the selected group, picks the
 * popup menus, saves the avatar settings and keeps the list in step with the message bus. Calls
 * such as GroupType, MyGroups and NamedByMembers let the same code serve crowds and discussions.
 * The constructor makes just the view actions and menus; Init must follow with the list box and
 * the group actions before anything here touches the list. Bus listeners change the group list
 * first and then call RefreshRows, or merely repaint when the rows stay the same.
 */
#include "quarv/IMGroupListFrame.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/ConfigClasses.h"
#include "quarv/CrowdRowActions.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMGroupListBox.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserList.h"
#include "quarv/WindowContext.h"

namespace quarv {

TIMGroupListFrame::TIMGroupListFrame(QWidget* owner) : TBaseIMMainFrame(owner) {
  acViewAvatarSmall = NewNamedAction(this, "acViewAvatarSmall", true);
  acViewAvatarBig = NewNamedAction(this, "acViewAvatarBig", true);
  acViewAvatarSelBig = NewNamedAction(this, "acViewAvatarSelBig", true);
  ppView = NewNamedMenu(this, "ppView");
  pmAvatar = NewNamedMenu(this, "pmAvatar");
  pmMsgSettings = NewNamedMenu(this, "pmMsgSettings");
  pmAllMsgSettings = NewNamedMenu(this, "pmAllMsgSettings");
  pmAvatar->addActions({acViewAvatarBig, acViewAvatarSmall});
  pmAvatar->addSeparator();
  pmAvatar->addAction(acViewAvatarSelBig);
  connect(acViewAvatarSmall, &QAction::triggered, this, [this] { SetAvatarSize(aseSmall); });
  connect(acViewAvatarBig, &QAction::triggered, this, [this] { SetAvatarSize(aseBig); });
  connect(acViewAvatarSelBig, &QAction::triggered, this, [this] {
    // Toggles the stored option, not the check mark, which UpdateActions derives from the option
    // before a menu shows.
    m_box->Options().SetAvatarSelBig(!m_box->Options().AvatarSelBig());
    m_box->Resize();
    SaveSettings();
  });
}

TIMGroupListFrame::~TIMGroupListFrame() {
  // The listeners go before the list box they reach.
  WindowCtx().Bus().RemoveListener(this);
  // Qt would delete the box as a child widget only after this destructor body; deleting it here
  // also detaches it from its parent, so it is not deleted twice.
  delete m_box;
}

// The box and the actions are stored before anything is connected, because the listeners and
// handlers reach them through the members.
void TIMGroupListFrame::Init(TIMGroupListBox* box, const TGroupActions& actions, QMenu* rowMenu) {
  m_box = box;
  m_actions = actions;
  m_rowMenu = rowMenu;
  SubscribeBusMsgs();
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_box);
  // Without saved settings the box keeps its own defaults.
  if (const TBaseFrameInfo* settings = Settings()) {
    m_box->Options().SetAvatarSize(settings->AvatarSize);
    m_box->Options().SetAvatarSelBig(settings->AvatarSelBig);
  }
  m_box->OnQueryPopupMenu.Set(this, [this](int x, int y, QMenu*& menu) { menu = PopupMenuFor(x, y); });
  connect(m_box, &TIMGroupListBox::DblClick, this, &TIMGroupListFrame::ListBoxDblClick);
  connect(m_box, &TIMGroupListBox::RowActivated, this, [this] { Execute(m_actions.Row->Chat); });
  connect(m_box, &TIMGroupListBox::DestObjectButtonClick, this, &TIMGroupListFrame::DestObjectButtonClick);
  for (QMenu* menu : {ppView, m_rowMenu})
    connect(menu, &QMenu::aboutToShow, this, &TIMGroupListFrame::UpdateActions);
  // These marks need a walk through the whole group list, so they are worked out when the view
  // menu opens and not in UpdateActions.
  connect(ppView, &QMenu::aboutToShow, this, &TIMGroupListFrame::UpdateAllGroupsCheckMarks);

  // A value of -1 leaves that setting as it is: (0, -1) receives messages and keeps the picture
  // setting, (-1, 1) skips pictures and keeps the message type.
  const auto settings = [this](int msgType, int skipPicMsg) {
    if (TDrawObject* object = Selected()) SetMsgSettings(*object, msgType, skipPicMsg);
    m_box->viewport()->update();
  };
  connect(m_actions.MsgRecv, &QAction::triggered, this, [settings] { settings(0, -1); });
  connect(m_actions.MsgSkip, &QAction::triggered, this, [settings] { settings(1, -1); });
  connect(m_actions.SkipPicMsg, &QAction::triggered, this, [this, settings] {
    TDrawObject* object = Selected();
    if (object == nullptr) return;
    int msgType = 0;
    bool skip = false;
    // The new value comes from the stored setting, because Qt has already flipped the check mark
    // of a checkable action when triggered arrives. A stored true becomes 0, a stored false
    // becomes 1.
    GetMsgSettings(*object, msgType, skip);
    settings(-1, skip ? 0 : 1);
  });
  connect(m_actions.AllMsgRecv, &QAction::triggered, this, [this] { SetAllMsgSettings(0, -1); });
  connect(m_actions.AllMsgSkip, &QAction::triggered, this, [this] { SetAllMsgSettings(1, -1); });
  // Sets, never clears.
  connect(m_actions.AllSkipPicMsg, &QAction::triggered, this, [this] { SetAllMsgSettings(-1, 1); });
  // The group is looked up at the moment of asking, so the row actions follow the current
  // selection.
  m_actions.Row->OnQueryGroup.Set(this, [this](TDrawObject*& group) { group = Selected(); });
  for (QAction* action : {m_actions.MsgRecv, m_actions.MsgSkip, m_actions.SkipPicMsg, m_actions.AllMsgRecv,
                          m_actions.AllMsgSkip, m_actions.AllSkipPicMsg})
    action->setCheckable(true);
  m_box->show();
  // Groups listed before this frame existed get their rows here.
  m_box->RefreshRows();
}

// Uses the actions stored by Init, so it has to run after it.
void TIMGroupListFrame::FillMsgSettingsMenus() {
  pmMsgSettings->addActions({m_actions.MsgRecv, m_actions.MsgSkip});
  pmMsgSettings->addSeparator();
  pmMsgSettings->addAction(m_actions.SkipPicMsg);
  pmAllMsgSettings->addActions({m_actions.AllMsgRecv, m_actions.AllMsgSkip});
  pmAllMsgSettings->addSeparator();
  pmAllMsgSettings->addAction(m_actions.AllSkipPicMsg);
}

void TIMGroupListFrame::SaveSettings() {
  TBaseFrameInfo* settings = Settings();
  // No settings object means nothing is saved; the options still apply to the open box.
  if (settings == nullptr) return;
  settings->AvatarSize = m_box->Options().AvatarSize();
  settings->AvatarSelBig = m_box->Options().AvatarSelBig();
  if (TMyConfig* config = CurrentMyConfig()) config->Save();
}

void TIMGroupListFrame::SetAvatarSize(TAvatarSizeEnum size) {
  m_box->Options().SetAvatarSize(size);
  m_box->Resize();
  SaveSettings();
}

// Null before Init has set the box as well as when nothing is selected.
TDrawObject* TIMGroupListFrame::Selected() const {
  return m_box != nullptr ? m_box->SelectedObject() : nullptr;
}

TUser* TIMGroupListFrame::Me() const { return WindowCtx().Me(); }

void TIMGroupListFrame::UpdateActions() {
  const TBaseDrawOptions& options = m_box->Options();
  const bool small = options.AvatarSize() == aseSmall;
  acViewAvatarSmall->setChecked(small);
  acViewAvatarBig->setChecked(!small);
  // With big avatars all rows are big already, so enlarging the selected one is greyed and shown
  // unchecked, while the option itself keeps its value for a return to small.
  acViewAvatarSelBig->setEnabled(small);
  acViewAvatarSelBig->setChecked(small && options.AvatarSelBig());

  const TDrawObject* object = Selected();
  // The default of 0 would read as "received", so each check mark below also asks for a selected
  // object.
  int msgType = 0;
  bool skipPic = false;
  if (object != nullptr) GetMsgSettings(*object, msgType, skipPic);
  m_actions.Row->Update(TRowActionEnv::Current());
  m_actions.MsgRecv->setEnabled(true);
  m_actions.MsgRecv->setChecked(object != nullptr && msgType == 0);
  m_actions.MsgSkip->setEnabled(true);
  m_actions.MsgSkip->setChecked(object != nullptr && msgType == 1);
  // A blocked group has message type 1, which greys this action unless SkipPicWhileBlocked says
  // otherwise; in that case it stays enabled even without a selection.
  m_actions.SkipPicMsg->setEnabled(SkipPicWhileBlocked() || (object != nullptr && msgType == 0));
  m_actions.SkipPicMsg->setChecked(object != nullptr && skipPic);
}

// One received and one blocked group clear both message marks, since each mark needs the other
// kind to be absent. An empty list finds no exception and checks all three.
void TIMGroupListFrame::UpdateAllGroupsCheckMarks() {
  bool anyBlocked = false;
  bool anyReceived = false;
  bool allSkipPic = true;
  TQuarvObjectList& groups = MyGroups();
  for (int i = 0; i < groups.GetCount(); ++i) {
    const auto* object = dynamic_cast<const TDrawObject*>(groups.GetItem(i));
    if (object == nullptr) continue;
    int msgType = 0;
    bool skipPic = false;
    GetMsgSettings(*object, msgType, skipPic);
    anyBlocked = anyBlocked || msgType == 1;
    anyReceived = anyReceived || msgType == 0;
    allSkipPic = allSkipPic && skipPic;
  }
  m_actions.AllMsgRecv->setChecked(!anyBlocked);
  m_actions.AllMsgSkip->setChecked(!anyReceived);
  m_actions.AllSkipPicMsg->setChecked(allSkipPic);
}

// Walks the group list and not the rows, so groups hidden by the filter are changed too.
void TIMGroupListFrame::SetAllMsgSettings(int msgType, int skipPicMsg) {
  TQuarvObjectList& groups = MyGroups();
  for (int i = 0; i < groups.GetCount(); ++i)
    if (auto* object = dynamic_cast<TDrawObject*>(groups.GetItem(i)))
      SetMsgSettings(*object, msgType, skipPicMsg);
  m_box->viewport()->update();
}

// The states may date from the last menu, so they are refreshed before the check. A hidden or
// greyed action therefore does nothing when a key or a double click asks for it.
void TIMGroupListFrame::Execute(QAction* action) {
  if (action == nullptr) return;
  UpdateActions();
  if (action->isVisible() && action->isEnabled()) action->trigger();
}

// A point under the rows, or in an empty list, has no row object and gets the view menu.
QMenu* TIMGroupListFrame::PopupMenuFor(int x, int y) {
  const int row = m_box->RowAtPos(x, y);
  return m_box->RowObject(row) != nullptr ? m_rowMenu : ppView;
}

void TIMGroupListFrame::ListBoxDblClick() {
  if (m_box->ButtonHot()) return;
  // The chat opens once the mouse handling is over.
  QMetaObject::invokeMethod(
      this, [this] { Execute(m_actions.Row->Chat); }, Qt::QueuedConnection);
}

void TIMGroupListFrame::DestObjectButtonClick(TDrawObject* object, TDestObjectButton button) {
  m_actions.Row->ButtonClick(object, button, TRowActionEnv::Current());
}

bool TIMGroupListFrame::HasChatReminder() const {
  TQuarvObjectList& groups = MyGroups();
  for (int i = 0; i < groups.GetCount(); ++i)
    if (MsgReminderMgr().HasReminder(groups.GetItem(i), &TUIPrivateChatReminderMsg::StaticClassInfo()))
      return true;
  return false;
}

bool TIMGroupListFrame::LocateGroup(TDrawObject* object) { return m_box->Locate(object); }

void TIMGroupListFrame::RefreshList() { m_box->RefreshRows(); }

// Searches my own list; FindInRegistry is used where the group may have left it already.
TDrawObject* TIMGroupListFrame::FindListed(int64_t id) const {
  TQuarvObjectList& groups = MyGroups();
  for (int i = 0; i < groups.GetCount(); ++i) {
    auto* object = dynamic_cast<TDrawObject*>(groups.GetItem(i));
    if (object != nullptr && IdOf(*object) == id) return object;
  }
  return nullptr;
}

// The object outlives its removal from my list: its id is still read afterwards to delete the
// settings row. A null object is ignored, so a failed lookup can be passed straight in.
void TIMGroupListFrame::LeaveMyList(TDrawObject* object, bool removeMe) {
  if (object == nullptr) return;
  if (TRefUserList* members = MembersOf(object); members != nullptr && removeMe && Me() != nullptr)
    members->Remove(Me());
  MyGroups().Remove(dynamic_cast<TQuarvBase*>(object));
  DeleteSettingsRow(IdOf(*object));
}

// ---- bus ----

void TIMGroupListFrame::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  // Messages for both group types arrive on one bus, so each listener compares the type of its
  // message with this copy.
  const TGroupType type = GroupType();
  const auto repaint = [this] { m_box->viewport()->update(); };
  bus.AddListener<TImServerDisconnectedMsg>(this, [repaint](TImServerDisconnectedMsg&) { repaint(); });
  // Only the row count drops to zero here; RefreshRows brings the rows back from whatever the
  // group list then holds.
  bus.AddListener<TGroupListReportBeginMsg>(this, [this](TGroupListReportBeginMsg&) {
    // Reported anew, whatever the group type.
    m_box->SetRowCount(0);
    m_box->viewport()->update();
  });
  bus.AddListener<TGroupListReportMsg>(this, [this, type](TGroupListReportMsg& msg) {
    if (msg.GroupType == type) m_box->RefreshRows();
  });
  // A report after a lost connection may leave groups out.
  bus.AddListener<TGroupListReportEndMsg>(this, [this](TGroupListReportEndMsg&) { m_box->RefreshRows(); });
  bus.AddListener<TGroupAddedMsg>(this, [this, type](TGroupAddedMsg& msg) {
    if (msg.GroupType == type) m_box->RefreshRows();
  });
  bus.AddListener<TGroupDestroyedMsg>(this, [this, type](TGroupDestroyedMsg& msg) {
    if (msg.GroupType != type) return;
    TDrawObject* object = FindListed(msg.GroupID);
    if (object == nullptr) return;
    // The selection and the list let go of the group before it is marked as destroyed; the object
    // is still there for that last step.
    m_box->Options().Unselect(object);
    MyGroups().Remove(dynamic_cast<TQuarvBase*>(object));
    m_box->RefreshRows();
    MarkDestroyed(*object);
  });
  bus.AddListener<TGroupBaseInfoReportMsg>(this, [repaint, type](TGroupBaseInfoReportMsg& msg) {
    if (msg.GroupType == type) repaint();
  });
  // Where names are made from members, a change in the member list can change the row text.
  if (NamedByMembers()) {
    bus.AddListener<TGroupUserListReportMsg>(this, [repaint, type](TGroupUserListReportMsg& msg) {
      if (msg.GroupType == type) repaint();
    });
  }
  bus.AddListener<TGroupUserAddedMsg>(this, [this, type, repaint](TGroupUserAddedMsg& msg) {
    if (msg.GroupType != type) return;
    TDrawObject* object = FindListed(msg.GroupID);
    TRefUserList* members = object != nullptr ? MembersOf(object) : nullptr;
    if (members == nullptr) return;
    TUser* user = WindowCtx().AllUsers().GetOrCreateFromXml(msg.UserXml);
    // A repeated message must not list the same member twice.
    if (user != nullptr && members->IndexOf(user) < 0) members->Add(user);
    if (NamedByMembers()) repaint();
  });
  bus.AddListener<TGroupUserDeletedMsg>(this, [this, type, repaint](TGroupUserDeletedMsg& msg) {
    if (msg.GroupType != type) return;
    // Taken from the registry, so the member list is also corrected for a group that is no longer
    // in my list.
    TDrawObject* object = FindInRegistry(msg.GroupID);
    TUser* user = WindowCtx().AllUsers().FindUser(msg.UserID);
    TRefUserList* members = object != nullptr ? MembersOf(object) : nullptr;
    if (members == nullptr || user == nullptr) return;
    members->Remove(user);
    if (user == Me()) {
      // False, because the line above the check has already removed me from the members.
      LeaveMyList(object, false);
      m_box->RefreshRows();
    }
    if (NamedByMembers()) repaint();
  });
  bus.AddListener<TGroupApplyAcceptedMsg>(this, [this, type](TGroupApplyAcceptedMsg& msg) {
    if (msg.GroupType != type) return;
    TDrawObject* object = RegisterFromXml(msg.GroupXml);
    auto* base = dynamic_cast<TQuarvBase*>(object);
    // A second acceptance of the same group finds it listed and adds nothing.
    if (base != nullptr && MyGroups().IndexOf(base) < 0) MyGroups().Add(base);
    m_box->RefreshRows();
  });
  bus.AddListener<TGroupUserInviteAcceptedMsg>(this, [this, type](TGroupUserInviteAcceptedMsg& msg) {
    if (msg.GroupType != type) return;
    TDrawObject* object = FindListed(msg.GroupID);
    TRefUserList* members = object != nullptr ? MembersOf(object) : nullptr;
    if (members == nullptr) return;
    TUser* user = WindowCtx().AllUsers().GetOrCreateUser(msg.UserID);
    if (user != nullptr && members->IndexOf(user) < 0) members->Add(user);
  });
  bus.AddListener<TGroupMeBeKickedMsg>(this, [this, type](TGroupMeBeKickedMsg& msg) {
    if (msg.GroupType != type) return;
    // Here nobody has removed me from the members yet, so LeaveMyList is told to do it.
    LeaveMyList(FindInRegistry(msg.GroupID), true);
    m_box->RefreshRows();
  });
  bus.AddListener<TUIIMFlashOffsetChangedMsg>(this, [repaint](TUIIMFlashOffsetChangedMsg&) { repaint(); });
  if (!NamedByMembers()) {
    bus.AddListener<TUIIMCrowdInfoChangedMsg>(this, [this, repaint](TUIIMCrowdInfoChangedMsg& msg) {
      // The message carries no group type, so a lookup in my list decides whether it concerns this
      // page.
      if (FindListed(msg.CrowdID) != nullptr) repaint();
    });
  } else {
    bus.AddListener<TUIIMDiscussionInfoChangedMsg>(this, [this, repaint](TUIIMDiscussionInfoChangedMsg& msg) {
      if (FindListed(msg.DiscussionID) != nullptr) repaint();
    });
    // A member's new nickname or memo name can alter the name shown for a discussion; other user
    // details do not cause a repaint.
    bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, [repaint](TUIIMUserBaseInfoChangedMsg& msg) {
      if (msg.InfoTypes.Contains(ubiNickname) || msg.InfoTypes.Contains(ubiMemoName)) repaint();
    });
  }
}

}  // namespace quarv

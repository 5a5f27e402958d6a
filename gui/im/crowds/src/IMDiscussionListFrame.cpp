/*
 * Builds the page of my discussions: actions, menus, command handlers and the discussion versions
 * of the hooks the shared base calls. The constructor makes the actions first, then the list box,
 * passes both to the base through Init and arranges the menus last. Leaving and renaming go
 * through TGroupChatCommands, which asks the user and sends the request. Unlike the crowd page it
 * has no notion of an owner, so the commands depend only on a selection and on being online.
 */
#include "quarv/IMDiscussionListFrame.h"

#include <QAction>
#include <QMenu>

#include "quarv/AllDataList.h"
#include "quarv/ConfigClasses.h"
#include "quarv/CrowdRowActions.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupChatCommands.h"
#include "quarv/IMDiscussionListBox.h"
#include "quarv/MyConfig.h"
#include "quarv/NamedActions.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

TIMDiscussionListFrame::TIMDiscussionListFrame(QWidget* owner) : TIMGroupListFrame(owner) {
  acDiscussionNew = NewNamedAction(this, "acDiscussionNew");
  // Creates the chat and SMS actions for discussions and is also what the base uses for the row
  // buttons, hence its place in the action set below.
  auto* rowActions = new TCrowdRowActions(this, TGroupKind::Discussion);
  acDiscussionChat = rowActions->Chat;
  acDiscussionSMSSendText = rowActions->SMSSendText;
  acDiscussionEditSubject = NewNamedAction(this, "acDiscussionEditSubject");
  acDiscussionMsgRecv = NewNamedAction(this, "acDiscussionMsgRecv");
  acDiscussionMsgSkip = NewNamedAction(this, "acDiscussionMsgSkip");
  acDiscussionSkipPicMsg = NewNamedAction(this, "acDiscussionSkipPicMsg");
  acDiscussionLeave = NewNamedAction(this, "acDiscussionLeave");
  acAllDiscussionMsgRecv = NewNamedAction(this, "acAllDiscussionMsgRecv");
  acAllDiscussionMsgSkip = NewNamedAction(this, "acAllDiscussionMsgSkip");
  acAllDiscussionSkipPicMsg = NewNamedAction(this, "acAllDiscussionSkipPicMsg");
  ppDiscussion = NewNamedMenu(this, "ppDiscussion");

  // The box refers to the context's list of my discussions and does not copy it, so rows follow
  // that list once they are recounted.
  lbDiscussions = new TIMDiscussionListBox(pnlFrameClient, WindowCtx().MyDiscussions());
  TGroupActions actions;
  actions.Row = rowActions;
  actions.MsgRecv = acDiscussionMsgRecv;
  actions.MsgSkip = acDiscussionMsgSkip;
  actions.SkipPicMsg = acDiscussionSkipPicMsg;
  actions.AllMsgRecv = acAllDiscussionMsgRecv;
  actions.AllMsgSkip = acAllDiscussionMsgSkip;
  actions.AllSkipPicMsg = acAllDiscussionSkipPicMsg;
  // The base needs the complete action set here; the message submenus can be filled only
  // afterwards.
  Init(lbDiscussions, actions, ppDiscussion);
  FillMsgSettingsMenus();

  ppDiscussion->addActions({acDiscussionChat, acDiscussionSMSSendText});
  ppDiscussion->addSeparator();
  ppDiscussion->addAction(acDiscussionEditSubject);
  // The base owns the making of this submenu; the page only chooses where it appears.
  ppDiscussion->addMenu(pmMsgSettings);
  ppDiscussion->addSeparator();
  ppDiscussion->addAction(acDiscussionLeave);
  ppView->addMenu(pmAvatar);
  ppView->addSeparator();
  ppView->addMenu(pmAllMsgSettings);
  ppView->addSeparator();
  ppView->addAction(acDiscussionNew);

  connect(acDiscussionNew, &QAction::triggered, this, [this] {
    // The dialog adds me; nobody else is preset.
    TFormOpeners* openers = InstalledFormOpeners();
    // Both the opener object and its callback can be absent, and then the command does nothing.
    if (openers != nullptr && openers->ShowNewDiscussion)
      openers->ShowNewDiscussion(TQuarvVclfn::MonitorOf(this), {});
  });
  connect(acDiscussionEditSubject, &QAction::triggered, this, &TIMDiscussionListFrame::EditSubject);
  connect(acDiscussionLeave, &QAction::triggered, this, &TIMDiscussionListFrame::LeaveDiscussion);
}

TIMDiscussionListFrame::~TIMDiscussionListFrame() = default;

void TIMDiscussionListFrame::Translate() {
  acDiscussionNew->setText(QStringLiteral("创建一个讨论组..."));
  acViewAvatarSmall->setText(QStringLiteral("小图标"));
  acViewAvatarBig->setText(QStringLiteral("大图标"));
  acViewAvatarSelBig->setText(QStringLiteral("选中时显示大图标"));
  acDiscussionChat->setText(QStringLiteral("发送消息"));
  acDiscussionEditSubject->setText(QStringLiteral("修改主题"));
  acDiscussionMsgRecv->setText(QStringLiteral("接收并提示群消息"));
  acDiscussionMsgSkip->setText(QStringLiteral("屏蔽讨论组消息"));
  acDiscussionSkipPicMsg->setText(QStringLiteral("屏蔽讨论组内图片"));
  acDiscussionLeave->setText(QStringLiteral("退出该讨论组"));
  acDiscussionSMSSendText->setText(QStringLiteral("群发短信"));
  acAllDiscussionMsgRecv->setText(QStringLiteral("接收并提示讨论组消息"));
  acAllDiscussionMsgSkip->setText(QStringLiteral("屏蔽讨论组消息"));
  acAllDiscussionSkipPicMsg->setText(QStringLiteral("屏蔽讨论组内图片"));
  pmAvatar->setTitle(QStringLiteral("图标显示"));
  pmMsgSettings->setTitle(QStringLiteral("讨论组消息设置"));
  pmAllMsgSettings->setTitle(QStringLiteral("所有讨论组消息设置"));
  lbDiscussions->setAccessibleName(QStringLiteral("我的讨论组"));
  // Comes after the captions and before the tooltip, so that the base works on the new texts and
  // cannot replace the tooltip.
  TIMGroupListFrame::Translate();
  // The hint is the whole caption, dots included.
  acDiscussionNew->setToolTip(acDiscussionNew->text());
}

TDiscussion* TIMDiscussionListFrame::SelectedDiscussion() const {
  return dynamic_cast<TDiscussion*>(Selected());
}

// The base handles the shared actions first, then the page its own. With a discussion selected
// while offline, rename and leave are visible but greyed; without a selection they are hidden, and
// creating depends on the connection alone.
void TIMDiscussionListFrame::UpdateActions() {
  TIMGroupListFrame::UpdateActions();
  const bool selected = SelectedDiscussion() != nullptr;
  const bool online = WindowCtx().IsOnline();
  // Visible first: hiding an action also disables it.
  for (QAction* action : {acDiscussionEditSubject, acDiscussionLeave}) {
    action->setVisible(selected);
    action->setEnabled(selected && online);
  }
  acDiscussionNew->setEnabled(online);
}

void TIMDiscussionListFrame::EditSubject() {
  const TDiscussion* discussion = SelectedDiscussion();
  // The discussion pointer must not be used after this call, because the object may disappear
  // while the input box is open. On true the new subject is already stored locally, so a repaint
  // is enough to show it.
  if (discussion != nullptr &&
      TGroupChatCommands::RenameDiscussion(this, acDiscussionEditSubject->text(), *discussion))
    lbDiscussions->viewport()->update();
}

void TIMDiscussionListFrame::LeaveDiscussion() {
  // A declined question and a sent request are treated alike, since the row is not removed here.
  if (const TDiscussion* discussion = SelectedDiscussion())
    TGroupChatCommands::LeaveDiscussion(this, *discussion);
}

// A crowd or null fails the cast and ends as false, leaving the selection as it was.
bool TIMDiscussionListFrame::LocateObject(TDrawObject* object) {
  return LocateDiscussion(dynamic_cast<TDiscussion*>(object));
}

bool TIMDiscussionListFrame::LocateDiscussion(TDiscussion* discussion) {
  return discussion != nullptr && LocateGroup(discussion);
}

// ---- hooks ----

TGroupType TIMDiscussionListFrame::GroupType() const { return gtDiscussion; }

TQuarvObjectList& TIMDiscussionListFrame::MyGroups() const { return WindowCtx().MyDiscussions(); }

// Kept apart from the crowd page's settings, so each page remembers its own view. Null while no
// configuration is loaded.
TBaseFrameInfo* TIMDiscussionListFrame::Settings() const {
  TMyConfig* config = CurrentMyConfig();
  return config != nullptr ? &config->IMDiscussionFrameInfo() : nullptr;
}

// Gives 0 for anything that is not a discussion.
int64_t TIMDiscussionListFrame::IdOf(const TDrawObject& object) const {
  const auto* discussion = dynamic_cast<const TDiscussion*>(&object);
  return discussion != nullptr ? discussion->GetDiscussionID() : 0;
}

// Looks among all known discussions, so callers that need one of mine must check my list as well.
TDrawObject* TIMDiscussionListFrame::FindInRegistry(int64_t id) const {
  return WindowCtx().AllDiscussions().FindDiscussion(id);
}

TDrawObject* TIMDiscussionListFrame::RegisterFromXml(const QString& xml) {
  return WindowCtx().AllDiscussions().GetOrCreateFromXml(xml);
}

// Borrowed from the discussion and valid only as long as it is; null for another type.
TRefUserList* TIMDiscussionListFrame::MembersOf(TDrawObject* object) const {
  auto* discussion = dynamic_cast<TDiscussion*>(object);
  return discussion != nullptr ? &discussion->RefUserList() : nullptr;
}

// Skipped when no user database is open.
void TIMDiscussionListFrame::DeleteSettingsRow(int64_t id) {
  if (TUserDB* db = WindowCtx().MyUserDB()) db->DiscussionsTable().Delete(id);
}

// Marks the object only; it stays in whatever lists hold it.
void TIMDiscussionListFrame::MarkDestroyed(TDrawObject& object) {
  if (auto* discussion = dynamic_cast<TDiscussion*>(&object)) discussion->Destroyed = true;
}

// Writes the outputs only for a discussion, so callers must give them starting values.
void TIMDiscussionListFrame::GetMsgSettings(const TDrawObject& object, int& msgType, bool& skipPicMsg) const {
  if (const auto* discussion = dynamic_cast<const TDiscussion*>(&object)) {
    msgType = discussion->MsgType();
    skipPicMsg = discussion->SkipPicMsg();
  }
}

void TIMDiscussionListFrame::SetMsgSettings(TDrawObject& object, int msgType, int skipPicMsg) {
  auto* discussion = dynamic_cast<TDiscussion*>(&object);
  if (discussion == nullptr) return;
  // Each value is applied on its own: 1 with -1 changes the message type and keeps the picture
  // setting, while -1 with 0 only switches picture skipping off. The type must fit into a byte.
  if (msgType >= 0) discussion->SetMsgType(static_cast<uint8_t>(msgType));
  if (skipPicMsg >= 0) discussion->SetSkipPicMsg(skipPicMsg != 0);
}

}  // namespace quarv

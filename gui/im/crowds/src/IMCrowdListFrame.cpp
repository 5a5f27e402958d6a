/*
 * Builds the page of my crowds: its actions and menus, the handlers behind them, and the crowd
 * versions of the hooks the shared base calls. The constructor creates the actions and the list
 * box, hands them to the base through Init, and only then fills the menus. Commands work on the
 * crowd selected at that moment, and UpdateActions decides from ownership and the online state
 * which of them are offered. The crowds themselves live in the window context; the page only
 * refers to them.
 */
#include "quarv/IMCrowdListFrame.h"

#include <QAction>
#include <QMenu>

#include "quarv/AllDataList.h"
#include "quarv/ConfigClasses.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdRowActions.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupChatCommands.h"
#include "quarv/IMCrowdListBox.h"
#include "quarv/ImMsgs.h"
#include "quarv/MyConfig.h"
#include "quarv/NamedActions.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

TIMCrowdListFrame::TIMCrowdListFrame(QWidget* owner) : TIMGroupListFrame(owner) {
  acCrowdNew = NewNamedAction(this, "acCrowdNew");
  acViewFreshText = NewNamedAction(this, "acViewFreshText", true);
  acViewSearchCrowd = NewNamedAction(this, "acViewSearchCrowd");
  // This object creates the chat and SMS actions; the page only keeps pointers to them so that it
  // can caption them and put them into its menu.
  auto* rowActions = new TCrowdRowActions(this, TGroupKind::Crowd);
  acCrowdChat = rowActions->Chat;
  acCrowdSMSSendText = rowActions->SMSSendText;
  acCrowdViewInfo = NewNamedAction(this, "acCrowdViewInfo");
  acCrowdModifyInfo = NewNamedAction(this, "acCrowdModifyInfo");
  acCrowdMemberMgr = NewNamedAction(this, "acCrowdMemberMgr");
  acCrowdMsgRecv = NewNamedAction(this, "acCrowdMsgRecv");
  acCrowdMsgSkip = NewNamedAction(this, "acCrowdMsgSkip");
  acCrowdSkipPicMsg = NewNamedAction(this, "acCrowdSkipPicMsg");
  acCrowdLeave = NewNamedAction(this, "acCrowdLeave");
  acCrowdDestroy = NewNamedAction(this, "acCrowdDestroy");
  acAllCrowdMsgRecv = NewNamedAction(this, "acAllCrowdMsgRecv");
  acAllCrowdMsgSkip = NewNamedAction(this, "acAllCrowdMsgSkip");
  acAllCrowdSkipPicMsg = NewNamedAction(this, "acAllCrowdSkipPicMsg");
  ppCrowd = NewNamedMenu(this, "ppCrowd");

  lbCrowds = new TIMCrowdListBox(pnlFrameClient, WindowCtx().MyCrowds());
  TGroupActions actions;
  actions.Row = rowActions;
  actions.MsgRecv = acCrowdMsgRecv;
  actions.MsgSkip = acCrowdMsgSkip;
  actions.SkipPicMsg = acCrowdSkipPicMsg;
  actions.AllMsgRecv = acAllCrowdMsgRecv;
  actions.AllMsgSkip = acAllCrowdMsgSkip;
  actions.AllSkipPicMsg = acAllCrowdSkipPicMsg;
  // Init needs the finished action set and the list box, and FillMsgSettingsMenus needs Init, so
  // this order must stay.
  Init(lbCrowds, actions, ppCrowd);
  // The base subscribes to the group events; this one is extra, because a crowd depends on its
  // creator's account.
  WindowCtx().Bus().AddListener(this, &TIMCrowdListFrame::OnUserDestroyed);
  FillMsgSettingsMenus();

  ppCrowd->addActions({acCrowdChat, acCrowdSMSSendText});
  ppCrowd->addSeparator();
  ppCrowd->addActions({acCrowdViewInfo, acCrowdModifyInfo, acCrowdMemberMgr});
  ppCrowd->addMenu(pmMsgSettings);
  ppCrowd->addSeparator();
  ppCrowd->addActions({acCrowdLeave, acCrowdDestroy});
  ppView->addMenu(pmAvatar);
  ppView->addAction(acViewFreshText);
  ppView->addSeparator();
  ppView->addMenu(pmAllMsgSettings);
  ppView->addSeparator();
  ppView->addActions({acViewSearchCrowd, acCrowdNew});

  connect(acCrowdNew, &QAction::triggered, this, [this] {
    TFormOpeners* openers = InstalledFormOpeners();
    if (openers != nullptr && openers->ShowNewCrowd) openers->ShowNewCrowd(TQuarvVclfn::MonitorOf(this));
  });
  connect(acViewSearchCrowd, &QAction::triggered, this, [this] {
    // Page 2 of the find window is the crowd search.
    TFormOpeners* openers = InstalledFormOpeners();
    if (openers != nullptr && openers->ShowSearch) openers->ShowSearch(TQuarvVclfn::MonitorOf(this), 2);
  });
  connect(acViewFreshText, &QAction::triggered, this, [this] {
    // The option holds the state, not the action: the handler flips the option, and UpdateActions
    // copies it back to the check mark.
    lbCrowds->Options().SetShowFreshText(!lbCrowds->Options().ShowFreshText());
    lbCrowds->Resize();
  });
  connect(acCrowdViewInfo, &QAction::triggered, this, [this] { ShowCrowdInfo(false); });
  // Viewing and modifying open the same page. They are separate actions because UpdateActions
  // shows one for other people's crowds and the other for my own.
  connect(acCrowdModifyInfo, &QAction::triggered, this, [this] { ShowCrowdInfo(false); });
  connect(acCrowdMemberMgr, &QAction::triggered, this, [this] { ShowCrowdInfo(true); });
  connect(acCrowdLeave, &QAction::triggered, this, &TIMCrowdListFrame::LeaveCrowd);
  connect(acCrowdDestroy, &QAction::triggered, this, &TIMCrowdListFrame::DestroyCrowd);
}

TIMCrowdListFrame::~TIMCrowdListFrame() = default;

void TIMCrowdListFrame::Translate() {
  acCrowdNew->setText(QStringLiteral("创建一个群..."));
  acViewAvatarSmall->setText(QStringLiteral("小图标"));
  acViewAvatarBig->setText(QStringLiteral("大图标"));
  acViewAvatarSelBig->setText(QStringLiteral("选中时显示大图标"));
  acViewFreshText->setText(QStringLiteral("显示清爽资料"));
  acViewSearchCrowd->setText(QStringLiteral("查找添加群"));
  acCrowdChat->setText(QStringLiteral("发送群消息"));
  acCrowdSMSSendText->setText(QStringLiteral("群发短信"));
  acCrowdViewInfo->setText(QStringLiteral("查看群资料"));
  acCrowdModifyInfo->setText(QStringLiteral("查看/修改群资料"));
  acCrowdMemberMgr->setText(QStringLiteral("成员管理"));
  acCrowdMsgRecv->setText(QStringLiteral("接收并提示群消息"));
  acCrowdMsgSkip->setText(QStringLiteral("屏蔽群消息"));
  acCrowdSkipPicMsg->setText(QStringLiteral("屏蔽群内图片"));
  acCrowdLeave->setText(QStringLiteral("退出该群"));
  acCrowdDestroy->setText(QStringLiteral("解散该群"));
  acAllCrowdMsgRecv->setText(QStringLiteral("接收并提示群消息"));
  acAllCrowdMsgSkip->setText(QStringLiteral("屏蔽群消息"));
  acAllCrowdSkipPicMsg->setText(QStringLiteral("屏蔽群内图片"));
  pmAvatar->setTitle(QStringLiteral("图标显示"));
  pmMsgSettings->setTitle(QStringLiteral("群消息设置"));
  pmAllMsgSettings->setTitle(QStringLiteral("所有群消息设置"));
  lbCrowds->setAccessibleName(QStringLiteral("我的群"));
  // Runs after the captions are set and before the tooltip is, so the tooltip is taken from the
  // final caption and is not replaced by the base.
  TIMGroupListFrame::Translate();
  // The hint is the whole caption, dots included.
  acCrowdNew->setToolTip(acCrowdNew->text());
}

TCrowd* TIMCrowdListFrame::SelectedCrowd() const { return dynamic_cast<TCrowd*>(Selected()); }

// False without a selected crowd and also while there is no current user, so the owner's commands
// stay hidden in both cases.
bool TIMCrowdListFrame::IsMine(const TCrowd* crowd) const {
  return crowd != nullptr && Me() != nullptr && crowd->CreateUserID == Me()->GetUserID();
}

// Ownership decides what is visible and the connection what is enabled. With my own crowd selected
// while offline, modify, members and destroy are shown greyed and view and leave are hidden; with
// nothing selected all five are hidden.
void TIMCrowdListFrame::UpdateActions() {
  TIMGroupListFrame::UpdateActions();
  acViewFreshText->setChecked(lbCrowds->Options().ShowFreshText());
  const TCrowd* crowd = SelectedCrowd();
  const bool online = WindowCtx().IsOnline();
  const bool selected = crowd != nullptr;
  const bool mine = IsMine(crowd);
  // Visible first: hiding an action also disables it.
  for (QAction* action : {acCrowdViewInfo, acCrowdLeave}) {
    action->setVisible(selected && !mine);
    action->setEnabled(selected && !mine && online);
  }
  for (QAction* action : {acCrowdModifyInfo, acCrowdMemberMgr, acCrowdDestroy}) {
    action->setVisible(mine);
    action->setEnabled(mine && online);
  }
  acCrowdNew->setEnabled(online);
  acViewSearchCrowd->setEnabled(online);
}

// Does nothing without a selected crowd or when no opener has been installed for the window.
void TIMCrowdListFrame::ShowCrowdInfo(bool memberPage) {
  TCrowd* crowd = SelectedCrowd();
  TFormOpeners* openers = InstalledFormOpeners();
  if (crowd != nullptr && openers != nullptr && openers->ShowCrowdInfo)
    openers->ShowCrowdInfo(crowd, memberPage ? TCrowdInfoPage::Members : TCrowdInfoPage::First);
}

void TIMCrowdListFrame::LeaveCrowd() {
  // The result is not needed, because nothing here changes the list; that is left to the bus
  // events the base listens to.
  if (const TCrowd* crowd = SelectedCrowd()) TGroupChatCommands::LeaveCrowd(this, *crowd);
}

void TIMCrowdListFrame::DestroyCrowd() {
  if (const TCrowd* crowd = SelectedCrowd()) TGroupChatCommands::DestroyCrowd(this, *crowd);
}

// An object of another type, or null, becomes a null crowd here, which LocateCrowd answers with
// false.
bool TIMCrowdListFrame::LocateObject(TDrawObject* object) {
  return LocateCrowd(dynamic_cast<TCrowd*>(object));
}

bool TIMCrowdListFrame::LocateCrowd(TCrowd* crowd) { return crowd != nullptr && LocateGroup(crowd); }

void TIMCrowdListFrame::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  // A crowd whose creator is gone is gone for me.
  TRefCrowdList& crowds = WindowCtx().MyCrowds();
  // Runs backwards because LeaveMyList takes the crowd out of this very list. With items 0, 1 and
  // 2, removing 1 moves 2 into its place; going down, that one was already checked, while going up
  // it would be skipped.
  for (int i = crowds.GetCount() - 1; i >= 0; --i) {
    TCrowd* crowd = crowds.GetItem(i);
    if (crowd->CreateUserID == msg.UserID) LeaveMyList(crowd, true);
  }
  // One recount after the loop is enough; it also drops removed crowds from the selection and the
  // hot row.
  lbCrowds->RefreshRows();
}

// ---- hooks ----

TGroupType TIMCrowdListFrame::GroupType() const { return gtCrowd; }

TQuarvObjectList& TIMCrowdListFrame::MyGroups() const { return WindowCtx().MyCrowds(); }

// Null while no user configuration is loaded, so callers have to check before reading or saving
// view settings.
TBaseFrameInfo* TIMCrowdListFrame::Settings() const {
  TMyConfig* config = CurrentMyConfig();
  return config != nullptr ? &config->IMCrowdFrameInfo() : nullptr;
}

// An object that is not a crowd gives 0.
int64_t TIMCrowdListFrame::IdOf(const TDrawObject& object) const {
  const auto* crowd = dynamic_cast<const TCrowd*>(&object);
  return crowd != nullptr ? crowd->GetCrowdID() : 0;
}

TDrawObject* TIMCrowdListFrame::FindInRegistry(int64_t id) const {
  return WindowCtx().AllCrowds().FindCrowd(id);
}

TDrawObject* TIMCrowdListFrame::RegisterFromXml(const QString& xml) {
  return WindowCtx().AllCrowds().GetOrCreateFromXml(xml);
}

// The list belongs to the crowd, so the pointer must not be kept longer than the crowd lives.
TRefUserList* TIMCrowdListFrame::MembersOf(TDrawObject* object) const {
  auto* crowd = dynamic_cast<TCrowd*>(object);
  return crowd != nullptr ? &crowd->RefUserList() : nullptr;
}

// Without an open user database there is no row to delete and the call does nothing.
void TIMCrowdListFrame::DeleteSettingsRow(int64_t id) {
  if (TUserDB* db = WindowCtx().MyUserDB()) db->CrowdsTable().Delete(id);
}

// Only sets the flag; taking the crowd out of my list is a separate step, LeaveMyList.
void TIMCrowdListFrame::MarkDestroyed(TDrawObject& object) {
  if (auto* crowd = dynamic_cast<TCrowd*>(&object)) crowd->Destroyed = true;
}

// For an object of another type both outputs stay untouched, so the caller has to initialise them.
void TIMCrowdListFrame::GetMsgSettings(const TDrawObject& object, int& msgType, bool& skipPicMsg) const {
  if (const auto* crowd = dynamic_cast<const TCrowd*>(&object)) {
    msgType = crowd->MsgType();
    skipPicMsg = crowd->SkipPicMsg();
  }
}

void TIMCrowdListFrame::SetMsgSettings(TDrawObject& object, int msgType, int skipPicMsg) {
  auto* crowd = dynamic_cast<TCrowd*>(&object);
  if (crowd == nullptr) return;
  // Negative means "leave alone": -1 with 1 switches picture skipping on and keeps the message
  // type. The type is narrowed to a byte, so it has to stay within 0 to 255; 300 would arrive as
  // 44.
  if (msgType >= 0) crowd->SetMsgType(static_cast<uint8_t>(msgType));
  if (skipPicMsg >= 0) crowd->SetSkipPicMsg(skipPicMsg != 0);
}

}  // namespace quarv

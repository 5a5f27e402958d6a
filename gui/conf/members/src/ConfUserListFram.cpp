/*
 * Shows the members of the current conference in a list and lets the user act on the pressed row.
 * Bus messages change the shared Members and EnteredMembers lists, and the handlers then sort,
 * refresh or rebuild m_listBox and rewrite the title. Input runs the other way: a click toggles a
 * video cell, and the menu actions send requests through the command senders, reading the pressed
 * user and device from the list box when they fire. Widgets must exist before the actions, the
 * listeners and Translate, which use them without null checks. Device switching and the wait
 * cursor span several messages and end with the next device enumeration.
 */
#include "quarv/ConfUserListFram.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/AudioMsgs.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfBorderLine.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfUIProps.h"
#include "quarv/ConfUserListBox.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexUser.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IconSet.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/MixerCmdSender.h"
#include "quarv/NamedActions.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SipCmdSender.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/UserList.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMixerMsgs.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The magnifier of the menu pictures.
constexpr int kSearchIconImage = 51;
// The SIP and H.323 call types of a hang-up.
constexpr int kSipCallType = 2;
constexpr int kH323CallType = 3;
// Permission types and states as the requests carry them.
constexpr int kPermissionControl = 1;
constexpr int kPermissionOperate = 2;
constexpr int kPermissionSpeak = 3;
constexpr int kStateNone = 1;
constexpr int kStateGranted = 3;
// TConfUIProps' recording kinds that block the chair's hand-over.
constexpr int kRecordingServer = 1;
constexpr int kRecordingLive = 2;

// An empty section skips the skin hook; the magnifier button is made that way.
QToolButton* NewMemberListButton(QWidget* parent, const char* name, const QString& section) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  button->setFixedSize(20, 20);
  if (!section.isEmpty()) skinseam::Attach(button, section);
  return button;
}

// The layout belongs to the panel, so callers add their widgets through panel->layout().
TMvsPanel* NewBar(QWidget* parent, const char* name) {
  auto* panel = new TMvsPanel(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFixedHeight(TConfUserListFrame::kBarHeight);
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(4, 2, 2, 2);
  layout->setSpacing(2);
  return panel;
}

}  // namespace

TConfUserListFrame::TConfUserListFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfUserListFrame"));
  auto* line = new TConfBorderLine(this);
  line->SetBorderAlign(TControlAlign::alRight);
  // Must run first: the search setup, the title and the close button below use the widgets made
  // here.
  BuildControls();
  BuildActions();
  TQuarvVclfn::SetDoubleBuffered(this);
  // The listeners use m_listBox and btnClose directly, so they may be registered only once the
  // controls exist.
  SubscribeBusMsgs();
  // The search waits for the end of the entry.
  edtSearch->setEnabled(false);
  btnClear->setEnabled(false);
  UpdateCloseButton();
  UpdateTitle();
}

// The listeners capture this, so they have to leave the bus before the frame is gone. The override
// cursor belongs to the whole application and would outlive the frame if a device switch were
// still pending.
TConfUserListFrame::~TConfUserListFrame() {
  WindowCtx().Bus().RemoveListener(this);
  if (m_waitCursor) QApplication::restoreOverrideCursor();
}

// Stacks the title bar, the search bar and the list from top to bottom. Only the list has a
// stretch factor, so it takes the height the two fixed bars leave.
void TConfUserListFrame::BuildControls() {
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 1, 0);
  layout->setSpacing(0);

  pnlTitleNew = NewBar(pnlFrameClient, "pnlTitleNew");
  skinseam::Attach(pnlTitleNew, QStringLiteral("CONFUSERLISTTITLE"));
  lblTitle = new QLabel(pnlTitleNew);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setTextFormat(Qt::PlainText);
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  btnClose = NewMemberListButton(pnlTitleNew, "btnClose", QStringLiteral("CONFMAINCLOSEFRAMEBTN"));
  btnClose->setIcon(TIconSet::Icon(QStringLiteral("dialog-cancel")));
  pnlTitleNew->layout()->addWidget(lblTitle);
  pnlTitleNew->layout()->addWidget(btnClose);
  layout->addWidget(pnlTitleNew);

  pnlSearch = NewBar(pnlFrameClient, "pnlSearch");
  skinseam::Attach(pnlSearch, QStringLiteral("CONFUSERLISTSEARCHEDIT"));
  btnSearchIcon = NewMemberListButton(pnlSearch, "btnSearchIcon", QString());
  btnSearchIcon->setIcon(IconsForm().pilMenus18X18.GetIcon(kSearchIconImage));
  btnSearchIcon->setEnabled(false);
  edtSearch = new QLineEdit(pnlSearch);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setFrame(false);
  // btnClear does this job, so the line edit shows no clear button of its own.
  edtSearch->setClearButtonEnabled(false);
  btnClear = NewMemberListButton(pnlSearch, "btnClear", QStringLiteral("CONFUSERLISTSEARCHCLEARBTN"));
  btnClear->setIcon(TIconSet::Icon(QStringLiteral("edit-clear")));
  pnlSearch->layout()->addWidget(btnSearchIcon);
  pnlSearch->layout()->addWidget(edtSearch);
  pnlSearch->layout()->addWidget(btnClear);
  layout->addWidget(pnlSearch);

  m_listBox = new TConfUserListBox(pnlFrameClient);
  m_listBox->setFrameShape(QFrame::NoFrame);
  // The list box asks the frame through these two hooks. The menu is handed back through the
  // reference, null when none fits the pressed row, and opened tells whether the device has a
  // video cell.
  m_listBox->OnQueryPopupMenu.Set(this, [this](int x, int y, QMenu*& menu) { menu = QueryPopupMenu(x, y); });
  m_listBox->OnQueryVideoOpen.Set(this,
                                  [this](const QString& id, bool& opened) { opened = QueryVideoOpen(id); });
  connect(m_listBox, &TConfUserListBox::Click, this, &TConfUserListFrame::ListBoxClick);
  layout->addWidget(m_listBox, 1);
  // Me first.
  if (TUser* me = WindowCtx().Me()) m_listBox->AddUser(me);

  // Closing only switches the list off in the conference's layout and announces the change; the
  // frame itself is not destroyed here. Without a current conference there is no layout to change.
  connect(btnClose, &QToolButton::clicked, this, [] {
    TConf* conf = WindowCtx().Conf().CurrentConf();
    if (conf == nullptr) return;
    conf->Layout().ShowUserList = false;
    WindowCtx().Conf().LayoutChanged(true);
  });
  // textChanged also fires when the text is cleared by code, so btnClear and the Escape key reset
  // the filter and the title through this same path.
  connect(edtSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_listBox->SetUserFilter(text);
    UpdateTitle();
  });
  connect(btnClear, &QToolButton::clicked, this, [this] {
    edtSearch->clear();
    // Focus goes back to the edit, so typing can go on without another click.
    edtSearch->setFocus(Qt::OtherFocusReason);
  });
  // Lets eventFilter see Escape before the line edit does.
  edtSearch->installEventFilter(this);
  setTabOrder(edtSearch, btnClear);
  setTabOrder(btnClear, m_listBox);
  setTabOrder(m_listBox, btnClose);
}

// Creates the actions without captions, which Translate supplies, and groups them into the chair's
// menu and my own. Visibility is settled each time a menu is requested, in ppChairPopup and
// ppMePopup.
void TConfUserListFrame::BuildActions() {
  acChairGrantUserControl = NewNamedAction(this, "acChairGrantUserControl");
  acChairCancelUserControl = NewNamedAction(this, "acChairCancelUserControl");
  acChairGrantUserSpeak = NewNamedAction(this, "acChairGrantUserSpeak");
  acChairCancelUserSpeak = NewNamedAction(this, "acChairCancelUserSpeak");
  acChairGrantUserOperate = NewNamedAction(this, "acChairGrantUserOperate");
  acChairCancelUserOperate = NewNamedAction(this, "acChairCancelUserOperate");
  acChairSetUserAsChair = NewNamedAction(this, "acChairSetUserAsChair");
  acChairKickUser = NewNamedAction(this, "acChairKickUser");
  acChairDestroyMixer = NewNamedAction(this, "acChairDestroyMixer");
  acMeEnableDevice = NewNamedAction(this, "acMeEnableDevice");
  acMeDisableDevice = NewNamedAction(this, "acMeDisableDevice");
  ppChair = NewNamedMenu(this, "ppChair");
  ppChair->addActions({acChairGrantUserSpeak, acChairCancelUserSpeak, acChairGrantUserControl,
                       acChairCancelUserControl, acChairGrantUserOperate, acChairCancelUserOperate,
                       acChairKickUser, acChairDestroyMixer, acChairSetUserAsChair});
  ppMe = NewNamedMenu(this, "ppMe");
  ppMe->addActions({acMeEnableDevice, acMeDisableDevice});

  // The two actions of a permission differ only in the state they send: granting speech sends type
  // 3 with state 3, cancelling it sends type 3 with state 1.
  connect(acChairGrantUserControl, &QAction::triggered, this,
          [this] { GrantPermission(kPermissionControl, kStateGranted); });
  connect(acChairCancelUserControl, &QAction::triggered, this,
          [this] { GrantPermission(kPermissionControl, kStateNone); });
  connect(acChairGrantUserOperate, &QAction::triggered, this,
          [this] { GrantPermission(kPermissionOperate, kStateGranted); });
  connect(acChairCancelUserOperate, &QAction::triggered, this,
          [this] { GrantPermission(kPermissionOperate, kStateNone); });
  connect(acChairGrantUserSpeak, &QAction::triggered, this,
          [this] { GrantPermission(kPermissionSpeak, kStateGranted); });
  connect(acChairCancelUserSpeak, &QAction::triggered, this,
          [this] { GrantPermission(kPermissionSpeak, kStateNone); });
  // Kicking and removing a mixed video share one path, since ChairRemoveUser chooses the request
  // by account type. The user is read when the action fires, not when it is connected.
  connect(acChairKickUser, &QAction::triggered, this,
          [this] { ChairRemoveUser(m_listBox->MouseDownUser()); });
  connect(acChairDestroyMixer, &QAction::triggered, this,
          [this] { ChairRemoveUser(m_listBox->MouseDownUser()); });
  connect(acChairSetUserAsChair, &QAction::triggered, this,
          &TConfUserListFrame::acChairSetUserAsChairExecute);
  connect(acMeEnableDevice, &QAction::triggered, this, [this] { SwitchMyDevice(true); });
  connect(acMeDisableDevice, &QAction::triggered, this, [this] { SwitchMyDevice(false); });
}

// Sets the format strings as well as the captions. The placeholders must keep their order and
// types, because WideFormat fills them by position in the callers.
void TConfUserListFrame::Translate() {
  ResConfirmChangeChairFmt.SetText(QStringLiteral("您确定要将 %s 置换为主持人吗？"));
  // Filled by UpdateTitle: the first number counts those who have entered, the second the members.
  ResConfUserCountFmt.SetText(QStringLiteral("参会人数：%d / %d 人"));
  ResMixerUserNicknameFmt.SetText(QStringLiteral("混合视频 (%d x %d)"));
  ResMixerVideoCreatedFmt.SetText(QStringLiteral("主持人创建了 %s"));
  ResMixerVIdeoDestroyedFmt.SetText(QStringLiteral("主持人移除了 %s"));
  ResNeedStopLiveBroadcastToChangeChair.SetText(QStringLiteral("请先停止直播，然后再置换主持人。"));
  ResNeedStopServerRecordToChangeChair.SetText(QStringLiteral("请先停止录制点播视频，然后再置换主持人。"));
  ResSearchText.SetText(QStringLiteral("搜索"));
  ResSearchUsersFmt.SetText(QStringLiteral("找到用户：%d 人"));
  acChairGrantUserControl->setText(QStringLiteral("同意主讲"));
  acChairCancelUserControl->setText(QStringLiteral("拒绝主讲"));
  acChairGrantUserSpeak->setText(QStringLiteral("同意发言"));
  acChairCancelUserSpeak->setText(QStringLiteral("取消发言"));
  acChairGrantUserOperate->setText(QStringLiteral("同意标注"));
  acChairCancelUserOperate->setText(QStringLiteral("拒绝标注"));
  acChairSetUserAsChair->setText(QStringLiteral("主持人置换"));
  acChairKickUser->setText(QStringLiteral("请出会议"));
  // This caption must not contain a colon followed by a space, because ppChairPopup cuts the text
  // there to separate the caption from an appended name.
  acChairDestroyMixer->setText(QStringLiteral("移除混合视频"));
  acMeEnableDevice->setText(QStringLiteral("启用该设备"));
  acMeDisableDevice->setText(QStringLiteral("禁用该设备"));
  lblTitle->setText(QStringLiteral("参会用户"));
  btnClose->setToolTip(QStringLiteral("关闭"));
  btnClose->setAccessibleName(QStringLiteral("关闭"));
  btnClear->setToolTip(QStringLiteral("清除"));
  btnClear->setAccessibleName(QStringLiteral("清除"));
  btnSearchIcon->setAccessibleName(QStringLiteral("搜索"));
  edtSearch->setAccessibleName(QStringLiteral("搜索"));
  m_listBox->setAccessibleName(QStringLiteral("参会用户"));
  TBaseConfMainFrame::Translate();
  edtSearch->setPlaceholderText(ResSearchText.Text());
  // Replaces the plain caption given to lblTitle above with the counted title in the current
  // language.
  UpdateTitle();
}

// Registers each listener under this, the key by which the destructor removes them all. Messages
// that carry a conference or group ID are checked against the current conference before they
// change anything.
void TConfUserListFrame::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  // The listeners keep a reference to this object after the method has returned, so it has to live
  // until they are removed.
  TConfObject& confObject = WindowCtx().Conf();
  // Copied into each listener that only needs a redraw; it holds this and nothing local.
  auto refresh = [this] { m_listBox->Refresh(); };
  bus.AddListener<TImUserDestroyedMsg>(this, [this, &confObject](TImUserDestroyedMsg& msg) {
    TUser* user = confObject.Members().FindByID(msg.UserID);
    if (user == nullptr) return;
    // Removed before RemoveMember runs, because that method leaves users of account type 1 in
    // Members. With the user already out, it tells the list box that the member is gone for good.
    confObject.Members().Remove(user);
    confObject.EnteredMembers().Remove(user);
    RemoveMember(user);
  });
  bus.AddListener(this, &TConfUserListFrame::OnGroupUserListReport);
  bus.AddListener<TGroupUserAddedMsg>(this, [this, &confObject](TGroupUserAddedMsg& msg) {
    if (!IsCurrentGroup(msg.GroupType, msg.GroupID)) return;
    TUser* user = WindowCtx().AllUsers().GetOrCreateFromXml(msg.UserXml);
    if (user == nullptr || confObject.Members().IndexOf(user) >= 0) return;
    // Being added to the group makes a user a member only. EnteredMembers grows when the enter
    // message arrives and AddMember runs.
    confObject.Members().Add(user);
    m_listBox->Rebuild(true);
    UpdateTitle();
  });
  bus.AddListener(this, &TConfUserListFrame::OnGroupUserDeleted);
  bus.AddListener<TConfMemberEnterMsg>(this, [this](TConfMemberEnterMsg& msg) {
    if (!IsCurrentConf(msg.ConfID)) return;
    // The lookup may yield no user; AddMember ignores null.
    AddMember(WindowCtx().AllUsers().GetOrCreateFromXmlWithID(msg.UserXml, msg.UserID));
  });
  bus.AddListener<TConfMemberExitMsg>(this, [this, &confObject](TConfMemberExitMsg& msg) {
    if (!IsCurrentConf(msg.ConfID)) return;
    // The user is looked up among the members, so an exit of somebody unknown to the conference
    // changes nothing.
    if (TUser* user = confObject.Members().FindByID(msg.UserID)) RemoveMember(user);
  });
  bus.AddListener<TConfApplyPermissionMsg>(this, [this](TConfApplyPermissionMsg& msg) {
    if (WindowCtx().AllUsers().FindUser(msg.UserID) == nullptr) return;
    // No permission state is written here. The rows are sorted again and redrawn from what the
    // user objects hold by now.
    m_listBox->SortUsers();
    m_listBox->Refresh();
  });
  bus.AddListener<TConfPermissionGrantedMsg>(this, [this](TConfPermissionGrantedMsg& msg) {
    if (WindowCtx().AllUsers().FindUser(msg.UserID) == nullptr) return;
    m_listBox->SortUsers();
    m_listBox->Refresh();
  });
  bus.AddListener<TConfChairChangedMsg>(this, [this](TConfChairChangedMsg& msg) {
    if (!IsCurrentConf(msg.ConfID)) return;
    m_listBox->SortUsers();
    m_listBox->Refresh();
    // Whether the list may be closed depends on who is chair, so the button follows the change.
    UpdateCloseButton();
  });
  bus.AddListener<TConfSyncVideoToPCOpenedMsg>(this, [refresh](TConfSyncVideoToPCOpenedMsg&) { refresh(); });
  bus.AddListener<TConfSyncVideoToPCCanceledMsg>(this,
                                                 [refresh](TConfSyncVideoToPCCanceledMsg&) { refresh(); });
  bus.AddListener<TConfSyncVideoToMobileOpenedMsg>(
      this, [refresh](TConfSyncVideoToMobileOpenedMsg&) { refresh(); });
  bus.AddListener<TConfSyncVideoToMobileCanceledMsg>(
      this, [refresh](TConfSyncVideoToMobileCanceledMsg&) { refresh(); });
  bus.AddListener<TConfAllSpeakMutedMsg>(this, [refresh](TConfAllSpeakMutedMsg&) { refresh(); });
  bus.AddListener<TVideoUserDevicesReportMsg>(this,
                                              [this](TVideoUserDevicesReportMsg&) { RefreshDevices(); });
  // This message also ends a switch begun by SwitchMyDevice. The devices report above refreshes
  // the same data but leaves the wait cursor on.
  bus.AddListener<TVideoEnumDeviceMsg>(this, [this](TVideoEnumDeviceMsg&) {
    RefreshDevices();
    EndDeviceSwitching();
  });
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, [refresh](TUIIMUserBaseInfoChangedMsg&) { refresh(); });
  bus.AddListener<TUIConfVideoFrameDestroyedMsg>(this,
                                                 [refresh](TUIConfVideoFrameDestroyedMsg&) { refresh(); });
  bus.AddListener<TUIConfAfterSyncVideosMsg>(this, [this](TUIConfAfterSyncVideosMsg&) {
    m_listBox->Refresh();
    // repaint() draws before it returns instead of waiting for the event loop.
    m_listBox->viewport()->repaint();
  });
  // Looks only through the users the list box holds now, so a level for anybody else is dropped.
  bus.AddListener<TAudioSpkCurrentLevelReportMsg>(this, [this](TAudioSpkCurrentLevelReportMsg& msg) {
    for (TUser* user : m_listBox->Users()) {
      if (user->GetUserID() != msg.UserID) continue;
      // An unchanged level costs no redraw: if 7 is reported twice, the first report stores it and
      // may redraw, the second returns here.
      if (user->ConfUserInfo().MicLevel == msg.Value) return;
      user->ConfUserInfo().MicLevel = msg.Value;
      // The level is stored in either case, but a user without speak permission causes no redraw.
      if (user->HasSpeakPermission()) m_listBox->Refresh();
      return;
    }
  });
  // My own level is kept even while a search hides my row; only the redraw depends on the row
  // being in the list.
  bus.AddListener<TAudioMicCurrentLevelReportMsg>(this, [this](TAudioMicCurrentLevelReportMsg& msg) {
    TUser* me = WindowCtx().Me();
    if (me == nullptr || me->ConfUserInfo().MicLevel == msg.Value) return;
    me->ConfUserInfo().MicLevel = msg.Value;
    if (me->HasSpeakPermission() && m_listBox->Users().contains(me)) m_listBox->Refresh();
  });
  bus.AddListener<TUIConfBaseInfoSyncModeReportMsg>(this, [this](TUIConfBaseInfoSyncModeReportMsg& msg) {
    if (!IsCurrentConf(msg.ConfID)) return;
    m_listBox->Refresh();
    // Leaving or entering a sync mode changes whether members other than the chair may close the
    // list.
    UpdateCloseButton();
  });
  bus.AddListener<TUIConfBaseInfoCanOperateReportMsg>(
      this, [this, &confObject](TUIConfBaseInfoCanOperateReportMsg& msg) {
        if (!IsCurrentConf(msg.ConfID)) return;
        // The message resets the operate state of the whole conference, so the loop covers members
        // who have not entered as well.
        for (int i = 0; i < confObject.Members().GetCount(); ++i)
          confObject.Members().GetItem(i)->ConfUserInfo().OperateState = kStateNone;
        m_listBox->Refresh();
      });
  bus.AddListener(this, &TConfUserListFrame::OnMixerCreateResult);
  bus.AddListener(this, &TConfUserListFrame::OnMixerDestroyResult);
  bus.AddListener(this, &TConfUserListFrame::OnMixerVideoDeviceAddResult);
  bus.AddListener(this, &TConfUserListFrame::OnMixerVideoDeviceRemoveResult);
  bus.AddListener<TVideoCreateWindowEndMsg>(this, [refresh](TVideoCreateWindowEndMsg&) { refresh(); });
  bus.AddListener<TConfServerDisconnectedMsg>(
      this, [this](TConfServerDisconnectedMsg&) { m_listBox->Rebuild(false); });
  bus.AddListener<TConfEnterConfEndMsg>(this, [this](TConfEnterConfEndMsg& msg) {
    if (!IsCurrentConf(msg.ConfID)) return;
    m_listBox->MarkLoaded();
    m_listBox->Rebuild(true);
    // Search and clear button, disabled by the constructor, open only once the list has been
    // rebuilt for the entered conference.
    edtSearch->setEnabled(true);
    btnClear->setEnabled(true);
  });
}

// ---- state ----

bool TConfUserListFrame::IsCurrentConf(int64_t confId) const {
  // Without a current conference no ID matches, so handlers guarded by this test ignore their
  // message.
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr && conf->ConfID == confId;
}

bool TConfUserListFrame::IsCurrentGroup(int groupType, int64_t groupId) const {
  // The group of a conference carries the conference ID as its group ID. Other group types fail
  // before the numbers are compared, so an equal ID in another kind of group does not match.
  return groupType == gtConf && IsCurrentConf(groupId);
}

bool TConfUserListFrame::IAmChair() const {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && me->IsConfChair();
}

bool TConfUserListFrame::SyncModeNone() const {
  // No conference counts as no sync mode, so this returns true where VoiceActivation below returns
  // false. Callers that need a conference must test for one themselves.
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf == nullptr || conf->SyncMode == smeNone;
}

bool TConfUserListFrame::VoiceActivation() const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr && conf->VoiceActivation;
}

// Collects what RowActionStates needs to rule on the menu entries: my rights, a running device
// switch and the pressed row. With no pressed device both device flags are false, and only an
// inuse value of exactly 1 counts as in use.
TRowActionStates TConfUserListFrame::ActionStates() const {
  WindowContext& app = WindowCtx();
  TRowActionEnv env = TRowActionEnv::Of(app);
  env.ConfChair = IAmChair();
  env.CanVideoMixer = app.Me() != nullptr && app.Me()->PermissionInfo().CanVideoMixer;
  env.DeviceSwitching = app.Conf().DeviceSwitching;
  const TFadexVideoDevice* device = m_listBox->MouseDownVideoDevice();
  env.DevicePressed = device != nullptr;
  env.DeviceInUse = device != nullptr && device->inuse == 1;
  return RowActionStates(TRowKind::ConfMember, m_listBox->MouseDownUser(), env);
}

// Gives the user a chair request applies to, or null. The conditions are tested again when an
// action fires, because the connection or the chair may have changed while the menu was open.
TUser* TConfUserListFrame::ChairTarget() const {
  WindowContext& app = WindowCtx();
  TUser* user = m_listBox->MouseDownUser();
  if (!app.IsOnline() || user == nullptr || user->IsMe() || !IAmChair()) return nullptr;
  return user;
}

// ---- the list ----

QMenu* TConfUserListFrame::QueryPopupMenu(int, int) {
  // The position is ignored; the row and device recorded at the mouse press decide which menu
  // fits.
  TUser* user = m_listBox->MouseDownUser();
  if (user == nullptr) return nullptr;
  TFadexVideoDevice* device = m_listBox->MouseDownVideoDevice();
  if (user->IsMe()) {
    // My own menu holds device actions only, so a press on my row away from a device offers none.
    if (device == nullptr) return nullptr;
    ppMePopup();
    return ppMe;
  }
  // Members who have not entered the conference get no menu.
  if (!WindowCtx().Conf().HasEntered(user)) return nullptr;
  const TFadexVideoDeviceList& devices = user->VideoDeviceIn().DeviceList();
  // The chair's menu belongs to the member, not to single devices. It opens for a press beside the
  // devices or on the first one, index 0, while a press on the device at index 1 gives none.
  if (device != nullptr && devices.IndexOf(device) != 0) return nullptr;
  // Has to run before the loop below, which judges the menu by the visibility set here.
  ppChairPopup();
  // A menu without a visible entry is no menu.
  for (QAction* action : ppChair->actions())
    if (action->isVisible()) return ppChair;
  return nullptr;
}

// Applies the rules for the pressed row to every action of the chair's menu. A new chair action
// needs a pair in this table, or it keeps whatever visibility it had.
void TConfUserListFrame::ppChairPopup() {
  const TRowActionStates states = ActionStates();
  const std::pair<QAction*, TRowAction> actions[] = {
      {acChairGrantUserSpeak, TRowAction::ConfChairGrantUserSpeak},
      {acChairCancelUserSpeak, TRowAction::ConfChairCancelUserSpeak},
      {acChairGrantUserControl, TRowAction::ConfChairGrantUserControl},
      {acChairCancelUserControl, TRowAction::ConfChairCancelUserControl},
      {acChairGrantUserOperate, TRowAction::ConfChairGrantUserOperate},
      {acChairCancelUserOperate, TRowAction::ConfChairCancelUserOperate},
      {acChairKickUser, TRowAction::ConfChairKickUser},
      {acChairDestroyMixer, TRowAction::ConfChairDestroyMixer},
      {acChairSetUserAsChair, TRowAction::ConfChairSetUserAsChair},
  };
  for (const auto& [action, rule] : actions) {
    action->setVisible(states.Visible(rule));
    action->setEnabled(states.Enabled(rule));
  }
  // The mixed video's removal names it; the caption stays the action's.
  const QString caption = acChairDestroyMixer->text().section(QStringLiteral(": "), 0, 0);
  TUser* user = m_listBox->MouseDownUser();
  // The old name is cut off before a new one is added, so names don't pile up. A caption left as
  // "移除混合视频: A" by the last opening becomes "移除混合视频" and then gets the name of the row pressed
  // now.
  acChairDestroyMixer->setText(acChairDestroyMixer->isVisible() && user != nullptr
                                   ? QStringLiteral("%1: %2").arg(caption, user->GetDisplayName())
                                   : caption);
}

// Only visibility is set here; the enabled state of both actions is left alone.
void TConfUserListFrame::ppMePopup() {
  const TRowActionStates states = ActionStates();
  acMeEnableDevice->setVisible(states.Visible(TRowAction::ConfMeEnableDevice));
  acMeDisableDevice->setVisible(states.Visible(TRowAction::ConfMeDisableDevice));
}

bool TConfUserListFrame::QueryVideoOpen(const QString& deviceId) const {
  // A device counts as open when it has a video cell, wherever that cell is placed.
  return ConfVideoFrames().FindByDeviceID(deviceId) != nullptr;
}

void TConfUserListFrame::ListBoxClick() {
  WindowContext& app = WindowCtx();
  TUser* user = m_listBox->MouseDownUser();
  TFadexVideoDevice* device = m_listBox->MouseDownVideoDevice();
  // Clicks work only online and on users who have entered the conference.
  if (!app.IsOnline() || user == nullptr || !app.Conf().HasEntered(user)) return;
  // While a sync mode is on only the chair may toggle videos, and under voice activation nobody
  // may, the chair included.
  if (!(IAmChair() || SyncModeNone()) || VoiceActivation()) return;
  if (device == nullptr || device->inuse != 1) return;
  const TConfVideoFrame* frame = ConfVideoFrames().FindByDeviceID(device->id);
  // A cell that takes part in polling is left alone. m_busy stops a second toggle from starting
  // while the commands of the first are still being handled; OnMixerCreateResult uses the same
  // flag.
  if ((frame != nullptr && frame->Polling()) || m_busy) return;
  m_busy = true;
  ToggleUserVideo(user, device);
  m_busy = false;
}

// Closes the device's cell if it has one, otherwise opens one. Callers that want only one of the
// two must check for the cell first, as SwitchMyDevice and OnMixerCreateResult do.
void TConfUserListFrame::ToggleUserVideo(TUser* user, TFadexVideoDevice* device) {
  if (user == nullptr || device == nullptr || !(IAmChair() || SyncModeNone())) return;
  WindowContext& app = WindowCtx();
  if (TConfVideoFrame* frame = ConfVideoFrames().FindByDeviceID(device->id)) {
    if (IAmChair()) {
      // The sync actions are triggered only while their sync is on, and before the click that
      // closes the cell. The frame is not touched after that click.
      if (frame->VideoSyncToPC()) frame->acSyncVideoToPC->trigger();
      if (frame->VideoSyncToMobile()) frame->acSyncVideoToMobile->trigger();
    }
    frame->btnClose->click();
    return;
  }
  TUIConfOpenUserVideoCmd open;
  open.UserID = user->GetUserID();
  open.VideoDevice = device;
  app.Bus().Send(open);
  // Asks where the opened video has been placed. The answer is read from query.Return right after
  // Send, so the handler has to fill it in before Send returns.
  TUIConfQueryVideoPositionCmd query;
  query.UserID = user->GetUserID();
  query.DeviceID = device->id;
  app.Bus().Send(query);
  TConf* conf = app.Conf().CurrentConf();
  // A video placed in the video list would stay out of sight while that list is switched off, so
  // the list is shown. Other positions leave the layout as it is.
  if ((query.Return == cvpVideoList || query.Return == cvpVideoListFullScreen) && conf != nullptr &&
      !conf->Layout().ShowVideoList) {
    conf->Layout().ShowVideoList = true;
    app.Conf().LayoutChanged(true);
  }
}

// Serves both entering members and newly made mixed videos. The index checks keep a repeated enter
// message from listing a user twice, while the list box is told in either case.
void TConfUserListFrame::AddMember(TUser* user) {
  if (user == nullptr) return;
  TConfObject& confObject = WindowCtx().Conf();
  if (confObject.Members().IndexOf(user) < 0) confObject.Members().Add(user);
  if (confObject.EnteredMembers().IndexOf(user) < 0) confObject.EnteredMembers().Add(user);
  m_listBox->AddUser(user);
  UpdateTitle();
}

void TConfUserListFrame::CloseUserVideos(int64_t userId) {
  TConfVideoFrameList& frames = ConfVideoFrames();
  // Runs from the end, so a frame that leaves the list on closing doesn't shift the ones still to
  // be visited.
  for (int i = frames.GetCount() - 1; i >= 0; --i) {
    TConfVideoFrame* frame = frames.GetItem(i);
    // A mixed video only loses the member's panels.
    if (frame->VideoType() == 4) frame->ClearUserPanels(userId);
    if (frame->UserID() == userId) TConfVideoFrame::CloseFrame(frame);
  }
}

// Takes a user out of the running conference: state, entered list, video cells, places in mixed
// videos and finally the row. The user object is used to the end, so dropping it from the lists
// must not destroy it.
void TConfUserListFrame::RemoveMember(TUser* user) {
  if (user == nullptr) return;
  TConfObject& confObject = WindowCtx().Conf();
  user->ConfUserInfo().Reset();
  confObject.EnteredMembers().Remove(user);
  // Users of account type 1 stay members after leaving and can still be listed as absent; all
  // others leave the conference's member list too.
  if (user->AccountType() != 1) confObject.Members().Remove(user);
  CloseUserVideos(user->GetUserID());
  // The member's places in the mixed videos go.
  TRefUserList& members = confObject.Members();
  for (int i = 0; i < members.GetCount(); ++i) {
    TUser* mixer = members.GetItem(i);
    // Account type 6 marks a mixed video, the type OnMixerCreateResult assigns. Such a user is
    // made with one device, whose entries name the members shown in it.
    if (mixer->AccountType() != 6 || mixer->VideoDeviceIn().DeviceList().GetCount() != 1) continue;
    TFadexMixerDeviceList& entries = mixer->VideoDeviceIn().DeviceList().GetItem(0)->MixerDevices();
    // Deleting from the end keeps the lower indexes valid. With the user's entries at 1 and 2,
    // entry 2 goes first and 1 is still right; counting up, deleting 1 would move the other entry
    // into its place and skip it.
    for (int j = entries.GetCount() - 1; j >= 0; --j)
      if (entries.GetItem(j)->UserID == user->GetUserID()) entries.Delete(j);
  }
  // The first argument says whether the user has left Members altogether: false for account type
  // 1, unless the caller removed the user beforehand, and true for the rest.
  m_listBox->RemoveUser(members.IndexOf(user) < 0, user->GetUserID());
  UpdateTitle();
}

// Brings mixed videos and open cells in line with the devices known now. Mixer entries are pruned
// first, then cells are closed, and at last the rows are counted and drawn again.
void TConfUserListFrame::RefreshDevices() {
  WindowContext& app = WindowCtx();
  TRefUserList& members = app.Conf().Members();
  for (int i = 0; i < members.GetCount(); ++i) {
    TUser* mixer = members.GetItem(i);
    if (mixer->AccountType() != 6) continue;
    TFadexVideoDeviceList& devices = mixer->VideoDeviceIn().DeviceList();
    for (int d = 0; d < devices.GetCount(); ++d) {
      TFadexMixerDeviceList& entries = devices.GetItem(d)->MixerDevices();
      for (int j = entries.GetCount() - 1; j >= 0; --j) {
        TUser* owner = nullptr;
        TFadexVideoDevice* found = nullptr;
        // Only the success of the lookup matters; owner and found are not used. The entry is
        // dropped locally and no request is sent.
        if (!app.AllUsers().FindVideoDevice(entries.GetItem(j)->id, owner, found)) entries.Delete(j);
      }
    }
  }
  // Cells of devices or members that are gone close, the newest first.
  TConfVideoFrameList& frames = ConfVideoFrames();
  for (int i = frames.GetCount() - 1; i >= 0; --i) {
    TConfVideoFrame* frame = frames.GetItem(i);
    if (frame->VideoType() == 4) {
      // A mixed video's cell stays open and gives up only the panels whose devices are gone.
      frame->ClearGonePanelDevices();
      continue;
    }
    // A plain cell needs both its user and its device; if either is missing, it closes.
    const TUser* owner = app.AllUsers().FindUser(frame->UserID());
    if (owner == nullptr || owner->VideoDeviceIn().DeviceList().IndexOfID(frame->DeviceID()) < 0)
      TConfVideoFrame::CloseFrame(frame);
  }
  // Users may have gained or lost devices, so the rows are counted before they are drawn.
  m_listBox->UpdateRowCount();
  m_listBox->Refresh();
}

// Ends a member's part in the conference with the request that fits the account type. It makes the
// same checks as ChairTarget, so it does nothing for myself, for users who are not chair, or
// offline.
void TConfUserListFrame::ChairRemoveUser(TUser* user) {
  WindowContext& app = WindowCtx();
  if (!app.IsOnline() || user == nullptr || user->IsMe() || !IAmChair()) return;
  const TConf* conf = app.Conf().CurrentConf();
  // Without a current conference the hang-up request carries 0 as its ID.
  const int64_t confId = conf != nullptr ? conf->ConfID : 0;
  switch (user->AccountType()) {
    case 1:
    case 2:
      app.CmdSenders().Conf().KickUser(user->GetUserID());
      break;
    case 4:
    case 5:
      // Account type 4 sends call type 2 for SIP, account type 5 sends 3 for H.323.
      app.CmdSenders().Sip().H323GroupDestroy(gtConf, confId,
                                              user->AccountType() == 4 ? kSipCallType : kH323CallType,
                                              QString(), user->GetUserID());
      break;
    case 6:
      if (user->VideoDeviceIn().DeviceList().GetCount() > 0) {
        // A mixed video is removed through its first device, whose ID the request needs. The
        // request is sent before RemoveMember takes the mixer out of the lists.
        app.CmdSenders().Mixer().DestroyMixer(user->VideoDeviceIn().DeviceList().GetItem(0)->id);
        RemoveMember(user);
      }
      break;
    default:
      // A phone contact has nothing to hang up here.
      break;
  }
  // Runs for every account type. The cells close and the user counts as no longer entered at once,
  // without waiting for an answer to the request.
  CloseUserVideos(user->GetUserID());
  app.Conf().EnteredMembers().Remove(user);
  m_listBox->Refresh();
}

// Only sends the request. The list is sorted and redrawn when TConfPermissionGrantedMsg arrives.
void TConfUserListFrame::GrantPermission(int type, int status) {
  TUser* user = ChairTarget();
  if (user == nullptr) return;
  WindowCtx().CmdSenders().Conf().GrantPermission(user->GetUserID(), type, status);
}

// Hands the chair to the pressed user. Blocking recordings are checked before the question is
// asked, and nothing is switched off until the user has agreed.
void TConfUserListFrame::acChairSetUserAsChairExecute() {
  WindowContext& app = WindowCtx();
  TUser* user = ChairTarget();
  TConf* conf = app.Conf().CurrentConf();
  if (user == nullptr || conf == nullptr) return;
  TConfUIProps& props = app.Conf().UIProps();
  // Only these two recording kinds stop the hand-over, and each has its own message; other kinds
  // let it go on.
  if (props.Recording() && props.RecordingKind() == kRecordingServer) {
    SkinObject().ShowInfo(this, ResNeedStopServerRecordToChangeChair.Text());
    return;
  }
  if (props.Recording() && props.RecordingKind() == kRecordingLive) {
    SkinObject().ShowInfo(this, ResNeedStopLiveBroadcastToChangeChair.Text());
    return;
  }
  if (!SkinObject().Confirm(this, WideFormat(ResConfirmChangeChairFmt.Text(), user->GetDisplayName())))
    return;
  if (conf->SyncMode != smeNone) {
    // Desktop sync is ended by request, while the flags of each cell are cleared here directly.
    app.CmdSenders().Conf().SetSyncDesktop(false, conf->ConfID);
    TConfVideoFrameList& frames = ConfVideoFrames();
    for (int i = 0; i < frames.GetCount(); ++i) {
      frames.GetItem(i)->SetVideoSyncToPC(false);
      frames.GetItem(i)->SetVideoSyncToMobile(false);
    }
  }
  if (conf->VoiceActivation) {
    app.CmdSenders().Conf().SetVoiceActivation(false, conf->ConfID);
    // The flag is cleared at once, so VoiceActivation() already returns false before any answer
    // arrives.
    conf->VoiceActivation = false;
  }
  app.SendNewMsg(TUIConfStopVideoPollingCmd::StaticClassInfo());
  app.CmdSenders().Conf().ChangeChair(conf->ConfID, user->GetUserID());
}

// Asks for one of my own devices to be switched on or off and shows the new state at once.
// Switching off also closes the device's cell and requests its removal from the mixed videos.
void TConfUserListFrame::SwitchMyDevice(bool enable) {
  WindowContext& app = WindowCtx();
  TUser* me = app.Me();
  TFadexVideoDevice* device = m_listBox->MouseDownVideoDevice();
  // The pressed row may have changed since the menu opened, so it has to be mine and still have a
  // device.
  if (me == nullptr || m_listBox->MouseDownUser() != me || device == nullptr) return;
  // Stays set until TVideoEnumDeviceMsg arrives and EndDeviceSwitching clears it; ActionStates
  // passes it to the menu rules meanwhile.
  app.Conf().DeviceSwitching = true;
  // Qt stacks override cursors, so one is pushed only if none of ours is active. Two switches
  // before the next enumeration push one cursor, and the single restore in EndDeviceSwitching
  // takes it away.
  if (!m_waitCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
  m_waitCursor = true;
  app.CmdSenders().Video().EnableDevice(device->id, enable);
  // Set without waiting for the answer, so the refresh below already shows the new state.
  device->inuse = enable ? 1 : 0;
  m_listBox->Refresh();
  if (enable) return;
  // The check is needed because ToggleUserVideo would open a cell for a device that has none.
  if (ConfVideoFrames().FindByDeviceID(device->id) != nullptr) ToggleUserVideo(me, device);
  // The device leaves every mixed video that holds it.
  TRefUserList& members = app.Conf().Members();
  for (int i = 0; i < members.GetCount(); ++i) {
    TUser* mixer = members.GetItem(i);
    if (mixer->AccountType() != 6) continue;
    TFadexVideoDeviceList& devices = mixer->VideoDeviceIn().DeviceList();
    for (int d = 0; d < devices.GetCount(); ++d) {
      TFadexMixerDeviceList& entries = devices.GetItem(d)->MixerDevices();
      // Only requests are sent here. The entries themselves are deleted in
      // OnMixerVideoDeviceRemoveResult when the answers arrive.
      for (int j = entries.GetCount() - 1; j >= 0; --j) {
        const TFadexMixerDevice* entry = entries.GetItem(j);
        if (entry->id == device->id)
          app.CmdSenders().Mixer().RemoveDevice(devices.GetItem(d)->id, entry->UserID, entry->id);
      }
    }
  }
}

void TConfUserListFrame::EndDeviceSwitching() {
  TConfObject& confObject = WindowCtx().Conf();
  // Device enumerations also arrive when no switch is pending; those must not touch the cursor.
  if (!confObject.DeviceSwitching) return;
  confObject.DeviceSwitching = false;
  if (m_waitCursor) QApplication::restoreOverrideCursor();
  m_waitCursor = false;
}

// With a filter the title gives the number of matches, otherwise the entered persons and all
// members. With 3 of 5 present it reads "参会人数：3 / 5 人". Handlers that change either list call this
// afterwards.
void TConfUserListFrame::UpdateTitle() {
  TConfObject& confObject = WindowCtx().Conf();
  if (!m_listBox->UserFilter().isEmpty()) {
    lblTitle->setText(WideFormat(ResSearchUsersFmt.Text(), static_cast<int>(m_listBox->Users().size())));
  } else {
    lblTitle->setText(WideFormat(ResConfUserCountFmt.Text(), confObject.EnteredMembers().GetPersonCount(),
                                 confObject.Members().GetPersonCount()));
  }
  // A burst of member events keeps the title current at once.
  lblTitle->repaint();
}

// During a sync mode only the chair may close the list. Without a conference SyncModeNone is true,
// so the button is enabled.
void TConfUserListFrame::UpdateCloseButton() { btnClose->setEnabled(IAmChair() || SyncModeNone()); }

// Escape clears a search that has text and is then used up. With an empty edit it goes on to the
// base class, so Escape keeps its usual effect there.
bool TConfUserListFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtSearch && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !edtSearch->text().isEmpty()) {
    edtSearch->clear();
    return true;
  }
  return TBaseConfMainFrame::eventFilter(watched, event);
}

// ---- bus handlers with more to do ----

void TConfUserListFrame::OnGroupUserListReport(TGroupUserListReportMsg& msg) {
  // Merges the reported group list into Members. Users missing from the report are not removed;
  // OnGroupUserDeleted does that.
  if (!IsCurrentGroup(msg.GroupType, msg.GroupID)) return;
  // Parsed once; later listeners reuse the list.
  if (msg.AttachObject() == nullptr) {
    auto parsed = std::make_unique<TFadexUserList>();
    try {
      parsed->LoadFromXmlUtf8(msg.Data());
    } catch (const std::exception&) {
      // Data that can't be parsed leaves the message without an attachment and the member list as
      // it was.
      return;
    }
    // release() gives up this method's hold on the list, so the message has to own it from here
    // on.
    msg.SetAttachObject(parsed.release(), true);
  }
  // Another listener may have attached the object, so its type is checked before use.
  const auto* users = dynamic_cast<const TFadexUserList*>(msg.AttachObject());
  if (users == nullptr) return;
  WindowContext& app = WindowCtx();
  TRefUserList& members = app.Conf().Members();
  for (int i = 0; i < users->GetCount(); ++i) {
    const TFadexUser* payload = users->GetItem(i);
    // Known members are skipped by ID, so a repeated report adds nobody twice.
    if (members.IndexOfID(payload->id) >= 0) continue;
    if (TUser* user = app.AllUsers().GetOrCreateFromFadexUser(*payload)) members.Add(user);
  }
  // One rebuild after the loop covers all additions.
  m_listBox->Rebuild(true);
  UpdateTitle();
}

// Differs from RemoveMember in that a user deleted from the group leaves Members whatever the
// account type, so the list box is always told that the member is gone.
void TConfUserListFrame::OnGroupUserDeleted(TGroupUserDeletedMsg& msg) {
  if (!IsCurrentGroup(msg.GroupType, msg.GroupID)) return;
  WindowContext& app = WindowCtx();
  TUser* user = app.AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  CloseUserVideos(user->GetUserID());
  user->ConfUserInfo().Reset();
  app.Conf().EnteredMembers().Remove(user);
  app.Conf().Members().Remove(user);
  m_listBox->RemoveUser(true, user->GetUserID());
  UpdateTitle();
}

// Represents a mixed video as a member of its own: a temporary user of account type 6 with one
// device of videotype 4. The list, the menus and the cells can then treat it like any other user.
void TConfUserListFrame::OnMixerCreateResult(TMixerCreateResultMsg& msg) {
  WindowContext& app = WindowCtx();
  auto made = std::make_unique<TUser>();
  made->SetUserID(app.AllUsers().NewTempUserID());
  made->BaseInfo().AccountType = 6;
  // For a width of 1280 and a height of 720 the name is "混合视频 (1280 x 720)".
  made->BaseInfo().Nickname = WideFormat(ResMixerUserNicknameFmt.Text(), msg.MixerWidth, msg.MixerHeight);
  auto device = std::make_unique<TFadexVideoDevice>();
  device->id = msg.MixerDeviceID;
  device->desc = msg.MixerDeviceID;
  device->videotype = 4;
  device->inuse = 1;
  device->MixerLayout = msg.MixerLayout;
  device->MixerWidth = msg.MixerWidth;
  device->MixerHeight = msg.MixerHeight;
  made->VideoDeviceIn().DeviceList().Add(std::move(device));
  std::unique_ptr<TQuarvBase> base = std::move(made);
  TAllUserList& users = app.AllUsers();
  // Ownership has moved into base and made is empty by now, so the user is fetched again by the
  // index Insert returns.
  TUser* mixer = users.GetItem(users.Insert(base));
  AddMember(mixer);
  TFadexVideoDevice* mixed = mixer->VideoDeviceIn().DeviceList().GetItem(0);
  // Only the chair gets the new video opened automatically, and not while still entering the
  // conference. The cell check matters because a toggle would close one that is already open.
  if (IAmChair() && !app.Conf().Entering && ConfVideoFrames().FindByDeviceID(mixed->id) == nullptr) {
    if (m_busy) return;
    m_busy = true;
    ToggleUserVideo(mixer, mixed);
    m_busy = false;
  }
  app.Conf().SendSysInfoLog(WideFormat(ResMixerVideoCreatedFmt.Text(), mixer->GetDisplayName()), QString());
}

void TConfUserListFrame::OnMixerDestroyResult(TMixerDestroyResultMsg& msg) {
  WindowContext& app = WindowCtx();
  TUser* mixer = nullptr;
  TFadexVideoDevice* device = nullptr;
  // A device ID that belongs to no known user leaves nothing to remove.
  if (!app.AllUsers().FindVideoDevice(msg.MixerDeviceID, mixer, device) || mixer == nullptr) return;
  app.Conf().Members().Remove(mixer);
  RemoveMember(mixer);
  // The name is read after the mixer has left the conference's lists, which relies on AllUsers
  // keeping the object alive.
  app.Conf().SendSysInfoLog(WideFormat(ResMixerVIdeoDestroyedFmt.Text(), mixer->GetDisplayName()), QString());
}

void TConfUserListFrame::OnMixerVideoDeviceAddResult(TMixerVideoDeviceAddResultMsg& msg) {
  TUser* mixer = nullptr;
  TFadexVideoDevice* device = nullptr;
  if (!WindowCtx().AllUsers().FindVideoDevice(msg.MixerDeviceID, mixer, device) || device == nullptr) return;
  // An entry of the same device keeps its position.
  if (device->MixerDevices().IndexOfID(msg.VideoDeviceID) < 0) {
    auto entry = std::make_unique<TFadexMixerDevice>();
    entry->id = msg.VideoDeviceID;
    // The entry keeps both IDs because they are searched separately: RemoveMember matches on the
    // user, RefreshDevices and the remove result on the device.
    entry->UserID = msg.DstUserID;
    entry->Position = msg.Position;
    device->MixerDevices().Add(std::move(entry));
  }
  m_listBox->Refresh();
}

void TConfUserListFrame::OnMixerVideoDeviceRemoveResult(TMixerVideoDeviceRemoveResultMsg& msg) {
  TUser* mixer = nullptr;
  TFadexVideoDevice* device = nullptr;
  if (!WindowCtx().AllUsers().FindVideoDevice(msg.MixerDeviceID, mixer, device) || device == nullptr) return;
  const int index = device->MixerDevices().IndexOfID(msg.VideoDeviceID);
  // An entry may already be gone, for instance after RefreshDevices or RemoveMember dropped it;
  // the index is then negative and nothing is deleted.
  if (index >= 0) device->MixerDevices().Delete(index);
  m_listBox->Refresh();
}

}  // namespace quarv

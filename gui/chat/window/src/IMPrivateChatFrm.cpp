/*
 * Builds and runs the window of one conversation, with a user, a department group, a crowd or a
 * discussion, whose kind and ids are worked out once from the chat object. The constructor creates
 * actions, header, chat area and side panel in a fixed order and only then joins the message bus.
 * Widgets are placed by hand: resize events in eventFilter lead to the Layout methods. Side frames
 * and tabs change what ActionInput reports, so UpdateActions follows them, and ArrangeSidePanel
 * refits the width. Closing goes through a posted kWmClose, WndMessage and DoClose, after which
 * m_destroying makes late events fall away.
 */
#include "quarv/IMPrivateChatFrm.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "quarv/AudioCmdSender.h"
#include "quarv/BorderPaintBox.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatRecvView.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfObject.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/DockLayout.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/HistoriesTable.h"
#include "quarv/IMAppShareChatFram.h"
#include "quarv/IMAudioChatFram.h"
#include "quarv/IMChatHistoryFram.h"
#include "quarv/IMChatUserInfoFram.h"
#include "quarv/IMChatUserListFram.h"
#include "quarv/IMCrowdShareFram.h"
#include "quarv/IMFileTransFram.h"
#include "quarv/IMVideoChatFram.h"
#include "quarv/IconButton.h"
#include "quarv/IconSet.h"
#include "quarv/IconsForm.h"
#include "quarv/ImCombineChatFrm.h"
#include "quarv/ImMsgs.h"
#include "quarv/MovableCtrls.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QMsg.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kFormButtonWidth = 28;
constexpr int kFormButtonHeight = 24;
// Besides being the size of the header's buttons, this is the threshold in NewToolButton from
// which a button gets the larger glyph.
constexpr int kBigButtonSize = 36;
constexpr int kToolButtonSize = 26;
constexpr int kSendButtonWidth = 64;
constexpr int kSendMenuWidth = 18;
// Used twice in LayoutSendButtons: as the space right of the menu button and as the gap between
// the close and send buttons.
constexpr int kSendButtonsMargin = 8;
constexpr int kTabCloseWidth = 13;
constexpr int kTabCloseHeight = 11;
constexpr int kTabCloseMargin = 8;
// ShowPrompt and the resize branch of eventFilter place the bar with this height too, because no
// layout manages it.
constexpr int kPromptHeight = 24;
// The picture of the prompt bar in the shared menu pictures.
constexpr int kPromptImage = 73;
constexpr int kWindowIconSize = 16;

// The glyph follows from the button size: 36 gives a 24 pixel picture, while 26 and 20 give 16.
// The icon is rendered at exactly that size, so it is not scaled when drawn. A default action set
// later replaces this icon with its own, so callers hand the icon to the action as well.
QToolButton* NewToolButton(QWidget* parent, const char* name, const QString& icon, int size) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setFixedSize(size, size);
  const int glyph = size >= kBigButtonSize ? 24 : 16;
  button->setIconSize(QSize(glyph, glyph));
  button->setIcon(QIcon(QPixmap::fromImage(TIconSet::Render(icon, QSize(glyph, glyph)))));
  return button;
}

// The close glyph of the button is switched off here, since these are plain caption buttons.
// TabFocus keeps a click from taking the keyboard focus out of the text editor, while the Tab key
// still reaches the button.
TIconButton* NewFormButton(QWidget* parent, const char* name, const QString& section) {
  auto* button = new TIconButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->SetSkinSection(section);
  button->SetCloseButtonMode(0);
  button->KeepFixedSize(QSize(kFormButtonWidth, kFormButtonHeight));
  // A click must not move the focus: someone who is typing and presses one of these buttons keeps
  // the caret in the editor.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

}  // namespace

// ---- the rules ----

bool TIMPrivateChatForm::ConversationOf(const TDrawObject* chatObject, TGroupType& groupType,
                                        int64_t& groupId, int64_t& toUserId) {
  // Both ids are reset first, so on return at most one of them has been set: the user's id or the
  // group's. A null object fails each cast and ends in the last branch. That branch reports
  // gtNone, which is also the kind of a user, so only the return value tells an unknown object
  // from a real user.
  groupId = 0;
  toUserId = 0;
  if (const auto* user = dynamic_cast<const TUser*>(chatObject)) {
    groupType = gtNone;
    toUserId = user->UserID();
  } else if (const auto* group = dynamic_cast<const TPubGroup*>(chatObject)) {
    groupType = gtPubGroup;
    groupId = group->ID;
  } else if (const auto* crowd = dynamic_cast<const TCrowd*>(chatObject)) {
    groupType = gtCrowd;
    groupId = crowd->GetCrowdID();
  } else if (const auto* discussion = dynamic_cast<const TDiscussion*>(chatObject)) {
    groupType = gtDiscussion;
    groupId = discussion->GetDiscussionID();
  } else {
    groupType = gtNone;
    return false;
  }
  return true;
}

TChatHitArea TIMPrivateChatForm::HitTest(const QSize& size, const QPoint& pos, bool maximized) {
  // A maximized window has neither borders nor a caption to drag, so the whole area counts as
  // client.
  if (maximized) return TChatHitArea::Client;
  const int w = size.width();
  const int h = size.height();
  const int x = pos.x();
  const int y = pos.y();
  // The side bands are tested first and decide the corners by y, so a corner wins over a plain
  // edge. The comparisons are not symmetric: taking 4 for kHitBorder and a width of 100, the left
  // band is x 0 to 4 and the right band x 96 to 99. The positions are relative to the form, not to
  // a child widget.
  if (x <= kHitBorder) {
    if (y <= kHitBorder) return TChatHitArea::TopLeft;
    return y < h - kHitBorder ? TChatHitArea::Left : TChatHitArea::BottomLeft;
  }
  if (x >= w - kHitBorder) {
    if (y <= kHitBorder) return TChatHitArea::TopRight;
    return y < h - kHitBorder ? TChatHitArea::Right : TChatHitArea::BottomRight;
  }
  if (y <= kHitBorder) return TChatHitArea::Top;
  if (y >= h - kHitBorder) return TChatHitArea::Bottom;
  // The caption starts below the top resize band, because that band has already returned above. A
  // press at the very top edge therefore resizes and does not drag.
  return y <= kCaptionHeight ? TChatHitArea::Caption : TChatHitArea::Client;
}

Qt::CursorShape TIMPrivateChatForm::HitCursor(TChatHitArea area) {
  switch (area) {
    case TChatHitArea::Left:
    case TChatHitArea::Right:
      return Qt::SizeHorCursor;
    case TChatHitArea::Top:
    case TChatHitArea::Bottom:
      return Qt::SizeVerCursor;
    // Opposite corners share a diagonal: top left and bottom right lie on the falling one, top
    // right and bottom left on the rising one.
    case TChatHitArea::TopLeft:
    case TChatHitArea::BottomRight:
      return Qt::SizeFDiagCursor;
    case TChatHitArea::TopRight:
    case TChatHitArea::BottomLeft:
      return Qt::SizeBDiagCursor;
    default:
      return Qt::ArrowCursor;
  }
}

// Works from the input alone and touches no widget, so the rules can be followed without a window.
// ActionInput fills the input and UpdateActions applies the result. Where only Visible is
// assigned, Enabled keeps the default of TChatActionState. For example, a user who supports video,
// with the video module present and an audio frame open, gives a video button that is visible but
// disabled, because mediaFrame is true.
TChatActionStates TIMPrivateChatForm::ActionStates(const TChatActionInput& in) {
  TChatActionStates s;
  const bool user = in.Kind == gtNone;
  const bool crowd = in.Kind == gtCrowd;
  const bool discussion = in.Kind == gtDiscussion;
  // One running audio, video or sharing frame blocks the start of another one, so the three are
  // joined into a single condition.
  const bool mediaFrame = in.AudioFrame || in.VideoFrame || in.AppShareFrame;
  s.BigVideoChat.Visible = user && in.PeerVideoChat && in.HasVideo;
  s.BigVideoChat.Enabled = s.BigVideoChat.Visible && !mediaFrame;
  s.BigAudioChat.Visible = user && in.PeerAudioChat && in.HasAudio;
  s.BigAudioChat.Enabled = s.BigAudioChat.Visible && !mediaFrame;
  // Unlike the video and audio buttons, this one is shown without asking for a feature of the
  // peer. The peer's endpoint type, a running share and a current conference only decide whether
  // it is enabled.
  s.BigAppShareChat.Visible = user && in.HasVideo;
  s.BigAppShareChat.Enabled =
      s.BigAppShareChat.Visible && !mediaFrame && in.PeerUEType == 1 && !in.AppSharing && !in.InConf;
  s.BigSendFile.Visible = user && in.PeerSendFile && in.HasFileTrans;
  s.BigSendFile.Enabled = s.BigSendFile.Visible;
  s.BigCrowdShare.Visible = crowd;
  s.BigCrowdShare.Enabled = crowd && !in.CrowdShareFrame;
  s.BigCrowdSettings.Visible = crowd;
  // In a crowd only its creator may invite, in a discussion everyone may.
  s.BigInviteUsers.Visible = (crowd && in.CrowdCreatedByMe) || discussion;
  s.BigAddFriend.Visible = user && !in.PeerInOtherServer && !in.PeerIsFriend;
  s.BigCreateDiscussion.Visible = user && !in.PeerInOtherServer;
  s.BigExitDiscussion.Visible = discussion;
  s.BigCreateConf.Visible = !in.AppShareFrame && in.CanConf;
  s.ToolDither.Visible = user;
  s.ToolDither.Enabled = user && in.PeerWindowShake;
  // Closing after a send would take running sessions or file transfers down with the window, and
  // in a combined window there is no window of its own to close. The item is hidden in those
  // cases.
  s.CloseAfterSend.Visible = user && !mediaFrame && !in.FileTransFrame && !in.Combined;
  s.FileSendOfflineFile.Visible = user && in.PeerUEType == 1;
  // The view and modify items exclude each other through CrowdCreatedByMe, so a crowd's settings
  // menu shows exactly one of them. The same flag decides between destroying the crowd and leaving
  // it.
  s.CrowdViewInfo.Visible = crowd && !in.CrowdCreatedByMe;
  s.CrowdModifyInfo.Visible = crowd && in.CrowdCreatedByMe;
  s.CrowdMemberMgr.Visible = crowd && in.CrowdCreatedByMe;
  s.CrowdDestroy.Visible = crowd && in.CrowdCreatedByMe;
  s.CrowdLeave.Visible = crowd && !in.CrowdCreatedByMe;
  return s;
}

// Moves a window left just far enough to keep its right edge on the monitor. With a monitor at 0
// and 1920 wide, a window at 1500 that becomes 600 wide would end at 2100, so it moves to 1320. If
// the window is wider than the monitor, it starts at the monitor's left edge and overhangs on the
// right. A left value that is already beyond the left edge is returned unchanged when the right
// edge fits.
int TIMPrivateChatForm::FittedLeft(int left, int width, const QRect& monitor) {
  // Computed from left plus width because QRect::right() is one less than this for historical
  // reasons.
  const int monitorRight = monitor.left() + monitor.width();
  if (left + width <= monitorRight) return left;
  return monitor.width() >= width ? monitorRight - width : monitor.left();
}

// ---- creation ----

TIMPrivateChatForm::TIMPrivateChatForm(TDrawObject* chatObject, QWidget* owner)
    : TBaseNoBorderForm(owner), m_chatObject(chatObject) {
  setObjectName(QStringLiteral("IMPrivateChatForm"));
  setWindowTitle(QStringLiteral("文字聊天"));
  // Qt must not delete the form on close by itself: DoClose decides between freeing it and
  // refusing to close.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Escape has its own rules here (an unsent text asks first).
  EscapeCloses = false;
  // This must come before the Create methods, since they branch on m_groupType, for instance for
  // the names in the received text, the file drops and the cursor over the nickname.
  ConversationOf(chatObject, m_groupType, m_groupId, m_toUserId);

  pnlFormClient = new QWidget(this);
  pnlFormClient->setObjectName(QStringLiteral("pnlFormClient"));
  skinseam::Attach(pnlFormClient, QStringLiteral("FORM"));
  pnlFormClient->setMouseTracking(true);
  pnlFormClient->installEventFilter(this);
  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->addWidget(pnlFormClient);

  // The actions and menus come first because the parts after them take them over: the header
  // buttons and the tool buttons use them as default actions, and the send menu button and the
  // crowd settings button open menus built there.
  CreateActions();
  CreateHeader();
  CreateFormButtons();
  CreateChatArea();
  CreateSidePanel();
  CreateMessaging();
  CreateGroupParts();
  CreateSessions();
  CreateVoiceMessages();
  CreateFileSending();
  CreateCrowdShare();
  // Alt+Down drops a focused button's menu, as it does a combo box's list:
  // the keyboard's way to the menu of a button whose face runs an action.
  for (QToolButton* button : findChildren<QToolButton*>())
    if (button->menu() != nullptr) button->installEventFilter(this);

  tmPrompt = new TGuiTimer(this);
  tmPrompt->SetInterval(kPromptStepMs);
  connect(tmPrompt, &TGuiTimer::Timeout, this, &TIMPrivateChatForm::HidePromptStep);
  tmDelayRedraw = new TGuiTimer(this);
  tmDelayRedraw->SetInterval(kRedrawDelayMs);
  tmDelayRedraw->SetSingleShot(true);
  connect(tmDelayRedraw, &TGuiTimer::Timeout, this, [this] { update(); });

  // The listeners are added after the widgets exist, because the handlers use the avatar button,
  // the received text and the side frames without checking them. The destructor and DoClose remove
  // them again.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TImServerDisconnectedMsg>(this, &TIMPrivateChatForm::OnServerDisconnected);
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, &TIMPrivateChatForm::OnUserBaseInfoChanged);
  bus.AddListener<TUIIMSysOptionsChangedMsg>(this, &TIMPrivateChatForm::OnSysOptionsChanged);
  bus.AddListener<TUIPrivateChatReminderMsg>(this, &TIMPrivateChatForm::OnPrivateChatReminder);
  bus.AddListener<TChatRecvTextMessageMsg>(this, &TIMPrivateChatForm::OnChatRecvTextMessage);
  bus.AddListener<TChatRecvBinaryMessageMsg>(this, &TIMPrivateChatForm::OnChatRecvBinaryMessage);
  bus.AddListener<TChatSendTextMessageResultMsg>(this, &TIMPrivateChatForm::OnChatSendTextMessageResult);
  // A message that made the main window create this one hidden.
  SetEventHandler(TChatRecvTextMessageMsg::StaticClassInfo(), [this](TQMsg& event) {
    if (auto* text = dynamic_cast<TChatRecvTextMessageMsg*>(&event)) OnChatRecvTextMessage(*text);
  });

  // The permanent side frame.
  if (m_groupType == gtNone) {
    if (TUserDB* db = WindowCtx().MyUserDB())
      m_closeAfterSend = db->UsersTable().GetCloseChatAfterSend(m_toUserId);
    m_userInfoFrame = new TIMChatUserInfoFrame(pnlFrames, dynamic_cast<TQuarvPersistent*>(chatObject));
    m_userInfoFrame->AfterConstruction();
    AddSideFrame(m_userInfoFrame);
    m_userInfoFrame->show();
  } else {
    // For a group the avatar is made smaller than the full header height that CreateHeader gave
    // it. In LayoutClient a group's labels start at kGroupLabelsLeft and its buttons at the left
    // margin, not beside the avatar as for a user.
    btnAvatar->setFixedSize(kGroupAvatarSize, kGroupAvatarSize);
    if (m_groupType != gtCrowd) {
      btnAvatar->setCursor(Qt::ArrowCursor);
      lblNickname->setCursor(Qt::ArrowCursor);
    }
    m_userListFrame = new TIMChatUserListFrame(pnlFrames, dynamic_cast<TQuarvPersistent*>(chatObject));
    m_userListFrame->AfterConstruction();
    AddSideFrame(m_userListFrame);
    m_userListFrame->show();
    // Only a crowd's member list gets a tab, and one that can't be closed. Departments and
    // discussions show their list without a tab until another frame brings one.
    if (m_groupType == gtCrowd) ShowTab(ResCrowdInfoTab.Text(), m_userListFrame, false);
  }
  // The stored choice has been read by now. The toggled signal writes the same value back into
  // m_closeAfterSend, so setting the check mark changes nothing else.
  acCloseAfterSend->setChecked(m_closeAfterSend);

  // The window icon is the partner's picture.
  QImage icon;
  if (auto* avatar = dynamic_cast<TBaseAvatarObject*>(chatObject);
      avatar != nullptr && m_groupType != gtPubGroup)
    icon = avatar->GetBigAvatar().GetGPImage();
  else
    icon = IconsForm().GetDefaultAvatar().GetGPImage();
  if (!icon.isNull())
    setWindowIcon(QIcon(QPixmap::fromImage(
        icon.scaled(kWindowIconSize, kWindowIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation))));

  TQuarvVclfn::SetDoubleBuffered(this);
  // From here on eventFilter does its work. Filters were installed while parts were still being
  // created, and events arriving in between would have met widgets that did not exist yet.
  m_built = true;
  UpdateActions();
  ArrangeSidePanel(true);
  // A new window starts a little wider than the fitted one.
  setMinimumSize(kMinWidth, kMinHeight);
  resize(m_groupType == gtNone ? kUserWidth : kGroupWidth, kFormHeight);
  RefreshHeader();
}

// The order matters. m_destroying is set before anything else, so that messages and activation
// changes caused by the teardown are ignored, and the bus is left before any part goes. The host
// is told while the form is still whole. The permanent frames are deleted by hand here, and their
// pointers cleared, because the base class would delete the child widgets only after this body has
// finished.
TIMPrivateChatForm::~TIMPrivateChatForm() {
  m_destroying = true;
  WindowCtx().Bus().RemoveListener(this);
  // A forced close ends a recording too: another window may record then.
  if (!m_recordId.isEmpty()) {
    WindowCtx().CmdSenders().Audio().StopRecord(m_recordId);
    WindowCtx().SetVoiceMsgRecording(false);
  }
  // The rename box loses its focus while the form goes: nothing is committed then.
  edtName->disconnect(this);
  if (m_host != nullptr) m_host->RemoveChatForm(this);
  // The permanent frames listen to the bus: they go before the window's parts.
  delete m_userInfoFrame;
  m_userInfoFrame = nullptr;
  delete m_userListFrame;
  m_userListFrame = nullptr;
}

QAction* TIMPrivateChatForm::NewAction(const char* name, const QString& caption, bool checkable) {
  QAction* action = NewNamedAction(this, name, checkable);
  action->setText(caption);
  return action;
}

// Creates the actions and connects those that need nothing but the window itself or one of the
// form openers. The handlers look the openers up again when they run instead of keeping a copy,
// and check that the opener is set before calling it, so an action that stays enabled without an
// opener does nothing.
void TIMPrivateChatForm::CreateActions() {
  auto action = [this](const char* name, const QString& caption, bool checkable = false) {
    return NewAction(name, caption, checkable);
  };
  acClose = action("acClose", QStringLiteral("关闭"));
  acClose->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  acClose->setShortcutContext(Qt::WindowShortcut);
  addAction(acClose);
  // Closing is posted and not called directly, so it runs after the signal has returned and takes
  // the same way through WndMessage as the other close requests.
  connect(acClose, &QAction::triggered, this, [this] { PostWindowMessage(this, kWmClose); });
  acBigVideoChat = action("acBigVideoChat", QStringLiteral("开始视频会话"));
  acBigAudioChat = action("acBigAudioChat", QStringLiteral("开始语音会话"));
  acBigAppShareChat = action("acBigAppShareChat", QStringLiteral("远程协助"));
  acBigSendFile = action("acBigSendFile", QStringLiteral("传送文件"));
  acBigCrowdShare = action("acBigCrowdShare", QStringLiteral("群共享"));
  acBigCrowdSettings = action("acBigCrowdSettings", QStringLiteral("群设置"));
  acBigInviteUsers = action("acBigInviteUsers", QStringLiteral("邀请用户"));
  acBigAddFriend = action("acBigAddFriend", QStringLiteral("加为好友"));
  acBigCreateDiscussion = action("acBigCreateDiscussion", QStringLiteral("创建讨论组"));
  acBigExitDiscussion = action("acBigExitDiscussion", QStringLiteral("退出该讨论组"));
  acBigCreateConf = action("acBigCreateConf", QStringLiteral("创建会议"));
  acToolFont = action("acToolFont", QStringLiteral("字体"), true);
  acToolFace = action("acToolFace", QStringLiteral("表情"), true);
  acToolDither = action("acToolDither", QStringLiteral("抖动"));
  acToolSendPicture = action("acToolSendPicture", QStringLiteral("发送图片"));
  acToolSnapshot = action("acToolSnapshot", QStringLiteral("屏幕截图"));
  acToolStartRecord = action("acToolStartRecord", QStringLiteral("发送语音留言"));
  acSendChatMsg = action("acSendChatMsg", QStringLiteral("按Alt+S键发送消息"));
  acKeyModeEnter = action("acKeyModeEnter", QStringLiteral("按Enter键发送消息"), true);
  acKeyModeCtrlEnter = action("acKeyModeCtrlEnter", QStringLiteral("按Ctrl+Enter键发送消息"), true);
  acCloseAfterSend = action("acCloseAfterSend", QStringLiteral("消息发送后关闭窗口"), true);
  acAudioSettings = action("acAudioSettings", QStringLiteral("语音设置..."));
  acVideoSettings = action("acVideoSettings", QStringLiteral("视频设置..."));
  acFileTransSettings = action("acFileTransSettings", QStringLiteral("传文件设置..."));
  acFileSendOfflineFile = action("acFileSendOfflineFile", QStringLiteral("发送离线文件"));
  acCrowdViewInfo = action("acCrowdViewInfo", QStringLiteral("查看群资料"));
  acCrowdModifyInfo = action("acCrowdModifyInfo", QStringLiteral("查看/修改群资料"));
  acCrowdMemberMgr = action("acCrowdMemberMgr", QStringLiteral("成员管理"));
  acCrowdDestroy = action("acCrowdDestroy", QStringLiteral("解散该群"));
  acCrowdLeave = action("acCrowdLeave", QStringLiteral("退出该群"));

  // What the window's own parts and the openers do; the message, call,
  // file and group actions come with the parts that send them.
  const TFormOpeners& openers = FormOpenersIn(GuiServices());
  connect(acBigAddFriend, &QAction::triggered, this, [this] {
    // Nobody can add themselves as a friend, so a conversation with my own user does nothing here.
    if (TUser* peer = PeerUser(); peer != nullptr && peer->UserID() != WindowCtx().MyUserID() &&
                                  FormOpenersIn(GuiServices()).ShowAddFriend)
      FormOpenersIn(GuiServices()).ShowAddFriend(peer);
  });
  connect(acBigCreateDiscussion, &QAction::triggered, this, [this] {
    if (TUser* peer = PeerUser(); peer != nullptr && FormOpenersIn(GuiServices()).ShowNewDiscussion)
      FormOpenersIn(GuiServices()).ShowNewDiscussion(screen(), QList<TUser*>{peer});
  });
  connect(acBigCreateConf, &QAction::triggered, this, [this] {
    const auto& show = FormOpenersIn(GuiServices()).ShowCreateConf;
    if (!show) return;
    // The partner, or the crowd's or discussion's members; never me.
    QList<TUser*> users;
    const TRefUserList* members = nullptr;
    if (const auto* crowd = dynamic_cast<const TCrowd*>(m_chatObject)) members = &crowd->RefUserList();
    if (const auto* discussion = dynamic_cast<const TDiscussion*>(m_chatObject))
      members = &discussion->RefUserList();
    // A crowd or a discussion supplies its members. A user conversation supplies the peer, unless
    // that is me. For a department both ways yield nothing: the list stays empty and the group
    // itself goes along as the first argument of the opener.
    if (members != nullptr) {
      for (int i = 0; i < members->GetCount(); ++i)
        if (members->GetItem(i)->UserID() != WindowCtx().MyUserID()) users << members->GetItem(i);
    } else if (TUser* peer = PeerUser(); peer != nullptr && peer->UserID() != WindowCtx().MyUserID()) {
      users << peer;
    }
    show(dynamic_cast<TPubGroup*>(m_chatObject), nullptr, users, acBigCreateConf->text());
  });
  // The lambda is copied into the handlers below, which is harmless because it holds nothing but
  // the form's pointer. For a conversation that is not a crowd the cast gives null and nothing
  // opens.
  auto showCrowd = [this](TCrowdInfoPage page) {
    const auto& show = FormOpenersIn(GuiServices()).ShowCrowdInfo;
    if (auto* crowd = dynamic_cast<TCrowd*>(m_chatObject); crowd != nullptr && show) show(crowd, page);
  };
  connect(acCrowdViewInfo, &QAction::triggered, this, [showCrowd] { showCrowd(TCrowdInfoPage::First); });
  connect(acCrowdModifyInfo, &QAction::triggered, this, [showCrowd] { showCrowd(TCrowdInfoPage::First); });
  connect(acCrowdMemberMgr, &QAction::triggered, this, [showCrowd] { showCrowd(TCrowdInfoPage::Members); });
  connect(acAudioSettings, &QAction::triggered, this, [this] {
    if (const auto& show = FormOpenersIn(GuiServices()).ShowMediaSettings) show(this, false);
  });
  connect(acVideoSettings, &QAction::triggered, this, [this] {
    if (const auto& show = FormOpenersIn(GuiServices()).ShowMediaSettings) show(this, true);
  });
  connect(acFileTransSettings, &QAction::triggered, this, [this] {
    if (const auto& show = FormOpenersIn(GuiServices()).ShowFileTransSettings) show(this);
  });
  connect(acCloseAfterSend, &QAction::toggled, this, [this](bool on) { m_closeAfterSend = on; });
  // An empty opener disables what needs it.
  acBigAddFriend->setEnabled(static_cast<bool>(openers.ShowAddFriend));
  acBigCreateDiscussion->setEnabled(static_cast<bool>(openers.ShowNewDiscussion));
  acBigCreateConf->setEnabled(static_cast<bool>(openers.ShowCreateConf));

  ppSendMenu = NewNamedMenu(this, "ppSendMenu");
  ppSendMenu->addActions({acKeyModeEnter, acKeyModeCtrlEnter, acCloseAfterSend});
  // Must run before the crowd settings menu is filled, because ppCrowdMsgMenu is inserted there as
  // a submenu.
  CreateGroupActions();
  ppCrowdSettingsMenu = NewNamedMenu(this, "ppCrowdSettingsMenu");
  ppCrowdSettingsMenu->addActions({acCrowdViewInfo, acCrowdModifyInfo});
  ppCrowdSettingsMenu->addSeparator();
  ppCrowdSettingsMenu->addMenu(ppCrowdMsgMenu);
  ppCrowdSettingsMenu->addSeparator();
  ppCrowdSettingsMenu->addActions({acCrowdMemberMgr, acCrowdDestroy, acCrowdLeave});
}

// The labels, the button bar and the rename box are not in a layout. LayoutClient places the
// avatar, the labels and the bar, RefreshHeader sizes the labels to their text, and
// LayoutBigButtons lines up the buttons. A new header widget has to be placed by one of them, or
// it stays at the top left corner.
void TIMPrivateChatForm::CreateHeader() {
  pnlHeader = new QWidget(pnlFormClient);
  pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
  pnlHeader->setFixedHeight(kHeaderHeight);
  pnlHeader->setMouseTracking(true);
  pnlHeader->installEventFilter(this);

  btnAvatar = new TChatAvatarButton(pnlHeader);
  btnAvatar->setObjectName(QStringLiteral("btnAvatar"));
  btnAvatar->setFixedSize(kHeaderHeight, kHeaderHeight);
  btnAvatar->OnPaint = [this](QPainter& g, const QRect& rect) { PaintAvatar(g, rect); };
  connect(btnAvatar, &QToolButton::clicked, this, [this] {
    if (m_groupType != gtDiscussion) ShowDestinationInfo();
  });

  lblNickname = new QLabel(pnlHeader);
  lblNickname->setObjectName(QStringLiteral("lblNickname"));
  // Names come from other people, so they are shown as plain text: markup in a name or signature
  // must appear as typed and not be rendered.
  lblNickname->setTextFormat(Qt::PlainText);
  formfn::SetBold(lblNickname);
  // A department has no details to show and can't be renamed here, so its name neither looks
  // clickable nor reports clicks. For the other kinds eventFilter handles the release: a
  // discussion starts renaming, a user or crowd opens its information.
  if (m_groupType != gtPubGroup) {
    lblNickname->setCursor(Qt::PointingHandCursor);
    lblNickname->installEventFilter(this);
  }
  lblSign = new QLabel(pnlHeader);
  lblSign->setObjectName(QStringLiteral("lblSign"));
  lblSign->setTextFormat(Qt::PlainText);

  pnlBigToolBar = new QWidget(pnlHeader);
  pnlBigToolBar->setObjectName(QStringLiteral("pnlBigToolBar"));
  pnlBigToolBar->setFixedHeight(kBigButtonSize);
  auto big = [this](const char* name, QAction* action, const QString& icon, QMenu* menu = nullptr) {
    QToolButton* button = NewToolButton(pnlBigToolBar, name, icon, kBigButtonSize);
    button->setDefaultAction(action);
    button->setIconSize(QSize(24, 24));
    action->setIcon(button->icon().isNull()
                        ? QIcon(QPixmap::fromImage(TIconSet::Render(icon, QSize(24, 24))))
                        : QIcon(QPixmap::fromImage(TIconSet::Render(icon, QSize(24, 24)))));
    if (menu != nullptr) {
      button->setMenu(menu);
      button->setPopupMode(QToolButton::MenuButtonPopup);
      button->setFixedWidth(kBigButtonSize + 12);
    }
    return button;
  };
  btnBigVideoChat = big("btnBigVideoChat", acBigVideoChat, QStringLiteral("camera-web"));
  btnBigAudioChat = big("btnBigAudioChat", acBigAudioChat, QStringLiteral("audio-headset"));
  btnBigSendFiles = big("btnBigSendFiles", acBigSendFile, QStringLiteral("document-send"));
  btnBigAppShare = big("btnBigAppShare", acBigAppShareChat, QStringLiteral("computer"));
  btnBigCrowdShare = big("btnBigCrowdShare", acBigCrowdShare, QStringLiteral("folder-cloud"));
  btnBigCrowdSettings = big("btnBigCrowdSettings", acBigCrowdSettings, QStringLiteral("configure"));
  btnBigCrowdSettings->setMenu(ppCrowdSettingsMenu);
  // With InstantPopup a press opens the menu and the button's own action isn't triggered. The
  // action serves for the icon, the text and the enabled state.
  btnBigCrowdSettings->setPopupMode(QToolButton::InstantPopup);
  btnBigAddFriend = big("btnBigAddFriend", acBigAddFriend, QStringLiteral("contact-new"));
  btnBigInviteUsers = big("btnBigInviteUsers", acBigInviteUsers, QStringLiteral("list-add-user"));
  btnBigCreateConf = big("btnBigCreateConf", acBigCreateConf, QStringLiteral("meeting-organizer"));
  btnBigCreateDiscussion = big("btnBigCreateDiscussion", acBigCreateDiscussion, QStringLiteral("group-new"));
  btnBigExitDiscussion = big("btnBigExitDiscussion", acBigExitDiscussion, QStringLiteral("system-log-out"));

  // The rename box lies over the header and stays hidden until a discussion's name is clicked. It
  // is created for each kind of conversation, so the destructor can use it without a check.
  edtName = new QLineEdit(pnlHeader);
  edtName->setObjectName(QStringLiteral("edtName"));
  edtName->setMaxLength(kMaxRenameLength);
  edtName->hide();
}

void TIMPrivateChatForm::CreateFormButtons() {
  pnlFormBtns = new QWidget(pnlFormClient);
  pnlFormBtns->setObjectName(QStringLiteral("pnlFormBtns"));
  pnlFormBtns->setFixedHeight(kFormButtonHeight);
  // Hidden from the start. LayoutFormButtons skips hidden buttons, so it takes up no room in the
  // caption.
  btnFormOptions = NewFormButton(pnlFormBtns, "btnFormOptions", QStringLiteral("FormOptionsBtn"));
  btnFormOptions->hide();
  btnFormMin = NewFormButton(pnlFormBtns, "btnFormMin", QStringLiteral("FormMinBtn"));
  btnFormMax = NewFormButton(pnlFormBtns, "btnFormMax", QStringLiteral("FormMaxBtn"));
  btnFormClose = NewFormButton(pnlFormBtns, "btnFormClose", QStringLiteral("FormCloseBtn"));
  connect(btnFormMin, &QPushButton::clicked, this, [this] { WMSysCommand(scMinimize); });
  // The button may go with the window's new state: the toggle runs after the click.
  connect(btnFormMax, &QPushButton::clicked, this, [this] { PostWindowMessage(this, kWmDeferred, 1, 0); });
  connect(btnFormClose, &QPushButton::clicked, this, [this] { PostWindowMessage(this, kWmClose); });
  LayoutFormButtons();
}

// Stacks the received text above the send area in a vertical splitter. The send area consists of a
// tool row, the editor and the row of send buttons. The prompt bar is a child of pnlRecv but not
// part of its layout: it floats over the top of the received text, so showing or hiding it does
// not shift the messages.
void TIMPrivateChatForm::CreateChatArea() {
  pnlIMChat = new QWidget(pnlFormClient);
  pnlIMChat->setObjectName(QStringLiteral("pnlIMChat"));
  auto* chatLayout = new QVBoxLayout(pnlIMChat);
  chatLayout->setContentsMargins(0, 0, 0, 0);
  splitter = new QSplitter(Qt::Vertical, pnlIMChat);
  splitter->setObjectName(QStringLiteral("splitter"));
  splitter->setChildrenCollapsible(false);
  splitter->setHandleWidth(4);
  chatLayout->addWidget(splitter);

  pnlRecv = new QWidget(splitter);
  pnlRecv->setObjectName(QStringLiteral("pnlRecv"));
  pnlRecv->installEventFilter(this);
  auto* recvLayout = new QVBoxLayout(pnlRecv);
  recvLayout->setContentsMargins(0, 0, 0, 0);
  m_recvView = new TChatRecvView(pnlRecv);
  m_recvView->setObjectName(QStringLiteral("RecvView"));
  m_recvView->SetBorderStyle(bsNone);
  m_recvView->SetMaxMessages(kMaxMessages);
  // With a single partner the names would be redundant, so they are shown for the group kinds.
  m_recvView->SetShowNames(m_groupType != gtNone);
  recvLayout->addWidget(m_recvView);

  pnlPrompt = new TMvsPanel(pnlRecv);
  pnlPrompt->setObjectName(QStringLiteral("pnlPrompt"));
  pnlPrompt->setFixedHeight(kPromptHeight);
  pnlPrompt->setAutoFillBackground(true);
  pnlPrompt->installEventFilter(this);
  auto* promptLayout = new QHBoxLayout(pnlPrompt);
  promptLayout->setContentsMargins(4, 0, 2, 0);
  imgPrompt = new QLabel(pnlPrompt);
  imgPrompt->setObjectName(QStringLiteral("imgPrompt"));
  imgPrompt->setPixmap(QPixmap::fromImage(IconsForm().pilMenus18X18.GetImage(kPromptImage)));
  lblPrompt = new QLabel(pnlPrompt);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt->setTextFormat(Qt::PlainText);
  btnHidePrompt = NewToolButton(pnlPrompt, "btnHidePrompt", QStringLiteral("dialog-cancel"), 20);
  // The timer is stopped as well, otherwise it would keep ticking for a bar that is already gone.
  connect(btnHidePrompt, &QToolButton::clicked, this, [this] {
    tmPrompt->Stop();
    pnlPrompt->hide();
  });
  promptLayout->addWidget(imgPrompt);
  promptLayout->addWidget(lblPrompt, 1);
  promptLayout->addWidget(btnHidePrompt);
  pnlPrompt->hide();

  pnlSend = new QWidget(splitter);
  pnlSend->setObjectName(QStringLiteral("pnlSend"));
  pnlSend->setMinimumHeight(kMinSendHeight);
  auto* sendLayout = new QVBoxLayout(pnlSend);
  sendLayout->setContentsMargins(0, 0, 0, 0);
  sendLayout->setSpacing(0);

  pnlChatEdit = new QWidget(pnlSend);
  pnlChatEdit->setObjectName(QStringLiteral("pnlChatEdit"));
  auto* toolLayout = new QHBoxLayout(pnlChatEdit);
  toolLayout->setContentsMargins(2, 1, 2, 1);
  toolLayout->setSpacing(1);
  // The icon must be on the action before setDefaultAction runs, because that call copies the
  // action's icon to the button. With an action that has no icon yet, the button would lose the
  // picture NewToolButton gave it. The buttons appear in the order of the calls, since each call
  // appends to the layout.
  auto tool = [this, toolLayout](const char* name, QAction* action, const QString& icon) {
    QToolButton* button = NewToolButton(pnlChatEdit, name, icon, kToolButtonSize);
    action->setIcon(button->icon());
    button->setDefaultAction(action);
    toolLayout->addWidget(button);
    return button;
  };
  btnToolFont = tool("btnToolFont", acToolFont, QStringLiteral("font"));
  btnToolFace = tool("btnToolFace", acToolFace, QStringLiteral("smiley-shape"));
  btnToolDither = tool("btnToolDither", acToolDither, QStringLiteral("transform-move"));
  btnToolSendPicture = tool("btnToolSendPicture", acToolSendPicture, QStringLiteral("insert-image"));
  btnToolSnapshot = tool("btnToolSnapshot", acToolSnapshot, QStringLiteral("camera-photo"));
  btnStartRecordAudioMsg =
      tool("btnStartRecordAudioMsg", acToolStartRecord, QStringLiteral("audio-input-microphone"));
  toolLayout->addStretch(1);
  btnToolMsgHistory =
      NewToolButton(pnlChatEdit, "btnToolMsgHistory", QStringLiteral("view-history"), kToolButtonSize);
  btnToolMsgHistory->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnToolMsgHistory->setFixedWidth(96);
  btnToolMsgHistory->setText(QStringLiteral("消息记录"));
  toolLayout->addWidget(btnToolMsgHistory);
  sendLayout->addWidget(pnlChatEdit);

  m_sendEditor = new TChatSendEditor(pnlSend);
  m_sendEditor->setObjectName(QStringLiteral("SendEditor"));
  m_sendEditor->setFrameShape(QFrame::NoFrame);
  // Without a current configuration the editor keeps its own font.
  if (TMyConfig* config = CurrentMyConfig()) {
    TVclFont font;
    config->IMChatFormInfo().DefChatFont().AssignTo(font);
    m_sendEditor->SetCurrTextFont(font);
  }
  // Tab leaves the editor for the send buttons: a chat line has no use for tab stops.
  m_sendEditor->setTabChangesFocus(true);
  // Pasting files works with a user or a department, but dropping onto the editor is accepted for
  // a user only. The two conditions differ on purpose of the code, so a change to one does not
  // carry over to the other.
  m_sendEditor->CanPasteFiles = m_groupType == gtNone || m_groupType == gtPubGroup;
  m_sendEditor->setAcceptDrops(m_groupType == gtNone);
  sendLayout->addWidget(m_sendEditor, 1);

  pnlSendButtons = new QWidget(pnlSend);
  pnlSendButtons->setObjectName(QStringLiteral("pnlSendButtons"));
  pnlSendButtons->setFixedHeight(kSendButtonsHeight);
  pnlSendButtons->installEventFilter(this);
  btnCloseChat = new QToolButton(pnlSendButtons);
  btnCloseChat->setObjectName(QStringLiteral("btnCloseChat"));
  btnCloseChat->setDefaultAction(acClose);
  btnCloseChat->setFixedSize(kSendButtonWidth, 24);
  btnSendMessage = new QToolButton(pnlSendButtons);
  btnSendMessage->setObjectName(QStringLiteral("btnSendMessage"));
  btnSendMessage->setText(QStringLiteral("发送"));
  btnSendMessage->setFixedSize(kSendButtonWidth, 24);
  btnSendMenu = new QToolButton(pnlSendButtons);
  btnSendMenu->setObjectName(QStringLiteral("btnSendMenu"));
  btnSendMenu->setArrowType(Qt::DownArrow);
  btnSendMenu->setFixedSize(kSendMenuWidth, 24);
  btnSendMenu->setMenu(ppSendMenu);
  btnSendMenu->setPopupMode(QToolButton::InstantPopup);
  for (QToolButton* button : {btnCloseChat, btnSendMessage, btnSendMenu})
    skinseam::Attach(button, QStringLiteral("BUTTON"));
  sendLayout->addWidget(pnlSendButtons);

  btnToolMsgHistory->setCheckable(true);
  // The button is checkable, so Qt has already flipped its check mark when clicked arrives.
  // ToggleHistory sets the mark again from the real state. Since setChecked does not emit clicked,
  // this can't start a second toggle.
  connect(btnToolMsgHistory, &QToolButton::clicked, this, [this] { ToggleHistory(); });
  // A voice message needs the audio module: without it a recording would never end.
  btnStartRecordAudioMsg->setVisible(WindowCtx().Modules().HasAudio);

  // Both panels became splitter children when they were created. Adding them again settles their
  // order, on which the indexes of the stretch factors below rely: 0 is the received text and
  // takes the extra height when the window grows, 1 is the send area and keeps its height.
  splitter->addWidget(pnlRecv);
  splitter->addWidget(pnlSend);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({260, 140});
}

void TIMPrivateChatForm::CreateSidePanel() {
  pbBorder = new TBorderPaintBox(pnlFormClient);
  pbBorder->setObjectName(QStringLiteral("pbBorder"));
  pbBorder->SetShadow(true);
  // The line is one pixel wide, and ArrangeSidePanel and LayoutClient both read this width from
  // the widget when they add up the window's columns.
  pbBorder->setFixedWidth(1);
  pbBorder->setMouseTracking(true);
  pnlRightSide = new QWidget(pnlFormClient);
  pnlRightSide->setObjectName(QStringLiteral("pnlRightSide"));
  auto* sideLayout = new QVBoxLayout(pnlRightSide);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->setSpacing(0);
  pnlTabs = new QWidget(pnlRightSide);
  pnlTabs->setObjectName(QStringLiteral("pnlTabs"));
  pnlTabs->setFixedHeight(kTabsHeight);
  pnlTabs->installEventFilter(this);
  // The tab row appears with the first tab and is hidden by LayoutTabs when the last one goes.
  pnlTabs->hide();
  // The side frames lie over each other, each over the whole panel; the
  // selected one is in front.
  pnlFrames = new QWidget(pnlRightSide);
  pnlFrames->setObjectName(QStringLiteral("pnlFrames"));
  TDockLayout::Of(pnlFrames);
  sideLayout->addWidget(pnlTabs);
  sideLayout->addWidget(pnlFrames, 1);
}

// Texts made from user data are emptied before the base class translates the form, so a language
// file is not applied to somebody's name. The steps after it restore them: the maximize button by
// its state, the tabs by their frames and the header by RefreshHeader, which must stay last
// because it also replaces the plain window title. The first call loads the history too.
void TIMPrivateChatForm::Translate() {
  // What user data and the published texts make is put back after the language file.
  lblNickname->clear();
  lblNickname->setToolTip(QString());
  lblSign->clear();
  lblSign->setToolTip(QString());
  for (TIconButton* tab : m_tabs) tab->setText(QString());
  setWindowTitle(QStringLiteral("文字聊天"));
  btnFormMin->setToolTip(QStringLiteral("最小化"));
  btnFormMin->setAccessibleName(QStringLiteral("最小化"));
  btnFormClose->setToolTip(QStringLiteral("关闭"));
  btnFormClose->setAccessibleName(QStringLiteral("关闭"));
  btnFormOptions->setToolTip(QStringLiteral("设置"));
  btnFormOptions->setAccessibleName(QStringLiteral("设置"));
  btnSendMessage->setText(QStringLiteral("发送"));
  btnToolMsgHistory->setText(QStringLiteral("消息记录"));
  TranslateVoiceMessages();
  TBaseNoBorderForm::Translate();
  TranslateMessaging();
  UpdateMaxButton();
  for (TIconButton* tab : m_tabs) tab->SetCloseButtonHint(ResCloseBtnHint.Text());
  if (TIconButton* tab = TabOf(m_userListFrame); tab != nullptr && m_groupType == gtCrowd)
    tab->setText(ResCrowdInfoTab.Text());
  TranslateSessionTabs();
  // The history's notice line is one of the texts: the rows come once they are known.
  if (!m_historyLoaded) {
    // The flag is set before loading, so a later change of language neither loads the history
    // again nor removes the messages that have arrived since.
    m_historyLoaded = true;
    LoadHistory();
  }
  RefreshHeader();
}

// Fills the emptied view with the newest stored messages, followed by the line that marks them as
// history. Messages listed in m_arrivedMessages are left out, because they belong below that line.
// Without a database, or for a conversation that is not stored, the view simply stays empty.
void TIMPrivateChatForm::LoadHistory() {
  m_recvView->Clear();
  TUserDB* db = WindowCtx().MyUserDB();
  // A department's talk is not kept: nothing to show.
  if (db == nullptr || !THistoriesTable::IsValidConversation(m_groupType, m_toUserId, m_groupId)) return;
  // A message stored just now (the one this window was made for) is still queued.
  db->Flush();
  THistoryRecordList list;
  // As many extra rows are requested as there are arrived messages, since those may be among the
  // latest and are skipped below. With two arrived messages, kHistoryRows + 2 rows are read, and
  // even if both are dropped a full set remains. If neither is in the list, the loop stops at
  // kHistoryRows.
  db->HistoriesTable().LoadLatest(m_groupType, kHistoryRows + static_cast<int>(m_arrivedMessages.size()),
                                  list, m_toUserId, m_groupId);
  QList<const THistoryRecord*> rows;
  for (int i = 0; i < list.GetCount() && rows.size() < kHistoryRows; ++i)
    if (!m_arrivedMessages.contains(list.GetItem(i)->MsgID)) rows.append(list.GetItem(i));
  // The ids of the previous load are taken out of m_shownMessages before new ones go in. A message
  // that was shown as history and has now been excluded thus no longer counts as shown and can be
  // added as a new one.
  for (const QString& id : std::as_const(m_historyMessages)) m_shownMessages.remove(id);
  m_historyMessages.clear();
  // The list starts with the latest message, so it is walked backwards: the oldest row is added
  // first and the latest ends up just above the notice line.
  for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
    m_recvView->AddHistoryRecord(**row);
    m_shownMessages.insert((*row)->MsgID);
    m_historyMessages.insert((*row)->MsgID);
  }
  if (!rows.isEmpty()) m_recvView->AddTextLine(ResAboveIsHistories.Text());
  m_viewHoldsHistoryOnly = true;
  m_recvView->ScrollToBottom();
}

// Turns a message that was loaded as history into a new one by remembering its id and loading
// again without it. Loading clears the view, so this is done only while the view holds nothing but
// history. An id that is not among the loaded rows changes nothing.
void TIMPrivateChatForm::KeepOutOfHistory(const QString& messageId) {
  // A window made for a message opens after the user database stored it:
  // the message is new, below the history's notice line.
  if (!m_viewHoldsHistoryOnly || !m_historyMessages.contains(messageId)) return;
  m_arrivedMessages.insert(messageId);
  LoadHistory();
}

// Gives null for each of the group kinds, and callers use that as their test for a user
// conversation.
TUser* TIMPrivateChatForm::PeerUser() const { return dynamic_cast<TUser*>(m_chatObject); }

// ---- layout ----

void TIMPrivateChatForm::LayoutFormButtons() {
  int x = 0;
  // Asks isHidden() and not isVisible(), because this also runs before the window is shown, when
  // isVisible() is false for every child. The bar then shrinks to the buttons that remain, and
  // LayoutClient aligns it on the right by that width.
  for (TIconButton* button : {btnFormOptions, btnFormMin, btnFormMax, btnFormClose}) {
    if (button->isHidden()) continue;
    button->move(x, 0);
    x += button->width();
  }
  pnlFormBtns->setFixedWidth(x);
}

// Places the visible buttons side by side, starting at 1. Two buttons of 36 pixels land at 1 and
// 37 and give a bar 73 wide; without buttons the width is 1. UpdateActions calls this last, after
// it has hidden or shown the buttons by their actions.
void TIMPrivateChatForm::LayoutBigButtons() {
  int x = 1;
  for (QToolButton* button : {btnBigVideoChat, btnBigAudioChat, btnBigSendFiles, btnBigAppShare,
                              btnBigCrowdShare, btnBigCrowdSettings, btnBigAddFriend, btnBigInviteUsers,
                              btnBigCreateConf, btnBigCreateDiscussion, btnBigExitDiscussion}) {
    if (button->isHidden()) continue;
    // A button is repainted only if it really moves, which spares the whole bar a redraw at every
    // update of the actions.
    if (button->x() != x) button->update();
    button->move(x, 0);
    x += button->width();
  }
  pnlBigToolBar->setFixedWidth(std::max(x, 1));
}

// Divides the client area into the header, the chat, a thin line and the side panel. The side
// panel has the width ArrangeSidePanel fixed for it, and the chat gets what remains, but not less
// than zero in a very small window. It runs for each resize of pnlFormClient and at the end of
// ArrangeSidePanel.
void TIMPrivateChatForm::LayoutClient() {
  const QRect inner =
      pnlFormClient->rect().adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth);
  pnlHeader->setGeometry(inner.left(), inner.top(), inner.width(), kHeaderHeight);
  // The buttons' sizes follow the skin's pictures, which may have changed.
  LayoutFormButtons();
  // The left edge plus the width is used because QRect::right() would be one pixel short. The bar
  // lies over the header and is raised, or the header would cover it.
  pnlFormBtns->move(inner.left() + inner.width() - pnlFormBtns->width(), inner.top());
  pnlFormBtns->raise();
  const int side = pnlRightSide->width();
  const int top = inner.top() + kHeaderHeight;
  const int height = std::max(0, inner.height() - kHeaderHeight);
  const int chatWidth = std::max(0, inner.width() - side - pbBorder->width());
  pnlIMChat->setGeometry(inner.left(), top, chatWidth, height);
  pbBorder->setGeometry(inner.left() + chatWidth, top, pbBorder->width(), height);
  pbBorder->show();
  // Here right() + 1 is the column after the line: a line at 500 that is 1 wide has right() 500,
  // so the panel starts at 501.
  pnlRightSide->setGeometry(pbBorder->geometry().right() + 1, top, side, height);

  // The header: the avatar, the two lines and the large buttons.
  const bool user = m_groupType == gtNone;
  btnAvatar->move(0, 0);
  const int labelsLeft = user ? btnAvatar->width() + 6 : kGroupLabelsLeft;
  lblNickname->move(labelsLeft, 6);
  lblSign->move(labelsLeft, 6 + lblNickname->height() + 2);
  pnlBigToolBar->move(user ? labelsLeft : 4, kHeaderHeight - kBigButtonSize - 2);
  // Has to follow the moves above, because the texts are shortened to the room between the labels
  // and the form buttons, and both positions have just changed.
  RefreshHeader();
}

// Works from right to left, each button placed against the one before. In a panel 400 wide the
// menu button is at 400 - 8 - 18 = 374, the send button directly beside it at 310, and the close
// button, with a gap of 8, at 238.
void TIMPrivateChatForm::LayoutSendButtons() {
  const int w = pnlSendButtons->width();
  const int y = (kSendButtonsHeight - btnSendMessage->height()) / 2;
  btnSendMenu->move(w - kSendButtonsMargin - btnSendMenu->width(), y);
  btnSendMessage->move(btnSendMenu->x() - btnSendMessage->width(), y);
  btnCloseChat->move(btnSendMessage->x() - kSendButtonsMargin - btnCloseChat->width(), y);
}

void TIMPrivateChatForm::LayoutTabs() {
  pnlTabs->setVisible(!m_tabs.isEmpty());
  if (m_tabs.isEmpty()) return;
  // The emptiness check above protects this division. It rounds down, so a few pixels may stay
  // free on the right: 200 pixels and three tabs give 66 each and leave 2.
  const int width = pnlTabs->width() / static_cast<int>(m_tabs.size());
  int x = 0;
  for (TIconButton* tab : m_tabs) {
    tab->KeepFixedSize(QSize(width, kTabsHeight));
    tab->move(x, 0);
    x += width;
  }
}

// Makes the side panel as wide as the widest frame that is not hidden and fits the window around
// it. With fitChatArea the chat shrinks to kMinChatWidth; otherwise it keeps its present width and
// the window grows or shrinks with the side panel. For example, a chat of 500 beside a frame of
// 200 gives 701 pixels with the line, plus the border on both sides. A maximized window keeps its
// size and is only divided anew.
void TIMPrivateChatForm::ArrangeSidePanel(bool fitChatArea) {
  if (pbBorder == nullptr) return;
  const bool fit = m_recvView->AutoFitPictures();
  // Pictures must not be refitted to widths that exist only while the window is being rearranged.
  // The former setting is put back at the end.
  m_recvView->SetAutoFitPictures(false);
  int side = 0;
  for (QObject* child : pnlFrames->children()) {
    auto* frame = qobject_cast<TBaseIMChatFrame*>(child);
    if (frame != nullptr && !frame->isHidden()) side = std::max(side, frame->GetPreferredWidth());
  }
  pnlRightSide->setFixedWidth(side);
  if (!isMaximized()) {
    const int chat = fitChatArea ? kMinChatWidth : std::max(m_recvView->width(), kMinChatWidth);
    const int width = chat + side + pbBorder->width() + 2 * kBorderWidth;
    QScreen* monitor = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const int left = monitor != nullptr ? FittedLeft(x(), width, monitor->geometry()) : x();
    // The minimum is lowered when the target is narrower than kMinWidth. Otherwise Qt would
    // enlarge the geometry set on the next line to the old minimum.
    setMinimumWidth(std::min(kMinWidth, width));
    setGeometry(left, geometry().top(), width, height());
    ApplyRegion();
  }
  // Called directly because a resize event can't be relied on: the window may be maximized or
  // already have the right size, while the side panel's width has changed.
  LayoutClient();
  for (TIconButton* button : {btnFormMin, btnFormMax, btnFormClose}) button->update();
  m_recvView->SetAutoFitPictures(fit);
}

// The frame is left hidden, so it does not count for the width in ArrangeSidePanel until ShowTab
// or the constructor shows it. A frame that already has pnlFrames as its parent is not docked
// again here.
void TIMPrivateChatForm::AddSideFrame(TBaseIMChatFrame* frame) {
  if (frame->parentWidget() != pnlFrames) {
    frame->setParent(pnlFrames);
    TDockLayout::Of(pnlFrames)->Dock(frame, TControlAlign::alClient);
  }
  frame->hide();
}

TIconButton* TIMPrivateChatForm::TabOf(const TBaseIMChatFrame* frame) const {
  // The link between a tab and its frame is the tab's "frame" property, a plain pointer that is
  // not cleared when the frame goes. The tab therefore has to be removed before its frame is
  // deleted, as CloseTab and ToggleHistory do.
  for (TIconButton* tab : m_tabs)
    if (tab->property("frame").value<QObject*>() == frame) return tab;
  return nullptr;
}

// Selects the tab of a frame and creates it if there is none. For an existing tab the caption and
// closable arguments are not used, as the tab keeps its own. The frames lie on top of each other,
// so selecting means raising one; the others remain shown and still count for the panel's width.
void TIMPrivateChatForm::ShowTab(const QString& caption, TBaseIMChatFrame* frame, bool closable) {
  for (TIconButton* tab : m_tabs) {
    tab->SetDown(tab->property("frame").value<QObject*>() == frame);
    tab->SetCloseButtonMode(tab->property("closable").toBool() ? 1 : 0);
  }
  if (TabOf(frame) == nullptr) {
    pnlTabs->show();
    auto* tab = new TIconButton(pnlTabs);
    tab->setObjectName(QStringLiteral("tab%1").arg(m_tabs.size()));
    tab->setText(caption);
    tab->setProperty("frame", QVariant::fromValue<QObject*>(frame));
    tab->setProperty("closable", closable);
    tab->SetSkinSection(QStringLiteral("IMChatTabBtn"));
    tab->CloseButton()->SetSkinSection(QStringLiteral("IMChatTabBtn_Close"));
    tab->SetCloseButtonWidth(kTabCloseWidth);
    tab->SetCloseButtonHeight(kTabCloseHeight);
    tab->SetCloseButtonRightMargin(kTabCloseMargin);
    tab->SetCloseButtonHint(ResCloseBtnHint.Text());
    tab->SetCloseButtonMode(closable ? 1 : 0);
    tab->SetDown(true);
    tab->show();
    // The frame is read from the property when the click comes, and clicking goes through ShowTab
    // again. That method finds the existing tab and merely presses it and raises its frame.
    connect(tab, &QPushButton::clicked, this, [this, tab] {
      auto* tabFrame = qobject_cast<TBaseIMChatFrame*>(tab->property("frame").value<QObject*>());
      if (tabFrame != nullptr) ShowTab(tab->text(), tabFrame, tab->property("closable").toBool());
    });
    connect(tab, &TIconButton::CloseButtonClick, this, [this, tab] { CloseTab(tab); });
    m_tabs << tab;
    LayoutTabs();
  }
  frame->show();
  frame->raise();
  UpdateActions();
}

// Removes only the tab; the frame itself stays with the caller. The neighbour that moved into the
// same place is selected next, or the new last one: of three tabs, removing index 0 selects the
// former second, removing index 2 gives min(2, 1) = 1. When no tab is left, the permanent frame
// comes to the front.
void TIMPrivateChatForm::RemoveTab(TBaseIMChatFrame* frame) {
  TIconButton* tab = TabOf(frame);
  if (tab == nullptr) return;
  const int index = static_cast<int>(m_tabs.indexOf(tab));
  m_tabs.removeAt(index);
  tab->hide();
  // Deleted later because this may run inside the tab's own close signal, where the object must
  // outlive the call.
  tab->deleteLater();
  if (!m_tabs.isEmpty()) {
    TIconButton* next = m_tabs.value(std::min(index, static_cast<int>(m_tabs.size()) - 1));
    if (auto* nextFrame = qobject_cast<TBaseIMChatFrame*>(next->property("frame").value<QObject*>()))
      ShowTab(next->text(), nextFrame, next->property("closable").toBool());
  } else if (m_userInfoFrame != nullptr) {
    m_userInfoFrame->raise();
  } else if (m_userListFrame != nullptr) {
    m_userListFrame->raise();
  }
  LayoutTabs();
  UpdateActions();
}

// A busy frame, or one that refuses in CloseFrame, keeps its tab and nothing changes. After that
// the order counts: the tab goes while its frame still exists, and the frame is hidden before
// ArrangeSidePanel runs, so that its width is no longer included.
void TIMPrivateChatForm::CloseTab(TIconButton* tab) {
  auto* frame = qobject_cast<TBaseIMChatFrame*>(tab->property("frame").value<QObject*>());
  if (frame == nullptr || frame->IsBusy()) return;
  // A session's frame ends with the reason its state gives and tells its end itself.
  if (!frame->CloseFrame(false, true, TabCloseReason(frame))) return;
  RemoveTab(frame);
  frame->hide();
  frame->deleteLater();
  if (frame == m_fileTransFrame) m_fileTransFrame = nullptr;
  if (frame == m_crowdShareFrame) m_crowdShareFrame = nullptr;
  // RemoveTab has already updated the actions, but at that time the pointers cleared above were
  // still set. Without this second call the crowd share button, for instance, would stay disabled
  // after its frame was closed.
  UpdateActions();
  if (frame == m_historyFrame) {
    m_historyFrame = nullptr;
    btnToolMsgHistory->setChecked(false);
  }
  ArrangeSidePanel(false);
}

// Opens the history frame as a tab or closes the open one. The flag keeps a call that comes in
// during the work from creating a second frame or closing the same one twice.
void TIMPrivateChatForm::ToggleHistory() {
  if (m_togglingHistory) return;
  m_togglingHistory = true;
  if (m_historyFrame != nullptr) {
    TIMChatHistoryFrame* frame = m_historyFrame;
    // The member is cleared before CloseFrame runs, so code reached from there no longer finds a
    // history frame that is on its way out.
    m_historyFrame = nullptr;
    frame->CloseFrame(true, true, csrOther);
    RemoveTab(frame);
    frame->hide();
    frame->deleteLater();
    ArrangeSidePanel(false);
    btnToolMsgHistory->setChecked(false);
  } else {
    // The peer's id is meaningful for a user conversation only. For the group kinds 0 is passed
    // and the group id selects the messages.
    const int64_t remote = m_groupType == gtNone ? m_toUserId : 0;
    auto* frame = new TIMChatHistoryFrame(pnlFrames, m_groupType, remote, m_groupId);
    frame->AfterConstruction();
    m_historyFrame = frame;
    AddSideFrame(frame);
    ShowTab(ResHistoryTab.Text(), frame, true);
    ArrangeSidePanel(false);
    frame->pnlBottom->show();
    frame->Reload();
    btnToolMsgHistory->setChecked(true);
  }
  m_togglingHistory = false;
}

// ---- header ----

void TIMPrivateChatForm::RefreshHeader() {
  if (lblNickname == nullptr) return;
  QString name;
  QString second;
  if (const TUser* user = PeerUser()) {
    name = user->GetDisplayName();
    second = user->Sign();
  } else if (const auto* group = dynamic_cast<const TPubGroup*>(m_chatObject)) {
    name = group->Name;
  } else if (const auto* crowd = dynamic_cast<const TCrowd*>(m_chatObject)) {
    name = crowd->CrowdName;
    second = crowd->Summary;
  } else if (const auto* discussion = dynamic_cast<const TDiscussion*>(m_chatObject)) {
    name = discussion->GetDisplayName();
  }
  // Sets the full text as the tool tip and shortens the visible one if it is too wide. With 150
  // pixels of room, a text 180 wide is cut with an ellipsis, while one 100 wide stays whole in a
  // label of 102. The label ends with its text, so the empty space beside a name belongs to the
  // header and can be used to drag the window.
  auto fit = [](QLabel* label, const QString& text, int right) {
    label->setToolTip(text);
    const QFontMetrics metrics(label->font());
    const int room = std::max(0, right - label->x());
    label->setText(metrics.horizontalAdvance(text) > room ? metrics.elidedText(text, Qt::ElideRight, room)
                                                          : text);
    label->resize(std::min(metrics.horizontalAdvance(label->text()) + 2, room), metrics.height() + 2);
  };
  // The name shares its line with the form buttons and must end before them. The second line lies
  // lower and may use the full width of the header.
  const int buttonsLeft = pnlFormBtns->x() - pnlHeader->x();
  fit(lblNickname, name, buttonsLeft - kNameGap);
  fit(lblSign, second, pnlHeader->width() - kNameGap);
  setWindowTitle(name.isEmpty() ? QStringLiteral("文字聊天") : name);
}

void TIMPrivateChatForm::PaintAvatar(QPainter& g, const QRect& rect) {
  QImage picture;
  QImage overlay;
  if (TUser* user = PeerUser()) {
    const TUserStatusEnum status = user->IMUserInfo().GetStatus();
    // Offline and hidden look the same, a grey picture without an overlay, so a hidden user isn't
    // given away.
    if (status == usOffline || status == usHidden) {
      picture = user->GetBigGrayAvatar().GetGPImage();
    } else {
      picture = user->GetBigAvatar().GetGPImage();
      // Online shows the endpoint only for phones; the other states always.
      const bool phone = user->UEType() == 2 || user->UEType() == 3;
      if (status != usOnline || phone) {
        if (const TQuarvBitmap* icon = IconsForm().GetStatusIcon(user->UEType(), status))
          overlay = icon->GetGPImage();
      }
    }
  } else if (m_groupType == gtPubGroup) {
    // A department has no picture of its own, so the default one stands in for it.
    picture = IconsForm().GetDefaultAvatar().GetGPImage();
  } else if (auto* avatar = dynamic_cast<TBaseAvatarObject*>(m_chatObject)) {
    picture = avatar->GetBigAvatar().GetGPImage();
  }
  TPalvofn::DrawAvatarOnCanvas(picture, overlay, false, 0, rect, g);
}

// Departments and discussions match neither branch, and a missing opener is skipped, so a click
// then has no effect.
void TIMPrivateChatForm::ShowDestinationInfo() {
  const TFormOpeners& openers = FormOpenersIn(GuiServices());
  if (TUser* user = PeerUser()) {
    if (openers.ShowUserInfo) openers.ShowUserInfo(user);
  } else if (auto* crowd = dynamic_cast<TCrowd*>(m_chatObject)) {
    if (openers.ShowCrowdInfo) openers.ShowCrowdInfo(crowd, TCrowdInfoPage::First);
  }
}

// ---- actions ----

TChatActionInput TIMPrivateChatForm::ActionInput() const {
  WindowContext& app = WindowCtx();
  TChatActionInput in;
  in.Kind = m_groupType;
  in.HasAudio = app.Modules().HasAudio;
  in.HasVideo = app.Modules().HasVideo;
  in.HasFileTrans = app.Modules().HasFileTrans;
  if (const TUser* user = PeerUser()) {
    in.PeerUEType = user->UEType();
    in.PeerVideoChat = user->SupportsChatFeature(TChatFeature::VideoChat);
    in.PeerAudioChat = user->SupportsChatFeature(TChatFeature::AudioChat);
    in.PeerSendFile = user->SupportsChatFeature(TChatFeature::SendFile);
    in.PeerWindowShake = user->SupportsChatFeature(TChatFeature::WindowShake);
    in.PeerInOtherServer = user->InOtherServer;
    in.PeerIsFriend = user->IsFriend();
  }
  if (const auto* crowd = dynamic_cast<const TCrowd*>(m_chatObject))
    in.CrowdCreatedByMe = crowd->CreateUserID == app.MyUserID();
  if (const TUser* me = app.Me()) in.CanConf = me->PermissionInfo().CanConf;
  in.AppSharing = app.IsAppSharing();
  in.InConf = app.Conf().CurrentConf() != nullptr;
  in.Combined = m_host != nullptr;
  in.AudioFrame = m_audioFrame != nullptr;
  in.VideoFrame = m_videoFrame != nullptr;
  in.AppShareFrame = m_appShareFrame != nullptr;
  in.FileTransFrame = m_fileTransFrame != nullptr;
  in.CrowdShareFrame = m_crowdShareFrame != nullptr;
  return in;
}

void TIMPrivateChatForm::UpdateActions() {
  if (m_sendEditor == nullptr || m_recvView == nullptr) return;
  const TChatActionStates s = ActionStates(ActionInput());
  auto apply = [](QAction* action, const TChatActionState& state, bool built) {
    action->setVisible(state.Visible && built);
    if (built) action->setEnabled(state.Enabled);
  };
  apply(acBigVideoChat, s.BigVideoChat, true);
  apply(acBigAudioChat, s.BigAudioChat, true);
  apply(acBigAppShareChat, s.BigAppShareChat, true);
  apply(acBigSendFile, s.BigSendFile, true);
  apply(acBigCrowdShare, s.BigCrowdShare, true);
  apply(acBigCrowdSettings, s.BigCrowdSettings, true);
  apply(acBigInviteUsers, s.BigInviteUsers, true);
  apply(acBigExitDiscussion, s.BigExitDiscussion, true);
  acBigAddFriend->setVisible(s.BigAddFriend.Visible);
  acBigCreateDiscussion->setVisible(s.BigCreateDiscussion.Visible);
  acBigCreateConf->setVisible(s.BigCreateConf.Visible);
  acToolDither->setVisible(s.ToolDither.Visible);
  acToolDither->setEnabled(s.ToolDither.Enabled && !m_shaking);
  acCloseAfterSend->setVisible(s.CloseAfterSend.Visible);
  acFileSendOfflineFile->setVisible(s.FileSendOfflineFile.Visible);
  acCrowdViewInfo->setVisible(s.CrowdViewInfo.Visible);
  acCrowdModifyInfo->setVisible(s.CrowdModifyInfo.Visible);
  acCrowdMemberMgr->setVisible(s.CrowdMemberMgr.Visible);
  apply(acCrowdDestroy, s.CrowdDestroy, true);
  apply(acCrowdLeave, s.CrowdLeave, true);
  acToolStartRecord->setVisible(true);
  // One voice message in the program at a time.
  acToolStartRecord->setEnabled(!WindowCtx().VoiceMsgRecording() && m_recordId.isEmpty());
  // A tool button follows its action's visibility only by being told.
  for (QToolButton* button : pnlBigToolBar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    button->setHidden(button->defaultAction() == nullptr || !button->defaultAction()->isVisible());
  btnToolDither->setHidden(!acToolDither->isVisible());
  UpdateGroupActions();
  const bool anyCrowdItem = s.CrowdViewInfo.Visible || s.CrowdModifyInfo.Visible;
  acBigCrowdSettings->setEnabled(anyCrowdItem &&
                                 static_cast<bool>(FormOpenersIn(GuiServices()).ShowCrowdInfo));
  for (QAction* action : {acCrowdViewInfo, acCrowdModifyInfo, acCrowdMemberMgr})
    action->setEnabled(static_cast<bool>(FormOpenersIn(GuiServices()).ShowCrowdInfo));
  LayoutBigButtons();
}

// ---- the frame ----

Qt::Edges TIMPrivateChatForm::ResizeEdgesAt(const QPoint& pos) const {
  switch (HitTest(size(), pos, isMaximized())) {
    case TChatHitArea::Left:
      return Qt::LeftEdge;
    case TChatHitArea::Right:
      return Qt::RightEdge;
    case TChatHitArea::Top:
      return Qt::TopEdge;
    case TChatHitArea::Bottom:
      return Qt::BottomEdge;
    case TChatHitArea::TopLeft:
      return Qt::TopEdge | Qt::LeftEdge;
    case TChatHitArea::TopRight:
      return Qt::TopEdge | Qt::RightEdge;
    case TChatHitArea::BottomLeft:
      return Qt::BottomEdge | Qt::LeftEdge;
    case TChatHitArea::BottomRight:
      return Qt::BottomEdge | Qt::RightEdge;
    default:
      return {};
  }
}

void TIMPrivateChatForm::ToggleMaximize() {
  if (isMaximized()) {
    showNormal();
    ArrangeSidePanel(true);
  } else {
    // The work area of the window's own monitor.
    if (QScreen* monitor = screen()) setMaximumSize(monitor->availableGeometry().size());
    showMaximized();
  }
  UpdateMaxButton();
  ApplyRegion();
  update();
}

void TIMPrivateChatForm::UpdateMaxButton() {
  const bool maximized = isMaximized();
  btnFormMax->SetSkinSection(maximized ? QStringLiteral("FormRestoreBtn") : QStringLiteral("FormMaxBtn"));
  btnFormMax->setToolTip(maximized ? ResFormRestoreBtnHint.Text() : ResFormMaxBtnHint.Text());
  btnFormMax->setAccessibleName(btnFormMax->toolTip());
}

void TIMPrivateChatForm::ApplyRegion() {
  if (isMaximized() || isFullScreen()) {
    clearMask();
    return;
  }
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), 2.5, 2.5);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TIMPrivateChatForm::PlaceFirstShow() {
  TIMPrivateChatForm* first = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TIMPrivateChatForm*>(widget);
    if (form != nullptr && form != this && form->m_firstShown && form->isVisible()) {
      first = form;
      break;
    }
  }
  if (first == nullptr) {
    formfn::CenterForm(this, screen());
    return;
  }
  QScreen* monitor = first->screen();
  QRect place(first->pos() + QPoint(kCascadeStep, kCascadeStep), size());
  if (monitor != nullptr) {
    const QRect bounds = monitor->availableGeometry();
    if (place.right() > bounds.right()) place.moveRight(bounds.right());
    if (place.bottom() > bounds.bottom()) place.moveBottom(bounds.bottom());
    if (place.left() < bounds.left()) place.moveLeft(bounds.left());
    if (place.top() < bounds.top()) place.moveTop(bounds.top());
  }
  move(place.topLeft());
}

void TIMPrivateChatForm::showEvent(QShowEvent* event) {
  if (!m_firstShown) {
    RefreshHeader();
    PlaceFirstShow();
    m_firstShown = true;
    m_sendEditor->setFocus();
  }
  TBaseNoBorderForm::showEvent(event);
}

void TIMPrivateChatForm::WMAfterShow() {
  TBaseNoBorderForm::WMAfterShow();
  if (m_userInfoFrame != nullptr) m_userInfoFrame->show();
  if (m_userListFrame != nullptr) m_userListFrame->show();
  ApplyRegion();
  update();
  m_recvView->ScrollToBottom();
}

void TIMPrivateChatForm::ShowChat() {
  if (m_host != nullptr) {
    m_host->SelectConversation(m_chatObject);
    TPalvoFormfn::ShowAndActivate(m_host);
    return;
  }
  TPalvoFormfn::ShowAndActivate(this);
  m_recvView->Invalidate();
  ApplyRegion();
}

void TIMPrivateChatForm::ShowPrompt(const QString& text) {
  tmPrompt->Stop();
  lblPrompt->setText(text);
  pnlPrompt->setGeometry(0, 0, pnlRecv->width(), kPromptHeight);
  pnlPrompt->show();
  pnlPrompt->raise();
  tmPrompt->Start();
}

void TIMPrivateChatForm::HidePromptStep() {
  if (m_pointerOverPrompt) return;
  pnlPrompt->hide();
  tmPrompt->Stop();
}

// ---- closing ----

bool TIMPrivateChatForm::CanCloseChat() {
  if (m_forcedClose) return true;
  if (!m_recordId.isEmpty()) {
    if (TQuarvWinfn::MessageBox(this, ResConfirmCloseWhenAudioRecording.Text(), mbYesNo | mbIconQuestion,
                                ResPromptCaption.Text()) != idYes)
      return false;
    btnStopRecordAudioMsg->click();
  }
  for (QObject* child : pnlFrames->children()) {
    auto* frame = qobject_cast<TBaseIMChatFrame*>(child);
    if (frame != nullptr && frame->IsBusy()) return false;
  }
  // The frames that come and go answer for their sessions; the permanent
  // ones always let the window go.
  for (QObject* child : pnlFrames->children()) {
    auto* frame = qobject_cast<TBaseIMChatFrame*>(child);
    if (frame == nullptr || frame == m_userInfoFrame || frame == m_userListFrame) continue;
    if (!frame->CloseFrame(false, true, csrOther)) return false;
  }
  return true;
}

void TIMPrivateChatForm::DoClose(TCloseAction& action) {
  action = CanCloseChat() ? caFree : caNone;
  TBaseNoBorderForm::DoClose(action);
  if (action == caFree) {
    // The window goes with the next round of the event loop; nothing more reaches it.
    m_destroying = true;
    WindowCtx().Bus().RemoveListener(this);
  }
}

void TIMPrivateChatForm::EscapePressed() {
  if (!m_sendEditor->IsEmpty() &&
      TQuarvWinfn::MessageBox(this, ResPressESCPrompt.Text(), mbYesNo | mbIconQuestion,
                              ResPromptCaption.Text()) != idYes)
    return;
  PostWindowMessage(this, kWmClose);
}

void TIMPrivateChatForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (!(event->modifiers() & Qt::ShiftModifier)) EscapePressed();
    event->accept();
    return;
  }
  TBaseNoBorderForm::keyPressEvent(event);
}

void TIMPrivateChatForm::WndMessage(TWindowMessageEvent& message) {
  if (m_destroying) return;
  switch (message.Message()) {
    case kWmClose:
      // A hosted conversation closes through its host, which asks the same.
      if (m_host != nullptr) {
        m_host->CloseConversation(
            m_chatObject, message.WParam() == kForcedCloseParam && message.LParam() == kForcedCloseParam);
        return;
      }
      m_forcedClose = message.WParam() == kForcedCloseParam && message.LParam() == kForcedCloseParam;
      close();
      m_forcedClose = false;
      return;
    case kWmDeferred:
      if (message.WParam() == 1) ToggleMaximize();
      return;
    case kWmMarkOnline:
      if (TUser* user = PeerUser()) WindowCtx().MarkUserOnline(user);
      return;
    default:
      TBaseNoBorderForm::WndMessage(message);
  }
}

// ---- events ----

bool TIMPrivateChatForm::event(QEvent* event) {
  if (event->type() == TPalvoFormfn::kPasteSnapshotEvent) {
    // The snapshot is on the clipboard: it goes into the editor.
    m_sendEditor->setFocus();
    m_sendEditor->paste();
    return true;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Escape reaches the form's own rules, not the focused editor's.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      event->accept();
      return true;
    }
  }
  return TBaseNoBorderForm::event(event);
}

void TIMPrivateChatForm::changeEvent(QEvent* event) {
  TBaseNoBorderForm::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) ActivationChanged();
  if (event->type() == QEvent::WindowStateChange) UpdateMaxButton();
}

void TIMPrivateChatForm::ActivationChanged() {
  if (m_destroying) return;
  const bool active = isActiveWindow();
  if (active && !m_wasActive) {
    if (auto* source = dynamic_cast<TRttiObject*>(m_chatObject))
      MsgReminderMgr().PopReminder(source, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
  } else if (!active && m_wasActive) {
    FinishRename();
  }
  m_wasActive = active;
  ApplyRegion();
}

void TIMPrivateChatForm::resizeEvent(QResizeEvent* event) {
  TBaseNoBorderForm::resizeEvent(event);
  ApplyRegion();
  if (m_firstShown) {
    for (QWidget* button : std::initializer_list<QWidget*>{btnCloseChat, btnSendMessage, btnSendMenu,
                                                           btnFormMin, btnFormMax, btnFormClose})
      skinseam::Refresh(button);
  }
  tmDelayRedraw->Start();
}

void TIMPrivateChatForm::moveEvent(QMoveEvent* event) {
  TBaseNoBorderForm::moveEvent(event);
  tmDelayRedraw->Start();
}

bool TIMPrivateChatForm::eventFilter(QObject* watched, QEvent* event) {
  if (!m_built) return TBaseNoBorderForm::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (watched == m_sendEditor && type == QEvent::KeyPress) {
    if (EditorKeyDown(static_cast<QKeyEvent*>(event))) return true;
  } else if (auto* button = qobject_cast<QToolButton*>(watched);
             button != nullptr && type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier && button->menu() != nullptr) {
      button->showMenu();
      return true;
    }
  } else if (watched == edtName && type == QEvent::KeyPress) {
    if (RenameKeyDown(static_cast<QKeyEvent*>(event))) return true;
  } else if (watched == pnlFormClient && type == QEvent::Resize) {
    LayoutClient();
  } else if (watched == pnlTabs && type == QEvent::Resize) {
    LayoutTabs();
  } else if (watched == pnlSendButtons && type == QEvent::Resize) {
    LayoutSendButtons();
  } else if (watched == pnlRecv && type == QEvent::Resize) {
    if (pnlPrompt->isVisible()) pnlPrompt->setGeometry(0, 0, pnlRecv->width(), kPromptHeight);
  } else if (watched == pnlPrompt && (type == QEvent::Enter || type == QEvent::Leave)) {
    m_pointerOverPrompt = type == QEvent::Enter;
  } else if (watched == lblNickname && type == QEvent::MouseButtonRelease) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      if (m_groupType == gtDiscussion) {
        StartRename();
      } else {
        ShowDestinationInfo();
      }
    }
  } else if ((watched == pnlFormClient || watched == pnlHeader) &&
             (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The event's own position: Qt's idea of the window's place can lag behind the window manager's.
    const QPoint at = static_cast<QWidget*>(watched)->mapTo(this, mouse->position().toPoint());
    const TChatHitArea area = HitTest(size(), at, isMaximized());
    if (watched == pnlHeader && type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
      PostWindowMessage(this, kWmDeferred, 1, 0);
      return true;
    }
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
        area == TChatHitArea::Caption) {
      DragFormByControl(static_cast<QWidget*>(watched), mouse->buttons(), mouse->globalPosition().toPoint());
      return true;
    }
  }
  return TBaseNoBorderForm::eventFilter(watched, event);
}

// ---- events handed over ----

void TIMPrivateChatForm::SetEventHandler(const TClassInfo& msgClass, TEventHandler handler) {
  m_eventHandlers.insert(&msgClass, std::move(handler));
}

void TIMPrivateChatForm::HandEvent(TQMsg& event) {
  if (m_destroying) return;
  const auto handler = m_eventHandlers.constFind(&event.ClassInfo());
  if (handler != m_eventHandlers.constEnd() && *handler) (*handler)(event);
}

// ---- bus ----

void TIMPrivateChatForm::OnServerDisconnected(TImServerDisconnectedMsg&) { btnAvatar->update(); }

void TIMPrivateChatForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  if (msg.InfoTypes.Contains(ubiStatus) && msg.UserID == WindowCtx().MyUserID()) {
    btnAvatar->update();
    m_recvView->Invalidate();
    return;
  }
  TUser* peer = PeerUser();
  if (peer == nullptr || msg.UserID != peer->UserID()) return;
  if (msg.InfoTypes.Contains(ubiNickname) || msg.InfoTypes.Contains(ubiMemoName) ||
      msg.InfoTypes.Contains(ubiSign))
    RefreshHeader();
  if (msg.InfoTypes.Contains(ubiAvatar)) {
    const QImage icon = peer->GetBigAvatar().GetGPImage();
    if (!icon.isNull())
      setWindowIcon(QIcon(QPixmap::fromImage(icon.scaled(kWindowIconSize, kWindowIconSize))));
    btnAvatar->update();
    m_recvView->Invalidate();
  }
  if (msg.InfoTypes.Contains(ubiStatus)) {
    btnAvatar->update();
    if (peer->IMUserInfo().GetStatus() == usOffline) {
      // The sessions end without a word; the frames that carry them say how.
      for (QObject* child : pnlFrames->children()) {
        auto* frame = qobject_cast<TBaseIMChatFrame*>(child);
        if (frame == nullptr || frame == m_userInfoFrame) continue;
        frame->PeerWentOffline();
      }
    }
  }
}

void TIMPrivateChatForm::OnSysOptionsChanged(TUIIMSysOptionsChangedMsg&) { RefreshHeader(); }

void TIMPrivateChatForm::OnPrivateChatReminder(TUIPrivateChatReminderMsg& msg) {
  if (msg.GroupOrUser != nullptr && dynamic_cast<TDrawObject*>(msg.GroupOrUser) == m_chatObject) ShowChat();
}

}  // namespace quarv

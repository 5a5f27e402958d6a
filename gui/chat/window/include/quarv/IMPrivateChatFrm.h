#pragma once

// TIMPrivateChatForm: the chat window of one conversation: a contact, a
// public group (department), a crowd or a discussion. A borderless skinned
// window: the header with the partner's avatar, name and second line and
// the large action buttons, the receive area over the send editor, and at
// the right the side panel with the permanent frame (the user information
// of a one-to-one chat, the member list of a group chat) and the frames
// that come and go under tabs.
//
// The window derives the conversation address from its partner (group
// type, group id, to-user id) and shows the newest three rows of the
// conversation's history when it is made. It sizes itself to what the side
// panel holds (ArrangeSidePanel), moves by its caption and resizes by its
// edges through the hit test below, and closes only when no side frame
// refuses (CanCloseChat); a forced close (kWmClose with both parameters
// 100) asks nothing.
//
// GUI thread only.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <cstdint>
#include <functional>
#include <optional>

#include "quarv/BaseIMChatFram.h"
#include "quarv/BaseNoBorderFrm.h"
#include "quarv/PublishedText.h"
#include "quarv/UIType.h"

class QAction;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QSplitter;
class QToolButton;

namespace quarv {

class TAppShareImChatInviteMsg;
class TAppShareImControlAcceptedMsg;
class TAppShareImControlRefusedMsg;
class TAppShareImControlReleasedMsg;
class TAudioImChatInviteMsg;
class TAudioMicCurrentLevelReportMsg;
class TAudioRecordStartResultMsg;
class TAudioRecordStopResultMsg;
class TBaseIMChatFrame;
class TBorderPaintBox;
class TIMAppShareChatFrame;
class TIMAudioChatFrame;
class TIMCrowdShareFrame;
class TIMFile;
class TUIIMOpenCrowdShareFrameMsg;
class TIMFileTransFrame;
class TFileTransIMFileInviteMsg;
class TIMVideoChatFrame;
class TVideoImChatInviteMsg;
class TChatData;
class TChatRecvBinaryMessageMsg;
class TChatRecvTextMessageMsg;
class TGroupBaseInfoReportMsg;
class TGroupDestroyedMsg;
class TGroupListReportMsg;
class TGroupMeBeKickedMsg;
class TGroupUserAddedMsg;
class TGroupUserDeletedMsg;
class TGroupUserListReportMsg;
class TImUserDestroyedMsg;
class TChatSendTextMessageResultMsg;
class TFace;
class TChatAvatarButton;
class TChatRecvView;
class TChatSendEditor;
class TClassInfo;
class TDrawObject;
class TGuiTimer;
class TIconButton;
class TIMChatHistoryFrame;
class TIMChatUserInfoFrame;
class TIMChatUserListFrame;
class TImCombineChatForm;
class TImServerDisconnectedMsg;
class TMvsPanel;
class TQMsg;
class TUIIMSysOptionsChangedMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUIPrivateChatReminderMsg;
class TUser;
enum class TPrivateChatAction;

// The sessions a chat window starts, in the order of the start checks' table.
enum class TChatSessionStart { AudioChat, VideoChat, ApplyControl, InviteControlMe };
// The session frames whose end the window tells.
enum class TChatSessionKind { Audio, Video, AppShare };

// Where a point of the window lies for moving and resizing it.
enum class TChatHitArea {
  Client,
  Caption,
  Left,
  Right,
  Top,
  Bottom,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight
};

// What decides the large buttons and the menus' actions.
struct TChatActionInput {
  TGroupType Kind = gtNone;
  bool HasAudio = false;
  bool HasVideo = false;
  bool HasFileTrans = false;
  // The peer's endpoint type (1 a PC client) and what it takes.
  int PeerUEType = 0;
  bool PeerVideoChat = false;
  bool PeerAudioChat = false;
  bool PeerSendFile = false;
  bool PeerWindowShake = false;
  bool PeerInOtherServer = false;
  bool PeerIsFriend = false;
  bool CrowdCreatedByMe = false;
  bool CanConf = true;
  // The side frames open now.
  bool AudioFrame = false;
  bool VideoFrame = false;
  bool AppShareFrame = false;
  bool FileTransFrame = false;
  bool CrowdShareFrame = false;
  bool AppSharing = false;
  bool InConf = false;
  bool Combined = false;
};

// Why a message may not leave (the content check).
enum class TChatContentCheck { Ok, TooManyPictures, TextTooLarge, PicturesTooLarge };

// Each action's visibility and whether it may run, as the rules give them.
struct TChatActionState {
  bool Visible = true;
  bool Enabled = true;
};

struct TChatActionStates {
  TChatActionState BigVideoChat, BigAudioChat, BigAppShareChat, BigSendFile, BigCrowdShare, BigCrowdSettings,
      BigInviteUsers, BigAddFriend, BigCreateDiscussion, BigExitDiscussion, BigCreateConf, ToolDither,
      CloseAfterSend, FileSendOfflineFile, CrowdViewInfo, CrowdModifyInfo, CrowdMemberMgr, CrowdDestroy,
      CrowdLeave;
};

class TIMPrivateChatForm : public TBaseNoBorderForm {
  Q_OBJECT
  Q_CLASSINFO("ProbeProperties", "GroupType, GroupID, ToUserID, Pictures, MarkedMessages")
  Q_PROPERTY(int GroupType READ GroupTypeValue)
  Q_PROPERTY(qlonglong GroupID READ GroupIdValue)
  Q_PROPERTY(qlonglong ToUserID READ ToUserIdValue)
  // The receive area's pictures ("<guid> <width>x<height>") and the
  // messages it marks as failed.
  Q_PROPERTY(QStringList Pictures READ PictureSizes)
  Q_PROPERTY(QStringList MarkedMessages READ MarkedMessages)

  // First of the members: the application's event filter reaches the window
  // while its parts are still being made.
  bool m_built = false;

 public:
  // The layout's fixed sizes.
  static constexpr int kBorderWidth = 2;
  static constexpr int kHeaderHeight = 84;
  static constexpr int kCaptionHeight = 30;
  static constexpr int kHitBorder = 2;
  static constexpr int kMinChatWidth = 383;
  static constexpr int kTabsHeight = 27;
  static constexpr int kSendButtonsHeight = 32;
  static constexpr int kMinSendHeight = 100;
  static constexpr int kUserWidth = 543;
  static constexpr int kGroupWidth = 602;
  static constexpr int kFormHeight = 510;
  static constexpr int kMinWidth = 541;
  static constexpr int kMinHeight = 510;
  // The group avatar and where the group header's labels start.
  static constexpr int kGroupAvatarSize = 44;
  static constexpr int kGroupLabelsLeft = 50;
  // A name ends this far before the form buttons (the second line before the header's edge).
  static constexpr int kNameGap = 8;
  // A later window opens this far right of and below the first one.
  static constexpr int kCascadeStep = 20;
  // History rows shown when the window is made.
  static constexpr int kHistoryRows = 3;
  static constexpr int kMaxMessages = 100;
  // The prompt bar hides at the first step of this after it was shown that
  // finds the pointer off it.
  static constexpr int kPromptStepMs = 10000;
  static constexpr int kRedrawDelayMs = 500;
  // kWmClose with both parameters this closes without a question.
  static constexpr int kForcedCloseParam = 100;
  // An invitation arrived: the peer is online (the window's own message).
  static constexpr int kWmMarkOnline = 2038;
  static constexpr int kMaxRenameLength = 100;
  // The send rules: pictures, XML bytes and picture bytes of one message,
  // and the least time between two messages and between two shakes.
  static constexpr int kMaxMsgPictures = 10;
  static constexpr int kMaxXmlBytes = 51200;
  static constexpr int64_t kMaxPictureBytes = 5242880;
  static constexpr int64_t kSendIntervalMs = 999;
  static constexpr int64_t kDitherIntervalMs = 10000;
  // A shake: rounds of four steps of this many pixels, one step each period.
  static constexpr int kDitherRounds = 5;
  static constexpr int kDitherOffset = 5;
  static constexpr int kDitherStepMs = 30;
  // The emoticon picker stands this far above the editor's tool bar.
  static constexpr int kFacePickerGap = 8;
  // The font bar's size choices.
  static constexpr int kMinFontSize = 8;
  static constexpr int kMaxFontSize = 22;

  // chatObject: a TUser, TPubGroup, TCrowd or TDiscussion (not owned).
  explicit TIMPrivateChatForm(TDrawObject* chatObject, QWidget* owner = nullptr);
  ~TIMPrivateChatForm() override;

  void Translate() override;

  TDrawObject* ChatObject() const { return m_chatObject; }
  TGroupType GroupType() const { return m_groupType; }
  int64_t GroupID() const { return m_groupId; }
  int64_t ToUserID() const { return m_toUserId; }
  TUser* PeerUser() const;

  TChatRecvView* RecvView() const { return m_recvView; }
  TChatSendEditor* SendEditor() const { return m_sendEditor; }
  TIMChatUserInfoFrame* UserInfoFrame() const { return m_userInfoFrame; }
  TIMChatUserListFrame* UserListFrame() const { return m_userListFrame; }
  TIMChatHistoryFrame* HistoryFrame() const { return m_historyFrame; }
  // The history side frame: opened for the conversation, or closed.
  void ToggleHistory();

  // Restores, shows, raises and activates the window.
  void ShowChat();
  // The side panel's width from its visible frames, and the window's width
  // from it (fitChatArea: the chat area at its smallest); see the README.
  void ArrangeSidePanel(bool fitChatArea);
  // A tab for a side frame (one per frame): selects it, adds it when new.
  void ShowTab(const QString& caption, TBaseIMChatFrame* frame, bool closable);
  void RemoveTab(TBaseIMChatFrame* frame);
  QList<TIconButton*> Tabs() const { return m_tabs; }
  // A side frame the window owns from now on, in the side panel (hidden).
  void AddSideFrame(TBaseIMChatFrame* frame);
  // Whether the window may close now: asks the frames and the user.
  bool CanCloseChat();
  void ShowPrompt(const QString& text);
  void UpdateActions();
  // The edit actions shown and enabled by what the control can do (the
  // receive area, the send editor, or another focused control).
  void UpdateEditActions(QWidget* control);
  void RefreshHeader();
  void ToggleMaximize();

  // An event that arrived before the window existed goes to the window's
  // handler of its class; the parts that handle a class register it here.
  using TEventHandler = std::function<void(TQMsg& event)>;
  void SetEventHandler(const TClassInfo& msgClass, TEventHandler handler);
  void HandEvent(TQMsg& event);

  // ---- messaging ----
  // The one road out for the window's messages: the send gate and the
  // content check (not for an automatic reply), the chat sender, the recent
  // row, the view, the editor. False when refused (the editor keeps its content).
  bool SendChatData(TChatData& chatData, bool show, bool save, bool keepEditor);
  // The editor's content as a message, sent (Send, the send key, Alt+S).
  void SendEditorContent();
  // The fast-reply menu below the Send button, rebuilt each time.
  void PopupFastReply();
  void SendFastReply(const QString& text);
  void SendDither();
  bool IsShaking() const { return m_shaking; }
  // The pictures chosen in the picture dialog, in order.
  void InsertPictureFiles(const QStringList& fileNames);
  void InsertFace(TFace* face);
  void ShowFacePicker();
  void ToggleFontBar();
  void RefreshFontBar();
  // The content check of a message: the picture count, its XML's size and
  // its pictures' bytes.
  static TChatContentCheck CheckContent(const TChatData& chatData);
  // Where the emoticon picker of the size goes: centred on the face button
  // (editLeft: the tool bar's left on screen, fontWidth and faceWidth the
  // buttons' widths), kFacePickerGap above the tool bar at editTop, or at
  // the tool bar's bottom when it would leave the screen at screenTop.
  static QPoint FacePickerPos(int editLeft, int editTop, int editBottom, int fontWidth, int faceWidth,
                              const QSize& picker, int screenTop);

  static TChatHitArea HitTest(const QSize& size, const QPoint& pos, bool maximized);
  static Qt::CursorShape HitCursor(TChatHitArea area);
  static TChatActionStates ActionStates(const TChatActionInput& input);
  // Where a window of the width ends up on a monitor of the bounds.
  static int FittedLeft(int left, int width, const QRect& monitor);
  // The conversation address of a chat object; false for any other object.
  static bool ConversationOf(const TDrawObject* chatObject, TGroupType& groupType, int64_t& groupId,
                             int64_t& toUserId);

  // ---- group actions and membership events (gui/chat/groups) ----
  // The picker's choice or the dragged users, less the members already in
  // the group (and, for a drop, less the guests), invited into the crowd
  // or discussion. False when nobody was left to invite.
  bool InviteUsers(const QList<TUser*>& users, bool dropped);
  // A drop of users dragged inside the program; anything else is refused.
  bool DropUsers(const QMimeData* data);
  // Whether users may be dropped here: a discussion or a crowd I created.
  bool AcceptsUserDrop() const;
  // The in-place rename of a discussion (a click on its name).
  void StartRename();
  void FinishRename();
  void CancelRename();
  bool Renaming() const;
  // The conversation ceased to exist for me: closes without a question.
  void ForcedClose();

  // ---- hosted in the combined chat window (gui/chat/combined) ----
  // The combined window that shows this window's client panel, or null.
  TImCombineChatForm* Host() const;
  // Null moves the client panel back into this window.
  void SetHost(TImCombineChatForm* host);
  // The host's close of this conversation (forced: asks nothing); false when refused.
  bool CloseHosted(bool forced);

  // ---- sessions (IMPrivateChatSessions.cpp) ----
  // A call or remote assistance of the kind after the start checks (the
  // first failing one prompts its text); false when nothing started.
  bool StartSession(TChatSessionStart kind);
  // The text of the first start check that fails; empty when all pass.
  // An open audio or video frame refuses a call silently (blocked set).
  QString StartCheckText(TChatSessionStart kind, bool& blocked) const;
  // The form helpers' actions (the contact tabs' calls and file sending).
  void ExecuteChatAction(TPrivateChatAction action);
  TIMAudioChatFrame* AudioFrame() const;
  TIMVideoChatFrame* VideoFrame() const;
  TIMAppShareChatFrame* AppShareFrame() const;
  bool MediaConflict() const { return m_mediaConflict; }
  // What the end of a session says (empty: nothing); conflict is the
  // window's flag, set by a conflict and consumed by the next remote close.
  QString SessionEndText(TChatSessionKind kind, TIMChatCloseReason reason, bool started, int64_t elapsedMs,
                         bool& conflict) const;
  // A recent-conversation row holding the text, from and to the users given
  // (not in the history, not in the view).
  void AddRecentNotice(const QString& text, int64_t fromUserId, int64_t toUserId);

  // ---- voice messages (IMPrivateChatVoice.cpp) ----
  // The longest voice message; it goes out by itself then.
  static constexpr int kMaxRecordSeconds = 60;
  static constexpr int kRecordBarHeight = 30;
  static constexpr int kRecordTimerMs = 100;
  // Asks the audio module for a recording (the checks first).
  void StartRecord();
  // The bar's Send and Cancel.
  void SendAudioMsg();
  void CancelAudioMsg();
  // The record id while a recording is asked for or runs; empty otherwise.
  const QString& RecordID() const { return m_recordId; }
  bool RecordBarShown() const;
  // The progress rectangle of the elapsed time in a bar of the width.
  static QRect RecordProgressRect(int64_t elapsedMs, const QRect& bar);
  void PaintRecordProgress(QPainter& g, const QRect& bar) const;

  // ---- files (IMPrivateChatFiles.cpp) ----
  // The file panel takes this many files at once.
  static constexpr int kMaxSendFiles = 10;
  // Files to the user (line type 1 online, 2 offline), each through the
  // file check; the panel is made when missing.
  void SendFiles(const QStringList& fileNames, int lineType);
  // Whether a path may be sent: a folder or an empty file sets its prompt,
  // a missing path fails without one. The crowd's shared files use it too.
  static bool CheckSendFile(const QString& fileName, QString& prompt);
  // The file dialog of the send actions, in the folder of the last choice.
  void ChooseFilesToSend(int lineType);
  // Files pasted into the editor (asked first) and dropped on it.
  void PasteFiles(const QStringList& fileNames);
  void DropFiles(const QStringList& fileNames);
  TIMFileTransFrame* FileTransFrame() const;

  // ---- the crowd's shared files (gui/chat/crowdshare) ----
  // Opens the frame under its tab (made once, with the file check for its
  // uploads); upload: then the frame's upload dialog.
  void ShowCrowdShare(bool upload);
  TIMCrowdShareFrame* CrowdShareFrame() const;

  // ---- published texts ----
  QUARV_PUBLISHED_TEXT(ResAudioChatTab, QStringLiteral("语音"));
  QUARV_PUBLISHED_TEXT(ResHistoryTab, QStringLiteral("消息记录"));
  QUARV_PUBLISHED_TEXT(ResCrowdInfoTab, QStringLiteral("群信息"));
  QUARV_PUBLISHED_TEXT(ResCrowdShareTab, QStringLiteral("群共享"));
  QUARV_PUBLISHED_TEXT(ResFileTransTab, QStringLiteral("传送文件"));
  QUARV_PUBLISHED_TEXT(ResVideoChatTab, QStringLiteral("视频"));
  QUARV_PUBLISHED_TEXT(ResRemoteControlTab, QStringLiteral("远程协助"));
  QUARV_PUBLISHED_TEXT(ResPressESCPrompt, QStringLiteral("您按下ESC键，确认关闭聊天窗口吗？"));
  QUARV_PUBLISHED_TEXT(ResCloseBtnHint, QStringLiteral("关闭"));
  QUARV_PUBLISHED_TEXT(ResFormRestoreBtnHint, QStringLiteral("恢复"));
  QUARV_PUBLISHED_TEXT(ResFormMaxBtnHint, QStringLiteral("最大化"));
  QUARV_PUBLISHED_TEXT(ResPromptCaption, QStringLiteral("提示"));
  QUARV_PUBLISHED_TEXT(ResConfirmCloseWhenAudioRecording,
                       QStringLiteral("正在录制语音留言，确认要停止录制并关闭聊天窗口吗？"));
  QUARV_PUBLISHED_TEXT(ResAboveIsHistories, QStringLiteral("以上是历史消息"));
  QUARV_PUBLISHED_TEXT(ResSendCrowdMsgFailure, QStringLiteral("您已不在该群中，无法发送消息。"));
  QUARV_PUBLISHED_TEXT(ResSendMsgTooFast, QStringLiteral("您发送消息过快，请稍候再发。"));
  QUARV_PUBLISHED_TEXT(ResCannotSendEmptyMsg, QStringLiteral("不能发送空消息。"));
  QUARV_PUBLISHED_TEXT(ResSendDitherTooFast, QStringLiteral("您发送窗口抖动过于频繁，请稍候再试。"));
  QUARV_PUBLISHED_TEXT(ResFastReplySettings, QStringLiteral("设置快捷回复..."));
  QUARV_PUBLISHED_TEXT(ResCrowdInviteUserSent, QStringLiteral("邀请用户加群的消息已发送。"));
  QUARV_PUBLISHED_TEXT(ResAudioRecordStart,
                       QStringLiteral("开始录音，最多可以录制60秒。点击“发送”结束录音。"));
  QUARV_PUBLISHED_TEXT(ResOnlineSendFileInfo, QStringLiteral("如果对方长时间未接收，建议您发送离线文件。"));
  QUARV_PUBLISHED_TEXT(ResRecvOfflineFileOkFmt, QStringLiteral("已收到文件 “%s”"));
  QUARV_PUBLISHED_TEXT(ResSendFileRefusedFmt, QStringLiteral("已拒绝文件 “%s”"));
  QUARV_PUBLISHED_TEXT(ResYouCancelAudioChat, QStringLiteral("您已经取消了语音会话。"));
  QUARV_PUBLISHED_TEXT(ResHeCancelAudioChat, QStringLiteral("对方取消了语音会话。"));
  QUARV_PUBLISHED_TEXT(ResMediaChatConflict, QStringLiteral("语音或视频请求发生冲突，请稍候再试。"));
  QUARV_PUBLISHED_TEXT(ResYouCancelVideoChat, QStringLiteral("您已经取消了视频会话。"));
  QUARV_PUBLISHED_TEXT(ResHeCancelVideoChat, QStringLiteral("对方取消了视频会话。"));
  QUARV_PUBLISHED_TEXT(ResNetErrorSessionStop, QStringLiteral("网络故障，会话终止"));
  QUARV_PUBLISHED_TEXT(ResAppShareYouCancelChat, QStringLiteral("您取消了远程桌面"));
  QUARV_PUBLISHED_TEXT(ResAppShareYouCloseChat, QStringLiteral("您关闭了远程桌面"));
  QUARV_PUBLISHED_TEXT(ResAppShareYouRefuseChat, QStringLiteral("您拒绝了对方的远程桌面请求"));
  QUARV_PUBLISHED_TEXT(ResAppShareXXXRefuseChat, QStringLiteral("对方拒绝了您的远程桌面请求"));
  QUARV_PUBLISHED_TEXT(ResAppShareXXXCloseChat, QStringLiteral("对方关闭了远程桌面"));
  QUARV_PUBLISHED_TEXT(ResAppShareYouAcceptControlFmt, QStringLiteral("您同意了 %s 对您的计算机的控制。"));
  QUARV_PUBLISHED_TEXT(ResAppShareYouRefuseControlFmt, QStringLiteral("您停止了 %s 对您的计算机的控制。"));
  QUARV_PUBLISHED_TEXT(ResAppShareXXXReleaseControlFmt, QStringLiteral("%s 停止了对您的计算机的控制。"));
  QUARV_PUBLISHED_TEXT(ResAppShareXXXAcceptControlFmt, QStringLiteral("%s 已同意您控制其计算机。"));
  QUARV_PUBLISHED_TEXT(ResAppShareXXXRefuseControlFmt, QStringLiteral("%s 已拒绝您控制其计算机。"));

  // ---- controls ----
  QWidget* pnlFormClient = nullptr;
  QWidget* pnlHeader = nullptr;
  TChatAvatarButton* btnAvatar = nullptr;
  QLabel* lblNickname = nullptr;
  QLabel* lblSign = nullptr;
  QWidget* pnlBigToolBar = nullptr;
  QToolButton* btnBigVideoChat = nullptr;
  QToolButton* btnBigAudioChat = nullptr;
  QToolButton* btnBigSendFiles = nullptr;
  QToolButton* btnBigAppShare = nullptr;
  QToolButton* btnBigCrowdShare = nullptr;
  QToolButton* btnBigCrowdSettings = nullptr;
  QToolButton* btnBigAddFriend = nullptr;
  QToolButton* btnBigInviteUsers = nullptr;
  QToolButton* btnBigCreateConf = nullptr;
  QToolButton* btnBigCreateDiscussion = nullptr;
  QToolButton* btnBigExitDiscussion = nullptr;
  QLineEdit* edtName = nullptr;
  QWidget* pnlFormBtns = nullptr;
  TIconButton* btnFormOptions = nullptr;
  TIconButton* btnFormMin = nullptr;
  TIconButton* btnFormMax = nullptr;
  TIconButton* btnFormClose = nullptr;
  QWidget* pnlIMChat = nullptr;
  QSplitter* splitter = nullptr;
  QWidget* pnlRecv = nullptr;
  TMvsPanel* pnlPrompt = nullptr;
  QLabel* imgPrompt = nullptr;
  QLabel* lblPrompt = nullptr;
  QToolButton* btnHidePrompt = nullptr;
  QWidget* pnlSend = nullptr;
  QWidget* pnlAudioRecord = nullptr;
  QWidget* pbAudioRecordProgress = nullptr;
  QLabel* imgAudioRecording = nullptr;
  QLabel* lblRecordingAudioMsg = nullptr;
  QLabel* lblRecordTime = nullptr;
  QPushButton* btnSendAudioMsg = nullptr;
  QPushButton* btnStopRecordAudioMsg = nullptr;
  QWidget* pnlChatEdit = nullptr;
  QToolButton* btnToolFont = nullptr;
  QToolButton* btnToolFace = nullptr;
  QToolButton* btnToolDither = nullptr;
  QToolButton* btnToolSendPicture = nullptr;
  QToolButton* btnToolSnapshot = nullptr;
  QToolButton* btnStartRecordAudioMsg = nullptr;
  QToolButton* btnToolMsgHistory = nullptr;
  QWidget* pnlSendButtons = nullptr;
  QToolButton* btnCloseChat = nullptr;
  QToolButton* btnSendMessage = nullptr;
  QToolButton* btnSendMenu = nullptr;
  QWidget* pnlFont = nullptr;
  QComboBox* cbxFontName = nullptr;
  QComboBox* cbxFontSize = nullptr;
  QToolButton* btnFontBold = nullptr;
  QToolButton* btnFontItalic = nullptr;
  QToolButton* btnFontUnderline = nullptr;
  QToolButton* btnFontColor = nullptr;
  TBorderPaintBox* pbBorder = nullptr;
  QWidget* pnlRightSide = nullptr;
  QWidget* pnlTabs = nullptr;
  QWidget* pnlFrames = nullptr;

  // ---- actions and menus ----
  QAction* acClose = nullptr;
  QAction* acBigVideoChat = nullptr;
  QAction* acBigAudioChat = nullptr;
  QAction* acBigAppShareChat = nullptr;
  QAction* acBigSendFile = nullptr;
  QAction* acBigCrowdShare = nullptr;
  QAction* acBigCrowdSettings = nullptr;
  QAction* acBigInviteUsers = nullptr;
  QAction* acBigAddFriend = nullptr;
  QAction* acBigCreateDiscussion = nullptr;
  QAction* acBigExitDiscussion = nullptr;
  QAction* acBigCreateConf = nullptr;
  QAction* acToolFont = nullptr;
  QAction* acToolFace = nullptr;
  QAction* acToolDither = nullptr;
  QAction* acToolSendPicture = nullptr;
  QAction* acToolSnapshot = nullptr;
  QAction* acToolStartRecord = nullptr;
  QAction* acSendChatMsg = nullptr;
  QAction* acKeyModeEnter = nullptr;
  QAction* acKeyModeCtrlEnter = nullptr;
  QAction* acCloseAfterSend = nullptr;
  QAction* acAudioSettings = nullptr;
  QAction* acVideoSettings = nullptr;
  QAction* acFileTransSettings = nullptr;
  QAction* acFileSendOfflineFile = nullptr;
  QAction* acCrowdViewInfo = nullptr;
  QAction* acCrowdModifyInfo = nullptr;
  QAction* acCrowdMemberMgr = nullptr;
  QAction* acCrowdDestroy = nullptr;
  QAction* acCrowdLeave = nullptr;
  QAction* acCrowdMsgAllow = nullptr;
  QAction* acCrowdMsgSkipAll = nullptr;
  QAction* acCrowdMsgSkipPicture = nullptr;
  QAction* acFastReplySettings = nullptr;
  QAction* acHideWhenSnapshot = nullptr;
  QAction* acFontBold = nullptr;
  QAction* acFontItalic = nullptr;
  QAction* acFontUnderline = nullptr;
  QAction* acFontColor = nullptr;
  QAction* acEditCut = nullptr;
  QAction* acEditCopy = nullptr;
  QAction* acEditPaste = nullptr;
  QAction* acEditDelete = nullptr;
  QAction* acEditSelectAll = nullptr;
  QAction* acEditClear = nullptr;
  QAction* acClearMsg = nullptr;
  QAction* acEditSavePictureAs = nullptr;
  QAction* aAppShareApplyControlHim = nullptr;
  QAction* acAppShareInviteControlMe = nullptr;
  QMenu* ppAppShare = nullptr;
  QAction* acCrowdShareOpen = nullptr;
  QAction* acCrowdShareUploadFile = nullptr;
  QMenu* ppCrowdShareMenu = nullptr;
  // The editor menu's entry for the font bar.
  QAction* miFont = nullptr;
  QMenu* ppSendMenu = nullptr;
  // The receive area's and the send editor's menus.
  QMenu* ppRVMenu = nullptr;
  QMenu* ppRVEMenu = nullptr;
  QMenu* ppFastReply = nullptr;
  QMenu* ppSnapshot = nullptr;
  QMenu* ppCrowdSettingsMenu = nullptr;
  QMenu* ppCrowdMsgMenu = nullptr;

 protected:
  void WndMessage(TWindowMessageEvent& message) override;
  void WMAfterShow() override;
  void DoClose(TCloseAction& action) override;
  Qt::Edges ResizeEdgesAt(const QPoint& pos) const override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int GroupTypeValue() const { return m_groupType; }
  qlonglong GroupIdValue() const { return m_groupId; }
  qlonglong ToUserIdValue() const { return m_toUserId; }
  QStringList PictureSizes() const;
  QStringList MarkedMessages() const;

  void CreateHeader();
  void CreateFormButtons();
  void CreateChatArea();
  void CreateSidePanel();
  void CreateActions();
  QAction* NewAction(const char* name, const QString& caption, bool checkable);
  void LoadHistory();
  void KeepOutOfHistory(const QString& messageId);
  void LayoutFormButtons();
  void LayoutBigButtons();
  void LayoutClient();
  void LayoutTabs();
  void LayoutSendButtons();
  void PlaceFirstShow();
  void ApplyRegion();
  void UpdateMaxButton();
  void PaintAvatar(QPainter& g, const QRect& rect);
  void ShowDestinationInfo();
  void CloseTab(TIconButton* tab);
  TIconButton* TabOf(const TBaseIMChatFrame* frame) const;
  TChatActionInput ActionInput() const;
  void EscapePressed();
  void ActivationChanged();
  void HidePromptStep();

  void OnServerDisconnected(TImServerDisconnectedMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnSysOptionsChanged(TUIIMSysOptionsChangedMsg& msg);
  void OnPrivateChatReminder(TUIPrivateChatReminderMsg& msg);

  // ---- messaging (IMPrivateChatSend.cpp, IMPrivateChatRecv.cpp) ----
  void CreateMessaging();
  void CreateFontBar();
  void TranslateMessaging();
  bool PassSendGate();
  // The message out through the chat sender, into the recent row (saved)
  // and the view (shown): no gate, no check.
  void DeliverChatData(TChatData& chatData, bool show, bool save, bool combine);
  bool EditorKeyDown(QKeyEvent* key);
  // Records the conversation's recent row and tells the bus.
  void RecordRecent(const TChatData& chatData, int64_t timeUtc, bool read, int64_t fromUserId);
  // False (and the prompt) when the editor holds the most pictures already.
  bool EditorTakesPicture();
  bool BelongsHere(int groupType, int64_t groupId, int64_t fromUserId) const;
  bool ShowsPictures() const;
  void PlayMessageSound();
  void SendAutoReply();
  void StartShake();
  void ShakeStep();
  void ApplyFontChange(bool focusEditor);
  void SavePictureAs();
  void OnChatRecvTextMessage(TChatRecvTextMessageMsg& msg);
  void OnChatRecvBinaryMessage(TChatRecvBinaryMessageMsg& msg);
  void OnChatSendTextMessageResult(TChatSendTextMessageResultMsg& msg);

  // ---- sessions (IMPrivateChatSessions.cpp) ----
  void CreateSessions();
  // The session tabs' captions in the language in force.
  void TranslateSessionTabs();
  void StartAudioChat();
  void StartVideoChat();
  void StartAppShare(bool iHost);
  TIMAudioChatFrame* ShowAudioFrame(const QString& sessionId);
  TIMVideoChatFrame* ShowVideoFrame(const QString& sessionId);
  TIMAppShareChatFrame* ShowAppShareFrame(const QString& sessionId, bool inviter, int64_t hostUserId);
  // The end of a session frame: its text, its tab and the frame go.
  void SessionEnded(TChatSessionKind kind, TBaseIMChatFrame* frame, TIMChatCloseReason reason);
  void PlayMediaInviteSound();
  // Closing a session's tab: waiting for the other cancels, waiting for me
  // refuses, a running session closes; csrOther for any other frame.
  TIMChatCloseReason TabCloseReason(const TBaseIMChatFrame* frame) const;
  // An invitation arrived: the window comes up only when the setting says so.
  void AutoShow();
  QString PeerDisplayName() const;
  void OnAudioInvite(TAudioImChatInviteMsg& msg);
  void OnVideoInvite(TVideoImChatInviteMsg& msg);
  void OnAppShareInvite(TAppShareImChatInviteMsg& msg);
  void OnControlAccepted(TAppShareImControlAcceptedMsg& msg);
  void OnControlRefused(TAppShareImControlRefusedMsg& msg);
  void OnControlReleased(TAppShareImControlReleasedMsg& msg);

  // ---- files (IMPrivateChatFiles.cpp) ----
  void CreateFileSending();
  TIMFileTransFrame* EnsureFileTransFrame();
  // A notice of the program in the view (no sender), at the server's time.
  void AddNotice(TChatData& chatData, bool isMe);
  // Tells the sender of an offline file I downloaded that it arrived (0) or was refused (1).
  void SendOfflineFileReceipt(const TIMFile& file, int result);
  void StoreNotice(const TChatData& chatData, bool fromPeer);
  void OnFileInvite(TFileTransIMFileInviteMsg& msg);
  void FileCanceled(TIMFile* file, bool byMe);
  void FileFailed(TIMFile* file, int errorCode);
  void FileEnded(TIMFile* file);
  void FileRefused(TIMFile* file, bool byMe);
  void FileDeleted();

  // ---- the crowd's shared files (gui/chat/crowdshare) ----
  void CreateCrowdShare();
  void OnOpenCrowdShare(TUIIMOpenCrowdShareFrameMsg& msg);

  // ---- voice messages (IMPrivateChatVoice.cpp) ----
  void CreateVoiceMessages();
  void TranslateVoiceMessages();
  void RecordTimerTick();
  int64_t RecordElapsedMs() const;
  void ShowRecordBar(bool show);
  // Sends the recorded file as a voice message (it is moved to its place first).
  void SendVoiceMessage(const QString& recordId, const QString& fileName, int seconds);
  void OnRecordStartResult(TAudioRecordStartResultMsg& msg);
  void OnRecordStopResult(TAudioRecordStopResultMsg& msg);
  void OnMicLevel(TAudioMicCurrentLevelReportMsg& msg);

  // ---- group actions and membership events (gui/chat/groups) ----
  void CreateGroupActions();
  // The bus's group events, the rename box, the drop target: once the parts exist.
  void CreateGroupParts();
  bool RenameKeyDown(QKeyEvent* key);
  void UpdateGroupActions();
  void ChooseUsersToInvite();
  void SetCrowdMsgType(uint8_t msgType);
  void ToggleCrowdSkipPictures();
  // The group event names the window's own group (the kind and the id).
  bool IsOwnGroup(int groupType, int64_t groupId) const;
  bool DiscussionWithoutSubject() const;
  void OnUserDestroyed(TImUserDestroyedMsg& msg);
  void OnGroupUserAdded(TGroupUserAddedMsg& msg);
  void OnGroupUserDeleted(TGroupUserDeletedMsg& msg);
  void OnGroupListReport(TGroupListReportMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnGroupBaseInfoReport(TGroupBaseInfoReportMsg& msg);
  void OnGroupUserListReport(TGroupUserListReportMsg& msg);
  void OnGroupMeBeKicked(TGroupMeBeKickedMsg& msg);

  TDrawObject* m_chatObject;
  TGroupType m_groupType = gtNone;
  int64_t m_groupId = 0;
  int64_t m_toUserId = 0;
  TChatRecvView* m_recvView = nullptr;
  TChatSendEditor* m_sendEditor = nullptr;
  TIMChatUserInfoFrame* m_userInfoFrame = nullptr;
  TIMChatUserListFrame* m_userListFrame = nullptr;
  TIMChatHistoryFrame* m_historyFrame = nullptr;
  bool m_togglingHistory = false;
  // The frames shown under tabs, owned by the side panel.
  QList<TIconButton*> m_tabs;
  QHash<const TClassInfo*, TEventHandler> m_eventHandlers;
  TGuiTimer* tmPrompt = nullptr;
  TGuiTimer* tmDelayRedraw = nullptr;
  bool m_closeAfterSend = false;
  // The ticks of the last message and the last shake sent; none at first,
  // so a new window sends at once.
  std::optional<int64_t> m_lastSendTick;
  std::optional<int64_t> m_lastDitherTick;
  bool m_shaking = false;
  int m_shakeStep = 0;
  QPoint m_shakeOrigin;
  TGuiTimer* tmShake = nullptr;
  bool m_updatingFontBar = false;
  // The messages the view holds by id: a message stored before the window
  // was made is shown once.
  QSet<QString> m_shownMessages;
  // The history rows the view opened with, and the messages that arrived
  // after the window was made: those are new even when the user database
  // stored them first, so the history leaves them out.
  QSet<QString> m_historyMessages;
  QSet<QString> m_arrivedMessages;
  bool m_viewHoldsHistoryOnly = false;
  bool m_firstShown = false;
  bool m_historyLoaded = false;
  bool m_destroying = false;
  bool m_forcedClose = false;
  bool m_pointerOverPrompt = false;
  bool m_wasActive = false;
  QPointer<TImCombineChatForm> m_host;
  // The session frames, one of each kind at most.
  QPointer<TIMAudioChatFrame> m_audioFrame;
  QPointer<TIMVideoChatFrame> m_videoFrame;
  QPointer<TIMAppShareChatFrame> m_appShareFrame;
  QPointer<TIMFileTransFrame> m_fileTransFrame;
  QPointer<TIMCrowdShareFrame> m_crowdShareFrame;
  bool m_mediaConflict = false;
  // The voice message: its id (empty when none), when it started, whether
  // the stop sends it, the microphone's last level (pixels of the strip).
  QString m_recordId;
  int64_t m_recordStartTick = 0;
  bool m_sendAfterStop = false;
  int m_micLevel = 0;
  TGuiTimer* tmAudioRecord = nullptr;
};

}  // namespace quarv

#pragma once

// TConfChatFrame: the chat area of the conference window. It holds two
// receive views and one send editor: the system information, where the
// client writes its notices (the chair coming and going, members asking
// for the presenter or annotate right with agree and refuse links for the
// chair, files uploaded, sync and mute announcements and every line other
// parts log through TConfObject::SendSysInfoLog), and the public chat of
// the conference. Two tabs under the views switch between them and blink
// while the other view has unread lines. What is typed goes to the whole
// conference through the chat module; nothing is stored in the history.
//
// Received chat is another member's content: the views show it as Remote
// (only web and mail links stay links). The lines this frame builds itself
// are Local and keep their links: the chair's grant links and the file
// manager link. A web address in a system line also gets its QR code, a
// PNG in the user's "Images" folder written through a temporary file.
//
// GUI thread only.

#include <QRgb>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "quarv/BaseConfMainFram.h"
#include "quarv/PublishedText.h"
#include "quarv/QuarvRtti.h"
#include "quarv/UIQCmds.h"

class QAction;
class QFont;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace quarv {

class TChatData;
class TChatRecvBinaryMessageMsg;
class TChatRecvTextMessageMsg;
class TChatSendEditor;
class TChatSendTextMessageResultMsg;
class TConfAllSpeakMutedMsg;
class TConfApplyPermissionMsg;
class TConfChairChangedMsg;
class TConfChatRecvView;
class TConfMemberEnterMsg;
class TConfMemberExitMsg;
class TConfPermissionGrantedMsg;
class TFace;
class TFileTransGroupFileAddedMsg;
class TGuiTimer;
class TMvsPanel;
class TUIConfBaseInfoSyncModeReportMsg;
class TUIConfObjectPropsChangedMsg;
class TUIConfStartPublicChatCmd;
class TUIConfSysInfoLogMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUser;

class TConfChatFrame : public TBaseConfMainFrame {
  Q_OBJECT
  // The rows of both views, each after its view's name ("PublicView: Bob:
  // hello"), for the GUI probe: it lists only what is visible, and one of
  // the views is always hidden.
  Q_PROPERTY(QStringList RowTexts READ RowTexts)

 public:
  static constexpr int kTitleHeight = 24;
  static constexpr int kTabsHeight = 38;
  static constexpr int kSendToolbarHeight = 27;
  static constexpr int kBlinkIntervalMs = 500;
  // Sends closer together than this are refused.
  static constexpr int64_t kMinSendIntervalMs = 1000;
  static constexpr int kMaxPictures = 10;
  static constexpr int kMaxChatXmlBytes = 51200;
  static constexpr qint64 kMaxPictureBytes = 5242880;
  static constexpr int kQRCodeSize = 128;
  static constexpr int kMaxMessages = 1000;
  // The strip above the send area, and the least the send area and the
  // views above it keep when it is dragged.
  static constexpr int kSplitterHeight = 2;
  static constexpr QRgb kSplitterColor = 0xFFDBDBDBu;
  static constexpr int kMinSendAreaHeight = 67;
  static constexpr int kMinViewsHeight = 120;
  // The sizes the editor's font may take.
  static constexpr int kMinFontSize = 8;
  static constexpr int kMaxFontSize = 22;
  // A chair's enter or exit stamped up to this many seconds after the
  // client's estimate of the server time still counts as live: the
  // estimate runs ahead of the server's whole-second stamp by the delay.
  static constexpr int64_t kLiveEventToleranceSeconds = 5;

  explicit TConfChatFrame(QWidget* owner = nullptr);
  ~TConfChatFrame() override;

  void Translate() override;

  // A system line: the chat XML when given, else the text with its links
  // (and a QR code after each web address).
  void AddSysInfo(const QString& text, const QString& chatDataXml, TDateTime time);
  // The chair's agree and refuse links for a member's request.
  void AddPermissionRequest(const TUser& user, int type, TDateTime time);
  void ShowView(TConfChatRecvView* view);
  void UpdateTabButtons();
  void SyncWithProps();
  void StartBlink(int index);
  void StopBlink(int index);
  bool Blinking(int index) const;
  void UpdateCloseButton();
  void ClearChatViews();
  void PasteIntoPublicChat();
  // The send button: the checks, then the message to the conference.
  void SendMessage();
  // The font dialog on the editor's font; the choice, its size kept within
  // kMinFontSize..kMaxFontSize, becomes the editor's and the saved chat font.
  void ChooseFont();
  void SetEditorFont(const QFont& font);
  // An emoticon chosen in the picker.
  void FaceSelected(TFace* face);

  // The edit actions' states from the focus (the active view or an edit).
  void UpdateEditActions();
  // The active view's selected picture into a file the user chooses; false
  // when nothing was saved.
  bool SavePictureAs();
  // The picture written whole to the file (through a temporary file), in
  // the format of the file's extension.
  static bool SavePictureFile(const QImage& picture, const QString& fileName);

  // The link text of a pending request's agree (status 3) or refuse (1).
  static QString GrantLinkXml(int64_t userId, int type, int status);
  static QString PendingRequestKey(int64_t userId, int type);

  TConfChatRecvView* SysInfoView() const { return m_sysView; }
  TConfChatRecvView* PublicView() const { return m_publicView; }
  TConfChatRecvView* ActiveView() const { return m_activeView; }
  TChatSendEditor* SendEditor() const { return m_editor; }
  QStringList RowTexts() const;
  // The last prompt shown at the send button (empty message, too fast).
  QString LastPrompt() const { return m_lastPrompt; }

  TMvsPanel* pnlTitle = nullptr;
  QLabel* lblTitle = nullptr;
  QToolButton* btnClose = nullptr;
  TMvsPanel* pnlMsgViewer = nullptr;
  TMvsPanel* pnlTabs = nullptr;
  QToolButton* btnSysInfo = nullptr;
  QToolButton* btnPublicChat = nullptr;
  QWidget* SplittChat = nullptr;
  TMvsPanel* pnlBottom = nullptr;
  TMvsPanel* pnlSendToolbar = nullptr;
  QToolButton* btnFont = nullptr;
  QToolButton* btnFace = nullptr;
  QToolButton* btnToolSnapshot = nullptr;
  TMvsPanel* pnlSendContent = nullptr;
  QPushButton* btnSendMsg = nullptr;
  QAction* acFont = nullptr;
  QAction* acFace = nullptr;
  QAction* acStartSnapshot = nullptr;
  QAction* acHideWhenSnapshot = nullptr;
  QMenu* ppSnapshotMenu = nullptr;
  QMenu* ppRichView = nullptr;
  QAction* acEditCut = nullptr;
  QAction* acEditCopy = nullptr;
  QAction* acEditPaste = nullptr;
  QAction* acEditDelete = nullptr;
  QAction* acEditClear = nullptr;
  QAction* acEditSelectAll = nullptr;
  QAction* acEditSavePictureAs = nullptr;

  QUARV_PUBLISHED_TEXT(ResPromptCaption, QStringLiteral("提示"));
  QUARV_PUBLISHED_TEXT(ResCannotSendEmptyMsg, QStringLiteral("发送内容不能为空，请重新输入。"));
  QUARV_PUBLISHED_TEXT(ResMsgPicCountTooMuchFmt,
                       QStringLiteral("消息发送失败，单条消息图片不能超过 %d 张。"));
  QUARV_PUBLISHED_TEXT(ResSendMsgTooFast, QStringLiteral("发送消息太快，请稍候再试。"));
  QUARV_PUBLISHED_TEXT(ResApplyMainSpeakerFmt, QStringLiteral("%s 申请成为主讲人"));
  QUARV_PUBLISHED_TEXT(ResApplyOperateFmt, QStringLiteral("%s 申请标注"));
  QUARV_PUBLISHED_TEXT(ResConfAllSpeakMuted,
                       QStringLiteral("主持人启用全场静音，只有主持人和主讲人可以发言。"));
  QUARV_PUBLISHED_TEXT(ResSavePictureFailedFmt, QStringLiteral("图片保存失败：%s"));
  QUARV_PUBLISHED_TEXT(ResChairCancelSyncContent, QStringLiteral("主持人取消同步内容"));
  QUARV_PUBLISHED_TEXT(ResChairOpenSyncContent,
                       QStringLiteral("主持人启用同步内容，您的操作区和视频区将和主持人一致。"));

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void SubscribeBusMsgs();
  void AppendSysMessage(TChatData& chatData, TDateTime time);
  void MarkUnread(TConfChatRecvView* view);
  void Prompt(const QString& text);
  // The QR code of the address as a PNG in the user's "Images" folder; its
  // GUID, or empty when it could not be written.
  QString SaveQRCode(const QString& address);
  void RemovePendingRequest(int64_t userId, int type);
  void ShowFacePopup();
  bool IsCurrentConf(int64_t confId) const;

  void OnPropsChanged(TUIConfObjectPropsChangedMsg& msg);
  void OnSysInfoLog(TUIConfSysInfoLogMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnRecvText(TChatRecvTextMessageMsg& msg);
  void OnRecvBinary(TChatRecvBinaryMessageMsg& msg);
  void OnSendResult(TChatSendTextMessageResultMsg& msg);
  void OnMemberEnter(TConfMemberEnterMsg& msg);
  void OnMemberExit(TConfMemberExitMsg& msg);
  void OnApplyPermission(TConfApplyPermissionMsg& msg);
  void OnPermissionGranted(TConfPermissionGrantedMsg& msg);
  void OnChairChanged(TConfChairChangedMsg& msg);
  void OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg);
  void OnAllSpeakMuted(TConfAllSpeakMutedMsg& msg);
  void OnGroupFileAdded(TFileTransGroupFileAddedMsg& msg);
  void OnStartPublicChat(TUIConfStartPublicChatCmd& msg);

  TConfChatRecvView* m_sysView = nullptr;
  TConfChatRecvView* m_publicView = nullptr;
  TConfChatRecvView* m_activeView = nullptr;
  TChatSendEditor* m_editor = nullptr;
  TGuiTimer* m_blinkTimers[2] = {nullptr, nullptr};
  int m_blinkCounters[2] = {0, 0};
  int64_t m_lastSendTick = 0;
  bool m_sentOnce = false;
  QString m_lastPrompt;
  // The file a picture was saved to last.
  QString m_lastPictureFile;
};

}  // namespace quarv

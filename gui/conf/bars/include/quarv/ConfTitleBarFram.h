#pragma once

// TConfTitleBarFrame: the bar across the top of the conference window. At
// the left the button that shows or hides the toolbar; in the middle the
// logo, the subject, the number with the quick-invite link (or the
// disconnected mark), and from the right edge leftwards the buttons that
// apply: follow the host, presenter, sync (chair), the chair's menu, the
// unread-information button and the recording button or the recording
// panel with its stop button and time; at the right the speaker and the
// microphone with their volume popups, settings and exit.
//
// The microphone follows the speak permission: a chair speaks from the
// start, a member starts muted; unmuting in the popup asks for the speak
// permission and muting gives it back. The bar shows what the modules
// report, never its own guess: RefreshState brings every control up to
// date, on tmCheck every 200 ms and after the bus messages it listens to.
//
// One recording runs at a time (TConfUIProps keeps whether, which kind and
// since when); it can be stopped by hand only after kMinRecordingMs, and
// stops at once when the administrator withdraws the right, with a
// system line.
//
// Content synchronisation, voice activation, following the host and video
// polling start here. Following the host asks the whiteboard module for the
// host's whiteboard and document pages and takes the host's layout; the
// follow button shows while my layout or the page my data area shows
// differs from the host's. The bar reads that page through the two view-info
// events the conference window sets (the bar cannot see the data areas).
//
// Keyboard: Tab reaches every button; Enter or Space opens the chair's and
// the settings menus; each button's hint is its accessible name.
//
// GUI thread only.

#include <QPointer>
#include <QString>
#include <QToolButton>
#include <cstdint>
#include <functional>

#include "quarv/BaseConfMainFram.h"
#include "quarv/PublishedText.h"

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace quarv {

class TChatRecvTextMessageMsg;
class TConfApplyPermissionMsg;
class TConfChairChangedMsg;
class TConfPermissionGrantedMsg;
class TGuiTimer;
class TMvsPanel;
class TRecordLiveBroadcastStartedMsg;
class TRecordLiveBroadcastStopedMsg;
class TRecordLocalRecordStopedMsg;
class TRecordVodAddedMsg;
class TUIConfBaseInfoSyncModeReportMsg;
class TUIConfLayoutChangedMsg;
class TUIConfLeaveFullScreenMsg;
class TUIConfObjectPropsChangedMsg;
class TUIConfStopVideoPollingCmd;
class TUIConfSysInfoLogMsg;
class TUIIMUserBaseInfoChangedMsg;
class TVolumeBarPopupForm;
class TWBoardPageActivedMsg;

// What a data area's current view shows: its whiteboard id, page and
// animation step, and whether a page change it asked of the live
// presentation viewer is still unconfirmed.
struct TDataViewInfo {
  QString WBoardID;
  int PageID = 0;
  int SubIndex = 0;
  bool PageChangePending = false;
};
using TDataViewInfoEvent = std::function<void(TDataViewInfo& info)>;

class TConfTitleBarFrame : public TBaseConfMainFrame {
  Q_OBJECT
  // What the probe reads: the subject line, the record time shown.
  Q_CLASSINFO("ProbeProperties", "SubjectText,RecordTime")
  Q_PROPERTY(QString SubjectText READ SubjectText)
  Q_PROPERTY(QString RecordTime READ RecordTime)

 public:
  static constexpr int kButtonSize = 35;
  static constexpr int kDropDownWidth = 11;
  static constexpr int kLeftWidth = 44;
  static constexpr int kRightWidth = 220;
  static constexpr int kLogoWidth = 43;
  static constexpr int kLogoHeight = 34;
  static constexpr int kSubjectLeft = 56;
  static constexpr int kRecordPanelWidth = 113;
  // The room between two placed controls, and right of the last one.
  static constexpr int kGap = 16;
  // The quick-invite link sits this far right of the number.
  static constexpr int kQuickInviteGap = 16;
  static constexpr int kCheckMs = 200;
  // The link's blue, RGB(1, 146, 215).
  static constexpr unsigned kQuickInviteColor = 0xFF0192D7u;
  // The speak and control permission types of the conference module.
  static constexpr int kControlPermission = 1;
  static constexpr int kSpeakPermission = 3;
  // Recording kinds.
  static constexpr int kLocalRecord = 0;
  static constexpr int kServerRecord = 1;
  static constexpr int kLiveBroadcast = 2;

  explicit TConfTitleBarFrame(QWidget* owner = nullptr);
  ~TConfTitleBarFrame() override;

  void Translate() override;
  // The subject as the window knows it, and the disconnected mark shown
  // exactly when not logged in.
  void SetSubject(const QString& subject, bool loggedIn);
  void RefreshState();
  // Stops the running recording: always with force, else only once it may
  // be stopped (after kMinRecordingMs).
  void StopRecording(bool force);
  // Chat views with unread lines that the user has not seen.
  bool HasUnreadInfo() const;
  // The text quick invite puts on the clipboard.
  QString QuickInviteText() const;
  void UpdateChairActions();
  // The mixer selection dialog; on OK the mixer is created under a new id.
  void CreateMixerVideo();
  // Asks the server to switch the sync mode. Switching on sends my layout
  // and my videos with their places; switching off also ends voice
  // activation and polling and clears every cell's synchronisation marks.
  void ToggleSyncMode();
  // The synchronised-video list to the members: every cell, marked as
  // synchronised, or only the cells marked already.
  void SendSyncVideoList(bool onlySynced);
  // The conference's polling: the settings dialog, then the first turn and
  // automatic turns on tmPollingVideos; stopping closes the polled cells.
  void StartVideoPolling();
  void StopVideoPolling();
  // One turn: the next PollingCount cameras of the entered members (the
  // reverse order backwards), shown in the polled cells and synchronised.
  void PollVideos(bool forward);
  const QStringList& PolledDeviceIDs() const { return FPolledDeviceIDs; }
  // Following the host: the host's whiteboard and document pages (not
  // announced to the others), then the host's layout.
  void FollowHost();
  // The current views of the document and whiteboard areas: an empty id,
  // page -1 and step 0, then what the event reports.
  TDataViewInfo GetDocShareViewInfo() const;
  TDataViewInfo GetWBoardViewInfo() const;
  // Set by the conference window.
  TDataViewInfoEvent OnGetDocShareViewInfo;
  TDataViewInfoEvent OnGetWBoardViewInfo;

  QString SubjectText() const;
  QString RecordTime() const;
  TVolumeBarPopupForm* SpkVolumePopup() const;
  TVolumeBarPopupForm* MicVolumePopup() const;

  // ---- controls ----
  TMvsPanel* pnlLeft = nullptr;
  TMvsPanel* pnlClient = nullptr;
  TMvsPanel* pnlRight = nullptr;
  QToolButton* btnMainMenu = nullptr;
  QWidget* pbLogo = nullptr;
  QLabel* lblConfSubject = nullptr;
  QLabel* lblConfID = nullptr;
  QToolButton* lblQuickInvite = nullptr;
  QLabel* lblDisconnected = nullptr;
  QToolButton* btnFollowHost = nullptr;
  QToolButton* btnSwitchController = nullptr;
  QToolButton* btnSyncMode = nullptr;
  QToolButton* btnChairMenu = nullptr;
  QToolButton* btnShowSysInfo = nullptr;
  QToolButton* btnLocalRecord = nullptr;
  TMvsPanel* pnlRecording = nullptr;
  QToolButton* btnStopRecord = nullptr;
  QLabel* lblRecordTime = nullptr;
  QToolButton* btnSpkVolumeOn = nullptr;
  QToolButton* btnSpkVolumeOff = nullptr;
  QToolButton* btnSpkMenu = nullptr;
  QToolButton* btnMicVolumeOn = nullptr;
  QToolButton* btnMicVolumeOff = nullptr;
  QToolButton* btnMicMenu = nullptr;
  QToolButton* btnSettings = nullptr;
  QToolButton* btnExit = nullptr;
  QWidget* pnlBtnSeparator = nullptr;

  QAction* acConfMute = nullptr;
  QAction* acConfOperate = nullptr;
  QAction* acConfInvite = nullptr;
  QAction* acConfVoiceActivation = nullptr;
  QAction* acConfSipCall = nullptr;
  QAction* acConfCreateMixerVideo = nullptr;
  QAction* acConfStartServerRecord = nullptr;
  QAction* acConfStartLiveBroadcast = nullptr;
  QAction* acStartPollingVideos = nullptr;
  QAction* acStopPollingVideos = nullptr;
  QAction* acMediaSettings = nullptr;
  QAction* acRecordSettings = nullptr;
  QAction* pmConfSeperate1 = nullptr;
  QAction* pmConfSeperate2 = nullptr;
  QMenu* ppChair = nullptr;
  QMenu* ppSettings = nullptr;
  TGuiTimer* tmCheck = nullptr;
  // The automatic polling's turns.
  TGuiTimer* tmPollingVideos = nullptr;

  QUARV_PUBLISHED_TEXT(ResConfSubjectFmt, QStringLiteral("会议主题：%s"));
  QUARV_PUBLISHED_TEXT(ResConfIDFmt, QStringLiteral("会议号：%s"));
  QUARV_PUBLISHED_TEXT(ResApplyControllerHint, QStringLiteral("申请主讲"));
  QUARV_PUBLISHED_TEXT(ResCancelApplyControllerHint, QStringLiteral("取消申请主讲"));
  QUARV_PUBLISHED_TEXT(ResReleaseControllerHint, QStringLiteral("释放主讲"));
  QUARV_PUBLISHED_TEXT(ResSyncContentHint, QStringLiteral("同步内容"));
  QUARV_PUBLISHED_TEXT(ResCancelSyncContentHint, QStringLiteral("取消同步"));
  QUARV_PUBLISHED_TEXT(ResVodAddedFmt, QStringLiteral("%s 录制了点播视频: %s, 点播地址: %s"));
  QUARV_PUBLISHED_TEXT(ResLiveBroadcastStartedFmt, QStringLiteral("%s 开始视频直播, 直播地址: %s"));
  QUARV_PUBLISHED_TEXT(ResLiveBroadcastStopedFmt, QStringLiteral("%s 停止视频直播"));
  QUARV_PUBLISHED_TEXT(ResLocalRecordSavedFmt, QStringLiteral("本地录制的内容已保存到文件夹: %s"));
  QUARV_PUBLISHED_TEXT(ResQuickInviteInfoFmt,
                       QStringLiteral("客户端下载地址: %s\r\n服务器地址: %s\r\n端口号: %d\r\n\r\n会议主题: "
                                      "%s\r\n会议号: %s"));
  QUARV_PUBLISHED_TEXT(ResCopyConfInfoOK, QStringLiteral("会议信息已复制到剪贴板"));
  QUARV_PUBLISHED_TEXT(ResSendConfInfoToInviteMsg,
                       QStringLiteral("请将会议信息发送给待邀请的参会人，邀请其快速入会。"));
  QUARV_PUBLISHED_TEXT(ResNeedStopVideoPollingToStartVA,
                       QStringLiteral("要启用语音激励，请先停止视频轮循。"));
  QUARV_PUBLISHED_TEXT(ResNeedCloseVAToStartVideoPolling,
                       QStringLiteral("要开始视频轮循，请先关闭语音激励。"));

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  QToolButton* NewButton(QWidget* parent, const char* name, const QString& icon);
  void SubscribeBusMsgs();
  bool IsCurrentConf(int64_t confId) const;
  void ApplyAudioPolicy();
  // As chair: the microphone on and the speak permission asked for.
  void SpeakAsChair();
  void OnVolumeMuteChange(TVolumeBarPopupForm* popup);
  void OpenVolumePopup(QToolButton* button, TVolumeBarPopupForm* popup, bool hasDevice);
  void OpenMenu(QToolButton* button, QMenu* menu);
  void PlaceClientControls();
  void LayoutClient();
  void UpdateRecordTime();
  void StartRecording(int kind);
  void QuickInvite();
  void ShowSysInfo();
  void ToggleVoiceActivation();
  bool FollowHostShown() const;
  // A system line built from chat XML (a text and the folder's link).
  void SendLocalRecordSavedLine(const QString& savePath);

  void btnMainMenuClick();
  void btnSwitchControllerClick();
  void btnMicVolumeOnClick();
  void btnMicVolumeOffClick();
  void btnSpkVolumeOnClick();
  void btnSpkVolumeOffClick();

  void OnPermissionGranted(TConfPermissionGrantedMsg& msg);
  void OnChairChanged(TConfChairChangedMsg& msg);
  void OnPropsChanged(TUIConfObjectPropsChangedMsg& msg);
  void OnRecvText(TChatRecvTextMessageMsg& msg);
  void OnApplyPermission(TConfApplyPermissionMsg& msg);
  void OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg);
  void OnSysInfoLog(TUIConfSysInfoLogMsg& msg);
  void OnLeaveFullScreen(TUIConfLeaveFullScreenMsg& msg);
  void OnLayoutChanged(TUIConfLayoutChangedMsg& msg);
  void OnWBoardPageActived(TWBoardPageActivedMsg& msg);
  void OnLocalRecordStoped(TRecordLocalRecordStopedMsg& msg);
  void OnVodAdded(TRecordVodAddedMsg& msg);
  void OnLiveBroadcastStarted(TRecordLiveBroadcastStartedMsg& msg);
  void OnLiveBroadcastStoped(TRecordLiveBroadcastStopedMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnStopVideoPolling(TUIConfStopVideoPollingCmd& msg);

  // Top-level windows of their own: whoever closes every window may end them first.
  QPointer<TVolumeBarPopupForm> FSpkVolumePopup;
  QPointer<TVolumeBarPopupForm> FMicVolumePopup;
  QWidget* FLeftBorderLine = nullptr;
  bool FPopupShowing = false;
  // Switching sync on sends every cell; polling sends only its own.
  bool FSyncAllVideos = true;
  // The cameras shown in the current polling cycle.
  QStringList FPolledDeviceIDs;
  // What the follow-host rule decided last; kept while a page change is pending.
  mutable bool m_followHostShown = false;
  QString m_subject;
};

}  // namespace quarv

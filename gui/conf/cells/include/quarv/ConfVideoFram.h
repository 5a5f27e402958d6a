#pragma once

// TConfVideoFrame: one video cell of the conference window. A black frame
// around one video view (TVideoView) of one member's device, with a title
// bar shown while the pointer is over it, a popup menu of video actions, a
// camera-control strip at the bottom, full screen (the client area moved
// into a frameless window over the cell's monitor, Esc leaves it) with its
// draggable floating button, the drag of the video's picture into another
// place of the window, freezing, and closing. Every cell is entered in the
// registry TConfVideoFrameList (ConfVideoFrameList.h) while it lives.
// Enter on the focused picture does what its double click does.
//
// The cell keeps its own hover, pressed and drag state; nothing of it is
// written into the member or the device, which other views show too.
//
// The chair synchronises chosen cells to the members' PC clients and to
// mobile endpoints (at most kMaxSyncToMobile): each change sends the whole
// list of synchronised cells with their places, a withdrawal only its
// cancel; a synchronised cell reports its new place while the sync mode is
// manual.
//
// GUI thread only.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <memory>

#include "quarv/BaseFram.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PublishedText.h"
#include "quarv/QuarvVclfn.h"

namespace quarv {

class TCamCtrlFrame;
class TConfFloatVideoForm;
class TConfSyncVideoToPCCanceledMsg;
class TMixerVideoDeviceAddResultMsg;
class TMixerVideoDeviceRemoveResultMsg;
class TUIConfLayoutChangedMsg;
class TVideoMixerPanelList;
class TFadexVideoDevice;
class TFadexVideoPosition;
class TGuiTimer;
class TVideoView;

// Where a cell is, as the conference window's areas answer
// TUIConfQueryVideoPositionCmd.
enum TConfVideoPositionKind : int {
  cvpNone = 0,
  cvpHuge = 1,
  cvpHugeFullScreen = 2,
  cvpVideoList = 3,
  cvpVideoListFullScreen = 4,
  cvpFloating = 5,
  cvpFloatingFullScreen = 6,
};

class TConfVideoFrame : public TBaseFrame {
  Q_OBJECT
  // What the cell shows, for the GUI probe: "user <id>", "device <id>",
  // "video <w>x<h>", "picture <w>x<h>" (where it is drawn), "frames <n>".
  Q_PROPERTY(QStringList RowTexts READ ProbeRows)

 public:
  // The title bar's height and the floating button's size.
  static constexpr int kTitleHeight = 22;
  static constexpr int kFloatButtonSize = 36;
  // The floating button's place when none is remembered: this far left of
  // the monitor's right edge.
  static constexpr int kFloatButtonRightGap = 8;
  // The title bar shows and hides on this timer's ticks.
  static constexpr int kTitleTimerMs = 400;
  // A frozen cell opens its video again this long after it was thawed.
  static constexpr int kResumeVideoMs = 500;
  // The docked border.
  static constexpr int kDockedBorder = 2;
  // Mobile endpoints show at most this many synchronised videos.
  static constexpr int kMaxSyncToMobile = 4;

  TConfVideoFrame(QWidget* owner, int videoType);
  ~TConfVideoFrame() override;

  void Translate() override;

  // Binds a member's device and starts its video.
  void AssignDevice(const TFadexVideoDevice& device, int64_t userId);

  void EnterFullScreen();
  void LeaveFullScreen();
  // Takes the cell out of the video list into a floating window at the
  // screen rectangle; nothing when it floats already or is elsewhere.
  void MakeFloating(const QRect& rect);
  // The same at percentages of the window's monitor (a synchronised place).
  void FloatAtRates(double xRate, double yRate, double widthRate, double heightRate);
  // Back from the floating window into parent; nothing when not floating.
  void Dock(QWidget* parent);
  // Asks the video list to take the cell back.
  void DockToVideoList();
  // A member video (the drag object's user and device) dropped on this
  // mixed video goes into the mixer's panel under the cursor (swapping with
  // the panel that showed it); a cell without the mixer's panels takes
  // nothing.
  void DropUserVideo();
  // The floating window that holds the cell; null while docked.
  TConfFloatVideoForm* FloatingWindow() const;
  // Hides and frees the cell (later, from the event loop: the close button
  // runs inside the cell).
  static void CloseFrame(TConfVideoFrame* frame);

  // Where the cell is: floating (5) by itself, else as the areas answer.
  int QueryPositionKind() const;
  bool IsInVideoList() const { return QueryPositionKind() == cvpVideoList; }

  QString DeviceID() const { return m_deviceId; }
  int64_t UserID() const { return m_userId; }
  int VideoType() const;
  int RenderType() const;
  void ToggleStableShow();
  bool FullScreen() const { return m_fullScreen; }
  bool Floating() const { return m_floating; }
  bool Polling() const { return m_polling; }
  void SetPolling(bool value);
  bool PollingMark = false;
  bool ReuseMark = false;
  bool VideoFrozen() const { return m_frozen; }
  void SetVideoFrozen(bool frozen);
  bool VideoSyncToPC() const { return m_syncToPC; }
  void SetVideoSyncToPC(bool value);
  bool VideoSyncToMobile() const { return m_syncToMobile; }
  void SetVideoSyncToMobile(bool value);
  // The bounds the video list computed for the cell.
  QRect TargetBounds;

  // The cell's place as the synchronised list carries it: its position kind
  // and, while floating, its window in percent of its monitor.
  const TFadexVideoPosition& GetSyncPosition();
  // Sends the place when the chair synchronised the cell to PCs in manual sync.
  void ReportSyncPosition();
  // Sends the synchronised lists the cell is in again (the chair, after full
  // screen changed its position kind).
  void ResendSyncs();
  // Withdraws the cell's synchronisations.
  void CancelSyncs();

  // ---- a mixed video's panels ----
  // One panel per cell of the layout's template over the picture; a layout
  // without a template (an announcement from another member) is logged and
  // shows no panels.
  void BuildMixerPanels(int layout);
  void ArrangeMixerPanels();
  // Names show in tile mode and outside the video list.
  void UpdateMixerLogo();
  // The panel under the point of pnlVideoClient becomes MixerPanelPos.
  void UpdateMixerPanelUnderCursor(const QPoint& clientPos);
  bool IsPanelOccupied(int position) const;
  // A polling of this mixed video runs (its manual operations are refused).
  bool IsMixerPolling() const;
  // The panel of the position shows the member video; a member video leaves
  // its panel (the polling's local changes).
  void ShowPanelVideo(int position, int64_t userId, const QString& deviceId);
  void ClearPanelVideo(int64_t userId, const QString& deviceId);
  // Moves the member video of MixerPanelPos to the position, swapping with
  // what shows there; the panels follow the mixer's results.
  void MovePanelDevice(int position);
  // Panels whose member is unknown or no longer has the device are emptied.
  void ClearGonePanelDevices();
  void ClearUserPanels(int64_t userId);
  TVideoMixerPanelList& MixerPanels() const { return *m_mixerPanels; }
  // The SIP and H.323 members this video is assigned to, in order.
  const QList<int64_t>& SipUsers() const { return m_sipUsers; }
  int MixerPanelPos() const { return m_mixerPanelPos; }

  // Refreshes every action's visibility and checks.
  void UpdateActions();
  void UpdateCaption();
  void UpdateLayout();

  TVideoView* VideoView() const { return m_view; }
  QStringList ProbeRows() const;
  TCamCtrlFrame* CamCtrlFrame() const { return m_camCtrl; }

  // The published texts.
  QUARV_PUBLISHED_TEXT(ResSwitchHugeVideoHint, QStringLiteral("切换主视频"));
  QUARV_PUBLISHED_TEXT(ResFullScreenVideoHint, QStringLiteral("全屏显示"));
  QUARV_PUBLISHED_TEXT(ResMixerVideoTitle, QStringLiteral("混合视频"));
  QUARV_PUBLISHED_TEXT(ResMixerVideoMoveToPosFmt, QStringLiteral("位置 %d"));
  QUARV_PUBLISHED_TEXT(ResSyncToMobileMaxCountFmt, QStringLiteral("最多能同步 %d 路视频到移动端。"));

  TMvsPanel* pnlVideoClient = nullptr;
  TMvsPanel* pnlVideoView = nullptr;
  TMvsPanel* pnlVideoSuspendPopu = nullptr;
  QToolButton* btnVideoSuspendPopu = nullptr;
  TMvsPanel* pnlTitle = nullptr;
  QLabel* lblVideoCaption = nullptr;
  QLabel* imgSyncVideo = nullptr;
  QToolButton* btnClose = nullptr;
  QToolButton* btnFullScreen = nullptr;
  QMenu* ppVideo = nullptr;
  QMenu* ppConfVideoSuspend = nullptr;
  QMenu* pmPreProcessor = nullptr;
  QMenu* pmVideoMixerMoveDevice = nullptr;
  QMenu* pmSetVideoToSipUser = nullptr;

  QAction* acEnterFullScreen = nullptr;
  QAction* acLeaveFullScreen = nullptr;
  QAction* acSwitchVideoOrEnterFullScreen = nullptr;
  QAction* acSyncVideoToPC = nullptr;
  QAction* acSyncVideoToMobile = nullptr;
  QAction* acShowSysInfo = nullptr;
  QAction* acSetCapParams = nullptr;
  QAction* acSetBannerParams = nullptr;
  QAction* acCamCtrlSettings = nullptr;
  QAction* acStableShow = nullptr;
  QAction* acEnableCamRemotePtz = nullptr;
  QAction* acVideoSuspendPopu = nullptr;
  QAction* acFilterDeInterlaceSmooth = nullptr;
  QAction* acFilterSharpness = nullptr;
  QAction* acFilterUpDown = nullptr;
  QAction* acFilterMirror = nullptr;
  QAction* acFilterColorInversion = nullptr;
  QAction* acFilterBlackAndWhite = nullptr;
  QAction* acVideoMixerAddDevice = nullptr;
  QAction* acVideoMixerRemoveDevice = nullptr;
  QAction* acVideoMixerStartPolling = nullptr;
  QAction* acVideoMixerStopPolling = nullptr;

  // The six filter actions by filter number.
  QList<QAction*> FilterActions() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void UpdateFullScreenButton();
  void ShowPopup(QMenu* menu, const QPoint& globalPos);
  void PlaceFloatButton();
  void TitleTimerTick();
  void ResumeVideo();
  bool IAmChair() const;
  bool IsOwn() const;
  bool ManualSync() const;
  bool SyncModeNone() const;
  bool VoiceActivation() const;

  void VideoDblClick();
  void VideoMouseDown(QMouseEvent* event);
  void VideoMouseMove(QMouseEvent* event);
  void VideoMouseUp(QMouseEvent* event);
  void FloatButtonMouse(QMouseEvent* event);

  void acSwitchVideoOrEnterFullScreenExecute();
  void acSetCapParamsExecute();
  void acSetBannerParamsExecute();
  void acCamCtrlSettingsExecute();
  void acEnableCamRemotePtzExecute();
  void acShowSysInfoExecute();
  void acVideoSuspendPopuExecute();
  void acSyncVideoToPCExecute();
  void acSyncVideoToMobileExecute();
  void OnSyncVideoToPCCanceled(TConfSyncVideoToPCCanceledMsg& msg);
  void OnMixerDeviceAdded(TMixerVideoDeviceAddResultMsg& msg);
  void OnMixerDeviceRemoved(TMixerVideoDeviceRemoveResultMsg& msg);
  bool IsMixedVideo() const;
  bool MayMix() const;
  void acVideoMixerAddDeviceExecute();
  void acVideoMixerRemoveDeviceExecute();
  void UpdateMoveMenu();
  void UpdateSipMenu();
  void ToggleSipUser(int64_t sipUserId);
  // Empties the panel at the position at once (a local remove).
  void ClearPanel(int position);
  // Starts the drag of the pressed panel's member video; true when one ran.
  bool StartPanelDrag(const QPoint& clientPos);

  TVideoView* m_view = nullptr;
  TCamCtrlFrame* m_camCtrl = nullptr;
  TGuiTimer* m_titleTimer = nullptr;
  TGuiTimer* m_resumeTimer = nullptr;
  QString m_deviceId;
  int64_t m_userId = 0;
  bool m_fullScreen = false;
  bool m_floating = false;
  bool m_polling = false;
  bool m_frozen = false;
  bool m_syncToPC = false;
  bool m_syncToMobile = false;
  bool m_dblClickBusy = false;
  bool m_hovered = false;
  // The floating window's move by the video.
  bool m_windowDragging = false;
  bool m_reanchorAfterFullScreen = false;
  QPoint m_windowOrigin;
  QPoint m_windowAnchor;
  // The floating button's drag.
  bool m_dragging = false;
  bool m_dragMoved = false;
  QPoint m_dragOrigin;
  QPoint m_dragPress;
  TFullScreenState m_fullScreenSave;
  std::unique_ptr<TFadexVideoPosition> m_syncPosition;
  std::unique_ptr<TVideoMixerPanelList> m_mixerPanels;
  int m_mixerPanelPos = -1;
  QList<int64_t> m_sipUsers;
};

}  // namespace quarv

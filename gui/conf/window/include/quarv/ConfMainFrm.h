#pragma once

// TConfMainForm: the window of the conference the user entered; at most one
// exists. The IM main window creates it on a successful enter result (the
// window openers' CreateConfMainForm). It holds the conference-window lock
// for its life, owns every frame of the conference screen, arranges them
// for the conference's layout (ApplyLayout, in ConfMainLayout.cpp: six main
// layouts, four data-area kinds, full screen, the second monitor), keeps
// the conference across a lost connection (the darkened overlay until the
// conference is back) and leaves the conference when it is destroyed,
// unless the user was removed from it.
//
// Closing asks for a confirmation unless the close came as kWmClose with
// 100, 100 (a deleted conference, a withdrawn right, a failed re-entry) or
// after a kick. A guest's program lives for one conference: after the
// window is gone the program stops.
//
// Keyboard: Tab moves along the panels' controls; Esc leaves full screen;
// Ctrl+Up and Ctrl+Down step manual video polling.
//
// GUI thread only.

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

#include "quarv/BaseNoBorderFrm.h"
#include "quarv/PublishedText.h"

class QAction;
class QBoxLayout;
class QMenu;
class QMimeData;
class QScreen;
class QToolButton;

namespace palvo::namedlock {
class NamedLock;
}

namespace quarv {

class TBaseConfMainFrame;
struct TDataViewInfo;
class TConfChairChangedMsg;
class TConfDisconnectAlphaFrame;
class TConfDoubleScreenForm;
class TConfChatFrame;
class TConfEnterConfEndMsg;
class TConfMeBeKickedMsg;
class TConfPermissionGrantedMsg;
class TConfServerConnectedMsg;
class TConfServerDisconnectedMsg;
class TConfTitleBarFrame;
class TConfToolBarFrame;
class TConfUserListFrame;
class TConfVideoFrame;
class TConfVideoHugeFrame;
class TConfSyncVideoPosToPCChangedMsg;
class TConfSyncVideoToPCOpenedMsg;
class TFadexVideoDevice;
class TFadexVideoPosition;
class TUIConfOpenUserVideoCmd;
class TUIConfVideoDblClickCmd;
class TConfVideoListFrame;
class TConfWelcomeControl;
class TGroupDestroyedMsg;
class TGuiTimer;
class TImMeLoginResultMsg;
class TImServerDisconnectedMsg;
class TMvsPanel;
class TQMsg;
class TRecordRecordErrorMsg;
class TUIConfAppShareCanceledMsg;
class TUIConfBaseInfoCanInviteReportMsg;
class TUIConfBaseInfoCanOperateReportMsg;
class TUIConfBaseInfoLayoutReportMsg;
class TUIConfBaseInfoSyncModeReportMsg;
class TUIConfBaseInfoVoiceActivationReportMsg;
class TUIConfLayoutChangedMsg;
class TUIConfMainFormFocusCmd;
class TUIConfObjectPropsChangedMsg;
class TUIConfQueryVideoListFrameByMousePosCmd;
class TUIConfShowSysInfoCmd;
class TUIIMUserBaseInfoChangedMsg;

// How the window ends a guest's program once it is gone: the program's
// orderly stop unless the services object holds another (tests record it).
class IConfProgramStop {
 public:
  virtual ~IConfProgramStop() = default;
  virtual void Stop() = 0;
};

// Where a control stood before it went full screen.
struct TFullScreenPlacement {
  QPointer<QWidget> Parent;
  QRect Bounds;
  int LayoutIndex = -1;
  int Stretch = 0;
};

class TConfMainForm : public TBaseNoBorderForm {
  Q_OBJECT
  Q_CLASSINFO("ProbeProperties",
              "ConfID,MainLayout,FullScreen,Disconnected,Disconnections,HugeVideo,HugeVideoFrames")
  Q_PROPERTY(qlonglong ConfID READ ConfID)
  // The device the huge area shows ("" for none) and how many frames its
  // view has painted.
  Q_PROPERTY(QString HugeVideo READ HugeVideoDevice)
  Q_PROPERTY(qulonglong HugeVideoFrames READ HugeVideoFrames)
  Q_PROPERTY(int MainLayout READ MainLayout)
  Q_PROPERTY(bool FullScreen READ FullScreen)
  Q_PROPERTY(bool Disconnected READ Disconnected)
  Q_PROPERTY(int Disconnections READ Disconnections)

 public:
  // Window messages of the conference window (the GUI's own block).
  static constexpr int kWmShowRecordError = 2036;
  // kWmDeferred kinds.
  static constexpr int kDeferredBusMsg = 3;
  // kWmClose with these parameters closes without the confirmation.
  static constexpr int kNoConfirmParam = 100;
  // The design sizes of the fixed panels.
  static constexpr int kTitleBarHeight = 44;
  static constexpr int kToolBarWidth = 44;
  static constexpr int kUserListWidth = 182;
  static constexpr int kChatWidth = 230;
  static constexpr int kChatMaxWidth = 500;
  static constexpr int kSplitterWidth = 2;
  static constexpr int kStripHeight = 150;
  static constexpr int kFloatButtonWidth = 40;
  static constexpr int kFloatButtonHeight = 44;
  // The exit-full-screen button sits this far from the right edge.
  static constexpr int kFloatButtonRight = 16;
  // A release within this many pixels of the press is a click.
  static constexpr int kClickSlop = 2;
  // The timers' periods.
  static constexpr int kUpdateMs = 200;
  static constexpr int kWBPlaceMs = 3000;
  static constexpr int kDelayRedrawMs = 500;
  // The splitter's fill, light grey.
  static constexpr unsigned kSplitterColor = 0xFFDBDBDBu;

  // The window for the conference, over the monitor's available area.
  TConfMainForm(QWidget* owner, int64_t enterTimeUtc, const QString& confXml, int64_t confId,
                QScreen* monitor);
  ~TConfMainForm() override;

  // The open conference window, or null.
  static TConfMainForm* GetConfMainForm();

  void Translate() override;
  // The subject, with the disconnected mark while not logged in.
  void UpdateCaption();
  void UpdateActionStates();
  // Arranges the window for the current layout (ConfMainLayout.cpp).
  void ApplyLayout();
  // The window's own hold of the conference-window lock.
  bool HoldsLock() const;
  // Opens a member's device by hand: in the huge area when it is empty (the
  // chair's video takes it from another member's), else in the video list;
  // always in the list outside the standard layouts. Nothing when a cell
  // shows the device already. Returns the device's cell.
  TConfVideoFrame* OpenUserVideo(const TFadexVideoDevice& device, int64_t userId);
  // The cell in the huge area, else null.
  QWidget* HugeVideoFrame() const { return FHugeVideoFrame; }

  // Part of the full-screen switch: the control over the whole window,
  // the window over its whole monitor; and back.
  void DoEnterFullScreen(QWidget* control, TFullScreenPlacement& placement);
  void DoLeaveFullScreen(QWidget* control, const TFullScreenPlacement& placement);

  // ---- probe properties ----
  qlonglong ConfID() const { return m_confId; }
  int MainLayout() const;
  bool FullScreen() const { return FFullScreen; }
  bool Disconnected() const { return FDisconnected; }
  // How often the connection was lost while the window was open (a loss
  // and its return may come between two looks of a watcher).
  int Disconnections() const { return m_disconnections; }
  QString HugeVideoDevice() const;
  qulonglong HugeVideoFrames() const;

  // ---- state tests read ----
  TConfDisconnectAlphaFrame* DisconnectFrame() const;
  TConfDoubleScreenForm* DoubleScreenForm() const;
  TConfTitleBarFrame* TitleBarFrame() const { return FTitleBarFrame; }
  TConfVideoListFrame* VideoListFrame() const { return FVideoListFrame; }
  TConfVideoHugeFrame* VideoHugeFrame() const { return FVideoHugeFrame; }
  TBaseConfMainFrame* DataFrame(int kind) const;
  QString RecordErrorText() const { return FRecordErrorText; }
  QWidget* DropTarget() const { return m_dropTarget; }

  // A video dropped at the screen point (the drop target's drops and the
  // second-screen form's): a dragged cell floats or its floating window
  // moves, its corner kDropCursorOffset up and left of the cursor; a
  // dragged member video goes to the mixed-video cell under the cursor.
  // That cell, else null.
  TConfVideoFrame* DropVideo(const QPoint& globalPos);
  // The drags DropVideo takes: a cell's picture or a member's video.
  static bool IsVideoDrag(const QMimeData* data);
  static constexpr int kDropCursorOffset = 17;

  // ---- controls ----
  TMvsPanel* pnlConfMainBg = nullptr;
  TMvsPanel* pnlTitleBar = nullptr;
  TMvsPanel* pnlToolBar = nullptr;
  TMvsPanel* pnlClient = nullptr;
  TMvsPanel* pnlUserList = nullptr;
  TMvsPanel* pnlChat = nullptr;
  QWidget* splittChat = nullptr;
  TMvsPanel* pnlMid = nullptr;
  TMvsPanel* pnlDataOp = nullptr;
  TMvsPanel* pnlVideoHuge = nullptr;
  TMvsPanel* pnlVideoList = nullptr;
  TMvsPanel* pnlShowVideoList = nullptr;
  QToolButton* btnShowVideoList = nullptr;
  TMvsPanel* pnlExitFullScreen = nullptr;
  QToolButton* btnExitFullScreen = nullptr;
  QAction* acExitFullScreen = nullptr;
  QAction* acOpenNewVideo = nullptr;
  QAction* acShowSysInfo = nullptr;
  QAction* acPollingPrevVideos = nullptr;
  QAction* acPollingNextVideos = nullptr;
  QMenu* ppExitFullScreen = nullptr;
  TGuiTimer* tmWBPlace = nullptr;
  TGuiTimer* tmUpdate = nullptr;
  TGuiTimer* tmDelayRedraw = nullptr;

  QUARV_PUBLISHED_TEXT(ResDisconnected, QStringLiteral("连接已断开"));
  QUARV_PUBLISHED_TEXT(ResDiskFullRecordFailure, QStringLiteral("磁盘可能已经满了，录制失败"));
  QUARV_PUBLISHED_TEXT(ResUnknownErrorRecordFailure, QStringLiteral("未知错误，录制失败。"));
  QUARV_PUBLISHED_TEXT(ResDirNoExistRecordFailure, QStringLiteral("录制保存文件夹不存在，录制失败。"));

  // The steps of manual video polling; the polling issue fills them.
  void acPollingPrevVideosExecute();
  void acPollingNextVideosExecute();
  // Counted steps of manual polling (the polling work comes later).
  int PollingSteps() const { return m_pollingSteps; }

 protected:
  bool CloseQuery() override;
  void DoClose(TCloseAction& action) override;
  void DoShow() override;
  void WMAfterShow() override;
  void WndMessage(TWindowMessageEvent& message) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  friend class TConfMainFormTestAccess;

  void BuildPanels();
  void CreateFrames();
  void FreeFrames();
  // The title bar's view info: the current view of a data area (the
  // pending page change only for the document area).
  static void DataViewInfo(TBaseConfMainFrame* area, bool document, TDataViewInfo& info);
  void SubscribeBusMsgs();
  void SendDestroyedMsg();
  void UpdateToolBarPanel();
  // The bounds the window keeps: its monitor's whole area in the
  // full-screen layouts, else the available area.
  QRect WindowBoundsFor(QScreen* monitor) const;
  QScreen* Monitor() const;
  void FollowScreen(QScreen* monitor);

  // Connection loss and re-entry.
  // Only me in the conference's member lists, my permissions back to none.
  void ResetMembers();
  void EnterDisconnectedState();
  void Reconnect();
  void CloseAllVideoFrames();
  // The own video at the end of entering: my default camera, opened as by
  // hand, when the conference is not synchronised.
  void OpenMyVideo();

  // Video placement (ConfMainPlacement.cpp).
  void SubscribePlacementMsgs();
  void OnOpenUserVideo(TUIConfOpenUserVideoCmd& command);
  void OnVideoDblClick(TUIConfVideoDblClickCmd& command);
  // The drop target's drag events; true when taken.
  bool DropTargetEvent(QEvent* event);
  void OnSyncVideosOpened(TConfSyncVideoToPCOpenedMsg& msg);
  void OnSyncVideoPosChanged(TConfSyncVideoPosToPCChangedMsg& msg);
  // The chair's placement of a member's device (a synchronised list or position).
  TConfVideoFrame* OpenSyncVideo(const TFadexVideoDevice& device, const TFadexVideoPosition& position,
                                 int64_t userId);
  // A floating window's place at the position's rates on the monitor it names.
  QRect SyncFloatRect(const TFadexVideoPosition& position) const;
  // Moves a cell out of the huge area into the video list, hidden.
  void MoveHugeToList(TConfVideoFrame* cell);
  // The chair in manual sync sends the lists of a moved synchronised cell
  // again, so that the members learn its new place.
  void ResendChairSyncs(TConfVideoFrame* cell);
  // Shows the huge area with its cell over the window's background.
  void ShowHugeArea();

  // Layout (ConfMainLayout.cpp).
  void EnterFullScreen();
  void LeaveFullScreen();
  // The group's first steps: the drop target, full screen or not, the side panels.
  void ApplyScreenMode(bool full);
  void ApplyPanels();
  void VideoListAsStrip();
  void ShowDataFrames();
  void PlaceFloatButtons();
  void ApplyDoubleScreen();
  void SetDropTarget(QWidget* target);
  // Puts the panel back into the middle area's column at its place.
  void PutInMid(QWidget* panel, bool client);
  void acExitFullScreenExecute();
  void acShowSysInfoExecute();
  void acOpenNewVideoExecute();
  void btnShowVideoListClick();

  // Bus listeners.
  void OnImServerDisconnected(TImServerDisconnectedMsg& msg);
  void OnConfServerDisconnected(TConfServerDisconnectedMsg& msg);
  void OnCanOperateReport(TUIConfBaseInfoCanOperateReportMsg& msg);
  void OnCanInviteReport(TUIConfBaseInfoCanInviteReportMsg& msg);
  void OnVoiceActivationReport(TUIConfBaseInfoVoiceActivationReportMsg& msg);
  void OnLayoutReport(TUIConfBaseInfoLayoutReportMsg& msg);
  void OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg);
  void OnAppShareCanceled(TUIConfAppShareCanceledMsg& msg);
  void OnLayoutChanged(TUIConfLayoutChangedMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnPermissionGranted(TConfPermissionGrantedMsg& msg);
  void OnChairChanged(TConfChairChangedMsg& msg);
  void OnMeBeKicked(TConfMeBeKickedMsg& msg);
  void OnRecordError(TRecordRecordErrorMsg& msg);
  void OnMeLoginResult(TImMeLoginResultMsg& msg);
  void OnPropsChanged(TUIConfObjectPropsChangedMsg& msg);
  void OnConfServerConnected(TConfServerConnectedMsg& msg);
  void OnEnterConfEnd(TConfEnterConfEndMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnFocusCmd(TUIConfMainFormFocusCmd& msg);
  void OnQueryVideoListFrame(TUIConfQueryVideoListFrameByMousePosCmd& msg);
  void OnShowSysInfoCmd(TUIConfShowSysInfoCmd& msg);
  bool IsCurrentConf(int64_t confId) const;

  int64_t m_confId = 0;
  std::unique_ptr<palvo::namedlock::NamedLock> FMutex;
  TConfTitleBarFrame* FTitleBarFrame = nullptr;
  TConfToolBarFrame* FToolBarFrame = nullptr;
  TConfChatFrame* FChatFrame = nullptr;
  TConfUserListFrame* FUserListFrame = nullptr;
  TConfVideoListFrame* FVideoListFrame = nullptr;
  TConfVideoHugeFrame* FVideoHugeFrame = nullptr;
  TBaseConfMainFrame* FWBoardFrame = nullptr;
  TBaseConfMainFrame* FDocShareFrame = nullptr;
  TBaseConfMainFrame* FVoteFrame = nullptr;
  TBaseConfMainFrame* FAppShareFrame = nullptr;
  TConfWelcomeControl* m_welcome = nullptr;
  QPointer<TConfDisconnectAlphaFrame> FDisconnectFrame;
  QPointer<TConfDoubleScreenForm> FDoubleScreenForm;
  bool FDestroyedMsgSent = false;
  bool FNoConfirmClose = false;
  bool FSkipExitCmd = false;
  bool FDisconnected = false;
  bool FShown = false;
  bool FFullScreen = false;
  TFullScreenPlacement m_fullScreenPlacement;
  // The controls laid over the whole window; while there is one, the
  // window's own panels under it are hidden, so that a repaint paints the
  // full-screen control alone.
  QList<QPointer<QWidget>> m_fullScreenControls;
  void HidePanelsUnderFullScreen();
  QPointer<QWidget> FHugeVideoFrame;
  QString FRecordErrorText;
  bool FExitBtnDragging = false;
  QPoint FExitBtnPressPoint;
  QPoint FExitBtnPressPos;
  QWidget* m_dropTarget = nullptr;
  QObject* m_dropFilter = nullptr;
  QBoxLayout* m_midColumn = nullptr;
  QBoxLayout* m_clientRow = nullptr;
  int m_pollingSteps = 0;
  int m_disconnections = 0;
  // Bus messages handed to later work (kWmDeferred kind 3), by key.
  std::map<intptr_t, std::unique_ptr<TQMsg>> m_deferred;
  intptr_t m_nextDeferredKey = 1;
  bool m_guestStopPending = false;
};

}  // namespace quarv

#pragma once

// TConfAppShareFrame: the screen-share area of the conference window. With
// no share it shows the welcome picture. When a share of the current
// conference starts (TAppShareGroupCreatedMsg of group type 4), the
// presenter hosts: the logo on a blue panel, the sharing tool bar on top of
// the screen and the conference window minimised; every other member views:
// the shared picture in a scroll box at its own size, with a small tool bar
// to apply for, cancel or release remote control and to go full screen.
// The share's end (TAppShareGroupDestroyedMsg of its device) brings the
// welcome picture back.
//
// My remote-control state lives on my own user: 1 none, 2 applied, 3
// granted; the frame writes it from my requests and the permission reports
// of type 4, and the view forwards my input only in state 3.
//
// Keyboard: the view tool bar's buttons are in the Tab order; the view
// takes the focus when it is clicked.
//
// GUI thread only.

#include <QPointer>
#include <cstdint>

#include "quarv/AppShareView.h"
#include "quarv/BaseConfMainFram.h"
#include "quarv/PublishedText.h"
#include "quarv/QuarvVclfn.h"

class QAction;
class QLabel;
class QScrollArea;
class QToolButton;

namespace quarv {

class TAppShareGroupCreatedMsg;
class TAppShareGroupDestroyedMsg;
class TConfMemberExitMsg;
class TConfPermissionGrantedMsg;
class TConfWelcomeControl;
class TMvsPanel;
class TUIConfBaseInfoSyncModeReportMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUser;

class TConfAppShareFrame : public TBaseConfMainFrame {
  Q_OBJECT
  Q_PROPERTY(int ShareState READ ShareState)
  Q_PROPERTY(bool FullScreen READ FullScreen)
  Q_CLASSINFO("ProbeProperties", "ShareState,FullScreen")

 public:
  // The share as this member sees it.
  enum TShareState { ssNone = 1, ssHosting = 2, ssViewing = 3 };
  // The conference's remote-control permission and its states.
  static constexpr int kPermRemoteControl = 4;
  static constexpr int kRemoteNone = 1;
  static constexpr int kRemoteApplied = 2;
  static constexpr int kRemoteGranted = 3;
  // The hosting panel's colour (RGB 170, 213, 255).
  static constexpr unsigned kHostingColor = 0xFFAAD5FFu;
  // The hint keeps this far from the buttons.
  static constexpr int kHintGap = 8;
  // The view bar is this much wider than its buttons and hint on each side.
  static constexpr int kBarMargin = 40;

  explicit TConfAppShareFrame(QWidget* owner = nullptr);
  ~TConfAppShareFrame() override;

  void Translate() override;

  int ShareState() const { return m_state; }
  bool FullScreen() const { return m_fullScreen; }
  TAppShareView* View() const { return m_view.data(); }
  TConfWelcomeControl* Welcome() const { return m_welcome; }
  // The member who holds remote control now, 0 when none.
  int64_t ControllerID() const { return m_controllerId; }
  QString HintText() const;
  // Full screen is offered to a viewer of a running share while the
  // conference is not synchronised by hand.
  bool FullScreenAllowed() const;
  void UpdateActions();

  void EnterFullScreen();
  void LeaveFullScreen();

  TMvsPanel* pnlViewToolBar = nullptr;
  QLabel* imgAppShare = nullptr;
  QScrollArea* sbxAppShare = nullptr;
  QToolButton* btnApplyRemoteControl = nullptr;
  QToolButton* btnCancelApplyRemoteControl = nullptr;
  QToolButton* btnReleaseRemoteControl = nullptr;
  QLabel* lblHint = nullptr;
  QToolButton* btnEnterFullScreen = nullptr;
  QToolButton* btnExitFullScreen = nullptr;
  QAction* acApplyRemoteControl = nullptr;
  QAction* acCancelApplyRemoteControl = nullptr;
  QAction* acReleaseRemoteControl = nullptr;
  QAction* acEnterFullScreen = nullptr;
  QAction* acExitFullScreen = nullptr;

  QUARV_PUBLISHED_TEXT(ResApplyRemoteControlSent, QStringLiteral("控制权申请已发送"));
  QUARV_PUBLISHED_TEXT(ResApplyRemoteControlCanceled, QStringLiteral("您的控制权申请已取消"));

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnGroupCreated(TAppShareGroupCreatedMsg& msg);
  void OnGroupDestroyed(TAppShareGroupDestroyedMsg& msg);
  void OnPermissionGranted(TConfPermissionGrantedMsg& msg);
  void OnMemberExit(TConfMemberExitMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg);

  void StartHosting();
  void StopHosting();
  void StartViewing(int64_t hostUserId, const QString& deviceId);
  void StopViewing();
  void ControllerGone(TUser* user);
  void SetHint(const QString& text);
  void SetMyRemoteState(int state);
  void CentreViewToolBar();
  void PlaceControls();
  // Asks the video module to render every conference video again: the
  // share covers or uncovers them.
  static void RefreshVideoViews();

  void acApplyRemoteControlExecute();
  void acReleaseRemoteControlExecute();

  int m_state = ssNone;
  QPointer<TAppShareView> m_view;
  int64_t m_controllerId = 0;
  TConfWelcomeControl* m_welcome = nullptr;
  bool m_fullScreen = false;
  TFullScreenState m_fullScreenState;
};

}  // namespace quarv

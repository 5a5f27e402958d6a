#pragma once

// How the IM main window behaves as a window: its saved place, no taskbar
// button while a tray icon is shown, sliding away at the top edge of the
// screen and back, the global hot keys and what closing and minimising do.
// The main window owns one and calls it from its own events; the content
// of the window is not its business.
//
// Auto-hide: a window whose top is at most 10 pixels below its monitor's
// top is docked. A single-shot tick of 300 ms (armed by the pointer
// entering or leaving the window, by moves, by losing the activation, and
// again after each tick while the window is docked) decides with
// AutoHideDecision whether it slides up, leaving its lowest 10 pixels on
// screen, or back down. A slide moves 50 pixels every 20 ms. Both periods
// run on the services object's clock. Only where the program may place its
// own windows (X11); elsewhere the window never hides at the edge.
//
// Global hot keys exist where the desktop offers them (X11); elsewhere
// registration is skipped and logged once.
//
// GUI thread only.

#include <QObject>
#include <QPointer>
#include <memory>

#include "hotkeys/GlobalHotKeys.h"
#include "quarv/PublishedText.h"

class QWidget;

namespace quarv {

class TGuiTimer;
class TIMMainFormInfo;
class TSysHotkeyInfo;

// What one auto-hide tick sees.
struct TAutoHideState {
  bool autoHide = true;  // the AutoHide setting
  bool inPopup = false;  // a popup menu of the program is open
  bool maximised = false;
  bool active = false;        // the window is the active window
  bool cursorInside = false;  // inside the window raised by 8 (top) and 6 (bottom) pixels
  bool docked = false;
  bool hidden = false;  // hidden at the edge now
};

enum class TEdgeAction { None, HideToEdge, ShowFromEdge };

// The tick's decision: with AutoHide off a hidden window comes back; else
// nothing while a popup is open or the window is maximised; the pointer
// inside brings a hidden window back; outside, a docked window that is not
// active slides away.
TEdgeAction AutoHideDecision(const TAutoHideState& state);

class TIMMainPlacement : public QObject {
  Q_OBJECT

 public:
  // The window's minimum size.
  static constexpr int kMinWidth = 289;
  static constexpr int kMinHeight = 569;
  // A top at most this far below the monitor's top docks the window.
  static constexpr int kDockDistance = 10;
  // What stays on screen of a window hidden at the edge.
  static constexpr int kVisibleStrip = 10;
  // The auto-hide tick and the slide's step and pace.
  static constexpr int kAutoHideTickMs = 300;
  static constexpr int kSlideStepPx = 50;
  static constexpr int kSlideStepMs = 20;
  // The ids of the two global hot keys.
  static constexpr int kPickMsgHotKeyId = 1;
  static constexpr int kSnapshotHotKeyId = 2;

  // form: the main window (also the parent of this object).
  explicit TIMMainPlacement(QWidget* form);
  // With the hot keys of a test.
  TIMMainPlacement(QWidget* form, std::unique_ptr<palvo::hotkeys::GlobalHotKeys> hotKeys);
  ~TIMMainPlacement() override;

  // At creation: minimum size, the saved bounds, topmost, the taskbar
  // hint, dock state and the auto-hide tick.
  void ApplyAtCreation();
  // After every show: no taskbar button, the dock state again, and on the
  // first show the global hot keys.
  void AfterShow();
  // The tray's "open main panel": restore, activate, slide back from the
  // edge; the auto-hide tick waits until the window loses the activation.
  void ShowMainPanel();
  // Every activation change of the window.
  void ActivationChanged(bool active);
  // The taskbar entry: none while a tray icon can bring the window back.
  void UpdateTaskbarHint();
  // A close request: true when it becomes a hide (the window stays).
  // CloseAction caeExitApp stops the program instead (false).
  bool Close();
  // A minimise request: true when it was turned into a hide.
  bool Minimise();
  // On the first show and whenever the system options change.
  void RegisterHotKeys();

  bool HiddenAtEdge() const;
  bool Docked() const;
  bool Sliding() const { return m_sliding; }

  // Slides up (docked, not hidden yet) or back down (hidden).
  void HideToEdge();
  void ShowFromEdge();
  // One auto-hide tick.
  void AutoHideTick();
  // The pick-message and snapshot hot keys' actions.
  void HotKeyPressed(int id);

  palvo::hotkeys::GlobalHotKeys& HotKeys() { return *m_hotKeys; }

  // The parts of the hot-key conflict text.
  QUARV_PUBLISHED_TEXT(ResGetMessageHotKey, QStringLiteral("【提取消息热键】"));
  QUARV_PUBLISHED_TEXT(ResDot, QStringLiteral("、"));
  QUARV_PUBLISHED_TEXT(ResCaptureScreenHotKey, QStringLiteral("【捕捉屏幕热键】"));

 protected:
  // What the window system and the session offer; tests replace them.
  // The pointer's position on the screen.
  virtual QPoint CursorPos() const;
  // Whether a tray icon is shown (the hidden main form's, on a desktop
  // with a tray).
  virtual bool TrayIconShown() const;
  // Whether the program may place its own windows (X11).
  virtual bool PlacesOwnWindows() const;
  // The hidden main form, which takes the tray-click message.
  virtual QObject* TrayTarget() const;
  // The settings of the logged-in user; built-in defaults before a login.
  virtual TIMMainFormInfo& FormInfo();
  virtual TSysHotkeyInfo& HotkeyInfo();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ArmAutoHide();
  void UpdateDockState();
  void SetTopMostInPlace(bool topMost);
  void SlideStep();
  void FinishSlide();
  int MonitorTop() const;

  QWidget* m_form;
  std::unique_ptr<palvo::hotkeys::GlobalHotKeys> m_hotKeys;
  TGuiTimer* m_autoHideTimer;
  TGuiTimer* m_slideTimer;
  // Defaults while no user is logged in.
  std::unique_ptr<TIMMainFormInfo> m_defaultFormInfo;
  std::unique_ptr<TSysHotkeyInfo> m_defaultHotkeyInfo;
  // The skip-taskbar state last given to the shown window.
  bool m_skipTaskbar = false;
  bool m_docked = false;
  bool m_hiddenAtEdge = false;
  bool m_sliding = false;
  bool m_slidingUp = false;
  int m_slideMonitorTop = 0;
  // The tick is off from ShowMainPanel until the window loses the activation.
  bool m_autoHideEnabled = true;
  bool m_firstShowDone = false;
  // The keys of the last registration.
  int m_lastPickMsgHotkey = 0;
  int m_lastSnapshotHotkey = 0;
};

}  // namespace quarv

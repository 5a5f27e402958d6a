/*
 * Keeps the main window's place, its taskbar entry, the sliding at the screen's top edge and the
 * global hot keys. ApplyAtCreation comes first, as it installs the event filter; AfterShow
 * registers the hot keys on the first show. Window events arm a single-shot tick, the tick asks
 * AutoHideDecision, and HideToEdge or ShowFromEdge starts a slide that SlideStep carries on until
 * FinishSlide. m_docked, m_hiddenAtEdge and m_sliding hold the state between these calls, and
 * m_sliding keeps the slide's own moves from changing the dock state.
 */
#include "quarv/IMMainPlacement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "hotkeys/TaskbarHint.h"
#include "quarv/AppInfo.h"
#include "quarv/ConfigClasses.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/HotKeyMap.h"
#include "quarv/IReminderManager.h"
#include "quarv/MainForm.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/TrayModel.h"
#include "quarv/UILogObject.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// The pointer counts as over the window in its rectangle raised by these.
constexpr int kPointerTopMargin = 8;
constexpr int kPointerBottomMargin = 6;

}  // namespace

// The order of the tests matters: with AutoHide off a hidden window returns even while a popup is
// open. A docked, inactive window with the pointer outside gives HideToEdge; the same window while
// active, or already hidden, gives None.
TEdgeAction AutoHideDecision(const TAutoHideState& state) {
  const auto show = [&] { return state.hidden ? TEdgeAction::ShowFromEdge : TEdgeAction::None; };
  if (!state.autoHide) return show();
  if (state.inPopup || state.maximised) return TEdgeAction::None;
  if (state.cursorInside) return show();
  if (state.active || state.hidden || !state.docked) return TEdgeAction::None;
  return TEdgeAction::HideToEdge;
}

TIMMainPlacement::TIMMainPlacement(QWidget* form)
    : TIMMainPlacement(form, palvo::hotkeys::CreateGlobalHotKeys()) {}

TIMMainPlacement::TIMMainPlacement(QWidget* form, std::unique_ptr<palvo::hotkeys::GlobalHotKeys> hotKeys)
    : QObject(form),
      m_form(form),
      m_hotKeys(std::move(hotKeys)),
      m_autoHideTimer(new TGuiTimer(this)),
      m_slideTimer(new TGuiTimer(this)),
      m_defaultFormInfo(std::make_unique<TIMMainFormInfo>()),
      m_defaultHotkeyInfo(std::make_unique<TSysHotkeyInfo>()) {
  m_autoHideTimer->SetSingleShot(true);
  m_autoHideTimer->SetInterval(kAutoHideTickMs);
  connect(m_autoHideTimer, &TGuiTimer::Timeout, this, &TIMMainPlacement::AutoHideTick);
  m_slideTimer->SetInterval(kSlideStepMs);
  connect(m_slideTimer, &TGuiTimer::Timeout, this, &TIMMainPlacement::SlideStep);
  connect(m_hotKeys.get(), &palvo::hotkeys::GlobalHotKeys::Pressed, this, &TIMMainPlacement::HotKeyPressed);
  // The conflict texts have a section of their own.
  Translator().TranslateForm(this);
}

TIMMainPlacement::~TIMMainPlacement() {
  if (m_form != nullptr) m_form->removeEventFilter(this);
}

// ---- what the desktop offers ----

QPoint TIMMainPlacement::CursorPos() const { return QCursor::pos(m_form->screen()); }

// Before the hidden main form exists, a desktop with a tray counts as showing the icon.
bool TIMMainPlacement::TrayIconShown() const {
  if (!TTrayModel::HasSystemTray()) return false;
  const TMainForm* mainForm = TMainForm::Instance();
  return mainForm == nullptr || const_cast<TMainForm*>(mainForm)->Tray().Visible();
}

bool TIMMainPlacement::PlacesOwnWindows() const {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

QObject* TIMMainPlacement::TrayTarget() const { return TMainForm::Instance(); }

TIMMainFormInfo& TIMMainPlacement::FormInfo() {
  TMyConfig* config = CurrentMyConfig();
  return config != nullptr ? config->IMMainFormInfo() : *m_defaultFormInfo;
}

TSysHotkeyInfo& TIMMainPlacement::HotkeyInfo() {
  TMyConfig* config = CurrentMyConfig();
  return config != nullptr ? config->SysHotkeyInfo() : *m_defaultHotkeyInfo;
}

// ---- placement ----

void TIMMainPlacement::ApplyAtCreation() {
  m_form->setMinimumSize(kMinWidth, kMinHeight);
  AppInfo().RestoreFormBounds(m_form);
  if (!m_hiddenAtEdge) SetTopMostInPlace(FormInfo().StayOnTop());
  // Before the window maps: changing the hint later makes a new native window.
  UpdateTaskbarHint();
  m_docked = m_form->frameGeometry().top() == MonitorTop();
  m_form->installEventFilter(this);
  ArmAutoHide();
}

void TIMMainPlacement::AfterShow() {
  UpdateTaskbarHint();
  UpdateDockState();
  if (!m_firstShowDone) {
    // Set before the registration, so a show that happens during it doesn't register the keys a
    // second time.
    m_firstShowDone = true;
    RegisterHotKeys();
  }
  ArmAutoHide();
}

// The tick is switched off first, or a docked window could slide away again before it gets the
// activation; ActivationChanged(false) switches it back on. ShowFromEdge does nothing when the
// window isn't hidden at the edge.
void TIMMainPlacement::ShowMainPanel() {
  m_autoHideEnabled = false;
  m_autoHideTimer->Stop();
  TPalvoFormfn::ShowAndActivate(m_form);
  ShowFromEdge();
  PostWindowMessage(m_form, kWmAfterShow);
}

void TIMMainPlacement::ActivationChanged(bool active) {
  if (!active) {
    m_autoHideEnabled = true;
    ArmAutoHide();
  }
  UpdateTaskbarHint();
}

bool TIMMainPlacement::Close() {
  if (FormInfo().CloseAction == caeExitApp) {
    WindowCtx().Program().Stop();
    return false;
  }
  // Without a tray nothing would bring a hidden window back.
  if (TrayIconShown()) {
    m_form->hide();
  } else {
    m_form->showMinimized();
  }
  return true;
}

bool TIMMainPlacement::Minimise() {
  if (!TrayIconShown()) return false;
  m_form->hide();
  return true;
}

bool TIMMainPlacement::HiddenAtEdge() const { return m_hiddenAtEdge; }

bool TIMMainPlacement::Docked() const { return m_docked; }

int TIMMainPlacement::MonitorTop() const {
  const QScreen* screen = m_form->screen();
  return screen != nullptr ? screen->geometry().top() : 0;
}

// Measures from the window's own monitor: with the monitor's top at 1080, a window at 1088 is
// docked and one at 1091 isn't. Tops above the edge count as docked too, which keeps a hidden
// window docked. During a slide the state stays put, because the Move events of its steps lead
// here.
void TIMMainPlacement::UpdateDockState() {
  if (m_sliding) return;
  m_docked = m_form->frameGeometry().top() - MonitorTop() <= kDockDistance;
  if (!m_docked) m_hiddenAtEdge = false;
}

void TIMMainPlacement::UpdateTaskbarHint() {
  const bool skip = TrayIconShown();
  QWindow* window = m_form->windowHandle();
  if (!m_form->isVisible() || window == nullptr || !window->isVisible()) {
    // Before the window maps: the type and the state go with the map.
    if (m_form->windowFlags().testFlag(Qt::Tool) != skip) {
      if (skip) {
        TQuarvWinfn::HideTaskbarButton(m_form);
      } else {
        m_form->setWindowFlag(Qt::Tool, false);
      }
    }
    m_form->winId();
    palvo::hotkeys::SetSkipTaskbar(m_form->windowHandle(), skip);
  } else if (skip != m_skipTaskbar) {
    // A shown window keeps its native window: only the state changes.
    palvo::hotkeys::SetSkipTaskbar(window, skip);
  }
  m_skipTaskbar = skip;
}

void TIMMainPlacement::SetTopMostInPlace(bool topMost) {
  if (m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topMost) return;
  QWindow* window = m_form->windowHandle();
  if (!m_form->isVisible() || window == nullptr) {
    TQuarvWinfn::SetTopMost(m_form, topMost);
    return;
  }
  // A shown window keeps its native window (and its place): only the hint changes.
  Qt::WindowFlags flags = m_form->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, topMost);
  // setWindowFlags would hide a shown widget, so the flags are recorded in the widget alone and
  // then given to the native window. Both are needed: the test at the top of this method reads the
  // widget's copy.
  m_form->overrideWindowFlags(flags);
  window->setFlags(flags);
}

// ---- auto-hide ----

void TIMMainPlacement::ArmAutoHide() {
  // A running tick isn't restarted, so a stream of moves can't put it off: it falls 300 ms after
  // the first of them.
  if (m_autoHideEnabled && PlacesOwnWindows() && !m_autoHideTimer->IsActive()) m_autoHideTimer->Start();
}

void TIMMainPlacement::AutoHideTick() {
  if (m_sliding || !m_form->isVisible() || !PlacesOwnWindows()) return;
  UpdateDockState();
  TAutoHideState state;
  state.autoHide = FormInfo().AutoHide;
  state.inPopup = AppInfo().InPopup();
  state.maximised = m_form->isMaximized();
  state.active = m_form->isActiveWindow();
  // With a height of 600, a hidden window covers rows -590 to 9 counted from the monitor's top.
  // The tested area is then -598 to 3, so the pointer brings the window back from rows 0 to 3 of
  // the visible strip.
  state.cursorInside =
      m_form->frameGeometry().adjusted(0, -kPointerTopMargin, 0, -kPointerBottomMargin).contains(CursorPos());
  state.docked = m_docked;
  state.hidden = m_hiddenAtEdge;
  switch (AutoHideDecision(state)) {
    case TEdgeAction::HideToEdge:
      HideToEdge();
      break;
    case TEdgeAction::ShowFromEdge:
      ShowFromEdge();
      break;
    case TEdgeAction::None:
      break;
  }
  // A docked window is watched on: the pointer and the popups change without
  // an event of the window.
  if (m_docked) ArmAutoHide();
}

void TIMMainPlacement::HideToEdge() {
  if (m_hiddenAtEdge || !m_docked || m_sliding || !PlacesOwnWindows()) return;
  // Set before the first step, whose move would otherwise let UpdateDockState change the state.
  // The monitor's top is kept for the whole slide, as the window's screen may change while it
  // moves beyond the edge.
  m_sliding = true;
  m_slidingUp = true;
  m_slideMonitorTop = MonitorTop();
  SlideStep();
}

void TIMMainPlacement::ShowFromEdge() {
  if (!m_hiddenAtEdge || m_sliding) return;
  m_sliding = true;
  m_slidingUp = false;
  m_slideMonitorTop = MonitorTop();
  SlideStep();
}

// Moves one step, then waits for the slide timer or finishes. Going up from 0 with a height of
// 600, the eleventh step gives -550 and goes on; the twelfth gives -600, which is set to -590 and
// leaves rows 0 to 9 showing. Coming down from -590, the eleventh step gives -40 and the twelfth
// 10, which is set to 0.
void TIMMainPlacement::SlideStep() {
  const QRect frame = m_form->frameGeometry();
  const int height = frame.height();
  int top = frame.top() - m_slideMonitorTop;
  bool done = false;
  if (m_slidingUp) {
    top -= kSlideStepPx;
    if (top + height <= kVisibleStrip - 1) {
      top = kVisibleStrip - height;
      done = true;
    }
  } else if (!m_docked) {
    done = true;  // a window that was moved away stays where it is
  } else {
    top += kSlideStepPx;
    if (top >= -kVisibleStrip) {
      top = 0;
      done = true;
    }
  }
  m_form->move(frame.left(), m_slideMonitorTop + top);
  if (!done) {
    if (!m_slideTimer->IsActive()) m_slideTimer->Start();
    return;
  }
  FinishSlide();
}

void TIMMainPlacement::FinishSlide() {
  m_slideTimer->Stop();
  // A hidden window is kept on top whatever the setting, so that other windows don't cover its
  // strip. m_sliding must be cleared before UpdateDockState, which returns at once during a slide.
  m_hiddenAtEdge = m_slidingUp;
  SetTopMostInPlace(m_slidingUp ? true : FormInfo().StayOnTop());
  m_sliding = false;
  UpdateDockState();
}

bool TIMMainPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_form) {
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::Leave:
      case QEvent::WindowStateChange:
        ArmAutoHide();
        break;
      case QEvent::Show:
        // Sent before the window maps; hiding withdrew the old state.
        UpdateTaskbarHint();
        break;
      case QEvent::Move:
        UpdateDockState();
        ArmAutoHide();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- hot keys ----

void TIMMainPlacement::RegisterHotKeys() {
  if (!m_hotKeys->Available()) {
    static bool logged = false;
    if (!logged) {
      logged = true;
      GetUILogObject().WriteLog(
          nullptr, QStringLiteral("global hot keys: not offered by this desktop, none registered"), QString(),
          lmtWarning);
    }
    return;
  }
  // Gives up the program's own earlier keys first, or an unchanged key could collide with itself.
  m_hotKeys->UnregisterAll();
  TSysHotkeyInfo& info = HotkeyInfo();
  // True means nothing to report, so a key of 0, which registers nothing, passes. An empty
  // sequence fails before keys[0] is read; a longer one registers only its first combination.
  const auto registerKey = [&](int id, int hotKey) {
    if (hotKey == 0) return true;
    const QKeySequence keys = THotKeyMap::ToKeySequence(hotKey);
    return !keys.isEmpty() && m_hotKeys->Register(id, keys[0]);
  };
  const bool pickTaken = registerKey(kPickMsgHotKeyId, info.PickMsgHotkey);
  const bool snapshotTaken = registerKey(kSnapshotHotKeyId, info.SnapshotHotkey);
  QString failed;
  if (!pickTaken) failed = ResGetMessageHotKey.Text();
  if (!snapshotTaken) {
    if (!failed.isEmpty()) failed += ResDot.Text();
    failed += ResCaptureScreenHotKey.Text();
  }
  // Keeps a repeated conflict quiet: the last keys start at 0 and are stored below even after a
  // failure, so a second call with the same keys reports nothing.
  const bool changed =
      info.PickMsgHotkey != m_lastPickMsgHotkey || info.SnapshotHotkey != m_lastSnapshotHotkey;
  if (!failed.isEmpty() && info.ReminderWhenHotkeyError && changed) {
    const TFormOpeners* openers = GuiServices().Get<TFormOpeners>();
    if (openers != nullptr && openers->ShowHotkeyConflict) {
      openers->ShowHotkeyConflict(failed);
    } else {
      GetUILogObject().WriteLog(nullptr,
                                QStringLiteral("global hot keys taken by another program: ") + failed,
                                QString(), lmtWarning);
    }
  }
  m_lastPickMsgHotkey = info.PickMsgHotkey;
  m_lastSnapshotHotkey = info.SnapshotHotkey;
}

void TIMMainPlacement::HotKeyPressed(int id) {
  if (id == kSnapshotHotKeyId) {
    TPalvoFormfn::TakeSnapshot(m_form);
    return;
  }
  if (id != kPickMsgHotKeyId) return;
  const IReminderManager* reminders = GuiServices().Get<IReminderManager>();
  const bool pending = reminders != nullptr && reminders->FirstReminder() != nullptr;
  if (pending || !m_form->isVisible() || m_hiddenAtEdge) {
    // The tray's click pops the oldest reminder or shows this window.
    if (QObject* target = TrayTarget()) PostWindowMessage(target, TMainForm::kWmTrayClick);
    return;
  }
  // Reached with the window in view and no reminder pending: the key then hides it, except for a
  // docked window under AutoHide, which is left to the tick.
  if (!(m_docked && FormInfo().AutoHide)) m_form->hide();
}

}  // namespace quarv

/*
 * Gives forms their window flags, fonts, placement, modal loop and closing rules. Texts are set by
 * AfterConstruction, once, at the first show or at the start of ShowModal. A modal form is not
 * closed directly: buttons, the close box and done() all store a modal result, which wakes the
 * loop in ShowModal, and that loop asks CloseQuery and DoClose. A form that is not modal goes
 * through closeEvent and FinishClose with the same two methods. Work to be done after showing is
 * posted and returns through event() and WndMessage.
 */
#include "quarv/BaseFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cmath>

#include "FormClose.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/ModalBracket.h"
#include "quarv/MovableCtrls.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SkinHooks.h"

namespace quarv {

namespace {

// The dots per inch the designs were made at.
constexpr double kDesignDpi = 96.0;

}  // namespace

// ---- formfn ----

namespace formfn {

// Shrinks point sizes as the screen's dpi grows, so that text keeps the pixel size of the design:
// at 144 dpi the factor is 96 / 144 = 0.67. Without a screen, or with a dpi of zero, it is 1.
double GetDpiFactor() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : kDesignDpi;
  return dpi > 0 ? kDesignDpi / dpi : 1.0;
}

// For 9 points a factor of 0.67 gives 6; a factor of 0.5 gives 4.5, which becomes 4, while 11
// points give 5.5 and become 6. The result is at least 1, as Qt rejects a point size of zero.
int ScaledPointSize(double pointSize, double factor) {
  // nearbyint rounds halves to even in the default rounding mode.
  return std::max(1, static_cast<int>(std::nearbyint(pointSize * factor)));
}

QFont DefaultFont() {
  QFont font = QApplication::font("QMenu");
  // pointSizeF is -1 for a font sized in pixels; such a font is left alone.
  if (font.pointSizeF() > 0) font.setPointSize(ScaledPointSize(font.pointSizeF(), GetDpiFactor()));
  return font;
}

void SetBold(QWidget* widget, bool bold) {
  if (!widget) return;
  // A font that resolves the weight alone: the rest comes from the parent.
  QFont font;
  font.setBold(bold);
  widget->setFont(font);
}

void CenterForm(QWidget* form, QScreen* monitor) {
  if (!form) return;
  // Takes the form out of poScreenCenter, or its first show would centre it again on the primary
  // screen and undo the move made here.
  if (auto* base = qobject_cast<TBaseForm*>(form)) base->SetPosition(poDesigned);
  if (!monitor) monitor = QGuiApplication::primaryScreen();
  if (!monitor) return;
  // Only a form that was never given a size takes the one its content asks for.
  if (!form->testAttribute(Qt::WA_Resized)) form->adjustSize();
  const QRect area = monitor->geometry();
  const QSize size = form->frameGeometry().size();
  // On a monitor that starts at 1920 and is 1920 wide, a frame 455 wide goes to 1920 + (1920 -
  // 455) / 2 = 2652.
  form->move(area.left() + (area.width() - size.width()) / 2,
             area.top() + (area.height() - size.height()) / 2);
}

}  // namespace formfn

// ---- TBaseForm ----

TBaseForm::TBaseForm(QWidget* owner) : QDialog(owner, Qt::Window) {
  setObjectName(QStringLiteral("BaseForm"));
  setWindowTitle(QStringLiteral("BaseForm"));
  setFont(formfn::DefaultFont());
  UpdateWindowFlags();
  skinseam::Attach(this, QStringLiteral("FORM"));
  TQuarvVclfn::RegisterForm(this);
}

TBaseForm::~TBaseForm() {
  // Emitted while the base part still exists; the derived parts are already destroyed.
  Q_EMIT BeforeDestroy();
  TQuarvVclfn::UnregisterForm(this);
  // A modal loop still running returns without touching the form.
  if (m_loop) m_loop->exit();
}

void TBaseForm::AfterConstruction() {
  if (m_constructed) return;
  m_constructed = true;
  Translate();
}

void TBaseForm::Translate() { Translator().TranslateForm(this); }

bool TBaseForm::SkinBusy() const { return skinseam::IsBusy(this); }

void TBaseForm::SetBorderStyle(TFormBorderStyle style) {
  m_borderStyle = style;
  UpdateWindowFlags();
}

void TBaseForm::SetBorderIcons(bool systemMenu, bool minimize, bool maximize) {
  m_biSystemMenu = systemMenu;
  m_biMinimize = minimize;
  m_biMaximize = maximize;
  UpdateWindowFlags();
}

bool TBaseForm::IsSizeable() const { return m_borderStyle == bsSizeable || m_borderStyle == bsSizeToolWin; }

void TBaseForm::SetExtraWindowFlags(Qt::WindowFlags flags) {
  m_extraFlags = flags;
  UpdateWindowFlags();
}

void TBaseForm::UpdateWindowFlags() {
  Qt::WindowFlags flags;
  switch (m_borderStyle) {
    case bsNone:
      flags = Qt::Window | Qt::FramelessWindowHint;
      break;
    case bsToolWindow:
    case bsSizeToolWin:
      flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
      break;
    case bsDialog:
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      if (m_biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      break;
    case bsSingle:
    case bsSizeable:
      flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      if (m_biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (m_biMinimize) flags |= Qt::WindowMinimizeButtonHint;
      if (m_biMaximize) flags |= Qt::WindowMaximizeButtonHint;
      break;
  }
  const Qt::WindowFlags type = m_extraFlags & Qt::WindowType_Mask;
  // The type in the extra flags replaces that of the border style; or-ing the two could give a
  // third type. Extra flags without a type, such as a minimise hint, leave it as it is.
  if (type) flags &= ~Qt::WindowFlags(Qt::WindowType_Mask);
  flags |= m_extraFlags;
  // Setting equal flags again would hide and reshow the window for nothing.
  if (flags == windowFlags()) return;
  // New flags hide a shown window.
  const bool visible = isVisible();
  setWindowFlags(flags);
  if (visible) show();
}

int TBaseForm::ShowModal() {
  Q_ASSERT_X(OnGuiThread(), "ShowModal", "forms run on the GUI thread");
  // A nested call on a form already in its loop returns 0 and leaves the running loop alone.
  if (m_inModalLoop) return 0;
  AfterConstruction();
  QWidget* owner = parentWidget();
  const QPointer<QWidget> blocked = owner ? owner->window() : nullptr;
  QScreen* monitor = blocked ? TQuarvVclfn::MonitorOf(blocked) : nullptr;
  if (CenterOnOwnerMonitor) formfn::CenterForm(this, monitor);
  if (isVisible() || !isEnabled() || m_modal) {
    throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
  }
  CancelFormDrag();
  // A widget that kept the mouse grabbed would take the clicks meant for this form.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();

  TModalBracket bracket;
  const QPointer<TBaseForm> self = this;
  // Both are noted before show() moves the activation, and guarded, since either widget may be
  // destroyed while the loop runs.
  const QPointer<QWidget> activeWindow = QApplication::activeWindow();
  const QPointer<QWidget> focused = QApplication::focusWidget();
  const Qt::WindowModality oldModality = windowModality();
  m_modal = true;
  m_inModalLoop = true;
  m_modalResult = mrNone;
  // Every step of the clean-up runs also when an exception leaves the loop.
  struct CleanUp {
    std::function<void()> run;
    ~CleanUp() { run(); }
  } cleanUp{[&] {
    if (!self) return;
    m_loop = nullptr;
    // Has to be read before hide(), which takes the activation away.
    const bool stillActive = QApplication::activeWindow() == this;
    hide();
    setWindowModality(oldModality);
    m_modal = false;
    m_inModalLoop = false;
    // The user may have gone to another window meanwhile: then it stays active.
    if (stillActive) {
      if (activeWindow) activeWindow->activateWindow();
      if (focused) focused->setFocus();
    }
  }};
  // Only the owner's window is blocked; without an owner, every window.
  setWindowModality(blocked ? Qt::WindowModal : Qt::ApplicationModal);
  show();
  activateWindow();

  QEventLoop loop;
  m_loop = &loop;
  bool freeAfterLoop = false;
  for (;;) {
    // A result may already be set while the form is being shown; the quit for it came before the
    // loop and would be lost, so the loop is not entered.
    if (m_modalResult == mrNone) loop.exec(QEventLoop::DialogExec);
    if (!self) return mrCancel;
    // The loop ends without a result only when the application terminates.
    const bool terminating = m_modalResult == mrNone;
    if (terminating) m_modalResult = mrCancel;
    try {
      if (CloseQuery()) {
        TCloseAction action = caHide;
        // DoClose may change caHide: caNone keeps the form open, caFree deletes it after the loop.
        DoClose(action);
        if (!self) return mrCancel;
        if (action != caNone || terminating) {
          freeAfterLoop = action == caFree;
          break;
        }
      } else if (terminating) {
        break;
      }
    } catch (const std::exception& error) {
      if (!self) return mrCancel;
      // An error while closing is reported and the form stays open, unless the application is
      // ending.
      TQuarvVclfn::HandleException(error);
      if (terminating) break;
    }
    // The close was refused: the old result is dropped, or the loop would be skipped and the same
    // question asked again at once.
    m_modalResult = mrNone;
  }
  const int result = m_modalResult;
  cleanUp.run();
  // Emptied so that the destructor does not repeat the clean-up on return.
  cleanUp.run = [] {};
  if (freeAfterLoop) deleteLater();
  return result;
}

// A request rather than a close: the loop in ShowModal can still refuse it through CloseQuery.
// mrNone only clears the stored result.
void TBaseForm::SetModalResult(int result) {
  m_modalResult = result;
  if (m_loop && result != mrNone) m_loop->quit();
}

bool TBaseForm::CloseQuery() { return true; }

void TBaseForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(action);
}

void TBaseForm::DoShow() { PostWindowMessage(this, kWmAfterShow); }

void TBaseForm::WMAfterShow() {
  // A repaint, not a move: a window moved before the window manager told
  // its frame would get its own area where the frame was meant to be.
  if (windowState() & Qt::WindowMinimized) return;
  skinseam::Refresh(this);
  update();
}

void TBaseForm::WndMessage(TWindowMessageEvent& message) {
  switch (message.Message()) {
    case kWmAfterShow:
      WMAfterShow();
      break;
    case kWmClose:
      close();
      break;
    default:
      break;
  }
}

void TBaseForm::WMSysCommand(int command) {
  switch (command) {
    case scRestore:
      showNormal();
      break;
    case scMove:
      MoveFormFromMenu(this);
      break;
    case scSize:
      if (QWindow* window = windowHandle()) window->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
      break;
    case scMinimize:
      showMinimized();
      break;
    case scMaximize:
      showMaximized();
      break;
    case scClose:
      close();
      break;
    default:
      break;
  }
}

bool TBaseForm::event(QEvent* event) {
  // Posted form messages end here and do not reach QDialog.
  if (TWindowMessageEvent* message = TWindowMessageEvent::From(event)) {
    WndMessage(*message);
    return true;
  }
  return QDialog::event(event);
}

void TBaseForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as a restore after minimising; they
  // neither place the form nor run DoShow again.
  if (event->spontaneous()) return;
  AfterConstruction();
  if (!m_placed && m_position == poScreenCenter) formfn::CenterForm(this, nullptr);
  m_placed = true;
  // Pins a form without a sizing border to its current size. The old limits are saved only while
  // m_sizeFixed is false; a second save would store the pinned size as the limits. Borderless
  // forms stay free, because TBaseNoBorderForm resizes itself and takes equal limits to mean a
  // fixed size.
  if (!IsSizeable() && m_borderStyle != bsNone && !m_sizeFixed) {
    m_minimumSize = minimumSize();
    m_maximumSize = maximumSize();
    m_sizeFixed = true;
    setFixedSize(size());
  }
  DoShow();
}

void TBaseForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (event->spontaneous() || !m_sizeFixed) return;
  // Code may resize a hidden form; the user never resizes a fixed one.
  m_sizeFixed = false;
  setMinimumSize(m_minimumSize);
  setMaximumSize(m_maximumSize);
}

void TBaseForm::closeEvent(QCloseEvent* event) {
  // The event is ignored because the loop in ShowModal does the closing. A result that was already
  // chosen is kept; otherwise closing counts as Cancel.
  if (m_modal) {
    event->ignore();
    if (m_modalResult == mrNone) SetModalResult(mrCancel);
    return;
  }
  FinishClose(
      this, event, [this] { return CloseQuery(); }, [this](TCloseAction& action) { DoClose(action); });
}

void TBaseForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (EscapeCloses && event->modifiers() == Qt::NoModifier) {
      close();
      event->accept();
    } else {
      // QDialog would reject the form on Escape even with EscapeCloses off, so its handler is
      // passed over.
      QWidget::keyPressEvent(event);
    }
    return;
  }
  QDialog::keyPressEvent(event);
}

// accept() and reject() of QDialog arrive here. QDialog::done is not called, as it would hide the
// form without asking CloseQuery. In a modal form Rejected becomes mrCancel and other values pass
// unchanged.
void TBaseForm::done(int result) {
  if (m_modal) {
    SetModalResult(result == QDialog::Rejected ? mrCancel : result);
  } else {
    close();
  }
}

void CloseFormOfClass(const QMetaObject& formClass) {
  // Posted, so the form closes from its own WndMessage and not inside the caller. Does nothing
  // when no such form is found.
  if (QWidget* form = TQuarvVclfn::FindForm(formClass)) PostWindowMessage(form, kWmClose);
}

QUARV_REGISTER_FORM_CLASS(TBaseForm, [](QWidget* owner) -> QWidget* { return CreateForm<TBaseForm>(owner); });

}  // namespace quarv

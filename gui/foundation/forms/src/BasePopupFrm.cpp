/*
 * Runs pop-up forms that stay open without taking the focus, one at a time. Popup closes the
 * previous one, places and shows the form and starts watching the application's events. An outside
 * press, Escape or the loss of activation leads to Dismiss, which only notes whether something was
 * selected and hides the form. hideEvent does the clean-up for each way of closing and emits
 * ClosedPopup once.
 */
#include "quarv/BasePopupFrm.h"

#include <QApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QScreen>

#include "quarv/FormClassRegistry.h"

namespace quarv {

namespace {

QPointer<TBasePopupForm>& Current() {
  static QPointer<TBasePopupForm> current;
  return current;
}

// The widget counts as inside itself; a null ancestor matches nothing.
bool IsInside(const QWidget* widget, const QObject* ancestor) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w == ancestor) return true;
  }
  return false;
}

}  // namespace

TBasePopupForm::TBasePopupForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("BasePopupForm"));
  setWindowTitle(QStringLiteral("BasePopupForm"));
  SetBorderStyle(bsNone);
  SetExtraWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                      Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
}

TBasePopupForm::~TBasePopupForm() {
  qApp->removeEventFilter(this);
  if (Current() == this) Current() = nullptr;
}

// At x 1900 on a monitor 0 to 1920, a form 200 wide moves to 1720. One wider than the monitor is
// aligned to the right edge, as that limit is applied last.
QPoint TBasePopupForm::ClampToMonitor(const QPoint& point, const QSize& size, const QRect& monitor) {
  const int x =
      std::min(std::max(point.x(), monitor.left()), monitor.left() + monitor.width() - size.width());
  const int y =
      std::min(std::max(point.y(), monitor.top()), monitor.top() + monitor.height() - size.height());
  return QPoint(x, y);
}

void TBasePopupForm::Popup(int x, int y, QObject* source, QScreen* monitor) {
  if (m_shown) return;
  // Comes before the size is taken, so that the translated texts count.
  AfterConstruction();
  if (TBasePopupForm* other = Current(); other && other != this) other->Dismiss(false);
  m_shown = true;
  m_selected = false;
  m_source = source;
  // Set after the other form was dismissed, whose hideEvent clears the entry.
  Current() = this;
  if (!testAttribute(Qt::WA_Resized)) adjustSize();
  QPoint at(x, y);
  if (monitor) at = ClampToMonitor(at, frameGeometry().size(), monitor->geometry());
  move(at);
  qApp->installEventFilter(this);
  show();
}

void TBasePopupForm::ClosePopup() { Dismiss(true); }

void TBasePopupForm::Dismiss(bool selected) {
  if (!m_shown) return;
  m_selected = selected;
  hide();
}

TBasePopupForm* TBasePopupForm::GetCurrentPopupForm() { return Current(); }

void TBasePopupForm::CloseCurrentPopupForm() {
  if (TBasePopupForm* current = Current()) current->ClosePopup();
}

bool TBasePopupForm::eventFilter(QObject* watched, QEvent* event) {
  if (!m_shown) return TBaseForm::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* widget = qobject_cast<QWidget*>(watched);
      // Qt also sends presses to the native window object, which is no widget; those are passed
      // over, as are presses inside the pop-up.
      if (!widget || widget->window() == this) break;
      // A press on the opener only closes the pop-up, so that it does not open again at once.
      const bool onSource = IsInside(widget, m_source);
      Dismiss(false);
      if (onSource) return true;
      break;
    }
    case QEvent::KeyPress:
      // Caught for the whole application, because the pop-up does not accept the focus and would
      // not get the key itself.
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Dismiss(false);
        return true;
      }
      break;
    case QEvent::ApplicationDeactivate:
      Dismiss(false);
      break;
    default:
      break;
  }
  return TBaseForm::eventFilter(watched, event);
}

void TBasePopupForm::hideEvent(QHideEvent* event) {
  TBaseForm::hideEvent(event);
  if (!m_shown) return;
  // The state is cleared before the signal, so that a handler can open the form again.
  m_shown = false;
  qApp->removeEventFilter(this);
  if (Current() == this) Current() = nullptr;
  Q_EMIT ClosedPopup(m_selected);
}

QUARV_REGISTER_FORM_CLASS(TBasePopupForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TBasePopupForm>(owner); });

}  // namespace quarv

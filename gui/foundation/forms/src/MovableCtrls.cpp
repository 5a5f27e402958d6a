#include "quarv/MovableCtrls.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include "quarv/GuiServices.h"
#include "quarv/QuarvVclfn.h"

namespace quarv {

namespace {

bool IsForm(const QWidget* window) {
  return window->isWindow() &&
         (qobject_cast<const QDialog*>(window) || qobject_cast<const QMainWindow*>(window));
}

// Moves a window with the mouse until the left button is released, where
// the platform offers no move loop of its own. From the window menu's Move
// (no button down) the window follows the pointer and the arrow keys until
// a click or Enter, and Escape puts it back: a system move asked for with
// no button down would wait for a release that has already happened.
class FormDragger : public QObject {
 public:
  FormDragger(QWidget* form, const QPoint& cursor, bool fromMenu = false)
      : m_form(form), m_cursor(cursor), m_origin(form->pos()), m_fromMenu(fromMenu) {
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (m_fromMenu) return MenuEvent(event);
    switch (event->type()) {
      case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_form || !(mouse->buttons() & Qt::LeftButton)) {
          Finish();
          break;
        }
        m_form->move(m_origin + (mouse->globalPosition().toPoint() - m_cursor));
        break;
      }
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Finish();
        break;
      case QEvent::ApplicationDeactivate:
        Finish();
        break;
      default:
        break;
    }
    return false;
  }

  void Finish();

 private:
  // The move from the window menu takes the clicks and keys that steer it.
  bool MenuEvent(QEvent* event) {
    if (!m_form) {
      Finish();
      return false;
    }
    switch (event->type()) {
      case QEvent::MouseMove:
        m_form->move(m_origin + m_keys +
                     (static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_cursor));
        return false;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        Finish();
        return true;
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        QPoint step;
        switch (key->key()) {
          case Qt::Key_Left:
            step = QPoint(-kMenuMoveKeyStep, 0);
            break;
          case Qt::Key_Right:
            step = QPoint(kMenuMoveKeyStep, 0);
            break;
          case Qt::Key_Up:
            step = QPoint(0, -kMenuMoveKeyStep);
            break;
          case Qt::Key_Down:
            step = QPoint(0, kMenuMoveKeyStep);
            break;
          case Qt::Key_Return:
          case Qt::Key_Enter:
            Finish();
            return true;
          case Qt::Key_Escape:
            m_form->move(m_origin);
            Finish();
            return true;
          default:
            return false;
        }
        m_keys += step;
        m_form->move(m_form->pos() + step);
        return true;
      }
      case QEvent::ApplicationDeactivate:
        Finish();
        return false;
      default:
        return false;
    }
  }

  QPointer<QWidget> m_form;
  QPoint m_cursor;
  QPoint m_origin;
  bool m_fromMenu;
  QPoint m_keys;
};

QPointer<FormDragger>& CurrentDrag() {
  static QPointer<FormDragger> drag;
  return drag;
}

void FormDragger::Finish() {
  qApp->removeEventFilter(this);
  if (CurrentDrag() == this) CurrentDrag() = nullptr;
  deleteLater();
}

// The system's move loop where the platform has one, else the form follows
// the mouse from the press on.
void StartMove(QWidget* form, const QPoint& pressGlobal, const QPoint& cursor) {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  if (QWindow* window = form->windowHandle(); window && window->startSystemMove()) return;
  CurrentDrag() = new FormDragger(form, pressGlobal);
  form->move(form->pos() + (cursor - pressGlobal));
}

// A press that may become a move. The move starts only once the pointer
// went past the platform's drag distance with the left button still down:
// a system move started for a press whose release has already happened (a
// quick click, a busy GUI thread) would outlive it, swallow the next click
// and leave the window following the pointer.
class PendingMove : public QObject {
 public:
  PendingMove(QWidget* form, const QPoint& pressGlobal) : m_form(form), m_press(pressGlobal) {
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_form || !(mouse->buttons() & Qt::LeftButton)) {
          Finish();
          break;
        }
        const QPoint cursor = mouse->globalPosition().toPoint();
        if ((cursor - m_press).manhattanLength() < QApplication::startDragDistance()) break;
        const QPointer<QWidget> form = m_form;
        const QPoint press = m_press;
        Finish();
        if (form) StartMove(form, press, cursor);
        break;
      }
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Finish();
        break;
      case QEvent::ApplicationDeactivate:
        Finish();
        break;
      default:
        break;
    }
    return false;
  }

  void Finish();

 private:
  QPointer<QWidget> m_form;
  QPoint m_press;
};

QPointer<PendingMove>& CurrentPending() {
  static QPointer<PendingMove> pending;
  return pending;
}

void PendingMove::Finish() {
  qApp->removeEventFilter(this);
  if (CurrentPending() == this) CurrentPending() = nullptr;
  deleteLater();
}

}  // namespace

bool IsFormDragging() { return !CurrentDrag().isNull() || !CurrentPending().isNull(); }

void CancelFormDrag() {
  if (PendingMove* pending = CurrentPending()) pending->Finish();
  if (FormDragger* drag = CurrentDrag()) drag->Finish();
}

void MoveFormFromMenu(QWidget* form) {
  if (!form || !IsForm(form->window())) return;
  CancelFormDrag();
  CurrentDrag() = new FormDragger(form->window(), QCursor::pos(), true);
}

void DragFormByControl(QWidget* control, Qt::MouseButtons buttons) {
  DragFormByControl(control, buttons, QCursor::pos());
}

void DragFormByControl(QWidget* control, Qt::MouseButtons buttons, const QPoint& pressGlobal) {
  if (!control || !(buttons & Qt::LeftButton)) return;
  QWidget* form = control->window();
  if (!IsForm(form)) return;
  const TGuiServices& services = GuiServices();
  if (services.MainFormClass && TQuarvVclfn::FindForm(*services.MainFormClass) == form) {
    if (!services.IsMainFormMovable || !services.IsMainFormMovable(form)) return;
  }
  CancelFormDrag();
  CurrentPending() = new PendingMove(form, pressGlobal);
}

TMvsPanel::TMvsPanel(QWidget* parent) : TMovable(parent) { setFrameShape(QFrame::NoFrame); }

TMvsBevel::TMvsBevel(QWidget* parent) : TMovable(parent) {
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Sunken);
}

void TMvTntPaintBox::paintEvent(QPaintEvent*) {
  if (!Events.HasPaintReceivers()) return;
  QPainter painter(this);
  Q_EMIT Events.Paint(painter);
}

bool TMvsSpeedButton::HasClickHandler() const {
  return TMovable::HasClickHandler() || defaultAction() ||
         isSignalConnected(QMetaMethod::fromSignal(&QAbstractButton::clicked));
}

}  // namespace quarv

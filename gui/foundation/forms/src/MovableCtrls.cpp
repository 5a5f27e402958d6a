#include "quarv/MovableCtrls.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMetaMethod>
#include <QMouseEvent>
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

// Moves a window with the mouse. A press arms it (Armed): the move starts
// only once the pointer went past the platform's drag distance with the
// left button still down, since a system move started for a press whose
// release has already happened (a quick click, a busy GUI thread) would
// outlive it, swallow the next click and leave the window following the
// pointer. It is then the system's own move loop where the platform has
// one, else the window follows the mouse until the release (Following).
// From the window menu's Move (FromMenu, no button down) the window follows
// the pointer and the arrow keys until a click or Enter; Escape puts it
// back.
class FormMover : public QObject {
 public:
  enum class TMode { Armed, Following, FromMenu };

  FormMover(QWidget* form, const QPoint& cursor, TMode mode)
      : m_form(form), m_cursor(cursor), m_origin(form->pos()), m_mode(mode) {
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!m_form) {
      Finish();
      return false;
    }
    if (m_mode == TMode::FromMenu) return MenuEvent(event);
    switch (event->type()) {
      case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton)) {
          Finish();
          break;
        }
        const QPoint cursor = mouse->globalPosition().toPoint();
        if (m_mode == TMode::Armed) {
          if ((cursor - m_cursor).manhattanLength() < QApplication::startDragDistance()) break;
          if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
          // The system's move starts from where Qt believes the window is;
          // that can lag behind the window manager's place (X11), and the
          // window would jump by the difference: it then follows here.
          QWindow* window = m_form->windowHandle();
          if (window && KnowsItsPlace(*window, watched, *mouse) && window->startSystemMove()) {
            Finish();
            break;
          }
          m_mode = TMode::Following;
        }
        m_form->move(m_origin + (cursor - m_cursor));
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
  // Whether the window's position as Qt has it agrees with the event's own
  // global and local positions.
  static bool KnowsItsPlace(const QWindow& window, QObject* receiver, const QMouseEvent& mouse) {
    QPoint inWindow = mouse.position().toPoint();
    if (auto* widget = qobject_cast<QWidget*>(receiver)) {
      if (widget->window()->windowHandle() != &window) return true;
      inWindow = widget->mapTo(widget->window(), inWindow);
    } else if (receiver != &window) {
      return true;
    }
    return window.position() == mouse.globalPosition().toPoint() - inWindow;
  }

  // The move from the window menu takes the clicks and keys that steer it.
  bool MenuEvent(QEvent* event) {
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
  TMode m_mode;
  QPoint m_keys;
};

QPointer<FormMover>& CurrentMove() {
  static QPointer<FormMover> move;
  return move;
}

void FormMover::Finish() {
  qApp->removeEventFilter(this);
  if (CurrentMove() == this) CurrentMove() = nullptr;
  deleteLater();
}

void StartMover(QWidget* form, const QPoint& cursor, FormMover::TMode mode) {
  CancelFormDrag();
  CurrentMove() = new FormMover(form, cursor, mode);
}

}  // namespace

bool IsFormDragging() { return !CurrentMove().isNull(); }

void CancelFormDrag() {
  if (FormMover* move = CurrentMove()) move->Finish();
}

void MoveFormFromMenu(QWidget* form) {
  if (!form || !IsForm(form->window())) return;
  StartMover(form->window(), QCursor::pos(), FormMover::TMode::FromMenu);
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
  StartMover(form, pressGlobal, FormMover::TMode::Armed);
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

#include "quarv/MovableCtrls.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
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
// the platform offers no move loop of its own.
class FormDragger : public QObject {
 public:
  FormDragger(QWidget* form, const QPoint& cursor) : m_form(form), m_cursor(cursor), m_origin(form->pos()) {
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
  QPointer<QWidget> m_form;
  QPoint m_cursor;
  QPoint m_origin;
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

}  // namespace

bool IsFormDragging() { return !CurrentDrag().isNull(); }

void CancelFormDrag() {
  if (FormDragger* drag = CurrentDrag()) drag->Finish();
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
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  CancelFormDrag();
  if (QWindow* window = form->windowHandle(); window && window->startSystemMove()) return;
  CurrentDrag() = new FormDragger(form, pressGlobal);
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

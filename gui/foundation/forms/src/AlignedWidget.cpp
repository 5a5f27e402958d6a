#include "quarv/AlignedWidget.h"

#include <QEvent>

namespace quarv {

TAlignedWidget::TAlignedWidget(QWidget* parent) : QWidget(parent) {}

void TAlignedWidget::SetAlign(TControlAlign align) {
  m_align = align;
  Dock();
}

void TAlignedWidget::Dock() {
  if (m_align == TControlAlign::alNone) {
    if (auto* dock = qobject_cast<TDockLayout*>(parentWidget() ? parentWidget()->layout() : nullptr))
      dock->Dock(this, TControlAlign::alNone);
    return;
  }
  if (TDockLayout* dock = TDockLayout::Of(parentWidget())) {
    dock->Dock(this, m_align);
    dock->activate();
  }
}

bool TAlignedWidget::event(QEvent* event) {
  const bool result = QWidget::event(event);
  switch (event->type()) {
    // A new parent docks it again (the old parent's layout lets go of its child).
    case QEvent::ParentChange:
      if (m_align != TControlAlign::alNone) Dock();
      break;
    // Shown or hidden, it takes or gives back its room at once.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      if (auto* dock = qobject_cast<TDockLayout*>(parentWidget() ? parentWidget()->layout() : nullptr)) {
        dock->invalidate();
        dock->activate();
      }
      break;
    default:
      break;
  }
  return result;
}

}  // namespace quarv

#include "quarv/BaseOptionsFram.h"

#include "quarv/DockLayout.h"

namespace quarv {

TBaseOptionsFrame::TBaseOptionsFrame(QWidget* owner) : TBaseFrame(owner) {
  resize(521, 320);
  if (owner == nullptr) return;
  if (TDockLayout* dock = TDockLayout::Of(owner)) {
    dock->Dock(this, TControlAlign::alClient);
  } else if (QLayout* layout = owner->layout()) {
    layout->addWidget(this);
  } else {
    setGeometry(owner->rect());
  }
  setVisible(true);
}

TBaseOptionsFrame::~TBaseOptionsFrame() = default;

bool TBaseOptionsFrame::CheckOptions(QWidget*& focusControl, QString& message) {
  focusControl = nullptr;
  message.clear();
  return true;
}

}  // namespace quarv

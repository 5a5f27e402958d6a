/*
 * Places an options frame inside its owner when it is built, and turns CheckOptions into a yes or
 * no that also tells the user what is wrong.
 */
#include "quarv/BaseOptionsFram.h"

#include "quarv/DockLayout.h"
#include "quarv/SkinObject.h"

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

// This default accepts everything; the outputs are cleared so that a caller never reads stale
// values.
bool TBaseOptionsFrame::CheckOptions(QWidget*& focusControl, QString& message) {
  focusControl = nullptr;
  message.clear();
  return true;
}

bool TBaseOptionsFrame::CheckOptionsAndShow(QWidget* owner) {
  QWidget* focus = nullptr;
  QString message;
  if (CheckOptions(focus, message)) return true;
  SkinObject().ShowInfo(owner, message);
  if (focus != nullptr) focus->setFocus();
  return false;
}

}  // namespace quarv

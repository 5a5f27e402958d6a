/*
 * Ties a placement object to its window: the form becomes the QObject parent, so Qt deletes the
 * placement together with the form. The queries answer false and the actions leave the window
 * unchanged.
 */
#include "quarv/IMMainPlacement.h"

#include <QWidget>

namespace quarv {

TIMMainPlacement::TIMMainPlacement(QWidget* form) : QObject(form) {}
TIMMainPlacement::~TIMMainPlacement() = default;

void TIMMainPlacement::ApplyAtCreation() {}
void TIMMainPlacement::AfterShow() {}
void TIMMainPlacement::ShowMainPanel() {}
void TIMMainPlacement::ActivationChanged(bool) {}
bool TIMMainPlacement::Close() { return false; }
bool TIMMainPlacement::Minimise() { return false; }
void TIMMainPlacement::RegisterHotKeys() {}
bool TIMMainPlacement::HiddenAtEdge() const { return false; }
bool TIMMainPlacement::Docked() const { return false; }

}  // namespace quarv

/*
 * Counts nested modal scopes and announces the start and end of each.
 */
#include "quarv/ModalBracket.h"

#include "quarv/GuiServices.h"

namespace quarv {

namespace {
int& ModalLevel() {
  static int level = 0;
  return level;
}
}  // namespace

TModalBracket::TModalBracket() {
  ++ModalLevel();
  Q_EMIT GuiServices().ModalStarted();
}

TModalBracket::~TModalBracket() {
  // The level changes before the signal, so receivers of ModalFinished no longer count this scope.
  --ModalLevel();
  Q_EMIT GuiServices().ModalFinished();
}

int TModalBracket::Level() { return ModalLevel(); }

}  // namespace quarv

/*
 * Card() answers null, so callers must test it; ShowCard and CloseCard keep no state between
 * calls.
 */
#include "quarv/UserCardPopupFrm.h"

namespace quarv {

void TUserCardPopupForm::ShowCard(TUser* user, QWidget* owner, QWidget* host, const QRect& avatarRect) {
  (void)user;
  (void)owner;
  (void)host;
  (void)avatarRect;
}

void TUserCardPopupForm::CloseCard() {}

QWidget* TUserCardPopupForm::Card() { return nullptr; }

}  // namespace quarv

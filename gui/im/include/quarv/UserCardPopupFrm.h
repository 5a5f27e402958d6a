#pragma once

// The card shown beside a contact list while the pointer rests on a user's
// avatar. At most one card exists; the lists open it from their mouse moves
// and close it on any press.
//
// GUI thread only.

#include <QRect>

class QWidget;

namespace quarv {

class TUser;

class TUserCardPopupForm {
 public:
  // Opens the card for the user, or moves the open one to him (owner: the
  // list; host: the window under the pointer; avatarRect in the owner's
  // client coordinates).
  static void ShowCard(TUser* user, QWidget* owner, QWidget* host, const QRect& avatarRect);
  // Frees the open card, if any.
  static void CloseCard();
  // The open card's window, or null.
  static QWidget* Card();
};

}  // namespace quarv

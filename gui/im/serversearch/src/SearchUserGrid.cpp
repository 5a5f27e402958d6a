/*
 * Presents users in the search grid: painting, text, hints and the windows behind its two actions,
 * adding a friend and viewing a profile. Objects arrive as TDrawObject and are cast first;
 * anything but a user is left unpainted, has an empty text and opens nothing.
 */
#include "quarv/SearchUserGrid.h"

#include "quarv/FormOpeners.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SearchDrawOptions.h"
#include "quarv/User.h"

namespace quarv {

// Names of this file alone (the library is compiled in batches).
namespace finduser {

// Gives nullptr for a null object as well as for another type, so one test in the caller covers
// both.
TUser* AsUser(TDrawObject* object) { return dynamic_cast<TUser*>(object); }

}  // namespace finduser

void TSearchUserGrid::DoAct(TDrawObject* object) {
  TUser* user = finduser::AsUser(object);
  TFormOpeners* openers = InstalledFormOpeners();
  if (user != nullptr && openers != nullptr && openers->ShowAddFriend) openers->ShowAddFriend(user);
}

// My own entry can turn up in the results; it can be viewed but not added as a friend.
bool TSearchUserGrid::CanAct(TDrawObject* object) const {
  const TUser* user = finduser::AsUser(object);
  return user != nullptr && !user->IsMe();
}

void TSearchUserGrid::PaintObject(QPainter& canvas, TDrawObject* object, const QRect& rect) {
  TUser* user = finduser::AsUser(object);
  if (user == nullptr) return;
  // Not selected, not hot, no status badge, no action buttons.
  TUserGroupDrawStruct ds;
  ds.Rect = rect;
  ds.TextLeft = rect.left();
  // The struct holds a pointer to the grid's options, not a copy, so the user is drawn with their
  // current values.
  ds.DrawOptions = &DrawOptions();
  user->Draw(canvas, ds);
}

QString TSearchUserGrid::ActHint() const { return ImStr().AddFriend; }
QString TSearchUserGrid::ViewHint() const { return ImStr().ViewUserInfo; }

void TSearchUserGrid::DoView(TDrawObject* object) {
  TUser* user = finduser::AsUser(object);
  TFormOpeners* openers = InstalledFormOpeners();
  // ShowUserInfo may be unset even when openers are installed, hence the separate test before the
  // call.
  if (user != nullptr && openers != nullptr && openers->ShowUserInfo) openers->ShowUserInfo(user);
}

QString TSearchUserGrid::NoResultText() const { return ImStr().NoSearchMatchConditionUser; }

QString TSearchUserGrid::ObjectText(TDrawObject* object) const {
  const TUser* user = finduser::AsUser(object);
  return user != nullptr ? user->GetDisplayName() : QString();
}

}  // namespace quarv

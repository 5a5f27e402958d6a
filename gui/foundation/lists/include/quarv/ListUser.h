#pragma once

// A user as the owner-drawn lists need it. The data model's user class
// implements it; the lists keep references, never own users.
//
// GUI thread only.

#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>

#include "quarv/BaseDrawOptions.h"
#include "quarv/RowHits.h"
#include "quarv/UserStatus.h"

namespace quarv {

class TQuarvBitmap;
class TQuarvBitmapList;

enum TContactFilterEnum { cfeShowOfflineContact = 1, cfeShowMe = 2, cfeShowPhoneFriend = 4 };
using TContactFilterSet = int;

// What a user row hands to the user's painter.
struct TUserGroupDrawStruct {
  QRect Rect;
  // Where the row's content starts (4 or 18 pixels inside the row).
  int TextLeft = 0;
  const TQuarvBitmap* Overlay = nullptr;
  TBaseDrawOptions* DrawOptions = nullptr;
  bool Selected = false;
  bool Hot = false;
  // Bit n = action button n is drawn.
  unsigned DestObjectButtons = 0;
  const TQuarvBitmapList* ButtonBitmaps = nullptr;
  // The mouse in the control's coordinates.
  QPoint CursorPos;
  // False: the row's background is left to the list.
  bool FullMode = true;
};

// A user as the owner-drawn lists need it.
class TListUser : public TDrawObject {
 public:
  virtual int64_t UserID() const = 0;
  virtual QString GetDisplayName() const = 0;
  virtual QString Sign() const { return {}; }
  virtual TUserStatusEnum IMStatus() const { return usOffline; }
  virtual int UEType() const { return 1; }
  // 1 registered user, 2 guest, 3 phone-only contact ...
  virtual int AccountType() const { return 1; }
  virtual QString MobileNumber() const { return {}; }
  virtual QString TelephoneNumber() const { return {}; }
  // This default hides offline users and me unless the set shows them, and
  // matches the text in the display name; the user class refines it.
  virtual bool MatchContactFilter(TContactFilterSet filterSet, const QString& filterText) const;
  // Paints the full row; where it put the avatar and the buttons drawn,
  // for the list to keep.
  virtual TRowHits Draw(QPainter& g, const TUserGroupDrawStruct& ds) = 0;
  // Bit n = the user offers action button n.
  virtual unsigned GetDestObjectButtons() const { return 0; }
};

}  // namespace quarv

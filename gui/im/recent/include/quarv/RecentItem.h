#pragma once

// One conversation of the recent list: its partner (a user, crowd,
// discussion or public group of the registries, not owned), the time and
// summary of its last message and that message's stored read state.
//
// GUI thread only.

#include <QString>

#include "quarv/ConfigClasses.h"
#include "quarv/DrawObject.h"
#include "quarv/ListUser.h"
#include "quarv/QuarvRtti.h"
#include "quarv/UserDBClasses.h"

namespace quarv {

class TCrowd;
class TDiscussion;
class TPubGroup;
class TUser;

// The kinds in the order they sort by.
enum class TRecentKind { PubGroup = 1, Crowd = 2, Discussion = 3, User = 4, Other = 5 };

class TRecentItem : public TDrawObject {
 public:
  TDrawObject* DestObject = nullptr;
  // Local time of the last message.
  TDateTime DateTime = 0;
  QString Text;
  TReadStateEnum ReadState = rseUnread;

  TRecentKind Kind() const { return KindOf(DestObject); }
  static TRecentKind KindOf(const TDrawObject* object);
  TUser* User() const;
  TCrowd* Crowd() const;
  TDiscussion* Discussion() const;
  TPubGroup* PubGroup() const;

  QString GetRecentName() const;
  bool MatchFilter(TContactFilterSet filter, const QString& keyword, TRecentViewType viewType) const;
};

}  // namespace quarv

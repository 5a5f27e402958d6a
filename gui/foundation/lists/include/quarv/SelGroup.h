#pragma once

// A node of the picker's contact tree that stands for several users.

#include <QList>
#include <cstdint>

#include "quarv/DrawObject.h"
#include "quarv/ListUser.h"

namespace quarv {

class TSelGroup : public TDrawObject {
 public:
  enum TKind { gkPubGroup = 1, gkFriendGroup = 2, gkOrgServer = 3 };
  virtual TKind Kind() const = 0;
  virtual int64_t GroupId() const = 0;
  // A public group: its users and those of its sub-groups, without me; an
  // organisation server: the users of each of its public groups; a friend
  // group: its members.
  virtual QList<TListUser*> CollectUsers() const = 0;
};

}  // namespace quarv

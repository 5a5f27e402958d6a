#pragma once

// Groups of users: TBaseUserGroup (an id, a name, its users by reference),
// the friend groups of my contact list and their lists, with the rows the
// contact tree shows (a group row, then its visible users when expanded).
//
// GUI thread only.

#include <memory>

#include "quarv/ListUser.h"
#include "quarv/UserList.h"

namespace quarv {

class TFadexFriendGroup;
struct TTextNodeDrawStruct;

class TBaseUserGroup : public TQuarvPersistent, public TDrawObject {
  QUARV_RTTI_CLASS()

 public:
  TBaseUserGroup();
  ~TBaseUserGroup() override;

  int64_t ID = 0;
  QString Name;
  TRefUserList& RefUserList() const { return *m_refUserList; }

  // Sorts the users by this group's sort numbers.
  virtual void SortUsers();

 private:
  std::unique_ptr<TRefUserList> m_refUserList;
};

QUARV_ENUM(TFriendGroupType, cgtNormal)

class TFriendGroup : public TBaseUserGroup {
  QUARV_RTTI_CLASS()

 public:
  bool Expanded = false;
  TFriendGroupType GroupType = cgtNormal;

  bool MatchKeyword(const QString& keyword) const;
  // The group's node; a collapsed group hides its name while a member's
  // reminder blinks.
  void Draw(QPainter& g, const TTextNodeDrawStruct& ds) const;
  void AssignFromFadexFriendGroup(const TFadexFriendGroup& payload);
  void AssignToFadexFriendGroup(TFadexFriendGroup& payload) const;
};

class TFriendGroupList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFriendGroup* GetItem(int index) const {
    return static_cast<TFriendGroup*>(TQuarvObjectList::GetItem(index));
  }
  int IndexOfID(int64_t groupId) const;
  TFriendGroup* FindByID(int64_t groupId) const;
  // The first group holding the user; null when none.
  TFriendGroup* FindGroupOfUser(int64_t userId) const;
  // Mobile or Telephone equal, or a non-empty Mobile equal with one "0" put
  // in front of either side.
  TUser* FindUserByPhone(const QString& number) const;

  int GetRowCount(TContactFilterSet filterSet) const;
  // The group or user of the row and its group; null past the last row.
  TDrawObject* GetRowObject(int row, TContactFilterSet filterSet, TFriendGroup*& group) const;
  // -1 and no group when the user is not visible.
  int IndexOfRow(const TUser* user, TContactFilterSet filterSet, TFriendGroup*& group) const;
  void SortAllUsers();
};

class TRefFriendGroupList : public TFriendGroupList {
  QUARV_RTTI_CLASS()

 public:
  TRefFriendGroupList();
};

// The phone match of the friend and public-group lists.
bool MatchesPhone(const TUser& user, const QString& number);

}  // namespace quarv

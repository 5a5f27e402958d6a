#pragma once

// Lists of users: TUserList in a chosen order, TRefUserList referring to
// the users of the registry without owning them.
//
// GUI thread only.

#include "quarv/ListUser.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

class TFadexSimpleUserList;
class TFadexUserList;
class TUser;

class TUserList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // Never built from XML: an assertion.
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TUser* GetItem(int index) const;
  int IndexOfID(int64_t userId) const;
  TUser* FindByID(int64_t userId) const;
  // The first user of account type 6; null when none.
  TUser* FindMixerUser() const;
  int GetFilteredCount(TContactFilterSet filterSet) const;
  int GetOnlineCount(TContactFilterSet filterSet) const;
  int GetPersonCount() const;
  // By sort group, then (with a group id) the group's sort numbers, then
  // display name. A stable sort: the comparison has a tolerance.
  void Sort(int64_t pubGroupId);
  // By display name without regard to case.
  void SortByName();
  void SaveToFadexSimpleUserList(TFadexSimpleUserList& payload) const;
};

class TRefUserList : public TUserList {
  QUARV_RTTI_CLASS()

 public:
  TRefUserList();
  // From a TUserList: the same references in order.
  void Assign(const TRttiObject* source) override;
  // Never read from XML: an assertion.
  void LoadFromXmlNode(const TXmlNode* node) override;
  // Appends the source users (only those the target lacks, unless addAll).
  static void MergeFrom(TUserList& target, const TUserList& source, bool addAll, bool& changed);
  // The registered users of the payload in order; with a group id each gets
  // its position as that group's sort number.
  void LoadFromFadexUserList(const TFadexUserList& payload, int64_t pubGroupId);
};

// Display names compared locale-aware: <0, 0, >0.
int CompareDisplayNames(const QString& a, const QString& b, bool caseSensitive);

}  // namespace quarv

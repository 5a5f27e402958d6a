/*
 * Implements the list of users and a variant that refers to users without owning them. The base
 * list offers lookup, filtered counts and ordering, reading each user's own data afresh on each
 * call. The reference list is filled from another list or from a received payload; in the latter
 * case the users come from the store's list of all users, so lists share the same objects. Sorting
 * by public group needs each user's sort number loaded first, which Sort does itself.
 */
#include "quarv/UserList.h"

#include <QCollator>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "quarv/AllDataList.h"
#include "quarv/FadexUser.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/User.h"

namespace quarv {

namespace {

// Two sort numbers this close (relative to the smaller) count as equal.
constexpr double kSortNumTolerance = 1E-12;

// Three-way compare with a tolerance that grows with the values but never falls below 1E-12. So 0
// and 5E-13 are equal, and at 1000000 the tolerance is 1E-6, while 1 and 2 give -1.
int CompareSortNums(double a, double b) {
  const double tolerance =
      std::max(kSortNumTolerance, kSortNumTolerance * std::min(std::fabs(a), std::fabs(b)));
  if (std::fabs(a - b) <= tolerance) return 0;
  return a < b ? -1 : 1;
}

}  // namespace

// Orders by the rules of the locale rather than by character codes; the result is negative, zero
// or positive. A collator is built on each call, so the sorts below keep one of their own for the
// whole run.
int CompareDisplayNames(const QString& a, const QString& b, bool caseSensitive) {
  QCollator collator;
  collator.setCaseSensitivity(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
  return collator.compare(a, b);
}

const TClassInfo& TUserList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TUserList>(QStringLiteral("TUserList"), &TQuarvObjectList::StaticClassInfo()).Build();
  return info;
}

// The list cannot make a user by itself. There is no return statement, so this relies on
// NotImplemented not returning.
std::unique_ptr<TQuarvBase> TUserList::CreateItem(const QString&) const { NotImplemented("CreateItem"); }

// The cast is unchecked, so the list must hold nothing but TUser objects.
TUser* TUserList::GetItem(int index) const { return static_cast<TUser*>(TQuarvObjectList::GetItem(index)); }

int TUserList::IndexOfID(int64_t userId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->GetUserID() == userId) return i;
  return -1;
}

TUser* TUserList::FindByID(int64_t userId) const {
  const int i = IndexOfID(userId);
  return i < 0 ? nullptr : GetItem(i);
}

TUser* TUserList::FindMixerUser() const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->BaseInfo().AccountType == 6) return GetItem(i);
  return nullptr;
}

// The empty string passes no search text, leaving the filter set to decide.
int TUserList::GetFilteredCount(TContactFilterSet filterSet) const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->MatchContactFilter(filterSet, QString())) ++count;
  return count;
}

// Users of account type 3 are left out, as are those the filter rejects. Other people count by
// their reported status, which is usOffline for everyone while the login state is not 1.
int TUserList::GetOnlineCount(TContactFilterSet filterSet) const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const TUser* user = GetItem(i);
    if (user->BaseInfo().AccountType == 3 || !user->MatchContactFilter(filterSet, QString())) continue;
    // One's own entry is counted by the cfeShowMe flag alone, whatever its status.
    if (user->IsMe()) {
      if (filterSet & cfeShowMe) ++count;
    } else if (IsOnlineStatus(user->IMUserInfo().GetStatus())) {
      ++count;
    }
  }
  return count;
}

int TUserList::GetPersonCount() const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->IsPerson()) ++count;
  return count;
}

// Orders by sort group, then by sort number if a public group is given, then by display name. With
// group 0 the sort numbers are neither loaded nor compared.
void TUserList::Sort(int64_t pubGroupId) {
  if (pubGroupId != 0)
    for (int i = 0; i < GetCount(); ++i) GetItem(i)->LoadSortNum(pubGroupId);
  // Sort groups and display names are computed once per user, not per comparison.
  struct Key {
    int group;
    QString name;
  };
  // Passing the current ownership flag back changes nothing; the call is made for the item vector
  // it returns, which is then sorted in place.
  std::vector<TQuarvBase*>& items = SetOwnsObjects(OwnsObjects());
  std::unordered_map<const TQuarvBase*, Key> keys;
  keys.reserve(items.size());
  for (TQuarvBase* item : items) {
    const auto* user = static_cast<const TUser*>(item);
    keys.emplace(item, Key{user->SortGroup(), user->GetDisplayName()});
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseSensitive);
  // The stable sort leaves users whose keys all compare equal in their previous order.
  std::stable_sort(items.begin(), items.end(), [&](const TQuarvBase* x, const TQuarvBase* y) {
    const Key& a = keys.at(x);
    const Key& b = keys.at(y);
    if (a.group != b.group) return a.group < b.group;
    if (pubGroupId != 0) {
      const int c =
          CompareSortNums(static_cast<const TUser*>(x)->SortNum, static_cast<const TUser*>(y)->SortNum);
      if (c != 0) return c < 0;
    }
    return collator.compare(a.name, b.name) < 0;
  });
}

// Unlike Sort, this ignores case as well as groups and sort numbers. The comparator gives a
// three-way result, not the less-than that the standard algorithms expect.
void TUserList::SortByName() {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  TQuarvObjectList::Sort([&](const TQuarvBase* x, const TQuarvBase* y) {
    return collator.compare(static_cast<const TUser*>(x)->GetDisplayName(),
                            static_cast<const TUser*>(y)->GetDisplayName());
  });
}

void TUserList::SaveToFadexSimpleUserList(TFadexSimpleUserList& payload) const {
  payload.Clear();
  for (int i = 0; i < GetCount(); ++i)
    GetItem(i)->AssignToFadexSimpleUser(*payload.Add(New<TFadexSimpleUser>()));
}

// ---- TRefUserList ----

const TClassInfo& TRefUserList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRefUserList>(QStringLiteral("TRefUserList"), &TUserList::StaticClassInfo()).Build();
  return info;
}

// The users belong to someone else and must outlive this list; clearing it drops the pointers and
// leaves the users alive.
TRefUserList::TRefUserList() { SetOwnsObjects(false); }

void TRefUserList::Assign(const TRttiObject* source) {
  if (const auto* list = dynamic_cast<const TUserList*>(source)) {
    // Without this check, assigning a list to itself would clear it before the copy and leave it
    // empty.
    if (list == this) return;
    Clear();
    for (int i = 0; i < list->GetCount(); ++i) Add(list->GetItem(i));
    return;
  }
  TUserList::Assign(source);
}

void TRefUserList::LoadFromXmlNode(const TXmlNode*) { NotImplemented("LoadFromXmlNode"); }

// With addAll, users already in the target are added again; otherwise they are matched by ID and
// skipped. The changed flag is reset first, so it speaks for this call alone.
void TRefUserList::MergeFrom(TUserList& target, const TUserList& source, bool addAll, bool& changed) {
  changed = false;
  for (int i = 0; i < source.GetCount(); ++i) {
    TUser* user = source.GetItem(i);
    if (addAll || target.IndexOfID(user->GetUserID()) < 0) {
      target.Add(user);
      changed = true;
    }
  }
}

void TRefUserList::LoadFromFadexUserList(const TFadexUserList& payload, int64_t pubGroupId) {
  Clear();
  ModelContext& ctx = ModelCtx();
  TAllUserList& users = ctx.Store().AllUsers();
  for (int i = 0; i < payload.GetCount(); ++i) {
    const TFadexUser* item = payload.GetItem(i);
    if (item->id == 0) continue;
    TUser* user = users.GetOrCreateFromFadexUser(*item);
    // Compares pointers, so a user named twice in the payload is listed once, at the first
    // position.
    if (user && IndexOf(user) < 0) {
      Add(user);
      // A list just loaded is what the contact filter walks next: the
      // user's name is made while its memory is at hand.
      user->PrepareContactFilter(ctx);
    }
  }
  // Numbering waits until the list is complete, so skipped entries leave no gaps. If IDs 5, 0, 5,
  // 9 load as users 5 and 9, they get the numbers 0 and 1.
  if (pubGroupId != 0)
    for (int i = 0; i < GetCount(); ++i) GetItem(i)->SetSortNum(i, pubGroupId);
}

}  // namespace quarv

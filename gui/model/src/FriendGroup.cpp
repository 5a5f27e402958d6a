/*
 * Friend groups and the list that lays them out as rows: each group takes one row, followed by its
 * users that pass the filter while it is expanded. GetRowCount, GetRowObject and IndexOfRow each
 * do this walk on their own, so a change to what takes a row has to be made in all three, or row
 * numbers stop matching the objects behind them. The file also finds users by phone number, copies
 * groups to and from their payload and draws the group row.
 */
#include "quarv/FriendGroup.h"

#include "RowPaint.h"
#include "quarv/FadexGroup.h"
#include "quarv/TextNodeDrawStruct.h"
#include "quarv/User.h"

namespace quarv {

// Both numbers are first compared exactly; after that only the mobile is tried with a leading zero
// on one side or the other. A mobile of 5551234 therefore matches 05551234, and a mobile stored as
// 05551234 matches 5551234, while a telephone has to be identical.
bool MatchesPhone(const TUser& user, const QString& number) {
  // An empty number would match every user without a telephone.
  if (number.isEmpty()) return false;
  const QString& mobile = user.BaseInfo().Mobile;
  if (mobile == number || user.BaseInfo().Telephone == number) return true;
  // Without this, the number "0" would equal a zero put before an empty mobile and match users who
  // have none.
  if (mobile.isEmpty()) return false;
  return QLatin1Char('0') + mobile == number || mobile == QLatin1Char('0') + number;
}

// ---- TBaseUserGroup ----

const TClassInfo& TBaseUserGroup::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TBaseUserGroup>(QStringLiteral("TBaseUserGroup"),
                                                                   &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("ID"), &TBaseUserGroup::ID)
                                     .Field(QStringLiteral("Name"), &TBaseUserGroup::Name)
                                     .Field(QStringLiteral("RefUserList"), &TBaseUserGroup::m_refUserList)
                                     .Build();
  return info;
}

TBaseUserGroup::TBaseUserGroup() : m_refUserList(New<TRefUserList>()) {}
TBaseUserGroup::~TBaseUserGroup() = default;

void TBaseUserGroup::SortUsers() { m_refUserList->Sort(ID); }

// ---- TFriendGroup ----

const TClassInfo& TFriendGroup::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFriendGroup>(QStringLiteral("TFriendGroup"), &TBaseUserGroup::StaticClassInfo())
          .Field(QStringLiteral("Expanded"), &TFriendGroup::Expanded)
          .Field(QStringLiteral("GroupType"), &TFriendGroup::GroupType)
          .Build();
  return info;
}

bool TFriendGroup::MatchKeyword(const QString& keyword) const { return MatchKeywordText(Name, keyword); }

// Only the ID and name are taken over; the expanded state, group type and users of an existing
// group stay as they are.
void TFriendGroup::AssignFromFadexFriendGroup(const TFadexFriendGroup& payload) {
  ID = payload.id;
  Name = payload.name;
}

void TFriendGroup::AssignToFadexFriendGroup(TFadexFriendGroup& payload) const {
  payload.id = ID;
  payload.name = Name;
}

// ---- TFriendGroupList ----

const TClassInfo& TFriendGroupList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFriendGroupList>(QStringLiteral("TFriendGroupList"),
                                                                     &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TFriendGroupList::CreateItem(const QString&) const { return New<TFriendGroup>(); }

int TFriendGroupList::IndexOfID(int64_t groupId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->ID == groupId) return i;
  return -1;
}

TFriendGroup* TFriendGroupList::FindByID(int64_t groupId) const {
  const int i = IndexOfID(groupId);
  return i < 0 ? nullptr : GetItem(i);
}

// Looks in collapsed groups too. A user who is in several groups yields the first of them in list
// order.
TFriendGroup* TFriendGroupList::FindGroupOfUser(int64_t userId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->RefUserList().IndexOfID(userId) >= 0) return GetItem(i);
  return nullptr;
}

// An empty number ends in null, because MatchesPhone rejects it for each user.
TUser* TFriendGroupList::FindUserByPhone(const QString& number) const {
  for (int i = 0; i < GetCount(); ++i) {
    const TRefUserList& users = GetItem(i)->RefUserList();
    for (int j = 0; j < users.GetCount(); ++j)
      if (MatchesPhone(*users.GetItem(j), number)) return users.GetItem(j);
  }
  return nullptr;
}

// A collapsed group adds just its own row. With a first group expanded over three matching users
// and a second one collapsed, the result is 1 + 3 + 1 = 5.
int TFriendGroupList::GetRowCount(TContactFilterSet filterSet) const {
  int rows = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const TFriendGroup* group = GetItem(i);
    ++rows;
    if (group->Expanded) rows += group->RefUserList().GetFilteredCount(filterSet);
  }
  return rows;
}

// Turns a row number into the group or user shown there and sets group to the group it belongs to,
// which for a group row is the object itself. With an expanded group of three matching users
// before a collapsed one, row 0 is the first group, rows 1 to 3 its users and row 4 the second
// group; row 5 gives null for both.
TDrawObject* TFriendGroupList::GetRowObject(int row, TContactFilterSet filterSet,
                                            TFriendGroup*& group) const {
  group = nullptr;
  if (row < 0) return nullptr;
  int at = 0;
  for (int i = 0; i < GetCount(); ++i) {
    TFriendGroup* g = GetItem(i);
    // The comparison uses the number of the current row, and the increment then moves on to the
    // next one whether or not it matched.
    if (at++ == row) {
      group = g;
      return g;
    }
    if (!g->Expanded) continue;
    const TRefUserList& users = g->RefUserList();
    for (int j = 0; j < users.GetCount(); ++j) {
      TUser* user = users.GetItem(j);
      // A user who is filtered out takes no row, so the counter must not move.
      if (!user->MatchContactFilter(filterSet, QString())) continue;
      if (at++ == row) {
        group = g;
        return user;
      }
    }
  }
  return nullptr;
}

// The reverse of GetRowObject, for users only. A user who is filtered out or sits only in
// collapsed groups has no row and gives -1, with group left null; one in several expanded groups
// gives the first row.
int TFriendGroupList::IndexOfRow(const TUser* user, TContactFilterSet filterSet, TFriendGroup*& group) const {
  group = nullptr;
  int at = 0;
  for (int i = 0; i < GetCount(); ++i) {
    TFriendGroup* g = GetItem(i);
    ++at;
    if (!g->Expanded) continue;
    const TRefUserList& users = g->RefUserList();
    for (int j = 0; j < users.GetCount(); ++j) {
      const TUser* candidate = users.GetItem(j);
      if (!candidate->MatchContactFilter(filterSet, QString())) continue;
      if (candidate == user) {
        group = g;
        // The counter has already passed the group row and each shown user before this one, so it
        // is this user's row: the first shown user of the first group is at 1.
        return at;
      }
      ++at;
    }
  }
  return -1;
}

void TFriendGroupList::SortAllUsers() {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->RefUserList().Sort(0);
}

const TClassInfo& TRefFriendGroupList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TRefFriendGroupList>(QStringLiteral("TRefFriendGroupList"),
                                                                        &TFriendGroupList::StaticClassInfo())
                                     .Build();
  return info;
}

// The groups in this list are borrowed, so removing them or destroying the list must leave them
// alive for their owner.
TRefFriendGroupList::TRefFriendGroupList() { SetOwnsObjects(false); }

void TFriendGroup::Draw(QPainter& g, const TTextNodeDrawStruct& ds) const {
  bool showName = true;
  // While the group is collapsed its users have no rows of their own, so the group's name blinks
  // for them: one user in the blink phase is enough to hide it, and the loop then stops.
  // DrawOptions may be null, in which case nothing blinks.
  if (!ds.Expanded && ds.DrawOptions) {
    for (int i = 0; i < RefUserList().GetCount() && showName; ++i) {
      const TUser* user = RefUserList().GetItem(i);
      if (rowpaint::BlinkPhaseOn(*ds.DrawOptions, user->FlashOn, user)) showName = false;
    }
  }
  const QString text = ds.Caption.isEmpty() ? Name : ds.Caption;
  // The size passed on tells how much of the text is the name. For the name "Work" and the caption
  // "Work (3/10)" it is 4; a caption that does not start with the name counts in full.
  rowpaint::DrawGroupRow(g, ds, text, text.startsWith(Name) ? Name.size() : text.size(), false, showName);
}

}  // namespace quarv

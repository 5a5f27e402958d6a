/*
 * Turns the groups and their users into the flat rows of the friends list and derives each row's
 * height and text. TFriendRowTable is built once and then answers by index, while the static
 * functions of TFriendListRows ask the groups anew at each call. A group row holds the group both
 * as its object and as its group, a user row holds the user and the group he is listed under.
 */
#include "quarv/FriendListRows.h"

#include "quarv/BaseDrawOptions.h"
#include "quarv/User.h"

namespace quarv {

namespace {
QString Caption(const QString& name, int online, int total) {
  // Two blanks before the bracket.
  return QStringLiteral("%1  [%2/%3]").arg(name).arg(online).arg(total);
}
}  // namespace

// Example: an expanded group with three users, two of them passing the filter, followed by a
// collapsed group gives four rows: group, user, user, group.
void TFriendRowTable::Build(const TFriendGroupList& groups, TContactFilterSet filter) {
  m_rows.clear();
  for (int i = 0; i < groups.GetCount(); ++i) {
    TFriendGroup* group = groups.GetItem(i);
    m_rows.emplace_back(group, group);
    if (!group->Expanded) continue;
    const TRefUserList& users = group->RefUserList();
    for (int j = 0; j < users.GetCount(); ++j) {
      TUser* user = users.GetItem(j);
      if (user->MatchContactFilter(filter, QString())) m_rows.emplace_back(user, group);
    }
  }
}

// A row of -1 or past the end also sets group to null, so a caller's older value does not survive.
TDrawObject* TFriendRowTable::Object(int row, TFriendGroup*& group) const {
  if (row < 0 || row >= Count()) {
    group = nullptr;
    return nullptr;
  }
  group = m_rows[static_cast<size_t>(row)].second;
  return m_rows[static_cast<size_t>(row)].first;
}

TDrawObject* TFriendListRows::RowObject(const TFriendGroupList& groups, int row, TContactFilterSet filter,
                                        TFriendGroup*& group) {
  return groups.GetRowObject(row, filter, group);
}

// With small avatars and AvatarSelBig on, the selected user's row is the one big row, so a change
// of selection changes row heights.
int TFriendListRows::RowHeight(const TDrawObject* object, bool groupRow, const TBaseDrawOptions& options) {
  if (object == nullptr) return 0;
  if (groupRow) return kSmallRowHeight;
  if (options.AvatarSize() == aseBig) return kBigRowHeight;
  if (options.AvatarSelBig() && options.GetSelected() == object) return kBigRowHeight;
  return kSmallRowHeight;
}

int TFriendListRows::GroupOnline(const TFriendGroup& group, TContactFilterSet filter) {
  return group.RefUserList().GetOnlineCount(filter & ~cfeShowPhoneFriend);
}

// The offline bit is forced on, so the total does not shrink when offline users are hidden; of the
// caller's filter just cfeShowMe counts.
int TFriendListRows::GroupTotal(const TFriendGroup& group, TContactFilterSet filter) {
  return group.RefUserList().GetFilteredCount(cfeShowOfflineContact | (filter & cfeShowMe));
}

// Ten members including me give 9 without cfeShowMe and 10 with it.
int TFriendListRows::FrozenTotal(const TFriendGroup& group, TContactFilterSet filter) {
  const TRefUserList& users = group.RefUserList();
  int total = users.GetCount();
  if (!(filter & cfeShowMe)) {
    for (int i = 0; i < users.GetCount(); ++i) {
      if (users.GetItem(i)->IsMe()) {
        --total;
        break;
      }
    }
  }
  return total;
}

QString TFriendListRows::GroupCaption(const TFriendGroup& group, TContactFilterSet filter) {
  return Caption(group.Name, GroupOnline(group, filter), GroupTotal(group, filter));
}

QString TFriendListRows::FrozenCaption(const TFriendGroup& group, TContactFilterSet filter) {
  return Caption(group.Name, group.RefUserList().GetOnlineCount(filter), FrozenTotal(group, filter));
}

QString TFriendListRows::RowText(const TFriendGroupList& groups, int row, TContactFilterSet filter) {
  TFriendGroup* group = nullptr;
  TDrawObject* object = groups.GetRowObject(row, filter, group);
  if (object == nullptr) return QString();
  if (IsGroupRow(object, group)) return GroupCaption(*group, filter);
  return static_cast<TUser*>(object)->GetDisplayName();
}

QStringList TFriendListRows::RowTexts(const TFriendGroupList& groups, TContactFilterSet filter) {
  QStringList texts;
  const int count = groups.GetRowCount(filter);
  for (int row = 0; row < count; ++row) texts << RowText(groups, row, filter);
  return texts;
}

}  // namespace quarv

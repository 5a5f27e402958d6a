#pragma once

// The rules of the friend list that need no widget: what a row shows, how
// high it is and the counts of a group's caption. The list box and its
// tests use them alike. Nothing is cached: a row is resolved each time
// from the groups in list order.
//
// GUI thread only.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "quarv/FriendGroup.h"
#include "quarv/ListUser.h"

namespace quarv {

class TBaseDrawOptions;
class TUser;

// The rows of one pass over the groups (a paint, a mouse or key event):
// each row's object and group, so that a pass resolves each row once.
class TFriendRowTable {
 public:
  void Build(const TFriendGroupList& groups, TContactFilterSet filter);
  int Count() const { return static_cast<int>(m_rows.size()); }
  // Null and no group past the end.
  TDrawObject* Object(int row, TFriendGroup*& group) const;

 private:
  std::vector<std::pair<TDrawObject*, TFriendGroup*>> m_rows;
};

class TFriendListRows {
 public:
  // Group rows and user rows of a small size.
  static constexpr int kSmallRowHeight = 30;
  // User rows with big avatars, and the selected one with AvatarSelBig.
  static constexpr int kBigRowHeight = 60;
  // The clickable band of a frozen header.
  static constexpr int kFrozenHeaderHeight = 25;
  // The group drawn in the frozen header.
  static constexpr int kFrozenGroupHeight = 23;

  // The row's object (a group or a user) and its group; null past the end.
  static TDrawObject* RowObject(const TFriendGroupList& groups, int row, TContactFilterSet filter,
                                TFriendGroup*& group);
  static bool IsGroupRow(const TDrawObject* object, const TFriendGroup* group) {
    return object != nullptr && object == group;
  }
  // 30 for a group; for a user 60 with big avatars, else 30 but 60 for the
  // first selected object when AvatarSelBig; 0 for no object.
  static int RowHeight(const TDrawObject* object, bool groupRow, const TBaseDrawOptions& options);
  // The group row's counts: online users but phone friends; every user but
  // phone friends (and me unless the filter shows me).
  static int GroupOnline(const TFriendGroup& group, TContactFilterSet filter);
  static int GroupTotal(const TFriendGroup& group, TContactFilterSet filter);
  // The frozen header's total: every user of the group, me only when shown.
  static int FrozenTotal(const TFriendGroup& group, TContactFilterSet filter);
  // "<name>  [online/total]" of the group row and of the frozen header.
  static QString GroupCaption(const TFriendGroup& group, TContactFilterSet filter);
  static QString FrozenCaption(const TFriendGroup& group, TContactFilterSet filter);
  // What the row shows: the group's caption with its counts, or the user's
  // display name (type-ahead, screen readers and the test probe read these).
  static QString RowText(const TFriendGroupList& groups, int row, TContactFilterSet filter);
  static QStringList RowTexts(const TFriendGroupList& groups, TContactFilterSet filter);
};

}  // namespace quarv

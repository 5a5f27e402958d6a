/*
 * Answers questions about one conversation partner by casting DestObject to each known type, so
 * the name is not cached here and a changed one shows on the next call.
 */
#include "quarv/RecentItem.h"

#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/PubGroup.h"
#include "quarv/User.h"

namespace quarv {

// The first matching type wins; a null object fails all the casts and ends in Other.
// TRecentItemList compares kinds by their numeric values, so the order of the enumerators decides
// how the kinds are grouped.
TRecentKind TRecentItem::KindOf(const TDrawObject* object) {
  if (dynamic_cast<const TPubGroup*>(object) != nullptr) return TRecentKind::PubGroup;
  if (dynamic_cast<const TCrowd*>(object) != nullptr) return TRecentKind::Crowd;
  if (dynamic_cast<const TDiscussion*>(object) != nullptr) return TRecentKind::Discussion;
  if (dynamic_cast<const TUser*>(object) != nullptr) return TRecentKind::User;
  return TRecentKind::Other;
}

TUser* TRecentItem::User() const { return dynamic_cast<TUser*>(DestObject); }
TCrowd* TRecentItem::Crowd() const { return dynamic_cast<TCrowd*>(DestObject); }
TDiscussion* TRecentItem::Discussion() const { return dynamic_cast<TDiscussion*>(DestObject); }
TPubGroup* TRecentItem::PubGroup() const { return dynamic_cast<TPubGroup*>(DestObject); }

QString TRecentItem::GetRecentName() const {
  if (const TUser* user = User()) return user->GetDisplayName();
  if (const TPubGroup* group = PubGroup()) return group->Name;
  if (const TCrowd* crowd = Crowd()) return crowd->CrowdName;
  if (const TDiscussion* discussion = Discussion()) return discussion->GetDisplayName();
  return QString();
}

bool TRecentItem::MatchFilter(TContactFilterSet filter, const QString& keyword,
                              TRecentViewType viewType) const {
  if (DestObject == nullptr) return false;
  // Users drop out of the groups view, and the other partners out of the users view; any other
  // view type admits both. The contact filter applies to users alone, the rest being matched by
  // keyword only.
  if (const TUser* user = User()) return viewType != rvtGroups && user->MatchContactFilter(filter, keyword);
  if (viewType == rvtUsers) return false;
  if (const TPubGroup* group = PubGroup()) return group->MatchKeyword(keyword);
  if (const TCrowd* crowd = Crowd()) return crowd->MatchKeyword(keyword);
  if (const TDiscussion* discussion = Discussion()) return discussion->MatchKeyword(keyword);
  return false;
}

}  // namespace quarv

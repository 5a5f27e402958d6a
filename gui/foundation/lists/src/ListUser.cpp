/*
 * Decides whether a contact passes a list's filter: offline contacts and the current user need
 * their flag, and the name must contain the text in any case.
 */
#include "quarv/ListUser.h"

#include "quarv/GuiServices.h"

namespace quarv {

bool TListUser::MatchContactFilter(TContactFilterSet filterSet, const QString& filterText) const {
  if (!(filterSet & cfeShowOfflineContact) && !IsOnlineStatus(IMStatus())) return false;
  if (!(filterSet & cfeShowMe) && GuiServices().CurrentUser && GuiServices().CurrentUser() == this)
    return false;
  return filterText.isEmpty() || GetDisplayName().contains(filterText, Qt::CaseInsensitive);
}

}  // namespace quarv

#pragma once

// The walks the lists of crowds, discussions and conferences share.

#include <QString>

#include "quarv/QuarvRtti.h"

namespace quarv::modellists {

// How many items pass MatchKeyword.
template <class List>
int CountMatching(const List& list, const QString& keyword) {
  int count = 0;
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetItem(i)->MatchKeyword(keyword)) ++count;
  return count;
}

// The n-th item (from 0) that passes MatchKeyword; null when none.
template <class List>
auto NthMatching(const List& list, int n, const QString& keyword) -> decltype(list.GetItem(0)) {
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetItem(i)->MatchKeyword(keyword) && n-- == 0) return list.GetItem(i);
  return nullptr;
}

// From a list of the same class: the same references in order. False for
// any other source (the caller takes the generic assignment).
template <class RefList>
bool AssignReferences(RefList& target, const TRttiObject* source) {
  const auto* list = dynamic_cast<const RefList*>(source);
  if (!list) return false;
  if (list == &target) return true;
  target.Clear();
  for (int i = 0; i < list->GetCount(); ++i) target.Add(list->GetItem(i));
  return true;
}

}  // namespace quarv::modellists

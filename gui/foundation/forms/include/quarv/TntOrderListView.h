#pragma once

// A list view that shows its sort column's arrow.
//
// GUI thread only.

#include "quarv/TntListViewFix.h"

namespace quarv {

// Shows the sort column's arrow in the header: down when descending, up
// otherwise; no arrow for column -1.
class TTntOrderListView : public TTntListViewFix {
 public:
  explicit TTntOrderListView(QWidget* parent = nullptr);

  int SortColumn() const { return m_sortColumn; }
  bool SortDesc() const { return m_sortDesc; }
  void SetSortColumn(int column);
  void SetSortDesc(bool descending);

 private:
  void ShowSortArrow();

  int m_sortColumn = -1;
  bool m_sortDesc = false;
};

}  // namespace quarv

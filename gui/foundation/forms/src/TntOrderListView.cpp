/*
 * Keeps a sort column and direction and mirrors them in the header's arrow; the rows are not
 * reordered here. Both setters ignore an unchanged value.
 */
#include "quarv/TntOrderListView.h"

#include <QHeaderView>

namespace quarv {

TTntOrderListView::TTntOrderListView(QWidget* parent) : TTntListViewFix(parent) { ShowSortArrow(); }

void TTntOrderListView::SetSortColumn(int column) {
  if (column == m_sortColumn) return;
  m_sortColumn = column;
  ShowSortArrow();
}

void TTntOrderListView::SetSortDesc(bool descending) {
  if (descending == m_sortDesc) return;
  m_sortDesc = descending;
  ShowSortArrow();
}

void TTntOrderListView::ShowSortArrow() {
  QHeaderView* head = header();
  // A negative column means unsorted and hides the arrow.
  head->setSortIndicatorShown(m_sortColumn >= 0);
  if (m_sortColumn >= 0)
    head->setSortIndicator(m_sortColumn, m_sortDesc ? Qt::DescendingOrder : Qt::AscendingOrder);
  head->viewport()->update();
}

}  // namespace quarv

/*
 * Feeds the log viewer's table without copying entries: the model keeps only a row count and
 * fetches each cell from the form's list under the form's lock. SetRowCount makes new entries
 * visible, so the list may be longer than the table for a while.
 */
#include "LogItemModel.h"

#include <QLocale>

#include "quarv/QuarvSysfn.h"
#include "quarv/ViewLogFrm.h"

namespace quarv {

TLogItemModel::TLogItemModel(TViewLogForm* form) : QAbstractTableModel(form), m_form(form) {}

void TLogItemModel::SetRowCount(int count) {
  if (count == m_rows) return;
  if (count > m_rows) {
    // Qt wants the first and last new row, both inclusive: growing from 3 to 5 rows announces 3
    // and 4.
    beginInsertRows(QModelIndex(), m_rows, count - 1);
    m_rows = count;
    endInsertRows();
  } else {
    beginResetModel();
    m_rows = count;
    endResetModel();
  }
}

int TLogItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TLogItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TLogItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return QVariant();
  std::lock_guard lock(m_form->m_lock);
  // The list can be shorter than the announced row count, so the row is checked again while the
  // lock is held.
  if (index.row() >= m_form->m_items.GetCount()) return QVariant();
  const TLogItem* item = m_form->m_items.Item(index.row());
  switch (index.column()) {
    case 0:
      return QLocale::system().toString(DateTimeToQDateTime(item->DateTime), QLocale::ShortFormat);
    case 1:
      return QuarvEnumInfo(item->LogType).Name(item->LogType);
    default:
      return item->Content;
  }
}

QVariant TLogItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case 0:
      return tr("Time");
    case 1:
      return tr("Type");
    default:
      return tr("Content");
  }
}

}  // namespace quarv

/*
 * Presents a list of checkable SMS items as a three-column table without owning them: count, item,
 * text and icon come from the callbacks in m_source. The row count is cached by Reload, so the
 * owner must call it after adding or removing items, while Repaint is enough when only their
 * contents or checks changed. Attach binds the model to its view and filters the view's keys. A
 * check set through the model passes through setData, which writes the item's Checked and then
 * emits CheckToggled.
 */
#include "quarv/SMSCheckListModel.h"

#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>

#include "quarv/SMSItems.h"

namespace quarv {

namespace smschecklist {

constexpr int kColumnsLast = 2;

constexpr int kColumns = 3;
// The first column is grey, the others black.
const QColor kFirstColumn(0x80, 0x80, 0x80);

}  // namespace smschecklist

TSMSCheckListModel::TSMSCheckListModel(QObject* parent, TSource source)
    : QAbstractTableModel(parent), m_source(std::move(source)) {}

// Must run before SetColumnWidths, which does nothing while there is no view.
void TSMSCheckListModel::Attach(QTreeView* view) {
  m_view = view;
  view->setModel(this);
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The middle column (the text) takes what the others leave.
  view->header()->setStretchLastSection(false);
  // Needs the model set above: until then the header has no section 1 to stretch.
  view->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  view->installEventFilter(this);
  connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) Q_EMIT RowActivated(index.row());
  });
}

bool TSMSCheckListModel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_view && event->type() == QEvent::KeyPress &&
      (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
       static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)) {
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) Q_EMIT RowActivated(current.row());
    // Consumed even without a current row, so the view does not handle Enter a second time.
    return true;
  }
  if (watched == m_view && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    // The row's check, whichever column holds the focus.
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) {
      const QModelIndex box = index(current.row(), 0);
      // Goes through setData rather than writing the item, so the space bar gives the same
      // dataChanged and CheckToggled as a mouse click.
      setData(box, data(box, Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
              Qt::CheckStateRole);
    }
    return true;
  }
  return QAbstractTableModel::eventFilter(watched, event);
}

void TSMSCheckListModel::SetColumnWidths(int first, int minimumLast) {
  if (m_view == nullptr) return;
  // The item's padding and the header's sort room.
  constexpr int kDatePadding = 24;
  m_view->setColumnWidth(0, first);
  const int date =
      m_view->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + kDatePadding;
  // The last column is never narrower than a full timestamp. If the sample measures 120 pixels,
  // date is 144: a minimumLast of 100 gives 144, one of 160 stays 160.
  m_view->setColumnWidth(smschecklist::kColumnsLast, std::max(minimumLast, date));
}

void TSMSCheckListModel::SetHeaders(const QStringList& headers) {
  m_headers = headers;
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, smschecklist::kColumns - 1);
}

// The count is read inside the reset, so the view drops its old indexes together with the old
// count. A reset also clears the view's selection and current row; the check marks survive because
// they live in the items.
void TSMSCheckListModel::Reload() {
  beginResetModel();
  m_rows = m_source.count();
  endResetModel();
}

void TSMSCheckListModel::Repaint() {
  // With no rows the lower corner would be row -1, an invalid index, hence the guard.
  if (m_rows > 0) Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, smschecklist::kColumns - 1));
}

// The table is flat: a tree view also asks for the children of each row, and a valid parent has
// none.
int TSMSCheckListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TSMSCheckListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : smschecklist::kColumns;
}

QVariant TSMSCheckListModel::data(const QModelIndex& index, int role) const {
  // The cached count and the null check below both guard against a row the source no longer has,
  // as can happen between a change of the list and the next Reload.
  if (!index.isValid() || index.row() >= m_rows) return {};
  TBaseSMSItem* item = m_source.item(index.row());
  if (item == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return m_source.text(index.row(), index.column());
    case Qt::CheckStateRole:
      if (index.column() == 0) return static_cast<int>(item->Checked ? Qt::Checked : Qt::Unchecked);
      return {};
    case Qt::DecorationRole:
      // The icon callback is optional; an empty one leaves the row without a picture.
      if (index.column() == 0 && m_source.icon) return m_source.icon(index.row());
      return {};
    case Qt::ForegroundRole:
      if (index.column() == 0) return smschecklist::kFirstColumn;
      return {};
    case Qt::TextAlignmentRole:
      return index.column() == 0 ? QVariant() : QVariant(Qt::AlignCenter);
    default:
      return {};
  }
}

bool TSMSCheckListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0) return false;
  TBaseSMSItem* item = m_source.item(index.row());
  if (item == nullptr) return false;
  // Only the full check counts: a partial check (1) is stored as unchecked. Checked is written
  // before the signals, so a listener that counts the checked items already sees the new state.
  item->Checked = value.toInt() == Qt::Checked;
  Q_EMIT dataChanged(index, index);
  Q_EMIT CheckToggled(index.row());
  return true;
}

Qt::ItemFlags TSMSCheckListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Without this flag the view's delegate would not toggle the box on a click.
  if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

QVariant TSMSCheckListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
    return {};
  return m_headers.at(section);
}

}  // namespace quarv

namespace quarv {

// Titles can also be set one at a time. The list is padded with empty titles up to the section:
// setting section 2 on an empty list first adds three blanks, then replaces the last.
bool TSMSCheckListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                       int role) {
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
      section >= smschecklist::kColumns)
    return false;
  while (m_headers.size() <= section) m_headers << QString();
  m_headers[section] = value.toString();
  Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
  return true;
}

}  // namespace quarv

#pragma once

// The log viewer's table: rows made on demand from the viewer's item list,
// read under the viewer's lock. The row count changes only on the GUI
// thread, when the viewer is told of new items.

#include <QAbstractTableModel>

namespace quarv {

class TViewLogForm;

class TLogItemModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TLogItemModel(TViewLogForm* form);

  // Shows count rows: new rows are appended; a shorter list starts over.
  void SetRowCount(int count);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  TViewLogForm* m_form;
  int m_rows = 0;
};

}  // namespace quarv

#pragma once

// The model of the drafts and conversations lists: a row per item the page
// counts, three columns, the first with the item's check box and icon. The
// page answers the texts and icons; a check toggled with Space or a click
// on the box sets the item's Checked and is reported.
//
// GUI thread only.

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>
#include <functional>

class QTreeView;

namespace quarv {

class TBaseSMSItem;

class TSMSCheckListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  struct TSource {
    std::function<int()> count;
    std::function<TBaseSMSItem*(int row)> item;
    std::function<QString(int row, int column)> text;
    std::function<QIcon(int row)> icon;
  };

  TSMSCheckListModel(QObject* parent, TSource source);

  // Shows the model in the view: rows selected whole, Space toggles the
  // check of the current row, Enter and a double click activate it.
  void Attach(QTreeView* view);
  void SetHeaders(const QStringList& headers);
  // The first column's width, and the last one's: at least the minimum,
  // wide enough for a whole "yyyy-MM-dd hh:mm:ss" in the view's font.
  void SetColumnWidths(int first, int minimumLast);
  // The rows again from the page's count (after loading, deleting, filtering).
  void Reload();
  // The same rows painted again.
  void Repaint();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The translator sets the column captions here.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

 Q_SIGNALS:
  void CheckToggled(int row);
  // Enter on the current row, or a double click on a row.
  void RowActivated(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeView* m_view = nullptr;
  TSource m_source;
  QStringList m_headers;
  int m_rows = 0;
};

}  // namespace quarv

#pragma once

// The rows of a cabinet view: the entries of the folder it shows, in the
// folder's order, with the name, user, time, size and operation columns.
// The view asks; the model reads the entries and fills their cached texts.
//
// GUI thread only.

#include <QAbstractTableModel>
#include <QStringList>

namespace quarv {

class TFileCabFolder;
class TFileCabItem;

class TFileCabListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TColumn { kName = 0, kUser = 1, kTime = 2, kSize = 3, kOperation = 4 };

  TFileCabListModel(QObject* parent, bool selectMode);

  // The folder shown; the rows follow its entries at the next Reload.
  void SetFolder(TFileCabFolder* folder) { m_folder = folder; }
  void Reload();
  void Repaint();
  TFileCabItem* Item(int row) const;
  int RowOf(const TFileCabItem* item) const;

  // The cached texts of the user, time and size columns (filled on first use).
  static QString UserText(TFileCabItem& item);
  static QString TimeText(TFileCabItem& item);
  static QString SizeText(TFileCabItem& item);
  static int IconIndex(TFileCabItem& item);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The translator sets the column captions here.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

 private:
  TFileCabFolder* m_folder = nullptr;
  bool m_selectMode;
  QStringList m_headers;
  int m_rows = 0;
};

}  // namespace quarv

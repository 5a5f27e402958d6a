/*
 * Shows the entries of one folder as a table for a Qt view. m_rows is the row count the view was
 * last told; Reload must follow a change of m_folder or its ChildList, as Item and RowOf hide rows
 * outside that count. Texts and icon indexes are worked out when data first asks for them and are
 * kept in the items themselves, so later paints reuse them. Repaint only announces changed data
 * and keeps the view's rows.
 */
#include "quarv/FileCabListModel.h"

#include <QDateTime>

#include "quarv/AllDataList.h"
#include "quarv/FileCabFile.h"
#include "quarv/FileCabFolder.h"
#include "quarv/IconsForm.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/User.h"

namespace quarv {

TFileCabListModel::TFileCabListModel(QObject* parent, bool selectMode)
    : QAbstractTableModel(parent), m_selectMode(selectMode) {}

void TFileCabListModel::Reload() {
  beginResetModel();
  m_rows = m_folder != nullptr ? m_folder->ChildList.GetCount() : 0;
  endResetModel();
}

void TFileCabListModel::Repaint() {
  // An empty model has no valid corner indexes to send.
  if (m_rows > 0) Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

TFileCabItem* TFileCabListModel::Item(int row) const {
  // ChildList may have shrunk since the last Reload, and m_rows alone would then lead past its
  // end.
  if (m_folder == nullptr || row < 0 || row >= m_rows || row >= m_folder->ChildList.GetCount())
    return nullptr;
  return m_folder->ChildList.GetItem(row);
}

int TFileCabListModel::RowOf(const TFileCabItem* item) const {
  const int row = m_folder != nullptr ? m_folder->ChildList.IndexOf(item) : -1;
  // An entry added since the last Reload may have no row yet. A miss is -1, which passes the test
  // and is returned as it is.
  return row < m_rows ? row : -1;
}

// An empty UserName is looked up again on each call, so the name appears once the user is known.
QString TFileCabListModel::UserText(TFileCabItem& item) {
  // The registry is not asked to make a user here: an unknown id shows none.
  if (item.UserName.isEmpty())
    if (TUser* user = ModelCtx().Store().AllUsers().FindUser(item.UserID))
      item.UserName = user->GetDisplayName();
  return item.UserName;
}

// DateText is kept, so a new DateTime shows only after DateText has been emptied.
QString TFileCabListModel::TimeText(TFileCabItem& item) {
  if (item.DateText.isEmpty())
    item.DateText = DateTimeToQDateTime(item.DateTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  return item.DateText;
}

QString TFileCabListModel::SizeText(TFileCabItem& item) {
  if (item.IsFolder()) return QString();
  auto& file = static_cast<TFileCabFile&>(item);
  if (file.SizeText.isEmpty()) file.SizeText = TQuarvFilefn::FormatFileSize(file.Size);
  return file.SizeText;
}

// A negative ImageIndex means not looked up yet. A file's icon is chosen from its name.
int TFileCabListModel::IconIndex(TFileCabItem& item) {
  if (item.ImageIndex < 0)
    item.ImageIndex = item.IsFolder() ? IconsForm().sil32.GetFolderIconIndex(false)
                                      : IconsForm().sil32.GetFileIconIndex(item.Name);
  return item.ImageIndex;
}

int TFileCabListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TFileCabListModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // kOperation is the last column, so its number is also the count of columns before it; select
  // mode leaves it out.
  return m_selectMode ? kOperation : kOperation + 1;
}

QVariant TFileCabListModel::data(const QModelIndex& index, int role) const {
  TFileCabItem* item = index.isValid() ? Item(index.row()) : nullptr;
  if (item == nullptr) return {};
  const bool folder = item->IsFolder();
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case kName:
          return folder ? item->Name : TFileCabFile::FileNamePart(item->Name);
        case kUser:
          return UserText(*item);
        case kTime:
          // Only a waiting upload shows a blank time; other files and all folders show theirs.
          if (!folder && static_cast<TFileCabFile*>(item)->TransState == TFileCabTransState::ftsUploadWaiting)
            return QString();
          return TimeText(*item);
        case kSize:
          return SizeText(*item);
        default:
          return QString();
      }
    case Qt::ToolTipRole:
      return index.column() == kName ? data(index, Qt::DisplayRole) : QVariant();
    case Qt::AccessibleTextRole:
      return index.column() == kOperation ? QVariant() : data(index, Qt::DisplayRole);
    case Qt::CheckStateRole:
      // In select mode folders show no check box.
      if (index.column() != kName || (m_selectMode && folder)) return {};
      return static_cast<int>(item->Checked ? Qt::Checked : Qt::Unchecked);
    case Qt::DecorationRole:
      if (index.column() != kName) return {};
      return IconsForm().sil32.GetIcon(IconIndex(*item));
    case Qt::TextAlignmentRole:
      if (index.column() == kSize) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

Qt::ItemFlags TFileCabListModel::flags(const QModelIndex& index) const {
  // Checks are the frame's: the view must not toggle them on its own.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant TFileCabListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size()) return {};
  if (role == Qt::DisplayRole) return m_headers.at(section);
  if (role == Qt::TextAlignmentRole && section == kSize) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

bool TFileCabListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                      int role) {
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
      section >= columnCount())
    return false;
  while (m_headers.size() <= section) m_headers << QString();
  // The list has been padded up to this section: setting section 2 first makes three entries, the
  // first two empty.
  m_headers[section] = value.toString();
  Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
  return true;
}

}  // namespace quarv

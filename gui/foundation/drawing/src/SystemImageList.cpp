/*
 * Hands out image-list indexes for file and folder icons, adding each icon the first time its key
 * is asked for. Files are keyed by lower-case extension, so "A.PDF" and "b.pdf" share one image.
 */
#include "quarv/SystemImageList.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

namespace quarv {

int TSystemImageList::IndexFor(const QString& key, const QIcon& icon) {
  const auto it = m_indexOfKey.constFind(key);
  if (it != m_indexOfKey.constEnd()) return *it;
  // A null icon is added as an empty image and its index is kept, so the lookup is not repeated.
  const int index = Add(icon.isNull() ? QImage() : icon.pixmap(Width(), Height()).toImage());
  m_indexOfKey.insert(key, index);
  return index;
}

int TSystemImageList::GetFileIconIndex(const QString& fileName) {
  const QString key = QFileInfo(fileName).suffix().toLower();
  if (m_indexOfKey.contains(key)) return m_indexOfKey.value(key);
  // Matching by extension goes by the name alone, so the file need not exist.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  // The style's icon needs a QApplication; without one the icon stays null.
  if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  }
  return IndexFor(key, icon);
}

int TSystemImageList::GetFolderIconIndex(bool open) {
  // Keys that no extension can take: they hold a "/".
  const QString key = open ? QStringLiteral("/open") : QStringLiteral("/closed");
  if (m_indexOfKey.contains(key)) return m_indexOfKey.value(key);
  QIcon icon = QIcon::fromTheme(open ? QStringLiteral("folder-open") : QStringLiteral("folder"));
  if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    icon = QApplication::style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
  }
  return IndexFor(key, icon);
}

}  // namespace quarv

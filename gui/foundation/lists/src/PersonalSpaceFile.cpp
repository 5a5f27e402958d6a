/*
 * Describes a file in a personal space and the list of such files, with keyword filtering and row
 * drawing. Filling an item from a document and painting it go to callbacks in GuiServices();
 * without them the fill does nothing and Draw paints a plain row itself. The list's filtered
 * methods share MatchKeyword, so counts and positions agree as long as the caller passes them the
 * same keyword.
 */
#include "quarv/PersonalSpaceFile.h"

#include <QFileInfo>

#include "quarv/GuiServices.h"

namespace quarv {

const TClassInfo& TPersonalSpaceFile::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TPersonalSpaceFile>(QStringLiteral("TPersonalSpaceFile"),
                                                                       &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("FileID"), &TPersonalSpaceFile::FileID)
                                     .Field(QStringLiteral("FileName"), &TPersonalSpaceFile::FileName)
                                     .Field(QStringLiteral("FileSize"), &TPersonalSpaceFile::FileSize)
                                     .Field(QStringLiteral("Location"), &TPersonalSpaceFile::Location)
                                     .Field(QStringLiteral("PageCount"), &TPersonalSpaceFile::PageCount)
                                     .Field(QStringLiteral("UploadDate"), &TPersonalSpaceFile::UploadDate)
                                     .Build();
  return info;
}

void TPersonalSpaceFile::AssignFromFadexDoc(const TQuarvBase& doc) {
  if (const auto& assign = GuiServices().AssignPersonalSpaceFile) assign(*this, doc);
}

bool TPersonalSpaceFile::MatchKeyword(const QString& keyword) const {
  // An empty keyword matches every file. The search covers the whole FileName, including any
  // directory part, although Draw shows just the last path component.
  return keyword.isEmpty() || FileName.contains(keyword, Qt::CaseInsensitive);
}

void TPersonalSpaceFile::Draw(QPainter& g, TPersonalSpaceFileDrawOptions& options, const QRect& rect,
                              bool hot, int nameColWidth, int sizeColWidth, const QImage& checkBox) {
  if (const auto& paint = GuiServices().PaintPersonalSpaceFile) {
    paint(g, *this, options, rect, hot, nameColWidth, sizeColWidth, checkBox);
    return;
  }
  // Centres the check box: a row 30 high with an image 16 high leaves (30 - 16) / 2 = 7 pixels
  // above it.
  const int boxTop = rect.y() + (rect.height() - checkBox.height()) / 2;
  g.drawImage(QPoint(rect.x() + 4, boxTop), checkBox);
  g.setFont(options.Font().GetGPFont());
  g.setPen(Qt::black);
  const int textLeft = rect.x() + 8 + checkBox.width();
  g.drawText(QRect(textLeft, rect.y(), nameColWidth, rect.height()), Qt::AlignVCenter,
             QFileInfo(FileName).fileName());
  g.drawText(QRect(textLeft + nameColWidth, rect.y(), sizeColWidth, rect.height()), Qt::AlignVCenter,
             QString::number(FileSize));
}

// ---- TPersonalSpaceFileList ----

const TClassInfo& TPersonalSpaceFileList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TPersonalSpaceFileList>(QStringLiteral("TPersonalSpaceFileList"),
                                                &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TPersonalSpaceFileList::CreateItem(const QString&) const {
  return New<TPersonalSpaceFile>();
}

void TPersonalSpaceFileList::LoadFromFadexDocList(const TQuarvObjectList& docs) {
  // New documents replace the old rows. Each document yields an item even when no assign callback
  // is set; such items keep their default values.
  Clear();
  for (int i = 0; i < docs.GetCount(); ++i)
    Add(New<TPersonalSpaceFile>())->AssignFromFadexDoc(*docs.GetItem(i));
}

int TPersonalSpaceFileList::GetFilteredCount(const QString& keyword) const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->MatchKeyword(keyword)) ++count;
  return count;
}

// Maps a position among the matching files to the file itself, or nullptr when n is out of range.
TPersonalSpaceFile* TPersonalSpaceFileList::GetFilteredItem(int n, const QString& keyword) const {
  if (n < 0) return nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    TPersonalSpaceFile* file = GetItem(i);
    // n counts down on matches only, because && skips the decrement otherwise. With a.txt, b.doc,
    // c.txt, keyword "txt" and n = 1, a.txt lowers n to 0, b.doc leaves it alone and c.txt is
    // returned.
    if (file->MatchKeyword(keyword) && n-- == 0) return file;
  }
  return nullptr;
}

int TPersonalSpaceFileList::GetCheckedCount(const QString& keyword) const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->Checked && GetItem(i)->MatchKeyword(keyword)) ++count;
  return count;
}

}  // namespace quarv

#pragma once

// A document of my personal space on the server (the documents I can share
// in a conference), with its check mark, and the list of them. The row is
// painted by the data model's painter in the services object (without one
// the check box, the name and the size are written); the data model also
// fills a file from a document payload.
//
// GUI thread only.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>

#include "quarv/DrawObject.h"
#include "quarv/PersonalSpaceFileDrawOptions.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

class TPersonalSpaceFile : public TQuarvPersistent, public TDrawObject {
  QUARV_RTTI_CLASS()

 public:
  // Published.
  QString FileID;
  QString FileName;  // may carry a server path
  int64_t FileSize = 0;
  // The document's address on the server.
  QString Location;
  int PageCount = 0;
  // Local date-time.
  TDateTime UploadDate = 0;

  bool Checked = false;
  // The file type's icon, made on first painting.
  QImage Icon;

  // From a document payload of the modules (the data model's hook; without
  // it nothing changes).
  void AssignFromFadexDoc(const TQuarvBase& doc);
  // An empty keyword matches every file; else the name contains it, case ignored.
  bool MatchKeyword(const QString& keyword) const;
  void Draw(QPainter& g, TPersonalSpaceFileDrawOptions& options, const QRect& rect, bool hot,
            int nameColWidth, int sizeColWidth, const QImage& checkBox);
};

class TPersonalSpaceFileList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TPersonalSpaceFile* GetItem(int index) const {
    return static_cast<TPersonalSpaceFile*>(TQuarvObjectList::GetItem(index));
  }
  // Empties the list, then one file per payload document, in order.
  void LoadFromFadexDocList(const TQuarvObjectList& docs);
  int GetFilteredCount(const QString& keyword) const;
  // The n-th matching file counting from 0; null when there is none.
  TPersonalSpaceFile* GetFilteredItem(int n, const QString& keyword) const;
  // Checked files that match the keyword.
  int GetCheckedCount(const QString& keyword) const;
};

}  // namespace quarv

#pragma once

// One file offered, sent or received, and the notice a group-file transfer
// puts into a chat. TIMFile (one-to-one) and TGroupFile (crowds and
// conferences) build on it.
//
// GUI thread only.

#include <QImage>
#include <cstdint>

#include "quarv/QuarvPersistent.h"
#include "quarv/UIType.h"

namespace quarv {

class TChatData;

QUARV_ENUM(TFileTransStatusEnum, ftsIdle, ftsWaitFor, ftsUploading, ftsUploadPaused, ftsDownloading,
           ftsDownloadPaused)

class TBaseFile : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // The name part of FileName, folders cut ("/" and "\").
  QString GetShortName() const;
  // The group-file notice: a grey line with the text, the file's icon as a
  // link, then the name and size as a link of the given URL and type. The
  // icon is the caller's picture of the file's type (not owned by the item).
  void AppendToChatData(TChatData& data, const QImage& icon, const QString& url, int linkType,
                        const QString& notice) const;

  int64_t BytesTransed = 0;
  QString DownloadURL;
  int ErrorCode = 0;
  int FileIconIndex = 0;
  QString FileID;
  QString FileName;
  int64_t FileSize = 0;
  int64_t FromUserID = 0;
  QString SaveFileName;
  TFileTransStatusEnum Status = ftsIdle;
  EFILETRANSTYPE TransType = FILETRANSTYPE_UNKNOWN;

  // For the showing view (not published).
  int ViewIndex = -1;

 protected:
  // Appends a line in a new grey chat font.
  static void AppendGrayLine(TChatData& data, const QString& text);
  // The icon item (a file-type picture acting as a link), saved as
  // "<user folder>Images/Icons/<extension>.png" when a user folder exists.
  void AppendIcon(TChatData& data, const QImage& icon, const QString& url, int linkType) const;
  // "<name> (<size>)" as a link in a new link font; answers that font's index.
  int AppendNameLink(TChatData& data, const QString& url, int linkType) const;
};

}  // namespace quarv

/*
 * Fills a cabinet file entry from a file payload and back, and ends its running or paused
 * transfer. The two Assign methods mirror each other over the same seven fields, converting the
 * time between UTC and local. Neither touches TransState, so a transfer's state survives a new
 * payload.
 */
#include "quarv/FileCabFile.h"

#include "quarv/CmdSenders.h"
#include "quarv/FadexFile.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/WindowContext.h"

namespace quarv {

const TClassInfo& TFileCabFile::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFileCabFile>(QStringLiteral("TFileCabFile"), &TFileCabItem::StaticClassInfo())
          .Field(QStringLiteral("BytesTransed"), &TFileCabFile::BytesTransed)
          .Field(QStringLiteral("FileID"), &TFileCabFile::FileID)
          .Field(QStringLiteral("Size"), &TFileCabFile::Size)
          .Field(QStringLiteral("TransType"), &TFileCabFile::TransType)
          .Field(QStringLiteral("Url"), &TFileCabFile::Url)
          .Build();
  return info;
}

// Scans from the end, so the last separator wins: "C:\a/b.txt" gives "b.txt". Without a separator
// the name comes back whole; ending in one, it gives an empty text.
QString TFileCabFile::FileNamePart(const QString& name) {
  for (qsizetype i = name.size() - 1; i >= 0; --i) {
    const QChar c = name.at(i);
    if (c == u'/' || c == u'\\' || c == u':') return name.mid(i + 1);
  }
  return name;
}

void TFileCabFile::AssignFromFadexFile(const TFadexFile& file) {
  FileID = file.id;
  Name = FileNamePart(file.name);
  UserID = file.uploader;
  DateTime = TQuarvSysfn::UtcUnixToLocal(file.time);
  Url = file.url;
  Size = file.size;
  EncryptType = file.encrypttype;
}

void TFileCabFile::AssignToFadexFile(TFadexFile& file) const {
  file.id = FileID;
  file.name = Name;
  file.uploader = UserID;
  file.time = TQuarvSysfn::LocalToUtcUnix(DateTime);
  file.url = Url;
  file.size = Size;
  file.encrypttype = EncryptType;
}

void TFileCabFile::StopTransfer() {
  switch (TransState) {
    case TFileCabTransState::ftsUploading:
    case TFileCabTransState::ftsUploadPaused:
      WindowCtx().CmdSenders().FileTrans().CloseSendFile(FileID);
      // Still an upload state, but no longer an active one, so a second call does nothing.
      TransState = TFileCabTransState::ftsUploadWaiting;
      break;
    case TFileCabTransState::ftsDownloading:
    case TFileCabTransState::ftsDownloadPaused:
      WindowCtx().CmdSenders().FileTrans().CloseRecvFile(FileID);
      // Unlike an upload, a stopped download keeps no waiting state.
      TransState = TFileCabTransState::ftsIdle;
      break;
    case TFileCabTransState::ftsIdle:
    case TFileCabTransState::ftsUploadWaiting:
      break;
  }
}

}  // namespace quarv

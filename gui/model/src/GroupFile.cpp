/*
 * Moves a group file between the model and its TFadexFile payload and stops a running transfer.
 * The two Assign methods mirror each other, so a field added to one belongs in the other; Checked
 * and the transfer status are not part of the payload.
 */
#include "quarv/GroupFile.h"

#include "quarv/FadexFile.h"
#include "quarv/ModelContext.h"
#include "quarv/QuarvSysfn.h"

namespace quarv {

const TClassInfo& TGroupFile::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TGroupFile>(QStringLiteral("TGroupFile"), &TBaseFile::StaticClassInfo())
          .Field(QStringLiteral("Checked"), &TGroupFile::Checked)
          .Field(QStringLiteral("UploadDate"), &TGroupFile::UploadDate)
          .Field(QStringLiteral("URL"), &TGroupFile::URL)
          .Build();
  return info;
}

void TGroupFile::AssignFromFadexFile(const TFadexFile& file) {
  FileID = file.id;
  FileName = file.name;
  EncryptType = file.encrypttype;
  FromUserID = file.uploader;
  // The payload carries UTC Unix time and the model a local date, so AssignToFadexFile converts
  // back.
  UploadDate = TQuarvSysfn::UtcUnixToLocal(file.time);
  FileSize = file.size;
  URL = file.url;
}

void TGroupFile::AssignToFadexFile(TFadexFile& file) const {
  file.id = FileID;
  file.name = FileName;
  file.encrypttype = EncryptType;
  file.uploader = FromUserID;
  file.time = TQuarvSysfn::LocalToUtcUnix(UploadDate);
  file.size = FileSize;
  file.url = URL;
}

// A stopped upload goes back to waiting and a stopped download to idle, even when there is no
// request object to tell. Other states are left alone, so a second call does nothing.
void TGroupFile::StopTransfer() {
  ModelRequests* requests = ModelReqs();
  if (Status == ftsUploading || Status == ftsUploadPaused) {
    if (requests) requests->CloseSendFile(FileID);
    Status = ftsWaitFor;
  } else if (Status == ftsDownloading || Status == ftsDownloadPaused) {
    if (requests) requests->CloseRecvFile(FileID);
    Status = ftsIdle;
  }
}

}  // namespace quarv

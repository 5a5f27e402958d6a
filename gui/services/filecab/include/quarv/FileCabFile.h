#pragma once

// A file of a cabinet folder with the local state of the transfer this
// client runs for it.
//
// GUI thread only.

#include "quarv/FileCabItem.h"
#include "quarv/FileCabTypes.h"
#include "quarv/UIType.h"

namespace quarv {

class TFadexFile;

class TFileCabFile : public TFileCabItem {
  QUARV_RTTI_CLASS()

 public:
  // The last component of a server's file name: everything after the last
  // "/", "\" or ":".
  static QString FileNamePart(const QString& name);

  // The transfer state is left as it is.
  void AssignFromFadexFile(const TFadexFile& file);
  void AssignToFadexFile(TFadexFile& file) const;
  // A running or paused upload is closed and waits again; a download is
  // closed and idle; other states send nothing.
  void StopTransfer();

  int64_t BytesTransed = 0;
  // An upload started here has a new GUID without braces until the server's.
  QString FileID;
  int64_t Size = 0;
  EFILETRANSTYPE TransType = FILETRANSTYPE_UNKNOWN;
  QString Url;
  // 1 stored plain; any other value shows the lock.
  int EncryptType = 1;
  TFileCabTransState TransState = TFileCabTransState::ftsIdle;
  QString SizeText;
};

}  // namespace quarv

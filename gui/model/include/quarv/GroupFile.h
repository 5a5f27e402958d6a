#pragma once

// A file shared in a crowd or a conference.
//
// GUI thread only.

#include "quarv/BaseFile.h"

namespace quarv {

class TFadexFile;

class TGroupFile : public TBaseFile {
  QUARV_RTTI_CLASS()

 public:
  void AssignFromFadexFile(const TFadexFile& file);
  void AssignToFadexFile(TFadexFile& file) const;
  // An upload is closed and waits again; a download is closed and idle; any
  // other state sends nothing.
  void StopTransfer();

  bool Checked = false;
  // Local time.
  TDateTime UploadDate = 0;
  QString URL;
  // The payload's encryption type (not published).
  int EncryptType = 0;
};

}  // namespace quarv

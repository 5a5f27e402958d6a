#pragma once

// A shared file of a crowd as its panel lists it: a group file taken from
// the server's record, or an upload or download of this client.
//
// GUI thread only.

#include "quarv/GroupFile.h"

namespace quarv {

class TFadexCrowdFile;

class TCrowdFile : public TGroupFile {
  QUARV_RTTI_CLASS()

 public:
  // Id, name, size, uploader, upload date (UTC to local) and address.
  void AssignFromPayload(const TFadexCrowdFile& file);
  // Uploading, downloading or paused: its row survives a refresh.
  bool IsBusy() const;
  // Busy or waiting to upload.
  bool IsTransferring() const { return IsBusy() || Status == ftsWaitFor; }
};

}  // namespace quarv

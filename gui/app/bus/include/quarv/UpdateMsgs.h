#pragma once

// The event messages of the update family (UpdateApi.h posts them). Sizes are
// 64-bit.

#include <QString>
#include <cstdint>

#include "quarv/QMsg.h"

namespace quarv {

class TUpdateNewVersionFoundMsg : public TQMsg {
  QUARV_QMSG_CLASS(TUpdateNewVersionFoundMsg)

 public:
  QString SetupFile;
  QString InfoFile;
};

class TUpdateDownloadBeginMsg : public TQMsg {
  QUARV_QMSG_CLASS(TUpdateDownloadBeginMsg)

 public:
  int64_t FileSize = 0;
};

class TUpdateDownloadProgressMsg : public TQMsg {
  QUARV_QMSG_CLASS(TUpdateDownloadProgressMsg)

 public:
  int64_t BytesTransed = 0;
};

class TUpdateDownloadEndMsg : public TQMsg {
  QUARV_QMSG_CLASS(TUpdateDownloadEndMsg)

 public:
  int DownloadResult = 0;
};

}  // namespace quarv

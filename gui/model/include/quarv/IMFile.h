#pragma once

// A file of a one-to-one transfer and the notices of its end.
//
// GUI thread only.

#include "quarv/BaseFile.h"

namespace quarv {

class TIMFile : public TBaseFile {
  QUARV_RTTI_CLASS()

 public:
  // The line type of a file handed to the server for later delivery.
  static constexpr int kOfflineLineType = 2;

  TIMFile();

  // One grey line: I am offline, the other side went offline, I cancelled,
  // or the other side cancelled (the first that applies).
  void AppendCanceledNotice(TChatData& data, bool canceledByMe, bool remoteOffline) const;
  void AppendErrorNotice(TChatData& data, int errorCode) const;
  void AppendRefusedNotice(TChatData& data, bool refusedByMe) const;
  // A sent file: one grey line. A received file: a grey line, the file's
  // icon, its name and size, then "open", "open folder" and "forward".
  void AppendFinishedNotice(TChatData& data, const QImage& icon) const;

  // When the transfer began, in milliseconds of the monotonic tick
  // (ModelContext::TickMs); 64 bits, so a long uptime never wraps it.
  int64_t BeginTime = 0;
  // The offer's line type (not published).
  int LineType = 0;
};

}  // namespace quarv

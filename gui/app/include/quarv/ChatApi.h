#pragma once

// The binding of the facade's chat family (the frame is described in
// ImApi.h). A text message is a UTF-8 block passed and received as bytes,
// zero bytes included; binary messages go by id and file name. Event 20605
// is sent by the chat module on its own thread (or the GUI thread); its
// callback posts like every other.

#include <QString>
#include <cstdint>

#include "quarv/UIType.h"

namespace quarv {

class TChatApi {
 public:
  TChatApi() = delete;

  static bool RegisterCallbacks();

  static void ChatSendTextMessage(TGroupType groupType, int64_t groupId, int64_t toUserId,
                                  const QString& textId, const char* text, int textLen);
  static void ChatSendBinaryMessage(TGroupType groupType, int64_t groupId, int64_t toUserId, int binaryType,
                                    const QString& binaryId, const QString& fileName);
  static void ChatMonitorRecvBinary(int binaryType, const QString& binaryId);
};

}  // namespace quarv

#pragma once

// Chat requests (see BaseCoreCmdSender.h): messages with their pictures and
// voice messages, and the watch for received binaries, asked once per id
// (without regard to case) unless its download failed: the sender listens
// for the download results on the process's bus.

#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TChatData;
class TPictureChatItem;

class TChatCmdSender : public TBaseCoreCmdSender {
 public:
  explicit TChatCmdSender(CmdSenderContext& app);
  ~TChatCmdSender() override;

  void MonitorRecvBinary(int binaryType, const QString& binaryId);
  void MonitorRecvPicture(const QString& binaryId);
  void MonitorRecvAudio(const QString& binaryId);
  // A failed download: the id may be asked for again.
  void ForgetMonitoredBinary(const QString& binaryId);
  // The text (with the chat XML), a history row when store is set, then
  // each picture and voice item as a binary. Nothing for a message without items.
  void SendChatData(TGroupType groupType, const TChatData& chatData, bool store, int64_t toUserId,
                    int64_t groupId);
  // The picture's file in my "Images" folder (written when missing), sent
  // as binary type 2; a row of my pictures when stored, never for a conference.
  void SendPicture(TGroupType groupType, const TPictureChatItem& item, bool store, int64_t toUserId,
                   int64_t groupId);
  void SendAudio(TGroupType groupType, const QString& audioId, bool store, int seconds,
                 const QString& fileName, int64_t toUserId, int64_t groupId);

 private:
  QSet<QString> m_monitoredBinaries;    // lower case
  std::unique_ptr<QObject> m_listener;  // owns the bus subscription
};

}  // namespace quarv

/*
 * Sends chat messages with their pictures and voice clips, and asks the chat API to monitor
 * binaries that are due to arrive. An outgoing message first goes out as UTF-8 XML, is then
 * written to the history if the caller wants that, and last has its picture and audio files sent
 * as separate binaries. The set of monitored ids links the two monitor requests with the result
 * listener: a request adds an id, and a failed download takes it out again.
 */
#include "quarv/ChatCmdSender.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <string>

#include "quarv/ChatApi.h"
#include "quarv/ChatAudiosTable.h"
#include "quarv/ChatData.h"
#include "quarv/ChatGraphicsTable.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMsgs.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/HistoriesTable.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/UserDB.h"
#include "util/SafeName.h"

namespace quarv {

namespace {

const QString kSenderClass = QStringLiteral("TChatCmdSender");

}  // namespace

TChatCmdSender::TChatCmdSender(CmdSenderContext& app) : TBaseCoreCmdSender(app), m_listener(new QObject) {
  // The handler captures this and is registered under m_listener, an object this sender owns. A
  // DownloadResult of 0 leaves the id in the set, so later requests for that binary are skipped;
  // another value removes it, so the binary can be requested again.
  MsgMonitor().AddListener<TChatMonitorRecvBinaryResultMsg>(m_listener.get(),
                                                            [this](TChatMonitorRecvBinaryResultMsg& msg) {
                                                              if (msg.DownloadResult != 0) {
                                                                ForgetMonitoredBinary(msg.BinaryID);
                                                              }
                                                            });
}

TChatCmdSender::~TChatCmdSender() = default;

void TChatCmdSender::MonitorRecvBinary(int binaryType, const QString& binaryId) {
  // The set holds lowercased ids, and ForgetMonitoredBinary lowercases too, so "AB-1" and "ab-1"
  // count as one binary. The API still gets the id as the caller spelled it.
  const QString key = binaryId.toLower();
  if (m_monitoredBinaries.contains(key)) return;
  // The key goes in before the API call, so a failure reported while that call is still running
  // finds it and can remove it.
  m_monitoredBinaries.insert(key);
  TChatApi::ChatMonitorRecvBinary(binaryType, binaryId);
}

void TChatCmdSender::MonitorRecvPicture(const QString& binaryId) {
  MonitorRecvBinary(TChatData::kPictureBinary, binaryId);
}

void TChatCmdSender::MonitorRecvAudio(const QString& binaryId) {
  MonitorRecvBinary(TChatData::kAudioBinary, binaryId);
}

void TChatCmdSender::ForgetMonitoredBinary(const QString& binaryId) {
  m_monitoredBinaries.remove(binaryId.toLower());
}

void TChatCmdSender::SendChatData(TGroupType groupType, const TChatData& chatData, bool store,
                                  int64_t toUserId, int64_t groupId) {
  const TChatItemList& items = *chatData.ItemList();
  // A message without items sends nothing and leaves no history row.
  if (items.GetCount() == 0) return;
  const QByteArray xml = chatData.SaveToXmlUtf8(true);
  TChatApi::ChatSendTextMessage(groupType, groupId, toUserId, chatData.MessageID, xml.constData(),
                                static_cast<int>(xml.size()));
  TUserDB* db = App().MyUserDB();
  // Storing is optional on both sides: without a user database the message is still sent, it is
  // just not recorded.
  if (store && db) {
    // A conference or an unaddressed conversation has no history table.
    if (THistoriesTable::IsValidConversation(groupType, toUserId, groupId)) {
      db->HistoriesTable().Insert(groupType, chatData, App().GetServerTimeUtc(), 0, toUserId,
                                  App().MyUserID(), toUserId, groupId);
    } else {
      PalvoLog().Log(kSenderClass, QStringLiteral("SendChatData"), lmtWarning,
                     QStringLiteral("no history for group type %1").arg(groupType));
    }
  }
  // Item types other than pictures and audio need no further sending, because their content went
  // out with the XML above.
  for (int i = 0; i < items.GetCount(); ++i) {
    const TBaseChatItem* item = items.GetItem(i);
    if (const auto* picture = dynamic_cast<const TPictureChatItem*>(item)) {
      // A file-type icon drawn locally travels inside the XML only.
      if (picture->HasBinary()) SendPicture(groupType, *picture, store, toUserId, groupId);
    } else if (const auto* audio = dynamic_cast<const TAudioChatItem*>(item)) {
      const QString fileName = TPalvofn::GetAudioFileName(audio->FileID, audio->FileExt);
      if (fileName.isEmpty()) {
        PalvoLog().Log(kSenderClass, QStringLiteral("SendChatData"), lmtWarning,
                       QStringLiteral("no file for the voice message %1").arg(audio->FileID));
        // Leaves out this voice clip alone; the items after it are still sent.
        continue;
      }
      SendAudio(groupType, audio->FileID, store, audio->Seconds, fileName, toUserId, groupId);
    }
  }
}

void TChatCmdSender::SendPicture(TGroupType groupType, const TPictureChatItem& item, bool store,
                                 int64_t toUserId, int64_t groupId) {
  const TGraphic* picture = item.Picture();
  if (picture == nullptr || picture->IsEmpty()) return;
  // The local file name is built from the picture's GUID and an extension taken from the graphic
  // itself. Without a user folder or a usable name there is no path to send, so the method gives
  // up before calling the API.
  const QString folder = TPalvofn::GetUserFolder();
  const std::optional<std::string> name = palvo::util::ReceivedBinaryFileName(
      item.GUID.toStdString(), TQuarvPicfn::GetGraphicExt(picture).toStdString());
  if (folder.isEmpty() || !name) {
    PalvoLog().Log(kSenderClass, QStringLiteral("SendPicture"), lmtWarning,
                   QStringLiteral("no file for the picture %1").arg(item.GUID));
    return;
  }
  const QString fileName = folder + QStringLiteral("Images/") + QString::fromStdString(*name);
  // A file already present under this GUID is sent as it is, so sending the same picture again
  // does not write it a second time.
  if (!QFileInfo::exists(fileName)) {
    try {
      TPalvofn::SaveGraphicToFile(picture, fileName);
    } catch (const EQuarvError& error) {
      PalvoLog().Log(kSenderClass, QStringLiteral("SendPicture"), lmtError, error.Message());
      return;
    }
  }
  TChatApi::ChatSendBinaryMessage(groupType, groupId, toUserId, TChatData::kPictureBinary, item.GUID,
                                  fileName);
  TUserDB* db = App().MyUserDB();
  // The binary has already been sent at this point. Conference pictures go out like the others but
  // get no row in the graphics table, whatever store says.
  if (!store || !db || groupType == gtConf) return;
  db->ChatGraphicsTable().Save(groupType, item.GUID, App().GetServerTimeUtc(), -1, item.FileExt, toUserId,
                               App().MyUserID(), toUserId, groupId);
}

void TChatCmdSender::SendAudio(TGroupType groupType, const QString& audioId, bool store, int seconds,
                               const QString& fileName, int64_t toUserId, int64_t groupId) {
  TChatApi::ChatSendBinaryMessage(groupType, groupId, toUserId, TChatData::kAudioBinary, audioId, fileName);
  TUserDB* db = App().MyUserDB();
  if (!store || !db || groupType == gtConf) return;
  // QFileInfo::suffix returns the text after the last dot without the dot, so "clip.v2.amr" gives
  // "amr" and ".amr" is stored. A name without a suffix stores an empty extension instead of a
  // lone dot.
  const QString suffix = QFileInfo(fileName).suffix();
  const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
  db->ChatAudiosTable().Save(groupType, audioId, 1, App().GetServerTimeUtc(), -1, seconds, extension,
                             toUserId, App().MyUserID(), toUserId, groupId);
}

}  // namespace quarv

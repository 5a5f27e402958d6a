// Pictures and voice messages of CBabbro: the upload through the IM module
// and the file-transfer module, the "binarymsg" element on the chat
// channel, the download of a received one and the watch of a binary id.
#include <memory>
#include <optional>

#include "Babbro.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/MediaRules.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace {

namespace msg = hubrix::msg;

constexpr int kUnforcedBinaryPool = 1;  // not read: posts are not forced
constexpr int kImFilter = 2;            // BT_IM: only the IM module's file handler takes 11101
// The two nDirection values OnBinaryMsgFileTransFinish accepts; it leaves the table untouched for
// any other.
constexpr int kUploadDirection = 1;
constexpr int kDownloadDirection = 2;
constexpr int kPlainFile = 1;  // 11110's encryption type: none

// Handler arguments may be null, and building a std::string from a null pointer is undefined, so
// null becomes the empty string.
std::string BinaryText(const char* text) { return text ? text : ""; }

// Everything but a picture maps to audio, so an unknown type must be refused before this is
// called, as SendBinaryMessage does.
int FileTypeOf(int binaryType) {
  return binaryType == babbro::kPictureType ? babbro::kFileTypePicture : babbro::kFileTypeAudio;
}

}  // namespace

// The listener reads these values by position, so their order is part of the message. The id comes
// separately because an entry does not hold it: it is the key in m_binaries.
void CBabbro::PostBinaryResult(const BinaryMessageEntry& entry, const std::string& id, int result) {
  ParamXml list;
  list.AddInt(entry.groupType)
      .AddLongLong(entry.groupId)
      .AddLongLong(entry.fromId)
      .AddLongLong(entry.toId)
      .AddInt(entry.binaryType)
      .AddString(id)
      .AddInt(result);
  m_core->Post(msg::kOnChatSendBinaryMessageResult, list.ToString(), false, kUnforcedBinaryPool);
}

// Find and erase happen under one lock, so when two callers race for the same id, one gets the
// entry and the other nullopt. Returning the entry by value lets the caller post and queue without
// holding B.
std::optional<CBabbro::BinaryMessageEntry> CBabbro::TakeBinary(const std::string& id) {
  std::lock_guard<std::mutex> lock(m_binaryMutex);
  auto it = m_binaries.find(id);
  if (it == m_binaries.end()) return std::nullopt;
  BinaryMessageEntry entry = std::move(it->second);
  m_binaries.erase(it);
  return entry;
}

// Starts the upload and returns 0 even when the type is refused; the outcome travels in the result
// message. The entry stored here waits for OnBinaryMsgFileTransFinish or OnBinaryMsgFileTransError
// to take it.
int CBabbro::SendBinaryMessage(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nToUserID,
                               std::int32_t nBinaryType, const char* szBinaryID, const char* szFileName) {
  const std::string fileName = BinaryText(szFileName);
  std::string id = BinaryText(szBinaryID);
  PALVO_LOG_DETAIL("UI-->CLIENT CBabbro::SendBinaryMessage nGroupID = %lld nDstUserID = %lld id=%s file=%s",
                   static_cast<long long>(nGroupID), static_cast<long long>(nToUserID), id.c_str(),
                   fileName.c_str());
  // The id is the table key and later the chat message's sequence id, so an empty one is replaced
  // before anything uses it.
  if (id.empty()) id = CreateUUIDString();
  BinaryMessageEntry entry{nGroupType, nBinaryType, nGroupID, GetUserID(), nToUserID, fileName, 0};
  if (nBinaryType != babbro::kPictureType && nBinaryType != babbro::kAudioType) {
    // No file type exists for it: nothing is sent.
    PALVO_LOG_ERROR("CBabbro::SendBinaryMessage refused binary type %d of id %s", nBinaryType, id.c_str());
    PostBinaryResult(entry, id, babbro::kResultBadType);
    return 0;
  }
  {
    // Stored before the dispatch, so that a quick completion finds its entry. The lock ends with
    // this block because a handler running inside the dispatch may need B, and std::mutex cannot
    // be locked twice by one thread.
    std::lock_guard<std::mutex> lock(m_binaryMutex);
    m_binaries[id] = entry;
  }
  ParamXml list;
  list.AddLongLong(nToUserID)
      .AddString(babbro::WriteFileElement(id, fileName))
      .AddInt(FileTypeOf(nBinaryType));
  m_core->Dispatch(msg::kFileTransInviteImFile, kImFilter, list.ToString().c_str(), false,
                   kUnforcedBinaryPool);
  return 0;
}

// Ends a transfer in either direction: a download is reported to the GUI with the sender's data
// kept in the entry, an upload becomes a chat message carrying the file's URL.
int CBabbro::OnBinaryMsgFileTransFinish(const char* szFileID, const char* szFileName, std::int64_t,
                                        std::int32_t nDirection, const char* szUrl, std::int32_t nFileType,
                                        void*) {
  const std::string id = BinaryText(szFileID);
  // Tested before TakeBinary, which would otherwise remove the entry for a direction nobody
  // handles.
  if (nDirection != kUploadDirection && nDirection != kDownloadDirection) return 0;
  // Absent: another module's file.
  std::optional<BinaryMessageEntry> taken = TakeBinary(id);
  if (!taken) return 0;
  const BinaryMessageEntry& entry = *taken;
  if (nDirection == kDownloadDirection) {
    ParamXml list;
    list.AddInt(entry.groupType)
        .AddLongLong(entry.groupId)
        .AddLongLong(entry.fromId)
        .AddLongLong(entry.toId)
        .AddLongLong(entry.time)
        .AddInt(entry.binaryType)
        .AddString(id)
        .AddString(BinaryText(szFileName));
    m_core->Post(msg::kOnChatRecvBinaryMessage, list.ToString(), false, kUnforcedBinaryPool);
    return 0;
  }
  const babbro::BinaryElement element{
      id, BinaryText(szUrl), nFileType == babbro::kFileTypeAudio ? babbro::kAudioKind : babbro::kPictureKind};
  PendingChatMessage message;
  message.groupType = entry.groupType;
  message.dataType = entry.binaryType;
  message.groupId = entry.groupId;
  message.fromId = entry.fromId;
  message.toId = entry.toId;
  message.seqId = id;
  message.data = babbro::WriteBinaryElement(element);
  // From here the message is pending like any other. The success posted next therefore means
  // uploaded and queued; the peer's receipt is reported separately through 20603.
  QueueAndSend(palvo::util::MakeChatMediaID(entry.groupId, entry.fromId, entry.toId), std::move(message));
  PostBinaryResult(entry, id, babbro::kResultOk);
  ParamXml close;
  close.AddString(id);
  m_core->Post(msg::kCloseFileChannel, close.ToString(), false, kUnforcedBinaryPool);
  return 0;
}

// The id alone finds the entry, whatever the direction, and nError is passed on unchanged as the
// result.
int CBabbro::OnBinaryMsgFileTransError(const char* szFileID, std::int32_t nError, std::int32_t) {
  const std::string id = BinaryText(szFileID);
  // Nothing reads the entry again after its failure.
  std::optional<BinaryMessageEntry> entry = TakeBinary(id);
  if (!entry) return 0;
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_CHAT_SENDBINARYRESULT_RESPONSE sFileID = %s", id.c_str());
  entry->fromId = GetUserID();
  PostBinaryResult(*entry, id, nError);
  return 0;
}

// Checks a received element step by step and starts its download; the GUI hears of it when
// OnBinaryMsgFileTransFinish takes the entry. Runs with H held, so taking B below follows the
// order H, then B.
void CBabbro::vOnRecvBinaryMsg(const MChatTransMessage& record) {
  const int length = static_cast<int>(record.sdata().size());
  if (length == 0 || (record.has_ndatalen() && record.ndatalen() == 0)) {
    PALVO_LOG_ERROR("vOnRecvBinaryMsg 0 == nLength eGroupType = %d nGroupID = %lld sSeqID = %s",
                    record.egrouptype(), static_cast<long long>(record.ngroupid()), record.sseqid().c_str());
    return;
  }
  PALVO_LOG_DETAIL(" CBabbro::vOnRecvBinaryMsg nLen = %d sSeqID = %s", length, record.sseqid().c_str());
  const std::optional<babbro::BinaryElement> element = babbro::ReadBinaryElement(record.sdata());
  // Zero covers both an element that did not parse and a kind that is not known.
  const int binaryType = element ? babbro::BinaryTypeOf(element->filetype) : 0;
  if (binaryType == 0) {
    LogDropped("binary element does not parse or names no known kind", record);
    return;
  }
  // The URL was chosen by the sender, so its host is checked before a folder, an entry or a
  // download exists.
  if (!palvo::util::IsAcceptedDownloadURL(element->url, palvo::util::ConfiguredFileHosts(m_core))) {
    LogDropped("binary URL is not one of the file servers", record);
    return;
  }
  const std::optional<std::string> name = palvo::util::ReceivedMediaFileName(element->id, element->url);
  if (!name) {
    LogDropped("binary id or URL gives no local file name", record);
    return;
  }
  // For user 42 a voice message goes to the work directory plus "Users/42/Audios". No separator is
  // added, so GetWorkDir must end with one.
  const std::string folder = m_core->GetWorkDir() + "Users/" + std::to_string(GetUserID()) +
                             (binaryType == babbro::kAudioType ? "/Audios" : "/Images");
  // A failure returns before the entry is stored, so no entry is left without a download to finish
  // it.
  if (!CreateDirectories(folder)) {
    PALVO_LOG_ERROR("CBabbro::vOnRecvBinaryMsg cannot create %s", folder.c_str());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_binaryMutex);
    // Keyed by the element's id, not the record's sequence id, because the download is requested
    // under that id and reports back with it.
    m_binaries[element->id] =
        BinaryMessageEntry{record.egrouptype(), binaryType,    record.ngroupid(), record.nsrcuserid(),
                           record.ndstuserid(), std::string(), record.ntime()};
  }
  ParamXml list;
  list.AddString(element->url).AddString(element->id).AddString(folder + "/" + *name).AddInt(kPlainFile);
  m_core->Post(msg::kFileTransDownloadFile, list.ToString(), false, kUnforcedBinaryPool);
}

// If the id is new, a watch and its timer start. If the binary came first, FinishMonitor had left
// a mark with watching false; the insertion fails, the mark is removed and no timer runs.
int CBabbro::MonitorRecv(std::int32_t nBinaryType, const char* szBinaryID) {
  const std::string id = BinaryText(szBinaryID);
  PALVO_LOG_DETAIL(" UI--> Client MSG_UI_CHAT_MONITORRECV_REQUEST, type = %d, sSeqID = %s", nBinaryType,
                   id.c_str());
  {
    // M is released before the FinishMonitor call below, which locks it itself. The timer starts
    // under M, so an arrival on another thread cannot try to stop it before it exists.
    std::lock_guard<std::mutex> lock(m_monitorMutex);
    auto [it, added] = m_monitors.try_emplace(id, Monitor{nBinaryType, true});
    if (added) {
      ParamXml list;
      list.AddInt(babbro::kMediaType).AddString(id).AddInt(babbro::kMonitorTicks).AddPointer(this);
      m_core->Invoke(msg::kTimerStart, list.ToString());
      return 0;
    }
  }
  // It arrived first, or is watched already: the watch ends at once.
  FinishMonitor(nBinaryType, id, true);
  return 0;
}

// The binaryType argument matters just for a new mark; a time-out reports the type stored with the
// watch.
void CBabbro::FinishMonitor(int binaryType, const std::string& id, bool arrived) {
  std::lock_guard<std::mutex> lock(m_monitorMutex);
  auto it = m_monitors.find(id);
  if (arrived) {
    if (it == m_monitors.end()) {
      m_monitors.emplace(id, Monitor{binaryType, false});
      return;
    }
    // A mark has no timer, so there is something to stop only for a real watch.
    if (it->second.watching) {
      ParamXml list;
      list.AddString(id);
      m_core->Invoke(msg::kTimerStop, list.ToString());
    }
    m_monitors.erase(it);
    return;
  }
  // An expiry can come after the arrival has already ended the watch; then nothing is reported,
  // and a mark stays for a later MonitorRecv.
  if (it == m_monitors.end() || !it->second.watching) return;
  ParamXml list;
  list.AddInt(it->second.binaryType).AddString(id).AddInt(babbro::kResultNotArrived);
  PALVO_LOG_DETAIL(" Client --> UI MSG_UI_CHAT_MONITORRECV_RESPONSE type = %d, sseqID = %s, nResult = %d",
                   it->second.binaryType, id.c_str(), babbro::kResultNotArrived);
  // Erased after the list and the log line have read the entry, since erasing invalidates the
  // iterator.
  m_monitors.erase(it);
  m_core->Invoke(msg::kOnChatMonitorRecvBinaryResult, list.ToString());
}

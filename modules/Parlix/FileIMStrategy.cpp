/*
 * Runs the file transfers of one-to-one conversations, from the offer to the closing of the
 * channel. An outgoing offer is recorded, sent or held until the peer is online, and started by
 * the server's open; an incoming one is stored, shown to the GUI, answered, and received after the
 * open. m_FileInfoMap, keyed by file id, ties these steps together: opens, cancels and end reports
 * are matched against it. Finished offline uploads are announced to the addressee and followed
 * until answered. m_mutex guards the maps and is released before any message goes out, because the
 * helpers lock it themselves.
 */
#include "FileIMStrategy.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "MediaStrategySupport.h"
#include "ProtoUtil.h"
#include "UserCmdSerializer.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "xml/Element.h"

namespace {

namespace ms = parlix::media;
namespace file = parlix::file;

// The GUI's file text: one element with "id" (the file id) and "name" (the
// local path). False, logged, when it is not one.
bool ReadFileXml(const char* text, std::string& fileId, std::string& path) {
  // A null text is parsed like an empty one. A missing path is not refused here; it fails later,
  // when the file's size is asked for.
  const std::unique_ptr<judo::Element> root = CUserCmdSerializer::ParseText(text ? text : "", "file text");
  if (!root) return false;
  fileId = root->GetAttrib("id");
  path = root->GetAttrib("name");
  if (fileId.empty()) {
    PALVO_LOG_ERROR("file text refused: no file id");
    return false;
  }
  return true;
}

// The size of a regular file; false when it cannot be read as one.
bool RegularFileSize(const std::string& path, std::int64_t& size) {
  std::error_code error;
  // The overloads with an error code report failure without throwing. A directory or a missing
  // file gives false, an empty regular file gives true with size 0, and size is written only on
  // success.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
  const auto bytes = std::filesystem::file_size(path, error);
  // The file may disappear between the two calls, so the second one is checked as well.
  if (error) return false;
  size = static_cast<std::int64_t>(bytes);
  return true;
}

}  // namespace

CFileIMStrategy::CFileIMStrategy() = default;

CFileIMStrategy::~CFileIMStrategy() = default;

void CFileIMStrategy::RegisterMessages(CoreInterface* core) {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  const int im = ms::kBusinessIM;
  Initialize(core);
  // With a null core nothing is registered and m_bRegistered stays false, so UnregisterMessages
  // has nothing to undo.
  if (core == nullptr) return;
  // OnRecvMessage checks only that a data operation is present. Limiting it to IM operations on
  // files rests on the three values at the end of the last row.
  const Fundara::HandlerEntry rows[] = {
      {hubrix::msg::kFileTransInviteImFile,
       MakeHandler<&CFileIMStrategy::SendFTRequest>(pool),
       "CQuarvFileTransmit::SendFTRequest",
       pool,
       {im}},
      {hubrix::msg::kFileTransAcceptImFile,
       MakeHandler<&CFileIMStrategy::AcceptRecvFile>(pool),
       "CQuarvFileTransmit::AcceptRecvFile",
       pool,
       {im}},
      {hubrix::msg::kFileTransRefuseImFile, MakeHandler<&CFileIMStrategy::RefuseRecvFile>(pool),
       "CQuarvFileTransmit::RefuseRecvFile", pool},
      {hubrix::msg::kFileTransCancelImFile,
       MakeHandler<&CFileIMStrategy::CancelInvite>(pool),
       "CQuarvFileTransmit::CancelInvite",
       pool,
       {im}},
      {hubrix::msg::kNotifyOfflineFile,
       MakeHandler<&CFileIMStrategy::NotifyOfflineFile>(pool),
       "CQuarvFileTransmit::NotifyOfflineFile",
       pool,
       {im}},
      {hubrix::msg::kEndTransFile,
       MakeHandler<&CFileIMStrategy::EndTransFile>(),
       "CQuarvFileTransmit::EndTransFile",
       pool,
       {im}},
      {hubrix::msg::kOnFileTransFailure, MakeHandler<&CFileIMStrategy::OnTransFail>(pool),
       "CQuarvFileTransmit::OnTransFail", pool},
      {hubrix::msg::kSendCancelNotifyMsg, MakeHandler<&CFileIMStrategy::SendCancelNotifyMsg>(),
       "CQuarvFileTransmit::SendCancelNotifyMsg", pool},
      {hubrix::msg::kNotifyIMUserStatus, MakeHandler<&CFileIMStrategy::NotifyIMUserStatus>(pool),
       "CChatIMStrategy::NotifyIMUserStatus", pool},
      {hubrix::msg::kRecvQuarvMessage,
       MakeHandler<&CFileIMStrategy::OnRecvMessage>(pool),
       "CFileIMStrategy::OnRecvMessage",
       pool,
       {ms::kBusinessIM, ms::kDataOper, file::kMediaType}},
  };
  m_handlers.Register(core, this, rows);
  m_bRegistered = true;
}

void CFileIMStrategy::UnregisterMessages() {
  if (!m_bRegistered) return;
  m_handlers.Unregister();
  Uninitialize();
  m_bRegistered = false;
}

// ---- Offers ----

int CFileIMStrategy::SendFTRequest(std::int64_t nUserID, const char* szFileXml, std::int32_t nFileType) {
  std::string fileId;
  std::string path;
  // Without a file id there is nothing a failure event could name, so the request ends with the
  // log entry alone.
  if (!ReadFileXml(szFileXml, fileId, path)) return 0;
  PALVO_LOG_DETAIL("UI-->CLIENT CQuarvFileTransmit::SendFTRequest nUserID = %lld sFileID = %s nFileType = %d",
                   static_cast<long long>(nUserID), fileId.c_str(), nFileType);
  // Other file types need no consent from the peer: they are uploaded at once and leave no entry
  // in m_FileInfoMap.
  if (nFileType != file::kOnlineFile && nFileType != file::kOfflineFile) {
    UploadWithoutInvite(nUserID, fileId, path, nFileType);
    return 0;
  }
  // An empty file is a file too; one that cannot be read is not.
  std::int64_t size = 0;
  std::unique_ptr<std::FILE, FileCloser> handle;
  // Opening the file shows that it can really be read, which its size alone does not. The handle
  // is then kept in the transfer's record until the open, a cancel or the removal of the record
  // closes it.
  if (RegularFileSize(path, size)) handle.reset(std::fopen(path.c_str(), "rb"));
  if (handle == nullptr) {
    PostFailure(fileId);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_FilePathMap.try_emplace(fileId, path);
    FileTransInfo& info = m_FileInfoMap[fileId];
    // Offering the same id again starts from a fresh record, and a handle left in the old one is
    // closed by the assignment.
    info = FileTransInfo{};
    // The file id serves as media id until the server's open names the final one in OnRecvOpen. A
    // cancel before that point therefore already has an id to send.
    info.mediaId = fileId;
    info.peer = nUserID;
    info.fileType = nFileType;
    info.direction = file::kSending;
    info.file = std::move(handle);
  }

  ms::PeerStatus status;
  if (nUserID != 0) status = ms::AskPeerStatus(m_pCore, nUserID);
  QuarvMessage envelope;
  CUserCmdSerializer::BuildInviteDataOper(fileId, envelope, EMEDIATYPE_FILE, GetUserID(), GetServerID(),
                                          nUserID, status.serverId, 0, BT_IM);
  MDataOperMessage* oper = envelope.mutable_mdataopermsg();
  MFileDescMessage* desc = oper->add_mfilemsglist();
  desc->set_sfilename(ms::OfferedFileName(path));
  desc->set_sfileid(fileId);
  desc->set_nfilesize(size);
  ms::WriteOwnAddresses(m_pCore, hubrix::msg::kFileGetAddress, *oper->mutable_msrcusermediamsg());
  oper->set_efiletype(static_cast<EFILETYPE>(nFileType));

  // An offline file goes to the server, so its offer needs no peer online. An online file for an
  // absent peer is held in m_WaitInviteMap instead, and NotifyIMUserStatus sends it later.
  if (status.online || nFileType == file::kOfflineFile) {
    PostQuarvMessage(envelope, m_pCore);
    return 0;
  }
  // Called before the lock is taken, because UseStatus locks m_mutex itself and a std::mutex must
  // not be locked twice by one thread. The reference taken here belongs to the waiting offer and
  // is given back when that offer is sent or cancelled.
  UseStatus(nUserID);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_WaitInviteMap[fileId] = std::move(envelope);
  return 0;
}

void CFileIMStrategy::UploadWithoutInvite(std::int64_t userId, const std::string& fileId,
                                          const std::string& path, int fileType) {
  std::int64_t size = 0;
  // The size is not needed for the upload; the call only makes sure the path leads to a regular
  // file.
  if (!RegularFileSize(path, size)) {
    PostFailure(fileId);
    return;
  }
  std::string ip;
  int port = 0;
  int ioType = 0;
  GetMediaServerAddrAndType(file::kMediaType, ip, port, ioType);
  std::unique_ptr<CONNECTIONINFO> info(CreateConnectInfo(ip.c_str(), port, ioType));
  // Role 1 is the sending side, as in OnRecvOpen.
  info->nRole = 1;
  // The channel is requested before the file is sent over it. Ownership of the connection data
  // moves into this call, so info must not be used afterwards.
  ms::HandOverConnectInfo(m_pCore, hubrix::msg::kCreateFileChannel, fileId, std::move(info));
  ParamXml list;
  // The file id appears twice because no open supplies a media id here: the first stands where
  // OnRecvOpen puts the media id, the second is the file id proper.
  list.AddString(fileId)
      .AddString(fileId)
      .AddString(path)
      .AddInt(fileType)
      .AddLongLong(userId)
      .AddPointer(nullptr)
      .AddPointer(nullptr);
  m_pCore->Invoke(hubrix::msg::kSendFile, list.ToString());
}

int CFileIMStrategy::AcceptRecvFile(const char* szFileID, const char* szSaveFileName) {
  const std::string fileId = szFileID ? szFileID : "";
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored before the answer is processed, since InviteRecvFileResult takes the save path out of
    // this map.
    m_FilePathMap.try_emplace(fileId, szSaveFileName ? szSaveFileName : "");
  }
  InviteRecvFileResult(fileId, true);
  return 0;
}

int CFileIMStrategy::RefuseRecvFile(const char* szFileID) {
  InviteRecvFileResult(szFileID ? szFileID : "", false);
  return 0;
}

void CFileIMStrategy::InviteRecvFileResult(const std::string& fileId, bool accept) {
  // Finds the envelope OnRecvInvite kept for this file id. An answer to an unknown offer ends
  // here, and nothing is sent.
  QuarvMessage* stored = GetQuarvMessage(fileId);
  if (stored == nullptr) return;
  // The answer is the received offer itself with the result filled in, so source and destination
  // stay as the offerer set them. OnRecvInvite relies on this when it reads an answer.
  CUserCmdSerializer::SetInviteResult(*stored, accept);
  MDataOperMessage* oper = stored->mutable_mdataopermsg();
  if (accept) {
    // OnRecvOpen builds its connection from the parties' addresses only for online files; an
    // offline file comes through the media server, so no addresses are added for it.
    if (oper->efiletype() != EFILETYPE(file::kOfflineFile))
      ms::WriteAcceptorAddresses(m_pCore, hubrix::msg::kFileGetAddress, GetUserID(), *oper);
    std::string savePath;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (auto it = m_FilePathMap.find(fileId); it != m_FilePathMap.end()) {
        savePath = std::move(it->second);
        m_FilePathMap.erase(it);
      }
      // The receiving side of OnRecvOpen requires this mark; without it the server's open would be
      // dropped.
      if (auto it = m_FileInfoMap.find(fileId); it != m_FileInfoMap.end()) it->second.accepted = true;
    }
    ParamXml list;
    list.AddString(oper->smediaidlist_size() > 0 ? oper->smediaidlist(0) : std::string())
        .AddString(fileId)
        .AddString(savePath);
    // The save path reaches the transfer module before the answer leaves, so it is known by the
    // time the server's open arrives.
    m_pCore->Invoke(hubrix::msg::kAcceptFile, list.ToString());
  }
  const QuarvMessage answer = *stored;
  PostQuarvMessage(answer, m_pCore);
}

int CFileIMStrategy::CancelInvite(const char* szFileID) {
  const std::string fileId = szFileID ? szFileID : "";
  bool known = false;
  std::int64_t waitingFor = 0;
  bool waiting = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (auto it = m_FileInfoMap.find(fileId); it != m_FileInfoMap.end()) {
      known = true;
      // Closes the file but keeps the record, because SendCancelNotify still reads the media id
      // and the peer from it.
      it->second.file.reset();
    }
    if (auto it = m_WaitInviteMap.find(fileId); it != m_WaitInviteMap.end()) {
      waiting = true;
      // The addressee is read before the envelope is erased; it is needed after the lock to give
      // back the presence reference this offer held.
      waitingFor = ms::DestinationOf(it->second.mdataopermsg());
      m_WaitInviteMap.erase(it);
    }
  }
  // Both calls lock m_mutex themselves and so have to wait until the block above has released it.
  if (known) SendCancelNotify(fileId);
  if (waiting) ReleaseStatus(waitingFor);
  return 0;
}

// ---- The server's data operations ----

int CFileIMStrategy::OnRecvMessage(const QuarvMessage* envelope) {
  if (envelope == nullptr || !envelope->has_mdataopermsg()) return 0;
  switch (envelope->mdataopermsg().emediaopertype()) {
    case EMEDIAOPER_INVITE:
      OnRecvInvite(*envelope);
      break;
    case EMEDIAOPER_OPEN:
      OnRecvOpen(*envelope);
      break;
    case EMEDIAOPER_CLOSE:
      dealCancelFile(*envelope);
      break;
    default:
      break;
  }
  return 0;
}

// Sorts three kinds of invitation: the answer to an offer of ours, a refusal, and a new offer from
// a peer. Only the first file description is used.
void CFileIMStrategy::OnRecvInvite(const QuarvMessage& envelope) {
  const MDataOperMessage& oper = envelope.mdataopermsg();
  if (oper.mfilemsglist_size() == 0) return;
  const MFileDescMessage& desc = oper.mfilemsglist(0);
  const std::string& fileId = desc.sfileid();
  if (ms::IsAnswer(oper)) {
    // Only the answer to our own offer, from the user it was made to.
    bool ours = oper.msrcusermediamsg().nuserid() == GetUserID();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      const auto it = m_FileInfoMap.find(fileId);
      // An answer keeps the direction of the offer: if user 5 offered a file to user 7, it still
      // has source 5 and destination 7. So the source must be us, and the destination must be the
      // peer recorded for a file we are sending.
      ours = ours && it != m_FileInfoMap.end() && it->second.direction == file::kSending &&
             it->second.peer == ms::DestinationOf(oper);
    }
    if (!ours) {
      m_unsolicited.Ignore("CFileIMStrategy", oper);
      return;
    }
    // Accepted: the server's open starts the transfer.
    if (oper.binviteresult()) return;
  }
  // An unset result also reads as false, so has_binviteresult is what separates a refusal from a
  // new offer. An answer of ours with a negative result falls through to here as well.
  if (oper.has_binviteresult() && !oper.binviteresult()) {
    // Only the addressee of our own offer may refuse it.
    const std::int64_t refuser = ms::DestinationOf(oper);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_FileInfoMap.find(fileId);
      if (it == m_FileInfoMap.end() || it->second.direction != file::kSending || it->second.peer != refuser) {
        PALVO_LOG_ERROR("CFileIMStrategy: refusal of %s by %lld ignored", fileId.c_str(),
                        static_cast<long long>(refuser));
        return;
      }
      // Dropping the record also closes the file handle it owns.
      m_FileInfoMap.erase(it);
    }
    ParamXml list;
    list.AddString(fileId);
    m_pCore->Post(hubrix::msg::kOnFileTransImFileRefused, list.ToString(), false, ms::kUnforcedPool);
    return;
  }

  const std::int64_t source = oper.msrcusermediamsg().nuserid();
  const std::optional<std::string> name = ms::ReceivedFileName(desc.sfilename());
  if (!name || fileId.empty()) {
    // Nothing to save it under: refuse, so the sender does not wait.
    PALVO_LOG_ERROR("CFileIMStrategy: offer %s of %lld has no usable file name; refused", fileId.c_str(),
                    static_cast<long long>(source));
    // The envelope is const, so the refusal is made on a copy and sent back without asking the
    // GUI.
    QuarvMessage refusal = envelope;
    CUserCmdSerializer::SetInviteResult(refusal, false);
    PostQuarvMessage(refusal, m_pCore);
    return;
  }
  // Must come before AddQuarvMessage: an offer that reuses the id of another transfer is rejected
  // here, before its envelope could be stored under that id and be answered in its place.
  if (!KeepReceived(fileId, source, file::kOnlineFile,
                    oper.smediaidlist_size() > 0 ? oper.smediaidlist(0) : std::string()))
    return;
  AddQuarvMessage(fileId, envelope);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_FT_REQUEST nUserID = %lld sFileID = %s",
                   static_cast<long long>(source), fileId.c_str());
  ParamXml list;
  list.AddLongLong(source)
      .AddString(fileId)
      .AddString(*name)
      .AddLongLong(desc.nfilesize())
      .AddString("")
      .AddInt(file::kLineOnline);
  m_pCore->Post(hubrix::msg::kOnFileTransImFileInvite, list.ToString(), false, ms::kUnforcedPool);
}

// The server's open starts a transfer that both sides agreed to. Each side creates its channel,
// and then the source alone sends the file.
void CFileIMStrategy::OnRecvOpen(const QuarvMessage& envelope) {
  const MDataOperMessage& oper = envelope.mdataopermsg();
  if (oper.efiletype() == EFILETYPE(file::kAvatarFile)) return;
  if (oper.mfilemsglist_size() == 0 || oper.smediaidlist_size() == 0) return;
  const std::string fileId = oper.mfilemsglist(0).sfileid();
  const std::string mediaId = oper.smediaidlist(0);
  const std::int64_t own = GetUserID();
  const bool isSource = oper.msrcusermediamsg().nuserid() == own;
  // The other party is the destination when we are the source, and the source otherwise.
  const std::int64_t other = isSource ? ms::DestinationOf(oper) : oper.msrcusermediamsg().nuserid();

  int fileType = 0;
  std::string sourcePath;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_FileInfoMap.find(fileId);
    if (it == m_FileInfoMap.end()) return;
    FileTransInfo& info = it->second;
    // With own id 5, an open from 5 to 7 needs a record of sending to 7. An open from 7 needs a
    // record of receiving from 7 that the GUI has already accepted.
    const bool ours = info.peer == other && (isSource ? info.direction == file::kSending
                                                      : info.direction == file::kReceiving && info.accepted);
    if (!ours) {
      PALVO_LOG_ERROR("CFileIMStrategy: open of %s with %lld not agreed to, dropped", fileId.c_str(),
                      static_cast<long long>(other));
      return;
    }
    // From now on the transfer goes by the server's media id, which a peer's cancel is matched
    // against and which EndTransFile closes.
    info.mediaId = mediaId;
    fileType = info.fileType;
    if (isSource) {
      PALVO_LOG_DETAIL("Accept file Close File %s", fileId.c_str());
      // Our handle is released before the transfer module is given the path to read.
      info.file.reset();
      if (auto path = m_FilePathMap.find(fileId); path != m_FilePathMap.end()) {
        sourcePath = std::move(path->second);
        m_FilePathMap.erase(path);
      }
    }
  }

  std::string ip;
  int port = 0;
  int ioType = 0;
  GetMediaServerAddrAndType(file::kMediaType, ip, port, ioType);
  std::unique_ptr<CONNECTIONINFO> info;
  // Only an online file takes the parties' addresses from the envelope. Other types connect by the
  // media server's address alone, with role 1 for the sender and 0 for the receiver.
  if (oper.efiletype() == EFILETYPE(file::kOnlineFile)) {
    info = CUserCmdSerializer::BuildConnectInfo(oper, ip, port, isSource, ioType);
  } else {
    info.reset(CreateConnectInfo(ip.c_str(), port, ioType));
    info->nRole = isSource ? 1 : 0;
  }
  // The channel has to be requested before kSendFile below refers to its media id.
  ms::HandOverConnectInfo(m_pCore, hubrix::msg::kCreateFileChannel, mediaId, std::move(info));
  if (!isSource) return;  // the file arrives where 148 said
  ParamXml list;
  list.AddString(mediaId)
      .AddString(fileId)
      .AddString(sourcePath)
      .AddInt(fileType)
      .AddLongLong(other)
      .AddPointer(nullptr)
      .AddPointer(nullptr);
  m_pCore->Invoke(hubrix::msg::kSendFile, list.ToString());
}

void CFileIMStrategy::dealCancelFile(const QuarvMessage& envelope) {
  const MDataOperMessage& oper = envelope.mdataopermsg();
  if (oper.smediaidlist_size() == 0) return;
  const std::string& mediaId = oper.smediaidlist(0);
  const std::int64_t closer = oper.msrcusermediamsg().nuserid();
  std::vector<std::pair<std::string, int>> cancelled;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A close names a media id, not a file id, so the whole map is searched. Matches are only
    // collected here and reported after the lock, since a handler that came back into this class
    // on the same thread would block on m_mutex.
    for (const auto& [fileId, info] : m_FileInfoMap) {
      // A peer cancels only its own transfers with us.
      if (info.mediaId == mediaId && info.peer == closer) cancelled.emplace_back(fileId, info.direction);
    }
  }
  for (const auto& [fileId, direction] : cancelled) {
    ParamXml event;
    event.AddString(fileId);
    m_pCore->Invoke(hubrix::msg::kOnFileTransCanceled, event.ToString());
    ParamXml cancel;
    cancel.AddString(fileId);
    // The recorded direction decides whether the sending or the receiving half is told to stop.
    m_pCore->Invoke(direction == file::kSending ? hubrix::msg::kFileTransCloseSendFile
                                                : hubrix::msg::kFileTransCloseRecvFile,
                    cancel.ToString());
  }
}

// ---- The file-transfer module's reports ----

int CFileIMStrategy::EndTransFile(const char* szFileID, const char* szPath, std::int64_t nSize,
                                  std::int32_t nDirection, const char* szUrl, std::int32_t nFileType,
                                  const char*) {
  const std::string fileId = szFileID ? szFileID : "";
  if (nDirection == file::kSending && nFileType != file::kOnlineFile && nFileType != file::kOfflineFile)
    return 0;
  FileTransInfo ended;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_FileInfoMap.find(fileId);
    if (it == m_FileInfoMap.end()) return 0;
    // The record is taken out under the lock, so a second report for the same file finds nothing
    // and returns. A handle still open in it is closed when ended goes out of scope.
    ended = std::move(it->second);
    m_FileInfoMap.erase(it);
  }
  const std::string name = ms::OfferedFileName(szPath ? szPath : "");
  const std::string url = szUrl ? szUrl : "";
  if (ended.fileType == file::kOfflineFile && ended.direction == file::kSending) {
    // The upload is on the server: tell the addressee where to fetch it.
    const ms::PeerStatus status = ms::AskPeerStatus(m_pCore, ended.peer);
    // An addressee who is online gets the notice over the IM channel, and a copy is kept until
    // they answer. One who is offline gets it through SendDBNotice, with nothing to wait for.
    if (status.online) {
      MOffLineFileMessage filled;
      std::string bytes;
      CUserCmdSerializer::BuildOfflineFileNotice(GetUserID(), ended.peer, fileId, name, nSize, url, filled,
                                                 bytes);
      SendIMData(bytes);
      MIMTransMessage notice;
      notice.set_eimtype(IMDATATYPE_NOTIFYFILE);
      notice.set_nuserid(GetUserID());
      *notice.mutable_mofflinefilemsg() = filled;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_OfflineNotifyMap.try_emplace(fileId, std::move(notice));
      }
      // Watches the addressee while the notice is unanswered: should they go offline first,
      // NotifyIMUserStatus hands the notice to SendDBNotice.
      if (ended.peer != 0) UseStatus(ended.peer);
    } else {
      MFileDescMessage desc;
      desc.set_sfileid(fileId);
      desc.set_sfilename(name);
      desc.set_nfilesize(nSize);
      desc.set_sdownurl(url);
      SendDBNotice(ended.peer, desc);
    }
  }
  ParamXml list;
  // Applies to both directions: whatever was sent or received, the channel is no longer needed
  // once the transfer has ended.
  list.AddString(ended.mediaId);
  m_pCore->Invoke(hubrix::msg::kCloseFileChannel, list.ToString());
  return 0;
}

int CFileIMStrategy::OnTransFail(const char* szFileID, std::int32_t, std::int32_t) {
  const std::string fileId = szFileID ? szFileID : "";
  // The close has to go out before the record is erased, because SendCancelNotify takes the media
  // id and peer from it. It also locks m_mutex itself, hence the lock only afterwards.
  SendCancelNotify(fileId);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_FileInfoMap.erase(fileId);
  return 0;
}

int CFileIMStrategy::SendCancelNotifyMsg(const char* szFileID) {
  SendCancelNotify(szFileID ? szFileID : "");
  return 0;
}

void CFileIMStrategy::SendCancelNotify(const std::string& fileId) {
  std::string mediaId;
  std::int64_t peer = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_FileInfoMap.find(fileId);
    // An unknown or already finished transfer sends no close. The two values are copied out so
    // that the lock is free while the peer's status is asked for.
    if (it == m_FileInfoMap.end()) return;
    mediaId = it->second.mediaId;
    peer = it->second.peer;
  }
  ms::PeerStatus status;
  if (peer != 0) status = ms::AskPeerStatus(m_pCore, peer);
  QuarvMessage envelope;
  CUserCmdSerializer::BuildCloseDataOper(mediaId, envelope, EMEDIATYPE_FILE, GetUserID(), GetServerID(), peer,
                                         status.serverId, 0, BT_IM);
  PostQuarvMessage(envelope, m_pCore);
}

// ---- Offline-file notices ----

void CFileIMStrategy::OnIMChannelNotice(const MOffLineFileMessage& notice) {
  if (m_pCore == nullptr) return;
  // The notice is posted in serialised form so that NotifyOfflineFile handles it on its own pool
  // and not on the caller's thread. Partial serialisation lets a notice with missing required
  // fields through to that handler.
  const std::string bytes = palvo::proto::SerializePartial(notice);
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  m_pCore->Post(hubrix::msg::kNotifyOfflineFile, list.ToString(), false, ms::kUnforcedPool);
}

int CFileIMStrategy::NotifyOfflineFile(hubrix::Bytes data) {
  MOffLineFileMessage notice;
  // The sign is checked before the cast: a size of -1 would otherwise become a huge unsigned
  // length.
  if (data.size < 0 || !palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), notice)) {
    PALVO_LOG_ERROR("CFileIMStrategy: damaged offline-file notice dropped");
    return 0;
  }
  const MFileDescMessage& desc = notice.mfiledescmsg();
  const std::string& fileId = desc.sfileid();
  // An unset enum field reads as its default value, so the presence check makes sure the operation
  // was really given.
  if (notice.eofflinefileoper() == EOFFLINEFILEOPER_RESPONSE && notice.has_eofflinefileoper()) {
    // The addressee has it: only the addressee's answer counts.
    bool answered = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_OfflineNotifyMap.find(fileId);
      // For a notice announced to user 7, a response from 7 removes it, while one from user 9
      // leaves it waiting.
      if (it != m_OfflineNotifyMap.end() &&
          it->second.mofflinefilemsg().ndstuserid() == notice.nsrcuserid()) {
        m_OfflineNotifyMap.erase(it);
        answered = true;
      }
    }
    // Gives back the reference EndTransFile took, and only when a waiting notice was really
    // removed, so a repeated response does not lower the count again.
    if (answered) ReleaseStatus(notice.nsrcuserid());
    return 0;
  }
  // The IM channel shows a user's notices to everyone who watches that user:
  // one for somebody else is neither shown nor answered.
  if (notice.ndstuserid() != 0 && notice.ndstuserid() != GetUserID()) {
    PALVO_LOG_DETAIL("CFileIMStrategy: offline file %s for %lld is not ours", fileId.c_str(),
                     static_cast<long long>(notice.ndstuserid()));
    return 0;
  }

  const std::optional<std::string> name = ms::ReceivedFileName(desc.sfilename());
  // The download address comes from the peer, so it is compared with the configured file hosts
  // before the GUI is given it.
  const bool urlOk = ms::IsAcceptedDownloadURL(desc.sdownurl(), ms::ConfiguredFileHosts(m_pCore));
  if (!name || !urlOk || fileId.empty()) {
    PALVO_LOG_ERROR("CFileIMStrategy: offline file %s of %lld refused (%s)", fileId.c_str(),
                    static_cast<long long>(notice.nsrcuserid()), name ? "download address" : "file name");
  } else if (KeepReceived(fileId, notice.nsrcuserid(), file::kOfflineFile, "")) {
    PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_FILE_INVITE_RESPONSE nUserID = %lld sFileID = %s",
                     static_cast<long long>(notice.nsrcuserid()), fileId.c_str());
    // The same event as for an online offer, but with the download address filled in and the
    // offline line type, by which the GUI can tell the two apart.
    ParamXml list;
    list.AddLongLong(notice.nsrcuserid())
        .AddString(fileId)
        .AddString(*name)
        .AddLongLong(desc.nfilesize())
        .AddString(desc.sdownurl())
        .AddInt(file::kLineOffline);
    m_pCore->Post(hubrix::msg::kOnFileTransImFileInvite, list.ToString(), false, ms::kUnforcedPool);
  }
  if (notice.eofflinefileoper() == EOFFLINEFILEOPER_REQUEST && notice.has_eofflinefileoper()) {
    // Answered even when refused, so the sender stops announcing it.
    std::string bytes;
    CUserCmdSerializer::BuildOfflineFileAnswer(notice, bytes);
    SendIMData(bytes);
  }
  return 0;
}

// ---- Presence ----

int CFileIMStrategy::NotifyIMUserStatus(std::int64_t nUserID, std::int32_t nStatus, const char* sServerID,
                                        void* subscriber) {
  // The chat strategy handles this message as well; only events for a subscription made with this
  // object's pointer are taken.
  if (subscriber != static_cast<void*>(this)) return 0;
  if (nStatus != 0) {
    std::vector<QuarvMessage> ready;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Offers are keyed by file id, so all are checked for this peer. erase returns the next
      // element, which keeps the loop valid while entries are removed.
      for (auto it = m_WaitInviteMap.begin(); it != m_WaitInviteMap.end();) {
        if (ms::DestinationOf(it->second.mdataopermsg()) != nUserID) {
          ++it;
          continue;
        }
        // The offer was built while the peer was offline; the server they are on now has to be
        // filled in before it is sent.
        ms::SetDestinationServer(*it->second.mutable_mdataopermsg(),
                                 ms::ServerIdOf(sServerID ? sServerID : ""));
        ready.push_back(std::move(it->second));
        it = m_WaitInviteMap.erase(it);
      }
    }
    for (const QuarvMessage& envelope : ready) {
      PostQuarvMessage(envelope, m_pCore);
      // One release for each offer sent: with three offers waiting the count goes from 3 to 0, and
      // the last release ends the subscription.
      ReleaseStatus(nUserID);
    }
    return 0;
  }
  std::vector<MOffLineFileMessage> unanswered;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_OfflineNotifyMap.begin(); it != m_OfflineNotifyMap.end();) {
      if (it->second.mofflinefilemsg().ndstuserid() == nUserID) {
        // The addressee left without answering, so the notice is copied out and passed on through
        // SendDBNotice once the lock is free.
        unanswered.push_back(it->second.mofflinefilemsg());
        it = m_OfflineNotifyMap.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const MOffLineFileMessage& notice : unanswered) SendDBNotice(nUserID, notice.mfiledescmsg());
  ReleaseStatus(nUserID);
  return 0;
}

void CFileIMStrategy::onSignalDisConnect() {
  // Forgets every transfer, which also closes the files still held open. Later reports from the
  // transfer module for these ids find no record and are ignored.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_FilePathMap.clear();
  m_FileInfoMap.clear();
  m_OfflineNotifyMap.clear();
  m_WaitInviteMap.clear();
  m_StatusRefMap.clear();
}

// ---- Helpers ----

bool CFileIMStrategy::KeepReceived(const std::string& fileId, std::int64_t peer, int fileType,
                                   const std::string& mediaId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_FileInfoMap.find(fileId);
  // A peer's file id must not take over a transfer of ours or of another
  // peer: an acceptance would then save over the file we send.
  if (it != m_FileInfoMap.end() && (it->second.direction != file::kReceiving || it->second.peer != peer)) {
    PALVO_LOG_ERROR("CFileIMStrategy: file %s of %lld is another transfer's id; ignored", fileId.c_str(),
                    static_cast<long long>(peer));
    return false;
  }
  FileTransInfo& info = m_FileInfoMap[fileId];
  // A repeated offer from the same peer resets the record, including an earlier acceptance, so the
  // GUI has to accept it anew.
  info = FileTransInfo{};
  info.mediaId = mediaId;
  info.peer = peer;
  info.fileType = fileType;
  info.direction = file::kReceiving;
  return true;
}

void CFileIMStrategy::PostFailure(const std::string& fileId) {
  PALVO_LOG_ERROR("CFileIMStrategy: file %s cannot be read", fileId.c_str());
  ParamXml list;
  list.AddString(fileId).AddInt(file::kUnreadableFile).AddInt(file::kSending);
  // OnTransFail is registered for this same message. The callers fail before they record anything,
  // so for a new file id it finds no record and sends no close.
  m_pCore->Post(hubrix::msg::kOnFileTransFailure, list.ToString(), false, ms::kUnforcedPool);
}

void CFileIMStrategy::SendIMData(const std::string& bytes) { ms::SendIMData(m_pCore, bytes); }

void CFileIMStrategy::SendDBNotice(std::int64_t peer, const MFileDescMessage& desc) {
  // Built from the description alone, so it serves both a fresh upload and a notice taken back
  // from m_OfflineNotifyMap.
  std::string bytes;
  CUserCmdSerializer::BuildOfflineFileRequest(peer, desc.sfileid(), desc.sfilename(), desc.nfilesize(),
                                              desc.sdownurl(), bytes);
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  m_pCore->Invoke(hubrix::msg::kSendDBMediaMsg, list.ToString());
}

void CFileIMStrategy::UseStatus(std::int64_t userId) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new user's count starts at 0, so the first use makes it 1 and subscribes; further uses
    // only count up. The subscription itself is made after the lock is released.
    first = ++m_StatusRefMap[userId] == 1;
  }
  if (first) ms::Subscribe(m_pCore, userId, true, this);
}

void CFileIMStrategy::ReleaseStatus(std::int64_t userId) {
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_StatusRefMap.find(userId);
    if (it == m_StatusRefMap.end()) return;
    // A count of 2 drops to 1 and the subscription stays; a count of 1 drops to 0, the entry is
    // removed and the subscription ends. A user without an entry is ignored above.
    if (--it->second <= 0) {
      m_StatusRefMap.erase(it);
      last = true;
    }
  }
  if (last) ms::Subscribe(m_pCore, userId, false, this);
}

#include "Kistra.h"

#include <memory>

#include "ModuleEntry.h"
#include "P2PNetController.h"
#include "ProtoPeek.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/PayloadXml.h"
#include "util/Utility.h"

PALVO_MODULE_ENTRY(CKistra)

namespace {

namespace msg = hubrix::msg;

constexpr int kUnforcedPool = 1;  // not read: posts are not forced
constexpr int kImFilter = 2;      // BT_IM: the file-transfer ends of the IM business
constexpr int kUploadDirection = 1;

std::string Text(const char* text) { return text ? text : ""; }

MFileBoxMessage FileOperation(EMGROPERTYPE type) {
  MFileBoxMessage request;
  request.set_efileboxoper(EFILEBOXOPER_FILE);
  request.mutable_mboxfilemsg()->set_emgropertype(type);
  return request;
}

MFileBoxMessage FolderOperation(EMGROPERTYPE type) {
  MFileBoxMessage request;
  request.set_efileboxoper(EFILEBOXOPER_FOLDER);
  request.mutable_mfoldermsg()->set_emgropertype(type);
  return request;
}

}  // namespace

CKistra::CKistra() { PALVO_LOG_DETAIL("CKistra this = %p", static_cast<void*>(this)); }

CKistra::~CKistra() = default;

bool CKistra::RegisterMessages() {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  CGlobalController::Initialize(m_core);
  CMediaController::Initialize(m_core);
  const Fundara::HandlerEntry rows[] = {
      {msg::kFileBoxGetBaseInfo, MakeHandler<&CKistra::GetFileBoxID>(pool), "CKistra::GetFileBoxID", pool},
      {msg::kFileBoxUploadFile, MakeHandler<&CKistra::UploadFile>(pool), "CKistra::UploadFile", pool},
      {msg::kFileBoxUploadServerFile, MakeHandler<&CKistra::UploadFileFromServer>(pool),
       "CKistra::UploadFileFromServer", pool},
      {msg::kFileBoxDeleteFile, MakeHandler<&CKistra::DelFile>(pool), "CKistra::DelFile", pool},
      {msg::kFileBoxEnumFiles, MakeHandler<&CKistra::GetBoxFiles>(pool), "CKistra::GetBoxFiles", pool},
      {msg::kFileBoxCreateFolder, MakeHandler<&CKistra::CreateFolder>(pool), "CKistra::CreateFolder", pool},
      {msg::kFileBoxDeleteFolder, MakeHandler<&CKistra::DestroyFolder>(pool), "CKistra::DestroyFolder", pool},
      {msg::kFileBoxRenameFile, MakeHandler<&CKistra::RenameFile>(pool), "CKistra::RenameFile", pool},
      {msg::kFileBoxRenameFolder, MakeHandler<&CKistra::RenameFolder>(pool), "CKistra::RenameFolder", pool},
      {msg::kFileBoxMoveFile, MakeHandler<&CKistra::MoveFile>(pool), "CKistra::MoveFile", pool},
      {msg::kFileBoxMoveFolder, MakeHandler<&CKistra::MoveFolder>(pool), "CKistra::MoveFolder", pool},
      {msg::kFileBoxSubscribeBegin, MakeHandler<&CKistra::PayAttentionToFileBoxBegin>(pool),
       "CKistra::PayAttentionToFileBoxBegin", pool},
      {msg::kFileBoxSubscribeEnd, MakeHandler<&CKistra::PayAttentionToFileBoxEnd>(pool),
       "CKistra::PayAttentionToFileBoxEnd", pool},
      {msg::kFileBoxCopyFile, MakeHandler<&CKistra::CopyFileBetweenFileBox>(pool),
       "CKistra::CopyFileBetweenFileBox", pool},
      {msg::kEndTransFile,
       MakeHandler<&CKistra::UploadFinished>(pool),
       "CKistra::UploadFinished",
       pool,
       {kImFilter}},
      {msg::kOnFileTransFailure, MakeHandler<&CKistra::UploadFailed>(pool), "CKistra::UploadFailed", pool},
      {msg::kRecvDBMediaMsg, MakeHandler<&CKistra::OnRecvDBMediaMsg>(), "CKistra::OnRecvDBMediaMsg", pool},
  };
  m_handlers.Register(m_core, this, rows);
  return true;
}

void CKistra::OnUninitialize() {
  m_handlers.Unregister();
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();
  m_bStopped = true;
  CloseAllConnections();
}

void CKistra::SendRequest(const MFileBoxMessage& request) {
  MDBMediaMessage message;
  message.set_edbmessagetype(EDBMSGTYPE_FILEBOX);
  *message.mutable_mfileboxmsg() = request;
  const std::string bytes = palvo::proto::SerializePartial(message);
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  m_core->Post(msg::kSendDBMediaMsg, list.ToString(), false, kUnforcedPool);
}

void CKistra::PostEvents(const std::vector<kistra::Event>& events) {
  for (const kistra::Event& event : events) {
    PALVO_LOG_DETAIL("CLIENT-->UI file box event %d", event.msgId);
    m_core->Post(event.msgId, event.params, false, kUnforcedPool);
  }
}

void CKistra::InvokeHeartBeat(int msgId) {
  ParamXml list;
  list.AddCString(kistra::kHeartBeatKey);
  m_core->Invoke(msgId, list.ToString());
}

void CKistra::LogBad(const char* what, int length) {
  int suppressed = 0;
  if (m_badLog.Allow(suppressed))
    PALVO_LOG(2, "CKistra dropped %s of %d bytes (%d more)", what, length, suppressed);
}

// Requests.

int CKistra::GetFileBoxID(std::int32_t nFileBoxType, std::int64_t nID) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_GETFILEBOXINFO_REQUEST nFileBoxType = %d nID = %lld",
                   nFileBoxType, static_cast<long long>(nID));
  MFileBoxMessage request;
  request.set_efileboxoper(EFILEBOXOPER_BOXMESSAGE);
  MGetBoxMessage* get = request.mutable_mgetboxmsg();
  switch (nFileBoxType) {
    case EGETBOXOPER_USER:
      get->set_egetboxoper(EGETBOXOPER_USER);
      get->mutable_muserboxmsg()->set_nuserid(nID);
      break;
    case EGETBOXOPER_GROUP:
      get->set_egetboxoper(EGETBOXOPER_GROUP);
      get->mutable_mgroupboxmsg()->set_ngroupid(nID);
      break;
    case EGETBOXOPER_ORG:
      get->set_egetboxoper(EGETBOXOPER_ORG);
      get->mutable_morgboxmsg()->set_norgid(nID);
      break;
    default:
      break;
  }
  SendRequest(request);
  return 0;
}

int CKistra::UploadFile(std::int64_t nFileBoxID, std::int64_t nFolderID, const char* szFileXml) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_UPLOADFILE_REQUEST nFileBoxID = %lld nFolderID = %lld",
                   static_cast<long long>(nFileBoxID), static_cast<long long>(nFolderID));
  MFileDescMessage file;
  if (!XmlToFileDescMessage(szFileXml, file) || file.sfileid().empty() || file.sfilename().empty()) {
    PALVO_LOG_ERROR("CKistra::UploadFile: the file element names no file id and file");
    return 0;
  }
  const std::string fileId = file.sfileid();
  std::string ip;
  int port = 0;
  int ioType = IO_SERVICE_TCP;
  GetMediaServerAddrAndType(kistra::kFileMediaType, ip, port, ioType);
  PALVO_LOG_DETAIL("CreateFileChannel-sIP = %s, nPort = %d", ip.c_str(), port);
  {
    std::unique_ptr<CONNECTIONINFO> info(CreateConnectInfo(ip.c_str(), port, ioType));
    ParamXml open;
    open.AddString(fileId).AddPointer(info.get());
    // The file-transfer module owns the record once its handler ran.
    if (m_core->Invoke(msg::kCreateFileChannel, open.ToString()) != -1) (void)info.release();
  }
  auto context =
      std::make_unique<BoxUploadContext>(BoxUploadContext{nFolderID, nFileBoxID, file.eencrypttype()});
  void* cookie = context.get();
  {
    std::lock_guard<std::mutex> lock(m_uploadMutex);
    m_uploads[fileId] = std::move(context);
  }
  std::int32_t encryptType = file.eencrypttype();
  ParamXml send;
  send.AddString(fileId)
      .AddString(fileId)
      .AddString(file.sfilename())
      .AddInt(kistra::kBoxFileType)
      .AddLongLong(0)
      .AddPointer(&encryptType)
      .AddPointer(cookie);
  m_core->Invoke(msg::kSendFile, send.ToString());
  return 0;
}

int CKistra::UploadFinished(const char* szFileID, const char* szFileName, std::int64_t nFileSize,
                            std::int32_t nDirection, const char* szUrl, std::int32_t nFileType, void*) {
  const std::string fileId = Text(szFileID);
  const std::string url = Text(szUrl);
  if (nDirection != kUploadDirection || nFileType != kistra::kBoxFileType || url.empty()) return 0;
  std::unique_ptr<BoxUploadContext> context;
  {
    std::lock_guard<std::mutex> lock(m_uploadMutex);
    auto it = m_uploads.find(fileId);
    if (it == m_uploads.end()) return 0;
    context = std::move(it->second);
    m_uploads.erase(it);
  }
  PALVO_LOG_DETAIL("CKistra::UploadFinished--sFileID = %s, sFileName = %s, nFileSize = %lld, sDownURL = %s",
                   fileId.c_str(), Text(szFileName).c_str(), static_cast<long long>(nFileSize), url.c_str());
  std::string name = Text(szFileName);
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  MFileBoxMessage request = FileOperation(EMGROPERTYPE_ADD);
  MAddBoxFileMessage* add = request.mutable_mboxfilemsg()->mutable_maddboxfilemsg();
  add->mutable_mboxmsg()->set_nboxid(context->boxId);
  add->set_nfolderid(context->folderId);
  MFileDescMessage* desc = add->mutable_mfiledescmsg();
  desc->set_sfileid(fileId);
  desc->set_sfilename(name);
  desc->set_nfilesize(nFileSize);
  desc->set_sdownurl(url);
  desc->set_nuploaduserid(GetUserID());
  if (EENCRYPTTYPE_IsValid(context->encryptType))
    desc->set_eencrypttype(static_cast<EENCRYPTTYPE>(context->encryptType));
  SendRequest(request);
  m_core->Post(msg::kCloseFileChannel, ParamXml().AddString(fileId).ToString(), false, kUnforcedPool);
  return 0;
}

int CKistra::UploadFailed(const char* szFileID, std::int32_t nError, std::int32_t) {
  const std::string fileId = Text(szFileID);
  {
    std::lock_guard<std::mutex> lock(m_uploadMutex);
    if (m_uploads.erase(fileId) == 0) return 0;
  }
  PALVO_LOG(3, "CKistra: the upload of %s failed (%d); its channel closes", fileId.c_str(), nError);
  m_core->Post(msg::kCloseFileChannel, ParamXml().AddString(fileId).ToString(), false, kUnforcedPool);
  return 0;
}

int CKistra::UploadFileFromServer(std::int64_t nFileBoxID, std::int64_t nFolderID, const char* szFileID,
                                  const char* szFileXml) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_UPLOADFILEFROMSERVER_REQUEST nFileBoxID = %lld szFileID = %s",
                   static_cast<long long>(nFileBoxID), Text(szFileID).c_str());
  MFileBoxMessage request = FileOperation(EMGROPERTYPE_ADD);
  MAddBoxFileMessage* add = request.mutable_mboxfilemsg()->mutable_maddboxfilemsg();
  if (!XmlToFileDescMessage(szFileXml, *add->mutable_mfiledescmsg())) return 0;
  add->mutable_mboxmsg()->set_nboxid(nFileBoxID);
  add->set_nfolderid(nFolderID);
  add->mutable_mfiledescmsg()->set_sfileid(Text(szFileID));
  add->mutable_mfiledescmsg()->set_nuploaduserid(GetUserID());
  SendRequest(request);
  return 0;
}

int CKistra::DelFile(std::int64_t nFileBoxID, std::int64_t nFolderID, const char* szFileID,
                     std::int64_t nFileSize) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_DELFILE_REQUEST nFileBoxID = %lld szFileID = %s",
                   static_cast<long long>(nFileBoxID), Text(szFileID).c_str());
  MFileBoxMessage request = FileOperation(EMGROPERTYPE_DEL);
  MDelBoxFileMessage* del = request.mutable_mboxfilemsg()->mutable_mdelboxfilemsg();
  del->mutable_mboxmsg()->set_nboxid(nFileBoxID);
  del->set_nfolderid(nFolderID);
  del->mutable_mfiledescmsg()->set_sfileid(Text(szFileID));
  del->mutable_mfiledescmsg()->set_nfilesize(nFileSize);
  SendRequest(request);
  return 0;
}

int CKistra::GetBoxFiles(std::int64_t nFileBoxID, std::int64_t nParentFolderID) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_GETBOXFILES_REQUEST nFileBoxID = %lld nFolderID = %lld",
                   static_cast<long long>(nFileBoxID), static_cast<long long>(nParentFolderID));
  MFileBoxMessage request;
  request.set_efileboxoper(EFILEBOXOPER_BOXFILEMESSAGE);
  request.mutable_mgetboxfilemsg()->set_nboxid(nFileBoxID);
  request.mutable_mgetboxfilemsg()->set_nfolderid(nParentFolderID);
  SendRequest(request);
  return 0;
}

int CKistra::CreateFolder(std::int64_t nFileBoxID, std::int64_t nParentFolderID, const char* szFolderName) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_CREATEFOLDER_REQUEST nFileBoxID = %lld nParentFolderID = %lld",
                   static_cast<long long>(nFileBoxID), static_cast<long long>(nParentFolderID));
  MFileBoxMessage request = FolderOperation(EMGROPERTYPE_CREATE);
  MCreateFolderMessage* create = request.mutable_mfoldermsg()->mutable_mcreatefoldermsg();
  create->set_nboxid(nFileBoxID);
  create->set_nuserid(GetUserID());
  create->mutable_mfolderdescmsg()->set_nfolderpid(nParentFolderID);
  create->mutable_mfolderdescmsg()->set_sfoldername(Text(szFolderName));
  create->mutable_mfolderdescmsg()->set_ncreateuserid(GetUserID());
  SendRequest(request);
  return 0;
}

int CKistra::DestroyFolder(std::int64_t nFileBoxID, std::int64_t nFolderID) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_DESTROYFOLDER_REQUEST nFileBoxID = %lld nFolderID = %lld",
                   static_cast<long long>(nFileBoxID), static_cast<long long>(nFolderID));
  MFileBoxMessage request = FolderOperation(EMGROPERTYPE_DESTROY);
  request.mutable_mfoldermsg()->mutable_mdestroyfoldermsg()->mutable_mboxmsg()->set_nboxid(nFileBoxID);
  request.mutable_mfoldermsg()->mutable_mdestroyfoldermsg()->set_nfolderid(nFolderID);
  SendRequest(request);
  return 0;
}

int CKistra::RenameFile(std::int64_t nFileBoxID, std::int64_t nFolderID, const char* szFileID,
                        const char* szNewName) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_RENAMEFILE_REQUEST nFileBoxID = %lld szFileID = %s",
                   static_cast<long long>(nFileBoxID), Text(szFileID).c_str());
  MFileBoxMessage request = FileOperation(EMGROPERTYPE_RENAME);
  MRenameBoxFileMessage* rename = request.mutable_mboxfilemsg()->mutable_mrenameboxfilemsg();
  rename->set_nboxid(nFileBoxID);
  rename->set_nfolderid(nFolderID);
  rename->set_sfileid(Text(szFileID));
  rename->set_snewname(Text(szNewName));
  SendRequest(request);
  return 0;
}

int CKistra::RenameFolder(std::int64_t nFileBoxID, std::int64_t nFolderID, const char* szNewName) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_RENAMEFOLDER_REQUEST nFileBoxID = %lld nFolderID = %lld",
                   static_cast<long long>(nFileBoxID), static_cast<long long>(nFolderID));
  MFileBoxMessage request = FolderOperation(EMGROPERTYPE_RENAME);
  MRenameFolderMessage* rename = request.mutable_mfoldermsg()->mutable_mrenamefoldermsg();
  rename->set_nboxid(nFileBoxID);
  rename->set_nfolderid(nFolderID);
  rename->set_snewname(Text(szNewName));
  SendRequest(request);
  return 0;
}

int CKistra::MoveFile(std::int64_t nFileBoxID, std::int64_t nFromFolderID, std::int64_t nToFolderID,
                      const char* szFileID) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_MOVEFILE_REQUEST nFileBoxID = %lld szFileID = %s",
                   static_cast<long long>(nFileBoxID), Text(szFileID).c_str());
  MFileBoxMessage request = FileOperation(EMGROPERTYPE_MOVE);
  MMoveBoxFileMessage* move = request.mutable_mboxfilemsg()->mutable_mmoveboxfilemsg();
  move->set_nboxid(nFileBoxID);
  move->set_nfromfolderid(nFromFolderID);
  move->set_ntofolderid(nToFolderID);
  move->set_sfileid(Text(szFileID));
  SendRequest(request);
  return 0;
}

int CKistra::MoveFolder(std::int64_t nFileBoxID, std::int64_t nFromFolderID, std::int64_t nToFolderID,
                        std::int64_t nFolderID) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_MOVEFOLDER_REQUEST nFileBoxID = %lld nFolderID = %lld",
                   static_cast<long long>(nFileBoxID), static_cast<long long>(nFolderID));
  MFileBoxMessage request = FolderOperation(EMGROPERTYPE_MOVE);
  MMoveFolderMessage* move = request.mutable_mfoldermsg()->mutable_mmovefoldermsg();
  move->set_nboxid(nFileBoxID);
  move->set_nfromfolderid(nFromFolderID);
  move->set_ntofolderid(nToFolderID);
  move->set_nfolderid(nFolderID);
  SendRequest(request);
  return 0;
}

int CKistra::CopyFileBetweenFileBox(std::int64_t nFromFileBoxID, std::int64_t nFromFolderID,
                                    const char* szFileID, std::int64_t nToFileBoxID, std::int64_t nToFolderID,
                                    const char* szNewFileID) {
  PALVO_LOG_DETAIL("UI-->CLIENT CKistra::CopyFileBetweenFileBox %lld -> %lld szFileID = %s",
                   static_cast<long long>(nFromFileBoxID), static_cast<long long>(nToFileBoxID),
                   Text(szFileID).c_str());
  MFileBoxMessage request = FileOperation(EMGROPERTYPE_COPY);
  MShareBoxFileMessage* copy = request.mutable_mboxfilemsg()->mutable_mshareboxfilemsg();
  copy->set_nfromboxid(nFromFileBoxID);
  copy->set_nfromfolderid(nFromFolderID);
  copy->set_sfromfileid(Text(szFileID));
  copy->mutable_stoboxmsg()->set_nboxid(nToFileBoxID);
  copy->set_ntofolderid(nToFolderID);
  copy->mutable_mtofiledescmsg()->set_sfileid(Text(szNewFileID));
  SendRequest(request);
  return 0;
}

// Watched boxes.

int CKistra::PayAttentionToFileBoxBegin(std::int64_t nFileBoxID) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_PAYATTENTIONTOFILEBOX_BEGIN_REQUEST nFileBoxID = %lld",
                   static_cast<long long>(nFileBoxID));
  if (++m_watchers[nFileBoxID] > 1) return 0;
  std::string ip;
  int port = 0;
  GetMediaServerAddr(kistra::kMediaType, ip, port);
  createMediaChannelLocked(std::to_string(nFileBoxID), ip, port);
  return 0;
}

int CKistra::PayAttentionToFileBoxEnd(std::int64_t nFileBoxID) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_FILEBOX_PAYATTENTIONTOFILEBOX_END_REQUEST nFileBoxID = %lld",
                   static_cast<long long>(nFileBoxID));
  auto it = m_watchers.find(nFileBoxID);
  if (it == m_watchers.end() || --it->second > 0) return 0;
  m_watchers.erase(it);
  closeMediaChannel(std::to_string(nFileBoxID));
  return 0;
}

void CKistra::onGetMediaConfig() {
  std::string ip;
  int port = 0;
  GetMediaServerAddr(kistra::kMediaType, ip, port);
  if (ip.empty() || port == 0) return;
  // A channel still open is found there and left alone.
  for (const auto& [boxId, watchers] : m_watchers) createMediaChannelLocked(std::to_string(boxId), ip, port);
}

void CKistra::vGetConnectData(const std::string& sMediaID, std::string& out) {
  MFileBoxTransMessage apply;
  MRouterTableMessage* table = apply.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(GetUserID());
  table->add_smediaidlist(sMediaID);
  table->set_bserver(false);
  out = apply.SerializePartialAsString();
}

void CKistra::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CKistra::reCreateMediaChannel sMediaID = %s %s:%d", sMediaID.c_str(), sIP.c_str(), nPort);
  createMediaChannelLocked(sMediaID, sIP, nPort);
}

void CKistra::vOnOpenOK(const std::string& sMediaID, CMediaProxy*) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CKistra::vOnOpenOK sMediaID = %s", sMediaID.c_str());
  ParamXml start;
  start.AddInt(kistra::kMediaType)
      .AddInt(kistra::kHeartBeatPeriod)
      .AddInt(kistra::kHeartBeatMisses)
      .AddPointer(nullptr);
  m_core->Post(msg::kHeartBeatStart, start.ToString(), false, kUnforcedPool);
}

void CKistra::vOnCloseConnect(CMediaProxy*) {
  if (m_bStopped) return;
  InvokeHeartBeat(msg::kHeartBeatStop);
}

void CKistra::vOnRecvNetData(CMediaProxy*, const char* data, int length) {
  if (m_bStopped) return;
  InvokeHeartBeat(msg::kHeartBeatRecv);
  MFileBoxTransMessage record;
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length > 0 ? length : 0), record)) {
    LogBad("a box channel record that does not parse", length);
    return;
  }
  if (record.bheartbeat()) return;
  PALVO_LOG_DETAIL("mFileBoxTransMsg.DebugString() = %s \n",
                   palvo::proto::RedactedDebugString(record).c_str());
  PostEvents(kistra::EventsOfChannelRecord(record, GetUserID()));
}

void CKistra::vOnWriteDataOK(CMediaProxy*, const char*, int length) {
  PALVO_LOG_DETAIL("CKistra::vOnWriteDataOK %d bytes", length);
}

int CKistra::OnRecvDBMediaMsg(hubrix::Bytes data) {
  if (m_bStopped || data.size < 0) return 0;
  // Every DB answer passes here, a login's member lists too: the others are left unread.
  if (palvo::proto::IsOtherDBType(data.data, static_cast<std::size_t>(data.size), {EDBMSGTYPE_FILEBOX}))
    return 0;
  MDBMediaMessage answer;
  if (!palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), answer)) {
    LogBad("a DB answer that does not parse", data.size);
    return 0;
  }
  if (answer.edbmessagetype() != EDBMSGTYPE_FILEBOX) return 0;
  kistra::AnswerEvents events = kistra::EventsOfAnswer(answer, GetUserID());
  PostEvents(events.events);
  if (events.relayBox) SendFileBoxMediaMsg(events.relay.smediaid(), events.relay.SerializePartialAsString());
  return 0;
}

void CKistra::SendFileBoxMediaMsg(const std::string& mediaId, const std::string& bytes) {
  CMediaProxy* proxy = nullptr;
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(mediaId, proxy));
  if (!proxy) {
    PALVO_LOG_DETAIL("CKistra::SendFileBoxMediaMsg pMediaProxy == NULL... sMediaID = %s", mediaId.c_str());
    return;
  }
  proxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
}

std::size_t CKistra::UploadCount() {
  std::lock_guard<std::mutex> lock(m_uploadMutex);
  return m_uploads.size();
}

int CKistra::WatcherCount(std::int64_t boxId) const {
  auto it = m_watchers.find(boxId);
  return it == m_watchers.end() ? 0 : it->second;
}

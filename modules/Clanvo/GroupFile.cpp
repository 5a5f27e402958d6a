/*
 * Carries upload, delete and list requests for a group's files to the database service, and the
 * results back to the GUI and the other members. Requests come in as bus handlers that return 0
 * whatever happens; results leave as posted messages. An upload passes through m_uploads:
 * GroupUploadFile adds the entry, and UploadFinished or UploadFailed takes it out. Deletes and
 * lists pass through m_files, where a request is marked before it is sent and OnFileAnswer settles
 * it. Another member's delete is settled by counting list requests against list answers.
 */
#include "GroupFile.h"

#include "BaseGroupOper.h"
#include "GroupRecords.h"
#include "GroupXml.h"
#include "P2PNetController.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace {

namespace msg = hubrix::msg;

constexpr int kUnforcedPool = 1;  // not read: posts are not forced

// Null becomes an empty string, since building a std::string from null or printing null with %s is
// undefined.
std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

CGroupFile::CGroupFile(CoreInterface* core, CBaseGroupOper* owner) : m_core(core), m_owner(owner) {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  CGlobalController::Initialize(core);
  const Fundara::HandlerEntry rows[] = {
      {msg::kFileTransUploadFile, MakeHandler<&CGroupFile::GroupUploadFile>(pool),
       "CGroupFile::GroupUploadFile", pool},
      {msg::kFileTransDeleteGroupFile, MakeHandler<&CGroupFile::DelGroupFile>(pool),
       "CGroupFile::DelGroupFile", pool},
      {msg::kFileTransEnumGroupFiles, MakeHandler<&CGroupFile::GetGroupFileInfo>(pool),
       "CGroupFile::GetGroupFileInfo", pool},
      {msg::kEndTransFile, MakeHandler<&CGroupFile::UploadFinished>(pool), "CGroupFile::UploadFinished",
       pool},
      {msg::kOnFileTransFailure, MakeHandler<&CGroupFile::UploadFailed>(pool), "CGroupFile::UploadFailed",
       pool},
  };
  // Registered last: a pool thread may run a handler from here on, so the base class is
  // initialised before it.
  m_handlers.Register(core, this, rows);
}

CGroupFile::~CGroupFile() = default;

// Undoes the constructor in reverse order, so that the handlers are gone before the base class is
// uninitialised.
void CGroupFile::Shutdown() {
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

void CGroupFile::PostParams(int msgId, const std::string& params) {
  m_core->Post(msgId, params, false, kUnforcedPool);
}

void CGroupFile::SendDBRecord(const MDBMediaMessage& record) {
  const std::string bytes = palvo::proto::SerializePartial(record);
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  m_core->Invoke(msg::kSendDBMediaMsg, list.ToString());
}

std::size_t CGroupFile::UploadCount() { return m_uploads.Size(); }

// A request for another group type is left alone without a log line. The steps run from cheap
// checks to lasting effects: nothing is opened or remembered until the text, the server and the
// file id have passed.
int CGroupFile::GroupUploadFile(std::int32_t nGroupType, std::int64_t nGroupID, const char* szFileXml) {
  if (nGroupType != GetGroupType()) return 0;
  PALVO_LOG_DETAIL("UI--->CLIENT GroupUploadFile nGroupID = %lld sFileInfo = %s",
                   static_cast<long long>(nGroupID), Text(szFileXml).c_str());
  std::unique_ptr<judo::Element> file = clanvo::ParseXml(szFileXml, "file text");
  if (!file) return 0;
  const std::string fileId = file->GetAttrib("id");
  const std::string name = file->GetAttrib("name");
  if (fileId.empty() || name.empty()) {
    PALVO_LOG_ERROR("CGroupFile::GroupUploadFile: the file text names no file id or file");
    return 0;
  }
  std::string ip;
  int port = 0;
  int ioType = kIOServiceTCP;
  GetMediaServerAddrAndType(clanvo::kFileMediaType, ip, port, ioType);
  if (ip.empty() || port == 0) {
    // Without a file server the transfer ends at once, so the GUI does not wait.
    PALVO_LOG_ERROR("CGroupFile::GroupUploadFile: no file server configured");
    PostParams(msg::kOnFileTransFailure, palvo::util::NoFileServerFailure(fileId));
    return 0;
  }
  // Checked before the channel is opened, so that a repeated request does not open a second one
  // for the same id. Add below decides again, because another pool thread may add the id in
  // between.
  if (m_uploads.Contains(fileId)) {
    PALVO_LOG_ERROR("CGroupFile::GroupUploadFile: file id %s is already being uploaded", fileId.c_str());
    return 0;
  }
  PALVO_LOG_DETAIL("CreateFileChannel-sIP = %s, nPort = %d", ip.c_str(), port);
  {
    // The message carries only the record's address, so the record must outlive the Invoke. If
    // that gives -1, the unique_ptr still owns it and frees it at the end of this block.
    std::unique_ptr<CONNECTIONINFO> info(CreateConnectInfo(ip.c_str(), port, ioType));
    ParamXml open;
    open.AddString(fileId).AddPointer(info.get());
    // The file-transfer module owns the record once its handler ran.
    if (m_core->Invoke(msg::kCreateFileChannel, open.ToString()) != -1) (void)info.release();
  }
  // The entry must exist before kSendFile goes out: the end or failure of the transfer can be
  // handled on another thread, and without an entry it would be ignored and the file never
  // recorded.
  void* token = m_uploads.Add(fileId, GroupToken{nGroupID});
  if (token == nullptr) return 0;  // the same id again, from another request at once
  ParamXml send;
  send.AddString(fileId)
      .AddString(fileId)
      .AddString(name)
      .AddInt(GetFileType())
      .AddLongLong(0)
      .AddPointer(nullptr)
      .AddPointer(token);
  m_core->Invoke(msg::kSendFile, send.ToString());
  return 0;
}

// Turns a finished transfer into an add record for the database. The GUI and the other members are
// not told here but in OnFileAnswer, once the database has answered.
int CGroupFile::UploadFinished(const char* sFileID, const char* sFileName, std::int64_t nFileSize,
                               std::int32_t, const char* sUrl, std::int32_t nFileType, void*) {
  if (nFileType != GetFileType()) return 0;
  const std::string fileId = Text(sFileID);
  // Take looks up and removes in one step, so an end and a failure reported for the same id are
  // acted on once: whichever comes second finds no entry.
  const std::optional<GroupToken> upload = m_uploads.Take(fileId);
  // Not one of ours, or already failed.
  if (!upload) return 0;
  const std::int64_t groupId = upload->groupId;
  MDBMediaMessage record = clanvo::FileRecord(GetGroupType(), EMGROPERTYPE_ADD, groupId);
  MFileDescMessage* desc = record.mutable_mgroupopermsg()
                               ->mutable_mgroupfilemsg()
                               ->mutable_mgroupaddfilemsg()
                               ->mutable_mfiledescmsg();
  // Only the file's own name leaves this machine, never the local folder.
  desc->set_sfilename(GetFileNameFromPath(Text(sFileName)));
  desc->set_sfileid(fileId);
  desc->set_nfilesize(nFileSize);
  desc->set_sdownurl(Text(sUrl));
  // When the database's answer brings this id back, NoteFile stores it as the uploader, which is
  // what later lets this user delete the file.
  desc->set_nuploaduserid(GetUserID());
  desc->set_eencrypttype(EENCRYPTTYPE_NULL);
  const std::string bytes = palvo::proto::SerializePartial(record);
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  PostParams(msg::kSendDBMediaMsg, list.ToString());
  ParamXml close;
  close.AddString(fileId);
  PostParams(msg::kCloseFileChannel, close.ToString());
  return 0;
}

// The table decides whether a failure matters here. A failed transfer with no entry, such as the
// one GroupUploadFile reports when no file server is configured, returns before any channel is
// closed.
int CGroupFile::UploadFailed(const char* sFileID, std::int32_t, std::int32_t) {
  const std::string fileId = Text(sFileID);
  if (!m_uploads.Take(fileId)) return 0;
  ParamXml close;
  close.AddString(fileId);
  PostParams(msg::kCloseFileChannel, close.ToString());
  return 0;
}

int CGroupFile::DelGroupFile(std::int32_t nGroupType, std::int64_t nGroupID, const char* szFileID) {
  if (nGroupType != GetGroupType()) return 0;
  const std::string fileId = Text(szFileID);
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_GROUP_DELFILE_REQUEST nGroupID  = %lld, sFileID = %s",
                   static_cast<long long>(nGroupID), fileId.c_str());
  const std::int64_t me = GetUserID();
  // Zero is ruled out first, here and for the uploader: with no user id, me is 0 and would equal
  // an uploader stored as 0, which is what an unset id field normally reads as. The owner is asked
  // before m_fileMutex is taken.
  const bool creator = me != 0 && m_owner->CreatorOf(nGroupID) == me;
  {
    std::lock_guard<std::mutex> lock(m_fileMutex);
    CrowdFiles& files = m_files[nGroupID];
    const auto known = files.uploaders.find(fileId);
    const bool uploader = me != 0 && known != files.uploaders.end() && known->second == me;
    // The creator may delete a file that is missing from uploaders; anyone else needs an entry
    // there with their own id.
    if (!creator && !uploader) {
      PALVO_LOG(
          3,
          "CGroupFile::DelGroupFile: user %lld is neither the creator of crowd %lld nor the uploader of %s",
          static_cast<long long>(me), static_cast<long long>(nGroupID), fileId.c_str());
      return 0;
    }
    // Marked before the record is sent, because OnDeleteAnswer runs on another thread and ignores
    // an answer without a mark. Two requests for one file leave a single mark, so only the first
    // answer is acted on.
    files.deleting.insert(fileId);
  }
  MDBMediaMessage record = clanvo::FileRecord(nGroupType, EMGROPERTYPE_DEL, nGroupID);
  record.mutable_mgroupopermsg()->mutable_mgroupfilemsg()->mutable_mgroupdelfilemsg()->set_sfileid(fileId);
  SendDBRecord(record);
  return 0;
}

int CGroupFile::GetGroupFileInfo(std::int32_t nGroupType, std::int64_t nGroupID) {
  if (nGroupType != GetGroupType()) return 0;
  {
    std::lock_guard<std::mutex> lock(m_fileMutex);
    // Counted before sending, so that listsAnswered cannot overtake listsAsked when the answer
    // comes quickly. OnFileNotice relies on this count to number its own request.
    ++m_files[nGroupID].listsAsked;
  }
  MDBMediaMessage record = clanvo::FileRecord(GetGroupType(), EMGROPERTYPE_GET, nGroupID);
  // Called for its side effect: it makes the empty sub-record present in the message, although
  // there is nothing to fill in.
  record.mutable_mgroupopermsg()->mutable_mgroupfilemsg()->mutable_mgroupgetfilemsg();
  SendDBRecord(record);
  return 0;
}

// Its callers hold m_fileMutex, so it must not lock that mutex itself. One limiter serves every
// reason, so a burst of one kind can also hold back lines of another.
void CGroupFile::LogDropped(const char* what, const std::string& fileId) {
  int suppressed = 0;
  if (!m_dropLog.Allow(suppressed)) return;
  PALVO_LOG(2, "CGroupFile dropped %s: sFileID = %s (%d more)", what, fileId.c_str(), suppressed);
}

// At kMaxKnownFiles a new id is skipped but a known one is still updated. With 10000 files known,
// a notice for file 10001 is not stored: until a list brings it in, its uploader cannot delete it
// here unless they are the creator, and delete notices about it are dropped.
void CGroupFile::NoteFile(std::int64_t groupId, const MFileDescMessage& file) {
  std::lock_guard<std::mutex> lock(m_fileMutex);
  CrowdFiles& files = m_files[groupId];
  if (files.uploaders.size() < kMaxKnownFiles || files.uploaders.count(file.sfileid()) != 0)
    files.uploaders[file.sfileid()] = file.nuploaduserid();
}

void CGroupFile::PostDeleted(std::int64_t groupId, const std::string& fileId, bool cancelDownload) {
  ParamXml deleted;
  deleted.AddInt(GetGroupType()).AddLongLong(groupId).AddString(fileId);
  PostParams(msg::kOnGroupFileDeleted, deleted.ToString());
  if (!cancelDownload) return;
  ParamXml cancel;
  cancel.AddString(fileId);
  PostParams(msg::kFileTransCloseRecvFile, cancel.ToString());
}

void CGroupFile::OnDeleteAnswer(const MGroupFileMessage& file) {
  const std::string& fileId = file.mgroupdelfilemsg().sfileid();
  {
    std::lock_guard<std::mutex> lock(m_fileMutex);
    auto it = m_files.find(file.ngroupid());
    // An answer without a pending mark, or a second one for the same delete, stops here, so the
    // members are not told twice. Using find keeps an unknown group from gaining an entry.
    if (it == m_files.end() || it->second.deleting.erase(fileId) == 0) return;
    it->second.uploaders.erase(fileId);
  }
  // Done: the other members learn of it, and so does my GUI.
  const MGroupTransMessage notice = clanvo::FileNotice(file.ngroupid(), file);
  m_owner->SendGroupMediaData(file.ngroupid(), palvo::proto::SerializePartial(notice));
  PostDeleted(file.ngroupid(), fileId, false);
}

void CGroupFile::OnListAnswer(std::int64_t groupId, const MGroupGetFileMessage& list) {
  std::vector<std::string> confirmed;
  {
    std::lock_guard<std::mutex> lock(m_fileMutex);
    CrowdFiles& files = m_files[groupId];
    // The list replaces what was known, so a file that is gone from the database also loses its
    // uploader here. The size limit of NoteFile does not apply to lists.
    files.uploaders.clear();
    for (const MFileDescMessage& file : list.mfiledescmsglist())
      files.uploaders[file.sfileid()] = file.nuploaduserid();
    ++files.listsAnswered;
    // Suppose one list is outstanding when the notice comes: listsAsked goes from 1 to 2 and the
    // check stores 2. The first answer makes listsAnswered 1; if it still holds the file, the
    // check stays, since 1 < 2. The second makes it 2, and a file still present ends the check as
    // unconfirmed. A list without the file confirms the delete at once, whichever request it
    // answers.
    for (auto it = files.checking.begin(); it != files.checking.end();) {
      if (files.uploaders.count(it->first) == 0) {
        confirmed.push_back(it->first);
      } else if (files.listsAnswered >= it->second) {
        LogDropped("a file deletion the database does not confirm", it->first);
      } else {
        ++it;
        continue;
      }
      // Reached by the confirmed and the dropped case alike; erase returns the next entry, so the
      // loop must not advance again.
      it = files.checking.erase(it);
    }
  }
  // The GUI gets the new list first and the single deletions after it.
  ParamXml listed;
  listed.AddInt(GetGroupType()).AddLongLong(groupId).AddString(clanvo::FileListXml(list.mfiledescmsglist()));
  PostParams(msg::kOnGroupFilesEnumResult, listed.ToString());
  for (const std::string& fileId : confirmed) PostDeleted(groupId, fileId, true);
}

void CGroupFile::OnFileAnswer(const MDBMediaMessage& answer) {
  const MGroupFileMessage& file = answer.mgroupopermsg().mgroupfilemsg();
  if (file.emgropertype() == EMGROPERTYPE_ADD) {
    // Noted before the GUI hears of the file, so that a delete requested right away finds its
    // uploader.
    NoteFile(file.ngroupid(), file.mgroupaddfilemsg().mfiledescmsg());
    ParamXml added;
    added.AddInt(GetGroupType())
        .AddLongLong(file.ngroupid())
        .AddString(clanvo::FileXml(file.mgroupaddfilemsg().mfiledescmsg()));
    PostParams(msg::kOnGroupFileAdded, added.ToString());
    m_owner->SendGroupMediaData(file.ngroupid(),
                                palvo::proto::SerializePartial(clanvo::FileNotice(file.ngroupid(), file)));
  } else if (file.emgropertype() == EMGROPERTYPE_GET) {
    OnListAnswer(file.ngroupid(), file.mgroupgetfilemsg());
  } else if (file.emgropertype() == EMGROPERTYPE_DEL) {
    OnDeleteAnswer(file);
  }
}

void CGroupFile::OnFileNotice(const MGroupTransMessage& record) {
  // The group comes from the channel record's media id, the decimal text FileNotice writes, and
  // not from the id inside the file record.
  const std::int64_t groupId = StringToInt64(record.smediaid());
  const MGroupFileMessage& file = record.mgroupfilemsg();
  if (file.emgropertype() == EMGROPERTYPE_ADD) {
    NoteFile(groupId, file.mgroupaddfilemsg().mfiledescmsg());
    ParamXml added;
    added.AddInt(GetGroupType())
        .AddLongLong(groupId)
        .AddString(clanvo::FileXml(file.mgroupaddfilemsg().mfiledescmsg()));
    PostParams(msg::kOnGroupFileAdded, added.ToString());
  } else if (file.emgropertype() == EMGROPERTYPE_DEL) {
    const std::string fileId = file.mgroupdelfilemsg().sfileid();
    {
      std::lock_guard<std::mutex> lock(m_fileMutex);
      auto it = m_files.find(groupId);
      if (it == m_files.end() || it->second.uploaders.count(fileId) == 0) {
        LogDropped("a deletion of a file this client does not know", fileId);
        return;
      }
      // Already being checked: the list asked for then settles it.
      if (it->second.checking.count(fileId) != 0) return;
      // The stored number is that of the request posted below: with two lists already asked for,
      // it is 3. Raising the count and storing it under one lock keeps another request from
      // getting the same number.
      it->second.checking[fileId] = ++it->second.listsAsked;
    }
    // Posted: this is the network library's thread.
    MDBMediaMessage ask = clanvo::FileRecord(GetGroupType(), EMGROPERTYPE_GET, groupId);
    ask.mutable_mgroupopermsg()->mutable_mgroupfilemsg()->mutable_mgroupgetfilemsg();
    const std::string bytes = palvo::proto::SerializePartial(ask);
    ParamXml list;
    list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    PostParams(msg::kSendDBMediaMsg, list.ToString());
  }
}

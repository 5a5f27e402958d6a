/*
 * Keeps avatar pictures in one cache folder per user, changes the own avatar and reports avatars
 * by posted messages. RegisterMessages ties the methods to message ids. A custom picture takes
 * three steps: ChangeCustomAvatar saves it, notes its path in m_pendingUpload and asks for an
 * upload; OnRecvMessage starts the transfer when a grant names that path; EndTransAvatar reports
 * and stores the result. For other users GetAvatar answers from the cache or calls Download, whose
 * end arrives in EndTransAvatar too. m_fetched holds the users already handled from lists, until a
 * login or disconnect clears it.
 */
#include "Facetto.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "AvatarUsers.h"
#include "P2PNetController.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"
#include "util/MediaRules.h"
#include "util/ParamXml.h"
#include "util/SafeName.h"
#include "util/Utility.h"

namespace facetto {

// OwnerOf undoes this by splitting at the first "_", so the prefix itself must not contain one.
std::string AvatarFileId(std::int64_t userId) {
  return std::string(kFileIdPrefix) + "_" + std::to_string(userId);
}

// The text is joined straight onto a file path, so nothing that could act as a separator may pass.
// ".png" is accepted; "png", "." and ".tar.gz" are not. The length limit does not count the dot.
bool IsAcceptedExtension(const std::string& text) {
  if (text.size() < 2 || text.size() > kMaxExtensionLength + 1 || text[0] != '.') return false;
  // The cast matters: isalnum is undefined for negative values, which a plain char above 0x7F can
  // be.
  for (std::size_t i = 1; i < text.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

}  // namespace facetto

namespace {

namespace msg = hubrix::msg;
namespace fs = std::filesystem;

constexpr int kUnforcedPool = 1;  // not read: posts are not forced
constexpr int kPlainFile = 1;     // EENCRYPTTYPE_NULL

std::string Text(const char* text) { return text ? text : ""; }

// The error_code form does not throw on a failed lookup; a path that cannot be examined counts as
// no folder.
bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool IsFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The owner's id after the first "_" of an avatar file id; 0 when it is not
// a decimal number.
std::int64_t OwnerOf(const std::string& fileId) {
  // The digits have to reach the end of the id: one ending in "_42" gives 42, while "_42b", a bare
  // "_" or no underscore at all gives 0.
  const std::size_t underscore = fileId.find('_');
  if (underscore == std::string::npos) return 0;
  std::int64_t value = 0;
  const char* begin = fileId.data() + underscore + 1;
  const char* end = fileId.data() + fileId.size();
  const auto [ptr, error] = std::from_chars(begin, end, value);
  return error == std::errc() && ptr == end ? value : 0;
}

// Writes the bytes to a temporary file beside path and renames it into place.
bool WriteWhole(const std::string& path, const std::uint8_t* data, std::size_t size) {
  // Writing under another name means that path never shows a half-written picture.
  const std::string part = path + ".part";
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) return false;
  // With size 0 fwrite is not called, so data may be null then and the result is an empty file.
  const bool written = (size == 0 || std::fwrite(data, 1, size, file) == size);
  // Closed whether or not the write succeeded. Buffered bytes may only reach the disk here, so a
  // full disk can first show as a failed close, and the rename has to wait for it.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || !RenameFileUtf8(part, path)) {
    DeleteFileUtf8(part);
    return false;
  }
  return true;
}

}  // namespace

CFacetto::CFacetto() { PALVO_LOG_DETAIL("CFacetto this = %p", static_cast<void*>(this)); }

CFacetto::~CFacetto() = default;

bool CFacetto::RegisterMessages() {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  CGlobalController::Initialize(m_core);
  const Fundara::HandlerEntry rows[] = {
      {msg::kImChangeSystemAvatar, MakeHandler<&CFacetto::ChangeSystemAvatar>(pool),
       "CFacetto::ChangeSystemAvatar", pool},
      {msg::kImChangeCustomAvatar, MakeHandler<&CFacetto::ChangeCustomAvatar>(pool),
       "CFacetto::ChangeCustomAvatar", pool},
      {msg::kEndTransFile,
       MakeHandler<&CFacetto::EndTransAvatar>(pool),
       "CFacetto::EndTransAvatar",
       pool,
       {BT_IM}},
      {msg::kGetFriendAvatar, MakeHandler<&CFacetto::OnGetFriendAvatar>(pool), "CFacetto::OnGetFriendAvatar",
       pool},
      {msg::kGetAvatars, MakeHandler<&CFacetto::GetAvatars>(pool), "CFacetto::GetAvatars", pool},
      {msg::kUpdateFriendAvatar, MakeHandler<&CFacetto::OnUpdateAvatar>(pool), "CFacetto::OnUpdateAvatar",
       pool},
      {msg::kRecvQuarvMessage,
       MakeHandler<&CFacetto::OnRecvMessage>(pool),
       "CFacetto::OnRecvMessage",
       pool,
       {BT_IM, EMESSAGETYPE_DATAOPER, facetto::kFileMediaType}},
  };
  m_handlers.Register(m_core, this, rows);
  return true;
}

void CFacetto::OnUninitialize() {
  // The reverse order of RegisterMessages: the handlers go before the base they were set up on.
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

// Starts the session with an empty set, so the lists that follow are checked against the cache
// again.
void CFacetto::onLoginSuccess() { m_fetched.clear(); }

void CFacetto::onSignalDisConnect() {
  PALVO_LOG_DETAIL("CFacetto::onSignalDisConnect() .....");
  m_fetched.clear();
}

// For own id 7 and user 42 this is the work folder followed by "Users/7/avatars/42/". The work
// folder is joined without a separator and so has to end in one. The own id keeps the caches of
// different accounts apart, and callers append a file name directly.
std::string CFacetto::CacheFolder(std::int64_t userId) const {
  return m_core->GetWorkDir() + "Users/" + std::to_string(GetUserID()) + "/avatars/" +
         std::to_string(userId) + "/";
}

// Type 1 goes with a system avatar and its name, type 0 with a picture and the path of its local
// file.
void CFacetto::PostAvatar(int type, std::int64_t userId, const std::string& avatar) {
  ParamXml event;
  event.AddInt(type).AddLongLong(userId).AddString(avatar);
  m_core->Post(msg::kOnImUserAvatarReport, event.ToString(), false, kUnforcedPool);
}

std::string CFacetto::BuildSetAvatar(const std::string& name, const std::string& location,
                                     bool systemAvatar) {
  MDBMediaMessage record;
  record.set_edbmessagetype(EDBMSGTYPE_SETAVATAR);
  MAvatarDescMessage* avatar = record.mutable_mavatardescmsg();
  avatar->set_savatarname(name);
  avatar->set_savatarlocation(location);
  avatar->set_bsystemavatar(systemAvatar);
  return palvo::proto::SerializePartial(record);
}

std::string CFacetto::BuildUploadRequest(std::int64_t ownId, std::int32_t serverId, const std::string& path) {
  const std::string fileId = facetto::AvatarFileId(ownId);
  QuarvMessage request = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_IM);
  MDataOperMessage* upload = request.mutable_mdataopermsg();
  upload->set_emediaopertype(EMEDIAOPER_OPEN);
  upload->set_emediatype(EMEDIATYPE_FILE);
  upload->add_smediaidlist(fileId);
  upload->mutable_msrcusermediamsg()->set_nuserid(ownId);
  upload->mutable_msrcusermediamsg()->set_nserverid(serverId);
  upload->set_ngroupid(0);
  upload->set_efiletype(FILETYPE_AVATAR);
  MFileDescMessage* file = upload->add_mfilemsglist();
  file->set_sfileid(fileId);
  // The full local path goes to the server because OnRecvMessage accepts only a grant that repeats
  // it exactly.
  file->set_sfilename(path);
  return palvo::proto::SerializePartial(request);
}

// Two messages for one change: the serialized record goes to the database first, then the plain
// values go to the IM module. The location is empty for a system avatar, since there is no file to
// download.
void CFacetto::StoreAvatar(const std::string& name, const std::string& location, bool systemAvatar) {
  const std::string bytes = BuildSetAvatar(name, location, systemAvatar);
  ParamXml store;
  store.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  m_core->Invoke(msg::kSendDBMediaMsg, store.ToString());
  // The IM module keeps it in the own record and tells the contacts.
  ParamXml update;
  update.AddString(name).AddString(location).AddInt(systemAvatar ? 1 : 0);
  m_core->Invoke(msg::kUpdateAvatar, update.ToString());
}

// The own avatar.

int CFacetto::ChangeSystemAvatar(const char* szAvatarName) {
  // Nothing is uploaded for a system avatar, so the change is reported and stored at once, without
  // the grant and transfer that a custom picture waits for.
  const std::string name = Text(szAvatarName);
  const std::int64_t me = GetUserID();
  PostAvatar(1, me, name);
  PALVO_LOG_DETAIL(
      "OnChangeAvatarResopnse--MSG_UI_IM_CHANGEAVATAR_RESPONSE bSystemAvatar = %d nUserID = %lld "
      "szAvatarName = %s",
      1, static_cast<long long>(me), name.c_str());
  StoreAvatar(name, std::string(), true);
  return 0;
}

// Returns 0 on refusal as well, so the result tells the caller nothing. The new avatar is reported
// only when EndTransAvatar sees the upload end.
int CFacetto::ChangeCustomAvatar(hubrix::Bytes picture, const char* szFileExt) {
  const std::string extension = Text(szFileExt);
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_CHANGE_CUSTOMAVATAR_REQUEST nLength = %d sFileExt = %s", picture.size,
                   extension.c_str());
  // Checked before anything on disk is touched, so a refused extension leaves the old picture in
  // place.
  if (!facetto::IsAcceptedExtension(extension)) {
    PALVO_LOG_ERROR(
        "CFacetto::ChangeCustomAvatar refused the extension \"%s\": not \".\" and 1 to %zu letters or "
        "digits",
        extension.c_str(), facetto::kMaxExtensionLength);
    return 0;
  }
  const std::int64_t me = GetUserID();
  // Id 0 means that nobody is logged in, and no cache folder may be made for it. A size of 0
  // passes even with null data, which WriteWhole can handle.
  if (me == 0 || m_core->GetWorkDir().empty() || picture.size < 0 || (picture.size > 0 && !picture.data)) {
    PALVO_LOG_ERROR("CFacetto::ChangeCustomAvatar: not logged in, or no picture; nothing changes");
    return 0;
  }
  // The folder holds one picture: the old one goes first.
  const std::string folder = CacheFolder(me);
  if (IsFolder(folder)) DeleteDirectoryTree(folder);
  CreateDirectories(folder);
  // A new name for each picture matters to the contacts: GetAvatar looks in the cache by name, so
  // a reused one would keep showing the old picture.
  const std::string path = folder + CreateUUIDString() + extension;
  if (!WriteWhole(path, picture.data, static_cast<std::size_t>(picture.size)))
    PALVO_LOG_ERROR("pFile == NULL filename = %s", path.c_str());
  // Noted before the request goes out, because a grant that arrives while this is empty is
  // ignored.
  m_pendingUpload = path;

  // The server is asked for an upload; its grant (102) starts it.
  PostQuarvMessageData(m_core, BuildUploadRequest(me, GetServerID(), path));
  return 0;
}

int CFacetto::OnRecvMessage(const QuarvMessage* envelope) {
  if (envelope == nullptr || !envelope->has_mdataopermsg()) return 0;
  const MDataOperMessage& grant = envelope->mdataopermsg();
  // Only grants to open an avatar upload matter here; other data operations are left alone.
  if (grant.emediaopertype() != EMEDIAOPER_OPEN || grant.efiletype() != FILETYPE_AVATAR) return 0;
  const std::string ownFileId = facetto::AvatarFileId(GetUserID());
  for (const MFileDescMessage& file : grant.mfilemsglist()) {
    // The granted name is used below as the path of the file to send, so it must be the one this
    // client chose. Once an upload has started the pending path is empty, and further entries of
    // the same grant stop here.
    if (file.sfileid() != ownFileId || m_pendingUpload.empty() || file.sfilename() != m_pendingUpload) {
      PALVO_LOG_ERROR(
          "CFacetto::OnRecvMessage ignored an avatar upload grant for sFileID = %s: not the "
          "picture this client is changing to",
          file.sfileid().c_str());
      continue;
    }
    std::string ip;
    int port = 0;
    int ioType = kIOServiceTCP;
    GetMediaServerAddrAndType(facetto::kFileMediaType, ip, port, ioType);
    // The pending path is kept in this case, so a later grant for the same picture can still start
    // the upload.
    if (ip.empty() || port <= 0) {
      PALVO_LOG_ERROR("CFacetto::OnRecvMessage: no file server in the media configuration; no upload");
      continue;
    }
    PALVO_LOG_DETAIL("CreateFileChannel for avatars-sIP = %s, nPort = %d", ip.c_str(), port);
    {
      // The unique_ptr frees the record when Invoke gives -1; with other results it lets go, since
      // freeing it here as well would free it twice.
      std::unique_ptr<CONNECTIONINFO> info(CreateConnectInfo(ip.c_str(), port, ioType));
      ParamXml open;
      open.AddString(file.sfileid()).AddPointer(info.get());
      // The file-transfer module owns the record once its handler ran.
      if (m_core->Invoke(msg::kCreateFileChannel, open.ToString()) != -1) (void)info.release();
    }
    // Sending uses the same file id as the channel opened above, so it comes second.
    ParamXml send;
    send.AddString(file.sfileid())
        .AddString(file.sfileid())
        .AddString(file.sfilename())
        .AddInt(facetto::kAvatarFileType)
        .AddLongLong(0)
        .AddPointer(nullptr)
        .AddPointer(nullptr);
    m_core->Invoke(msg::kSendFile, send.ToString());
    // One upload per picture.
    m_pendingUpload.clear();
  }
  return 0;
}

int CFacetto::EndTransAvatar(const char* sFileID, const char* sFileName, std::int64_t nFileSize,
                             std::int32_t nTransType, const char* sLocation, std::int32_t nFileType, void*) {
  const std::string fileId = Text(sFileID);
  const std::string fileName = Text(sFileName);
  // Drops uploads of other kinds of file. Downloads pass whatever their type and are told apart by
  // the id prefix on the next line.
  if (nFileType != facetto::kAvatarFileType && nTransType == facetto::kUploadTransfer) return 0;
  // Without an underscore find gives npos, and substr then yields the whole id for the comparison.
  if (fileId.substr(0, fileId.find('_')) != facetto::kFileIdPrefix) return 0;
  PALVO_LOG_DETAIL(
      "CFacetto::EndTransAvatar--sFileID = %s, sFileName = %s, nFileSize = %lld, eFileTransType = %d",
      fileId.c_str(), fileName.c_str(), static_cast<long long>(nFileSize), nTransType);
  // A finished download belongs to the user named in the file id. It is only reported, because the
  // own record does not change.
  if (nTransType == facetto::kDownloadTransfer) {
    const std::int64_t owner = OwnerOf(fileId);
    if (owner == 0) {
      PALVO_LOG_ERROR("CFacetto::EndTransAvatar: sFileID = %s names no user", fileId.c_str());
      return 0;
    }
    PostAvatar(0, owner, fileName);
    return 0;
  }
  const std::int64_t me = GetUserID();
  PostAvatar(0, me, fileName);
  PALVO_LOG_DETAIL(
      "Client UI--MSG_UI_IM_CHANGEAVATAR_RESPONSE--bSystemAvatar = %d nUserID = %lld FileName = %s", 0,
      static_cast<long long>(me), fileName.c_str());
  // The report above carries the local path, which is of use on this machine only. What is stored
  // and passed to the contacts is the bare file name and the location they can download from.
  StoreAvatar(GetFileNameFromPath(fileName), Text(sLocation), false);
  ParamXml close;
  close.AddString(fileId);
  // Closes the channel that OnRecvMessage opened under this file id.
  m_core->Post(msg::kCloseFileChannel, close.ToString(), false, kUnforcedPool);
  return 0;
}

// Other users' avatars.

int CFacetto::OnGetFriendAvatar(const char* szUserXml) {
  const facetto::AvatarUserList list = facetto::ReadAvatarUsers(Text(szUserXml));
  if (!list.ok) {
    PALVO_LOG_ERROR("CFacetto::OnGetFriendAvatar: the user list is not XML; nothing fetched");
    return 0;
  }
  if (list.rootIsUser) PALVO_LOG_DETAIL("Get Myself Avatar!");
  for (const facetto::AvatarUser& user : list.users) {
    // Skipped before the id is noted, so a user who has a system avatar now can still be fetched
    // from a later list.
    if (user.systemAvatar || user.id <= 0) continue;
    // Once per session: the lists repeat the same users.
    if (!m_fetched.insert(user.id).second) continue;
    // Most of a large directory has no picture of its own: nothing to fetch
    // and nothing worth a log line per user.
    if (user.name.empty()) continue;
    GetAvatar(user.id, user.name, user.location);
  }
  return 0;
}

// A request for one user bypasses m_fetched, so it is answered each time, from the cache if the
// picture is there.
int CFacetto::GetAvatars(std::int64_t nUserID, const char* szAvatarName, const char* szAvatarLocation) {
  GetAvatar(nUserID, Text(szAvatarName), Text(szAvatarLocation));
  return 0;
}

int CFacetto::OnUpdateAvatar(std::int64_t nUserID, const char* szAvatarName, bool bSystemAvatar,
                             const char* szAvatarLocation) {
  const std::string name = Text(szAvatarName);
  const std::string location = Text(szAvatarLocation);
  PALVO_LOG_DETAIL("CFacetto::OnUpdateAvatar sAvatarName = %s bSystemAvatar = %dsAvatarLocation = %s",
                   name.c_str(), bSystemAvatar ? 1 : 0, location.c_str());
  if (bSystemAvatar) {
    PostAvatar(1, nUserID, name);
    return 0;
  }
  // The name comes from another user and becomes part of a local path, so only the checked form in
  // fileName is used from here on.
  const std::optional<std::string> fileName = palvo::util::SafeLocalFileName(name);
  if (!fileName || nUserID <= 0) {
    PALVO_LOG_ERROR("CFacetto::OnUpdateAvatar nUserID = %lld: the avatar name is refused; nothing fetched",
                    static_cast<long long>(nUserID));
    return 0;
  }
  // Checked before Download, which deletes the old picture first; a refused location therefore
  // leaves the cached one in place.
  if (!AcceptedLocation(nUserID, location)) return 0;
  // Always fetched: the contact has a new picture.
  Download(nUserID, CacheFolder(nUserID), *fileName, location);
  return 0;
}

// An empty location is an ordinary case and logged as a detail, while one outside the configured
// file servers is logged as an error. Both keep the caller from downloading.
bool CFacetto::AcceptedLocation(std::int64_t userId, const std::string& location) {
  if (location.empty()) {
    PALVO_LOG_DETAIL("CFacetto: the avatar of %lld has no location; nothing fetched",
                     static_cast<long long>(userId));
    return false;
  }
  if (!palvo::util::IsAcceptedDownloadURL(location, palvo::util::ConfiguredFileHosts(m_core))) {
    PALVO_LOG_ERROR(
        "CFacetto: the avatar location of %lld is not on a configured file server; nothing fetched",
        static_cast<long long>(userId));
    return false;
  }
  return true;
}

void CFacetto::GetAvatar(std::int64_t userId, const std::string& name, const std::string& location) {
  const std::optional<std::string> fileName = palvo::util::SafeLocalFileName(name);
  if (!fileName || userId <= 0 || m_core->GetWorkDir().empty()) {
    PALVO_LOG_ERROR("CFacetto::GetAvatars nUserID = %lld: the avatar name is refused; nothing fetched",
                    static_cast<long long>(userId));
    return;
  }
  const std::string folder = CacheFolder(userId);
  const std::string path = folder + *fileName;
  // The name is the cache key: the same name means the same picture, and a changed one misses and
  // leads to a download. The location is looked at only after a miss, so a cached picture is shown
  // even without one.
  if (IsFolder(folder) && IsFile(path)) {
    PostAvatar(0, userId, path);
    return;
  }
  if (!AcceptedLocation(userId, location)) return;
  Download(userId, folder, *fileName, location);
}

// Expects a checked file name and location, as both callers ensure, and does not test them again.
// The old picture is gone before the new one arrives, so a failed transfer leaves the folder
// without one.
void CFacetto::Download(std::int64_t userId, const std::string& folder, const std::string& fileName,
                        const std::string& location) {
  // The folder holds one picture: an older one goes.
  if (IsFolder(folder)) DeleteDirectoryTree(folder);
  if (!CreateDirectories(folder)) {
    PALVO_LOG_ERROR("%s, %s", "GetAvatars--create_dir Failled!", folder.c_str());
    return;
  }
  // The id carries the user through the transfer: for user 42 it ends in "_42", from which
  // EndTransAvatar gets the owner back to report the picture.
  const std::string fileId = facetto::AvatarFileId(userId);
  const std::string path = folder + fileName;
  PALVO_LOG_DETAIL("DownLoadAvatar--szFileID = %s, sPathName = %s", fileId.c_str(), path.c_str());
  ParamXml download;
  download.AddString(location).AddString(fileId).AddString(path).AddInt(kPlainFile);
  m_core->Invoke(msg::kFileTransDownloadFile, download.ToString());
}

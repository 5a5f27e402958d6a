#pragma once

// Facetto: the avatars module. It changes the user's avatar, to a system
// avatar (known to the GUI by name) or to a picture of the user's own,
// which it uploads to the file server through the file-transfer module; and
// it keeps a cache of the custom avatars of the user and the contacts,
// fetching each one once per connection with the file-transfer module's
// HTTP download. Every avatar that becomes known, or whose picture is
// ready, goes to the GUI as 20010.
//
//   10009 ChangeSystemAvatar   10010 ChangeCustomAvatar   153 EndTransAvatar (filter 2)
//   179 OnGetFriendAvatar      10011 GetAvatars           180 OnUpdateAvatar
//   102 OnRecvMessage (business 2, data operation, media type 3: the upload grant)
//
// The cache folder of a user's custom avatar is
// "<work dir>Users/<own id>/avatars/<user id>/" and holds one picture; a
// file id "AVATAR_<owner id>" names the upload and each download. What
// comes from outside is checked before it touches the disk: a contact's
// avatar name goes through SafeLocalFileName (a refused one is not
// fetched), a location is fetched only from a configured file server, and
// the extension of the own picture must be "." and 1 to 8 letters or
// digits. Only the own pending picture is uploaded: a grant counts when it
// names the own file id and the path written for the last 10010.
//
// Threads: every handler and the login hooks on core pool 0; the fetched
// list and the pending upload are pool 0's alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "BaseController.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "hubrix/BusArgs.h"

namespace facetto {

inline constexpr int kFileMediaType = 3;   // EMEDIATYPE_FILE
inline constexpr int kAvatarFileType = 3;  // FILETYPE_AVATAR
inline constexpr int kUploadTransfer = 1;
inline constexpr int kDownloadTransfer = 2;
inline constexpr char kFileIdPrefix[] = "AVATAR";
// An extension is "." and at most this many letters or digits.
inline constexpr std::size_t kMaxExtensionLength = 8;

// "AVATAR_<user id>".
std::string AvatarFileId(std::int64_t userId);
// Whether text is "." followed by 1 to kMaxExtensionLength ASCII letters or digits.
bool IsAcceptedExtension(const std::string& text);

}  // namespace facetto

class CFacetto : public BaseController, public CGlobalController {
 public:
  CFacetto();
  ~CFacetto() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;

  bool RegisterMessages() override;
  // Shut-down thread: handlers removed.
  void OnUninitialize() override;

  // Bus handlers. Pool 0.
  int ChangeSystemAvatar(const char* szAvatarName);
  int ChangeCustomAvatar(hubrix::Bytes picture, const char* szFileExt);
  int EndTransAvatar(const char* sFileID, const char* sFileName, std::int64_t nFileSize,
                     std::int32_t nTransType, const char* sLocation, std::int32_t nFileType, void* context);
  int OnGetFriendAvatar(const char* szUserXml);
  int GetAvatars(std::int64_t nUserID, const char* szAvatarName, const char* szAvatarLocation);
  int OnUpdateAvatar(std::int64_t nUserID, const char* szAvatarName, bool bSystemAvatar,
                     const char* szAvatarLocation);
  int OnRecvMessage(const QuarvMessage* envelope);

  // CGlobalController hooks (pool 0): a new session fetches every avatar again.
  void onLoginSuccess() override;
  void onSignalDisConnect() override;

  // "<work dir>Users/<own id>/avatars/<user id>/".
  std::string CacheFolder(std::int64_t userId) const;

  // The request for the upload of the own picture (an envelope) and the
  // avatar record for the database service, serialized.
  static std::string BuildUploadRequest(std::int64_t ownId, std::int32_t serverId, const std::string& path);
  static std::string BuildSetAvatar(const std::string& name, const std::string& location, bool systemAvatar);
  // Tests: whether the user's avatar was fetched in this session.
  bool Fetched(std::int64_t userId) const { return m_fetched.count(userId) > 0; }

 private:
  // The routine of 10011: the cached picture at once, else a download.
  void GetAvatar(std::int64_t userId, const std::string& name, const std::string& location);
  // Empties the folder (when it exists) and downloads into it.
  void Download(std::int64_t userId, const std::string& folder, const std::string& fileName,
                const std::string& location);
  // Whether a location may be fetched; logs a refusal.
  bool AcceptedLocation(std::int64_t userId, const std::string& location);
  void StoreAvatar(const std::string& name, const std::string& location, bool systemAvatar);
  void PostAvatar(int type, std::int64_t userId, const std::string& avatar);

  // The users whose custom avatar was fetched since the last login or loss
  // of the signalling connection.
  std::unordered_set<std::int64_t> m_fetched;
  // The full path of the picture of the last 10010, until its grant came.
  std::string m_pendingUpload;
  Fundara::HandlerTable m_handlers;
};

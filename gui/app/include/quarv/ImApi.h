#pragma once

// The binding of the facade's instant-messaging family, and the frame every
// family's binding follows:
//
// Callbacks (plain functions registered with the facade) run on the core's
// threads: core pool 1 for posted events, the sending module's thread for
// the events that modules send (possibly the GUI thread itself, when a
// synchronous export caused them). Whatever the thread, a callback only
// formats its log text, logs it with LogRecv (a payload as log data), builds
// its message (ImMsgs.h; texts decoded, payloads copied) and posts it on the
// bus. It never waits for the GUI thread and never touches a form.
//
// Wrappers (class methods named after the exports) run on the GUI thread:
// each logs its call with LogSend (passwords and codes as "***"), converts
// its texts to UTF-8 and calls the export in the export's order. The query
// wrappers give their buffer of the fixed size and log afterwards
// ("After-...").
//
// RegisterCallbacks fills the record (cbSize is the record's sizeof), logs
// and registers it once; a refusal is a programming fault that stops debug
// and test builds, and answers false otherwise.

#include <QString>
#include <cstdint>

namespace quarv {

class TImApi {
 public:
  TImApi() = delete;

  // The query buffers' sizes.
  static constexpr int kServerAddressBufferSize = 255;
  static constexpr int kUrlBufferSize = 1204;

  static bool InitializeFacadex(const QString& dataPath);
  // The end of the process: the core's pools stop, a busy worker gets at
  // most 2 s (StopFacadex); false when one was left running.
  static bool StopFacadex();
  static bool RegisterCallbacks();

  static void ImLogin(const QString& user, const QString& password, int onlineStatus, int ueType,
                      const QString& uiId, bool anonymous);
  static void ImLogout();
  static void ImChangeMyStatus(int status, const QString& statusDesc);
  static void ImChangeMyBaseInfo(const QString& userXml);
  static void ImChangeCustomAvatar(const void* avatar, int avatarLen, const QString& fileExt);
  static void ImChangeSystemAvatar(const QString& avatarName);
  static void ImChangeFriendMemoName(int64_t userId, const QString& newMemoName);
  static void ImGetUserBaseInfo(int64_t userId);
  static void ImSearchUsers(const QString& keyword, int fromIndex, int count);
  static void ImCreatePhoneFriend(const QString& phoneFriendXml);
  static void ImUpdatePhoneFriend(int64_t phoneFriendUserId, const QString& phoneFriendXml);
  static void ImDeletePhoneFriend(int64_t phoneFriendUserId);
  static void ImCreateValidateCode(const QString& phoneNumber);
  static void ImRegisterPhoneUser(const QString& phoneNumber, int validateCode);
  static void ImUpdateUserPwd(const QString& oldPassword, const QString& newPassword);
  static void ImSetServerAddressAndPort(const QString& serverAddress, int port);
  static void ImGetServerAddressAndPort(QString& serverAddress, int& port);
  static QString ImGetChangePasswordUrl();
  static QString ImGetForgetPasswordUrl();
  static bool ImGetHasModule(int type);
};

}  // namespace quarv

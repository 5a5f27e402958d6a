#pragma once

// One number the call-out window calls into the conference: its name, its
// number (the key within its list), the call type, the id the server gives
// the called endpoint (0 until the first ringing report) and its state.
// A phone is drawn as a user: the known user with that number, else a
// phone-only user of its own that never enters the user registry.
//
// GUI thread only.

#include <QString>
#include <cstdint>
#include <memory>

namespace quarv {

class TAllUserList;
class TUser;

enum TConfSipCallStatus { cscsIdle = 0, cscsCalling = 1, cscsSuccess = 2, cscsFailure = 3 };

// The protocol's call types (ESIPH323CALLTYPE); 0 for a contact's number.
inline constexpr int kSipCallTypeSip = 2;
inline constexpr int kSipCallTypeH323 = 3;

class TSipPhone {
 public:
  // Known users are looked up in users (none: every phone owns its user).
  explicit TSipPhone(const TAllUserList* users = nullptr);
  ~TSipPhone();
  TSipPhone(const TSipPhone&) = delete;
  TSipPhone& operator=(const TSipPhone&) = delete;

  const QString& DisplayName() const { return m_displayName; }
  void SetDisplayName(const QString& name);
  const QString& PhoneNumber() const { return m_phoneNumber; }
  void SetPhoneNumber(const QString& number);
  int SipCallType = 0;
  int64_t SipH323UserID = 0;
  TConfSipCallStatus Status = cscsIdle;

  // The user drawn for the phone; never null.
  TUser* User() const { return m_user; }
  bool OwnsUser() const { return m_ownUser != nullptr; }

 private:
  void Relink();

  const TAllUserList* m_users;
  QString m_displayName;
  QString m_phoneNumber;
  std::unique_ptr<TUser> m_ownUser;
  TUser* m_user = nullptr;
};

}  // namespace quarv

#pragma once

// The parts of a user (User.h): profile, IM state, state inside the current
// conference, what the server allows, and the per-group sort numbers.
//
// GUI thread only.

#include <cstdint>

#include "quarv/AuthType.h"
#include "quarv/QuarvPersistent.h"
#include "quarv/UserStatus.h"

namespace quarv {

QUARV_ENUM(TPrivacyProtectEnum, ppeAllowAll, ppeOnlyFriends, ppeDisallowAll)
QUARV_ENUM(TUserSexType, ustSecret, ustMan, ustWoman)

class TUserBaseInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TUserBaseInfo();

  // First, side by side: what the display name is made of, which the
  // contact filter reads for every user on every keystroke.
  QString Nickname;
  QString AccountName;
  // 1 registered user, 2 guest, 3 phone-only, 4 SIP, 5 H.323, 6 IP camera.
  uint8_t AccountType = 1;
  QString Address;
  TAuthTypeEnum AuthType = ateAllowAll;
  TDateTime Birthday = 0;
  int64_t CompanyFileCabID = 0;
  QString Email;
  QString Fax;
  QString Homepage;
  QString Job;
  QString Mobile;
  TPrivacyProtectEnum Privacy = ppeAllowAll;
  int Sex = 0;
  QString Sign;
  QString SipNum;
  int SMSID = 0;
  int SMSNO = 0;
  QString Telephone;
  int64_t UserFileCabID = 0;

  // 0 without a birthday; else the whole years to the server's date, plus 1.
  int GetAge() const;
};

class TIMUserInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // The stored status while logged in, else usOffline.
  TUserStatusEnum GetStatus() const;
  // A new value moves the stored one to PrevStatus; the same value sets
  // PrevStatus to it.
  void SetStatus(TUserStatusEnum value);
  TUserStatusEnum StoredStatus() const { return m_status; }
  TUserStatusEnum PrevStatus() const { return m_prevStatus; }
  bool IsInMediaChat() const { return InAudioChat || InVideoChat; }

  QString StatusDesc;
  bool InAudioChat = false;
  bool InVideoChat = false;

 private:
  TUserStatusEnum m_status = usOffline;
  TUserStatusEnum m_prevStatus = usOffline;
};

// Permission states: 1 none, 2 applied for, 3 granted.
class TConfUserInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int RemoteControlState = 1;
  int ControlState = 1;
  int MicLevel = 0;
  int OperateState = 1;
  int SpeakState = 1;
  void Reset();
};

class TUserPermissionInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  bool CanConf = true;
  bool CanEmailDetect = false;
  bool CanFileCab = false;
  bool CanLiveBroadcast = false;
  bool CanSip = false;
  bool CanSMS = false;
  bool CanVideoMixer = false;
  bool CanVod = false;
};

class TUserSortNum : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int64_t PubGroupID = 0;
  double SortNum = 0;
};

class TUserSortNumList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TUserSortNum* GetItem(int index) const {
    return static_cast<TUserSortNum*>(TQuarvObjectList::GetItem(index));
  }
  TUserSortNum* FindByPubGroupID(int64_t pubGroupId) const;
};

}  // namespace quarv

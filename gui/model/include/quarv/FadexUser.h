#pragma once

// Payloads of users: the "user" document of the IM module and the short
// form the requests carry. Reading a TFadexUser merges it into the user
// registry of the installed model context (ModelContext.h): a known user's
// state is written into the payload first, so attributes the document lacks
// keep the registered values; an unknown user is created and registered.
//
// GUI thread only.

#include <memory>

#include "quarv/FadexDevice.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

class TFadexUser : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TFadexUser();
  ~TFadexUser() override;

  QString account;
  int accounttype = 1;
  QString address;
  int authtype = 0;
  QString avatarlocation;
  QString avatarname;
  int bconf = 1;
  int bemail = 0;
  int bfilebox = 0;
  int blive = 0;
  int bmix = 0;
  int bsip = 0;
  int bsms = 0;
  int bsystemavatar = 0;
  int bvod = 0;
  QString commentname;
  QString email;
  QString fax;
  QString homepage;
  int64_t id = 0;
  QString job;
  QString mobile;
  QString nickname;
  int64_t orgboxid = 0;
  int privacy = 0;
  int sex = 0;
  QString sign;
  QString sipnum;
  int smsid = 0;
  int smsno = 0;
  QString telephone;
  int64_t userboxid = 0;
  int uetype = 1;

  TFadexVideoIn& VideoList() const { return *m_videolist; }
  // "yyyy-mm-dd"; a text that is no valid date leaves the date unchanged.
  QString GetBirthday() const;
  void SetBirthday(const QString& text);
  TDateTime BirthdayDate() const { return m_birthday; }
  void SetBirthdayDate(TDateTime value) { m_birthday = value; }

  QString GetXmlNodeName() const override { return QStringLiteral("user"); }
  // The merging read; an element whose id is 0 is not read at all.
  void LoadFromXmlNode(const TXmlNode* node) override;
  void SaveToXmlNode(TXmlNode* node) const override;
  // The changed attributes; the device list only when it changed.
  void SaveDiffToXmlNode(const TQuarvBase* base, TXmlNode* node) const override;

 private:
  TDateTime m_birthday;
  std::unique_ptr<TFadexVideoIn> m_videolist;
};

class TFadexUserList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFadexUser* GetItem(int index) const { return static_cast<TFadexUser*>(TQuarvObjectList::GetItem(index)); }
  QString GetXmlNodeName() const override { return QStringLiteral("userlist"); }
  // Reads the "user" children, then drops the items whose id is 0.
  void LoadFromXmlNode(const TXmlNode* node) override;
};

class TFadexSimpleUser : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int64_t id = 0;
  QString nickname;
  QString commentname;
  QString GetXmlNodeName() const override { return QStringLiteral("user"); }
};

class TFadexSimpleUserList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFadexSimpleUser* GetItem(int index) const {
    return static_cast<TFadexSimpleUser*>(TQuarvObjectList::GetItem(index));
  }
  QString GetXmlNodeName() const override { return QStringLiteral("userlist"); }
};

}  // namespace quarv

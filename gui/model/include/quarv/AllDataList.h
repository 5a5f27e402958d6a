#pragma once

// The registries: one per kind of shared entity (conferences, users, crowds,
// discussions, friend groups, public groups, organisation servers), each an
// owning list kept sorted by the entity's 64-bit id. Every other list refers
// to the objects held here. Items stay registered until the registry is
// freed; no operation here removes one.
//
// The merges read a payload document from the network: a document that does
// not parse or whose id is 0 answers null and inserts nothing. Inserting
// null or an item whose key is 0 is a programming error (an assertion).
//
// GUI thread only.

#include <QString>
#include <memory>
#include <vector>

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TConf;
class TCrowd;
class TDiscussion;
class TFadexUser;
class TFadexVideoDevice;
class TFriendGroup;
class TOrgServer;
class TPubGroup;
class TUser;

class TBaseAllDataList {
 public:
  TBaseAllDataList();
  virtual ~TBaseAllDataList();
  TBaseAllDataList(const TBaseAllDataList&) = delete;
  TBaseAllDataList& operator=(const TBaseAllDataList&) = delete;

  // Lower bound: found, or the index where the key would be inserted.
  bool Search(int64_t key, int& index) const;
  int IndexOf(int64_t key) const;
  TQuarvBase* Find(int64_t key) const;
  int GetCount() const { return static_cast<int>(m_items.size()); }
  // A negative index counts from the end.
  TQuarvBase* GetItem(int index) const;
  TQuarvBase* GetFirst() const;
  // Takes the item (leaving null) when its key is new; a present key leaves
  // the registry and the item unchanged. The item's index.
  int Insert(std::unique_ptr<TQuarvBase>& item);

 protected:
  // The item's key; an assertion for an item of another class.
  virtual int64_t GetKey(const TQuarvBase* item) const = 0;
  virtual QString RegistryName() const = 0;
  // Inserts a new item and answers the registered one.
  template <class T>
  T* Register(std::unique_ptr<T> item) {
    std::unique_ptr<TQuarvBase> base = std::move(item);
    const int index = Insert(base);
    return static_cast<T*>(GetItem(index));
  }

 private:
  std::vector<std::unique_ptr<TQuarvBase>> m_items;
};

class TAllConfList : public TBaseAllDataList {
 public:
  TConf* FindConf(int64_t id) const;
  // The full merge of a conference document; null for id 0 or bad XML.
  TConf* GetOrCreateFromXml(const QString& xml);
  TConf* GetItem(int index) const;

 protected:
  int64_t GetKey(const TQuarvBase* item) const override;
  QString RegistryName() const override { return QStringLiteral("TAllConfList"); }
};

class TAllUserList : public TBaseAllDataList {
 public:
  TUser* FindUser(int64_t id) const;
  TUser* GetItem(int index) const;
  // A missing user is created, asked for its base information and inserted.
  TUser* GetOrCreateUser(int64_t id);
  // Null when the payload's id is 0.
  TUser* GetOrCreateFromFadexUser(const TFadexUser& payload);
  TUser* GetOrCreateFromXml(const QString& xml);
  // Null when the document does not parse or carries another id.
  TUser* GetOrCreateFromXmlWithID(const QString& xml, int64_t id);
  // A registered user unchanged, else a new phone-only user.
  TUser* GetOrCreatePhoneUser(const QString& xml);
  QString GetNickname(int64_t id) const;
  int IndexOfMobile(const QString& number) const;
  TUser* FindUserByMobile(const QString& number) const;
  int IndexOfPhoneNumber(const QString& number) const;
  TUser* FindUserByPhoneNumber(const QString& number) const;
  bool FindVideoDevice(const QString& deviceId, TUser*& user, TFadexVideoDevice*& device) const;
  // The first of 2^63 - 2, 2^63 - 3, ... that is no key.
  int64_t NewTempUserID() const;
  bool IsAnyAudioChatting() const;
  bool IsAnyVideoChatting() const;

 protected:
  int64_t GetKey(const TQuarvBase* item) const override;
  QString RegistryName() const override { return QStringLiteral("TAllUserList"); }
};

class TAllCrowdList : public TBaseAllDataList {
 public:
  TCrowd* FindCrowd(int64_t id) const;
  TCrowd* GetItem(int index) const;
  TCrowd* GetFirstCrowd() const { return GetItem(0); }
  TCrowd* GetOrCreateFromXml(const QString& xml);
  void ClearMembers();

 protected:
  int64_t GetKey(const TQuarvBase* item) const override;
  QString RegistryName() const override { return QStringLiteral("TAllCrowdList"); }
};

class TAllDiscussionList : public TBaseAllDataList {
 public:
  TDiscussion* FindDiscussion(int64_t id) const;
  TDiscussion* GetItem(int index) const;
  TDiscussion* GetFirstDiscussion() const { return GetItem(0); }
  TDiscussion* GetOrCreateFromXml(const QString& xml);
  void ClearMembers();

 protected:
  int64_t GetKey(const TQuarvBase* item) const override;
  QString RegistryName() const override { return QStringLiteral("TAllDiscussionList"); }
};

class TAllFriendGroupList : public TBaseAllDataList {
 public:
  TFriendGroup* FindFriendGroup(int64_t id) const;
  TFriendGroup* GetItem(int index) const;
  TFriendGroup* GetOrCreateFromXml(const QString& xml);
  void ClearMembers();

 protected:
  int64_t GetKey(const TQuarvBase* item) const override;
  QString RegistryName() const override { return QStringLiteral("TAllFriendGroupList"); }
};

class TAllPubGroupList : public TBaseAllDataList {
 public:
  TPubGroup* FindPubGroup(int64_t id) const;
  TPubGroup* GetItem(int index) const;
  // A registered group takes only the new name; a new one is built with its
  // sub-groups.
  TPubGroup* GetOrCreateFromXml(const QString& xml);
  // Registers a new group with the id (sub-group building); the registered one.
  TPubGroup* GetOrCreatePubGroup(int64_t id);
  void ClearMembers();

 protected:
  int64_t GetKey(const TQuarvBase* item) const override;
  QString RegistryName() const override { return QStringLiteral("TAllPubGroupList"); }
};

class TAllOrgServerList : public TBaseAllDataList {
 public:
  TOrgServer* FindOrgServer(int64_t id) const;
  TOrgServer* GetItem(int index) const;
  // No merge: values missing from the document take the payload's defaults.
  TOrgServer* GetOrCreateFromXml(const QString& xml);
  void ClearGroups();

 protected:
  int64_t GetKey(const TQuarvBase* item) const override;
  QString RegistryName() const override { return QStringLiteral("TAllOrgServerList"); }
};

}  // namespace quarv

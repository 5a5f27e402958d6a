#pragma once

// Organisation trees: TPubGroup (a node with its users and sub-groups, owned
// by the public-group registry) and TOrgServer (another server's
// organisation with its top-level groups).
//
// GUI thread only.

#include <memory>

#include "quarv/BaseAvatarObject.h"
#include "quarv/FriendGroup.h"

namespace quarv {

class TFadexOrgServer;
class TFadexPubGroup;
class TRefPubGroupList;
struct TTextNodeDrawStruct;

class TPubGroup : public TBaseUserGroup {
  QUARV_RTTI_CLASS()

 public:
  TPubGroup();
  ~TPubGroup() override;

  TRefPubGroupList& RefSubGroupList() const { return *m_refSubGroupList; }
  bool FlashOn = false;
  bool Destroyed = false;

  // Recursive: sub-groups are found or registered, then rebuilt.
  void AssignFromFadexPubGroup(const TFadexPubGroup& payload);
  bool MatchKeyword(const QString& keyword) const;
  TPubGroup* FindGroupByID(int64_t id);
  bool ContainsUser(const TUser* user, bool recursive) const;
  void RemoveUser(TUser* user);
  void CollectUsers(TUserList& target, bool includeMe) const;
  // Each user once over the subtree.
  void GetUserCounts(TContactFilterSet filterSet, int& total, int& online) const;
  bool HasContent() const;
  bool HasFlashingItem() const;
  void SortUsers() override;
  // The group's node: bold when I am in it or below it; a collapsed group
  // hides its name while something inside blinks, unless its own reminder does.
  void Draw(QPainter& g, const TTextNodeDrawStruct& ds) const { Draw(g, ds, Name); }
  // The same with the row's own text in place of the name (the organisation
  // tree adds the member counts).
  void Draw(QPainter& g, const TTextNodeDrawStruct& ds, const QString& text) const;

  TDestObjectButtons GetDestObjectButtons() const { return 0; }

 private:
  std::unique_ptr<TRefPubGroupList> m_refSubGroupList;
};

class TRefPubGroupList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  TRefPubGroupList();
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  int Add(TPubGroup* group) { return TQuarvObjectList::Add(group); }
  TPubGroup* GetItem(int index) const { return static_cast<TPubGroup*>(TQuarvObjectList::GetItem(index)); }
  TPubGroup* FindByID(int64_t id) const;
  void CollectUsers(TUserList& target, bool includeMe) const;
  TUser* FindUserByPhone(const QString& number) const;
  QString GetNamesText() const;
  void SortAllUsers();
};

class TOrgServer : public TQuarvPersistent, public TDrawObject {
  QUARV_RTTI_CLASS()

 public:
  TOrgServer();
  ~TOrgServer() override;

  int64_t ID = 0;
  QString Name;
  TRefPubGroupList& Groups() const { return *m_groups; }

  void AssignFromFadexOrgServer(const TFadexOrgServer& payload);
  bool HasFlashingItem() const;
  // The server's node, as a public group's, never bold.
  void Draw(QPainter& g, const TTextNodeDrawStruct& ds) const;

 private:
  std::unique_ptr<TRefPubGroupList> m_groups;
};

class TOrgServerList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  int Add(TOrgServer* server) { return TQuarvObjectList::Add(server); }
  TOrgServer* GetItem(int index) const { return static_cast<TOrgServer*>(TQuarvObjectList::GetItem(index)); }
  int IndexOfID(int64_t id) const;
  TOrgServer* FindByID(int64_t id) const;
  TPubGroup* FindPubGroupByID(int64_t id) const;
};

class TRefOrgServerList : public TOrgServerList {
  QUARV_RTTI_CLASS()

 public:
  TRefOrgServerList();
};

}  // namespace quarv

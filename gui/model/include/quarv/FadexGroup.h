#pragma once

// Payloads of conferences, crowds, discussions, public and friend groups and
// organisation servers. Reading a TFadexConf merges it into the conference
// registry of the installed model context, as TFadexUser does for users.
//
// GUI thread only.

#include <memory>

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TFadexConf : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int canoper = 0;
  int64_t chairuserid = 0;
  int64_t createuserid = 0;
  int64_t id = 0;
  int inviteuser = 0;
  int layout = 0;
  int64_t starttime = 0;
  QString subject;
  int syncdesktop = 0;
  int voiceactivation = 0;

  QString GetXmlNodeName() const override { return QStringLiteral("conf"); }
  // The merging read; an element whose id is 0 is not read at all.
  void LoadFromXmlNode(const TXmlNode* node) override;
};

class TFadexConfList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFadexConf* GetItem(int index) const { return static_cast<TFadexConf*>(TQuarvObjectList::GetItem(index)); }
};

class TFadexCrowd : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString announcement;
  int authtype = 0;
  int64_t creatoruserid = 0;
  int64_t id = 0;
  int64_t jointime = 0;
  QString name;
  int size = 0;
  QString summary;
  QString GetXmlNodeName() const override { return QStringLiteral("crowd"); }
};

class TFadexCrowdList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFadexCrowd* GetItem(int index) const {
    return static_cast<TFadexCrowd*>(TQuarvObjectList::GetItem(index));
  }
  QString GetXmlNodeName() const override { return QStringLiteral("crowdlist"); }
};

class TFadexDiscussion : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int64_t creatoruserid = 0;
  int64_t id = 0;
  int64_t jointime = 0;
  QString name;
  QString GetXmlNodeName() const override { return QStringLiteral("discussion"); }
};

class TFadexDiscussionList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFadexDiscussion* GetItem(int index) const {
    return static_cast<TFadexDiscussion*>(TQuarvObjectList::GetItem(index));
  }
  QString GetXmlNodeName() const override { return QStringLiteral("discussionlist"); }
};

class TFadexPubGroupList;

// A node of an organisation tree; its sub-groups are "pubgroup" children of
// the same element, to any depth (read, never written).
class TFadexPubGroup : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TFadexPubGroup();
  ~TFadexPubGroup() override;

  int64_t id = 0;
  QString name;
  TFadexPubGroupList& SubGroups() const { return *m_subGroups; }

  QString GetXmlNodeName() const override { return QStringLiteral("pubgroup"); }
  void LoadFromXmlNode(const TXmlNode* node) override;

 private:
  std::unique_ptr<TFadexPubGroupList> m_subGroups;
};

class TFadexPubGroupList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFadexPubGroup* GetItem(int index) const {
    return static_cast<TFadexPubGroup*>(TQuarvObjectList::GetItem(index));
  }
  QString GetXmlNodeName() const override { return QStringLiteral("pubgrouplist"); }
};

class TFadexFriendGroup : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int64_t id = 0;
  QString name;
  QString GetXmlNodeName() const override { return QStringLiteral("friendgroup"); }
};

class TFadexFriendGroupList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFadexFriendGroup* GetItem(int index) const {
    return static_cast<TFadexFriendGroup*>(TQuarvObjectList::GetItem(index));
  }
  QString GetXmlNodeName() const override { return QStringLiteral("friendlist"); }
};

class TFadexOrgServer : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int64_t id = 0;
  QString name;
};

// The id of the element: its "id" attribute when present (unreadable: 0),
// else the fallback.
int64_t ElementID(const TXmlNode* node, int64_t fallback);

}  // namespace quarv

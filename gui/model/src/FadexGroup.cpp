/*
 * Describes conferences, crowds, discussions and public or friend groups as they are read from
 * XML, with field tables built by macros and lists that choose items by element name. TFadexConf
 * is tied to the model store: loading one either starts from the conference already held there or
 * adds a new one. Loading it therefore needs a working ModelCtx().
 */
#include "quarv/FadexGroup.h"

#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/QuarvConvert.h"

namespace quarv {

// Tells three cases apart. Without an id attribute the caller's fallback is returned; a value that
// cannot be read or parsed gives 0; otherwise the parsed number. With fallback 12, a missing id
// gives 12, but id="abc" gives 0, which callers take as "no usable id". The node must not be null.
int64_t ElementID(const TXmlNode* node, int64_t fallback) {
  const TXmlAttribute* attribute = node->FindAttribute(QStringLiteral("id"));
  if (!attribute) return fallback;
  int64_t value = 0;
  try {
    if (!TryTextToInt64(attribute->GetValue(), value)) return 0;
  } catch (const EXmlException&) {
    return 0;
  }
  return value;
}

// Must be closed by PALVO_GROUP_END, with only PALVO_GROUP_FIELD lines between, as the function
// and the expression are left open.
#define PALVO_GROUP_INFO(Class, Parent)        \
  const TClassInfo& Class::StaticClassInfo() { \
    static const TClassInfo info =             \
        TClassInfoBuilder<Class>(QStringLiteral(#Class), &Parent::StaticClassInfo())
#define PALVO_GROUP_FIELD(Class, Name) .Field(QStringLiteral(#Name), &Class::Name)
#define PALVO_GROUP_END \
  .Build();             \
  return info;          \
  }

PALVO_GROUP_INFO(TFadexConf, TQuarvPersistent)
PALVO_GROUP_FIELD(TFadexConf, canoper)
PALVO_GROUP_FIELD(TFadexConf, chairuserid)
PALVO_GROUP_FIELD(TFadexConf, createuserid)
PALVO_GROUP_FIELD(TFadexConf, id)
PALVO_GROUP_FIELD(TFadexConf, inviteuser)
PALVO_GROUP_FIELD(TFadexConf, layout)
PALVO_GROUP_FIELD(TFadexConf, starttime)
PALVO_GROUP_FIELD(TFadexConf, subject)
PALVO_GROUP_FIELD(TFadexConf, syncdesktop)
PALVO_GROUP_FIELD(TFadexConf, voiceactivation)
PALVO_GROUP_END

void TFadexConf::LoadFromXmlNode(const TXmlNode* node) {
  if (!node) return;
  // The present id is the fallback, so an element without an id can still update an object that
  // already has one. With 0 nothing is loaded and nothing reaches the store.
  const int64_t confId = ElementID(node, id);
  if (confId == 0) return;
  TAllConfList& confs = ModelCtx().Store().AllConfs();
  if (const TConf* known = confs.FindConf(confId)) {
    // Order matters: the stored values are filled in first and the XML is read over them, so that
    // a partial element overrides just what it carries. The stored conference itself is not
    // changed on this path.
    known->AssignToFadexConf(*this);
    TQuarvPersistent::LoadFromXmlNode(node);
    return;
  }
  TQuarvPersistent::LoadFromXmlNode(node);
  auto conf = New<TConf>();
  conf->AssignFromFadexConf(*this);
  conf->ConfID = confId;
  // Insert takes its argument by reference to a base pointer, so the TConf pointer has to be
  // converted into a named variable first.
  std::unique_ptr<TQuarvBase> base = std::move(conf);
  confs.Insert(base);
}

PALVO_GROUP_INFO(TFadexConfList, TQuarvObjectList)
PALVO_GROUP_END

std::unique_ptr<TQuarvBase> TFadexConfList::CreateItem(const QString& nodeName) const {
  if (nodeName != QLatin1String("conf")) return nullptr;
  return New<TFadexConf>();
}

PALVO_GROUP_INFO(TFadexCrowd, TQuarvPersistent)
PALVO_GROUP_FIELD(TFadexCrowd, announcement)
PALVO_GROUP_FIELD(TFadexCrowd, authtype)
PALVO_GROUP_FIELD(TFadexCrowd, creatoruserid)
PALVO_GROUP_FIELD(TFadexCrowd, id)
PALVO_GROUP_FIELD(TFadexCrowd, jointime)
PALVO_GROUP_FIELD(TFadexCrowd, name)
PALVO_GROUP_FIELD(TFadexCrowd, size)
PALVO_GROUP_FIELD(TFadexCrowd, summary)
PALVO_GROUP_END

PALVO_GROUP_INFO(TFadexCrowdList, TQuarvObjectList)
PALVO_GROUP_END

std::unique_ptr<TQuarvBase> TFadexCrowdList::CreateItem(const QString& nodeName) const {
  if (nodeName != QLatin1String("crowd")) return nullptr;
  return New<TFadexCrowd>();
}

PALVO_GROUP_INFO(TFadexDiscussion, TQuarvPersistent)
PALVO_GROUP_FIELD(TFadexDiscussion, creatoruserid)
PALVO_GROUP_FIELD(TFadexDiscussion, id)
PALVO_GROUP_FIELD(TFadexDiscussion, jointime)
PALVO_GROUP_FIELD(TFadexDiscussion, name)
PALVO_GROUP_END

PALVO_GROUP_INFO(TFadexDiscussionList, TQuarvObjectList)
PALVO_GROUP_END

std::unique_ptr<TQuarvBase> TFadexDiscussionList::CreateItem(const QString& nodeName) const {
  if (nodeName != QLatin1String("discussion")) return nullptr;
  return New<TFadexDiscussion>();
}

PALVO_GROUP_INFO(TFadexPubGroup, TQuarvPersistent)
PALVO_GROUP_FIELD(TFadexPubGroup, id)
PALVO_GROUP_FIELD(TFadexPubGroup, name)
PALVO_GROUP_END

TFadexPubGroup::TFadexPubGroup() : m_subGroups(New<TFadexPubGroupList>()) {}
TFadexPubGroup::~TFadexPubGroup() = default;

void TFadexPubGroup::LoadFromXmlNode(const TXmlNode* node) {
  TQuarvPersistent::LoadFromXmlNode(node);
  // The subgroups are read from the group's own node: pubgroup children become items of
  // m_subGroups, which builds the tree level by level.
  m_subGroups->LoadFromXmlNode(node);
}

PALVO_GROUP_INFO(TFadexPubGroupList, TQuarvObjectList)
PALVO_GROUP_END

std::unique_ptr<TQuarvBase> TFadexPubGroupList::CreateItem(const QString& nodeName) const {
  if (nodeName != QLatin1String("pubgroup")) return nullptr;
  return New<TFadexPubGroup>();
}

PALVO_GROUP_INFO(TFadexFriendGroup, TQuarvPersistent)
PALVO_GROUP_FIELD(TFadexFriendGroup, id)
PALVO_GROUP_FIELD(TFadexFriendGroup, name)
PALVO_GROUP_END

PALVO_GROUP_INFO(TFadexFriendGroupList, TQuarvObjectList)
PALVO_GROUP_END

std::unique_ptr<TQuarvBase> TFadexFriendGroupList::CreateItem(const QString&) const {
  return New<TFadexFriendGroup>();
}

PALVO_GROUP_INFO(TFadexOrgServer, TQuarvPersistent)
PALVO_GROUP_FIELD(TFadexOrgServer, id)
PALVO_GROUP_FIELD(TFadexOrgServer, name)
PALVO_GROUP_END

}  // namespace quarv

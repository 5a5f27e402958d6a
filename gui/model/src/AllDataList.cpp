/*
 * Holds the registries of the model's shared objects: conferences, users, crowds, discussions,
 * friend groups, public groups and organisation servers. The base class owns the objects in a
 * vector sorted by 64-bit id and finds them by binary search; each registry supplies the key of
 * its item type. Network documents are parsed into a payload object, which is then merged into the
 * registered item or used to fill a new one. An id therefore leads to one object, which the rest
 * of the model can refer to by pointer.
 */
#include "quarv/AllDataList.h"

#include <limits>

#include "ModelLogging.h"
#include "quarv/Conf.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FadexGroup.h"
#include "quarv/FadexMisc.h"
#include "quarv/FadexUser.h"
#include "quarv/FriendGroup.h"
#include "quarv/GuiServices.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvErrors.h"
#include "quarv/User.h"

namespace quarv {

namespace {

// Reads a payload from a network document; false (logged) when it does not parse.
bool ReadPayload(TQuarvBase& payload, const QString& xml) {
  // Only XML errors are caught here; any other exception passes through to the caller.
  try {
    payload.LoadFromXmlText(xml);
    return true;
  } catch (const EXmlException& e) {
    qCWarning(lcModel) << payload.ClassName() << "document skipped:" << e.Message();
    return false;
  }
}

template <class T>
const T& CheckedItem(const TQuarvBase* item) {
  // A null item and an item of a foreign type both end as a null pointer here, so one assertion
  // covers both.
  const auto* typed = dynamic_cast<const T*>(item);
  QuarvAssert(typed != nullptr, QStringLiteral("Assertion failure"));
  return *typed;
}

// The full merge: the registered item's state, the document over it, back
// into the item; a new item otherwise. Null for a document without id.
template <class Item, class Payload, class Registry, class ToPayload, class FromPayload>
Item* FullMerge(Registry& registry, const QString& xml, ToPayload toPayload, FromPayload fromPayload) {
  // This first reading only serves to find the id. Its other values are replaced below when the
  // item is registered already.
  auto payload = New<Payload>();
  if (!ReadPayload(*payload, xml) || payload->id == 0) return nullptr;
  Item* item = static_cast<Item*>(registry.Find(payload->id));
  if (item) {
    (item->*toPayload)(*payload);
    // The document is read a second time, now over the item's own state, so that values it does
    // not mention keep what the item had. Assigning the first reading directly would reset them to
    // the payload's defaults.
    if (!ReadPayload(*payload, xml)) return item;
    (item->*fromPayload)(*payload);
    return item;
  }
  // The item is filled before it is inserted because the registry takes the sort key, and its
  // check against 0, from the item itself.
  auto created = New<Item>();
  (created.get()->*fromPayload)(*payload);
  std::unique_ptr<TQuarvBase> base = std::move(created);
  return static_cast<Item*>(registry.GetItem(registry.Insert(base)));
}

}  // namespace

// ---- TBaseAllDataList ----

TBaseAllDataList::TBaseAllDataList() = default;
TBaseAllDataList::~TBaseAllDataList() = default;

// Finds the first position whose key is not below the given one, also when the key is absent, so
// the index doubles as the insertion point. With keys 10, 20, 30, searching for 20 passes
// positions 1 and 0 and ends with index 1, found; searching for 25 passes 1 and 2 and ends with
// index 2, not found.
bool TBaseAllDataList::Search(int64_t key, int& index) const {
  int low = 0;
  int high = GetCount() - 1;
  bool found = false;
  while (high >= low) {
    const int mid = (low + high) / 2;
    const int64_t midKey = GetKey(m_items[static_cast<size_t>(mid)].get());
    if (midKey < key) {
      low = mid + 1;
    } else {
      // The search goes on to the left even after a match; low then comes to rest on the matching
      // position.
      high = mid - 1;
      if (midKey == key) found = true;
    }
  }
  index = low;
  return found;
}

int TBaseAllDataList::IndexOf(int64_t key) const {
  int index = 0;
  return Search(key, index) ? index : -1;
}

TQuarvBase* TBaseAllDataList::Find(int64_t key) const {
  const int index = IndexOf(key);
  return index < 0 ? nullptr : m_items[static_cast<size_t>(index)].get();
}

TQuarvBase* TBaseAllDataList::GetItem(int index) const {
  // Negative indexes count from the end: with three items, -1 becomes 2. Whatever is still out of
  // range after that is an assertion, so GetFirst needs a non-empty registry.
  if (index < 0) index += GetCount();
  QuarvAssert(index >= 0 && index < GetCount(),
              RegistryName() + QStringLiteral(".GetItem: index out of range"));
  return m_items[static_cast<size_t>(index)].get();
}

TQuarvBase* TBaseAllDataList::GetFirst() const { return GetItem(0); }

// The pointer is taken by reference because it is moved from only when the key is new. For a
// duplicate the caller still owns its object, and the index returned is that of the item
// registered earlier. The key of a registered item must not change afterwards, since the binary
// search relies on the order.
int TBaseAllDataList::Insert(std::unique_ptr<TQuarvBase>& item) {
  QuarvAssert(item != nullptr, RegistryName() + QStringLiteral(".Insert(nil)"));
  const int64_t key = GetKey(item.get());
  QuarvAssert(key != 0, RegistryName() + QStringLiteral(".Insert(AObject.ID = 0)"));
  int index = 0;
  if (!Search(key, index)) m_items.insert(m_items.begin() + index, std::move(item));
  return index;
}

// ---- TAllConfList ----

int64_t TAllConfList::GetKey(const TQuarvBase* item) const { return CheckedItem<TConf>(item).ConfID; }
TConf* TAllConfList::FindConf(int64_t id) const { return static_cast<TConf*>(Find(id)); }
TConf* TAllConfList::GetItem(int index) const {
  return static_cast<TConf*>(TBaseAllDataList::GetItem(index));
}

TConf* TAllConfList::GetOrCreateFromXml(const QString& xml) {
  return FullMerge<TConf, TFadexConf>(*this, xml, &TConf::AssignToFadexConf, &TConf::AssignFromFadexConf);
}

// ---- TAllUserList ----

int64_t TAllUserList::GetKey(const TQuarvBase* item) const { return CheckedItem<TUser>(item).GetUserID(); }
TUser* TAllUserList::FindUser(int64_t id) const { return static_cast<TUser*>(Find(id)); }
TUser* TAllUserList::GetItem(int index) const {
  return static_cast<TUser*>(TBaseAllDataList::GetItem(index));
}

TUser* TAllUserList::GetOrCreateUser(int64_t id) {
  if (TUser* user = FindUser(id)) return user;
  auto user = New<TUser>();
  // The id has to be set first: the base info query concerns this user, and the registry sorts by
  // the id.
  user->SetUserID(id);
  user->QueryBaseInfo();
  return Register(std::move(user));
}

TUser* TAllUserList::GetOrCreateFromFadexUser(const TFadexUser& payload) {
  if (payload.id == 0) return nullptr;
  TUser* user = FindUser(payload.id);
  if (!user) {
    // The new user is registered with its id alone and filled below by the same assignment that
    // updates a known user.
    auto created = New<TUser>();
    created->SetUserID(payload.id);
    user = Register(std::move(created));
  }
  // The lists report me without my rights and SMS account: those stay as my
  // own record gave them.
  const ModelContext* context = GuiServices().Get<ModelContext>();
  const bool isMe = context != nullptr && user == context->Me();
  // These are copies, not references, and must be taken before the assignment overwrites the
  // user's values.
  const TUserPermissionInfo rights = user->PermissionInfo();
  const int smsId = user->BaseInfo().SMSID;
  const int smsNo = user->BaseInfo().SMSNO;
  user->AssignFromFadexUser(payload);
  if (isMe) {
    user->PermissionInfo() = rights;
    user->BaseInfo().SMSID = smsId;
    user->BaseInfo().SMSNO = smsNo;
  }
  return user;
}

TUser* TAllUserList::GetOrCreateFromXml(const QString& xml) {
  auto payload = New<TFadexUser>();
  if (!ReadPayload(*payload, xml)) return nullptr;
  // A document without an id is turned away there, with null as the answer.
  return GetOrCreateFromFadexUser(*payload);
}

// For documents that may lack the user's id. The user is registered before the document is read,
// so a caller with a non-zero id gets a user even when the document is unreadable; a new one then
// has just its id.
TUser* TAllUserList::GetOrCreateFromXmlWithID(const QString& xml, int64_t id) {
  if (id == 0) return nullptr;
  TUser* user = FindUser(id);
  if (!user) {
    auto created = New<TUser>();
    created->SetUserID(id);
    user = Register(std::move(created));
  }
  auto payload = New<TFadexUser>();
  // Presetting the id lets a document without one pass the comparison below. One that names
  // another user still fails it: asked for 7 and given a document of 9, the user 7 is returned
  // without the document's values.
  payload->id = id;
  if (!ReadPayload(*payload, xml)) return user;
  if (payload->id != id) {
    qCWarning(lcModel) << "user document of" << payload->id << "given for" << id << "skipped";
    return user;
  }
  user->AssignFromFadexUser(*payload);
  return user;
}

TUser* TAllUserList::GetOrCreatePhoneUser(const QString& xml) {
  auto phone = New<TFadexPhone>();
  if (!ReadPayload(*phone, xml) || phone->userid == 0) return nullptr;
  // A user registered already is returned as it is; the phone document changes neither its numbers
  // nor its name.
  if (TUser* user = FindUser(phone->userid)) return user;
  auto user = New<TUser>();
  user->SetUserID(phone->userid);
  user->BaseInfo().Mobile = phone->mobilephone;
  user->BaseInfo().Telephone = phone->telephone;
  user->BaseInfo().Nickname = phone->username;
  // The phone lookups below test this same account type, together with TelUserDeleted, to decide
  // whom to pass over.
  user->BaseInfo().AccountType = 3;
  user->IMUserInfo().SetStatus(usOnline);
  return Register(std::move(user));
}

QString TAllUserList::GetNickname(int64_t id) const {
  const TUser* user = FindUser(id);
  return user ? user->BaseInfo().Nickname : QString();
}

namespace {

// Both conditions are needed: a deleted mark on a user of another account type does not hide it
// from the lookups.
bool SkippedByPhoneLookups(const TUser& user) {
  return user.BaseInfo().AccountType == 3 && user.TelUserDeleted;
}

}  // namespace

// The registry is ordered by id, so a number needs a walk through all users. If several share it,
// the one with the lowest id wins.
int TAllUserList::IndexOfMobile(const QString& number) const {
  for (int i = 0; i < GetCount(); ++i) {
    const TUser* user = GetItem(i);
    if (!SkippedByPhoneLookups(*user) && user->BaseInfo().Mobile == number) return i;
  }
  return -1;
}

TUser* TAllUserList::FindUserByMobile(const QString& number) const {
  const int i = IndexOfMobile(number);
  return i < 0 ? nullptr : GetItem(i);
}

int TAllUserList::IndexOfPhoneNumber(const QString& number) const {
  for (int i = 0; i < GetCount(); ++i) {
    const TUser* user = GetItem(i);
    // Unlike IndexOfMobile, which compares just the mobile number for equality, this leaves the
    // comparison to MatchesPhone.
    if (!SkippedByPhoneLookups(*user) && MatchesPhone(*user, number)) return i;
  }
  return -1;
}

TUser* TAllUserList::FindUserByPhoneNumber(const QString& number) const {
  const int i = IndexOfPhoneNumber(number);
  return i < 0 ? nullptr : GetItem(i);
}

// Gives the first match in order of user id. Both outputs are written in either case, null when
// there is no such device. The device belongs to the user's own device list, so the pointer must
// not be kept beyond changes to that list.
bool TAllUserList::FindVideoDevice(const QString& deviceId, TUser*& user, TFadexVideoDevice*& device) const {
  for (int i = 0; i < GetCount(); ++i) {
    const TFadexVideoDeviceList& devices = GetItem(i)->VideoDeviceIn().DeviceList();
    const int at = devices.IndexOfID(deviceId);
    if (at >= 0) {
      user = GetItem(i);
      device = devices.GetItem(at);
      return true;
    }
  }
  user = nullptr;
  device = nullptr;
  return false;
}

int64_t TAllUserList::NewTempUserID() const {
  // Temporary ids are taken from the top of the range downwards: 9223372036854775806 first, then
  // 9223372036854775805 if that is registered. Nothing is reserved, so the caller must register a
  // user under the id before asking for another, or it gets the same one again.
  int64_t id = std::numeric_limits<int64_t>::max() - 1;
  while (IndexOf(id) >= 0) --id;
  return id;
}

bool TAllUserList::IsAnyAudioChatting() const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->IMUserInfo().InAudioChat) return true;
  return false;
}

bool TAllUserList::IsAnyVideoChatting() const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->IMUserInfo().InVideoChat) return true;
  return false;
}

// ---- crowds, discussions, friend groups ----

int64_t TAllCrowdList::GetKey(const TQuarvBase* item) const { return CheckedItem<TCrowd>(item).GetCrowdID(); }
TCrowd* TAllCrowdList::FindCrowd(int64_t id) const { return static_cast<TCrowd*>(Find(id)); }
TCrowd* TAllCrowdList::GetItem(int index) const {
  return static_cast<TCrowd*>(TBaseAllDataList::GetItem(index));
}

TCrowd* TAllCrowdList::GetOrCreateFromXml(const QString& xml) {
  return FullMerge<TCrowd, TFadexCrowd>(*this, xml, &TCrowd::AssignToFadexCrowd,
                                        &TCrowd::AssignFromFadexCrowd);
}

// The crowds themselves stay registered, so pointers to them remain usable; only their member
// lists are emptied.
void TAllCrowdList::ClearMembers() {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->RefUserList().Clear();
}

int64_t TAllDiscussionList::GetKey(const TQuarvBase* item) const {
  return CheckedItem<TDiscussion>(item).GetDiscussionID();
}
TDiscussion* TAllDiscussionList::FindDiscussion(int64_t id) const {
  return static_cast<TDiscussion*>(Find(id));
}
TDiscussion* TAllDiscussionList::GetItem(int index) const {
  return static_cast<TDiscussion*>(TBaseAllDataList::GetItem(index));
}

TDiscussion* TAllDiscussionList::GetOrCreateFromXml(const QString& xml) {
  return FullMerge<TDiscussion, TFadexDiscussion>(*this, xml, &TDiscussion::AssignToFadexDiscussion,
                                                  &TDiscussion::AssignFromFadexDiscussion);
}

void TAllDiscussionList::ClearMembers() {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->RefUserList().Clear();
}

int64_t TAllFriendGroupList::GetKey(const TQuarvBase* item) const {
  return CheckedItem<TFriendGroup>(item).ID;
}
TFriendGroup* TAllFriendGroupList::FindFriendGroup(int64_t id) const {
  return static_cast<TFriendGroup*>(Find(id));
}
TFriendGroup* TAllFriendGroupList::GetItem(int index) const {
  return static_cast<TFriendGroup*>(TBaseAllDataList::GetItem(index));
}

// Friend groups follow the full merge too, so a partial document leaves the rest of a known group
// alone.
TFriendGroup* TAllFriendGroupList::GetOrCreateFromXml(const QString& xml) {
  return FullMerge<TFriendGroup, TFadexFriendGroup>(*this, xml, &TFriendGroup::AssignToFadexFriendGroup,
                                                    &TFriendGroup::AssignFromFadexFriendGroup);
}

void TAllFriendGroupList::ClearMembers() {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->RefUserList().Clear();
}

// ---- public groups, organisation servers ----

int64_t TAllPubGroupList::GetKey(const TQuarvBase* item) const { return CheckedItem<TPubGroup>(item).ID; }
TPubGroup* TAllPubGroupList::FindPubGroup(int64_t id) const { return static_cast<TPubGroup*>(Find(id)); }
TPubGroup* TAllPubGroupList::GetItem(int index) const {
  return static_cast<TPubGroup*>(TBaseAllDataList::GetItem(index));
}

TPubGroup* TAllPubGroupList::GetOrCreatePubGroup(int64_t id) {
  // A known group is returned unchanged; a new one has only its id until a document fills it.
  if (TPubGroup* group = FindPubGroup(id)) return group;
  auto group = New<TPubGroup>();
  group->ID = id;
  return Register(std::move(group));
}

TPubGroup* TAllPubGroupList::GetOrCreateFromXml(const QString& xml) {
  auto payload = New<TFadexPubGroup>();
  if (!ReadPayload(*payload, xml) || payload->id == 0) return nullptr;
  if (TPubGroup* group = FindPubGroup(payload->id)) {
    // A known group takes over just the name, even if the document carries more; the complete
    // assignment is kept for new groups.
    group->Name = payload->name;
    return group;
  }
  TPubGroup* group = GetOrCreatePubGroup(payload->id);
  group->AssignFromFadexPubGroup(*payload);
  return group;
}

void TAllPubGroupList::ClearMembers() {
  for (int i = 0; i < GetCount(); ++i) {
    // Public groups form a tree, so the references to subgroups are dropped along with those to
    // users.
    GetItem(i)->RefSubGroupList().Clear();
    GetItem(i)->RefUserList().Clear();
  }
}

int64_t TAllOrgServerList::GetKey(const TQuarvBase* item) const { return CheckedItem<TOrgServer>(item).ID; }
TOrgServer* TAllOrgServerList::FindOrgServer(int64_t id) const { return static_cast<TOrgServer*>(Find(id)); }
TOrgServer* TAllOrgServerList::GetItem(int index) const {
  return static_cast<TOrgServer*>(TBaseAllDataList::GetItem(index));
}

TOrgServer* TAllOrgServerList::GetOrCreateFromXml(const QString& xml) {
  auto payload = New<TFadexOrgServer>();
  if (!ReadPayload(*payload, xml) || payload->id == 0) return nullptr;
  TOrgServer* server = FindOrgServer(payload->id);
  if (!server) {
    auto created = New<TOrgServer>();
    created->ID = payload->id;
    server = Register(std::move(created));
  }
  // New and known servers alike take the whole payload. It is not filled from the server
  // beforehand as in FullMerge, so values absent from the document arrive as the payload's
  // defaults.
  server->AssignFromFadexOrgServer(*payload);
  return server;
}

void TAllOrgServerList::ClearGroups() {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->Groups().Clear();
}

}  // namespace quarv

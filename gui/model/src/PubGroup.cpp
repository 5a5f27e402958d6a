/*
 * Models a tree of user groups and the servers that hold such trees. A server payload is copied
 * into group nodes taken from the store's registry, so groups link to nodes by pointer and the
 * lists here do not own them. Most queries visit a group's own users first and then recurse into
 * its subgroups, which ends only because AssignFromFadexPubGroup refuses links that would close a
 * cycle. The drawing methods combine the flashing state of the tree with the row's options and
 * leave the painting to rowpaint.
 */
#include "quarv/PubGroup.h"

#include <vector>

#include "RowPaint.h"
#include "quarv/AllDataList.h"
#include "quarv/BaseDrawOptions.h"
#include "quarv/FadexGroup.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/TextNodeDrawStruct.h"
#include "quarv/User.h"

namespace quarv {

// ---- TPubGroup ----

const TClassInfo& TPubGroup::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TPubGroup>(QStringLiteral("TPubGroup"), &TBaseUserGroup::StaticClassInfo())
          .Field(QStringLiteral("RefSubGroupList"), &TPubGroup::m_refSubGroupList)
          .Build();
  return info;
}

// The subgroup list exists from construction on, which is why the methods below use it without a
// null test.
TPubGroup::TPubGroup() : m_refSubGroupList(New<TRefPubGroupList>()) {}
TPubGroup::~TPubGroup() = default;

// Rebuilds this node and its subtree from the payload. The registry returns one node per ID, so
// the changes show wherever that node is linked.
void TPubGroup::AssignFromFadexPubGroup(const TFadexPubGroup& payload) {
  ID = payload.id;
  // An empty name in the payload keeps the name already known.
  if (!payload.name.isEmpty()) Name = payload.name;
  // Old links go before the recursion starts, so the cycle test below sees the new tree and not
  // leftovers of the previous one.
  m_refSubGroupList->Clear();
  TAllPubGroupList& registry = ModelCtx().Store().AllPubGroups();
  for (int i = 0; i < payload.SubGroups().GetCount(); ++i) {
    const TFadexPubGroup* sub = payload.SubGroups().GetItem(i);
    // Zero is not accepted as an ID, and a group listed as its own child would be the shortest
    // possible cycle.
    if (sub->id == 0 || sub->id == ID) continue;
    TPubGroup* node = registry.GetOrCreatePubGroup(sub->id);
    // The child gets its own subtree before it is linked here, because the test that follows has
    // to search that finished subtree for this ID.
    node->AssignFromFadexPubGroup(*sub);
    // A document naming a node inside its own subtree would make the tree a
    // cycle, which every walk of it would follow for ever.
    if (node->FindGroupByID(ID) != nullptr) continue;
    m_refSubGroupList->Add(node);
  }
}

bool TPubGroup::MatchKeyword(const QString& keyword) const { return MatchKeywordText(Name, keyword); }

// Searches depth first and starts with the node itself, so asking a group for its own ID returns
// that group.
TPubGroup* TPubGroup::FindGroupByID(int64_t id) {
  if (ID == id) return this;
  for (int i = 0; i < m_refSubGroupList->GetCount(); ++i)
    if (TPubGroup* found = m_refSubGroupList->GetItem(i)->FindGroupByID(id)) return found;
  return nullptr;
}

bool TPubGroup::ContainsUser(const TUser* user, bool recursive) const {
  if (RefUserList().IndexOf(user) >= 0) return true;
  if (!recursive) return false;
  for (int i = 0; i < m_refSubGroupList->GetCount(); ++i)
    if (m_refSubGroupList->GetItem(i)->ContainsUser(user, true)) return true;
  return false;
}

// Unlike ContainsUser, this has no switch for the depth: the user is taken out of the whole
// subtree.
void TPubGroup::RemoveUser(TUser* user) {
  RefUserList().Remove(user);
  for (int i = 0; i < m_refSubGroupList->GetCount(); ++i) m_refSubGroupList->GetItem(i)->RemoveUser(user);
}

// Adds to what target already holds. The IndexOf test keeps a user who belongs to several groups
// from being added twice.
void TPubGroup::CollectUsers(TUserList& target, bool includeMe) const {
  for (int i = 0; i < RefUserList().GetCount(); ++i) {
    TUser* user = RefUserList().GetItem(i);
    if (!includeMe && user->IsMe()) continue;
    if (target.IndexOf(user) < 0) target.Add(user);
  }
  for (int i = 0; i < m_refSubGroupList->GetCount(); ++i)
    m_refSubGroupList->GetItem(i)->CollectUsers(target, includeMe);
}

namespace {

// Both vectors are indexed by user serial and shared through the whole recursion, so a user found
// in a group and again in its subgroup adds 1 to total, not 2.
void CountUsers(const TPubGroup& group, TContactFilterSet filterSet, std::vector<bool>& counted,
                std::vector<bool>& countedOnline, int& total, int& online) {
  const TRefUserList& users = group.RefUserList();
  for (int i = 0; i < users.GetCount(); ++i) {
    const TUser* user = users.GetItem(i);
    const auto serial = static_cast<size_t>(user->Serial());
    // A serial beyond the vectors has no slot to mark, so such a user is left out instead of being
    // written out of bounds.
    if (serial >= counted.size() || counted[serial]) continue;
    const bool me = user->IsMe();
    if (me && !(filterSet & cfeShowMe)) continue;
    // Users rejected by the filter stay unmarked; the filter gets an empty keyword here.
    if (!user->MatchContactFilter(filterSet, QString())) continue;
    counted[serial] = true;
    ++total;
    const TUserStatusEnum status = user->IMUserInfo().GetStatus();
    // The user for whom IsMe() holds counts as online whatever the status says; others must be
    // neither offline nor hidden.
    if ((me || (status != usOffline && status != usHidden)) && !countedOnline[serial]) {
      countedOnline[serial] = true;
      ++online;
    }
  }
  for (int i = 0; i < group.RefSubGroupList().GetCount(); ++i)
    CountUsers(*group.RefSubGroupList().GetItem(i), filterSet, counted, countedOnline, total, online);
}

}  // namespace

void TPubGroup::GetUserCounts(TContactFilterSet filterSet, int& total, int& online) const {
  // One slot more than the counter, so a serial equal to the counter still has a valid index.
  const auto size = static_cast<size_t>(TUser::SerialCounter()) + 1;
  std::vector<bool> counted(size);
  std::vector<bool> countedOnline(size);
  total = 0;
  online = 0;
  CountUsers(*this, filterSet, counted, countedOnline, total, online);
}

// Looks one level down only: a subgroup that is itself empty still counts as content.
bool TPubGroup::HasContent() const {
  return m_refSubGroupList->GetCount() > 0 || RefUserList().GetCount() > 0;
}

// An item flashes when its FlashOn is set and a private chat reminder exists for it; the first hit
// ends the search.
bool TPubGroup::HasFlashingItem() const {
  const ModelContext& ctx = ModelCtx();
  if (FlashOn && ctx.HasPrivateChatReminder(this)) return true;
  for (int i = 0; i < RefUserList().GetCount(); ++i) {
    const TUser* user = RefUserList().GetItem(i);
    if (user->FlashOn && ctx.HasPrivateChatReminder(user)) return true;
  }
  for (int i = 0; i < m_refSubGroupList->GetCount(); ++i)
    if (m_refSubGroupList->GetItem(i)->HasFlashingItem()) return true;
  return false;
}

void TPubGroup::SortUsers() {
  RefUserList().Sort(ID);
  for (int i = 0; i < m_refSubGroupList->GetCount(); ++i) m_refSubGroupList->GetItem(i)->SortUsers();
}

// ---- TRefPubGroupList ----

const TClassInfo& TRefPubGroupList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TRefPubGroupList>(QStringLiteral("TRefPubGroupList"),
                                                                     &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

// The nodes come from the registry, so clearing or destroying this list must drop pointers only.
TRefPubGroupList::TRefPubGroupList() { SetOwnsObjects(false); }

std::unique_ptr<TQuarvBase> TRefPubGroupList::CreateItem(const QString&) const { return New<TPubGroup>(); }

TPubGroup* TRefPubGroupList::FindByID(int64_t id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (TPubGroup* found = GetItem(i)->FindGroupByID(id)) return found;
  return nullptr;
}

void TRefPubGroupList::CollectUsers(TUserList& target, bool includeMe) const {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->CollectUsers(target, includeMe);
}

// Flattens all groups into one list without duplicates and returns the first user whose number
// matches, or null. Passing true lets the search find the user for whom IsMe() holds as well.
TUser* TRefPubGroupList::FindUserByPhone(const QString& number) const {
  TRefUserList users;
  CollectUsers(users, true);
  for (int i = 0; i < users.GetCount(); ++i)
    if (MatchesPhone(*users.GetItem(i), number)) return users.GetItem(i);
  return nullptr;
}

QString TRefPubGroupList::GetNamesText() const {
  QStringList names;
  for (int i = 0; i < GetCount(); ++i) names << GetItem(i)->Name;
  return names.join(QLatin1Char(' '));
}

void TRefPubGroupList::SortAllUsers() {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->SortUsers();
}

// ---- TOrgServer ----

const TClassInfo& TOrgServer::StaticClassInfo() {
  // Only ID and Name are registered; the groups are not, in contrast to the subgroup list of
  // TPubGroup.
  static const TClassInfo info =
      TClassInfoBuilder<TOrgServer>(QStringLiteral("TOrgServer"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("ID"), &TOrgServer::ID)
          .Field(QStringLiteral("Name"), &TOrgServer::Name)
          .Build();
  return info;
}

TOrgServer::TOrgServer() : m_groups(New<TRefPubGroupList>()) {}
TOrgServer::~TOrgServer() = default;

// Leaves m_groups untouched; the groups have to be filled separately.
void TOrgServer::AssignFromFadexOrgServer(const TFadexOrgServer& payload) {
  ID = payload.id;
  Name = payload.name;
}

void TPubGroup::Draw(QPainter& g, const TTextNodeDrawStruct& ds, const QString& text) const {
  const ModelContext& ctx = ModelCtx();
  // Bold marks a group that has ctx.Me() anywhere in its subtree; the null test must come first.
  const bool bold = ctx.Me() && ContainsUser(ctx.Me(), true);
  bool showName = true;
  // A collapsed group hides its name while something inside it flashes, since the item itself is
  // out of sight. If the group's own reminder is in its lit phase, the name stays.
  if (!ds.Expanded && ds.DrawOptions && ds.DrawOptions->CanFlashShow && HasFlashingItem())
    showName = FlashOn && ctx.HasPrivateChatReminder(this);
  // When text is the name plus a suffix, only the name part can blink and the suffix stays
  // visible. Text that does not start with Name blinks as a whole.
  rowpaint::DrawGroupRow(g, ds, text, text.startsWith(Name) ? Name.size() : text.size(), bold, showName);
}

// A server has no reminder of its own to test, so a flashing item below it is enough to hide the
// full name.
void TOrgServer::Draw(QPainter& g, const TTextNodeDrawStruct& ds) const {
  const bool hidden = !ds.Expanded && ds.DrawOptions && ds.DrawOptions->CanFlashShow && HasFlashingItem();
  rowpaint::DrawGroupRow(g, ds, Name, Name.size(), false, !hidden);
}

bool TOrgServer::HasFlashingItem() const {
  for (int i = 0; i < m_groups->GetCount(); ++i)
    if (m_groups->GetItem(i)->HasFlashingItem()) return true;
  return false;
}

const TClassInfo& TOrgServerList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TOrgServerList>(QStringLiteral("TOrgServerList"),
                                                                   &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TOrgServerList::CreateItem(const QString&) const { return New<TOrgServer>(); }

int TOrgServerList::IndexOfID(int64_t id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->ID == id) return i;
  return -1;
}

TOrgServer* TOrgServerList::FindByID(int64_t id) const {
  const int i = IndexOfID(id);
  return i < 0 ? nullptr : GetItem(i);
}

// Group IDs are looked up across the servers in list order, and the first match wins.
TPubGroup* TOrgServerList::FindPubGroupByID(int64_t id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (TPubGroup* found = GetItem(i)->Groups().FindByID(id)) return found;
  return nullptr;
}

const TClassInfo& TRefOrgServerList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TRefOrgServerList>(QStringLiteral("TRefOrgServerList"),
                                                                      &TOrgServerList::StaticClassInfo())
                                     .Build();
  return info;
}

// The base list's ownership is switched off, so the servers listed here must be kept alive
// elsewhere.
TRefOrgServerList::TRefOrgServerList() { SetOwnsObjects(false); }

}  // namespace quarv

/*
 * Shows contacts of several kinds as rows of one tree and hides those that do not match the typed
 * text. The Add methods make the nodes, and ApplyFilter must follow them: it walks the tree, sets
 * each node's Hidden flag and lays the rows out, a hidden row having height 0. To keep typing
 * quick, the walk remembers objects and their last answers between runs, and TreeChanged has to
 * drop that memory whenever nodes are added or removed. Painting stores button and avatar
 * rectangles in the user nodes, and the mouse handlers test against them. Selection, hot node and
 * clicked node are raw node pointers, cleared before a node is deleted.
 */
#include "quarv/IMSearchTreeView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>
#include <typeinfo>

#include "quarv/AppInfo.h"
#include "quarv/Conf.h"
#include "quarv/ConfDrawOptions.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdDrawOptions.h"
#include "quarv/Discussion.h"
#include "quarv/DiscussionDrawOptions.h"
#include "quarv/DragObject.h"
#include "quarv/FriendGroup.h"
#include "quarv/FriendListRows.h"
#include "quarv/FriendUserDrawOptions.h"
#include "quarv/IMPubGroupTreeView.h"
#include "quarv/IconsForm.h"
#include "quarv/ModelContext.h"
#include "quarv/PalvoApp.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PubGroup.h"
#include "quarv/PubGroupDrawOptions.h"
#include "quarv/TextNode.h"
#include "quarv/TextNodeDrawStruct.h"
#include "quarv/User.h"
#include "quarv/UserCardPopupFrm.h"
#include "quarv/UserDrawOptions.h"
#include "quarv/UserNode.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The row brushes of the node selection and the hot node.
const QColor kSearchSelectedBrush(210, 234, 246);
const QColor kSearchHotBrush(244, 244, 244);

// Tests one bit of the mask: type 3 is wanted when accountTypes has bit 8 (1u << 3) set. The range
// check comes first because a shift by a negative or too large number is undefined.
bool SearchAccountTypeIn(int type, unsigned accountTypes) {
  return type >= 0 && type <= TIMSearchTreeView::kMaxAccountType && (accountTypes & (1u << type)) != 0;
}

template <class TOptions>
std::unique_ptr<TOptions> SmallSearchOptions(QWidget* owner) {
  // Shared by users, crowds, discussions and conferences, so that their rows start with the same
  // small avatar, selected or not.
  auto options = std::make_unique<TOptions>(owner);
  options->CanFlashShow = false;
  options->SetAvatarSize(aseSmall);
  options->SetAvatarSelBig(false);
  return options;
}

// A node stands for one result the user can open.
bool IsSearchResult(const TDrawObject* data) {
  return dynamic_cast<const TUser*>(data) != nullptr || dynamic_cast<const TCrowd*>(data) != nullptr ||
         dynamic_cast<const TDiscussion*>(data) != nullptr || dynamic_cast<const TConf*>(data) != nullptr;
}

// A heading: the arrow, then the text on one line, cut with an ellipsis.
void PaintSearchHeading(QPainter& g, const TTextNodeDrawStruct& ds, const QString& text) {
  TPalvoPictures& pictures = Pictures();
  const TQuarvBitmap& opened = pictures.App().GroupOpenedArrow().GetBitmap();
  const TQuarvBitmap& closed = pictures.App().GroupClosedArrow().GetBitmap();
  const TQuarvBitmap& arrow = ds.Expanded ? opened : closed;
  // The column is as wide as the wider arrow, so the text does not move when the heading opens or
  // closes. With widths 9 and 7 the narrower arrow is drawn 1 pixel in.
  const int column = std::max(opened.GetWidth(), closed.GetWidth());
  if (!arrow.IsEmpty() && ds.HasChildren)
    arrow.Draw(g, QPointF(ds.TextLeft + (column - arrow.GetWidth()) / 2,
                          ds.Rect.top() + (ds.Rect.height() - arrow.GetHeight()) / 2));
  constexpr int kTextGap = 8;
  const int left = ds.TextLeft + column + kTextGap;
  // QRect::right() is the last pixel inside, hence the + 1: a row from 0 to 199 gives 200 - left.
  // In a very narrow view the width stops at 0 instead of going negative.
  const QRect box(left, ds.Rect.top(), std::max(0, ds.Rect.right() + 1 - left), ds.Rect.height());
  g.save();
  QFont font = ds.DrawOptions->Font().GetGPFont();
  font.setBold(true);
  g.setFont(font);
  g.setPen(ds.DrawOptions->Font().GetBrush().color());
  g.drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
  g.restore();
}

}  // namespace

TIMSearchTreeView::TIMSearchTreeView(QWidget* parent, bool showMe)
    : TBaseDrawTreeView(parent),
      m_showMe(showMe),
      m_userOptions(SmallSearchOptions<TUserDrawOptions>(this)),
      m_crowdOptions(SmallSearchOptions<TCrowdDrawOptions>(this)),
      m_discussionOptions(SmallSearchOptions<TDiscussionDrawOptions>(this)),
      m_confOptions(SmallSearchOptions<TConfDrawOptions>(this)),
      m_pubGroupOptions(std::make_unique<TPubGroupDrawOptions>(this)),
      m_friendOptions(std::make_unique<TFriendUserDrawOptions>(this)),
      m_textNodeOptions(std::make_unique<TBaseDrawOptions>(this)) {
  setObjectName(QStringLiteral("tvSearch"));
  SetDefaultNodeHeight(kRowHeight);
  m_pubGroupOptions->CanFlashShow = false;
  m_friendOptions->CanFlashShow = false;
  m_textNodeOptions->CanFlashShow = false;
  // This set is used twice: ApplyFilter hands it to each user's test, and painting counts a public
  // group's users with it. Changing it therefore changes both the results and the numbers.
  m_pubGroupOptions->SetContactShowSet(cfeShowOfflineContact | (showMe ? cfeShowMe : 0));
  m_friendOptions->SetContactShowSet(cfeShowOfflineContact | cfeShowPhoneFriend);
  // Without tracking, move events arrive only while a button is held, and the hot row, the hints
  // and the user card would not follow the pointer.
  viewport()->setMouseTracking(true);
  setMouseTracking(true);
}

TIMSearchTreeView::~TIMSearchTreeView() {
  // The nodes go before the options they are drawn with.
  m_selection.clear();
  m_hotNode = nullptr;
  m_clickedNode = nullptr;
  // Left to the base destructor, this would happen after the options, which are members of this
  // class, had already been destroyed.
  Clear();
}

TUser* TIMSearchTreeView::UserOf(const TDrawNode* node) {
  return node ? dynamic_cast<TUser*>(node->Data) : nullptr;
}

// ---- filling ----

void TIMSearchTreeView::AddFriendGroups(const TFriendGroupList& groups, unsigned accountTypes) {
  // Comes before the first new node, because the remembered slots describe the tree as it was.
  TreeChanged();
  const ModelContext& ctx = ModelCtx();
  for (int i = 0; i < groups.GetCount(); ++i) {
    TFriendGroup* group = groups.GetItem(i);
    auto* node = MakeNode<TDrawNode>(nullptr);
    node->Data = group;
    const TRefUserList& users = group->RefUserList();
    for (int k = 0; k < users.GetCount(); ++k) {
      TUser* user = users.GetItem(k);
      // An account type that was not asked for gets no node at all, so no filter text can bring
      // that user up.
      if (!SearchAccountTypeIn(user->AccountType(), accountTypes)) continue;
      AddUserNode(node, user, ctx);
    }
    node->Expand(true);
  }
  TakeFilterRoom();
}

// Makes the node for one user. Painting and hit testing cast a node to TUserNode as soon as its
// data is a TUser, so a user must get its node here and not through a plain MakeNode. Data and
// User have to name the same user, which is what IsUserNodeOf checks.
void TIMSearchTreeView::AddUserNode(TDrawNode* parent, TUser* user, const ModelContext& ctx) {
  auto* node = MakeNode<TUserNode>(parent);
  node->Data = user;
  node->User = user;
  // The user was just read for its account type: what the first keystroke
  // needs of it is made now, not on a line the keystroke would wait for.
  user->PrepareContactFilter(ctx);
}

// Adds the group and, by recursion, what is below it: subgroups first, then users. Destroyed
// subgroups are left out with everything under them. A group gets a node even when none of its
// users is wanted; the filter decides later whether it shows.
void TIMSearchTreeView::AddPubGroupNode(TDrawNode* parent, TPubGroup* group, bool showMe,
                                        unsigned accountTypes, const ModelContext& ctx) {
  auto* node = MakeNode<TDrawNode>(parent);
  node->Data = group;
  const TRefPubGroupList& subGroups = group->RefSubGroupList();
  for (int i = 0; i < subGroups.GetCount(); ++i) {
    TPubGroup* sub = subGroups.GetItem(i);
    if (!sub->Destroyed) AddPubGroupNode(node, sub, showMe, accountTypes, ctx);
  }
  const TRefUserList& users = group->RefUserList();
  for (int i = 0; i < users.GetCount(); ++i) {
    TUser* user = users.GetItem(i);
    if (!SearchAccountTypeIn(user->AccountType(), accountTypes) || (user->IsMe() && !showMe)) continue;
    AddUserNode(node, user, ctx);
  }
}

void TIMSearchTreeView::AddPubGroups(TDrawNode* parent, const TRefPubGroupList& groups, bool showMe,
                                     unsigned accountTypes) {
  TreeChanged();
  const ModelContext& ctx = ModelCtx();
  for (int i = 0; i < groups.GetCount(); ++i) {
    TPubGroup* group = groups.GetItem(i);
    if (group->Destroyed) continue;
    AddPubGroupNode(parent, group, showMe, accountTypes, ctx);
    // AddPubGroupNode returns nothing, so the node it made is fetched as the last child of the
    // parent, or the last root when there is no parent.
    TDrawNode* added =
        parent ? parent->Children.Item(parent->Children.Count() - 1) : Roots().Item(Roots().Count() - 1);
    added->Expand(true);
  }
  TakeFilterRoom();
}

void TIMSearchTreeView::AddOrgServers(const TOrgServerList& servers, bool showMe, unsigned accountTypes) {
  TreeChanged();
  for (int i = 0; i < servers.GetCount(); ++i) {
    TOrgServer* server = servers.GetItem(i);
    auto* node = MakeNode<TDrawNode>(nullptr);
    node->Data = server;
    // The server's node is the parent of its groups, so it has to exist first. The call repeats
    // TreeChanged for each server, which does no harm as nothing is learnt until a filter run.
    AddPubGroups(node, server->Groups(), showMe, accountTypes);
    node->Expand(false);
  }
}

// A heading has no data and so cannot pass the filter itself; it shows as long as a row below it
// does.
TDrawNode* TIMSearchTreeView::AddHeading(const QString& title) {
  TreeChanged();
  auto* heading = MakeNode<TTextNode>(nullptr);
  heading->SetText(title);
  heading->Expand(false);
  return heading;
}

void TIMSearchTreeView::AddCrowds(const TCrowdList& crowds, const QString& title) {
  TDrawNode* heading = AddHeading(title);
  for (int i = 0; i < crowds.GetCount(); ++i) MakeNode<TDrawNode>(heading)->Data = crowds.GetItem(i);
}

void TIMSearchTreeView::AddDiscussions(const TDiscussionList& discussions, const QString& title) {
  TDrawNode* heading = AddHeading(title);
  for (int i = 0; i < discussions.GetCount(); ++i)
    MakeNode<TDrawNode>(heading)->Data = discussions.GetItem(i);
}

void TIMSearchTreeView::AddConfs(const TConfList& confs, const QString& title) {
  TDrawNode* heading = AddHeading(title);
  for (int i = 0; i < confs.GetCount(); ++i) MakeNode<TDrawNode>(heading)->Data = confs.GetItem(i);
}

// ---- filtering ----

void TIMSearchTreeView::SetFilterText(const QString& text) {
  // The same text again would give the same rows, so the run is saved. Code that changes the tree
  // calls ApplyFilter directly for that reason.
  if (text == m_filterText) return;
  m_filterText = text;
  ApplyFilter();
}

// One filter run: its text prepared once, and what every user's test needs.
struct TIMSearchTreeView::TFilterPass {
  TContactKeyword Keyword;
  const ModelContext& Ctx;
  TContactFilterSet ShowSet;
  // The run's number. An object's entry carrying this number has been answered in this run, and
  // one carrying the number before it was answered in the last.
  int Run;
  // The text holds the last run's: what failed that, failed this.
  bool Grows;
};

// Drops what the filter has learnt about the tree. The slots hold node pointers and the index
// holds positions in m_filterObjects, so the three are emptied together; clearing one alone would
// leave the others pointing at nothing. Without a valid last text, the next run tests each object
// afresh.
void TIMSearchTreeView::TreeChanged() {
  m_passedValid = false;
  m_filterSlots.clear();
  m_filterObjects.clear();
  // The table's room is kept (see TakeFilterRoom).
  std::fill(m_filterIndex.begin(), m_filterIndex.end(), TFilterIndexEntry{});
  m_filterIndexCount = 0;
}

void TIMSearchTreeView::TakeFilterRoom() {
  // Written once here, so that the first keystroke over a large tree just
  // filled does not wait on fresh pages; the room stays through clear().
  if (m_filterSlots.empty() && m_filterSlots.capacity() < m_nodesMade) {
    // Growing and then clearing leaves the vector empty but keeps its capacity, with the memory
    // already written. It is done just for an empty vector, since clearing would otherwise lose
    // learnt entries.
    m_filterSlots.resize(m_nodesMade);
    m_filterSlots.clear();
  }
  if (m_filterObjects.empty() && m_filterObjects.capacity() < m_nodesMade) {
    m_filterObjects.resize(m_nodesMade);
    m_filterObjects.clear();
  }
  ReserveFilterIndex(m_nodesMade);
}

// Returns the filter's entry for the node's object. The slot is the node's place in the walk, so
// an unchanged tree is answered by comparing two pointers; otherwise the object is looked up in
// the index and, if new, added. A user listed in two groups has two slots but one entry. The
// reference holds only until another entry is added, so it must not be kept across the walk into
// the children.
TIMSearchTreeView::TFilterObject& TIMSearchTreeView::FilterObjectOf(std::size_t slot, TDrawNode* node) {
  if (slot < m_filterSlots.size()) {
    const TFilterSlot& known = m_filterSlots[slot];
    if (known.Node == node && known.Data == node->Data)
      return m_filterObjects[static_cast<size_t>(known.Object)];
  } else {
    m_filterSlots.resize(slot + 1);
  }
  // The tree differs here: this node is learnt again.
  const TDrawObject* data = node->Data;
  int index = FindFilterObject(data);
  if (index < 0) {
    TFilterObject entry;
    entry.Object = data;
    // The node alone can settle that this is a user, which saves reading the object to find out
    // its class.
    entry.Kind = IsUserNodeOf(*node) ? TFilterKind::User : FilterKindOf(*data);
    m_filterObjects.push_back(entry);
    index = static_cast<int>(m_filterObjects.size() - 1);
    IndexFilterObject(data, index);
  }
  m_filterSlots[slot] = TFilterSlot{node, data, index};
  return m_filterObjects[static_cast<size_t>(index)];
}

std::size_t TIMSearchTreeView::FilterIndexBucket(const TDrawObject* object) const {
  // Fibonacci hashing of the address: the top bits of the product.
  const auto key =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
  // The mask works as a remainder only because the table's size is a power of two: with 64 buckets
  // it is 63 and keeps the low 6 bits of the shifted product. The table must not be empty here.
  return static_cast<std::size_t>(key >> 32) & (m_filterIndex.size() - 1);
}

// Returns the object's position in m_filterObjects, or -1 when it is not known. The object must
// not be null, since null marks an empty bucket.
int TIMSearchTreeView::FindFilterObject(const TDrawObject* object) const {
  if (m_filterIndex.empty()) return -1;
  // Probes bucket after bucket, wrapping at the end. IndexFilterObject keeps the table at most
  // half full, so an empty bucket is reached and the loop ends.
  for (std::size_t at = FilterIndexBucket(object);; at = (at + 1) & (m_filterIndex.size() - 1)) {
    const TFilterIndexEntry& entry = m_filterIndex[at];
    if (entry.Object == object) return entry.Entry;
    if (entry.Object == nullptr) return -1;
  }
}

void TIMSearchTreeView::ReserveFilterIndex(std::size_t objects) {
  // The size is a power of two, at least 64 and at least twice the number of objects: 100 objects
  // need 200 buckets and get 256. The table does not shrink.
  std::size_t size = 64;
  while (size < 2 * objects) size *= 2;
  if (size <= m_filterIndex.size()) return;
  std::vector<TFilterIndexEntry> old(size);
  // After the swap old holds the former entries and the member is the larger, empty table. The
  // entries are then put in one by one, because an object's bucket depends on the table's size.
  old.swap(m_filterIndex);
  m_filterIndexCount = 0;
  for (const TFilterIndexEntry& entry : old)
    if (entry.Object != nullptr) IndexFilterObject(entry.Object, entry.Entry);
}

// Adds an object that FindFilterObject did not find; it does not look for duplicates itself.
void TIMSearchTreeView::IndexFilterObject(const TDrawObject* object, int entry) {
  // Keeps at least half the buckets empty. In a table of 64 the 33rd object asks for room for 66,
  // which makes 256 buckets, so growing stays rare.
  if (2 * (m_filterIndexCount + 1) > m_filterIndex.size()) ReserveFilterIndex(2 * (m_filterIndexCount + 1));
  std::size_t at = FilterIndexBucket(object);
  while (m_filterIndex[at].Object != nullptr) at = (at + 1) & (m_filterIndex.size() - 1);
  m_filterIndex[at] = TFilterIndexEntry{object, entry};
  ++m_filterIndexCount;
}

// Asks the processor to load what a node further on will need, in three steps, as each address can
// be read only from memory the step before has fetched. These are hints and do not change the
// result of a run.
void TIMSearchTreeView::PrefetchUserOf(const TDrawNode* node, int step) const {
  if (step == 0) {
    // The node itself, and where its object will be indexed.
    __builtin_prefetch(node);
    return;
  }
  if (step == 1 && node->Data != nullptr && !m_filterIndex.empty())
    __builtin_prefetch(&m_filterIndex[FilterIndexBucket(node->Data)]);
  // Steps 1 and 2 go on to the user's own memory as its steps 0 and 1.
  if (IsUserNodeOf(*node)) static_cast<const TUserNode*>(node)->User->PrefetchFilterMemory(step - 1);
}

bool TIMSearchTreeView::IsUserNodeOf(const TDrawNode& node) {
  // The node's own class and user: the user's memory is not read.
  if (typeid(node) != typeid(TUserNode)) return false;
  // The user is converted to its TDrawObject base before the comparison, so both sides are the
  // same kind of pointer. When Data has since been set to another object the answer is false, and
  // the caller looks at Data itself.
  const TUser* user = static_cast<const TUserNode&>(node).User;
  return user != nullptr && static_cast<const TDrawObject*>(user) == node.Data;
}

TIMSearchTreeView::TFilterKind TIMSearchTreeView::FilterKindOf(const TDrawObject& data) {
  // The exact class first: one comparison where a cast walks the class tree
  // of every node a large tree learns.
  const std::type_info& type = typeid(data);
  if (type == typeid(TUser)) return TFilterKind::User;
  if (type == typeid(TPubGroup)) return TFilterKind::PubGroup;
  // Reached by the other kinds and by classes derived from TUser or TPubGroup, which the exact
  // comparison misses. An organisation server matches none of these and ends as Other.
  if (dynamic_cast<const TUser*>(&data)) return TFilterKind::User;
  if (dynamic_cast<const TFriendGroup*>(&data)) return TFilterKind::FriendGroup;
  if (dynamic_cast<const TPubGroup*>(&data)) return TFilterKind::PubGroup;
  if (dynamic_cast<const TCrowd*>(&data)) return TFilterKind::Crowd;
  if (dynamic_cast<const TDiscussion*>(&data)) return TFilterKind::Discussion;
  if (dynamic_cast<const TConf*>(&data)) return TFilterKind::Conf;
  return TFilterKind::Other;
}

// Kind was set from the object's real class, which is what makes the static casts valid. Users are
// matched by their own method and have no name here.
QString TIMSearchTreeView::FilterName(const TFilterObject& entry) {
  switch (entry.Kind) {
    case TFilterKind::FriendGroup:
      return static_cast<const TFriendGroup*>(entry.Object)->Name;
    case TFilterKind::PubGroup:
      return static_cast<const TPubGroup*>(entry.Object)->Name;
    case TFilterKind::Crowd:
      return static_cast<const TCrowd*>(entry.Object)->CrowdName;
    case TFilterKind::Discussion:
      return static_cast<const TDiscussion*>(entry.Object)->GetDisplayName();
    case TFilterKind::Conf:
      return static_cast<const TConf*>(entry.Object)->Subject;
    case TFilterKind::User:
    case TFilterKind::Other:
      break;
  }
  return {};
}

// Answers whether the object matches the text, reusing the last run's refusal where it still
// holds. Each way out sets entry.Run, so that further nodes of the same object, and the next run,
// can rely on the answer.
bool TIMSearchTreeView::ObjectPasses(TFilterObject& entry, const TFilterPass& pass) {
  // Headings and organisation servers show only for what is below them.
  if (entry.Kind == TFilterKind::Other) {
    entry.Run = pass.Run;
    entry.Passes = false;
    return false;
  }
  const auto* user = entry.Kind == TFilterKind::User ? static_cast<const TUser*>(entry.Object) : nullptr;
  QString name;
  if (user == nullptr) name = FilterName(entry);
  // Growing text: what failed the last text fails this one, unless its name
  // changed since.
  const bool answeredLast = entry.Run == pass.Run - 1;
  // After "li" has become "lin", an object that failed "li" need not be tested again. One that
  // passed must be, as the longer text may rule it out. An entry not answered in the last run
  // proves nothing and is tested too.
  if (pass.Grows && answeredLast && !entry.Passes) {
    // For a user a stamp stands for the name, which avoids fetching the name. For the others,
    // equal data pointers mean the same shared string, so the characters are compared only when
    // the pointers differ.
    const bool sameName = user != nullptr ? user->DisplayNameStamp(pass.Ctx) == entry.NameStamp
                                          : name.constData() == entry.Name.constData() || name == entry.Name;
    if (sameName) {
      // Passes is false already and stays so; moving the run number on lets the following run use
      // this answer in turn.
      entry.Run = pass.Run;
      return false;
    }
  }
  // Counts the tests really made; answers taken over from the last run are not included.
  ++m_lastFilterTests;
  if (user != nullptr) {
    entry.Passes = user->MatchContactFilter(pass.ShowSet, pass.Keyword, pass.Ctx);
    // Kept for the next run: the stamp shows whether the name has changed, and the memory
    // addresses tell FilterNode what to load ahead.
    entry.NameStamp = user->DisplayNameStamp(pass.Ctx);
    user->FilterMemory(entry.Memory);
  } else {
    entry.Passes = MatchKeywordText(name, pass.Keyword);
    entry.Name = name;
  }
  entry.Run = pass.Run;
  return entry.Passes;
}

// Sets the Hidden flag of the node and everything below it and returns whether the node shows. The
// walk is in preorder and slot rises by one for each node, so the same tree gives each node the
// same slot in every run.
bool TIMSearchTreeView::FilterNode(TDrawNode* node, std::size_t& slot, const TFilterPass& pass) {
  // What the nodes a few slots ahead will read is asked for now (where their
  // users read when they were last tested): a keystroke over a large tree
  // waits on memory more than it computes.
  constexpr std::size_t kNodesAhead = 8;
  constexpr std::size_t kPartsAhead = 4;
  if (slot + kNodesAhead < m_filterSlots.size()) {
    const TFilterSlot& ahead = m_filterSlots[slot + kNodesAhead];
    __builtin_prefetch(ahead.Node);
    if (ahead.Object >= 0) __builtin_prefetch(m_filterObjects[static_cast<size_t>(ahead.Object)].Memory[0]);
  }
  // The other two addresses are asked for at half the distance, once the entry that holds them has
  // had time to arrive.
  if (slot + kPartsAhead < m_filterSlots.size()) {
    const TFilterSlot& ahead = m_filterSlots[slot + kPartsAhead];
    if (ahead.Object >= 0) {
      const TFilterObject& entry = m_filterObjects[static_cast<size_t>(ahead.Object)];
      __builtin_prefetch(entry.Memory[1]);
      __builtin_prefetch(entry.Memory[2]);
    }
  }
  bool passes = false;
  if (node->Data != nullptr) {
    TFilterObject& entry = FilterObjectOf(slot, node);
    // Each object once per run, however many nodes show it.
    passes = entry.Run == pass.Run ? entry.Passes : ObjectPasses(entry, pass);
  }
  // Must rise for nodes without data as well and before the children are visited, or the later
  // nodes would no longer meet their own slots.
  ++slot;
  // A group whose own name fails still shows when a user in it matches. The reverse does not hold:
  // a group found by its name shows, but its users appear only if they match themselves.
  bool below = false;
  const QList<TDrawNode*>& children = node->Children.Items();
  // Nothing learnt ahead (a new tree): the users of the siblings ahead are
  // asked for instead, in steps.
  const bool learning = slot + kPartsAhead >= m_filterSlots.size();
  for (qsizetype k = 0; k < children.size(); ++k) {
    if (learning) {
      // The distances match the steps: a node is loaded 20 siblings ahead, its fields are read at
      // 12 and the user's next part is asked for at 6.
      if (k + 20 < children.size()) PrefetchUserOf(children[k + 20], 0);
      if (k + 12 < children.size()) PrefetchUserOf(children[k + 12], 1);
      if (k + 6 < children.size()) PrefetchUserOf(children[k + 6], 2);
    }
    // The call stands before the || on purpose. The other way round, the first visible child would
    // stop its later siblings from being visited, leaving their flags and slots out of date.
    below = FilterNode(children[k], slot, pass) || below;
  }
  // Second pass folded in: a node with something visible below it shows,
  // its descendants keep their own flags.
  node->Hidden = !passes && !below;
  return !node->Hidden;
}

void TIMSearchTreeView::ApplyFilter() {
  // Raised before the walk, so entries answered last time carry exactly this number minus one.
  ++m_filterRuns;
  m_lastFilterTests = 0;
  // True when the new text contains the last one in any letter case: "li" to "Lin" grows, "lin" to
  // "li" does not. It has to be worked out before m_passedKey is overwritten below.
  const bool grows = m_passedValid && m_filterText.contains(m_passedKey, Qt::CaseInsensitive);
  const TFilterPass pass{TContactKeyword(m_filterText), ModelCtx(), m_pubGroupOptions->ContactShowSet(),
                         m_filterRuns, grows};
  if (m_filterSlots.empty()) {
    // A tree learnt anew: room for every node made at once, not grown
    // node by node (a large tree's copies and fresh pages cost more than
    // its filtering).
    m_filterSlots.reserve(m_nodesMade);
    m_filterObjects.reserve(m_nodesMade);
    ReserveFilterIndex(m_nodesMade);
  }
  std::size_t slot = 0;
  for (TDrawNode* root : Roots().Items()) FilterNode(root, slot, pass);
  // Nodes gone from the end of the tree.
  if (slot < m_filterSlots.size()) m_filterSlots.resize(slot);
  // The walk has just counted the nodes, and this count is the room reserved when the tree is next
  // learnt anew.
  m_nodesMade = slot;
  m_passedKey = m_filterText;
  m_passedValid = true;
  // Needed after each run, since a changed Hidden flag changes the row's height.
  Relayout();
}

// ---- nodes ----

void TIMSearchTreeView::ExpandAll() {
  TBaseDrawTreeView::ExpandAll();
  viewport()->update();
}

void TIMSearchTreeView::CollapseAll() {
  TBaseDrawTreeView::CollapseAll();
  viewport()->update();
}

// Removes the node and everything below it from the selection, the hot and clicked pointers and
// the draw options. It has to run while the nodes still exist, because it reads their data and
// children.
void TIMSearchTreeView::ForgetNodes(TDrawNode* node) {
  m_selection.removeAll(node);
  if (m_hotNode == node) m_hotNode = nullptr;
  if (m_clickedNode == node) m_clickedNode = nullptr;
  // The options remember objects, not nodes, so all seven are told about the node's data; a
  // heading has none and is skipped.
  for (TBaseDrawOptions* options :
       {static_cast<TBaseDrawOptions*>(m_userOptions.get()),
        static_cast<TBaseDrawOptions*>(m_crowdOptions.get()),
        static_cast<TBaseDrawOptions*>(m_discussionOptions.get()),
        static_cast<TBaseDrawOptions*>(m_confOptions.get()),
        static_cast<TBaseDrawOptions*>(m_pubGroupOptions.get()),
        static_cast<TBaseDrawOptions*>(m_friendOptions.get()), m_textNodeOptions.get()}) {
    if (node->Data != nullptr && options->HotObject() == node->Data) options->SetHotObject(nullptr);
    if (node->Data != nullptr) options->Unselect(node->Data);
  }
  for (TDrawNode* child : node->Children.Items()) ForgetNodes(child);
}

// Takes a node and its subtree out of the tree. Pointers are cleared first, then the node is
// deleted, and the filter's memory is dropped before the next run so that it cannot compare
// against a deleted node. Node pointers below this one are dead afterwards; null is accepted.
void TIMSearchTreeView::RemoveNode(TDrawNode* node) {
  if (node == nullptr) return;
  ForgetNodes(node);
  DeleteNode(node);
  TreeChanged();
  // A group shown only for what was removed goes too.
  ApplyFilter();
}

void TIMSearchTreeView::Relayout() {
  Resize();
  viewport()->update();
}

// Makes this the one selected and clicked node; null clears both. The signal is sent even if the
// node was selected before.
void TIMSearchTreeView::SelectNode(TDrawNode* node) {
  m_selection.clear();
  if (node) m_selection.append(node);
  m_clickedNode = node;
  // For a node that is not a user this passes null, so no user stays selected in the options.
  m_userOptions->SetSelected(UserOf(node));
  viewport()->update();
  Q_EMIT SelectionChanged();
}

// Takes the rows in the order they are laid out and skips groups and headings, so Enter in the
// search box opens a contact and not the group above it.
TDrawNode* TIMSearchTreeView::FirstResultNode() const {
  for (TDrawNode* node : LaidOutNodes())
    if (!node->Hidden && IsSearchResult(node->Data)) return node;
  return nullptr;
}

void TIMSearchTreeView::SetDrawDestObjectButtons(bool value) {
  if (m_drawDestObjectButtons == value) return;
  m_drawDestObjectButtons = value;
  viewport()->update();
}

void TIMSearchTreeView::SetUserCardEnabled(bool value) {
  m_userCardEnabled = value;
  // A card that is already open would otherwise stay, as the setting is read only when the mouse
  // moves.
  if (!value) TUserCardPopupForm::CloseCard();
}

// ---- rows ----

QSize TIMSearchTreeView::GetNodeSize(TDrawNode* node) {
  QSize size = TBaseDrawTreeView::GetNodeSize(node);
  // Height 0 is how a filtered node disappears: it stays in the tree, and the search frame tells a
  // hidden focused node by this height.
  size.setHeight(node->Hidden ? 0 : kRowHeight);
  return size;
}

QString TIMSearchTreeView::NodeText(TDrawNode* node) const {
  if (node == nullptr) return {};
  // Headings come first because their text is in the node; they have no data for the casts below
  // to work on.
  if (const auto* heading = dynamic_cast<const TTextNode*>(node)) return heading->Text();
  const TDrawObject* data = node->Data;
  if (const auto* user = dynamic_cast<const TUser*>(data)) return user->GetDisplayName();
  if (const auto* group = dynamic_cast<const TFriendGroup*>(data)) return group->Name;
  if (const auto* group = dynamic_cast<const TPubGroup*>(data)) return group->Name;
  if (const auto* server = dynamic_cast<const TOrgServer*>(data))
    return server->Name.isEmpty() ? QString::number(server->ID) : server->Name;
  if (const auto* crowd = dynamic_cast<const TCrowd*>(data)) return crowd->CrowdName;
  if (const auto* discussion = dynamic_cast<const TDiscussion*>(data)) return discussion->GetDisplayName();
  if (const auto* conf = dynamic_cast<const TConf*>(data)) return conf->Subject;
  return {};
}

QStringList TIMSearchTreeView::NodeTexts() const {
  QStringList texts;
  for (TDrawNode* node : LaidOutNodes())
    if (!node->Hidden) texts << NodeText(node);
  return texts;
}

// Rows without an arrow are moved right by this width, which lines them up with the text of the
// group rows.
int TIMSearchTreeView::ArrowColumnWidth() const {
  TPalvoPictures& pictures = Pictures();
  return std::max(pictures.App().GroupClosedArrow().GetBitmap().GetWidth(),
                  pictures.App().GroupOpenedArrow().GetBitmap().GetWidth());
}

// Gives the options that keep the selected and hot object for this kind of row. Servers share
// those of the public groups, and headings, like a null node, get the plain ones, so the result is
// not null.
TBaseDrawOptions* TIMSearchTreeView::OptionsOf(const TDrawNode* node) const {
  const TDrawObject* data = node ? node->Data : nullptr;
  if (dynamic_cast<const TUser*>(data)) return m_userOptions.get();
  if (dynamic_cast<const TCrowd*>(data)) return m_crowdOptions.get();
  if (dynamic_cast<const TDiscussion*>(data)) return m_discussionOptions.get();
  if (dynamic_cast<const TConf*>(data)) return m_confOptions.get();
  if (dynamic_cast<const TFriendGroup*>(data)) return m_friendOptions.get();
  if (dynamic_cast<const TPubGroup*>(data) || dynamic_cast<const TOrgServer*>(data))
    return m_pubGroupOptions.get();
  return m_textNodeOptions.get();
}

void TIMSearchTreeView::DoBeforePaintNodes(QPainter& g, const QRect& clientRect) {
  g.fillRect(clientRect, palette().color(QPalette::Base));
  TBaseDrawTreeView::DoBeforePaintNodes(g, clientRect);
}

void TIMSearchTreeView::DoPaintNode(QPainter& g, TDrawNode* node, const QRect& nodeRect) {
  // The base goes first and the row's background is filled over it, so the content drawn below
  // lies on top. Selected wins over hot when a row is both.
  TBaseDrawTreeView::DoPaintNode(g, node, nodeRect);
  const bool selected = m_selection.contains(node);
  if (selected) {
    g.fillRect(nodeRect, kSearchSelectedBrush);
  } else if (node == m_hotNode) {
    g.fillRect(nodeRect, kSearchHotBrush);
  }
  const int x = node->GetLevel() * kLevelIndent + kIndentGap;
  TDrawObject* data = node->Data;

  if (auto* user = dynamic_cast<TUser*>(data)) {
    // Valid because users get their nodes in AddUserNode, which makes a TUserNode.
    auto* userNode = static_cast<TUserNode*>(node);
    TUserGroupDrawStruct ds;
    ds.Rect = nodeRect;
    ds.TextLeft = x + ArrowColumnWidth();
    ds.Overlay = IconsForm().GetStatusIcon(user->UEType(), user->IMStatus());
    ds.DrawOptions = m_userOptions.get();
    ds.Selected = m_selection.contains(node);
    ds.Hot = node == m_hotNode;
    ds.FullMode = false;
    // Buttons are offered on the hot row and only with a big avatar: either all avatars are big,
    // or selected ones are enlarged and this row is selected.
    const bool big = m_userOptions->AvatarSize() == aseBig || (m_userOptions->AvatarSelBig() && ds.Selected);
    const bool buttons = m_drawDestObjectButtons && ds.Hot && big;
    if (buttons) {
      ds.DestObjectButtons = user->GetDestObjectButtons();
      ds.ButtonBitmaps = &IconsForm().GetDestObjectButtons();
      ds.CursorPos = viewport()->mapFromGlobal(QCursor::pos());
    }
    // Draw returns where it put the avatar and the buttons. The mouse handlers use these
    // rectangles, so they describe the row as it was last painted.
    userNode->Hits = user->Draw(g, ds);
    return;
  }

  TTextNodeDrawStruct ds;
  ds.Rect = nodeRect;
  ds.TextLeft = x;
  ds.Expanded = node->Expanded();
  ds.HasChildren = node->HasChildren();
  ds.Selected = selected;
  ds.Hot = node == m_hotNode;
  ds.DrawOptions = OptionsOf(node);
  if (const auto* heading = dynamic_cast<const TTextNode*>(node)) {
    PaintSearchHeading(g, ds, heading->Text());
  } else if (auto* group = dynamic_cast<TFriendGroup*>(data)) {
    // Phone friends are not counted.
    const TContactFilterSet counted = m_friendOptions->ContactShowSet() & ~cfeShowPhoneFriend;
    ds.Caption = QStringLiteral("%1  [%2/%3]")
                     .arg(group->Name)
                     .arg(TFriendListRows::GroupOnline(*group, counted))
                     .arg(TFriendListRows::GroupTotal(*group, counted));
    group->Draw(g, ds);
  } else if (auto* group = dynamic_cast<TPubGroup*>(data)) {
    // While the group list is still being reported, a group with subgroups shows its name alone,
    // without counts.
    if (WindowCtx().GroupListReporting() && group->RefSubGroupList().GetCount() > 0) {
      group->Draw(g, ds, group->Name);
    } else {
      int total = 0;
      int online = 0;
      group->GetUserCounts(m_pubGroupOptions->ContactShowSet(), total, online);
      // Online comes before total although GetUserCounts fills total first: 3 online of 12 gives
      // [3/12].
      group->Draw(g, ds, QStringLiteral("%1 [%2/%3]").arg(group->Name).arg(online).arg(total));
    }
  } else if (auto* server = dynamic_cast<TOrgServer*>(data)) {
    if (server->Name.isEmpty()) {
      // Draw is given no caption, so a server without a name borrows its ID as one for the call.
      // The name is emptied again right after, which leaves the object as it was and keeps
      // NodeText's own fallback working.
      server->Name = QString::number(server->ID);
      server->Draw(g, ds);
      server->Name.clear();
    } else {
      server->Draw(g, ds);
    }
  } else if (dynamic_cast<TBaseAvatarObject*>(data) != nullptr) {
    // These rows draw no buttons, so a press on them never hits one.
    ds.TextLeft = x + ArrowColumnWidth();
    if (auto* crowd = dynamic_cast<TCrowd*>(data)) {
      crowd->Draw(g, ds);
    } else if (auto* discussion = dynamic_cast<TDiscussion*>(data)) {
      // A discussion takes both states from its options, where Press and the mouse move put them,
      // and not from the node selection used for the other rows.
      ds.Selected = m_discussionOptions->IsSelected(data);
      ds.Hot = m_discussionOptions->HotObject() == data;
      discussion->Draw(g, ds);
    } else if (auto* conf = dynamic_cast<TConf*>(data)) {
      conf->Draw(g, ds);
    }
  }
}

// ---- mouse and keyboard ----

bool TIMSearchTreeView::ButtonHit(TDrawNode* node, const QPoint& point, TDestObjectButton& button) const {
  // The check for a user is what allows the cast to TUserNode below; a row of another kind is
  // never a hit.
  if (node == nullptr || UserOf(node) == nullptr) return false;
  const int found = static_cast<TUserNode*>(node)->Hits.ButtonAt(point);
  // A negative index means the point is on no button. The caller's button is then left as it was
  // and must not be used.
  if (found < 0) return false;
  button = static_cast<TDestObjectButton>(found);
  return true;
}

// The options are cleared along with the node, because some rows take their hot state from them.
void TIMSearchTreeView::ClearHot() {
  for (TBaseDrawOptions* options :
       {static_cast<TBaseDrawOptions*>(m_userOptions.get()),
        static_cast<TBaseDrawOptions*>(m_crowdOptions.get()),
        static_cast<TBaseDrawOptions*>(m_discussionOptions.get()),
        static_cast<TBaseDrawOptions*>(m_confOptions.get()),
        static_cast<TBaseDrawOptions*>(m_pubGroupOptions.get()),
        static_cast<TBaseDrawOptions*>(m_friendOptions.get()), m_textNodeOptions.get()})
    options->SetHotObject(nullptr);
  m_hotNode = nullptr;
}

// Finds the rows a Shift press adds: those from the nearest selected sibling up to the pressed
// node, without that sibling. With 2 and 9 selected and 5 pressed, the distances are 3 and 4, so
// the run is 3 to 5. With just 8 selected it is 5 to 7. A tie goes to the sibling above, hidden
// rows are left out, and without a selected sibling the list is empty.
QList<TDrawNode*> TIMSearchTreeView::ShiftRun(TDrawNode* node) const {
  const TDrawNodeList& siblings = node->Parent() ? node->Parent()->Children : Roots();
  const int here = siblings.IndexOf(node);
  int before = -1;
  int after = -1;
  for (int i = here - 1; i >= 0 && before < 0; --i)
    if (m_selection.contains(siblings.Item(i))) before = i;
  for (int i = here + 1; i < siblings.Count() && after < 0; ++i)
    if (m_selection.contains(siblings.Item(i))) after = i;
  if (before < 0 && after < 0) return {};
  int from = 0;
  int to = 0;
  if (before >= 0 && (after < 0 || here - before <= after - here)) {
    from = before + 1;
    to = here;
  } else {
    from = here;
    to = after - 1;
  }
  QList<TDrawNode*> run;
  for (int i = from; i <= to; ++i) {
    TDrawNode* sibling = siblings.Item(i);
    if (!sibling->Hidden) run.append(sibling);
  }
  return run;
}

void TIMSearchTreeView::PressUser(TDrawNode* node, QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  TDestObjectButton button = ubePhone;
  // A button counts only on a row that was selected before this press; the first press on a row
  // selects it.
  if (event->button() == Qt::LeftButton && m_selection.contains(node) && ButtonHit(node, pos, button)) {
    m_selection.removeAll(node);
    // Stored before the signal, since the receiver reads the rectangle to place what it opens.
    SetPressedButtonRect(static_cast<TUserNode*>(node)->Hits.Button(button));
    Q_EMIT DestObjectButtonClick(node->Data, button);
    return;
  }
  const Qt::KeyboardModifiers mods = event->modifiers();
  // A press without Ctrl or Shift, or in a tree that allows one selection, replaces what was
  // selected. Ctrl is tested before Shift below, so both together toggle the row.
  if (!m_userOptions->CanMultiSelect() || !(mods & (Qt::ControlModifier | Qt::ShiftModifier))) {
    m_selection = {node};
  } else if (mods & Qt::ControlModifier) {
    if (m_selection.contains(node)) {
      m_selection.removeAll(node);
    } else {
      m_selection.append(node);
    }
  } else {
    const QList<TDrawNode*> run = ShiftRun(node);
    if (run.isEmpty()) {
      m_selection = {node};
    } else {
      for (TDrawNode* added : run)
        if (!m_selection.contains(added)) m_selection.append(added);
    }
  }
  // The user options' selection follows the node selection.
  m_userOptions->ClearSelection();
  for (TDrawNode* selected : m_selection)
    if (UserOf(selected) != nullptr) m_userOptions->Select(selected->Data);
  viewport()->update();
  Q_EMIT SelectionChanged();
  // A press with another button selects the row but does not begin a drag.
  if (event->button() != Qt::LeftButton) return;
  QList<TUser*> users;
  for (TDrawNode* selected : m_selection)
    if (TUser* user = UserOf(selected)) users.append(user);
  bool canDrag = !users.isEmpty();
  // The handler gets canDrag by reference and can refuse the drag; without a handler it is
  // allowed.
  if (canDrag && OnQueryCanDragUsers) OnQueryCanDragUsers(users, canDrag);
  if (canDrag) WindowCtx().DragObject().DragUsers(this, pos, users);
}

// Handles the press of a single click and, with second set, that of a double click. For contacts
// the second press changes no selection, as the first has done it; groups and headings open or
// close on both.
void TIMSearchTreeView::Press(QMouseEvent* event, bool second) {
  m_pressedHere = true;
  const QPoint pos = event->position().toPoint();
  TDrawNode* node = NodeAtPos(pos.x(), pos.y());
  // Set before anything else, and to null over empty space, because the double click and menu
  // handlers ask for the clicked node later.
  m_clickedNode = node;
  TUserCardPopupForm::CloseCard();
  // Keeps the card from coming straight back while the pointer is still on the avatar; moving off
  // the avatar allows it again.
  m_cardMayOpen = false;
  if (node == nullptr) return;
  TDrawObject* data = node->Data;
  const bool left = event->button() == Qt::LeftButton;
  if (data == nullptr || dynamic_cast<TFriendGroup*>(data) || dynamic_cast<TPubGroup*>(data) ||
      dynamic_cast<TOrgServer*>(data)) {
    OptionsOf(node)->SetSelected(nullptr);
    if (left) {
      node->SetExpanded(!node->Expanded());
      m_selection = {node};
      Q_EMIT SelectionChanged();
    }
  } else if (UserOf(node) != nullptr) {
    if (!second) PressUser(node, event);
  } else if (!second) {
    // A crowd, discussion or conference.
    OptionsOf(node)->SetSelected(data);
    TDestObjectButton button = ubePhone;
    if (left) {
      m_selection = {node};
      Q_EMIT SelectionChanged();
      if (ButtonHit(node, pos, button)) Q_EMIT DestObjectButtonClick(data, button);
    }
  }
  // Opening or closing a node changes which rows are laid out, so a repaint alone would not do.
  Relayout();
}

void TIMSearchTreeView::mousePressEvent(QMouseEvent* event) {
  TBaseDrawTreeView::mousePressEvent(event);
  Press(event, false);
}

void TIMSearchTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Runs before the base class handles the double click, so the clicked node is already right by
  // then.
  Press(event, true);
  TBaseDrawTreeView::mouseDoubleClickEvent(event);
}

void TIMSearchTreeView::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawTreeView::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  TDrawNode* node = NodeAtPos(pos.x(), pos.y());
  m_hotNode = node;
  // Over empty space everything the last row left behind is taken back: hot state, hint and
  // cursor.
  if (node == nullptr) {
    ClearHot();
    QToolTip::hideText();
    SetHint(QString());
    viewport()->unsetCursor();
    m_cardMayOpen = true;
    viewport()->update();
    return;
  }
  QString hint;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  TDrawObject* data = node->Data;
  // The options are set on every move, to the object or to null, so a group does not stay hot
  // after the pointer has gone to another row.
  m_pubGroupOptions->SetHotObject(dynamic_cast<TPubGroup*>(data) ? data : nullptr);
  m_friendOptions->SetHotObject(dynamic_cast<TFriendGroup*>(data) ? data : nullptr);
  TDestObjectButton button = ubePhone;
  if (TUser* user = UserOf(node)) {
    auto* userNode = static_cast<TUserNode*>(node);
    m_userOptions->SetHotObject(data);
    const QRect& avatar = userNode->Hits.Avatar;
    // On the avatar the user card takes the place of the hint, which is why the method returns
    // here. The rectangle is invalid until the row has been painted with an avatar.
    if (m_userCardEnabled && avatar.isValid() && avatar.contains(pos)) {
      if (m_cardMayOpen) TUserCardPopupForm::ShowCard(user, this, window(), avatar);
      viewport()->update();
      return;
    }
    // The same condition as in PressUser, so the hand cursor appears just where a press would hit
    // a button.
    if (m_selection.contains(node) && ButtonHit(node, pos, button)) {
      hint = ImStr().GetDestObjectButtonHint(static_cast<int>(button));
      cursor = Qt::PointingHandCursor;
    } else {
      hint = user->GetDisplayName();
      if (!user->Sign().isEmpty()) hint += QStringLiteral("\r\n") + user->Sign();
    }
    m_cardMayOpen = true;
  } else {
    m_userOptions->SetHotObject(nullptr);
    m_cardMayOpen = true;
  }
  // All three are cleared first and at most one is set again below, as the row holds one object.
  m_crowdOptions->SetHotObject(nullptr);
  m_discussionOptions->SetHotObject(nullptr);
  m_confOptions->SetHotObject(nullptr);
  if (auto* crowd = dynamic_cast<TCrowd*>(data)) {
    m_crowdOptions->SetHotObject(data);
    hint = crowd->CrowdName;
    // The second line of the hint depends on membership: the announcement for a crowd of mine,
    // otherwise the summary.
    const QString more = crowd->IsMyCrowd() ? crowd->Announcement() : crowd->Summary;
    if (!more.isEmpty()) hint += QStringLiteral("\r\n") + more;
  } else if (auto* discussion = dynamic_cast<TDiscussion*>(data)) {
    m_discussionOptions->SetHotObject(data);
    hint = discussion->GetDisplayName();
  } else if (auto* conf = dynamic_cast<TConf*>(data)) {
    m_confOptions->SetHotObject(data);
    hint = conf->Subject;
  }
  if (UserOf(node) == nullptr && ButtonHit(node, pos, button)) {
    hint = ImStr().GetDestObjectButtonHint(static_cast<int>(button));
    cursor = Qt::PointingHandCursor;
  }
  viewport()->setCursor(cursor);
  ChangeHint(hint);
  viewport()->update();
}

void TIMSearchTreeView::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawTreeView::mouseReleaseEvent(event);
  // A release whose press did not reach this view opens no menu.
  if (!m_pressedHere) return;
  m_pressedHere = false;
  if (event->button() != Qt::RightButton) return;
  const QPoint pos = event->position().toPoint();
  TDrawNode* node = NodeAtPos(pos.x(), pos.y());
  // The pointer may have moved since the press, and the menu's actions work on the clicked node,
  // so it is set to the row under the release.
  m_clickedNode = node;
  TDestObjectButton button = ubePhone;
  if (ButtonHit(node, pos, button)) return;
  PopupMenuAt(pos);
}

void TIMSearchTreeView::PopupMenuAt(const QPoint& point) {
  QMenu* menu = nullptr;
  if (OnQueryPopupMenu) OnQueryPopupMenu(point.x(), point.y(), menu);
  // Null when there is no handler or when the handler offers no menu for this row.
  if (menu == nullptr) return;
  TIMPubGroupTreeView::RunPopup(menu, viewport()->mapToGlobal(point));
}

void TIMSearchTreeView::keyPressEvent(QKeyEvent* event) {
  const bool menuKey = event->key() == Qt::Key_Menu ||
                       (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
  if (menuKey) {
    TDrawNode* node = FocusedNode();
    // The menu key has no click behind it, so the focused node takes that part; otherwise the
    // actions would work on the row clicked last.
    m_clickedNode = node;
    const QRect rect = node ? GetNodeRect(node) : QRect();
    // The menu opens at the middle of the focused row, or in the top left corner when there is no
    // such row.
    PopupMenuAt(rect.isValid() ? rect.center() : QPoint(1, 1));
    return;
  }
  TBaseDrawTreeView::keyPressEvent(event);
}

void TIMSearchTreeView::DoFocusedNodeChanged(TDrawNode* node, Qt::KeyboardModifiers modifiers) {
  TBaseDrawTreeView::DoFocusedNodeChanged(node, modifiers);
  // The keyboard selects as a plain click does, without dragging.
  SelectNode(node);
}

void TIMSearchTreeView::leaveEvent(QEvent* event) {
  TBaseDrawTreeView::leaveEvent(event);
  // No move event follows once the pointer has left, so the last row would otherwise stay hot.
  ClearHot();
  viewport()->update();
}

}  // namespace quarv

#pragma once

// The contact search tree: friend groups, public groups (with organisation
// servers), crowds, discussions and conferences under one filter text. The
// main window's search results and the contact pickers fill it with the
// Add... operations and set FilterText as the user types. Nodes reference
// the registries' objects and never own them.
//
// Filtering runs in two passes: first every node whose object accepts the
// text stays (users by the contact filter, which also drops phone friends
// and, without ShowMe, me; groups, crowds, discussions and conferences by
// their keyword match; headings and servers never on their own); then a
// node with a visible node below it is shown again. A filtered-out node is
// 0 pixels high. Each named object is tested once per text however many
// nodes show it, and while the text grows (the new text holds the old one)
// only the objects that passed the old text are tested: an object that
// fails a keyword fails every longer keyword that contains it, unless its
// name changed meanwhile, which the tree sees for itself (a user's display
// name, a group's, crowd's, discussion's or conference's name).
//
// The filter keeps what it learnt of the tree between keystrokes: the nodes
// in pre-order with what kind of object each shows, made again from the
// node where the tree differs, and per object its last answer. A keystroke
// over a large tree so walks the nodes once, tests each object once
// through what the model keeps of its name (TUser's display name, case
// folding and pinyin), and allocates nothing per node. A tree not learnt
// yet is learnt in the same walk: a user's kind known from the node it was
// made on rather than from the user, and the users of the siblings ahead
// asked for from memory in steps while the walk reaches them. Filling the
// tree does what it can while it has each user at hand: the user's display
// name and readings are made (TUser::PrepareContactFilter) and the room for
// the filter to learn the nodes in is taken.
//
// Shift-click on a user adds the run of siblings of non-zero height between
// the pressed node and the nearest selected sibling (by distance, the one
// before on a tie), each node once; with no selected sibling the pressed
// node alone becomes the selection.
//
// The user card opens on hovering a user's avatar, but not after a press
// until the pointer has been elsewhere in the tree. Hit tests use the
// rectangles of the last paint.
//
// GUI thread only.

#include <QList>
#include <QMenu>
#include <cstdint>
#include <memory>
#include <vector>

#include "quarv/BaseAvatarObject.h"
#include "quarv/BaseDrawTreeView.h"
#include "quarv/Hook.h"

namespace quarv {

class ModelContext;
class TConfDrawOptions;
class TCrowdDrawOptions;
class TDiscussionDrawOptions;
class TFriendGroupList;
class TFriendUserDrawOptions;
class TPubGroup;
class TPubGroupDrawOptions;
class TRefPubGroupList;
class TCrowdList;
class TDiscussionList;
class TConfList;
class TOrgServerList;
class TUser;
class TUserDrawOptions;

class TIMSearchTreeView : public TBaseDrawTreeView {
  Q_OBJECT

 public:
  // Every node is one row.
  static constexpr int kRowHeight = 30;
  // Indentation per level, and the gap before the first level.
  static constexpr int kLevelIndent = 16;
  static constexpr int kIndentGap = 8;
  // Account types a caller may allow (bit n = type n); higher types never pass.
  static constexpr int kMaxAccountType = 7;

  TIMSearchTreeView(QWidget* parent, bool showMe);
  ~TIMSearchTreeView() override;

  bool ShowMe() const { return m_showMe; }

  // ---- filling ----
  // One root per group with its members whose account type is in the set;
  // expanded.
  void AddFriendGroups(const TFriendGroupList& groups, unsigned accountTypes);
  // One node per live group under the parent (a root without one): its live
  // sub-groups, then its members of the account types (me only with
  // showMe); each top node expanded.
  void AddPubGroups(TDrawNode* parent, const TRefPubGroupList& groups, bool showMe, unsigned accountTypes);
  // One root per organisation server with its public groups below.
  void AddOrgServers(const TOrgServerList& servers, bool showMe, unsigned accountTypes);
  // A heading with the title and one node per object; expanded.
  void AddCrowds(const TCrowdList& crowds, const QString& title);
  void AddDiscussions(const TDiscussionList& discussions, const QString& title);
  void AddConfs(const TConfList& confs, const QString& title);

  // ---- filtering ----
  const QString& FilterText() const { return m_filterText; }
  // A different text is stored and applied; the same text does nothing.
  void SetFilterText(const QString& text);
  // Both passes over every node with the stored text, then re-lays out.
  void ApplyFilter();
  // Forgets which objects passed: the next filter tests every object (for
  // a change the tree cannot see, such as a status; names it sees itself).
  void ForgetFilterResults() { m_passedValid = false; }
  // How often the filter ran, and how many objects its last run tested.
  int FilterRuns() const { return m_filterRuns; }
  int LastFilterTests() const { return m_lastFilterTests; }

  // ---- nodes ----
  void ExpandAll();
  void CollapseAll();
  // Frees the node and its subtree after dropping every reference to them
  // (selection, hot and clicked node), then filters again.
  void RemoveNode(TDrawNode* node);
  // Re-lays out (scroll range) and repaints.
  void Relayout();
  // The node that the last press or right-button release was on (null:
  // none); what a menu or a double-click is about.
  TDrawNode* ClickedNode() const { return m_clickedNode; }
  TDrawNode* HotNode() const { return m_hotNode; }
  // The node selection, in selection order.
  const QList<TDrawNode*>& Selection() const { return m_selection; }
  // Makes the node the only selected one (null empties the selection) and
  // the clicked node, as a press would; repaints.
  void SelectNode(TDrawNode* node);
  // The first shown node whose object is a user, crowd, discussion or
  // conference; null when none shows.
  TDrawNode* FirstResultNode() const;

  // ---- options ----
  TUserDrawOptions& UserOptions() const { return *m_userOptions; }
  TPubGroupDrawOptions& PubGroupOptions() const { return *m_pubGroupOptions; }
  bool DrawDestObjectButtons() const { return m_drawDestObjectButtons; }
  void SetDrawDestObjectButtons(bool value);
  bool UserCardEnabled() const { return m_userCardEnabled; }
  // Off closes an open user card.
  void SetUserCardEnabled(bool value);
  // Whether hovering an avatar may open the user card now.
  bool CardMayOpen() const { return m_cardMayOpen; }

  // ---- what a node is ----
  static TUser* UserOf(const TDrawNode* node);

  // Whether the users being dragged out may go (default: yes).
  THook<void(const QList<TUser*>& users, bool& canDrag)> OnQueryCanDragUsers;
  // The menu for a point of the viewport (null: none).
  THook<void(int x, int y, QMenu*& menu)> OnQueryPopupMenu;

  QSize GetNodeSize(TDrawNode* node) override;
  // Display names of users, names of groups and servers, heading texts,
  // crowd names, discussion names and conference subjects.
  QString NodeText(TDrawNode* node) const override;
  // The shown nodes only: filtered-out ones are left out.
  QStringList NodeTexts() const override;

 Q_SIGNALS:
  void DestObjectButtonClick(TDrawObject* object, TDestObjectButton button);
  void SelectionChanged();

 protected:
  void DoBeforePaintNodes(QPainter& g, const QRect& clientRect) override;
  void DoPaintNode(QPainter& g, TDrawNode* node, const QRect& nodeRect) override;
  void DoFocusedNodeChanged(TDrawNode* node, Qt::KeyboardModifiers modifiers) override;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // What kind of object a node shows, as the filter tests it.
  enum class TFilterKind : std::uint8_t { Other, User, FriendGroup, PubGroup, Crowd, Discussion, Conf };
  // An object of the tree and its answer to the last text that tested it.
  struct TFilterObject {
    const TDrawObject* Object = nullptr;
    TFilterKind Kind = TFilterKind::Other;
    int Run = 0;  // the filter run that answered
    bool Passes = false;
    // Its name at that answer: a user's display-name stamp, another
    // object's name.
    quint32 NameStamp = 0;
    QString Name;
    // Where a user's test read then, to be asked for ahead of the next.
    const void* Memory[3] = {};
  };
  // A node in pre-order and its object's entry (-1: none).
  struct TFilterSlot {
    TDrawNode* Node = nullptr;
    const TDrawObject* Data = nullptr;
    int Object = -1;
  };
  struct TFilterPass;

  void AddPubGroupNode(TDrawNode* parent, TPubGroup* group, bool showMe, unsigned accountTypes,
                       const ModelContext& ctx);
  TDrawNode* AddHeading(const QString& title);
  // Nodes were added or removed here: what the filter kept is dropped.
  void TreeChanged();
  // Room for the filter to learn every node made so far, taken while the
  // tree is filled.
  void TakeFilterRoom();
  // First pass: answers whether anything in the subtree shows.
  bool FilterNode(TDrawNode* node, std::size_t& slot, const TFilterPass& pass);
  // The entry of the node's object, learnt again where the tree changed.
  TFilterObject& FilterObjectOf(std::size_t slot, TDrawNode* node);
  bool ObjectPasses(TFilterObject& entry, const TFilterPass& pass);
  static TFilterKind FilterKindOf(const TDrawObject& data);
  // A node of this tree under the parent (a root without one).
  template <class TNode>
  TNode* MakeNode(TDrawNode* parent) {
    ++m_nodesMade;
    return new TNode(this, parent);
  }
  void AddUserNode(TDrawNode* parent, TUser* user, const ModelContext& ctx);
  // Asks for what the filter will read of the user a node shows, while
  // the tree is being learnt (see TUser::PrefetchFilterMemory).
  void PrefetchUserOf(const TDrawNode* node, int step) const;
  // A user node whose data still is the user it was made for.
  static bool IsUserNodeOf(const TDrawNode& node);
  // The name an object other than a user is matched by.
  static QString FilterName(const TFilterObject& entry);
  void Press(QMouseEvent* event, bool second);
  void PressUser(TDrawNode* node, QMouseEvent* event);
  // The run of siblings a Shift press adds (see the header comment).
  QList<TDrawNode*> ShiftRun(TDrawNode* node) const;
  void ClearHot();
  void ForgetNodes(TDrawNode* node);
  void PopupMenuAt(const QPoint& point);
  // The action button of the node's object under the point, from the
  // rectangles of the last paint.
  bool ButtonHit(TDrawNode* node, const QPoint& point, TDestObjectButton& button) const;
  TBaseDrawOptions* OptionsOf(const TDrawNode* node) const;
  int ArrowColumnWidth() const;

  bool m_showMe;
  std::unique_ptr<TUserDrawOptions> m_userOptions;
  std::unique_ptr<TCrowdDrawOptions> m_crowdOptions;
  std::unique_ptr<TDiscussionDrawOptions> m_discussionOptions;
  std::unique_ptr<TConfDrawOptions> m_confOptions;
  std::unique_ptr<TPubGroupDrawOptions> m_pubGroupOptions;
  std::unique_ptr<TFriendUserDrawOptions> m_friendOptions;
  std::unique_ptr<TBaseDrawOptions> m_textNodeOptions;

  QList<TDrawNode*> m_selection;
  TDrawNode* m_hotNode = nullptr;
  TDrawNode* m_clickedNode = nullptr;
  QString m_filterText;
  // The text of the last filter run, and whether the objects' answers to it
  // may stand in for a longer text.
  QString m_passedKey;
  bool m_passedValid = false;
  std::vector<TFilterSlot> m_filterSlots;
  std::vector<TFilterObject> m_filterObjects;
  // Which entry of m_filterObjects is an object's: open addressing over a
  // power-of-two table at most half full, so that learning a node costs
  // one line of memory, which the walk asks for a few nodes ahead.
  struct TFilterIndexEntry {
    const TDrawObject* Object = nullptr;
    int Entry = -1;
  };
  std::vector<TFilterIndexEntry> m_filterIndex;
  std::size_t m_filterIndexCount = 0;
  std::size_t FilterIndexBucket(const TDrawObject* object) const;
  // -1: not indexed.
  int FindFilterObject(const TDrawObject* object) const;
  void IndexFilterObject(const TDrawObject* object, int entry);
  // Room for that many objects without growing.
  void ReserveFilterIndex(std::size_t objects);
  // The nodes of the last filter run and those made since: room for the
  // filter to learn a new tree in.
  std::size_t m_nodesMade = 0;
  int m_filterRuns = 0;
  int m_lastFilterTests = 0;
  bool m_drawDestObjectButtons = true;
  bool m_userCardEnabled = true;
  bool m_cardMayOpen = true;
  bool m_pressedHere = false;
};

}  // namespace quarv

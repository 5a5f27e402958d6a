/*
 * Shows the stored history of whichever contact or group is clicked in the tree in front. A timer
 * calls CheckSelection, which compares the clicked node with m_shownNode and passes a change on to
 * ShowHistory or HideHistory. These two keep the kind and ids of the conversation on show,
 * separately from the node, because nodes are replaced when a tree is refilled. Bus messages
 * repaint, prune or refill the trees. Code that removes nodes must clear m_shownNode first, so
 * that it never points at a node that is gone.
 */
#include "quarv/ChatMsgMgrFram.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <functional>

#include "quarv/ChatHistoryPanel.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMSearchTreeView.h"
#include "quarv/PubGroup.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/TextNode.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace chatmsgmgr {

// The splitter's colour.
const QColor kSplitterColor(219, 219, 219);
constexpr int kRefreshButtonWidth = 60;
constexpr int kTitleMargin = 8;

// Every node of the tree, depth-first, each node's children before it and
// the last sibling first: the order in which removing one never disturbs
// the nodes still to come.
void CollectNodesLastFirst(const TDrawNodeList& nodes, QList<TDrawNode*>& out) {
  // With roots A (children a1, a2) and B the result is B, a2, a1, A.
  for (int i = nodes.Count() - 1; i >= 0; --i) {
    TDrawNode* node = nodes.Item(i);
    CollectNodesLastFirst(node->Children, out);
    out.append(node);
  }
}

}  // namespace chatmsgmgr

TChatMsgMgrFrame::TChatMsgMgrFrame(QWidget* owner) : TBaseFrame(owner) {
  SubscribeBusMsgs();

  auto* layout = new QHBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  splitMsgs = new QSplitter(Qt::Horizontal, pnlFrameClient);
  splitMsgs->setObjectName(QStringLiteral("splitMsgs"));
  splitMsgs->setHandleWidth(kSplitterWidth);
  splitMsgs->setChildrenCollapsible(false);
  splitMsgs->setStyleSheet(
      QStringLiteral("QSplitter::handle { background-color: %1; }").arg(chatmsgmgr::kSplitterColor.name()));
  layout->addWidget(splitMsgs);

  pnlTreeView = new QWidget;
  pnlTreeView->setObjectName(QStringLiteral("pnlTreeView"));
  skinseam::Attach(pnlTreeView, QStringLiteral("WHITEPANEL"));
  auto* trees = new QStackedLayout(pnlTreeView);
  trees->setContentsMargins(0, 0, 0, 0);
  const char* const treeNames[kTreeCount] = {"tvFriends", "tvPubGroups", "tvCrowdDiscussions"};
  for (int i = 0; i < kTreeCount; ++i) {
    m_trees[i] = new TIMSearchTreeView(pnlTreeView, false);
    m_trees[i]->setObjectName(QLatin1String(treeNames[i]));
    m_trees[i]->SetDrawDestObjectButtons(false);
    m_trees[i]->SetUserCardEnabled(false);
    trees->addWidget(m_trees[i]);
    // FillTree reads m_trees[i], so the tree has to be stored there before this call.
    FillTree(i);
  }

  pnlChatMsgs = new QWidget;
  pnlChatMsgs->setObjectName(QStringLiteral("pnlChatMsgs"));
  skinseam::Attach(pnlChatMsgs, QStringLiteral("WHITEPANEL"));
  auto* chat = new QVBoxLayout(pnlChatMsgs);
  chat->setContentsMargins(0, 0, 0, 0);
  chat->setSpacing(0);
  pnlMsgTitle = new QWidget(pnlChatMsgs);
  pnlMsgTitle->setObjectName(QStringLiteral("pnlMsgTitle"));
  pnlMsgTitle->setFixedHeight(kTitleHeight);
  pnlMsgTitle->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlMsgTitle, QStringLiteral("IMTABPAGECONTENT"));
  auto* title = new QHBoxLayout(pnlMsgTitle);
  title->setContentsMargins(chatmsgmgr::kTitleMargin, 0, 2, 0);
  pbTitle = new QWidget(pnlMsgTitle);
  pbTitle->setObjectName(QStringLiteral("pbTitle"));
  // pbTitle is a plain QWidget, so its painting is done from this frame's eventFilter instead of a
  // subclass.
  pbTitle->installEventFilter(this);
  btnRefresh = new QToolButton(pnlMsgTitle);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  btnRefresh->setAutoRaise(true);
  btnRefresh->setFocusPolicy(Qt::StrongFocus);
  btnRefresh->setMinimumWidth(chatmsgmgr::kRefreshButtonWidth);
  connect(btnRefresh, &QToolButton::clicked, this, &TChatMsgMgrFrame::btnRefreshClick);
  title->addWidget(pbTitle, 1);
  title->addWidget(btnRefresh);
  chat->addWidget(pnlMsgTitle);
  if (TFormOpeners* openers = InstalledFormOpeners(); openers != nullptr && openers->CreateChatHistoryPanel)
    m_panel = openers->CreateChatHistoryPanel(pnlChatMsgs);
  // A panel without a widget counts as no panel. The other branch resets m_panel to null, so the
  // rest of the class needs to test only that pointer, while m_historyWidget is set either way.
  if (m_panel != nullptr && m_panel->Widget() != nullptr) {
    m_historyWidget = m_panel->Widget();
  } else {
    // No chat windows yet: an empty white area keeps the page's shape.
    m_panel = nullptr;
    m_historyWidget = new QWidget(pnlChatMsgs);
    m_historyWidget->setObjectName(QStringLiteral("pnlHistory"));
    m_historyWidget->setAttribute(Qt::WA_StyledBackground);
    skinseam::Attach(m_historyWidget, QStringLiteral("WHITEPANEL"));
    lblNoHistory = new QLabel(m_historyWidget);
    lblNoHistory->setObjectName(QStringLiteral("lblNoHistory"));
    lblNoHistory->setAlignment(Qt::AlignCenter);
    lblNoHistory->setWordWrap(true);
    // Disabling the label draws its text in the greyed palette colours.
    lblNoHistory->setEnabled(false);
    auto* empty = new QVBoxLayout(m_historyWidget);
    empty->addWidget(lblNoHistory);
  }
  chat->addWidget(m_historyWidget, 1);
  chat->addStretch(0);
  pnlMsgTitle->hide();
  m_historyWidget->hide();

  splitMsgs->addWidget(pnlTreeView);
  splitMsgs->addWidget(pnlChatMsgs);
  // Extra width on a resize goes to the history side, and the tree keeps its width.
  splitMsgs->setStretchFactor(1, 1);
  // A frame 640 wide, for example, starts with 193 for the trees and 447 for the history.
  splitMsgs->setSizes({kTreeWidth, width() - kTreeWidth});

  // m_treeIndex is still -1 here, so the call is not taken for a repeat. It precedes the timer
  // start, so the first check already has a current tree.
  SelectTree(0);
  TQuarvVclfn::SetDoubleBuffered(this);
  tmCheck = new TGuiTimer(this);
  tmCheck->SetInterval(kCheckIntervalMs);
  connect(tmCheck, &TGuiTimer::Timeout, this, &TChatMsgMgrFrame::CheckSelection);
  tmCheck->Start();
}

// The listeners capture this frame, so they must be gone before it is, or a later bus message
// would call into a destroyed object.
TChatMsgMgrFrame::~TChatMsgMgrFrame() { WindowCtx().Bus().RemoveListener(this); }

void TChatMsgMgrFrame::Translate() {
  btnRefresh->setText(QStringLiteral("刷新"));
  if (lblNoHistory != nullptr) lblNoHistory->setText(QStringLiteral("暂时没有聊天记录"));
  m_trees[0]->setAccessibleName(QStringLiteral("联系人"));
  m_trees[1]->setAccessibleName(QStringLiteral("组织架构"));
  m_trees[2]->setAccessibleName(QStringLiteral("群组"));
  TBaseFrame::Translate();
  btnRefresh->setAccessibleName(btnRefresh->text());
  // The headings of the crowd tree follow the language.
  const QString headings[] = {ResMyCrowdTitle.Text(), ResMyDiscussionTitle.Text()};
  // The headings are matched by position: the first text node among the roots gets the crowd
  // title, the second the discussion title. This relies on FillTree adding crowds before
  // discussions.
  int heading = 0;
  for (TDrawNode* root : m_trees[2]->Roots().Items())
    if (auto* text = dynamic_cast<TTextNode*>(root); text != nullptr && heading < 2)
      text->SetText(headings[heading++]);
  // Builds the title again from the new text. The conversation is the same and on view, so the
  // panel is not made to load it again.
  if (m_shownNode != nullptr) ShowHistory(m_shownNode);
}

TIMSearchTreeView* TChatMsgMgrFrame::Tree(int index) const {
  return index >= 0 && index < kTreeCount ? m_trees[index] : nullptr;
}

// Leaves the history alone. The next CheckSelection looks at the clicked node of the new tree, so
// the right side follows within about one timer interval.
void TChatMsgMgrFrame::SelectTree(int index) {
  if (index == m_treeIndex || Tree(index) == nullptr) return;
  m_treeIndex = index;
  static_cast<QStackedLayout*>(pnlTreeView->layout())->setCurrentWidget(m_trees[index]);
}

// Only adds nodes and never empties the tree, so refilling has to go through ClearTree first.
void TChatMsgMgrFrame::FillTree(int index) {
  WindowContext& app = WindowCtx();
  TIMSearchTreeView* tree = m_trees[index];
  switch (index) {
    case 0:
      tree->AddFriendGroups(app.MyFriendGroups(), kAccountTypes);
      break;
    case 1:
      tree->AddPubGroups(nullptr, app.MyPubGroups(), false, kAccountTypes);
      break;
    default:
      tree->AddCrowds(app.MyCrowds(), ResMyCrowdTitle.Text());
      tree->AddDiscussions(app.MyDiscussions(), ResMyDiscussionTitle.Text());
      break;
  }
  tree->ApplyFilter();
  tree->Relayout();
}

void TChatMsgMgrFrame::ClearTree(int index) {
  TIMSearchTreeView* tree = m_trees[index];
  QList<TDrawNode*> nodes;
  chatmsgmgr::CollectNodesLastFirst(tree->Roots(), nodes);
  // Only the node pointer is dropped. The kind and ids stay, so the history remains on view while
  // RefillTree looks for the same conversation among the new nodes.
  if (nodes.contains(m_shownNode)) m_shownNode = nullptr;
  // Root by root, so that the tree forgets its selection, hot and clicked nodes.
  for (int i = tree->Roots().Count() - 1; i >= 0; --i) tree->RemoveNode(tree->Roots().Item(i));
}

void TChatMsgMgrFrame::RefillTree(int index) {
  TIMSearchTreeView* tree = m_trees[index];
  // Remembers the data object and not the node, since ClearTree removes the node. It stays null
  // when the conversation on show was not chosen in this tree.
  TDrawObject* shown =
      m_shownNode != nullptr && tree->ClickedNode() == m_shownNode ? m_shownNode->Data : nullptr;
  ClearTree(index);
  FillTree(index);
  // The conversation on show stays chosen when it is still listed.
  if (TDrawNode* node = shown != nullptr ? tree->FindNode(shown) : nullptr) {
    tree->SelectNode(node);
    // Moved along with the selection, so that when the tree reports this node as clicked,
    // CheckSelection sees no change and does not load again.
    m_shownNode = node;
  }
}

void TChatMsgMgrFrame::CheckSelection() {
  // Stopped during the look, so a slow load or a nested event loop inside it cannot bring in a
  // second check.
  tmCheck->Stop();
  // Restarted however the look ends.
  const auto restart = qScopeGuard([this] { tmCheck->Start(); });
  TIMSearchTreeView* tree = CurrentTree();
  if (tree == nullptr) return;
  TDrawNode* node = tree->ClickedNode();
  if (node == nullptr) {
    m_shownNode = nullptr;
    HideHistory();
    return;
  }
  // Also holds for a heading or friend group: once handled it stays in m_shownNode, and later
  // ticks do nothing until another node is clicked.
  if (node == m_shownNode) return;
  m_shownNode = node;
  ShowHistory(node);
}

// Turns the node's data object into a kind and two ids, of which the unused one stays 0. User 42
// becomes (User, 42, 0) and crowd 42 becomes (Crowd, 0, 42), so equal numbers of different kinds
// are not confused. A node with null data fails every cast and counts as having no conversation.
void TChatMsgMgrFrame::ShowHistory(TDrawNode* node) {
  TDrawObject* data = node->Data;
  int kind = -1;
  int64_t userId = 0;
  int64_t groupId = 0;
  QString name;
  if (auto* user = dynamic_cast<TUser*>(data)) {
    kind = IChatHistoryPanel::User;
    userId = user->GetUserID();
    name = user->GetDisplayName();
  } else if (auto* group = dynamic_cast<TPubGroup*>(data)) {
    kind = IChatHistoryPanel::PubGroup;
    groupId = group->ID;
    name = group->Name;
  } else if (auto* crowd = dynamic_cast<TCrowd*>(data)) {
    kind = IChatHistoryPanel::Crowd;
    groupId = crowd->GetCrowdID();
    name = crowd->CrowdName;
  } else if (auto* discussion = dynamic_cast<TDiscussion*>(data)) {
    kind = IChatHistoryPanel::Discussion;
    groupId = discussion->GetDiscussionID();
    name = discussion->GetDisplayName();
  }
  if (kind < 0) {
    // A heading, a friend group: no conversation.
    HideHistory();
    return;
  }
  m_title = ResMsgTitleFmt.Text();
  // A plain text replacement, not printf formatting: for the name "Li" the default text becomes "与
  // Li 的聊天记录". Percent signs inside the name do no harm.
  m_title.replace(QStringLiteral("%s"), name);
  pbTitle->setToolTip(m_title);
  pbTitle->setAccessibleName(m_title);
  pbTitle->update();
  pnlMsgTitle->show();
  // Has to be worked out before the next three lines overwrite the old values.
  const bool same = m_shownKind == kind && m_shownUserId == userId && m_shownGroupId == groupId;
  m_shownKind = kind;
  m_shownUserId = userId;
  m_shownGroupId = groupId;
  // Skips the load only when the same conversation is already on view. isVisibleTo asks whether
  // the widget is shown within pnlChatMsgs, so a page behind another tab or in a hidden window
  // still counts. The test must come before show() below, which would make it true.
  if (m_panel != nullptr && !(same && m_historyWidget->isVisibleTo(pnlChatMsgs)))
    m_panel->ShowHistory(kind, userId, groupId);
  m_historyWidget->show();
}

// Does not touch m_shownNode. CheckSelection keeps a clicked heading there to avoid repeated work,
// while the callers that remove nodes set it to null themselves.
void TChatMsgMgrFrame::HideHistory() {
  m_shownKind = -1;
  m_shownUserId = 0;
  m_shownGroupId = 0;
  pnlMsgTitle->hide();
  m_historyWidget->hide();
}

void TChatMsgMgrFrame::btnRefreshClick() {
  if (m_panel != nullptr && HistoryShown()) m_panel->Refresh();
}

QString TChatMsgMgrFrame::ShownTitleText() const {
  // Worked out at each call from the current width, so the cut follows a resize. The full title
  // stays available as the tooltip.
  return pbTitle->fontMetrics().elidedText(m_title, Qt::ElideRight, pbTitle->width());
}

bool TChatMsgMgrFrame::eventFilter(QObject* watched, QEvent* event) {
  // Qt allows a QPainter on a widget only while its paint event is being delivered, which is the
  // case here. Returning true ends the event, so the widget's own handler does not run after it.
  if (watched == pbTitle && event->type() == QEvent::Paint) {
    PaintTitle();
    return true;
  }
  return TBaseFrame::eventFilter(watched, event);
}

void TChatMsgMgrFrame::PaintTitle() {
  QPainter painter(pbTitle);
  painter.setFont(pbTitle->font());
  painter.setPen(pbTitle->palette().color(QPalette::WindowText));
  painter.drawText(pbTitle->rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownTitleText());
}

// ---- groups and users leaving ----

void TChatMsgMgrFrame::CloseGroup(TGroupType groupType, int64_t groupId) {
  // Only tree 2 is searched, and it lists crowds and discussions, so other group types have
  // nothing to remove.
  if (groupType != gtCrowd && groupType != gtDiscussion) return;
  TIMSearchTreeView* tree = m_trees[2];
  QList<TDrawNode*> nodes;
  // Collected before the loop because RemoveNode changes the lists being walked. Children come
  // before their parents, so no node is reached after its parent has been removed.
  chatmsgmgr::CollectNodesLastFirst(tree->Roots(), nodes);
  for (TDrawNode* node : nodes) {
    const auto* crowd = dynamic_cast<const TCrowd*>(node->Data);
    const auto* discussion = dynamic_cast<const TDiscussion*>(node->Data);
    // The type has to match as well as the id, so a discussion with the same number as a closed
    // crowd stays.
    const bool match =
        (groupType == gtCrowd && crowd != nullptr && crowd->GetCrowdID() == groupId) ||
        (groupType == gtDiscussion && discussion != nullptr && discussion->GetDiscussionID() == groupId);
    if (!match) continue;
    // Cleared before the removal. A stale pointer could equal the address of a node made later,
    // and CheckSelection would then take the new one for unchanged.
    if (node == m_shownNode) m_shownNode = nullptr;
    tree->RemoveNode(node);
  }
  tree->Relayout();
  // Compares the conversation, not the node, because the loop may already have cleared
  // m_shownNode.
  if (m_shownKind == groupType && m_shownGroupId == groupId) {
    m_shownNode = nullptr;
    HideHistory();
  }
}

void TChatMsgMgrFrame::RemoveUserNodes(TGroupType groupType, int64_t userId) {
  int index = -1;
  if (groupType == gtPubGroup) index = 1;
  if (groupType == gtFriendGroup) index = 0;
  // Members are listed in the friend tree (0) and the public group tree (1) only, so someone
  // leaving a crowd or discussion changes nothing here.
  if (index < 0) return;
  TIMSearchTreeView* tree = m_trees[index];
  QList<TDrawNode*> nodes;
  chatmsgmgr::CollectNodesLastFirst(tree->Roots(), nodes);
  // Goes on after a match, since the same user can stand under several groups.
  for (TDrawNode* node : nodes) {
    const TUser* user = TIMSearchTreeView::UserOf(node);
    if (user == nullptr || user->GetUserID() != userId) continue;
    if (node == m_shownNode) m_shownNode = nullptr;
    tree->RemoveNode(node);
  }
  tree->Relayout();
  if (m_shownKind == IChatHistoryPanel::User && m_shownUserId == userId) {
    m_shownNode = nullptr;
    HideHistory();
  }
}

void TChatMsgMgrFrame::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  // Used where only the look of rows changes. update() merely schedules a paint, so a burst of
  // messages costs few repaints, and selection and scroll position are left alone.
  const auto repaint = [this](int index) { m_trees[index]->viewport()->update(); };
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, [repaint](TUIIMUserBaseInfoChangedMsg&) {
    repaint(0);
    repaint(1);
  });
  bus.AddListener<TGroupBaseInfoReportMsg>(this, [repaint](TGroupBaseInfoReportMsg& msg) {
    if (msg.GroupType == gtPubGroup) repaint(1);
    if (msg.GroupType == gtFriendGroup) repaint(0);
    if (msg.GroupType == gtCrowd || msg.GroupType == gtDiscussion) repaint(2);
  });
  bus.AddListener<TGroupDestroyedMsg>(
      this, [this](TGroupDestroyedMsg& msg) { CloseGroup(GroupTypeOf(msg.GroupType), msg.GroupID); });
  bus.AddListener<TGroupMeBeKickedMsg>(
      this, [this](TGroupMeBeKickedMsg& msg) { CloseGroup(GroupTypeOf(msg.GroupType), msg.GroupID); });
  bus.AddListener<TGroupUserDeletedMsg>(this, [this](TGroupUserDeletedMsg& msg) {
    const TUser* me = WindowCtx().Me();
    if (me != nullptr && me->GetUserID() == msg.UserID) {
      CloseGroup(GroupTypeOf(msg.GroupType), msg.GroupID);
    } else {
      RemoveUserNodes(GroupTypeOf(msg.GroupType), msg.UserID);
    }
  });
  // The new member is not inserted singly: the whole tree is rebuilt from the lists, and
  // RefillTree keeps the chosen conversation if it is still listed.
  bus.AddListener<TGroupUserAddedMsg>(this, [this](TGroupUserAddedMsg& msg) {
    if (msg.GroupType == gtPubGroup) RefillTree(1);
    if (msg.GroupType == gtFriendGroup) RefillTree(0);
  });
}

}  // namespace quarv

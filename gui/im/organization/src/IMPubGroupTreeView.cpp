/*
 * Lays out, paints and handles input for a tree of servers, departments and users. Each node
 * carries one data object, and GroupOf, UserOf and ServerOf tell the kinds apart. BuildGroupNode
 * places sub-departments before users, an order that re-sorting relies on. Filtering gives a row
 * zero height instead of removing its node, so a change of filter or selection needs Relayout and
 * not a rebuild. Painting stores the hit areas on user nodes, and the mouse handlers read them
 * back to find avatars and buttons.
 */
#include "quarv/IMPubGroupTreeView.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "RowPopup.h"
#include "quarv/AppInfo.h"
#include "quarv/DragObject.h"
#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PubGroup.h"
#include "quarv/PubGroupTreeViewNode.h"
#include "quarv/TextNodeDrawStruct.h"
#include "quarv/User.h"
#include "quarv/UserCardPopupFrm.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Where a user row's content starts after the group arrows' column.
int UserIndent(int level) {
  TPalvoPictures& pictures = Pictures();
  // The wider arrow counts, so user content lines up whether departments are open or closed. With
  // arrows 9 and 12 wide, level 2 starts at 2 * kLevelIndent + 12 + 8.
  const int arrows = std::max(pictures.App().GroupClosedArrow().GetBitmap().GetWidth(),
                              pictures.App().GroupOpenedArrow().GetBitmap().GetWidth());
  return level * TIMPubGroupTreeView::kLevelIndent + arrows + 8;
}

}  // namespace

TIMPubGroupTreeView::TIMPubGroupTreeView(QWidget* parent)
    : TBaseDrawTreeView(parent), m_drawOptions(std::make_unique<TPubGroupDrawOptions>(this)) {
  setObjectName(QStringLiteral("tvPubGroup"));
  SetDefaultNodeHeight(kRowHeight);
  // Without tracking, Qt sends move events just while a button is held, and the hover effects
  // depend on them.
  viewport()->setMouseTracking(true);
  setMouseTracking(true);
}

TIMPubGroupTreeView::~TIMPubGroupTreeView() = default;

TPubGroup* TIMPubGroupTreeView::GroupOf(const TDrawNode* node) {
  // A null node or null Data gives null, so results of NodeAtPos and FindNode can be passed in
  // unchecked. The same holds for UserOf and ServerOf.
  return node ? dynamic_cast<TPubGroup*>(node->Data) : nullptr;
}

TUser* TIMPubGroupTreeView::UserOf(const TDrawNode* node) {
  return node ? dynamic_cast<TUser*>(node->Data) : nullptr;
}

TOrgServer* TIMPubGroupTreeView::ServerOf(const TDrawNode* node) {
  return node ? dynamic_cast<TOrgServer*>(node->Data) : nullptr;
}

// The static_casts to TPubGroupTreeViewNode in the paint and mouse code depend on the tree
// creating its nodes from this class.
TDrawNodeClass TIMPubGroupTreeView::GetNodeClass() { return DrawNodeClass<TPubGroupTreeViewNode>(); }

// ---- building ----

void TIMPubGroupTreeView::BuildTree(const TRefPubGroupList& groups) {
  Clear();
  InvalidateCounts();
  for (int i = 0; i < groups.GetCount(); ++i) {
    TPubGroup* group = groups.GetItem(i);
    if (group->Destroyed) continue;
    BuildGroupNode(group, AddNode(nullptr));
  }
  Relayout();
}

// Refills a node from its group and recurses into sub-departments. The node itself survives, so
// pointers to it stay valid, but pointers to anything below it do not. There is no layout here;
// callers must follow up with Relayout.
void TIMPubGroupTreeView::BuildGroupNode(TPubGroup* group, TDrawNode* node) {
  node->Data = group;
  while (node->Children.Count() > 0) DeleteNode(node->Children.Item(node->Children.Count() - 1));
  TRefPubGroupList& subGroups = group->RefSubGroupList();
  for (int i = 0; i < subGroups.GetCount(); ++i) {
    TPubGroup* sub = subGroups.GetItem(i);
    if (sub->Destroyed) continue;
    BuildGroupNode(sub, AddNode(node));
  }
  TRefUserList& users = group->RefUserList();
  // Users come after the sub-departments. ResortGroupNode takes users from the end and stops at
  // the first child that is no department, so this order must hold.
  for (int i = 0; i < users.GetCount(); ++i) AddNode(node)->Data = users.GetItem(i);
  InvalidateCounts();
}

void TIMPubGroupTreeView::RebuildNode(TDrawNode* node) {
  // A server root or user row has no group and is left alone.
  TPubGroup* group = GroupOf(node);
  if (group == nullptr) return;
  BuildGroupNode(group, node);
  Relayout();
}

void TIMPubGroupTreeView::Relayout() {
  Resize();
  viewport()->update();
}

// ---- re-sorting ----

void TIMPubGroupTreeView::ResortGroupNode(TDrawNode* node, bool all, int64_t userId) {
  if (TPubGroup* group = GroupOf(node)) {
    TRefUserList& users = group->RefUserList();
    // With all set, userId is ignored; otherwise departments that do not list the user keep their
    // rows as they are.
    if (all || users.IndexOfID(userId) >= 0) {
      users.Sort(group->ID);
      // The trailing user rows, detached without freeing.
      QList<TDrawNode*> detached;
      while (node->Children.Count() > 0 && UserOf(node->Children.Item(node->Children.Count() - 1)) != nullptr)
        detached.prepend(node->Children.Take(node->Children.Count() - 1));
      // Puts the rows back in the newly sorted order: with rows A, B, C detached and the list now
      // C, A, B, they are re-added as C, A, B. Moving nodes keeps the node objects. A listed user
      // who had no row does not get one here.
      for (int i = 0; i < users.GetCount(); ++i) {
        for (int k = 0; k < detached.size(); ++k) {
          if (detached[k]->Data == users.GetItem(i)) {
            node->Children.Add(detached.takeAt(k));
            break;
          }
        }
      }
      // Rows of users who left the department.
      qDeleteAll(detached);
    }
  }
  // The leading sub-department rows (server roots are passed through).
  for (TDrawNode* child : node->Children.Items()) {
    // Sub-departments lead, so the first child that is no department ends the recursion.
    if (GroupOf(child) == nullptr) break;
    ResortGroupNode(child, all, userId);
  }
}

void TIMPubGroupTreeView::ResortUserNodes(int64_t userId) {
  // The whole tree is searched because a user can be listed in several departments.
  for (TDrawNode* root : Roots().Items()) ResortGroupNode(root, false, userId);
  Relayout();
}

void TIMPubGroupTreeView::ResortAllUserNodes() {
  for (TDrawNode* root : Roots().Items()) ResortGroupNode(root, true, 0);
  Relayout();
}

// ---- rows ----

bool TIMPubGroupTreeView::IsUserVisible(const TUser* user) const {
  // Your own row ignores the contact filter and stays visible.
  return user->IsMe() || user->MatchContactFilter(m_drawOptions->ContactShowSet(), QString());
}

QSize TIMPubGroupTreeView::GetNodeSize(TDrawNode* node) {
  QSize size = TBaseDrawTreeView::GetNodeSize(node);
  // Height 0 is the default and hides the row: a filtered-out user or a destroyed group keeps its
  // node but takes no space.
  int height = 0;
  if (ServerOf(node) != nullptr) {
    height = kRowHeight;
  } else if (TPubGroup* group = GroupOf(node)) {
    height = group->Destroyed ? 0 : kRowHeight;
  } else if (TUser* user = UserOf(node)) {
    if (IsUserVisible(user)) {
      // The height can depend on the selection, which is why code that changes the selection calls
      // Relayout. With small avatars and AvatarSelBig set, selecting a user makes that row
      // kBigRowHeight high and the previous one kRowHeight again.
      const bool big = m_drawOptions->AvatarSize() == aseBig ||
                       (m_drawOptions->AvatarSelBig() && m_drawOptions->GetSelected() == user);
      height = big ? kBigRowHeight : kRowHeight;
    }
  }
  size.setHeight(height);
  return size;
}

QString TIMPubGroupTreeView::GroupRowText(TPubGroup* group) {
  // During a list report, departments with sub-departments show the bare name, since their counts
  // would still be changing.
  if (m_reporting && group->RefSubGroupList().GetCount() > 0) return group->Name;
  auto found = m_counts.find(group);
  if (found == m_counts.end()) {
    TCounts counts;
    // Offline users are included even when the filter hides them, so 3 online out of 10 reads
    // [3/10] in both views. The result stays in m_counts, which spares repeated paints the
    // computation.
    group->GetUserCounts(m_drawOptions->ContactShowSet() | cfeShowOfflineContact, counts.total,
                         counts.online);
    ++m_countComputations;
    found = m_counts.emplace(group, counts).first;
  }
  return QStringLiteral("%1 [%2/%3]").arg(group->Name).arg(found->second.online).arg(found->second.total);
}

QString TIMPubGroupTreeView::NodeText(TDrawNode* node) const {
  if (TOrgServer* server = ServerOf(node))
    return server->Name.isEmpty() ? QString::number(server->ID) : server->Name;
  // The const_cast is needed because GroupRowText may store a newly computed count.
  if (TPubGroup* group = GroupOf(node)) return const_cast<TIMPubGroupTreeView*>(this)->GroupRowText(group);
  if (TUser* user = UserOf(node)) return user->GetDisplayName();
  return {};
}

void TIMPubGroupTreeView::DoBeforePaintNodes(QPainter& g, const QRect& clientRect) {
  g.fillRect(clientRect, Qt::white);
  TBaseDrawTreeView::DoBeforePaintNodes(g, clientRect);
}

void TIMPubGroupTreeView::DoPaintNode(QPainter& g, TDrawNode* node, const QRect& nodeRect) {
  // Leaves one pixel free above and below, so a 30-pixel node is painted 28 pixels high.
  const QRect row = nodeRect.adjusted(0, 1, 0, -1);
  // Without the null test, a row without data would look hot whenever no object is hot.
  const bool hot = m_drawOptions->HotObject() == node->Data && node->Data != nullptr;
  const int indent = node->GetLevel() * kLevelIndent + row.left();
  if (TUser* user = UserOf(node)) {
    PaintUserRow(g, static_cast<TPubGroupTreeViewNode*>(node), user, row);
    return;
  }
  TTextNodeDrawStruct ds;
  ds.Rect = row;
  ds.TextLeft = indent;
  ds.DrawOptions = m_drawOptions.get();
  ds.Hot = hot;
  ds.Selected = m_drawOptions->IsSelected(node->Data);
  ds.Expanded = node->Expanded();
  if (TOrgServer* server = ServerOf(node)) {
    if (server->Name.isEmpty()) {
      // The id stands for a server without a name.
      g.save();
      // Draw works from the server object itself, so the id is put in as the name for one call. It
      // is cleared again afterwards, as NodeText also tests for an empty name.
      server->Name = QString::number(server->ID);
      server->Draw(g, ds);
      server->Name.clear();
      g.restore();
    } else {
      server->Draw(g, ds);
    }
  } else if (TPubGroup* group = GroupOf(node)) {
    if (node->Parent() == nullptr) {
      // A root department carries the organisation's picture before its arrow.
      constexpr int kPictureGap = 4;
      const TQuarvBitmap& picture = Pictures().PubGroup().DefAvatarSmall().GetBitmap();
      if (!picture.IsEmpty()) {
        // The text start moves past the picture: from TextLeft 0 with a picture 20 wide, x is 4
        // and the new TextLeft is 24. A picture 20 high in a row of 28 is drawn 4 pixels down.
        const int x = ds.TextLeft + kPictureGap;
        g.drawImage(QPoint(x, row.top() + (row.height() - picture.GetHeight()) / 2), picture.GetGPImage());
        ds.TextLeft = x + picture.GetWidth();
      }
    }
    group->Draw(g, ds, GroupRowText(group));
  }
}

void TIMPubGroupTreeView::PaintUserRow(QPainter& g, TPubGroupTreeViewNode* node, TUser* user,
                                       const QRect& row) {
  TUserGroupDrawStruct ds;
  ds.Rect = row;
  ds.TextLeft = UserIndent(node->GetLevel()) + row.left();
  ds.Overlay = IconsForm().GetStatusIcon(user->UEType(), user->IMStatus());
  ds.DrawOptions = m_drawOptions.get();
  ds.Selected = m_drawOptions->IsSelected(user);
  ds.Hot = m_drawOptions->HotObject() == user;
  // Buttons need the big avatar layout: the row must be hot and either avatars are big or this is
  // the selected row with AvatarSelBig set.
  const bool buttons =
      ds.Hot && (m_drawOptions->AvatarSize() == aseBig || (m_drawOptions->AvatarSelBig() && ds.Selected));
  if (buttons) {
    ds.DestObjectButtons = user->GetDestObjectButtons();
    ds.ButtonBitmaps = &IconsForm().GetDestObjectButtons();
    ds.CursorPos = viewport()->mapFromGlobal(QCursor::pos());
  }
  // The hit areas are as recent as the last paint of the row; ButtonHit and the avatar test in
  // mouseMoveEvent use them.
  node->Hits = user->Draw(g, ds);
}

// ---- mouse and keyboard ----

bool TIMPubGroupTreeView::ButtonHit(TDrawNode* node, const QPoint& point, TDestObjectButton& button) const {
  TUser* user = UserOf(node);
  // Buttons react on selected rows, so the first click on an unselected user selects it. The
  // button argument is written on a hit and otherwise keeps the caller's value.
  if (user == nullptr || !m_drawOptions->IsSelected(user)) return false;
  const int found = static_cast<TPubGroupTreeViewNode*>(node)->Hits.ButtonAt(point);
  if (found < 0) return false;
  button = static_cast<TDestObjectButton>(found);
  return true;
}

void TIMPubGroupTreeView::mousePressEvent(QMouseEvent* event) {
  TBaseDrawTreeView::mousePressEvent(event);
  m_pressed = true;
  TUserCardPopupForm::CloseCard();
  // Keeps the user card from opening again under a resting pointer; moving off the avatar allows
  // it once more.
  m_cardAllowed = false;
  const QPoint pos = event->position().toPoint();
  TDrawNode* node = NodeAtPos(pos.x(), pos.y());
  if (node == nullptr) return;
  TUser* user = UserOf(node);
  // On servers and departments a press clears the user selection, and the left button also toggles
  // the branch.
  if (user == nullptr) {
    m_drawOptions->SetSelected(nullptr);
    if (event->button() == Qt::LeftButton) node->SetExpanded(!node->Expanded());
    Relayout();
    return;
  }
  if (event->type() == QEvent::MouseButtonDblClick) return;
  TDestObjectButton button = ubePhone;
  if (event->button() == Qt::LeftButton && ButtonHit(node, pos, button)) {
    m_drawOptions->SetSelected(user);
    // Stored before the signal, because the page's handler reads PressedButtonRect to place its
    // menu.
    SetPressedButtonRect(static_cast<TPubGroupTreeViewNode*>(node)->Hits.Button(button));
    Q_EMIT DestObjectButtonClick(user, button);
    return;
  }
  // Pairs with the same test in mouseReleaseEvent: a right-click on a button neither changes the
  // selection nor opens a menu.
  if (event->button() == Qt::RightButton && ButtonHit(node, pos, button)) return;
  const Qt::KeyboardModifiers mods = event->modifiers();
  // A plain click replaces the selection and Ctrl toggles one user. With multi-selection on, Shift
  // alone matches neither branch and leaves the selection as it was.
  if (!m_drawOptions->CanMultiSelect() || mods == Qt::NoModifier) {
    m_drawOptions->SetSelected(user);
  } else if (mods & Qt::ControlModifier) {
    if (m_drawOptions->IsSelected(user)) {
      m_drawOptions->Unselect(user);
    } else {
      m_drawOptions->Select(user);
    }
  }
  if (!user->IsMe() && event->button() == Qt::LeftButton) {
    QList<TUser*> users;
    // Read after the selection was updated, so the drag carries the users selected now. A drag
    // cannot start from your own row.
    for (TDrawObject* object : m_drawOptions->Selection())
      if (auto* selected = dynamic_cast<TUser*>(object)) users.append(selected);
    if (!users.isEmpty()) WindowCtx().DragObject().DragUsers(this, pos, users);
  }
  Relayout();
}

void TIMPubGroupTreeView::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawTreeView::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  TDrawNode* node = NodeAtPos(pos.x(), pos.y());
  QString hint;
  if (node == nullptr) {
    m_drawOptions->SetHotObject(nullptr);
    QToolTip::hideText();
    SetHint(QString());
    viewport()->unsetCursor();
    m_cardAllowed = true;
    m_overButton = false;
    viewport()->update();
    return;
  }
  m_drawOptions->SetHotObject(node->Data);
  m_overButton = false;
  viewport()->unsetCursor();
  TUser* user = UserOf(node);
  auto* treeNode = static_cast<TPubGroupTreeViewNode*>(node);
  TDestObjectButton button = ubePhone;
  const QRect& avatar = treeNode->Hits.Avatar;
  // The isValid test rejects an avatar rectangle that no paint has filled in yet.
  if (user != nullptr && avatar.isValid() && avatar.contains(pos)) {
    if (m_cardAllowed) TUserCardPopupForm::ShowCard(user, this, window(), avatar);
  } else {
    if (user != nullptr && ButtonHit(node, pos, button)) {
      viewport()->setCursor(Qt::PointingHandCursor);
      hint = ImStr().GetDestObjectButtonHint(static_cast<int>(button));
      // The page checks this flag on a double-click to avoid opening a chat when the pointer is on
      // a button.
      m_overButton = true;
    } else if (user != nullptr) {
      hint = user->GetDisplayName();
      if (!user->Sign().isEmpty()) hint += QStringLiteral("\r\n") + user->Sign();
    }
    m_cardAllowed = true;
  }
  ChangeHint(hint);
  viewport()->update();
}

void TIMPubGroupTreeView::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawTreeView::mouseReleaseEvent(event);
  // A release without a preceding press in this view is ignored.
  if (!m_pressed) return;
  m_pressed = false;
  if (event->button() != Qt::RightButton) return;
  const QPoint pos = event->position().toPoint();
  TDestObjectButton button = ubePhone;
  if (ButtonHit(NodeAtPos(pos.x(), pos.y()), pos, button)) return;
  PopupMenuAt(pos);
}

void TIMPubGroupTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double-click press changes nothing on a user row; the frames act on
  // DblClick unless the pointer rests on a button.
  TBaseDrawTreeView::mouseDoubleClickEvent(event);
}

void TIMPubGroupTreeView::PopupMenuAt(const QPoint& point) {
  QMenu* menu = nullptr;
  // The handler fills menu in; with no handler, or one that leaves it null, nothing pops up.
  if (OnQueryPopupMenu) OnQueryPopupMenu(point.x(), point.y(), menu);
  if (menu == nullptr) return;
  RunPopup(menu, viewport()->mapToGlobal(point));
}

void TIMPubGroupTreeView::RunPopup(QMenu* menu, const QPoint& globalPos) { rowpopup::Run(menu, globalPos); }

void TIMPubGroupTreeView::keyPressEvent(QKeyEvent* event) {
  // The modifiers are compared for equality, so Ctrl+Shift+F10 goes to the base class.
  const bool menuKey = event->key() == Qt::Key_Menu ||
                       (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
  if (menuKey) {
    TDrawNode* node = FocusedNode();
    const QRect rect = node ? GetNodeRect(node) : QRect();
    // The menu opens in the middle of the focused row, or near the top left corner if there is no
    // valid row.
    PopupMenuAt(rect.isValid() ? rect.center() : QPoint(1, 1));
    return;
  }
  TBaseDrawTreeView::keyPressEvent(event);
}

// Moving the focus to a server or department clears the selection, so user actions do not keep an
// earlier user. Relayout follows because the selected row may change height.
void TIMPubGroupTreeView::DoFocusedNodeChanged(TDrawNode* node, Qt::KeyboardModifiers modifiers) {
  TBaseDrawTreeView::DoFocusedNodeChanged(node, modifiers);
  // The keyboard selects as a click does, without dragging.
  m_drawOptions->SetSelected(UserOf(node) != nullptr ? node->Data : nullptr);
  Relayout();
}

void TIMPubGroupTreeView::leaveEvent(QEvent* event) {
  TBaseDrawTreeView::leaveEvent(event);
  // Move events stop once the pointer is outside, so the hot row and its buttons have to be
  // cleared here.
  m_drawOptions->SetHotObject(nullptr);
  viewport()->update();
}

}  // namespace quarv

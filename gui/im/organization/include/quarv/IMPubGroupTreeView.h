#pragma once

// The owner-drawn organisation tree: organisation servers, departments
// with their sub-departments, and the users of each department. It owns
// no data: every node points at an object of the application's registries.
//
// A department's children are its live sub-departments (in the group's
// order), then its users (in the group's order). A department row shows
// "name [online/total]" over its whole subtree, each user once; the counts
// are cached per department and recomputed only after InvalidateCounts
// (the pages call it on membership and presence changes), so painting a
// large tree does not walk every subtree on every row. Hit tests use the
// rectangles of the last paint.
//
// GUI thread only.

#include <QList>
#include <QMenu>
#include <QPointer>
#include <memory>
#include <unordered_map>

#include "quarv/BaseAvatarObject.h"
#include "quarv/BaseDrawTreeView.h"
#include "quarv/Hook.h"
#include "quarv/PubGroupDrawOptions.h"

namespace quarv {

class TOrgServer;
class TPubGroup;
class TPubGroupTreeViewNode;
class TRefPubGroupList;
class TUser;

class TIMPubGroupTreeView : public TBaseDrawTreeView {
  Q_OBJECT

 public:
  // Rows of servers, departments and small users.
  static constexpr int kRowHeight = 30;
  // Users with big avatars, and the selected user with AvatarSelBig.
  static constexpr int kBigRowHeight = 60;
  // Indentation per level.
  static constexpr int kLevelIndent = 20;

  explicit TIMPubGroupTreeView(QWidget* parent = nullptr);
  ~TIMPubGroupTreeView() override;

  TPubGroupDrawOptions& DrawOptions() const { return *m_drawOptions; }

  // What a node shows; null for another kind or no node.
  static TPubGroup* GroupOf(const TDrawNode* node);
  static TUser* UserOf(const TDrawNode* node);
  static TOrgServer* ServerOf(const TDrawNode* node);

  // One root per live group of the list; repaints.
  void BuildTree(const TRefPubGroupList& groups);
  // The node shows the group: its children are rebuilt, collapsed.
  void BuildGroupNode(TPubGroup* group, TDrawNode* node);
  // A department node is rebuilt, re-laid out and repainted; others stay.
  void RebuildNode(TDrawNode* node);
  // Reorders the user rows of the departments that hold the user (rows of
  // users no longer in a department are dropped); repaints.
  void ResortUserNodes(int64_t userId);
  // Sorts every department's users and reorders all user rows; repaints.
  void ResortAllUserNodes();
  // Between the group-list begin and end events: departments with
  // sub-departments show their bare names, so no counts are computed.
  void SetReportingGroupList(bool value) { m_reporting = value; }
  // Relays out and repaints.
  void Relayout();

  // The department row's text: "name [online/total]", or the bare name
  // while the group list is being reported and the group has sub-groups.
  QString GroupRowText(TPubGroup* group);
  // Forgets the cached counts (membership or presence changed).
  void InvalidateCounts() { m_counts.clear(); }
  // How often counts were computed (the cache's effect is visible to tests).
  int CountComputations() const { return m_countComputations; }
  // Whether the pointer rests on an action button of the selected user.
  bool OverButton() const { return m_overButton; }

  // Pops a menu up at a screen point inside the application's popup
  // bracket (the services' runner in tests).
  static void RunPopup(QMenu* menu, const QPoint& globalPos);

  // The menu for a point of the viewport (null: none).
  THook<void(int x, int y, QMenu*& menu)> OnQueryPopupMenu;

  QSize GetNodeSize(TDrawNode* node) override;
  QString NodeText(TDrawNode* node) const override;

 Q_SIGNALS:
  void DestObjectButtonClick(TUser* user, TDestObjectButton button);

 protected:
  void DoBeforePaintNodes(QPainter& g, const QRect& clientRect) override;
  void DoPaintNode(QPainter& g, TDrawNode* node, const QRect& nodeRect) override;
  TDrawNodeClass GetNodeClass() override;
  void DoFocusedNodeChanged(TDrawNode* node, Qt::KeyboardModifiers modifiers) override;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void PaintUserRow(QPainter& g, TPubGroupTreeViewNode* node, TUser* user, const QRect& row);
  bool IsUserVisible(const TUser* user) const;
  // The first button of the selected user's row under the point.
  bool ButtonHit(TDrawNode* node, const QPoint& point, TDestObjectButton& button) const;
  void ResortGroupNode(TDrawNode* node, bool all, int64_t userId);
  void PopupMenuAt(const QPoint& point);

  std::unique_ptr<TPubGroupDrawOptions> m_drawOptions;
  struct TCounts {
    int total = 0;
    int online = 0;
  };
  std::unordered_map<const TPubGroup*, TCounts> m_counts;
  int m_countComputations = 0;
  // The user card may open (cleared by a press, set by moves off avatars).
  bool m_cardAllowed = true;
  // A press happened here (consumed by the next release).
  bool m_pressed = false;
  bool m_overButton = false;
  bool m_reporting = false;
};

}  // namespace quarv

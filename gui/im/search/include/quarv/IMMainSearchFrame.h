#pragma once

// What the main window's search box shows while it holds text: a contact
// search tree of everything I can reach (my friend groups, my public groups
// with me, my crowds, discussions and conferences), filtered as I type.
// Nothing is sent to a server. A double click (or Enter from the search
// box) opens the object: my own information, the first pending reminder of
// the object, its chat, or a conference entry after a confirmation. The
// menu offers the object's information and "show in the main panel"
// (QueryLocation). Members removed from a public group on the server leave
// that group's node only; a destroyed public group leaves the tree.
//
// The user rows' buttons are the shared TUserRowActions'. Windows of other
// areas open through the window openers registry.
//
// GUI thread only.

#include <QAction>
#include <QMenu>

#include "quarv/BaseAvatarObject.h"
#include "quarv/BaseIMMainFrame.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TDrawNode;
class TGroupDestroyedMsg;
class TGroupListReportEndMsg;
class TGroupUserDeletedMsg;
class TIMSearchTreeView;
class TUIIMUserBaseInfoChangedMsg;
class TUser;
class TUserRowActions;

class TIMMainSearchFrame : public TBaseIMMainFrame {
  Q_OBJECT

 public:
  // Account types the tree lists: registered users and phone friends.
  static constexpr unsigned kAccountTypes = (1u << 1) | (1u << 3);

  explicit TIMMainSearchFrame(QWidget* owner);
  ~TIMMainSearchFrame() override;

  TIMSearchTreeView* Tree() const { return m_tree; }
  // The user rows' actions, submenus and phone menu.
  TUserRowActions& UserActions() const { return *m_userActions; }

  void SetFilterText(const QString& text) override;
  bool SearchKeyPress(QKeyEvent* event) override;
  void RefreshList() override;
  void Translate() override;

  // Opens what the node shows, as a double click does.
  void OpenNode(TDrawNode* node);
  // The menu for a point of the tree (null: none).
  QMenu* QueryPopupMenu(int x, int y);
  void DestObjectButtonClick(TDrawObject* object, TDestObjectButton button);
  void alSearchUpdate();

  QAction* acViewInfo;
  QAction* acLocate;
  QAction* acConfViewInfo;
  QMenu* ppSearch;

  // The headings of the tree.
  QUARV_PUBLISHED_TEXT(ResCrowdTitle, QStringLiteral("群"));
  QUARV_PUBLISHED_TEXT(ResDiscussionTitle, QStringLiteral("讨论组"));
  QUARV_PUBLISHED_TEXT(ResConfTitle, QStringLiteral("会议"));
  QUARV_PUBLISHED_TEXT(ResTreeName, QStringLiteral("搜索结果"));

 private:
  void Fill();
  // The node of the public group with the id, anywhere in the tree.
  TDrawNode* PubGroupNode(int64_t groupId) const;
  void ViewInfo();
  void Locate();
  void OnGroupListReportEnd(TGroupListReportEndMsg& msg);
  void OnGroupUserDeleted(TGroupUserDeletedMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);

  TIMSearchTreeView* m_tree;
  TUserRowActions* m_userActions;
};

}  // namespace quarv

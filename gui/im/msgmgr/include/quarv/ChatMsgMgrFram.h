#pragma once

// The message manager's chat history page: three contact trees on the left
// (my friend groups with their registered members; the public groups
// without me; my crowds and my discussions under two headings), one shown
// at a time, and the stored history of the conversation chosen in the
// shown tree on the right, under a title bar with a refresh button.
//
// The page follows the shown tree's clicked node every 300 ms (tmCheck, on
// the services' clock): a user, public group, crowd or discussion shows its
// history (the same node again reloads nothing; Refresh does); anything
// else, or no node, hides the history and its title. Groups destroyed or
// left and contacts removed from my lists leave the trees, and their
// history is hidden when shown.
//
// The history panel is the chat windows' (TFormOpeners::
// CreateChatHistoryPanel); without one the page shows an empty white area
// in its place.
//
// GUI thread only.

#include <QLabel>
#include <QToolButton>
#include <cstdint>

#include "quarv/BaseFram.h"
#include "quarv/PublishedText.h"
#include "quarv/UIType.h"

class QSplitter;

namespace quarv {

class IChatHistoryPanel;
class TDrawNode;
class TGuiTimer;
class TIMSearchTreeView;

class TChatMsgMgrFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kTreeCount = 3;
  static constexpr int kTreeWidth = 193;
  static constexpr int kSplitterWidth = 2;
  static constexpr int kTitleHeight = 30;
  // How often the page looks at the shown tree's clicked node.
  static constexpr int kCheckIntervalMs = 300;
  // Account types the trees list: registered users.
  static constexpr unsigned kAccountTypes = 1u << 1;

  explicit TChatMsgMgrFrame(QWidget* owner);
  ~TChatMsgMgrFrame() override;

  void Translate() override;

  // Shows the tree with the index (0..2) in front; nothing for the current one.
  void SelectTree(int index);
  int TreeIndex() const { return m_treeIndex; }
  TIMSearchTreeView* Tree(int index) const;
  TIMSearchTreeView* CurrentTree() const { return Tree(m_treeIndex); }

  // Follows the current tree's clicked node (tmCheck's handler).
  void CheckSelection();
  // Asks the history panel to read its conversation again.
  void btnRefreshClick();

  // The chat windows' panel, or null when none was made.
  IChatHistoryPanel* HistoryPanel() const { return m_panel; }
  // The panel's widget, or the white area in its place.
  QWidget* HistoryWidget() const { return m_historyWidget; }
  // The node whose history shows, or null.
  TDrawNode* ShownNode() const { return m_shownNode; }
  bool HistoryShown() const { return m_shownKind >= 0; }
  // The full title, and the text that fits the title bar (cut with an ellipsis).
  QString Title() const { return m_title; }
  QString ShownTitleText() const;

  QWidget* pnlTreeView;
  QSplitter* splitMsgs;
  QWidget* pnlChatMsgs;
  QWidget* pnlMsgTitle;
  QWidget* pbTitle;
  QToolButton* btnRefresh;
  TGuiTimer* tmCheck;
  // What the white area says in place of the chat windows' panel; null
  // with the panel.
  QLabel* lblNoHistory = nullptr;

  QUARV_PUBLISHED_TEXT(ResMsgTitleFmt, QStringLiteral("与 %s 的聊天记录"));
  QUARV_PUBLISHED_TEXT(ResMyCrowdTitle, QStringLiteral("我的群"));
  QUARV_PUBLISHED_TEXT(ResMyDiscussionTitle, QStringLiteral("我的讨论组"));

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillTree(int index);
  // Empties a tree, dropping every reference to its nodes first.
  void ClearTree(int index);
  void ShowHistory(TDrawNode* node);
  void HideHistory();
  void CloseGroup(TGroupType groupType, int64_t groupId);
  void RemoveUserNodes(TGroupType groupType, int64_t userId);
  void RefillTree(int index);
  void SubscribeBusMsgs();
  void PaintTitle();

  TIMSearchTreeView* m_trees[kTreeCount] = {};
  IChatHistoryPanel* m_panel = nullptr;
  QWidget* m_historyWidget = nullptr;
  int m_treeIndex = -1;
  TDrawNode* m_shownNode = nullptr;
  // What the history panel shows: kind (-1: nothing), user id, group id.
  int m_shownKind = -1;
  int64_t m_shownUserId = 0;
  int64_t m_shownGroupId = 0;
  QString m_title;
};

}  // namespace quarv

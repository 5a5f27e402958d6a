#pragma once

// The stored chat history of one conversation shown inside another window
// (the message manager): the last page of the conversation, with its paging
// and delete bar. The chat windows' area makes it (TFormOpeners::
// CreateChatHistoryPanel); its widget is a child of the window that asked.
//
// GUI thread only.

#include <cstdint>

class QWidget;

namespace quarv {

class IChatHistoryPanel {
 public:
  // The conversations: a user, a public group, a crowd, a discussion.
  enum TKind { User = 0, PubGroup = 1, Crowd = 3, Discussion = 5 };

  virtual ~IChatHistoryPanel() = default;
  virtual QWidget* Widget() = 0;
  // Shows the last page of the conversation (userId for a user, groupId for a group).
  virtual void ShowHistory(int kind, int64_t userId, int64_t groupId) = 0;
  // Reads the shown conversation again from the database.
  virtual void Refresh() = 0;
};

}  // namespace quarv

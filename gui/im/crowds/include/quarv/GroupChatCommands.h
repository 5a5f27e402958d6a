#pragma once

// The crowd and discussion commands that ask the user first, shared by the
// lists that offer them: leaving a crowd or a discussion and dissolving a
// crowd (a Yes/No box with the group's name, the request only after Yes),
// and renaming a discussion (the one-line box; the request only when the
// discussion is still one of mine after the box closed and the name
// changed). None of them changes a list: that waits for the server's events.
//
// GUI thread only.

#include <QString>

class QWidget;

namespace quarv {

class TCrowd;
class TDiscussion;

class TGroupChatCommands {
 public:
  // The longest discussion subject the box takes.
  static constexpr int kMaxSubjectLength = 30;

  // Each answers whether the request went out.
  static bool LeaveCrowd(QWidget* owner, const TCrowd& crowd);
  static bool DestroyCrowd(QWidget* owner, const TCrowd& crowd);
  static bool LeaveDiscussion(QWidget* owner, const TDiscussion& discussion);
  // caption: the box's caption (the command's text).
  static bool RenameDiscussion(QWidget* owner, const QString& caption, const TDiscussion& discussion);
};

}  // namespace quarv

#pragma once

// The notice windows in the lower right corner (they never take the focus)
// and the crowd and discussion system message dialogs. Each class operation
// opens its window, owned by the application; the window frees itself when
// it closes.
//
// GUI thread only.

#include <QString>

namespace quarv {

class TCrowd;
class TDiscussion;
class TUser;

struct TSimpleTextReminderForm {
  static void ShowText(const QString& text);
};

struct TOnlineReminderForm {
  static void ShowFor(TUser* user);
};

struct TSysNoticeReminderForm {
  static void ShowNotice(int noticeType, const QString& title, const QString& url);
};

struct TNewMailReminderForm {
  static void ShowMail(const QString& fromAddress, const QString& fromName, const QString& subject);
};

struct TCrowdMsgForm {
  static void ShowMsg(TCrowd* crowd, const QString& text);
};

struct TDiscussionMsgForm {
  static void ShowMsg(TDiscussion* discussion, const QString& text);
};

}  // namespace quarv

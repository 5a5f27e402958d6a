#pragma once

// TConfNotifyReminderForm: the corner notice that somebody announces a
// conference with its start time. One per announcing user (a new notice of
// that user reuses the open one); it closes by itself like every notice.
//
// GUI thread only.

#include "quarv/BaseReminderFrm.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TReminderAvatarButton;
class TUser;

class TConfNotifyReminderForm : public TBaseReminderForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 308;
  static constexpr int kClientHeight = 186;

  explicit TConfNotifyReminderForm(QWidget* owner = nullptr);

  // Nothing for a notice of mine; the start time as the caller formatted it.
  static TConfNotifyReminderForm* ShowNotify(TUser* user, const QString& subject, const QString& startTime);
  static TConfNotifyReminderForm* FindFor(const TUser* user);

  void Translate() override;
  TUser* User() const { return m_user; }

  TReminderAvatarButton* pbAvatar = nullptr;
  TMvsLabel* lblConfNotifyInfo = nullptr;

  QUARV_PUBLISHED_TEXT(
      ResConfInviteNotifyFmt,
      QStringLiteral("%s 邀请您参加会议。\r\n\r\n会议主题：%s\r\n\r\n开始时间：%s\r\n\r\n届时请准时出席。"));

 private:
  TUser* m_user = nullptr;
};

}  // namespace quarv

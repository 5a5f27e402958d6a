#pragma once

// TOnlineReminderForm: the corner notice that a contact came online. One
// per contact at a time, only for a change from offline or hidden to
// online, and only for the contacts the reminder settings name.
//
// GUI thread only.

#include <QPointer>

#include "quarv/BaseReminderFrm.h"
#include "quarv/MovableCtrls.h"

namespace quarv {

class TReminderAvatarButton;
class TUser;

class TOnlineReminderForm : public TBaseReminderForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 240;
  static constexpr int kHeight = 120;
  // lblOptions keeps this gap to the right edge.
  static constexpr int kOptionsRight = 32;

  explicit TOnlineReminderForm(QWidget* owner = nullptr);

  static void ShowFor(TUser* user);
  // The notice opened, or null when the rules raise none.
  static TOnlineReminderForm* Show(TUser* user);
  // The open notice of the user, the newest first; null when none.
  static TOnlineReminderForm* FindFor(const TUser* user);

  TUser* User() const { return m_user; }

  TReminderAvatarButton* btnAvatar = nullptr;
  TMvsLabel* lblNickname = nullptr;
  TMvsLabel* lblOnline = nullptr;
  TMvsLabel* lblOptions = nullptr;

 Q_SIGNALS:
  // lblOptions was clicked: the reminder page of the options is wanted.
  void OptionsRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void SetUser(TUser* user);
  void OpenChat();
  void PlaceOptions();

  TUser* m_user = nullptr;
};

}  // namespace quarv

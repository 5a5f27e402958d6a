#pragma once

// TConfInviteReminderForm: the corner notice that somebody invites me into
// a conference, with "enter" and "ignore" links. One per inviter and
// conference (a second invitation brings the open one forward); it never
// closes by itself, only on a choice, when the inviter or the conference is
// deleted, when the conference window of that conference opens, or when
// the connection is lost.
//
// Keyboard: the two links take the focus with Tab; Space or Enter follows one.
//
// GUI thread only.

#include <cstdint>

#include "quarv/BaseReminderFrm.h"
#include "quarv/MovableCtrls.h"

namespace quarv {

class TConfInviteReminderMsg;
class TGroupDestroyedMsg;
class TImUserDestroyedMsg;
class TReminderAvatarButton;
class TUser;

class TConfInviteReminderForm : public TBaseReminderForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 264;
  static constexpr int kClientHeight = 122;
  static constexpr int kLinksTop = 96;

  explicit TConfInviteReminderForm(QWidget* owner = nullptr);
  ~TConfInviteReminderForm() override;

  // Nothing for an invitation of mine; else the open toast of that inviter
  // and conference, or a new one, shown.
  static TConfInviteReminderForm* ShowInvite(TUser* inviter, const QString& subject, int64_t confId);
  // Every open toast of the conference closes.
  static void CloseInvites(int64_t confId);
  static TConfInviteReminderForm* FindFor(const TUser* inviter, int64_t confId);

  bool AutoClose() const override { return false; }
  void Translate() override;

  TUser* Inviter() const { return m_inviter; }
  int64_t ConfID() const { return m_confId; }
  QString Subject() const { return m_subject; }

  // The two links' actions.
  void lblAcceptClick();
  void lblRefuseClick();

  TReminderAvatarButton* pbAvatar = nullptr;
  TMvsLabel* lblInfo = nullptr;
  TMvsLabel* lblAccept = nullptr;
  TMvsLabel* lblRefuse = nullptr;

 protected:
  void DoShow() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetInvite(TUser* inviter, const QString& subject, int64_t confId);
  void PlaceLinks();
  void OnUserDestroyed(TImUserDestroyedMsg& msg);
  void OnInviteReminder(TConfInviteReminderMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);

  TUser* m_inviter = nullptr;
  int64_t m_confId = 0;
  QString m_subject;
  bool m_accepted = false;
};

}  // namespace quarv

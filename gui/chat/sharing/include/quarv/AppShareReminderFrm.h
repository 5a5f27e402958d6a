#pragma once

// TAppShareReminderForm: the corner notice of a remote-assistance
// invitation while the partner's chat window is not in front: his name as
// the caption, the request's text (he asks to control my computer, or he
// invites me to watch his), and the links accept and refuse, which answer
// through the sharing frame of his chat window. One notice per user; it
// does not close by itself, only on a choice, when any chat session
// starts, when the invitation is withdrawn, when the user is removed and
// when the connection is lost.
//
// Keyboard: the links take the focus with Tab; Space or Enter follows one.
//
// GUI thread only.

#include <QString>
#include <cstdint>

#include "quarv/BaseReminderFrm.h"
#include "quarv/MovableCtrls.h"

class QLabel;

namespace quarv {

class TAppShareGroupCreatedMsg;
class TAppShareImChatClosedMsg;
class TIMAppShareChatFrame;
class TImUserDestroyedMsg;
class TUser;

class TAppShareReminderForm : public TBaseReminderForm {
  Q_OBJECT
  Q_PROPERTY(QString UserName READ UserName)
  Q_PROPERTY(QString Text READ Text)
  Q_CLASSINFO("ProbeProperties", "UserName,Text")

 public:
  static constexpr int kClientWidth = 240;
  static constexpr int kClientHeight = 110;
  static constexpr int kLinksTop = 80;
  static constexpr int kLogoSize = 30;
  // The picture of the shared 30 x 30 list.
  static constexpr int kLogoImageIndex = 14;

  explicit TAppShareReminderForm(QWidget* owner = nullptr);
  ~TAppShareReminderForm() override;

  // Nothing for me or when the user has a notice open; else a new one, shown.
  static TAppShareReminderForm* ShowFor(TUser* user, const QString& sessionId, int64_t hostUserId);
  // The newest open notice of the user, or null.
  static TAppShareReminderForm* FindFor(const TUser* user);
  // The sharing frame of the user's chat window, or null.
  static TIMAppShareChatFrame* FrameOf(TUser* user);

  bool AutoClose() const override { return false; }
  void Translate() override;

  TUser* User() const { return m_user; }
  const QString& SessionID() const { return m_sessionId; }
  QString UserName() const;
  QString Text() const;

  void lblAcceptClick();
  void lblRefuseClick();
  void CloseSoon();

  QLabel* imgVideoChatLogo = nullptr;
  TMvsLabel* lblUser = nullptr;
  TMvsLabel* lblAccept = nullptr;
  TMvsLabel* lblRefuse = nullptr;

 protected:
  void DoShow() override;
  void WndMessage(TWindowMessageEvent& message) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetInvitation(TUser* user, const QString& sessionId, int64_t hostUserId);
  void ClearReminders();
  void PlaceLinks();
  void OnGroupCreated(TAppShareGroupCreatedMsg& msg);
  void OnClosed(TAppShareImChatClosedMsg& msg);
  void OnUserDestroyed(TImUserDestroyedMsg& msg);

  TUser* m_user = nullptr;
  QString m_sessionId;
  int64_t m_hostUserId = 0;
  bool m_accepted = false;
};

}  // namespace quarv

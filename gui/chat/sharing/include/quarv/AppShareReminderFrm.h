#pragma once

// TAppShareReminderForm: the corner notice of a remote-assistance
// invitation while the partner's chat window is not in front (the
// invitations' notice of gui/chat/common): the request's text (he asks to
// control my computer, or he invites me to watch his), answered through the
// sharing frame of his chat window. It also closes when any chat session
// starts, when the invitation is withdrawn and when the connection is lost.
//
// GUI thread only.

#include <QString>
#include <cstdint>

#include "quarv/ChatAnswerReminderFrm.h"

class QLabel;

namespace quarv {

class TAppShareGroupCreatedMsg;
class TAppShareImChatClosedMsg;
class TIMAppShareChatFrame;
class TUser;

class TAppShareReminderForm : public TChatAnswerReminderForm {
  Q_OBJECT
  Q_PROPERTY(QString Text READ Text)
  Q_CLASSINFO("ProbeProperties", "UserName,Text")

 public:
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

  void Translate() override;

  const QString& SessionID() const { return m_sessionId; }
  QString Text() const;

  void lblAcceptClick() override;
  void lblRefuseClick() override;

  QLabel* imgVideoChatLogo = nullptr;

 protected:
  QString InviteText() const override;
  QImage Logo() const override;

 private:
  void OnGroupCreated(TAppShareGroupCreatedMsg& msg);
  void OnClosed(TAppShareImChatClosedMsg& msg);

  QString m_sessionId;
  int64_t m_hostUserId = 0;
};

}  // namespace quarv

#pragma once

// TCallReminderForm: what the corner notices of an incoming audio and video
// call add to the invitations' notice: the call's logo and text, and the
// answers through the call panel of the caller's chat window (accept brings
// the window up; with no panel by then the notice only closes; neither
// while the media settings are open). It closes when the caller withdraws
// or the call starts (CloseForUser) and when the connection is lost.
//
// GUI thread only.

#include <QImage>

#include "quarv/ChatAnswerReminderFrm.h"

namespace quarv {

class TBaseCallFrame;
class TClassInfo;
class TUser;

class TCallReminderForm : public TChatAnswerReminderForm {
  Q_OBJECT
  Q_CLASSINFO("ProbeProperties", "UserName")

 public:
  // logoName: the object name of the logo's picture.
  TCallReminderForm(QWidget* owner, const QString& logoName);
  ~TCallReminderForm() override;

  void lblAcceptClick() override;
  void lblRefuseClick() override;

 protected:
  // The call panel of the user's chat window, or null.
  virtual TBaseCallFrame* PanelOf(TUser* user) const = 0;
  virtual const TClassInfo& InviteClass() const = 0;
  virtual QString CannotAnswerText() const = 0;
  // Icon iconIndex of the 30 x 30 list; the picture, scaled, when the icon set has none.
  static QImage IconOr(int iconIndex, const QImage& picture);

  void AcceptOnShow() override { AcceptInHost(); }

 private:
  bool MayAnswer();
  void AcceptInHost();
};

}  // namespace quarv

#pragma once

// TChatAnswerReminderForm: what the corner notices of a partner's invitation
// to a one-to-one session share (an audio or video call, remote
// assistance): his name as the caption, the invitation's text beside a
// logo, and the links accept and refuse, which the notices answer through
// a frame of his chat window. One notice per user and class; it does not
// close by itself, only on a choice, when the user is removed and on what
// the subclass watches for. In performance-test mode it accepts as soon as
// it shows.
//
// Keyboard: the links take the focus with Tab; Space or Enter follows one.
//
// GUI thread only.

#include <QApplication>
#include <QImage>
#include <QString>
#include <cstdint>

#include "quarv/BaseReminderFrm.h"
#include "quarv/MovableCtrls.h"

class QLabel;

namespace quarv {

class TClassInfo;
class TImUserDestroyedMsg;
class TUser;

class TChatAnswerReminderForm : public TBaseReminderForm {
  Q_OBJECT
  Q_PROPERTY(QString UserName READ UserName)

 public:
  static constexpr int kClientWidth = 240;
  static constexpr int kClientHeight = 110;
  static constexpr int kLinksTop = 80;
  static constexpr int kLogoSize = 30;
  // Between the notice's edge, the logo and the text.
  static constexpr int kPadding = 10;
  static constexpr int kTextLeft = kPadding * 2 + kLogoSize;

  ~TChatAnswerReminderForm() override;

  bool AutoClose() const override { return false; }
  void Translate() override;

  TUser* User() const { return m_user; }
  QString UserName() const;

  virtual void lblAcceptClick() = 0;
  virtual void lblRefuseClick() = 0;
  void CloseSoon();

  QLabel* imgLogo = nullptr;
  TMvsLabel* lblUser = nullptr;
  TMvsLabel* lblAccept = nullptr;
  TMvsLabel* lblRefuse = nullptr;

 protected:
  // logoName: the object name of the logo's picture.
  TChatAnswerReminderForm(QWidget* owner, const QString& logoName);

  // The newest open notice of the class for the user, or null.
  template <class T>
  static T* FindFor(const TUser* user) {
    if (user == nullptr) return nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
      auto* form = qobject_cast<T*>(*it);
      if (form != nullptr && form->User() == user && !form->isHidden()) return form;
    }
    return nullptr;
  }
  // A user who may get a new notice: not me, and none of the class open.
  static bool MayShowFor(const TUser* user, const TChatAnswerReminderForm* open);
  // Takes the user, goes to the corner and shows.
  void Present(TUser* user);
  // The caption, text and logo for the user.
  void SetUser(TUser* user);
  virtual QString InviteText() const = 0;
  virtual QImage Logo() const = 0;

  // The user's reminders of the invitation and of his chat taken away.
  void ClearReminders(const TClassInfo& invite);
  // The user's chat window brought up, when it is open.
  void ShowChatWindow();
  void MarkAccepted() { m_accepted = true; }
  // Performance-test mode's answer when the notice first shows.
  virtual void AcceptOnShow() { lblAcceptClick(); }
  // The partner withdrew or the session started.
  void CloseForUser(int64_t userId);

  void DoShow() override;
  void WndMessage(TWindowMessageEvent& message) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceLinks();
  void OnUserDestroyed(TImUserDestroyedMsg& msg);

  TUser* m_user = nullptr;
  bool m_accepted = false;
};

}  // namespace quarv

#pragma once

// TCallReminderForm: what the corner notices of an incoming audio and video
// call share: the caller's name as the caption, the invitation's text, the
// call's logo, and the links accept and refuse, which answer through the
// call panel of the caller's chat window (accept brings the window up; with
// no panel by then the notice only closes). One notice per user and kind;
// it stays until answered and closes when the caller withdraws or the call
// starts (CloseForUser), when the user is removed and when the connection is
// lost. In performance-test mode it accepts as soon as it shows.
//
// Keyboard: the links take the focus with Tab; Space or Enter follows one.
//
// GUI thread only.

#include <QApplication>
#include <QImage>

#include "quarv/BaseReminderFrm.h"
#include "quarv/MovableCtrls.h"

class QLabel;

namespace quarv {

class TBaseCallFrame;
class TClassInfo;
class TImUserDestroyedMsg;
class TUser;

class TCallReminderForm : public TBaseReminderForm {
  Q_OBJECT
  Q_PROPERTY(QString UserName READ UserName)
  Q_CLASSINFO("ProbeProperties", "UserName")

 public:
  static constexpr int kClientWidth = 240;
  static constexpr int kClientHeight = 110;
  static constexpr int kLinksTop = 80;
  static constexpr int kLogoSize = 30;

  // logoName: the object name of the logo's picture.
  TCallReminderForm(QWidget* owner, const QString& logoName);
  ~TCallReminderForm() override;

  bool AutoClose() const override { return false; }
  void Translate() override;

  TUser* User() const { return m_user; }
  QString UserName() const;

  void lblAcceptClick();
  void lblRefuseClick();
  void CloseSoon();

  QLabel* imgLogo = nullptr;
  TMvsLabel* lblUser = nullptr;
  TMvsLabel* lblAccept = nullptr;
  TMvsLabel* lblRefuse = nullptr;

 protected:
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
  static bool MayShowFor(const TUser* user, const TCallReminderForm* open);
  // Takes the user, goes to the corner and shows.
  void Present(TUser* user);

  // The call panel of the user's chat window, or null.
  virtual TBaseCallFrame* PanelOf(TUser* user) const = 0;
  virtual const TClassInfo& InviteClass() const = 0;
  virtual QString InviteText() const = 0;
  virtual QString CannotAnswerText() const = 0;
  // The logo from the icon set; the call's own picture stands in when the set has none.
  virtual QImage Logo() const = 0;
  // Icon iconIndex of the 30 x 30 list; the picture, scaled, when the icon set has none.
  static QImage IconOr(int iconIndex, const QImage& picture);
  // The caller withdrew or the call started.
  void CloseForUser(int64_t userId);

  void DoShow() override;
  void WndMessage(TWindowMessageEvent& message) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUser(TUser* user);
  bool MayAnswer();
  void ClearReminders();
  void AcceptInHost();
  void PlaceLinks();
  void OnUserDestroyed(TImUserDestroyedMsg& msg);

  TUser* m_user = nullptr;
  bool m_accepted = false;
};

}  // namespace quarv

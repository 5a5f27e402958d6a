#pragma once

// TMainForm: the program's hidden main form. It owns the tray icon (through
// TTrayModel) and its menu, opens the login window after start-up, takes the
// login window's result, lets the tray show my status or flash the object of
// the first unread reminder, and is the application's close target
// (ProgramControl::WhenStopping).
//
// Windows of later areas (the IM main window, the update reminder) are
// reached through the window openers of the services object
// (TFormOpeners); while they are not registered, a login only closes the
// login window and the tray shows my status.
//
// GUI thread only.

#include <QPointer>
#include <functional>

#include "quarv/BaseFrm.h"
#include "quarv/PublishedText.h"
#include "quarv/TrayModel.h"

class QAction;
class QMenu;

namespace quarv {

class TRttiObject;
class TImMeLoginResultMsg;
class TImServerDisconnectedMsg;
class TUpdateNewVersionFoundMsg;
class TUIIMSysOptionsChangedMsg;
class TUIIMFlashOffsetChangedMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUIConfEnterNoDisturbModeMsg;

class TMainForm : public TBaseForm {
  Q_OBJECT

 public:
  // Posted to itself at creation: opens the login window.
  static constexpr int kWmShowLoginForm = 2033;
  // Posted by the IM main window's hot key: acts as a tray click.
  static constexpr int kWmTrayClick = 2032;
  // Asks the login window or the IM main window to show itself.
  static constexpr int kWmShowForm = 2030;

  // Opens the login window (owner, automatic login) and answers it. The
  // default opens the login window of the start-up library; tests replace it.
  using TLoginFormOpener = std::function<QWidget*(TMainForm& owner, bool autoLogin)>;

  explicit TMainForm(QWidget* owner = nullptr);
  ~TMainForm() override;

  // The program's main form while it exists.
  static TMainForm* Instance();

  TTrayModel& Tray() { return *m_tray; }
  QWidget* LoginForm() const { return m_loginForm; }

  bool ForceShowTrayIcon() const { return m_forceShowTrayIcon; }
  void SetForceShowTrayIcon(bool value);

  TLoginFormOpener LoginFormOpener;

  void ShowLoginForm();
  // The login window's result handler (result 0 after a successful login).
  void LoginDone(QWidget* loginForm, int result, int64_t confId, int status);
  // The login window's close handler: ends the program while nobody is logged in.
  void LoginFormClosed();
  // Called when the program stops (ProgramControl::WhenStopping).
  void CloseApp();

  void UpdateTrayVisibility();
  void UpdateTrayHint();
  void SetTrayIcon(TTrayIconList list, int n);
  // A click on the tray icon (also window message 2032).
  void TrayIconClick();
  void ApplyCombineChatMode();
  // Fills the menu's status entries and states, as before it shows.
  void PrepareTrayMenu();
  // The object whose reminder flashes in the tray; null when none.
  TRttiObject* FlashObject() const { return m_flashObject; }

  QAction* acAddStatusInfo = nullptr;
  QAction* acShowMainForm = nullptr;
  QAction* acExitApp = nullptr;
  QAction* acDisableAllSounds = nullptr;
  QAction* acDisableTrayIconFlash = nullptr;
  QMenu* ppTrayIcon = nullptr;

  QUARV_PUBLISHED_TEXT(ResTrayIconHintFmt, QStringLiteral("%s\n帐号：%s\n声音：%s\n会话消息：%s"));
  QUARV_PUBLISHED_TEXT(ResConnectServerStopRetry,
                       QStringLiteral("与服务器的连接中断，正在尝试重新连接，请稍候"));
  QUARV_PUBLISHED_TEXT(ResPubGroupFmt, QStringLiteral("部门：%s"));
  QUARV_PUBLISHED_TEXT(ResCrowdFmt, QStringLiteral("群：%s"));
  QUARV_PUBLISHED_TEXT(ResDiscussionFmt, QStringLiteral("讨论组: %s"));

  void Translate() override;

 protected:
  void WndMessage(TWindowMessageEvent& message) override;

 private:
  void BuildStatusIcons();
  void ShowMyStatusIcon();
  void OnFlashOffsetChanged();
  void DoShowMainForm();
  void DoAddStatusInfo();
  void ToggleDisableAllSounds();
  void ToggleDisableTrayIconFlash();
  void SubscribeBusMsgs();
  void SetFlashObject(TRttiObject* object);
  QString FlashHint() const;

  TTrayModel* m_tray;
  QIcon m_transparentIcon;
  bool m_forceShowTrayIcon = true;
  TRttiObject* m_flashObject = nullptr;
  QPointer<QWidget> m_loginForm;
  QList<QAction*> m_statusActions;
};

}  // namespace quarv

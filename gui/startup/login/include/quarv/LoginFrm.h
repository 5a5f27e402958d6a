#pragma once

// The login window: a registered user logs in, a guest joins a conference,
// or a phone user registers and is then logged in. One instance per
// process, opened by the hidden main form once after start-up. Requests go
// through the command senders; the answers come as bus events. On success
// the window saves the account, applies the user's skin and hands over to
// the main form through its result handler.
//
// Panels (one visible at a time): the user panel, the guest panel, the
// registration panel and the logging-in panel. The settings button at the
// right end of the top strip opens the login settings; its context menu
// (right click or the menu key) holds "Log", the API log viewer.
//
// After a "LogoutToLogin <pid>" restart, a login first waits (without
// blocking) until that process no longer runs this program, at most 10
// seconds; the logging-in panel shows meanwhile.
//
// Window messages: kWmDoLogin (the window sends the login it prepared),
// kWmShowAndActivate (the tray asks to show the window again).
//
// GUI thread only.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "quarv/BaseFrm.h"
#include "quarv/PublishedText.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace quarv {

class TGuiTimer;
class TImConnectServerResultMsg;
class TImCreateValidateCodeResultMsg;
class TImMeLoginResultMsg;
class TImRegisterPhoneUserResultMsg;
class TLoginAccount;
class TLoginAccountList;
class TLoginUserListPopupForm;
class TPreviousProcessWait;
class TUpdateDownloadBeginMsg;
class TUpdateDownloadProgressMsg;

class TLoginForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr int kWmDoLogin = 2024;
  static constexpr int kWmShowAndActivate = 2030;
  // Each panel's width.
  static constexpr int kPanelWidth = 300;
  // The longest texts the boxes take.
  static constexpr int kMaxAccountLength = 50;
  static constexpr int kMaxPasswordLength = 50;
  static constexpr int kMaxPhoneLength = 30;
  static constexpr int kMaxGuestNameLength = 30;
  static constexpr int kMaxConfIdLength = 30;
  // The code button stays locked this long after a code was requested.
  static constexpr int kValidateCodeSeconds = 120;
  // The UE type of this client in a login request.
  static constexpr int kUeType = 1;

  // Decides what closing the window does (the main form's handler ends the
  // program while nobody is logged in).
  using TCloseHandler = std::function<void(TCloseAction& action)>;
  // After a successful login: (form, 0, conference id of a guest join or 0,
  // the status chosen in the window).
  using TResultHandler = std::function<void(TLoginForm* form, int result, int64_t confId, int status)>;

  // Creates the window when none exists (owner, automatic login asked,
  // anonymous), then shows and activates it when show is set, else only
  // creates it. Answers the window.
  static TLoginForm* Execute(QWidget* owner, bool autoLogin, bool anonymous, bool show, TCloseHandler onClose,
                             TResultHandler onResult);
  // The process's login window, or null.
  static TLoginForm* Instance();

  // The program's arguments (without the program itself; TParseParams
  // keeps them) that the window reads: "GuestJoinConf" first opens the
  // guest panel without automatic login; "LogoutToLogin <pid>" makes a
  // login wait until that process ended.
  static void SetCommandLine(const QStringList& args);
  static QStringList CommandLine();
  // The process id of "LogoutToLogin <pid>" (exactly two arguments, the
  // first holding "LogoutToLogin" in any case, the second an integer); 0
  // otherwise.
  static int64_t LogoutToLoginPid(const QStringList& args);

  TLoginForm(QWidget* owner, bool autoLogin);
  ~TLoginForm() override;

  void Translate() override;

  // ---- what the window does ----
  void LoadAccounts(bool autoLogin);
  void ShowAccount(TLoginAccount* account);
  void btnLoginClick();
  void btnJoinConfClick();
  void btnValidateClick();
  void btnRegisterPhoneUserClick();
  void btnCancelClick();
  void btnDropDownClick();
  void btnSettingsClick();
  void OnAccountSelected(int index);
  void OnAccountDelete(int index);
  // The panel switches of the links.
  void SwitchToJoinConf();
  void SwitchToUserLogin();
  void SwitchToRegister();
  // Opens the service agreement page (an http or https address only).
  void ViewLicense();
  // The API log viewer, brought to the front.
  void ShowLog();

  // The saved accounts (owned by the window).
  TLoginAccountList& Accounts() { return *m_accounts; }
  TLoginUserListPopupForm* AccountPopup() const { return m_popup; }
  // The status the login sends (1 online to 5 invisible).
  int Status() const { return m_status; }
  void SetStatus(int status);
  bool WaitingForPreviousProcess() const;
  int64_t ConfId() const { return m_confId; }

  // ---- components ----
  QFrame* pnlTop;
  QToolButton* btnSettings;
  QMenu* ppSettings;
  QAction* acLog;

  QFrame* pnlUserLogin;
  QPushButton* btnAvatarLarge;
  QFrame* pbLoginName;
  QLineEdit* edtLoginName;
  QToolButton* btnDropDown;
  QFrame* pbPassword;
  QLineEdit* edtPassword;
  QLabel* imgKeyboard;
  QLabel* lblStatus;
  QToolButton* btnOnlineStatus;
  QMenu* ppStatus;
  QAction* acOnline;
  QAction* acAway;
  QAction* acBuzy;
  QAction* acQuiet;
  QAction* acHidden;
  QCheckBox* cbSavePassword;
  QCheckBox* cbAutoLogin;
  QPushButton* btnLogin;
  QPushButton* lblRegister;
  QPushButton* lblSwitchToJoinConf;
  QLabel* lblVersion;
  QLabel* lblUpdateChecking;
  QProgressBar* pbUpdateChecking;

  QFrame* pnlJoinConf;
  QPushButton* btnGuestAvatar;
  QFrame* pbGuestName;
  QLineEdit* edtGuestName;
  QFrame* pbConfID;
  QLineEdit* edtConfID;
  QPushButton* btnJoinConf;
  QPushButton* lblSwitchToUserLogin;

  QFrame* pnlRegister;
  QLabel* sLabel1;
  QPushButton* btnPhoneUserAvatar;
  QFrame* pbPhoneNumber;
  QLineEdit* edtPhoneNumber;
  QPushButton* btnValidate;
  QFrame* pbValidateCode;
  QLineEdit* edtValidateCode;
  QCheckBox* cbAgreement;
  QPushButton* lblViewLicense;
  QPushButton* btnRegisterPhoneUser;
  QPushButton* lblHasAccount;
  TGuiTimer* tmValidateCode;

  QFrame* pnllogining;
  QLabel* imgLoginingAvatar;
  QLabel* lblLoginName;
  QLabel* lblLogining;
  QLabel* imgLogining;
  QPushButton* btnCancel;

  // ---- published texts ----
  QUARV_PUBLISHED_TEXT(ResAlreadyLoginedFmt, QStringLiteral("您已经登录 %s，不能重复登录。"));
  QUARV_PUBLISHED_TEXT(ResLoginNameHint, QStringLiteral("请输入帐号"));
  QUARV_PUBLISHED_TEXT(ResLoginPwdHint, QStringLiteral("请输入密码"));
  QUARV_PUBLISHED_TEXT(ResServerAuthFailure, QStringLiteral("服务器验证失败，需要更新软件才能继续登录。"));
  QUARV_PUBLISHED_TEXT(ResServerConnectFailure,
                       QStringLiteral("连接服务器失败，请检查后重试。\r\n\r\n可能的故障原因：\r\n\r\n"
                                      "1.无法正常连接互联网；\r\n2.没有正确设置服务器IP及端口；\r\n"
                                      "3.被防火墙阻止或代理服务器设置有误。"));
  QUARV_PUBLISHED_TEXT(ResSettingsBtnHint, QStringLiteral("设置..."));
  QUARV_PUBLISHED_TEXT(ResUserLogining, QStringLiteral("正在登录..."));
  QUARV_PUBLISHED_TEXT(ResNeedGuestNameToJoinConf, QStringLiteral("请输入姓名后再加入会议。"));
  QUARV_PUBLISHED_TEXT(ResNeedConfIDToJoinConf, QStringLiteral("请输入会议号后再加入会议。"));
  QUARV_PUBLISHED_TEXT(ResConfIDWrong, QStringLiteral("会议号错误，请重新输入。"));
  QUARV_PUBLISHED_TEXT(ResGuestJoining, QStringLiteral("正在加入会议..."));
  QUARV_PUBLISHED_TEXT(ResInputUserName, QStringLiteral("请输入姓名"));
  QUARV_PUBLISHED_TEXT(ResInputConfID, QStringLiteral("请输入会议号"));
  QUARV_PUBLISHED_TEXT(ResStartValidate, QStringLiteral("验证"));
  QUARV_PUBLISHED_TEXT(ResInputPhoneNumber, QStringLiteral("请输入手机号"));
  QUARV_PUBLISHED_TEXT(ResInputValidateCode, QStringLiteral("请输入短信验证码"));
  QUARV_PUBLISHED_TEXT(ResNeedAgreementChecked, QStringLiteral("您必须同意服务协议才能注册新帐号。"));
  QUARV_PUBLISHED_TEXT(ResRemainSecondsFmt, QStringLiteral("%d 秒"));

 protected:
  void WndMessage(TWindowMessageEvent& message) override;
  void WMAfterShow() override;
  void DoShow() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void setVisible(bool visible) override;

 private:
  enum class TPanel { User, Guest, Register, Logining };

  void BuildUserPanel();
  void BuildGuestPanel();
  void BuildRegisterPanel();
  void BuildLoginingPanel();
  QFrame* EditFrame(QFrame* panel, const QString& name, QLineEdit*& edit, const QString& editName);
  void ShowPanel(TPanel panel);
  TPanel InputPanel() const;
  void ShowInputPanel();
  void UpdateAvatars();

  void edtLoginNameChange();
  void cbSavePasswordClick();
  void cbAutoLoginClick();
  void tmValidateCodeTimer();

  // The two checks that follow the wait for the previous process.
  void ContinueLogin();
  void ContinueJoinConf();
  // Runs the step at once, or after the wait for the previous process.
  void AfterPreviousProcess(void (TLoginForm::*step)());
  void WMDoLogin();
  void ShowLoginError(const QString& text);
  void LoginSucceeded(const TImMeLoginResultMsg& msg);
  void SaveAccount(int status, int64_t userId);
  bool CheckPhoneNumber();
  bool CheckValidateCode();
  void StopValidateCountdown();

  void OnConnectServerResult(TImConnectServerResultMsg& msg);
  void OnLoginResult(TImMeLoginResultMsg& msg);
  void OnUpdateDownloadBegin(TUpdateDownloadBeginMsg& msg);
  void OnUpdateDownloadProgress(TUpdateDownloadProgressMsg& msg);
  void OnCreateValidateCodeResult(TImCreateValidateCodeResultMsg& msg);
  void OnRegisterPhoneUserResult(TImRegisterPhoneUserResultMsg& msg);

  static TLoginForm* s_instance;

  std::unique_ptr<TLoginAccountList> m_accounts;
  TLoginAccount* m_currentAccount = nullptr;
  TLoginUserListPopupForm* m_popup = nullptr;
  TPreviousProcessWait* m_previousWait;
  bool m_previousWaited = false;
  bool m_autoLoginRequest = false;
  bool m_anonymous = false;
  bool m_loggingIn = false;
  int64_t m_confId = 0;
  int m_status = 1;
  int m_countdown = 0;
  bool m_shownOnce = false;
  TResultHandler m_onResult;
  QString m_displayLanguage;
};

}  // namespace quarv

#pragma once

// The e-mail detection page: the mail account, its password, the server
// kind, address and port, SSL, the polling interval and the web mailbox
// address, and a test of the connection through the e-mail sender whose
// answer arrives on the GUI bus. The password lives only in its edit and in
// the password store (TEmailDetectInfo's accessors); it is never logged.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"
#include "quarv/PublishedText.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace quarv {

class TEmailTestConnectResultMsg;

class TSysOptionsEmailDetectFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  // The mail server kinds as the store and the e-mail sender number them.
  static constexpr int kIMAP = 0;
  static constexpr int kPOP3 = 1;

  explicit TSysOptionsEmailDetectFrame(QWidget* owner = nullptr);
  ~TSysOptionsEmailDetectFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  // Only while detection is on; the first fault wins.
  bool CheckOptions(QWidget*& focusControl, QString& message) override;
  bool IsModified() const override;

  // The web mailbox address an account suggests: "http://mail.<domain>"
  // when something follows its first at sign; empty otherwise.
  static QString WebEmailUrlOf(const QString& account);
  // The port text after SSL was switched on or off for a kind: only the
  // kind's standard ports change (143/993 for IMAP, 110/995 for POP3).
  static QString PortForSSL(int kind, const QString& port, bool useSSL);

  // Sends the test request with the page's values as they stand.
  void btnTestConnectClick();
  bool Testing() const { return m_testing; }
  int ServerKind() const;

  QGroupBox* gbxEmailDetect;
  QCheckBox* cbDetectEmail;
  QLabel* lblEmail;
  QLineEdit* edtEmail;
  QLabel* lblEmailHint;
  QLabel* lblPassword;
  QLineEdit* edtPassword;
  QLabel* lblServerType;
  QRadioButton* rbIMAP;
  QRadioButton* rbPOP3;
  QLabel* lblServer;
  QLineEdit* edtIMAPServer;
  QLineEdit* edtPOP3Server;
  QLabel* lblServerHint;
  QLabel* lblPort;
  QLineEdit* edtIMAPPort;
  QLineEdit* edtPOP3Port;
  QLabel* lblPortHint;
  QCheckBox* cbUseSSL;
  QLabel* lblInterval;
  QComboBox* cbxInterval;
  QLabel* lblMinutes;
  QLabel* lblWebEmailURL;
  QLineEdit* edtWebEmailURL;
  QPushButton* btnTestConnect;
  // The "testing" animation: a busy indicator beside the button.
  QProgressBar* imgTesting;

  QUARV_PUBLISHED_TEXT(ResTestConnectSuccess, QStringLiteral("测试连接邮件服务器成功。"));
  QUARV_PUBLISHED_TEXT(ResTestConnectFailure, QStringLiteral("测试连接邮件服务器失败，请检查您的设置。"));
  QUARV_PUBLISHED_TEXT(ResIMAPServerHint, QStringLiteral("如：imap.example.com"));
  QUARV_PUBLISHED_TEXT(ResPOP3ServerHint, QStringLiteral("如：pop3.example.com"));
  QUARV_PUBLISHED_TEXT(ResIMAPPortHint, QStringLiteral("通常都为“143”，SSL的为“993”"));
  QUARV_PUBLISHED_TEXT(ResPOP3PortHint, QStringLiteral("通常都为“110”，SSL的为“995”"));
  QUARV_PUBLISHED_TEXT(ResNeedInterval, QStringLiteral("感知的时间间隔应该为一个整数，请重新输入。"));
  QUARV_PUBLISHED_TEXT(ResNeedServerAddress, QStringLiteral("请输入服务器地址。"));
  QUARV_PUBLISHED_TEXT(ResNeedWebEmailUrl, QStringLiteral("请输入 Web 邮箱地址。"));
  QUARV_PUBLISHED_TEXT(ResNeedEmail, QStringLiteral("请输入您的邮箱帐号。"));
  QUARV_PUBLISHED_TEXT(ResNeedServerPort, QStringLiteral("服务器端口号应该为一个整数，请重新输入。"));

 private:
  void RefreshKindControls();
  void ApplySSLToPort(int kind);
  void HandleTestResult(int testResult);
  QLineEdit* ServerEdit(int kind) const { return kind == kPOP3 ? edtPOP3Server : edtIMAPServer; }
  QLineEdit* PortEdit(int kind) const { return kind == kPOP3 ? edtPOP3Port : edtIMAPPort; }

  bool m_testing = false;
  // The stored password in clear, read at load and after a save, so that
  // the change check does not open the store on every look.
  QString m_storedPassword;
};

}  // namespace quarv

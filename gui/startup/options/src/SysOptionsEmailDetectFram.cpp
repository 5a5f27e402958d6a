#include "quarv/SysOptionsEmailDetectFram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/ConfigClasses.h"
#include "quarv/EmailMsgs.h"
#include "quarv/EmailSender.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SkinObject.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The longest texts the edits take.
constexpr int kMaxTextLength = 100;
constexpr int kMaxPortLength = 5;

// A whole number above zero (after trimming): a port or a count of minutes.
// Zero or less would poll without pause or name no port.
bool IsPositiveInteger(const QString& text, int maximum, int* value = nullptr) {
  bool ok = false;
  const int number = text.trimmed().toInt(&ok);
  if (!ok || number <= 0 || number > maximum) return false;
  if (value != nullptr) *value = number;
  return true;
}

constexpr int kMaxPort = 65535;
// A day: the longest interval that still multiplies into seconds safely.
constexpr int kMaxIntervalMinutes = 24 * 60;

TEmailDetectInfo* StoredInfo() {
  TMyConfig* config = CurrentMyConfig();
  return config != nullptr ? &config->EmailDetectInfo() : nullptr;
}

const TEmailDetectInfo& StoredOrDefault() {
  static const TEmailDetectInfo kDefaults;
  const TEmailDetectInfo* info = StoredInfo();
  return info != nullptr ? *info : kDefaults;
}

}  // namespace

TSysOptionsEmailDetectFrame::TSysOptionsEmailDetectFrame(QWidget* owner) : TBaseOptionsFrame(owner) {
  setObjectName(QStringLiteral("SysOptionsEmailDetectFrame"));
  gbxEmailDetect = new QGroupBox(pnlFrameClient);
  gbxEmailDetect->setObjectName(QStringLiteral("gbxEmailDetect"));
  auto named = [](auto* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
  };
  QWidget* g = gbxEmailDetect;
  cbDetectEmail = named(new QCheckBox(g), "cbDetectEmail");
  lblEmail = named(new QLabel(g), "lblEmail");
  edtEmail = named(new QLineEdit(g), "edtEmail");
  lblEmailHint = named(new QLabel(g), "lblEmailHint");
  lblPassword = named(new QLabel(g), "lblPassword");
  edtPassword = named(new QLineEdit(g), "edtPassword");
  lblServerType = named(new QLabel(g), "lblServerType");
  rbIMAP = named(new QRadioButton(g), "rbIMAP");
  rbPOP3 = named(new QRadioButton(g), "rbPOP3");
  lblServer = named(new QLabel(g), "lblServer");
  edtIMAPServer = named(new QLineEdit(g), "edtIMAPServer");
  edtPOP3Server = named(new QLineEdit(g), "edtPOP3Server");
  lblServerHint = named(new QLabel(g), "lblServerHint");
  lblPort = named(new QLabel(g), "lblPort");
  edtIMAPPort = named(new QLineEdit(g), "edtIMAPPort");
  edtPOP3Port = named(new QLineEdit(g), "edtPOP3Port");
  lblPortHint = named(new QLabel(g), "lblPortHint");
  cbUseSSL = named(new QCheckBox(g), "cbUseSSL");
  lblInterval = named(new QLabel(g), "lblInterval");
  cbxInterval = named(new QComboBox(g), "cbxInterval");
  lblMinutes = named(new QLabel(g), "lblMinutes");
  lblWebEmailURL = named(new QLabel(g), "lblWebEmailURL");
  edtWebEmailURL = named(new QLineEdit(g), "edtWebEmailURL");
  btnTestConnect = named(new QPushButton(g), "btnTestConnect");
  imgTesting = named(new QProgressBar(g), "imgTesting");

  for (QLineEdit* edit : {edtEmail, edtPassword, edtIMAPServer, edtPOP3Server, edtWebEmailURL})
    edit->setMaxLength(kMaxTextLength);
  for (QLineEdit* edit : {edtIMAPPort, edtPOP3Port}) {
    edit->setMaxLength(kMaxPortLength);
    edit->setMaximumWidth(80);
  }
  edtPassword->setEchoMode(QLineEdit::Password);
  edtPassword->setProperty("passwordCharacter", QString(AppStr().GetPasswordChar()));
  cbxInterval->setEditable(true);
  cbxInterval->setInsertPolicy(QComboBox::NoInsert);
  cbxInterval->addItems({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("10"),
                         QStringLiteral("15"), QStringLiteral("20")});
  cbxInterval->lineEdit()->setMaxLength(4);
  cbxInterval->setMaximumWidth(80);
  imgTesting->setRange(0, 0);
  imgTesting->setTextVisible(false);
  imgTesting->setFormat(QString());
  imgTesting->setFixedSize(60, 12);
  imgTesting->hide();
  for (QLabel* hint : {lblEmailHint, lblServerHint, lblPortHint}) hint->setEnabled(false);
  lblEmail->setBuddy(edtEmail);
  lblPassword->setBuddy(edtPassword);
  lblInterval->setBuddy(cbxInterval);
  lblWebEmailURL->setBuddy(edtWebEmailURL);

  auto* grid = new QGridLayout;
  grid->setColumnStretch(2, 1);
  int row = 0;
  grid->addWidget(lblEmail, row, 0);
  grid->addWidget(edtEmail, row, 1);
  grid->addWidget(lblEmailHint, row++, 2);
  grid->addWidget(lblPassword, row, 0);
  grid->addWidget(edtPassword, row++, 1);
  auto* kinds = new QHBoxLayout;
  kinds->addWidget(rbIMAP);
  kinds->addWidget(rbPOP3);
  kinds->addStretch(1);
  grid->addWidget(lblServerType, row, 0);
  grid->addLayout(kinds, row++, 1);
  // The two kinds' edits share one place; only the chosen kind's shows.
  grid->addWidget(lblServer, row, 0);
  grid->addWidget(edtIMAPServer, row, 1);
  grid->addWidget(edtPOP3Server, row, 1);
  grid->addWidget(lblServerHint, row++, 2);
  auto* ports = new QHBoxLayout;
  ports->addWidget(edtIMAPPort);
  ports->addWidget(edtPOP3Port);
  ports->addWidget(cbUseSSL);
  ports->addStretch(1);
  grid->addWidget(lblPort, row, 0);
  grid->addLayout(ports, row, 1);
  grid->addWidget(lblPortHint, row++, 2);
  auto* interval = new QHBoxLayout;
  interval->addWidget(cbxInterval);
  interval->addWidget(lblMinutes);
  interval->addStretch(1);
  grid->addWidget(lblInterval, row, 0);
  grid->addLayout(interval, row++, 1);
  grid->addWidget(lblWebEmailURL, row, 0);
  grid->addWidget(edtWebEmailURL, row++, 1, 1, 2);
  auto* test = new QHBoxLayout;
  test->addWidget(btnTestConnect);
  test->addWidget(imgTesting, 0, Qt::AlignVCenter);
  test->addStretch(1);

  auto* group = new QVBoxLayout(gbxEmailDetect);
  group->addWidget(cbDetectEmail);
  group->addLayout(grid);
  group->addLayout(test);
  group->addStretch(1);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 8, 12, 8);
  layout->addWidget(gbxEmailDetect, 1);
  QWidget* order[] = {cbDetectEmail, edtEmail,       edtPassword,   rbIMAP,      rbPOP3,
                      edtIMAPServer, edtPOP3Server,  edtIMAPPort,   edtPOP3Port, cbUseSSL,
                      cbxInterval,   edtWebEmailURL, btnTestConnect};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  rbIMAP->setChecked(true);
  // Any change of the box or the kind refreshes the group; the ports follow
  // SSL only on the user's own choice of a kind or of SSL.
  connect(cbDetectEmail, &QCheckBox::toggled, this, [this] { RefreshKindControls(); });
  connect(rbIMAP, &QRadioButton::toggled, this, [this] { RefreshKindControls(); });
  connect(rbIMAP, &QRadioButton::clicked, this, [this] { ApplySSLToPort(kIMAP); });
  connect(rbPOP3, &QRadioButton::clicked, this, [this] { ApplySSLToPort(kPOP3); });
  connect(cbUseSSL, &QCheckBox::clicked, this, [this] { ApplySSLToPort(ServerKind()); });
  connect(edtEmail, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString url = WebEmailUrlOf(text);
    if (!url.isEmpty()) edtWebEmailURL->setText(url);
  });
  connect(btnTestConnect, &QPushButton::clicked, this, &TSysOptionsEmailDetectFrame::btnTestConnectClick);
  // The answer is handled after the bus delivery returns; a page gone by
  // then drops it with its queued call.
  WindowCtx().Bus().AddListener<TEmailTestConnectResultMsg>(this, [this](TEmailTestConnectResultMsg& msg) {
    const int result = msg.TestResult;
    QMetaObject::invokeMethod(
        this, [this, result] { HandleTestResult(result); }, Qt::QueuedConnection);
  });
  RefreshKindControls();
}

TSysOptionsEmailDetectFrame::~TSysOptionsEmailDetectFrame() = default;

QString TSysOptionsEmailDetectFrame::GetTitle() { return AppStr().EmailDetectTitle; }

void TSysOptionsEmailDetectFrame::Translate() {
  gbxEmailDetect->setTitle(QStringLiteral("邮件感知"));
  cbDetectEmail->setText(QStringLiteral("感知邮件数的变化"));
  lblEmail->setText(QStringLiteral("邮件帐号:"));
  lblEmailHint->setText(QStringLiteral("如：name@example.com"));
  lblPassword->setText(QStringLiteral("密码:"));
  lblServerType->setText(QStringLiteral("服务器类型："));
  rbIMAP->setText(QStringLiteral("IMAP"));
  rbPOP3->setText(QStringLiteral("POP3"));
  lblServer->setText(QStringLiteral("服务器地址："));
  lblPort->setText(QStringLiteral("服务器端口："));
  cbUseSSL->setText(QStringLiteral("SSL"));
  lblInterval->setText(QStringLiteral("感知的时间间隔："));
  lblMinutes->setText(QStringLiteral("分钟"));
  lblWebEmailURL->setText(QStringLiteral("Web 邮箱地址:"));
  btnTestConnect->setText(QStringLiteral("测试连接邮件服务器"));
  imgTesting->setAccessibleName(QStringLiteral("正在测试"));
  TBaseOptionsFrame::Translate();
  RefreshKindControls();
}

int TSysOptionsEmailDetectFrame::ServerKind() const { return rbPOP3->isChecked() ? kPOP3 : kIMAP; }

void TSysOptionsEmailDetectFrame::RefreshKindControls() {
  const int kind = ServerKind();
  edtIMAPServer->setVisible(kind == kIMAP);
  edtIMAPPort->setVisible(kind == kIMAP);
  edtPOP3Server->setVisible(kind == kPOP3);
  edtPOP3Port->setVisible(kind == kPOP3);
  lblServer->setBuddy(ServerEdit(kind));
  lblPort->setBuddy(PortEdit(kind));
  lblServerHint->setText(kind == kPOP3 ? ResPOP3ServerHint.Text() : ResIMAPServerHint.Text());
  lblPortHint->setText(kind == kPOP3 ? ResPOP3PortHint.Text() : ResIMAPPortHint.Text());
  const bool on = cbDetectEmail->isChecked();
  for (QWidget* control : gbxEmailDetect->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control != cbDetectEmail) control->setEnabled(on);
  }
  btnTestConnect->setEnabled(on && !m_testing);
}

QString TSysOptionsEmailDetectFrame::PortForSSL(int kind, const QString& port, bool useSSL) {
  const QString plain = kind == kPOP3 ? QStringLiteral("110") : QStringLiteral("143");
  const QString secure = kind == kPOP3 ? QStringLiteral("995") : QStringLiteral("993");
  if (useSSL && port == plain) return secure;
  if (!useSSL && port == secure) return plain;
  return port;
}

void TSysOptionsEmailDetectFrame::ApplySSLToPort(int kind) {
  QLineEdit* port = PortEdit(kind);
  const QString text = PortForSSL(kind, port->text(), cbUseSSL->isChecked());
  if (text != port->text()) port->setText(text);
}

QString TSysOptionsEmailDetectFrame::WebEmailUrlOf(const QString& account) {
  const int at = account.indexOf(QLatin1Char('@'));
  if (at < 0 || at + 1 >= account.size()) return QString();
  return QStringLiteral("http://mail.") + account.mid(at + 1);
}

void TSysOptionsEmailDetectFrame::LoadOptions() {
  const TEmailDetectInfo& info = StoredOrDefault();
  m_storedPassword = info.GetPassword();
  cbDetectEmail->setChecked(info.Enabled);
  edtEmail->setText(info.Email);
  edtPassword->setText(m_storedPassword);
  (info.MailServerTypeInt == kPOP3 ? rbPOP3 : rbIMAP)->setChecked(true);
  edtIMAPServer->setText(info.IMAPServer);
  edtIMAPPort->setText(QString::number(info.IMAPPort));
  edtPOP3Server->setText(info.POP3Server);
  edtPOP3Port->setText(QString::number(info.POP3Port));
  cbUseSSL->setChecked(info.UseSSL);
  cbxInterval->setCurrentText(QString::number(info.IntervalSeconds / 60));
  edtWebEmailURL->setText(info.WebEmailURL);
  RefreshKindControls();
}

bool TSysOptionsEmailDetectFrame::CheckOptions(QWidget*& focusControl, QString& message) {
  auto fail = [&](QWidget* control, const QString& text) {
    focusControl = control;
    message = text;
    return false;
  };
  if (!cbDetectEmail->isChecked()) return TBaseOptionsFrame::CheckOptions(focusControl, message);
  if (edtEmail->text().trimmed().isEmpty()) return fail(edtEmail, ResNeedEmail.Text());
  const int kind = ServerKind();
  if (ServerEdit(kind)->text().trimmed().isEmpty())
    return fail(ServerEdit(kind), ResNeedServerAddress.Text());
  if (!IsPositiveInteger(PortEdit(kind)->text(), kMaxPort))
    return fail(PortEdit(kind), ResNeedServerPort.Text());
  if (!IsPositiveInteger(cbxInterval->currentText(), kMaxIntervalMinutes))
    return fail(cbxInterval, ResNeedInterval.Text());
  if (edtWebEmailURL->text().trimmed().isEmpty()) return fail(edtWebEmailURL, ResNeedWebEmailUrl.Text());
  return TBaseOptionsFrame::CheckOptions(focusControl, message);
}

bool TSysOptionsEmailDetectFrame::IsModified() const {
  const TEmailDetectInfo& info = StoredOrDefault();
  const int kind = ServerKind();
  const QString server = kind == kPOP3 ? info.POP3Server : info.IMAPServer;
  const int port = kind == kPOP3 ? info.POP3Port : info.IMAPPort;
  return cbDetectEmail->isChecked() != info.Enabled || edtEmail->text() != info.Email ||
         edtPassword->text() != m_storedPassword ||
         cbxInterval->currentText() != QString::number(info.IntervalSeconds / 60) ||
         edtWebEmailURL->text() != info.WebEmailURL || cbUseSSL->isChecked() != info.UseSSL ||
         kind != info.MailServerTypeInt || ServerEdit(kind)->text() != server ||
         PortEdit(kind)->text() != QString::number(port);
}

void TSysOptionsEmailDetectFrame::SaveOptions() {
  TEmailDetectInfo* info = StoredInfo();
  if (info == nullptr) return;
  info->Enabled = cbDetectEmail->isChecked();
  info->Email = edtEmail->text().trimmed();
  // The password is sealed under the account: set it after the account.
  info->SetPassword(edtPassword->text());
  info->MailServerTypeInt = ServerKind();
  info->IMAPServer = edtIMAPServer->text().trimmed();
  info->POP3Server = edtPOP3Server->text().trimmed();
  int number = 0;
  if (IsPositiveInteger(edtIMAPPort->text(), kMaxPort, &number)) info->IMAPPort = number;
  if (IsPositiveInteger(edtPOP3Port->text(), kMaxPort, &number)) info->POP3Port = number;
  if (IsPositiveInteger(cbxInterval->currentText(), kMaxIntervalMinutes, &number))
    info->IntervalSeconds = number * 60;
  info->UseSSL = cbUseSSL->isChecked();
  info->WebEmailURL = edtWebEmailURL->text().trimmed();
  m_storedPassword = edtPassword->text();
}

void TSysOptionsEmailDetectFrame::btnTestConnectClick() {
  const int kind = ServerKind();
  bool ok = false;
  int port = PortEdit(kind)->text().trimmed().toInt(&ok);
  if (!ok) port = 0;
  WindowCtx().CmdSenders().Email().TestConnect(kind, ServerEdit(kind)->text(), port, edtEmail->text(),
                                               edtPassword->text(), cbUseSSL->isChecked());
  m_testing = true;
  btnTestConnect->setEnabled(false);
  imgTesting->show();
}

void TSysOptionsEmailDetectFrame::HandleTestResult(int testResult) {
  // An answer while no test of this page runs is not this page's.
  if (!m_testing) return;
  m_testing = false;
  imgTesting->hide();
  btnTestConnect->setEnabled(cbDetectEmail->isChecked());
  SkinObject().ShowInfo(this, testResult == 0 ? ResTestConnectSuccess.Text() : ResTestConnectFailure.Text());
}

}  // namespace quarv

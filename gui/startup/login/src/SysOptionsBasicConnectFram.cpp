/*
 * Builds the options page for the login server's address and port, and moves their values between
 * the fields and the configuration. LoadOptions fills the fields, CheckOptions refuses bad input
 * and names the field to focus, and SaveOptions writes the values back. Addresses used before are
 * kept in AppInfo as one text with a line per address; HistoryLines splits it for the drop-down,
 * and HistoryWithFirst puts the saved address on top.
 */
#include "quarv/SysOptionsBasicConnectFram.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "quarv/AppInfo.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfigCmdSender.h"
#include "quarv/PalvoConsts.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Spaces around the number are accepted, so " 80 " passes; an empty text, "12a" or a number too
// large for int does not.
bool IsInteger(const QString& text) {
  bool ok = false;
  text.trimmed().toInt(&ok);
  return ok;
}

}  // namespace

TSysOptionsBasicConnectFrame::TSysOptionsBasicConnectFrame(QWidget* owner) : TBaseOptionsFrame(owner) {
  setObjectName(QStringLiteral("SysOptionsBasicConnectFrame"));
  gbxServer = new QGroupBox(pnlFrameClient);
  gbxServer->setObjectName(QStringLiteral("gbxServer"));
  lblServAddr = new QLabel(gbxServer);
  lblServAddr->setObjectName(QStringLiteral("lblServAddr"));
  cbxServAddr = new QComboBox(gbxServer);
  cbxServAddr->setObjectName(QStringLiteral("cbxServAddr"));
  cbxServAddr->setEditable(true);
  // Pressing Enter in the box must not add the typed text to the list; an address joins the
  // history in SaveOptions.
  cbxServAddr->setInsertPolicy(QComboBox::NoInsert);
  cbxServAddr->lineEdit()->setMaxLength(kMaxAddressLength);
  lblServAddr->setBuddy(cbxServAddr);
  lblServPort = new QLabel(gbxServer);
  lblServPort->setObjectName(QStringLiteral("lblServPort"));
  edtServPort = new QLineEdit(gbxServer);
  edtServPort->setObjectName(QStringLiteral("edtServPort"));
  edtServPort->setMaxLength(kMaxPortLength);
  lblServPort->setBuddy(edtServPort);
  auto* server = new QFormLayout(gbxServer);
  server->addRow(lblServAddr, cbxServAddr);
  server->addRow(lblServPort, edtServPort);

  gbxProxy = new QGroupBox(pnlFrameClient);
  gbxProxy->setObjectName(QStringLiteral("gbxProxy"));
  cbxProxyType = new QComboBox(gbxProxy);
  cbxProxyType->setObjectName(QStringLiteral("cbxProxyType"));
  edtProxyServer = new QLineEdit(gbxProxy);
  edtProxyServer->setObjectName(QStringLiteral("edtProxyServer"));
  edtProxyPort = new QLineEdit(gbxProxy);
  edtProxyPort->setObjectName(QStringLiteral("edtProxyPort"));
  edtProxyUser = new QLineEdit(gbxProxy);
  edtProxyUser->setObjectName(QStringLiteral("edtProxyUser"));
  edtProxyPassword = new QLineEdit(gbxProxy);
  edtProxyPassword->setObjectName(QStringLiteral("edtProxyPassword"));
  edtProxyPassword->setEchoMode(QLineEdit::Password);
  edtProxyDomain = new QLineEdit(gbxProxy);
  edtProxyDomain->setObjectName(QStringLiteral("edtProxyDomain"));
  auto* proxy = new QFormLayout(gbxProxy);
  proxy->addRow(cbxProxyType);
  proxy->addRow(edtProxyServer, edtProxyPort);
  proxy->addRow(edtProxyUser, edtProxyPassword);
  proxy->addRow(edtProxyDomain);
  // The configuration answers no proxy and keeps none: the group stays hidden.
  gbxProxy->hide();

  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(gbxServer);
  layout->addWidget(gbxProxy);
  layout->addStretch(1);
  setTabOrder(cbxServAddr, edtServPort);

  cbxServAddr->addItems(HistoryLines(AppInfo().ServAddrsText));
  edtProxyPassword->setProperty("passwordCharacter", QString(AppStr().GetPasswordChar()));
}

TSysOptionsBasicConnectFrame::~TSysOptionsBasicConnectFrame() = default;

QString TSysOptionsBasicConnectFrame::GetTitle() { return AppStr().NetConnectTitle; }

void TSysOptionsBasicConnectFrame::Translate() {
  gbxServer->setTitle(QStringLiteral("登录服务器"));
  lblServAddr->setText(QStringLiteral("服务器地址:"));
  lblServPort->setText(QStringLiteral("端口:"));
  gbxProxy->setTitle(QStringLiteral("网络设置"));
  TBaseOptionsFrame::Translate();
  // Clearing the box loses the selection, so it is remembered and set again after the texts are
  // replaced. On the first call the box is still empty and the index is -1, which becomes 0.
  const int selected = cbxProxyType->currentIndex();
  cbxProxyType->clear();
  cbxProxyType->addItems({ResProxyNone.Text(), ResProxyHTTP.Text()});
  cbxProxyType->setCurrentIndex(selected < 0 ? 0 : selected);
}

void TSysOptionsBasicConnectFrame::LoadOptions() {
  TConfigCmdSender& config = WindowCtx().CmdSenders().Config();
  cbxServAddr->setCurrentText(config.GetServerAddress());
  edtServPort->setText(QString::number(config.GetServerPort()));
  cbxProxyType->setCurrentIndex(0);
}

// The address is checked before the port, so with both wrong the user is told about the address.
// The base class is asked last, and just when both fields pass.
bool TSysOptionsBasicConnectFrame::CheckOptions(QWidget*& focusControl, QString& message) {
  if (cbxServAddr->currentText().trimmed().isEmpty()) {
    focusControl = cbxServAddr;
    message = ResServerAddressEmpty.Text();
    return false;
  }
  if (!IsInteger(edtServPort->text())) {
    focusControl = edtServPort;
    message = ResPortOnlyInteger.Text();
    return false;
  }
  return TBaseOptionsFrame::CheckOptions(focusControl, message);
}

void TSysOptionsBasicConnectFrame::SaveOptions() {
  TConfigCmdSender& config = WindowCtx().CmdSenders().Config();
  const QString address = cbxServAddr->currentText().trimmed();
  config.SetServerAddress(address);
  // The port is tested again here, so a text that is no number leaves the configured port as it
  // was instead of writing the 0 that a failed toInt returns.
  if (IsInteger(edtServPort->text())) config.SetServerPort(edtServPort->text().trimmed().toInt());
  // An empty address is kept out of the history, although it has already been passed to the
  // configuration above.
  if (!address.isEmpty()) {
    AppInfo().ServAddrsText = HistoryWithFirst(AppInfo().ServAddrsText, address);
    AppInfo().Save();
  }
}

QStringList TSysOptionsBasicConnectFrame::HistoryLines(const QString& history) {
  QStringList lines;
  // The two-character line break comes first in the pattern, so it is matched as one break. Lines
  // that are blank or hold just spaces are dropped; the others keep their spaces.
  for (const QString& line : history.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
    if (!line.trimmed().isEmpty()) lines << line;
  }
  return lines;
}

// Any earlier copy of the address is removed before it is put in front, so it appears once: "b\na"
// with "a" becomes "a\nb". The comparison is exact, so another letter case counts as another
// address. The result uses plain "\n", whatever breaks the history had.
QString TSysOptionsBasicConnectFrame::HistoryWithFirst(const QString& history, const QString& address) {
  QStringList lines = HistoryLines(history);
  lines.removeAll(address);
  lines.prepend(address);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace quarv

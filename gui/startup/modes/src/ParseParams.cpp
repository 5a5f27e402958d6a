/*
 * Turns this process's command line into one startup mode and runs it. Run parses the arguments
 * stored by SetArguments, so they must be set first, and dispatches to a Do method that does its
 * job and then calls Exit. The server address mode validates the new address, reads the current
 * one from the XML configuration and walks the tree to replace it, saving only when something
 * changed. The arguments and the exit function are process-wide state without locking.
 */
#include "quarv/ParseParams.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "quarv/AppInfo.h"
#include "quarv/LoginAgainFrm.h"
#include "quarv/LoginOptionsFrm.h"
#include "quarv/PalvoApp.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinObject.h"
#include "quarv/UILogObject.h"
#include "quarv/UserDestroyedFrm.h"
#include "quarv/XmlDocument.h"

namespace quarv {

namespace {

QStringList& ProcessArguments() {
  static QStringList args;
  return args;
}

// Empty until SetExitFunction is called; Exit tests for that and then ends the process itself.
std::function<void(int)>& ExitFunction() {
  static std::function<void(int)> exit;
  return exit;
}

bool Contains(const QString& argument, const char* keyword) {
  return argument.contains(QLatin1String(keyword), Qt::CaseInsensitive);
}

bool Equals(const QString& argument, const char* keyword) {
  return argument.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// Replaces the current address in one value: the whole value when equal,
// else the host of a URL whose host is the address; null when unchanged.
bool RewriteValue(QString& value, const QString& current, const QString& replacement) {
  if (value.trimmed().compare(current, Qt::CaseInsensitive) == 0) {
    value = replacement;
    return true;
  }
  if (!value.contains(QStringLiteral("://"))) return false;
  QUrl url(value.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().compare(current, Qt::CaseInsensitive) != 0) return false;
  url.setHost(replacement);
  if (!url.isValid()) return false;
  value = url.toString(QUrl::FullyEncoded);
  return true;
}

bool RewriteNode(TXmlNode& node, const QString& current, const QString& replacement) {
  bool changed = false;
  for (const auto& attribute : node.Attributes()) {
    QString value = attribute->GetValue();
    if (RewriteValue(value, current, replacement)) {
      attribute->SetValue(value);
      changed = true;
    }
  }
  // Element text is considered only on a node without child nodes; attributes are handled at every
  // level.
  if (node.Nodes().Count() == 0) {
    QString text = node.GetValue();
    if (!text.isEmpty() && RewriteValue(text, current, replacement)) {
      node.SetValue(text);
      changed = true;
    }
  }
  // The recursive call stands left of the "||" on purpose: with the operands swapped, the first
  // change would short-circuit the rest and later siblings would keep the old address.
  for (const auto& child : node.Nodes()) changed = RewriteNode(*child, current, replacement) || changed;
  return changed;
}

}  // namespace

TStartCommand TParseParams::Parse(const QStringList& args) {
  TStartCommand command;
  if (args.isEmpty()) return command;
  const QString& first = args.first();
  const QStringList further = args.mid(1);
  // The argument count is checked before the keyword, so "ViewLog" followed by a second argument
  // is a normal start.
  switch (args.size()) {
    case 1:
      if (Contains(first, "ViewLog"))
        command.Mode = TStartMode::ViewLog;
      else if (Equals(first, "/Setup"))
        command.Mode = TStartMode::Setup;
      break;
    case 2:
      if (Contains(first, "UserDeleted"))
        command.Mode = TStartMode::UserDeleted;
      else if (Contains(first, "ServerAddress"))
        command.Mode = TStartMode::ServerAddress;
      break;
    case 4:
      if (Contains(first, "LoginAgain")) command.Mode = TStartMode::LoginAgain;
      break;
    default:
      break;
  }
  // Run indexes Args without checking, relying on the counts fixed above: two arguments leave one
  // entry here, four leave three. A normal start leaves Args empty.
  if (command.Mode != TStartMode::Normal) command.Args = further;
  return command;
}

TRestartRequest TParseParams::ParseRestart(const QStringList& args) {
  TRestartRequest request;
  if (args.isEmpty()) return request;
  // The flags depend on the keyword alone. A missing, extra or malformed id leaves the flag set
  // with OldProcessId at 0; "LogoutToLogin 12x", for example, gives id 0.
  request.LogoutToLogin = Equals(args.first(), "LogoutToLogin");
  request.GuestJoinConf = Equals(args.first(), "GuestJoinConf");
  // "%s %d": the keyword and the old process id, nothing more.
  if ((request.LogoutToLogin || request.GuestJoinConf) && args.size() == 2) {
    bool ok = false;
    const qlonglong pid = args.at(1).toLongLong(&ok);
    if (ok && pid > 0) request.OldProcessId = pid;
  }
  return request;
}

void TParseParams::SetArguments(const QStringList& args) { ProcessArguments() = args; }

const QStringList& TParseParams::Arguments() { return ProcessArguments(); }

void TParseParams::LoadStartLanguage() {
  // The stored choice, else UIConfig.ini's default (AppInfo's getter).
  const QString display = AppInfo().GetDisplayLangFolderName();
  LoadLanguage(display, QStringLiteral("Palvo"), TPalvofn::GetDefaultLanguage());
}

bool TParseParams::Run() {
  const TStartCommand command = Parse(Arguments());
  switch (command.Mode) {
    case TStartMode::Normal:
      return false;
    case TStartMode::ViewLog:
      DoViewLog();
      break;
    case TStartMode::Setup:
      // DoSetup returns without calling Exit when the application does not start, which makes this
      // the one mode that can still return false.
      DoSetup();
      // The facade did not start: the normal start meets the same answer.
      if (!PalvoApp().StartResult()) return false;
      break;
    case TStartMode::UserDeleted:
      DoUserDeleted(command.Args.at(0));
      break;
    case TStartMode::ServerAddress:
      DoServerAddress(command.Args.at(0));
      break;
    case TStartMode::LoginAgain:
      DoLoginAgain(command.Args.at(0), command.Args.at(1), command.Args.at(2));
      break;
  }
  // Reached after a mode only if a replaced exit function returns; the default one does not come
  // back.
  return true;
}

QString TParseParams::LogFileName() { return GetLogFileName(QString()); }

void TParseParams::DoViewLog() {
  const QString fileName = LogFileName();
  if (!fileName.isEmpty()) {
    QFile file(fileName);
    // Creates an empty log so that there is a file to show. The exists() test must come first,
    // because opening with WriteOnly would truncate an existing log.
    if (!file.exists() && file.open(QIODevice::WriteOnly)) file.close();
    TQuarvWinfn::ShowInExplorer(fileName);
  }
  Exit(0);
}

void TParseParams::DoSetup() {
  TPalvoApp& app = PalvoApp();
  if (!app.Start()) return;
  SkinObject().SetSkinName(QStringLiteral("Login"));
  app.SetSkinPath(SkinObject().GetSkinDirectory());
  TLoginOptionsForm::Execute(nullptr);
  Exit(0);
}

void TParseParams::DoUserDeleted(const QString& skinName) {
  TUserDestroyedForm::Execute(nullptr, skinName);
  Exit(0);
}

void TParseParams::DoServerAddress(const QString& newAddress) {
  // The result is not passed on: the exit code is 0 whether or not the address was rewritten.
  RewriteServerAddress(paths::ShippedPath(QStringLiteral("quarvplatform.cfg")), newAddress);
  Exit(0);
}

void TParseParams::DoLoginAgain(const QString& skinName, const QString& reason,
                                const QString& changePasswordUrl) {
  TLoginAgainForm::Execute(skinName, reason, changePasswordUrl);
  Exit(0);
}

// A missing file, broken XML and a missing element all give the same empty string, which
// RewriteServerAddress reports as NoCurrentAddress. The value is trimmed to match the trimmed
// comparison in RewriteValue.
QString TParseParams::ReadCfgServerAddress(const QString& fileName) {
  try {
    TXmlDocument doc;
    doc.LoadFromFile(fileName);
    const TXmlNode* root = doc.Root();
    const TXmlNode* proxy = root != nullptr ? root->FindChild(QStringLiteral("C2SProxy")) : nullptr;
    const TXmlNode* ipv4 = proxy != nullptr ? proxy->FindChild(QStringLiteral("ipv4")) : nullptr;
    const TXmlAttribute* value = ipv4 != nullptr ? ipv4->FindAttribute(QStringLiteral("value")) : nullptr;
    return value != nullptr ? value->GetValue().trimmed() : QString();
  } catch (const std::exception&) {
    return QString();
  }
}

bool TParseParams::IsHostAddress(const QString& text) {
  // Surrounding whitespace is refused, not stripped. This also matters for the patterns below,
  // whose "$" would accept a trailing newline.
  if (text.isEmpty() || text != text.trimmed()) return false;
  static const QRegularExpression kIpv4(QStringLiteral(
      "^((25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])\\.){3}(25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])$"));
  if (kIpv4.match(text).hasMatch()) return true;
  if (text.contains(QLatin1Char(':'))) {
    // An IPv6 literal is what a URL takes between brackets.
    static const QRegularExpression kIpv6Chars(QStringLiteral("^[0-9A-Fa-f:.]+$"));
    if (!kIpv6Chars.match(text).hasMatch()) return false;
    const QUrl url(QStringLiteral("http://[") + text + QStringLiteral("]/"), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
  }
  // A DNS name: labels of letters, digits and inner hyphens.
  static const QRegularExpression kHostName(
      QStringLiteral("^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]"
                     "{0,61}[A-Za-z0-9])?)*$"));
  if (!kHostName.match(text).hasMatch()) return false;
  // All digits and dots is a broken IPv4 literal, not a name.
  static const QRegularExpression kDigitsAndDots(QStringLiteral("^[0-9.]+$"));
  return !kDigitsAndDots.match(text).hasMatch();
}

TServerAddressResult TParseParams::RewriteServerAddress(const QString& fileName, const QString& newAddress) {
  // Checked before the file is opened, so a bad address is reported even when the file is missing.
  if (!IsHostAddress(newAddress)) return TServerAddressResult::BadNewAddress;
  const QString current = ReadCfgServerAddress(fileName);
  if (current.isEmpty()) return TServerAddressResult::NoCurrentAddress;
  try {
    TXmlDocument doc;
    doc.LoadFromFile(fileName);
    if (doc.Root() == nullptr) return TServerAddressResult::Failed;
    // Nothing is saved when no value matched. A new address equal to the current one still counts
    // as a change, so the file is written again and the result is Rewritten.
    if (!RewriteNode(*doc.Root(), current, newAddress)) return TServerAddressResult::NoCurrentAddress;
    doc.SaveToFile(fileName);
    return TServerAddressResult::Rewritten;
  } catch (const std::exception& e) {
    PalvoLog().Log(QStringLiteral("TParseParams"), QStringLiteral("ServerAddress"), lmtError,
                   QString::fromUtf8(e.what()));
    return TServerAddressResult::Failed;
  }
}

// Passing an empty function restores the default exit.
void TParseParams::SetExitFunction(std::function<void(int)> exit) { ExitFunction() = std::move(exit); }

void TParseParams::Exit(int code) {
  // A replacement may return, and control then goes back to the mode that called Exit; the modes
  // therefore call it as their last step.
  if (ExitFunction()) {
    ExitFunction()(code);
    return;
  }
  // A mode ends its process at once, without the application's shutdown.
  std::fflush(nullptr);
  // _Exit runs no atexit handlers or static destructors and need not write out stdio buffers,
  // hence the flush before it.
  std::_Exit(code);
}

}  // namespace quarv

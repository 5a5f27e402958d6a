// palvo-demo-seed [<account> [<password>]] [--mail <user folder> <server>
//                 <IMAP port> <mail account> <mail password>]: writes the
// saved login of the demo into the per-user data folder
// ($XDG_DATA_HOME/Palvo/): the account (default "alice", password
// "<account>-pw") at the top of LoginAccounts.ini with its password
// remembered through the password store, and the application settings
// (Palvo.ini) with automatic login on. The login window of the next Palvo
// start then logs in by itself. With --mail it also writes the user's
// settings (Config.ini in <user folder>, relative to the data folder) with
// e-mail detection on for that IMAP server, every minute, without SSL.
// Exits 0 when the files are written, 1 otherwise.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QXmlStreamWriter>
#include <cstdio>

#include "quarv/AppInfo.h"
#include "quarv/ConfigClasses.h"
#include "quarv/LoginAccountList.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvPaths.h"

int main(int argc, char** argv) {
  // No window is shown: the settings only need a screen to measure.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  QStringList mail;
  const int mailAt = static_cast<int>(args.indexOf(QStringLiteral("--mail")));
  if (mailAt >= 0) {
    mail = args.mid(mailAt + 1);
    args = args.mid(0, mailAt);
  }
  if (args.size() > 3 || (mailAt >= 0 && mail.size() != 5)) {
    std::fprintf(stderr,
                 "usage: palvo-demo-seed [<account> [<password>]] [--mail <user folder> <server> <IMAP port> "
                 "<mail account> <mail password>]\n");
    return 1;
  }
  const QString account = args.size() > 1 ? args.at(1) : QStringLiteral("alice");
  const QString password = args.size() > 2 ? args.at(2) : account + QStringLiteral("-pw");

  using namespace quarv;
  // The account goes to the top, where the login window takes it from;
  // other saved accounts stay below it.
  TLoginAccountList accounts;
  accounts.Load();
  const int earlier = accounts.IndexOfLoginName(account);
  if (earlier >= 0) accounts.Delete(earlier);
  auto saved = New<TLoginAccount>();
  saved->LoginName = account;
  saved->Status = usOnline;
  saved->SavePassword = true;
  saved->SetPassword(password);
  TLoginAccount* top = saved.get();
  accounts.Insert(0, saved.release());
  accounts.SetCurrent(top);
  accounts.Save();

  // The program's own settings file, whatever this program is called.
  TAppInfo settings;
  const QString settingsFile = GetAppDataPath() + paths::AppName() + QStringLiteral(".ini");
  if (QFile::exists(settingsFile)) settings.LoadFromXmlFile(settingsFile);
  settings.AutoLoginEnabled = true;
  settings.SaveToXmlFile(settingsFile);

  bool mailWritten = true;
  if (mailAt >= 0) {
    // The user's settings file as the program writes it, with the e-mail
    // detection's attributes alone: the others keep their defaults.
    const QString folder = GetAppDataPath() + mail.at(0) + QLatin1Char('/');
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("Config.ini"));
    mailWritten = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (mailWritten) {
      QXmlStreamWriter xml(&file);
      xml.setAutoFormatting(true);
      xml.setAutoFormattingIndent(4);
      xml.writeStartDocument();
      xml.writeStartElement(QStringLiteral("TMyConfig"));
      xml.writeStartElement(QStringLiteral("EmailDetectInfo"));
      TEmailDetectInfo info;
      info.Email = mail.at(3);
      // Sealed as the options page seals it, under the mail account.
      info.SetPassword(mail.at(4));
      xml.writeAttribute(QStringLiteral("Email"), info.Email);
      xml.writeAttribute(QStringLiteral("Enabled"), QStringLiteral("True"));
      xml.writeAttribute(QStringLiteral("IMAPPort"), mail.at(2));
      xml.writeAttribute(QStringLiteral("IMAPServer"), mail.at(1));
      xml.writeAttribute(QStringLiteral("IntervalSeconds"), QStringLiteral("60"));
      xml.writeAttribute(QStringLiteral("MailServerTypeInt"), QStringLiteral("0"));
      xml.writeAttribute(QStringLiteral("PasswordEn"), info.PasswordEn);
      xml.writeAttribute(QStringLiteral("UseSSL"), QStringLiteral("False"));
      xml.writeAttribute(QStringLiteral("WebEmailURL"), QStringLiteral("http://127.0.0.1/"));
      xml.writeEndElement();
      xml.writeEndElement();
      xml.writeEndDocument();
      mailWritten = file.error() == QFileDevice::NoError;
    }
  }

  const bool written =
      QFile::exists(TPalvofn::GetLoginAccountsFile()) && QFile::exists(settingsFile) && mailWritten;
  if (!written) std::fprintf(stderr, "palvo-demo-seed: cannot write the settings\n");
  return written ? 0 : 1;
}

// palvo-demo-seed [<account> [<password>]]: writes the saved login of the
// demo into the per-user data folder ($XDG_DATA_HOME/Palvo/): the account
// (default "alice", password "<account>-pw") at the top of
// LoginAccounts.ini with its password remembered through the password
// store, and the application settings (Palvo.ini) with automatic login on.
// The login window of the next Palvo start then logs in by itself. Exits
// 0 when both files are written, 1 otherwise.

#include <QApplication>
#include <QFile>
#include <cstdio>

#include "quarv/AppInfo.h"
#include "quarv/LoginAccountList.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvPaths.h"

int main(int argc, char** argv) {
  // No window is shown: the settings only need a screen to measure.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() > 3) {
    std::fprintf(stderr, "usage: palvo-demo-seed [<account> [<password>]]\n");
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

  const bool written = QFile::exists(TPalvofn::GetLoginAccountsFile()) && QFile::exists(settingsFile);
  if (!written) std::fprintf(stderr, "palvo-demo-seed: cannot write the settings\n");
  return written ? 0 : 1;
}

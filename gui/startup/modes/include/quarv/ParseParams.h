#pragma once

// TParseParams: the program's command-line modes. Each mode does one job in
// a process of its own and ends it with exit code 0; any other command line
// starts the program normally. The restart keywords "LogoutToLogin" and
// "GuestJoinConf" (followed by the old process id) start normally too; the
// login window reads them through RestartRequest().
//
// Mode table, on the arguments after the program name ("contains" is a
// test without regard to case on the first argument; "equals" the same for
// equality); the first match wins:
//   1 argument   contains "ViewLog"        reveal the GUI log file
//   1 argument   equals "/Setup"           the login settings dialog only
//   2 arguments  contains "UserDeleted"    deleted-account notice (skin)
//   2 arguments  contains "ServerAddress"  rewrite the shipped server address
//   4 arguments  contains "LoginAgain"     forced-logout notice (skin,
//                                          reason text, change-password URL)
//
// GUI thread only.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace quarv {

enum class TStartMode { Normal, ViewLog, Setup, UserDeleted, ServerAddress, LoginAgain };

// What the command line asks for.
struct TStartCommand {
  TStartMode Mode = TStartMode::Normal;
  // The mode's further arguments, in order.
  QStringList Args;
};

// A restart of an earlier process: its keyword and its process id.
struct TRestartRequest {
  // "LogoutToLogin" (wait for the old process, then log in) or "GuestJoinConf".
  bool LogoutToLogin = false;
  bool GuestJoinConf = false;
  // The old process's id; 0 when none was given or it is not a number.
  int64_t OldProcessId = 0;
};

// The result of rewriting the server address of the shipped configuration.
enum class TServerAddressResult { Rewritten, NoCurrentAddress, BadNewAddress, Failed };

class TParseParams {
 public:
  // Decides the mode of a command line (without the program name).
  static TStartCommand Parse(const QStringList& args);
  static TRestartRequest ParseRestart(const QStringList& args);

  // The command line of this process (without the program name); main sets
  // it once, tests replace it.
  static void SetArguments(const QStringList& args);
  static const QStringList& Arguments();
  // The restart request of this process's command line.
  static TRestartRequest RestartRequest() { return ParseRestart(Arguments()); }

  // Loads the display language: AppInfo's choice (UIConfig.ini's
  // "DefaultLanguage" until the application settings hold one).
  static void LoadStartLanguage();

  // Runs the mode of this process's command line. False for a normal
  // start; true when a mode ran, which then ended the process through the
  // exit function (exit code 0).
  static bool Run();

  // The modes.
  static void DoViewLog();
  static void DoSetup();
  static void DoUserDeleted(const QString& skinName);
  static void DoServerAddress(const QString& newAddress);
  static void DoLoginAgain(const QString& skinName, const QString& reason, const QString& changePasswordUrl);

  // The GUI log file of the data folder ("<data>Log/<program>.log").
  static QString LogFileName();

  // Attribute "value" of <C2SProxy><ipv4> under the root; empty on any error.
  static QString ReadCfgServerAddress(const QString& fileName);
  // Every attribute value and element text equal to the current address
  // (without regard to case), and the host of every URL value whose host
  // equals it, take the new address; the file is written atomically. A new
  // address that is no host name or IP literal leaves the file untouched.
  static TServerAddressResult RewriteServerAddress(const QString& fileName, const QString& newAddress);
  // A host name (letters, digits, "-" and ".", labels of 1 to 63) or an IPv4
  // or IPv6 literal.
  static bool IsHostAddress(const QString& text);

  // The process's end; tests replace it (the default ends the process).
  static void SetExitFunction(std::function<void(int)> exit);
  static void Exit(int code);
};

}  // namespace quarv

#pragma once

// The login window: a registered user logs in, a guest joins a conference,
// or a phone user registers and is then logged in. One instance per
// process, opened by the hidden main form once after start-up. Requests go
// through the command senders; the answers come as bus events. On success
// the window saves the account, applies the user's skin and hands over to
// the main form through its result handler.
//
// Window messages: kWmDoLogin (the window sends the login it prepared),
// kWmShowAndActivate (the tray asks to show the window again).
//
// GUI thread only.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "quarv/BaseFrm.h"

namespace quarv {

class TLoginForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr int kWmDoLogin = 2024;
  static constexpr int kWmShowAndActivate = 2030;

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

  // The program's arguments (without the program itself) that the window
  // reads: "GuestJoinConf" first opens the guest panel without automatic
  // login; "LogoutToLogin <pid>" makes a login wait until that process
  // ended. By default the application's own arguments.
  static void SetCommandLine(const QStringList& args);
  static QStringList CommandLine();

  TLoginForm(QWidget* owner, bool autoLogin);
  ~TLoginForm() override;

 private:
  static TLoginForm* s_instance;
};

}  // namespace quarv

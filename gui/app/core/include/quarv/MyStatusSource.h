#pragma once

// The status menus' source (the services object's StatusSource): my status
// list of the per-user settings, my status and its text, the login state,
// and my status change through the user sender. The application object
// owns one and installs it at creation.
//
// GUI thread only.

#include "quarv/UserStatusSource.h"

namespace quarv {

class WindowContext;

class TMyStatusSource : public IUserStatusSource {
 public:
  explicit TMyStatusSource(WindowContext& app) : m_app(app) {}

  bool HasCurrentUser() const override;
  // The settings' list; the five system entries while the settings are
  // not the per-user ones.
  std::vector<TStatusMenuEntry> StatusEntries() const override;
  TUserStatusEnum CurrentStatus() const override;
  QString CurrentStatusDesc() const override;
  bool IsOnline() const override;
  QString CurrentFmt() const override;
  void RememberQuietNotice() override;
  void ChangeMyStatus(TUserStatusEnum status, const QString& desc) override;

 private:
  WindowContext& m_app;
};

}  // namespace quarv

#pragma once

// Configuration queries and settings of the IM family, answered at once
// (see BaseCoreCmdSender.h). No export reads or sets a proxy or the home
// page: those operations answer empty values and change nothing.

#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TConfigCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  QString GetServerAddress();
  int GetServerPort();
  // Keeps the current port.
  void SetServerAddress(const QString& address);
  // Keeps the current address.
  void SetServerPort(int port);
  bool HasModule(int moduleType);
  QString GetForgetPasswordUrl();
  QString GetChangePasswordUrl();
  QString GetHomepageUrl() { return QString(); }

  int GetProxyType() { return 0; }
  QString GetProxyServer() { return QString(); }
  int GetProxyPort() { return 0; }
  QString GetProxyUser() { return QString(); }
  QString GetProxyPassword() { return QString(); }
  void SetProxyType(int) {}
  void SetProxyServer(const QString&) {}
  void SetProxyPort(int) {}
  void SetProxyUser(const QString&) {}
  void SetProxyPassword(const QString&) {}
  void TestProxy(int, const QString&, int, const QString&, const QString&, const QString&) {}
};

}  // namespace quarv

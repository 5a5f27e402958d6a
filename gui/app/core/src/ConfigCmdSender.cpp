/*
 * Reads and writes the configured server address and port, and looks up module flags and password
 * page URLs, through static TImApi calls. The API handles address and port only as a pair, so each
 * getter fetches both and returns one half.
 */
#include "quarv/ConfigCmdSender.h"

#include "quarv/ImApi.h"

namespace quarv {

QString TConfigCmdSender::GetServerAddress() {
  QString address;
  int port = 0;
  TImApi::ImGetServerAddressAndPort(address, port);
  return address;
}

int TConfigCmdSender::GetServerPort() {
  QString address;
  int port = 0;
  TImApi::ImGetServerAddressAndPort(address, port);
  return port;
}

void TConfigCmdSender::SetServerAddress(const QString& address) {
  QString current;
  int port = 0;
  // Fetch the pair first so that the current port is written back unchanged; SetServerPort does
  // the same for the address.
  TImApi::ImGetServerAddressAndPort(current, port);
  TImApi::ImSetServerAddressAndPort(address, port);
}

void TConfigCmdSender::SetServerPort(int port) {
  QString address;
  int current = 0;
  TImApi::ImGetServerAddressAndPort(address, current);
  TImApi::ImSetServerAddressAndPort(address, port);
}

bool TConfigCmdSender::HasModule(int moduleType) { return TImApi::ImGetHasModule(moduleType); }
QString TConfigCmdSender::GetForgetPasswordUrl() { return TImApi::ImGetForgetPasswordUrl(); }
QString TConfigCmdSender::GetChangePasswordUrl() { return TImApi::ImGetChangePasswordUrl(); }

}  // namespace quarv

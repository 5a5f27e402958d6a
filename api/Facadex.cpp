// Start-up and the configuration queries of the facade: the exports that do
// more than post one request.

#include "facadex/Facadex.h"

#include "CoreBinding.h"
#include "Request.h"

using facadex::CoreBinding;
using facadex::Request;

FACADEX_API bool InitializeFacadex(const char* szDataPath) {
  return CoreBinding::Instance().Initialize(szDataPath);
}

FACADEX_API bool ImGetHasModule(int nType) {
  // Only a positive answer is a yes: -1 means that no configuration module answered.
  return Request("ImGetHasModule", 11205).Int(nType).Send().value_or(0) > 0;
}

FACADEX_API void ImSetServerAddressAndPort(const char* szServerAddress, int nPort) {
  Request("ImSetServerAddressAndPort", 11207).String(szServerAddress).Send();
  Request("ImSetServerAddressAndPort", 11209).Int(nPort).Send();
}

FACADEX_API void ImGetServerAddressAndPort(char* szServerAddress, int nAddressSize, int* pPort) {
  // The configuration module writes into the caller's buffer: a send hands it over in place.
  Request("ImGetServerAddressAndPort", 11206).Bytes(szServerAddress, nAddressSize).Send();
  std::optional<int> port = Request("ImGetServerAddressAndPort", 11208).Send();
  // -1 means that nobody answered: no port is known.
  if (pPort != nullptr && port) *pPort = *port < 0 ? 0 : *port;
}

FACADEX_API void ImGetForgetPasswordUrl(char* szUrl, int nUrlSize) {
  Request("ImGetForgetPasswordUrl", 11212).Bytes(szUrl, nUrlSize).Send();
}

FACADEX_API void ImGetChangePasswordUrl(char* szUrl, int nUrlSize) {
  Request("ImGetChangePasswordUrl", 11211).Bytes(szUrl, nUrlSize).Send();
}

// Start-up and the configuration queries of the facade: the exports that do
// more than post one request.

#include "facadex/Facadex.h"

#include "CoreBinding.h"
#include "Request.h"
#include "hubrix/MessageIds.h"

using facadex::CoreBinding;
using facadex::Request;

FACADEX_API bool InitializeFacadex(const char* szDataPath) {
  return CoreBinding::Instance().Initialize(szDataPath);
}

FACADEX_API bool StopFacadex(void) { return CoreBinding::Instance().Stop(); }

FACADEX_API bool ImGetHasModule(int nType) {
  // Only a positive answer is a yes: -1 means that no configuration module answered.
  return Request("ImGetHasModule", hubrix::msg::kHasController).Int(nType).Send().value_or(0) > 0;
}

FACADEX_API void ImSetServerAddressAndPort(const char* szServerAddress, int nPort) {
  Request("ImSetServerAddressAndPort", hubrix::msg::kSetServerAddress).String(szServerAddress).Send();
  Request("ImSetServerAddressAndPort", hubrix::msg::kSetServerPort).Int(nPort).Send();
}

FACADEX_API void ImGetServerAddressAndPort(char* szServerAddress, int nAddressSize, int* pPort) {
  // The configuration module writes into the caller's buffer: a send hands it over in place.
  Request("ImGetServerAddressAndPort", hubrix::msg::kGetServerAddress)
      .Bytes(szServerAddress, nAddressSize)
      .Send();
  std::optional<int> port = Request("ImGetServerAddressAndPort", hubrix::msg::kGetServerPort).Send();
  // -1 means that nobody answered: no port is known.
  if (pPort != nullptr && port) *pPort = *port < 0 ? 0 : *port;
}

FACADEX_API void ImGetForgetPasswordUrl(char* szUrl, int nUrlSize) {
  Request("ImGetForgetPasswordUrl", hubrix::msg::kGetForgetPasswordUrl).Bytes(szUrl, nUrlSize).Send();
}

FACADEX_API void ImGetChangePasswordUrl(char* szUrl, int nUrlSize) {
  Request("ImGetChangePasswordUrl", hubrix::msg::kGetModifyPasswordUrl).Bytes(szUrl, nUrlSize).Send();
}

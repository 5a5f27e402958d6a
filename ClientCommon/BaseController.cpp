#include "BaseController.h"

#include <openssl/crypto.h>

#include "palvo/Log.h"

bool BaseController::Initialize(CoreInterface* core) {
  if (m_core != nullptr) return false;
  if (core == nullptr) {
    PALVO_LOG_ERROR("BaseController::Initialize without a core");
    return false;
  }
  m_core = core;
  // libcrypto (MD5, the file and secret ciphers) starts here, on the start-up
  // thread. Started first on a pool or I/O thread, it would end at exit
  // before that thread, whose share of its state then stays unfreed.
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
  return RegisterMessages();
}

void BaseController::Uninitialize() { OnUninitialize(); }

void BaseController::OnUninitialize() {}

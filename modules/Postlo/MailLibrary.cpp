/*
 * Fills the function table all or nothing: m_handle is set last, after the needed symbols are
 * found, so Bound() stays false while Bind is still working. A failed try leaves the pointers and
 * m_handle null, and a later Bind starts from the beginning.
 */
#include "MailLibrary.h"

#include <dlfcn.h>

#include "palvo/Log.h"

namespace postlo {

namespace {

template <typename Fn>
Fn Lookup(void* handle, const char* name) {
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

bool MailLibrary::Bind(const std::string& path) {
  if (m_handle != nullptr) return true;
  // RTLD_NOW resolves the library's own undefined functions here, so a missing dependency fails
  // the load and not a later call in mid-poll.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    PALVO_LOG_ERROR("Load %s hModule == NULL... (%s)", path.c_str(), why ? why : "");
    return false;
  }
  testConnect = Lookup<quillet::TestConnectFn>(handle, quillet::kTestConnectName);
  connect = Lookup<quillet::ConnectFn>(handle, quillet::kConnectName);
  disconnect = Lookup<quillet::DisconnectFn>(handle, quillet::kDisconnectName);
  getMsgHeaderByIndex = Lookup<quillet::GetMsgHeaderByIndexFn>(handle, quillet::kGetMsgHeaderByIndexName);
  freeMsgHeaderString = Lookup<quillet::FreeMsgHeaderStringFn>(handle, quillet::kFreeMsgHeaderStringName);
  setCaFile = Lookup<quillet::SetCAFileFn>(handle, quillet::kSetCAFileName);
  if (!testConnect || !connect || !disconnect || !getMsgHeaderByIndex || !freeMsgHeaderString) {
    PALVO_LOG_ERROR("%s lacks a mail export: not used", path.c_str());
    // Cleared before dlclose, since the addresses point into code that may be unmapped.
    testConnect = nullptr;
    connect = nullptr;
    disconnect = nullptr;
    getMsgHeaderByIndex = nullptr;
    freeMsgHeaderString = nullptr;
    setCaFile = nullptr;
    dlclose(handle);
    return false;
  }
  m_handle = handle;
  return true;
}

}  // namespace postlo

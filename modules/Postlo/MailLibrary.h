#pragma once

// The mail library (quillet/Quillet.h) as the e-mail module binds it: loaded
// with dlopen by absolute path, its five exports looked up by name, and kept
// for the life of the process once bound. A library that is missing or
// lacks one of the five is unloaded again and counts as not available. The
// CA file export is optional.
//
// Threads: Bind runs under its caller's lock; the bound functions are
// called from any thread once Bind returned true (they do not change
// afterwards).

#include <string>

#include "quillet/Quillet.h"

namespace postlo {

class MailLibrary {
 public:
  MailLibrary() = default;
  MailLibrary(const MailLibrary&) = delete;
  MailLibrary& operator=(const MailLibrary&) = delete;

  // True when bound (now or before).
  bool Bind(const std::string& path);
  bool Bound() const { return m_handle != nullptr; }

  quillet::TestConnectFn testConnect = nullptr;
  quillet::ConnectFn connect = nullptr;
  quillet::DisconnectFn disconnect = nullptr;
  quillet::GetMsgHeaderByIndexFn getMsgHeaderByIndex = nullptr;
  quillet::FreeMsgHeaderStringFn freeMsgHeaderString = nullptr;
  quillet::SetCAFileFn setCaFile = nullptr;  // may stay null

 private:
  void* m_handle = nullptr;
};

}  // namespace postlo

// The exports of libPalvoQuillet.so (quillet/Quillet.h): a table of open
// connections by handle and the texts handed out for each.

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>

#include "MailConnection.h"
#include "MailText.h"
#include "palvo/Log.h"
#include "quillet/Quillet.h"
#include "utf/Utf.h"

// C linkage keeps the names unmangled for a lookup by name, and default visibility exports them
// even when the library is built with hidden symbols.
#define QUILLET_EXPORT extern "C" __attribute__((visibility("default")))

namespace quillet {

namespace {

// More open connections than this are refused: a caller that never
// disconnects runs out here rather than out of sockets.
constexpr std::size_t kMaxOpenConnections = 64;

// Held through shared_ptr by the table and by each running call, so an entry taken out of the
// table lives until the last call using it returns.
struct OpenConnection {
  std::shared_ptr<MailConnection> connection = std::make_shared<MailConnection>();
  std::set<char16_t*> texts;  // handed out, not yet freed
};

// One mutex guards the map, the handle counter and the text sets of all entries. It is held only
// for table work: opening, reading and shutting down a connection happen outside it, so a slow
// server does not block other handles.
class Connections {
 public:
  // 0 when the table is full.
  int Add(std::shared_ptr<OpenConnection> entry) {
    std::lock_guard lock(m_mutex);
    if (m_open.size() >= kMaxOpenConnections) return 0;
    // Handles count up and are not reused while the library is loaded, so
    // a handle closed on one thread never names a newer connection.
    if (m_next == INT_MAX) return 0;
    // Handles start at 1, which leaves 0 free to mean failure.
    const int handle = m_next++;
    m_open.emplace(handle, std::move(entry));
    return handle;
  }
  std::shared_ptr<OpenConnection> Find(int handle) {
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : it->second;
  }
  // Finds and removes under one lock, so of two threads closing the same handle just one gets the
  // entry and the other gets null.
  std::shared_ptr<OpenConnection> Take(int handle) {
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(handle);
    if (it == m_open.end()) return nullptr;
    std::shared_ptr<OpenConnection> entry = std::move(it->second);
    m_open.erase(it);
    return entry;
  }

  // The texts of an entry, under the table's lock.
  char16_t* Hand(OpenConnection& entry, const std::u16string& text) {
    auto* copy = new char16_t[text.size() + 1];
    text.copy(copy, text.size());
    copy[text.size()] = 0;
    std::lock_guard lock(m_mutex);
    entry.texts.insert(copy);
    return copy;
  }
  void Free(OpenConnection& entry, char16_t* text) {
    if (text == nullptr) return;
    std::lock_guard lock(m_mutex);
    // Only a pointer the entry still holds is deleted. One that was freed before, or came from
    // another handle, is left alone.
    if (entry.texts.erase(text) > 0) delete[] text;
  }
  // Pointers a caller still keeps from this entry are invalid afterwards.
  void FreeAll(OpenConnection& entry) {
    std::lock_guard lock(m_mutex);
    for (char16_t* text : entry.texts) delete[] text;
    entry.texts.clear();
  }

 private:
  std::mutex m_mutex;
  std::map<int, std::shared_ptr<OpenConnection>> m_open;
  int m_next = 1;
};

Connections& Table() {
  // Built at the first call; the language makes that initialization happen once even when threads
  // race for it.
  static Connections table;
  return table;
}

std::mutex g_caMutex;
std::string g_caFile;  // "" for the system's store

// Returns a copy, so the lock is not held while a connection is being opened.
std::string CaFile() {
  std::lock_guard lock(g_caMutex);
  return g_caFile;
}

Account AccountOf(int serverType, const char16_t* server, int port, const char16_t* user,
                  const char16_t* password, bool useSsl) {
  Account account;
  account.serverType = serverType;
  account.host = utf::Utf16ToUtf8(FromUtf16(server));
  account.port = port;
  account.user = utf::Utf16ToUtf8(FromUtf16(user));
  account.password = utf::Utf16ToUtf8(FromUtf16(password));
  account.useSsl = useSsl;
  return account;
}

// The exports check this before connecting. OpenFor's log line relies on it, as it calls
// everything that is not POP3 IMAP.
bool KnownServerType(int serverType) { return serverType == kServerImap || serverType == kServerPop3; }

// Opens a connection; the log names the server and the user, never the password.
std::shared_ptr<OpenConnection> OpenFor(const Account& account) {
  auto entry = std::make_shared<OpenConnection>();
  std::string error;
  // The CA path is read at each opening, so a change applies to connections opened after it.
  if (!entry->connection->Open(account, SecurityOf(account), CaFile(), error)) {
    PALVO_LOG_ERROR("Quillet: %s:%d as %s (%s, %s): %s", account.host.c_str(), account.port,
                    account.user.c_str(), account.serverType == kServerPop3 ? "POP3" : "IMAP",
                    account.useSsl ? "SSL" : "no SSL", error.c_str());
    entry->connection->Shutdown();
    return nullptr;
  }
  return entry;
}

}  // namespace

}  // namespace quillet

QUILLET_EXPORT bool Quillet_TestConnect(int serverType, const char16_t* server, int port,
                                        const char16_t* user, const char16_t* password, bool useSsl) {
  if (!quillet::KnownServerType(serverType)) return false;
  // The entry never enters the table: a test uses up no handle and does not count toward the
  // limit.
  std::shared_ptr<quillet::OpenConnection> entry =
      quillet::OpenFor(quillet::AccountOf(serverType, server, port, user, password, useSsl));
  if (!entry) return false;
  entry->connection->Shutdown();
  return true;
}

QUILLET_EXPORT bool Quillet_Connect(int serverType, const char16_t* server, int port, const char16_t* user,
                                    const char16_t* password, bool useSsl, int* handle) {
  if (handle == nullptr) return false;
  *handle = 0;
  // The caller's handle is already 0 here, so every failure below leaves it at 0.
  if (!quillet::KnownServerType(serverType)) return false;
  std::shared_ptr<quillet::OpenConnection> entry =
      quillet::OpenFor(quillet::AccountOf(serverType, server, port, user, password, useSsl));
  if (!entry) return false;
  // Add gets its own reference, so when the table is full the entry is still here to be shut down.
  const int added = quillet::Table().Add(entry);
  if (added == 0) {
    PALVO_LOG_ERROR("Quillet: too many open connections");
    entry->connection->Shutdown();
    return false;
  }
  *handle = added;
  return true;
}

QUILLET_EXPORT bool Quillet_Disconnect(int handle) {
  // Taking the entry out first means no new call can find it while it shuts down. Texts the caller
  // never returned are freed last.
  std::shared_ptr<quillet::OpenConnection> entry = quillet::Table().Take(handle);
  if (!entry) return false;
  entry->connection->Shutdown();
  quillet::Table().FreeAll(*entry);
  return true;
}

QUILLET_EXPORT bool Quillet_GetMsgHeaderByIndex(int handle, int index, std::int64_t* date,
                                                char16_t** fromEmail, char16_t** fromName,
                                                char16_t** subject) {
  // All four pointers are required, and they are written only after the header was read; on
  // failure the caller's variables keep their old values.
  if (date == nullptr || fromEmail == nullptr || fromName == nullptr || subject == nullptr) return false;
  std::shared_ptr<quillet::OpenConnection> entry = quillet::Table().Find(handle);
  if (!entry) return false;
  quillet::MailHeader header;
  if (!entry->connection->Header(index, header)) return false;
  *date = header.date;
  *fromEmail = quillet::Table().Hand(*entry, header.fromEmail);
  *fromName = quillet::Table().Hand(*entry, header.fromName);
  *subject = quillet::Table().Hand(*entry, header.subject);
  return true;
}

QUILLET_EXPORT bool Quillet_FreeMsgHeaderString(int handle, char16_t* fromEmail, char16_t* fromName,
                                                char16_t* subject) {
  // After a disconnect the handle is unknown and this returns false; Quillet_Disconnect has
  // already freed the texts. Null and unknown pointers are skipped, and the result is still true.
  std::shared_ptr<quillet::OpenConnection> entry = quillet::Table().Find(handle);
  if (!entry) return false;
  quillet::Table().Free(*entry, fromEmail);
  quillet::Table().Free(*entry, fromName);
  quillet::Table().Free(*entry, subject);
  return true;
}

QUILLET_EXPORT bool Quillet_SetCAFile(const char16_t* path) {
  const std::string file = utf::Utf16ToUtf8(quillet::FromUtf16(path));
  // An empty path goes back to the system's store. Any other must be absolute, so that its meaning
  // does not depend on the current folder, and readable now; a refused path leaves the old one in
  // place.
  if (!file.empty() && (file.front() != '/' || ::access(file.c_str(), R_OK) != 0)) {
    PALVO_LOG_ERROR("Quillet: CA file %s cannot be read; the verification stays as it was", file.c_str());
    return false;
  }
  std::lock_guard lock(quillet::g_caMutex);
  quillet::g_caFile = file;
  return true;
}

// The exports match the types their callers bind them with.
static_assert(std::is_same_v<decltype(&Quillet_TestConnect), quillet::TestConnectFn>);
// A changed signature stops the build here, where otherwise a caller would call through the wrong
// type at run time.
static_assert(std::is_same_v<decltype(&Quillet_Connect), quillet::ConnectFn>);
static_assert(std::is_same_v<decltype(&Quillet_Disconnect), quillet::DisconnectFn>);
static_assert(std::is_same_v<decltype(&Quillet_GetMsgHeaderByIndex), quillet::GetMsgHeaderByIndexFn>);
static_assert(std::is_same_v<decltype(&Quillet_FreeMsgHeaderString), quillet::FreeMsgHeaderStringFn>);
static_assert(std::is_same_v<decltype(&Quillet_SetCAFile), quillet::SetCAFileFn>);

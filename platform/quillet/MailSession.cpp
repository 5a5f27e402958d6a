/*
 * Runs one logged-in mail connection from URL to raw bytes. Open builds a checked URL, lets curl
 * connect and log in, then keeps the socket number so that other code can wait on it or cut it.
 * After that SendLine writes commands and Receive collects answer bytes in m_pending, both trying
 * curl first and calling WaitSocket when it would block. Cancel sets m_cancelled and shuts the
 * socket down under m_socketMutex, while the handle itself belongs to the session's one working
 * thread.
 */
#include "MailSession.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cctype>
#include <mutex>

namespace quillet {

namespace {

// A host name is at most this long (RFC 1035).
constexpr std::size_t kMaxHostLength = 253;
// What one receive takes at most.
constexpr std::size_t kReceiveChunk = 16 * 1024;

// Sessions may open on several threads at once; call_once makes the later ones wait until curl's
// global setup is complete.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Letters, digits, dots, dashes and underscores, and the bytes of a
// non-ASCII (international) name; ':' only in an IPv6 address.
bool IsHostText(std::string_view host, bool& ipv6) {
  ipv6 = false;
  if (host.empty() || host.size() > kMaxHostLength) return false;
  for (unsigned char c : host) {
    if (c == ':') {
      ipv6 = true;
    } else if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c >= 0x80)) {
      return false;
    }
  }
  if (ipv6) {
    for (unsigned char c : host)
      if (!(std::isxdigit(c) || c == ':' || c == '.')) return false;
  }
  return true;
}

long Milliseconds(std::chrono::steady_clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

Security SecurityOf(const Account& account) {
  if (!account.useSsl) return Security::kOpportunistic;
  // The TLS port depends on the protocol: POP3 on 995 gets implicit TLS, but IMAP on 995 gets
  // STARTTLS.
  const int tlsPort = account.serverType == 1 ? 995 : 993;
  return account.port == tlsPort ? Security::kImplicitTls : Security::kStartTls;
}

std::string ServerUrl(const Account& account, Security security) {
  bool ipv6 = false;
  if (!IsHostText(account.host, ipv6) || account.port < 1 || account.port > 65535) return {};
  std::string scheme = account.serverType == 1 ? "pop3" : "imap";
  if (security == Security::kImplicitTls) scheme += "s";
  const std::string host = ipv6 ? "[" + account.host + "]" : account.host;
  return scheme + "://" + host + ":" + std::to_string(account.port) + "/";
}

MailSession::MailSession() = default;

MailSession::~MailSession() { Close(); }

// curl calls this during curl_easy_perform; a nonzero result aborts it, which is how a cancel
// takes effect before m_socket is known.
int MailSession::OnProgress(void* self, long long, long long, long long, long long) {
  return static_cast<MailSession*>(self)->m_cancelled.load() ? 1 : 0;
}

bool MailSession::Open(const Account& account, Security security, const std::string& caFile,
                       std::string& error) {
  InitCurlOnce();
  const std::string url = ServerUrl(account, security);
  if (url.empty()) {
    error = "not a server address and port";
    return false;
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    error = "no curl handle";
    return false;
  }
  m_curl = curl;
  const bool verify = security != Security::kOpportunistic;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "imap,imaps,pop3,pop3s");
  curl_easy_setopt(curl, CURLOPT_USERNAME, account.user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, account.password.c_str());
  // Perform then stops after the login instead of starting a transfer, and curl_easy_send and
  // curl_easy_recv accept the handle.
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  // Keeps curl from using signals for its timeouts, since signals act on the whole process and
  // other threads may be running.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
  // A mail server is reached directly, whatever proxy the environment names.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(kConnectLimit));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Milliseconds(kConnectLimit));
  // With CURLUSESSL_ALL the login fails if STARTTLS is not offered; CURLUSESSL_TRY goes on without
  // it. For implicit TLS the "s" in the URL scheme already demands encryption.
  curl_easy_setopt(curl, CURLOPT_USE_SSL,
                   static_cast<long>(security == Security::kStartTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
  // The value 2 makes the certificate's name match the host; the peer check alone would accept a
  // valid certificate issued for another server.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
  if (verify && !caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &MailSession::OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  const CURLcode result = curl_easy_perform(curl);
  if (result != CURLE_OK) {
    error = result == CURLE_LOGIN_DENIED ? "login refused" : curl_easy_strerror(result);
    Close();
    return false;
  }
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD) {
    error = "no connection after the login";
    Close();
    return false;
  }
  // Storing the socket and testing the flag under one lock leaves no gap: a Cancel either set the
  // flag before this test, or finds m_socket afterwards.
  std::lock_guard lock(m_socketMutex);
  m_socket = socket;
  // A cancel that came while curl connected finds the socket now.
  if (m_cancelled.load()) {
    ::shutdown(m_socket, SHUT_RDWR);
    error = "cancelled";
    return false;
  }
  return true;
}

void MailSession::Cancel() {
  // The flag goes up before the lock is taken, so an Open that has not stored its socket yet still
  // sees the cancel.
  m_cancelled.store(true);
  std::lock_guard lock(m_socketMutex);
  if (m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
}

void MailSession::Close() {
  CURL* curl = static_cast<CURL*>(m_curl);
  {
    // Once the socket is forgotten here a Cancel cannot reach the number,
    // which curl's close frees for reuse.
    std::lock_guard lock(m_socketMutex);
    m_socket = -1;
  }
  m_curl = nullptr;
  if (curl != nullptr) curl_easy_cleanup(curl);
}

bool MailSession::WaitSocket(bool forWrite, std::chrono::steady_clock::time_point deadline) {
  int socket = -1;
  {
    // The lock covers just the copy; held through poll, it would make Cancel wait for the very
    // wait it should end.
    std::lock_guard lock(m_socketMutex);
    socket = m_socket;
  }
  if (socket < 0 || m_cancelled.load()) return false;
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return false;
  pollfd entry{socket, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
  // Milliseconds rounds down, so 0.4 ms left would become 0 and the caller would spin; adding one
  // makes it a 1 ms wait.
  const int ready = ::poll(&entry, 1, static_cast<int>(Milliseconds(left)) + 1);
  // A timeout (0) also counts as true: the caller tries curl once more, and if that still blocks,
  // the next call fails on the passed deadline.
  return ready >= 0 && !m_cancelled.load();
}

bool MailSession::SendLine(std::string_view line, std::chrono::steady_clock::time_point deadline) {
  CURL* curl = static_cast<CURL*>(m_curl);
  if (curl == nullptr) return false;
  std::string bytes(line);
  bytes += "\r\n";
  std::size_t done = 0;
  // curl may take just part of the line, so done marks where the next send goes on.
  while (done < bytes.size()) {
    if (m_cancelled.load()) return false;
    std::size_t sent = 0;
    const CURLcode result = curl_easy_send(curl, bytes.data() + done, bytes.size() - done, &sent);
    if (result == CURLE_AGAIN) {
      if (!WaitSocket(true, deadline)) return false;
      continue;
    }
    if (result != CURLE_OK) return false;
    done += sent;
  }
  return true;
}

bool MailSession::Receive(std::chrono::steady_clock::time_point deadline) {
  CURL* curl = static_cast<CURL*>(m_curl);
  if (curl == nullptr) return false;
  std::array<char, kReceiveChunk> chunk;
  while (true) {
    if (m_cancelled.load()) return false;
    std::size_t received = 0;
    // Reading comes before waiting because the TLS layer may already hold decrypted bytes, which
    // poll on the socket would not report.
    const CURLcode result = curl_easy_recv(curl, chunk.data(), chunk.size(), &received);
    if (result == CURLE_AGAIN) {
      if (!WaitSocket(false, deadline)) return false;
      continue;
    }
    if (result != CURLE_OK || received == 0) return false;  // broken, or closed by the server
    m_pending.append(chunk.data(), received);
    return true;
  }
}

}  // namespace quillet

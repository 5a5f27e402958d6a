#pragma once

// One connection to a mail server on libcurl: curl connects, secures the
// connection (implicit TLS or STARTTLS) and logs in; Quillet then speaks
// IMAP or POP3 itself over the same connection (curl_easy_send and
// curl_easy_recv), because curl hands back only the first line of a FETCH
// answer. curl's verbose output stays off: the login carries the password.
//
// Threads: one thread uses a session at a time; Cancel may come from any
// other thread, and then every wait of the session ends at once.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "MailAnswers.h"

namespace quillet {

// Connecting, securing and logging in: a server that does not answer
// within this is given up.
inline constexpr std::chrono::seconds kConnectLimit{15};
// One answer of a logged-in server.
inline constexpr std::chrono::seconds kAnswerLimit{15};
// Logging out is a courtesy: it gets less.
inline constexpr std::chrono::seconds kLogoutLimit{3};

enum class Security {
  kOpportunistic,  // STARTTLS when offered, certificate not checked
  kStartTls,       // STARTTLS required, certificate checked
  kImplicitTls,    // TLS from the first byte, certificate checked
};

struct Account {
  int serverType = 0;  // 0 IMAP, 1 POP3
  std::string host;    // UTF-8
  int port = 0;
  std::string user;
  std::string password;
  bool useSsl = false;
};

// How an account's connection is secured: with "use SSL", implicit TLS on
// the protocol's TLS port (993, 995) and STARTTLS on any other.
Security SecurityOf(const Account& account);

// The URL curl connects to; "" when the host or port cannot be one (a host
// with characters that would change the URL, a port out of range).
std::string ServerUrl(const Account& account, Security security);

class MailSession {
 public:
  MailSession();
  ~MailSession();
  MailSession(const MailSession&) = delete;
  MailSession& operator=(const MailSession&) = delete;

  // Connects and logs in; caFile ("" for the system's store) verifies the
  // server when the security checks it. error says why it failed, never
  // with the password.
  bool Open(const Account& account, Security security, const std::string& caFile, std::string& error);
  // One command line; CRLF is added.
  bool SendLine(std::string_view line, std::chrono::steady_clock::time_point deadline);
  // Feeds the server's bytes to answer until it is done or broken, or the
  // deadline passes; true when it is done.
  template <typename Answer>
  bool Read(Answer& answer, std::chrono::steady_clock::time_point deadline) {
    while (true) {
      if (!m_pending.empty()) {
        const std::size_t used = answer.Feed(m_pending);
        m_pending.erase(0, used);
      }
      if (answer.State() != AnswerState::kMore) return answer.State() == AnswerState::kDone;
      if (!Receive(deadline)) return false;
    }
  }
  // Any thread: cuts the connection; the session's waits end.
  void Cancel();
  bool Cancelled() const { return m_cancelled.load(); }
  // Closes the connection (no logout).
  void Close();

 private:
  // Appends what the server sent to m_pending; false on the deadline, a
  // cancel, a closed or broken connection.
  bool Receive(std::chrono::steady_clock::time_point deadline);
  bool WaitSocket(bool forWrite, std::chrono::steady_clock::time_point deadline);
  static int OnProgress(void* self, long long, long long, long long, long long);

  void* m_curl = nullptr;  // CURL*
  std::atomic<bool> m_cancelled{false};
  std::mutex m_socketMutex;  // guards m_socket against a Cancel
  int m_socket = -1;
  std::string m_pending;  // received, not yet read
};

}  // namespace quillet

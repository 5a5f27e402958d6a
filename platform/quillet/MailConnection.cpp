/*
 * Drives one mail session through the commands that list an inbox and fetch single headers. Open
 * fills either the UID list (IMAP) or the message count (POP3), and Header turns an index into a
 * UID or message number from that. Each command builds a fresh reader, sends one line and reads
 * until the reader is finished, so answers never overlap. Open and Header hold m_callMutex
 * throughout; Shutdown may cancel the session before it has the mutex.
 */
#include "MailConnection.h"

#include <chrono>
#include <cstdio>

namespace quillet {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kHeaderSection = "BODY.PEEK[HEADER.FIELDS (FROM DATE SUBJECT)]";

}  // namespace

// Gives Q0001, Q0002 and so on; after Q9999 the modulo wraps to Q0000, which keeps the width at
// four digits. Callers hold m_callMutex, which guards m_nextTag.
std::string MailConnection::NextTag() {
  char tag[16];
  std::snprintf(tag, sizeof(tag), "Q%04d", m_nextTag++ % 10000);
  return tag;
}

bool MailConnection::ImapCommand(const std::string& command, ImapAnswer& answer) {
  // One deadline covers both sending and reading, so a slow send leaves less time for the answer.
  const auto deadline = SteadyClock::now() + kAnswerLimit;
  // The answer's tag is the reader's; the command line starts with it.
  return m_session.SendLine(command, deadline) && m_session.Read(answer, deadline) && answer.Ok();
}

bool MailConnection::Pop3Command(const std::string& command, Pop3Answer& answer) {
  const auto deadline = SteadyClock::now() + kAnswerLimit;
  return m_session.SendLine(command, deadline) && m_session.Read(answer, deadline) && answer.Ok();
}

bool MailConnection::Open(const Account& account, Security security, const std::string& caFile,
                          std::string& error) {
  std::lock_guard lock(m_callMutex);
  m_serverType = account.serverType;
  if (!m_session.Open(account, security, caFile, error)) return false;
  // Set before the listing, so that Shutdown still logs out when the listing fails.
  m_open = true;
  if (m_serverType == 1) {
    Pop3Answer stat(false);
    if (!Pop3Command("STAT", stat)) {
      error = "STAT failed";
      return false;
    }
    const std::optional<int> count = Pop3MessageCount(stat.Status());
    if (!count) {
      error = "STAT without a count";
      return false;
    }
    m_count = *count;
    return true;
  }
  std::string tag = NextTag();
  ImapAnswer examine(tag);
  if (!ImapCommand(tag + " EXAMINE INBOX", examine)) {
    error = "EXAMINE INBOX failed";
    return false;
  }
  tag = NextTag();
  ImapAnswer search(tag);
  if (!ImapCommand(tag + " UID SEARCH ALL", search)) {
    error = "UID SEARCH failed";
    return false;
  }
  m_uids = search.SearchUids();
  return true;
}

bool MailConnection::Header(int index, MailHeader& header) {
  std::lock_guard lock(m_callMutex);
  if (!m_open || index < 0 || m_session.Cancelled()) return false;
  if (m_serverType == 1) {
    if (index >= m_count) return false;
    Pop3Answer top(true);
    // POP3 numbers run from 1 to m_count: with 5 messages, index 0 asks for 5 and index 4 for 1.
    if (!Pop3Command("TOP " + std::to_string(m_count - index) + " 0", top)) return false;
    header = DecodeHeaderBlock(top.Body());
    return true;
  }
  if (static_cast<std::size_t>(index) >= m_uids.size()) return false;
  const std::string tag = NextTag();
  ImapAnswer fetch(tag);
  // An OK status is not enough: a UID that no longer exists gets OK without any FETCH response,
  // hence the check for a section.
  if (!ImapCommand(tag + " UID FETCH " + std::to_string(m_uids[static_cast<std::size_t>(index)]) + " " +
                       kHeaderSection,
                   fetch) ||
      !fetch.Section()) {
    return false;
  }
  header = DecodeHeaderBlock(*fetch.Section());
  return true;
}

void MailConnection::Shutdown() {
  std::unique_lock lock(m_callMutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    // The mutex is held by a running call, so the session is cancelled without it; the lock below
    // then waits for that call to return.
    m_session.Cancel();
    lock.lock();
  }
  // A cancelled session skips the logout and is only closed. The logout's own result is ignored,
  // since the session is closed either way.
  if (m_open && !m_session.Cancelled()) {
    const auto deadline = SteadyClock::now() + kLogoutLimit;
    if (m_serverType == 1) {
      Pop3Answer quit(false);
      if (m_session.SendLine("QUIT", deadline)) m_session.Read(quit, deadline);
    } else {
      const std::string tag = NextTag();
      ImapAnswer logout(tag);
      if (m_session.SendLine(tag + " LOGOUT", deadline)) m_session.Read(logout, deadline);
    }
  }
  m_open = false;
  m_session.Close();
}

}  // namespace quillet

#pragma once

// A logged-in mailbox: IMAP ("EXAMINE INBOX", "UID SEARCH ALL", then one
// "UID FETCH <uid> BODY.PEEK[HEADER.FIELDS (FROM DATE SUBJECT)]" per header:
// read-only, no message is marked as read) or POP3 ("STAT", then "TOP <n> 0"
// per header). Index 0 is the newest message: the largest UID, the last
// POP3 number.
//
// Threads: one call at a time runs on a connection; Shutdown from another
// thread while one runs cancels it (the call fails at once) and then closes.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "MailHeader.h"
#include "MailSession.h"

namespace quillet {

class MailConnection {
 public:
  // Connects, logs in and lists the inbox; false on any failure.
  bool Open(const Account& account, Security security, const std::string& caFile, std::string& error);
  // The header of the message at index; false when there is none there or
  // the server failed.
  bool Header(int index, MailHeader& header);
  // Logs out (briefly) and closes; cancels a call under way first.
  void Shutdown();

 private:
  std::string NextTag();
  bool ImapCommand(const std::string& command, ImapAnswer& answer);
  bool Pop3Command(const std::string& command, Pop3Answer& answer);

  std::mutex m_callMutex;  // one call at a time
  MailSession m_session;
  int m_serverType = 0;
  bool m_open = false;
  int m_nextTag = 1;
  std::vector<std::uint32_t> m_uids;  // IMAP, newest first
  int m_count = 0;                    // POP3
};

}  // namespace quillet

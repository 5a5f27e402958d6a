#pragma once

// Readers of the mail servers' answers, fed with the bytes as they arrive.
// Each reads one answer and stops right after it (Feed says how many bytes
// it used); what it keeps is capped before it is stored, and an answer too
// long or malformed breaks the reader rather than growing it. Outside
// input: nothing here trusts the server. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// A protocol line is kept up to this much; a longer one is read to its end
// and cut (a header literal or a SEARCH list is not a protocol line).
inline constexpr std::size_t kMaxAnswerLine = 8 * 1024;
// One answer may not be longer than this: a mailbox of a million messages
// lists its UIDs in about 8 MiB.
inline constexpr std::size_t kMaxAnswerBytes = 32 * 1024 * 1024;
// The newest messages a listing keeps; older ones have no index.
inline constexpr std::size_t kMaxListedMessages = 10000;

enum class AnswerState { kMore, kDone, kBroken };

// One IMAP command's answer: untagged responses up to the tagged status
// line of the command's tag. It keeps the UIDs of "* SEARCH" responses (the
// kMaxListedMessages largest) and the body section of the first FETCH
// response that carries one, as a literal, a quoted string or NIL.
class ImapAnswer {
 public:
  explicit ImapAnswer(std::string tag);

  std::size_t Feed(std::string_view bytes);
  AnswerState State() const { return m_state; }
  // The tagged status was OK.
  bool Ok() const { return m_ok; }
  // The body section, cut to kMaxHeaderBlock; nullopt when none came.
  const std::optional<std::string>& Section() const { return m_section; }
  // Largest first.
  std::vector<std::uint32_t> SearchUids() const;

 private:
  void OnLineEnd();
  void OnSearchBytes(bool lineEnded);
  void StartLiteral(std::size_t size);
  void Break() { m_state = AnswerState::kBroken; }

  const std::string m_tag;
  AnswerState m_state = AnswerState::kMore;
  bool m_ok = false;
  std::size_t m_total = 0;
  // The current line (or the part of a response after a literal).
  std::string m_line;
  bool m_lineCut = false;
  bool m_continuation = false;  // m_line follows a literal of this response
  bool m_searchLine = false;    // m_line is a "* SEARCH" response
  bool m_searchSkip = false;    // the current SEARCH token is no UID
  std::size_t m_literalLeft = 0;
  bool m_literalIsSection = false;
  std::optional<std::string> m_section;
  std::vector<std::uint32_t> m_uids;  // a min-heap of the largest
};

// One POP3 answer: "+OK" or "-ERR" and, for a multi-line answer that is
// "+OK", its lines up to the lone ".", dot-stuffing removed, kept up to
// kMaxHeaderBlock with CRLF line ends.
class Pop3Answer {
 public:
  explicit Pop3Answer(bool multiLine);

  std::size_t Feed(std::string_view bytes);
  AnswerState State() const { return m_state; }
  bool Ok() const { return m_ok; }
  // The status line after "+OK " or "-ERR ", cut to kMaxAnswerLine.
  const std::string& Status() const { return m_status; }
  const std::string& Body() const { return m_body; }

 private:
  void OnLineEnd();

  const bool m_multiLine;
  AnswerState m_state = AnswerState::kMore;
  bool m_ok = false;
  bool m_statusRead = false;
  std::size_t m_total = 0;
  std::string m_line;
  bool m_lineCut = false;
  std::string m_status;
  std::string m_body;
};

// The message count of a STAT answer ("+OK <count> <size>"); nullopt when
// it has none.
std::optional<int> Pop3MessageCount(const std::string& status);

}  // namespace quillet

/*
 * Parses IMAP and POP3 server answers from chunks of bytes cut at any point. In both classes Feed
 * collects a line until its newline and OnLineEnd then decides what the line means; IMAP also has
 * counted literals, which Feed passes over without looking for lines. Feed returns how many bytes
 * it used and stops once the answer is complete or broken, so bytes after the end stay with the
 * caller. What is kept is capped, while the rest is still read to stay in step with the server.
 */
#include "MailAnswers.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "MailHeader.h"

namespace quillet {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // The casts matter: toupper on a negative char is undefined, and servers may send bytes above
    // 127.
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

std::size_t FindNoCase(std::string_view text, std::string_view what) {
  if (what.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + what.size() <= text.size(); ++i)
    if (StartsWithNoCase(text.substr(i), what)) return i;
  return std::string_view::npos;
}

void StripCr(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

constexpr std::string_view kSearchPrefix = "* SEARCH";
// 4294967295, the largest UID.
constexpr std::size_t kMaxUidDigits = 10;

// The literal's size when the line ends with "{n}" or "{n+}".
std::optional<std::size_t> TrailingLiteral(std::string_view line) {
  // For example, a line ending in "{342}" or "{342+}" gives 342, while "{}" and "{x}" give
  // nothing.
  if (line.empty() || line.back() != '}') return std::nullopt;
  const std::size_t open = line.rfind('{');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view digits = line.substr(open + 1, line.size() - open - 2);
  if (!digits.empty() && digits.back() == '+') digits.remove_suffix(1);
  if (digits.empty()) return std::nullopt;
  // Growth stops past the limit, so a long run of digits cannot overflow, yet every digit is still
  // checked.
  std::size_t size = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // Any size past the answer's limit breaks the reader alike.
    if (size <= kMaxAnswerBytes) size = size * 10 + static_cast<std::size_t>(c - '0');
  }
  return size;
}

// Where a body section's value starts in a FETCH response line: just past
// "BODY[...]" and its blanks; npos without one.
std::size_t SectionValueStart(std::string_view line) {
  const std::size_t body = FindNoCase(line, "BODY[");
  if (body == std::string_view::npos) return std::string_view::npos;
  const std::size_t close = line.find(']', body);
  if (close == std::string_view::npos) return std::string_view::npos;
  // When nothing follows the bracket the result is line.size(), not npos, so a caller must check
  // it before reading a value there.
  std::size_t i = close + 1;
  while (i < line.size() && line[i] == ' ') ++i;
  return i;
}

}  // namespace

// ---- IMAP ----

ImapAnswer::ImapAnswer(std::string tag) : m_tag(std::move(tag)) {}

std::size_t ImapAnswer::Feed(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size() && m_state == AnswerState::kMore) {
    // Literal bytes are counted, not scanned, because a header block holds newlines of its own.
    if (m_literalLeft > 0) {
      const std::size_t take = std::min(m_literalLeft, bytes.size() - used);
      // A block longer than kMaxHeaderBlock is cut there, but all its bytes are still consumed.
      if (m_literalIsSection && m_section->size() < kMaxHeaderBlock)
        m_section->append(bytes.substr(used, std::min(take, kMaxHeaderBlock - m_section->size())));
      m_literalLeft -= take;
      used += take;
      m_total += take;
      if (m_literalLeft == 0) m_continuation = true;
    } else {
      const std::size_t lf = bytes.find('\n', used);
      const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
      m_line.append(bytes.substr(used, end - used));
      m_total += end - used + (lf == std::string_view::npos ? 0 : 1);
      used = lf == std::string_view::npos ? end : end + 1;
      // A SEARCH response once the byte after its name is known (or the line
      // ended there), whatever pieces the line came in.
      const bool lineEnded = lf != std::string_view::npos;
      // A line that follows a literal is not considered, and the byte after the name must be a
      // blank or CR, so "* SEARCHX" does not match.
      if (!m_searchLine && !m_continuation && StartsWithNoCase(m_line, kSearchPrefix) &&
          ((m_line.size() == kSearchPrefix.size() && lineEnded) ||
           (m_line.size() > kSearchPrefix.size() &&
            (m_line[kSearchPrefix.size()] == ' ' || m_line[kSearchPrefix.size()] == '\r')))) {
        m_searchLine = true;
        m_line.erase(0, kSearchPrefix.size());
      }
      if (m_searchLine) {
        // Numbers are taken out as they arrive, so a SEARCH line may be far longer than
        // kMaxAnswerLine.
        OnSearchBytes(lineEnded);
      } else if (m_line.size() > kMaxAnswerLine) {
        m_line.resize(kMaxAnswerLine);
        // The real end of the line is lost, so OnLineEnd must not look for a literal size there.
        m_lineCut = true;
      }
      if (lf != std::string_view::npos) OnLineEnd();
    }
    if (m_total > kMaxAnswerBytes) Break();
  }
  return used;
}

// With " 12 34" and then "5\r\n", the first call takes 12 and keeps "34"; the second sees "345"
// and takes it at the CR.
void ImapAnswer::OnSearchBytes(bool lineEnded) {
  // Complete numbers are taken; a number the chunk cut off waits.
  std::size_t start = 0;
  const std::string_view text(m_line);
  auto take = [&](std::string_view token) {
    if (token.empty() || token.size() > kMaxUidDigits) return;
    // Ten digits at most always fit in 64 bits, so the range check below sees the true value.
    std::uint64_t value = 0;
    for (char c : token) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value == 0 || value > UINT32_MAX) return;
    const auto uid = static_cast<std::uint32_t>(value);
    // m_uids is a heap with its smallest UID in front. Once full, a larger UID replaces that one,
    // so the highest UIDs are kept whatever order the server lists them in.
    if (m_uids.size() < kMaxListedMessages) {
      m_uids.push_back(uid);
      std::push_heap(m_uids.begin(), m_uids.end(), std::greater<>());
    } else if (uid > m_uids.front()) {
      // pop_heap moves the smallest to the back, where it is overwritten.
      std::pop_heap(m_uids.begin(), m_uids.end(), std::greater<>());
      m_uids.back() = uid;
      std::push_heap(m_uids.begin(), m_uids.end(), std::greater<>());
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' || text[i] == '\r') {
      // After an overlong token its remaining digits end at this separator; they are dropped, not
      // taken as a number of their own.
      if (!m_searchSkip) take(text.substr(start, i - start));
      m_searchSkip = false;
      start = i + 1;
    }
  }
  if (lineEnded) {
    if (!m_searchSkip) take(text.substr(start));
    m_searchSkip = false;
    start = text.size();
  }
  // A token longer than a UID is no UID: it is skipped, not kept growing.
  if (text.size() - start > kMaxUidDigits) {
    m_searchSkip = true;
    start = text.size();
  }
  // Only an unfinished token of at most ten digits stays for the next chunk.
  m_line.erase(0, start);
}

void ImapAnswer::OnLineEnd() {
  std::string line = std::move(m_line);
  // A moved-from string has no defined content, so it is cleared before the next line is
  // collected.
  m_line.clear();
  StripCr(line);
  // Both flags describe this line alone; a literal at its end sets the continuation again.
  const bool continuation = m_continuation;
  const bool cut = m_lineCut;
  m_continuation = false;
  m_lineCut = false;
  if (m_searchLine) {
    m_searchLine = false;
    return;
  }
  if (!cut) {
    if (const std::optional<std::size_t> size = TrailingLiteral(line)) {
      // An oversized literal ends the answer before any of it is read.
      if (*size > kMaxAnswerBytes) {
        Break();
        return;
      }
      const std::size_t value = SectionValueStart(line);
      // The literal is the section only when it stands right after "BODY[...]", and only the first
      // section counts.
      m_literalIsSection = !m_section && value != std::string_view::npos && line[value] == '{';
      if (m_literalIsSection) m_section.emplace();
      m_literalLeft = *size;
      // Set here because a "{0}" literal never reaches Feed's literal branch, yet the rest of the
      // response still follows.
      m_continuation = true;
      return;
    }
  }
  if (continuation) return;  // the end of a response that carried literals
  // The blank after the tag is required, so tag "a1" does not match "a12 OK". A tagged line
  // without OK also completes the answer, with m_ok false.
  if (line.size() > m_tag.size() && line.compare(0, m_tag.size(), m_tag) == 0 && line[m_tag.size()] == ' ') {
    m_ok = StartsWithNoCase(std::string_view(line).substr(m_tag.size() + 1), "OK");
    m_state = AnswerState::kDone;
    return;
  }
  if (line.size() < 2 || line[0] != '*' || line[1] != ' ' || m_section) return;
  const std::size_t value = SectionValueStart(line);
  if (value == std::string_view::npos || value >= line.size()) return;
  if (StartsWithNoCase(std::string_view(line).substr(value), "NIL")) {
    // NIL gives a present but empty section, as distinct from none at all.
    m_section.emplace();
  } else if (line[value] == '"') {
    std::string text;
    for (std::size_t i = value + 1; i < line.size() && line[i] != '"'; ++i) {
      // A backslash takes the next character as it is, so an escaped quote does not end the
      // string.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      text.push_back(line[i]);
    }
    m_section = std::move(text);
  }
}

std::vector<std::uint32_t> ImapAnswer::SearchUids() const {
  std::vector<std::uint32_t> uids = m_uids;
  // The stored order is a heap's. Sorting puts the highest UID first and brings duplicates
  // together, which unique needs.
  std::sort(uids.begin(), uids.end(), std::greater<>());
  uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
  return uids;
}

// ---- POP3 ----

Pop3Answer::Pop3Answer(bool multiLine) : m_multiLine(multiLine) {}

std::size_t Pop3Answer::Feed(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size() && m_state == AnswerState::kMore) {
    const std::size_t lf = bytes.find('\n', used);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    const std::string_view part = bytes.substr(used, end - used);
    // An overlong line is cut, but its remaining bytes still count toward the answer's limit.
    if (m_line.size() < kMaxHeaderBlock) {
      m_line.append(part.substr(0, kMaxHeaderBlock - m_line.size()));
    }
    if (m_line.size() >= kMaxHeaderBlock && part.size() > 0) m_lineCut = true;
    m_total += end - used + (lf == std::string_view::npos ? 0 : 1);
    used = lf == std::string_view::npos ? end : end + 1;
    if (lf != std::string_view::npos) OnLineEnd();
    if (m_total > kMaxAnswerBytes) m_state = AnswerState::kBroken;
  }
  return used;
}

void Pop3Answer::OnLineEnd() {
  std::string line = std::move(m_line);
  m_line.clear();
  m_lineCut = false;
  StripCr(line);
  // The first line is the status; anything but +OK or -ERR breaks the answer.
  if (!m_statusRead) {
    m_statusRead = true;
    std::string_view rest;
    if (StartsWithNoCase(line, "+OK")) {
      m_ok = true;
      rest = std::string_view(line).substr(3);
    } else if (StartsWithNoCase(line, "-ERR")) {
      rest = std::string_view(line).substr(4);
    } else {
      m_state = AnswerState::kBroken;
      return;
    }
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    m_status = std::string(rest.substr(0, kMaxAnswerLine));
    // An error has no body even for a multi-line command, so waiting for the closing dot would
    // never end.
    if (!m_multiLine || !m_ok) m_state = AnswerState::kDone;
    return;
  }
  if (line == ".") {
    m_state = AnswerState::kDone;
    return;
  }
  // The server doubles a leading dot so that no text line looks like the end: "..x" stands for
  // ".x".
  const std::string_view text =
      !line.empty() && line.front() == '.' ? std::string_view(line).substr(1) : line;
  // Further lines are dropped, but reading goes on until the closing dot.
  if (m_body.size() >= kMaxHeaderBlock) return;
  m_body.append(text.substr(0, kMaxHeaderBlock - m_body.size()));
  m_body.append("\r\n", std::min<std::size_t>(2, kMaxHeaderBlock - m_body.size()));
}

// Takes the leading number: "12 3456" gives 12, while "" and "12x" give nothing.
std::optional<int> Pop3MessageCount(const std::string& status) {
  std::size_t i = 0;
  int count = 0;
  std::size_t digits = 0;
  while (i < status.size() && std::isdigit(static_cast<unsigned char>(status[i]))) {
    // Nine digits, at most 999999999, fit in an int.
    if (++digits > 9) return std::nullopt;
    count = count * 10 + (status[i] - '0');
    ++i;
  }
  if (digits == 0 || (i < status.size() && status[i] != ' ')) return std::nullopt;
  return count;
}

}  // namespace quillet

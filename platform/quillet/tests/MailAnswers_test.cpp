// The answer readers on the byte streams servers send, whole and cut into
// the smallest pieces, with their caps.
#include "MailAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MailHeader.h"

namespace quillet {
namespace {

// Feeds text in pieces of chunk bytes; the bytes the reader left unused.
template <typename Answer>
std::string FeedInPieces(Answer& answer, const std::string& text, std::size_t chunk) {
  // Counts the bytes the reader reports as used, not those offered, so the returned rest starts
  // exactly where the reader stopped.
  std::size_t at = 0;
  while (at < text.size() && answer.State() == AnswerState::kMore) {
    const std::string piece = text.substr(at, chunk);
    const std::size_t used = answer.Feed(piece);
    at += used;
    // Taking less than the piece means the reader has stopped inside it; the rest belongs to
    // whatever follows.
    if (used < piece.size()) break;
  }
  return text.substr(at);
}

const std::string kHeader = "From: A <a@b.c>\r\nSubject: hi\r\n\r\n";

TEST(ImapAnswerReader, TakesTheFetchedSectionInEveryForm) {
  struct Case {
    std::string answer;
    bool ok;
    // nullopt means that no section came at all, while a section sent as NIL is present and empty.
    std::optional<std::string> section;
  };
  // The size in braces counts bytes, line ends included: kHeader has 32, so this starts with
  // "{32}".
  const std::string literal = "{" + std::to_string(kHeader.size()) + "}\r\n" + kHeader;
  const std::vector<Case> cases = {
      {"* 2 FETCH (UID 7 BODY[HEADER.FIELDS (FROM DATE SUBJECT)] " + literal + ")\r\nQ1 OK done\r\n", true,
       kHeader},
      // UID after the literal, FLAGS before it, a non-synchronising literal.
      {"* 2 FETCH (FLAGS (\\Seen) BODY[HEADER.FIELDS (FROM DATE SUBJECT)] {" +
           std::to_string(kHeader.size()) + "+}\r\n" + kHeader + " UID 7)\r\nQ1 OK done\r\n",
       true, kHeader},
      {"* 2 FETCH (UID 7 BODY[HEADER.FIELDS (FROM DATE SUBJECT)] \"Subject: q\\\"x\\\"\")\r\nQ1 OK\r\n", true,
       std::string("Subject: q\"x\"")},
      {"* 2 FETCH (UID 7 BODY[HEADER.FIELDS (FROM DATE SUBJECT)] NIL)\r\nQ1 OK\r\n", true, std::string()},
      // A literal that holds a forged tagged line does not end the answer.
      {"* 1 FETCH (BODY[HEADER] {14}\r\nQ1 OK forged\r\n)\r\nQ1 NO real\r\n", false,
       std::string("Q1 OK forged\r\n")},
      // Untagged noise and another command's tag before the real end.
      {"* 3 EXISTS\r\nQ0 OK old\r\n+ go on\r\nQ1 BAD what\r\n", false, std::nullopt},
      {"Q1 OK [READ-ONLY] Examine completed\r\n", true, std::nullopt},
  };
  for (const Case& c : cases) {
    // Single bytes split each CRLF and the literal's size; pieces of 7 can hold the end of one
    // answer and the start of the next. The 37-byte "Q1 OK [READ-ONLY]" case leaves 2 bytes for
    // its sixth piece, which also carries "* 9 E".
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, c.answer.size()}) {
      ImapAnswer answer("Q1");
      const std::string left = FeedInPieces(answer, c.answer + "* 9 EXISTS\r\n", chunk);
      ASSERT_EQ(answer.State(), AnswerState::kDone) << c.answer;
      // kDone says just that the tagged line arrived; a NO or BAD there is a complete answer with
      // Ok() false.
      EXPECT_EQ(answer.Ok(), c.ok) << c.answer;
      EXPECT_EQ(answer.Section(), c.section) << c.answer;
      // What follows the answer is left for the next one.
      EXPECT_EQ(left, "* 9 EXISTS\r\n") << c.answer << " in pieces of " << chunk;
    }
  }
}

TEST(ImapAnswerReader, SearchKeepsTheNewestUidsOfAnyLength) {
  std::string list = "* SEARCH";
  for (std::uint32_t uid = 1; uid <= kMaxListedMessages + 500; ++uid) list += " " + std::to_string(uid);
  // 4294967295 is the largest 32-bit value and must be kept. The three entries after it, one too
  // large by 1, one not a number and one far too long, must be dropped without spoiling the rest.
  list += " 4294967295 4294967296 x12 123456789012345678901234567890\r\nQ1 OK\r\n";
  // Pieces of 3 bytes cut many numbers in the middle, so digits must carry over from one Feed to
  // the next.
  for (std::size_t chunk : {std::size_t{3}, std::size_t{4096}, list.size()}) {
    ImapAnswer answer("Q1");
    FeedInPieces(answer, list, chunk);
    ASSERT_EQ(answer.State(), AnswerState::kDone);
    const std::vector<std::uint32_t> uids = answer.SearchUids();
    ASSERT_EQ(uids.size(), kMaxListedMessages);
    EXPECT_EQ(uids.front(), 4294967295u);
    EXPECT_EQ(uids[1], kMaxListedMessages + 500);
    // The largest UID takes one place, leaving kMaxListedMessages - 1 for the run that counts down
    // from kMaxListedMessages + 500, which therefore ends at 502.
    EXPECT_EQ(uids.back(), 502u);
  }
  // A search without matches is a success with an empty list, not a failure.
  ImapAnswer empty("Q1");
  empty.Feed("* SEARCH\r\nQ1 OK\r\n");
  EXPECT_TRUE(empty.Ok());
  EXPECT_TRUE(empty.SearchUids().empty());
}

TEST(ImapAnswerReader, CapsWhatItKeepsAndBreaksOnAbsurdAnswers) {
  // A section beyond the header cap is cut, and still read to its end.
  const std::string big(kMaxHeaderBlock + 100, 'h');
  ImapAnswer answer("Q1");
  FeedInPieces(answer,
               "* 1 FETCH (BODY[HEADER.FIELDS (FROM)] {" + std::to_string(big.size()) + "}\r\n" + big +
                   ")\r\nQ1 OK\r\n",
               1000);
  // Reaching kDone shows that the bytes beyond the cap were still counted as part of the literal;
  // otherwise the tagged line would not be found.
  ASSERT_EQ(answer.State(), AnswerState::kDone);
  EXPECT_EQ(answer.Section()->size(), kMaxHeaderBlock);

  ImapAnswer declared("Q1");
  // The declared size alone breaks the reader, before a byte of the literal has come.
  declared.Feed("* 1 FETCH (BODY[] {99999999999}\r\n");
  EXPECT_EQ(declared.State(), AnswerState::kBroken);

  // An endless line is cut; an endless answer breaks the reader.
  ImapAnswer endless("Q1");
  const std::string junk(1024 * 1024, 'j');
  // The junk holds no line end, so no line ever completes; the reader has to give up within 40
  // MiB, where the loop stops.
  for (int i = 0; i < 40 && endless.State() == AnswerState::kMore; ++i) endless.Feed(junk);
  EXPECT_EQ(endless.State(), AnswerState::kBroken);
}

TEST(Pop3AnswerReader, ReadsStatusAndDotStuffedLines) {
  struct Case {
    bool multiLine;
    std::string answer;
    bool ok;
    std::string status;
    std::string body;
  };
  // A lone dot ends a multi-line body and a doubled leading dot loses one. Lines ending in a bare
  // LF are kept with CRLF, and -ERR ends the answer after its first line even when multiLine is
  // set.
  const std::vector<Case> cases = {
      {false, "+OK 2 320\r\n", true, "2 320", ""},
      {false, "-ERR no such message\r\n", false, "no such message", ""},
      {true, "+OK top\r\nSubject: a\r\n..dotted\r\n\r\n.\r\n", true, "top", "Subject: a\r\n.dotted\r\n\r\n"},
      {true, "+OK\nSubject: lf\n.\n", true, "", "Subject: lf\r\n"},
      {true, "-ERR gone\r\n", false, "gone", ""},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t{1}, c.answer.size()}) {
      Pop3Answer answer(c.multiLine);
      const std::string left = FeedInPieces(answer, c.answer + "+OK next\r\n", chunk);
      ASSERT_EQ(answer.State(), AnswerState::kDone) << c.answer;
      EXPECT_EQ(answer.Ok(), c.ok) << c.answer;
      EXPECT_EQ(answer.Status(), c.status) << c.answer;
      EXPECT_EQ(answer.Body(), c.body) << c.answer;
      EXPECT_EQ(left, "+OK next\r\n") << c.answer;
    }
  }
  Pop3Answer garbage(false);
  // A first line with neither +OK nor -ERR is no POP3 status, so the reader breaks instead of
  // reporting a refusal.
  garbage.Feed("HELLO\r\n");
  EXPECT_EQ(garbage.State(), AnswerState::kBroken);

  Pop3Answer big(true);
  FeedInPieces(big, "+OK\r\n" + std::string(kMaxHeaderBlock * 2, 'x') + "\r\nSubject: b\r\n.\r\n", 5000);
  ASSERT_EQ(big.State(), AnswerState::kDone);
  // The first line alone fills the cap, so nothing of "Subject: b" is kept, yet the final dot is
  // still recognised.
  EXPECT_EQ(big.Body().size(), kMaxHeaderBlock);

  EXPECT_EQ(Pop3MessageCount("2 320"), 2);
  EXPECT_EQ(Pop3MessageCount("0 0"), 0);
  // Unreadable text gives no value, which keeps it apart from an empty mailbox, whose count is 0.
  EXPECT_EQ(Pop3MessageCount("many"), std::nullopt);
  // 12345678901 does not fit in 32 bits; it gives no value rather than a wrapped count.
  EXPECT_EQ(Pop3MessageCount("12345678901 1"), std::nullopt);
}

}  // namespace
}  // namespace quillet

// Fuzz target for the mail library's reading of server answers
// (platform/quillet): IMAP FETCH and SEARCH answers and POP3 TOP answers, fed
// in pieces, then the header block they carry through the field reader, the
// RFC 2047 decoding, the sender split and the date.
//
// The first byte picks the protocol (even IMAP, odd POP3), the second the
// size of the pieces (1 to 256 bytes). Besides "no crash, no leak, no read
// past the data", it checks that the reader used no byte past its answer,
// that what it keeps stays within its caps, that the same bytes whole read
// the same, and that every decoded text is valid UTF-16 no longer than its
// field.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "MailAnswers.h"
#include "MailHeader.h"
#include "MailText.h"
#include "utf/Utf.h"

namespace {

using palvo::fuzz::Check;

template <typename Answer>
std::size_t FeedInPieces(Answer& answer, std::string_view data, std::size_t piece) {
  std::size_t at = 0;
  while (at < data.size() && answer.State() == quillet::AnswerState::kMore) {
    // A copy of exactly the piece, so that ASan sees any read past it.
    const std::string chunk(data.substr(at, piece));
    const std::size_t used = answer.Feed(chunk);
    Check(used <= chunk.size(), "a reader used more than it was given");
    at += used;
    if (used < chunk.size()) {
      Check(answer.State() != quillet::AnswerState::kMore, "a reader left bytes unused while it wants more");
      break;
    }
  }
  return at;
}

void CheckText(const std::u16string& text, const char* what) {
  Check(quillet::IsValidUtf16(text), what);
  // Each decoded unit comes from at least one byte of the field.
  Check(text.size() <= quillet::kMaxFieldValue, "a decoded text is longer than its field");
}

void CheckHeaderBlock(std::string_view block) {
  const quillet::HeaderFields fields = quillet::ExtractHeaderFields(block);
  for (const std::string* field : {&fields.from, &fields.date, &fields.subject})
    Check(field->size() <= quillet::kMaxFieldValue, "a field beyond its cap");
  const quillet::MailHeader header = quillet::DecodeHeaderBlock(block);
  CheckText(header.subject, "the subject is not valid UTF-16");
  CheckText(header.fromName, "the sender's name is not valid UTF-16");
  CheckText(header.fromEmail, "the sender's address is not valid UTF-16");
  Check(utf::Utf16ToUtf8(header.subject).size() <= 3 * quillet::kMaxFieldValue,
        "a subject too long as UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool pop3 = (data[0] & 1) != 0;
  const std::size_t piece = static_cast<std::size_t>(data[1]) + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  if (pop3) {
    quillet::Pop3Answer pieces(true);
    const std::size_t used = FeedInPieces(pieces, bytes, piece);
    quillet::Pop3Answer whole(true);
    const std::size_t usedWhole = FeedInPieces(whole, bytes, bytes.size() + 1);
    Check(used == usedWhole && pieces.Body() == whole.Body() && pieces.Ok() == whole.Ok(),
          "POP3 in pieces reads otherwise than whole");
    Check(pieces.Body().size() <= quillet::kMaxHeaderBlock, "a POP3 body beyond its cap");
    Check(pieces.Status().size() <= quillet::kMaxAnswerLine, "a POP3 status beyond its cap");
    quillet::Pop3MessageCount(pieces.Status());
    CheckHeaderBlock(pieces.Body());
  } else {
    quillet::ImapAnswer pieces("Q0001");
    const std::size_t used = FeedInPieces(pieces, bytes, piece);
    quillet::ImapAnswer whole("Q0001");
    const std::size_t usedWhole = FeedInPieces(whole, bytes, bytes.size() + 1);
    Check(used == usedWhole && pieces.Section() == whole.Section() && pieces.Ok() == whole.Ok() &&
              pieces.SearchUids() == whole.SearchUids(),
          "IMAP in pieces reads otherwise than whole");
    Check(pieces.SearchUids().size() <= quillet::kMaxListedMessages, "more UIDs kept than listed");
    if (pieces.Section()) {
      Check(pieces.Section()->size() <= quillet::kMaxHeaderBlock, "an IMAP section beyond its cap");
      CheckHeaderBlock(*pieces.Section());
    }
  }
  // The raw bytes as a header block of their own, and as the three fields.
  CheckHeaderBlock(bytes);
  const std::string_view field = bytes.substr(0, quillet::kMaxFieldValue);
  CheckText(quillet::DecodeHeaderText(field), "a decoded field is not valid UTF-16");
  std::u16string address;
  std::u16string name;
  quillet::SplitFrom(field, address, name);
  CheckText(address, "an address is not valid UTF-16");
  CheckText(name, "a name is not valid UTF-16");
  quillet::ParseMailDate(field);
  return 0;
}

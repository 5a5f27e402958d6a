#pragma once

// Reading one message's header block: the "From", "Date" and "Subject"
// fields, RFC 2047 encoded words, the sender split into address and name,
// and the date in UTC seconds. Any thread; no state. The input is outside
// bytes: nothing here trusts its form, and every result is bounded by it.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

// A header block is kept up to this much; the rest is not read.
inline constexpr std::size_t kMaxHeaderBlock = 64 * 1024;
// A field's value is kept up to this much (before decoding).
inline constexpr std::size_t kMaxFieldValue = 4 * 1024;

struct MailHeader {
  std::int64_t date = 0;  // UTC seconds since 1970; 0 when unreadable
  std::u16string fromEmail;
  std::u16string fromName;
  std::u16string subject;
};

// The raw values of the three fields (unfolded, the first of each name,
// each cut to kMaxFieldValue), from a block cut to kMaxHeaderBlock.
struct HeaderFields {
  std::string from;
  std::string date;
  std::string subject;
};
HeaderFields ExtractHeaderFields(std::string_view block);

// An unstructured text with RFC 2047 encoded words (B and Q) decoded;
// blanks between two encoded words go, words of one charset are joined
// before decoding (a character may be cut between them), an encoded word in
// a charset Quillet does not read stays as it is, and raw bytes are read as
// UTF-8.
std::u16string DecodeHeaderText(std::string_view text);

// The first mailbox of a "From" value: "Name <address>", "address
// (Name)" or a bare address; the name unquoted and decoded.
void SplitFrom(std::string_view from, std::u16string& address, std::u16string& name);

// An RFC 5322 date ("Tue, 14 Nov 2023 22:13:20 +0100", obsolete zone names,
// two-digit years and comments included) in UTC seconds; 0 when it cannot
// be read.
std::int64_t ParseMailDate(std::string_view date);

// All of the above for one block; the texts are cleaned for display.
MailHeader DecodeHeaderBlock(std::string_view block);

}  // namespace quillet

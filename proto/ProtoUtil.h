#pragma once

// Helpers that every module uses with the protocol messages: checked parsing of bytes that come
// from outside, serialisation, the small builders of the signalling envelope, and the redacting
// debug printer for log lines.
//
// Any thread: the functions keep no state; a message may be used by one thread at a time.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "message.pb.h"

namespace palvo::proto {

enum class ParseStatus {
  kOk,
  kMalformed,        // not a valid encoding (truncated, bad tag, nesting too deep, ...)
  kMissingRequired,  // well formed, but a required field is absent (or holds an unlisted enum value)
  kTooLarge,         // more bytes than the library can parse in one call
};

struct ParseResult {
  ParseStatus status = ParseStatus::kOk;
  // What failed, for the caller's one log line: the missing fields' paths or the kind of damage.
  std::string detail;

  explicit operator bool() const { return status == ParseStatus::kOk; }
};

// Fills `out` from `size` bytes at `data`. On any failure `out` is left cleared, so a caller that
// ignores the result still never sees a half-read message. A value of an enum field that the
// schema does not list goes to the unknown fields and the field reads as absent.
ParseResult Parse(const void* data, std::size_t size, google::protobuf::Message& out);
ParseResult Parse(std::string_view bytes, google::protobuf::Message& out);

// The wire bytes of a whole message; nothing when a required field is missing, so a half-built
// request never leaves the process.
std::optional<std::string> Serialize(const google::protobuf::Message& message);

// The wire bytes of a message that the protocol sends partly filled on purpose; required fields
// that are absent are simply not written.
std::string SerializePartial(const google::protobuf::Message& message);

// The paths of the required fields that are missing, comma separated; empty for a whole message.
std::string MissingFields(const google::protobuf::Message& message);

// An envelope of `type` for the module named by `business`.
QuarvMessage MakeEnvelope(EMESSAGETYPE type, EBUSINESSTYPE business);

// The signalling heartbeat: eType 3 alone, no business type (08 03 on the wire).
QuarvMessage MakeHeartbeat();

// Whether a server answer reports success. An absent eResult reads as QUARV_SUCCESS, the enum's
// first value, but does not count as one: a reply without a result is not an acceptance.
bool IsSuccess(const QuarvMessage& answer);

// Redaction for log lines. A field is secret when its name says so (sPassword, sPwd, sPass,
// sSecret and the like), wherever it sits, so fields added later are covered without a list.
inline constexpr std::string_view kSecretMask = "******";

bool IsSecretField(const google::protobuf::FieldDescriptor& field);

// Replaces every present secret value with kSecretMask (a non-text secret is cleared), through
// sub-messages and repeated fields.
void RedactSecrets(google::protobuf::Message& message);

// A copy of `message` with its secrets masked; the original is left as it is.
std::unique_ptr<google::protobuf::Message> RedactedCopy(const google::protobuf::Message& message);

// The text form of a message (as DebugString gives it) with its secrets masked.
std::string RedactedDebugString(const google::protobuf::Message& message);
std::string RedactedShortDebugString(const google::protobuf::Message& message);

// The text form of bytes that should hold a message of `prototype`'s type, for trace lines of
// data sent or received. Missing required fields do not stop it; damaged bytes give a short note.
std::string RedactedDebugString(const void* data, std::size_t size,
                                const google::protobuf::Message& prototype);

}  // namespace palvo::proto

/*
 * Parses, serializes and masks protobuf messages of any type. Raw bytes pass Fits before
 * ParseBytes, which relies on it when it narrows the size to int. Parsing is partial, so Parse
 * checks the required fields itself in a separate step. Masking goes through reflection and
 * changes the message in place; the functions that return redacted text or a copy run it on an
 * object of their own.
 */
#include "ProtoUtil.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <vector>

namespace palvo::proto {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// The library takes the length as an int; anything longer cannot be one message.
constexpr std::size_t kMaxParseBytes = static_cast<std::size_t>(std::numeric_limits<int>::max());

// The size is tested first, so a null buffer with an oversized length is reported as too large;
// Parse picks its status by the same comparison. Null with size 0 passes and stands for an empty
// message.
bool Fits(const void* data, std::size_t size, std::string& why) {
  if (size > kMaxParseBytes) {
    why = std::to_string(size) + " bytes exceed the parser's limit";
    return false;
  }
  if (data == nullptr && size != 0) {
    why = "no buffer for " + std::to_string(size) + " bytes";
    return false;
  }
  return true;
}

bool ParseBytes(const void* data, std::size_t size, Message& out) {
  static constexpr char kEmpty = 0;
  return out.ParsePartialFromArray(data != nullptr ? data : &kEmpty, static_cast<int>(size));
}

// CPPTYPE_STRING covers string and bytes fields. Other types cannot hold the mask and are cleared,
// an embedded message with all its content. A repeated string keeps its length: three entries
// become three masks.
void MaskField(Message& message, const Reflection& reflection, const FieldDescriptor& field) {
  if (field.cpp_type() != FieldDescriptor::CPPTYPE_STRING) {
    reflection.ClearField(&message, &field);
    return;
  }
  const std::string mask(kSecretMask);
  if (field.is_repeated()) {
    const int count = reflection.FieldSize(message, &field);
    for (int i = 0; i < count; ++i) reflection.SetRepeatedString(&message, &field, i, mask);
  } else {
    reflection.SetString(&message, &field, mask);
  }
}

}  // namespace

ParseResult Parse(const void* data, std::size_t size, Message& out) {
  // Cleared before the checks, so that input refused by Fits also leaves out empty, as the other
  // failures do.
  out.Clear();
  ParseResult result;
  if (!Fits(data, size, result.detail)) {
    result.status = size > kMaxParseBytes ? ParseStatus::kTooLarge : ParseStatus::kMalformed;
    return result;
  }
  if (!ParseBytes(data, size, out)) {
    // A failed parse can leave the fields read so far in out.
    out.Clear();
    result.status = ParseStatus::kMalformed;
    result.detail = std::to_string(size) + " bytes are not a valid " + out.GetTypeName();
    return result;
  }
  if (!out.IsInitialized()) {
    result.status = ParseStatus::kMissingRequired;
    // The list of missing fields is taken from out and has to be built before the Clear.
    result.detail = out.GetTypeName() + " lacks " + out.InitializationErrorString();
    out.Clear();
  }
  return result;
}

ParseResult Parse(std::string_view bytes, Message& out) { return Parse(bytes.data(), bytes.size(), out); }

// Nothing is returned when a required field is unset; an empty string is a valid result, for a
// message with no fields set.
std::optional<std::string> Serialize(const Message& message) {
  if (!message.IsInitialized()) return std::nullopt;
  return message.SerializePartialAsString();
}

std::string SerializePartial(const Message& message) { return message.SerializePartialAsString(); }

std::string MissingFields(const Message& message) {
  return message.IsInitialized() ? std::string() : message.InitializationErrorString();
}

QuarvMessage MakeEnvelope(EMESSAGETYPE type, EBUSINESSTYPE business) {
  QuarvMessage envelope;
  envelope.set_etype(type);
  envelope.set_ebusinesstype(business);
  return envelope;
}

QuarvMessage MakeHeartbeat() {
  QuarvMessage envelope;
  envelope.set_etype(EMESSAGETYPE_HEARTBEAT);
  return envelope;
}

// An unset eresult reads as the field's default value, so presence is tested first and an answer
// without a result does not count as success.
bool IsSuccess(const QuarvMessage& answer) {
  return answer.has_eresult() && answer.eresult() == QUARV_SUCCESS;
}

// The words match anywhere in the name and in any case: "oldPwdHash" is secret through "pwd". A
// bare "pass" counts only at the end, so "sPass" matches and "passenger" does not.
bool IsSecretField(const FieldDescriptor& field) {
  std::string name = field.name();
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF,
  // which a plain char can hold.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  static constexpr std::array<std::string_view, 4> kSecretWords = {"password", "passwd", "pwd", "secret"};
  for (std::string_view word : kSecretWords) {
    if (name.find(word) != std::string::npos) return true;
  }
  // sPass and the like: a name that ends in "pass".
  return name.size() >= 4 && name.compare(name.size() - 4, 4, "pass") == 0;
}

void RedactSecrets(Message& message) {
  const Reflection* reflection = message.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  // Only fields that are set are listed, so masking never adds one that was absent. The list is
  // complete before the loop starts changing the message.
  reflection->ListFields(message, &fields);
  for (const FieldDescriptor* field : fields) {
    // Tested before the message case, so an embedded message with a secret name is cleared whole
    // and not searched field by field.
    if (IsSecretField(*field)) {
      MaskField(message, *reflection, *field);
    } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      if (field->is_repeated()) {
        const int count = reflection->FieldSize(message, field);
        for (int i = 0; i < count; ++i)
          RedactSecrets(*reflection->MutableRepeatedMessage(&message, field, i));
      } else {
        RedactSecrets(*reflection->MutableMessage(&message, field));
      }
    }
  }
}

std::unique_ptr<Message> RedactedCopy(const Message& message) {
  // New on the source gives an empty message of the same concrete type, which CopyFrom needs; the
  // original stays unmasked.
  std::unique_ptr<Message> copy(message.New());
  copy->CopyFrom(message);
  RedactSecrets(*copy);
  return copy;
}

std::string RedactedDebugString(const Message& message) { return RedactedCopy(message)->DebugString(); }

std::string RedactedShortDebugString(const Message& message) {
  return RedactedCopy(message)->ShortDebugString();
}

// The prototype supplies only the type. Required fields are not checked, so an incomplete message
// is still printed, and on failure the text names the size but shows none of the bytes.
std::string RedactedDebugString(const void* data, std::size_t size, const Message& prototype) {
  std::unique_ptr<Message> message(prototype.New());
  std::string why;
  if (!Fits(data, size, why)) return "<" + why + ">";
  if (!ParseBytes(data, size, *message)) {
    return "<" + std::to_string(size) + " bytes that are not a valid " + prototype.GetTypeName() + ">";
  }
  RedactSecrets(*message);
  return message->DebugString();
}

}  // namespace palvo::proto

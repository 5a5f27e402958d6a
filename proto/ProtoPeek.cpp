/*
 * Reads a single varint out of serialized protobuf bytes by walking their tags, without building a
 * message. PeekVarint checks its arguments and starts Scan, which calls itself for embedded
 * messages on the path and writes hits into one shared optional, so a later hit replaces an
 * earlier one. IsOtherDBType judges that result against the wanted types.
 */
#include "ProtoPeek.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <limits>

#include "mediamessage.pb.h"

namespace palvo::proto {

namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

// Walks one message's fields for path[0..depth); the nested ones recursively. A field of the
// path with another wire type is an unknown field to a parse, and skipped the same way here.
bool Scan(const std::uint8_t* data, int size, const int* path, std::size_t depth,
          std::optional<std::uint64_t>& found) {
  CodedInputStream in(data, size);
  while (in.CurrentPosition() < size) {
    const std::uint32_t tag = in.ReadTagNoLastTag();
    // Bytes remain at this point, so 0 means a broken tag and not the end of the message.
    if (tag == 0) return false;
    const int field = static_cast<int>(WireFormatLite::GetTagFieldNumber(tag));
    const WireFormatLite::WireType type = WireFormatLite::GetTagWireType(tag);
    // For path {3}, the bytes 0x18 0x05 match: 0x18 is field 3 shifted left by three bits plus
    // wire type 0, and the value is 5.
    if (field == path[0] && depth == 1 && type == WireFormatLite::WIRETYPE_VARINT) {
      std::uint64_t value = 0;
      if (!in.ReadVarint64(&value)) return false;
      found = value;
    } else if (field == path[0] && depth > 1 && type == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
      std::uint32_t length = 0;
      const void* inner = nullptr;
      int available = 0;
      // Bounding length by size, itself a positive int, keeps the casts to int below from turning
      // negative.
      if (!in.ReadVarint32(&length) || length > static_cast<std::uint32_t>(size)) return false;
      // An empty embedded message has nothing to search. As the last field it also leaves no bytes
      // to point at, and GetDirectBufferPointer would report a failure.
      if (length > 0 &&
          (!in.GetDirectBufferPointer(&inner, &available) || static_cast<std::uint32_t>(available) < length))
        return false;
      if (length > 0 && !Scan(static_cast<const std::uint8_t*>(inner), static_cast<int>(length), path + 1,
                              depth - 1, found))
        return false;
      // Getting the direct pointer does not move the stream, so the embedded bytes are stepped
      // over here.
      if (!in.Skip(static_cast<int>(length))) return false;
    } else if (!WireFormatLite::SkipField(&in, tag)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::uint64_t> PeekVarint(const void* data, std::size_t size, std::initializer_list<int> path) {
  if (path.size() == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      (data == nullptr && size != 0))
    return std::nullopt;
  std::optional<std::uint64_t> found;
  // A value found before the malformed spot is dropped too.
  if (size > 0 &&
      !Scan(static_cast<const std::uint8_t*>(data), static_cast<int>(size), path.begin(), path.size(), found))
    return std::nullopt;
  return found;
}

bool IsOtherDBType(const void* data, std::size_t size, std::initializer_list<int> wanted) {
  return IsOtherDBType(PeekVarint(data, size, {MDBMediaMessage::kEDBMessageTypeFieldNumber}), wanted);
}

bool IsOtherDBType(std::optional<std::uint64_t> type, std::initializer_list<int> wanted) {
  // An unlisted value is an unknown field to a parse: the field reads as absent then.
  if (!type || *type > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
      !EDBMESSAGETYPE_IsValid(static_cast<int>(*type)))
    return false;
  // With {1, 2} wanted, type 2 gives false and another listed type gives true; an empty list makes
  // every listed type "other".
  return std::find(wanted.begin(), wanted.end(), static_cast<int>(*type)) == wanted.end();
}

}  // namespace palvo::proto

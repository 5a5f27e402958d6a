/*
 * Converts between JSON text and Value, with nlohmann's library doing the reading and writing.
 * Parse turns text into the library's tree and FromLibrary copies that into Values; Write goes the
 * other way through ToLibrary. Library exceptions raised while parsing end up as error text in the
 * result. The hex helpers carry raw bytes through JSON strings and build on FromHex, which rejects
 * bad text.
 */
#include "Json.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace standin::json {

namespace {

using Library = nlohmann::json;

// Don't nest deeper than this: control lines are flat.
constexpr int kMaxDepth = 32;

// Items(), Members() and operator[] return references, so they need objects that outlive the call
// when there is nothing to return.
const Array kNoItems;
const Object kNoMembers;
const Value kNull;

// The library's value as ours: numbers become doubles, as Value keeps them.
bool FromLibrary(const Library& in, int depth, Value& out, std::string& error) {
  // The root has depth 0: a value inside 32 arrays is accepted, one inside 33 is refused.
  if (depth > kMaxDepth) {
    error = "too deep";
    return false;
  }
  switch (in.type()) {
    case Library::value_t::null:
      out = Value();
      return true;
    case Library::value_t::boolean:
      out = Value(in.get<bool>());
      return true;
    case Library::value_t::number_integer:
      // A double holds whole numbers exactly up to 2^53; larger ones may be rounded.
      out = Value(static_cast<double>(in.get<std::int64_t>()));
      return true;
    case Library::value_t::number_unsigned:
      out = Value(static_cast<double>(in.get<std::uint64_t>()));
      return true;
    case Library::value_t::number_float: {
      const double number = in.get<double>();
      if (!std::isfinite(number)) {
        error = "bad number";
        return false;
      }
      out = Value(number);
      return true;
    }
    case Library::value_t::string:
      out = Value(in.get<std::string>());
      return true;
    case Library::value_t::array: {
      Array items;
      items.reserve(in.size());
      for (const Library& item : in) {
        // The element is added first and filled in place, so the nested value needs no extra copy.
        items.emplace_back();
        if (!FromLibrary(item, depth + 1, items.back(), error)) return false;
      }
      out = Value(std::move(items));
      return true;
    }
    case Library::value_t::object: {
      Object members;
      for (const auto& [key, member] : in.items()) {
        if (!FromLibrary(member, depth + 1, members[key], error)) return false;
      }
      out = Value(std::move(members));
      return true;
    }
    default:
      error = "unexpected value";
      return false;
  }
}

// Numbers are written as the whole numbers that Int() gives.
Library ToLibrary(const Value& value) {
  if (value.IsNull()) return nullptr;
  if (value.IsBool()) return value.Bool();
  // Int() cuts toward zero, so 2.7 is written as 2 and -2.7 as -2.
  if (value.IsNumber()) return value.Int();
  if (value.IsString()) return value.Str();
  if (value.IsArray()) {
    Library items = Library::array();
    for (const Value& item : value.Items()) items.push_back(ToLibrary(item));
    return items;
  }
  // Only an object is left at this point.
  Library members = Library::object();
  for (const auto& [key, member] : value.Members()) members[key] = ToLibrary(member);
  return members;
}

}  // namespace

const Array& Value::Items() const {
  return IsArray() ? *std::get<std::shared_ptr<Array>>(m_value) : kNoItems;
}

const Object& Value::Members() const {
  return IsObject() ? *std::get<std::shared_ptr<Object>>(m_value) : kNoMembers;
}

// A missing key and a value that is no object both give the shared null, so lookups can be chained
// and callers need only test the kind they expect.
const Value& Value::operator[](const std::string& key) const {
  const Object& members = Members();
  auto it = members.find(key);
  return it == members.end() ? kNull : it->second;
}

ParseResult Parse(std::string_view text) {
  ParseResult result;
  Library parsed;
  try {
    parsed = Library::parse(text);
  } catch (const Library::exception& e) {
    result.error = e.what();
    return result;
  }
  // Any refusal below the root fails the whole text; the caller gets null and the error, not a
  // partial tree.
  if (!FromLibrary(parsed, 0, result.value, result.error)) result.value = Value();
  return result;
}

std::string Write(const Value& value) {
  // One line: line breaks inside strings are escaped. A string that is no
  // UTF-8 is written with U+FFFD for its bad bytes, so the line stays JSON.
  return ToLibrary(value).dump(-1, ' ', false, Library::error_handler_t::replace);
}

std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // The bytes must be unsigned: a negative char would shift to a negative index into kDigits.
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
  // Each byte takes two digits, so an odd length is refused. Empty text is valid and gives no
  // bytes.
  if (hex.size() % 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "7f" gives 7 * 16 + 15 = 127. Both digit cases are accepted.
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

std::optional<std::vector<std::string>> FromHexList(const Value& list) {
  // Items are collected apart from the caller's data, so one bad item discards the whole list.
  std::vector<std::string> items;
  for (const Value& hex : list.Items()) {
    auto bytes = FromHex(hex.Str());
    if (!bytes) return std::nullopt;
    items.push_back(std::move(*bytes));
  }
  return items;
}

bool ReadHexList(const Value& request, const std::string& key, std::vector<std::string>& out,
                 std::string& error) {
  // A missing key or a value that is no array counts as success and leaves out as it was, so the
  // caller's present setting stays.
  if (!request[key].IsArray()) return true;
  auto items = FromHexList(request[key]);
  if (!items) {
    error = "bad hex in " + key;
    return false;
  }
  out = std::move(*items);
  return true;
}

std::string Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    // FNV-1a needs the XOR before the multiplication; the product wraps modulo 2^64, which
    // unsigned arithmetic guarantees.
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // Sixteen digits and the terminating zero. Padding with zeros keeps every fingerprint the same
  // length, even for a small hash.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace standin::json

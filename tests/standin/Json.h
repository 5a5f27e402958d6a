#pragma once

// The small JSON of the stand-in's control lines: null, booleans, numbers,
// strings, arrays and objects, read and written by nlohmann's JSON library.
// Parse refuses anything else, numbers that are not finite and nesting
// deeper than 32, with an error text; Write gives one line (no raw line
// breaks), numbers as whole numbers.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace standin::json {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value>;

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : m_value(b) {}
  Value(int n) : m_value(static_cast<double>(n)) {}
  Value(std::int64_t n) : m_value(static_cast<double>(n)) {}
  Value(std::uint64_t n) : m_value(static_cast<double>(n)) {}
  Value(double n) : m_value(n) {}
  Value(const char* s) : m_value(std::string(s)) {}
  Value(std::string s) : m_value(std::move(s)) {}
  Value(Array a) : m_value(std::make_shared<Array>(std::move(a))) {}
  Value(Object o) : m_value(std::make_shared<Object>(std::move(o))) {}

  bool IsNull() const { return m_value.index() == 0; }
  bool IsBool() const { return std::holds_alternative<bool>(m_value); }
  bool IsNumber() const { return std::holds_alternative<double>(m_value); }
  bool IsString() const { return std::holds_alternative<std::string>(m_value); }
  bool IsArray() const { return std::holds_alternative<std::shared_ptr<Array>>(m_value); }
  bool IsObject() const { return std::holds_alternative<std::shared_ptr<Object>>(m_value); }

  // Each gives the fallback when the value is of another kind.
  bool Bool(bool fallback = false) const { return IsBool() ? std::get<bool>(m_value) : fallback; }
  std::int64_t Int(std::int64_t fallback = 0) const {
    return IsNumber() ? static_cast<std::int64_t>(std::get<double>(m_value)) : fallback;
  }
  std::string Str(std::string fallback = {}) const {
    return IsString() ? std::get<std::string>(m_value) : std::move(fallback);
  }
  const Array& Items() const;
  const Object& Members() const;
  // A member of an object; null when absent or not an object.
  const Value& operator[](const std::string& key) const;

 private:
  std::variant<std::monostate, bool, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>>
      m_value;
};

struct ParseResult {
  Value value;
  std::string error;  // empty on success
};

ParseResult Parse(std::string_view text);
std::string Write(const Value& value);

// Lower-case hexadecimal of bytes, and back (nullopt for a bad text).
std::string ToHex(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view hex);
// The bytes of each hex string of an array; nullopt when one is not hex.
std::optional<std::vector<std::string>> FromHexList(const Value& list);
// A control line's array request[key] of hex strings into out, when there is
// one; false with an error text, out untouched, when an item is not hex.
bool ReadHexList(const Value& request, const std::string& key, std::vector<std::string>& out,
                 std::string& error);

// FNV-1a, 64 bits, as 16 hexadecimal digits: how the stand-in names a
// payload it does not keep.
std::string Fingerprint(std::string_view bytes);

}  // namespace standin::json

/*
 * Converts names between UTF-8 and UTF-16 and cuts them to a caller's buffer.
 */
#include "Text.h"

#include <algorithm>

#include "utf/Utf.h"

namespace lumora {

std::u16string ToUtf16(std::string_view text) { return utf::Utf8ToUtf16(text); }

std::string ToUtf8(const char16_t* text) { return text ? utf::Utf16ToUtf8(text) : std::string(); }

bool CopyName(std::string_view text, char16_t* buffer, int capacity) {
  if (!buffer || capacity < 1) return false;
  const std::u16string wide = ToUtf16(text);
  std::size_t n = std::min(wide.size(), static_cast<std::size_t>(capacity - 1));
  // Drops a high surrogate cut from its partner: one letter and a pair at capacity 3 leave the
  // letter.
  if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  wide.copy(buffer, n);
  buffer[n] = 0;
  return true;
}

}  // namespace lumora

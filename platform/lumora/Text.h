#pragma once

// Names cross the engine's interface as UTF-16; inside they are UTF-8
// (the conversions of utf/Utf.h).

#include <string>
#include <string_view>

namespace lumora {

// Invalid sequences become U+FFFD.
std::u16string ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD; null gives the empty string.
std::string ToUtf8(const char16_t* text);
// Copies text, zero-terminated and cut to capacity characters (a surrogate
// pair is not split); false for a null buffer or a capacity below 1.
bool CopyName(std::string_view text, char16_t* buffer, int capacity);

}  // namespace lumora

#pragma once

// Device names: SDL speaks UTF-8, the term's callers UTF-16.

#include <string>
#include <string_view>

namespace audioterm {

// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace audioterm

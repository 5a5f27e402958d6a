#pragma once

// Texts of mail headers: the character sets that headers name, UTF-16
// checks, and the clean-up of decoded texts (UTF-8 and UTF-16 convert
// through utf/Utf.h). Any thread; no state.

#include <string>
#include <string_view>

namespace quillet {

// A null text gives "".
std::u16string FromUtf16(const char16_t* text);
// Whether every surrogate is paired.
bool IsValidUtf16(std::u16string_view text);

// Appends the UTF-16 of bytes in charset (a header's name for it, any
// case): UTF-8, US-ASCII, GBK, GB2312, GB18030 and the ISO-8859 sets.
// Undecodable bytes become U+FFFD. False, nothing appended, for another
// charset.
bool AppendCharset(std::string_view charset, std::string_view bytes, std::u16string& out);

// Control characters (C0, DEL and C1) become blanks, and blanks at either
// end go: a header text is one line for display and for XML attributes.
void CleanDisplayText(std::u16string& text);

}  // namespace quillet

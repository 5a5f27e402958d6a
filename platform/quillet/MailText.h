#pragma once

// Texts of mail headers: UTF-8 and UTF-16, the character sets that headers
// name, and the clean-up of decoded texts. Any thread; no state.

#include <string>
#include <string_view>

namespace quillet {

// Appends the UTF-16 of utf8; each byte that does not start a valid
// sequence becomes U+FFFD.
void AppendUtf8(std::string_view utf8, std::u16string& out);
// UTF-8 of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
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

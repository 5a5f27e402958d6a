#pragma once

// UTF-8 and UTF-16 (std::u16string) for every layer that converts between
// them: the module runtime, the audio term, the video engine and the mail
// library. A small static library with nothing below it, so that each of
// them may link it. Any thread; no state.
//
// Invalid input is replaced, never refused: an ill-formed UTF-8 sequence
// becomes one U+FFFD for its longest start that could still have been
// well formed (at least one byte), and decoding goes on at the first byte
// that does not fit it (the Unicode Standard's recommended practice), so no
// byte is lost silently and none is read twice; a lone surrogate in UTF-16
// becomes U+FFFD. NUL is an ordinary character here.

#include <cstddef>
#include <string>
#include <string_view>

namespace utf {

// What stands for text that cannot be decoded.
inline constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[i] (i < text.size()), i advanced past it;
// kReplacement for an ill-formed sequence.
char32_t DecodeUtf8(std::string_view text, std::size_t& i);
// Appends the UTF-8 of a code point up to U+10FFFF.
void AppendUtf8(std::string& out, char32_t cp);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace utf

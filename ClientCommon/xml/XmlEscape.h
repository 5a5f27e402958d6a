#pragma once

// Escaping between plain text and XML text, for attribute values and text
// alike. Any thread; no state.

#include <cstddef>
#include <string>
#include <string_view>

// Returns text with the XML special characters replaced:
//   "  &quot;    &  &amp;    '  &apos;    <  &lt;    >  &gt;
//   TAB &#9;     LF &#10;    CR &#13;
//   every other byte below 0x20 (NUL included): U+FFFD (EF BF BD)
// Every other byte, UTF-8 sequences included, is copied as it is.
// Tab, line feed and carriage return are written as character references so
// that they survive attribute-value normalisation; the other control bytes
// may not appear in an XML document at all, and one of them would make the
// whole text unreadable, so each becomes the Unicode replacement character.
std::string XmlEscape(std::string_view text);

// Appends XmlEscape(text) to out without a temporary string.
void XmlEscapeAppend(std::string& out, std::string_view text);

// Decodes the five predefined entities ("&amp;", "&quot;", "&apos;", "&lt;",
// "&gt;", case-sensitive) in length bytes of text into out. With append false
// out is overwritten, otherwise the result goes after its current contents.
// One pass: "&amp;lt;" gives "&lt;". Numeric references and other names, and
// an ampersand that starts none of the five, are copied unchanged.
void XmlUnescape(std::string& out, const char* text, std::size_t length, bool append);

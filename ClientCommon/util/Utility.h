#pragma once

// Free routines every module carries: identifier texts, number texts and
// their parsing, time texts, text conversions, URL helpers and file
// operations. No state, no initialisation; every routine is reentrant and may
// run on any thread.
//
// Text crossing the bus is UTF-8 and so is the system code page here, so the
// "Ansi" conversions only repair invalid UTF-8. UTF-16 text is std::u16string.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// A new random UUID, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case.
std::string CreateUUIDString();

// Decimal texts, no padding, '-' for negatives, independent of the locale.
std::string IntToString(int value);
std::string Int64ToString(int64_t value);
// Six significant digits in the %g style ("0.1", "1e+06").
std::string DoubleToString(double value);

// Leading white space is skipped and reading stops at the first character
// that does not fit; a text without a number gives 0. Values out of range
// saturate at the type's limits.
int StringToInt(std::string_view text);
int32_t StringToLong(std::string_view text);
int64_t StringToInt64(std::string_view text);
// Reads the C locale's form whatever the process locale is.
double StringToDouble(std::string_view text);
// Reads the hexadecimal address text of a pointer item (16 upper-case digits,
// a "0x" prefix is accepted); 0 when there is none.
void* StringToPointer(std::string_view text);

// Local time as "YYYYMMDD hh:mm".
std::string GetCurrentTimeText();
// Reads a local time "YYYYMMDDhhmm" (anything after the twelfth character is
// ignored, seconds are 0, the C library decides daylight saving) and returns
// the seconds since 1970-01-01 00:00 UTC as text; "-1" when the text is
// shorter than twelve characters or the time cannot be represented.
std::string TimeTextToSecondsText(std::string_view text);

// UTF-16 <-> UTF-8 and the system code page. Invalid input is replaced with
// U+FFFD, never refused; the result ends at the first NUL of the converted text.
std::string WideToAnsi(std::u16string_view text);
std::u16string AnsiToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

// Whether text is UTF-8 that an XML text may hold: no invalid sequence, no
// U+FFFE or U+FFFF (NUL and other control bytes count as valid here).
bool IsValidUtf8(std::string_view text);
// text with each invalid UTF-8 sequence (its longest valid-looking prefix),
// and each U+FFFE and U+FFFF, replaced by U+FFFD; every other byte stays,
// NUL included.
std::string RepairUtf8(std::string_view text);

// Percent-encodes a whole URL: letters, digits and $-_.+!*'(),&/:;=?@ stay,
// every other byte becomes %XX (upper case).
std::string UrlEncode(std::string_view text);
// Percent-encodes one value for a query or path segment: only the RFC 3986
// unreserved characters (letters, digits, -._~) stay.
std::string UrlEncodeComponent(std::string_view text);

// Host and port of "scheme://host[:port]/...". Without a port: 443 for https,
// 80 otherwise. Without "//" the text is read as "host[:port][/...]". A port
// that is not a number gives 0.
void SplitUrlHostPort(std::string_view url, std::string& host, int& port);

// The text without "<xml>" and "</xml>" (its first 5 and last 6 characters);
// empty when it is shorter than 11 characters.
std::string StripXmlRoot(std::string_view text);

// The part after the last "/" or "\", or the whole path without either. Use
// palvo::util::SafeLocalFileName for names that come from outside.
std::string GetFileNameFromPath(std::string_view path);

// Size of a file in bytes; -1 when it cannot be examined.
int64_t GetFileSize64(const std::u16string& path);
int64_t GetFileSize64(const std::string& path);

// $TMPDIR (else "/tmp"), always ending in "/".
std::string GetTempDirectory();

// mkdir -p: creates every missing folder along the path; "/" and "\" both
// separate. False at the first folder that cannot be created (folders made so
// far stay) and for an empty path; true when everything exists.
bool CreateDirectories(const std::string& path);

// Deletes a folder with everything in it, deepest first. Symbolic links are
// removed as links, never followed; a path that is itself a link is refused.
// Returns 0 when the folder went, -1 when it stays (something inside could not
// be deleted) or cannot be opened, and for an empty path.
int DeleteDirectoryTree(const std::string& path);

// Removes a file (not a folder); true when it was removed.
bool DeleteFileUtf8(const std::string& path);
// Renames oldPath to newPath; fails when newPath exists, so that a rename
// never replaces a file silently.
bool RenameFileUtf8(const std::string& oldPath, const std::string& newPath);

namespace palvo::util {

// GetCurrentTimeText for a given moment.
std::string FormatTimeText(std::time_t when);

}  // namespace palvo::util

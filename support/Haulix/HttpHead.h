#pragma once

// Building blocks of the request heads and the reading of answer heads,
// shared by CHttpDownloadFile and CHttpUploadFile. Pure functions, any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "HeaderMap.h"

namespace haulix {

// The objects' work buffer. Every head built must fit with its NUL.
inline constexpr std::size_t kBufferSize = 8192;
inline constexpr std::size_t kMaxBuiltHead = kBufferSize - 1;
// An answer head without its end within this many bytes is refused instead of
// waiting for more: a file server's head is a few hundred bytes.
inline constexpr std::size_t kMaxAnswerHead = 16384;

// Results of reading an answer head besides a status code.
inline constexpr int kHeadIncomplete = 0;
inline constexpr int kHeadMalformed = -1;

// Formats a head into a buffer of kBufferSize bytes; false, with the buffer
// emptied, when it does not fit.
bool FormatHead(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Whether two texts are equal without regard to ASCII case (header names,
// tokens).
bool EqualsNoCase(std::string_view a, std::string_view b);

// Percent-encodes a URL for the request line. Letters, digits and
// $-_.+!*'(),&/:;=?@ stay; a '%' that starts a valid %XX escape stays; every
// other byte becomes %XX in upper case.
std::string EncodeUrl(std::string_view url);

// A host text that can go into a head as it is: not empty, no blank, control
// or non-ASCII byte (which could end the header line early).
bool IsValidHost(std::string_view host);

// Whether a file extension (without the dot) may be posted: compared without
// regard to case against a fixed list of documents, pictures, media and archives.
bool IsAllowedExtension(std::string_view extension);

// The file name of a multipart file part: cut to its last path component
// (after the last '/' or '\'); quotes, control bytes and bytes that are not
// UTF-8 become '_';
// every '.' becomes '_' except the one before an allowed extension (so
// "a.php.jpg" is posted as "a_php.jpg" and "run.sh" as "run_sh"). Empty when
// nothing is left.
std::string SanitizeUploadName(std::string_view name);

// Reads the answer head at the start of data (the text before the first
// "\r\n\r\n"). Gives the status code, with headers filled and bodyOffset at
// the first byte after the head; kHeadIncomplete while the head's end is not
// in data; kHeadMalformed for a head without a valid HTTP/1.x status line,
// with a Content-Length that is not a number or two that differ, or longer
// than kMaxAnswerHead. Header names are compared without regard to case; a
// name given twice keeps its last value. headers is only touched for a
// complete head.
int ReadAnswerHead(const char* data, std::uint64_t length, HeaderMap& headers, std::uint64_t& bodyOffset);

// A Content-Length value: decimal digits only, at most 2^64 - 1.
bool ParseContentLength(std::string_view text, std::uint64_t& value);

// A head as it may be logged: the values of Authorization and
// Proxy-Authorization lines replaced with "******".
std::string MaskHeadForLog(std::string_view head);

}  // namespace haulix

#pragma once

// MD5 (RFC 1321) and its 32-character upper-case text form, used by the
// signalling handshake and to compare two copies of a file. Not for secrets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One digest in progress; lives on the caller's stack, one thread.
struct MD5Context {
  uint32_t state[4];  // chaining words A, B, C, D
  uint32_t count[2];  // bits hashed so far, low word first
  unsigned char buffer[64];
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const unsigned char* input, std::size_t length);
// Writes the 16-byte digest and wipes the context.
void MD5Final(unsigned char digest[16], MD5Context* context);

// The digest of all bytes of the text (embedded NULs included), each byte
// as two upper-case hexadecimal digits.
std::string GetMD5String(std::string_view text);

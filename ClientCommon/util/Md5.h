#pragma once

// MD5 (RFC 1321) and its 32-character upper-case text form, used by the
// signalling handshake and to compare two copies of a file. Not for secrets.
// The digest is OpenSSL's (EVP).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

// One digest in progress; lives on the caller's stack, one thread. It holds
// OpenSSL's digest state from MD5Init to MD5Final; a context that goes
// before MD5Final frees it too.
struct MD5Context {
  MD5Context() = default;
  ~MD5Context();
  MD5Context(const MD5Context&) = delete;
  MD5Context& operator=(const MD5Context&) = delete;

  evp_md_ctx_st* digest = nullptr;
};

// A context may be started again after MD5Final.
void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const unsigned char* input, std::size_t length);
// Writes the 16-byte digest and wipes the context.
void MD5Final(unsigned char digest[16], MD5Context* context);

// The digest of all bytes of the text (embedded NULs included), each byte
// as two upper-case hexadecimal digits.
std::string GetMD5String(std::string_view text);

/*
 * Wraps OpenSSL's EVP digest behind the usual Init, Update, Final sequence, which GetMD5String
 * runs over one text. The context's digest pointer is the only state. When it is null, because the
 * start failed or Final has run, Update does nothing and Final writes zeros.
 */
#include "util/Md5.h"

#include <openssl/evp.h>

#include <cstring>

#include "palvo/Log.h"

namespace {

constexpr std::size_t kDigestSize = 16;

}  // namespace

MD5Context::~MD5Context() { EVP_MD_CTX_free(digest); }

void MD5Init(MD5Context* context) {
  // A context that is still in progress is reused, not allocated again, and its digest starts
  // afresh.
  if (context->digest == nullptr) context->digest = EVP_MD_CTX_new();
  if (context->digest == nullptr || EVP_DigestInit_ex(context->digest, EVP_md5(), nullptr) != 1) {
    // Only without memory or without the MD5 of OpenSSL's default provider.
    PALVO_LOG_ERROR("MD5Init: OpenSSL's MD5 digest did not start");
    EVP_MD_CTX_free(context->digest);
    context->digest = nullptr;
  }
}

void MD5Update(MD5Context* context, const unsigned char* input, std::size_t length) {
  if (context->digest != nullptr && length > 0) EVP_DigestUpdate(context->digest, input, length);
}

void MD5Final(unsigned char digest[16], MD5Context* context) {
  unsigned int written = 0;
  if (context->digest == nullptr || EVP_DigestFinal_ex(context->digest, digest, &written) != 1 ||
      written != kDigestSize) {
    // Callers get no error code: a failed digest shows only as 16 zero bytes, which GetMD5String
    // turns into 32 "0" characters.
    std::memset(digest, 0, kDigestSize);
  }
  EVP_MD_CTX_free(context->digest);
  context->digest = nullptr;
}

std::string GetMD5String(std::string_view text) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  unsigned char digest[kDigestSize];
  MD5Final(digest, &context);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * kDigestSize);
  for (const unsigned char byte : digest) {
    // High half first: 0xA7 becomes "A7".
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

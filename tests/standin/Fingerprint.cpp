/*
 * Gives the MD5 digest of a byte string as hexadecimal text, using OpenSSL's EVP interface.
 */
#include "Fingerprint.h"

#include <openssl/evp.h>

#include <cstdio>

namespace standin {

std::string Md5UpperHex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  std::string text;
  // Two digits and the terminating zero.
  char hex[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof(hex), "%02X", digest[i]);
    text += hex;
  }
  return text;
}

}  // namespace standin

/*
 * Seals short texts with a key from a file and opens them again. Protect and Unprotect both obtain
 * the key through LoadKey, which reads the file once and then keeps the key in memory; only
 * Protect may cause a new file to be made. The sealed bytes are laid out as nonce, cipher text and
 * tag, so both sides must use the same offsets and the same context. Failures give an empty
 * optional, and buffers that held key or text are wiped on the way out. The object does no locking
 * of its own.
 */
#include "util/SecretBox.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "palvo/Log.h"
#include "util/Base64.h"

namespace palvo::util {
namespace {

constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

// Lets unique_ptr free the cipher context on every return path.
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// write may take only part of the data, so the loop goes on from where it stopped and repeats a
// call interrupted by a signal. A result of 0 counts as failure, which keeps the loop from
// spinning.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

SecretBox::SecretBox(std::string keyPath) : m_keyPath(std::move(keyPath)) {}

// OPENSSL_cleanse is used because the compiler may drop a plain memset on memory that is about to
// die.
SecretBox::~SecretBox() { OPENSSL_cleanse(m_key.data(), m_key.size()); }

bool SecretBox::ReadKeyFile() {
  // O_NOFOLLOW makes the open fail when the key path itself names a symbolic link.
  int fd = open(m_keyPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // Only a regular file of exactly 32 bytes is accepted; a shorter or longer one is never padded
  // or cut to fit.
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == static_cast<off_t>(kKeySize);
  std::size_t got = 0;
  while (ok && got < kKeySize) {
    ssize_t n = read(fd, m_key.data() + got, kKeySize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (!ok) {
    PALVO_LOG_ERROR("key file %s is not a %zu-byte file", m_keyPath.c_str(), kKeySize);
    // The bytes were read straight into m_key, so a partial read has to be wiped. m_haveKey stays
    // false and the next LoadKey tries again.
    OPENSSL_cleanse(m_key.data(), m_key.size());
    return false;
  }
  m_haveKey = true;
  return true;
}

bool SecretBox::CreateKeyFile() {
  Key fresh{};
  if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) {
    PALVO_LOG_ERROR("no random bytes for a new key");
    return false;
  }
  // Written whole under a temporary name, then linked in: a reader never sees
  // half a key, and of two processes making one at once the first one wins.
  std::string temp = m_keyPath + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    PALVO_LOG_ERROR("cannot create a key file beside %s: %s", m_keyPath.c_str(), std::strerror(errno));
    OPENSSL_cleanse(fresh.data(), fresh.size());
    return false;
  }
  // The mode is set before the key bytes go in, and fsync runs before the link below, so the final
  // name appears only for data already flushed.
  bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, fresh.data(), fresh.size()) && fsync(fd) == 0;
  // close stands first so that it runs even when an earlier step failed.
  ok = close(fd) == 0 && ok;
  OPENSSL_cleanse(fresh.data(), fresh.size());
  // link refuses to replace an existing name, where rename would overwrite it and make values
  // sealed under the old key impossible to open. EEXIST therefore counts as success.
  if (ok && link(temp.c_str(), m_keyPath.c_str()) != 0 && errno != EEXIST) {
    PALVO_LOG_ERROR("cannot create key file %s: %s", m_keyPath.c_str(), std::strerror(errno));
    ok = false;
  }
  unlink(temp.c_str());
  // The key is read back from the file and not taken from fresh, because another process's key may
  // be the one in place.
  return ok && ReadKeyFile();
}

bool SecretBox::LoadKey(bool create) {
  if (m_haveKey) return true;
  // A key file that exists but cannot be read ends in failure and is not replaced, since a new key
  // could not open values sealed earlier.
  if (access(m_keyPath.c_str(), F_OK) == 0) return ReadKeyFile();
  if (!create) {
    PALVO_LOG_ERROR("no key file %s", m_keyPath.c_str());
    return false;
  }
  return CreateKeyFile();
}

std::optional<std::string> SecretBox::Protect(std::string_view clear, std::string_view context) {
  if (!LoadKey(true)) {
    PALVO_LOG_ERROR("the secret for %.*s cannot be protected: no key", static_cast<int>(context.size()),
                    context.data());
    return std::nullopt;
  }
  // GCM adds no padding, so the size is known beforehand: a 5-byte secret needs 12 + 5 + 16 = 33
  // bytes.
  std::string sealed(kNonceSize + clear.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // A new random nonce for each call is essential, as GCM loses its protection when a nonce
  // repeats under one key. The update with a null output feeds in the context as associated data;
  // the next one encrypts and sets len to the bytes written. The tag exists only after the final
  // call.
  bool ok =
      ctx && RAND_bytes(out, static_cast<int>(kNonceSize)) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, m_key.data(), out) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(context.data()),
                        static_cast<int>(context.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), out + kNonceSize, &len,
                        reinterpret_cast<const unsigned char*>(clear.data()),
                        static_cast<int>(clear.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), out + kNonceSize + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          out + kNonceSize + clear.size()) == 1;
  if (!ok) {
    PALVO_LOG_ERROR("the secret for %.*s cannot be protected: cipher failure",
                    static_cast<int>(context.size()), context.data());
    OPENSSL_cleanse(sealed.data(), sealed.size());
    return std::nullopt;
  }
  return std::string(kMarker) + Base64Encode(sealed);
}

bool SecretBox::LooksProtected(std::string_view text) { return text.substr(0, kMarker.size()) == kMarker; }

std::optional<std::string> SecretBox::Unprotect(std::string_view text, std::string_view context) {
  // Text without the marker returns quietly, with no log line.
  if (!LooksProtected(text)) return std::nullopt;
  std::optional<std::string> body = Base64Decode(text.substr(kMarker.size()));
  // Exactly 28 bytes is valid and stands for an empty secret; anything shorter would make the
  // subtraction for cipherSize wrap around.
  if (!body || body->size() < kNonceSize + kTagSize) {
    PALVO_LOG_ERROR("the secret for %.*s is damaged", static_cast<int>(context.size()), context.data());
    return std::nullopt;
  }
  // No key is made here, because a fresh one could not open an existing value.
  if (!LoadKey(false)) {
    PALVO_LOG_ERROR("the secret for %.*s cannot be opened: no key", static_cast<int>(context.size()),
                    context.data());
    return std::nullopt;
  }
  const auto* in = reinterpret_cast<const unsigned char*>(body->data());
  const std::size_t cipherSize = body->size() - kNonceSize - kTagSize;
  std::string clear(cipherSize, '\0');
  unsigned char tag[kTagSize];
  std::memcpy(tag, in + kNonceSize + cipherSize, kTagSize);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The steps mirror Protect, with the context fed in before the cipher text. The tag must be set
  // before the final call, which does the comparison; until that returns 1 the decrypted bytes are
  // unverified, so they are wiped on failure.
  bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, m_key.data(), in) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(context.data()),
                        static_cast<int>(context.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()), &len, in + kNonceSize,
                        static_cast<int>(cipherSize)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()) + len, &len) == 1;
  if (!ok) {
    PALVO_LOG_ERROR("the secret for %.*s does not open with this user's key",
                    static_cast<int>(context.size()), context.data());
    OPENSSL_cleanse(clear.data(), clear.size());
    return std::nullopt;
  }
  return clear;
}

}  // namespace palvo::util

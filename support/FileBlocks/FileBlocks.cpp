/*
 * Encrypts and decrypts file blocks with OpenSSL and packs ciphertext into length-prefixed frames.
 * Both directions go through Run, which sets the context up again for each block and appends to
 * the caller's string; Encrypt and Decrypt clear that string first, while EncryptToFrame puts an
 * empty header there and fills it in afterwards. Prepare has to succeed before any of this works.
 * On the way back, ReadFrame checks a frame and returns its ciphertext for Decrypt.
 */
#include "FileBlocks.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstring>

#include "palvo/Log.h"

namespace fileblocks {

namespace {

// The library's error queue into the module log; the queue is left empty.
void LogCipherErrors(const char* step) {
  unsigned long code;
  while ((code = ERR_get_error()) != 0) {
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    PALVO_LOG_ERROR("CFileCipher %s: %s", step, text);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool StartLibrary() {
  if (OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1) return true;
  LogCipherErrors("start");
  return false;
}

CFileCipher::~CFileCipher() {
  Destroy();
  // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is about to
  // die.
  OPENSSL_cleanse(m_key, sizeof m_key);
  OPENSSL_cleanse(m_iv, sizeof m_iv);
}

bool CFileCipher::Prepare(const void* key, std::size_t keyLength, const void* iv, std::size_t ivLength) {
  // A live context is what marks the object as prepared, so after Destroy a new Prepare is
  // accepted.
  if (m_ctx || !key || !iv || keyLength != kKeySize || ivLength != kIVSize) return false;
  m_ctx = EVP_CIPHER_CTX_new();
  if (!m_ctx) {
    LogCipherErrors("prepare");
    return false;
  }
  std::memcpy(m_key, key, kKeySize);
  std::memcpy(m_iv, iv, kIVSize);
  return true;
}

void CFileCipher::Destroy() {
  if (m_ctx) EVP_CIPHER_CTX_free(m_ctx);
  m_ctx = nullptr;
}

bool CFileCipher::Encrypt(const void* data, std::size_t length, std::string& out) {
  out.clear();
  return Run(true, data, length, out);
}

bool CFileCipher::Decrypt(const void* data, std::size_t length, std::string& out) {
  out.clear();
  return Run(false, data, length, out);
}

bool CFileCipher::Run(bool encrypt, const void* data, std::size_t length, std::string& out) {
  // Appended after what out holds, which stays as it is when this fails.
  const std::size_t at = out.size();
  const char* step = encrypt ? "encrypt" : "decrypt";
  // The cipher calls count in int, so the length plus one block of padding must stay within
  // 0x7fffffff.
  if (!m_ctx || (length > 0 && !data) || length > 0x7fffffffu - kCipherBlock) return false;
  if (EVP_CipherInit_ex(m_ctx, EVP_aes_256_cbc(), nullptr, m_key, m_iv, encrypt ? 1 : 0) != 1) {
    LogCipherErrors(step);
    // A failed setup gives the context up, so later calls are refused; a failed block further down
    // leaves it usable.
    Destroy();
    return false;
  }
  // Decryption gets a block more than its input, the room EVP_CipherUpdate may ask for; the
  // surplus is cut off at the end.
  out.resize(at + (encrypt ? CipherTextSize(length) : length + kCipherBlock));
  // Taken after the resize, which may move the string's storage.
  auto* buffer = reinterpret_cast<unsigned char*>(out.data() + at);
  int written = 0;
  int last = 0;
  // Gives the cipher a valid address when the block is empty and data may be null.
  static const unsigned char kNothing = 0;
  const auto* input = length > 0 ? static_cast<const unsigned char*>(data) : &kNothing;
  if (EVP_CipherUpdate(m_ctx, buffer, &written, input, static_cast<int>(length)) != 1 ||
      EVP_CipherFinal_ex(m_ctx, buffer + written, &last) != 1) {
    LogCipherErrors(step);
    out.resize(at);
    return false;
  }
  // For 5 plain bytes the update writes 0 and the final step 16; decrypting those 16 gives 0 and
  // then 5.
  out.resize(at + static_cast<std::size_t>(written + last));
  return true;
}

std::string WriteFrame(std::string_view ciphertext) {
  std::string frame(kFrameHeaderSize, '\0');
  const auto size = static_cast<std::uint32_t>(ciphertext.size());
  frame[0] = static_cast<char>(kFrameType);
  frame[1] = static_cast<char>(kFrameFlag);
  // Lowest byte first: 65520 is 0xfff0 and is stored as f0 ff 00 00.
  for (int i = 0; i < 4; ++i) frame[4 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  frame.append(ciphertext);
  return frame;
}

std::optional<std::uint32_t> ReadFrameHeader(const unsigned char* header) {
  if (header[0] != kFrameType || header[1] != kFrameFlag) return std::nullopt;
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(header[4 + i]) << (8 * i);
  if (size == 0 || size % kCipherBlock != 0) return std::nullopt;
  return size;
}

std::optional<std::string_view> ReadFrame(std::string_view frame) {
  if (frame.size() < kFrameHeaderSize) return std::nullopt;
  const auto size = ReadFrameHeader(reinterpret_cast<const unsigned char*>(frame.data()));
  if (!size || *size != frame.size() - kFrameHeaderSize) return std::nullopt;
  // The view points into the caller's bytes and is valid only as long as they are.
  return frame.substr(kFrameHeaderSize);
}

bool EncryptToFrame(CFileCipher& cipher, const void* data, std::size_t length, std::string& frame) {
  // Encrypted straight after the header, in the frame's own room: a sender
  // that reuses its frame allocates and copies nothing per block.
  frame.assign(kFrameHeaderSize, '\0');
  if (!cipher.Run(true, data, length, frame)) {
    // Run has cut the string back to the eight header bytes, which must not be left looking like a
    // result.
    frame.clear();
    return false;
  }
  const auto size = static_cast<std::uint32_t>(frame.size() - kFrameHeaderSize);
  frame[0] = static_cast<char>(kFrameType);
  frame[1] = static_cast<char>(kFrameFlag);
  for (int i = 0; i < 4; ++i) frame[4 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  return true;
}

std::optional<std::string> ParseHexBytes(std::string_view text, std::size_t size) {
  // Checked first, so the indexes 2 * i and 2 * i + 1 below stay inside the text.
  if (text.size() != 2 * size) return std::nullopt;
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<char>(high * 16 + low);
  }
  return bytes;
}

}  // namespace fileblocks

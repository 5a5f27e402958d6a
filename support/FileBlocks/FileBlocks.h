#pragma once

// Encrypted file blocks: the cipher of an encrypted file and the frame that
// carries one encrypted block.
//
// Every block of an encrypted file is one independent AES-256-CBC message
// (PKCS#7 padding) under the deployment's key and IV: the context is set up
// again for each block, so a reader needs no state between blocks. A
// plaintext of n bytes gives CipherTextSize(n) = 16 * (n / 16 + 1) bytes.
//
// The frame of one encrypted block, as a file channel sends it and as the
// file server stores it (a stored encrypted file is its frames in order):
//   offset 0  1 byte   type, always 3
//   offset 1  1 byte   flag, always 1
//   offset 2  2 bytes  reserved, written as 0
//   offset 4  4 bytes  ciphertext length L, unsigned little-endian
//   offset 8  L bytes  ciphertext
//
// Threads: a cipher object is used by one thread at a time; the frame
// functions are pure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace fileblocks {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kIVSize = 16;
inline constexpr std::size_t kCipherBlock = 16;

inline constexpr std::size_t kFrameHeaderSize = 8;
inline constexpr std::uint8_t kFrameType = 3;
inline constexpr std::uint8_t kFrameFlag = 1;

// The largest block a sender encrypts (a peer-to-peer block of 1 MiB), and
// so the largest ciphertext a frame of a stored file may carry.
inline constexpr std::size_t kMaxPlainBlock = 1048576;

// The ciphertext size of a plaintext of n bytes.
constexpr std::size_t CipherTextSize(std::size_t n) { return kCipherBlock * (n / kCipherBlock + 1); }
inline constexpr std::size_t kMaxCipherText = CipherTextSize(kMaxPlainBlock);

// Initialises OpenSSL on the calling thread; a module calls it when it
// registers. Otherwise the first cipher use initialises it, often on a
// network thread, and that thread's share of the library's state outlives
// the library's exit handler (a leak at every exit). False when it failed.
bool StartLibrary();

class CFileCipher {
 public:
  CFileCipher() = default;
  ~CFileCipher();
  CFileCipher(const CFileCipher&) = delete;
  CFileCipher& operator=(const CFileCipher&) = delete;

  // True when ready. Refused: a second prepare, a key that is not kKeySize
  // bytes, an IV that is not kIVSize bytes.
  bool Prepare(const void* key, std::size_t keyLength, const void* iv, std::size_t ivLength);
  // True and the ciphertext; false and an empty result.
  bool Encrypt(const void* data, std::size_t length, std::string& out);
  // True and the plaintext; false (bad length or padding) and an empty result.
  bool Decrypt(const void* data, std::size_t length, std::string& out);
  // Frees the context; every later encrypt or decrypt fails.
  void Destroy();
  bool Ready() const { return m_ctx != nullptr; }

 private:
  friend bool EncryptToFrame(CFileCipher& cipher, const void* data, std::size_t length, std::string& frame);
  // Appends the result to out; out stays as it was when this fails.
  bool Run(bool encrypt, const void* data, std::size_t length, std::string& out);

  EVP_CIPHER_CTX* m_ctx = nullptr;
  unsigned char m_key[kKeySize] = {};
  unsigned char m_iv[kIVSize] = {};
};

// The frame of one ciphertext (header and the bytes).
std::string WriteFrame(std::string_view ciphertext);

// The ciphertext length of a frame header of kFrameHeaderSize bytes; nullopt
// for a wrong type or flag, or a length that is 0 or not a multiple of 16.
std::optional<std::uint32_t> ReadFrameHeader(const unsigned char* header);

// The ciphertext of exactly one whole frame; nullopt when the header is
// refused or its length is not the rest of the bytes.
std::optional<std::string_view> ReadFrame(std::string_view frame);

// Encrypts one block into its frame; false and nothing on failure.
bool EncryptToFrame(CFileCipher& cipher, const void* data, std::size_t length, std::string& frame);

// The bytes of a hex text of exactly size bytes (2 * size digits, either
// case); nullopt otherwise.
std::optional<std::string> ParseHexBytes(std::string_view text, std::size_t size);

}  // namespace fileblocks

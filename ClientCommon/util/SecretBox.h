#pragma once

// Protection of saved secrets (the configuration's proxy password, the GUI's
// saved login and mail passwords): AES-256-GCM under a random per-user key
// kept in a 0600 key file in the data folder; the configuration module and
// the GUI share the one key file "secret.key" of the data folder. The key is
// made on the first Protect and never leaves that file and this object.
//
// A protected value is kMarker followed by the Base64 text of nonce (12
// bytes), cipher text and tag (16 bytes). The caller's context (the key path
// the value belongs to) is bound in as associated data, so a value copied to
// another setting does not open.
//
// Threads: one object belongs to its owner's lock (the configuration's
// document lock); distinct objects are independent.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace palvo::util {

class SecretBox {
 public:
  static constexpr std::string_view kMarker = "aesgcm1:";
  // The key file's name in the data folder.
  static constexpr const char* kKeyFileName = "secret.key";

  explicit SecretBox(std::string keyPath);
  ~SecretBox();
  SecretBox(const SecretBox&) = delete;
  SecretBox& operator=(const SecretBox&) = delete;

  // The protected form; nullopt (and a log line) when no key can be read or made.
  std::optional<std::string> Protect(std::string_view clear, std::string_view context);

  // Whether text is a protected value (it starts with the marker); anything
  // else is a value stored in clear.
  static bool LooksProtected(std::string_view text);

  // The clear text of a protected value; nullopt (and a log line) when it
  // does not open: no key file, another key, a damaged or moved value.
  std::optional<std::string> Unprotect(std::string_view text, std::string_view context);

 private:
  static constexpr std::size_t kKeySize = 32;
  using Key = std::array<unsigned char, kKeySize>;

  // Reads the key file; with create, makes it when it is missing.
  bool LoadKey(bool create);
  bool CreateKeyFile();
  bool ReadKeyFile();

  std::string m_keyPath;
  Key m_key{};
  bool m_haveKey = false;
};

}  // namespace palvo::util

#pragma once

// File operations of the configuration module: whole reads, atomic writes,
// the digest that tells two copies apart. Any thread; no state.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace setrix {

// The configuration is a few kilobytes; refuse anything absurd before
// allocating for it.
inline constexpr std::size_t kMaxConfigSize = 8 * 1024 * 1024;

// The file's bytes; nullopt when it cannot be opened or read, or is larger
// than limit.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit = kMaxConfigSize);

// Writes bytes to a new file beside path (mode 0600) and renames it over
// path, so a reader sees the old or the new file, never half of one. False
// when any step failed; errno then tells why, and nothing is left behind.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

// MD5 of the bytes as a text-mode read gives them (each CR before an LF
// dropped), as 32 upper-case hexadecimal digits: two copies that differ only
// in their line ends have the same digest.
std::string TextDigest(std::string_view bytes);

bool FileExists(const std::string& path);

}  // namespace setrix

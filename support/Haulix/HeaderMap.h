#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#define HAULIX_EXPORT __attribute__((visibility("default")))

namespace haulix {

// Orders header names without regard to ASCII case: "content-length" and
// "Content-Length" are one header.
struct HeaderNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
      const char ca = Lower(a[i]);
      const char cb = Lower(b[i]);
      if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    }
    return a.size() < b.size();
  }
  static char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
};

// The header lines of one answer head: name -> value.
using HeaderMap = std::map<std::string, std::string, HeaderNameLess>;

}  // namespace haulix

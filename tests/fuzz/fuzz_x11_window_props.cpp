// Fuzz target for the window properties the desktop's window list reads
// from other programs (platform/desktop): the bytes as the 32-bit items of
// a _NET_WM_ICON (little-endian) and as the bytes of a title, read both as
// UTF-8 and as Latin-1. Besides "no crash, no read past the end", it
// checks that an icon read fits the items and the size limit, and that a
// title keeps to its length and never ends in half a surrogate pair.

#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "desktop/WindowProps.h"

using palvo::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exactly the items the bytes fill, so that ASan sees any read past them.
  std::vector<uint32_t> items(size / 4);
  if (!items.empty()) std::memcpy(items.data(), data, items.size() * 4);
  const QImage icon = palvo::desktop::ReadNetWmIcon(items.data(), items.size());
  if (!icon.isNull()) {
    Check(icon.width() > 0 && icon.height() > 0, "an empty icon was read");
    Check(static_cast<uint32_t>(icon.width()) <= palvo::desktop::kMaxIconSide &&
              static_cast<uint32_t>(icon.height()) <= palvo::desktop::kMaxIconSide,
          "an icon beyond the size limit was read");
    Check(static_cast<std::size_t>(icon.width()) * icon.height() + 2 <= items.size(),
          "an icon larger than its items was read");
  }

  const std::vector<char> bytes(data, data + size);
  for (const bool utf8 : {true, false}) {
    const QString title = palvo::desktop::DecodeTitle(bytes.data(), bytes.size(), utf8);
    Check(title.size() <= palvo::desktop::kMaxTitleLength, "a title beyond its limit");
    Check(title.isEmpty() || !title.back().isHighSurrogate(), "a title ends in half a surrogate pair");
    Check(!title.contains(QChar(0)), "a title holds a NUL");
  }
  return 0;
}

/*
 * Decodes raw property data into a title or an icon, checking each length before it reads. Titles
 * are bounded first in bytes and then in characters. Icons are walked image by image, remembering
 * only the position and size of the best so far, and pixels are copied once at the end.
 */
#include "desktop/WindowProps.h"

#include <cstdlib>
#include <cstring>

namespace palvo::desktop {

QString DecodeTitle(const char* bytes, std::size_t size, bool utf8) {
  if (bytes == nullptr) return {};
  const void* nul = std::memchr(bytes, 0, size);
  if (nul != nullptr) size = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
  // A UTF-8 character takes at most four bytes: read no more than the cut
  // can keep.
  const std::size_t limit = static_cast<std::size_t>(kMaxTitleLength) * 4;
  // The limit is 4000 bytes. A character split there comes after at least 1000 whole ones, so the
  // cut below removes its remains.
  if (size > limit) size = limit;
  QString title = utf8 ? QString::fromUtf8(bytes, static_cast<qsizetype>(size))
                       : QString::fromLatin1(bytes, static_cast<qsizetype>(size));
  if (title.size() > kMaxTitleLength) {
    int cut = kMaxTitleLength;
    // Never leave half a surrogate pair at the end.
    if (title.at(cut - 1).isHighSurrogate()) --cut;
    title.truncate(cut);
  }
  return title;
}

QImage ReadNetWmIcon(const uint32_t* items, std::size_t count, int preferredSide) {
  if (items == nullptr) return {};
  std::size_t pos = 0;
  std::size_t bestPos = 0;
  uint32_t bestWidth = 0;
  uint32_t bestHeight = 0;
  // pos never passes count, so the unsigned subtraction cannot wrap; two items are needed for a
  // width and a height.
  while (count - pos >= 2) {
    const uint32_t width = items[pos];
    const uint32_t height = items[pos + 1];
    if (width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide) break;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // Comparing with what is left, and not adding to pos, keeps the test free of overflow.
    if (pixels > count - pos - 2) break;
    const int side = static_cast<int>(width > height ? width : height);
    const int bestSide = static_cast<int>(bestWidth > bestHeight ? bestWidth : bestHeight);
    const int distance = std::abs(side - preferredSide);
    const int bestDistance = std::abs(bestSide - preferredSide);
    // With 32 preferred, sides 16 and 48 are both 16 away, and 48 wins. A bestWidth of 0 means no
    // image has been accepted yet.
    if (bestWidth == 0 || distance < bestDistance || (distance == bestDistance && side > bestSide)) {
      bestPos = pos + 2;
      bestWidth = width;
      bestHeight = height;
    }
    pos += 2 + pixels;
  }
  if (bestWidth == 0) return {};
  QImage image(static_cast<int>(bestWidth), static_cast<int>(bestHeight), QImage::Format_ARGB32);
  if (image.isNull()) return {};
  for (uint32_t y = 0; y < bestHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    // Each item is already a 32-bit ARGB value like QRgb, so a row copies without conversion.
    std::memcpy(line, items + bestPos + static_cast<std::size_t>(y) * bestWidth,
                bestWidth * sizeof(uint32_t));
  }
  return image;
}

}  // namespace palvo::desktop

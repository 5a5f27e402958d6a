#include "GifWriter.h"

#include <QHash>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace quarv::gif {

namespace {

// GIF sizes are 16-bit fields.
constexpr int kMaxSide = 65535;
// LZW codes are at most 12 bits wide.
constexpr int kMaxCodes = 4096;
constexpr int kCubeRed = 6;
constexpr int kCubeGreen = 7;
constexpr int kCubeBlue = 6;

void PutWord(QByteArray& out, int value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>((value >> 8) & 0xFF));
}

int Level(int value, int levels) { return (value * (levels - 1) + 127) / 255; }
int LevelValue(int level, int levels) { return level * 255 / (levels - 1); }

// Packs codes LSB first into data sub-blocks of at most 255 bytes.
class BitWriter {
 public:
  void Put(int code, int width) {
    m_acc |= static_cast<uint32_t>(code) << m_bits;
    m_bits += width;
    while (m_bits >= 8) {
      m_bytes.push_back(static_cast<uint8_t>(m_acc & 0xFF));
      m_acc >>= 8;
      m_bits -= 8;
    }
  }
  void Finish(QByteArray& out) {
    if (m_bits > 0) m_bytes.push_back(static_cast<uint8_t>(m_acc & 0xFF));
    for (size_t i = 0; i < m_bytes.size(); i += 255) {
      const size_t n = std::min<size_t>(255, m_bytes.size() - i);
      out.append(static_cast<char>(n));
      out.append(reinterpret_cast<const char*>(m_bytes.data() + i), static_cast<qsizetype>(n));
    }
    out.append('\0');
  }

 private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_acc = 0;
  int m_bits = 0;
};

void EncodeLzw(const std::vector<uint8_t>& indices, int minCodeSize, QByteArray& out) {
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  BitWriter writer;
  QHash<uint32_t, int> table;
  int nextCode = endCode + 1;
  int width = minCodeSize + 1;
  writer.Put(clearCode, width);
  if (indices.empty()) {
    writer.Put(endCode, width);
    writer.Finish(out);
    return;
  }
  int prefix = indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    const uint8_t k = indices[i];
    const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | k;
    const auto it = table.constFind(key);
    if (it != table.constEnd()) {
      prefix = *it;
      continue;
    }
    writer.Put(prefix, width);
    if (nextCode < kMaxCodes) {
      table.insert(key, nextCode);
      // The decoder widens one code later than the encoder adds it.
      if (nextCode == (1 << width) && width < 12) ++width;
      ++nextCode;
    } else {
      writer.Put(clearCode, width);
      table.clear();
      nextCode = endCode + 1;
      width = minCodeSize + 1;
    }
    prefix = k;
  }
  writer.Put(prefix, width);
  writer.Put(endCode, width);
  writer.Finish(out);
}

}  // namespace

QByteArray Encode(const QImage& source) {
  if (source.isNull() || source.width() > kMaxSide || source.height() > kMaxSide) return QByteArray();
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width();
  const int h = image.height();

  bool hasTransparent = false;
  QHash<QRgb, int> exact;
  std::vector<QRgb> palette;
  bool fitsExactly = true;
  for (int y = 0; y < h && fitsExactly; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      if (qAlpha(row[x]) == 0) {
        hasTransparent = true;
        continue;
      }
      const QRgb rgb = row[x] & 0xFFFFFF;
      if (exact.contains(rgb)) continue;
      if (exact.size() >= 255) {
        fitsExactly = false;
        break;
      }
      exact.insert(rgb, static_cast<int>(palette.size()));
      palette.push_back(rgb);
    }
  }
  if (!fitsExactly) {
    // Keep scanning for transparency, which decides the extra entry.
    for (int y = 0; y < h && !hasTransparent; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        if (qAlpha(row[x]) == 0) {
          hasTransparent = true;
          break;
        }
      }
    }
  }

  std::vector<uint8_t> indices(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (fitsExactly) {
    for (int y = 0; y < h; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
        indices[at] = qAlpha(row[x]) == 0 ? static_cast<uint8_t>(palette.size())
                                          : static_cast<uint8_t>(exact.value(row[x] & 0xFFFFFF));
      }
    }
  } else {
    palette.clear();
    for (int r = 0; r < kCubeRed; ++r) {
      for (int g = 0; g < kCubeGreen; ++g) {
        for (int b = 0; b < kCubeBlue; ++b) {
          palette.push_back(
              qRgb(LevelValue(r, kCubeRed), LevelValue(g, kCubeGreen), LevelValue(b, kCubeBlue)) & 0xFFFFFF);
        }
      }
    }
    // Floyd-Steinberg: errors of the current and the next row, per channel.
    std::vector<int> err(static_cast<size_t>(w + 2) * 3 * 2, 0);
    auto errAt = [&](int rowSlot, int x, int channel) -> int& {
      return err[(static_cast<size_t>(rowSlot) * static_cast<size_t>(w + 2) + static_cast<size_t>(x + 1)) *
                     3 +
                 static_cast<size_t>(channel)];
    };
    for (int y = 0; y < h; ++y) {
      const int cur = y & 1;
      const int nxt = cur ^ 1;
      for (int x = -1; x <= w; ++x) {
        for (int c = 0; c < 3; ++c) errAt(nxt, x, c) = 0;
      }
      const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
        if (qAlpha(row[x]) == 0) {
          indices[at] = static_cast<uint8_t>(palette.size());
          continue;
        }
        const int want[3] = {std::clamp(qRed(row[x]) + errAt(cur, x, 0) / 16, 0, 255),
                             std::clamp(qGreen(row[x]) + errAt(cur, x, 1) / 16, 0, 255),
                             std::clamp(qBlue(row[x]) + errAt(cur, x, 2) / 16, 0, 255)};
        const int r = Level(want[0], kCubeRed);
        const int g = Level(want[1], kCubeGreen);
        const int b = Level(want[2], kCubeBlue);
        indices[at] = static_cast<uint8_t>((r * kCubeGreen + g) * kCubeBlue + b);
        const int got[3] = {LevelValue(r, kCubeRed), LevelValue(g, kCubeGreen), LevelValue(b, kCubeBlue)};
        for (int c = 0; c < 3; ++c) {
          const int e = want[c] - got[c];
          errAt(cur, x + 1, c) += e * 7;
          errAt(nxt, x - 1, c) += e * 3;
          errAt(nxt, x, c) += e * 5;
          errAt(nxt, x + 1, c) += e;
        }
      }
      for (int x = -1; x <= w; ++x) {
        for (int c = 0; c < 3; ++c) errAt(cur, x, c) = 0;
      }
    }
  }

  const int transparentIndex = static_cast<int>(palette.size());
  const int used = transparentIndex + (hasTransparent ? 1 : 0);
  int bits = 1;
  while ((1 << bits) < used) ++bits;
  const int tableSize = 1 << bits;

  QByteArray out;
  out.append("GIF89a", 6);
  PutWord(out, w);
  PutWord(out, h);
  out.append(static_cast<char>(0x80 | (7 << 4) | (bits - 1)));  // global table, 8-bit colour resolution
  out.append('\0');                                             // background index
  out.append('\0');                                             // aspect ratio
  for (int i = 0; i < tableSize; ++i) {
    const QRgb c = i < transparentIndex ? palette[static_cast<size_t>(i)] : 0;
    out.append(static_cast<char>(qRed(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qBlue(c)));
  }
  if (hasTransparent) {
    out.append("\x21\xF9\x04\x01\x00\x00", 6);
    out.append(static_cast<char>(transparentIndex));
    out.append('\0');
  }
  out.append('\x2C');
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, w);
  PutWord(out, h);
  out.append('\0');
  const int minCodeSize = std::max(2, bits);
  out.append(static_cast<char>(minCodeSize));
  EncodeLzw(indices, minCodeSize, out);
  out.append('\x3B');
  return out;
}

}  // namespace quarv::gif

/*
 * Turns a picture into a GIF file held in memory. Encode first collects the distinct opaque
 * colours; when they fit the palette it maps the pixels directly, otherwise giflib reduces the
 * colours and the pixels are dithered onto the result. Both ways fill one index per pixel, row by
 * row, and hand palette and indices to WriteGif. The steps share one convention: the index equal
 * to the palette's size means transparent, so a palette may not exceed 255 entries. A giflib
 * failure or an unusable picture yields an empty QByteArray.
 */
#include "GifWriter.h"

#include <gif_lib.h>

#include <QHash>
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace quarv::gif {

namespace {

// GIF sizes are 16-bit fields.
constexpr int kMaxSide = 65535;
// Opaque colours of a picture: one palette entry stays for transparency.
constexpr int kOpaqueColours = 255;
// The colour cells the nearest-colour search remembers: 6 bits per channel.
constexpr int kCellBits = 6;

// giflib's output callback: appends to the QByteArray of the file.
int AppendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
  // UserData is the QByteArray given to EGifOpen; returning the full length tells giflib that the
  // write succeeded.
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

// The opaque colours reduced to at most kOpaqueColours by giflib's median
// cut, each entry then made the mean of the colours it stands for (giflib
// averages colours cut to 5 bits, a little too dark); empty when it fails.
std::vector<QRgb> QuantisedGifPalette(const QImage& image) {
  std::vector<GifByteType> red, green, blue;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      red.push_back(static_cast<GifByteType>(qRed(row[x])));
      green.push_back(static_cast<GifByteType>(qGreen(row[x])));
      blue.push_back(static_cast<GifByteType>(qBlue(row[x])));
    }
  }
  if (red.empty() || red.size() > std::numeric_limits<unsigned>::max()) return {};
  std::vector<GifByteType> mapped(red.size());
  std::array<GifColorType, 256> colours{};
  int size = kOpaqueColours;
  // The opaque pixels go in as a picture of one row; size enters as the limit and comes back as
  // the number of entries.
  if (GifQuantizeBuffer(static_cast<unsigned>(red.size()), 1, &size, red.data(), green.data(), blue.data(),
                        mapped.data(), colours.data()) != GIF_OK) {
    return {};
  }
  const std::size_t entries = static_cast<std::size_t>(std::clamp(size, 1, kOpaqueColours));
  // One slot per possible byte value, so an index in mapped is within bounds whatever size came
  // back.
  std::vector<std::array<std::uint64_t, 4>> sums(colours.size(), {0, 0, 0, 0});  // red, green, blue, count
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    std::array<std::uint64_t, 4>& sum = sums[mapped[i]];
    sum[0] += red[i];
    sum[1] += green[i];
    sum[2] += blue[i];
    ++sum[3];
  }
  std::vector<QRgb> palette;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::array<std::uint64_t, 4>& sum = sums[i];
    const GifColorType& c = colours[i];
    // An entry that no pixel was mapped to has no mean, so giflib's own colour stands and a
    // division by zero is avoided.
    if (sum[3] == 0) {
      palette.push_back(qRgb(c.Red, c.Green, c.Blue) & 0xFFFFFF);
      continue;
    }
    // Adding half the count rounds to nearest: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
    const auto mean = [&](int channel) { return static_cast<int>((sum[channel] + sum[3] / 2) / sum[3]); };
    palette.push_back(qRgb(mean(0), mean(1), mean(2)) & 0xFFFFFF);
  }
  return palette;
}

// The palette entry nearest to a colour, remembered per colour cell.
class GifNearestColour {
 public:
  // Keeps a reference, so the palette must outlive this object and stay unchanged; -1 marks a cell
  // not yet searched.
  explicit GifNearestColour(const std::vector<QRgb>& palette)
      : m_palette(palette), m_cells(std::size_t{1} << (3 * kCellBits), -1) {}

  int operator()(int r, int g, int b) {
    constexpr int shift = 8 - kCellBits;
    // The top 6 bits of each channel form the cell number: (255, 128, 0) gives 63, 32 and 0, hence
    // 63 * 4096 + 32 * 64 = 260096. Channels must lie in 0 to 255 to stay inside the table.
    const std::size_t cell = (static_cast<std::size_t>(r >> shift) << (2 * kCellBits)) |
                             (static_cast<std::size_t>(g >> shift) << kCellBits) |
                             static_cast<std::size_t>(b >> shift);
    // The first colour seen in a cell settles the entry for all 64 colours sharing it, trading a
    // little accuracy for one search per cell.
    if (m_cells[cell] < 0) m_cells[cell] = static_cast<int16_t>(Search(r, g, b));
    return m_cells[cell];
  }

 private:
  int Search(int r, int g, int b) const {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
      const int dr = qRed(m_palette[i]) - r, dg = qGreen(m_palette[i]) - g, db = qBlue(m_palette[i]) - b;
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = static_cast<int>(i);
      }
    }
    return best;
  }

  const std::vector<QRgb>& m_palette;
  std::vector<int16_t> m_cells;
};

// Floyd-Steinberg dithering of the opaque pixels onto the palette; a fully
// transparent pixel gets the index after the palette's last entry.
void DitherOnto(const QImage& image, const std::vector<QRgb>& palette, std::vector<GifPixelType>& indices) {
  const int w = image.width();
  GifNearestColour nearest(palette);
  // Errors of the current and the next row, per channel, times 16.
  std::vector<int> err(static_cast<size_t>(w + 2) * 3 * 2, 0);
  // The x + 1 offset leaves a spare column on both sides, so a pixel at either edge can spread its
  // error to x - 1 and x + 1 without a bounds check.
  auto errAt = [&](int rowSlot, int x, int channel) -> int& {
    return err[(static_cast<size_t>(rowSlot) * static_cast<size_t>(w + 2) + static_cast<size_t>(x + 1)) * 3 +
               static_cast<size_t>(channel)];
  };
  for (int y = 0; y < image.height(); ++y) {
    // The two slots swap roles on each row, so errors pushed down from row y are read as current
    // on row y + 1.
    const int cur = y & 1;
    const int nxt = cur ^ 1;
    for (int x = -1; x <= w; ++x) {
      for (int c = 0; c < 3; ++c) errAt(nxt, x, c) = 0;
    }
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      if (qAlpha(row[x]) == 0) {
        indices[at] = static_cast<GifPixelType>(palette.size());
        continue;
      }
      // Dividing by 16 undoes the scaling of the stored errors; the clamp keeps each channel a
      // valid byte, which the cell lookup relies on.
      const int want[3] = {std::clamp(qRed(row[x]) + errAt(cur, x, 0) / 16, 0, 255),
                           std::clamp(qGreen(row[x]) + errAt(cur, x, 1) / 16, 0, 255),
                           std::clamp(qBlue(row[x]) + errAt(cur, x, 2) / 16, 0, 255)};
      const int index = nearest(want[0], want[1], want[2]);
      indices[at] = static_cast<GifPixelType>(index);
      const QRgb chosen = palette[static_cast<size_t>(index)];
      const int got[3] = {qRed(chosen), qGreen(chosen), qBlue(chosen)};
      for (int c = 0; c < 3; ++c) {
        const int e = want[c] - got[c];
        // The weights 7, 3, 5 and 1 add up to 16: an error of 16 moves the right neighbour by 7
        // and the three pixels below by 3, 5 and 1.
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

// One GIF89a image through giflib: the palette (and a transparent entry
// after it when there is transparency) as the global table, then the pixels.
QByteArray WriteGif(int w, int h, const std::vector<QRgb>& palette, bool hasTransparent,
                    std::vector<GifPixelType>& indices) {
  const int transparentIndex = static_cast<int>(palette.size());
  const int used = transparentIndex + (hasTransparent ? 1 : 0);
  // GIF colour tables have a power-of-two size: 5 colours plus the transparent entry need 6 slots,
  // so bits ends at 3 and the table has 8, the spare ones black. A full palette of 255 plus one
  // gives exactly 256.
  int bits = 1;
  while ((1 << bits) < used) ++bits;
  std::vector<GifColorType> colours(static_cast<size_t>(1) << bits, GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i) {
    colours[i] =
        GifColorType{static_cast<GifByteType>(qRed(palette[i])), static_cast<GifByteType>(qGreen(palette[i])),
                     static_cast<GifByteType>(qBlue(palette[i]))};
  }

  QByteArray out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, &AppendGifBytes, &error);
  if (gif == nullptr) return QByteArray();
  // Must come before the screen descriptor, which writes the version stamp; the transparency block
  // needs GIF89a.
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  // The screen descriptor keeps a copy of the map.
  bool ok = map != nullptr && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  if (ok && hasTransparent) {
    // The control block applies to the image that follows it, so it has to precede the image
    // descriptor.
    const GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < h; ++y) {
    ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * static_cast<size_t>(w), w) == GIF_OK;
  }
  // Writes the trailer and frees the handle, also after a failure.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok ? out : QByteArray();
}

}  // namespace

QByteArray Encode(const QImage& source) {
  if (source.isNull() || source.width() > kMaxSide || source.height() > kMaxSide) return QByteArray();
  // In this unpremultiplied format a pixel can be read as a QRgb with its colour unscaled by
  // alpha; a partly transparent pixel counts as opaque.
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
      // Reached only for a new colour: the 256th distinct one ends the exact attempt, and the loop
      // condition then stops the outer loop.
      if (exact.size() >= kOpaqueColours) {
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

  std::vector<GifPixelType> indices(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (fitsExactly) {
    for (int y = 0; y < h; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
        indices[at] = qAlpha(row[x]) == 0 ? static_cast<GifPixelType>(palette.size())
                                          : static_cast<GifPixelType>(exact.value(row[x] & 0xFFFFFF));
      }
    }
  } else {
    // Replaces the colours collected before the exact attempt was given up.
    palette = QuantisedGifPalette(image);
    if (palette.empty()) return QByteArray();
    DitherOnto(image, palette, indices);
  }
  return WriteGif(w, h, palette, hasTransparent, indices);
}

}  // namespace quarv::gif

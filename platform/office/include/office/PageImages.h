#pragma once

// Page pictures: PDF pages rendered with poppler, one page at a time, and the
// one BMP-to-JPEG page converter (libturbojpeg, scaled down with libswscale's
// area filter, never up).
//
// Any thread; no shared state.

#include <cstdint>
#include <memory>
#include <string>

namespace palvo::office {

// A page picture refused before anything is allocated for it: wider or higher
// than an A0 sheet at 400 dpi is not a page, but a forged header.
inline constexpr int kMaxPageSide = 18000;
// And no page picture holds more than this in memory (4 bytes a pixel).
inline constexpr std::int64_t kMaxPageBytes = std::int64_t{1} << 30;

class PdfPages {
 public:
  PdfPages();
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  // False when the file is no PDF poppler can read, or is locked.
  bool Open(const std::string& path);
  int Count() const;
  // Renders page index (from 0) at dpi and writes it to path; the format
  // follows the extension: ".bmp" (24-bit, through libturbojpeg), ".png",
  // ".jpg"/".jpeg" or ".tif"/".tiff" (through poppler). Written to a
  // temporary name and renamed, so no half page is ever seen.
  bool RenderTo(int index, double dpi, const std::string& path) const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// What the header of a BMP file says, checked against the file's size.
struct BmpInfo {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
};
// False for anything but an uncompressed 8-, 24- or 32-bit BMP whose pixel
// rows fit in the file and whose size is within the limits above.
bool ReadBmpHeader(const std::uint8_t* data, std::size_t size, BmpInfo& info);

// Converts a BMP file to a JPEG file of the given quality (1 to 100), scaled
// down to maxWidth pixels wide when it is wider (0: never scaled). The JPEG is
// written to a temporary name and renamed. False, with nothing written, when
// the BMP is refused or cannot be encoded.
bool ConvertBmpToJpeg(const std::string& bmpPath, const std::string& jpegPath, int quality, int maxWidth = 0);
// The same on a BMP in memory, the JPEG into jpeg.
bool EncodeBmpAsJpeg(const std::uint8_t* bmp, std::size_t size, int quality, int maxWidth, std::string& jpeg);

}  // namespace palvo::office

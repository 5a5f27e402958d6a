// Pixoran's one export on the office layer's page converter.
#include "pixoran/Pixoran.h"

#include <string>

#include "office/PageImages.h"
#include "utf/Utf.h"

namespace {

// A null pointer becomes an empty path, so the caller has one check for both.
std::string Path(const char16_t* text) { return text ? utf::Utf16ToUtf8(text) : std::string(); }

}  // namespace

int ConvertBmpToJpg(const char16_t* bmpPath, const char16_t* jpegPath, int maxWidth, int quality) {
  const std::string bmp = Path(bmpPath), jpeg = Path(jpegPath);
  // A maxWidth of 0 passes: it means no scaling. The converter takes quality before maxWidth, the
  // reverse of this export.
  if (bmp.empty() || jpeg.empty() || maxWidth < 0 || quality < 1 || quality > 100) return 0;
  return palvo::office::ConvertBmpToJpeg(bmp, jpeg, quality, maxWidth) ? 1 : 0;
}

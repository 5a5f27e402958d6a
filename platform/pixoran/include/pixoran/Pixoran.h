#pragma once

// Pixoran.so: one BMP page picture turned into a JPEG file, loaded at run
// time by the whiteboard module each time a document conversion starts.
//
// ConvertBmpToJpg(bmpPath, jpegPath, maxWidth, quality): the BMP (8-, 24- or
// 32-bit, uncompressed) is scaled down to at most maxWidth pixels wide,
// keeping its proportions (never up; 0: never scaled), and written as a JPEG
// of quality 1 to 100 through a temporary file and a rename. Paths are
// zero-terminated UTF-16. Nonzero when the JPEG was written; 0, with nothing
// written, for a null or empty path, a refused BMP or value, or a failed write.
// Any thread; no state.

#define PIXORAN_EXPORT extern "C" __attribute__((visibility("default")))

PIXORAN_EXPORT int ConvertBmpToJpg(const char16_t* bmpPath, const char16_t* jpegPath, int maxWidth,
                                   int quality);

namespace palvo::pixoran {

// The export's type, for its callers' dlsym.
using ConvertBmpToJpgFn = int (*)(const char16_t*, const char16_t*, int, int);
inline constexpr const char* kConvertBmpToJpg = "ConvertBmpToJpg";

}  // namespace palvo::pixoran

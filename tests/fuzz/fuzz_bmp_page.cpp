// Fuzz target for the office layer's BMP-to-JPEG page converter: the header
// check before any allocation, tjLoadImage, the scaling and the encoder.
//
// Each input is converted as it is and scaled down to 64 pixels wide. What
// comes out must be a JPEG of the size the header announced (or its scaled
// size), and an input the header check refuses must never be encoded.

#include <turbojpeg.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "office/PageImages.h"

using palvo::fuzz::Check;
namespace of = palvo::office;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  of::BmpInfo info;
  const bool accepted = of::ReadBmpHeader(data, size, info);
  for (const int maxWidth : {0, 64}) {
    std::string jpeg;
    const bool encoded = of::EncodeBmpAsJpeg(data, size, 50, maxWidth, jpeg);
    Check(!encoded || accepted, "only checked BMPs are encoded");
    if (!encoded) continue;
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    const int rc = tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(),
                                       &w, &h, &sub, &cs);
    tjDestroy(tj);
    Check(rc == 0, "the output is a JPEG");
    const int expectW = maxWidth && info.width > maxWidth ? maxWidth : info.width;
    Check(w == expectW, "the JPEG has the announced or scaled width");
    Check(h >= 1 && h <= info.height, "the JPEG is never higher than the BMP");
  }
  return 0;
}

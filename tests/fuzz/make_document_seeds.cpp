// Writes the seed corpora of fuzz_pptx_checks and fuzz_bmp_page from the
// document fixtures: make_document_seeds <corpus folder>.
#include <filesystem>
#include <string>

#include "DocFixtures.h"

namespace fx = palvo::docfixtures;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path corpus = argv[1];
  const auto pptx = corpus / "pptx_checks";
  const auto bmp = corpus / "bmp_page";
  std::filesystem::create_directories(pptx);
  std::filesystem::create_directories(bmp);
  // The options are filled by position, so this table depends on the field order of PptxOptions;
  // {} keeps the defaults.
  const struct {
    const char* name;
    fx::PptxOptions options;
  } shows[] = {
      {"plain", {}}, {"hidden", {3, 2, 0, false}}, {"sound", {3, 0, 2, false}}, {"loop", {3, 0, 0, true}}};
  for (const auto& show : shows) {
    // A whole zip carries mode byte 0 in front. The count constructor is needed because the
    // literal "\0" would convert to an empty string.
    fx::WriteFile((pptx / (std::string(show.name) + ".zip.bin")).string(),
                  std::string(1, '\0') + fx::ZipBytes(fx::PptxParts(show.options)));
    // The XML parts alone, placed into a plain presentation by the target.
    for (const auto& [part, text] : fx::PptxParts(show.options)) {
      int mode = 0;
      if (part == "ppt/presProps.xml") mode = 1;
      if (part == "ppt/presentation.xml") mode = 2;
      if (part == "ppt/slides/slide1.xml" || part == "ppt/slides/slide2.xml") mode = 3;
      // Parts without a mode of their own are skipped, as 0 already marks the whole zip above.
      if (mode == 0) continue;
      // The stem keeps the two mode 3 parts apart: slide1.xml of "plain" becomes plain_slide1.bin.
      const std::string file =
          std::string(show.name) + "_" + std::filesystem::path(part).stem().string() + ".bin";
      fx::WriteFile((pptx / file).string(), std::string(1, static_cast<char>(mode)) + text);
    }
  }
  // Bitmaps get no mode byte in front.
  for (const int bpp : {8, 24, 32}) {
    fx::WriteFile((bmp / ("gradient_" + std::to_string(bpp) + ".bmp")).string(), fx::BmpBytes(70, 9, bpp));
  }
  return 0;
}

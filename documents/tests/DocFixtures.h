#pragma once

// Small documents of our own for the document tests, the fuzz seeds and the
// benchmark: a hand-written PDF, and .docx and .pptx files assembled from
// minimal XML parts with libzip. Page counts never depend on the fonts
// installed: pages end with explicit breaks, slides are slides.

#include <cstdint>
#include <string>
#include <vector>

namespace palvo::docfixtures {

// A PDF of A4 pages, each with a filled rectangle; a few hundred bytes.
std::string PdfText(int pages);
// A .docx of that many A4 pages (explicit page breaks).
bool WriteDocx(const std::string& path, int pages);

struct PptxOptions {
  int slides = 3;
  int hiddenSlide = 0;   // slide number with show="0", 0 for none
  int soundSlide = 0;    // slide number with an audio file shape, 0 for none
  bool loop = false;     // loop="1" on the show settings
  int effectsSlide = 0;  // slide number whose two boxes appear one click each, 0 for none
};
bool WritePptx(const std::string& path, const PptxOptions& options);
// The parts of such a .pptx (name, text), for the fuzz seeds.
std::vector<std::pair<std::string, std::string>> PptxParts(const PptxOptions& options);
// A zip file in memory made of these parts.
std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& parts);

// An uncompressed BMP (8-, 24- or 32-bit) of a small gradient.
std::string BmpBytes(int width, int height, int bitsPerPixel);

bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace palvo::docfixtures

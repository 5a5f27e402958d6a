// palvo-doc-fixture: writes one of the document fixtures to a file, for the
// demo, which shares them as a conference member would.
//
//   palvo-doc-fixture pptx <file> [slides]   a presentation (3 slides)
//   palvo-doc-fixture docx <file> [pages]    a text document (3 pages)
//
// Exit status 0 with the file written, 1 when it could not be written, 64
// for a bad command line.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DocFixtures.h"

namespace {

// More than a demo needs; a larger count is a typing mistake.
constexpr int kMaxCount = 100;

int Usage() {
  std::fprintf(stderr, "usage: palvo-doc-fixture pptx|docx <file> [count 1..%d]\n", kMaxCount);
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return Usage();
  const std::string kind = argv[1];
  int count = 3;
  if (argc == 4) {
    char* end = nullptr;
    const long value = std::strtol(argv[3], &end, 10);
    if (*end != '\0' || value < 1 || value > kMaxCount) return Usage();
    count = static_cast<int>(value);
  }
  namespace fx = palvo::docfixtures;
  bool written = false;
  if (kind == "pptx") {
    fx::PptxOptions options;
    options.slides = count;
    written = fx::WritePptx(argv[2], options);
  } else if (kind == "docx") {
    written = fx::WriteDocx(argv[2], count);
  } else {
    return Usage();
  }
  if (!written) std::fprintf(stderr, "palvo-doc-fixture: %s could not be written\n", argv[2]);
  return written ? 0 : 1;
}

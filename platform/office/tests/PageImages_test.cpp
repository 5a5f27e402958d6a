// PDF pages through poppler and the BMP-to-JPEG page converter.
#include "office/PageImages.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DocFixtures.h"

namespace fs = std::filesystem;
using namespace palvo::office;
namespace fx = palvo::docfixtures;

namespace {

// Each test works in a folder of its own, so fixed names such as in.bmp never meet files of
// another test or of a run alongside.
class OfficePages : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/palvo-pages-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string P(const std::string& name) const { return (m_dir / name).string(); }
  fs::path m_dir;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // fs::file_size throws when the file is missing, which fails the test instead of comparing an
  // empty string.
  std::string bytes(fs::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Width and height from a JPEG's header; -1 when it is none.
std::pair<int, int> JpegSize(const std::string& bytes) {
  tjhandle tj = tjInitDecompress();
  int w = -1, h = -1, sub = 0, cs = 0;
  if (tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &w, &h,
                          &sub, &cs) != 0) {
    // Both are reset, so a failed read can never equal an expected size.
    w = h = -1;
  }
  tjDestroy(tj);
  return {w, h};
}

}  // namespace

TEST_F(OfficePages, PdfPagesRenderAtTheirDpi) {
  ASSERT_TRUE(fx::WriteFile(P("two.pdf"), fx::PdfText(2)));
  PdfPages pdf;
  ASSERT_TRUE(pdf.Open(P("two.pdf")));
  EXPECT_EQ(pdf.Count(), 2);
  // The page is about 595 points wide: 595 pixels at 72 dpi, and 595 * 300 / 72, about 2480, at
  // 300 dpi.
  struct Row {
    int index;
    double dpi;
    const char* name;
    int width;
  };
  for (const Row& row : {Row{0, 300, "p1.bmp", 2480}, Row{1, 72, "p2.bmp", 595}, Row{1, 72, "p2.png", 595},
                         Row{0, 72, "p1.jpg", 595}, Row{0, 72, "p1.tif", 595}}) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(pdf.RenderTo(row.index, row.dpi, P(row.name)));
    EXPECT_FALSE(fs::exists(P(row.name) + ".part"));
    // ReadBmpHeader reads nothing but BMP, so width is compared in the .bmp rows alone; the other
    // rows check that rendering succeeds and leaves no ".part" file.
    if (fs::path(row.name).extension() == ".bmp") {
      const std::string bmp = Slurp(P(row.name));
      BmpInfo info;
      ASSERT_TRUE(ReadBmpHeader(reinterpret_cast<const std::uint8_t*>(bmp.data()), bmp.size(), info));
      EXPECT_EQ(info.width, row.width);
      EXPECT_EQ(info.bitsPerPixel, 24);
    }
  }
  // Indexes start at 0, so 2 is one past the last of two pages.
  EXPECT_FALSE(pdf.RenderTo(2, 150, P("none.bmp")));
  EXPECT_FALSE(pdf.RenderTo(0, 150, P("page.gif")));
  // The file has a PDF signature but no objects behind it, and it is opened on an object that
  // already holds a document.
  ASSERT_TRUE(fx::WriteFile(P("bad.pdf"), "%PDF-1.4 nothing"));
  EXPECT_FALSE(pdf.Open(P("bad.pdf")));
}

TEST_F(OfficePages, BmpToJpegKeepsOrScalesDown) {
  // The first three rows go through each accepted depth unscaled. 2480 to 1240 halves the page, so
  // a height of 100 becomes 50; a width of 100 is under the limit of 1240 and stays.
  struct Row {
    int width, height, bpp, maxWidth;
    int expectW, expectH;
  };
  for (const Row& row :
       {Row{300, 200, 24, 0, 300, 200}, Row{300, 200, 8, 0, 300, 200}, Row{300, 200, 32, 0, 300, 200},
        Row{2480, 100, 24, 1240, 1240, 50}, Row{100, 40, 24, 1240, 100, 40}}) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.bpp));
    ASSERT_TRUE(fx::WriteFile(P("in.bmp"), fx::BmpBytes(row.width, row.height, row.bpp)));
    // out.jpg is still there from the row before, so this also covers replacing an existing file.
    ASSERT_TRUE(ConvertBmpToJpeg(P("in.bmp"), P("out.jpg"), 50, row.maxWidth));
    EXPECT_EQ(JpegSize(Slurp(P("out.jpg"))), std::make_pair(row.expectW, row.expectH));
  }
}

TEST_F(OfficePages, BmpConverterRefusesForgedAndTruncatedFiles) {
  std::string wide = fx::BmpBytes(16, 16, 24);
  // A width of 10^6: refused from the header, before any allocation.
  const std::uint32_t million = 1000000;
  // The width sits in bytes 18 to 21, lowest byte first: 1000000 is 0x0F4240, stored as 40 42 0F
  // 00.
  for (int i = 0; i < 4; ++i) wide[18 + i] = static_cast<char>((million >> (8 * i)) & 0xFF);
  const std::string good = fx::BmpBytes(64, 64, 24);
  struct Row {
    const char* name;
    std::string bytes;
  };
  // The truncated file lacks the last 100 bytes of its pixel rows; 20 bytes end inside the width
  // field itself.
  const Row rows[] = {
      {"width 10^6", wide},
      {"truncated", good.substr(0, good.size() - 100)},
      {"header only", good.substr(0, 20)},
      {"no BMP", "GIF89a" + std::string(100, 'x')},
      {"empty", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(fx::WriteFile(P("in.bmp"), row.bytes));
    EXPECT_FALSE(ConvertBmpToJpeg(P("in.bmp"), P("out.jpg"), 50));
    // No row may leave an output, since the rows share the name and a leftover would fail the
    // later ones too.
    EXPECT_FALSE(fs::exists(P("out.jpg")));
    std::string jpeg;
    EXPECT_FALSE(EncodeBmpAsJpeg(reinterpret_cast<const std::uint8_t*>(row.bytes.data()), row.bytes.size(),
                                 50, 0, jpeg));
  }
  EXPECT_FALSE(ConvertBmpToJpeg(P("missing.bmp"), P("out.jpg"), 50));
}

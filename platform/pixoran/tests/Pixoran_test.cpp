// Pixoran.so loaded by path as the whiteboard module loads it: pages scaled
// down to the width asked for, kept when narrower, and nothing written for
// what it refuses.
#include "pixoran/Pixoran.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DocFixtures.h"

namespace fs = std::filesystem;
namespace fx = palvo::docfixtures;

namespace {

// The library is opened and its export looked up anew for each test, so every call goes through
// the exported symbol and none through a linked copy.
class Pixoran : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/palvo-pixoran-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
    // RTLD_NOW resolves all function references at once, so an unresolved one fails here with a
    // message and not in the middle of a test. RTLD_LOCAL keeps the library's symbols out of later
    // lookups.
    m_lib = ::dlopen(PIXORAN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_lib, nullptr) << ::dlerror();
    m_convert =
        reinterpret_cast<palvo::pixoran::ConvertBmpToJpgFn>(::dlsym(m_lib, palvo::pixoran::kConvertBmpToJpg));
    ASSERT_NE(m_convert, nullptr);
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped early, and then m_lib may still be null.
    if (m_lib) ::dlclose(m_lib);
    fs::remove_all(m_dir);
  }
  std::u16string P(const std::u16string& name) const { return (m_dir / name).u16string(); }
  // Joins both names to the test's folder. The temporary strings live until the call returns, so
  // the pointers stay valid throughout it.
  int Convert(const std::u16string& bmp, const std::u16string& jpeg, int maxWidth = 1240, int quality = 90) {
    return m_convert(P(bmp).c_str(), P(jpeg).c_str(), maxWidth, quality);
  }
  // Names in the folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) names.push_back(entry.path().filename().string());
    // A directory is listed in no set order; sorting lets the result be compared with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path m_dir;
  void* m_lib = nullptr;
  palvo::pixoran::ConvertBmpToJpgFn m_convert = nullptr;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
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
    w = h = -1;
  }
  tjDestroy(tj);
  return {w, h};
}

}  // namespace

TEST_F(Pixoran, PagesAreScaledDownToTheWidthKeepingProportions) {
  // 2480 to 1240 halves 3508 to 1754. For 1300 to 1240 the height is 100 * 1240 / 1300 = 95.4,
  // written as 95. A width of exactly 1240 is not scaled.
  struct Row {
    int width, height, bpp;
    int expectW, expectH;
  };
  // An A4 page at 300 dpi halves; one at 150 dpi and a narrow picture stay.
  for (const Row& row : {Row{2480, 3508, 24, 1240, 1754}, Row{1240, 1754, 24, 1240, 1754},
                         Row{600, 40, 8, 600, 40}, Row{1300, 100, 32, 1240, 95}}) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    ASSERT_TRUE(fx::WriteFile((m_dir / "Page1.bmp").string(), fx::BmpBytes(row.width, row.height, row.bpp)));
    // A name beyond ASCII arrives whole through the UTF-16 path.
    ASSERT_NE(Convert(u"Page1.bmp", u"Seite \u00e4 1.jpg"), 0);
    EXPECT_EQ(JpegSize(Slurp(m_dir / u"Seite \u00e4 1.jpg")), std::make_pair(row.expectW, row.expectH));
  }
  // Every row used the same two names, so any third file would be a temporary one left behind.
  EXPECT_EQ(Files(), (std::vector<std::string>{"Page1.bmp", "Seite \u00e4 1.jpg"}));
}

TEST_F(Pixoran, RefusedInputWritesNothing) {
  ASSERT_TRUE(fx::WriteFile((m_dir / "good.bmp").string(), fx::BmpBytes(64, 64, 24)));
  ASSERT_TRUE(fx::WriteFile((m_dir / "bad.bmp").string(), "GIF89a" + std::string(100, 'x')));
  struct Row {
    const char* name;
    std::u16string bmp, jpeg;
    int maxWidth, quality;
  };
  // Each row spoils one argument of an otherwise valid call, so a refusal can only come from that
  // argument. In the missing folder row the picture itself is good and it is the writing that
  // fails.
  const Row rows[] = {
      {"no BMP", u"bad.bmp", u"out.jpg", 1240, 90},
      {"missing BMP", u"none.bmp", u"out.jpg", 1240, 90},
      {"missing folder", u"good.bmp", u"no/out.jpg", 1240, 90},
      {"quality 0", u"good.bmp", u"out.jpg", 1240, 0},
      {"quality 101", u"good.bmp", u"out.jpg", 1240, 101},
      {"negative width", u"good.bmp", u"out.jpg", -1, 90},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Convert(row.bmp, row.jpeg, row.maxWidth, row.quality), 0);
    // The whole folder is compared, which catches a leftover temporary file as well as an out.jpg.
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.bmp", "good.bmp"}));
  }
  // Null and empty paths go straight to the export, because Convert would put the folder in front
  // of them.
  const std::u16string good = P(u"good.bmp"), out = P(u"out.jpg");
  EXPECT_EQ(m_convert(nullptr, out.c_str(), 1240, 90), 0);
  EXPECT_EQ(m_convert(good.c_str(), nullptr, 1240, 90), 0);
  EXPECT_EQ(m_convert(u"", out.c_str(), 1240, 90), 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{"bad.bmp", "good.bmp"}));
}

// Pagetta with the real Tolvex driver: documents converted by LibreOffice and
// PDF pages rendered by poppler. These cases start soffice.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "DocFixtures.h"
#include "PagettaTestSupport.h"

using namespace pagetta_test;
using namespace palvo::pagetta;
namespace fs = std::filesystem;
namespace fx = palvo::docfixtures;

namespace {

// Returns what the command wrote to its standard output. The exit status is ignored, so a missing
// tool shows up as empty text and fails the check that uses it.
std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

class PagettaLibreOffice : public ::testing::Test {
 protected:
  // PATH is saved here because a test may replace it; TearDown puts it back even when an ASSERT
  // leaves that test early.
  void SetUp() override {
    m_dir = MakeTempFolder("palvo-pagetta-lo");
    const char* bin = std::getenv("PALVO_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    ::setenv("PALVO_TOLVEX_DRIVER", (std::string(bin) + "/TolvexDriver").c_str(), 1);
    if (const char* path = std::getenv("PATH")) m_path = path;
  }
  void TearDown() override {
    // The job goes first, so its thread and driver have ended before their folder is deleted.
    DestroyJob();
    ::setenv("PATH", m_path.c_str(), 1);
    ::unsetenv("PALVO_TOLVEX_DRIVER");
    fs::remove_all(m_dir);
  }
  // Prints a document; the page files in order.
  std::vector<fs::path> Print(const std::string& document, const char16_t* format, int pages) {
    NotifyWindow window;
    const std::string out = (m_dir / "pages").string();
    EXPECT_TRUE(Pnt_Create(W(document).c_str(), W(out).c_str(), 77));
    EXPECT_TRUE(Pnt_Begin(window.Handle(), format, 0));
    std::vector<fs::path> files;
    for (int n = 1; n <= pages; ++n) {
      // Messages must come in order, one for each page, carrying the count so far and the cookie
      // 77 given to Pnt_Create. PageName counts from 0, hence n - 1.
      const Posted p = window.Next();
      EXPECT_EQ(p, (Posted{kNewPage, static_cast<std::uintptr_t>(n), 77})) << "page " << n;
      files.push_back(fs::path(out) / WideToUtf8(PageName(n - 1)));
    }
    EXPECT_EQ(window.Next(), (Posted{kEndPage, 0, 77}));
    EXPECT_EQ(Pnt_TotalPages(), pages);
    return files;
  }
  static int Width(const fs::path& file) {
    // atoi turns empty output into 0, so an unreadable picture fails the width comparison.
    return std::atoi(RunCommand("identify -format %w '" + file.string() + "' 2>/dev/null").c_str());
  }

  fs::path m_dir;
  std::string m_path;
};

}  // namespace

TEST_F(PagettaLibreOffice, WordDocumentPrintsItsPages) {
  const std::string docx = (m_dir / "three.docx").string();
  ASSERT_TRUE(fx::WriteDocx(docx, 3));
  const auto bmps = Print(docx, u"bmp", 3);
  // The file name is the document id, in groups of 8, 4, 4, 4 and 12 hex digits, then the page
  // number.
  const std::regex name("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}_([1-3])\\.bmp");
  for (size_t i = 0; i < bmps.size(); ++i) {
    std::smatch m;
    const std::string file = bmps[i].filename().string();
    ASSERT_TRUE(std::regex_match(file, m, name)) << file;
    EXPECT_EQ(m[1], std::to_string(i + 1));
    // 210 mm / 25.4 * 150 is about 1240.2 pixels.
    EXPECT_EQ(Width(bmps[i]), 1240);  // A4 at 150 dpi
  }
  const auto jpegs = Print(docx, u"jpg", 3);
  for (const auto& jpeg : jpegs) {
    EXPECT_EQ(jpeg.extension(), ".jpg");
    EXPECT_NE(RunCommand("file -b '" + jpeg.string() + "'").find("JPEG image data"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(jpeg).replace_extension(".bmp")));
  }
}

TEST_F(PagettaLibreOffice, PdfPrintsWithoutTheOfficeSuite) {
  const std::string pdf = (m_dir / "two.pdf").string();
  const std::string upper = (m_dir / "copy.PDF").string();
  ASSERT_TRUE(fx::WriteFile(pdf, fx::PdfText(2)));
  // The same content under an upper-case extension, so only the name can cause a different width.
  ASSERT_TRUE(fx::WriteFile(upper, fx::PdfText(2)));
  const std::string path = m_path;
  ::setenv("PATH", m_dir.c_str(), 1);  // no soffice here
  const auto pages = Print(pdf, u"bmp", 2);
  const auto upperPages = Print(upper, u"bmp", 2);
  // A docx cannot be printed without it.
  const std::string docx = (m_dir / "one.docx").string();
  ASSERT_TRUE(fx::WriteDocx(docx, 1));
  // Refused already in Pnt_Create, which looks for soffice on PATH unless the document is a PDF.
  EXPECT_FALSE(Pnt_Create(W(docx).c_str(), W(m_dir.string()).c_str(), 1));
  ::setenv("PATH", path.c_str(), 1);
  // ".pdf" prints at 300 dpi; ".PDF" is another extension, at 150.
  for (const auto& page : pages) EXPECT_EQ(Width(page), 2480);
  // Half of the 2480 above. The check for soffice ignores case while the choice of quality does
  // not, so this file needs no office suite yet prints at 150.
  for (const auto& page : upperPages) EXPECT_EQ(Width(page), 1240);
}

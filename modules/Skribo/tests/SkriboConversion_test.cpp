// Documents of this client turned into page pictures on a recording core:
// Pagetta with a scripted driver (this program started again) and with the
// real driver and LibreOffice, Slidex with LibreOffice, missing libraries,
// another job's cookie, and whiteboards closed before, during and after
// their conversion. The test plays the file-transfer module.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Conversion.h"
#include "DocFixtures.h"
#include "P2PNetController.h"
#include "ScriptedTolvex.h"
#include "SkriboTestSupport.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"

namespace {

namespace msg = hubrix::msg;
namespace fs = std::filesystem;
using skribo_test::SkriboOnFakeCore;

// Started as the printer driver: plays its part before any test runs.
const int kDriverRun = palvo::docfixtures::PlayScriptedTolvex();

std::string OwnProgram() { return fs::read_symlink("/proc/self/exe").string(); }

// The width of a picture as ImageMagick reads it; -1 when it cannot.
int PictureWidth(const std::string& path) {
  const std::string command = "identify -format '%w' '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  int width = -1;
  if (std::fscanf(pipe, "%d", &width) != 1) width = -1;
  pclose(pipe);
  return width;
}

class SkriboConversion : public SkriboOnFakeCore {
 protected:
  void SetUp() override {
    (void)kDriverRun;
    SkriboOnFakeCore::SetUp();
    std::string pattern = (fs::temp_directory_path() / "skribo-conv-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // The test program holds the module's objects: the libraries lie in the build's bin folder.
    skribo::SetLibraryFolder(std::getenv("PALVO_BIN_DIR"));
    ::setenv("PALVO_TOLVEX_DRIVER", OwnProgram().c_str(), 1);
  }
  void TearDown() override {
    SkriboOnFakeCore::TearDown();
    // The file-transfer module would own the file channels' connection records.
    for (const auto& message : core.Messages()) {
      if (message.msgId != msg::kCreateFileChannel) continue;
      const std::string line = skribo_test::Short(message);
      delete reinterpret_cast<CONNECTIONINFO*>(
          std::strtoull(line.substr(line.rfind(':') + 1).c_str(), nullptr, 16));
    }
    skribo::SetLibraryFolder("");
    ::unsetenv("PALVO_TOLVEX_DRIVER");
    ::unsetenv(palvo::docfixtures::kScriptedTolvexFlag);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // A document of this client shared as mediaId, its whiteboard opened.
  void Share(const std::string& mediaId, const std::string& path, bool store = false) {
    dir = root + "/DocShare/" + mediaId + "/";
    skribo.CreateShareDocChannel(dir.c_str(), mediaId.c_str(), "127.0.0.1", 9, "127.0.0.1", 7000, true,
                                 path.c_str(), ("conf-" + mediaId).c_str(), 0, 0, store, "");
    skribo.OnOpenOK(mediaId, proxy);
  }
  std::string Document(const std::string& name) {
    const std::string path = root + "/" + name;
    palvo::docfixtures::WriteFile(path, palvo::docfixtures::PdfText(1));
    return path;
  }
  // The conversion's events and uploads from `from` on: the folder shown as
  // "D/", a printing job's document id as "ID", pointers left out.
  std::vector<std::string> Conversion(std::size_t from) {
    static const std::regex id("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    std::vector<std::string> out;
    for (std::string line : Events(from)) {
      const int msgId = std::stoi(line.substr(0, line.find('\t')));
      if (msgId != msg::kOnWBoardPageAdded && msgId != msg::kOnWBoardPageActive &&
          msgId != msg::kOnWBoardPageBackground && msgId != msg::kOnWBoardDynPPTInfoReport &&
          msgId != msg::kSendFile && msgId != msg::kCloseFileChannel &&
          (msgId < msg::kOnWBoardPrintBegin || msgId > msg::kOnWBoardPrintCanceled))
        continue;
      for (std::size_t at = line.find(dir); at != std::string::npos; at = line.find(dir))
        line.replace(at, dir.size(), "D/");
      line = std::regex_replace(line, id, "ID");
      if (const std::size_t pointer = line.find("\tp:"); pointer != std::string::npos) line.erase(pointer);
      out.push_back(line);
    }
    return out;
  }
  // The local paths of the uploads from `from` on.
  std::vector<std::pair<std::string, std::string>> Uploads(std::size_t from) {
    std::vector<std::pair<std::string, std::string>> out;
    static const std::regex item("<string value='([^']*)'>");
    for (const auto& message : core.Messages()) {
      if (from > 0) {
        --from;
        continue;
      }
      if (message.msgId != msg::kSendFile) continue;
      std::vector<std::string> texts;
      for (auto it = std::sregex_iterator(message.params.begin(), message.params.end(), item);
           it != std::sregex_iterator(); ++it)
        texts.push_back((*it)[1]);
      if (texts.size() >= 3) out.emplace_back(texts[1], texts[2]);
    }
    return out;
  }
  // The file role's answer to each upload: its URL under the media id.
  void FinishUploads(const std::string& mediaId, std::size_t from) {
    for (const auto& [fileId, path] : Uploads(from)) {
      const std::string url = "http://f/" + mediaId + "/" + fs::path(path).filename().string();
      skribo.EndTransFile(fileId.c_str(), path.c_str(), 3, 1, url.c_str(), skribo::kUploadBusiness, nullptr);
    }
  }

  std::string root;
  std::string dir;
};

// Printed page by page: pages 2 and 3 are added, each page is announced
// to the GUI, made a JPEG, uploaded and shown; the end makes page 1
// current; the uploads' ends announce the pages, add the document to the
// personal space and close the channel, once.
TEST_F(SkriboConversion, APrintedDocumentBecomesUploadedJpegPages) {
  const std::string path = Document("report.odt");
  ::setenv(palvo::docfixtures::kScriptedTolvexFlag, "pages:3", 1);
  const std::size_t mark = Mark();
  Share("wb1", path, true);
  skribo::JoinConversionThreads();
  const std::string own = std::to_string(skribo_test::kOwn);
  std::vector<std::string> expected = {"20205\ts:wb1\ti:1", "20206\tl:" + own + "\ts:wb1\ti:1\ti:0",
                                       "20210\ts:wb1\ts:" + path};
  for (int page = 1; page <= 3; ++page) {
    const std::string n = std::to_string(page);
    if (page > 1) expected.push_back("20205\ts:wb1\ti:" + n);
    expected.push_back("20211\ts:wb1\ts:WHITEBOARD_wb1_" + n + "\ti:" + n);
    expected.push_back("147\ts:wb1\ts:WHITEBOARD_wb1_" + n + "\ts:D/ID_" + n + ".jpg\ti:6\tl:0");
    expected.push_back("20208\ts:wb1\ti:" + n + "\ts:D/ID_" + n + ".jpg\ti:0");
  }
  expected.push_back("20206\tl:" + own + "\ts:wb1\ti:1\ti:0");
  expected.push_back("20212\ts:wb1\ti:0");
  EXPECT_EQ(Conversion(mark), expected);
  for (const auto& [fileId, jpeg] : Uploads(mark)) EXPECT_EQ(PictureWidth(jpeg), 40) << jpeg;
  EXPECT_FALSE(fs::exists(dir + "~TEMP")) << "the BMP pages are removed at the end";

  const std::size_t sent = proxy->Sent().size();
  const std::size_t uploaded = Mark();
  FinishUploads("wb1", mark);
  const std::vector<std::string> records = proxy->Sent();
  ASSERT_EQ(records.size(), sent + 3);
  for (int page = 1; page <= 3; ++page) {
    MWhiteBoardMessage announced;
    ASSERT_TRUE(announced.ParseFromString(records[sent + page - 1]));
    EXPECT_EQ(announced.ewhiteboardtype(), WHITEBOARDTYPE_ADDDOC);
    EXPECT_EQ(announced.mdocfiledescmsg().sfileid(), skribo::PageFileID("wb1", page));
  }
  EXPECT_EQ(Conversion(uploaded), (std::vector<std::string>{"146\ts:wb1"}));
  std::size_t adds = 0;
  for (const std::string& line : Events(uploaded)) adds += line.rfind("189\t", 0) == 0;
  EXPECT_EQ(adds, 1u);
}

// The printer's errors end the job: its codes 8 and 112 are 120, others
// 100; a driver's code is followed by the cancelled job's end, a failed
// job (the driver gone without finishing) by nothing.
TEST_F(SkriboConversion, PrinterErrorsEndTheJobWithTheirResult) {
  struct Case {
    const char* script;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {"error:112", {"20212\ts:wb\ti:120", "20213\ts:wb"}},
      {"error:8", {"20212\ts:wb\ti:120", "20213\ts:wb"}},
      {"error:1", {"20212\ts:wb\ti:100", "20213\ts:wb"}},
      {"die", {"20212\ts:wb\ti:100"}},
  };
  for (const Case& c : cases) {
    ::setenv(palvo::docfixtures::kScriptedTolvexFlag, c.script, 1);
    const std::size_t mark = Mark();
    Share("wb", Document("broken.odt"));
    skribo::JoinConversionThreads();
    std::vector<std::string> events = Conversion(mark);
    ASSERT_GE(events.size(), 3u) << c.script;
    EXPECT_EQ(events[2], "20210\ts:wb\ts:" + root + "/broken.odt") << c.script;
    events.erase(events.begin(), events.begin() + 3);
    EXPECT_EQ(events, c.tail) << c.script;
    EXPECT_EQ(skribo.CloseWBoardChannel("wb"), 0);
  }
}

// Without a library, or without a folder for the pages, nothing starts
// and the sharer hears of it.
TEST_F(SkriboConversion, ALoadFailureIsReportedWithoutAThread) {
  const std::string bin = std::getenv("PALVO_BIN_DIR");
  const std::string nothing = root + "/empty";
  const std::string pagettaOnly = root + "/pagetta";
  fs::create_directories(nothing);
  fs::create_directories(pagettaOnly);
  fs::create_symlink(bin + "/Pagetta.so", pagettaOnly + "/Pagetta.so");
  struct Case {
    std::string folder;
    const char* document;
  };
  const Case cases[] = {
      {nothing, "a.odt"},      // no Pagetta
      {nothing, "a.PPTX"},     // no Slidex
      {pagettaOnly, "a.odt"},  // no Pixoran
      {bin, "a.odt"},          // the page folder cannot be made
  };
  // Should anything start after all, the driver fails at once.
  ::setenv(palvo::docfixtures::kScriptedTolvexFlag, "die", 1);
  fs::create_directories(root + "/DocShare");
  int n = 0;
  for (const Case& c : cases) {
    skribo::SetLibraryFolder(c.folder);
    const std::string mediaId = "wb" + std::to_string(++n);
    // A file where the whiteboard's folder would be.
    if (c.folder == bin) palvo::docfixtures::WriteFile(root + "/DocShare/" + mediaId, "file");
    const std::size_t mark = Mark();
    Share(mediaId, Document(c.document));
    std::vector<std::string> events = Conversion(mark);
    ASSERT_EQ(events.size(), 3u) << c.folder << " " << c.document;
    EXPECT_EQ(events[2], "20212\ts:" + mediaId + "\ti:100") << c.folder << " " << c.document;
  }
  skribo::JoinConversionThreads();
}

// Page messages of another job are ignored; a whiteboard closed while its
// document prints cancels the job, whose end the thread still sees.
TEST_F(SkriboConversion, AnotherCookieIsIgnoredAndACloseCancelsThePrinting) {
  ::setenv(palvo::docfixtures::kScriptedTolvexFlag, "hold", 1);
  const std::size_t mark = Mark();
  Share("wb1", Document("long.odt"));
  palvo::msgwin::Handle window = palvo::msgwin::kNoWindow;
  int cookie = 0;
  // The job begins on the conversion thread; its state is the only sign.
  for (int i = 0; i < 6000 && window == palvo::msgwin::kNoWindow; ++i) {
    skribo.WithWhiteBoard("wb1", [&](CWhiteBoardObj& board) {
      if (board.DocCtrlState() == skribo::DocCtrl::kRunning) {
        window = board.PageWindow();
        cookie = board.CtrlID();
      }
    });
    if (window == palvo::msgwin::kNoWindow) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(window, palvo::msgwin::kNoWindow);
  palvo::msgwin::PostMessage(window, skribo::kNewPageMsg, 1, cookie + 1);
  // The job's own cookie: announced, though the driver wrote no page.
  palvo::msgwin::PostMessage(window, skribo::kNewPageMsg, 1, cookie);
  ASSERT_TRUE(core.WaitFor([](const auto& messages) {
    return std::any_of(messages.begin(), messages.end(),
                       [](const auto& m) { return m.msgId == msg::kOnWBoardPrintNewPage; });
  }));
  EXPECT_EQ(skribo.CloseWBoardChannel("wb1"), 0);
  skribo::JoinConversionThreads();
  std::vector<std::string> events = Conversion(mark);
  ASSERT_GE(events.size(), 3u);
  events.erase(events.begin(), events.begin() + 3);
  // The channel closes with the object, after the job's end.
  EXPECT_EQ(events, (std::vector<std::string>{"20211\ts:wb1\ts:WHITEBOARD_wb1_1\ti:1", "20213\ts:wb1",
                                              "146\ts:wb1"}));
}

// Closed at once, or after the end: the object goes once, by whichever
// party holds it last.
TEST_F(SkriboConversion, AWhiteboardClosedBeforeOrAfterItsConversionGoesOnce) {
  ::setenv(palvo::docfixtures::kScriptedTolvexFlag, "pages:2", 1);
  Share("early", Document("early.odt"));
  EXPECT_EQ(skribo.CloseWBoardChannel("early"), 0);
  skribo::JoinConversionThreads();
  const std::size_t mark = Mark();
  Share("late", Document("late.odt"));
  skribo::JoinConversionThreads();
  EXPECT_EQ(Conversion(mark).back(), "20212\ts:late\ti:0");
  EXPECT_EQ(skribo.CloseWBoardChannel("late"), 0);
  std::size_t closes = 0;
  for (const std::string& line : Conversion(mark)) closes += line == "146\ts:late";
  EXPECT_EQ(closes, 1u);
  // The module's end cancels what still prints and waits for it.
  ::setenv(palvo::docfixtures::kScriptedTolvexFlag, "hold", 1);
  Share("open", Document("open.odt"));
}

class SkriboConversionLibreOffice : public SkriboConversion {
 protected:
  void SetUp() override {
    SkriboConversion::SetUp();
    // The real driver beside Pagetta.so.
    ::unsetenv("PALVO_TOLVEX_DRIVER");
  }
};

// A real three-page document printed with LibreOffice: JPEG pages no wider
// than an A4 page at 150 dpi.
TEST_F(SkriboConversionLibreOffice, AThreePageDocxGivesThreeJpegPages) {
  const std::string path = root + "/three.docx";
  ASSERT_TRUE(palvo::docfixtures::WriteDocx(path, 3));
  const std::size_t mark = Mark();
  Share("wb1", path, true);
  skribo::JoinConversionThreads();
  const std::vector<std::string> events = Conversion(mark);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "20212\ts:wb1\ti:0");
  const auto uploads = Uploads(mark);
  ASSERT_EQ(uploads.size(), 3u);
  for (const auto& [fileId, jpeg] : uploads) {
    const int width = PictureWidth(jpeg);
    EXPECT_GT(width, 0) << jpeg;
    EXPECT_LE(width, skribo::kPageMaxWidth) << jpeg;
  }
}

// A presentation: slides exported as BMP pictures become JPEG pages, and
// the pptx is also saved as a slide show, shown and uploaded under the
// whiteboard's own file id.
TEST_F(SkriboConversionLibreOffice, APptxGivesPagesAndItsSlideShow) {
  const std::string path = root + "/deck.pptx";
  palvo::docfixtures::PptxOptions options;
  options.slides = 2;
  ASSERT_TRUE(palvo::docfixtures::WritePptx(path, options));
  const std::size_t mark = Mark();
  Share("wb1", path);
  skribo::JoinConversionThreads();
  const std::vector<std::string> events = Conversion(mark);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "20212\ts:wb1\ti:0");
  int pages = 0;
  for (const std::string& line : events) pages += line.rfind("20208\ts:wb1\ti:", 0) == 0;
  EXPECT_EQ(pages, 2);
  const std::string show = "20209\ts:wb1\ts:D/deck.pptx.ppt";
  EXPECT_NE(std::find(events.begin(), events.end(), show), events.end());
  const auto uploads = Uploads(mark);
  ASSERT_EQ(uploads.size(), 3u);
  EXPECT_EQ(uploads.back(), std::make_pair(std::string("WHITEBOARD_wb1"), dir + "deck.pptx.ppt"));
  for (std::size_t i = 0; i + 1 < uploads.size(); ++i) EXPECT_LE(PictureWidth(uploads[i].second), 1240);
}

}  // namespace

// The document libraries beside the command lines doing the same work:
// Pagetta's job (driver, LibreOffice, poppler, BMP pages) and Slidex's slide
// export against `soffice --convert-to pdf` followed by `pdftoppm`, and the
// page JPEG step against `cjpeg -quality 50`. The tiny run converts one page.

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "DocFixtures.h"
#include "DocumentBench.h"
#include "Pagetta.h"
#include "PagettaImpl.h"
#include "PairedBench.h"
#include "Slidex.h"
#include "msgwin/MsgWin.h"
#include "office/PageImages.h"
#include "office/Process.h"
#include "util/Utility.h"

namespace fs = std::filesystem;
namespace fx = palvo::docfixtures;

namespace {

using palvo::bench::Command;
using palvo::bench::FilesIn;

// The peer: soffice to PDF with a profile of its own (made in the warm-up),
// then pdftoppm at dpi; pages per second, negative when pages are missing.
double PeerPages(const std::string& soffice, const std::string& profile, const std::string& document,
                 const std::string& work, int dpi, int pages) {
  // The folder is emptied first, since the result is a count of its .ppm files and pages left by
  // an earlier run would be counted again.
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work);
  const double seconds = palvo::bench::Seconds([&] {
    // The profile lies outside work, so the cleanup above leaves it in place for the next run.
    Command({soffice, "--headless", "--norestore", "--nolockcheck", "-env:UserInstallation=file://" + profile,
             "--convert-to", "pdf", "--outdir", work, document});
    // The PDF takes the document's stem: document.docx becomes work/document.pdf.
    const std::string pdf = work + "/" + fs::path(document).stem().string() + ".pdf";
    Command({palvo::office::FindProgram("pdftoppm"), "-r", std::to_string(dpi), pdf, work + "/page"});
  });
  // The page count is the check on both commands. Ten pages in 4 seconds give 2.5; nine or eleven
  // files give -1.
  return FilesIn(work, ".ppm") == static_cast<size_t>(pages) ? pages / seconds : -1;
}

// Pagetta's job to its last page; pages per second.
double PagettaPages(const std::string& document, const std::string& out, int pages) {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::uint32_t> messages;
  // The callback only queues the message number and wakes the waiter. It holds references to the
  // locals above, so the window has to be destroyed before this function returns.
  const auto window = palvo::msgwin::CreateCallbackWindow([&](palvo::msgwin::Message& m) {
    std::lock_guard lock(mutex);
    messages.push_back(m.message);
    cv.notify_all();
  });
  std::error_code ec;
  fs::remove_all(out, ec);
  int newPages = 0;
  bool ended = false;
  const double seconds = palvo::bench::Seconds([&] {
    // A refused job leaves ended false, which turns into -1 below.
    if (!Pnt_Create(Utf8ToWide(document).c_str(), Utf8ToWide(out).c_str(), 1) ||
        !Pnt_Begin(window, u"bmp", 0)) {
      return;
    }
    std::unique_lock lock(mutex);
    // The five minutes apply to each message, not to the whole job. The predicate is tested before
    // sleeping, so messages queued before the wait began are not lost.
    while (!ended && cv.wait_for(lock, std::chrono::minutes(5), [&] { return !messages.empty(); })) {
      const std::uint32_t m = messages.front();
      messages.pop_front();
      newPages += m == palvo::pagetta::kNewPage;
      // Whatever is not a new page ends the loop, a failure included; the page counts below tell a
      // complete job from a broken one.
      ended = m != palvo::pagetta::kNewPage;
    }
  });
  palvo::msgwin::DestroyWindow(window);
  return ended && newPages == pages && Pnt_TotalPages() == pages ? pages / seconds : -1;
}

// OnSlide is a plain function with no context argument, so its state has to be global. The mutex
// guards both values while an export runs.
std::mutex g_slidesMutex;
std::condition_variable g_slidesCv;
int g_slides = 0;
bool g_slidesEnded = false;

void OnSlide(int, int code, const char16_t*, int) {
  std::lock_guard lock(g_slidesMutex);
  if (code == 2) ++g_slides;
  if (code == 3) g_slidesEnded = true;
  g_slidesCv.notify_all();
}

double SlidexPages(const std::string& pptx, const std::string& out, int slides) {
  {
    // Without this reset the end flag of the previous run would satisfy the wait at once, and its
    // slides would be added to the new count.
    std::lock_guard lock(g_slidesMutex);
    g_slides = 0;
    g_slidesEnded = false;
  }
  int count = 0;
  bool ok = false;
  const double seconds = palvo::bench::Seconds([&] {
    char16_t name[260] = {};
    // The output folder is passed with a trailing slash. A non-zero result skips the wait and
    // leaves ok false, so the run yields -1.
    if (ChangePptFile(1, Utf8ToWide(pptx).c_str(), Utf8ToWide(out + "/").c_str(), name, 19, OnSlide,
                      &count) != 0) {
      return;
    }
    std::unique_lock lock(g_slidesMutex);
    // One limit of five minutes covers the whole export, unlike the wait for each message in
    // PagettaPages.
    ok = g_slidesCv.wait_for(lock, std::chrono::minutes(5), [] { return g_slidesEnded; });
  });
  // The count returned by the call and the number of slide callbacks must both match.
  return ok && count == slides && g_slides == slides ? slides / seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  const int pages = static_cast<int>(palvo::bench::Count(options, 10, 1));
  const std::string soffice = palvo::office::FindProgram("soffice");
  palvo::bench::TempFolder dir("documents");
  if (dir.path.empty() || soffice.empty()) {
    std::printf("bench_documents: no temporary folder or no soffice\n");
    return 1;
  }
  const std::string docx = dir.path + "/document.docx";
  const std::string pptx = dir.path + "/slides.pptx";
  fx::PptxOptions show;
  // Both documents get the same length, so one page count serves both comparisons.
  show.slides = pages;
  if (!fx::WriteDocx(docx, pages) || !fx::WritePptx(pptx, show)) {
    std::printf("bench_documents: cannot write the documents\n");
    return 1;
  }
  const std::string profile = dir.path + "/peer-profile";
  // Time goals are "ours at most 1.2 (1.1) times theirs": rates at least 1/1.2 (1/1.1).
  table.Compare(
      "Pagetta: docx to BMP pages at 150 dpi", "soffice --convert-to pdf + pdftoppm -r 150", "pages/s",
      [&] { return PagettaPages(docx, dir.path + "/pagetta", pages); },
      [&] { return PeerPages(soffice, profile, docx, dir.path + "/peer", 150, pages); }, 1 / 1.2);
  table.Compare(
      "Slidex: pptx to BMP slides (type 19)", "soffice --convert-to pdf + pdftoppm -r 96", "slides/s",
      [&] { return SlidexPages(pptx, dir.path + "/slidex", pages); },
      [&] { return PeerPages(soffice, profile, pptx, dir.path + "/peer", 96, pages); }, 1 / 1.2);

  // One A4 page at 150 dpi, as the driver writes it.
  const std::string bmp = dir.path + "/page.bmp";
  // A4 is about 8.27 by 11.69 inches, which at 150 dpi gives 1240 by 1754 pixels.
  fx::WriteFile(bmp, fx::BmpBytes(1240, 1754, 24));
  const std::string cjpeg = palvo::office::FindProgram("cjpeg");
  table.Compare(
      "page JPEG at quality 50", "cjpeg -quality 50", "pages/s",
      [&] {
        // One page is converted per run, so the rate is 1 / s: 0.05 seconds are 20 pages per
        // second.
        const double s =
            palvo::bench::Seconds([&] { palvo::office::ConvertBmpToJpeg(bmp, dir.path + "/ours.jpg", 50); });
        return fs::file_size(dir.path + "/ours.jpg") > 0 ? 1 / s : -1;
      },
      [&] {
        const double s = palvo::bench::Seconds([&] {
          Command({cjpeg, "-quality", "50", "-outfile", dir.path + "/theirs.jpg", bmp});
        });
        return fs::exists(dir.path + "/theirs.jpg") ? 1 / s : -1;
      },
      1 / 1.1);
  // The Pnt_ calls take no job handle and PagettaPages does not destroy its job, so this is done
  // once, after the last measurement.
  palvo::pagetta::DestroyJob();
  return table.Finish("bench_documents");
}

// The whiteboard module's document roads beside the command lines doing
// the same work:
//   - the sharer's road, from 155 to the last page's 20208, for a printed
//     document (Pagetta with its driver and LibreOffice, Pixoran's JPEG
//     pages at most 1240 wide, quality 90) against `soffice --convert-to
//     pdf`, `pdftoppm -r 150` and ImageMagick's `convert -resize 1240x
//     -quality 90` per page; uploads are left out (the core records them);
//   - the receiver's downloads of page pictures announced one after the
//     other, through the module's queue and the file-transfer module's
//     HTTP download from nginx, against `curl` fetching the same URLs one
//     after another.
// The tiny run takes one page.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Conversion.h"
#include "DocFixtures.h"
#include "DocumentBench.h"
#include "FakeCore.h"
#include "LoadedBus.h"
#include "Nginx.h"
#include "PairedBench.h"
#include "Skribo.h"
#include "StandinClient.h"
#include "hubrix/MessageIds.h"
#include "office/Process.h"
#include "recorder/BusTap.h"

namespace fs = std::filesystem;
namespace fx = palvo::docfixtures;
namespace msg = hubrix::msg;

namespace {

using palvo::bench::Command;
using palvo::bench::FilesIn;

// Records what the module sends instead of opening a connection.
class NullProxy : public CMediaProxy {
 public:
  explicit NullProxy(CMediaController* controller) : CMediaProxy(controller, false) {}
  void vSendData(const char*, int) override {}
};

// The module on a recording core: each share is a whiteboard of its own.
class Sharer {
 public:
  Sharer() {
    m_ok = m_skribo.Initialize(&m_core);
    m_proxy = new NullProxy(&m_skribo);
  }
  ~Sharer() {
    m_skribo.Uninitialize();
    m_proxy->ReleaseUnstarted();
  }
  // Pages per second from 155 to the last page's picture.
  double Share(const std::string& document, const std::string& folder, int pages) {
    const std::string mediaId = "bench" + std::to_string(++m_boards);
    const std::regex lastPage("value='" + mediaId + "'></string><int value='" + std::to_string(pages) + "'>");
    bool shown = false;
    const double seconds = palvo::bench::Seconds([&] {
      m_skribo.CreateShareDocChannel((folder + "/" + mediaId + "/").c_str(), mediaId.c_str(), "127.0.0.1", 9,
                                     "", 0, true, document.c_str(), mediaId.c_str(), 0, 0, false, "");
      m_skribo.OnOpenOK(mediaId, m_proxy);
      shown = m_core.WaitFor(
          [&](const auto& messages) {
            for (const auto& m : messages)
              if (m.msgId == msg::kOnWBoardPageBackground && std::regex_search(m.params, lastPage))
                return true;
            return false;
          },
          std::chrono::minutes(5));
    });
    m_skribo.CloseWBoardChannel(mediaId.c_str());
    skribo::JoinConversionThreads();
    return m_ok && shown && FilesIn(folder + "/" + mediaId, ".jpg") == static_cast<std::size_t>(pages)
               ? pages / seconds
               : -1;
  }

 private:
  fundara_test::FakeCore m_core;
  CSkribo m_skribo;
  NullProxy* m_proxy = nullptr;
  bool m_ok = false;
  int m_boards = 0;
};

// The peer: soffice to PDF with a profile of its own, pdftoppm at 150 dpi,
// then each page scaled to 1240 wide as a JPEG of quality 90.
double PeerPages(const std::string& soffice, const std::string& profile, const std::string& document,
                 const std::string& work, int pages) {
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work);
  const std::string convert = palvo::office::FindProgram("convert");
  const double seconds = palvo::bench::Seconds([&] {
    Command({soffice, "--headless", "--norestore", "--nolockcheck", "-env:UserInstallation=file://" + profile,
             "--convert-to", "pdf", "--outdir", work, document});
    const std::string pdf = work + "/" + fs::path(document).stem().string() + ".pdf";
    Command({palvo::office::FindProgram("pdftoppm"), "-r", "150", pdf, work + "/page"});
    std::vector<fs::path> ppms;
    for (const auto& e : fs::directory_iterator(work, ec))
      if (e.path().extension() == ".ppm") ppms.push_back(e.path());
    for (const fs::path& ppm : ppms)
      Command({convert, ppm.string(), "-resize", "1240x", "-quality", "90",
               (fs::path(work) / ppm.stem()).string() + ".jpg"});
  });
  return FilesIn(work, ".jpg") == static_cast<std::size_t>(pages) ? pages / seconds : -1;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The receiver: the module in this program on a core that loads the
// file-transfer module, a shared document of another member open on it.
class Receiver {
 public:
  Receiver()
      : m_bus({"Ferrix"},
              "<C2SProxy><ipv4 value=\"127.0.0.1\"/></C2SProxy><http><ip>127.0.0.1</ip></http>"
              "<Proxy><type>0</type></Proxy>\n"),
        m_tap(m_bus.Bus(), "OnWBoardPageBackground=sisi") {
    m_ok = m_bus.Start({}) && m_skribo.Initialize(&m_bus.Bus());
    m_proxy = new NullProxy(&m_skribo);
  }
  ~Receiver() {
    m_skribo.Uninitialize();
    m_bus.Stop();
    m_proxy->ReleaseUnstarted();
  }
  // Pictures per second: every URL announced as the pages of one document,
  // fetched through the queue into a fresh folder, each compared with what
  // nginx serves.
  double Fetch(const std::vector<std::string>& urls, const std::string& folder, const std::string& served) {
    const std::string mediaId = "recv" + std::to_string(++m_boards);
    const std::string dir = folder + "/" + mediaId + "/";
    m_skribo.AddWhiteBoardObj(skribo::kSharedDocument, mediaId, false, dir);
    m_skribo.OnOpenOK(mediaId, m_proxy);
    m_tap.Clear();
    bool all = false;
    const double seconds = palvo::bench::Seconds([&] {
      for (std::size_t i = 0; i < urls.size(); ++i)
        m_skribo.AddDownDoc(mediaId, "pages.docx", skribo::PageFileID(mediaId, static_cast<int>(i) + 1),
                            urls[i]);
      all = m_tap.WaitCount(msg::kOnWBoardPageBackground, urls.size(), std::chrono::minutes(2));
    });
    m_skribo.CloseWBoardChannel(mediaId.c_str());
    bool same = all && m_ok;
    for (std::size_t i = 0; same && i < urls.size(); ++i) {
      const std::string name = urls[i].substr(urls[i].rfind('/') + 1);
      same = Bytes(dir + name) == Bytes(served + "/" + name);
    }
    return same ? urls.size() / seconds : -1;
  }

 private:
  testbus::LoadedBus m_bus;
  testrec::BusTap m_tap;
  CSkribo m_skribo;
  NullProxy* m_proxy = nullptr;
  bool m_ok = false;
  int m_boards = 0;
};

// The peer: one curl fetching the same URLs one after another.
double CurlFetch(const std::vector<std::string>& urls, const std::string& work) {
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work);
  std::vector<std::string> argv = {palvo::office::FindProgram("curl"), "-s", "-f"};
  for (std::size_t i = 0; i < urls.size(); ++i) {
    argv.push_back("-o");
    argv.push_back(work + "/" + std::to_string(i) + ".jpg");
    argv.push_back(urls[i]);
  }
  const double seconds = palvo::bench::Seconds([&] { Command(argv); });
  return FilesIn(work, ".jpg") == urls.size() ? urls.size() / seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  const int pages = static_cast<int>(palvo::bench::Count(options, 10, 1));
  const std::string soffice = palvo::office::FindProgram("soffice");
  // The build's bin folder: PALVO_BIN_DIR under CTest, else beside this program.
  const std::string bin = standin::BinDir();
  palvo::bench::TempFolder dir("wbdocs");
  if (dir.path.empty() || soffice.empty()) {
    std::printf("bench_wb_documents: no temporary folder or no soffice\n");
    return 1;
  }
  // The program holds the module's objects: the libraries lie in the build's bin folder.
  skribo::SetLibraryFolder(bin);
  const std::string docx = dir.path + "/document.docx";
  if (!fx::WriteDocx(docx, pages)) {
    std::printf("bench_wb_documents: cannot write the document\n");
    return 1;
  }
  Sharer sharer;
  // Time goals are "ours at most 1.3 times theirs": rates at least 1/1.3.
  table.Compare(
      "Skribo: shared docx, 155 to the last page's picture",
      "soffice --convert-to pdf + pdftoppm -r 150 + convert -resize 1240x -quality 90", "pages/s",
      [&] { return sharer.Share(docx, dir.path + "/boards", pages); },
      [&] { return PeerPages(soffice, dir.path + "/peer-profile", docx, dir.path + "/peer", pages); },
      1 / 1.3);

  // Page pictures of an A4 page's size, served by nginx.
  const int pictures = static_cast<int>(palvo::bench::Count(options, 20, 1));
  const std::string served = dir.path + "/www";
  fs::create_directories(served);
  standin::NginxProcess nginx({served, "", ""});
  if (!nginx.Ready()) {
    std::printf("bench_wb_documents: nginx did not start: %s\n", nginx.ErrorLog().c_str());
    return 1;
  }
  std::vector<std::string> urls;
  for (int i = 1; i <= pictures; ++i) {
    const std::string name = "stem_" + std::to_string(i) + ".jpg";
    fx::WriteFile(served + "/" + name, fx::BmpBytes(620, 877, 24));
    urls.push_back(nginx.Url("/" + name));
  }
  Receiver receiver;
  // "Ours at most 1.2 times theirs".
  table.Compare(
      "Skribo: announced pictures through the queue and the HTTP download", "curl, one URL after another",
      "pictures/s", [&] { return receiver.Fetch(urls, dir.path + "/received", served); },
      [&] { return CurlFetch(urls, dir.path + "/curl"); }, 1 / 1.2);
  return table.Finish("bench_wb_documents");
}

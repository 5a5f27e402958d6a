// The live presentation viewer under Xvfb: OpenPptFile to the first page
// report (Kronel starting its LibreOffice and showing the slide in a host
// window) beside `soffice --show` of the same file to its window mapped
// (xdotool search --sync), in the same run; and DoPage to its 1231 for a
// step without animation, an absolute figure (no other program reports a
// settled step): the 500 ms settle rule plus the step.

#include <X11/Xlib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "DocFixtures.h"
#include "PairedBench.h"
#include "Slidora.h"
#include "ViewerProtocol.h"
#include "XSession.h"
#include "msgwin/MsgWin.h"
#include "office/OfficeRunner.h"
#include "office/Process.h"

namespace fs = std::filesystem;
namespace fx = palvo::docfixtures;
namespace mw = palvo::msgwin;
using namespace palvo::viewer;
using namespace std::chrono_literals;

namespace {

// Real time: far beyond what a start or a step takes.
constexpr auto kLimit = 120s;

struct Host {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Record> received;
  mw::Handle handle = mw::kNoWindow;

  Host(std::uint64_t nativeWindow) {
    handle = mw::CreateCallbackWindow([this](mw::Message& m) {
      std::lock_guard lock(mutex);
      received.push_back({m.message, m.wParam, m.lParam});
      changed.notify_all();
    });
    mw::SetNativeWindow(handle, nativeWindow);
  }
  ~Host() { mw::DestroyWindow(handle); }
  // Waits for the count-th message of that number since Clear.
  bool Wait(std::uint32_t message, std::size_t count = 1) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kLimit, [&] {
      return static_cast<std::size_t>(std::count_if(received.begin(), received.end(), [&](const Record& r) {
               return r.message == message;
             })) >= count;
    });
  }
  void Clear() {
    std::lock_guard lock(mutex);
    received.clear();
  }
};

double OpenToFirstReport(Host& host, const std::string& file) {
  host.Clear();
  int id = 0;
  const std::u16string path(file.begin(), file.end());
  int opened = -1;
  bool reported = false;
  const double s = palvo::bench::Seconds([&] {
    opened = OpenPptFile(&id, host.handle, 0, 0, 800, 600, path.c_str());
    reported = opened == 0 && host.Wait(WM_RET_PAGE_NUM);
  });
  if (opened == 0) ClosePptFile(id);
  if (!reported) {
    std::printf("OpenPptFile: %d%s\n", opened, opened == 0 ? ", but no page report" : "");
    return -1;
  }
  return 1 / s;
}

double SofficeShowMapped(const palvotest::XSession& x, const std::string& soffice, const std::string& dir,
                         const std::string& file) {
  const std::string run = dir + "/peer-run";
  std::error_code ec;
  fs::remove_all(run, ec);
  fs::create_directories(run);
  const std::string profile = palvo::office::MakePrivateProfile(soffice, run);
  // A copy of its own: a killed run's lock file would stop the next at a dialog.
  const std::string copy = run + "/show.pptx";
  fs::copy_file(file, copy, ec);
  if (profile.empty() || ec) {
    std::printf("soffice --show: no private profile or copy (%s)\n", ec.message().c_str());
    return -1;
  }
  palvo::office::Process office;
  std::string found;
  const double s = palvo::bench::Seconds([&] {
    if (!office.Start({soffice, "--nologo", "--norestore", "--nolockcheck", profile, "--show", copy},
                      {"SAL_USE_VCLPLUGIN=gen", "DISPLAY=" + x.Display()})) {
      return;
    }
    x.Output({"timeout", std::to_string(kLimit.count()), "xdotool", "search", "--sync", "--onlyvisible",
              "--class", "libreoffice"},
             &found);
  });
  office.Kill();
  fs::remove_all(run, ec);
  if (found.empty()) std::printf("soffice --show: no window found\n");
  return found.empty() ? -1 : 1 / s;
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  const std::string soffice = palvo::office::FindProgram("soffice");
  // The build's bin folder: PALVO_BIN_DIR under CTest, else this program's own
  // (Xlib's macros keep the stand-in's client header out of this unit).
  std::error_code error;
  const char* env = std::getenv("PALVO_BIN_DIR");
  const std::string bin =
      env ? std::string(env) : fs::read_symlink("/proc/self/exe", error).parent_path().string();
  palvotest::XSession x(1024, 768);
  if (soffice.empty() || !x.Ready()) {
    std::printf("bench_slideshow: no soffice or no X server (%s)\n", x.Error().c_str());
    return 1;
  }
  setenv("DISPLAY", x.Display().c_str(), 1);
  setenv("PALVO_SLIDE_VIEWER", (fs::path(bin) / "Kronel").c_str(), 1);
  char pattern[] = "/tmp/palvo-bench-show-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const int steps = static_cast<int>(palvo::bench::Count(options, 9, 2));
  const std::string file = dir + "/show.pptx";
  fx::PptxOptions show;
  show.slides = steps + 2;
  if (!fx::WritePptx(file, show)) return 1;

  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 0, 0, 0x303030);
  XMapWindow(display, window);
  XSync(display, False);
  {
    Host host(window);
    // Goal: ours at most 1.5 times theirs, so a rate at least 1/1.5.
    table.Compare(
        "OpenPptFile to the first page report", "soffice --show to its window mapped", "starts/s",
        [&] { return OpenToFirstReport(host, file); },
        [&] { return SofficeShowMapped(x, soffice, dir, file); }, 1 / 1.5);

    std::vector<double> ms;
    bool failed = false;
    host.Clear();
    int id = 0;
    const std::u16string path(file.begin(), file.end());
    if (OpenPptFile(&id, host.handle, 0, 0, 800, 600, path.c_str()) == 0 && host.Wait(WM_SUB_PAGE_OVER)) {
      for (int i = 0; i < steps && !failed; ++i) {
        host.Clear();
        const double s =
            palvo::bench::Seconds([&] { failed = DoPage(id, 1) != 1 || !host.Wait(WM_SUB_PAGE_OVER); });
        ms.push_back(s * 1000);
      }
      ClosePptFile(id);
    } else {
      failed = true;
    }
    table.Figure("DoPage to its 1231, a step without animation", "ms", ms, palvo::bench::Goal::AtMost, 700,
                 failed);
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return table.Finish("bench_slideshow");
}

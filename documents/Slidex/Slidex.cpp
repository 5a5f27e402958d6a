/*
 * Checks a presentation, has LibreOffice convert it and, for picture types, reports the finished
 * pages from a thread of its own. ChangePptFile registers a job, runs Export on the caller's
 * thread and then starts CheckingThread, which looks for the page files one by one and calls back.
 * The jobs live in one map under one lock. A thread that ends moves its job to a finished list,
 * since it cannot join itself; ReapFinished does that later. No callback and no join is made with
 * the lock held.
 */
#include "Slidex.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PptxChecks.h"
#include "SlidexInternal.h"
#include "office/OfficeRunner.h"
#include "office/PageImages.h"
#include "office/Process.h"
#include "palvo/Log.h"
#include "util/Utility.h"

#define SLIDEX_TRACE(...) PALVO_LOG_DETAIL("Slidex " __VA_ARGS__)

namespace fs = std::filesystem;

namespace palvo::slidex {
namespace {

constexpr int kResultNoOffice = 102;
constexpr int kResultNoCallback = 103;
constexpr int kResultNotLoaded = 104;
constexpr int kResultNoStart = 106;
constexpr int kResultExportFailed = 108;
// The caller's name buffer, in UTF-16 units.
constexpr std::size_t kNameUnits = 260;
// Slides are rendered at the screen resolution a slide show has: a 16:9
// slide becomes 1280 x 720.
constexpr double kSlideDpi = 96;
// Old page files "<n><ext>" and "Slide<n><ext>" are removed up to this n.
constexpr int kOldPageFiles = 99;
// The slide files' prefix.
constexpr const char* kSlidePrefix = "Slide";
// The checking thread's look for the first slide file: 30 tries 10 ms apart.
constexpr int kPrefixTries = 30;
constexpr std::chrono::milliseconds kPrefixPause{10};
constexpr std::chrono::milliseconds kPagePause{20};

// Guards the pointer, which SetClock may swap while a checking thread reads the time.
std::mutex g_clockMutex;
std::shared_ptr<msgwin::Clock> g_clock;

std::chrono::steady_clock::time_point Now() {
  std::lock_guard lock(g_clockMutex);
  return g_clock ? g_clock->Now() : std::chrono::steady_clock::now();
}

// One export, owned by the jobs map. The two flags stop its thread differently: clearing checking
// takes effect when the next page file is present, setting quit at the next turn of the loop. Both
// are atomic because they are changed from other threads.
struct CParamObj {
  int id = 0;
  std::atomic<int> state{1};
  std::atomic<bool> checking{false};
  std::atomic<bool> quit{false};  // the library goes
  std::string pageExtension;
  std::string pageFolder;  // ends in "/"
  int slideCount = 0;
  SlidexOnProc onProc = nullptr;
  std::thread thread;
};

struct Jobs {
  std::mutex lock;
  std::map<int, std::unique_ptr<CParamObj>> running;
  // Ended checking threads, joined and freed by the next call or at unload.
  std::vector<std::unique_ptr<CParamObj>> finished;
  std::condition_variable ended;  // a checking thread moved its job
};

Jobs& TheJobs() {
  static Jobs* jobs = new Jobs;  // outlives the callers
  return *jobs;
}

void ReapFinished() {
  std::vector<std::unique_ptr<CParamObj>> done;
  {
    std::lock_guard lock(TheJobs().lock);
    // The ended jobs are taken out under the lock and joined after it is released, so other calls
    // need not wait for the joins.
    done.swap(TheJobs().finished);
  }
  for (auto& job : done) {
    if (job->thread.joinable()) job->thread.join();
  }
}

void Remove(CParamObj* job) {
  std::lock_guard lock(TheJobs().lock);
  auto& running = TheJobs().running;
  auto it = running.find(job->id);
  // The id alone is not enough. When a newer job has taken over the id, this one belongs to the
  // replacing call, which joins and frees it, and the newer entry must stay.
  if (it != running.end() && it->second.get() == job) {
    TheJobs().finished.push_back(std::move(it->second));
    running.erase(it);
  }
  TheJobs().ended.notify_all();
}

bool Exists(const std::string& path) {
  struct stat st {};
  // Follows symbolic links and accepts regular files; a folder with a page's name does not count.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void CheckingThread(CParamObj* job) {
  // The prefix: the first slide file's name up to its first digit.
  std::string prefix;
  bool found = false;
  for (int i = 0; i < kPrefixTries && !found && !job->quit; ++i) {
    std::error_code ec;
    // With the error code a folder that is not there gives an empty listing instead of an
    // exception, and the next try follows.
    for (const auto& entry : fs::directory_iterator(job->pageFolder, ec)) {
      const std::string name = entry.path().filename().string();
      // The name must be longer than the extension, so a file called just ".bmp" is passed over.
      if (name.size() > job->pageExtension.size() &&
          name.compare(name.size() - job->pageExtension.size(), std::string::npos, job->pageExtension) == 0) {
        const size_t digit = name.find_first_of("0123456789");
        // "Slide1.bmp" gives "Slide", to which the loop below adds each page number and the
        // extension.
        prefix = digit == std::string::npos ? name : name.substr(0, digit);
        found = true;
        break;
      }
    }
    if (!found) std::this_thread::sleep_for(kPrefixPause);
  }
  // After about 300 ms without a file the job ends silently: neither code 0 nor code 3 is sent.
  if (!found) {
    job->state = 0;
    Remove(job);
    return;
  }
  SLIDEX_TRACE("T:File Checking begin...");
  // Set before the first callback, so that a StopChangePpt made from inside it still counts.
  job->checking = true;
  const std::u16string folder = Utf8ToWide(job->pageFolder);
  job->onProc(job->id, 0, folder.c_str(), 0);
  auto previous = Now();
  // n moves on when its page is found, so pages are reported in order and without gaps. A missing
  // page 2 holds back page 3 even if that is there.
  for (int n = 1; n <= job->slideCount && !job->quit;) {
    const std::string name = prefix + std::to_string(n) + job->pageExtension;
    if (Exists(job->pageFolder + name)) {
      // A stop is noticed here, with a page present but not yet reported. That page is not passed
      // to the callback.
      if (!job->checking) {
        SLIDEX_TRACE("T:File Checking break");
        break;
      }
      // The time the page was found, before the caller's handling of it.
      previous = Now();
      const std::u16string wide = Utf8ToWide(name);
      job->onProc(job->id, 2, wide.c_str(), n);
      ++n;
    } else if (Now() - previous >= kMissingPageLimit) {
      SLIDEX_TRACE("T:File Checking gave up on %s", name.c_str());
      break;
    } else {
      std::this_thread::sleep_for(kPagePause);
    }
  }
  // Whatever ended the loop, code 3 follows, so each code 0 gets its closing call.
  job->onProc(job->id, 3, nullptr, 0);
  job->state = 0;
  SLIDEX_TRACE("T:File Checking end");
  // From here the job may be taken from the finished list at any time. It is freed after this
  // thread has been joined, but must not be used any more here.
  Remove(job);
  SLIDEX_TRACE("T:Free CParamObj");
}

std::string TypeExtension(int type) {
  switch (type) {
    case 17:
      return ".jpg";
    case 18:
      return ".png";
    case 19:
      return ".bmp";
    case 21:
      return ".tif";
    case 32:
      return ".pdf";
    default:
      // The empty text marks an unknown type. Export turns it into 108, after the checks have had
      // their say.
      return {};
  }
}

std::string StripExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "/a.b/c" stays as it is, while "/a/b.pptx"
  // becomes "/a/b".
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// A scratch folder deleted with its content on each way out of Export. path stays empty when it
// could not be made, which the user has to test.
struct TempFolder {
  std::string path;
  TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/palvo-slidex-XXXXXX";
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    if (!path.empty()) DeleteDirectoryTree(path);
  }
};

// Two failures of the office suite have codes of their own; the rest depends on the step, so the
// caller supplies that code.
int OfficeCode(office::OfficeResult r, int otherwise) {
  if (r == office::OfficeResult::NotFound) return kResultNoOffice;
  if (r == office::OfficeResult::StartFailed) return kResultNoStart;
  return otherwise;
}

// Steps 5 to 15 of an export; the job exists already.
int Export(CParamObj& job, const std::string& source, std::string folder, int type, std::u16string& outName,
           int& slides) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string name = GetFileNameFromPath(source);
  // The extension is added, not replaced: "a.pptx" becomes "a.pptx.ppt".
  if (type == 0) name += ".ppt";
  const std::string outputPath = folder + name;
  if (type != 0) {
    job.pageExtension = TypeExtension(type);
    job.pageFolder = StripExtension(outputPath) + "/";
    // Pages of an earlier export have to go before the new one starts, or the checking thread
    // could report them as new. It happens ahead of the refusals, so a refused export also clears
    // them.
    for (int i = 1; i <= kOldPageFiles; ++i) {
      DeleteFileUtf8(job.pageFolder + std::to_string(i) + job.pageExtension);
      DeleteFileUtf8(job.pageFolder + kSlidePrefix + std::to_string(i) + job.pageExtension);
    }
  }
  // Looked for before the source, so a missing soffice gives 102 even when the presentation is
  // missing too.
  if (office::FindProgram("soffice").empty()) {
    SLIDEX_TRACE("T:CLSIDFromProgID(\"soffice\") failed");
    return kResultNoOffice;
  }
  SLIDEX_TRACE("T:start powerpoint...");
  if (!Exists(source)) {
    SLIDEX_TRACE("T:powerpoint open file error");
    return kResultNotLoaded;
  }
  TempFolder scratch;
  if (scratch.path.empty()) return kResultNoStart;
  // The checks read OOXML: an old .ppt is converted to .pptx for them.
  std::string pptx = source;
  const std::string lower = [&] {
    std::string s = fs::path(source).extension().string();
    // tolower is undefined for negative values, which a plain char can have in UTF-8 text; hence
    // the detour over unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }();
  if (lower == ".ppt") {
    // The converted copy serves the checks. The exports below start again from source.
    pptx = scratch.path + "/presentation.pptx";
    const auto r = office::Convert({source, "pptx", pptx});
    if (r != office::OfficeResult::Ok) {
      SLIDEX_TRACE("T:powerpoint open file error");
      return OfficeCode(r, kResultNotLoaded);
    }
  }
  SLIDEX_TRACE("T:powerpoint parse...");
  const PptxCheck check = CheckPptxFile(pptx);
  // Handed out before a refusal returns, so that the caller learns the count with 109 and 110 as
  // well.
  slides = check.slideCount;
  if (check.result != kResultOk) {
    if (check.result == kResultLoop) SLIDEX_TRACE("T:powerpoint LoopUntilStopped slide error");
    if (check.result == kResultHidden) SLIDEX_TRACE("T:powerpoint hide slide error");
    if (check.result == kResultMedia) SLIDEX_TRACE("T:mediaObj in pptFile, error");
    if (check.result == kResultUnreadable) SLIDEX_TRACE("T:powerpoint Slides error");
    return check.result;
  }

  if (type == 0) {
    const auto r = office::Convert({source, "ppt:MS PowerPoint 97", outputPath});
    if (r != office::OfficeResult::Ok) {
      SLIDEX_TRACE("T:powerpoint SaveAs error");
      return OfficeCode(r, kResultExportFailed);
    }
    outName = Utf8ToWide(name);
    return kResultOk;
  }
  // An unknown type such as 20 ends here, after a refusal would have been reported.
  if (job.pageExtension.empty()) {
    SLIDEX_TRACE("T:powerpoint SaveAs error");
    return kResultExportFailed;
  }
  // Every image type goes through one PDF.
  const std::string pdf = type == 32 ? StripExtension(outputPath) + ".pdf" : scratch.path + "/slides.pdf";
  const auto r = office::Convert({source, "pdf", pdf});
  if (r != office::OfficeResult::Ok) {
    SLIDEX_TRACE("T:powerpoint SaveAs error");
    return OfficeCode(r, kResultExportFailed);
  }
  // For this type the PDF is the result and lies beside the page folder. For pictures it is in the
  // scratch folder and goes with it.
  if (type == 32) return kResultOk;
  office::PdfPages pages;
  // Page n of the PDF is reported as slide n, so the counts must agree. Count is asked after a
  // successful Open.
  if (!pages.Open(pdf) || pages.Count() != slides || !CreateDirectories(job.pageFolder)) {
    SLIDEX_TRACE("T:powerpoint SaveAs error");
    return kResultExportFailed;
  }
  for (int i = 0; i < pages.Count(); ++i) {
    const std::string file = job.pageFolder + kSlidePrefix + std::to_string(i + 1) + job.pageExtension;
    if (!pages.RenderTo(i, kSlideDpi, file)) {
      SLIDEX_TRACE("T:powerpoint SaveAs error");
      return kResultExportFailed;
    }
  }
  return kResultOk;
}

// The checking threads run code of this library, so they have to end before it is unmapped. The
// lock is released before the wait, because each thread needs it in Remove.
__attribute__((destructor)) void StopAllOnUnload() {
  {
    std::lock_guard lock(TheJobs().lock);
    for (auto& [id, job] : TheJobs().running) {
      job->checking = false;
      job->quit = true;
    }
  }
  WaitForCheckingThreads();
}

}  // namespace

void SetClock(std::shared_ptr<msgwin::Clock> clock) {
  std::lock_guard lock(g_clockMutex);
  // A null clock brings back the steady clock.
  g_clock = std::move(clock);
}

void WaitForCheckingThreads() {
  {
    // The wait gives up the lock while it sleeps, which lets the threads reach Remove. Must not be
    // called on a checking thread, which would wait for its own end.
    std::unique_lock lock(TheJobs().lock);
    // Only jobs with a checking thread stay in the map after ChangePptFile.
    TheJobs().ended.wait(lock, [] { return TheJobs().running.empty(); });
  }
  ReapFinished();
}

}  // namespace palvo::slidex

using namespace palvo::slidex;

int ChangePptFile(int jobId, const char16_t* source, const char16_t* outFolder, char16_t* nameBuffer,
                  int type, SlidexOnProc onProc, int* slideCount) {
  // Frees what earlier exports left behind, so ended threads do not pile up from call to call.
  ReapFinished();
  if (type > 0 && !onProc) {
    SLIDEX_TRACE("T:OnProc==NULL error");
    return kResultNoCallback;
  }
  auto job = std::make_unique<CParamObj>();
  job->id = jobId;
  job->onProc = onProc;
  // The map takes over ownership below; this pointer remains for the export and for recognising
  // the job later.
  CParamObj* raw = job.get();
  {
    std::unique_ptr<CParamObj> replaced;
    {
      std::lock_guard lock(TheJobs().lock);
      // A new id creates an empty slot, so replaced is null unless a job was there.
      auto& slot = TheJobs().running[jobId];
      replaced = std::move(slot);
      slot = std::move(job);
    }
    // A replaced job's checking stops; its thread ends before it is freed.
    if (replaced) {
      replaced->checking = false;
      replaced->quit = true;
      // Joined outside the lock, since the old thread takes it in Remove. It must end before
      // Export runs, or it could report the new page files for the old job. A callback still in
      // progress is waited for.
      if (replaced->thread.joinable()) replaced->thread.join();
    }
  }
  const std::string src =
      palvo::office::AbsolutePath(WideToUtf8(source ? std::u16string(source) : std::u16string()));
  const std::string folder = WideToUtf8(outFolder ? std::u16string(outFolder) : std::u16string());
  std::u16string outName;
  int slides = 0;
  int result = kResultNotLoaded;
  // An exception must not leave a function with C linkage; it becomes 107.
  try {
    result = Export(*raw, src, folder, type, outName, slides);
  } catch (const std::exception& e) {
    SLIDEX_TRACE("T:powerpoint exception %s", e.what());
    result = kResultUnreadable;
  }
  if (result == kResultOk && type == 0 && nameBuffer) {
    // The name fits with its terminator, or the export counts as failed.
    if (outName.size() + 1 > kNameUnits) {
      result = kResultExportFailed;
    } else {
      std::copy(outName.begin(), outName.end(), nameBuffer);
      nameBuffer[outName.size()] = 0;
    }
  }
  if (result == kResultOk && type > 0 && type != 32) {
    // Written before the thread starts, which then reads it without a lock.
    raw->slideCount = slides;
    raw->thread = std::thread([raw] { CheckingThread(raw); });
  } else {
    // Without a checking thread the job ends with this call. It is moved out under the lock and
    // destroyed after the lock is released.
    std::unique_ptr<CParamObj> done;
    {
      std::lock_guard lock(TheJobs().lock);
      auto it = TheJobs().running.find(jobId);
      if (it != TheJobs().running.end() && it->second.get() == raw) {
        done = std::move(it->second);
        TheJobs().running.erase(it);
      }
    }
  }
  SLIDEX_TRACE("T:powerpoint change ret=%d", result);
  if (slideCount) *slideCount = slides;
  return result;
}

void StopChangePpt(int jobId) {
  std::lock_guard lock(TheJobs().lock);
  auto it = TheJobs().running.find(jobId);
  // Sets the flag and returns without waiting, so it can be called from the callback; code 3 still
  // follows. An unknown id does nothing.
  if (it != TheJobs().running.end()) it->second->checking = false;
}

int ParsePptFile(const char16_t* source, int* oldFormat) {
  const std::string path = WideToUtf8(source ? std::u16string(source) : std::u16string());
  // Judges by the text of the path and does not open the file. The match may be anywhere, so
  // "/x.pptx/b.ppt" gives 0. A null source counts as empty and gives 1.
  if (oldFormat) *oldFormat = path.find(".pptx") != std::string::npos ? 0 : 1;
  return 1;
}

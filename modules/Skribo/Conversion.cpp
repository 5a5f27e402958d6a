/*
 * Loads the document libraries on demand and keeps two process-wide tables: the Slidex jobs and
 * the conversion threads. A load goes through OpenLibrary, which builds an absolute path from
 * LibraryFolder, and Find, which resolves one symbol; a missing symbol gives the handle back. A
 * Slidex job id from EnterSlidexJob is good until LeaveSlidexJob. StartConversionThread clears
 * away ended threads as it adds one, and JoinConversionThreads waits for the rest.
 */
#include "Conversion.h"

#include <dlfcn.h>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "palvo/Log.h"

namespace skribo {

namespace {

std::mutex g_folderMutex;
std::string g_folder;  // a test's folder; empty: the module's

std::string ModuleFolder() {
  Dl_info info{};
  // dladdr maps the address of a function in this binary to the file that holds it. A path
  // "/a/b/X.so" gives "/a/b/"; a bare name gives "./", which OpenLibrary then refuses as not
  // absolute.
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return {};
  const std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// dlopen by absolute path: RTLD_NOW, so that a broken library fails here.
void* OpenLibrary(const char* file, int flags = 0) {
  const std::string folder = LibraryFolder();
  if (folder.empty() || folder[0] != '/') {
    PALVO_LOG_ERROR("Skribo: no absolute module folder to load %s from", file);
    return nullptr;
  }
  const std::string path = folder + file;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | flags);
  if (!handle) PALVO_LOG_ERROR("Skribo: dlopen %s failed: %s", path.c_str(), dlerror());
  return handle;
}

template <class Fn>
bool Find(void* handle, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!out) PALVO_LOG_ERROR("Skribo: %s is missing", name);
  return out != nullptr;
}

struct SlidexJobs {
  std::mutex mutex;
  void* handle = nullptr;
  SlidexFunctions functions;
  std::map<int, CWhiteBoardObj*> jobs;
};
SlidexJobs& Jobs() {
  static SlidexJobs jobs;
  return jobs;
}

struct ConversionThreads {
  struct Entry {
    std::thread thread;
    // Shared by the list entry and the thread, so the flag stays valid while the entry moves
    // between lists.
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex;
  std::list<Entry> running;
};
ConversionThreads& Threads() {
  static ConversionThreads threads;
  return threads;
}

}  // namespace

std::string LibraryFolder() {
  {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    if (!g_folder.empty()) return g_folder;
  }
  return ModuleFolder();
}

void SetLibraryFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

bool LoadPagettaLib(PagettaTable& table) {
  void* handle = OpenLibrary("Pagetta.so");
  if (!handle) return false;
  // Filled apart from the caller's table, which therefore stays unchanged when a function is
  // missing.
  PagettaTable found;
  if (Find(handle, "Pnt_Create", found.Create) && Find(handle, "Pnt_Begin", found.Begin) &&
      Find(handle, "Pnt_TotalPages", found.TotalPages) &&
      Find(handle, "Pnt_GetPageName", found.GetPageName) && Find(handle, "Pnt_Cancel", found.Cancel) &&
      Find(handle, "Pnt_ClearAll", found.ClearAll)) {
    table = found;
    return true;
  }
  dlclose(handle);
  return false;
}

palvo::pixoran::ConvertBmpToJpgFn LoadPixoran() {
  void* handle = OpenLibrary("Pixoran.so");
  if (!handle) return nullptr;
  palvo::pixoran::ConvertBmpToJpgFn convert = nullptr;
  if (Find(handle, palvo::pixoran::kConvertBmpToJpg, convert)) return convert;
  dlclose(handle);
  return nullptr;
}

int EnterSlidexJob(CWhiteBoardObj* object) {
  SlidexJobs& jobs = Jobs();
  std::lock_guard<std::mutex> lock(jobs.mutex);
  if (!jobs.handle) {
    // Slidex's own job list is made to outlive its callers, so its code
    // stays mapped once loaded: a close gives up the handle, and Slidex
    // stops its threads at the process's end.
    void* handle = OpenLibrary("Slidex.so", RTLD_NODELETE);
    if (!handle) return 0;
    SlidexFunctions functions;
    if (!Find(handle, "ChangePptFile", functions.ChangePptFile) ||
        !Find(handle, "StopChangePpt", functions.StopChangePpt)) {
      dlclose(handle);
      return 0;
    }
    jobs.handle = handle;
    jobs.functions = functions;
  }
  // With jobs 1 and 3 in the table the new one gets 2. Starting at 1 keeps 0 free as the failure
  // result.
  int id = 1;
  while (jobs.jobs.count(id) != 0) ++id;
  jobs.jobs.emplace(id, object);
  return id;
}

void LeaveSlidexJob(int jobId) {
  SlidexJobs& jobs = Jobs();
  void* unload = nullptr;
  {
    std::lock_guard<std::mutex> lock(jobs.mutex);
    // An unknown id changes nothing, so leaving twice cannot close the handle under another job.
    if (jobs.jobs.erase(jobId) == 0 || !jobs.jobs.empty()) return;
    unload = std::exchange(jobs.handle, nullptr);
    jobs.functions = SlidexFunctions{};
  }
  if (unload) dlclose(unload);
}

// Returns a copy, with both pointers null for an unknown job. RTLD_NODELETE keeps the code mapped,
// so a copy taken earlier still points at code after the last job leaves.
SlidexFunctions SlidexOf(int jobId) {
  SlidexJobs& jobs = Jobs();
  std::lock_guard<std::mutex> lock(jobs.mutex);
  return jobs.jobs.count(jobId) != 0 ? jobs.functions : SlidexFunctions{};
}

void WithSlidexJob(int jobId, const std::function<void(CWhiteBoardObj&)>& fn) {
  SlidexJobs& jobs = Jobs();
  // The object cannot leave the table while fn runs. In return fn must not enter, leave or query a
  // job: the mutex is not recursive.
  std::lock_guard<std::mutex> lock(jobs.mutex);
  const auto it = jobs.jobs.find(jobId);
  if (it != jobs.jobs.end()) fn(*it->second);
}

int NextCtrlID() {
  static std::atomic<int> next{0};
  // The mask keeps the low 15 bits: after 32767 comes 32768 & 0x7fff, which is 0.
  return next.fetch_add(1) & 0x7fff;
}

void StartConversionThread(std::function<void()> body) {
  ConversionThreads& threads = Threads();
  std::list<ConversionThreads::Entry> ended;
  {
    std::lock_guard<std::mutex> lock(threads.mutex);
    for (auto it = threads.running.begin(); it != threads.running.end();) {
      // Taken before the splice, which moves the node into the other list and would lead the loop
      // there.
      const auto next = std::next(it);
      if (it->done->load()) ended.splice(ended.end(), threads.running, it);
      it = next;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads.running.push_back(ConversionThreads::Entry{std::thread([body = std::move(body), done]() mutable {
                                                         body();
                                                         // Releases what the body captured before the flag is
                                                         // set, so a thread marked done has only its own exit
                                                         // left and the join below is short.
                                                         body = nullptr;
                                                         done->store(true);
                                                       }),
                                                       done});
  }
  for (auto& entry : ended) entry.thread.join();
}

void JoinConversionThreads() {
  ConversionThreads& threads = Threads();
  std::list<ConversionThreads::Entry> all;
  {
    std::lock_guard<std::mutex> lock(threads.mutex);
    // The joins run without the mutex, so a conversion that needs the table meanwhile is not
    // blocked. A conversion thread must not call this, as it would join itself.
    all.swap(threads.running);
  }
  for (auto& entry : all) entry.thread.join();
}

}  // namespace skribo

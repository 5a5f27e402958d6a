/*
 * Turns the test process into the printing job's driver when its command line has the driver's
 * shape, and ends the process once the part is played. Driver and job share one memory block and
 * take turns through two semaphores: the driver fills the block, posts notify, waits on write,
 * then looks at the abort flag before going on.
 */
#include "ScriptedTolvex.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DocFixtures.h"
#include "tolvex/TolvexBlock.h"
#include "utf/Utf.h"

namespace palvo::docfixtures {

namespace {

namespace tv = palvo::tolvex;

// The driver's side, as scripted: "pages:<n>[:<bytes>]", "error:<code>",
// "silent", "die", "mute", "hold".
int ScriptedDriver(const std::vector<std::string>& argv, const std::string& script) {
  if (argv.size() != 6) return 2;
  const int fd = shm_open(argv[1].c_str(), O_RDWR, 0);
  if (fd < 0) return 2;
  auto* block =
      static_cast<std::uint8_t*>(mmap(nullptr, tv::kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  sem_t* notify = sem_open(argv[2].c_str(), 0);
  sem_t* write = sem_open(argv[3].c_str(), 0);
  if (block == MAP_FAILED || notify == SEM_FAILED || write == SEM_FAILED) return 2;
  const auto wait = [&] {
    // sem_wait also fails when a signal interrupts it, so it is retried; otherwise the signal
    // would pass for the job's turn.
    while (sem_wait(write) != 0) {
    }
  };
  const auto aborted = [&] { return __atomic_load_n(block + tv::kAbortFlag, __ATOMIC_SEQ_CST) != 0; };
  const auto done = [&] {
    // Set before the post, so that the job finds the flag when it wakes.
    block[tv::kDoneFlag] = 1;
    sem_post(notify);
  };
  const auto text = [&](std::size_t at) {
    std::u16string t;
    // Little-endian UTF-16 ending at a zero unit: 41 00 is "A", so one zero byte alone must not
    // stop the loop.
    for (std::size_t i = 0; block[at + 2 * i] || block[at + 2 * i + 1]; ++i) {
      t.push_back(static_cast<char16_t>(block[at + 2 * i] | block[at + 2 * i + 1] << 8));
    }
    return utf::Utf16ToUtf8(t);
  };
  if (script == "mute") {
    for (;;) pause();
  }
  sem_post(notify);
  wait();
  const std::string folder = text(tv::kFolder), id = text(tv::kDocumentId);
  // The job must have written both before its write.
  if (folder.empty() || folder.back() != '/' || id.size() != 36) return 4;
  if (script == "silent") {
    for (;;) pause();
  }
  if (script == "die") return 1;
  if (script == "hold") {
    wait();
    if (aborted()) done();
    return 0;
  }
  if (script.rfind("error:", 0) == 0) {
    const std::int32_t code = std::stoi(script.substr(6));
    std::memcpy(block + tv::kErrorCode, &code, 4);
    sem_post(notify);
    wait();
    if (aborted()) done();
    return 0;
  }
  // pages:<n>[:<bytes>]
  const size_t colon = script.find(':', 6);
  // For "pages:3:5000" stoi gets "3:5000" and stops at the colon, giving 3; bytes becomes 5000.
  const int pages = std::stoi(script.substr(6, colon));
  const size_t bytes = colon == std::string::npos ? 0 : std::stoul(script.substr(colon + 1));
  for (int n = 1; n <= pages; ++n) {
    std::string bmp = BmpBytes(bytes ? 1024 : 40, bytes ? 1365 : 30, 24);
    // Zero padding only enlarges: 1024 x 1365 at 24 bits already holds 4,193,280 pixel bytes, and
    // a smaller request leaves the bitmap whole.
    if (bytes > bmp.size()) bmp.resize(bytes, '\0');
    WriteFile(folder + id + "_" + std::to_string(n) + ".bmp", bmp);
    const std::uint32_t page = static_cast<std::uint32_t>(n);
    std::memcpy(block + tv::kPageNumber, &page, 4);
    sem_post(notify);
    wait();
    if (aborted()) {
      done();
      return 0;
    }
  }
  done();
  wait();
  return 0;
}

}  // namespace

int PlayScriptedTolvex() {
  const char* script = std::getenv(kScriptedTolvexFlag);
  if (!script) return 0;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> argv;
  for (std::string arg; std::getline(cmdline, arg, '\0');) argv.push_back(arg);
  if (argv.size() != 6) return 0;  // GoogleTest's own child runs
  // Ends here without static destructors or exit handlers, as main has not run yet when called
  // from a static initialiser.
  std::_Exit(ScriptedDriver(argv, script));
}

}  // namespace palvo::docfixtures

// The Tolvex driver: prints one document to BMP pages for the job that
// started it (the protocol is in TolvexBlock.h). Documents other than PDF are
// converted to PDF with the office suite first; pages are rendered one at a
// time at the job's dpi.

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>

#include "office/OfficeRunner.h"
#include "office/PageImages.h"
#include "tolvex/TolvexBlock.h"
#include "utf/Utf.h"

namespace fs = std::filesystem;
using namespace palvo::tolvex;

namespace {

// A job that does not answer for this long is gone (it kills the driver
// itself when it cancels; this only ends a driver whose job hung).
constexpr std::chrono::minutes kJobSilenceLimit{10};

struct Channel {
  std::uint8_t* block = nullptr;
  sem_t* notify = SEM_FAILED;
  sem_t* write = SEM_FAILED;

  void Notify() { sem_post(notify); }
  // False when the job stopped answering.
  bool WaitWrite() {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += std::chrono::seconds(kJobSilenceLimit).count();
    int r;
    while ((r = sem_timedwait(write, &until)) != 0 && errno == EINTR) {
    }
    return r == 0;
  }
  bool Aborted() const { return __atomic_load_n(block + kAbortFlag, __ATOMIC_SEQ_CST) != 0; }
  void SetDone() { __atomic_store_n(block + kDoneFlag, std::uint8_t{1}, __ATOMIC_SEQ_CST); }
  void SetPage(std::uint32_t n) {
    for (int i = 0; i < 4; ++i) block[kPageNumber + i] = static_cast<std::uint8_t>(n >> (8 * i));
  }
  void SetError(std::int32_t code) {
    const auto u = static_cast<std::uint32_t>(code);
    for (int i = 0; i < 4; ++i) block[kErrorCode + i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
  std::string Text(std::size_t offset) const {
    std::u16string text;
    for (std::size_t i = 0; i < kTextUnits - 1; ++i) {
      const char16_t c = static_cast<char16_t>(block[offset + 2 * i] | block[offset + 2 * i + 1] << 8);
      if (c == 0) break;
      text.push_back(c);
    }
    return utf::Utf16ToUtf8(text);
  }
};

std::int32_t ErrorFor(int err) {
  if (err == ENOSPC || err == EDQUOT) return kErrorDiskFull;
  if (err == ENOMEM) return kErrorOutOfMemory;
  return kErrorFailed;
}

// Reports a failure and waits for the job to cancel.
int Fail(Channel& ch, std::int32_t code, const char* why) {
  std::fprintf(stderr, "TolvexDriver: %s (error %d)\n", why, code);
  ch.SetError(code);
  ch.Notify();
  if (ch.WaitWrite() && ch.Aborted()) {
    ch.SetDone();
    ch.Notify();
  }
  return 1;
}

bool IsPdf(const std::string& path) {
  const fs::path p(path);
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".pdf";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <block> <notify> <write> <document> <dpi>\n", argv[0]);
    return 2;
  }
  const std::string document = argv[4];
  const double dpi = std::atof(argv[5]);
  Channel ch;
  const int fd = shm_open(argv[1], O_RDWR, 0);
  if (fd < 0) return 2;
  void* map = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  ch.notify = sem_open(argv[2], 0);
  ch.write = sem_open(argv[3], 0);
  if (map == MAP_FAILED || ch.notify == SEM_FAILED || ch.write == SEM_FAILED) return 2;
  ch.block = static_cast<std::uint8_t*>(map);

  // The document's start: the job answers with the folder and the id.
  ch.Notify();
  if (!ch.WaitWrite()) return 3;
  const std::string folder = ch.Text(kFolder);
  const std::string id = ch.Text(kDocumentId);
  if (folder.empty() || folder.back() != '/' || id.empty() || id.find('/') != std::string::npos) {
    return Fail(ch, kErrorFailed, "bad folder or document id");
  }
  if (ch.Aborted()) {
    ch.SetDone();
    ch.Notify();
    return 0;
  }

  std::string pdf = document;
  std::string scratch;
  if (!IsPdf(document)) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/palvo-tolvex-XXXXXX";
    if (!mkdtemp(pattern.data())) return Fail(ch, ErrorFor(errno), "no scratch folder");
    scratch = pattern;
    pdf = scratch + "/document.pdf";
    const auto result = palvo::office::Convert({document, "pdf", pdf});
    if (result != palvo::office::OfficeResult::Ok) {
      std::error_code ec;
      fs::remove_all(scratch, ec);
      return Fail(ch, kErrorFailed, palvo::office::ToString(result));
    }
  }
  struct Cleanup {
    std::string folder;
    ~Cleanup() {
      std::error_code ec;
      if (!folder.empty()) fs::remove_all(folder, ec);
    }
  } cleanup{scratch};

  palvo::office::PdfPages pages;
  if (!pages.Open(pdf)) return Fail(ch, kErrorFailed, "document does not open");
  for (int n = 1; n <= pages.Count(); ++n) {
    const std::string path = folder + id + "_" + std::to_string(n) + ".bmp";
    bool rendered = false;
    errno = 0;
    try {
      rendered = pages.RenderTo(n - 1, dpi, path);
    } catch (const std::bad_alloc&) {
      return Fail(ch, kErrorOutOfMemory, "out of memory");
    }
    if (!rendered) return Fail(ch, ErrorFor(errno), "page not rendered");
    ch.SetPage(static_cast<std::uint32_t>(n));
    ch.Notify();
    if (!ch.WaitWrite()) return 3;
    if (ch.Aborted()) {
      ch.SetDone();
      ch.Notify();
      return 0;
    }
  }
  ch.SetDone();
  ch.Notify();
  ch.WaitWrite();
  return 0;
}

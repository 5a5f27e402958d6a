/*
 * Writes a text report when the process dies of a fatal signal, then hands the process over to the
 * signal's default action. Installation does the preparatory work in normal context: it builds the
 * report paths in fixed buffers, loads the unwinder and the time zone, and registers one handler
 * for the listed signals. At crash time the handler reads those buffers, so installation must come
 * first. An atomic owner id lets one thread write while the others block.
 */
#include "CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace hubrix {
namespace {

// Paths are prepared at install time: the handler must not allocate.
constexpr std::size_t kPathMax = 4096;
// An empty string here means that no report is written.
char g_reportPath[kPathMax];
char g_rotatePath[kPathMax];
// 0 while no report has been started, then the thread id of the writer; it is not reset.
std::atomic<int> g_writer{0};

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// Small formatters: snprintf is not async-signal-safe.
class Out {
 public:
  explicit Out(int fd) : m_fd(fd) {}
  // Each call goes straight to the descriptor without buffering, so text written before a second
  // fault stays in the file.
  Out& str(const char* s) {
    if (m_fd >= 0) (void)!::write(m_fd, s, std::strlen(s));
    return *this;
  }
  // Fills from the right and pads with zeros: hex(0x1F, 4) gives "001F". digits must not exceed
  // 16, as buf holds one more byte for the terminator.
  Out& hex(std::uint64_t v, int digits = 16) {
    char buf[17];
    for (int i = digits - 1; i >= 0; --i) {
      buf[i] = "0123456789ABCDEF"[v & 0xF];
      v >>= 4;
    }
    buf[digits] = 0;
    return str(buf);
  }
  Out& dec(std::int64_t v) {
    char buf[24];
    int i = sizeof(buf) - 1;
    buf[i] = 0;
    bool neg = v < 0;
    // Negating in unsigned arithmetic keeps the most negative value defined, where -v would
    // overflow.
    std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    // The body runs at least once, so 0 prints as "0" and not as an empty string.
    do {
      buf[--i] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (neg) buf[--i] = '-';
    return str(buf + i);
  }
  // Keeps the last two decimal digits: 7 gives "07".
  Out& two(int v) {
    char buf[3] = {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10), 0};
    return str(buf);
  }

 private:
  int m_fd;
};

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV (invalid memory access)";
    case SIGBUS:
      return "SIGBUS (bus error)";
    case SIGFPE:
      return "SIGFPE (arithmetic fault)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    case SIGABRT:
      return "SIGABRT (abort)";
    case SIGTRAP:
      return "SIGTRAP (trap)";
  }
  return "unknown signal";
}

void WriteRegisters(Out& out, const void* context) {
#if defined(__x86_64__)
  const auto* uc = static_cast<const ucontext_t*>(context);
  if (!uc) return;
  const greg_t* g = uc->uc_mcontext.gregs;
  struct Reg {
    const char* name;
    int index;
  };
  static constexpr Reg kRegs[] = {
      {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI},
      {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP}, {"R8", REG_R8},   {"R9", REG_R9},
      {"R10", REG_R10}, {"R11", REG_R11}, {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14},
      {"R15", REG_R15}, {"RIP", REG_RIP}, {"EFL", REG_EFL},
  };
  out.str("\nRegisters:\n");
  for (const Reg& r : kRegs) out.str(r.name).str(":").hex(static_cast<std::uint64_t>(g[r.index])).str("\n");
#else
  (void)out;
  (void)context;
#endif
}

// Executable mappings of /proc/self/maps: the module list with base addresses.
void WriteModules(Out& out) {
  out.str("\nModule List:\n");
  int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[4096];
  char line[1024];
  // len and line outlive each read, so a line split across two reads is joined again.
  std::size_t len = 0;
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof(buf))) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      char c = buf[i];
      if (c != '\n') {
        // Characters past 1023 are dropped up to the newline, so an overlong line is cut and the
        // next one starts clean.
        if (len < sizeof(line) - 1) line[len++] = c;
        continue;
      }
      line[len] = 0;
      // "start-end perms offset dev inode path": keep executable mappings of files.
      const char* perms = std::strchr(line, ' ');
      // perms points at the space before the field: in " r-xp" index 3 is the 'x'.
      if (perms && std::strlen(perms) > 4 && perms[3] == 'x' && std::strchr(line, '/'))
        out.str(line).str("\n");
      len = 0;
    }
  }
  ::close(fd);
}

void WriteReport(int sig, const siginfo_t* info, const void* context) {
  if (g_reportPath[0] == 0) return;
  ::rename(g_reportPath, g_rotatePath);
  // The rename comes first, because O_TRUNC would otherwise wipe the previous report.
  int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  Out out(fd);
  std::time_t now = std::time(nullptr);
  struct tm tmv {};
  localtime_r(&now, &tmv);  // Reads the zone loaded at install time.
  out.str("Unhandled signal: ")
      .dec(tmv.tm_year + 1900)
      .str("-")
      .two(tmv.tm_mon + 1)
      .str("-")
      .two(tmv.tm_mday)
      .str(" ")
      .two(tmv.tm_hour)
      .str(":")
      .two(tmv.tm_min)
      .str(":")
      .two(tmv.tm_sec)
      .str("\n");
  out.str("Signal: ").dec(sig).str(" ").str(SignalName(sig)).str("\n");
  out.str("Code: ").dec(info ? info->si_code : 0).str("\n");
  out.str("Fault address: ").hex(reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr)).str("\n");
  out.str("Processors: ").dec(::sysconf(_SC_NPROCESSORS_ONLN)).str("\n");
  out.str("Thread: ").dec(::gettid()).str("\n");
  WriteRegisters(out, context);
  out.str("\nBacktrace:\n");
  void* frames[64];
  // The symbols then go directly to the descriptor; backtrace_symbols would allocate its result.
  int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, fd);
  WriteModules(out);
  ::fsync(fd);
  ::close(fd);
}

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
  int expected = 0;
  // On failure the exchange stores the current owner's id in expected, which the test below
  // compares with this thread.
  if (g_writer.compare_exchange_strong(expected, ::gettid())) {
    WriteReport(sig, info, context);
    // Let the default action end the process (and leave a core dump).
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    // The signal is blocked while its handler runs, so the raised one takes effect on this return.
    return;
  }
  if (expected == ::gettid()) {  // Faulted while writing: give up at once.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  // Another thread is writing the report; it ends the process.
  for (;;) ::pause();
}

void CopyPath(char* dst, const std::string& src) {
  // Equal length is refused too, as the terminator needs a byte. The path is left empty, not cut
  // short.
  if (src.size() >= kPathMax) {
    dst[0] = 0;
    return;
  }
  std::memcpy(dst, src.c_str(), src.size() + 1);
}

std::string ProgramName() {
  char exe[kPathMax];
  // readlink adds no terminator, so one byte is held back for it.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return "program";
  exe[n] = 0;
  const char* base = std::strrchr(exe, '/');
  return base ? base + 1 : exe;
}

}  // namespace

void InstallCrashHandlers(const std::string& dataDir) {
  // Loads the unwinder now: its first use may allocate.
  void* warm[2];
  ::backtrace(warm, 2);
  tzset();

  g_reportPath[0] = 0;
  g_rotatePath[0] = 0;
  if (!dataDir.empty()) {
    std::string dir = dataDir;
    if (dir.back() != '/') dir += '/';
    dir += "crash";
    ::mkdir(dir.c_str(), 0700);
    std::string report = dir + "/" + ProgramName() + ".rpt";
    CopyPath(g_reportPath, report);
    CopyPath(g_rotatePath, report + ".rotate");
  }

  // A small alternate stack so a stack overflow on this thread still reports.
  static char altStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof(altStack);
  ::sigaltstack(&ss, nullptr);

  struct sigaction sa {};
  sa.sa_sigaction = OnFatalSignal;
  // SA_ONSTACK matters only on a thread that has set an alternate stack; others run the handler on
  // their normal stack.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // With an empty mask, a different fatal signal raised during the report can enter the handler
  // again and reach its give-up branch.
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
}

std::string CrashReportPath() { return g_reportPath; }

}  // namespace hubrix

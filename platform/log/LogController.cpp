/*
 * Writes log lines to a file that is rotated by size, with standard error as the fallback while no
 * file is open. A message passes the level check first, is then formatted into one masked and
 * escaped line, and is written under the mutex, where rotation also takes place. Initialize reads
 * the options, opens the file and swaps both into the shared state; it may run again later,
 * replacing the earlier file. The printf-style Write and the traffic helpers all end in makeLog.
 */
#include "palvo/LogController.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "LogOptions.h"
#include "palvo/Log.h"

namespace {

// Higher numbers mean more detail: traffic lines appear only when the output level is 5 or more.
constexpr int kTrafficLevel = 5;

bool MakeFolders(const std::string& folder) {
  // Creates one prefix per path component: "/a/b" gives "/a" and then "/a/b". Starting at 1 skips
  // the leading slash.
  for (std::size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    const std::string prefix = folder.substr(0, i);
    // Logs may hold personal data: folders we make are the user's only.
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported when a plain file has that name, so the final path is checked to be a
  // folder.
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int OpenLogFile(const std::string& path, uint64_t& size) {
  // O_APPEND puts each write at the current end of the file, and O_CLOEXEC keeps the descriptor
  // out of programs started by this process.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  // An existing file counts with its present length, so the size limit holds across restarts.
  size = fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return fd;
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    // A signal may interrupt a write before any byte is out; that is retried. A short write
    // continues from where it stopped, and a result of 0 ends the loop instead of spinning.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void AppendTimestamp(std::string& line) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[96];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                now.tv_nsec / 1000000);
  line += text;
}

// One call is one line: a line break in the text must not start what looks
// like a line of its own.
void AppendEscaped(std::string& line, const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    // The comparison needs the unsigned value: where char is signed, the bytes of UTF-8 text are
    // negative and would all be escaped as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 0x0F];
    } else {
      line += c;
    }
  }
}

std::string FormatLine(int level, const char* category, const std::string& text) {
  std::string line;
  line.reserve(64 + text.size());
  AppendTimestamp(line);
  char head[64];
  std::snprintf(head, sizeof(head), " [%d:%d] L%d ", static_cast<int>(getpid()), static_cast<int>(gettid()),
                level);
  line += head;
  line += category != nullptr ? category : "-";
  line += ' ';
  // Masking comes first, so it sees the text as the caller passed it, before escapes are put in.
  AppendEscaped(line, palvo::log::MaskSecrets(text));
  if (line.size() > CLogController::kMaxLine) {
    // Never end inside a UTF-8 sequence.
    std::size_t cut = CLogController::kMaxLine;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
  }
  line += '\n';
  return line;
}

}  // namespace

struct CLogController::State {
  // Atomic and outside the mutex, so that messages above the level are turned away without
  // locking.
  std::atomic<int> level{kDefaultLevel};

  std::mutex mutex;  // guards everything below
  int fd = -1;
  std::string path;
  uint64_t size = 0;
  palvo::log::LogOptions options;

  ~State() {
    if (fd >= 0) close(fd);
  }

  // Moves palvo.log to palvo.log.1, .1 to .2 and so on, dropping the oldest.
  void RotateLocked() {
    // The caller holds the mutex. If reopening fails, fd stays -1 and makeLog falls back to
    // standard error.
    close(fd);
    fd = -1;
    if (options.maxFiles == 0) {
      unlink(path.c_str());
    } else {
      // Works from the highest number down so that no file is overwritten before it has moved.
      // With maxFiles 3, .2 replaces .3, .1 becomes .2, and the current file then becomes .1.
      // Numbers that do not exist yet simply fail to rename.
      for (int i = options.maxFiles - 1; i >= 1; --i) {
        std::rename((path + "." + std::to_string(i)).c_str(), (path + "." + std::to_string(i + 1)).c_str());
      }
      std::rename(path.c_str(), (path + ".1").c_str());
    }
    fd = OpenLogFile(path, size);
  }
};

CLogController* CLogController::getInstance() {
  // Never destroyed: static destructors elsewhere may still log.
  static CLogController* instance = new CLogController();
  return instance;
}

CLogController::CLogController() : m_state(std::make_unique<State>()) {}

CLogController::~CLogController() = default;

bool CLogController::Initialize(const std::string& optionsPath, const std::string& dataFolder) {
  palvo::log::LogOptions options;
  std::string error;
  // A failure here does not stop logging: the options keep their defaults, or the values that were
  // valid, and the file is still opened.
  bool ok = ReadLogOptions(optionsPath, options, error);
  const std::string folder = palvo::log::ResolveLogFolder(options, dataFolder);
  std::string path;
  uint64_t size = 0;
  int fd = -1;
  int openError = ENOENT;  // no data folder known
  if (!folder.empty() && MakeFolders(folder)) {
    path = folder + "/" + options.fileName;
    fd = OpenLogFile(path, size);
  }
  if (fd < 0) openError = errno;
  if (fd < 0) {
    ok = false;
    if (!error.empty()) error += "; ";
    error += "cannot open a log file in '" + folder + "': " + std::strerror(openError);
    path.clear();
  }
  {
    // makeLog writes under the same mutex, so the old descriptor cannot be closed in the middle of
    // a line.
    std::lock_guard<std::mutex> hold(m_state->mutex);
    if (m_state->fd >= 0) close(m_state->fd);
    m_state->fd = fd;
    m_state->path = path;
    m_state->size = size;
    m_state->options = options;
  }
  m_state->level.store(options.level);
  // Must come after the lock is released, because makeLog takes the same non-recursive mutex.
  if (!error.empty()) makeLog(kEarlyStderrLevel, "LOG", "log options: " + error);
  return ok;
}

// Relaxed order is enough, since no other data is read on the strength of this value.
int CLogController::GetOutputLevel() const { return m_state->level.load(std::memory_order_relaxed); }

void CLogController::makeLog(int level, const char* category, const std::string& text) {
  if (level > GetOutputLevel()) return;
  // Formatting happens before the lock is taken, which keeps the time other threads wait short.
  const std::string line = FormatLine(level, category, text);
  std::lock_guard<std::mutex> hold(m_state->mutex);
  State& state = *m_state;
  if (state.fd < 0) {
    if (level <= kEarlyStderrLevel) WriteAll(STDERR_FILENO, line);
    return;
  }
  // A maxSize of 0 turns rotation off. With a limit of 1000 and 950 bytes in the file, a 60-byte
  // line rotates first, while a 50-byte one still fits exactly. An empty file is never rotated, so
  // a line longer than the limit is written anyway.
  if (state.options.maxSize > 0 && state.size > 0 && state.size + line.size() > state.options.maxSize) {
    state.RotateLocked();
    if (state.fd < 0) {
      if (level <= kEarlyStderrLevel) WriteAll(STDERR_FILENO, line);
      return;
    }
  }
  if (WriteAll(state.fd, line)) state.size += line.size();
  if (state.options.echoToStderr) WriteAll(STDERR_FILENO, line);
}

void CLogController::debugSend(const std::string& text) { makeLog(kTrafficLevel, "SEND", text); }

void CLogController::debugRecv(const std::string& text) { makeLog(kTrafficLevel, "RECV", text); }

std::string CLogController::GetLogFilePath() const {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  return m_state->path;
}

namespace palvo::log {

void Write(int level, const char* file, int line, const char* format, ...) {
  CLogController* log = CLogController::getInstance();
  // makeLog tests the level again; testing here avoids formatting a message that would be dropped.
  if (level > log->GetOutputLevel()) return;
  const char* slash = file != nullptr ? std::strrchr(file, '/') : nullptr;
  const char* name = slash != nullptr ? slash + 1 : (file != nullptr ? file : "?");
  char buffer[CLogController::kMaxLine + 1];
  int used = std::snprintf(buffer, sizeof(buffer), "FILE = %s LINE = %d ", name, line);
  if (used < 0) return;
  // snprintf returns the length it wanted, which may exceed the buffer. The message is added only
  // if room is left after the prefix, and vsnprintf cuts it to that room.
  if (static_cast<std::size_t>(used) < sizeof(buffer) - 1) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + used, sizeof(buffer) - static_cast<std::size_t>(used), format, args);
    va_end(args);
  }
  log->makeLog(level, "NOTIFY", buffer);
}

}  // namespace palvo::log

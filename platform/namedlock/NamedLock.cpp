/*
 * Implements the lock as one open, flock-ed descriptor: while m_fd is not negative, the object
 * holds the lock. TryAcquire picks the folder through LockFolder, creates it, opens the escaped
 * file name and tries the lock once. Release, the destructor and the moves only have to make sure
 * that descriptor is closed exactly once. IsHeld runs the same path with a temporary object.
 */
#include "namedlock/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace palvo::namedlock {

namespace {

// Longer names are refused: the escaped file name must stay under NAME_MAX.
constexpr std::size_t kMaxNameLength = 200;
// Lock folders and files are the user's own.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// "%" is not in the set, so it is escaped too. That keeps names apart: "a/b" becomes "a%2Fb" while
// "a%2Fb" becomes "a%252Fb".
bool SafeChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '{' || c == '}';
}

// Every other byte becomes "%XX": "." and "/" never reach the file system
// raw, and the mapping is one to one.
std::string FileNameOf(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (SafeChar(c)) {
      out += c;
    } else {
      char hex[4];
      // Without the cast, a byte above 0x7F could be a negative char and print as eight hex
      // digits, not two.
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out + ".lock";
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Makes each missing component of an absolute path.
bool MakeFolders(const std::string& path, std::string* error) {
  // Starts at 1 to skip the leading slash and runs to size() so the last component is made too:
  // "/a/b" gives "/a", then "/a/b".
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos < path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (::mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      SetError(error, "cannot create the lock folder " + part + ": " + std::strerror(errno));
      return false;
    }
  }
  struct stat st {};
  // EEXIST above also covers a plain file of that name, so the final path is checked to be a
  // folder.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetError(error, "the lock folder " + path + " is not a folder");
    return false;
  }
  return true;
}

// A lone "/" is kept, so the root does not turn into an empty path.
std::string TrimSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string LockFolder(const std::string& dataFolder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return TrimSlashes(runtime) + "/Palvo";
  return TrimSlashes(dataFolder);
}

NamedLock::~NamedLock() { Release(); }

NamedLock::NamedLock(NamedLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_name(std::move(other.m_name)) {}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far must go first; overwriting m_fd would leave its descriptor open and the
    // lock held.
    Release();
    m_fd = std::exchange(other.m_fd, -1);
    m_name = std::move(other.m_name);
  }
  return *this;
}

NamedLock::Result NamedLock::TryAcquire(const std::string& name, const std::string& dataFolder,
                                        std::string* error) {
  // Comes before the checks, so even a refused name costs the object its earlier lock.
  Release();
  if (name.empty() || name.size() > kMaxNameLength) {
    SetError(error, "a lock name must have 1 to 200 bytes");
    return Result::Error;
  }
  const std::string folder = LockFolder(dataFolder);
  if (folder.empty() || folder[0] != '/') {
    SetError(error, "no absolute lock folder (XDG_RUNTIME_DIR and the data folder are unset)");
    return Result::Error;
  }
  if (!MakeFolders(folder, error)) return Result::Error;
  const std::string path = folder + "/" + FileNameOf(name);
  // Without O_EXCL a file left by an earlier holder is simply reused; O_NOFOLLOW makes the open
  // fail if the file itself is a symbolic link.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd < 0) {
    SetError(error, "cannot open the lock file " + path + ": " + std::strerror(errno));
    return Result::Error;
  }
  int rc;
  do {
    // LOCK_NB returns at once when the lock is taken; only an interrupting signal leads to another
    // try.
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::HeldElsewhere;
    SetError(error, "cannot lock " + path + ": " + std::strerror(err));
    return Result::Error;
  }
  m_fd = fd;
  m_name = name;
  return Result::Acquired;
}

void NamedLock::Release() {
  if (m_fd < 0) return;
  // Closing the only descriptor of the open file drops the lock.
  ::close(m_fd);
  m_fd = -1;
  m_name.clear();
}

bool NamedLock::IsHeld(const std::string& name, const std::string& dataFolder) {
  NamedLock probe;
  // A free lock is taken for a moment and dropped when the probe is destroyed. An Error result
  // also reads as not held.
  return probe.TryAcquire(name, dataFolder) == Result::HeldElsewhere;
}

}  // namespace palvo::namedlock

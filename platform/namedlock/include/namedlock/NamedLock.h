#pragma once

// A named lock held by at most one holder at a time across the user's
// session: the stand-in for the named mutexes that mark "another instance
// does this already" (a guest join, a conference window, a duplicate login).
//
// A lock is a lock file "<folder>/<name>.lock" locked with flock(2). The
// folder is $XDG_RUNTIME_DIR/Palvo/ when XDG_RUNTIME_DIR names an absolute
// folder, else the data folder the caller gives. A lock is held until
// Release, the destruction of its NamedLock, or the end of the process (the
// system drops the lock with the last descriptor, so a holder that dies
// leaves nothing held). The descriptor is close-on-exec: a program started
// by the holder does not inherit the lock. Lock files stay in place;
// removing one could let two holders lock two different files.
//
// "Held elsewhere" is a failed non-blocking try: another process, or another
// NamedLock of this process, holds the name.
//
// Any thread; one NamedLock object is not shared between threads.

#include <string>

namespace palvo::namedlock {

// The folder lock files go in (see above), without a trailing "/".
std::string LockFolder(const std::string& dataFolder);

class NamedLock {
 public:
  enum class Result {
    Acquired,       // this object holds the lock now
    HeldElsewhere,  // another holder has it
    Error,          // the name or the folder is unusable; see the error text
  };

  NamedLock() = default;
  ~NamedLock();
  NamedLock(NamedLock&& other) noexcept;
  NamedLock& operator=(NamedLock&& other) noexcept;
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // Takes the lock without waiting. A name is any non-empty text of at most
  // 200 bytes; characters other than letters, digits, "_", "-", "{" and "}"
  // are escaped in the file name, so two names never share a file. An
  // object that holds a lock already releases it first.
  Result TryAcquire(const std::string& name, const std::string& dataFolder, std::string* error = nullptr);
  // Gives the lock up; nothing when none is held.
  void Release();
  bool Held() const { return m_fd >= 0; }
  const std::string& Name() const { return m_name; }

  // True when some holder has the lock now (a try that failed because it is
  // held); this object-less probe holds nothing afterwards.
  static bool IsHeld(const std::string& name, const std::string& dataFolder);

 private:
  int m_fd = -1;
  std::string m_name;
};

}  // namespace palvo::namedlock

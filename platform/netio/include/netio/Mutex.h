#pragma once

// The network library's locks. CMutex may be taken again by the thread that
// holds it (the media code runs module hooks under its map lock, and those
// hooks may lock it again); each lock needs its unlock.

#include <mutex>
#include <shared_mutex>

class __attribute__((visibility("default"))) CMutex {
 public:
  CMutex() = default;
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  void lock();
  void unlock();

 private:
  std::recursive_mutex m_mutex;
};

// Holds a CMutex for exactly its own lifetime.
class __attribute__((visibility("default"))) CMutexProxy {
 public:
  explicit CMutexProxy(CMutex& mutex);
  ~CMutexProxy();
  CMutexProxy(const CMutexProxy&) = delete;
  CMutexProxy& operator=(const CMutexProxy&) = delete;

 private:
  CMutex& m_mutex;
};

// Many readers or one writer; not recursive.
class __attribute__((visibility("default"))) CRWMutex {
 public:
  CRWMutex() = default;
  CRWMutex(const CRWMutex&) = delete;
  CRWMutex& operator=(const CRWMutex&) = delete;

  void readLock();
  void readUnlock();
  void writeLock();
  void writeUnlock();

 private:
  std::shared_mutex m_mutex;
};

class __attribute__((visibility("default"))) CReadMutexProxy {
 public:
  explicit CReadMutexProxy(CRWMutex& mutex);
  ~CReadMutexProxy();
  CReadMutexProxy(const CReadMutexProxy&) = delete;
  CReadMutexProxy& operator=(const CReadMutexProxy&) = delete;

 private:
  CRWMutex& m_mutex;
};

class __attribute__((visibility("default"))) CWriteMutexProxy {
 public:
  explicit CWriteMutexProxy(CRWMutex& mutex);
  ~CWriteMutexProxy();
  CWriteMutexProxy(const CWriteMutexProxy&) = delete;
  CWriteMutexProxy& operator=(const CWriteMutexProxy&) = delete;

 private:
  CRWMutex& m_mutex;
};

/*
 * Wraps an exclusive and a shared mutex, with three proxies that lock on construction and unlock
 * on destruction, so the mutex must outlive its proxy.
 */
#include "netio/Mutex.h"

void CMutex::lock() { m_mutex.lock(); }
void CMutex::unlock() { m_mutex.unlock(); }

CMutexProxy::CMutexProxy(CMutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
CMutexProxy::~CMutexProxy() { m_mutex.unlock(); }

void CRWMutex::readLock() { m_mutex.lock_shared(); }
void CRWMutex::readUnlock() { m_mutex.unlock_shared(); }
void CRWMutex::writeLock() { m_mutex.lock(); }
void CRWMutex::writeUnlock() { m_mutex.unlock(); }

CReadMutexProxy::CReadMutexProxy(CRWMutex& mutex) : m_mutex(mutex) { m_mutex.readLock(); }
CReadMutexProxy::~CReadMutexProxy() { m_mutex.readUnlock(); }

// Must not be created by a thread still holding the read lock: the writer waits for all readers.
CWriteMutexProxy::CWriteMutexProxy(CRWMutex& mutex) : m_mutex(mutex) { m_mutex.writeLock(); }
CWriteMutexProxy::~CWriteMutexProxy() { m_mutex.writeUnlock(); }

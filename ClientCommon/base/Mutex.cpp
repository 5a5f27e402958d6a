/*
 * Forwards to a pthread mutex with default attributes; MutexProxy locks in its constructor and
 * unlocks in its destructor, so the Mutex must outlive it.
 */
#include "base/Mutex.h"

namespace Fundara {

Mutex::Mutex() { pthread_mutex_init(&m_mutex, nullptr); }

Mutex::~Mutex() { pthread_mutex_destroy(&m_mutex); }

void Mutex::lock() { pthread_mutex_lock(&m_mutex); }

void Mutex::unlock() { pthread_mutex_unlock(&m_mutex); }

pthread_mutex_t* Mutex::getNative() { return &m_mutex; }

MutexProxy::MutexProxy(Mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }

MutexProxy::~MutexProxy() { m_mutex.unlock(); }

}  // namespace Fundara

#pragma once

// The bus: one registry of handlers by message id, the numbered pools, the
// loaded modules. The contract is described in hubrix/CoreInterface.h.
//
// Threads: every CoreInterface operation is safe from any thread. The
// registry is read under a shared lock and changed under an exclusive one, so
// modules may register while pools already run; no lock is held while a
// handler runs, so a handler may send, post or register itself. Start-up and
// shut-down (Init, LoadModule, Uninit) run on the caller's thread.

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "hubrix/CoreInterface.h"

namespace Fundara {
class ThreadPool;
}

namespace hubrix {

class HubrixImpl final : public CoreInterface {
 public:
  // When the pools stop (the end of the process, Uninit, destruction), a
  // busy worker gets this long to finish its handler: enough for a
  // handler's own work (a file written, a packet sent), and short enough
  // that a stuck one never keeps the process, and with it the account's
  // login lock, alive.
  static constexpr std::chrono::milliseconds kPoolStopWait{2000};

  HubrixImpl();
  ~HubrixImpl() override;
  HubrixImpl(const HubrixImpl&) = delete;
  HubrixImpl& operator=(const HubrixImpl&) = delete;

  // The process's one bus, built when the library is loaded.
  static HubrixImpl& Instance();

  void SetUserDir(const char* dir) override;
  void SetBaseDir(const char* dir) override;
  std::string GetWorkDir() override;
  std::string GetBaseDir() override;
  bool Init() override;
  void Uninit() override;

  int Invoke(int msgId, const std::string& params) override;
  int Invoke(int msgId, const char* params) override;
  bool CreateThreadPool(int index, int workers) override;
  bool DeleteThreadPool(int index) override;
  void Post(int msgId, const std::string& params, bool forcePool, int poolIndex) override;
  void Post(int msgId, const char* params, bool forcePool, int poolIndex) override;
  void Dispatch(int msgId, int postFilter, const char* params, bool forcePool, int poolIndex) override;
  int Register(int msgId, Handler handler, void* context, const char* name, int poolIndex) override;
  void Unregister(int msgId, Handler handler, void* context) override;
  int RegisterFiltered(int msgId, int filter, Handler handler, void* context, const char* name,
                       int poolIndex) override;
  int RegisterEx(int msgId, int filter, int envelopeType, int dataOperType, Handler handler, void* context,
                 const char* name, int poolIndex) override;
  void PostList(int msgId, const ParamXml& list, bool forcePool, int poolIndex) override;

  // Start-up thread. Loads "<module folder>/<name>.so" and enters it.
  bool LoadModule(const std::string& name);
  // Start-up thread. Loads every module that the configuration lists.
  bool LoadModules();
  // Shut-down thread. Calls every module's UninitializeModule.
  void UninitModules();
  // Any thread but a pool's, once the process is to end: stops every pool,
  // waiting at most patience for the workers still in a handler (which are
  // then left to end on their own); true when every worker has ended.
  // Nothing runs on the pools afterwards.
  bool StopPools(std::chrono::milliseconds patience);

  // Any thread. "<message id> <name>" of every registered handler, by id and
  // then in registration order: what tests check is left after modules go.
  std::vector<std::string> RegisteredHandlers() const;

  // The folder modules are loaded from: the core library's own by default.
  void SetModuleDir(const std::string& dir);
  std::string ModuleDir() const;
  bool TracingOn() const { return m_traceFlag.load(std::memory_order_relaxed) == 0; }

 private:
  struct HandlerInfo {
    Handler handler;  // with the pool it declares, if any
    void* context;
    std::string name;
    int pool;  // where posts go unless forced
    int businessFilter;
    int dataOperFilter;
    int envelopeFilter;
    int msgId;
  };
  using HandlerRef = std::shared_ptr<const HandlerInfo>;
  // A message's handlers. Never changed once in the registry (a change puts
  // a new list there), so a post takes the whole list with one reference.
  using HandlerList = std::shared_ptr<const std::vector<HandlerRef>>;

  // One post's list and handlers, and one handler's run of it.
  struct Posted;
  class PostedRun;
  // Queues one run of the post per handler that takes it; the post is
  // freed after the last run (at once when none takes it).
  void Deliver(int msgId, int postFilter, Posted* post, bool forcePool, int poolIndex);
  // Pool worker of pool. Calls one handler of a posted message.
  void RunDispatched(const HandlerInfo& info, const ArgList& args, int pool);
  // Debug and test builds: stops with a report when info declares a pool
  // and the calling thread is not running that pool's work.
  static void CheckPool(const HandlerInfo& info);
  void ReadTraceSetting();
  void Trace(const char* what, int msgId, const char* params) const;

  mutable std::shared_mutex m_registryMutex;
  std::map<int, HandlerList> m_registry;

  // Registrations made by the module being loaded, undone when it refuses.
  std::thread::id m_loadingThread;
  std::vector<std::pair<int, HandlerRef>>* m_loadingRegistrations = nullptr;

  // Guards the pool map; held while posting so a pool is never destroyed
  // under a poster, never while a pool is destroyed (a worker may post).
  mutable std::shared_mutex m_poolMutex;
  std::map<int, std::unique_ptr<Fundara::ThreadPool>> m_pools;

  std::map<std::string, void*> m_ModuleInfoMap;
  std::atomic<int> m_traceFlag{5};

  mutable std::mutex m_dirMutex;
  std::string m_baseDir;
  std::string m_userDir;
  std::string m_moduleDir;
};

}  // namespace hubrix

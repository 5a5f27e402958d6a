#include "HubrixImpl.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "PostBlocks.h"
#include "ProtoUtil.h"
#include "base/Assert.h"
#include "base/Functor.h"
#include "base/ThreadPool.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "palvo/Log.h"
#include "util/ModuleFolder.h"
#include "util/ParamXml.h"

namespace hubrix {
namespace {

// The configuration module: loaded first, since the list of the others comes from it.
constexpr const char* kKernelModules[] = {"Setrix"};

// Size of the buffers the configuration module fills.
constexpr int kConfigBufferSize = 256;

// Module names come from a user-writable file: plain names only.
bool IsPlainModuleName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string OwnFolder() { return palvo::util::ModuleFolderOf(reinterpret_cast<const void*>(&OwnFolder)); }

// Turns each envelope item of a list into a parsed QuarvMessage that the
// list owns. False, and one log line, for an envelope that does not parse.
bool ParseEnvelopes(int msgId, ArgList& args) {
  for (Arg& arg : args.items()) {
    if (arg.kind != ItemKind::QuarvMessage) continue;
    auto envelope = std::make_shared<QuarvMessage>();
    palvo::proto::ParseResult result =
        palvo::proto::Parse(arg.address, static_cast<std::size_t>(arg.number), *envelope);
    if (!result) {
      PALVO_LOG_ERROR("message %d dropped: envelope does not parse (%s)", msgId, result.detail.c_str());
      return false;
    }
    arg.address = envelope.get();
    args.keep(std::move(envelope));
  }
  return true;
}

// Parses a list and its envelopes, the copies into place's room when given.
// A list the bus cannot deliver gives nullopt and one log line.
std::optional<ArgList> ParseList(int msgId, const char* params, bool copy,
                                 palvo::ParamXmlRoom* place = nullptr) {
  palvo::ParamXmlResult parsed = palvo::ParseParamXml(params, copy, place);
  if (!parsed.ok()) {
    PALVO_LOG_ERROR("message %d dropped: unreadable parameter list (%s)", msgId,
                    parsed.error->detail.c_str());
    return std::nullopt;
  }
  ArgList args = std::move(parsed.args);
  if (!ParseEnvelopes(msgId, args)) return std::nullopt;
  return args;
}

// Room for a copy of size bytes in a post: two zero bytes after it (so a
// text buffer can be read as a C string), rounded up so that every copy
// starts as aligned as one of its own would; as the list reader copies.
constexpr std::size_t kCopyAlign = alignof(std::max_align_t);
std::size_t CopyRoom(std::size_t size) { return (size + 2 + kCopyAlign - 1) / kCopyAlign * kCopyAlign; }

bool IsBadBuffer(const Arg& arg) {
  return arg.number < 0 || arg.number > std::numeric_limits<std::int32_t>::max() ||
         (arg.address == nullptr && arg.number != 0);
}

// The core pool whose handler the calling thread is running, or kAnyPool on
// a thread that runs no posted handler (the caller of a send, a module's own
// worker, a network thread).
thread_local int t_currentPool = kAnyPool;

// The one envelope of a list made of exactly one envelope item, else null.
const QuarvMessage* SoleEnvelope(const ArgList& args) {
  if (args.size() != 1 || args[0].kind != ItemKind::QuarvMessage) return nullptr;
  return static_cast<const QuarvMessage*>(args[0].address);
}

}  // namespace

HubrixImpl::HubrixImpl() = default;

HubrixImpl::~HubrixImpl() {
  // Pools first: their workers may still run handlers that use the registry.
  // The process may be ending (exit) with a worker stuck in a handler: the
  // wait for it is bounded.
  StopPools(kPoolStopWait);
}

bool HubrixImpl::StopPools(std::chrono::milliseconds patience) {
  // Stopped outside the lock: a worker finishing its task may still post.
  std::map<int, std::unique_ptr<Fundara::ThreadPool>> pools;
  {
    std::unique_lock lock(m_poolMutex);
    pools.swap(m_pools);
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  bool stopped = true;
  for (auto& [index, pool] : pools) {
    if (!pool) continue;
    const auto left = std::max(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
        std::chrono::milliseconds(0));
    if (!pool->Stop(left)) {
      stopped = false;
      PALVO_LOG_ERROR("pool %d: a worker is still in a handler after %lld ms; it is left to end on its own",
                      index, static_cast<long long>(patience.count()));
    }
  }
  return stopped;
}

HubrixImpl& HubrixImpl::Instance() {
  static HubrixImpl instance;
  return instance;
}

void HubrixImpl::SetUserDir(const char* dir) {
  std::lock_guard lock(m_dirMutex);
  m_userDir = dir ? dir : "";
}

void HubrixImpl::SetBaseDir(const char* dir) {
  std::lock_guard lock(m_dirMutex);
  m_baseDir = dir ? dir : "";
  if (m_baseDir.empty() || m_baseDir.back() != '/') m_baseDir += '/';
}

std::string HubrixImpl::GetWorkDir() {
  std::lock_guard lock(m_dirMutex);
  if (m_userDir.empty()) return m_baseDir;
  return m_baseDir + m_userDir + "/";
}

std::string HubrixImpl::GetBaseDir() {
  std::lock_guard lock(m_dirMutex);
  return m_baseDir;
}

void HubrixImpl::SetModuleDir(const std::string& dir) {
  std::lock_guard lock(m_dirMutex);
  m_moduleDir = dir;
  if (!m_moduleDir.empty() && m_moduleDir.back() != '/') m_moduleDir += '/';
}

std::string HubrixImpl::ModuleDir() const {
  std::lock_guard lock(m_dirMutex);
  return m_moduleDir.empty() ? OwnFolder() : m_moduleDir;
}

void HubrixImpl::Trace(const char* what, int msgId, const char* params) const {
  if (!TracingOn() || IsUntraced(msgId)) return;
  if (CarriesPassword(msgId)) {
    PALVO_LOG_DETAIL("%s param: ******, message type: %d", what, msgId);
  } else {
    PALVO_LOG_DETAIL("%s param: %s, message type: %d", what,
                     palvo::log::MaskSecrets(params ? params : "").c_str(), msgId);
  }
}

bool HubrixImpl::Init() {
  {
    std::unique_lock lock(m_poolMutex);
    m_pools[pool::kCore] = std::make_unique<Fundara::ThreadPool>(1, "HubrixPool0");
    m_pools[pool::kGui] = std::make_unique<Fundara::ThreadPool>(1, "HubrixPool1");
  }

  // A user copy of the log options in the data folder wins over the shipped one.
  std::string options = GetBaseDir() + "log_options.xml";
  if (access(options.c_str(), R_OK) != 0) options = ModuleDir() + "log_options.xml";
  // One log per data folder: clients with different folders never share one.
  CLogController::getInstance()->Initialize(options, GetBaseDir());

  for (const char* name : kKernelModules) {
    if (!LoadModule(name)) {
      PALVO_LOG_ERROR("LoadKernelModules is error .... return false");
      PALVO_LOG_ERROR("_loadKernelModules() == false");
      return false;
    }
  }
  if (!LoadModules()) {
    PALVO_LOG_ERROR("LoadModules() == false");
    return false;
  }
  ReadTraceSetting();
  return true;
}

void HubrixImpl::ReadTraceSetting() {
  char value[kConfigBufferSize] = {};
  ParamXml params;
  params.AddString("log/level").AddInt(0).AddBytes(value, kConfigBufferSize);
  int length = Invoke(msg::kGetProperty, params.ToString());
  // Only a clean number turns tracing on or off; anything else leaves it off.
  int flag = 5;
  if (length > 0) {
    value[kConfigBufferSize - 1] = 0;
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(value, &end, 10);
    if (end != value && *end == 0 && errno == 0 && value[0] >= '0' && value[0] <= '9' && parsed <= 1000000) {
      flag = static_cast<int>(parsed);
    }
  }
  m_traceFlag.store(flag, std::memory_order_relaxed);
}

bool HubrixImpl::LoadModules() {
  ParamXml params;
  params.AddString("controllers/controller");
  int count = Invoke(msg::kGetPropertyCount, params.ToString());
  for (int i = 0; i < count; ++i) {
    char name[kConfigBufferSize] = {};
    char key[64];
    std::snprintf(key, sizeof(key), "%s|%d", "controllers/controller", i);
    params.Clear();
    params.AddString(key).AddString("modulename").AddBytes(name, kConfigBufferSize);
    Invoke(msg::kGetProperty, params.ToString());
    name[kConfigBufferSize - 1] = 0;
    if (!LoadModule(name)) {
      PALVO_LOG_ERROR("LoadModule is error, module name is %s.... return false", name);
      return false;
    }
  }
  return true;
}

bool HubrixImpl::LoadModule(const std::string& name) {
  if (!IsPlainModuleName(name)) {
    PALVO_LOG_ERROR("refused module name '%s': only letters, digits and '_' are allowed",
                    palvo::log::MaskSecrets(name).c_str());
    return false;
  }
  std::string path = ModuleDir() + name + ".so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  PALVO_LOG_DETAIL("Module %s loaded, Handle = %p", path.c_str(), handle);
  if (!handle) {
    const char* why = dlerror();
    PALVO_LOG_ERROR("_dllname = %s error = %d %s", path.c_str(), errno, why ? why : "");
    return false;
  }
  using InitFn = bool (*)(CoreInterface*);
  auto init = reinterpret_cast<InitFn>(dlsym(handle, "InitializeModule"));
  if (!init) {
    PALVO_LOG_ERROR("Error on creating controller obj, module=%s, fnInitControllerLib is NULL", path.c_str());
    return false;
  }
  if (m_ModuleInfoMap.count(name)) {
    PALVO_LOG_ERROR("itr == m_ModuleInfoMap.end() _dllname = %s", path.c_str());
    dlclose(handle);
    return false;
  }

  std::vector<std::pair<int, HandlerRef>> registered;
  {
    std::unique_lock lock(m_registryMutex);
    m_loadingThread = std::this_thread::get_id();
    m_loadingRegistrations = &registered;
  }
  bool ok = init(this);
  {
    std::unique_lock lock(m_registryMutex);
    m_loadingRegistrations = nullptr;
    m_loadingThread = {};
  }
  if (!ok) {
    PALVO_LOG_ERROR("Error on creating controller obj, module=%s", path.c_str());
    // A module that refused must not receive messages.
    for (const auto& [msgId, info] : registered) Unregister(msgId, info->handler, info->context);
    return false;
  }
  m_ModuleInfoMap[name] = handle;
  return true;
}

void HubrixImpl::UninitModules() {
  for (const auto& [name, handle] : m_ModuleInfoMap) {
    using UninitFn = void (*)();
    if (auto uninit = reinterpret_cast<UninitFn>(dlsym(handle, "UninitializeModule"))) uninit();
  }
  m_ModuleInfoMap.clear();
}

void HubrixImpl::Uninit() {
  UninitModules();
  StopPools(kPoolStopWait);
  // The protocol library is shared with the modules, which stay loaded: it is
  // not shut down here.
  std::unique_lock lock(m_registryMutex);
  m_registry.clear();
}

int HubrixImpl::Invoke(int msgId, const std::string& params) { return Invoke(msgId, params.c_str()); }

int HubrixImpl::Invoke(int msgId, const char* params) {
  Trace("Invoke", msgId, params);
  HandlerList handlers;
  {
    std::shared_lock lock(m_registryMutex);
    auto it = m_registry.find(msgId);
    if (it == m_registry.end()) return -1;
    handlers = it->second;
  }
  std::optional<ArgList> args = ParseList(msgId, params, false);
  if (!args) return -1;
  int result = -1;
  for (const HandlerRef& info : *handlers) {
    if (!info->handler.Accepts(*args)) {
      PALVO_LOG_ERROR("message %d not delivered to %s: its parameters do not match", msgId,
                      info->name.c_str());
      continue;
    }
    if (TracingOn() && !IsUntraced(msgId)) PALVO_LOG_DETAIL("Invoke functioin name: %s", info->name.c_str());
    CheckPool(*info);
    result = static_cast<int>(static_cast<std::uint32_t>(info->handler.thunk(info->context, *args)));
  }
  return result;
}

// One post: its list, with the copies it carries in the same allocation
// after it, and the handler list it goes to, which keeps each handler's
// entry alive. Each queued run holds it; the last run frees it.
struct alignas(std::max_align_t) HubrixImpl::Posted {
  std::atomic<int> runs{1};
  HandlerList handlers;
  ArgList args;

  explicit Posted(HandlerList list) : handlers(std::move(list)) {}

  // One allocation with room for copies of room bytes: a recycled block
  // (PostBlocks) when it fits, else from the allocator.
  static Posted* Create(HandlerList handlers, std::size_t room) {
    void* raw = PostBlocks::Take(sizeof(Posted) + room);
    const bool recycled = raw != nullptr;
    if (!recycled) raw = ::operator new(sizeof(Posted) + room);
    Posted* post = ::new (raw) Posted(std::move(handlers));
    post->recycled = recycled;
    return post;
  }
  // Where the copies go.
  unsigned char* Room() { return reinterpret_cast<unsigned char*>(this + 1); }
  void Release() {
    if (runs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const bool wasRecycled = recycled;
    this->~Posted();
    if (wasRecycled) {
      PostBlocks::Give(this);
    } else {
      ::operator delete(this);
    }
  }

  bool recycled = false;
};

// One handler's run of a post, queued on its pool as it stands (no
// allocation); it holds the post until it has run or was dropped unrun.
class HubrixImpl::PostedRun {
 public:
  PostedRun(HubrixImpl* bus, Posted* post, const HandlerInfo* info, int pool)
      : m_bus(bus), m_post(post), m_info(info), m_pool(pool) {}
  PostedRun(PostedRun&& other) noexcept
      : m_bus(other.m_bus),
        m_post(std::exchange(other.m_post, nullptr)),
        m_info(other.m_info),
        m_pool(other.m_pool) {}
  PostedRun(const PostedRun&) = delete;
  PostedRun& operator=(const PostedRun&) = delete;
  PostedRun& operator=(PostedRun&&) = delete;
  ~PostedRun() {
    if (m_post != nullptr) m_post->Release();
  }
  void operator()() { m_bus->RunDispatched(*m_info, m_post->args, m_pool); }

 private:
  HubrixImpl* m_bus;
  Posted* m_post;
  const HandlerInfo* m_info;
  int m_pool;
};

void HubrixImpl::Post(int msgId, const std::string& params, bool forcePool, int poolIndex) {
  Dispatch(msgId, 0, params.c_str(), forcePool, poolIndex);
}

void HubrixImpl::Post(int msgId, const char* params, bool forcePool, int poolIndex) {
  Dispatch(msgId, 0, params, forcePool, poolIndex);
}

void HubrixImpl::Dispatch(int msgId, int postFilter, const char* params, bool forcePool, int poolIndex) {
  if (TracingOn() && !IsUntraced(msgId)) Trace("start Dispatch", msgId, params);
  HandlerList handlers;
  {
    std::shared_lock lock(m_registryMutex);
    auto it = m_registry.find(msgId);
    if (it == m_registry.end()) return;
    handlers = it->second;
  }
  // The copies go into the post's own allocation.
  struct Room final : palvo::ParamXmlRoom {
    HandlerList handlers;
    Posted* post = nullptr;
    void* Place(std::size_t bytes) override {
      post = Posted::Create(std::move(handlers), bytes);
      return post->Room();
    }
  } room;
  room.handlers = std::move(handlers);
  std::optional<ArgList> parsed = ParseList(msgId, params, true, &room);
  if (!parsed) {
    if (room.post != nullptr) room.post->Release();
    return;
  }
  Posted* post = room.post != nullptr ? room.post : Posted::Create(std::move(room.handlers), 0);
  post->args = std::move(*parsed);
  Deliver(msgId, postFilter, post, forcePool, poolIndex);
}

void HubrixImpl::PostList(int msgId, const ParamXml& list, bool forcePool, int poolIndex) {
  // What the reader would refuse goes the way of the text, to the same
  // refusal and log line.
  bool refused = !list.HasTypedItems();
  int cells = 0;
  std::size_t room = 0;
  for (std::size_t i = 0; i < list.TypedCount() && !refused; ++i) {
    const Arg arg = list.TypedItem(i);
    cells += CellCount(arg.kind);
    if (arg.kind == ItemKind::String) {
      room += CopyRoom(std::strlen(arg.text));
    } else if (arg.kind == ItemKind::Bytes || arg.kind == ItemKind::QuarvMessage) {
      refused = IsBadBuffer(arg);
      room += CopyRoom(static_cast<std::size_t>(arg.number));
    }
  }
  if (refused || cells > kMaxCells) {
    Dispatch(msgId, 0, list.ToString().c_str(), forcePool, poolIndex);
    return;
  }
  if (TracingOn() && !IsUntraced(msgId)) Trace("start Dispatch", msgId, list.ToString().c_str());
  HandlerList handlers;
  {
    std::shared_lock lock(m_registryMutex);
    auto it = m_registry.find(msgId);
    if (it == m_registry.end()) return;
    handlers = it->second;
  }
  Posted* post = Posted::Create(std::move(handlers), room);
  // The copies as the reader makes them from the text: strings and buffers,
  // each with two zero bytes after it.
  unsigned char* next = post->Room();
  const auto copy = [&next](const void* data, std::size_t size) {
    unsigned char* at = next;
    if (size > 0) std::memcpy(at, data, size);
    at[size] = 0;
    at[size + 1] = 0;
    next += CopyRoom(size);
    return at;
  };
  for (std::size_t i = 0; i < list.TypedCount(); ++i) {
    Arg arg = list.TypedItem(i);
    if (arg.kind == ItemKind::String) {
      arg.text = reinterpret_cast<const char*>(copy(arg.text, std::strlen(arg.text)));
    } else if (arg.kind == ItemKind::Bytes || arg.kind == ItemKind::QuarvMessage) {
      arg.address = copy(arg.address, static_cast<std::size_t>(arg.number));
    }
    post->args.push(arg);
  }
  if (!ParseEnvelopes(msgId, post->args)) {
    post->Release();
    return;
  }
  Deliver(msgId, 0, post, forcePool, poolIndex);
}

void HubrixImpl::Deliver(int msgId, int postFilter, Posted* post, bool forcePool, int poolIndex) {
  const ArgList& args = post->args;
  const QuarvMessage* envelope = SoleEnvelope(args);
  // The runs and their pools, found first: the post then counts them at
  // once, before any of them can run.
  struct Run {
    const HandlerInfo* info;
    Fundara::ThreadPool* pool;
    int index;
  };
  constexpr std::size_t kFewRuns = 8;
  Run few[kFewRuns];
  std::vector<Run> many;
  std::size_t count = 0;

  std::shared_lock poolLock(m_poolMutex);
  for (const HandlerRef& ref : *post->handlers) {
    const HandlerInfo* info = ref.get();
    if (info->businessFilter != 0 || info->dataOperFilter != 0) {
      if (info->businessFilter != 0 && postFilter != 0 && info->businessFilter != postFilter) continue;
      if (envelope) {
        if (info->businessFilter != 0 && envelope->ebusinesstype() != info->businessFilter) continue;
        if (info->envelopeFilter != 0 && envelope->etype() != info->envelopeFilter) continue;
        if (info->dataOperFilter != 0 && envelope->etype() == EMESSAGETYPE_DATAOPER &&
            envelope->mdataopermsg().emediatype() != info->dataOperFilter) {
          continue;
        }
      }
    }
    if (!info->handler.Accepts(args)) {
      PALVO_LOG_ERROR("message %d not delivered to %s: its parameters do not match", msgId,
                      info->name.c_str());
      continue;
    }
    if (TracingOn() && !IsUntraced(msgId))
      PALVO_LOG_DETAIL("Dispatch functioin name: %s", info->name.c_str());
    int target = forcePool ? poolIndex : info->pool;
    auto pool = m_pools.find(target);
    if (pool == m_pools.end() || !pool->second) {
      PALVO_LOG_ERROR("无法找到指定线程索引 %d 所对应的线程池.", target);
      continue;
    }
    const Run run{info, pool->second.get(), target};
    if (count < kFewRuns) {
      few[count] = run;
    } else {
      if (many.empty()) many.assign(few, few + kFewRuns);
      many.push_back(run);
    }
    ++count;
  }
  if (count == 0) {
    post->Release();
    return;
  }
  // The poster's hold becomes the first run's.
  post->runs.store(static_cast<int>(count), std::memory_order_relaxed);
  const Run* runs = many.empty() ? few : many.data();
  for (std::size_t i = 0; i < count; ++i)
    runs[i].pool->PostTaskRoundRobin(PostedRun(this, post, runs[i].info, runs[i].index));
}

void HubrixImpl::RunDispatched(const HandlerInfo& info, const ArgList& args, int pool) {
  const int outer = t_currentPool;
  t_currentPool = pool;
  CheckPool(info);
  info.handler.thunk(info.context, args);
  t_currentPool = outer;
}

void HubrixImpl::CheckPool([[maybe_unused]] const HandlerInfo& info) {
#ifndef NDEBUG
  const int declared = info.handler.pool;
  if (declared == kAnyPool || declared == t_currentPool) return;
  char where[32] = "outside the core pools";
  if (t_currentPool != kAnyPool) std::snprintf(where, sizeof where, "on pool %d", t_currentPool);
  char text[512];
  std::snprintf(text, sizeof text, "%s declares pool %d but runs %s (message %d)", info.name.c_str(),
                declared, where, info.msgId);
  PALVO_LOG_ERROR("wrong pool: %s", text);
  Fundara::AssertFailed(text, __FILE__, __LINE__);
#endif
}

bool HubrixImpl::CreateThreadPool(int index, int workers) {
  std::unique_lock lock(m_poolMutex);
  auto it = m_pools.find(index);
  if (it != m_pools.end() && it->second) {
    PALVO_LOG_ERROR("%d 该线程索引已经被使用.", index);
    return false;
  }
  m_pools[index] = std::make_unique<Fundara::ThreadPool>(workers);
  return true;
}

bool HubrixImpl::DeleteThreadPool(int index) {
  if (index == pool::kCore || index == pool::kGui) {
    PALVO_LOG_ERROR("%d, 不能删除UI线程池和Core线程池.", index);
    return false;
  }
  std::unique_ptr<Fundara::ThreadPool> doomed;
  {
    std::unique_lock lock(m_poolMutex);
    auto it = m_pools.find(index);
    if (it == m_pools.end() || !it->second) {
      PALVO_LOG_ERROR("%d, 找不到要删除的线程池.", index);
      return true;
    }
    doomed = std::move(it->second);
    m_pools.erase(it);
  }
  doomed.reset();  // stops the workers outside the lock
  return true;
}

std::vector<std::string> HubrixImpl::RegisteredHandlers() const {
  std::vector<std::string> names;
  std::shared_lock lock(m_registryMutex);
  for (const auto& [msgId, handlers] : m_registry) {
    for (const HandlerRef& info : *handlers) names.push_back(std::to_string(msgId) + " " + info->name);
  }
  return names;
}

int HubrixImpl::Register(int msgId, Handler handler, void* context, const char* name, int poolIndex) {
  return RegisterEx(msgId, 0, 0, 0, handler, context, name, poolIndex);
}

int HubrixImpl::RegisterFiltered(int msgId, int filter, Handler handler, void* context, const char* name,
                                 int poolIndex) {
  return RegisterEx(msgId, filter, 0, 0, handler, context, name, poolIndex);
}

int HubrixImpl::RegisterEx(int msgId, int filter, int envelopeType, int dataOperType, Handler handler,
                           void* context, const char* name, int poolIndex) {
  if (!handler.thunk) return 0;
  auto info = std::make_shared<const HandlerInfo>(
      HandlerInfo{handler, context, name ? name : "", poolIndex, filter, dataOperType, envelopeType, msgId});
  std::unique_lock lock(m_registryMutex);
  HandlerList& current = m_registry[msgId];
  auto list = current ? std::make_shared<std::vector<HandlerRef>>(*current)
                      : std::make_shared<std::vector<HandlerRef>>();
  for (const HandlerRef& existing : *list) {
    if (existing->handler == handler && existing->context == context) return 0;
  }
  list->push_back(info);
  current = std::move(list);
  if (m_loadingRegistrations && m_loadingThread == std::this_thread::get_id()) {
    m_loadingRegistrations->emplace_back(msgId, info);
  }
  return 0;
}

void HubrixImpl::Unregister(int msgId, Handler handler, void* context) {
  std::unique_lock lock(m_registryMutex);
  auto it = m_registry.find(msgId);
  if (it == m_registry.end()) return;
  auto list = std::make_shared<std::vector<HandlerRef>>(*it->second);
  for (auto rec = list->begin(); rec != list->end(); ++rec) {
    if ((*rec)->handler == handler && (*rec)->context == context) {
      list->erase(rec);
      break;
    }
  }
  if (list->empty()) {
    m_registry.erase(it);
  } else {
    it->second = std::move(list);
  }
}

}  // namespace hubrix

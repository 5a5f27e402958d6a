/*
 * Finds the core library beside this one, resolves its entry points with dlsym and forwards calls
 * through them. Initialize has to load the core before Post, Send or Register can reach it; until
 * then these report that nothing is bound. The pointers are published as a set: m_register is
 * stored last, and each forwarding method tests it through IsBound before loading its own pointer
 * relaxed. After a successful bind the library is never closed here, so the pointers stay usable.
 */
#include "CoreBinding.h"

#include <dlfcn.h>

#include <string>

#include "palvo/Log.h"

namespace facadex {
namespace {

// A hidden symbol of this library: its address names this file, never another
// copy of the facade that exports the same names.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  std::string path = info.dli_fname;
  std::size_t slash = path.rfind('/');
  // The slash is kept: "/opt/app/libx.so" has its last one at index 8 and gives "/opt/app/".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

template <typename Fn>
Fn Bind(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

}  // namespace

CoreBinding& CoreBinding::Instance() {
  static CoreBinding binding;
  return binding;
}

bool CoreBinding::Initialize(const char* dataPath) {
  std::lock_guard lock(m_initMutex);
  if (m_started) {
    PALVO_LOG_ERROR("InitializeFacadex called again: the core is already started");
    return m_startResult;
  }
  if (!IsBound()) {
    std::string folder = OwnFolder();
    // A path with a slash makes dlopen open that very file; a bare name would start a search of
    // the library paths.
    if (folder.empty()) folder = "./";
    const std::string path = folder + kCoreFileName;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      PALVO_LOG_ERROR("cannot load the core %s: %s", path.c_str(), why ? why : "");
      return false;
    }
    auto init = Bind<InitFn>(library, "InitHubrix");
    auto post = Bind<PostFn>(library, "PostCoreMessage");
    auto send = Bind<SendFn>(library, "SendCoreMessage");
    auto reg = Bind<RegisterFn>(library, "Register2Message");
    auto stop = Bind<StopFn>(library, "StopHubrix");
    if (!init || !post || !send || !reg || !stop) {
      PALVO_LOG_ERROR(
          "the core %s lacks an entry point (InitHubrix %d, PostCoreMessage %d, "
          "SendCoreMessage %d, Register2Message %d, StopHubrix %d)",
          path.c_str(), init != nullptr, post != nullptr, send != nullptr, reg != nullptr, stop != nullptr);
      // Nothing has been stored yet, so no reader can hold a pointer into the library being
      // closed.
      dlclose(library);
      return false;
    }
    m_init.store(init, std::memory_order_relaxed);
    m_post.store(post, std::memory_order_relaxed);
    m_send.store(send, std::memory_order_relaxed);
    m_stop.store(stop, std::memory_order_relaxed);
    // The release store pairs with the acquire load in IsBound: whoever sees this pointer also
    // sees the relaxed stores above.
    m_register.store(reg, std::memory_order_release);
  }
  const int result = m_init.load(std::memory_order_relaxed)(dataPath ? dataPath : "");
  // Set even when the start-up failed; the returns above leave it false, so a failed load can be
  // tried again.
  m_started = true;
  m_startResult = result == 0;
  if (!m_startResult) PALVO_LOG_ERROR("the core's start-up answered %d", result);
  return m_startResult;
}

bool CoreBinding::Post(int msgId, const char* params) const {
  if (!IsBound()) return false;
  m_post.load(std::memory_order_relaxed)(msgId, params, 0);
  return true;
}

std::optional<int> CoreBinding::Send(int msgId, const char* params) const {
  if (!IsBound()) return std::nullopt;
  return m_send.load(std::memory_order_relaxed)(msgId, params);
}

bool CoreBinding::Stop() const {
  if (!IsBound()) return true;
  return m_stop.load(std::memory_order_relaxed)() == 1;
}

bool CoreBinding::Register(int msgId, hubrix::Handler handler, const char* name, void* context) const {
  if (!IsBound()) return false;
  m_register.load(std::memory_order_relaxed)(msgId, handler, name, context);
  return true;
}

}  // namespace facadex

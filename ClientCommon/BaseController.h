#pragma once

// The module contract.
//
// The core loads a controller module (<Name>.so) and enters it through two
// C exports, made for the module's controller class by PALVO_MODULE_ENTRY
// (ModuleEntry.h):
//   bool InitializeModule(CoreInterface* core)  once, right after the load,
//       on the core's start-up thread. Builds the module's one controller
//       (kept in a singleton_wrapper), stores the core, starts libcrypto and
//       runs RegisterMessages. Any later call returns false and changes
//       nothing.
//   void UninitializeModule()  at the core's shut-down, for modules whose
//       InitializeModule returned true. Runs OnUninitialize; the core stays
//       stored, so the module cannot be initialised again.
// The library does nothing at load but build its statics (its global worker
// pool, where it uses one); the controller is destroyed with the library's
// statics at exit, before that pool.
//
// Handlers registered in RegisterMessages may run on the core's pool threads
// before InitializeModule returns: register them only once the state they
// use is ready. No lock guards these calls; the core makes them from one
// thread, one module at a time.

class CoreInterface;

class BaseController {
 public:
  BaseController() = default;
  virtual ~BaseController() = default;
  BaseController(const BaseController&) = delete;
  BaseController& operator=(const BaseController&) = delete;

  // Start-up thread. False when a core is already stored (nothing else
  // happens) or none is given; otherwise what RegisterMessages returns.
  virtual bool Initialize(CoreInterface* core);
  // Shut-down thread. Runs OnUninitialize and nothing else.
  virtual void Uninitialize();
  // Subscribes the module's handlers on the stored core and builds its pools
  // and timers; false when the module cannot start. What it registered before
  // failing stays registered.
  virtual bool RegisterMessages() = 0;
  // Releases what RegisterMessages built. Does nothing by default.
  virtual void OnUninitialize();

  CoreInterface* GetCore() const { return m_core; }

 protected:
  // Set once by Initialize, never cleared.
  CoreInterface* m_core = nullptr;
};

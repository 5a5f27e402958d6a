#pragma once

// A bus handler object's handlers, registered from one table and removed as
// that table.
//
// Each object that handles bus messages (a module's controller, one of its
// strategies, a base class of the runtime such as CGlobalController and
// CMediaController) lists its handlers once, as HandlerEntry rows in
// registration order, with what the bus registration takes: the message id,
// the handler (MakeHandler<&Class::Method>(pool) declares the pool it runs
// on, which the core checks in test builds), the name the bus logs, the pool
// posts go to unless forced, and the filters. A HandlerTable member
// registers the rows for the object and later unregisters exactly the rows
// it registered, with the same core and context. A base class keeps a table
// of its own and removes it in its own Uninitialize: no derived class
// removes a base's handler by hand.
//
// Rows call methods of the object registered as their context. A base's
// handlers belong in the base's table: the address of a derived object is
// not that of each of its bases.
//
// Debug and test builds stop with a report on our own mistakes: a row whose
// handler declares another pool than the one its posts go to, two rows of one
// message with one handler (the bus keeps only the first), and a Register
// while the table is registered.
//
// Threads: Register and Unregister run one at a time, on the start-up and
// shut-down thread (the module's RegisterMessages and OnUninitialize) or the
// thread that builds and releases the object. A handler may run on a pool
// thread before Register returns, and Unregister does not wait for a handler
// that is running (CoreInterface.h).

#include <span>
#include <vector>

#include "hubrix/BusHandler.h"

class CoreInterface;

namespace Fundara {

// The registration's filters, as CoreInterface::RegisterEx takes them; 0 lets
// everything through.
struct HandlerFilters {
  int business = 0;
  int envelopeType = 0;
  int dataOperType = 0;
};

struct HandlerEntry {
  int msgId;
  hubrix::Handler handler;
  const char* name;
  // The pool posts go to unless forced; equal to the handler's declared pool
  // when it declares one.
  int pool;
  HandlerFilters filters = {};
};

class HandlerTable {
 public:
  HandlerTable() = default;
  HandlerTable(const HandlerTable&) = delete;
  HandlerTable& operator=(const HandlerTable&) = delete;

  // Registers every row for context on core, in table order, through the
  // narrowest registration call that carries its filters. The rows are
  // copied: a table built at run time may go once this returns. Without a
  // core nothing is registered.
  void Register(CoreInterface* core, void* context, std::span<const HandlerEntry> rows);
  // Unregisters exactly what Register registered; nothing when it registered
  // nothing. Register may follow.
  void Unregister();
  bool IsRegistered() const { return m_core != nullptr; }

 private:
  CoreInterface* m_core = nullptr;
  void* m_context = nullptr;
  std::vector<HandlerEntry> m_rows;
};

}  // namespace Fundara

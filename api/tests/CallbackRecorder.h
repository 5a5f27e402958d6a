#pragma once

// Test callbacks for every slot of the 17 records: each records its slot's
// name, the values it received (typed, as text) and its thread.
//   i:<int>  l:<64-bit>  b:<0|1>  s:<text>  s:(null)  p:<16 hex digits>
//   y:<hex of the buffer's bytes>  (a buffer and its length)

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "facadex/Facadex.h"

namespace facadex::test {

struct RecordedCall {
  std::string slot;
  std::vector<std::string> values;
  std::thread::id thread;
};

class CallLog {
 public:
  void Add(RecordedCall call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    m_changed.notify_all();
  }
  // Waits until count calls are recorded, then takes them all.
  std::vector<RecordedCall> Take(std::size_t count,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, limit, [&] { return m_calls.size() >= count; });
    return std::exchange(m_calls, {});
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<RecordedCall> m_calls;
};

inline CallLog& Calls() {
  static CallLog log;
  return log;
}

inline std::string HexBytes(const void* data, int size) {
  std::string out;
  const auto* bytes = static_cast<const unsigned char*>(data);
  char two[3];
  for (int i = 0; i < size; ++i) {
    std::snprintf(two, sizeof(two), "%02X", bytes[i]);
    out += two;
  }
  return out;
}

inline std::string HexAddress(const void* address) {
  char text[17];
  std::snprintf(text, sizeof(text), "%016llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return text;
}

// Renders a callback's arguments; a buffer pointer waits for its length.
class ValueCollector {
 public:
  void Add(int value) {
    if (m_hasBuffer) {
      m_values.push_back("y:" + HexBytes(m_buffer, value));
      m_hasBuffer = false;
    } else {
      m_values.push_back("i:" + std::to_string(value));
    }
  }
  void Add(long long value) { m_values.push_back("l:" + std::to_string(value)); }
  void Add(bool value) { m_values.push_back(value ? "b:1" : "b:0"); }
  void Add(const char* value) { m_values.push_back(value ? "s:" + std::string(value) : "s:(null)"); }
  void Add(void* value) { m_values.push_back("p:" + HexAddress(value)); }
  void Add(const void* buffer) {
    m_buffer = buffer;
    m_hasBuffer = true;
  }
  std::vector<std::string> Take() { return std::move(m_values); }

 private:
  std::vector<std::string> m_values;
  const void* m_buffer = nullptr;
  bool m_hasBuffer = false;
};

template <auto Member>
struct Recorder;

template <typename Record, typename... Args, void (*Record::*Member)(Args...)>
struct Recorder<Member> {
  static inline const char* s_slot = "";
  static void Call(Args... args) {
    ValueCollector values;
    (values.Add(args), ...);
    Calls().Add(RecordedCall{s_slot, values.Take(), std::this_thread::get_id()});
  }
};

// One record of each family.
struct AllRecords {
#define FACADEX_FAMILY(F) F##Callbacks F{};
#define FACADEX_CALLBACK(F, Field, Name, Event, Items)
#include "hubrix/Callbacks.def"
#undef FACADEX_FAMILY
#undef FACADEX_CALLBACK
};

// Sets every slot of every record to its recorder, and every size.
inline void FillRecords(AllRecords& records) {
#define FACADEX_FAMILY(F) records.F.cbSize = sizeof(records.F);
#define FACADEX_CALLBACK(F, Field, Name, Event, Items)     \
  records.F.Field = &Recorder<&F##Callbacks::Field>::Call; \
  Recorder<& F##Callbacks::Field>::s_slot = #F "." #Field;
#include "hubrix/Callbacks.def"
#undef FACADEX_FAMILY
#undef FACADEX_CALLBACK
}

// Registers every record; true when all 17 were accepted.
inline bool RegisterRecords(const AllRecords& records) {
  bool ok = true;
#define FACADEX_FAMILY(F) ok = F##RegisterCallbacks(&records.F) && ok;
#define FACADEX_CALLBACK(F, Field, Name, Event, Items)
#include "hubrix/Callbacks.def"
#undef FACADEX_FAMILY
#undef FACADEX_CALLBACK
  return ok;
}

// The callback table as data.
struct CallbackRow {
  const char* family;
  const char* slot;  // "<family>.<field>"
  int eventId;
  const char* items;
};

inline const std::vector<CallbackRow>& CallbackRows() {
  static const std::vector<CallbackRow> rows = {
#define FACADEX_FAMILY(F)
#define FACADEX_CALLBACK(F, Field, Name, Event, Items) {#F, #F "." #Field, Event, Items},
#include "hubrix/Callbacks.def"
#undef FACADEX_FAMILY
#undef FACADEX_CALLBACK
  };
  return rows;
}

}  // namespace facadex::test

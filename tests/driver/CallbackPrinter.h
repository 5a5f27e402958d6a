#pragma once

// A printing callback for every slot of the 17 records: each writes the line
//   cb <family>.<field> <event id> <value>...
// with the values in the callback's parameter order (main.cpp gives their
// forms). Registered by RegisterAllCallbacks.
//
// Runs on the core's threads.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "Output.h"
#include "ScriptLine.h"
#include "facadex/Facadex.h"

namespace palvo::driver {

// Renders the arguments in order; a buffer pointer waits for its length.
class LineBuilder {
 public:
  explicit LineBuilder(std::string line) : m_line(std::move(line)) {}

  void Add(int value) {
    if (m_hasBuffer) {
      m_hasBuffer = false;
      Append(m_buffer ? Quote(std::string_view(static_cast<const char*>(m_buffer), value > 0 ? value : 0))
                      : std::string("null"));
    } else {
      Append(std::to_string(value));
    }
  }
  void Add(long long value) { Append(std::to_string(value)); }
  void Add(bool value) { Append(value ? "1" : "0"); }
  void Add(const char* value) { Append(value ? Quote(value) : std::string("null")); }
  void Add(void* value) {
    char text[19];
    std::snprintf(text, sizeof(text), "0x%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(value)));
    Append(text);
  }
  void Add(const void* buffer) {
    m_buffer = buffer;
    m_hasBuffer = true;
  }
  const std::string& Line() const { return m_line; }

 private:
  void Append(const std::string& value) {
    m_line += ' ';
    m_line += value;
  }

  std::string m_line;
  const void* m_buffer = nullptr;
  bool m_hasBuffer = false;
};

template <auto Member>
struct Printer;

template <typename Record, typename... Args, void (*Record::*Member)(Args...)>
struct Printer<Member> {
  static inline const char* s_slot = "";
  static inline int s_eventId = 0;
  static void Call(Args... args) {
    LineBuilder line("cb " + std::string(s_slot) + " " + std::to_string(s_eventId));
    (line.Add(args), ...);
    Output::Instance().Callback(s_slot, line.Line());
  }
};

// Registers a printing callback in every slot of every record; the number of
// records accepted.
int RegisterAllCallbacks();

}  // namespace palvo::driver

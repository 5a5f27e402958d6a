#pragma once

// One request of the facade: its parameter list, built item by item in
// argument order, then posted or sent to the core under its message id.
//
//   Request("ConfEnter", hubrix::msg::kConfEnter).LongLong(nConfID).Post();
//   FACADEX_REQUEST(ConfEnter).LongLong(nConfID).Post();   // the same
//
// A null text argument counts as an empty text. Secret arguments travel like
// any other but are written as "******" in the trace line, which is written
// (with every other secret in the texts masked too) only when the log takes
// detail lines.
//
// Threads: a Request lives on its caller's stack and is used by that thread
// only; any number of threads may build their own at once.

#include <optional>
#include <string>
#include <string_view>

#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace facadex {

class Request {
 public:
  Request(const char* exportName, int msgId);
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  Request& String(const char* value);
  Request& Secret(const char* value);
  Request& Int(int value);
  Request& SecretInt(int value);
  Request& LongLong(long long value);
  Request& Bool(bool value);
  // One "bytes" item: the buffer's address and its length; the core copies
  // the bytes before Post returns.
  Request& Bytes(const void* data, int length);

  // Queues the message for the modules; a list without items goes as a null
  // text. Dropped, with a log line, when the core is not started.
  void Post();
  // Runs the message's handlers on this thread and returns the answer;
  // nullopt (and a log line) when the core is not started.
  std::optional<int> Send();

 private:
  // The list's text, or null for a list without items.
  const char* Text();
  void TraceArgument(std::string_view value);
  void Trace(const char* how, const char* answer);

  const char* m_exportName;
  int m_msgId;
  ParamXml m_params;
  int m_items = 0;
  std::string m_text;
  bool m_tracing;
  std::string m_traceArgs;
};

}  // namespace facadex

// The request of an export whose catalogue id bears the export's name.
#define FACADEX_REQUEST(exportName) ::facadex::Request(#exportName, ::hubrix::msg::k##exportName)

// FakeRecorder.so: a stand-in for a module that does not exist yet. It
// registers for a configured list of message ids and appends every message
// it receives to a text file, one line each, so that a test can check what
// the real modules sent to it and in which order.
//
// The library may be loaded under any name: a test copies FakeRecorder.so as
// "ChatFake.so" (LoadedBus: "ChatFake=FakeRecorder") and lists "ChatFake" in
// the cfg. Its name N is the file name without ".so"; each copy is its own
// module with its own configuration.
//
// Configuration, read once at InitializeModule (later sources win):
//   cfg      <recorders><N ids="..." file="..."/></recorders>
//   env      PALVO_RECORDER_IDS / PALVO_RECORDER_FILE (every copy)
//   env      PALVO_RECORDER_<N>_IDS / PALVO_RECORDER_<N>_FILE
// The file defaults to "<folder of the library>/<N>.rec".
//
// ids: entries split by ';', ',' or blanks, each "<id>=<kinds>[!<reply>][@<pool>]".
// kinds: one letter per item of the message's list, which must match
// exactly (the core drops a mismatch):
//   i int or bool   l longlong   s string (or null)   p pointer
//   b bytes         q bytes holding one serialized envelope
//   e quarvmessage  (nothing, or "n": a message without items)
// "!reply" writes reply, cut and zero-terminated, into the first bytes item's
// buffer of a sent message and returns its length (a fake 139, say); without
// it the handler returns 0. "@pool" registers on that pool (default 0, the
// modules' pool, so posted messages are recorded in the order of the posts).
//
// Line: "<id>" then, for each item, a tab and "<kind>:<value>": decimal
// numbers, "null" or "ptr" for pointers, the text of strings and bytes
// (tab, line breaks, backslash and control bytes escaped C-style, a control
// byte as \xHH), the one-line text form of envelopes; a null string is "\0".
// RecorderLog.h reads it back; BusTap.h writes the same lines in process.
//
// Threads: a handler runs on its pool (or on the sender's thread for a sent
// message); lines are appended whole under one lock.

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BaseController.h"
#include "ModuleEntry.h"
#include "RecorderFormat.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace recorder {

constexpr int kConfigBufferSize = 8192;

// The path of this library, whichever name it was loaded under.
std::string OwnLibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

class RecorderController : public BaseController {
 public:
  bool RegisterMessages() override;
  void OnUninitialize() override;

 private:
  struct Registration {
    RecorderController* owner;
    Entry entry;
    hubrix::Handler handler;
  };

  static std::int64_t Record(void* context, const hubrix::ArgList& args);
  std::string ReadConfig(const std::string& attribute);
  void Append(const std::string& line);

  std::string m_name;
  std::string m_file;
  std::mutex m_fileMutex;
  std::vector<std::unique_ptr<Registration>> m_registrations;
};

std::string RecorderController::ReadConfig(const std::string& attribute) {
  std::vector<char> buffer(kConfigBufferSize, '\0');
  ParamXml list;
  list.AddString("recorders/" + m_name).AddString(attribute).AddBytes(buffer.data(), kConfigBufferSize);
  m_core->Invoke(hubrix::msg::kConfigGetProperty, list.ToString());
  buffer.back() = '\0';
  return buffer.data();
}

bool RecorderController::RegisterMessages() {
  const std::string path = OwnLibraryPath();
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  m_name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (m_name.size() > 3 && m_name.compare(m_name.size() - 3, 3, ".so") == 0) m_name.resize(m_name.size() - 3);
  if (m_name.empty()) m_name = "FakeRecorder";

  std::string ids = ReadConfig("ids");
  m_file = ReadConfig("file");
  for (const std::string& prefix : {std::string("PALVO_RECORDER_"), "PALVO_RECORDER_" + m_name + "_"}) {
    if (const char* value = std::getenv((prefix + "IDS").c_str())) ids = value;
    if (const char* value = std::getenv((prefix + "FILE").c_str())) m_file = value;
  }
  if (m_file.empty()) m_file = folder + "/" + m_name + ".rec";

  std::vector<std::string> rejected;
  std::vector<Entry> entries = ParseEntries(ids, &rejected);
  for (const std::string& bad : rejected)
    PALVO_LOG_ERROR("FakeRecorder %s: ignored the damaged entry \"%s\"", m_name.c_str(), bad.c_str());
  for (Entry& entry : entries) {
    auto registration = std::make_unique<Registration>(Registration{this, std::move(entry), {}});
    registration->handler.thunk = &RecorderController::Record;
    registration->handler.params = std::span<const hubrix::ParamKind>(registration->entry.kinds);
    const std::string name = m_name + "::Record";
    m_core->Register(registration->entry.id, registration->handler, registration.get(), name.c_str(),
                     registration->entry.pool);
    m_registrations.push_back(std::move(registration));
  }
  PALVO_LOG_DETAIL("FakeRecorder %s: %zu ids, file %s", m_name.c_str(), m_registrations.size(), m_file.c_str());
  return true;
}

void RecorderController::OnUninitialize() {
  for (const auto& registration : m_registrations)
    m_core->Unregister(registration->entry.id, registration->handler, registration.get());
}

std::int64_t RecorderController::Record(void* context, const hubrix::ArgList& args) {
  auto* registration = static_cast<Registration*>(context);
  std::int64_t result = 0;
  registration->owner->Append(FormatLine(registration->entry, args, result));
  return result;
}

void RecorderController::Append(const std::string& line) {
  std::lock_guard<std::mutex> lock(m_fileMutex);
  std::FILE* file = std::fopen(m_file.c_str(), "a");
  if (file == nullptr) {
    PALVO_LOG_ERROR("FakeRecorder %s: cannot open %s", m_name.c_str(), m_file.c_str());
    return;
  }
  const std::string whole = line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), file);
  std::fclose(file);
}

}  // namespace recorder

PALVO_MODULE_ENTRY(recorder::RecorderController)

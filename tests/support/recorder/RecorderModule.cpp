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
//   cfg      <recorders><N ids="..." file="..." replies="..."/></recorders>
//   env      PALVO_RECORDER_IDS / _FILE / _REPLIES (every copy)
//   env      PALVO_RECORDER_<N>_IDS / _FILE / _REPLIES
// The file defaults to "<folder of the library>/<N>.rec".
//
// hold="<name>" (or PALVO_RECORDER_<N>_HOLD) makes the handler of that
// message, once it has written its line, never return: the copy stands for
// a module stuck in a handler, which holds its pool's worker for good (the
// tests of the end of the process).
//
// inject="1" (or PALVO_RECORDER_<N>_INJECT=1) makes the copy the event
// injector of its core (EventInjector.h, message 5900): tests post or send
// any event as a module would. One copy per core should carry it.
//
// ids: entries split by ';', ',' or blanks, each "<name>=<kinds>[!<reply>][@<pool>]",
// where name is the message's catalogue name without its "k" (hubrix/MessageIds.h).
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
// Line: "<id>" (the number) then, for each item, a tab and "<kind>:<value>": decimal
// numbers, "null" or "ptr" for pointers, the text of strings and bytes
// (tab, line breaks, backslash and control bytes escaped C-style, a control
// byte as \xHH), the one-line text form of envelopes; a null string is "\0".
// RecorderLog.h reads it back; BusTap.h writes the same lines in process.
//
// replies: scripted answers of the module it stands in for, entries split
// by ';' or line breaks, each "<name>=<posted name>:<item>|<item>|...": after
// recording a message of id, the copy posts (filter 0, unforced) the posted
// id with these items. An item is "<kind>:<value>" with the kinds i, l, s
// and b of the ids text, or "p" (a null pointer). In a value, "$<k>" stands
// for item k (from 0) of the received message (numbers in decimal, texts and
// bytes as they are), and the escapes of the lines are read (\\, \t, \n,
// \r, \xHH; write ';' '|' '$' as \x3B \x7C \x24). A file-transfer module
// that ends every upload at once, with a download URL:
//   ids="SendFile=sssilpp;CloseFileChannel=s"
//   replies="SendFile=EndTransFile:s:$1|s:$2|l:12|i:1|s:http://127.0.0.1/off/$1|i:$3|s:"
// An entry that does not read so is logged and left out.
//
// Threads: a handler runs on its pool (or on the sender's thread for a sent
// message); lines are appended whole under one lock.

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BaseController.h"
#include "EventInjector.h"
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

// One scripted answer: after a message of id on, post id post with items.
struct Reply {
  int on = 0;
  int post = 0;
  std::vector<std::pair<char, std::string>> items;  // kind letter, value as written
};

// One entry of the replies text; nullopt when it is damaged.
std::optional<Reply> ParseReply(const std::string& text) {
  const auto eq = text.find('=');
  const auto colon = text.find(':', eq == std::string::npos ? 0 : eq);
  if (eq == std::string::npos) return std::nullopt;
  const std::string on = text.substr(0, eq);
  const std::string post =
      text.substr(eq + 1, colon == std::string::npos ? std::string::npos : colon - eq - 1);
  Reply reply;
  reply.on = hubrix::catalogue::IdOf(on);
  reply.post = hubrix::catalogue::IdOf(post);
  if (reply.on == 0 || reply.post == 0) return std::nullopt;
  if (colon == std::string::npos || colon + 1 == text.size()) return reply;  // no items
  std::size_t start = colon + 1;
  while (true) {
    const auto bar = text.find('|', start);
    const std::string item = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (item == "p") {
      reply.items.emplace_back('p', std::string());
    } else {
      if (item.size() < 2 || item[1] != ':' || std::string("ilsb").find(item[0]) == std::string::npos)
        return std::nullopt;
      reply.items.emplace_back(item[0], item.substr(2));
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return reply;
}

std::vector<Reply> ParseReplies(const std::string& text, std::vector<std::string>* rejected) {
  std::vector<Reply> replies;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find_first_of(";\n", start);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(start, end - start);
    entry.erase(0, entry.find_first_not_of(" \t\r"));
    entry.erase(entry.find_last_not_of(" \t\r") + 1);
    if (!entry.empty()) {
      if (auto reply = ParseReply(entry))
        replies.push_back(std::move(*reply));
      else
        rejected->push_back(entry);
    }
    start = end + 1;
  }
  return replies;
}

// The text of received item k for a "$k" reference.
std::string ItemText(const hubrix::ArgList& args, std::size_t k) {
  if (k >= args.size()) return {};
  const hubrix::Arg& arg = args[k];
  switch (arg.kind) {
    case hubrix::ItemKind::String:
      return arg.text != nullptr ? arg.text : "";
    case hubrix::ItemKind::Bytes:
      return arg.address != nullptr && arg.number > 0
                 ? std::string(static_cast<const char*>(arg.address), static_cast<std::size_t>(arg.number))
                 : std::string();
    case hubrix::ItemKind::Pointer:
    case hubrix::ItemKind::QuarvMessage:
      return {};
    default:
      return std::to_string(arg.number);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value as written, with its escapes read and its references filled in.
std::string Expand(const std::string& value, const hubrix::ArgList& args) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '$' && i + 1 < value.size() && std::isdigit(static_cast<unsigned char>(value[i + 1]))) {
      std::size_t k = 0;
      while (i + 1 < value.size() && std::isdigit(static_cast<unsigned char>(value[i + 1])))
        k = k * 10 + static_cast<std::size_t>(value[++i] - '0');
      out += ItemText(args, k);
    } else if (c == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      if (next == 't')
        out += '\t';
      else if (next == 'n')
        out += '\n';
      else if (next == 'r')
        out += '\r';
      else if (next == 'x' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 &&
               HexDigit(value[i + 2]) >= 0) {
        out += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
        i += 2;
      } else {
        out += next;
      }
    } else {
      out += c;
    }
  }
  return out;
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
  void PostReplies(int id, const hubrix::ArgList& args);

  std::string m_name;
  std::string m_file;
  std::mutex m_fileMutex;
  std::vector<std::unique_ptr<Registration>> m_registrations;
  std::vector<Reply> m_replies;  // read-only once registered
  int m_hold = 0;                // read-only once registered
  bool m_injector = false;
};

std::string RecorderController::ReadConfig(const std::string& attribute) {
  std::vector<char> buffer(kConfigBufferSize, '\0');
  ParamXml list;
  list.AddString("recorders/" + m_name).AddString(attribute).AddBytes(buffer.data(), kConfigBufferSize);
  m_core->Invoke(hubrix::msg::kGetProperty, list.ToString());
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
  std::string replies = ReadConfig("replies");
  std::string inject = ReadConfig("inject");
  std::string hold = ReadConfig("hold");
  for (const std::string& prefix : {std::string("PALVO_RECORDER_"), "PALVO_RECORDER_" + m_name + "_"}) {
    if (const char* value = std::getenv((prefix + "IDS").c_str())) ids = value;
    if (const char* value = std::getenv((prefix + "FILE").c_str())) m_file = value;
    if (const char* value = std::getenv((prefix + "REPLIES").c_str())) replies = value;
  }
  // Only the copy's own variable: a process-wide one would inject once per copy.
  if (const char* value = std::getenv(("PALVO_RECORDER_" + m_name + "_INJECT").c_str())) inject = value;
  if (const char* value = std::getenv(("PALVO_RECORDER_" + m_name + "_HOLD").c_str())) hold = value;
  if (m_file.empty()) m_file = folder + "/" + m_name + ".rec";

  std::vector<std::string> rejected;
  // Before any registration: a handler may run before Register returns.
  m_replies = ParseReplies(replies, &rejected);
  if (!hold.empty()) {
    m_hold = hubrix::catalogue::IdOf(hold);
    if (m_hold == 0) rejected.push_back("hold=" + hold);
  }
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
  m_injector = inject == "1";
  if (m_injector) testinject::RegisterEventInjector(m_core);
  PALVO_LOG_DETAIL("FakeRecorder %s: %zu ids, file %s", m_name.c_str(), m_registrations.size(),
                   m_file.c_str());
  return true;
}

void RecorderController::OnUninitialize() {
  if (m_injector) testinject::UnregisterEventInjector(m_core);
  for (const auto& registration : m_registrations)
    m_core->Unregister(registration->entry.id, registration->handler, registration.get());
}

std::int64_t RecorderController::Record(void* context, const hubrix::ArgList& args) {
  auto* registration = static_cast<Registration*>(context);
  std::int64_t result = 0;
  registration->owner->Append(FormatLine(registration->entry, args, result));
  registration->owner->PostReplies(registration->entry.id, args);
  if (registration->entry.id == registration->owner->m_hold) {
    PALVO_LOG_DETAIL("FakeRecorder %s: holds its worker for good", registration->owner->m_name.c_str());
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  return result;
}

void RecorderController::PostReplies(int id, const hubrix::ArgList& args) {
  for (const Reply& reply : m_replies) {
    if (reply.on != id) continue;
    ParamXml list;
    std::vector<std::string> buffers;  // the bytes items, alive until Post has copied them
    buffers.reserve(reply.items.size());
    for (const auto& [kind, value] : reply.items) {
      const std::string text = Expand(value, args);
      switch (kind) {
        case 'i':
          list.AddInt(static_cast<int>(std::strtol(text.c_str(), nullptr, 10)));
          break;
        case 'l':
          list.AddLongLong(std::strtoll(text.c_str(), nullptr, 10));
          break;
        case 's':
          list.AddString(text);
          break;
        case 'b':
          buffers.push_back(text);
          list.AddBytes(buffers.back().data(), static_cast<int>(buffers.back().size()));
          break;
        default:
          list.AddPointer(nullptr);
          break;
      }
    }
    m_core->Post(reply.post, list.ToString(), false, 0);
  }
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

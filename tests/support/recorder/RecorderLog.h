#pragma once

// The test side of FakeRecorder.so (RecorderModule.cpp): reads the lines a
// recorder copy wrote and waits for the one a test expects.
//
//   LoadedBus bus({"Parlix", "ChatFake=FakeRecorder"},
//                 testrec::RecordersCfg({{"ChatFake", "CreateChatChannel=ssi;SendChatData=ilisllsb"}}));
//   testrec::RecorderLog chat(bus.BinDir() / "ChatFake.rec");
//   auto line = chat.WaitFor(msg::kCreateChatChannel);     // the first one
//   auto text = chat.WaitFor(msg::kSendChatData, "hello");  // one whose line holds "hello"
//   EXPECT_EQ(line->Str(0), "12_7");
//   EXPECT_EQ(chat.Ids(), (std::vector<int>{msg::kCreateChatChannel, msg::kSendChatData}));

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "xml/XmlEscape.h"

namespace testrec {

// One recorded message.
struct Line {
  int id = 0;
  std::vector<std::string> items;  // "<kind>:<value>", value escaped
  std::string text;                // the whole line

  char Kind(std::size_t i) const { return i < items.size() && !items[i].empty() ? items[i][0] : '\0'; }
  // The value with its escapes undone.
  std::string Str(std::size_t i) const {
    if (i >= items.size() || items[i].size() < 2) return {};
    return Unescape(items[i].substr(2));
  }
  std::int64_t Int(std::size_t i) const {
    const std::string value = Str(i);
    return value.empty() ? 0 : std::stoll(value);
  }
  bool Has(const std::string& part) const { return text.find(part) != std::string::npos; }

  static std::string Unescape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] != '\\' || i + 1 >= value.size()) {
        out += value[i];
        continue;
      }
      const char next = value[++i];
      if (next == 't')
        out += '\t';
      else if (next == 'n')
        out += '\n';
      else if (next == 'r')
        out += '\r';
      else if (next == 'x' && i + 2 < value.size()) {
        out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += next;
      }
    }
    return out;
  }
};

// One recorder copy's configuration for the cfg body.
struct Fake {
  Fake(std::string name_, std::string ids_, std::string file_ = {}, std::string replies_ = {})
      : name(std::move(name_)), ids(std::move(ids_)), file(std::move(file_)), replies(std::move(replies_)) {}
  std::string name;     // the module name it is loaded under
  std::string ids;      // "CreateChatChannel=ssi;...", see RecorderModule.cpp
  std::string file;     // empty: <module folder>/<name>.rec
  std::string replies;  // "SendFile=EndTransFile:s:$1|...", see RecorderModule.cpp; empty: none
};

// A cfg attribute value, quoted.
inline std::string CfgAttribute(const std::string& value) { return "\"" + XmlEscape(value) + "\""; }

// "<recorders>...</recorders>" for LoadedBus's cfg body.
inline std::string RecordersCfg(const std::vector<Fake>& fakes) {
  std::string out = "<recorders>";
  for (const Fake& fake : fakes) {
    out += "<" + fake.name + " ids=" + CfgAttribute(fake.ids);
    if (!fake.file.empty()) out += " file=" + CfgAttribute(fake.file);
    if (!fake.replies.empty()) out += " replies=" + CfgAttribute(fake.replies);
    out += "/>";
  }
  return out + "</recorders>\n";
}

// Waiting and picking over a source of lines.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // Every whole line so far, oldest first.
  virtual std::vector<Line> Lines() const = 0;

  std::vector<Line> Of(int id) const {
    std::vector<Line> out;
    for (Line& line : Lines())
      if (line.id == id) out.push_back(std::move(line));
    return out;
  }
  std::vector<int> Ids() const {
    std::vector<int> out;
    for (const Line& line : Lines()) out.push_back(line.id);
    return out;
  }

  // The first line that pred accepts, once it is there; nullopt after limit.
  std::optional<Line> WaitFor(const std::function<bool(const Line&)>& pred,
                              std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      for (Line& line : Lines())
        if (pred(line)) return std::move(line);
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The first line of id whose text holds part.
  std::optional<Line> WaitFor(int id, const std::string& part = {},
                              std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    return WaitFor([&](const Line& line) { return line.id == id && line.Has(part); }, limit);
  }
  // Until n lines of id are there; false after limit.
  bool WaitCount(int id, std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Of(id).size() < n) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static Line ParseLine(const std::string& text) {
    Line line;
    line.text = text;
    std::size_t start = 0;
    bool first = true;
    while (true) {
      const std::size_t end = text.find('\t', start);
      const std::string field =
          text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (first) {
        line.id = field.empty() ? 0 : std::stoi(field);
        first = false;
      } else {
        line.items.push_back(field);
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return line;
  }
};

// The file of one recorder copy.
class RecorderLog : public LineReader {
 public:
  explicit RecorderLog(std::filesystem::path file) : m_file(std::move(file)) {}

  const std::filesystem::path& File() const { return m_file; }

  std::vector<Line> Lines() const override {
    std::vector<Line> out;
    std::ifstream in(m_file, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::size_t start = 0;
    while (true) {
      const std::size_t end = text.find('\n', start);
      if (end == std::string::npos) break;  // a line still being written
      out.push_back(ParseLine(text.substr(start, end - start)));
      start = end + 1;
    }
    return out;
  }

 private:
  std::filesystem::path m_file;
};

}  // namespace testrec

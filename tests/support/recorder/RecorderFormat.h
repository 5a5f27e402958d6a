/*
 * Parses the ids text into entries and renders a received message as one tab-separated line.
 * ParseEntries splits the text and hands each piece to ParseEntry, which checks its letters
 * through KindOfLetter. The caller registers each entry under its id, pool and kinds, and its
 * handler passes the same entry to FormatLine, which may also fill the sender's buffer. The
 * functions keep no shared state, so callers lock only around the place where the line is stored.
 */
#pragma once

// The recording format shared by FakeRecorder.so (RecorderModule.cpp) and
// the in-process BusTap (BusTap.h): the ids text and the line of one
// message. See RecorderModule.cpp for both.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ProtoUtil.h"
#include "hubrix/BusArgs.h"
#include "hubrix/BusHandler.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"

namespace recorder {

// letters and kinds run in parallel, one per item; letters are kept because b and q share a kind
// but print differently. Handlers hold a span over kinds, so a registered entry must stay alive
// and unchanged.
struct Entry {
  int id = 0;
  std::string letters;
  std::vector<hubrix::ParamKind> kinds;
  // Unset means no reply; an empty text after '!' is still one, which writes just the zero and
  // returns 0.
  std::optional<std::string> reply;
  int pool = hubrix::pool::kCore;
};

inline void AppendEscaped(std::string& out, const char* data, std::size_t size) {
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < size; ++i) {
    // Where char is signed, bytes from 0x80 up would be negative, pass the c < 0x20 test and index
    // kHex out of range.
    const unsigned char c = static_cast<unsigned char>(data[i]);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // 0x1B becomes \x1B; bytes from 0x80 up, as in UTF-8 text, pass as they are.
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

inline std::optional<hubrix::ParamKind> KindOfLetter(char letter) {
  switch (letter) {
    case 'i':
      return hubrix::ParamKind::Int32;
    case 'l':
      return hubrix::ParamKind::Int64;
    case 's':
      return hubrix::ParamKind::CString;
    case 'p':
      return hubrix::ParamKind::Pointer;
    case 'b':
    case 'q':
      return hubrix::ParamKind::Bytes;
    case 'e':
      return hubrix::ParamKind::Envelope;
    default:
      return std::nullopt;
  }
}

// One entry of the ids text; nullopt when it is damaged.
inline std::optional<Entry> ParseEntry(const std::string& text) {
  Entry entry;
  std::string rest = text;
  const auto bang = rest.find('!');
  const auto at = rest.rfind('@');
  // The last '@' names the pool only when it follows the first '!': b!a@b@2 gives reply a@b and
  // pool 2, while in b@2!hi the '@' stays among the letters and the entry is rejected.
  if (at != std::string::npos && (bang == std::string::npos || at > bang)) {
    entry.pool = std::atoi(rest.c_str() + at + 1);
    rest.erase(at);
  }
  if (bang != std::string::npos) {
    entry.reply = rest.substr(bang + 1);
    rest.erase(bang);
  }
  const auto eq = rest.find('=');
  entry.id = hubrix::catalogue::IdOf(rest.substr(0, eq));
  if (entry.id == 0) return std::nullopt;
  if (eq != std::string::npos) entry.letters = rest.substr(eq + 1);
  // Only a lone n means no items; among other letters it has no kind and rejects the entry.
  if (entry.letters == "n") entry.letters.clear();
  for (const char letter : entry.letters) {
    const auto kind = KindOfLetter(letter);
    if (!kind) return std::nullopt;
    entry.kinds.push_back(*kind);
  }
  return entry;
}

// Every entry of the text; damaged ones go to rejected.
inline std::vector<Entry> ParseEntries(const std::string& text,
                                       std::vector<std::string>* rejected = nullptr) {
  std::vector<Entry> entries;
  std::string token;
  auto flush = [&] {
    if (token.empty()) return;
    if (auto entry = ParseEntry(token))
      entries.push_back(std::move(*entry));
    else if (rejected != nullptr)
      rejected->push_back(token);
    token.clear();
  };
  for (const char c : text) {
    // These split inside a reply too, so a reply cannot hold a blank, comma or semicolon.
    if (c == ';' || c == ',' || c == ' ' || c == '\n' || c == '\t')
      flush();
    else
      token += c;
  }
  flush();
  return entries;
}

// The line of one received message (no line end). A reply is written into
// the first bytes buffer; result receives what the handler returns.
inline std::string FormatLine(const Entry& entry, const hubrix::ArgList& args, std::int64_t& result) {
  std::string line = std::to_string(entry.id);
  result = 0;
  bool replied = false;
  for (std::size_t i = 0; i < args.size() && i < entry.letters.size(); ++i) {
    const hubrix::Arg& arg = args[i];
    const char letter = entry.letters[i];
    line += '\t';
    line += letter;
    line += ':';
    switch (letter) {
      case 'i':
      case 'l':
        line += std::to_string(arg.number);
        break;
      case 's':
        if (arg.kind == hubrix::ItemKind::String && arg.text != nullptr)
          AppendEscaped(line, arg.text, std::strlen(arg.text));
        else
          line += "\\0";  // a null text
        break;
      case 'p':
        line += arg.address == nullptr ? "null" : "ptr";
        break;
      case 'b':
      case 'q': {
        char* data = static_cast<char*>(arg.address);
        const auto size = arg.number > 0 && data != nullptr ? static_cast<std::size_t>(arg.number) : 0;
        // Empty buffers are passed over, as size - 1 would wrap at 0.
        if (entry.reply && !replied && size > 0) {
          // A sent message: the buffer is the sender's to fill.
          const std::size_t n = std::min(entry.reply->size(), size - 1);
          // An 8-character reply to a 4-byte buffer is cut to 3 characters and a zero, and result
          // is 3.
          std::memcpy(data, entry.reply->data(), n);
          data[n] = '\0';
          result = static_cast<std::int64_t>(n);
          replied = true;
        }
        // Runs after the reply is written, so the line shows the buffer as the sender gets it
        // back.
        if (letter == 'q') {
          QuarvMessage envelope;
          if (palvo::proto::Parse(data, size, envelope))
            line += palvo::proto::RedactedShortDebugString(envelope);
          else
            line += "(damaged)";
        } else {
          AppendEscaped(line, data == nullptr ? "" : data, size);
        }
        break;
      }
      case 'e': {
        const auto* envelope = static_cast<const QuarvMessage*>(arg.address);
        if (envelope != nullptr) line += palvo::proto::RedactedShortDebugString(*envelope);
        break;
      }
      default:
        break;
    }
  }
  // The one-line text form of an envelope holds no line break, but be sure.
  for (char& c : line)
    if (c == '\n') c = ' ';
  return line;
}

}  // namespace recorder

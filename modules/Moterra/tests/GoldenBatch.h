#pragma once

// Many messages read back by the schema's own compiler in one protoc run.
//
// Each message becomes one field of a wrapper message written for the run
// (r0, r1, ... of its own type), in a scratch copy of proto/ that
// palvo::test::ProtocDecode reads through PALVO_SOURCE_DIR; protoc's text
// of the wrapper is cut back into one flat line per message. A message that
// lacks a required field shows as protoc's warning in Stray().

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProtocDecode.h"

namespace moterra::test {

class GoldenBatch {
 public:
  // type: the message's schema name; bytes: its wire form.
  void Add(const std::string& type, const std::string& bytes) { m_rows.push_back({type, bytes}); }

  // Runs protoc once; false when it could not run.
  bool Decode() {
    namespace fs = std::filesystem;
    const char* source = std::getenv("PALVO_SOURCE_DIR");
    if (source == nullptr) return false;
    std::string pattern = (fs::temp_directory_path() / "moterra-golden-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    const fs::path root = pattern;
    fs::create_directories(root / "proto");
    for (const char* schema : {"def.proto", "message.proto", "mediamessage.proto"})
      fs::copy_file(fs::path(source) / "proto" / schema, root / "proto" / schema);
    std::ofstream wrapper(root / "proto" / "golden_batch.proto");
    wrapper << "syntax = \"proto2\";\nimport \"message.proto\";\nimport \"mediamessage.proto\";\n"
               "message GoldenBatch {\n";
    std::string bytes;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
      wrapper << "  optional " << m_rows[i].type << " r" << i << " = " << i + 1 << ";\n";
      AppendVarint(bytes, ((i + 1) << 3) | 2);
      AppendVarint(bytes, m_rows[i].bytes.size());
      bytes += m_rows[i].bytes;
    }
    wrapper << "}\n";
    wrapper.close();

    const std::string saved = source;
    setenv("PALVO_SOURCE_DIR", root.c_str(), 1);
    const std::string text = palvo::test::ProtocDecode("GoldenBatch", {"golden_batch.proto"}, bytes);
    setenv("PALVO_SOURCE_DIR", saved.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    Split(text);
    return true;
  }

  // protoc's text of message i, its lines joined without their indentation.
  const std::string& Text(std::size_t i) const { return m_texts.at(i); }
  // What protoc wrote outside the messages: warnings, errors.
  const std::string& Stray() const { return m_stray; }

 private:
  struct Row {
    std::string type;
    std::string bytes;
  };

  static void AppendVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
      out += static_cast<char>((value & 0x7f) | 0x80);
      value >>= 7;
    }
    out += static_cast<char>(value);
  }

  // Top-level "rN {" ... "}" blocks become m_texts[N].
  void Split(const std::string& text) {
    m_texts.assign(m_rows.size(), std::string("(absent)"));
    long current = -1;
    std::string flat;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      if (current < 0) {
        if (line.size() > 3 && line[0] == 'r' && line.compare(line.size() - 2, 2, " {") == 0) {
          current = std::strtol(line.c_str() + 1, nullptr, 10);
          flat.clear();
        } else if (!line.empty()) {
          m_stray += line + "\n";
        }
      } else if (line == "}") {
        if (current < static_cast<long>(m_texts.size())) m_texts[static_cast<std::size_t>(current)] = flat;
        current = -1;
      } else {
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        if (!flat.empty()) flat += ' ';
        flat += line.substr(first);
      }
    }
  }

  std::vector<Row> m_rows;
  std::vector<std::string> m_texts;
  std::string m_stray;
};

}  // namespace moterra::test

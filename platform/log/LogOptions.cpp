/*
 * Reads the logging options from a small XML file and works out the folder the log goes to. Expat
 * callbacks collect the text of each element directly under the root into a map, and only after
 * the whole document has parsed are the values checked and copied into the options. An unreadable
 * or malformed file therefore changes no option, while a single bad value is reported and the
 * others still apply. The folder functions combine the configured folder with a data folder taken
 * from the caller or the environment.
 */
#include "LogOptions.h"

#include <expat.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <vector>

namespace palvo::log {

namespace {

// An options file is a few hundred bytes; refuse anything absurd before reading it.
constexpr std::streamsize kMaxOptionsFile = 64 * 1024;
// Upper bounds for accepted values; a larger number is refused as invalid, not lowered to the
// bound.
constexpr int kMaxLevel = 9;
constexpr int kMaxRotatedFiles = 99;

// Shared by the expat callbacks through the user data pointer. The root element is at depth 1 and
// the options at depth 2, so <level>5</level> inside the root ends up as values["level"] = "5".
struct ParseState {
  XML_Parser parser = nullptr;
  int depth = 0;
  bool badRoot = false;
  bool doctype = false;
  std::string current;
  std::string text;
  std::map<std::string, std::string> values;
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**) {
  auto* state = static_cast<ParseState*>(data);
  ++state->depth;
  if (state->depth == 1 && std::string_view(name) != "log_options") {
    state->badRoot = true;
    // XML_FALSE makes the stop final: XML_Parse returns an error, and the flag tells
    // ReadLogOptions the real cause.
    XML_StopParser(state->parser, XML_FALSE);
  } else if (state->depth == 2) {
    state->current = name;
    state->text.clear();
  }
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto* state = static_cast<ParseState*>(data);
  // When an element is repeated, the last one wins.
  if (state->depth == 2) state->values[state->current] = state->text;
  --state->depth;
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  auto* state = static_cast<ParseState*>(data);
  // Expat may deliver one text in several pieces and without a terminating null, so it is appended
  // by length. Text inside deeper elements is left out.
  if (state->depth == 2) state->text.append(text, static_cast<std::size_t>(length));
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto* state = static_cast<ParseState*>(data);
  state->doctype = true;
  // Entities are declared inside a document type declaration, so stopping here means none can be
  // defined.
  XML_StopParser(state->parser, XML_FALSE);
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // Only the ends are trimmed; spaces inside a value, such as a folder name, stay.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t& value) {
  // Nineteen digits always fit in 64 bits, so strtoull cannot overflow. The digit test also
  // rejects "-1", which strtoull would accept and wrap around. On failure the value is left
  // untouched.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const uint64_t parsed = std::strtoull(text.c_str(), nullptr, 10);
  if (parsed > max) return false;
  value = parsed;
  return true;
}

bool ParseBool(const std::string& text, bool& value) {
  // The comparison is case-sensitive, so "True" is invalid, and the output then keeps its earlier
  // value.
  if (text == "true" || text == "1" || text == "yes") {
    value = true;
  } else if (text == "false" || text == "0" || text == "no") {
    value = false;
  } else {
    return false;
  }
  return true;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // The strings in the passwd entry point into this buffer; the return below copies the folder
  // into a std::string before the buffer goes.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr) {
    return result->pw_dir;
  }
  return {};
}

}  // namespace

// The error string must be empty on entry, since its content decides after parsing whether the
// function gives up.
bool ReadLogOptions(const std::string& path, LogOptions& options, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  std::string content;
  // One byte more than the limit is requested: a file of exactly 65536 bytes passes, and receiving
  // 65537 shows that it is too large.
  content.resize(static_cast<std::size_t>(kMaxOptionsFile) + 1);
  file.read(content.data(), kMaxOptionsFile + 1);
  content.resize(static_cast<std::size_t>(file.gcount()));
  if (content.size() > static_cast<std::size_t>(kMaxOptionsFile)) {
    error = path + " is too large";
    return false;
  }

  ParseState state;
  state.parser = XML_ParserCreate("UTF-8");
  if (state.parser == nullptr) {
    error = "out of memory";
    return false;
  }
  XML_SetUserData(state.parser, &state);
  XML_SetElementHandler(state.parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(state.parser, OnText);
  XML_SetStartDoctypeDeclHandler(state.parser, OnDoctype);
  const XML_Status status =
      XML_Parse(state.parser, content.data(), static_cast<int>(content.size()), XML_TRUE);
  // Both flags are tested before the status, because a stopped parser would otherwise report only
  // that parsing was aborted.
  if (state.doctype) {
    error = path + ": a document type declaration is not allowed";
  } else if (state.badRoot) {
    error = path + ": the root element must be log_options";
  } else if (status != XML_STATUS_OK) {
    error = path + ": line " + std::to_string(XML_GetCurrentLineNumber(state.parser)) + ": " +
            XML_ErrorString(XML_GetErrorCode(state.parser));
  }
  // Freed only now, as the message above takes its line number and error code from the parser.
  XML_ParserFree(state.parser);
  if (!error.empty()) return false;

  bool ok = true;
  // Collects the complaints, separated by "; ", so that one bad value does not hide the next.
  const auto invalid = [&](const std::string& name, const std::string& value) {
    if (!error.empty()) error += "; ";
    error += path + ": invalid " + name + " '" + value + "'";
    ok = false;
  };
  // Unknown names are ignored without an error. The map is sorted, so complaints come in order of
  // name, not of position in the file.
  for (const auto& [name, raw] : state.values) {
    const std::string value = Trim(raw);
    uint64_t number = 0;
    if (name == "level") {
      if (ParseUnsigned(value, kMaxLevel, number)) {
        options.level = static_cast<int>(number);
      } else {
        invalid(name, value);
      }
    } else if (name == "folder") {
      options.folder = value;
    } else if (name == "file") {
      // The name is appended to the folder with a slash, so it has to be a single path component:
      // "a/b.log" is refused.
      if (!value.empty() && value != "." && value != ".." && value.find('/') == std::string::npos) {
        options.fileName = value;
      } else {
        invalid(name, value);
      }
    } else if (name == "max_size") {
      if (ParseUnsigned(value, std::numeric_limits<int64_t>::max(), number)) {
        options.maxSize = number;
      } else {
        invalid(name, value);
      }
    } else if (name == "max_files") {
      if (ParseUnsigned(value, kMaxRotatedFiles, number)) {
        options.maxFiles = static_cast<int>(number);
      } else {
        invalid(name, value);
      }
    } else if (name == "stderr") {
      if (!ParseBool(value, options.echoToStderr)) invalid(name, value);
    }
  }
  return ok;
}

std::string DataFolder() {
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory specification asks, and the
  // home folder is used instead.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/Palvo";
  }
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  return home + "/.local/share/Palvo";
}

std::string ResolveLogFolder(const LogOptions& options, const std::string& dataFolder) {
  // An absolute folder is used as it stands and a relative one goes below the data folder:
  // "/srv/p/" with "logs" gives "/srv/p/logs". An empty result means that no data folder could be
  // found.
  if (!options.folder.empty() && options.folder.front() == '/') return options.folder;
  std::string data = dataFolder.empty() ? DataFolder() : dataFolder;
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  if (data.empty()) return {};
  return data + "/" + (options.folder.empty() ? std::string("log") : options.folder);
}

}  // namespace palvo::log

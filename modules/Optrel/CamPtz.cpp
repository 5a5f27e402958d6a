/*
 * Drives camera movement over serial ports with command bytes read from an XML file. Loading
 * builds one table per camera type, mapping element names to parsed byte sequences. A request then
 * goes from CamPtz to the table of its type, which turns the command number into a name, the name
 * into bytes, and writes them to the port. CamPtz holds one mutex around each table lookup and the
 * work done through it, and the tables do no locking themselves. The Canon table replaces the
 * single write by a sequence of named steps.
 */
#include "CamPtz.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "palvo/Log.h"
#include "util/ModuleFolder.h"
#include "xml/BufferParser.h"
#include "xml/Element.h"

namespace optrel {

namespace {

// Command n sits at index n - 1, and the string is the key under which the XML element was stored.
// The spelling therefore has to equal the element's name, "Foucs1" included, and a new name can
// only go at the end without renumbering the others.
constexpr const char* kCommandNames[] = {
    "center",      "UpSlow",         "DownSlow", "LeftSlow", "RightSlow", "UpFast",   "DownFast",
    "LeftFast",    "RightFast",      "Stop",     "ZoomIn",   "ZoomOut",   "ZoomStop", "ResetPosition",
    "SetPosition", "RecallPosition", "IRS1",     "IRS2",     "Foucs1",    "Foucs2",
};

// The position gives the camera type, counted from 1, so GetSupportedCommands depends on this
// order.
constexpr const char* kModelNames[] = {
    "Sony D31", "Sony D70", "Sony D100", "Pelco-D", "Pelco-P", "Canon VC-C50i", "ELMO", "TAC20P",
};

// The commands 14 to 16 carry a preset.
bool TakesPreset(int command) { return command >= 14 && command <= 16; }

// The Canon model's sequences of commands 1 to 13, after "HostMode".
struct CanonSteps {
  // Null when the movement needs no speed set beforehand.
  const char* speed;
  // Present in every row; sent without a null check.
  const char* move;
  // Null except for the two stop commands, which hand control back with "LocalMode".
  const char* after;
};

// Row index plus 1 is the command number. Command 6 thus sends "HostMode", "SetTiltFastSpeed" and
// "UpFast", in that order.
constexpr CanonSteps kCanonSteps[] = {
    {nullptr, "center", nullptr},
    {"SetTiltSlowSpeed", "UpSlow", nullptr},
    {"SetTiltSlowSpeed", "DownSlow", nullptr},
    {"SetPanSlowSpeed", "LeftSlow", nullptr},
    {"SetPanSlowSpeed", "RightSlow", nullptr},
    {"SetTiltFastSpeed", "UpFast", nullptr},
    {"SetTiltFastSpeed", "DownFast", nullptr},
    {"SetPanFastSpeed", "LeftFast", nullptr},
    {"SetPanFastSpeed", "RightFast", nullptr},
    {nullptr, "Stop", "LocalMode"},
    {nullptr, "ZoomIn", nullptr},
    {nullptr, "ZoomOut", nullptr},
    {nullptr, "ZoomStop", "LocalMode"},
};

// Reads one hexadecimal token, with or without 0x; the token must not be empty, since its first
// character is read at once. Whatever starts with a small z stands for the preset. A bare "0x" is
// too short to lose its prefix and fails at the x.
std::optional<std::uint8_t> TokenByte(std::string_view token) {
  if (token.front() == 'z') return kPresetPlaceholder;
  if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) token.remove_prefix(2);
  if (token.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : token) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const unsigned digit =
        std::isdigit(static_cast<unsigned char>(c))
            ? static_cast<unsigned>(c - '0')
            : static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    // Masking at each digit keeps long tokens from overflowing: "1FF" runs through 0x1 and 0x1F to
    // 0xFF.
    value = ((value << 4) | digit) & 0xFFu;  // the low byte is what counts
  }
  return static_cast<std::uint8_t>(value);
}

// An element without text gives an empty string, which ParseCommandText rejects, so such a command
// never enters the table.
std::string FirstText(const judo::Element& element) {
  for (const judo::Node* node : element)
    if (node->GetKind() == judo::Node::KindCDATA) return static_cast<const judo::CDATA*>(node)->GetText();
  return {};
}

}  // namespace

// Reads baud, parity, data bits and stop bits in that order. An empty or absent field keeps its
// default: "9600,,8" sets the baud rate and the data bits only. Fields after the fourth are
// ignored.
SerialConfig ParseSerialConfig(std::string_view text) {
  SerialConfig config;
  std::size_t field = 0;
  while (field < 4) {
    const std::size_t comma = text.find(',');
    const std::string value(text.substr(0, comma));
    switch (field) {
      case 0:
        if (!value.empty()) config.baud = std::atoi(value.c_str());
        break;
      case 1:
        if (!value.empty()) config.parity = value.front();
        break;
      case 2:
        if (!value.empty()) config.dataBits = std::atoi(value.c_str());
        break;
      default:
        if (!value.empty()) {
          const double stop = std::strtod(value.c_str(), nullptr);
          // The narrow band around 1.5 absorbs rounding: "1" gives one stop bit, "1.5" one and a
          // half, "2" two.
          config.stopBits = stop < 1.4999999   ? kOneStopBit
                            : stop > 1.5000001 ? kTwoStopBits
                                               : kOneAndHalfStopBits;
        }
        break;
    }
    ++field;
    // Must come before the prefix is removed: npos + 1 wraps to 0, and the last value would be
    // read again for the remaining fields.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return config;
}

// Splits the text at slashes into bytes. The result is all or nothing, because a frame with one
// byte left out would be a different command.
std::optional<PtzCommand> ParseCommandText(std::string_view text) {
  if (text.size() > 1023) PALVO_LOG_ERROR("CamPtz: cmd too long %u", static_cast<unsigned>(text.size()));
  PtzCommand command;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view token = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Doubled, leading and trailing slashes are harmless: "81//01/" gives two bytes.
    if (token.empty()) continue;
    const std::optional<std::uint8_t> byte = TokenByte(token);
    if (!byte) {
      PALVO_LOG_ERROR("CamPtz: bad byte '%.*s' in cmd",
                      static_cast<int>(std::min<std::size_t>(token.size(), 32)), token.data());
      return std::nullopt;
    }
    command.bytes.push_back(*byte);
  }
  if (command.bytes.empty()) return std::nullopt;
  // The length of the text alone rejects nothing; this count of bytes does, since a command has to
  // fit the port's write buffer.
  if (command.bytes.size() > static_cast<std::size_t>(kCamWriteBufferSize)) {
    PALVO_LOG_ERROR("CamPtz: cmd of %u bytes exceeds the port's buffer",
                    static_cast<unsigned>(command.bytes.size()));
    return std::nullopt;
  }
  return command;
}

// Finds the folder of the module that contains this very function, and uses it if the file is
// there. Otherwise it returns the shared folder without looking for the file. The names are joined
// without a separator, so the module folder has to end in one.
std::string ShippedDataFolder(const char* fileName) {
  const std::string own = palvo::util::ModuleFolderOf(reinterpret_cast<const void*>(&ShippedDataFolder));
  struct stat info {};
  if (stat((own + fileName).c_str(), &info) == 0) return own;
  return own + "../share/palvo/";
}

// The match is exact, case included: "Pelco-D" at index 3 gives 4. An unknown name gives 0.
int CameraTypeOfName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kModelNames); ++i)
    if (name == kModelNames[i]) return static_cast<int>(i) + 1;
  return 0;
}

std::string GetSupportedCommands(int camType) {
  switch (camType) {
    case 1:
    case 2:
    case 3:
      return "6,7,8,9,11,12,1,15,16";
    case 4:
    case 5:
      return "6,7,8,9,11,12,17,18,19,20,1";
    case 6:
    case 7:
    case 8:
      return "6,7,8,9,11,12,1";
    default:
      return {};
  }
}

const char* CommandName(int command) {
  if (command < 1 || command > static_cast<int>(std::size(kCommandNames))) return nullptr;
  return kCommandNames[command - 1];
}

CamCmds::CamCmds(std::string portPattern) : m_portPattern(std::move(portPattern)) {}

CamCmds::~CamCmds() = default;

// A port that is open with its worker running is left alone, so repeated calls are cheap.
// Otherwise the existing or a new port object is set up with the settings current at this moment;
// a later SetConfig does not touch ports already open.
bool CamCmds::OpenPort(int port) {
  if (port <= 0) return false;
  auto found = m_ports.find(port);
  if (found != m_ports.end() && found->second->IsOpen() && found->second->HasWorker()) return true;
  const SerialConfig config = ParseSerialConfig(m_config);
  if (found == m_ports.end())
    found = m_ports.emplace(port, std::make_unique<CSerialPort>(m_portPattern)).first;
  if (found->second->InitPort(port, config.baud, config.parity, config.dataBits, config.stopBits,
                              kEventRxChar | kEventCts, kCamWriteBufferSize, 1000, 0, 1000, 0, 1000))
    return true;
  // A failed port must leave the map, because IsPortOpen only looks for an entry; this way the
  // next SendCmd tries to open it again.
  m_ports.erase(found);
  return false;
}

bool CamCmds::ClosePort(int port) { return m_ports.erase(port) > 0; }

bool CamCmds::IsPortOpen(int port) const { return m_ports.count(port) > 0; }

// A name defined twice keeps the later bytes.
void CamCmds::AddCommand(const std::string& name, PtzCommand command) {
  m_commands[name] = std::move(command);
}

const PtzCommand* CamCmds::FindCommand(const std::string& name) const {
  const auto found = m_commands.find(name);
  return found == m_commands.end() ? nullptr : &found->second;
}

bool CamCmds::WriteTo(int port, const std::vector<std::uint8_t>& bytes) {
  const auto found = m_ports.find(port);
  if (found == m_ports.end()) {
    PALVO_LOG_ERROR("COM%u not open", static_cast<unsigned>(port));
    return false;
  }
  return found->second->Write(bytes.data(), static_cast<int>(bytes.size()));
}

// Resolves number to name to bytes, and checks the preset before the port is touched, so a refused
// command opens nothing.
bool CamCmds::SendCmd(int command, int port, int preset) {
  const char* name = CommandName(command);
  const PtzCommand* entry = name ? FindCommand(name) : nullptr;
  if (entry == nullptr) {
    PALVO_LOG_ERROR("CamCmds::SendCmd   Cmd not found   %d", command);
    return false;
  }
  // A copy carries the preset: the table keeps its placeholder.
  std::vector<std::uint8_t> bytes = entry->bytes;
  if (TakesPreset(command)) {
    // Outside 1 to 6 the index would land on a frame byte (0xFF ends a
    // VISCA command): nothing is sent.
    if (preset < kFirstPreset || preset > kLastPreset) {
      PALVO_LOG_ERROR("Cam Preset Number error (%d)", preset);
      return false;
    }
    for (std::uint8_t& byte : bytes) {
      if (byte != kPresetPlaceholder) continue;
      // Presets count from 1 for callers and from 0 on the wire: preset 3 becomes byte 2. Only the
      // first placeholder is filled.
      byte = static_cast<std::uint8_t>(preset - 1);
      break;
    }
  }
  // The result of opening needs no check: if it failed, WriteTo finds no port, logs that and
  // returns false.
  if (!IsPortOpen(port)) OpenPort(port);
  return WriteTo(port, bytes);
}

// The result is that of the last step sent, and a failed step does not stop those after it. A
// number outside 1 to 13 sends "HostMode" alone. The port has to be open already, as nothing here
// opens it.
bool CamCmdsCanon::SendCmd(int command, int port, int /*preset*/) {
  bool sent = sendCmd("HostMode", port);
  if (command < 1 || command > static_cast<int>(std::size(kCanonSteps))) return sent;
  const CanonSteps& steps = kCanonSteps[command - 1];
  if (steps.speed) sent = sendCmd(steps.speed, port);
  sent = sendCmd(steps.move, port);
  if (steps.after) sent = sendCmd(steps.after, port);
  return sent;
}

bool CamCmdsCanon::sendCmd(const std::string& name, int port) {
  const PtzCommand* entry = FindCommand(name);
  if (entry == nullptr) {
    PALVO_LOG_ERROR("CamCmdsCanon::sendCmd   Cmd not found   %s", name.c_str());
    return false;
  }
  return WriteTo(port, entry->bytes);
}

// A missing file is accepted silently and leaves no tables, so every later command returns false.
CamPtz::CamPtz(const std::string& folder, std::string portPattern) : m_portPattern(std::move(portPattern)) {
  const std::string path = folder + kCamCtrlFileName;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    PALVO_LOG_ERROR("fopen(%s) failed", path.c_str());
    return;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    PALVO_LOG_ERROR("read %s error", path.c_str());
    return;
  }
  Load(text);
}

CamPtz::~CamPtz() = default;

void CamPtz::Load(const std::string& text) {
  std::unique_ptr<judo::Element> root;
  try {
    root = BufferParser::Parse(text.c_str());
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    PALVO_LOG_ERROR("CamPtz error: %s", "IncompleteParse");
  } catch (const judo::ElementStream::exception::ParserError& parse) {
    PALVO_LOG_ERROR("CamPtz error: %s %d", parse.message.c_str(), parse.code);
  }
  // A text that failed to parse leaves the tables as they were.
  if (!root) return;
  // Taken after parsing, so other threads wait only while the tables are filled.
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const judo::Node* node : *root) {
    if (node->GetKind() != judo::Node::KindElement || node->GetName() != "device") continue;
    const auto& device = *static_cast<const judo::Element*>(node);
    const int type = CameraTypeOfName(device.GetAttrib("name"));
    // Devices of the same type share one table: their commands merge and the last Config wins.
    // Unknown names all meet under type 0.
    std::unique_ptr<CamCmds>& table = m_tables[type];
    if (!table)
      table = type == kCanonCamType ? std::make_unique<CamCmdsCanon>(m_portPattern)
                                    : std::make_unique<CamCmds>(m_portPattern);
    table->SetConfig(device.GetAttrib("Config"));
    for (const judo::Node* child : device) {
      if (child->GetKind() != judo::Node::KindElement) continue;
      std::optional<PtzCommand> command =
          ParseCommandText(FirstText(*static_cast<const judo::Element*>(child)));
      if (command) table->AddCommand(child->GetName(), std::move(*command));
    }
  }
}

// The caller must hold m_mutex.
CamCmds* CamPtz::Find(int camType) const {
  const auto found = m_tables.find(camType);
  return found == m_tables.end() ? nullptr : found->second.get();
}

bool CamPtz::OpenPort(int camType, int port) {
  std::lock_guard<std::mutex> lock(m_mutex);
  CamCmds* table = Find(camType);
  return table && table->OpenPort(port);
}

bool CamPtz::ClosePort(int camType, int port) {
  std::lock_guard<std::mutex> lock(m_mutex);
  CamCmds* table = Find(camType);
  return table && table->ClosePort(port);
}

// The lock is held through opening and writing, so commands go out one at a time, whatever the
// camera or port.
bool CamPtz::SendCommand(int camType, int command, int port, int preset) {
  std::lock_guard<std::mutex> lock(m_mutex);
  CamCmds* table = Find(camType);
  const bool sent = table && table->SendCmd(command, port, preset);
  if (!sent)
    PALVO_LOG_ERROR("SendCmd failed   camType=%d, nCmd=%d, COM%u", camType, command,
                    static_cast<unsigned>(port));
  return sent;
}

bool CamPtz::HasTable(int camType) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return Find(camType) != nullptr;
}

// The lock covers the lookup only; the caller uses the returned table without it.
const CamCmds* CamPtz::Table(int camType) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return Find(camType);
}

std::vector<int> CamPtz::Types() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<int> types;
  for (const auto& [type, table] : m_tables) types.push_back(type);
  return types;
}

}  // namespace optrel

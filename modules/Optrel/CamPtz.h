#pragma once

// Pan/tilt/zoom cameras: the command tables of the camera models, read once
// from CamCtrl.xml, and the serial ports the commands go out on.
//
// A command is a few bytes written exactly as the table holds them, apart
// from the preset byte: no address or check byte is computed here. The
// manager takes its own lock, as requests of the module's pool and remote
// commands of the network threads reach it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SerialPort.h"

namespace optrel {

inline constexpr const char* kCamCtrlFileName = "CamCtrl.xml";
// The write buffer of a camera's port, and so the longest command.
inline constexpr int kCamWriteBufferSize = 512;
inline constexpr int kCanonCamType = 6;
inline constexpr int kFirstPreset = 1;
inline constexpr int kLastPreset = 6;
// The byte of a command that the preset index replaces.
inline constexpr std::uint8_t kPresetPlaceholder = 0x7A;

struct PtzCommand {
  std::vector<std::uint8_t> bytes;
};

// The serial settings of a model's "Config" text "baud,parity,data,stop".
struct SerialConfig {
  int baud = 9600;
  char parity = 'N';
  int dataBits = 8;
  int stopBits = kOneStopBit;
};

SerialConfig ParseSerialConfig(std::string_view text);

// The bytes of a command text ("81/01/04/3F/02/z/FF"); nullopt, logged, for
// a text with a token that is neither hexadecimal nor the placeholder, or
// with more bytes than a port takes; nullopt for a text without bytes.
std::optional<PtzCommand> ParseCommandText(std::string_view text);

// The shipped-data folder that holds fileName: the module's own folder (the
// build tree), else its "../share/palvo/" (an installation); with its "/".
std::string ShippedDataFolder(const char* fileName);

// 1 to 8 for the names of the supported models, 0 for any other.
int CameraTypeOfName(std::string_view name);

// The command numbers a model offers, as the GUI shows them ("6,7,8,...").
std::string GetSupportedCommands(int camType);

// The name of command 1 to 20 in a model's table; null for other numbers.
const char* CommandName(int command);

// One camera model: its commands by name, its serial settings and the ports
// opened for it.
class CamCmds {
 public:
  explicit CamCmds(std::string portPattern);
  virtual ~CamCmds();
  CamCmds(const CamCmds&) = delete;
  CamCmds& operator=(const CamCmds&) = delete;

  bool OpenPort(int port);
  bool ClosePort(int port);
  void SetConfig(std::string text) { m_config = std::move(text); }
  const std::string& Config() const { return m_config; }
  void AddCommand(const std::string& name, PtzCommand command);
  const PtzCommand* FindCommand(const std::string& name) const;
  bool IsPortOpen(int port) const;
  virtual bool SendCmd(int command, int port, int preset);

 protected:
  bool WriteTo(int port, const std::vector<std::uint8_t>& bytes);

 private:
  const std::string m_portPattern;
  std::map<int, std::unique_ptr<CSerialPort>> m_ports;
  std::map<std::string, PtzCommand> m_commands;
  std::string m_config;
};

// The Canon model, steered by named sequences: host mode first, then the
// speed, then the move.
class CamCmdsCanon : public CamCmds {
 public:
  using CamCmds::CamCmds;
  bool SendCmd(int command, int port, int preset) override;
  bool sendCmd(const std::string& name, int port);
};

class CamPtz {
 public:
  // The tables of <folder>CamCtrl.xml (folder ends with "/"); COM<n> is the
  // device that portPattern gives for n - 1.
  explicit CamPtz(const std::string& folder, std::string portPattern = kDefaultPortPattern);
  ~CamPtz();
  CamPtz(const CamPtz&) = delete;
  CamPtz& operator=(const CamPtz&) = delete;

  // Adds the models of a CamCtrl.xml text; what does not parse is logged
  // and the tables filled so far stay.
  void Load(const std::string& text);

  bool OpenPort(int camType, int port);
  bool ClosePort(int camType, int port);
  bool SendCommand(int camType, int command, int port, int preset);

  bool HasTable(int camType) const;
  // Tests and the fuzzer look at a table through these.
  const CamCmds* Table(int camType) const;
  std::vector<int> Types() const;

 private:
  CamCmds* Find(int camType) const;

  const std::string m_portPattern;
  mutable std::mutex m_mutex;
  std::map<int, std::unique_ptr<CamCmds>> m_tables;
};

}  // namespace optrel

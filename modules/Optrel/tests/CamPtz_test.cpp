// Pan/tilt/zoom cameras: the command texts, serial settings and model names
// as tables; the shipped command file; and the serial line itself, a
// pseudo-terminal pair whose master side reads what the module writes.

#include "CamPtz.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "OptrelTestLog.h"
#include "PtyLine.h"
#include "SerialPort.h"
#include "TestMedia.h"

namespace {

using optrel::CamPtz;
using optrel::CSerialPort;
using Bytes = std::vector<std::uint8_t>;

// PALVO_SOURCE_DIR must be set, because getenv returns null otherwise and a std::string cannot be
// built from that. The trailing slash matters: file names are appended to the result as it stands.
std::string ShippedFolder() { return std::string(std::getenv("PALVO_SOURCE_DIR")) + "/data/"; }

TEST(OptrelPtzTables, CommandTexts) {
  // Repeats one byte kCamWriteBufferSize times, which is the largest command accepted. The text
  // ends in a slash, so appending "02" adds exactly one byte too many.
  const std::string longest = [] {
    std::string text;
    for (int i = 0; i < optrel::kCamWriteBufferSize; ++i) text += "01/";
    return text;
  }();
  // A missing value in bytes means the whole text is refused. Empty pieces between slashes are
  // skipped, a 0x prefix may be in either case, a piece starting with z gives 0x7A, and 1FF keeps
  // only its low byte, 0xFF. One bad piece, a prefix without digits or a text without bytes
  // refuses everything.
  struct Case {
    std::string text;
    std::optional<Bytes> bytes;
  } cases[] = {
      {"81/01/04/3F/02/z/FF", Bytes{0x81, 0x01, 0x04, 0x3F, 0x02, 0x7A, 0xFF}},
      {"ff//01/", Bytes{0xFF, 0x01}},
      {"0x1a/0X2B/zed/1FF", Bytes{0x1A, 0x2B, 0x7A, 0xFF}},
      {"81/g1/FF", std::nullopt},
      {"81/0x/FF", std::nullopt},
      {"//", std::nullopt},
      {"", std::nullopt},
      {longest, Bytes(optrel::kCamWriteBufferSize, 0x01)},
      {longest + "02", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<optrel::PtzCommand> command = optrel::ParseCommandText(c.text);
    // Stops at the first disagreement, so that the comparison below never dereferences an empty
    // expectation. The message is cut to 40 characters because the longest texts run to the buffer
    // size.
    ASSERT_EQ(command.has_value(), c.bytes.has_value()) << c.text.substr(0, 40);
    if (command) EXPECT_EQ(command->bytes, *c.bytes) << c.text.substr(0, 40);
  }
}

// Fields are taken by position, and a missing or empty one falls back to 9600, N, 8 and one stop
// bit. So ",Odd,7" keeps the default speed, takes the first letter of Odd as its parity and sets 7
// data bits. A fifth field is ignored.
TEST(OptrelPtzTables, SerialConfigTexts) {
  struct Case {
    const char* text;
    int baud;
    char parity;
    int dataBits;
    int stopBits;
  } cases[] = {
      {"4800,E,8,2", 4800, 'E', 8, optrel::kTwoStopBits},
      {"9600,N,8,1.5", 9600, 'N', 8, optrel::kOneAndHalfStopBits},
      {"", 9600, 'N', 8, optrel::kOneStopBit},
      {"19200", 19200, 'N', 8, optrel::kOneStopBit},
      {",Odd,7", 9600, 'O', 7, optrel::kOneStopBit},
      {"2400,S,8,1,ignored", 2400, 'S', 8, optrel::kOneStopBit},
  };
  for (const Case& c : cases) {
    const optrel::SerialConfig config = optrel::ParseSerialConfig(c.text);
    EXPECT_EQ(config.baud, c.baud) << c.text;
    EXPECT_EQ(config.parity, c.parity) << c.text;
    EXPECT_EQ(config.dataBits, c.dataBits) << c.text;
    EXPECT_EQ(config.stopBits, c.stopBits) << c.text;
  }
}

TEST(OptrelPtzTables, ModelNamesCommandNamesAndLists) {
  EXPECT_EQ(optrel::CameraTypeOfName("Sony D31"), 1);
  EXPECT_EQ(optrel::CameraTypeOfName("Canon VC-C50i"), 6);
  EXPECT_EQ(optrel::CameraTypeOfName("TAC20P"), 8);
  // Names match only in their exact case; an unknown name gives 0, the same number as a model
  // nobody listed.
  EXPECT_EQ(optrel::CameraTypeOfName("sony d31"), 0);
  EXPECT_EQ(optrel::CameraTypeOfName("Acme"), 0);
  EXPECT_STREQ(optrel::CommandName(1), "center");
  // The spelling is part of the interface: command 19 is on the list of model 5 and is looked up
  // in the shipped file by this very name, so table and file must change together.
  EXPECT_STREQ(optrel::CommandName(19), "Foucs1");
  EXPECT_EQ(optrel::CommandName(0), nullptr);
  EXPECT_EQ(optrel::CommandName(21), nullptr);
  EXPECT_EQ(optrel::GetSupportedCommands(2), "6,7,8,9,11,12,1,15,16");
  EXPECT_EQ(optrel::GetSupportedCommands(5), "6,7,8,9,11,12,17,18,19,20,1");
  EXPECT_EQ(optrel::GetSupportedCommands(7), "6,7,8,9,11,12,1");
  EXPECT_EQ(optrel::GetSupportedCommands(0), "");
  EXPECT_EQ(optrel::GetSupportedCommands(9), "");
}

class OptrelPtzFile : public optrel::test::LoggedSuite {};

TEST_F(OptrelPtzFile, TheShippedFileHoldsEveryModelItListsAndIsWellFormed) {
  // xmllint must be on the machine running the tests. With --noout it prints complaints only, and
  // its exit code is 0 just when the file is well-formed.
  const mediolo::test::RunResult lint =
      mediolo::test::Run({"xmllint", "--noout", ShippedFolder() + "CamCtrl.xml"});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  CamPtz ptz(ShippedFolder());
  EXPECT_EQ(ptz.Types(), (std::vector<int>{1, 2, 3, 4, 5}));
  // Every command the GUI offers for the model is in its table.
  for (const int type : ptz.Types()) {
    // Splits the list at its commas and takes each number through its name to the model's table,
    // as sending does: for model 2, "6" becomes UpFast, which must have bytes there.
    std::stringstream list(optrel::GetSupportedCommands(type));
    for (std::string number; std::getline(list, number, ',');)
      EXPECT_NE(ptz.Table(type)->FindCommand(optrel::CommandName(std::stoi(number))), nullptr)
          << type << " " << number;
  }
  EXPECT_EQ(ptz.Table(2)->FindCommand("UpFast")->bytes,
            (Bytes{0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x01, 0xFF}));
  EXPECT_EQ(ptz.Table(4)->Config(), "2400,N,8,1");
}

TEST_F(OptrelPtzFile, AMissingFileGivesNoTablesButTheListsStillAnswer) {
  // The folder is never created, so loading finds no file and the object starts without tables.
  CamPtz ptz(s_dir->File("nowhere") + "/");
  EXPECT_TRUE(ptz.Types().empty());
  EXPECT_FALSE(ptz.OpenPort(2, 1));
  EXPECT_FALSE(ptz.SendCommand(2, 6, 1, 0));
  // The lists are answered without a CamPtz object, so they do not depend on what was loaded.
  EXPECT_EQ(optrel::GetSupportedCommands(2), "6,7,8,9,11,12,1,15,16");
  EXPECT_NE(optrel::test::ReadLog().find("SendCmd failed   camType=2, nCmd=6, COM1"), std::string::npos);
}

TEST_F(OptrelPtzFile, BrokenAndOddFilesKeepWhatTheyHold) {
  CamPtz ptz(s_dir->File("nowhere") + "/");
  // Unknown models share table 0; a later device of a type replaces its
  // settings and a later command its bytes; bad commands are not stored.
  ptz.Load(
      "<x><skip/><device name='Acme' Config='1200'><Stop>01</Stop></device>"
      "<device name='Sony D31' Config='4800'><Stop>02</Stop><ZoomIn>zz/q</ZoomIn><!-- note --></device>"
      "<device name='Sony D31' Config='9600'><Stop>03</Stop></device>"
      "<device name='Canon VC-C50i'/></x>");
  EXPECT_EQ(ptz.Types(), (std::vector<int>{0, 1, 6}));
  EXPECT_EQ(ptz.Table(0)->FindCommand("Stop")->bytes, Bytes{0x01});
  EXPECT_EQ(ptz.Table(1)->FindCommand("Stop")->bytes, Bytes{0x03});
  // In "zz/q" the first piece is a valid placeholder, but q is no byte, so the command is dropped
  // whole instead of being stored as a single byte.
  EXPECT_EQ(ptz.Table(1)->FindCommand("ZoomIn"), nullptr);
  EXPECT_EQ(ptz.Table(1)->Config(), "9600");
  // The kind of table follows from the model's number alone: this device has neither settings nor
  // commands and still gets the Canon class.
  EXPECT_NE(dynamic_cast<const optrel::CamCmdsCanon*>(ptz.Table(6)), nullptr);
  // Neither text closes its x element. The device in the first one is complete, yet no table 7 may
  // appear: a text that fails to parse adds nothing, not even from elements that ended before the
  // error.
  ptz.Load("<x><device name='ELMO'><Stop>01</Stop></device>");
  ptz.Load("<x><device name='ELMO'>");
  EXPECT_FALSE(ptz.HasTable(7));
  const std::string log = optrel::test::ReadLog();
  EXPECT_NE(log.find("CamPtz: bad byte 'q' in cmd"), std::string::npos);
  EXPECT_NE(log.find("CamPtz error: "), std::string::npos);
}

// The line is a pseudo-terminal pair.
class OptrelPtzLine : public optrel::test::LoggedSuite {
 protected:
  std::string Pattern() const { return m_line.Pattern(); }
  // The stream is a temporary, so the text is flushed and closed before the folder is returned and
  // CamPtz reads it. A second call replaces the file.
  std::string WriteFile(const std::string& text) const {
    std::ofstream(m_line.Folder().File(optrel::kCamCtrlFileName)) << text;
    return m_line.Folder().Path() + "/";
  }
  Bytes Read(std::size_t count) const { return m_line.Read(count); }

  // Opens the terminal a second time while the module holds it. Line settings belong to the
  // terminal and not to a descriptor, so this sees what the module set. COM1 is tty0 because
  // device numbers start at 0. O_NOCTTY keeps it from becoming the controlling terminal of the
  // test process.
  termios SlaveSettings() const {
    const int slave = open(m_line.Folder().File("tty0").c_str(), O_RDWR | O_NOCTTY);
    termios settings{};
    EXPECT_EQ(tcgetattr(slave, &settings), 0);
    close(slave);
    return settings;
  }

  // Made anew for each test and destroyed after the test's own objects, so ports are closed before
  // the pair goes away.
  optrel::test::PtyLine m_line;
};

TEST_F(OptrelPtzLine, ShippedCommandsReachTheLineByteForByte) {
  CamPtz ptz(ShippedFolder(), Pattern());
  ASSERT_TRUE(ptz.OpenPort(2, 1));
  EXPECT_TRUE(ptz.SendCommand(2, 6, 1, 0));
  EXPECT_EQ(Read(9), (Bytes{0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x01, 0xFF}));
  // The first command opens a port not yet open.
  EXPECT_TRUE(ptz.SendCommand(4, 11, 1, 0));
  // The last byte is the sum of the five after 0xFF: 0x01 + 0x20 = 0x21.
  EXPECT_EQ(Read(7), (Bytes{0xFF, 0x01, 0x00, 0x20, 0x00, 0x00, 0x21}));
  EXPECT_TRUE(ptz.ClosePort(2, 1));
  // Closing reports whether there was an open port to close, so the second call fails.
  EXPECT_FALSE(ptz.ClosePort(2, 1));
  EXPECT_FALSE(ptz.OpenPort(2, 0));
}

TEST_F(OptrelPtzLine, PresetsFillACopyAndOutOfRangeSendsNothing) {
  CamPtz ptz(WriteFile("<c><device name='Sony D70'><RecallPosition>81/01/04/3F/02/z/FF</RecallPosition>"
                       "<SetPosition>81/01/04/3F/01/z/FF</SetPosition><Stop>AA</Stop></device></c>"),
             Pattern());
  ASSERT_TRUE(ptz.OpenPort(2, 1));
  // Preset 3 goes out as 0x02: the z in the stored command is replaced by the preset number less
  // one.
  EXPECT_TRUE(ptz.SendCommand(2, 16, 1, 3));
  EXPECT_EQ(Read(7), (Bytes{0x81, 0x01, 0x04, 0x3F, 0x02, 0x02, 0xFF}));
  // Several presets in a row show that each send fills a fresh copy. Had the first overwritten the
  // table, the placeholder would be gone and the later ones would repeat its number. 1 and 6 are
  // the ends of the accepted range.
  for (const int preset : {2, 3, 1, 6}) {
    EXPECT_TRUE(ptz.SendCommand(2, 15, 1, preset));
    EXPECT_EQ(Read(7), (Bytes{0x81, 0x01, 0x04, 0x3F, 0x01, static_cast<std::uint8_t>(preset - 1), 0xFF}));
  }
  EXPECT_EQ(ptz.Table(2)->FindCommand("SetPosition")->bytes[5], optrel::kPresetPlaceholder);
  // Refused presets and unknown commands leave the line untouched: the
  // next bytes are those of the command after them.
  for (const int preset : {0, 7, -1}) EXPECT_FALSE(ptz.SendCommand(2, 15, 1, preset)) << preset;
  // 0 and 21 have no command name at all; 14 is within the numbered range, but the file above
  // defines nothing for it.
  for (const int command : {0, 21, 14}) EXPECT_FALSE(ptz.SendCommand(2, command, 1, 1)) << command;
  EXPECT_TRUE(ptz.SendCommand(2, 10, 1, 0));
  EXPECT_EQ(Read(1), Bytes{0xAA});
  const std::string log = optrel::test::ReadLog();
  EXPECT_NE(log.find("Cam Preset Number error (7)"), std::string::npos);
  EXPECT_NE(log.find("CamCmds::SendCmd   Cmd not found   0"), std::string::npos);
  EXPECT_NE(log.find("CamCmds::SendCmd   Cmd not found   21"), std::string::npos);
}

TEST_F(OptrelPtzLine, TheCanonModelSendsItsSequences) {
  CamPtz ptz(WriteFile("<c><device name='Canon VC-C50i'><HostMode>01</HostMode><Stop>02</Stop>"
                       "<LocalMode>03</LocalMode><SetPanFastSpeed>04</SetPanFastSpeed><LeftFast>05</LeftFast>"
                       "</device></c>"),
             Pattern());
  // The Canon model never opens its port on a command.
  EXPECT_FALSE(ptz.SendCommand(6, 10, 1, 0));
  ASSERT_TRUE(ptz.OpenPort(6, 1));
  EXPECT_TRUE(ptz.SendCommand(6, 10, 1, 0));
  // The stop is wrapped: HostMode first, then the command, then LocalMode.
  EXPECT_EQ(Read(3), (Bytes{0x01, 0x02, 0x03}));
  EXPECT_TRUE(ptz.SendCommand(6, 8, 1, 0));
  // A fast move sends its speed between HostMode and the move itself, and these three bytes are
  // the sequence read here.
  EXPECT_EQ(Read(3), (Bytes{0x01, 0x04, 0x05}));
  // A missing name fails the sequence after what could be sent.
  EXPECT_FALSE(ptz.SendCommand(6, 11, 1, 0));
  // HostMode had already gone out when the lookup of ZoomIn failed, so a false result does not
  // mean that the line stayed silent.
  EXPECT_EQ(Read(1), Bytes{0x01});
  EXPECT_NE(optrel::test::ReadLog().find("CamCmdsCanon::sendCmd   Cmd not found   ZoomIn"),
            std::string::npos);
}

TEST_F(OptrelPtzLine, TheLineSettingsOfTheModel) {
  struct Case {
    const char* config;
    speed_t speed;
    tcflag_t parity;
    // termios has a single flag for more than one stop bit, so 1.5 is expected to set the same
    // flag as 2.
    bool twoStopBits;
  } cases[] = {
      {"4800,E,8,2", B4800, PARENB, true},           {"9600,N,8,1.5", B9600, 0, true},
      {"2400,O,8,1", B2400, PARENB | PARODD, false}, {"19200,M,8,1", B19200, PARENB | PARODD | CMSPAR, false},
      {"9600,S,8,1", B9600, PARENB | CMSPAR, false},
  };
  for (const Case& c : cases) {
    // Lives for one round only: its destruction releases COM1 before the next round writes a new
    // file and opens the port with other settings.
    CamPtz ptz(WriteFile(std::string("<c><device name='Pelco-D' Config='") + c.config + "'/></c>"),
               Pattern());
    ASSERT_TRUE(ptz.OpenPort(4, 1)) << c.config;
    const termios settings = SlaveSettings();
    EXPECT_EQ(cfgetospeed(&settings), c.speed) << c.config;
    // A pseudo-terminal keeps the parity's kind but drops PARENB itself.
    EXPECT_EQ(settings.c_cflag & (PARODD | CMSPAR), c.parity & ~static_cast<tcflag_t>(PARENB)) << c.config;
    EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.config;
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << c.config;
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF)) << c.config;
    // 17 and 19 are the XON and XOFF characters that the flow control checked above works with.
    EXPECT_EQ(settings.c_cc[VSTART], 17) << c.config;
    EXPECT_EQ(settings.c_cc[VSTOP], 19) << c.config;
  }
  // A speed termios does not have is refused by name.
  CamPtz ptz(WriteFile("<c><device name='Pelco-D' Config='1234'/></c>"), Pattern());
  EXPECT_FALSE(ptz.OpenPort(4, 1));
  EXPECT_NE(optrel::test::ReadLog().find("COM1  SetCommState() Failed with the following error"),
            std::string::npos);
}

TEST_F(OptrelPtzLine, APortThatDoesNotExistOpensNothing) {
  CSerialPort port(m_line.Folder().File("none%d"));
  EXPECT_FALSE(port.InitPort(3, 9600, 'N', 8, 0, optrel::kEventRxChar, 512, 1000, 0, 1000, 0, 1000));
  EXPECT_FALSE(port.HasWorker());
  EXPECT_FALSE(port.IsOpen());
  const std::uint8_t byte = 1;
  EXPECT_FALSE(port.Write(&byte, 1));
  EXPECT_NE(optrel::test::ReadLog().find("COM3: failed to open!"), std::string::npos);
  EXPECT_EQ(optrel::SerialDevicePath("/dev/ttyS%d", 3), "/dev/ttyS2");
  // A pattern without a number field is used as it stands, whatever port is asked for.
  EXPECT_EQ(optrel::SerialDevicePath("/dev/camera", 3), "/dev/camera");
}

TEST_F(OptrelPtzLine, WritesArriveWholeAndInOrder) {
  CSerialPort port(Pattern());
  ASSERT_TRUE(port.InitPort(1, 9600, 'N', 8, 0, optrel::kEventRxChar, 512, 1000, 0, 1000, 0, 1000));
  // 512 is the write buffer size given to InitPort. One byte more is refused outright, not split,
  // and so is an empty write; a full 512 passes at the end of this test.
  EXPECT_FALSE(port.Write(Bytes(513, 1).data(), 513));
  EXPECT_FALSE(port.Write(nullptr, 0));
  constexpr int kEach = 20;
  constexpr std::size_t kLength = 16;
  // Each command carries its writer's id in the first byte and its running number, 0 to 19, in the
  // other 15, so a torn or reordered command shows in the bytes received.
  auto writer = [&port](std::uint8_t id) {
    for (int i = 0; i < kEach; ++i) {
      Bytes command(kLength, static_cast<std::uint8_t>(i));
      command.front() = id;
      EXPECT_TRUE(port.Write(command.data(), static_cast<int>(command.size())));
    }
  };
  std::thread first(writer, 0xA1);
  std::thread second(writer, 0xB2);
  first.join();
  second.join();
  const Bytes received = Read(2 * kEach * kLength);
  ASSERT_EQ(received.size(), 2 * kEach * kLength);
  int next[2] = {0, 0};
  // Walks the 640 bytes in steps of one command. The two writers may alternate in any way, but a
  // block must hold one number throughout, and each writer's numbers must rise by one.
  for (std::size_t at = 0; at < received.size(); at += kLength) {
    const int who = received[at] == 0xA1 ? 0 : 1;
    ASSERT_TRUE(received[at] == 0xA1 || received[at] == 0xB2);
    for (std::size_t i = 1; i < kLength; ++i) ASSERT_EQ(received[at + i], next[who]) << at;
    ++next[who];
  }
  EXPECT_TRUE(port.Write(Bytes(512, 7).data(), 512));
  EXPECT_EQ(Read(512), Bytes(512, 7));
}

TEST_F(OptrelPtzLine, FreeingAnOpenPortEndsItsWorkerAndClosesTheLine) {
  auto port = std::make_unique<CSerialPort>(Pattern());
  ASSERT_TRUE(port->InitPort(1, 9600, 'N', 8, 0, optrel::kEventRxChar, 512, 1000, 0, 1000, 0, 1000));
  // What the camera answers is drained without being asked for.
  const std::uint8_t answer[] = {0x90, 0x41, 0xFF};
  ASSERT_EQ(write(m_line.Master(), answer, sizeof answer), static_cast<ssize_t>(sizeof answer));
  const std::uint8_t command[] = {0x81, 0x01, 0xFF};
  EXPECT_TRUE(port->Write(command, sizeof command));
  EXPECT_EQ(Read(3), (Bytes{0x81, 0x01, 0xFF}));
  port.reset();
  // The log is read right after the port is freed, so the destructor has to wait for the worker to
  // end and not merely signal it.
  EXPECT_NE(optrel::test::ReadLog().find("COM1 Serial port thread ended"), std::string::npos);
  // The slave side is closed: the master sees the hang-up.
  pollfd hangup{m_line.Master(), POLLIN, 0};
  // Waits up to ten seconds but returns as soon as something happens. POLLHUP is reported without
  // being asked for, so requesting POLLIN is enough.
  ASSERT_EQ(poll(&hangup, 1, 10000), 1);
  EXPECT_NE(hangup.revents & POLLHUP, 0);
}

}  // namespace

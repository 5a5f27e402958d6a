#pragma once

// The conversation between Slidora (in the GUI process) and its viewer
// program, Kronel, over one private channel per presentation: a socketpair
// of SOCK_SEQPACKET, so that one send is one record and a record is never
// split or merged.
//
// The first packet Slidora sends is the 52-byte placement block; every later
// packet, both ways, is one 20-byte record (message u32, wParam u64, lParam
// i64, little-endian). A packet of any other size, or a message the receiver
// does not know, is logged once per channel and dropped.
//
// Slidora's inputs to the show travel as command records with the window
// system's own numbers (key down, right button down), so that both sides read
// the same sequences as the keystrokes and clicks they stand for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace palvo::viewer {

// Window messages of the protocol.
inline constexpr std::uint32_t WM_DO_PAGE = 1126;
inline constexpr std::uint32_t WM_RET_PPT_HWND = 1224;
inline constexpr std::uint32_t WM_RET_PAGE_NUM = 1226;
inline constexpr std::uint32_t WM_RET_TOTAL_PAGE_NUM = 1227;
inline constexpr std::uint32_t WM_PAGE_VIEW_SIZE = 1229;
inline constexpr std::uint32_t WM_SUB_PAGE_OVER = 1231;

// Inputs to the show, as the window system numbers them.
inline constexpr std::uint32_t kKeyDown = 0x0100;
inline constexpr std::uint32_t kRightButtonDown = 0x0204;
// Repaint the show's window (Refresh).
inline constexpr std::uint32_t kRepaint = 0x000F;
inline constexpr std::uint64_t kKeyReturn = 13;
inline constexpr std::uint64_t kKeyPrior = 33;
inline constexpr std::uint64_t kKeyPause = 'S';
inline constexpr std::uint64_t kRightButton = 2;  // wParam of the right click

// The operation of a 1126 record (its lParam).
enum PageOperation : int {
  gpPrev = 0,
  gpNext = 1,
  gpStay = 2,
  gpTo = 3,
  gpLockKey = 4,
  gpAllowKey = 5,
};

struct Record {
  std::uint32_t message = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
  bool operator==(const Record&) const = default;
};

inline constexpr std::size_t kRecordSize = 20;
using RecordBytes = std::array<std::uint8_t, kRecordSize>;

RecordBytes EncodeRecord(const Record& record);
// Nothing for a packet that is not exactly one record.
std::optional<Record> DecodeRecord(const std::uint8_t* data, std::size_t size);

// Messages each side acts on.
bool IsViewerMessage(std::uint32_t message);   // Kronel to Slidora
bool IsCommandMessage(std::uint32_t message);  // Slidora to Kronel

// The placement block, the channel's first packet.
struct ShareBlock {
  std::uint32_t hostWindow = 0;  // native (X11) id of the host window; 0: none
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t totalPages = 1;
  std::uint32_t messageWindow = 0;  // Slidora's message window; not read
  std::int32_t flag = 1;
  std::uint32_t hostPid = 0;
  bool operator==(const ShareBlock&) const = default;
};

inline constexpr std::size_t kBlockSize = 52;
using BlockBytes = std::array<std::uint8_t, kBlockSize>;

BlockBytes EncodeBlock(const ShareBlock& block);
// Nothing for a packet that is not a block, or one whose viewer area is empty
// or larger than any screen.
std::optional<ShareBlock> DecodeBlock(const std::uint8_t* data, std::size_t size);

// No viewer area is larger than this on a side: a larger one is a forged block.
inline constexpr std::int32_t kMaxAreaSide = 16384;

// One end of a channel. Any thread may send; one thread reads.
class Channel {
 public:
  Channel() = default;
  explicit Channel(int fd) : m_fd(fd) {}
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  Channel(Channel&& other) noexcept;
  Channel& operator=(Channel&& other) noexcept;

  // A new pair, both ends close-on-exec: the viewer's end reaches the viewer
  // alone as a descriptor its starter keeps for it (office::Process), so no
  // other child started meanwhile holds the channel open. False with both
  // invalid when the system refuses.
  static bool MakePair(Channel& host, Channel& viewer);

  bool Valid() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  void Close();
  // Ends both directions for both sides without closing the descriptor, so
  // that a blocked reader on this end wakes with Closed.
  void Shutdown();

  bool Send(const Record& record);
  bool SendBlock(const ShareBlock& block);

  enum class Read { Record, Closed };
  // Waits for the next record; packets that are no record are logged once
  // and skipped. Closed at the end of the channel or on an error.
  Read Next(Record& record);
  // Waits for the channel's first packet, which must be a block.
  std::optional<ShareBlock> ReadBlock();

 private:
  void LogDropped(const char* what, std::size_t size);

  int m_fd = -1;
  bool m_loggedDrop = false;
};

// The text of a descriptor number for the viewer's argument vector, and back;
// -1 for anything but a small non-negative number.
std::string FdArgument(int fd);
int ParseFdArgument(const std::string& text);

}  // namespace palvo::viewer

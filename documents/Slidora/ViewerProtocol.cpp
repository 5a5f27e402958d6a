/*
 * Turns records and placement blocks into fixed-size little-endian packets and back, and carries
 * them over a sequenced-packet socket. A send encodes into a local array and hands it over in one
 * call; a read receives one whole packet, and the decoders accept it by its exact size. The end
 * that gets the block must call ReadBlock before Next, since either call consumes whatever packet
 * is first in line. A Channel owns its descriptor, and -1 marks one that has none.
 */
#include "ViewerProtocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "palvo/Log.h"

namespace palvo::viewer {
namespace {

// Larger than any packet of the protocol, so that a longer one is seen as
// too long (MSG_TRUNC gives its real size) instead of cut to fit.
constexpr std::size_t kReadBuffer = 256;

// Shifts an unsigned copy, so the bytes come out the same on any machine: the u32 1126 (0x0466)
// becomes 66 04 00 00.
template <class T>
void Put(std::uint8_t* at, T value) {
  using U = std::make_unsigned_t<T>;
  const U u = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

template <class T>
T Get(const std::uint8_t* at) {
  using U = std::make_unsigned_t<T>;
  U u = 0;
  // The inner cast widens the byte before the shift; as a plain int, it could not be shifted by
  // the 32 to 56 bits a 64-bit field needs.
  for (std::size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(static_cast<U>(at[i]) << (8 * i));
  return static_cast<T>(u);
}

}  // namespace

RecordBytes EncodeRecord(const Record& record) {
  RecordBytes bytes{};
  Put(bytes.data(), record.message);
  Put(bytes.data() + 4, record.wParam);
  Put(bytes.data() + 12, record.lParam);
  return bytes;
}

std::optional<Record> DecodeRecord(const std::uint8_t* data, std::size_t size) {
  // The exact size keeps the reads in bounds: the last field starts at 12 and takes 8 bytes, which
  // ends at 20.
  if (!data || size != kRecordSize) return std::nullopt;
  return Record{Get<std::uint32_t>(data), Get<std::uint64_t>(data + 4), Get<std::int64_t>(data + 12)};
}

bool IsViewerMessage(std::uint32_t message) {
  switch (message) {
    case WM_RET_PPT_HWND:
    case WM_RET_PAGE_NUM:
    case WM_RET_TOTAL_PAGE_NUM:
    case WM_PAGE_VIEW_SIZE:
    case WM_SUB_PAGE_OVER:
      return true;
    default:
      return false;
  }
}

bool IsCommandMessage(std::uint32_t message) {
  return message == WM_DO_PAGE || message == kKeyDown || message == kRightButtonDown || message == kRepaint;
}

BlockBytes EncodeBlock(const ShareBlock& block) {
  BlockBytes bytes{};
  Put(bytes.data() + 0, block.hostWindow);
  Put(bytes.data() + 4, block.x);
  Put(bytes.data() + 8, block.y);
  Put(bytes.data() + 12, block.width);
  Put(bytes.data() + 16, block.height);
  Put(bytes.data() + 20, block.totalPages);
  Put(bytes.data() + 24, block.messageWindow);
  Put(bytes.data() + 28, block.flag);
  Put(bytes.data() + 32, block.hostPid);
  return bytes;  // 36 to 51 reserved, zero
}

std::optional<ShareBlock> DecodeBlock(const std::uint8_t* data, std::size_t size) {
  if (!data || size != kBlockSize) return std::nullopt;
  ShareBlock b;
  b.hostWindow = Get<std::uint32_t>(data + 0);
  b.x = Get<std::int32_t>(data + 4);
  b.y = Get<std::int32_t>(data + 8);
  b.width = Get<std::int32_t>(data + 12);
  b.height = Get<std::int32_t>(data + 16);
  b.totalPages = Get<std::int32_t>(data + 20);
  b.messageWindow = Get<std::uint32_t>(data + 24);
  b.flag = Get<std::int32_t>(data + 28);
  b.hostPid = Get<std::uint32_t>(data + 32);
  // A side must be 1 to 16384, while a position may also be zero or negative: x = -100 passes,
  // width = 0 loses the whole block.
  const auto side = [](std::int32_t v) { return v > 0 && v <= kMaxAreaSide; };
  const auto place = [](std::int32_t v) { return v >= -kMaxAreaSide && v <= kMaxAreaSide; };
  if (!side(b.width) || !side(b.height) || !place(b.x) || !place(b.y)) return std::nullopt;
  return b;
}

Channel::~Channel() { Close(); }

Channel::Channel(Channel&& other) noexcept : m_fd(other.m_fd), m_loggedDrop(other.m_loggedDrop) {
  // Leaves the source without a descriptor, so that its destructor does not close the one now
  // owned here.
  other.m_fd = -1;
}

Channel& Channel::operator=(Channel&& other) noexcept {
  // Without this test, a self-move would close the channel's own descriptor.
  if (this != &other) {
    Close();
    m_fd = other.m_fd;
    m_loggedDrop = other.m_loggedDrop;
    other.m_fd = -1;
  }
  return *this;
}

bool Channel::MakePair(Channel& host, Channel& viewer) {
  // Closing first keeps reused objects from leaking descriptors, and leaves both invalid if
  // socketpair fails.
  host.Close();
  viewer.Close();
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return false;
  host.m_fd = fds[0];
  viewer.m_fd = fds[1];
  return true;
}

void Channel::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

void Channel::Shutdown() {
  // The number stays taken until Close, so a reader still in recv cannot meet another file under
  // it.
  if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
}

bool Channel::Send(const Record& record) {
  if (m_fd < 0) return false;
  const RecordBytes bytes = EncodeRecord(record);
  ssize_t n;
  do {
    // With MSG_NOSIGNAL a vanished peer makes send fail, and the caller gets false; otherwise
    // SIGPIPE could end the process.
    n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(bytes.size());
}

bool Channel::SendBlock(const ShareBlock& block) {
  if (m_fd < 0) return false;
  const BlockBytes bytes = EncodeBlock(block);
  ssize_t n;
  do {
    n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(bytes.size());
}

void Channel::LogDropped(const char* what, std::size_t size) {
  if (m_loggedDrop) return;
  m_loggedDrop = true;
  PALVO_LOG_ERROR("viewer channel: %s (%zu bytes) dropped; later ones are dropped silently", what, size);
}

Channel::Read Channel::Next(Record& record) {
  std::uint8_t buffer[kReadBuffer];
  for (;;) {
    if (m_fd < 0) return Read::Closed;
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_TRUNC);
    // Must come before the test for the end, or an interrupting signal would pass for a closed
    // channel.
    if (n < 0 && errno == EINTR) continue;
    // A zero-length packet cannot be told from the end: the protocol has none.
    if (n <= 0) return Read::Closed;
    const auto size = static_cast<std::size_t>(n);
    // A 300-byte packet gives n = 300 though only 256 bytes were stored.
    if (size > sizeof buffer) {
      LogDropped("a packet of another size", size);
      continue;
    }
    if (auto r = DecodeRecord(buffer, size)) {
      record = *r;
      return Read::Record;
    }
    LogDropped("a packet of another size", size);
  }
}

std::optional<ShareBlock> Channel::ReadBlock() {
  std::uint8_t buffer[kReadBuffer];
  if (m_fd < 0) return std::nullopt;
  ssize_t n;
  do {
    n = ::recv(m_fd, buffer, sizeof buffer, MSG_TRUNC);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  const auto size = static_cast<std::size_t>(n);
  // One packet decides: unlike Next, a bad one is not skipped in favour of a later one.
  auto block = size <= sizeof buffer ? DecodeBlock(buffer, size) : std::nullopt;
  if (!block) LogDropped("a first packet that is no placement block", size);
  return block;
}

std::string FdArgument(int fd) { return std::to_string(fd); }

int ParseFdArgument(const std::string& text) {
  int fd = -1;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, fd);
  // Requiring ptr at the end refuses "12x"; "-1" parses but fails the range, and 1048576 is the
  // largest number accepted.
  if (ec != std::errc() || ptr != end || text.empty() || fd < 0 || fd > 1 << 20) return -1;
  return fd;
}

}  // namespace palvo::viewer

/*
 * Opens a serial device, sets its line and feeds it commands from one worker thread. InitPort ends
 * any earlier worker, opens and configures the device, creates the eventfd and starts Run; Write
 * then copies a command into m_queue and signals m_wake, and Run takes it out and hands it to
 * Send. m_mutex covers the queue and the opening and closing of the descriptors. The worker uses
 * the descriptors without it, so Stop must join the worker before Close closes them.
 */
#include "SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "palvo/Log.h"

namespace optrel {

namespace {

// Commands come at the pace of a hand on a button; a queue this deep means
// the line is stuck.
constexpr std::size_t kMaxQueued = 64;

struct Speed {
  int baud;
  speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Leaves code untouched when the rate is not in the table; Configure then refuses the port instead
// of taking a near speed.
bool SpeedCode(int baud, speed_t& code) {
  for (const Speed& speed : kSpeeds) {
    if (speed.baud != baud) continue;
    code = speed.code;
    return true;
  }
  return false;
}

tcflag_t DataBitsFlag(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

// Modem lines are set where the device has them; a pseudo-terminal has none.
void SetModemLine(int device, unsigned long request, int line) {
  if (ioctl(device, request, &line) != 0 && errno != ENOTTY && errno != EINVAL)
    PALVO_LOG_DETAIL("serial modem line %d: %s", line, std::strerror(errno));
}

}  // namespace

// The pattern is searched as text and not used as a format string: with "/dev/ttyS%d", port 3
// gives "/dev/ttyS2".
std::string SerialDevicePath(const std::string& pattern, int port) {
  std::string path = pattern;
  const std::size_t at = path.find("%d");
  if (at != std::string::npos) path.replace(at, 2, std::to_string(port - 1));
  return path;
}

CSerialPort::CSerialPort(std::string pattern) : m_pattern(std::move(pattern)) {}

CSerialPort::~CSerialPort() {
  // The worker has to be joined before m_worker is destroyed, as destroying a joinable std::thread
  // terminates the program.
  Stop();
  Close();
}

// Tells of the descriptor alone: it is also true after InitPort failed in Configure, when Write
// still refuses commands.
bool CSerialPort::IsOpen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_device >= 0;
}

void CSerialPort::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accepting = false;
  }
  if (!m_worker.joinable()) return;
  // The flag goes up before the wake-up, so the worker finds it set when its endless poll returns.
  // In the other order it could read the eventfd, see no shutdown and sleep again, and the join
  // would not return.
  m_shutdown = true;
  const std::uint64_t one = 1;
  while (write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
  }
  m_worker.join();
  // Lowered for the next InitPort, whose Run would otherwise end at once.
  m_shutdown = false;
}

void CSerialPort::Close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_device >= 0) close(m_device);
  if (m_wake >= 0) close(m_wake);
  m_device = -1;
  m_wake = -1;
  m_queue.clear();
}

bool CSerialPort::InitPort(int port, int baud, char parity, int dataBits, int stopBits,
                           std::uint32_t eventMask, int writeBufferSize, int /*readIntervalTimeout*/,
                           int /*readTotalMultiplier*/, int /*readTotalConstant*/, int writeTotalMultiplier,
                           int writeTotalConstant) {
  Stop();
  Close();
  // Set without the lock: the worker has ended, and with m_accepting false Write returns before it
  // looks at the buffer size.
  m_port = port;
  m_writeBufferSize = writeBufferSize;
  m_eventMask = eventMask;
  m_writeTimeoutMultiplier = writeTotalMultiplier;
  m_writeTimeoutConstant = writeTotalConstant;

  const std::string path = SerialDevicePath(m_pattern, port);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_device = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_device < 0) {
      PALVO_LOG_ERROR("COM%u: failed to open!", static_cast<unsigned>(port));
      return false;
    }
    if (!Configure(baud, parity, dataBits, stopBits)) return false;
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
      ReportError("eventfd()");
      return false;
    }
  }
  // The worker starts once both descriptors are valid, and Write is let in only afterwards, so an
  // accepted command has a thread to send it.
  m_worker = std::thread([this] { Run(); });
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accepting = true;
  return true;
}

// The line settings; the first call that fails is reported by name.
bool CSerialPort::Configure(int baud, char parity, int dataBits, int stopBits) {
  termios settings{};
  if (tcgetattr(m_device, &settings) != 0) {
    ReportError("GetCommState()");
    return false;
  }
  // Raw mode also clears IXON, so the flow control bits must be set after it.
  cfmakeraw(&settings);
  speed_t speed = B9600;
  if (!SpeedCode(baud, speed)) {
    // No system call has failed here, so errno is set by hand for ReportError to log.
    errno = EINVAL;
    ReportError("SetCommState()");
    return false;
  }
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  // Cleared first because the flags below are only added: CS7 put over a leftover CS8 would still
  // mean eight bits.
  settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  settings.c_cflag |= CLOCAL | CREAD | DataBitsFlag(dataBits);
  switch (parity) {
    case 'O':
      settings.c_cflag |= PARENB | PARODD;
      break;
    case 'E':
      settings.c_cflag |= PARENB;
      break;
    // CMSPAR holds the parity bit constant, at 1 with PARODD and at 0 without it. Letters that are
    // not listed leave parity off.
    case 'M':
      settings.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case 'S':
      settings.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  // Termios has no one and a half stop bits: two is the nearer safe choice.
  if (stopBits != kOneStopBit) settings.c_cflag |= CSTOPB;
  settings.c_iflag |= IXON | IXOFF;
  settings.c_cc[VSTART] = 17;
  settings.c_cc[VSTOP] = 19;
  // With both at zero a read returns at once with whatever has arrived, so Drain can empty the
  // line without blocking.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(m_device, TCSANOW, &settings) != 0) {
    ReportError("SetCommState()");
    return false;
  }
  SetModemLine(m_device, TIOCMBIC, TIOCM_RTS);
  SetModemLine(m_device, TIOCMBIS, TIOCM_DTR);
  tcflush(m_device, TCIOFLUSH);
  return true;
}

// Reads errno, so nothing that may change it can come between the failed call and this one. The
// name in call is log text only: a failed tcgetattr is logged as GetCommState().
void CSerialPort::ReportError(const char* call) const {
  PALVO_LOG_ERROR("COM%u  %s Failed with the following error: %u", static_cast<unsigned>(m_port), call,
                  static_cast<unsigned>(errno));
}

bool CSerialPort::Write(const std::uint8_t* bytes, int length) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_accepting) return false;
  if (bytes == nullptr || length <= 0 || length > m_writeBufferSize) return false;
  if (m_queue.size() >= kMaxQueued) return false;
  m_queue.emplace_back(bytes, bytes + length);
  const std::uint64_t one = 1;
  // Signalled with the lock still held, which Close needs too, so m_wake cannot be closed in
  // between.
  while (write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
  }
  return true;
}

void CSerialPort::Run() {
  m_threadAlive = true;
  tcflush(m_device, TCIOFLUSH);
  while (!m_shutdown) {
    pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_device, POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      ReportError("poll()");
      break;
    }
    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      while (read(m_wake, &count, sizeof count) < 0 && errno == EINTR) {
      }
      // When a stop is seen here, commands still queued stay unsent and Close clears them.
      if (m_shutdown) break;
      // One read takes the eventfd's whole count, so three quick writes may wake the worker only
      // once; the queue is therefore emptied on each wake-up. The lock is released before Send, so
      // callers of Write do not wait for the line.
      for (;;) {
        std::vector<std::uint8_t> command;
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          if (m_queue.empty()) break;
          command = std::move(m_queue.front());
          m_queue.pop_front();
        }
        Send(command);
      }
    }
    if (fds[1].revents & POLLIN) Drain();
    // A line that hung up (the other side of a pseudo-terminal closed)
    // would wake the poll at once forever: wait for the wake-up alone.
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      pollfd wake{m_wake, POLLIN, 0};
      while (!m_shutdown && !(wake.revents & POLLIN)) {
        if (poll(&wake, 1, -1) < 0 && errno != EINTR) break;
        if (wake.revents & POLLIN) {
          std::uint64_t count = 0;
          while (read(m_wake, &count, sizeof count) < 0 && errno == EINTR) {
          }
        }
      }
      // Commands queued during the hang-up are dropped, then the outer loop polls the device
      // afresh.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.clear();
    }
  }
  m_threadAlive = false;
  PALVO_LOG_DETAIL("COM%u Serial port thread ended", static_cast<unsigned>(m_port));
}

// What the camera sends is read and dropped.
void CSerialPort::Drain() {
  std::uint8_t buffer[256];
  for (;;) {
    const ssize_t got = read(m_device, buffer, sizeof buffer);
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    // EIO is kept out of the log, since a pseudo-terminal can answer with it once its other side
    // has closed, which Run handles as a hang-up.
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EIO) ReportError("ReadFile()");
    return;
  }
}

// One whole command within the write time-out; received bytes that wait are
// dropped first, as a fresh command makes them stale. Bytes still on their
// way out are kept, so a sequence of commands arrives whole.
void CSerialPort::Send(const std::vector<std::uint8_t>& command) {
  tcflush(m_device, TCIFLUSH);
  const auto length = command.size();
  // The time is for the whole command, not for each write: a constant of 50 and a multiplier of 10
  // give 7 bytes 50 + 10 * 7 = 120 ms.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(m_writeTimeoutConstant +
                                                  static_cast<long long>(m_writeTimeoutMultiplier) * length);
  std::size_t sent = 0;
  while (sent < length) {
    const ssize_t wrote = write(m_device, command.data() + sent, length - sent);
    if (wrote > 0) {
      sent += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      ReportError("WriteFile()");
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A shutdown is noticed here, between waits. A poll already begun runs on until there is room
    // or the time is up, and Stop's join waits for it.
    if (left.count() <= 0 || m_shutdown) break;
    pollfd out{m_device, POLLOUT, 0};
    if (poll(&out, 1, static_cast<int>(left.count())) <= 0) break;
  }
  if (sent < length)
    PALVO_LOG_ERROR("WriteFile() error.. Bytes Sent: %u; Message Length: %u\n", static_cast<unsigned>(sent),
                    static_cast<unsigned>(length));
}

}  // namespace optrel

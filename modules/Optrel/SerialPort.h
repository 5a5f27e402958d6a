#pragma once

// One serial line of a pan/tilt/zoom camera, on termios.
//
// "COM<n>" is the device path that the port pattern gives for n - 1 (the
// pattern's "%d" replaced by the number). One worker thread per open port
// poll()s the device and an eventfd: it drains and drops what the camera
// sends, and writes the queued commands one by one, whole and in order.
// Write may be called from any thread; InitPort and the destructor from the
// owner's.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace optrel {

// Stop-bit codes of InitPort.
inline constexpr int kOneStopBit = 0;
inline constexpr int kOneAndHalfStopBits = 1;
inline constexpr int kTwoStopBits = 2;

// Event-mask bits of InitPort; nothing read is interpreted, so they are kept
// only as the caller gave them.
inline constexpr std::uint32_t kEventRxChar = 0x0001;
inline constexpr std::uint32_t kEventCts = 0x0008;

inline constexpr const char* kDefaultPortPattern = "/dev/ttyS%d";

// The device path of COM<port>: the first "%d" of the pattern replaced by
// port - 1; a pattern without one is taken as it stands.
std::string SerialDevicePath(const std::string& pattern, int port);

class CSerialPort {
 public:
  explicit CSerialPort(std::string pattern = kDefaultPortPattern);
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Opens (or reopens) the port and starts its worker; false, with the
  // device closed and no worker, when the device cannot be opened, and
  // false with the device open but no worker when it refuses the settings.
  bool InitPort(int port, int baud, char parity, int dataBits, int stopBits, std::uint32_t eventMask,
                int writeBufferSize, int readIntervalTimeout, int readTotalMultiplier, int readTotalConstant,
                int writeTotalMultiplier, int writeTotalConstant);

  // Queues one command for the worker: false when the port is not open,
  // the command is empty or longer than the write buffer, or the queue is
  // full.
  bool Write(const std::uint8_t* bytes, int length);

  bool IsOpen() const;
  bool HasWorker() const { return m_worker.joinable(); }
  int Port() const { return m_port; }

 private:
  void Stop();
  void Close();
  bool Configure(int baud, char parity, int dataBits, int stopBits);
  void ReportError(const char* call) const;
  void Run();
  void Drain();
  void Send(const std::vector<std::uint8_t>& command);

  const std::string m_pattern;
  std::thread m_worker;
  mutable std::mutex m_mutex;  // the device, the queue
  std::atomic<bool> m_threadAlive{false};
  std::atomic<bool> m_shutdown{false};
  bool m_accepting = false;  // open with a running worker
  int m_device = -1;
  int m_wake = -1;  // eventfd: a write was queued, or shutdown
  int m_port = 0;
  int m_writeBufferSize = 0;
  std::uint32_t m_eventMask = 0;
  int m_writeTimeoutMultiplier = 0;
  int m_writeTimeoutConstant = 0;
  std::deque<std::vector<std::uint8_t>> m_queue;
};

}  // namespace optrel

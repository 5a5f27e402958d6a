#pragma once

// Window messages without windows: the small part of a window system that the
// document libraries and their callers use to report progress to each other.
//
// A handle names a window in one process-wide registry; handles are never
// reused, so a stale handle is simply not a window any more. A window is
// either
// - a loop window, owned by the thread that created it: messages posted to it
//   queue on that thread's loop, and GetMessage/DispatchMessage run its
//   procedure on that thread; or
// - a callback window: each message is handed to its procedure at once, on the
//   posting thread (a GUI forwards it to its widget with a queued call).
//
// A message may carry an owned payload. The procedure that receives it takes
// it over; a message that is dropped unread (its window destroyed, or posted
// to a handle that is no window) frees its payload.
//
// Timers belong to loop windows and come as kTimer messages (wParam: the
// timer id) from GetMessage; their time comes from an injectable clock.
//
// Any thread unless said otherwise.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace palvo::msgwin {

using Handle = std::uintptr_t;  // 0 is no window
constexpr Handle kNoWindow = 0;

// A timer's message, as the window system numbers it.
constexpr std::uint32_t kTimer = 0x0113;

// Something a message owns; freed with it unless the receiver takes it.
struct Payload {
  virtual ~Payload() = default;
};

template <class T>
struct ValuePayload : Payload {
  explicit ValuePayload(T v) : value(std::move(v)) {}
  T value;
};

struct Message {
  Handle window = kNoWindow;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  std::unique_ptr<Payload> payload;
};

using Procedure = std::function<void(Message&)>;

// The time of timers. The system clock unless a test installs its own; after
// moving a test clock, call ClockChanged so that waiting loops look again.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point Now() const = 0;
};
void SetClock(std::shared_ptr<Clock> clock);  // null: the system clock again
void ClockChanged();

// A loop window of the calling thread.
Handle CreateLoopWindow(Procedure procedure);
// A window whose procedure runs on each posting thread.
Handle CreateCallbackWindow(Procedure procedure);
bool IsWindow(Handle window);
// A window may stand for a native window of the display (an X11 window id),
// in which a child program places a window of its own. 0: none. False when
// the handle is no window.
bool SetNativeWindow(Handle window, std::uint64_t nativeId);
std::uint64_t NativeWindow(Handle window);
// Removes the window: its queued messages and their payloads are freed, its
// timers stop, and no call of its procedure starts after this returns (a
// callback running on another thread may still be finishing). When it was
// the last window of its loop, that loop's GetMessage returns false.
bool DestroyWindow(Handle window);

// Queues (or, for a callback window, delivers) one message; false, with the
// payload freed, when the handle is no window.
bool PostMessage(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                 std::unique_ptr<Payload> payload = {});

// Calling thread's loop: waits for the next message for one of its windows,
// in the order posted per window (due timers come before waiting). False
// when the thread has no window left.
bool GetMessage(Message& out);
// Runs the message's window procedure; drops it when the window is gone.
void DispatchMessage(Message& message);
// GetMessage and DispatchMessage until the thread has no window left.
void RunMessageLoop();

// A timer of a loop window: kTimer with wParam id every period, the first one
// period from now. Setting an existing id restarts it.
bool SetTimer(Handle window, std::uintptr_t id, std::chrono::milliseconds period);
bool KillTimer(Handle window, std::uintptr_t id);

}  // namespace palvo::msgwin

#pragma once

// A task of the video thread's queue, and the completion a synchronous
// request waits on.
//
// The task types are the video module's own numbers; what each runs is
// COptrel::RunTask's table. A record is copied into and out of the queue by
// value; a new one has every number 0, no window and no text.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace optrel {

// Task types.
enum VideoTaskType : int {
  kTaskCaptureStart = 0,
  kTaskCaptureStop = 1,
  kTaskAddRemote = 6,
  kTaskRemoveRemoteView = 7,
  kTaskLayoutRenderWindow = 8,
  kTaskGetDevSizeFormats = 9,
  kTaskSetCapParam = 10,
  kTaskFileSrcStart = 11,
  kTaskFileSrcPause = 12,
  kTaskFileSrcResume = 13,
  kTaskFileSrcStop = 14,
  kTaskFileSrcSeek = 15,
  kTaskFileSrcMicMix = 16,
  kTaskSetCapParamFromOther = 17,
  kTaskProduceKeyFrame = 18,
  kTaskSetViewRenderType = 19,
  kTaskDeviceList = 20,
  kTaskStartLocalRecord = 21,
  kTaskStopLocalRecord = 22,
  kTaskReportVideoWindowSet = 23,
  kTaskWindowSnapshot = 24,
  kTaskReconstructRemote = 25,
  kTaskStartRtmpPush = 26,
  kTaskStopRtmpPush = 27,
  kTaskStopDeviceVideo = 29,
  kTaskSetScreenCapLevel = 30,
  kTaskSetPreprocessFilter = 31,
};

// Done once: by the task's work (true or false), or as failed when the
// thread stops before the task ran. Any thread.
class TaskCompletion {
 public:
  // The first call counts; later ones change nothing.
  void Complete(bool ok) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_done) return;
      m_done = true;
      m_ok = ok;
    }
    m_changed.notify_all();
  }
  // Blocks until completed; whether the work succeeded.
  bool Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_done; });
    return m_ok;
  }
  bool Done() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_done = false;
  bool m_ok = false;
};

struct VideoTask {
  int type = 0;
  int num1 = 0;  // an event id, a channel, a flag, a value
  int num2 = 0;
  // A view (the GUI's custom data id) or a render surface; 0 when not needed.
  std::uint32_t window = 0;
  int num3 = 0;
  int num4 = 0;
  int num5 = 0;
  std::string text;  // a device id, a media id, a file name or a filter name
  // Set for a request that waits for the task.
  std::shared_ptr<TaskCompletion> completion;
};

}  // namespace optrel

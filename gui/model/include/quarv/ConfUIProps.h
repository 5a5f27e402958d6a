#pragma once

// State of the conference that is open, owned by the application's
// conference object: the local view state (TConfUIProps), what the host
// shows (TConfHostInfo) and the no-disturb mode (TNoDisturb).
//
// GUI thread only.

#include <cstdint>
#include <memory>

#include "quarv/Conf.h"

namespace quarv {

class TConfUIProps {
 public:
  // Recording may be stopped only after it ran this long.
  static constexpr int64_t kMinRecordingMs = 5000;

  TConfUIProps() { Reset(); }

  // FollowHost on, recording and the public chat off; no notification.
  void Reset();
  void BeginUpdate() { ++m_updateCount; }
  void EndUpdate();
  // Sends TUIConfObjectPropsChangedMsg on the GUI bus unless inside an update.
  void Changed();

  bool PublicChatActive() const { return m_publicChatActive; }
  void SetPublicChatActive(bool value);
  bool GetFollowHost() const { return m_followHost; }
  void SetFollowHost(bool value);
  bool MainMenuShown() const { return m_mainMenuShown; }
  void SetMainMenuShown(bool value);
  bool Recording() const { return m_recording; }
  // Turning it on remembers the start on the model context's clock.
  void SetRecording(bool value);
  bool CanStopRecording() const;
  // What runs while Recording: 1 a server recording, 2 a live broadcast.
  int RecordingKind = 0;
  // Stops following when the host's main layout group or data page differs.
  void CheckFollowHost(const TConfLayout& current, const TConfLayout& host);

 private:
  bool m_publicChatActive = false;
  bool m_followHost = true;
  int m_updateCount = 0;
  bool m_recording = false;
  int64_t m_recordingStartMs = 0;
  bool m_mainMenuShown = false;
};

class TConfHostInfo {
 public:
  TConfHostInfo();
  ~TConfHostInfo();

  TConfLayout& Layout() const { return *m_layout; }
  QString DocWBoardID;
  int DocPageID = 0;
  int DocSubIndex = 0;
  QString WBoardID;
  int WBoardPageID = 0;
  int WBoardSubIndex = 0;

  // The sub-indexes keep their values.
  void Reset();
  void SetWBoardPageID(int value) { WBoardPageID = value; }

 private:
  std::unique_ptr<TConfLayout> m_layout;
};

class TNoDisturb {
 public:
  // Saves the current user's sound switches and marks the mode on.
  void Enter();
  // Only when on: writes the saved switches back and marks it off.
  void Leave();
  bool Active() const { return m_active; }
  void SetActive(bool value) { m_active = value; }

 private:
  bool m_disableAllSounds = false;
  bool m_disableTrayIconFlash = false;
  bool m_active = false;
};

}  // namespace quarv

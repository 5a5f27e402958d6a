/*
 * Holds the display state of a conference and sends a message when it changes. The setters skip
 * equal values and go through Changed, which stays silent while an update block is open. Separate
 * types hold the host's layout and board positions, and save and restore the sound and tray
 * settings.
 */
#include "quarv/ConfUIProps.h"

#include "quarv/ModelContext.h"
#include "quarv/UIQMsgs.h"

namespace quarv {

namespace {

// The three groups of main layouts: standard, tiled video, data.
int MainLayoutGroup(TConfMainLayoutEnum layout) {
  switch (layout) {
    case cmleStandard:
    case cmleStandardFullScreen:
      return 0;
    case cmleVideoTile:
    case cmleVideoTileFullScreen:
      return 1;
    case cmleDataOp:
    case cmleDataOpFullScreen:
      return 2;
  }
  return 0;
}

}  // namespace

// Writes the fields directly, so no message is sent.
void TConfUIProps::Reset() {
  m_followHost = true;
  m_recording = false;
  RecordingKind = 0;
  m_publicChatActive = false;
}

// With two nested blocks the first call lowers the count to 1 and stays silent; the second reaches
// 0 and sends one message, even if no value changed.
void TConfUIProps::EndUpdate() {
  --m_updateCount;
  Changed();
}

void TConfUIProps::Changed() {
  if (m_updateCount != 0) return;
  TUIConfObjectPropsChangedMsg msg;
  ModelCtx().SendMsg(msg);
}

void TConfUIProps::SetPublicChatActive(bool value) {
  if (value == m_publicChatActive) return;
  m_publicChatActive = value;
  Changed();
}

void TConfUIProps::SetFollowHost(bool value) {
  if (value == m_followHost) return;
  m_followHost = value;
  Changed();
}

void TConfUIProps::SetMainMenuShown(bool value) {
  if (value == m_mainMenuShown) return;
  m_mainMenuShown = value;
  Changed();
}

void TConfUIProps::SetRecording(bool value) {
  if (value == m_recording) return;
  m_recording = value;
  if (value) m_recordingStartMs = ModelCtx().TickMs();
  Changed();
}

bool TConfUIProps::CanStopRecording() const {
  return m_recording && ModelCtx().TickMs() - m_recordingStartMs > kMinRecordingMs;
}

// Going full screen stays within the same group and so doesn't end following. This check can only
// switch following off.
void TConfUIProps::CheckFollowHost(const TConfLayout& current, const TConfLayout& host) {
  if (MainLayoutGroup(current.MainLayout) != MainLayoutGroup(host.MainLayout)) SetFollowHost(false);
  if (current.DataOpLayout != host.DataOpLayout) SetFollowHost(false);
}

TConfHostInfo::TConfHostInfo() : m_layout(New<TConfLayout>()) { Reset(); }
TConfHostInfo::~TConfHostInfo() = default;

void TConfHostInfo::Reset() {
  m_layout->Reset();
  WBoardID.clear();
  DocWBoardID.clear();
  WBoardPageID = 0;
  DocPageID = 0;
}

// Only remembers the current settings; Leave writes them back once and does nothing when not
// active.
void TNoDisturb::Enter() {
  ModelContext& ctx = ModelCtx();
  m_disableAllSounds = ctx.DisableAllSounds();
  m_disableTrayIconFlash = ctx.DisableTrayIconFlash();
  m_active = true;
}

void TNoDisturb::Leave() {
  if (!m_active) return;
  ModelContext& ctx = ModelCtx();
  ctx.SetDisableAllSounds(m_disableAllSounds);
  ctx.SetDisableTrayIconFlash(m_disableTrayIconFlash);
  m_active = false;
}

}  // namespace quarv

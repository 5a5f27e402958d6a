/*
 * Rotates member cameras through the panels of one mixed video. Start makes a private copy of the
 * panels, empties it and runs a turn; later turns come from the timer through Step, which picks
 * cameras from Candidates, frees panels with Remove and fills them with Add. Remove and Add keep
 * the mixer (by command), its cell on screen if there is one, and the copied panels in agreement.
 * m_shown remembers which cameras the current cycle has used.
 */
#include "quarv/MixerVideoPolling.h"

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/FadexDevice.h"
#include "quarv/GuiTimer.h"
#include "quarv/MixerCmdSender.h"
#include "quarv/User.h"
#include "quarv/VideoMixerPanelList.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Mixed videos are members of account type 6: never polled into another.
constexpr int kMixerAccountType = 6;

}  // namespace

TMixerVideoPolling::TMixerVideoPolling(const QString& mixerDeviceId, QObject* parent)
    : QObject(parent),
      m_mixerDeviceId(mixerDeviceId),
      m_info(New<TVideoPollingInfo>()),
      m_panels(New<TVideoMixerPanelList>()) {
  m_timer = new TGuiTimer(this);
  connect(m_timer, &TGuiTimer::Timeout, this, [this] {
    // The timer rests during the turn and restarts only if polling is still active, so a Stop made
    // within Step holds, and the interval runs from the end of a turn.
    m_timer->Stop();
    Step();
    if (m_active) m_timer->Start();
  });
}

// Defined here because the header only forward-declares TVideoMixerPanelList, and unique_ptr needs
// the complete type to delete it.
TMixerVideoPolling::~TMixerVideoPolling() = default;

void TMixerVideoPolling::Start(const TVideoMixerPanelList& panels) {
  m_shown.clear();
  // Must precede the first turn, since Step returns at once while inactive.
  m_active = true;
  // A copy without controls: positions and what they show.
  m_panels->Clear();
  m_panels->RowCount = panels.RowCount;
  m_panels->ColCount = panels.ColCount;
  m_panels->MixerLayout = panels.MixerLayout;
  for (int i = 0; i < panels.GetCount(); ++i) {
    const TVideoMixerPanel* panel = panels.GetItem(i);
    auto copy = New<TVideoMixerPanel>();
    copy->SetPosition(panel->Position());
    copy->SetUserID(panel->UserID());
    copy->SetDeviceID(panel->DeviceID());
    m_panels->Add(std::move(copy));
  }
  for (int i = 0; i < m_panels->GetCount(); ++i)
    if (!m_panels->GetItem(i)->DeviceID().isEmpty()) Remove(*m_panels->GetItem(i));
  Step();
  m_timer->SetInterval(m_info->AutoInterval * 1000);
  m_timer->Start();
}

// Leaves the cameras of the last turn in their panels; only further turns end.
void TMixerVideoPolling::Stop() {
  m_timer->Stop();
  m_active = false;
}

// Reads the entered members afresh on each call, so cameras that come or go count from the next
// turn. PolledUsers is matched against device ids, not user ids.
QStringList TMixerVideoPolling::Candidates() const {
  QStringList candidates;
  const TRefUserList& entered = WindowCtx().Conf().EnteredMembers();
  for (int i = 0; i < entered.GetCount(); ++i) {
    const TUser* member = entered.GetItem(i);
    if (member->BaseInfo().AccountType == kMixerAccountType) continue;
    if (member->IsMe() && !m_info->IncludeLocal) continue;
    const TFadexVideoDeviceList& devices = member->VideoDeviceIn().DeviceList();
    for (int d = 0; d < devices.GetCount(); ++d) {
      const TFadexVideoDevice* device = devices.GetItem(d);
      if (device->inuse != 0 && (m_info->PollingAll || m_info->PolledUsers.contains(device->id)))
        candidates << device->id;
    }
  }
  return candidates;
}

// With cameras A to E and a count of 2, the turns are A B, C D, then E A: only E is unused, so
// m_shown is cleared and A opens the new cycle, followed by B C and D E. With fewer cameras than
// the count, each turn picks all of them, and those already in a panel stay there undisturbed.
void TMixerVideoPolling::Step() {
  if (!m_active) return;
  const int count = std::min(m_info->PollingCount, m_panels->GetCount());
  const QStringList candidates = Candidates();
  QStringList next;
  for (const QString& id : candidates) {
    if (next.size() >= count) break;
    if (m_shown.contains(id)) continue;
    next << id;
    m_shown << id;
  }
  if (next.size() < count) {
    // The cycle wraps round: it starts again with what this turn lacks.
    m_shown.clear();
    for (const QString& id : candidates) {
      if (next.size() >= count) break;
      if (next.contains(id)) continue;
      next << id;
      m_shown << id;
    }
  }
  // Leaving cameras go first, so that the new ones below find free panels; next never holds more
  // ids than there are panels.
  for (int i = 0; i < m_panels->GetCount(); ++i) {
    TVideoMixerPanel* panel = m_panels->GetItem(i);
    if (!panel->DeviceID().isEmpty() && !next.contains(panel->DeviceID())) Remove(*panel);
  }
  TAllUserList& users = WindowCtx().AllUsers();
  for (const QString& id : next) {
    bool shown = false;
    for (int i = 0; i < m_panels->GetCount() && !shown; ++i) shown = m_panels->GetItem(i)->DeviceID() == id;
    if (shown) continue;
    TUser* owner = nullptr;
    TFadexVideoDevice* device = nullptr;
    // A camera whose owner can't be found is skipped for this turn and leaves its panel empty.
    if (!users.FindVideoDevice(id, owner, device) || owner == nullptr) continue;
    for (int i = 0; i < m_panels->GetCount(); ++i) {
      TVideoMixerPanel* panel = m_panels->GetItem(i);
      if (!panel->DeviceID().isEmpty()) continue;
      Add(id, owner->GetUserID(), *panel);
      break;
    }
  }
}

void TMixerVideoPolling::Remove(TVideoMixerPanel& panel) {
  WindowCtx().CmdSenders().Mixer().RemoveDevice(m_mixerDeviceId, panel.UserID(), panel.DeviceID());
  if (TConfVideoFrame* cell = ConfVideoFrames().FindByDeviceID(m_mixerDeviceId))
    cell->ClearPanelVideo(panel.UserID(), panel.DeviceID());
  // Cleared last, because the command and the cell above still need both ids.
  panel.SetUserID(0);
  panel.SetDeviceID(QString());
}

void TMixerVideoPolling::Add(const QString& deviceId, int64_t userId, TVideoMixerPanel& panel) {
  WindowCtx().CmdSenders().Mixer().AddDevice(m_mixerDeviceId, userId, deviceId, panel.Position());
  panel.SetUserID(userId);
  panel.SetDeviceID(deviceId);
  if (TConfVideoFrame* cell = ConfVideoFrames().FindByDeviceID(m_mixerDeviceId))
    cell->ShowPanelVideo(panel.Position(), userId, deviceId);
}

}  // namespace quarv

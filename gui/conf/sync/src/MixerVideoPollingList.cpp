/*
 * Keeps at most one polling per mixer id by searching before it creates, and owns them all: they
 * are made without a QObject parent, so the list's destructor deletes them. StopAll only stops
 * them, which leaves their settings for the next start.
 */
#include "quarv/MixerVideoPollingList.h"

#include "quarv/MixerVideoPolling.h"

namespace quarv {

TMixerVideoPollingList::~TMixerVideoPollingList() { qDeleteAll(m_items); }

TMixerVideoPolling* TMixerVideoPollingList::Find(const QString& mixerDeviceId) const {
  for (TMixerVideoPolling* polling : m_items)
    if (polling->MixerDeviceID() == mixerDeviceId) return polling;
  return nullptr;
}

TMixerVideoPolling* TMixerVideoPollingList::GetOrCreate(const QString& mixerDeviceId) {
  if (TMixerVideoPolling* found = Find(mixerDeviceId)) return found;
  m_items << new TMixerVideoPolling(mixerDeviceId);
  return m_items.last();
}

void TMixerVideoPollingList::StopAll() {
  for (TMixerVideoPolling* polling : m_items) polling->Stop();
}

TMixerVideoPollingList& MixerVideoPollings() {
  // Never destroyed: its timers must not outlive the application object.
  static auto* const list = new TMixerVideoPollingList();
  return *list;
}

}  // namespace quarv

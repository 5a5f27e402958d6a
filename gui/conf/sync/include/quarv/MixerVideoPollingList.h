#pragma once

// TMixerVideoPollingList: the pollings of the mixed videos, one per mixer,
// kept for the program's life once made (a later start reuses the settings).
//
// GUI thread only.

#include <QList>
#include <QString>

namespace quarv {

class TMixerVideoPolling;
class TVideoMixerPanelList;

class TMixerVideoPollingList {
 public:
  TMixerVideoPollingList() = default;
  ~TMixerVideoPollingList();
  TMixerVideoPollingList(const TMixerVideoPollingList&) = delete;
  TMixerVideoPollingList& operator=(const TMixerVideoPollingList&) = delete;

  // Exact ids; null when none.
  TMixerVideoPolling* Find(const QString& mixerDeviceId) const;
  TMixerVideoPolling* GetOrCreate(const QString& mixerDeviceId);
  void StopAll();
  int GetCount() const { return static_cast<int>(m_items.size()); }

 private:
  QList<TMixerVideoPolling*> m_items;
};

// The program's list, made on first use.
TMixerVideoPollingList& MixerVideoPollings();

}  // namespace quarv

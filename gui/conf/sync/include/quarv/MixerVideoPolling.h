#pragma once

// TMixerVideoPolling: the polling inside one mixed video. Each turn takes
// the next PollingCount member cameras (wrapping round when a cycle ends)
// and puts them into the mixer's positions: cameras of the last turn that
// are not in this one leave their panels, new ones take the first free
// panels. Automatic turns run on a TGuiTimer. The settings are the
// polling's own and are not saved.
//
// GUI thread only.

#include <QObject>
#include <QStringList>
#include <memory>

#include "quarv/ConfigClasses.h"

namespace quarv {

class TGuiTimer;
class TVideoMixerPanel;
class TVideoMixerPanelList;

class TMixerVideoPolling : public QObject {
  Q_OBJECT

 public:
  explicit TMixerVideoPolling(const QString& mixerDeviceId, QObject* parent = nullptr);
  ~TMixerVideoPolling() override;

  QString MixerDeviceID() const { return m_mixerDeviceId; }
  bool Active() const { return m_active; }
  TVideoPollingInfo& Info() const { return *m_info; }
  TVideoMixerPanelList& Panels() const { return *m_panels; }
  const QStringList& Shown() const { return m_shown; }

  // Copies the panels (positions and what they show), empties them and
  // runs the first turn; automatic turns follow every AutoInterval seconds.
  void Start(const TVideoMixerPanelList& panels);
  void Stop();
  // One turn; nothing while stopped.
  void Step();

 private:
  QStringList Candidates() const;
  void Remove(TVideoMixerPanel& panel);
  void Add(const QString& deviceId, int64_t userId, TVideoMixerPanel& panel);

  QString m_mixerDeviceId;
  bool m_active = false;
  std::unique_ptr<TVideoPollingInfo> m_info;
  std::unique_ptr<TVideoMixerPanelList> m_panels;
  QStringList m_shown;
  TGuiTimer* m_timer = nullptr;
};

}  // namespace quarv

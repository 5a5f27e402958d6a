#pragma once

// A sound output for the GUI windows' tests: it plays nothing and records
// the file of every start.
//
// GUI thread only.

#include <QStringList>

#include "quarv/SoundPlayer.h"

namespace quarv::appcoretest {

class TRecordingOutput : public ISoundOutput {
 public:
  explicit TRecordingOutput(QStringList* started) : m_started(started) {}
  void Start(const QString& fileName, bool) override { *m_started << fileName; }
  void Stop() override {}

 private:
  QStringList* m_started;
};

}  // namespace quarv::appcoretest

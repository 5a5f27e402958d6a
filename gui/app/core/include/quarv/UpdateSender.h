#pragma once

// The update check (see BaseCoreCmdSender.h): started once until stopped.
// The update module checks again by itself until it is stopped, so a check
// that found nothing stays running.

#include <QStringList>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TUpdateSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void StartCheck();
  void StopCheck();
  bool Checking() const { return m_checking; }

  // The versions the user declined, kept for the update windows.
  QStringList DeclinedVersions;

 private:
  bool m_checking = false;
};

}  // namespace quarv

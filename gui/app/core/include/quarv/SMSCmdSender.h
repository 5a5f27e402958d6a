#pragma once

// SMS (see BaseCoreCmdSender.h).

#include <QString>
#include <QStringList>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TSMSCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  // The numbers as a mobile-phone list, in order, with the XML declaration.
  void SendText(const QStringList& phoneNumbers, const QString& text, int64_t sessionId);
};

}  // namespace quarv

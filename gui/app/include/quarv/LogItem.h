#pragma once

// One recorded API call or callback of the log viewer (ViewLogFrm.h): when,
// which way, the log text, and the payload it carried (not persisted).

#include <QByteArray>
#include <QString>

#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

class TLogItem : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TDateTime DateTime = 0;  // local time
  TLogTypeEnum LogType = lteSend;
  QString Content;
  QByteArray Payload;
};

}  // namespace quarv

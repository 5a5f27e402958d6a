/*
 * Sends each monitored bus line to the log and, if there is one, to the viewer.
 */
#include "quarv/MonitorLog.h"

#include <QPointer>

#include "quarv/ViewLogFrm.h"

namespace quarv {

void MonitorLog(TPalvoLog& log, TViewLogForm* viewer, TLogTypeEnum type, const QString& text,
                const void* data, qsizetype size) {
  // Any type other than lteSend is logged as received.
  if (type == lteSend)
    log.LogSend(text);
  else
    log.LogRecv(text);
  log.LogEmpty();
  if (viewer != nullptr) viewer->AddLog(type, text, size, data);
}

void InstallMonitorLog(TQMsgMonitor& bus, QObject* context, TViewLogForm* viewer) {
  // The viewer is captured as a bare pointer, so it must outlive its use by this hook.
  bus.SetOnLog(context, [viewer](TLogTypeEnum type, const QString& text, const void* data, qsizetype size) {
    MonitorLog(PalvoLog(), viewer, type, text, data, size);
  });
}

}  // namespace quarv

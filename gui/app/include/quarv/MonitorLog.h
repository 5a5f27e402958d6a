#pragma once

// The bus's log hook as the application sets it: every API call and
// callback goes to the GUI log file (send or receive entries, then a blank
// line) and to the API log viewer with its payload. It runs on the thread
// that logged, under the bus's log lock.

#include <QObject>

#include "quarv/PalvoLog.h"
#include "quarv/QMsgMonitor.h"

namespace quarv {

class TViewLogForm;

// One logged event: the file, then the viewer (when there is one).
void MonitorLog(TPalvoLog& log, TViewLogForm* viewer, TLogTypeEnum type, const QString& text,
                const void* data, qsizetype size);

// Sets the bus's hook for the life of the context (GUI thread): MonitorLog
// into the process's log and the viewer given (made before any callback
// can log).
void InstallMonitorLog(TQMsgMonitor& bus, QObject* context, TViewLogForm* viewer);

}  // namespace quarv

#pragma once

// The logging front that forms, frames and objects call: entries prefixed
// with the caller's class name, written into the GUI log file (UILogObject.h)
// in the log folder. One instance per process, PalvoLog().
//
// Any thread: TUILogObject serialises the writes.

#include <QObject>
#include <QString>

#include "quarv/QuarvRtti.h"
#include "quarv/UILogObject.h"

namespace quarv {

class TPalvoLog {
 public:
  // folder: the log folder; empty for the GUI log's own default ("Log" of
  // the per-user data folder).
  explicit TPalvoLog(QString folder = QString()) : m_folder(std::move(folder)) {}

  const QString& LogFolder() const { return m_folder; }

  // With a sender: "<class>.<text>", then ": <detail>" when there is a
  // detail; without one: the text and the detail alike.
  void Log(const QObject* sender, const QString& text, TLogMsgType type, const QString& detail = QString());
  void Log(const TRttiObject* sender, const QString& text, TLogMsgType type,
           const QString& detail = QString());
  void Log(const QString& senderClass, const QString& text, TLogMsgType type,
           const QString& detail = QString());
  // The text as it is.
  void Write(const QString& text, TLogMsgType type);
  void LogEmpty() { Write(QString(), lmtEmpty); }
  void LogEnter(const QObject* sender, const QString& procedure) { Log(sender, procedure, lmtEnter); }
  void LogLeave(const QObject* sender, const QString& procedure) { Log(sender, procedure, lmtLeave); }
  void LogInfo(const QObject* sender, const QString& text, const QString& detail = QString()) {
    Log(sender, text, lmtInfo, detail);
  }
  void LogError(const QObject* sender, const QString& text, const QString& detail = QString()) {
    Log(sender, text, lmtError, detail);
  }
  void LogExcept(const QObject* sender, const QString& text, const QString& detail = QString()) {
    Log(sender, text, lmtExcept, detail);
  }
  void LogText(const QString& text) { Write(text, lmtInfo); }
  void LogSend(const QString& text) { Write(text, lmtSend); }
  void LogRecv(const QString& text) { Write(text, lmtRecv); }

  // The line Log writes (tests).
  static QString Format(const QString& senderClass, const QString& text, const QString& detail);

 private:
  QString m_folder;
};

TPalvoLog& PalvoLog();

}  // namespace quarv

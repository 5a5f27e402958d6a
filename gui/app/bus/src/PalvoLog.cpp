/*
 * Builds log lines from a sender, a text and a detail; the Log overloads shown here end in Write,
 * which adds the folder.
 */
#include "quarv/PalvoLog.h"

namespace quarv {

// Sender "TFoo", text "Open" and detail "timeout" give "TFoo.Open: timeout"; an empty sender drops
// the dot, an empty detail the colon.
QString TPalvoLog::Format(const QString& senderClass, const QString& text, const QString& detail) {
  QString line = senderClass.isEmpty() ? text : senderClass + QLatin1Char('.') + text;
  if (!detail.isEmpty()) line += QStringLiteral(": ") + detail;
  return line;
}

void TPalvoLog::Log(const QString& senderClass, const QString& text, TLogMsgType type,
                    const QString& detail) {
  Write(Format(senderClass, text, detail), type);
}

void TPalvoLog::Log(const QObject* sender, const QString& text, TLogMsgType type, const QString& detail) {
  // A null sender is allowed and logs the text without a class prefix.
  Log(sender != nullptr ? QString::fromLatin1(sender->metaObject()->className()) : QString(), text, type,
      detail);
}

void TPalvoLog::Log(const TRttiObject* sender, const QString& text, TLogMsgType type, const QString& detail) {
  Log(sender != nullptr ? sender->ClassName() : QString(), text, type, detail);
}

void TPalvoLog::Write(const QString& text, TLogMsgType type) {
  GetUILogObject().WriteLog(nullptr, text, m_folder, type);
}

TPalvoLog& PalvoLog() {
  static TPalvoLog log;
  return log;
}

}  // namespace quarv

#include "quarv/TypeAhead.h"

namespace quarv {

TTypeAhead::TTypeAhead(QObject* parent) : QObject(parent) {
  m_reset.SetSingleShot(true);
  m_reset.SetInterval(kResetMs);
  connect(&m_reset, &TGuiTimer::Timeout, this, [this] { m_prefix.clear(); });
}

int TTypeAhead::Search(const QString& typed, int current, int count,
                       const std::function<QString(int)>& textOf) {
  if (typed.isEmpty() || count <= 0) return -1;
  // The same letter again steps on to the next row that starts with it.
  const bool repeat = m_prefix.size() == 1 && typed.compare(m_prefix, Qt::CaseInsensitive) == 0;
  if (!repeat) m_prefix += typed;
  m_reset.Start();
  // A growing prefix may still match the current row; a repeat starts after it.
  const int start = repeat || current < 0 ? current + 1 : current;
  for (int step = 0; step < count; ++step) {
    const int row = ((start + step) % count + count) % count;
    const QString text = textOf(row);
    if (!text.isEmpty() && text.startsWith(m_prefix, Qt::CaseInsensitive)) return row;
  }
  return -1;
}

}  // namespace quarv

#pragma once

// Type-ahead search of the owner-drawn lists and trees: the letters typed in
// a short run form a prefix, and the list moves to the next row whose text
// starts with it (case ignored). A pause starts a new run; typing one letter
// again steps through the rows that start with it.
//
// GUI thread only.

#include <QObject>
#include <QString>
#include <functional>

#include "quarv/GuiTimer.h"

namespace quarv {

class TTypeAhead : public QObject {
  Q_OBJECT

 public:
  // A pause this long ends a run of typed letters.
  static constexpr int kResetMs = 1000;

  explicit TTypeAhead(QObject* parent = nullptr);

  // Adds the typed text and answers the row to go to, -1 when none matches.
  // Rows are 0..count-1; textOf gives a row's text (empty: never matched).
  int Search(const QString& typed, int current, int count, const std::function<QString(int)>& textOf);
  QString Prefix() const { return m_prefix; }

 private:
  QString m_prefix;
  TGuiTimer m_reset;
};

}  // namespace quarv

#pragma once

// A status list entry in a menu; triggering it changes my status.
//
// GUI thread only.

#include <QAction>

#include "quarv/UserStatusSource.h"

namespace quarv {

class TUserStatusMenuItem : public QAction {
  Q_OBJECT

 public:
  TUserStatusMenuItem(const TStatusMenuEntry& entry, IUserStatusSource* source, QObject* parent);
  const TStatusMenuEntry& Entry() const { return m_entry; }

 private:
  void Clicked();

  TStatusMenuEntry m_entry;
  IUserStatusSource* m_source;
};

}  // namespace quarv

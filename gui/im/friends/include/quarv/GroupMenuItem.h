#pragma once

// A menu item standing for one friend group (the "move contact to" menu).
//
// GUI thread only.

#include <QAction>
#include <cstdint>

namespace quarv {

class TGroupMenuItem : public QAction {
  Q_OBJECT

 public:
  TGroupMenuItem(const QString& caption, int64_t groupId, QObject* parent);

  // The full 64-bit id of the group.
  int64_t GroupID;
};

}  // namespace quarv

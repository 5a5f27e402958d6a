/*
 * A checkable menu action that carries the id of a friend group.
 */
#include "quarv/GroupMenuItem.h"

namespace quarv {

TGroupMenuItem::TGroupMenuItem(const QString& caption, int64_t groupId, QObject* parent)
    : QAction(caption, parent), GroupID(groupId) {
  setCheckable(true);
}

}  // namespace quarv

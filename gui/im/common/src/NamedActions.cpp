/*
 * Creates actions and menus that their owner deletes, each with an object name by which it can be
 * found among the owner's children.
 */
#include "quarv/NamedActions.h"

#include <QAction>
#include <QMenu>

namespace quarv {

QAction* NewNamedAction(QObject* owner, const char* name, bool checkable) {
  auto* action = new QAction(owner);
  action->setObjectName(QLatin1String(name));
  action->setCheckable(checkable);
  return action;
}

QMenu* NewNamedMenu(QWidget* owner, const char* name) {
  auto* menu = new QMenu(owner);
  menu->setObjectName(QLatin1String(name));
  return menu;
}

}  // namespace quarv

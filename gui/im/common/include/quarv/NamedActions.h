#pragma once

// The actions and menus of the windows carry the component names their
// language sections use; these make one, owned by its owner.
//
// GUI thread only.

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace quarv {

QAction* NewNamedAction(QObject* owner, const char* name, bool checkable = false);
QMenu* NewNamedMenu(QWidget* owner, const char* name);

}  // namespace quarv

#pragma once

// Pops a chat control's menu up for a context-menu event: at the pointer,
// or for the keyboard's menu key at the point the control gives (in
// global coordinates), through the services object's menu runner when
// there is one (tests record the menus).
//
// GUI thread only.

#include <QPoint>

class QContextMenuEvent;
class QMenu;

namespace quarv {

void PopupChatMenu(QMenu* menu, const QContextMenuEvent& event, const QPoint& keyboardAt);

}  // namespace quarv

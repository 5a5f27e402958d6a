/*
 * Picks the global point for a context menu and hands the menu to the installed runner, else to
 * the skinned menu's own Popup, else to Qt's popup.
 */
#include "quarv/ChatPopupMenu.h"

#include <QContextMenuEvent>

#include "quarv/GuiServices.h"
#include "quarv/SkinPopupMenu.h"

namespace quarv {

void PopupChatMenu(QMenu* menu, const QContextMenuEvent& event, const QPoint& keyboardAt) {
  const QPoint at = event.reason() == QContextMenuEvent::Keyboard ? keyboardAt : event.globalPos();
  if (GuiServices().RunPopupMenu) {
    GuiServices().RunPopupMenu(menu, at);
  } else if (auto* skinned = qobject_cast<TSkinPopupMenu*>(menu)) {
    skinned->Popup(at.x(), at.y());
  } else {
    menu->popup(at);
  }
}

}  // namespace quarv

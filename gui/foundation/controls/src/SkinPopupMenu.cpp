/*
 * Opens a menu at global screen coordinates without blocking, after hiding any tooltip and
 * refreshing the popup menus.
 */
#include "quarv/SkinPopupMenu.h"

#include <QToolTip>

#include "quarv/IconsForm.h"
#include "quarv/SkinHooks.h"

namespace quarv {

TSkinPopupMenu::TSkinPopupMenu(QWidget* parent) : QMenu(parent), m_images(&IconsForm().pilMenus18X18) {}

void TSkinPopupMenu::Popup(int x, int y) {
  QToolTip::hideText();
  skinseam::RefreshPopupMenus();
  popup(QPoint(x, y));
}

}  // namespace quarv

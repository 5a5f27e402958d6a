#pragma once

// The small menus of the rows' buttons pop up as the lists' menus do:
// counted as an open popup of the application, through the services
// object's popup runner when there is one (tests), else at once.
//
// GUI thread only.

#include <QMenu>
#include <QPoint>

#include "quarv/AppInfo.h"
#include "quarv/GuiServices.h"

namespace quarv::rowpopup {

inline void Run(QMenu* menu, const QPoint& globalPos) {
  AppInfo().BeginPopup();
  if (const auto& run = GuiServices().RunPopupMenu)
    run(menu, globalPos);
  else
    menu->exec(globalPos);
  AppInfo().EndPopup();
}

}  // namespace quarv::rowpopup

/*
 * Builds the window menu of a borderless form from a fixed table and sends each chosen command to
 * the form's WMSysCommand. Every action carries its command as data, by which Item finds it again.
 * UpdateItems matches the enabled states to the window state each time the menu is about to show.
 */
#include "quarv/MySystemMenu.h"

#include "quarv/BaseNoBorderFrm.h"

namespace quarv {

namespace {

struct MenuItem {
  int command;
  const char* name;
  const char16_t* caption;
};

// Table order is menu order. UpdateItems uses the result of Item unchecked, so the commands it
// asks for must stay in this table.
const MenuItem kMenuItems[] = {{scRestore, "miRestore", u"还原"},     {scMove, "miMove", u"移动"},
                               {scSize, "miSize", u"大小"},           {scMinimize, "miMinimize", u"最小化"},
                               {scMaximize, "miMaximize", u"最大化"}, {scClose, "miClose", u"关闭"}};

}  // namespace

TMySystemMenu::TMySystemMenu(TBaseNoBorderForm* form) : QMenu(form), m_form(form) {
  setObjectName(QStringLiteral("SystemMenu"));
  for (const MenuItem& item : kMenuItems) {
    QAction* action = addAction(QString::fromUtf16(item.caption));
    action->setObjectName(QLatin1String(item.name));
    action->setData(item.command);
    // Puts the separator directly above the Close entry.
    if (item.command == scClose) insertSeparator(action);
    connect(action, &QAction::triggered, this,
            [this, command = item.command] { m_form->WMSysCommand(command); });
  }
  connect(this, &QMenu::aboutToShow, this, [this] { UpdateItems(); });
}

QAction* TMySystemMenu::Item(int command) const {
  for (QAction* action : actions()) {
    // A separator has no data, which would read as command 0.
    if (!action->isSeparator() && action->data().toInt() == command) return action;
  }
  return nullptr;
}

// A maximised window, for example, offers Restore and Minimize but not Move, Size or Maximize.
// Close is left alone and stays enabled.
void TMySystemMenu::UpdateItems() {
  const bool maximized = m_form->isMaximized();
  const bool minimized = m_form->isMinimized();
  const bool normal = !maximized && !minimized;
  Item(scRestore)->setEnabled(!normal);
  Item(scMove)->setEnabled(normal);
  Item(scSize)->setEnabled(normal);
  Item(scMinimize)->setEnabled(!minimized);
  Item(scMaximize)->setEnabled(!maximized);
}

}  // namespace quarv

/*
 * Holds the tray state in plain fields and copies it to the desktop's icon in Apply. The setters
 * for icon, hint and visibility return early when nothing differs, so Changed marks a real change.
 * Without a tray m_tray stays null, while the fields and Changed work as before.
 */
#include "quarv/TrayModel.h"

#include <QAction>
#include <QJsonArray>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quarv {

TTrayModel::TTrayModel(QObject* parent) : QObject(parent) {
  if (!HasSystemTray()) return;
  m_tray = new QSystemTrayIcon(this);
  connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    Q_EMIT Pressed();
    // Other reasons, such as the context menu's, emit Pressed alone.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) Q_EMIT Clicked();
  });
}

TTrayModel::~TTrayModel() {
  if (m_tray != nullptr) m_tray->hide();
}

bool TTrayModel::HasSystemTray() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TTrayModel::SetFlashIcons(const QIcon& transparent, const QIcon& picture) {
  m_flashIcons = {transparent, picture};
  ++m_flashRebuilds;
}

void TTrayModel::SetIcon(TTrayIconList list, int n) {
  const QList<QIcon>& icons = list == TTrayIconList::Status ? m_statusIcons : m_flashIcons;
  // The flash list is empty until SetFlashIcons, so no index of it is accepted before.
  if (n < 0 || n >= icons.size()) return;
  if (m_list == list && m_index == n) return;
  m_list = list;
  m_index = n;
  Apply();
}

QIcon TTrayModel::CurrentIcon() const {
  const QList<QIcon>& icons = m_list == TTrayIconList::Status ? m_statusIcons : m_flashIcons;
  // The index starts at -1, which gives an empty icon.
  return m_index >= 0 && m_index < icons.size() ? icons.at(m_index) : QIcon();
}

bool TTrayModel::SetHint(const QString& hint) {
  if (hint == m_hint) return false;
  m_hint = hint;
  ++m_hintAssignments;
  Apply();
  return true;
}

void TTrayModel::SetVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  Apply();
}

void TTrayModel::SetMenu(QMenu* menu) {
  // Not owned: the QPointer turns null when the menu's owner deletes it, and ToJson then lists no
  // items.
  m_menu = menu;
  if (m_menu != nullptr) connect(m_menu, &QMenu::aboutToShow, this, &TTrayModel::MenuAboutToShow);
  if (m_tray != nullptr) m_tray->setContextMenu(menu);
}

QJsonObject TTrayModel::ToJson() const {
  QJsonObject json;
  json[QStringLiteral("list")] =
      m_list == TTrayIconList::Status ? QStringLiteral("status") : QStringLiteral("flash");
  json[QStringLiteral("index")] = m_index;
  json[QStringLiteral("hint")] = m_hint;
  json[QStringLiteral("visible")] = m_visible;
  json[QStringLiteral("systemTray")] = m_tray != nullptr;
  QJsonArray items;
  if (m_menu != nullptr) {
    for (const QAction* action : m_menu->actions()) {
      if (!action->isSeparator() && action->isVisible()) items.append(action->text());
    }
  }
  json[QStringLiteral("menu")] = items;
  return json;
}

void TTrayModel::Apply() {
  if (m_tray != nullptr) {
    // The picture goes in before setVisible, so the icon does not appear without one.
    m_tray->setIcon(CurrentIcon());
    m_tray->setToolTip(m_hint);
    m_tray->setVisible(m_visible);
  }
  Q_EMIT Changed();
}

}  // namespace quarv

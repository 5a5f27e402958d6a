#pragma once

// The tray icon as the rest of the program sees it: which icon list is
// shown and at which index, the hint, whether it is visible, and its menu.
// A QSystemTrayIcon shows it when the desktop has a tray; without one the
// model still holds the state (tests and the probe read it) and windows that
// would hide to the tray are minimised instead (HasSystemTray).
//
// GUI thread only.

#include <QIcon>
#include <QJsonObject>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;

namespace quarv {

enum class TTrayIconList { Status, Flash };

class TTrayModel : public QObject {
  Q_OBJECT

 public:
  // Status icon list: index = TUserStatusEnum (0 offline .. 5 hidden).
  static constexpr int kStatusIconCount = 6;
  static constexpr int kIconSize = 16;

  explicit TTrayModel(QObject* parent = nullptr);
  ~TTrayModel() override;

  // Whether the desktop has a tray (QSystemTrayIcon::isSystemTrayAvailable).
  static bool HasSystemTray();

  void SetStatusIcons(const QList<QIcon>& icons) { m_statusIcons = icons; }
  // Index 0 the transparent icon, index 1 the flashing object's picture;
  // counts the rebuilds.
  void SetFlashIcons(const QIcon& transparent, const QIcon& picture);
  const QList<QIcon>& StatusIcons() const { return m_statusIcons; }
  const QList<QIcon>& FlashIcons() const { return m_flashIcons; }
  int FlashRebuilds() const { return m_flashRebuilds; }

  // Shows the icon at n of the list; an index outside the list changes nothing.
  void SetIcon(TTrayIconList list, int n);
  TTrayIconList ShownList() const { return m_list; }
  int ShownIndex() const { return m_index; }
  QIcon CurrentIcon() const;

  QString Hint() const { return m_hint; }
  // Assigned only when it differs; answers whether it changed.
  bool SetHint(const QString& hint);
  int HintAssignments() const { return m_hintAssignments; }

  bool Visible() const { return m_visible; }
  void SetVisible(bool visible);

  QMenu* Menu() const { return m_menu; }
  void SetMenu(QMenu* menu);

  // The state as one JSON object (list, index, hint, visible, menu items).
  QJsonObject ToJson() const;

  // The real tray icon; null without a tray.
  QSystemTrayIcon* SystemTrayIcon() const { return m_tray; }

 Q_SIGNALS:
  // A click (the left button) on the icon.
  void Clicked();
  // A mouse button pressed on the icon (also before the menu opens).
  void Pressed();
  // The menu is about to show.
  void MenuAboutToShow();
  void Changed();

 private:
  void Apply();

  QList<QIcon> m_statusIcons;
  QList<QIcon> m_flashIcons;
  int m_flashRebuilds = 0;
  TTrayIconList m_list = TTrayIconList::Status;
  int m_index = -1;
  QString m_hint;
  int m_hintAssignments = 0;
  bool m_visible = false;
  QPointer<QMenu> m_menu;
  QSystemTrayIcon* m_tray = nullptr;
};

}  // namespace quarv

#pragma once

// The application settings: machine-wide (not per-user) values of the GUI
// kept as object XML in "<data path><program name>.ini", and some
// process-wide GUI state that is never saved (open popup menus, the
// suspension of stay-on-top windows, the shared row brushes, the font
// families). Loaded on first use of AppInfo(); saved explicitly by its
// callers (and before the process ends), never from a static destructor.
//
// GUI thread only.

#include <QBrush>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

#include "quarv/QuarvPersistent.h"

class QWidget;

namespace quarv {

QUARV_ENUM(TCheckUpdateTypeEnum, cutDisable, cutAutoUpdate)

class TAppInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // The size of the login window and the IM main window before one is saved.
  static constexpr int kDefaultFormWidth = 289;
  static constexpr int kDefaultFormHeight = 569;

  // Defaults; the position centres the default size in the first screen's
  // work area.
  TAppInfo();
  ~TAppInfo() override;

  static QString GetFileName();
  // Loads the file when it exists; any error keeps the defaults.
  void Load();
  // Writes the file; a failure is logged and otherwise ignored.
  void Save();

  // The position of the form's frame (pos()) relative to its screen's work
  // area, its size and its screen number; then saves.
  void SaveFormBounds(const QWidget* form);
  // The saved bounds on the saved screen (the first when that screen is
  // gone), moved so that the form starts inside the work area and does not
  // pass its right and bottom edges; the position is the frame's, so that
  // saving and restoring are inverse.
  void RestoreFormBounds(QWidget* form) const;

  void BeginPopup() { ++m_popupCount; }
  void EndPopup() {
    if (m_popupCount > 0) --m_popupCount;
  }
  bool InPopup() const { return m_popupCount > 0; }

  // Nested: the first suspension takes the stay-on-top hint from every
  // top-level window that has it; the matching last restoration gives it
  // back to those that still exist. A restoration without suspension does
  // nothing.
  void SuspendTopMostForms();
  void RestoreTopMostForms();

  // Opaque grey (244, 244, 244) for the row under the mouse, opaque light
  // blue (210, 234, 246) for the selected row.
  const QBrush& GetHotItemBrush();
  const QBrush& GetSelectedItemBrush();
  // "Default", then the font families once each, sorted; built once.
  const QStringList& GetFontNames();
  // Shows nothing.
  void ShowBalloonTip(QWidget* control, const QString& title, const QString& text);

  // Keeps a lock object of the login window (the duplicate-login locks)
  // until the settings object goes away.
  void HoldLoginLock(std::shared_ptr<void> lock) { m_loginLocks.push_back(std::move(lock)); }
  // Lets them go (the end of the program): the account may log in again.
  void ReleaseLoginLocks() { m_loginLocks.clear(); }

  // Published values.
  bool AutoLoginEnabled = false;
  TCheckUpdateTypeEnum CheckUpdateType = cutAutoUpdate;
  // Read once without a stored value, it becomes the default language of
  // UIConfig.ini and DefLangLoaded turns true; a stored value wins.
  QString GetDisplayLangFolderName() const;
  void SetDisplayLangFolderName(const QString& value) { m_displayLangFolderName = value; }
  mutable bool DefLangLoaded = false;
  int FormWidth = kDefaultFormWidth;
  int FormHeight = kDefaultFormHeight;
  int FormLeft = 0;
  int FormTop = 0;
  int FormMonitorNum = 0;
  QString ServAddrsText;

 private:
  mutable QString m_displayLangFolderName;
  int m_popupCount = 0;
  int m_topMostSuspensions = 0;
  QList<QPointer<QWidget>> m_suspendedTopMost;
  std::unique_ptr<QBrush> m_hotItemBrush;
  std::unique_ptr<QBrush> m_selectedItemBrush;
  std::unique_ptr<QStringList> m_fontNames;
  std::vector<std::shared_ptr<void>> m_loginLocks;
};

// The instance, created and loaded on first use.
TAppInfo& AppInfo();

}  // namespace quarv

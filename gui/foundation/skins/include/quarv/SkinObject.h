#pragma once

// The program's one skin object: it owns the skin manager, switches skin
// folders (Skins/<name>/ of the shipped data), reads the values of the
// current skin's "Skin.ini", shows skinned message boxes and fills the
// user-status menu.
//
// A switch is announced once through SkinChanged (the GUI bus forwards it
// as its skin-changed message); forms repaint what they draw themselves.
// What the status menu needs of the application (the current user, the
// status list, the command sender) comes through the services object's
// status source.
//
// The skin object fills the services object's skin hooks (SkinHooks.h)
// when it is created: a form is busy while an update of the skin is open,
// sections are painted by the skin manager, Refresh rebuilds a self-painted
// control's skin cache (ISkinCachedControl) and repaints it, and every
// applied skin is announced through the services object's SkinApplied. The
// last one created holds the hooks; when it goes, the process's skin object
// takes them back (or the seam's defaults).
//
// GUI thread only.

#include <QImage>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <memory>

#include "quarv/SkinManager.h"

namespace quarv {

class TSkinObject : public QObject {
  Q_OBJECT

 public:
  // The skin at start and the fallback for a folder that is not a skin.
  static QString DefaultSkinName() { return QStringLiteral("Default"); }
  // The login window's skin; never offered by the chooser.
  static QString LoginSkinName() { return QStringLiteral("Login"); }

  explicit TSkinObject(QObject* parent = nullptr);
  ~TSkinObject() override;

  // "<shipped data>Skins/<name>/", the folder matched without regard to case.
  static QString GetSkinDir(const QString& name);
  // True when the name is a plain folder name whose folder holds "Skin.qss".
  static bool IsSkinFolder(const QString& name);
  // The skin folders the chooser offers: with a "Skin.png", not "Login".
  static QStringList GetChoosableSkinNames();

  QString GetSkinDirectory() const { return m_manager->SkinDirectory(); }
  QString SkinName() const { return m_skinName; }
  // Nothing for the current name; a name that is no skin folder (or not a
  // plain name) becomes "Default". Announces the switch once.
  void SetSkinName(const QString& name);

  void BeginUpdate() { m_manager->BeginUpdate(); }
  void EndUpdate() { m_manager->EndUpdate(); }
  int HueOffset() const { return m_manager->HueOffset(); }
  void SetHueOffset(int value);
  int Saturation() const { return m_manager->Saturation(); }
  void SetSaturation(int value);

  // False when the current skin has no "Skin.ini" or no such key.
  bool ReadIniString(const QString& section, const QString& key, QString& text) const;
  // A strict integer (decimal, "$" or "0x" hexadecimal); false otherwise.
  bool ReadIniInt(const QString& section, const QString& key, int& value) const;
  void PaintSection(QImage& bitmap, const QString& section, QRgb background, bool hot) const {
    m_manager->PaintSection(bitmap, section, background, hot);
  }

  // Replaces the status items at the top of the menu by one item per entry
  // of the user's status list; none before login.
  void FillStatusMenu(QMenu* menu);
  // Lets the open popup menus take the current skin.
  void RefreshPopupMenus();

  // Modal boxes of TQuarvVclfn (owned by the owner's window, inside the
  // application's modal bracket), with standard dialogs skinned meanwhile.
  // In the performance-test mode nothing is shown and Confirm answers Yes.
  // Confirm's box has no close button: the user answers Yes or No.
  void ShowError(QWidget* owner, const QString& text, const QString& caption = QString());
  void ShowInfo(QWidget* owner, const QString& text, const QString& caption = QString());
  bool Confirm(QWidget* owner, const QString& text, const QString& caption = QString());

  TSkinManager* Manager() const { return m_manager.get(); }

  // Gives the services object in force the skin's hooks (a test's fresh
  // services object made after the skin object).
  void InstallSkinHooks();

 Q_SIGNALS:
  void SkinChanged(const QString& skinName);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  template <class F>
  auto RunBox(bool stripCloseButton, F box);
  static bool IsPerformanceTest();

  std::unique_ptr<TSkinManager> m_manager;
  QString m_skinName;
  bool m_stripCloseButton = false;
};

// The process's skin object, created on first use and freed with the
// application (or at exit without one).
TSkinObject& SkinObject();

}  // namespace quarv

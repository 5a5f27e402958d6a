#pragma once

// The program's one skin object: it owns the skin manager, switches skin
// folders (Skins/<name>/ of the shipped data), reads the values of the
// current skin's "Skin.ini", shows skinned message boxes and fills the
// user-status menu. Also the popup menu, the status menu item and the paint
// box that every form uses.
//
// A switch is announced once through SkinChanged (the GUI bus forwards it
// as its skin-changed message); forms repaint what they draw themselves.
// What the status menu needs of the application (the current user, the
// status list, the command sender) comes through IUserStatusSource, which
// the application registers.
//
// The skin object installs the skin seam of the base forms (SkinHooks.h)
// when it is created: a form is busy while an update of the skin is open,
// and Refresh rebuilds a self-painted control's skin cache (ISkinCachedControl)
// and repaints it. The last one created holds the seam; when it goes, the
// process's skin object takes it back (or the seam's defaults).
//
// GUI thread only.

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "quarv/SkinManager.h"
#include "quarv/UserStatus.h"

class QTimer;

namespace quarv {

class TImageList;

// One entry of the user's status list as the status menu shows it.
struct TStatusMenuEntry {
  TUserStatusEnum Status = usOnline;
  QString Desc;
  QString DisplayText;
};

class IUserStatusSource {
 public:
  virtual ~IUserStatusSource() = default;
  // False before the first login.
  virtual bool HasCurrentUser() const = 0;
  virtual std::vector<TStatusMenuEntry> StatusEntries() const = 0;
  virtual TUserStatusEnum CurrentStatus() const = 0;
  virtual QString CurrentStatusDesc() const = 0;
  virtual bool IsOnline() const = 0;
  // The caption format of the entry in force; "%s" is its display text.
  virtual QString CurrentFmt() const = 0;
  // The do-not-disturb notice is shown once the server confirms the switch.
  virtual void RememberQuietNotice() = 0;
  virtual void ChangeMyStatus(TUserStatusEnum status, const QString& desc) = 0;
};

// A control that paints itself from skin sections into a cache.
class ISkinCachedControl {
 public:
  virtual ~ISkinCachedControl() = default;
  virtual void RebuildSkinCache() = 0;
};

// Makes a self-painted skinned control rebuild its skin cache, then
// invalidates it; other widgets take the style sheet again.
void RefreshSkinnedControl(QWidget* control);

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
  void SetStatusSource(IUserStatusSource* source) { m_statusSource = source; }
  IUserStatusSource* StatusSource() const { return m_statusSource; }
  // What tells the performance-test mode (off unless set).
  void SetPerformanceTestSwitch(std::function<bool()> isPerformanceTest) {
    m_isPerformanceTest = std::move(isPerformanceTest);
  }

 Q_SIGNALS:
  void SkinChanged(const QString& skinName);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  template <class F>
  auto RunBox(bool stripCloseButton, F box);
  void InstallSkinHooks();
  bool IsPerformanceTest() const { return m_isPerformanceTest && m_isPerformanceTest(); }

  std::unique_ptr<TSkinManager> m_manager;
  QString m_skinName;
  bool m_stripCloseButton = false;
  IUserStatusSource* m_statusSource = nullptr;
  std::function<bool()> m_isPerformanceTest;
};

// The process's skin object, created on first use and freed with the
// application (or at exit without one).
TSkinObject& SkinObject();

// A status list entry in a menu; triggering it changes my status.
class TUserStatusMenuItem : public QAction {
  Q_OBJECT

 public:
  TUserStatusMenuItem(const TStatusMenuEntry& entry, IUserStatusSource* source, QObject* parent);
  const TStatusMenuEntry& Entry() const { return m_entry; }

 private:
  void Clicked();

  TStatusMenuEntry m_entry;
  IUserStatusSource* m_source;
};

// Every popup menu of the forms: its pictures are the menu image list.
class TSkinPopupMenu : public QMenu {
  Q_OBJECT

 public:
  explicit TSkinPopupMenu(QWidget* parent = nullptr);
  const TImageList* Images() const { return m_images; }
  // Hides a tool tip, lets the menus take the skin, then pops up.
  void Popup(int x, int y);

 private:
  const TImageList* m_images;
};

// A paint box that draws a skin section as its frame ("ALPHAEDIT" unless
// set), in its hot look while the mouse is over it.
class TEditPaintBox : public QWidget {
  Q_OBJECT

 public:
  // How often the box checks whether the mouse has left it.
  static constexpr int kHotCheckMs = 200;

  explicit TEditPaintBox(QWidget* parent = nullptr);
  ~TEditPaintBox() override;
  QString SkinSection() const { return m_skinSection; }
  void SetSkinSection(const QString& name);
  bool IsHot() const { return m_hot; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // One tick of the hot check; the cursor in global coordinates.
  void CheckHot();
  virtual QPoint GlobalCursorPos() const;

 private:
  QString m_skinSection = QStringLiteral("ALPHAEDIT");
  bool m_hot = false;
  QTimer* m_timer = nullptr;
};

}  // namespace quarv

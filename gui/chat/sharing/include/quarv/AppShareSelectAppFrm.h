#pragma once

// TAppShareSelectAppForm: the modal picker of what a presenter shares: the
// whole desktop first, then every program window of the user's session
// that can be shared (top of the stack first), each with its icon. The
// choice answers the process to share (0 for the desktop), its caption and
// its icon; a chosen program's window is restored and raised. The capture
// mode ("Mirror Driver", "Hook DLL") is shown and answered; no caller uses
// it.
//
// Titles and icons come from other programs' window properties, read by
// Palvo::Desktop with their sizes checked.
//
// Keyboard: arrow keys move in the list, Enter answers the selected item,
// Escape cancels; a double click answers the item clicked.
//
// GUI thread only.

#include <QIcon>
#include <QString>
#include <cstdint>

#include "quarv/BaseDialogFrm.h"
#include "quarv/QuarvPersistent.h"

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

namespace palvo::desktop {
class DesktopWindows;
}

namespace quarv {

class TSystemImageList;
class TUIConfMainFormDestroyedMsg;

// One entry of the picker: the desktop or one program window.
class TAppItem : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString Caption;
  // The program file; the window list leaves it empty.
  QString FileName;
  // In ImageList; -1 until computed from FileName.
  int ImageIndex = -1;
  uint32_t ProcessID = 0;
  // The X window, 0 for the desktop.
  uint64_t Window = 0;

  // The shared 32-pixel file icons; not owned.
  TSystemImageList* ImageList = nullptr;
  // The window's own icon; null when the icon comes from ImageList.
  QIcon Icon;

  // The icon the row shows: the own icon, else the image list's (computing
  // a missing index from FileName once).
  QIcon RowIcon();
};

class TAppItemList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TAppItem* GetItem(int index) const;
};

class TAppShareSelectAppForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 380;
  static constexpr int kIconSize = 32;
  // The capture modes, as cbxCapType lists them.
  static constexpr int kCapMirrorDriver = 0;
  static constexpr int kCapHookDll = 1;

  // The list is read from desktop, else from the session's desktop.
  explicit TAppShareSelectAppForm(QWidget* owner = nullptr,
                                  palvo::desktop::DesktopWindows* desktop = nullptr);
  ~TAppShareSelectAppForm() override;

  // Runs the picker modally for the owner (which must be given) and frees
  // it. On OK answers true with the chosen item's process id (0 for the
  // desktop) and caption; the icon and image index as the tool bar keeps
  // them (the item's own icon with index 0, else the image list's index);
  // the capture mode. Otherwise answers false and leaves the outputs alone.
  static bool Execute(QWidget* owner, QIcon& icon, int& capType, QString& caption, uint32_t& processId,
                      int& imageIndex);
  // Closes an open picker.
  static void CloseAll();
  // Tests give the desktop the next pickers read; null gives the session's
  // again.
  static void SetDesktopForTest(palvo::desktop::DesktopWindows* desktop);

  void Translate() override;
  // Fills the list again from the desktop: the desktop item, then the
  // shareable windows.
  void BuildAppList();

  const TAppItemList& Items() const { return m_items; }
  // The selected item, null when none.
  TAppItem* SelectedItem() const;
  // Restores and raises a chosen program's window; the desktop touches
  // none.
  void RaiseChosen(const TAppItem& item);

  QListWidget* lvApps = nullptr;
  QLabel* lblCapType = nullptr;
  QComboBox* cbxCapType = nullptr;

 private:
  void OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);

  // The desktop the list comes from: the given one, or one of our own.
  std::unique_ptr<palvo::desktop::DesktopWindows> m_ownDesktop;
  palvo::desktop::DesktopWindows* m_desktop = nullptr;
  TAppItemList m_items;
};

}  // namespace quarv

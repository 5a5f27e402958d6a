#pragma once

// TConfOpenNewVideoPopupForm: the member-video picker, a drop-down with a
// search box over the members who still have a camera to open (mode 0) or
// to put into a position of a mixed video (mode 1). Choosing opens the
// video through the conference window (TUIConfOpenUserVideoCmd) or asks the
// mixer to add the device, and closes the picker; a choice that is not
// allowed leaves it open. One instance serves every popup.
//
// Unlike the other drop-downs it takes the keyboard: typing searches, Tab
// reaches the list, Up and Down move, Enter chooses, Escape closes.
//
// GUI thread only.

#include <QLineEdit>
#include <QStringList>
#include <QToolButton>

#include "quarv/BasePopupFrm.h"
#include "quarv/MovableCtrls.h"

class QScreen;

namespace quarv {

class TFadexVideoDevice;
class TOpenNewVideoListBox;
class TUser;

class TConfOpenNewVideoPopupForm : public TBasePopupForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 180;
  static constexpr int kHeight = 150;
  enum TMode { kModeOpen = 0, kModeAddToMixer = 1 };

  explicit TConfOpenNewVideoPopupForm(QWidget* owner = nullptr);
  ~TConfOpenNewVideoPopupForm() override;

  void Translate() override;

  // Lists the members anew for the mode, without the excluded devices.
  void ShowPopup(int x, int y, int mode, const QStringList& excluded, QScreen* monitor, QObject* source);
  void OpenVideo(TUser* user, TFadexVideoDevice* device);
  void ListClick();

  int Mode = kModeOpen;
  // The mixed video and the panel position of mode 1.
  QString MixerDeviceID;
  int MixerPosition = 0;
  bool ClickBusy = false;

  TMvsPanel* pnlSearch = nullptr;
  QToolButton* sSpeedButton1 = nullptr;
  QLineEdit* edtSearch = nullptr;
  QToolButton* btnClear = nullptr;
  TOpenNewVideoListBox* VideoList = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The one picker, made on first use.
TConfOpenNewVideoPopupForm& ConfOpenNewVideoPopup();

}  // namespace quarv

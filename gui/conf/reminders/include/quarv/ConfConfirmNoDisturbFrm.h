#pragma once

// TConfConfirmNoDisturbForm: the question at the start of a conference
// whether to silence the messaging side while it lasts. OK with the box
// ticked keeps my sound switches (TNoDisturb::Enter), turns sounds and tray
// flashing off and says so on the bus; the conference window's destruction
// puts them back. Closing it unticked, or losing the window or the
// connection, leaves the switches as they were.
//
// Keyboard: Space ticks the box, Enter answers OK.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"

class QCheckBox;
class QLabel;
class QScreen;

namespace quarv {

class TImServerDisconnectedMsg;
class TUIConfMainFormDestroyedMsg;

class TConfConfirmNoDisturbForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 389;
  static constexpr int kClientHeight = 173;
  static constexpr int kWarningSize = 41;

  explicit TConfConfirmNoDisturbForm(QWidget* owner = nullptr);
  ~TConfConfirmNoDisturbForm() override;

  // Centred on the monitor (the whole screen without one), brought forward.
  static TConfConfirmNoDisturbForm* ShowConfirm(QWidget* owner, QScreen* monitor);

  void Translate() override;
  void OkClick();

  QLabel* imgWarning = nullptr;
  QLabel* lblPrompt = nullptr;
  QCheckBox* cbNoDisturbMode = nullptr;

 protected:
  void DoClose(TCloseAction& action) override;

 private:
  void CloseUnchecked();
  void OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);
  void OnServerDisconnected(TImServerDisconnectedMsg& msg);
};

}  // namespace quarv

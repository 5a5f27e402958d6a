#pragma once

// How the IM main window behaves as a window: its saved place, no taskbar
// button, sliding away at the top edge of the screen and back, the global
// hot keys and what closing and minimising do. The main window owns one and
// calls it from its own events; the content of the window is not its
// business.
//
// GUI thread only.

#include <QObject>

class QWidget;

namespace quarv {

class TIMMainPlacement : public QObject {
  Q_OBJECT

 public:
  // form: the main window (also the parent of this object).
  explicit TIMMainPlacement(QWidget* form);
  ~TIMMainPlacement() override;

  // At creation: minimum size, the saved bounds, topmost, dock state and
  // the auto-hide timer.
  void ApplyAtCreation();
  // After every show: no taskbar button, the dock state again, and on the
  // first show the global hot keys.
  void AfterShow();
  // The tray's "open main panel": restore, activate, slide back from the edge.
  void ShowMainPanel();
  // Every activation change of the window.
  void ActivationChanged(bool active);
  // A close request: true when it becomes a hide (the window stays).
  bool Close();
  // A minimise request: true when it was turned into a hide.
  bool Minimise();
  // On the first show and whenever the system options change.
  void RegisterHotKeys();

  bool HiddenAtEdge() const;
  bool Docked() const;
};

}  // namespace quarv

#pragma once

// TBaseReminderForm: the base of every corner notice. A notice sits at the
// bottom right of the available geometry of its screen, stays on top, is
// never activated (shown without activation, not focusable, a tool window
// that a click does not activate), closes itself after 10 seconds (unless
// AutoClose answers false) and when the server connection is lost, and
// frees itself when closed. Notices placed at the corner stack: the first
// sits at the corner, each newer one above the one before it (back at the
// corner when the screen has no room left above), and when one closes or is
// dragged away the ones above it move down to close the gap.
//
// GUI thread only.

#include <QPointer>
#include <QRect>
#include <vector>

#include "quarv/BaseFrm.h"

namespace quarv {

class TGuiTimer;
class TImServerDisconnectedMsg;

class TBaseReminderForm : public TBaseForm {
  Q_OBJECT

 public:
  // How long a notice stays (on the services object's clock).
  static constexpr int kAutoCloseMs = 10000;
  // The gap between a notice and the right edge of the available area.
  static constexpr int kRightMargin = 16;
  // Posted on the first show: the window that was active gets the focus back.
  static constexpr int kWmRestoreActive = 2026;

  explicit TBaseReminderForm(QWidget* owner = nullptr);
  ~TBaseReminderForm() override;

  // Whether the auto-close timer runs.
  virtual bool AutoClose() const { return true; }
  bool AutoCloseRunning() const;
  // The notice's top-left corner in an available area.
  static QPoint CornerPosition(const QRect& available, const QSize& size);
  // Where a stack of notices of these sizes (oldest first) stands in an
  // available area: each above the one before it, again from the corner
  // when the next would cross the top.
  static std::vector<QPoint> StackPositions(const QRect& available, const std::vector<QSize>& sizes);
  // Puts the notice on its screen's stack at the bottom right of the
  // available area, above the notices already there.
  void PlaceAtCorner();

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& action) override;
  void WndMessage(TWindowMessageEvent& message) override;
  void mousePressEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CloseTick();
  void OnServerDisconnected(TImServerDisconnectedMsg& msg);
  void LeaveStack();
  // Moves every stacked notice to its place.
  static void Restack();
  // Restacks soon when the size with the frame is no longer the one the
  // stack was laid out with (the window manager's frame arrives late).
  void RestackIfFrameChanged();

  TGuiTimer* m_closeTimer = nullptr;
  QPointer<QWidget> m_activeAtCreation;
  bool m_firstShowDone = false;
  QSize m_stackedFrame;
};

}  // namespace quarv

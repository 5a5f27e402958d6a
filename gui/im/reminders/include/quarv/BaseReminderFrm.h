#pragma once

// TBaseReminderForm: the base of every corner notice. A notice sits at the
// bottom right of the available geometry of its screen, stays on top, is
// never activated (shown without activation, not focusable, a tool window
// that a click does not activate), closes itself after 10 seconds (unless
// AutoClose answers false) and when the server connection is lost, and
// frees itself when closed. Notices placed at the corner stack there with
// the other corner notices (TCornerStack); one the user drags leaves it.
//
// GUI thread only.

#include <QPointer>
#include <QRect>
#include <initializer_list>

#include "quarv/BaseFrm.h"
#include "quarv/CornerStack.h"

namespace quarv {

class TGuiTimer;
class TImServerDisconnectedMsg;

class TBaseReminderForm : public TBaseForm {
  Q_OBJECT

 public:
  // How long a notice stays (on the services object's clock).
  static constexpr int kAutoCloseMs = 10000;
  // The gap between a notice and the right edge of the available area.
  static constexpr int kRightMargin = TCornerStack::kRightMargin;
  // Posted on the first show: the window that was active gets the focus back.
  static constexpr int kWmRestoreActive = 2026;

  explicit TBaseReminderForm(QWidget* owner = nullptr);
  ~TBaseReminderForm() override;

  // Whether the auto-close timer runs.
  virtual bool AutoClose() const { return true; }
  bool AutoCloseRunning() const;
  // The notice's top-left corner in an available area.
  static QPoint CornerPosition(const QRect& available, const QSize& size);
  // Puts the notice on its screen's corner stack, above the notices there.
  void PlaceAtCorner();

 protected:
  // The answer links in one row at top, the gaps between and beside them equal.
  void SpreadLinks(std::initializer_list<QWidget*> links, int top);
  // Space, Return or Enter pressed: a focused link follows it.
  static bool IsLinkKey(const QEvent* event);

  void DoShow() override;
  void DoClose(TCloseAction& action) override;
  void WndMessage(TWindowMessageEvent& message) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void CloseTick();
  void OnServerDisconnected(TImServerDisconnectedMsg& msg);

  TGuiTimer* m_closeTimer = nullptr;
  QPointer<QWidget> m_activeAtCreation;
  bool m_firstShowDone = false;
};

}  // namespace quarv

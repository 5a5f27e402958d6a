#pragma once

// TConfFloatVideoForm: the borderless top-level window that holds one video
// cell taken out of the video list. It resizes from its 5-pixel border (for
// the chair, or while the conference is not synchronised by hand) through
// the window system's own resize; the cell moves it (TConfVideoFrame's
// mouse handling). Moving it onto another monitor switches the video to
// stable display once. Closing it (Alt+F4 too) closes its cell; it closes
// with the conference window. It answers where its cell is (floating, or
// floating full screen).
//
// GUI thread only.

#include <QPointer>
#include <QRect>

#include "quarv/BaseFrm.h"
#include "quarv/MovableCtrls.h"

class QScreen;

namespace quarv {

class TConfVideoFrame;
class TUIConfMainFormDestroyedMsg;
class TUIConfQueryVideoPositionCmd;

class TConfFloatVideoForm : public TBaseForm {
  Q_OBJECT

 public:
  // The border that resizes the window.
  static constexpr int kResizeBorder = 5;
  static constexpr int kMinWidth = 80;
  static constexpr int kMinHeight = 60;
  static constexpr int kBorderWidth = 2;

  explicit TConfFloatVideoForm(QWidget* owner = nullptr);
  ~TConfFloatVideoForm() override;

  void Translate() override;

  // A new window at the screen rectangle (its client area) holding the cell.
  static TConfFloatVideoForm* ShowFor(const QRect& rect, TConfVideoFrame* cell);
  // The edges a press at the screen point resizes from (none: the cell's own
  // handling); always none for a member while the chair synchronises.
  Qt::Edges HitTest(const QPoint& screenPos) const;
  // The window lets its cell go (the cell docked or closed).
  void ForgetCell() { m_cell = nullptr; }

  TConfVideoFrame* Cell() const { return m_cell; }
  QRect InitialBounds() const { return m_initialBounds; }
  QScreen* LastMonitor() const { return m_lastMonitor; }

  TMvsPanel* pnlVideoFrame = nullptr;

 protected:
  void DoClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CheckMonitor();
  void OnMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);
  void OnQueryPosition(TUIConfQueryVideoPositionCmd& msg);

  QPointer<TConfVideoFrame> m_cell;
  QRect m_initialBounds;
  QPointer<QScreen> m_lastMonitor;
};

}  // namespace quarv

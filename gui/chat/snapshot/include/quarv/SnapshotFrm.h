#pragma once

// TSnapshotForm: the screen-capture tool. It freezes the picture of a
// monitor (or of the whole desktop), shows it in a frameless stay-on-top
// window over the same area, and lets the user drag a rectangle with the
// left button; the rectangle's part of the frozen picture is the result.
// A click or a drag of one pixel leaves it open for another try; the right
// button and Esc cancel.
//
// The picture comes from the platform (QScreen::grabWindow); where it gives
// none (a Wayland session) the capture fails and Execute answers false.
//
// GUI thread only.

#include <QImage>
#include <QPoint>
#include <QRect>

#include "quarv/BaseFrm.h"

class QScreen;

namespace quarv {

class TSnapshotForm : public TBaseForm {
  Q_OBJECT

 public:
  // The size label: this far above the rectangle, this much larger than its text.
  static constexpr int kLabelGap = 4;
  static constexpr int kLabelPadX = 8;
  static constexpr int kLabelPadY = 4;
  static constexpr int kPenWidth = 2;

  explicit TSnapshotForm(QWidget* owner = nullptr);
  ~TSnapshotForm() override;

  void Translate() override;

  // The monitor's picture (null: every monitor of the desktop, joined over
  // the desktop's bounds); false when the platform gives none.
  static bool CaptureScreen(QScreen* monitor, QImage& bitmap);
  // Captures, shows the tool modal and frees it. True with the selected
  // part in bitmap; false (bitmap untouched) when cancelled or when
  // nothing could be captured.
  static bool Execute(QWidget* owner, QScreen* monitor, QImage& bitmap);
  // A tool is open now.
  static bool IsOpen();

  // The frozen picture and the screen area it covers; the form takes that area.
  void SetPicture(const QImage& picture, const QRect& bounds);
  const QImage& Picture() const { return m_picture; }
  // The rectangle of two corner points, its left and top the smaller coordinates.
  static QRect NormalizedRect(const QPoint& a, const QPoint& b);
  // The label's text ("W X H") and its box for a rectangle.
  static QString SizeText(const QRect& rect);
  static QRect LabelRect(const QRect& rect, const QSize& textSize);
  // The rectangle being drawn (form coordinates); empty before a drag.
  QRect Selection() const { return m_drawn ? NormalizedRect(m_start, m_end) : QRect(); }
  // The selected part of the frozen picture (after OK).
  QImage Result() const { return m_result; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Finish(bool ok);

  QImage m_picture;
  QPoint m_start;
  QPoint m_end;
  bool m_dragging = false;
  bool m_drawn = false;
  QImage m_result;
};

}  // namespace quarv

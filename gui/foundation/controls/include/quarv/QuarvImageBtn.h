#pragma once

// A button painted entirely from pictures: a background strip of four looks
// side by side (normal, hover, down, disabled), an optional icon strip in
// the same order and an optional caption drawn with one of four fonts by
// look. It may be elliptic: the ellipse then clips the painting and limits
// where the mouse reaches it. Forms use it for large picture buttons.
//
// GUI thread only.

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>

#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvCustomControl.h"

namespace quarv {

enum THorzAlignmentEnum { haeLeft, haeCenter, haeRight };
enum TVertAlignmentEnum { vaeTop, vaeCenter, vaeBottom };
enum TIconPositionEnum { ipeLeft, ipeTop };

class TQuarvImageBtn : public TQuarvCustomControl {
  Q_OBJECT

 public:
  // The four looks, in strip order.
  enum TState { stNormal = 0, stHover = 1, stDown = 2, stDisabled = 3 };

  explicit TQuarvImageBtn(QWidget* parent = nullptr);
  ~TQuarvImageBtn() override;

  // The strips are copied; an empty picture clears the looks.
  const QImage& Background() const { return m_background; }
  void SetBackground(const QImage& strip);
  const QImage& Icon() const { return m_icon; }
  void SetIcon(const QImage& strip);
  // One look cut from a strip; empty when there is no strip.
  const TQuarvBitmap& BackgroundFrame(TState state) const { return m_bgFrames[state]; }
  const TQuarvBitmap& IconFrame(TState state) const { return m_iconFrames[state]; }

  QString Caption() const { return m_caption; }
  void SetCaption(const QString& value);
  // > 0: the background is a nine-grid with this margin; 0: stretched.
  int Border() const { return m_border; }
  void SetBorder(int value);
  bool Checked() const { return m_checked; }
  void SetChecked(bool value);
  bool Ellipse() const { return m_ellipse; }
  void SetEllipse(bool value);
  THorzAlignmentEnum HorzAlignment() const { return m_horz; }
  void SetHorzAlignment(THorzAlignmentEnum value);
  TVertAlignmentEnum VertAlignment() const { return m_vert; }
  void SetVertAlignment(TVertAlignmentEnum value);
  TIconPositionEnum IconPosition() const { return m_iconPosition; }
  void SetIconPosition(TIconPositionEnum value);
  int MarginBottom() const { return m_marginBottom; }
  void SetMarginBottom(int value);
  // The bounds follow the background's frame size.
  bool AutoSize() const { return m_autoSize; }
  void SetAutoSize(bool value);

  const TVclFont& FontIdle() const { return m_fonts[stNormal]; }
  const TVclFont& FontOver() const { return m_fonts[stHover]; }
  const TVclFont& FontDown() const { return m_fonts[stDown]; }
  const TVclFont& FontGray() const { return m_fonts[stDisabled]; }
  // Copies; null is ignored.
  void SetFontIdle(const TVclFont* font) { SetFont(stNormal, font); }
  void SetFontOver(const TVclFont* font) { SetFont(stHover, font); }
  void SetFontDown(const TVclFont* font) { SetFont(stDown, font); }
  void SetFontGray(const TVclFont* font) { SetFont(stDisabled, font); }

  // The action gives caption, enabled state and Checked, and is triggered
  // by a click; Checked set on the button goes back to a checkable action.
  QAction* Action() const { return m_action; }
  void SetAction(QAction* action);

  // The look the next paint uses.
  TState CurrentState() const;
  bool IsHover() const { return m_hover; }
  bool IsPressed() const { return m_pressed; }
  // The ellipse inside the bounds, or the bounds (left and top inclusive).
  bool InHitArea(const QPoint& local) const;

 Q_SIGNALS:
  void Click();
  // Around each paint (AfterPaint also when painting fails).
  void BeforePaint();
  void AfterPaint();
  // Inside the hit area only.
  void MouseDown(QMouseEvent* event);
  void MouseMove(QMouseEvent* event);
  void MouseUp(QMouseEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void SetFont(TState state, const TVclFont* font);
  static void CutStrip(const QImage& strip, std::array<TQuarvBitmap, 4>& frames);
  void DoAutoSize();
  void Paint(QPainter& painter);
  void ActionChanged();
  void LeaveHitArea();

  QImage m_background;
  QImage m_icon;
  std::array<TQuarvBitmap, 4> m_bgFrames;
  std::array<TQuarvBitmap, 4> m_iconFrames;
  std::array<TVclFont, 4> m_fonts;
  QString m_caption;
  int m_border = 0;
  bool m_checked = false;
  bool m_ellipse = false;
  THorzAlignmentEnum m_horz = haeCenter;
  TVertAlignmentEnum m_vert = vaeCenter;
  TIconPositionEnum m_iconPosition = ipeLeft;
  int m_marginBottom = 0;
  bool m_autoSize = false;
  bool m_hover = false;
  bool m_pressed = false;
  // A left press inside the bounds: released inside, it is a click.
  bool m_clickArmed = false;
  QPointer<QAction> m_action;
};

}  // namespace quarv

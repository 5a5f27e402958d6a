#pragma once

// A horizontal slider that jumps to a click and paints a sound level bar
// over its track (never past the slider).
//
// GUI thread only.

#include <QRect>
#include <QSlider>

namespace quarv {

class TVolumeTrackBar : public QSlider {
 public:
  static constexpr QRgb kLevelColor = 0xFF008AFFu;

  explicit TVolumeTrackBar(QWidget* parent = nullptr);
  // The keys that move a bar a step: their release sends a volume, as a
  // mouse release does.
  static bool IsStepKey(int key);
  int Level() const { return m_level; }
  void SetLevel(int value);
  // The level bar: from x 12, 7 pixels high, vertically centred; empty
  // when there is nothing to show.
  QRect LevelRect() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int ThumbLength() const;
  int m_level = 0;
};

}  // namespace quarv

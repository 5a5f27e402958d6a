#pragma once

// A speed button whose glyph is a strip of frames.
//
// GUI thread only.

#include <QImage>
#include <QRect>
#include <QToolButton>

namespace quarv {

// A speed button whose glyph is a strip; with four frames (NumGlyphs 4) it
// shows the frame of its state: normal, hot, down.
class TWideImageSpeedButton : public QToolButton {
 public:
  explicit TWideImageSpeedButton(QWidget* parent = nullptr);
  const QImage& Glyph() const { return m_glyph; }
  void SetGlyph(const QImage& glyph);
  int NumGlyphs() const { return m_numGlyphs; }
  void SetNumGlyphs(int value);
  // A pressed button shifts its glyph by (1, 1) unless this is off.
  bool DownOffset() const { return m_downOffset; }
  void SetDownOffset(bool value);
  // 0 normal, 1 hot, 2 down.
  int SkinState() const;
  // The visible glyph area (one frame), as painted now.
  QRect GlyphRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_glyph;
  int m_numGlyphs = 1;
  bool m_downOffset = true;
};

}  // namespace quarv

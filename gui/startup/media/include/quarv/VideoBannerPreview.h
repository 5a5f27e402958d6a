#pragma once

// The banner dialog's preview: the idle picture with the banner and the
// caption drawn over it as the video module draws them into the camera's
// picture, scaled from the video size to the preview's size. The caption
// scrolls: its dialog moves the offset or the line shown.
//
// GUI thread only.

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "quarv/VideoTextParam.h"

namespace quarv {

class TVideoBannerPreview : public QWidget {
  Q_OBJECT

 public:
  // The caption's scroll periods.
  static constexpr int kHorzPeriodMs[] = {15000, 11000, 6000};
  static constexpr int kVertPeriodMs[] = {10000, 7000, 4000};

  // banner and caption live as long as the preview.
  TVideoBannerPreview(const TVideoTextParam& banner, const TVideoTextParam& caption, QWidget* parent);

  // ---- the drawing rules ----
  // Where the paint box goes in the panel: the video size centred when the
  // panel holds it, else the video's aspect ratio fitted and centred.
  static QRect PreviewRect(const QSize& panel, const QSize& video);
  // A band in a picture of that size: its top PercentY percent of the
  // height above the bottom edge, PercentH percent high, full width.
  static QRect BandRect(const QSize& picture, double percentY, double percentH);
  // A font size at the preview's scale (rounded, at least 1).
  static int ScaledFontSize(int size, double scale);
  // The text's size as the font gives it: the pixel height, else the point size.
  static int FontSize(const QFont& font);
  // The horizontal caption's x offset after the time of its cycle.
  static int HorizontalOffset(int width, int64_t elapsedMs, TVideoTextSpeed speed);
  // The caption's lines (line feeds, a carriage return before one dropped).
  static QStringList CaptionLines(const QString& text);
  // The caption as one line: its line breaks become blanks.
  static QString CaptionLine(const QString& text);

  // Preview width / video width.
  double Scale() const { return m_scale; }
  void SetScale(double scale) { m_scale = scale; }
  int ScrollOffset() const { return m_offset; }
  void SetScrollOffset(int offset) { m_offset = offset; }
  int LineIndex() const { return m_lineIndex; }
  void SetLineIndex(int index) { m_lineIndex = index; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintBand(QPainter& painter, const TVideoTextParam& param, bool caption);

  const TVideoTextParam& m_banner;
  const TVideoTextParam& m_caption;
  double m_scale = 1.0;
  int m_offset = 0;
  int m_lineIndex = 0;
};

}  // namespace quarv

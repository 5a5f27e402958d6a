/*
 * Paints a preview of a video picture with a banner and a caption band over it. Each repaint fills
 * the widget with the idle image, or black if there is none, then hands the enabled bands to
 * PaintBand, the caption last so that it lies on top. PaintBand gets geometry, font size and text
 * from the static helpers, which keep no state. The caption's position comes from m_offset or
 * m_lineIndex, depending on its direction, and the font size follows m_scale; painting only reads
 * these three.
 */
#include "quarv/VideoBannerPreview.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "quarv/PalvoPictures.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvMathfn.h"

namespace quarv {

namespace {

QColor PreviewColour(TColor colour) { return QColor::fromRgba(TQuarvGpfn::ColorToARGB(colour)); }

int PreviewRound(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

TVideoBannerPreview::TVideoBannerPreview(const TVideoTextParam& banner, const TVideoTextParam& caption,
                                         QWidget* parent)
    : QWidget(parent), m_banner(banner), m_caption(caption) {
  // Qt no longer clears the background first, so paintEvent has to cover the whole rectangle
  // before it draws the bands.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// A video that fits is centred at its own size and not enlarged: 320x240 in a 400x300 panel lands
// at (40, 30). An empty video size yields the whole panel.
QRect TVideoBannerPreview::PreviewRect(const QSize& panel, const QSize& video) {
  if (video.isEmpty()) return QRect(QPoint(), panel);
  if (panel.width() >= video.width() && panel.height() >= video.height()) {
    return QRect(QPoint((panel.width() - video.width()) / 2, (panel.height() - video.height()) / 2), video);
  }
  return TQuarvMathfn::CenterFitRect(QRect(QPoint(), video), QRect(QPoint(), panel));
}

// percentY runs from the bottom edge up to the band's top. With a picture 200 high, 20 and 10 give
// a top of 160 and a height of 20.
QRect TVideoBannerPreview::BandRect(const QSize& picture, double percentY, double percentH) {
  const int height = picture.height();
  return QRect(0, PreviewRound(height - height * percentY / 100), picture.width(),
               PreviewRound(height * percentH / 100));
}

int TVideoBannerPreview::ScaledFontSize(int size, double scale) {
  // QFont accepts only pixel sizes above zero, hence the floor of 1 for tiny scales.
  return std::max(1, PreviewRound(size * scale));
}

int TVideoBannerPreview::FontSize(const QFont& font) {
  // pixelSize() is -1 for a font set in points; the point size then counts as pixels, without a
  // DPI conversion.
  return font.pixelSize() > 0 ? font.pixelSize() : PreviewRound(font.pointSizeF());
}

// Starts at width, just past the right edge, and moves left by one width per period: at 300 wide,
// a quarter period gives 225. Past a full period the result turns negative; there is no wrap here.
int TVideoBannerPreview::HorizontalOffset(int width, int64_t elapsedMs, TVideoTextSpeed speed) {
  const double seconds = static_cast<double>(elapsedMs) / 1000;
  return width - PreviewRound(width * seconds * 1000 / kHorzPeriodMs[speed]);
}

QStringList TVideoBannerPreview::CaptionLines(const QString& text) {
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return lines.split(QLatin1Char('\n'));
}

QString TVideoBannerPreview::CaptionLine(const QString& text) {
  QString line = text;
  // The pair goes first; otherwise one line break would become two blanks.
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return line;
}

void TVideoBannerPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRect box = rect();
  const QImage& idle = Pictures().Video().Settings().GetBitmap().GetGPImage();
  if (idle.isNull())
    painter.fillRect(box, Qt::black);
  else
    painter.drawImage(QRectF(box), idle);
  if (m_banner.Enabled) PaintBand(painter, m_banner, false);
  if (m_caption.Enabled) PaintBand(painter, m_caption, true);
}

void TVideoBannerPreview::PaintBand(QPainter& painter, const TVideoTextParam& param, bool caption) {
  const QRect band = BandRect(size(), param.PercentY, param.PercentH);
  if (band.height() <= 0) return;
  if (!param.BgClear) painter.fillRect(band, PreviewColour(param.BgColor));
  QFont font = param.Font.Font;
  font.setPixelSize(ScaledFontSize(FontSize(font), m_scale));
  painter.setFont(font);
  painter.setPen(PreviewColour(param.Font.Color));
  painter.save();
  painter.setClipRect(band);
  if (!caption) {
    static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    painter.drawText(band, static_cast<int>(kAlign[param.Align] | Qt::AlignVCenter), param.Text);
  } else if (param.Direction == vtdHorz) {
    const QString line = CaptionLine(param.Text);
    const QRect from(band.left() + m_offset, band.top(), QFontMetrics(font).horizontalAdvance(line) + 1,
                     band.height());
    painter.drawText(from, static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, line);
  } else {
    const QStringList lines = CaptionLines(param.Text);
    // split() yields at least one entry even for empty text, so the upper bound never drops below
    // 0.
    const QString line = lines.value(std::clamp(m_lineIndex, 0, static_cast<int>(lines.size()) - 1));
    painter.drawText(band, static_cast<int>(Qt::AlignHCenter | Qt::AlignVCenter) | Qt::TextSingleLine, line);
  }
  painter.restore();
}

}  // namespace quarv

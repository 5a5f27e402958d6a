/*
 * Hands out constant references to brushes that are built with the TStockBrushes object and live
 * inside it, so a caller copies a brush before altering it and a reference lasts only as long as
 * that object.
 */
#pragma once

// Five opaque solid brushes shared by the whole program.

#include <QBrush>
#include <QColor>

namespace quarv {

class TStockBrushes {
 public:
  const QBrush& BlackBrush() const { return m_black; }
  const QBrush& BlueBrush() const { return m_blue; }
  const QBrush& GrayBrush() const { return m_gray; }
  const QBrush& SilverBrush() const { return m_silver; }
  const QBrush& WhiteBrush() const { return m_white; }

 private:
  QBrush m_black{QColor::fromRgba(0xFF000000u)};
  QBrush m_blue{QColor::fromRgba(0xFF0000FFu)};
  QBrush m_gray{QColor::fromRgba(0xFF808080u)};
  QBrush m_silver{QColor::fromRgba(0xFFC0C0C0u)};
  QBrush m_white{QColor::fromRgba(0xFFFFFFFFu)};
};
const TStockBrushes& StockBrushes();

}  // namespace quarv

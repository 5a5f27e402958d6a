#pragma once

// A solid or 8 x 8 hatched brush kept in object XML; the Qt brush is built
// lazily and rebuilt after a property changed.

#include <QBrush>
#include <QImage>

#include "quarv/ChangeNotifier.h"
#include "quarv/GdipTypes.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

class TQuarvBrush : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // Fires after any property changed.
  TChangeNotifier OnChange;

  TQuarvBrushTypeEnum BrushType() const { return m_brushType; }
  void SetBrushType(TQuarvBrushTypeEnum value);
  TGPColor SolidColor() const { return m_solidColor; }
  void SetSolidColor(TGPColor value);
  TGPHatchStyle HatchStyle() const { return m_hatchStyle; }
  void SetHatchStyle(TGPHatchStyle value);
  TGPColor HatchForeColor() const { return m_hatchForeColor; }
  void SetHatchForeColor(TGPColor value);
  TGPColor HatchBackColor() const { return m_hatchBackColor; }
  void SetHatchBackColor(TGPColor value);

  // Rebuilt after a property changed; do not keep it past a change.
  const QBrush& GetGPBrush() const;

 private:
  void Changed();

  TQuarvBrushTypeEnum m_brushType = bteSolid;
  TGPColor m_solidColor = 0xFF000000u;
  TGPHatchStyle m_hatchStyle = HatchStyleHorizontal;
  TGPColor m_hatchForeColor = 0xFF000000u;
  TGPColor m_hatchBackColor = 0xFFFFFFFFu;
  mutable QBrush m_brush;
  mutable bool m_dirty = true;
};

// The 8 x 8 texture of a hatch style.
QImage HatchTexture(TGPHatchStyle style, TGPColor foreColor, TGPColor backColor);

}  // namespace quarv

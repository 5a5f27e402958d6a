/*
 * Draws as a freehand line does, but takes the highlight pen from the design data.
 */
#include "quarv/HighlightLineMeta.h"

#include "quarv/WBDataRecall.h"

namespace quarv {

const TClassInfo& THighlightLineMeta::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<THighlightLineMeta>(QStringLiteral("THighlightLineMeta"),
                                                                       &TFreedomLineMeta::StaticClassInfo())
                                     .Build();
  return info;
}

void THighlightLineMeta::ApplyDesignData(const TDesignData& data) {
  TFreedomLineMeta::ApplyDesignData(data);
  // Comes last, since the base call has just assigned the normal pen and would otherwise win.
  Pen().Assign(&data.HighlightPen());
}

}  // namespace quarv

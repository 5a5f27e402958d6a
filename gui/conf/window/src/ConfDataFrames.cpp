/*
 * Makes the frame for one kind of data area: a factory registered in the GUI services is tried
 * first, and a plain base frame stands in when the registry, the factory or its result is missing.
 */
#include "quarv/ConfDataFrames.h"

#include "quarv/BaseConfMainFram.h"

namespace quarv {

TBaseConfMainFrame* CreateConfDataFrame(TConfDataOpLayoutEnum kind, QWidget* owner) {
  TConfDataFrames* frames = GuiServices().Get<TConfDataFrames>();
  if (frames != nullptr) {
    const TConfDataFrames::TFactory& factory = frames->Kind(kind);
    if (factory) {
      if (TBaseConfMainFrame* frame = factory(owner)) return frame;
    }
  }
  return CreateFrame<TBaseConfMainFrame>(owner);
}

}  // namespace quarv

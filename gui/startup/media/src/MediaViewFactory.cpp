/*
 * Looks up the registered TMediaViewFactory on each call and uses its creation callbacks. Without
 * a factory or callback, a video view falls back to TTestPatternView, while a camera control strip
 * falls back to null.
 */
#include "quarv/MediaViewFactory.h"

#include "quarv/GuiServices.h"
#include "quarv/TestPatternView.h"

namespace quarv {

TVideoViewIntf* TMediaViewFactory::NewVideoView(QWidget* parent, int videoType, int64_t groupId,
                                                TGroupType groupType) {
  auto* factory = GuiServices().Get<TMediaViewFactory>();
  if (factory != nullptr && factory->CreateVideoView)
    return factory->CreateVideoView(parent, videoType, groupId, groupType);
  return new TTestPatternView(parent, videoType, groupId, groupType);
}

TCamCtrlStripIntf* TMediaViewFactory::NewCamCtrlStrip(QWidget* parent) {
  auto* factory = GuiServices().Get<TMediaViewFactory>();
  if (factory != nullptr && factory->CreateCamCtrlStrip) return factory->CreateCamCtrlStrip(parent);
  // Callers have to handle null here.
  return nullptr;
}

}  // namespace quarv

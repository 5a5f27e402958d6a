#pragma once

// The registration point of the video views the media settings embed: an
// entry of the services object (GuiServices().Get<TMediaViewFactory>()).
// The conference window installs its own view and camera strip here; with
// no entry, or an empty member, the settings show their test-pattern view
// and no strip.
//
// GUI thread only.

#include <cstdint>
#include <functional>

#include "quarv/UIType.h"

class QWidget;

namespace quarv {

class TCamCtrlStripIntf;
class TVideoViewIntf;

class TMediaViewFactory {
 public:
  // A view for one video type (1: my own camera) of a group, child of parent.
  std::function<TVideoViewIntf*(QWidget* parent, int videoType, int64_t groupId, TGroupType groupType)>
      CreateVideoView;
  std::function<TCamCtrlStripIntf*(QWidget* parent)> CreateCamCtrlStrip;

  // What the services object's entry makes, else the defaults above.
  static TVideoViewIntf* NewVideoView(QWidget* parent, int videoType, int64_t groupId, TGroupType groupType);
  static TCamCtrlStripIntf* NewCamCtrlStrip(QWidget* parent);
};

}  // namespace quarv

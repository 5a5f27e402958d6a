#pragma once

// The registry of the conference window's data-area frames: one factory per
// kind (whiteboard, document share, vote, application share), entered by
// the areas that build those frames (GuiServices().Provide<TConfDataFrames>
// or ConfDataFramesIn). The window asks it when it creates its frames; an
// empty factory gives a plain TBaseConfMainFrame, shown or hidden as the
// layout says.
//
// GUI thread only.

#include <array>
#include <functional>
#include <memory>

#include "quarv/Conf.h"
#include "quarv/GuiServices.h"

class QWidget;

namespace quarv {

class TBaseConfMainFrame;

class TConfDataFrames {
 public:
  // Creates a frame with the panel as owner and parent.
  using TFactory = std::function<TBaseConfMainFrame*(QWidget* owner)>;
  static constexpr int kKindCount = 4;

  TFactory& Kind(TConfDataOpLayoutEnum kind) { return Kinds[static_cast<int>(kind)]; }

  // Indexed by TConfDataOpLayoutEnum.
  std::array<TFactory, kKindCount> Kinds;
};

// The registry in the services object, made there when it has none yet.
inline TConfDataFrames& ConfDataFramesIn(TGuiServices& services) {
  if (services.Get<TConfDataFrames>() == nullptr)
    services.Provide<TConfDataFrames>(std::make_shared<TConfDataFrames>());
  return *services.Get<TConfDataFrames>();
}

// The frame of a kind from the registry in force, or a plain frame.
TBaseConfMainFrame* CreateConfDataFrame(TConfDataOpLayoutEnum kind, QWidget* owner);

}  // namespace quarv

#pragma once

// The registry of the IM main window's frames: one factory per tab and one
// for the search results, entered by the areas that build those frames
// (GuiServices().Provide<TIMMainFrames>). The window asks it when it
// creates a tab's frame; an empty factory gives a plain TBaseIMMainFrame.
//
// GUI thread only.

#include <array>
#include <functional>
#include <memory>

#include "quarv/GuiServices.h"

class QWidget;

namespace quarv {

class TBaseIMMainFrame;

// The tabs, in their order on the tab bar.
enum class TIMMainTab { Friends = 0, Organization = 1, CrowdDiscussion = 2, Conferences = 3, Recent = 4 };
inline constexpr int kIMMainTabCount = 5;

class TIMMainFrames {
 public:
  // Creates a frame with the panel as owner and parent.
  using TFactory = std::function<TBaseIMMainFrame*(QWidget* owner)>;

  TFactory& Tab(TIMMainTab tab) { return Tabs[static_cast<int>(tab)]; }

  std::array<TFactory, kIMMainTabCount> Tabs;
  // The search results, shown while the search box holds text.
  TFactory SearchFrame;
};

// The registry in the services object, made there when it has none yet:
// each area's registration may run first.
inline TIMMainFrames& IMMainFramesIn(TGuiServices& services) {
  if (services.Get<TIMMainFrames>() == nullptr)
    services.Provide<TIMMainFrames>(std::make_shared<TIMMainFrames>());
  return *services.Get<TIMMainFrames>();
}

// The frame of a tab or of the search from the registry in force, or a
// plain frame when the registry has none.
TBaseIMMainFrame* CreateIMMainFrame(const TIMMainFrames::TFactory& factory, QWidget* owner);

}  // namespace quarv

/*
 * Builds a main window tab's frame with the registered factory, and falls back to a plain
 * TBaseIMMainFrame when the factory is empty or returns null.
 */
#include "quarv/BaseIMMainFrame.h"

#include "quarv/IMMainFrames.h"

namespace quarv {

TBaseIMMainFrame::TBaseIMMainFrame(QWidget* owner) : TBaseFrame(owner) {}

TBaseIMMainFrame::~TBaseIMMainFrame() = default;

TBaseIMMainFrame* CreateIMMainFrame(const TIMMainFrames::TFactory& factory, QWidget* owner) {
  TBaseIMMainFrame* frame = factory ? factory(owner) : nullptr;
  if (frame == nullptr) frame = CreateFrame<TBaseIMMainFrame>(owner);
  return frame;
}

}  // namespace quarv

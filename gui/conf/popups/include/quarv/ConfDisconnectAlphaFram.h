#pragma once

// TConfDisconnectAlphaFrame: covers a window with a darkened still picture
// of it while the connection to the server is lost. Made on the owner (the
// conference window or the second-screen window), it grabs the owner's look
// at that moment, darkens it by half (black at alpha 128) and lies above
// every other control of the owner; it keeps that size and picture until
// the owner frees it. No text is drawn: the caption and the title bar tell
// the state.
//
// GUI thread only.

#include <QImage>

#include "quarv/BaseConfMainFram.h"

namespace quarv {

class TConfDisconnectAlphaFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  // The black laid over the owner's picture.
  static constexpr int kDarkenAlpha = 128;

  // The owner must be a widget; the frame shows itself at once.
  explicit TConfDisconnectAlphaFrame(QWidget* owner);
  ~TConfDisconnectAlphaFrame() override;

  const QImage& Bitmap() const { return FBitmap; }
  // The picture, darkened by half.
  static QImage Darkened(const QImage& picture);

  QWidget* PaintBox = nullptr;

 private:
  QImage FBitmap;
};

}  // namespace quarv

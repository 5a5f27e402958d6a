#pragma once

// TAudioPlayerContent: a voice message inside a balloon, shown by a voice
// player frame the view owns (a child of its viewport) and placed over the
// piece's box whenever the row is painted.
//
// GUI thread only.

#include <QPointer>

#include "quarv/BaseRectContent.h"
#include "quarv/IMAudioMsgPlayerFram.h"

namespace quarv {

class TAudioPlayerContent : public TBaseRectContent {
 public:
  TAudioPlayerContent() : TBaseRectContent(TContentKind::AudioPlayer) {}
  ~TAudioPlayerContent() override { delete Player.data(); }

  QPointer<TIMAudioMsgPlayerFrame> Player;
};

}  // namespace quarv

/*
 * A TBaseFrame page for friend-request messages, driven entirely through its base interface; GUI
 * thread only.
 */
#pragma once

#include "quarv/BaseFram.h"

namespace quarv {

class TAddFriendMsgsFrame : public TBaseFrame {
  Q_OBJECT

 public:
  explicit TAddFriendMsgsFrame(QWidget* parent = nullptr);
};

}  // namespace quarv

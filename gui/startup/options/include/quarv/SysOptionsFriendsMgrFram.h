#pragma once

// The contact management page: blocked contacts and friend requests.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsFriendsMgrFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsFriendsMgrFrame(QWidget* owner = nullptr);
  ~TSysOptionsFriendsMgrFrame() override;

  static QString GetTitle();
};

}  // namespace quarv

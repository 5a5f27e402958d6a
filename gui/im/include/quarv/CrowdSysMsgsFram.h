/*
 * The crowd system messages page, used through TBaseFrame; without a parent, no Qt parent frees
 * it.
 */
#pragma once

#include "quarv/BaseFram.h"

namespace quarv {

class TCrowdSysMsgsFrame : public TBaseFrame {
  Q_OBJECT

 public:
  explicit TCrowdSysMsgsFrame(QWidget* parent = nullptr);
};

}  // namespace quarv

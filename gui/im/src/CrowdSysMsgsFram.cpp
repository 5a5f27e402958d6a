/*
 * Builds a message frame with TBaseFrame's set-up for the given parent.
 */
#include "quarv/CrowdSysMsgsFram.h"

namespace quarv {

TCrowdSysMsgsFrame::TCrowdSysMsgsFrame(QWidget* parent) : TBaseFrame(parent) {}

}  // namespace quarv

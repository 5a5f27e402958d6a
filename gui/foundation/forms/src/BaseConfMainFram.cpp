#include "quarv/BaseConfMainFram.h"

#include "quarv/QuarvVclfn.h"

namespace quarv {

TBaseConfMainFrame::TBaseConfMainFrame(QWidget* owner) : TBaseFrame(owner) {
  // Qt's backing store already buffers every child.
  TQuarvVclfn::SetDoubleBuffered(this);
}

}  // namespace quarv

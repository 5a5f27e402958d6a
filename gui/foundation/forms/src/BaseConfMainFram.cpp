#include "quarv/BaseConfMainFram.h"

#include "quarv/FormClassRegistry.h"
#include "quarv/QuarvVclfn.h"

namespace quarv {

TBaseConfMainFrame::TBaseConfMainFrame(QWidget* owner) : TBaseFrame(owner) {
  // Qt's backing store already buffers every child.
  TQuarvVclfn::SetDoubleBuffered(this);
}

QUARV_REGISTER_FORM_CLASS(TBaseConfMainFrame,
                          [](QWidget* owner) -> QWidget* { return CreateFrame<TBaseConfMainFrame>(owner); });

}  // namespace quarv

#include "quarv/DataAreaWindows.h"

#include "quarv/ConfDataFrames.h"
#include "quarv/ConfDocShareFram.h"
#include "quarv/ConfWBoardFram.h"
#include "quarv/FormOpeners.h"
#include "quarv/SelectDocShareFileFrm.h"

namespace quarv {

void RegisterDataAreaWindows(TGuiServices& services) {
  TConfDataFrames& frames = ConfDataFramesIn(services);
  frames.Kind(cdleWBoard) = [](QWidget* owner) -> TBaseConfMainFrame* {
    return CreateFrame<TConfWBoardFrame>(owner);
  };
  frames.Kind(cdleDocShare) = [](QWidget* owner) -> TBaseConfMainFrame* {
    return CreateFrame<TConfDocShareFrame>(owner);
  };
  FormOpenersIn(services).SelectDocShareFile = [](QWidget* owner) {
    return TSelectDocShareFileForm::Execute(owner);
  };
}

}  // namespace quarv

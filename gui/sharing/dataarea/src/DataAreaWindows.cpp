/*
 * Fills two shared registries found in the services object, one for conference data frames and one
 * for form openers. Nothing is built here: each entry is a lambda that makes its frame or runs its
 * dialog when it is called, with the owner or parent given at that time.
 */
#include "quarv/DataAreaWindows.h"

#include "quarv/AnnotationCanvasFrame.h"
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
  TFormOpeners& openers = FormOpenersIn(services);
  openers.SelectDocShareFile = [](QWidget* owner) { return TSelectDocShareFileForm::Execute(owner); };
  openers.CreateAnnotationCanvas = [](QWidget* parent, const QString& wBoardId, const QSize& size) {
    return TAnnotationCanvasFrame::Create(parent, wBoardId, size);
  };
}

}  // namespace quarv

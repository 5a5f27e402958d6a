/*
 * Fills the shared GUI services with functions that open the conference tools, so callers can
 * reach these windows without including their headers.
 */
#include "quarv/ConfToolWindows.h"

#include "quarv/ConfDataFrames.h"
#include "quarv/ConfFileMgrFrm.h"
#include "quarv/ConfSipCallFrm.h"
#include "quarv/ConfVodMgrFrm.h"
#include "quarv/ConfVoteFram.h"
#include "quarv/FormOpeners.h"
#include "quarv/VideoRecordSettingsFrm.h"

namespace quarv {

// None of the lambdas captures anything, so they stay valid for as long as the services keep them.
void RegisterConfToolWindows(TGuiServices& services) {
  ConfDataFramesIn(services).Kind(cdleVote) = [](QWidget* owner) -> TBaseConfMainFrame* {
    return CreateFrame<TConfVoteFrame>(owner);
  };
  TFormOpeners& openers = FormOpenersIn(services);
  openers.ShowConfFileMgr = [](QWidget* owner, std::function<void(QWidget*)> onTransferBegin) -> QWidget* {
    return TConfFileMgrForm::Show(owner, onTransferBegin);
  };
  openers.IsConfFileTransferring = [] {
    // Find can give null, and the answer is then false; asking does not create a window.
    const TConfFileMgrForm* form = TConfFileMgrForm::Find();
    return form != nullptr && form->IsTransferring();
  };
  openers.ShowRecordSettings = [](QWidget* owner) { TVideoRecordSettingsForm::Execute(owner); };
  openers.ShowConfSipCall = [](QWidget* owner) { TConfSipCallForm::ShowForm(owner); };
  openers.ShowVodMgr = [](bool& created) -> QWidget* { return TConfVodMgrForm::ShowForm(created); };
}

}  // namespace quarv

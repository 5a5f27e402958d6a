// The crowd chat window's tab of the crowd's shared files: opened by the
// large button, its menu and a chat link's message for this crowd; the
// frame's uploads pass the window's file check.

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "quarv/Crowd.h"
#include "quarv/IMCrowdShareFram.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/NamedActions.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

void TIMPrivateChatForm::CreateCrowdShare() {
  acCrowdShareOpen = NewAction("acCrowdShareOpen", QStringLiteral("打开群共享"), false);
  acCrowdShareUploadFile = NewAction("acCrowdShareUploadFile", QStringLiteral("上传文件"), false);
  ppCrowdShareMenu = NewNamedMenu(this, "ppCrowdShareMenu");
  ppCrowdShareMenu->addActions({acCrowdShareOpen, acCrowdShareUploadFile});
  connect(acBigCrowdShare, &QAction::triggered, this, [this] { ShowCrowdShare(false); });
  connect(acCrowdShareOpen, &QAction::triggered, this, [this] { ShowCrowdShare(false); });
  connect(acCrowdShareUploadFile, &QAction::triggered, this, [this] { ShowCrowdShare(true); });
  // The actions exist for each kind of chat, but only a crowd's button gets the drop-down part; a
  // click on its main part still opens the tab.
  if (m_groupType == gtCrowd) {
    btnBigCrowdShare->setMenu(ppCrowdShareMenu);
    btnBigCrowdShare->setPopupMode(QToolButton::MenuButtonPopup);
  }
  WindowCtx().Bus().AddListener<TUIIMOpenCrowdShareFrameMsg>(this, &TIMPrivateChatForm::OnOpenCrowdShare);
}

TIMCrowdShareFrame* TIMPrivateChatForm::CrowdShareFrame() const { return m_crowdShareFrame; }

void TIMPrivateChatForm::ShowCrowdShare(bool upload) {
  auto* crowd = dynamic_cast<TCrowd*>(m_chatObject);
  // Chats that aren't crowds stop here, as does a window being torn down, which must not gain a
  // new frame.
  if (crowd == nullptr || m_destroying) return;
  // The frame is built on first use and then reused, so its list and running transfers outlast
  // switching tabs.
  if (m_crowdShareFrame == nullptr) {
    m_crowdShareFrame = CreateFrame<TIMCrowdShareFrame>(pnlFrames, crowd);
    AddSideFrame(m_crowdShareFrame);
    m_crowdShareFrame->OnCanUploadFile = [this](const QString& fileName) {
      QString prompt;
      const bool ok = CheckSendFile(fileName, prompt);
      // The prompt is shown whatever the result, so the check can pass a file and still have
      // something to say.
      if (!prompt.isEmpty()) ShowPrompt(prompt);
      return ok;
    };
  }
  ShowTab(ResCrowdShareTab.Text(), m_crowdShareFrame, true);
  ArrangeSidePanel(false);
  // Triggered last, when the frame exists and its tab is in front.
  if (upload) m_crowdShareFrame->acUploadFile->trigger();
}

void TIMPrivateChatForm::OnOpenCrowdShare(TUIIMOpenCrowdShareFrameMsg& msg) {
  const auto* crowd = dynamic_cast<const TCrowd*>(m_chatObject);
  // The message reaches each listening chat window; comparing ids lets only the crowd's own window
  // react.
  if (crowd != nullptr && crowd->GetCrowdID() == msg.CrowdID) ShowCrowdShare(false);
}

}  // namespace quarv

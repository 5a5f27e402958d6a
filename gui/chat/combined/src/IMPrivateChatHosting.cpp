// The chat window's side of the combined chat window: its host, and the
// close its host asks for.

#include <QLayout>

#include "quarv/IMPrivateChatFrm.h"
#include "quarv/ImCombineChatFrm.h"

namespace quarv {

TImCombineChatForm* TIMPrivateChatForm::Host() const { return m_host.data(); }

void TIMPrivateChatForm::SetHost(TImCombineChatForm* host) {
  if (m_host == host) return;
  m_host = host;
  if (host == nullptr && layout()->indexOf(pnlFormClient) < 0) {
    // The client panel comes back home.
    pnlFormClient->setParent(this);
    layout()->addWidget(pnlFormClient);
    pnlFormClient->show();
  }
  UpdateActions();
}

bool TIMPrivateChatForm::CloseHosted(bool forced) {
  m_forcedClose = forced;
  const bool closed = close();
  m_forcedClose = false;
  return closed;
}

}  // namespace quarv

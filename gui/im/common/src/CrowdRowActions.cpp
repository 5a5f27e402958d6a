/*
 * Runs the chat and the group SMS for the row of a crowd or a discussion. The owner's hook names
 * the current group, Update derives both actions' states from it, and Run updates before it
 * executes. A triggered action goes straight to Execute, which asks the hook again. The mail
 * button alone works on the group passed with the click and does not pass through the rules.
 */
#include "quarv/CrowdRowActions.h"

#include <QAction>
#include <QWidget>

#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/UserList.h"

namespace quarv {

namespace {

// Copies the member pointers into a list that does not own the users. For null, or an object that
// is neither a crowd nor a discussion, both casts fail and the list is empty.
QList<TUser*> MembersOfRow(TDrawObject* group) {
  const TRefUserList* members = nullptr;
  if (auto* crowd = dynamic_cast<TCrowd*>(group)) members = &crowd->RefUserList();
  if (auto* discussion = dynamic_cast<TDiscussion*>(group)) members = &discussion->RefUserList();
  QList<TUser*> users;
  if (members != nullptr)
    for (int i = 0; i < members->GetCount(); ++i) users << members->GetItem(i);
  return users;
}

}  // namespace

TCrowdRowActions::TCrowdRowActions(QWidget* owner, TGroupKind kind) : QObject(owner), m_owner(owner) {
  // The kind picks only the component names; from here on both kinds share the CrowdChat and
  // CrowdSMSSendText rules.
  const bool crowd = kind == TGroupKind::Crowd;
  Chat = NewNamedAction(this, crowd ? "acCrowdChat" : "acDiscussionChat");
  SMSSendText = NewNamedAction(this, crowd ? "acCrowdSMSSendText" : "acDiscussionSMSSendText");
  connect(Chat, &QAction::triggered, this, [this] { Execute(TRowAction::CrowdChat); });
  connect(SMSSendText, &QAction::triggered, this, [this] { Execute(TRowAction::CrowdSMSSendText); });
}

TDrawObject* TCrowdRowActions::CurrentGroup() const {
  TDrawObject* group = nullptr;
  if (OnQueryGroup) OnQueryGroup(group);
  return group;
}

void TCrowdRowActions::Update(const TRowActionEnv& env) {
  m_states = RowActionStates(TRowKind::Crowd, CurrentGroup(), env);
  // Visible first: hiding an action also disables it.
  Chat->setVisible(m_states.Visible(TRowAction::CrowdChat));
  Chat->setEnabled(m_states.Enabled(TRowAction::CrowdChat));
  SMSSendText->setVisible(m_states.Visible(TRowAction::CrowdSMSSendText));
  SMSSendText->setEnabled(m_states.Enabled(TRowAction::CrowdSMSSendText));
}

void TCrowdRowActions::Run(TRowAction action, const TRowActionEnv& env) {
  if (action != TRowAction::CrowdChat && action != TRowAction::CrowdSMSSendText) return;
  Update(env);
  if (m_states.Enabled(action)) Execute(action);
}

void TCrowdRowActions::ButtonClick(TDrawObject* group, TDestObjectButton button, const TRowActionEnv& env) {
  switch (button) {
    case ubeSMS:
      Run(TRowAction::CrowdSMSSendText, env);
      break;
    case ubeEmail:
      TPalvofn::MailToUsers(MembersOfRow(group));
      break;
    case ubeTextChat:
      Run(TRowAction::CrowdChat, env);
      break;
    default:
      break;
  }
}

// The SMS opener is optional: without installed openers, or with this one unset, the SMS command
// does nothing.
void TCrowdRowActions::Execute(TRowAction action) {
  TDrawObject* group = CurrentGroup();
  if (group == nullptr) return;
  if (action == TRowAction::CrowdChat) {
    TPalvoFormfn::OpenPrivateChat(group);
  } else if (TFormOpeners* openers = InstalledFormOpeners(); openers && openers->ShowSMSToUsers) {
    openers->ShowSMSToUsers(TQuarvVclfn::MonitorOf(m_owner), MembersOfRow(group));
  }
}

}  // namespace quarv

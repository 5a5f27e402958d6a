/*
 * Asks the user before a crowd or discussion is left, destroyed or renamed, then hands the request
 * to the matching command sender. The sender gets its request only after the box was accepted, and
 * a true result means the request was handed over, not that the server agreed. None of the
 * functions takes the object out of a list.
 */
#include "quarv/GroupChatCommands.h"

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdSender.h"
#include "quarv/Discussion.h"
#include "quarv/DiscussionSender.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/WindowContext.h"

namespace quarv {

// The id is copied and the question formatted before the box opens, so the crowd reference is not
// touched after it closes.
bool TGroupChatCommands::LeaveCrowd(QWidget* owner, const TCrowd& crowd) {
  const int64_t id = crowd.GetCrowdID();
  if (!SkinObject().Confirm(owner, WideFormat(ImStr().ConfirmLeaveCrowdFmt, crowd.CrowdName))) return false;
  WindowCtx().CmdSenders().Crowd().LeaveCrowd(id);
  return true;
}

bool TGroupChatCommands::DestroyCrowd(QWidget* owner, const TCrowd& crowd) {
  const int64_t id = crowd.GetCrowdID();
  if (!SkinObject().Confirm(owner, WideFormat(ImStr().ConfirmDestroyCrowdFmt, crowd.CrowdName))) return false;
  WindowCtx().CmdSenders().Crowd().DestroyCrowd(id);
  return true;
}

bool TGroupChatCommands::LeaveDiscussion(QWidget* owner, const TDiscussion& discussion) {
  const int64_t id = discussion.GetDiscussionID();
  if (!SkinObject().Confirm(owner,
                            WideFormat(ImStr().ConfirmLeaveDiscussionFmt, discussion.GetDisplayName())))
    return false;
  WindowCtx().CmdSenders().Discussion().LeaveDiscussion(id);
  return true;
}

bool TGroupChatCommands::RenameDiscussion(QWidget* owner, const QString& caption,
                                          const TDiscussion& discussion) {
  // Only the id is used once the box closed: the object may be gone by then.
  const int64_t id = discussion.GetDiscussionID();
  QString text = discussion.GetDisplayName();
  if (!TInputQueryForm::InputQuery(owner, caption, ImStr().InputNewDiscussionSubject, kMaxSubjectLength,
                                   QString(), text))
    return false;
  WindowContext& app = WindowCtx();
  // The comparison uses the name the discussion has now: typing "B" when it has meanwhile become
  // "B" sends nothing.
  TDiscussion* found = app.AllDiscussions().FindDiscussion(id);
  // Gone, or I left it, while the box was open; or nothing changed.
  if (found == nullptr || app.MyDiscussions().IndexOf(found) < 0 || text == found->GetDisplayName())
    return false;
  // The subject is stored first because the sender is given the object, not the text.
  found->Subject = text;
  app.CmdSenders().Discussion().ModifyDiscussion(*found);
  return true;
}

}  // namespace quarv

/*
 * Gives status menus their data and actions without exposing the application object. The current
 * status is read from the signed-in user and the entries from that user's settings, while changes
 * are handed to the user command sender. Without a user the status is usOffline and its
 * description empty.
 */
#include "quarv/MyStatusSource.h"

#include "quarv/CmdSenders.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/WindowContext.h"

namespace quarv {

bool TMyStatusSource::HasCurrentUser() const { return m_app.Me() != nullptr; }

std::vector<TStatusMenuEntry> TMyStatusSource::StatusEntries() const {
  const TMyConfig* config = CurrentMyConfig();
  // Stands in when CurrentMyConfig gives null. It must be declared before the reference below,
  // which may bind to it for the rest of the call.
  const TUserStatusList defaults;
  const TUserStatusList& list = config != nullptr ? config->UserStatusInfo().UserStatusList() : defaults;
  std::vector<TStatusMenuEntry> entries;
  entries.reserve(static_cast<size_t>(list.GetCount()));
  for (int i = 0; i < list.GetCount(); ++i) {
    const TUserStatus* status = list.GetItem(i);
    entries.push_back({status->Status, status->Desc(), status->GetDisplayText()});
  }
  return entries;
}

TUserStatusEnum TMyStatusSource::CurrentStatus() const {
  const TUser* me = m_app.Me();
  return me != nullptr ? me->IMUserInfo().GetStatus() : usOffline;
}

QString TMyStatusSource::CurrentStatusDesc() const {
  const TUser* me = m_app.Me();
  return me != nullptr ? me->IMUserInfo().StatusDesc : QString();
}

bool TMyStatusSource::IsOnline() const { return m_app.IsOnline(); }

QString TMyStatusSource::CurrentFmt() const { return AppStr().CurrentFmt; }

void TMyStatusSource::RememberQuietNotice() { m_app.SetQuietNoticePending(true); }

// Only passes the request on; CurrentStatus keeps reading whatever the user object holds.
void TMyStatusSource::ChangeMyStatus(TUserStatusEnum status, const QString& desc) {
  m_app.CmdSenders().User().ChangeMyStatus(status, desc);
}

}  // namespace quarv

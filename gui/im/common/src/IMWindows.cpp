/*
 * Hands one services object to each area's registration function in turn, so a new area's windows
 * are registered only once its function is called here. The reminder windows come first and the
 * main window last; new calls belong between them.
 */
#include "quarv/IMWindows.h"

namespace quarv {

void RegisterIMWindows(TGuiServices& services) {
  // The reminder queue first: the main window finds it when it is created.
  RegisterReminderWindows(services);
  RegisterUpdateWindows(services);
  RegisterUserInfoWindows(services);
  RegisterAvatarWindows(services);
  RegisterAddFriendWindows(services);
  RegisterCrowdInfoWindows(services);
  RegisterFriendsFrame(services);
  RegisterRecentFrame(services);
  RegisterOrganizationFrames(services);
  RegisterSearchWindows(services);
  RegisterServerSearchWindows(services);
  RegisterNewGroupWindows(services);
  RegisterCrowdDiscussionFrame(services);
  RegisterConferenceFrame(services);
  RegisterHistoryWindows(services);
  RegisterRequestWindows(services);
  RegisterMsgMgrWindows(services);
  RegisterIMMainWindow(services);
}

}  // namespace quarv

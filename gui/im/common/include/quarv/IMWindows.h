#pragma once

// Fills the window openers registry with the windows of the IM main window
// area: the main window itself, the reminder queue and its notices, and the
// update windows. The program calls it once, before the hidden main form is
// created.
//
// GUI thread only.

namespace quarv {

class TGuiServices;

void RegisterIMWindows(TGuiServices& services);

// Each area's own part of the registration.
void RegisterIMMainWindow(TGuiServices& services);
void RegisterReminderWindows(TGuiServices& services);
void RegisterUpdateWindows(TGuiServices& services);
void RegisterUserInfoWindows(TGuiServices& services);
void RegisterAvatarWindows(TGuiServices& services);
void RegisterAddFriendWindows(TGuiServices& services);
void RegisterCrowdInfoWindows(TGuiServices& services);
void RegisterFriendsFrame(TGuiServices& services);
void RegisterRecentFrame(TGuiServices& services);
void RegisterOrganizationFrames(TGuiServices& services);
void RegisterSearchWindows(TGuiServices& services);
void RegisterServerSearchWindows(TGuiServices& services);
void RegisterNewGroupWindows(TGuiServices& services);
void RegisterCrowdDiscussionFrame(TGuiServices& services);
void RegisterConferenceFrame(TGuiServices& services);
void RegisterHistoryWindows(TGuiServices& services);
void RegisterRequestWindows(TGuiServices& services);
void RegisterMsgMgrWindows(TGuiServices& services);

}  // namespace quarv

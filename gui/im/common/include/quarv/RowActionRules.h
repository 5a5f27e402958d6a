#pragma once

// Which actions a list row offers, and which of them may run, for every
// list that shows users, crowds and discussions or conferences: the
// friends, recent conversations, organisation and search tabs, the crowds
// and conferences tabs and, next, the chat and conference member lists.
// One rule per kind of row, whatever the list: the frames only say which
// object a row shows and what my connection, rights and modules are.
//
// GUI thread only (the rules read the users' and groups' state).

#include <cstdint>

#include "quarv/Modules.h"

namespace quarv {

class TDrawObject;
class WindowContext;

// The kinds of row; each has its own actions.
enum class TRowKind { User, Crowd, Conf, ConfMember };

// Every row action, grouped by the kind of row that has it.
enum class TRowAction : int {
  // A user's row.
  UserPrivateChat,
  UserSendFile,
  UserVideoChat,
  UserAudioChat,
  UserSipCallMobile,
  UserSipCallTelephone,
  UserSMSSendText,
  UserChangeMemoName,
  UserPersonalInfo,
  UserAddFriend,
  // A crowd's or discussion's row.
  CrowdChat,
  CrowdSMSSendText,
  // A conference's row.
  ConfEnter,
  // A row of the conference member list: the chair's on a member, mine on
  // my own device line.
  ConfChairGrantUserSpeak,
  ConfChairCancelUserSpeak,
  ConfChairGrantUserControl,
  ConfChairCancelUserControl,
  ConfChairGrantUserOperate,
  ConfChairCancelUserOperate,
  ConfChairKickUser,
  ConfChairDestroyMixer,
  ConfChairSetUserAsChair,
  ConfMeEnableDevice,
  ConfMeDisableDevice,
};
inline constexpr int kRowActionCount = static_cast<int>(TRowAction::ConfMeDisableDevice) + 1;
static_assert(kRowActionCount <= 32, "the states keep one bit per action");

// What the rules read beside the row's object: the connection, my rights
// and the modules present.
struct TRowActionEnv {
  bool Online = false;
  bool CanSip = false;
  bool CanSMS = false;
  TModules Modules;
  // The conference member list's: I chair the conference, I may mix
  // videos, a device switch is pending; the pressed device line (none,
  // or whether its device is in use).
  bool ConfChair = false;
  bool CanVideoMixer = false;
  bool DeviceSwitching = false;
  bool DevicePressed = false;
  bool DeviceInUse = false;

  static TRowActionEnv Of(const WindowContext& app);
  // The running application's: the one place the rows' actions reach it.
  static TRowActionEnv Current();
};

// Whether each action is offered (visible) and may run (enabled).
class TRowActionStates {
 public:
  bool Visible(TRowAction action) const { return (m_visible >> Bit(action)) & 1u; }
  bool Enabled(TRowAction action) const { return (m_enabled >> Bit(action)) & 1u; }
  void Set(TRowAction action, bool visible, bool enabled);
  // Bit n = action n.
  uint32_t VisibleBits() const { return m_visible; }
  uint32_t EnabledBits() const { return m_enabled; }

 private:
  static unsigned Bit(TRowAction action) { return static_cast<unsigned>(action); }
  uint32_t m_visible = 0;
  uint32_t m_enabled = 0;
};

// The states of a kind's actions for the object its row shows (a TUser, a
// TCrowd or TDiscussion, a TConf; null or an object of another kind when
// nothing is selected). Actions of the other kinds stay hidden.
//
// A user: chat, files and the memo name for registered users (account
// type 1), the memo name only for a friend; audio and video with the
// module, not with me and not while an audio or video chat with him is
// open; calls and SMS to his numbers with my rights (SMS with the SMS
// module), never to me; adding a friend for anyone but me, my friends and
// users of other servers; his profile always. Everything that sends waits
// for the connection.
// A crowd or discussion: its chat and the SMS to its members are always
// offered and run when one is selected, online (the SMS with my right).
// A conference: entering it is offered for a conference and runs online.
// A conference member (a TUser), for the chair and not for me: speaking
// for persons and SIP and H.323 endpoints, granted or withdrawn by its
// state; presenting and annotating for persons, granted while applied for,
// withdrawn unless none; the chair for registered users; removal for all
// but mixed videos, whose removal needs my mixing right. My own pressed
// device line offers enabling or disabling it, never while a switch is
// pending. The chair's actions run online.
TRowActionStates RowActionStates(TRowKind kind, const TDrawObject* row, const TRowActionEnv& env);

}  // namespace quarv

/*
 * Turns incoming messages and invitations into a queue of reminders and flashes their sources
 * while the queue holds any. The handlers for texts and invitations look up the source, then drop
 * the message, let it pass without a reminder or call PushReminder. Entries leave through
 * PopReminder, the Remove methods or Clear, and each removal is followed by ResetFlashOfGone for
 * the sources and UpdateTimer for the flash timer. Listeners may call back in while a pop runs, so
 * entries are marked Taken first and deleted later. Nothing comes in from the bus before
 * EnsureSubscribed.
 */
#include "quarv/MsgReminderMgr.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "MsgReminderRules.h"
#include "quarv/AppShareCmdSender.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AudioCmdSender.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMsgs.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfMsgs.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/EmailMsgs.h"
#include "quarv/FileTransCmdSender.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMWindows.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminder.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoLog.h"
#include "quarv/PubGroup.h"
#include "quarv/QMsgClassRegistry.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/ReminderChatWindows.h"
#include "quarv/SmsMsgs.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDBClasses.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// May be null when no such service is provided, so the callers check it and then go on without
// notices or call states.
IReminderChatWindows* ChatWindows() { return GuiServices().Get<IReminderChatWindows>(); }

using reminderrules::Drop;
using reminderrules::FlashWindow;
using reminderrules::IsBlocked;
using reminderrules::IsQuiet;
using reminderrules::MyStatus;

// The chat settings in force; the defaults before a login.
bool AcceptDither() {
  const TMyConfig* config = CurrentMyConfig();
  return config == nullptr || config->IMChatFormInfo().AcceptDither;
}
bool AutoShowForm() {
  const TMyConfig* config = CurrentMyConfig();
  return config != nullptr && config->IMChatFormInfo().AutoShowForm;
}

QWidget* ChatFormOf(TRttiObject* source) {
  return TPalvoFormfn::FindPrivateChatForm(dynamic_cast<const TDrawObject*>(source));
}

bool IsWaiting(TRequestStatus status) {
  return status == TRequestStatus::rseWaitForYesNo || status == TRequestStatus::rseWaitForChat ||
         status == TRequestStatus::rseProcessing;
}

// A crowd or discussion: its settings, its join time; null source for another type.
struct TGroupView {
  TRttiObject* source = nullptr;
  uint8_t msgType = 0;
  bool skipPictures = false;
  int64_t joinTimeUtc = 0;
};

// An unknown id or another group type, public groups included, gives the default view with a null
// source; callers test source before they trust the other fields.
TGroupView FindChatGroup(TGroupType groupType, int64_t groupId) {
  TGroupView view;
  if (groupType == gtCrowd) {
    if (TCrowd* crowd = WindowCtx().AllCrowds().FindCrowd(groupId)) {
      view = {crowd, crowd->MsgType(), crowd->SkipPicMsg(), crowd->JoinTimeUTC};
    }
  } else if (groupType == gtDiscussion) {
    if (TDiscussion* discussion = WindowCtx().AllDiscussions().FindDiscussion(groupId)) {
      view = {discussion, discussion->MsgType(), discussion->SkipPicMsg(), discussion->JoinTimeUTC};
    }
  }
  return view;
}

// The received content (a payload that is no chat XML as its text); false
// for an empty one.
bool ReadContent(const TChatRecvTextMessageMsg& msg, TChatData& data) {
  return data.LoadReceivedPayload(msg.Data(), msg.TextID);
}

// Whether anything but pictures is left of the content.
bool HasNonPictureItem(const TChatData& data) {
  // One item of another type is enough, so a picture with a line of text counts as text. An empty
  // list gives false, like one with pictures only.
  const TChatItemList* items = data.ItemList();
  for (int i = 0; i < items->GetCount(); ++i) {
    if (dynamic_cast<const TPictureChatItem*>(items->GetItem(i)) == nullptr) return true;
  }
  return false;
}

}  // namespace

TMsgReminderMgr::TMsgReminderMgr() {
  setObjectName(QStringLiteral("MsgReminderMgr"));
  m_flashTimer = new TGuiTimer(this);
  m_flashTimer->SetInterval(kFlashIntervalMs);
  connect(m_flashTimer, &TGuiTimer::Timeout, this, &TMsgReminderMgr::FlashTick);
}

TMsgReminderMgr::~TMsgReminderMgr() {
  if (m_subscribed) MsgMonitor().RemoveListener(this);
}

void TMsgReminderMgr::EnsureSubscribed() {
  if (m_subscribed) return;
  // Set before Subscribe, so that a nested call cannot add the listeners twice; the destructor
  // also reads it to know whether there is anything to remove.
  m_subscribed = true;
  Subscribe();
}

void TMsgReminderMgr::Subscribe() {
  TQMsgMonitor& bus = MsgMonitor();
  // One list in the order of the subscription table: the group results and
  // invitations before the call invitations; group files, conference
  // notices, SMS and server notices between the binary messages and the
  // deleted accounts; mails after them.
  const std::function<void()> table[] = {
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupCreateResult); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupAdded); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupMeBeKicked); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupUserInvite); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupUserInviteAccepted); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupUserInviteRefused); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupUserAdded); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupUserDeleted); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupDestroyed); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupJoinFailure); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupApplyJoin); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupApplyAccepted); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupApplyRefused); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnVideoInvite); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnAudioInvite); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnAppShareInvite); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnFileInvite); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnRecvText); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnRecvBinary); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnGroupFileAdded); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnConfNotify); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnSmsRecvText); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnSysNoticeReport); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnUserDestroyed); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnEmailMailsReport); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnVideoClosed); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnAudioClosed); },
      [&] { bus.AddListener(this, &TMsgReminderMgr::OnQueryReminder); },
  };
  // The lambdas hold references to locals of this method, which is fine because they all run here,
  // in table order, before it returns.
  for (const auto& subscribe : table) subscribe();
}

// ---- the queue ----

void TMsgReminderMgr::PushReminder(TRttiObject* source, const TClassInfo& kind, const TQMsg& event) {
  if (source == nullptr) return;
  // These kinds keep one reminder for each source: the new one replaces the old and goes to the
  // end of the queue. Three texts in a row from one user leave one entry, made from the third. The
  // add-friend and SMS kinds do so for a TUser source only; other kinds pile up. Kinds are
  // compared by address, so callers must pass the StaticClassInfo object itself.
  const bool single =
      &kind == &TUIPrivateChatReminderMsg::StaticClassInfo() ||
      (dynamic_cast<TUser*>(source) != nullptr && (&kind == &TUIAddFriendReminderMsg::StaticClassInfo() ||
                                                   &kind == &TUISmsRecvTextReminderMsg::StaticClassInfo()));
  if (single) RemoveAllOf(source, &kind);
  m_list.Add(std::make_unique<TMsgReminder>(source, event, kind));
  TUINewMsgReminderPushedMsg pushed;
  WindowCtx().SendMsg(pushed);
  // If the removal above emptied the list, it has set the stop flag; this call clears it again,
  // and the running timer goes on without a restart.
  UpdateTimer();
}

// Takes the first entry of this source and kind in queue order. It is marked Taken, which hides it
// from the Has and First lookups while listeners run, and is deleted at the end. With notify the
// reminder message of that kind goes out first; then come the follow-ups of the kind and the
// popped message. A pop started by a listener in the meantime returns at once, and one that finds
// no entry sends nothing.
void TMsgReminderMgr::PopReminder(TRttiObject* source, const TClassInfo& kind, bool notify) {
  if (m_popping) return;
  m_popping = true;
  std::vector<TRttiObject*> sources;
  // Runs on every path, an exception of a listener included: the taken
  // entries go, the timer follows the list and the flag is cleared.
  struct TFinish {
    TMsgReminderMgr& self;
    std::vector<TRttiObject*>& sources;
    ~TFinish() {
      // The order matters: ResetFlashOfGone and UpdateTimer count Taken entries as still queued,
      // so these must be gone first, or the source would stay shifted and the timer would run on.
      self.m_list.RemoveTaken();
      self.ResetFlashOfGone(sources);
      self.UpdateTimer();
      self.m_popping = false;
    }
  } finish{*this, sources};

  TMsgReminder* entry = nullptr;
  for (int i = 0; i < m_list.Count() && entry == nullptr; ++i) {
    TMsgReminder* item = m_list.GetItem(i);
    if (!item->Taken && item->Object() == source && &item->Kind() == &kind) entry = item;
  }
  if (entry == nullptr) return;
  entry->Taken = true;
  sources.push_back(source);
  // The listeners may remove entries: keep what the steps below need.
  const std::unique_ptr<TQMsg> event = entry->Message().CloneMsg();
  if (notify) {
    std::unique_ptr<TQMsg> msg = TQMsgClassRegistry::Instance().CreateMsg(kind);
    // The cast also gives null when the registry made no message, and then nothing is sent.
    if (auto* reminderMsg = dynamic_cast<TBaseReminderMsg*>(msg.get())) {
      reminderMsg->GroupOrUser = source;
      WindowCtx().SendMsg(*reminderMsg);
    }
  }
  if (&kind == &TUIPrivateChatReminderMsg::StaticClassInfo()) {
    CloseInviteNoticeOf(*event, source);
  } else if (&kind == &TUIAddCrowdReminderMsg::StaticClassInfo() ||
             &kind == &TUIAddDiscussionReminderMsg::StaticClassInfo()) {
    ShowGroupSysMsg(*event, source);
  }
  SendPoped();
}

// Marks the matches first and deletes them in one go, so the indexes do not shift during the loop.
// Entries a running pop has already taken are skipped and not counted. It neither sends the popped
// message nor updates the timer: each caller does that, from the count returned.
template <class Pred>
int TMsgReminderMgr::DeleteWhere(Pred pred) {
  int count = 0;
  std::vector<TRttiObject*> sources;
  for (int i = 0; i < m_list.Count(); ++i) {
    TMsgReminder* item = m_list.GetItem(i);
    if (!item->Taken && pred(*item)) {
      item->Taken = true;
      sources.push_back(item->Object());
      ++count;
    }
  }
  // Outside a pop every taken entry is one of these; inside one the pop's
  // own entry goes a little earlier than it would have, which it allows for.
  if (count > 0) m_list.RemoveTaken();
  ResetFlashOfGone(sources);
  return count;
}

// Matches the class of the stored message, not the reminder kind, and a base class covers those
// derived from it. The group type narrows group invitations only: with gtCrowd an invitation to a
// discussion stays, while a matching message of another class goes whatever the type. gtNone turns
// the filter off.
void TMsgReminderMgr::RemoveReminders(TRttiObject* source, const TClassInfo& eventClass,
                                      TGroupType groupType) {
  const int count = DeleteWhere([&](const TMsgReminder& item) {
    if (item.Object() != source || !item.Message().ClassInfo().InheritsFrom(eventClass)) return false;
    if (groupType == gtNone) return true;
    const auto* invite = dynamic_cast<const TGroupUserInviteMsg*>(&item.Message());
    return invite == nullptr || invite->GroupType == groupType;
  });
  for (int i = 0; i < count; ++i) SendPoped();
  UpdateTimer();
}

void TMsgReminderMgr::RemoveFileReminders(TRttiObject* user, const QString& fileId) {
  const int count = DeleteWhere([&](const TMsgReminder& item) {
    const auto* invite = dynamic_cast<const TFileTransIMFileInviteMsg*>(&item.Message());
    return item.Object() == user && invite != nullptr && invite->FileID == fileId;
  });
  // One popped message for each deleted entry, as in RemoveReminders; RemoveAllOf sends a single
  // one for the whole batch.
  for (int i = 0; i < count; ++i) SendPoped();
  UpdateTimer();
}

// A null kind means every kind. When nothing matches, no message is sent, which lets PushReminder
// call this before each single reminder.
void TMsgReminderMgr::RemoveAllOf(TRttiObject* source, const TClassInfo* kind) {
  const int count = DeleteWhere([&](const TMsgReminder& item) {
    return item.Object() == source && (kind == nullptr || &item.Kind() == kind);
  });
  if (count == 0) return;
  SendPoped();
  UpdateTimer();
}

bool TMsgReminderMgr::HasReminder(TRttiObject* source, const TClassInfo* kind) const {
  for (int i = 0; i < m_list.Count(); ++i) {
    const TMsgReminder* item = m_list.GetItem(i);
    if (!item->Taken && item->Object() == source && (kind == nullptr || &item->Kind() == kind)) return true;
  }
  return false;
}

// The oldest entry that no pop has taken, or null. The list owns it, so the pointer is good only
// until that entry is removed.
TMsgReminder* TMsgReminderMgr::FirstReminder() const {
  for (int i = 0; i < m_list.Count(); ++i) {
    if (!m_list.GetItem(i)->Taken) return m_list.GetItem(i);
  }
  return nullptr;
}

TMsgReminder* TMsgReminderMgr::FirstReminderOf(TRttiObject* source) const {
  for (int i = 0; i < m_list.Count(); ++i) {
    TMsgReminder* item = m_list.GetItem(i);
    if (!item->Taken && item->Object() == source) return item;
  }
  return nullptr;
}

bool TMsgReminderMgr::Flashing() const { return m_flashTimer->IsActive(); }

void TMsgReminderMgr::Clear() {
  std::vector<TRttiObject*> sources;
  // Collected before the list is emptied, since the entries hold the pointers needed to reset the
  // flash flags. No popped message is sent here.
  for (int i = 0; i < m_list.Count(); ++i) sources.push_back(m_list.GetItem(i)->Object());
  m_list.Clear();
  ResetFlashOfGone(sources);
  UpdateTimer();
}

void TMsgReminderMgr::SendPoped() {
  TUINewMsgReminderPopedMsg poped;
  WindowCtx().SendMsg(poped);
}

// ---- flashing ----

void TMsgReminderMgr::UpdateTimer() {
  // Starts the timer only when it is idle, so a new reminder does not disturb the rhythm. An empty
  // list just raises the stop flag, and the next FlashTick stops the timer; a reminder pushed
  // before that tick lowers the flag and the flashing goes on.
  if (m_list.Count() > 0) {
    if (!m_flashTimer->IsActive()) m_flashTimer->Start();
    m_stopFlash = false;
  } else if (m_flashTimer->IsActive()) {
    m_stopFlash = true;
  }
}

void TMsgReminderMgr::FlashTick() {
  // The tick that finds the stop flag still runs, so that the tray and the
  // lists settle once more.
  if (m_stopFlash) {
    m_flashTimer->Stop();
    m_stopFlash = false;
  }
  // Each source flips once a tick, however many reminders it has. Without this list a source with
  // two entries would flip twice and seem not to flash at all.
  std::vector<TRttiObject*> flipped;
  for (int i = 0; i < m_list.Count(); ++i) {
    TRttiObject* source = m_list.GetItem(i)->Object();
    if (std::find(flipped.begin(), flipped.end(), source) != flipped.end()) continue;
    flipped.push_back(source);
    SetSourceFlashOn(source, !SourceFlashOn(source));
  }
  TUIIMFlashOffsetChangedMsg changed;
  WindowCtx().SendMsg(changed);
}

// Expects the removed entries to be out of m_list already. A source with another reminder left
// keeps its flag and its place in the rhythm.
void TMsgReminderMgr::ResetFlashOfGone(const std::vector<TRttiObject*>& sources) {
  for (TRttiObject* source : sources) {
    bool listed = false;
    for (int i = 0; i < m_list.Count() && !listed; ++i) listed = m_list.GetItem(i)->Object() == source;
    // An avatar never stays shifted once nothing of its source is queued.
    if (!listed) SetSourceFlashOn(source, false);
  }
}

// The flag lives on the source object, so all its reminders share one flash state. A source of
// another type reads as off, and SetSourceFlashOn leaves it alone.
bool SourceFlashOn(const TRttiObject* source) {
  if (const auto* user = dynamic_cast<const TUser*>(source)) return user->FlashOn;
  if (const auto* group = dynamic_cast<const TPubGroup*>(source)) return group->FlashOn;
  if (const auto* crowd = dynamic_cast<const TCrowd*>(source)) return crowd->FlashOn;
  if (const auto* discussion = dynamic_cast<const TDiscussion*>(source)) return discussion->FlashOn;
  return false;
}

void SetSourceFlashOn(TRttiObject* source, bool on) {
  if (auto* user = dynamic_cast<TUser*>(source)) user->FlashOn = on;
  if (auto* group = dynamic_cast<TPubGroup*>(source)) group->FlashOn = on;
  if (auto* crowd = dynamic_cast<TCrowd*>(source)) crowd->FlashOn = on;
  if (auto* discussion = dynamic_cast<TDiscussion*>(source)) discussion->FlashOn = on;
}

// ---- the rules ----

bool TMsgReminderMgr::ConversationSeen(TRttiObject* source) const {
  // Combined chat windows stay off: only the source's own window counts.
  QWidget* form = ChatFormOf(source);
  // Visible is enough, the window need not be active; that is why it is flashed, and a true result
  // tells the caller to push no reminder.
  if (form == nullptr || !form->isVisible()) return false;
  FlashWindow(form);
  return true;
}

// Decides in steps whether a text is dropped, passes without a reminder or is queued. A plain
// return leaves the message to the other listeners, while Drop is for those that must go no
// further, so changing one into the other changes more than the reminder. The content is read
// before the group checks because the picture rule needs its items.
void TMsgReminderMgr::OnRecvText(TChatRecvTextMessageMsg& msg) {
  WindowContext& app = WindowCtx();
  TUser* sender = app.AllUsers().FindUser(msg.FromUserID);
  if (sender == nullptr) return;
  if (sender->IsMe() || IsBlocked(sender)) return Drop(msg);

  // An empty message is neither stored nor shown: no reminder either.
  auto data = New<TChatData>();
  if (!ReadContent(msg, *data)) return Drop(msg);
  if (msg.GroupType == gtNone) {
    const TChatItemList* items = data->ItemList();
    const TBaseChatItem* first = items->GetCount() > 0 ? items->GetItem(0) : nullptr;
    if (const auto* result = dynamic_cast<const TFileRecvResultChatItem*>(first)) {
      // Only the result of a known group file transfer is turned into a window message and
      // dropped; with an unknown file id the text goes on like any other.
      if (app.GroupFileTransRecords().FindByFileID(result->FileID) != nullptr) {
        TUIIMFileRecvResultMsg fileResult;
        fileResult.FileID = result->FileID;
        fileResult.RecvResult = result->RecvResult;
        app.SendMsg(fileResult);
        return Drop(msg);
      }
    }
    // Only a message that is nothing but a shake is held back here; one with further items goes
    // through.
    if (items->GetCount() == 1 && dynamic_cast<const TDitherChatItem*>(first) != nullptr) {
      const TUserStatusEnum status = MyStatus();
      if (!AcceptDither() || status == usQuiet || status == usHidden) return Drop(msg);
    }
  }

  const TGroupView group = FindChatGroup(GroupTypeOf(msg.GroupType), msg.GroupID);
  // A muted crowd or discussion: no reminder, but the message goes on to
  // be stored and shown.
  if (group.source != nullptr && group.msgType == 1) return;
  // The chat window is left to open by itself, so no reminder is needed. In quiet mode the setting
  // does not count and the reminder is queued.
  if (!IsQuiet() && AutoShowForm()) return;

  TRttiObject* source = nullptr;
  switch (msg.GroupType) {
    case gtNone:
      source = sender;
      break;
    case gtPubGroup:
      source = app.MyPubGroups().FindByID(msg.GroupID);
      break;
    case gtCrowd:
    case gtDiscussion:
      source = group.source;
      break;
    default:
      break;
  }
  if (source == nullptr) return;
  if (group.source != nullptr) {
    // A message sent before the join time is dropped; one with exactly the join time is kept.
    // Public groups and single users have no group view and skip both checks.
    if (msg.TimeUTC < group.joinTimeUtc) return Drop(msg);
    if (group.skipPictures && !HasNonPictureItem(*data)) return Drop(msg);
  }
  if (ConversationSeen(source)) return;
  PushReminder(source, TUIPrivateChatReminderMsg::StaticClassInfo(), msg);
}

void TMsgReminderMgr::OnRecvBinary(TChatRecvBinaryMessageMsg& msg) {
  if (msg.GroupType != gtNone && msg.GroupType != gtPubGroup && msg.GroupType != gtCrowd &&
      msg.GroupType != gtDiscussion)
    return;
  TUser* sender = WindowCtx().AllUsers().FindUser(msg.FromUserID);
  if (sender == nullptr) return;
  // Binary messages never make a reminder; they are only dropped for the user's own or a blocked
  // sender.
  if (sender->IsMe() || IsBlocked(sender)) Drop(msg);
  // A picture into a muted crowd or discussion goes on like its text: the
  // message that announced it is kept too.
}

void TMsgReminderMgr::OnVideoInvite(TVideoImChatInviteMsg& msg) {
  HandleInvite(TInviteNoticeKind::Video, msg, msg.FromUserID);
}
void TMsgReminderMgr::OnAudioInvite(TAudioImChatInviteMsg& msg) {
  HandleInvite(TInviteNoticeKind::Audio, msg, msg.FromUserID);
}
void TMsgReminderMgr::OnAppShareInvite(TAppShareImChatInviteMsg& msg) {
  HandleInvite(TInviteNoticeKind::AppShare, msg, msg.FromUserID);
}
void TMsgReminderMgr::OnFileInvite(TFileTransIMFileInviteMsg& msg) {
  HandleInvite(TInviteNoticeKind::File, msg, msg.FromUserID);
}

// The casts are unchecked: kind must belong to the class of msg, as the four invite handlers pair
// them. The user must not be null, since the audio and video cases read its id.
void TMsgReminderMgr::RefuseInvite(TInviteNoticeKind kind, const TQMsg& msg, TUser* user) {
  TCmdSenders& senders = WindowCtx().CmdSenders();
  switch (kind) {
    case TInviteNoticeKind::Audio: {
      const auto& m = static_cast<const TAudioImChatInviteMsg&>(msg);
      senders.Audio().RefuseChat(m.SessionID, user->GetUserID());
      break;
    }
    case TInviteNoticeKind::Video: {
      const auto& m = static_cast<const TVideoImChatInviteMsg&>(msg);
      senders.Video().RefuseChat(m.SessionID, user->GetUserID(), m.DeviceID);
      break;
    }
    case TInviteNoticeKind::AppShare:
      senders.AppShare().RefuseChat(static_cast<const TAppShareImChatInviteMsg&>(msg).SessionID);
      break;
    case TInviteNoticeKind::File:
      senders.FileTrans().RefuseImFile(static_cast<const TFileTransIMFileInviteMsg&>(msg).FileID);
      break;
  }
}

// Handles an invitation that meets a request the user has already sent to the same person. It
// shows the chat window, ends the sent request and returns true, upon which HandleInvite drops the
// invitation. False means nothing was touched and the normal path goes on.
bool TMsgReminderMgr::HandleCrossedRequest(TInviteNoticeKind kind, TQMsg& msg, TUser* user) {
  IReminderChatWindows* windows = ChatWindows();
  QWidget* form = ChatFormOf(user);
  if (windows == nullptr || form == nullptr) return false;
  // Audio looks whenever the window exists, video only while it is visible.
  if (kind == TInviteNoticeKind::Video && !form->isVisible()) return false;
  if (windows->AudioStatus(form) != TRequestStatus::rseRequestSent &&
      windows->VideoStatus(form) != TRequestStatus::rseRequestSent)
    return false;
  if (const TFormOpeners* openers = GuiServices().Get<TFormOpeners>();
      openers && openers->ShowPrivateChatForm) {
    openers->ShowPrivateChatForm(form);
  }
  // Both calls are made before the test, so that neither is skipped. The invitation is refused
  // only when a request of the other kind was closed: an audio invitation against a sent video
  // request is refused, one against a sent audio request is dropped without a refusal.
  const bool audioClosed = windows->CloseAudioChat(form);
  const bool videoClosed = windows->CloseVideoChat(form);
  if ((kind == TInviteNoticeKind::Audio && videoClosed) ||
      (kind == TInviteNoticeKind::Video && audioClosed)) {
    RefuseInvite(kind, msg, user);
  }
  return true;
}

// The order of the checks is the rule here: refusals come first, then calls already in progress,
// then crossed requests, and only then the window and the notice. A blocked user, or an
// application share during another share or in do-not-disturb, gets a refusal.
void TMsgReminderMgr::HandleInvite(TInviteNoticeKind kind, TQMsg& msg, int64_t fromUserId) {
  WindowContext& app = WindowCtx();
  TUser* user = app.AllUsers().FindUser(fromUserId);
  if (user == nullptr) return;
  if (IsBlocked(user) || (kind == TInviteNoticeKind::AppShare && (app.IsAppSharing() || app.IsNoDisturb()))) {
    RefuseInvite(kind, msg, user);
    return Drop(msg);
  }
  IReminderChatWindows* windows = ChatWindows();
  const bool quiet = IsQuiet();
  if (kind == TInviteNoticeKind::Audio && windows != nullptr) {
    // While a video request with this user is still waiting or being processed, the audio
    // invitation passes with no notice and no reminder.
    if (QWidget* form = ChatFormOf(user); form != nullptr && IsWaiting(windows->VideoStatus(form))) return;
  }
  // Files leave before the window check, so with automatic windows an open chat is not flashed for
  // them. The other kinds make the same test after ConversationSeen, which flashes a visible
  // window first.
  if (kind == TInviteNoticeKind::File && !quiet && AutoShowForm()) return;
  if ((kind == TInviteNoticeKind::Audio || kind == TInviteNoticeKind::Video) &&
      HandleCrossedRequest(kind, msg, user)) {
    return Drop(msg);
  }
  if (ConversationSeen(user)) return;
  if (kind != TInviteNoticeKind::File && !quiet && AutoShowForm()) return;
  // Quiet mode and do-not-disturb suppress the notice only; the reminder is still queued below.
  if (!quiet && !app.IsNoDisturb() && windows != nullptr) {
    windows->ShowInviteNotice(kind, user, msg);
  }
  PushReminder(user, TUIPrivateChatReminderMsg::StaticClassInfo(), msg);
}

void TMsgReminderMgr::CloseInviteNoticeOf(const TQMsg& event, TRttiObject* source) {
  IReminderChatWindows* windows = ChatWindows();
  auto* user = dynamic_cast<TUser*>(source);
  if (windows == nullptr || user == nullptr) return;
  // The stored message tells which notice belongs to the reminder, and an ordinary text closes
  // none. Only the file case passes an id, as each file invitation carries its own.
  if (dynamic_cast<const TAudioImChatInviteMsg*>(&event)) {
    windows->CloseInviteNotice(TInviteNoticeKind::Audio, user, QString());
  } else if (dynamic_cast<const TVideoImChatInviteMsg*>(&event)) {
    windows->CloseInviteNotice(TInviteNoticeKind::Video, user, QString());
  } else if (dynamic_cast<const TAppShareImChatInviteMsg*>(&event)) {
    windows->CloseInviteNotice(TInviteNoticeKind::AppShare, user, QString());
  } else if (const auto* file = dynamic_cast<const TFileTransIMFileInviteMsg*>(&event)) {
    windows->CloseInviteNotice(TInviteNoticeKind::File, user, file->FileID);
  }
}

// A withdrawn invitation takes its own reminder only: a later message of
// the user that replaced it stays queued; the notice closes either way.
void TMsgReminderMgr::WithdrawInvite(int64_t fromUserId, const TClassInfo& inviteClass,
                                     TInviteNoticeKind notice) {
  TUser* user = WindowCtx().AllUsers().FindUser(fromUserId);
  if (user == nullptr) return;
  const TMsgReminder* entry = nullptr;
  for (int i = 0; i < m_list.Count() && entry == nullptr; ++i) {
    const TMsgReminder* item = m_list.GetItem(i);
    if (!item->Taken && item->Object() == user &&
        &item->Kind() == &TUIPrivateChatReminderMsg::StaticClassInfo())
      entry = item;
  }
  // Compared by exact class, so a text that took the place of the invitation is not popped.
  // PopReminder closes the notice itself through CloseInviteNoticeOf; the other branch does it
  // directly.
  if (entry != nullptr && &entry->Message().ClassInfo() == &inviteClass) {
    PopReminder(user, TUIPrivateChatReminderMsg::StaticClassInfo(), false);
  } else if (IReminderChatWindows* windows = ChatWindows()) {
    windows->CloseInviteNotice(notice, user, QString());
  }
}

void TMsgReminderMgr::OnVideoClosed(TVideoImChatClosedMsg& msg) {
  WithdrawInvite(msg.FromUserID, TVideoImChatInviteMsg::StaticClassInfo(), TInviteNoticeKind::Video);
}

void TMsgReminderMgr::OnAudioClosed(TAudioImChatClosedMsg& msg) {
  WithdrawInvite(msg.FromUserID, TAudioImChatInviteMsg::StaticClassInfo(), TInviteNoticeKind::Audio);
}

void TMsgReminderMgr::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  if (TUser* user = WindowCtx().AllUsers().FindUser(msg.UserID)) RemoveAllOf(user);
}

void TMsgReminderMgr::OnQueryReminder(TUIQueryReminderCmd& cmd) {
  // The answer goes back in the command itself. The const_cast only fits the parameter type, since
  // HasReminder compares the pointer and does not change the object.
  cmd.Return = HasReminder(const_cast<TRttiObject*>(cmd.DestObject), cmd.ReminderClass) ? 1 : 0;
}

// ---- the process's manager ----

TMsgReminderMgr& MsgReminderMgr() {
  // Lives to the end of the process, like the GUI thread it serves.
  static TMsgReminderMgr* manager = new TMsgReminderMgr();
  return *manager;
}

void RegisterReminderWindows(TGuiServices& services) {
  // The services object shares the process's manager, never frees it.
  services.Provide<IReminderManager>(
      std::shared_ptr<IReminderManager>(&MsgReminderMgr(), [](IReminderManager*) {}));
  FormOpenersIn(services).ShowSimpleText = [](const QString& text) {
    TSimpleTextReminderForm::ShowText(text);
  };
}

}  // namespace quarv

// The reminder queue's listeners for friend, crowd, discussion, conference,
// SMS, server-notice and e-mail events, and the texts of popped crowd and
// discussion reminders.

#include <QDateTime>
#include <algorithm>
#include <exception>

#include "MsgReminderRules.h"
#include "quarv/AddFriendHistoriesTable.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMsgs.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdMsgFrm.h"
#include "quarv/Discussion.h"
#include "quarv/DiscussionMsgFrm.h"
#include "quarv/EmailMsgs.h"
#include "quarv/FadexFile.h"
#include "quarv/FadexUser.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupFile.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/JoinCrowdHisitoriesTable.h"
#include "quarv/MsgReminder.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/NewMailReminderFrm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoLog.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/ReminderSound.h"
#include "quarv/SmsMsgs.h"
#include "quarv/SysNoticeReminderFrm.h"
#include "quarv/SysNoticesTable.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserCmdSender.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"

namespace quarv {

namespace {

using reminderrules::Drop;
using reminderrules::FlashWindow;
using reminderrules::IsBlocked;

// A join failure of this number: the crowd no longer exists.
constexpr int kJoinFailureGone = 500;
// The crowd answer dialog's kinds.
constexpr int kAnswerInvitation = 0;
constexpr int kAnswerApplication = 1;

// Callers test the result for null and also test the opener they need, since either can be unset.
const TFormOpeners* Openers() { return GuiServices().Get<TFormOpeners>(); }

// Zero stands for "no current user", so callers that compare ids must rule it out first, as
// ICreated does.
int64_t MyId() {
  const TUser* me = WindowCtx().Me();
  return me != nullptr ? me->GetUserID() : 0;
}

// Being listed in MyCrowds is what makes a crowd mine. AllCrowds also holds crowds known merely
// from an invitation or an answered application, so finding one there proves nothing. The
// const_cast only satisfies IndexOf; the crowd is not changed.
bool IsMyCrowd(const TCrowd* crowd) {
  return crowd != nullptr && WindowCtx().MyCrowds().IndexOf(const_cast<TCrowd*>(crowd)) >= 0;
}

// The test for a non-zero MyId keeps a crowd whose CreateUserID is 0 from counting as mine while
// there is no current user.
bool ICreated(const TCrowd* crowd) {
  return crowd != nullptr && MyId() != 0 && crowd->CreateUserID == MyId();
}

// Null means either that the id is unknown or that the crowd is known but not one of mine; callers
// treat both the same way.
TCrowd* FindMyCrowd(int64_t id) {
  TCrowd* crowd = WindowCtx().AllCrowds().FindCrowd(id);
  return IsMyCrowd(crowd) ? crowd : nullptr;
}

// Makes joining repeatable: several events can report the same membership, and the second one
// leaves the list as it was.
template <class List, class Item>
void AddOnce(List& list, Item* item) {
  if (list.IndexOf(item) < 0) list.Add(item);
}

// A new object into its registry; the registered one.
template <class T, class Registry>
T* Register(Registry& registry, std::unique_ptr<T> item) {
  // Insert takes a base-class pointer variable, so ownership moves into one first. After that the
  // item is reached through the index Insert returns, because the original pointer is empty by
  // then. The cast holds only if the registry hands back an object of type T.
  std::unique_ptr<TQuarvBase> base = std::move(item);
  return static_cast<T*>(registry.GetItem(registry.Insert(base)));
}

// I become a member of a crowd or discussion of mine.
template <class Group, class MyList>
void JoinMine(Group* group, MyList& mine) {
  // Without a current user the group still goes into my list, only without me among its members.
  if (TUser* me = WindowCtx().Me()) AddOnce(group->RefUserList(), me);
  AddOnce(mine, group);
}

// The registered user a user document names, without merging it again.
TUser* FindUserOfXml(const QString& xml) {
  TFadexUser payload;
  // Unreadable XML, an id of 0 and a user who is not registered all give null. Callers use this
  // when a reminder is popped, after the listener has already registered the user from the same
  // document.
  try {
    payload.LoadFromXmlText(xml);
  } catch (const std::exception&) {
    return nullptr;
  }
  return payload.id != 0 ? WindowCtx().AllUsers().FindUser(payload.id) : nullptr;
}

QString NameOf(const TUser* user) { return user != nullptr ? user->GetDisplayName() : QString(); }

QString Fmt(const QString& format, const QStringList& args) { return reminder::FormatS(format, args); }

// With an empty reason the text is returned unchanged, so no reason wording appears without a
// reason behind it.
QString WithReason(const QString& text, const QString& reason) {
  return reason.isEmpty() ? text : Fmt(ImStr().RefuseReasonFmt, {text, reason});
}

void Warn(const QString& method, const QString& text) {
  PalvoLog().Log(QStringLiteral("TMsgReminderMgr"), method, lmtWarning, text);
}

// The request tables of my database; null without one.
TUserDB* MyDB() { return WindowCtx().MyUserDB(); }

// While the server delivers offline data: this request is stored already.
bool IsOfflineDuplicateFriendRequest(int64_t from) {
  // Outside offline delivery the answer is false even if a waiting request is stored, so a live
  // repeat still reaches the user. Without a database nothing counts as a duplicate.
  TUserDB* db = MyDB();
  return WindowCtx().OfflineDataReporting() && db != nullptr &&
         db->AddFriendHistoriesTable().Exists(afsWait, MyId(), from, from);
}

// The crowd id is part of the key: the same person waiting on two crowds makes two separate
// requests.
bool IsOfflineDuplicateCrowdRequest(int64_t crowdId, int64_t from) {
  TUserDB* db = MyDB();
  return WindowCtx().OfflineDataReporting() && db != nullptr &&
         db->JoinCrowdHistoriesTable().Exists(jcsWait, MyId(), from, from, crowdId);
}

bool IsVisible(const QWidget* window) { return window != nullptr && window->isVisible(); }

// The user must not be null. The result can be a form that exists but is hidden, so callers check
// its visibility as well.
QWidget* AddFriendFormOf(const TUser* user) {
  const TFormOpeners* openers = Openers();
  if (openers == nullptr || !openers->FindAddFriendForm) return nullptr;
  return openers->FindAddFriendForm(user->GetUserID());
}

}  // namespace

// ---- queuing ----

void TMsgReminderMgr::PushGroupReminder(TRttiObject* source, const TClassInfo& kind, const TQMsg& event) {
  // The reminder is queued before the configuration is looked at, so a missing configuration or a
  // muted sound costs only the sound.
  PushReminder(source, kind, event);
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  const auto& sounds = config->SysSoundInfo();
  // Two switches must agree: the general mute has to be off and the system message sound has to be
  // on.
  if (!sounds.DisableAllSounds && sounds.SysMsgSoundEnabled) reminder::PlaySoundOnce(sounds.SysMsgSoundFile);
}

// If the add-friend form for this user is already on screen, flashing it replaces the reminder and
// the event is not queued. A hidden form counts as none, so the event is then queued under the
// user.
void TMsgReminderMgr::FlashAddFriendOrQueue(TUser* user, const TQMsg& event) {
  if (QWidget* form = AddFriendFormOf(user); IsVisible(form)) {
    FlashWindow(form);
    return;
  }
  PushReminder(user, TUIAddFriendReminderMsg::StaticClassInfo(), event);
}

// ---- invitations ----

void TMsgReminderMgr::OnGroupUserInvite(TGroupUserInviteMsg& msg) {
  // Invitations to any other group type are ignored.
  switch (msg.GroupType) {
    case gtFriendGroup:
      return OnFriendRequest(msg);
    case gtCrowd:
      return OnCrowdInvite(msg);
    case gtConf:
      return OnConfInvite(msg);
    default:
      return;
  }
}

void TMsgReminderMgr::OnFriendRequest(TGroupUserInviteMsg& msg) {
  WindowContext& app = WindowCtx();
  TUser* me = app.Me();
  // This merges the requester into the user registry, so later steps and the popped reminder can
  // find the user by id.
  TUser* requester = app.AllUsers().GetOrCreateFromXml(msg.SrcUserXml);
  if (me == nullptr || requester == nullptr || requester->IsMe()) return;
  TUserCmdSender& sender = app.CmdSenders().User();
  const QString nickname = requester->BaseInfo().Nickname;
  TAuthTypeEnum authType = me->BaseInfo().AuthType;
  if (IsBlocked(requester)) authType = ateDisallowAll;
  // Without a friend group nothing can take the requester in: the request
  // waits for my answer as if I checked every request.
  if (authType == ateAllowAll && app.MyFriendGroups().GetCount() == 0) authType = ateNeedCheck;
  switch (authType) {
    case ateAllowAll:
      // Item 0 exists here, because an empty group list has already turned ateAllowAll into
      // ateNeedCheck.
      sender.AcceptFriendInvite(nickname, app.MyFriendGroups().GetItem(0)->ID, requester->GetUserID());
      return Drop(msg);
    case ateDisallowAll:
      sender.RefuseFriendInvite(nickname, QString(), requester->GetUserID());
      return Drop(msg);
    case ateNeedCheck:
      // Only requests that wait for my answer are checked for duplicates; the two automatic
      // answers above are sent for a repeated request too.
      if (IsOfflineDuplicateFriendRequest(requester->GetUserID())) return Drop(msg);
      FlashAddFriendOrQueue(requester, msg);
      return;
  }
}

void TMsgReminderMgr::OnCrowdInvite(TGroupUserInviteMsg& msg) {
  WindowContext& app = WindowCtx();
  // Crowd and inviter are registered before any check, even if the invitation is dropped
  // afterwards. ShowGroupSysMsg relies on the inviter being registered when the reminder is
  // popped.
  TCrowd* crowd = app.AllCrowds().GetOrCreateFromXml(msg.GroupXml);
  TUser* inviter = app.AllUsers().GetOrCreateFromXml(msg.SrcUserXml);
  if (crowd == nullptr || inviter == nullptr) {
    Warn(QStringLiteral("OnCrowdInvite"),
         QStringLiteral("an invitation without a readable crowd or inviter"));
    return;
  }
  if (IsMyCrowd(crowd) || IsOfflineDuplicateCrowdRequest(crowd->GetCrowdID(), inviter->GetUserID())) {
    return Drop(msg);
  }
  const TFormOpeners* openers = Openers();
  // The dialog for this same crowd, inviter and kind is already on screen, so a reminder would
  // only ask the same question again.
  if (openers != nullptr && openers->FindCrowdAcceptRefuse &&
      IsVisible(openers->FindCrowdAcceptRefuse(crowd, inviter, kAnswerInvitation)))
    return;
  PushGroupReminder(crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), msg);
}

void TMsgReminderMgr::OnConfInvite(TGroupUserInviteMsg& msg) {
  WindowContext& app = WindowCtx();
  TUser* me = app.Me();
  // Without the conference permission the invitation is ignored before the inviter or the
  // conference is registered.
  if (me == nullptr || !me->PermissionInfo().CanConf) return;
  TUser* inviter = app.AllUsers().GetOrCreateFromXml(msg.SrcUserXml);
  TConf* conf = app.AllConfs().GetOrCreateFromXml(msg.GroupXml);
  if (inviter == nullptr || conf == nullptr) return;
  const TConf* current = app.Conf().CurrentConf();
  // Both conditions are needed: the conference window must exist and the current conference must
  // be the one in the invitation. An invitation to a different conference is still shown while one
  // is running.
  if (TPalvoFormfn::FindConfMainForm() != nullptr && current != nullptr && current->ConfID == conf->ConfID) {
    return Drop(msg);
  }
  const TFormOpeners* openers = Openers();
  // Conference invitations go straight to their form and never enter the reminder queue.
  if (openers != nullptr && openers->ShowConfInvite)
    openers->ShowConfInvite(inviter, conf->Subject, conf->ConfID);
}

void TMsgReminderMgr::OnGroupUserInviteAccepted(TGroupUserInviteAcceptedMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  // The event carries only a user id, so a user not yet known is created from it rather than read
  // from a document.
  if (TUser* user = WindowCtx().AllUsers().GetOrCreateUser(msg.UserID)) FlashAddFriendOrQueue(user, msg);
}

void TMsgReminderMgr::OnGroupUserInviteRefused(TGroupUserInviteRefusedMsg& msg) {
  if (msg.GroupType == gtFriendGroup) {
    if (TUser* user = WindowCtx().AllUsers().GetOrCreateUser(msg.UserID)) FlashAddFriendOrQueue(user, msg);
  } else if (msg.GroupType == gtCrowd) {
    // Once the crowd has left my list, the refusal of an invitation to it is not reported.
    if (TCrowd* crowd = FindMyCrowd(msg.GroupID))
      PushGroupReminder(crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), msg);
  }
}

// ---- members and groups ----

void TMsgReminderMgr::OnGroupUserAdded(TGroupUserAddedMsg& msg) {
  WindowContext& app = WindowCtx();
  if (msg.GroupType == gtFriendGroup) {
    TUser* user = app.AllUsers().GetOrCreateFromXml(msg.UserXml);
    if (user == nullptr) return;
    TFriendGroup* group = app.AllFriendGroups().FindFriendGroup(msg.GroupID);
    // The server can name a friend group not registered here yet. A bare group with just its id is
    // made, so that the new friend has a list to go into.
    if (group == nullptr) {
      auto created = New<TFriendGroup>();
      created->ID = msg.GroupID;
      group = Register(app.AllFriendGroups(), std::move(created));
    }
    // Done for a group that was already registered as well, since being in AllFriendGroups does
    // not mean it is in MyFriendGroups.
    AddOnce(app.MyFriendGroups(), group);
    AddOnce(group->RefUserList(), user);
    FlashAddFriendOrQueue(user, msg);
  } else if (msg.GroupType == gtCrowd) {
    // The newcomer is known by name when the reminder is popped.
    app.AllUsers().GetOrCreateFromXml(msg.UserXml);
    TCrowd* crowd = app.AllCrowds().FindCrowd(msg.GroupID);
    // Only the creator hears of newcomers; GroupSysMsgText applies the same rule again when the
    // reminder is popped.
    if (ICreated(crowd)) PushGroupReminder(crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), msg);
  }
}

void TMsgReminderMgr::OnGroupUserDeleted(TGroupUserDeletedMsg& msg) {
  if (msg.GroupType != gtCrowd) return;
  TCrowd* crowd = WindowCtx().AllCrowds().FindCrowd(msg.GroupID);
  const TUser* member = WindowCtx().AllUsers().FindUser(msg.UserID);
  if (crowd == nullptr || member == nullptr) return;
  if (member->IsMe() || ICreated(crowd))
    PushGroupReminder(crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), msg);
}

void TMsgReminderMgr::OnGroupCreateResult(TGroupCreateResultMsg& msg) {
  // Zero means success; a failed creation leaves the registries and my lists untouched.
  if (msg.CreateResult != 0) return;
  WindowContext& app = WindowCtx();
  if (msg.GroupType == gtCrowd) {
    TCrowd* crowd = app.AllCrowds().GetOrCreateFromXml(msg.GroupXml);
    if (crowd == nullptr) return;
    JoinMine(crowd, app.MyCrowds());
    PushGroupReminder(crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), msg);
  } else if (msg.GroupType == gtDiscussion) {
    TDiscussion* discussion = app.AllDiscussions().GetOrCreateFromXml(msg.GroupXml);
    if (discussion == nullptr) return;
    JoinMine(discussion, app.MyDiscussions());
    TPalvoFormfn::OpenPrivateChat(discussion);
  }
}

// Only brings the registries and my lists up to date. No reminder is queued here, whereas
// OnGroupApplyAccepted queues one but does not touch my lists.
void TMsgReminderMgr::OnGroupAdded(TGroupAddedMsg& msg) {
  WindowContext& app = WindowCtx();
  if (msg.GroupType == gtCrowd) {
    if (TCrowd* crowd = app.AllCrowds().GetOrCreateFromXml(msg.GroupXml)) JoinMine(crowd, app.MyCrowds());
  } else if (msg.GroupType == gtDiscussion) {
    if (TDiscussion* discussion = app.AllDiscussions().GetOrCreateFromXml(msg.GroupXml))
      JoinMine(discussion, app.MyDiscussions());
  }
}

void TMsgReminderMgr::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType != gtCrowd) return;
  // The crowd must still be in MyCrowds when this runs; for one already taken off the list, no
  // reminder is queued.
  if (TCrowd* crowd = FindMyCrowd(msg.GroupID))
    PushGroupReminder(crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), msg);
}

void TMsgReminderMgr::OnGroupMeBeKicked(TGroupMeBeKickedMsg& msg) {
  TRttiObject* group = nullptr;
  const TClassInfo* kind = nullptr;
  if (msg.GroupType == gtCrowd) {
    group = WindowCtx().AllCrowds().FindCrowd(msg.GroupID);
    kind = &TUIAddCrowdReminderMsg::StaticClassInfo();
  } else if (msg.GroupType == gtDiscussion) {
    group = WindowCtx().AllDiscussions().FindDiscussion(msg.GroupID);
    kind = &TUIAddDiscussionReminderMsg::StaticClassInfo();
  }
  // Covers an unknown id as well as any other group type. Each branch that sets group also sets
  // kind, so kind can be dereferenced below.
  if (group == nullptr) return;
  RemoveAllOf(group);
  PushGroupReminder(group, *kind, msg);
}

void TMsgReminderMgr::OnGroupJoinFailure(TGroupJoinFailureMsg& msg) {
  if (msg.GroupType != gtCrowd || msg.ErrorNo != kJoinFailureGone) return;
  // The text needs the crowd's name, so a crowd that is not registered here gives no message.
  if (const TCrowd* crowd = WindowCtx().AllCrowds().FindCrowd(msg.GroupID)) {
    TCrowdMsgForm::ShowMsg(nullptr, Fmt(ImStr().CrowdAlreadyDestoryFmt, {crowd->CrowdName}));
  }
}

void TMsgReminderMgr::OnGroupApplyJoin(TGroupApplyJoinMsg& msg) {
  if (msg.GroupType != gtCrowd) return;
  TCrowd* crowd = WindowCtx().AllCrowds().FindCrowd(msg.GroupID);
  if (crowd == nullptr) return;
  TUser* applicant = WindowCtx().AllUsers().GetOrCreateFromXml(msg.UserXml);
  if (applicant == nullptr) return;
  // A blocked applicant is dropped without a refusal being sent from here, unlike a blocked friend
  // request, which OnFriendRequest refuses.
  if (IsBlocked(applicant) || IsOfflineDuplicateCrowdRequest(crowd->GetCrowdID(), applicant->GetUserID())) {
    return Drop(msg);
  }
  PushGroupReminder(crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), msg);
}

void TMsgReminderMgr::OnGroupApplyAccepted(TGroupApplyAcceptedMsg& msg) {
  if (msg.GroupType != gtCrowd) return;
  // The event brings the crowd's document because the crowd may not be registered yet on the
  // applicant's side.
  if (TCrowd* crowd = WindowCtx().AllCrowds().GetOrCreateFromXml(msg.GroupXml))
    PushGroupReminder(crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), msg);
}

void TMsgReminderMgr::OnGroupApplyRefused(TGroupApplyRefusedMsg& msg) {
  if (msg.GroupType != gtCrowd) return;
  if (TCrowd* crowd = WindowCtx().AllCrowds().GetOrCreateFromXml(msg.GroupXml))
    PushGroupReminder(crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), msg);
}

// ---- a file shared into a crowd ----

void TMsgReminderMgr::OnGroupFileAdded(TFileTransGroupFileAddedMsg& msg) {
  if (msg.GroupType != gtCrowd) return;
  WindowContext& app = WindowCtx();
  TCrowd* crowd = FindMyCrowd(msg.GroupID);
  if (crowd == nullptr) return;
  TFadexFile file;
  try {
    file.LoadFromXmlText(msg.FileXml);
  } catch (const std::exception& e) {
    Warn(QStringLiteral("OnGroupFileAdded"), QString::fromUtf8(e.what()));
    return;
  }
  const TUser* uploader = app.AllUsers().FindUser(file.uploader);
  // The file names its uploader by id only, so an unknown uploader cannot be created and the event
  // is skipped. My own uploads are not announced to me.
  if (uploader == nullptr || uploader->IsMe()) return;

  TGroupFile shared;
  shared.AssignFromFadexFile(file);
  // This command travels inside the message as XML and carries the id of the crowd whose share is
  // to be opened.
  TUIIMOpenCrowdShareFrameMsg open;
  open.CrowdID = crowd->GetCrowdID();
  TSystemImageList& icons = IconsForm().sil32;
  const QImage icon = icons.GetImage(icons.GetFileIconIndex(shared.GetShortName()));
  TChatData content;
  shared.AppendToChatData(content, icon, ObjectToXmlText(open, false), lteQMsgClass,
                          ImStr().CrowdShareFileUploaded);

  TChatRecvTextMessageMsg text;
  text.GroupType = gtCrowd;
  text.GroupID = crowd->GetCrowdID();
  text.FromUserID = uploader->GetUserID();
  text.ToUserID = 0;
  text.TimeUTC = app.GetServerTimeUtc();
  // The message takes over the id of its content, so the two stay matched.
  text.TextID = content.MessageID;
  const QByteArray xml = content.SaveToXmlUtf8(true);
  text.SetData(xml.constData(), xml.size());
  app.SendMsg(text);
}

// ---- conferences, SMS, server notices, mail ----

void TMsgReminderMgr::OnConfNotify(TConfNotifyMsg& msg) {
  WindowContext& app = WindowCtx();
  TUser* me = app.Me();
  if (me == nullptr || !me->PermissionInfo().CanConf) return;
  TUser* sender = app.AllUsers().GetOrCreateFromXml(msg.SrcUserXml);
  TConf* conf = app.AllConfs().GetOrCreateFromXml(msg.ConfXml);
  if (sender == nullptr || conf == nullptr) return;
  const TFormOpeners* openers = Openers();
  // Sender and conference have been registered by now, even if there is no form to show the
  // notification.
  if (openers == nullptr || !openers->ShowConfNotify) return;
  openers->ShowConfNotify(
      sender, conf->Subject,
      DateTimeToQDateTime(conf->StartTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TMsgReminderMgr::OnSmsRecvText(TSmsRecvTextMsg& msg) {
  WindowContext& app = WindowCtx();
  TUser* me = app.Me();
  // Trimming comes first, so a number made only of spaces counts as empty, and " 555 " finds the
  // same user as "555".
  const QString number = msg.PhoneNumber.trimmed();
  if (me == nullptr || !me->PermissionInfo().CanSMS || number.isEmpty()) return;
  TUser* user = app.AllUsers().FindUserByMobile(number);
  if (user == nullptr) {
    // An unknown number gets a temporary user, with the number as both mobile and nickname. It is
    // registered, so the reminder has a source and the next message from this number can find the
    // same user.
    auto created = std::make_unique<TUser>();
    created->SetUserID(app.AllUsers().NewTempUserID());
    created->BaseInfo().AccountType = 3;
    created->BaseInfo().Mobile = number;
    created->BaseInfo().Nickname = number;
    user = Register(app.AllUsers(), std::move(created));
  }
  const TFormOpeners* openers = Openers();
  QWidget* smsForm = openers != nullptr && openers->FindSMSForm ? openers->FindSMSForm() : nullptr;
  // With the SMS form on screen the event is not queued; the form is only flashed.
  if (IsVisible(smsForm)) {
    FlashWindow(smsForm);
    return;
  }
  PushReminder(user, TUISmsRecvTextReminderMsg::StaticClassInfo(), msg);
}

void TMsgReminderMgr::OnSysNoticeReport(TImSysNoticeReportMsg& msg) {
  if (TUserDB* db = MyDB()) {
    // A notice is identified by issue time and id together, and one already stored is not shown
    // again. Without a database there is no such memory, and every report is shown.
    if (db->SysNoticesTable().Exists(msg.IssueTime, msg.NoticeID)) return;
    db->SysNoticesTable().Save(msg.NoticeTitle, msg.NoticeURL, msg.IssueTime, msg.NoticeType, msg.NoticeID);
  }
  TSysNoticeReminderForm::ShowNotice(msg.NoticeType, msg.NoticeTitle, msg.NoticeURL);
}

void TMsgReminderMgr::OnEmailMailsReport(TEmailMailsReportMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  TMyConfig* config = CurrentMyConfig();
  if (me == nullptr || config == nullptr || !me->PermissionInfo().CanEmailDetect) return;
  // The whole report is read before anything is shown or stored.
  TFadexEmailList mails;
  try {
    mails.LoadFromXmlUtf8(msg.Data());
  } catch (const std::exception& e) {
    Warn(QStringLiteral("OnEmailMailsReport"), QString::fromUtf8(e.what()));
    return;
  }
  // Fixed before the loop, so each mail is compared with the mark from before this report and not
  // with a newer mail of the same report.
  const int64_t last = config->EmailDetectInfo().LastEmailDateUTCBk;
  int64_t newest = last;
  // Runs from the last entry to the first. With last = 100 and dates 130, 90, 120, it shows 120,
  // skips 90, shows 130 and ends with newest = 130. A mail dated exactly 100 would be skipped as
  // already reported.
  for (int i = mails.GetCount() - 1; i >= 0; --i) {
    const TFadexEmail* mail = mails.GetItem(i);
    newest = std::max(newest, mail->date);
    if (mail->date <= last) continue;
    TUIIMRecvNewMailMsg dot;
    app.SendMsg(dot);
    TNewMailReminderForm::ShowMail(mail->fromemail, mail->fromname, mail->subject);
  }
  // The stored mark is read again instead of using last, so a value raised while the loop was
  // sending and showing is not set back. With no newer mail, nothing is saved.
  if (newest > config->EmailDetectInfo().LastEmailDateUTCBk) {
    config->EmailDetectInfo().LastEmailDateUTCBk = newest;
    config->Save();
  }
}

// ---- popped crowd and discussion reminders ----

QString TMsgReminderMgr::GroupSysMsgText(const TQMsg& event, const TRttiObject* source) {
  const TImStr& s = ImStr();
  const TAllUserList& users = WindowCtx().AllUsers();
  if (const auto* discussion = dynamic_cast<const TDiscussion*>(source)) {
    // For a discussion, being kicked out is the only event with a text.
    const auto* kicked = dynamic_cast<const TGroupMeBeKickedMsg*>(&event);
    if (kicked == nullptr) return {};
    const TUser* admin = users.FindUser(kicked->AdminUserID);
    return admin != nullptr
               ? Fmt(s.DiscussionAdminXXXKickOutDiscussionFmt, {NameOf(admin), discussion->GetDisplayName()})
               : Fmt(s.DiscussionAdminKickOutDiscussionFmt, {discussion->GetDisplayName()});
  }
  const auto* crowd = dynamic_cast<const TCrowd*>(source);
  if (crowd == nullptr) return {};
  const QString crowdName = crowd->CrowdName;
  // Empty if the creator is not registered; the texts that use it are then filled with an empty
  // name.
  const QString creator = NameOf(users.FindUser(crowd->CreateUserID));
  if (dynamic_cast<const TGroupApplyAcceptedMsg*>(&event)) {
    return Fmt(s.CrowdAdminAgreeJoinCrowdRequestFmt, {crowdName, creator});
  }
  if (const auto* refused = dynamic_cast<const TGroupApplyRefusedMsg*>(&event)) {
    return WithReason(Fmt(s.CrowdAdminRefuseJoinCrowdRequestFmt, {crowdName, creator}), refused->Reason);
  }
  if (dynamic_cast<const TGroupDestroyedMsg*>(&event)) return Fmt(s.CrowdAlreadyDestoryFmt, {crowdName});
  if (dynamic_cast<const TGroupCreateResultMsg*>(&event)) {
    return Fmt(s.CreateCrowdSucceedRequestFriendJoinCrowdFmt, {crowdName});
  }
  if (const auto* refused = dynamic_cast<const TGroupUserInviteRefusedMsg*>(&event)) {
    const TUser* user = users.FindUser(refused->UserID);
    // A refusing user who is not registered falls under the general wording, with an empty name.
    const QString& format = user != nullptr && user->IsFriend() ? s.YourFriendRefuseYourJoinCrowdFmt
                                                                : s.XXXRefuseYourJoinCrowdFmt;
    return WithReason(Fmt(format, {NameOf(user), crowdName}), refused->Reason);
  }
  if (const auto* added = dynamic_cast<const TGroupUserAddedMsg*>(&event)) {
    const TUser* user = FindUserOfXml(added->UserXml);
    if ((user != nullptr && user->IsMe()) || !ICreated(crowd)) return {};
    return Fmt(s.XXXJoinedCrowdFmt, {NameOf(user), crowdName});
  }
  if (const auto* deleted = dynamic_cast<const TGroupUserDeletedMsg*>(&event)) {
    const TUser* user = users.FindUser(deleted->UserID);
    // Must come before the creator test, or my own exit from a crowd someone else created would
    // give no text.
    if (user != nullptr && user->IsMe()) return Fmt(s.YouExitCrowdFmt, {crowdName});
    if (!ICreated(crowd)) return {};
    const QString& format =
        user != nullptr && user->IsFriend() ? s.YourFriendExitCrowdFmt : s.XXXExitCrowdFmt;
    return Fmt(format, {NameOf(user), crowdName});
  }
  if (const auto* kicked = dynamic_cast<const TGroupMeBeKickedMsg*>(&event)) {
    const TUser* admin = users.FindUser(kicked->AdminUserID);
    // The arguments follow the order of the format: crowd then admin here, but admin then
    // discussion in the discussion text above.
    return admin != nullptr ? Fmt(s.CrowdAdminXXXKickOutCrowdFmt, {crowdName, NameOf(admin)})
                            : Fmt(s.CrowdAdminKickOutCrowdFmt, {crowdName});
  }
  // Applications and invitations end up here too, which is why ShowGroupSysMsg handles them before
  // it asks for a text.
  return {};
}

void TMsgReminderMgr::ShowGroupSysMsg(const TQMsg& event, TRttiObject* source) {
  if (auto* crowd = dynamic_cast<TCrowd*>(source)) {
    const TFormOpeners* openers = Openers();
    const bool canAnswer = openers != nullptr && openers->ShowCrowdAcceptRefuse;
    // An application needs an answer and not just a message. It ends here even if the dialog
    // cannot be opened or the applicant is not found, and no plain text is shown instead.
    if (const auto* apply = dynamic_cast<const TGroupApplyJoinMsg*>(&event)) {
      TUser* applicant = FindUserOfXml(apply->UserXml);
      if (canAnswer && applicant != nullptr)
        openers->ShowCrowdAcceptRefuse(crowd, applicant, apply->Reason, kAnswerApplication);
      return;
    }
    // The same dialog as for an application, but the person passed is the inviter, the reason is
    // empty and the kind tells the two apart.
    if (const auto* invite = dynamic_cast<const TGroupUserInviteMsg*>(&event)) {
      TUser* inviter = FindUserOfXml(invite->SrcUserXml);
      if (canAnswer && inviter != nullptr)
        openers->ShowCrowdAcceptRefuse(crowd, inviter, QString(), kAnswerInvitation);
      return;
    }
    const QString text = GroupSysMsgText(event, crowd);
    if (!text.isEmpty()) TCrowdMsgForm::ShowMsg(crowd, text);
  } else if (auto* discussion = dynamic_cast<TDiscussion*>(source)) {
    const QString text = GroupSysMsgText(event, discussion);
    if (!text.isEmpty()) TDiscussionMsgForm::ShowMsg(discussion, text);
  }
}

}  // namespace quarv

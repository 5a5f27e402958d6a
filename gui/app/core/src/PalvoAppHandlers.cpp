// The application's bus handlers: the first subscribers of the model
// reports, keeping the registries, my lists and the conference state in
// step before any window sees a report.
//
// Reports come from the network: a group type outside 1 to 5, a payload
// that does not read into the expected list, a report about an object the
// registries do not know are left out with a warning, and the delivery goes
// on to the later subscribers.

#include <algorithm>

#include "quarv/AppShareMsgs.h"
#include "quarv/AppShareObject.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexGroup.h"
#include "quarv/FadexMisc.h"
#include "quarv/FadexUser.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/IAppShareReplay.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserList.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WBoardMsgs.h"

namespace quarv {

namespace {

// Conference permission types and states.
constexpr int kPermControl = 1;
constexpr int kPermOperate = 2;
constexpr int kPermSpeak = 3;
// The three states run from 1 to 3 without a gap, and OnConfPermissionGrantedMsg relies on it: it
// tests a reported state against the two ends, kStateNone and kStateGranted.
constexpr int kStateNone = 1;
constexpr int kStateApplied = 2;
constexpr int kStateGranted = 3;

// Clamped before the cast, so a number from the network cannot give an enum value outside 0 to 5:
// 9 becomes 5 and -1 becomes 0.
TUserStatusEnum StatusOf(int value) { return static_cast<TUserStatusEnum>(std::clamp(value, 0, 5)); }

// Lets a report be merged again, or an object arrive by two routes, without a second entry in the
// list.
template <class List, class Item>
void AddOnce(List& list, Item* item) {
  if (list.IndexOf(item) < 0) list.Add(item);
}

// Calls merge for each item with an id of a reported list of the expected
// kind; false when the list is of another kind.
template <class ItemList, class Merge>
bool MergeReported(TQuarvObjectList* list, Merge merge) {
  // The cast also gives null for a null list, so a missing list counts as one of another kind.
  auto* items = dynamic_cast<ItemList*>(list);
  if (items == nullptr) return false;
  // Items with id 0 are passed over. A list that is empty or holds nothing but such items still
  // returns true, because the result speaks of the kind of list and not of how much was merged.
  for (int i = 0; i < items->GetCount(); ++i)
    if (items->GetItem(i)->id != 0) merge(*items->GetItem(i));
  return true;
}

// Whether a reported list is of the kind its group type names.
bool IsListOfType(int groupType, const TQuarvObjectList* list) {
  // Asked before one of my lists is emptied, so that a payload of the wrong kind cannot wipe a
  // list it has no replacement for.
  switch (groupType) {
    case gtPubGroup:
      return dynamic_cast<const TFadexPubGroupList*>(list) != nullptr;
    case gtFriendGroup:
      return dynamic_cast<const TFadexFriendGroupList*>(list) != nullptr;
    case gtCrowd:
      return dynamic_cast<const TFadexCrowdList*>(list) != nullptr;
    case gtConf:
      return dynamic_cast<const TFadexConfList*>(list) != nullptr;
    case gtDiscussion:
      return dynamic_cast<const TFadexDiscussionList*>(list) != nullptr;
    default:
      return false;
  }
}

// The registered object of the id, or a new one given the id by setId.
template <class T, class Registry, class SetId>
T* FindOrRegister(Registry& registry, int64_t id, SetId setId) {
  // The downcast is unchecked: T has to be the type the registry holds. A found object is returned
  // as it is, and the caller then writes the reported values into it, so pointers already held in
  // other lists stay good.
  if (auto* found = static_cast<T*>(registry.Find(id))) return found;
  auto created = std::make_unique<T>();
  // The id is set before Insert, so the object does not enter the registry without the id that
  // Find looks for.
  setId(*created);
  std::unique_ptr<TQuarvBase> base = std::move(created);
  // Insert yields the index of the new entry, which is used at once to fetch the object back as a
  // plain pointer. The registry is the owner from here on.
  return static_cast<T*>(static_cast<TBaseAllDataList&>(registry).GetItem(registry.Insert(base)));
}

}  // namespace

// Needs m_bus to be set, since it is dereferenced at once. It has to run before the windows
// subscribe, as several handlers below set Handled to keep a raw report from them or rely on the
// model being up to date when they see it.
void TPalvoApp::SubscribeBusMsgs() {
  TQMsgMonitor& bus = *m_bus;
  bus.AddListener(this, &TPalvoApp::OnImUserDestroyedMsg);
  bus.AddListener(this, &TPalvoApp::OnImMeLoginResultMsg);
  bus.AddListener(this, &TPalvoApp::OnImServerDisconnectedMsg);
  bus.AddListener(this, &TPalvoApp::OnImOfflineDataReportBeginMsg);
  bus.AddListener(this, &TPalvoApp::OnImOfflineDataReportEndMsg);
  bus.AddListener(this, &TPalvoApp::OnGroupListReportBeginMsg);
  bus.AddListener(this, &TPalvoApp::OnGroupListReportEndMsg);
  bus.AddListener(this, &TPalvoApp::OnGroupListReportMsg);
  bus.AddListener(this, &TPalvoApp::OnGroupUserListReportMsg);
  bus.AddListener(this, &TPalvoApp::OnServerGroupListReportMsg);
  bus.AddListener(this, &TPalvoApp::OnServerDeletedMsg);
  bus.AddListener(this, &TPalvoApp::OnServerAllDeletedMsg);
  bus.AddListener(this, &TPalvoApp::OnGroupAddedMsg);
  bus.AddListener(this, &TPalvoApp::OnGroupBaseInfoReportMsg);
  bus.AddListener(this, &TPalvoApp::OnImUserBaseInfoReportMsg);
  bus.AddListener(this, &TPalvoApp::OnImUserStatusReportMsg);
  bus.AddListener(this, &TPalvoApp::OnImUserAvatarReportMsg);
  bus.AddListener(this, &TPalvoApp::OnImModifyFriendMemoNameResultMsg);
  bus.AddListener(this, &TPalvoApp::OnConfApplyPermissionMsg);
  bus.AddListener(this, &TPalvoApp::OnConfPermissionGrantedMsg);
  bus.AddListener(this, &TPalvoApp::OnConfAllSpeakMutedMsg);
  bus.AddListener(this, &TPalvoApp::OnConfChairChangedMsg);
  bus.AddListener(this, &TPalvoApp::OnVideoEnumDeviceMsg);
  bus.AddListener(this, &TPalvoApp::OnVideoUserDevicesReportMsg);
  bus.AddListener(this, &TPalvoApp::OnAudioEnumDeviceMsg);
  bus.AddListener(this, &TPalvoApp::OnWBoardDestroyedMsg);
  bus.AddListener(this, &TPalvoApp::OnWBoardPageAddedMsg);
  bus.AddListener(this, &TPalvoApp::OnAppShareRecvControlDataMsg);
}

// ---- users ----

void TPalvoApp::OnImUserBaseInfoReportMsg(TImUserBaseInfoReportMsg& msg) {
  // The raw report ends here; windows hear of it through SendUserBaseInfoChanged, which names the
  // fields that changed.
  msg.Handled = true;
  TUser* user = AllUsers().FindUser(msg.UserID);
  if (user == nullptr) {
    // A user not known yet is created from the document. There are no earlier values to compare
    // with, so no change report is sent from here.
    if (AllUsers().GetOrCreateFromXmlWithID(msg.UserXml, msg.UserID) == nullptr)
      Warn(QStringLiteral("OnImUserBaseInfoReportMsg"), QStringLiteral("a user document that does not read"));
    return;
  }
  // Both copies start from the user's present values and the document is read over newCopy alone,
  // leaving oldCopy as the state to compare with. A document that throws halfway has touched
  // nothing but a copy, so the user keeps the old values.
  TFadexUser oldCopy;
  TFadexUser newCopy;
  user->AssignToFadexUser(oldCopy);
  user->AssignToFadexUser(newCopy);
  try {
    newCopy.LoadFromXmlText(msg.UserXml);
  } catch (const std::exception& e) {
    Warn(QStringLiteral("OnImUserBaseInfoReportMsg"), QString::fromUtf8(e.what()));
    return;
  }
  // Checked before anything is written back; otherwise a document with another id would be
  // assigned to this user.
  if (newCopy.id != msg.UserID) {
    Warn(QStringLiteral("OnImUserBaseInfoReportMsg"), QStringLiteral("the document names another user"));
    return;
  }
  user->AssignFromFadexUser(newCopy);
  const bool isMe = user == m_me;
  if (isMe) UpdateLoginAccount();

  TUserBaseInfoTypeSet changes;
  // Collects the differing fields into one set, so that a document changing the nickname and the
  // fax number leads to one message with ubiNickname and ubiFax instead of two messages.
  const auto check = [&changes](bool differs, TUserBaseInfoType type) {
    if (differs) changes.Include(type);
  };
  check(newCopy.nickname != oldCopy.nickname, ubiNickname);
  check(newCopy.sign != oldCopy.sign, ubiSign);
  check(newCopy.privacy != oldCopy.privacy, ubiPrivacy);
  check(newCopy.mobile != oldCopy.mobile, ubiMobile);
  check(newCopy.telephone != oldCopy.telephone, ubiTelephone);
  check(newCopy.address != oldCopy.address, ubiAddress);
  check(newCopy.homepage != oldCopy.homepage, ubiHomepage);
  check(newCopy.fax != oldCopy.fax, ubiFax);
  check(newCopy.job != oldCopy.job, ubiJob);
  check(newCopy.sex != oldCopy.sex, ubiSex);
  check(newCopy.GetBirthday() != oldCopy.GetBirthday(), ubiBirthday);
  // The eight service flags share one change type: a window told of ubiPermission has to read them
  // all again.
  check(newCopy.bconf != oldCopy.bconf || newCopy.bsip != oldCopy.bsip || newCopy.bsms != oldCopy.bsms ||
            newCopy.bfilebox != oldCopy.bfilebox || newCopy.bemail != oldCopy.bemail ||
            newCopy.blive != oldCopy.blive || newCopy.bmix != oldCopy.bmix || newCopy.bvod != oldCopy.bvod,
        ubiPermission);
  // For my own record the set is therefore never empty and a message goes out even when nothing
  // differs, while an identical report about another user sends nothing.
  if (isMe) changes.Include(ubiAvatar);
  if (!changes.IsEmpty()) SendUserBaseInfoChanged(user->GetUserID(), changes);
}

void TPalvoApp::OnImUserStatusReportMsg(TImUserStatusReportMsg& msg) {
  msg.Handled = true;
  TUser* user = AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  // The changes are gathered against what the user holds now, field by field, and the new value is
  // stored as soon as it differs.
  TUserBaseInfoTypeSet changes;
  const TUserStatusEnum status = StatusOf(msg.NewStatus);
  // The stored status: the shown one reads offline while not logged in.
  if (user->IMUserInfo().StoredStatus() != status) {
    user->IMUserInfo().SetStatus(status);
    changes.Include(ubiStatus);
  }
  if (user->IMUserInfo().StatusDesc != msg.StatusDesc) {
    user->IMUserInfo().StatusDesc = msg.StatusDesc;
    changes.Include(ubiStatusDesc);
  }
  // A change of UEType is reported as ubiStatus too. If the status changed as well, the set still
  // holds it once.
  if (user->UEType() != msg.UEType) {
    user->SetUEType(msg.UEType);
    changes.Include(ubiStatus);
  }
  // Even an unchanged report tells the windows: they refresh on it.
  SendUserBaseInfoChanged(user->GetUserID(), changes);
}

void TPalvoApp::OnImUserAvatarReportMsg(TImUserAvatarReportMsg& msg) {
  msg.Handled = true;
  TUser* user = AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  if (msg.AvatarType == 0 || msg.AvatarType == 1) {
    // Through the payload, so that the model's rule for avatar names from
    // outside applies: a system name is cut to its last component under
    // the shipped folder, a custom file is taken only inside the data folder.
    TFadexUser payload;
    // Filled from the user first, because AssignFromFadexUser writes the whole payload back: with
    // just the two avatar fields set, the other fields would be overwritten with defaults.
    user->AssignToFadexUser(payload);
    payload.bsystemavatar = msg.AvatarType;
    payload.avatarname = msg.AvatarName;
    user->AssignFromFadexUser(payload);
  } else {
    Warn(QStringLiteral("OnImUserAvatarReportMsg"),
         QStringLiteral("avatar type %1 left out").arg(msg.AvatarType));
  }
  // Reached for a refused avatar type as well, so the windows are told to redraw the avatar even
  // though the stored one has not changed.
  if (user == m_me) UpdateLoginAccount();
  SendUserBaseInfoChanged(user->GetUserID(), TUserBaseInfoTypeSet{ubiAvatar});
}

// Handled is left alone here, unlike in the three handlers above, so later subscribers get this
// result itself in addition to the ubiMemoName change.
void TPalvoApp::OnImModifyFriendMemoNameResultMsg(TImModiftyFriendMemoNameResultMsg& msg) {
  TUser* user = AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  user->MemoName = msg.NewMemoName;
  SendUserBaseInfoChanged(user->GetUserID(), TUserBaseInfoTypeSet{ubiMemoName});
}

// Takes the user out of the member lists of my crowds, public groups and discussions. The TUser
// object is not deleted here and stays in AllUsers. OnServerDeletedMsg sends this message for the
// users of a removed server.
void TPalvoApp::OnImUserDestroyedMsg(TImUserDestroyedMsg& msg) {
  TUser* user = AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  for (int i = 0; i < MyCrowds().GetCount(); ++i) MyCrowds().GetItem(i)->RefUserList().Remove(user);
  for (int i = 0; i < MyPubGroups().GetCount(); ++i) MyPubGroups().GetItem(i)->RemoveUser(user);
  for (int i = 0; i < MyDiscussions().GetCount(); ++i) MyDiscussions().GetItem(i)->RefUserList().Remove(user);
}

void TPalvoApp::OnImServerDisconnectedMsg(TImServerDisconnectedMsg&) {
  m_loginState = 2;
  // The loop sends no message per user; the one change report sent below is about me. As the
  // stored status is now offline, the first report after a reconnect that shows a user in another
  // status counts as a change again.
  for (int i = 0; i < AllUsers().GetCount(); ++i) AllUsers().GetItem(i)->IMUserInfo().SetStatus(usOffline);
  if (m_me != nullptr) {
    m_me->IMUserInfo().SetStatus(usOffline);
    SendUserBaseInfoChanged(m_me->GetUserID(), TUserBaseInfoTypeSet{ubiStatus});
  }
  // Comes last, when the users already read as offline.
  ResetTransferStates();
}

void TPalvoApp::OnImOfflineDataReportBeginMsg(TImOfflineDataReportBeginMsg&) {
  // Raised here and lowered by the matching end report, so code that reads it in between can tell
  // stored data from live data.
  m_offlineDataReporting = true;
}

void TPalvoApp::OnImOfflineDataReportEndMsg(TImOfflineDataReportEndMsg&) { m_offlineDataReporting = false; }

// ---- group lists ----

void TPalvoApp::OnGroupListReportBeginMsg(TGroupListReportBeginMsg& msg) {
  m_groupListReporting = true;
  // Set by the end report, so it tells a repeated report from the first one. If a second beginning
  // comes before any end, the flag is still false and the lists are emptied below once more.
  if (m_groupListReported) {
    // Reported again: nothing is emptied now, so the windows, which never
    // hear of this beginning, go on showing my lists while each kind is
    // replaced as its report comes.
    m_reReport = std::make_unique<TReReport>();
    // Keeps the beginning from the windows. The fresh TReReport has also dropped the marks of a
    // repeated report that never reached its end.
    msg.Handled = true;
    return;
  }
  // The first report starts from nothing: my lists are emptied, then the contents of the
  // registries, and the reports that follow fill both again.
  MyFriendGroups().Clear();
  MyPubGroups().Clear();
  MyOrgServers().Clear();
  MyCrowds().Clear();
  MyDiscussions().Clear();
  MyConfs().Clear();
  OtherUsers().Clear();
  AllFriendGroups().ClearMembers();
  AllOrgServers().ClearGroups();
  AllPubGroups().ClearMembers();
  AllDiscussions().ClearMembers();
  AllCrowds().ClearMembers();
}

void TPalvoApp::OnGroupListReportEndMsg(TGroupListReportEndMsg&) {
  m_groupListReporting = false;
  // From now on a beginning starts a replacement in place instead of emptying everything.
  m_groupListReported = true;
  // Does nothing after a first report, because m_reReport exists only while a repeated one runs.
  // It has to wait for the end, since until then a list not seen yet may still come.
  SweepReReport();
  // The lists report me without my rights and SMS account, which then read
  // as their defaults: my own record, asked for now, comes after them.
  if (m_me != nullptr) GetUserBaseInfo(m_me->GetUserID());
}

// Empties a list just before the first report of its kind in a repeated run is merged. If crowds
// come in two reports, the first clears MyCrowds and fills it, and the second finds its type
// already in the set and adds to what is there. Outside a repeated run nothing is cleared and
// reports simply add up.
void TPalvoApp::ReplaceMyList(int groupType) {
  if (!m_reReport) return;
  if (groupType == gtConf) {
    // Conferences come both in the plain group lists and in the lists of organisation servers.
    // Both routes share this flag, so whichever comes second does not wipe what the first brought.
    if (!m_reReport->confs) MyConfs().Clear();
    m_reReport->confs = true;
    return;
  }
  if (m_reReport->groupTypes.insert(groupType).second) ClearMyList(groupType);
}

// Conferences are not handled here: their callers clear MyConfs themselves under the separate
// confs flag. A type without a case changes nothing.
void TPalvoApp::ClearMyList(int groupType) {
  switch (groupType) {
    case gtPubGroup:
      MyPubGroups().Clear();
      break;
    case gtFriendGroup:
      MyFriendGroups().Clear();
      break;
    case gtCrowd:
      MyCrowds().Clear();
      break;
    case gtDiscussion:
      MyDiscussions().Clear();
      break;
    default:
      break;
  }
}

// Ends a repeated report by emptying what it did not mention. Objects stay in the registries; it
// is my lists, the servers' groups and the member lists that are cleared.
void TPalvoApp::SweepReReport() {
  if (!m_reReport) return;
  // Moved out first, so m_reReport is null from here on and the run is over; the marks themselves
  // live until this method returns.
  const std::unique_ptr<TReReport> seen = std::move(m_reReport);
  // A kind no report came for has no entries any more. If public groups and crowds were reported,
  // my friend groups and discussions are emptied here.
  for (const int type : {gtPubGroup, gtFriendGroup, gtCrowd, gtDiscussion})
    if (seen->groupTypes.count(type) == 0) ClearMyList(type);
  if (!seen->confs) MyConfs().Clear();
  if (!seen->servers) MyOrgServers().Clear();
  for (int i = 0; i < AllOrgServers().GetCount(); ++i) {
    TOrgServer* server = AllOrgServers().GetItem(i);
    // The marks hold the server pointer, which works because OnServerGroupListReportMsg takes its
    // servers from this same registry.
    if (seen->serverGroups.count(server) == 0) server->Groups().Clear();
  }
  // Type and id together form the key, as a crowd and a discussion may carry the same id.
  const auto reported = [&](int type, int64_t id) { return seen->userLists.count({type, id}) > 0; };
  // This loop and the three after it walk the registries and not my lists, so groups reachable
  // only through a parent or a server tree lose outdated members too.
  for (int i = 0; i < AllFriendGroups().GetCount(); ++i) {
    TFriendGroup* group = AllFriendGroups().GetItem(i);
    if (!reported(gtFriendGroup, group->ID)) group->RefUserList().Clear();
  }
  for (int i = 0; i < AllPubGroups().GetCount(); ++i) {
    TPubGroup* group = AllPubGroups().GetItem(i);
    if (!reported(gtPubGroup, group->ID)) group->RefUserList().Clear();
  }
  for (int i = 0; i < AllCrowds().GetCount(); ++i) {
    TCrowd* crowd = AllCrowds().GetItem(i);
    if (!reported(gtCrowd, crowd->GetCrowdID())) crowd->RefUserList().Clear();
  }
  for (int i = 0; i < AllDiscussions().GetCount(); ++i) {
    TDiscussion* discussion = AllDiscussions().GetItem(i);
    if (!reported(gtDiscussion, discussion->GetDiscussionID())) discussion->RefUserList().Clear();
  }
  // Other users are one list without a group of its own, marked under id 0 by
  // OnGroupUserListReportMsg.
  if (!reported(gtOtherUsers, 0)) OtherUsers().Clear();
}

// Parses the payload unless a list is already attached, then merges it in two steps: each item
// updates its registered object, or creates it, and that object is put into my list of the kind.
void TPalvoApp::OnGroupListReportMsg(TGroupListReportMsg& msg) {
  if (msg.AttachObject() == nullptr) {
    std::unique_ptr<TQuarvObjectList> parsed;
    try {
      parsed = TPalvofn::CreateFadexGroupList(GroupTypeOf(msg.GroupType), msg.Data());
    } catch (const std::exception& e) {
      Warn(QStringLiteral("OnGroupListReportMsg"), QString::fromUtf8(e.what()));
    }
    if (!parsed) {
      Warn(QStringLiteral("OnGroupListReportMsg"),
           QStringLiteral("group type %1 left out").arg(msg.GroupType));
      return;
    }
    // The message takes over the parsed list, so later subscribers can use it without parsing
    // again. Nothing may delete it here after the release.
    msg.SetAttachObject(parsed.release(), true);
  }
  TQuarvObjectList* list = msg.AttachObject();
  // The old list is cleared only once the payload is known to be of the right kind. With the order
  // turned round, a bad report would leave my list empty.
  if (m_reReport && IsListOfType(msg.GroupType, list)) ReplaceMyList(msg.GroupType);
  bool merged = false;
  switch (msg.GroupType) {
    case gtPubGroup:
      merged = MergeReported<TFadexPubGroupList>(list, [this](const TFadexPubGroup& item) {
        TPubGroup* group = AllPubGroups().GetOrCreatePubGroup(item.id);
        group->AssignFromFadexPubGroup(item);
        AddOnce(MyPubGroups(), group);
      });
      break;
    case gtFriendGroup:
      merged = MergeReported<TFadexFriendGroupList>(list, [this](const TFadexFriendGroup& item) {
        TFriendGroup* group = FindOrRegister<TFriendGroup>(AllFriendGroups(), item.id,
                                                           [&](TFriendGroup& g) { g.ID = item.id; });
        group->AssignFromFadexFriendGroup(item);
        AddOnce(MyFriendGroups(), group);
      });
      // The first friend group shows the local default name whatever name was reported. It is set
      // after the merge because AssignFromFadexFriendGroup would overwrite it, and again on every
      // such report.
      if (merged && MyFriendGroups().GetCount() > 0)
        MyFriendGroups().GetItem(0)->Name = ImStr().DefFriendGroupName;
      break;
    case gtCrowd:
      merged = MergeReported<TFadexCrowdList>(list, [this](const TFadexCrowd& item) {
        TCrowd* crowd =
            FindOrRegister<TCrowd>(AllCrowds(), item.id, [&](TCrowd& c) { c.SetCrowdID(item.id); });
        crowd->AssignFromFadexCrowd(item);
        AddOnce(MyCrowds(), crowd);
      });
      break;
    case gtConf:
      merged = MergeReported<TFadexConfList>(
          list, [this](const TFadexConf& item) { AddOnce(MyConfs(), MergeConf(item)); });
      // Sorted once after the whole list is in, not for each conference added.
      if (merged) MyConfs().SortByStartTime();
      break;
    case gtDiscussion:
      merged = MergeReported<TFadexDiscussionList>(list, [this](const TFadexDiscussion& item) {
        TDiscussion* discussion = FindOrRegister<TDiscussion>(
            AllDiscussions(), item.id, [&](TDiscussion& d) { d.SetDiscussionID(item.id); });
        discussion->AssignFromFadexDiscussion(item);
        AddOnce(MyDiscussions(), discussion);
      });
      break;
    default:
      break;
  }
  // False stands for two cases, a list of another kind and a group type without a case above; both
  // end in the warning.
  if (merged) return;
  Warn(QStringLiteral("OnGroupListReportMsg"),
       QStringLiteral("a list that is not of group type %1").arg(msg.GroupType));
}

void TPalvoApp::OnGroupUserListReportMsg(TGroupUserListReportMsg& msg) {
  if (msg.AttachObject() == nullptr) {
    // Held by a unique_ptr until the text has been read, so a failed parse frees the list and
    // attaches nothing to the message.
    auto parsed = std::make_unique<TFadexUserList>();
    try {
      parsed->LoadFromXmlUtf8(msg.Data());
    } catch (const std::exception& e) {
      Warn(QStringLiteral("OnGroupUserListReportMsg"), QString::fromUtf8(e.what()));
      return;
    }
    msg.SetAttachObject(parsed.release(), true);
  }
  // The list may have been attached by someone else, so its kind is checked even though the branch
  // above attaches the right one.
  auto* users = dynamic_cast<TFadexUserList*>(msg.AttachObject());
  if (users == nullptr) {
    Warn(QStringLiteral("OnGroupUserListReportMsg"), QStringLiteral("an attached list of another kind"));
    return;
  }
  // Tells SweepReReport to leave the members of this group alone. For other users 0 is stored
  // whatever GroupID says, because the sweep asks for that list with 0.
  if (m_reReport)
    m_reReport->userLists.insert({msg.GroupType, msg.GroupType == gtOtherUsers ? 0 : msg.GroupID});
  // Stays null when the group is not registered, and then no members are loaded.
  TRefUserList* target = nullptr;
  switch (msg.GroupType) {
    case gtPubGroup: {
      // The groups of organisation servers are registered too: a group in
      // one of their trees marks its users as users of another server.
      TPubGroup* other = MyOrgServers().FindPubGroupByID(msg.GroupID);
      // The server trees are searched first, since the plain registry would find the same group
      // without telling that it belongs to a server.
      TPubGroup* group = other != nullptr ? other : AllPubGroups().FindPubGroup(msg.GroupID);
      if (group == nullptr) return;
      group->RefUserList().LoadFromFadexUserList(*users, group->ID);
      if (other != nullptr)
        for (int i = 0; i < other->RefUserList().GetCount(); ++i)
          other->RefUserList().GetItem(i)->InOtherServer = true;
      return;
    }
    case gtFriendGroup:
      if (TFriendGroup* group = AllFriendGroups().FindFriendGroup(msg.GroupID))
        target = &group->RefUserList();
      break;
    case gtCrowd:
      if (TCrowd* crowd = AllCrowds().FindCrowd(msg.GroupID)) target = &crowd->RefUserList();
      break;
    case gtDiscussion:
      if (TDiscussion* discussion = AllDiscussions().FindDiscussion(msg.GroupID))
        target = &discussion->RefUserList();
      break;
    case gtOtherUsers:
      target = &OtherUsers();
      break;
    default:
      Warn(QStringLiteral("OnGroupUserListReportMsg"),
           QStringLiteral("group type %1 left out").arg(msg.GroupType));
      return;
  }
  if (target != nullptr) target->LoadFromFadexUserList(*users, 0);
}

void TPalvoApp::OnGroupAddedMsg(TGroupAddedMsg& msg) {
  // A case that succeeds returns; a break leads to the shared warning at the end about a document
  // that does not read.
  switch (msg.GroupType) {
    case gtPubGroup: {
      TPubGroup* group = AllPubGroups().GetOrCreateFromXml(msg.GroupXml);
      if (group == nullptr) break;
      // A registered parent gets the group as a sub group. If the parent id is not registered, the
      // group becomes a top-level entry of MyPubGroups.
      if (TPubGroup* parent = AllPubGroups().FindPubGroup(msg.ParentGroupID))
        AddOnce(parent->RefSubGroupList(), group);
      else
        AddOnce(MyPubGroups(), group);
      return;
    }
    case gtFriendGroup:
      if (TFriendGroup* group = AllFriendGroups().GetOrCreateFromXml(msg.GroupXml)) {
        if (MyFriendGroups().FindByID(group->ID) == nullptr) MyFriendGroups().Add(group);
        return;
      }
      break;
    case gtCrowd:
      if (TCrowd* crowd = AllCrowds().GetOrCreateFromXml(msg.GroupXml)) {
        AddOnce(MyCrowds(), crowd);
        return;
      }
      break;
    case gtDiscussion:
      if (TDiscussion* discussion = AllDiscussions().GetOrCreateFromXml(msg.GroupXml)) {
        AddOnce(MyDiscussions(), discussion);
        return;
      }
      break;
    // A conference added this way is left alone here, without a warning.
    case gtConf:
      return;
    default:
      Warn(QStringLiteral("OnGroupAddedMsg"), QStringLiteral("group type %1 left out").arg(msg.GroupType));
      return;
  }
  Warn(QStringLiteral("OnGroupAddedMsg"), QStringLiteral("a group document that does not read"));
}

void TPalvoApp::OnGroupBaseInfoReportMsg(TGroupBaseInfoReportMsg& msg) {
  try {
    switch (msg.GroupType) {
      case gtPubGroup:
        if (AllPubGroups().GetOrCreateFromXml(msg.GroupXml) == nullptr)
          Warn(QStringLiteral("OnGroupBaseInfoReportMsg"),
               QStringLiteral("a group document that does not read"));
        return;
      case gtFriendGroup:
        if (AllFriendGroups().GetOrCreateFromXml(msg.GroupXml) == nullptr)
          Warn(QStringLiteral("OnGroupBaseInfoReportMsg"),
               QStringLiteral("a group document that does not read"));
        return;
      case gtCrowd:
        // Unlike the public and friend groups above, a crowd that is not registered is passed over
        // and not created. The document is read over a copy of the present values, and the copy is
        // written back only if it still carries the reported id; an error thrown on the way leaves
        // the crowd as it was.
        if (TCrowd* crowd = AllCrowds().FindCrowd(msg.GroupID)) {
          TFadexCrowd payload;
          crowd->AssignToFadexCrowd(payload);
          payload.LoadFromXmlText(msg.GroupXml);
          if (payload.id == msg.GroupID) crowd->AssignFromFadexCrowd(payload);
        }
        return;
      case gtDiscussion:
        // The same copy, read and compare as for crowds.
        if (TDiscussion* discussion = AllDiscussions().FindDiscussion(msg.GroupID)) {
          TFadexDiscussion payload;
          discussion->AssignToFadexDiscussion(payload);
          payload.LoadFromXmlText(msg.GroupXml);
          if (payload.id == msg.GroupID) discussion->AssignFromFadexDiscussion(payload);
        }
        return;
      case gtConf:
        // This call has no try of its own: an EQuarvError from reading the document ends in the
        // catch below.
        ConfBaseInfoReport(msg.GroupID, msg.GroupXml);
        return;
      default:
        Warn(QStringLiteral("OnGroupBaseInfoReportMsg"),
             QStringLiteral("group type %1 left out").arg(msg.GroupType));
        return;
    }
  } catch (const EQuarvError& e) {
    Warn(QStringLiteral("OnGroupBaseInfoReportMsg"), e.Message());
  }
}

// Compares the document with the conference and sends one message for each setting that differs.
// The TConf itself is not written here.
void TPalvoApp::ConfBaseInfoReport(int64_t confId, const QString& xml) {
  TConf* conf = AllConfs().FindConf(confId);
  if (conf == nullptr) return;
  TFadexConf oldCopy;
  TFadexConf newCopy;
  conf->AssignToFadexConf(oldCopy);
  conf->AssignToFadexConf(newCopy);
  newCopy.LoadFromXmlText(xml);
  if (newCopy.id != confId) {
    Warn(QStringLiteral("OnGroupBaseInfoReportMsg"), QStringLiteral("the document names another conference"));
    return;
  }
  // The conference window applies the values when it gets these reports.
  if (newCopy.layout != oldCopy.layout) {
    TUIConfBaseInfoLayoutReportMsg report;
    report.ConfID = confId;
    report.Layout = newCopy.layout;
    SendMsg(report);
  } else if (m_me == nullptr || !m_me->HasControlPermission()) {
    m_conf->HostInfo().Layout().SetLayoutValue(newCopy.layout);
  }
  // The raw numbers are compared but a bool is sent, so a change from 1 to 2 sends CanOperate as
  // true once more. The invite and voice activation settings below work alike.
  if (newCopy.canoper != oldCopy.canoper) {
    TUIConfBaseInfoCanOperateReportMsg report;
    report.ConfID = confId;
    report.CanOperate = newCopy.canoper != 0;
    SendMsg(report);
  }
  if (newCopy.inviteuser != oldCopy.inviteuser) {
    TUIConfBaseInfoCanInviteReportMsg report;
    report.ConfID = confId;
    report.CanInvite = newCopy.inviteuser != 0;
    SendMsg(report);
  }
  if (newCopy.voiceactivation != oldCopy.voiceactivation) {
    TUIConfBaseInfoVoiceActivationReportMsg report;
    report.ConfID = confId;
    report.Active = newCopy.voiceactivation != 0;
    SendMsg(report);
  }
  if (newCopy.syncdesktop != oldCopy.syncdesktop) {
    TUIConfBaseInfoSyncModeReportMsg report;
    report.ConfID = confId;
    // Passed on as the number itself, as the mode is not a plain yes or no.
    report.SyncMode = newCopy.syncdesktop;
    SendMsg(report);
  }
}

// Shared by the plain conference lists and those of the organisation servers, so a conference
// reported by both is one object. The caller adds it to MyConfs and sorts.
TConf* TPalvoApp::MergeConf(const TFadexConf& item) {
  TConf* conf = FindOrRegister<TConf>(AllConfs(), item.id, [&](TConf& c) { c.ConfID = item.id; });
  conf->AssignFromFadexConf(item);
  return conf;
}

// ---- organisation servers ----

void TPalvoApp::OnServerGroupListReportMsg(TServerGroupListReportMsg& msg) {
  TOrgServer* server = nullptr;
  try {
    server = AllOrgServers().GetOrCreateFromXml(msg.ServerXml);
    // The parsed list is kept on the message, and one that is already there is used instead of
    // reading the data again.
    if (!msg.GroupList)
      msg.GroupList = TPalvofn::CreateFadexGroupList(GroupTypeOf(msg.GroupType), msg.Data());
  } catch (const std::exception& e) {
    Warn(QStringLiteral("OnServerGroupListReportMsg"), QString::fromUtf8(e.what()));
    return;
  }
  if (server == nullptr) {
    Warn(QStringLiteral("OnServerGroupListReportMsg"),
         QStringLiteral("a server document that does not read"));
    return;
  }
  // In a repeated run the first public group list empties MyOrgServers, and the first list of each
  // server empties that server's groups. With servers A and B, the report for A clears the server
  // list and A's groups, a second one for A only adds, and the one for B clears just B's groups.
  if (m_reReport) {
    if (dynamic_cast<const TFadexPubGroupList*>(msg.GroupList.get()) != nullptr) {
      if (!m_reReport->servers) MyOrgServers().Clear();
      m_reReport->servers = true;
      if (m_reReport->serverGroups.insert(server).second) server->Groups().Clear();
    } else if (dynamic_cast<const TFadexConfList*>(msg.GroupList.get()) != nullptr) {
      ReplaceMyList(gtConf);
    }
  }
  // MergeReported calls nothing when the kind does not match, so trying public groups first and
  // conferences second cannot merge a list twice.
  if (MergeReported<TFadexPubGroupList>(msg.GroupList.get(), [&](const TFadexPubGroup& item) {
        TPubGroup* group = AllPubGroups().GetOrCreatePubGroup(item.id);
        group->AssignFromFadexPubGroup(item);
        AddOnce(server->Groups(), group);
      })) {
    // The server appears among mine once it reports a public group list, even an empty one; a
    // conference list alone does not add it.
    AddOnce(MyOrgServers(), server);
  } else if (MergeReported<TFadexConfList>(msg.GroupList.get(), [&](const TFadexConf& item) {
               TConf* conf = MergeConf(item);
               // Remembers which server brought the conference, so that OnServerDeletedMsg can
               // find the ones to leave. A later report from another server replaces the entry.
               m_confServers[conf->ConfID] = msg.ServerID;
               AddOnce(MyConfs(), conf);
             })) {
    MyConfs().SortByStartTime();
  } else {
    Warn(QStringLiteral("OnServerGroupListReportMsg"),
         QStringLiteral("group type %1 left out").arg(msg.GroupType));
  }
}

void TPalvoApp::OnServerDeletedMsg(TServerDeletedMsg& msg) {
  TOrgServer* server = AllOrgServers().FindOrgServer(msg.ServerID);
  if (server == nullptr) return;
  // The users are collected into a list of their own because the messages below make
  // OnImUserDestroyedMsg remove them from member lists, which must not happen to a list while it
  // is being walked.
  TRefUserList gone;
  for (int g = server->Groups().GetCount() - 1; g >= 0; --g) {
    server->Groups().GetItem(g)->CollectUsers(gone, false);
    for (int u = gone.GetCount() - 1; u >= 0; --u) {
      TImUserDestroyedMsg destroyed;
      destroyed.UserID = gone.GetItem(u)->GetUserID();
      SendMsg(destroyed);
    }
  }
  // Counts down, so the index stays good for the remaining conferences when a subscriber answers
  // the kick by taking the current one out of MyConfs.
  for (int c = MyConfs().GetCount() - 1; c >= 0; --c) {
    TConf* conf = MyConfs().GetItem(c);
    const auto it = m_confServers.find(conf->ConfID);
    // Conferences without a recorded server, or brought by another one, are kept.
    if (it == m_confServers.end() || it->second != msg.ServerID) continue;
    TGroupMeBeKickedMsg kicked;
    kicked.GroupType = gtConf;
    kicked.GroupID = conf->ConfID;
    kicked.AdminUserID = 0;
    SendMsg(kicked);
  }
  // Cleared after the messages, since the groups were needed to find the users. The server leaves
  // my list but remains in AllOrgServers.
  server->Groups().Clear();
  MyOrgServers().Remove(server);
}

void TPalvoApp::OnServerAllDeletedMsg(TServerAllDeletedMsg&) {
  for (int i = MyOrgServers().GetCount() - 1; i >= 0; --i) {
    // The message sent below runs other handlers, which may remove more than one server. With
    // three servers, if handling index 2 takes away two of them, one is left: index 1 is skipped
    // and index 0 is still handled.
    if (i >= MyOrgServers().GetCount()) continue;
    TServerDeletedMsg deleted;
    deleted.ServerID = static_cast<int>(MyOrgServers().GetItem(i)->ID);
    // OnServerDeletedMsg does the work and removes the server from MyOrgServers, which is why the
    // loop counts down.
    SendMsg(deleted);
  }
}

// ---- conference permissions ----

void TPalvoApp::OnConfApplyPermissionMsg(TConfApplyPermissionMsg& msg) {
  TUser* user = AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  TConfUserInfo& info = user->ConfUserInfo();
  switch (msg.PermissionType) {
    case kPermControl:
      // SetControlPermission later reads this state to tell a canceled application from a released
      // permission.
      info.ControlState = kStateApplied;
      break;
    case kPermOperate:
      info.OperateState = kStateApplied;
      break;
    case kPermSpeak:
      info.SpeakState = kStateApplied;
      break;
    default:
      Warn(QStringLiteral("OnConfApplyPermissionMsg"),
           QStringLiteral("permission type %1").arg(msg.PermissionType));
  }
}

void TPalvoApp::OnConfPermissionGrantedMsg(TConfPermissionGrantedMsg& msg) {
  TUser* user = AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  // Checked before any field is written: 0 or 4 is refused, 1 to 3 go through.
  if (msg.PermissionStatus < kStateNone || msg.PermissionStatus > kStateGranted) {
    Warn(QStringLiteral("OnConfPermissionGrantedMsg"), QStringLiteral("state %1").arg(msg.PermissionStatus));
    return;
  }
  switch (msg.PermissionType) {
    case kPermControl:
      SetControlPermission(*user, msg.PermissionStatus);
      break;
    case kPermOperate:
      user->ConfUserInfo().OperateState = msg.PermissionStatus;
      break;
    case kPermSpeak:
      user->ConfUserInfo().SpeakState = msg.PermissionStatus;
      break;
    default:
      Warn(QStringLiteral("OnConfPermissionGrantedMsg"),
           QStringLiteral("permission type %1").arg(msg.PermissionType));
  }
}

void TPalvoApp::SetControlPermission(TUser& user, int state) {
  // Read before it is overwritten, because the text depends on the step from the old state to the
  // new one.
  const int old = user.ConfUserInfo().ControlState;
  user.ConfUserInfo().ControlState = state;
  const bool isMe = &user == m_me;
  QString text;
  if (state == kStateNone && old == kStateApplied) {
    // The chair gets no line about a canceled application, whether their own or another member's.
    if (m_me == nullptr || !m_me->IsConfChair())
      text = isMe ? ConfStr().YouControlPermissionApplyCanceled
                  : WideFormat(ConfStr().XXXControlPermissionApplyCanceledFmt, user.GetDisplayName());
  } else if (state == kStateNone && old == kStateGranted) {
    // Going from granted to none is a release and is logged for everyone, the chair included.
    text = isMe ? ConfStr().YouControlPermissionReleased
                : WideFormat(ConfStr().XXXControlPermissionReleasedFmt, user.GetDisplayName());
  } else if (state == kStateGranted) {
    text = isMe ? ConfStr().YouControlPermissionGranted
                : WideFormat(ConfStr().XXXControlPermissionGrantedFmt, user.GetDisplayName());
    // One presenter at a time.
    TRefUserList& members = m_conf->Members();
    // The earlier presenter is set back directly and not by calling this method again, so the log
    // shows the new grant without a release line for the other member.
    for (int i = 0; i < members.GetCount(); ++i) {
      TUser* member = members.GetItem(i);
      if (member != &user && member->ConfUserInfo().ControlState == kStateGranted)
        member->ConfUserInfo().ControlState = kStateNone;
    }
  }
  // Steps without a text, such as none to none or any step to applied, change the state but log
  // nothing.
  if (!text.isEmpty()) m_conf->SendSysInfoLog(text, QString());
}

void TPalvoApp::OnConfAllSpeakMutedMsg(TConfAllSpeakMutedMsg&) {
  TRefUserList& members = m_conf->Members();
  for (int i = 0; i < members.GetCount(); ++i) {
    TUser* member = members.GetItem(i);
    // The chair and the member with control keep their speaking state. For the others a pending
    // application is dropped along with a granted permission, as both become none.
    if (!member->IsConfChair() && !member->HasControlPermission())
      member->ConfUserInfo().SpeakState = kStateNone;
  }
}

void TPalvoApp::OnConfChairChangedMsg(TConfChairChangedMsg& msg) {
  TConf* conf = AllConfs().FindConf(msg.ConfID);
  // A report naming the present chair ends here, so a repeated report does not log the change
  // twice.
  if (conf == nullptr || conf->ChairUserID == msg.NewChairID) return;
  // Stored before the user is looked up, so the conference has the right chair id even if that
  // user is not registered; only the log line is then missing.
  conf->ChairUserID = msg.NewChairID;
  TUser* chair = AllUsers().FindUser(msg.NewChairID);
  if (chair == nullptr) return;
  m_conf->SendSysInfoLog(chair == m_me
                             ? ConfStr().YouBecomeToConfChair
                             : WideFormat(ConfStr().XXXBecomeToConfChairFmt, chair->GetDisplayName()),
                         QString());
}

// ---- devices ----

void TPalvoApp::MergeDeviceList(TFadexDeviceList& kept, const TFadexDeviceList& reported) {
  // The kept objects go aside and come back for the ids still reported, so
  // that what windows hold for such a device stays valid.
  std::vector<std::unique_ptr<TQuarvBase>> aside;
  // Giving up ownership first keeps Clear from deleting the devices; the unique_ptrs in aside hold
  // them meanwhile.
  for (TQuarvBase* item : kept.SetOwnsObjects(false)) aside.emplace_back(item);
  kept.Clear();
  // Switched back before the first Add, so the list owns both the returned and the cloned devices.
  kept.SetOwnsObjects(true);
  for (int i = 0; i < reported.GetCount(); ++i) {
    const TFadexDevice* device = reported.GetItem(i);
    // An entry already handed back is null in aside, hence the test before its id is read. If the
    // report names an id twice, the second one finds no match and is cloned.
    const auto it =
        std::find_if(aside.begin(), aside.end(), [device](const std::unique_ptr<TQuarvBase>& item) {
          return item && static_cast<TFadexDevice*>(item.get())->id == device->id;
        });
    if (it != aside.end()) {
      (*it)->Assign(device);
      kept.Add(it->release());
    } else {
      // Cloned because the reported list keeps its own objects. With 1, 2 and 3 kept and 2 and 4
      // reported, 2 comes back as the same object, 4 is a clone, and 1 and 3 are deleted with
      // aside at the end, so pointers to those two must not be used afterwards. The order follows
      // the report.
      kept.Add(device->Clone().release());
    }
  }
}

// Used for my own cameras and for those reported of other users, so both keep their device objects
// in the same way.
void TPalvoApp::UpdateUserVideoDevices(TUser& user, const TFadexVideoIn& reported) {
  MergeDeviceList(user.VideoDeviceIn().DeviceList(), reported.DeviceList());
  user.VideoDeviceIn().defaultid = reported.defaultid;
}

void TPalvoApp::OnAudioEnumDeviceMsg(TAudioEnumDeviceMsg& msg) {
  if (m_me == nullptr) return;
  // Read into a local object first: a document that throws leaves my microphones and speakers as
  // they were.
  TFadexAudioDevices devices;
  try {
    devices.LoadFromXmlUtf8(msg.Data());
  } catch (const std::exception& e) {
    Warn(QStringLiteral("OnAudioEnumDeviceMsg"), QString::fromUtf8(e.what()));
    return;
  }
  MergeDeviceList(m_me->AudioDeviceIn().DeviceList(), devices.AudioIn().DeviceList());
  MergeDeviceList(m_me->AudioDeviceOut().DeviceList(), devices.AudioOut().DeviceList());
  m_me->AudioDeviceIn().defaultid = devices.AudioIn().defaultid;
  m_me->AudioDeviceOut().defaultid = devices.AudioOut().defaultid;
}

void TPalvoApp::OnVideoEnumDeviceMsg(TVideoEnumDeviceMsg& msg) {
  if (m_me == nullptr) return;
  TFadexVideoIn devices;
  try {
    devices.LoadFromXmlUtf8(msg.Data());
  } catch (const std::exception& e) {
    Warn(QStringLiteral("OnVideoEnumDeviceMsg"), QString::fromUtf8(e.what()));
    return;
  }
  UpdateUserVideoDevices(*m_me, devices);
}

void TPalvoApp::OnVideoUserDevicesReportMsg(TVideoUserDevicesReportMsg& msg) {
  TUser* user = AllUsers().FindUser(msg.UserID);
  if (user == nullptr) {
    Warn(QStringLiteral("OnVideoUserDevicesReportMsg"), QStringLiteral("a report about an unknown user"));
    return;
  }
  TFadexVideoIn devices;
  try {
    devices.LoadFromXmlUtf8(msg.Data());
  } catch (const std::exception& e) {
    Warn(QStringLiteral("OnVideoUserDevicesReportMsg"), QString::fromUtf8(e.what()));
    return;
  }
  UpdateUserVideoDevices(*user, devices);
  // My own list stays whole; for other users the devices not in use are removed below.
  if (user == m_me) return;
  TFadexVideoDeviceList& list = user->VideoDeviceIn().DeviceList();
  // Counts down so that Delete does not shift entries still to be looked at. A device removed here
  // is no longer among the kept ones, so when it is reported in use later it comes back as a new
  // object.
  for (int i = list.GetCount() - 1; i >= 0; --i)
    if (list.GetItem(i)->inuse != 1) list.Delete(i);
}

// ---- whiteboards and remote control ----

void TPalvoApp::OnWBoardDestroyedMsg(TWBoardDestroyedMsg& msg) {
  TConfHostInfo& host = m_conf->HostInfo();
  // The test for an empty id keeps a message without one from matching a host that has no board
  // open.
  if (!msg.WBoardID.isEmpty() && host.WBoardID == msg.WBoardID) {
    host.WBoardID.clear();
    host.SetWBoardPageID(0);
  }
  // Tested apart from the board above and not as an else, so an id held in both places is cleared
  // in both.
  if (!msg.WBoardID.isEmpty() && host.DocWBoardID == msg.WBoardID) {
    host.DocWBoardID.clear();
    host.DocPageID = 0;
  }
  if (m_canceledPrintWBoards) {
    m_canceledPrintWBoards->removeAll(msg.WBoardID);
    // The list is dropped with its last id, so it exists only while canceled prints are
    // outstanding.
    if (m_canceledPrintWBoards->isEmpty()) m_canceledPrintWBoards.reset();
  }
}

void TPalvoApp::OnWBoardPageAddedMsg(TWBoardPageAddedMsg& msg) {
  // Pages of a print the user canceled reach no whiteboard view.
  if (HasCanceledPrint(msg.WBoardID)) msg.Handled = true;
}

void TPalvoApp::OnAppShareRecvControlDataMsg(TAppShareRecvControlDataMsg& msg) {
  // Only the peer that was granted control of what this user shares may
  // drive the desktop; anything else is dropped.
  if (!m_appShare->AcceptsControlData(msg.DeviceID)) {
    Warn(QStringLiteral("OnAppShareRecvControlDataMsg"),
         QStringLiteral("input for a device not shared here, or without a control grant, dropped"));
    return;
  }
  // Read only after the grant has been checked, so the payload of a refused peer is not even
  // parsed.
  TFadexAppShareControlData data;
  try {
    data.LoadFromXmlUtf8(msg.Data());
  } catch (const std::exception& e) {
    Warn(QStringLiteral("OnAppShareRecvControlDataMsg"), QString::fromUtf8(e.what()));
    return;
  }
  // Looked up for each message, as the sharing view that replays the input may not be there; the
  // input is then dropped with a warning and not kept for later.
  if (auto* replay = GuiServices().Get<IAppShareReplay>()) {
    replay->PlayControlData(data);
  } else {
    Warn(QStringLiteral("OnAppShareRecvControlDataMsg"),
         QStringLiteral("no sharing view to replay the input"));
  }
}

}  // namespace quarv

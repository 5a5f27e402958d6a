/*
 * Owns the user's database: one connection, the tables that work on it, and the bus listeners that
 * turn chat, group and call messages into rows. A message arrives from the monitor, is checked and
 * resolved against the registries of users and crowds, and ends in a call on one or more tables.
 * Payloads that cannot be read are dropped with a warning. The idle writer shares the connection,
 * so it is flushed before the connection is closed or replaced. Construction opens the file, makes
 * the tables and subscribes last; destruction unsubscribes first.
 */
#include "quarv/UserDB.h"

#include <stdio.h>

#include <QFile>

#include "quarv/AllDataList.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMsgs.h"
#include "quarv/Crowd.h"
#include "quarv/FadexGroup.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ModelStore.h"
#include "quarv/PalvoIdle.h"
#include "quarv/PalvoLog.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/UserDBClasses.h"
#include "quarv/UserDBGroupSettings.h"
#include "quarv/UserInfo.h"
#include "quarv/VideoMsgs.h"

namespace quarv {

namespace {

// The group join failure after which my requests for the crowd are void.
constexpr int kJoinFailureGone = 500;
// Transfer states of group files after a receive result of 0 and of 1.
constexpr int64_t kGroupFileRecvResult0 = -5;
constexpr int64_t kGroupFileRecvResult1 = -6;

int64_t Me() { return TBaseUserTable::MyUserID(); }

int64_t ServerTimeUtc() { return TQuarvSysfn::LocalToUtcUnix(ModelCtx().ServerNow()); }

TModelStore& Store() { return ModelCtx().Store(); }

// The registry's crowd as payload XML with its declaration.
QString CrowdXmlOf(const TCrowd& crowd) {
  // Used where a message brings only the crowd's ID, while the join history stores the crowd as
  // XML.
  auto payload = New<TFadexCrowd>();
  crowd.AssignToFadexCrowd(*payload);
  return payload->SaveToXmlText(true);
}

}  // namespace

// A database that cannot be opened is logged and not fatal: the tables are made all the same, so
// handlers find them in place. An empty file name means a temporary database, which gets no
// write-ahead log.
TUserDB::TUserDB(const QString& fileName)
    : m_fileName(fileName), m_connection(std::make_unique<TDBConnection>()) {
  if (!m_connection->Open(fileName)) {
    Warn(QStringLiteral("Create"),
         QStringLiteral("the database %1 cannot be opened; nothing is stored").arg(fileName));
  } else if (!fileName.isEmpty()) {
    try {
      m_connection->UseWriteAheadLog();
    } catch (const ESQLiteException& e) {
      // The database stays in use without the write-ahead log.
      Warn(QStringLiteral("Create"), e.Message());
    }
  }
  PalvoIdle().SetConnection(m_connection.get());
  TDBConnection* c = m_connection.get();
  m_smsDrafts = std::make_unique<TSMSDraftsTable>(c);
  m_sipHistories = std::make_unique<TSipHistoriesTable>(c);
  m_crowds = std::make_unique<TCrowdsTable>(c);
  m_discussions = std::make_unique<TDiscussionsTable>(c);
  m_histories = std::make_unique<THistoriesTable>(c);
  m_recents = std::make_unique<TRecentsTable>(c);
  m_users = std::make_unique<TUsersTable>(c);
  m_smsRecents = std::make_unique<TSMSRecentsTable>(c);
  m_smsHistories = std::make_unique<TSMSHistoriesTable>(c);
  m_sysNotices = std::make_unique<TSysNoticesTable>(c);
  m_confSipCallHistories = std::make_unique<TConfSipCallHistoriesTable>(c);
  m_addFriendHistories = std::make_unique<TAddFriendHistoriesTable>(c);
  m_joinCrowdHistories = std::make_unique<TJoinCrowdHisitoriesTable>(c);
  m_chatGraphics = std::make_unique<TChatGraphicsTable>(c);
  m_chatAudios = std::make_unique<TChatAudiosTable>(c);
  m_chatMedias = std::make_unique<TChatMediasTable>(c);
  m_groupFileTrans = std::make_unique<TGroupFileTransTable>(c);
  // Refers to the crowd and discussion tables, so it is made after them.
  m_groupSettings = std::make_unique<TUserDBGroupSettings>(*m_crowds, *m_discussions);
  // Comes last, since a message may reach a handler as soon as it is subscribed and the handlers
  // use the tables without checks.
  SubscribeBusMsgs();
}

// Listeners go first so that no message writes during the teardown; then pending writes are
// flushed while the connection is still open. Exceptions of the flush are caught, as one leaving a
// destructor would end the program.
TUserDB::~TUserDB() {
  MsgMonitor().RemoveListener(this);
  try {
    Flush();
  } catch (const EQuarvError& e) {
    Warn(QStringLiteral("Destroy"), e.Message());
  }
  // Another database may have taken over the idle writer meanwhile; its connection must not be
  // cleared.
  if (PalvoIdle().Connection() == m_connection.get()) PalvoIdle().SetConnection(nullptr);
}

// Does nothing when the idle writer serves another connection, whose pending writes are not ours
// to flush.
void TUserDB::Flush() {
  if (PalvoIdle().Connection() == m_connection.get()) PalvoIdle().Flush();
}

// Puts newFile in the place of the database file and opens it. The order matters: flush, empty the
// log, close, remove side files, rename, open again. The result tells whether the file was
// replaced, not whether a database is open: after a failed rename the old file is opened again and
// the result is still false.
bool TUserDB::ReplaceFile(const QString& newFile, QString* error) {
  QString scratch;
  // Lets the code below set a reason whether or not the caller wants one.
  QString& why = error ? *error : scratch;
  if (m_fileName.isEmpty()) {
    why = QStringLiteral("a temporary database has no file to replace");
    return false;
  }
  try {
    Flush();
    // Everything of the write-ahead log goes into the old file first, so
    // that no log is left beside the new one.
    if (m_connection->Connected()) m_connection->Execute(QStringLiteral("pragma wal_checkpoint(truncate)"));
    m_connection->Close();
  } catch (const EQuarvError& e) {
    why = e.Message();
    // Nothing on disk has been removed or renamed at this point.
    return false;
  }
  // SQLite finds these files by the database's name, so one left over would be taken as belonging
  // to the new file.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) QFile::remove(m_fileName + QLatin1String(suffix));
  // The rename replaces an existing target in one step on POSIX systems, but fails across file
  // systems; newFile should therefore lie on the same one.
  const bool renamed =
      ::rename(QFile::encodeName(newFile).constData(), QFile::encodeName(m_fileName).constData()) == 0;
  if (!renamed) why = QStringLiteral("cannot rename %1 to %2").arg(newFile, m_fileName);
  // The table names remembered so far describe the old file.
  m_histories->ForgetTableNames();
  if (!m_connection->Open(m_fileName, TSQLiteConnection::TOpenMode::ReadWrite)) {
    why = QStringLiteral("the database %1 cannot be opened again").arg(m_fileName);
    Warn(QStringLiteral("ReplaceFile"), why);
    return false;
  }
  try {
    m_connection->UseWriteAheadLog();
  } catch (const ESQLiteException& e) {
    Warn(QStringLiteral("ReplaceFile"), e.Message());
  }
  return renamed;
}

TGroupSettingsStore& TUserDB::GroupSettings() { return *m_groupSettings; }

void TUserDB::Warn(const QString& method, const QString& text) const {
  PalvoLog().Log(this, method, lmtWarning, text);
}

// Wraps a handler for messages of type T. The handler is copied into the listener, and the
// listener is tied to this object, by which the destructor removes it. Only database exceptions
// are caught; others go on to the monitor.
template <class T, class F>
void TUserDB::Listen(F handler) {
  MsgMonitor().AddListener<T>(this, [this, handler](T& msg) {
    try {
      handler(msg);
    } catch (const ESQLiteException& e) {
      // A database fault must not keep the message from the windows.
      PalvoLog().Log(this, T::StaticClassInfo().ClassName(), lmtError, e.Message());
    }
  });
}

// Registers a listener that does nothing for the given class.
void TUserDB::Ignore(const TClassInfo& msgClass) {
  MsgMonitor().AddListener(this, msgClass, [](TQMsg&) {});
}

// Small cases are handled in place; where two messages differ only in their outcome, such as
// accepted and refused, both lead to one method with a flag.
void TUserDB::SubscribeBusMsgs() {
  Listen<TGroupDestroyedMsg>(
      [this](TGroupDestroyedMsg& m) { OnGroupGone(GroupTypeOf(m.GroupType), m.GroupID); });
  Listen<TGroupMeBeKickedMsg>(
      [this](TGroupMeBeKickedMsg& m) { OnGroupGone(GroupTypeOf(m.GroupType), m.GroupID); });
  Listen<TGroupUserDeletedMsg>([this](TGroupUserDeletedMsg& m) {
    // The removal of another member does not concern my own requests.
    if (m.UserID == Me()) OnGroupGone(GroupTypeOf(m.GroupType), m.GroupID);
  });
  Listen<TGroupUserInviteMsg>([this](TGroupUserInviteMsg& m) { OnGroupUserInvite(m); });
  Listen<TGroupUserInviteAcceptedMsg>([this](TGroupUserInviteAcceptedMsg& m) {
    OnGroupUserInviteAnswered(GroupTypeOf(m.GroupType), m.GroupID, m.UserID, true, QString());
  });
  Listen<TGroupUserInviteRefusedMsg>([this](TGroupUserInviteRefusedMsg& m) {
    OnGroupUserInviteAnswered(GroupTypeOf(m.GroupType), m.GroupID, m.UserID, false, m.Reason);
  });
  Listen<TGroupUserAddedMsg>([this](TGroupUserAddedMsg& m) { OnGroupUserAdded(m); });
  Listen<TGroupApplyJoinMsg>([this](TGroupApplyJoinMsg& m) { OnGroupApplyJoin(m); });
  Listen<TGroupApplyAcceptedMsg>([this](TGroupApplyAcceptedMsg& m) {
    OnGroupApplyAnswered(GroupTypeOf(m.GroupType), m.GroupXml, true, QString());
  });
  Listen<TGroupApplyRefusedMsg>([this](TGroupApplyRefusedMsg& m) {
    OnGroupApplyAnswered(GroupTypeOf(m.GroupType), m.GroupXml, false, m.Reason);
  });
  Listen<TGroupBaseInfoReportMsg>([this](TGroupBaseInfoReportMsg& m) { OnGroupBaseInfoReport(m); });
  Listen<TGroupJoinFailureMsg>([this](TGroupJoinFailureMsg& m) { OnGroupJoinFailure(m); });
  Listen<TChatRecvTextMessageMsg>([this](TChatRecvTextMessageMsg& m) { OnChatRecvTextMessage(m); });
  Listen<TChatRecvBinaryMessageMsg>([this](TChatRecvBinaryMessageMsg& m) { OnChatRecvBinaryMessage(m); });
  Listen<TChatSendBinaryMessageResultMsg>(
      [this](TChatSendBinaryMessageResultMsg& m) { OnChatSendBinaryMessageResult(m); });
  Listen<TChatSendTextMessageResultMsg>(
      [this](TChatSendTextMessageResultMsg& m) { OnChatSendTextMessageResult(m); });
  Listen<TVideoImChatInviteMsg>([this](TVideoImChatInviteMsg& m) { OnVideoImChatInvite(m); });
  Listen<TVideoImChatAcceptedMsg>([this](TVideoImChatAcceptedMsg& m) {
    m_chatMedias->SetMediaState(m.SessionID, kMediaSessionVideo, 1);
  });
  Listen<TVideoImChatRefusedMsg>([this](TVideoImChatRefusedMsg& m) {
    // A refused video call gets its end time and no change of its media state.
    m_chatMedias->SetEndDate(m.SessionID, kMediaSessionVideo, ServerTimeUtc());
  });
  Listen<TVideoImChatClosedMsg>([this](TVideoImChatClosedMsg& m) {
    m_chatMedias->SetEndDate(m.SessionID, kMediaSessionVideo, ServerTimeUtc());
  });
  Listen<TAudioImChatInviteMsg>([this](TAudioImChatInviteMsg& m) { OnAudioImChatInvite(m); });
  Listen<TAudioImChatAcceptedMsg>([this](TAudioImChatAcceptedMsg& m) {
    // Audio messages also arrive for sessions of other kinds, so each audio handler tests the kind
    // before touching a row.
    if (m.GetSessionKind() == kMediaSessionAudio)
      m_chatMedias->SetMediaState(m.SessionID, kMediaSessionAudio, 1);
  });
  Listen<TAudioImChatRefusedMsg>([this](TAudioImChatRefusedMsg& m) {
    if (m.GetSessionKind() != kMediaSessionAudio) return;
    m_chatMedias->SetMediaState(m.SessionID, kMediaSessionAudio, 0);
    // A refused call is over: its row gets its end as a refused video call's does.
    m_chatMedias->SetEndDate(m.SessionID, kMediaSessionAudio, ServerTimeUtc());
  });
  Listen<TAudioImChatClosedMsg>([this](TAudioImChatClosedMsg& m) {
    if (m.GetSessionKind() == kMediaSessionAudio)
      m_chatMedias->SetEndDate(m.SessionID, kMediaSessionAudio, ServerTimeUtc());
  });
  Ignore(TFileTransIMFileInviteMsg::StaticClassInfo());
  Ignore(TFileTransIMFileAcceptedMsg::StaticClassInfo());
  Ignore(TFileTransIMFileRefusedMsg::StaticClassInfo());
  Ignore(TFileTransCanceledMsg::StaticClassInfo());
  Ignore(TFileTransBeginMsg::StaticClassInfo());
  Ignore(TFileTransEndMsg::StaticClassInfo());
  Ignore(TFileTransFailureMsg::StaticClassInfo());
  Listen<TUIIMFileRecvResultMsg>([this](TUIIMFileRecvResultMsg& m) { OnUIIMFileRecvResult(m); });
}

// Drops the join requests and invitations stored for the crowd, as they can no longer be answered.
// Other group types keep nothing here.
void TUserDB::OnGroupGone(TGroupType groupType, int64_t groupID) {
  if (groupType == gtCrowd) m_joinCrowdHistories->DeleteByCrowd(groupID);
}

// Records a friend request or a crowd invitation sent to me, waiting for my answer. The sender is
// added to the registry if new, and the stored nickname is the one known at this moment.
void TUserDB::OnGroupUserInvite(TGroupUserInviteMsg& msg) {
  if (msg.GroupType != gtFriendGroup && msg.GroupType != gtCrowd) return;
  TUser* sender = Store().AllUsers().GetOrCreateFromXml(msg.SrcUserXml);
  if (!sender) {
    Warn(QStringLiteral("OnGroupUserInvite"),
         QStringLiteral("an invitation without a readable sender is dropped"));
    return;
  }
  const int64_t from = sender->GetUserID();
  const QString nickname = sender->BaseInfo().Nickname;
  if (msg.GroupType == gtFriendGroup) {
    m_addFriendHistories->Save(nickname, true, ServerTimeUtc(), true, afsWait, QString(), false, msg.Reason,
                               Me(), from, from);
    return;
  }
  TCrowd* crowd = Store().AllCrowds().GetOrCreateFromXml(msg.GroupXml);
  if (!crowd) {
    Warn(QStringLiteral("OnGroupUserInvite"),
         QStringLiteral("a crowd invitation without a readable crowd is dropped"));
    return;
  }
  m_joinCrowdHistories->Save(msg.GroupXml, crowd->AuthType, ServerTimeUtc(), true, jcsWait, QString(), false,
                             QString(), false, Me(), from, nickname, from, crowd->GetCrowdID());
}

// Someone has answered a request of mine, so the two user IDs are passed the other way round than
// in OnGroupUserInvite: the other user first, then me. The reason is empty for an acceptance.
void TUserDB::OnGroupUserInviteAnswered(TGroupType groupType, int64_t groupID, int64_t userID, bool accepted,
                                        const QString& reason) {
  const QString nickname = Store().AllUsers().GetNickname(userID);
  if (groupType == gtFriendGroup) {
    m_addFriendHistories->Save(nickname, false, ServerTimeUtc(), false, accepted ? afsAccepted : afsRefused,
                               reason, !accepted, QString(), userID, Me(), userID);
    return;
  }
  if (groupType != gtCrowd) return;
  const TCrowd* crowd = Store().AllCrowds().FindCrowd(groupID);
  // The message carries just the ID, so a crowd the registry does not know cannot be described in
  // the history.
  if (!crowd) return;
  m_joinCrowdHistories->Save(CrowdXmlOf(*crowd), crowd->AuthType, ServerTimeUtc(), false,
                             accepted ? jcsAccepted : jcsRefused, reason, !accepted, QString(), false, userID,
                             Me(), nickname, userID, groupID);
}

void TUserDB::OnGroupUserAdded(TGroupUserAddedMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  const TUser* user = Store().AllUsers().GetOrCreateFromXml(msg.UserXml);
  if (!user) {
    Warn(QStringLiteral("OnGroupUserAdded"),
         QStringLiteral("a new friend without a readable user is dropped"));
    return;
  }
  // Closes the stored request with this user, whichever message told of the new friendship.
  m_addFriendHistories->SetAddState(afsAccepted, user->GetUserID());
}

// Someone asks to join a crowd. The crowd is looked up first, so an application for an unknown one
// does not add its applicant to the registry.
void TUserDB::OnGroupApplyJoin(TGroupApplyJoinMsg& msg) {
  if (msg.GroupType != gtCrowd) return;
  const TCrowd* crowd = Store().AllCrowds().FindCrowd(msg.GroupID);
  if (!crowd) return;
  const TUser* applicant = Store().AllUsers().GetOrCreateFromXml(msg.UserXml);
  if (!applicant) {
    Warn(QStringLiteral("OnGroupApplyJoin"),
         QStringLiteral("an application without a readable applicant is dropped"));
    return;
  }
  m_joinCrowdHistories->Save(CrowdXmlOf(*crowd), crowd->AuthType, ServerTimeUtc(), true, jcsWait, QString(),
                             false, msg.Reason, true, Me(), applicant->GetUserID(),
                             applicant->BaseInfo().Nickname, applicant->GetUserID(), msg.GroupID);
}

// The answer to my own application. It brings the whole crowd, which can therefore be created if
// unknown. The message names no answering user, so the crowd's creator is recorded as the other
// party.
void TUserDB::OnGroupApplyAnswered(TGroupType groupType, const QString& groupXml, bool accepted,
                                   const QString& reason) {
  if (groupType != gtCrowd) return;
  const TCrowd* crowd = Store().AllCrowds().GetOrCreateFromXml(groupXml);
  if (!crowd) {
    Warn(QStringLiteral("OnGroupApplyAnswered"),
         QStringLiteral("an answer without a readable crowd is dropped"));
    return;
  }
  const int64_t creator = crowd->CreateUserID;
  m_joinCrowdHistories->Save(groupXml, crowd->AuthType, ServerTimeUtc(), false,
                             accepted ? jcsAccepted : jcsRefused, reason, !accepted, QString(), false,
                             creator, Me(), Store().AllUsers().GetNickname(creator), creator,
                             crowd->GetCrowdID());
}

void TUserDB::OnGroupBaseInfoReport(TGroupBaseInfoReportMsg& msg) {
  if (msg.GroupType != gtCrowd) return;
  TCrowd* crowd = Store().AllCrowds().FindCrowd(msg.GroupID);
  if (!crowd || Store().MyCrowds().IndexOf(crowd) < 0) return;
  m_joinCrowdHistories->SetJoinState(jcsAccepted, crowd->CreateUserID, msg.GroupID);
}

void TUserDB::OnGroupJoinFailure(TGroupJoinFailureMsg& msg) {
  if (msg.GroupType == gtCrowd && msg.ErrorNo == kJoinFailureGone)
    m_joinCrowdHistories->DeleteByCrowd(msg.GroupID);
}

// Stores a received text: the history row first, then one row for each picture and voice item
// inside it. Those rows hold what is known before the binary data itself arrives.
void TUserDB::OnChatRecvTextMessage(TChatRecvTextMessageMsg& msg) {
  // Conference chat is never stored.
  if (msg.GroupType == gtConf) return;
  // A conversation is named either by the other user or by the group. A direct message from user
  // 42 gives remote 42; the same sender in group 7 gives remote 0 and group 7.
  const int64_t remote = msg.GroupType == gtNone ? msg.FromUserID : 0;
  if (msg.FromUserID == 0 ||
      !THistoriesTable::IsValidConversation(GroupTypeOf(msg.GroupType), remote, msg.GroupID)) {
    Warn(QStringLiteral("OnChatRecvTextMessage"),
         QStringLiteral("a message of no conversation is dropped (group type %1, group %2, from %3)")
             .arg(msg.GroupType)
             .arg(msg.GroupID)
             .arg(msg.FromUserID));
    return;
  }
  // A payload that is no chat XML is kept as its text; an empty one is
  // dropped (both logged by the chat data).
  TChatData chatData;
  if (!chatData.LoadReceivedPayload(msg.Data(), msg.TextID)) return;
  // A sender the registry does not know yet is created and asked for.
  Store().AllUsers().GetOrCreateUser(msg.FromUserID);
  m_histories->Insert(GroupTypeOf(msg.GroupType), chatData, msg.TimeUTC, 0, msg.ToUserID, msg.FromUserID,
                      remote, msg.GroupID);
  TChatItemList* items = chatData.ItemList();
  for (int i = 0; i < items->GetCount(); ++i) {
    TQuarvBase* item = items->GetItem(i);
    if (const auto* picture = dynamic_cast<const TPictureChatItem*>(item)) {
      // The transfer state starts at -1 and becomes 0 when OnChatRecvBinaryMessage reports the
      // picture's data. Voice items below work the same way and also start as unread.
      m_chatGraphics->Save(GroupTypeOf(msg.GroupType), picture->GUID, msg.TimeUTC, -1, picture->FileExt,
                           msg.ToUserID, msg.FromUserID, remote, msg.GroupID);
    } else if (const auto* audio = dynamic_cast<const TAudioChatItem*>(item)) {
      m_chatAudios->Save(GroupTypeOf(msg.GroupType), audio->FileID, rseUnread, msg.TimeUTC, -1,
                         audio->Seconds, audio->FileExt, msg.ToUserID, msg.FromUserID, remote, msg.GroupID);
    }
  }
}

// Binary types other than picture and audio have no table here and are passed over.
void TUserDB::SetBinaryTransState(int binaryType, const QString& binaryID, int64_t transState) {
  if (binaryType == TChatData::kPictureBinary) m_chatGraphics->SetTransState(binaryID, transState);
  if (binaryType == TChatData::kAudioBinary) m_chatAudios->SetTransState(binaryID, transState);
}

void TUserDB::OnChatRecvBinaryMessage(TChatRecvBinaryMessageMsg& msg) {
  if (msg.GroupType != gtConf) SetBinaryTransState(msg.BinaryType, msg.BinaryID, 0);
}

void TUserDB::OnChatSendBinaryMessageResult(TChatSendBinaryMessageResultMsg& msg) {
  // The result is stored as the transfer state unchanged, so its values share the column with the
  // 0 and -1 of received data.
  if (msg.GroupType != gtConf) SetBinaryTransState(msg.BinaryType, msg.BinaryID, msg.SendResult);
}

void TUserDB::OnChatSendTextMessageResult(TChatSendTextMessageResultMsg& msg) {
  if (msg.GroupType == gtConf) return;
  const int64_t remote = msg.GroupType == gtNone ? msg.ToUserID : 0;
  if (!THistoriesTable::IsValidConversation(GroupTypeOf(msg.GroupType), remote, msg.GroupID)) {
    Warn(QStringLiteral("OnChatSendTextMessageResult"),
         QStringLiteral("a send result of no conversation is dropped (group type %1, group %2, to %3)")
             .arg(msg.GroupType)
             .arg(msg.GroupID)
             .arg(msg.ToUserID));
    return;
  }
  m_histories->UpdateTransState(GroupTypeOf(msg.GroupType), msg.TextID, msg.SendResult, remote, msg.GroupID);
}

// Opens the row of an incoming video call. The accepted, refused and closed messages find it again
// by session ID and media kind, so both must be stored as they will be asked for.
void TUserDB::OnVideoImChatInvite(TVideoImChatInviteMsg& msg) {
  m_chatMedias->Insert(msg.SessionID, kMediaSessionVideo, 0, ServerTimeUtc(), 0, Me(), msg.FromUserID,
                       msg.FromUserID);
}

void TUserDB::OnAudioImChatInvite(TAudioImChatInviteMsg& msg) {
  // Audio of a video call or an application share is not a call of its own.
  if (msg.GetSessionKind() != kMediaSessionAudio) return;
  m_chatMedias->Insert(msg.SessionID, kMediaSessionAudio, 0, ServerTimeUtc(), 0, Me(), msg.FromUserID,
                       msg.FromUserID);
}

void TUserDB::OnUIIMFileRecvResult(TUIIMFileRecvResultMsg& msg) {
  // The records may not be set, and a file may not be among them; such a result is ignored.
  TGroupFileTransRecord* record =
      m_groupFileTransRecords ? m_groupFileTransRecords->FindByFileID(msg.FileID) : nullptr;
  if (!record) return;
  // Result 0 gives state -5 and result 1 gives -6. Any other result keeps the record's state,
  // which is then written to the table as it is, so record and row agree.
  if (msg.RecvResult == 0) record->TransState = kGroupFileRecvResult0;
  if (msg.RecvResult == 1) record->TransState = kGroupFileRecvResult1;
  m_groupFileTrans->SetTransState(record->ID, record->TransState);
}

}  // namespace quarv

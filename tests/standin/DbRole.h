#pragma once

// "db": the database service. Framed connections carrying one
// MDBMediaMessage per frame (kind 1; a frame of another kind closes the
// connection). The first frame must be a route-table apply whose nUserID
// names a user logged in on the signalling role: it says whose connection
// it is; any other first frame, and a later table for another user, closes
// the connection. Heartbeats (type 1) are answered unless
// "answer_heartbeats" is false.
//
// A user of the Directory gets, after the apply, the group report (the
// public groups, friend groups, crowds and discussions, in that order, each
// one GROUPOPER GET LIST answer) and answers from the dataset:
//   GETGROUPMEMBER        the members of the group (public group, friend
//                         group with comments and phone friends, crowd,
//                         discussion); END answers END
//   OFFLINENOTIFY         the user's offline messages (OFFLINECHAT, each
//                         one serialized MChatTransMessage: the chat role's
//                         kept messages, and the dataset's texts as text
//                         messages) and the offline files kept for the user
//                         (OFFLINEFILE), then one OFFLINECHAT with
//                         bOffLineEnd (with "hold_offline_end" true, only
//                         at the control command "offline_end"), then
//                         OFFLINEEND
//   OFFLINEFILE           a notice of an uploaded file, not answered: the
//                         server names the sender (nSrcUserID); it goes at
//                         once to the addressee's DB connections, or is kept
//                         until the addressee asks for its offline messages
//   FRIENDDESC            GET BASE answers the user's record; SET BASE
//                         updates the profile, SET COMMENT the comment name
//   SEARCHMEMBER          the users whose account or nickname holds the text
//                         (any letter case), from nStartNum, at most nSearchNum
//   GROUPOPER GET LIST    that kind of group list again
//   GROUPOPER MANAGER     the crowd and discussion operations, answered to
//                         the sender with their result fields and the group
//                         as the database knows it (DbRoleGroups.cpp). Only
//                         the user an operation names as acting is heard
//                         (the creator, inviter, invitee, applicant, manager,
//                         leaver); a copy that another client relays back
//                         is neither acted on nor answered, or the clients
//                         would go round for ever. Create gives a fresh id
//                         and makes the creator (and a discussion's
//                         invitees) members; a crowd's invitees and
//                         applicants to a crowd needing authentication wait
//                         as pending until accepted or refused by the
//                         invitee or the crowd's creator; leave, remove (by
//                         the creator) and modify change the group and are
//                         answered with the request; search finds crowds by
//                         name (any letter case). "refuse_group_ops" (a list
//                         of EGROUPMANAGERTYPE numbers) refuses those
//                         operations: a false or 0 result where the record
//                         has one, no answer where it has none;
//                         "deliver_to_others" also sends the answers of
//                         accepted and refused invitations to the inviter,
//                         of applications needing authentication to the
//                         crowd's creator and of accepted and refused
//                         applications to the applicant
//   GROUPOPER FILE        a crowd's files, for its members: ADD keeps the
//                         file (uploader the sender, time now) and answers
//                         it, DEL (by the uploader or the creator) forgets
//                         it and is answered with the request, GET answers
//                         the list
//   PERSONALSPACEDOC      the user's personal-space documents
//                         (DbRolePersonalSpace.cpp), each request for the
//                         connection's own user only (another nUserID is
//                         ignored): GET answers the user's list, ADD keeps
//                         each document (the same file id replaced;
//                         uploader the sender, time now when unset), DEL
//                         forgets the documents of the file ids named; ADD
//                         and DEL are not answered
//   MANAGERGROUPS         create (a new id), modify, destroy and move on the
//                         user's friend groups, answered with the request and
//                         the group id ("fail_group_ops": with group id and
//                         moved user 0, the refusal)
//   MANAGERFRIENDS        an invitation is answered with the invitee's full
//                         record; the invitee's acceptance makes both users
//                         friends and, when the invitee needs authentication,
//                         is answered with its own copy (which the invitee's
//                         client relays to the inviter); deletions end the
//                         friendship; nothing else is answered
//   FILEBOX               the file boxes of FileBoxStore.h, answered with
//                         bResult ("refuse_filebox": every file and folder
//                         operation refused)
//   PHONE                 phone friends: create (a new id, or 0 with
//                         "fail_phone_friends"), update and destroy
//   SETAVATAR             the sender's avatar (name, location, system flag)
//                         kept in its record, which later logins and base
//                         descriptions report; not answered
// SMS relayed by the database service: "inject" with the role, "user_id"
// and "entries" (a list of {"tel", "text", "time"}) sends that user's
// connections one SMS record (type 16) of operation 3 with the entries.
// Conferences (DbRoleConf.cpp): the group report holds the conferences the
// user is a member of (GET LIST of group type 4) before the discussion
// list ("conf_server_part": with an mServerToServerMsg naming the
// stand-in's server); GETGROUPMEMBER of kind CONF answers a member with the
// conference's members (others get an empty list); CONFDB records:
//   CONFNOTIFY            a notice from its source user (a member): sent at
//                         once to each addressee of nDstUserIDList that has
//                         a DB connection, kept for the others and sent
//                         right after their route apply
//   CONFOPER              invite (by a member: the invited become members),
//                         leave (by the leaver), delete (by the creator: the
//                         conference is listed no more), create
//   CHANGECHAIR, MODIFYSUBJECT, MODIFYLAYOUT  from the chair
//   ADDRECORD, DELRECORD  a server recording (one VOD) kept with its
//                         conference: added by a member in its own name,
//                         deleted by its maker or the chair; the
//                         conference list carries the kept ones
//                         (mVodMsgList), as does the "add_vod" command's
// each taken one recorded for the control command "conf_records".
// Any other request gets no answer. A guest (a user the Directory does not
// know) gets no group report; its requests are answered like anyone's. "group_report" (hex of MDBMediaMessage
// frames), when set, replaces the group report of every user.
//
// Connection::state: 0 waiting for the apply, 1 applied.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Directory.h"
#include "FileBoxStore.h"
#include "Server.h"
#include "mediamessage.pb.h"

namespace standin {

// Shared by the role's two sources.
namespace dbrole {
void Send(Server& server, Connection& c, const MDBMediaMessage& answer);
std::string Lower(std::string text);
}  // namespace dbrole

class DbRole : public Role {
 public:
  explicit DbRole(std::shared_ptr<Directory> directory) : Role("db"), m_directory(std::move(directory)) {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value& request, std::string& error) override;
  bool BuildInjected(const json::Value& request, std::string& payload, std::string& error) override;
  // Server lock held: the offline-end markers withheld so far go out;
  // returns how many.
  int ReleaseOfflineEnd(Server& server);

 private:
  void SendGroupReport(Server& server, Connection& c);
  void SendGroupList(Server& server, Connection& c, EGROUPTYPE type);
  // False when the request is not one the dataset answers.
  bool Answer(Server& server, Connection& c, const MDBMediaMessage& request);
  void AnswerMembers(Server& server, Connection& c, const MGetGroupMemberMessage& request);
  void AnswerOffline(Server& server, Connection& c);
  void AnswerFriendDesc(Server& server, Connection& c, const MFriendDescMessage& request);
  void AnswerSearch(Server& server, Connection& c, const MSearchMemberMessage& request);
  void AnswerManageGroups(Server& server, Connection& c, const MManagerGroupMessage& request);
  void AnswerManageFriends(Server& server, Connection& c, const MManagerFriendsMessage& request);
  void AnswerPhone(Server& server, Connection& c, const MPhoneOperMessage& request);
  void KeepOfflineFile(Server& server, Connection& c, const MOffLineFileMessage& request);
  void SendOfflineChatEnd(Server& server, Connection& c);
  // The user's record from the Directory, or one with only the id.
  MUserBaseMessage Record(std::int64_t user);

  // DbRoleConf.cpp.
  void SendConfList(Server& server, Connection& c);
  void AnswerConfMembers(Server& server, Connection& c, const MGetConfGroupMemberMessage& request);
  void OnConfRecord(Server& server, Connection& c, const MConfDBMessage& record);
  void KeepVodRecord(Connection& c, const MConfDBMessage& record);
  void KeepConfNotice(Server& server, Connection& c, const MConfNotifyMessage& notice);
  // The notices kept for the user, after its apply.
  void SendConfNotices(Server& server, Connection& c);

  // DbRoleGroups.cpp.
  void AnswerGroupManager(Server& server, Connection& c, const MGroupOperMessage& request);
  void AnswerGroupFile(Server& server, Connection& c, const MGroupOperMessage& request);
  // The crowd or discussion as the database knows it.
  void WriteCrowd(const TeamGroup& team, MCrowdGroupMessage& out);
  void WriteGroupBase(const TeamGroup& team, MGroupBaseMessage& out);
  // To every applied DB connection of the user.
  void SendToUser(Server& server, std::int64_t user, const MDBMediaMessage& message);

  // DbRolePersonalSpace.cpp.
  void AnswerPersonalSpace(Server& server, Connection& c, const MPersonalSpaceDocMessage& request);

  std::shared_ptr<Directory> m_directory;
  bool m_answerHeartbeats = true;
  bool m_failGroupOps = false;
  bool m_failPhoneFriends = false;
  bool m_holdOfflineEnd = false;
  bool m_refuseFileBox = false;
  std::set<int> m_refusedGroupOps;  // EGROUPMANAGERTYPE values
  bool m_deliverToOthers = false;
  FileBoxStore m_fileBoxes;
  std::vector<int> m_offlineEndWaiting;  // connection ids
  int m_offlineTexts = 0;
  std::vector<std::string> m_groupReport;
  std::map<std::int64_t, std::vector<MOffLineFileMessage>> m_offlineFiles;  // by addressee
  std::map<std::int64_t, std::vector<std::string>> m_confNotices;           // by addressee, serialized
  std::map<std::int64_t, std::vector<MFileDescMessage>> m_personalSpace;    // by user, in order added
  bool m_confServerPart = false;
};

}  // namespace standin

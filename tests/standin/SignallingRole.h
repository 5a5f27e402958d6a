#pragma once

// "signalling": the signalling server. Framed connections carrying one
// QuarvMessage per frame (kind 1; a frame of another kind closes the
// connection); every frame is recorded.
//
// Handshake (type 1): accepted (result 1) only when it has its identify,
// secret and server address, sSecret is the upper-case MD5 of sIdentify,
// sVersion is the expected one and sIdentify was never used before (on any
// connection); otherwise answered with 5, or with a scripted
// "handshake_result". Heartbeats (type 3) are answered unless
// "answer_heartbeats" is false.
//
// Login (type 2, after an accepted handshake): the envelope must carry what
// the client always writes (business type 2; the user record with its UE
// type, account type and password; an account for a registered user, an
// account or a user id for a guest), or it is answered with 5. A registered
// user logs in only as an account of the Directory with that account's
// password: an unknown account and a wrong password are answered with
// "wrong_password_result" (4 by default). A guest (account type 2) logs in
// with the user id it asks for, or a fresh one, unless that id is a
// Directory user's (answered with 4). A valid login is answered with
// "login_result" (1 by default): a success carries the user record (user
// id, account, server id, UE and account type), sUserConnectID (new for
// every session), nServerTime, the user's DBID, nOrgID, nOrgIMNum and the
// gateway list, and is followed by the media configuration envelope
// (type 14) with the "media_config" ports; a second login of the same
// account logs the older session out (a type 2 envelope with
// eLoginOperType 2). A failed login ends the connection's session.
//
// Relay between logged-in users: friends-management envelopes (type 8) go
// to the other party (an invitation to a user who needs no authentication
// arrives already accepted, and a missing inviter record is filled from the
// Directory); data operations (type 5) go to every user named in them but
// the sender, and an accepted invitation also sends an open (operation 1)
// to both sides unless "open_on_accept" is false. The sender of a data
// operation must be the connection's user: the source of a request, the one
// addressee of an answer (it has bInviteResult), and an answer is relayed
// only to an invitation of its source to that addressee that waits for it
// (once); anything else is dropped. A friend invitation's answer likewise
// goes only to an invitation that waits for its sender. An offline-file offer (media type 3, file type 2) is
// not relayed: the server opens the upload with the sender at once (the notice reaches the addressee later,
// over the IM channel or through the "db" role). An avatar upload (media type 3, operation open, file type 3)
// of the sender's own file id ("AVATAR_" and the sender's id) is granted with the same envelope, to the
// sender only; any other is dropped. Group envelopes (type 9) go to each logged-in user of nSendUserIDList
// but the sender, when the sender is the user the group operation names as acting (an applicant, the deciding
// manager, the source of the others).
//
// Conference envelopes (type 7, SignallingConf.cpp) from a logged-in user:
// a member operation (business type 1) only from its source user. A
// creation is answered with a fresh conference id that the Directory keeps
// (the creator its chair, the destination users its members). An entry
// into a conference of the Directory is answered with its description
// (subject, creator, chair, members, start time, delay), the destination
// users and bVerify the request carried, the user's role (chairman for the
// conference's chair, participant for everybody else) and the server's
// enter time; an entry into an unknown conference with result 7. An exit
// is taken (the user is no longer in it); a kick from the chair goes to
// the kicked members' connections as a kick envelope (code 1, naming the
// conference); subject and chair changes (description messages without
// business type) and control transfers (type 13, the conference id as
// media id) are taken from the chair and recorded (Directory::RecordConf);
// none is answered. Permission envelopes (eConfType 6) of a member are
// recorded and passed on as they came: an application for the sender's
// own right to the conference's chair, a grant or withdrawal from the chair
// (or a member giving back its own right) to the member it names, and to
// nobody else (that member relays it on the conference channel). A
// SIP/H.323 call (type 12) by a member into its conference is recorded and
// answered to the caller with the call's reports for a new endpoint id:
// ringing (status 1), then by sip_result connected (3, "connect", the
// default), nothing more ("ring": it rings until hung up) or failed (4,
// "fail"); a hang-up is recorded and ends a ringing call of that endpoint.
//
// Conference video (data operations of business type 1 and media type 1,
// SignallingConf.cpp) from a member V of the conference nGroupID, as the
// source: an invitation for device D (sMediaIDList[0]) of the member O its
// first destination names, D's owner part being O, is answered with an open
// (S = V, T = O, the same D) to O and the same open to V; a close goes to O
// alone with T = O. bVideoMixer, sVideoMixerMediaID and mExtendList pass
// unchanged; each is recorded (kind "video_open" or "video_close", with
// target and device). Anything else of media type 1 and business type 1 is
// dropped; the other business types keep the relay above. Route-table
// updates (type 15) of a logged-in user are recorded (kind "route", with
// oper, target and media id) and not answered.
//
// Options: handshake_result, version, answer_heartbeats, login_result,
// wrong_password_result, server_id, open_on_accept,
// media_config [{"type":7,"port":N}, ...] (an entry's optional "io_type"
// is its address's eIpType: 1 TCP, the default, or 3 UDX; its optional
// "rtmp_url", "vod_url" and "live_url" are the address's sRtmpUrl, sVodUrl
// and sLiveBroadcastUrl, as a record entry carries them), media_config_add
// (entries of the same form added to those there), and for the entry answers of
// known conferences conf_enter_result (its eResult; -1 leaves it out) and
// conf_enter_source (a user id named as the answer's source instead of the
// asker; 0 for the asker), and sip_result ("connect", "ring" or "fail").
//
// Connection::state: 0 waiting for the handshake, 1 handshake done, 2 logged
// in (Connection::userId then holds the user).

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Directory.h"
#include "Fingerprint.h"
#include "Server.h"
#include "message.pb.h"

namespace standin {

// The logged-in signalling connection of a user; null when there is none.
Connection* SessionConnection(Server& server, Directory& directory, std::int64_t user);

class SignallingRole : public Role {
 public:
  explicit SignallingRole(std::shared_ptr<Directory> directory)
      : Role("signalling"), m_directory(std::move(directory)) {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  void OnClosed(Server& server, Connection& c) override;
  bool Configure(const json::Value& request, std::string& error) override;
  // The control command grant_permission (conf_id, user_id, type, status):
  // the envelope a chair's grant of that right brings, sent to the member's
  // signalling connection (SignallingConf.cpp). Caller holds the server's
  // lock.
  json::Value GrantPermission(Server& server, const json::Value& request);

 private:
  void OnHandshake(Server& server, Connection& c, const MProtocolMessage& protocol);
  void OnLogin(Server& server, Connection& c, const QuarvMessage& request);
  // The login's user record, or the result that refuses it.
  int Authenticate(const MUserBaseMessage& asked, MUserBaseMessage& user, std::string& dbid);
  void EndSession(Connection& c);
  void LogOutOlderSession(Server& server, Connection& c, const std::string& account, std::int64_t user);
  void SendMediaConfig(Server& server, Connection& c);
  void RelayFriends(Server& server, Connection& c, QuarvMessage envelope);
  void RelayDataOper(Server& server, Connection& c, QuarvMessage envelope);
  void RelayGroup(Server& server, Connection& c, const QuarvMessage& envelope);
  // SignallingConf.cpp.
  void OnConference(Server& server, Connection& c, const QuarvMessage& request);
  void OnConfCreate(Server& server, Connection& c, const QuarvMessage& request);
  void OnConfEnter(Server& server, Connection& c, const QuarvMessage& request);
  void OnConfKick(Server& server, Connection& c, const MConfMemberMessage& asked);
  void OnConfPermission(Server& server, Connection& c, const QuarvMessage& request);
  void OnSipH323(Server& server, Connection& c, const QuarvMessage& request);
  void OnCtrlTrans(Connection& c, const MCtrlTransMessage& ctrl);
  void OnConfVideo(Server& server, Connection& c, const QuarvMessage& request);
  void OnRouteUpdate(Connection& c, const MUpdateTransRouterTableMessage& update);
  // The description of a conference of the Directory.
  MConfDescMessage DescribeConference(const Conference& conference);
  // What names one data-operation invitation: inviter, invitee, media type
  // and media ids.
  using InviteId = std::tuple<std::int64_t, std::int64_t, int, std::string>;
  static InviteId InviteKey(std::int64_t inviter, std::int64_t invitee, const MDataOperMessage& op);

  std::shared_ptr<Directory> m_directory;
  int m_handshakeResult = 1;
  std::string m_version = "Test_4.0.0.548";
  bool m_answerHeartbeats = true;
  int m_loginResult = QUARV_SUCCESS;
  int m_wrongPasswordResult = ERESULTCODE_FAILURE_IMLOGIN;
  int m_serverId = Directory::kServerId;
  bool m_openOnAccept = true;
  struct MediaEntry {
    int type = 0;
    int port = 0;
    int ipType = EIPTYPE_TCP;
    // The record entry's URL bases; empty ones are left out of the answer.
    std::string rtmpUrl;
    std::string vodUrl;
    std::string liveUrl;
  };
  static bool ParseMediaConfig(const json::Value& entries, std::vector<MediaEntry>& config,
                               std::string& error);
  std::vector<MediaEntry> m_mediaConfig;
  int m_confEnterResult = QUARV_SUCCESS;
  std::int64_t m_confEnterSource = 0;
  // How the gateway answers a call-out: "connect" (ringing, then connected),
  // "ring" (ringing until hung up) or "fail" (ringing, then failed).
  std::string m_sipResult = "connect";
  struct RingingCall {
    std::int64_t groupId = 0;
    std::int64_t caller = 0;
    std::string uri;
  };
  std::map<std::int64_t, RingingCall> m_ringingCalls;  // endpoint id -> call
  std::map<std::string, int> m_sessions;               // registered account -> connection id
  std::set<std::string> m_identifies;                  // every handshake identify seen
  int m_nextSession = 1;                               // numbers the sessions' connect ids
  std::multiset<InviteId> m_pendingInvites;            // relayed, not answered yet
  std::multiset<std::pair<std::int64_t, std::int64_t>> m_pendingFriends;  // inviter, invitee
};

}  // namespace standin

// Writes the seed corpus of fuzz_conf_envelopes: the records of whole
// conference sessions of the logged-in kOwn with the peers kPeers, and all
// of them in one input.
//
//   make_conf_envelope_seeds tests/fuzz/corpus/conf_envelopes

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ConfCmdSerializer.h"
#include "ConfEnvelopeSeeds.h"
#include "mediamessage.pb.h"

namespace {

using namespace confseeds;

// The first peer is the usual other member. kPeers[1] is written out where a session needs a
// second one, for example a second viewer of the same camera.
constexpr std::int64_t kPeer = kPeers[0];

// The one description that the envelopes, lists, invitations and notices start from. It makes kOwn
// both chairman and creator. Callers that need another creator, id or delay overwrite those fields
// in their copy, so a change here shifts many seeds at once.
MConfDescMessage Desc() {
  MConfDescMessage desc;
  desc.set_ngroupid(kConf);
  desc.set_nserverid(kServer);
  desc.set_ssubject("Weekly");
  desc.set_nlayout(4);
  desc.mutable_mchairuserbasemsg()->set_nuserid(kOwn);
  desc.mutable_ncreateuserbasemsg()->set_nuserid(kOwn);
  // mutable_ creates the submessage on first use and returns the same one afterwards, so the
  // nickname joins the id set on the line above.
  desc.mutable_ncreateuserbasemsg()->set_snickname("Bo");
  // The own user is in the list beside both peers, as in the list that MemberList builds.
  for (std::int64_t id : {kOwn, kPeers[0], kPeers[1]}) desc.add_mavailableuserbasemsglist()->set_nuserid(id);
  return desc;
}

// Gives one participant as the member messages carry it, returned by value so that callers can
// assign it into a source field or a new list element.
MConfUserMessage Member(std::int64_t id, EUSERROLE role) {
  MConfUserMessage user;
  user.mutable_muserbasemsg()->set_nuserid(id);
  user.mutable_muserbasemsg()->set_nserverid(kServer);
  user.mutable_muserbasemsg()->set_euetype(EUETYPE_PC);
  user.set_euserrole(role);
  // A constant instead of the clock, so this field does not change the seeds from one run to the
  // next.
  user.set_nentertime(1700000000);
  return user;
}

// A member operation of the server's, as 102 carries it.
Record Answer(ECONFOPERTYPE operation, std::int64_t source, ERESULTCODE result = QUARV_SUCCESS) {
  // Source and destination are separate. The destination is kPeer whatever the source, so
  // Answer(ECONFOPERTYPE_KICK, kPeer) names kPeer in both places. Only kOwn as source gets the
  // chairman role, in line with the chairman that Desc names.
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  // Success is the default. Refused passes a failure code to get an entry that did not succeed,
  // with the member and description parts still filled in.
  envelope.set_eresult(result);
  MConferenceMessage* conference = envelope.mutable_mconferencemsg();
  conference->set_econftype(CONFMSGTYPE_MEMBER);
  MConfMemberMessage* member = conference->mutable_mconfmembermsg();
  member->set_econfopertype(operation);
  *member->mutable_msrcmeetusermsg() = Member(source, source == kOwn ? UR_CHAIRMAN : UR_PARTICIPANT);
  *member->add_mdstmeetusermsglist() = Member(kPeer, UR_PARTICIPANT);
  *member->mutable_mconfdescmsg() = Desc();
  // The kick code and the verify flag are set only for the operation they belong to, so a create
  // answer carries neither.
  if (operation == ECONFOPERTYPE_KICK) member->set_ekickconfcode(EKICKCONFCODE_KICK);
  if (operation == ECONFOPERTYPE_ENTER) member->set_bverify(false);
  return {kEnvelope, envelope.SerializeAsString()};
}

// An application of the peer's to speak. Unlike OwnSpeak and ServerPermission it sets no
// conference description, so the record does not say which conference it means.
Record Permission() {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  envelope.mutable_mconferencemsg()->set_econftype(CONFMSGTYPE_PERMISSION);
  MDataPermissionOperMessage* oper = envelope.mutable_mconferencemsg()->mutable_mdatapermissionopermsg();
  oper->set_edataopertype(DATA_APPLY);
  oper->set_edatapermissiontype(PERMISSIONTYPE_SPEAK);
  oper->mutable_muserbasemsg()->set_nuserid(kPeer);
  return {kEnvelope, envelope.SerializeAsString()};
}

// The media id is the peer's cam0 for each type, audio and whiteboard included, so records of one
// session differ only in the type. No source or target user is set; VideoOper builds the form that
// has them.
Record DataOper(EMEDIATYPE type) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_CONF);
  envelope.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_OPEN);
  envelope.mutable_mdataopermsg()->set_emediatype(type);
  envelope.mutable_mdataopermsg()->add_smediaidlist(std::to_string(kPeer) + ":cam0");
  envelope.mutable_mdataopermsg()->set_ngroupid(kConf);
  return {kEnvelope, envelope.SerializeAsString()};
}

// A member's entry or exit on the conference channel.
Record ChannelMember(ECONFOPERTYPE operation, std::int64_t user) {
  // Channel messages are serialized bare, without the envelope that Answer uses. The record kind
  // is what tells the two apart, so kind and bytes have to be chosen together.
  MConfTransMessage message;
  message.set_econftype(CONFMSGTYPE_MEMBER);
  message.set_ngroupid(kConf);
  message.set_nserverid(kServer);
  message.mutable_mconfmembermsg()->set_econfopertype(operation);
  *message.mutable_mconfmembermsg()->mutable_msrcmeetusermsg() = Member(user, UR_PARTICIPANT);
  return {kChannel, message.SerializeAsString()};
}

// These three differ only in the kind they attach. The same bytes can therefore appear as plain
// channel traffic, as something written or as something received, which EnteredChannel and
// ChannelAfterExit rely on.
Record Channel(const std::string& bytes) { return {kChannel, bytes}; }
Record Written(const std::string& bytes) { return {kWritten, bytes}; }
Record Received(const std::string& bytes) { return {kReceived, bytes}; }

// A route-table message of the own user for the media id.
std::string Route(ERouterType type, const std::string& mediaId) {
  // Only the route table part is filled; the conference type of the outer message is left unset.
  // The callers pass the conference id as text for the conference's own route and another string
  // for a foreign one.
  MConfTransMessage message;
  MRouterTableMessage* table = message.mutable_mroutertablemsg();
  table->set_eroutertype(type);
  table->set_nuserid(kOwn);
  table->add_smediaidlist(mediaId);
  table->set_bserver(false);
  return message.SerializeAsString();
}

// The member list and the conference list of the database service.
Record MemberList() {
  // The answer nests three levels: the database message type, the member operation type, then the
  // conference list. Each level has its own type field, and these must agree with the submessage
  // that is filled. Lists parses these bytes again to make a variant with another id.
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
  MGetGroupMemberMessage* members = answer.mutable_mgroupmembermsg();
  members->set_egetgroupmemberopertype(EGETGROUPMEMBEROPERTYPE_CONF);
  members->mutable_mgetconfgroupmembermsg()->set_ngroupid(kConf);
  for (std::int64_t id : {kOwn, kPeers[0], kPeers[1]})
    members->mutable_mgetconfgroupmembermsg()->add_mavailableuserbasemsglist()->set_nuserid(id);
  return {kDatabase, answer.SerializeAsString()};
}

// A list answer with the single conference kConf. Lists repeats the same type fields for an answer
// with several entries, so a change to the nesting has to be made in both.
Record ConfList() {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* group = answer.mutable_mgroupopermsg();
  group->set_egroupopertype(EGROUPOPERTYPE_GET);
  group->set_egrouptype(EGROUPTYPE_CONFGROUP);
  group->mutable_mgetgroupmsg()->set_egetgrouptype(EGETGROUPTYPE_LIST);
  *group->mutable_mgetgroupmsg()->mutable_mgetgrouplistmsg()->add_mconfdescmsglist() = Desc();
  return {kDatabase, answer.SerializeAsString()};
}

// A notice about kConf from the database service. In Lists it follows messages for kConf + 1, so
// there it is the one that names the base id.
Record ConfDBNotice() {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_CONFDB);
  answer.mutable_mconfdbmsg()->set_econfdbtype(ECONFDBTYPE_CONFNOTIFY);
  answer.mutable_mconfdbmsg()->mutable_mconfnotifymsg()->set_econfnotifytype(ECONFNOTIFYTYPE_NOTIFY);
  *answer.mutable_mconfdbmsg()->mutable_mconfnotifymsg()->mutable_mconfdescmsg() = Desc();
  return {kDatabase, answer.SerializeAsString()};
}

Record Invitation() {
  std::string bytes;
  MConfDescMessage desc = Desc();
  // Desc names the own user as creator, so the id is replaced to make the invitation come from
  // somebody else. The nickname set by Desc stays.
  desc.mutable_ncreateuserbasemsg()->set_nuserid(kPeer);
  ConfCmdSerializer::BuildInviteNotifyMsg(desc, bytes);
  return {kNotice, bytes};
}

// A conference that the own user creates: one peer enters, the second is invited, the member list
// arrives, the first peer exits and the own user deletes the conference.
std::vector<Record> Created() {
  std::string join;
  MConfMemberMessage invited;
  invited.set_econfopertype(ECONFOPERTYPE_INVITE);
  *invited.add_mdstmeetusermsglist() = Member(kPeers[1], UR_PARTICIPANT);
  // The builder fills the string passed to it, so it has to run before the return list, where
  // Channel copies the bytes into a record.
  ConfCmdSerializer::BuildMemberJoinTransMsg(kConf, invited, join);
  return {Answer(ECONFOPERTYPE_CREATE, kOwn),
          ChannelMember(ECONFOPERTYPE_ENTER, kPeer),
          Channel(join),
          MemberList(),
          ChannelMember(ECONFOPERTYPE_EXIT, kPeer),
          ChannelMember(ECONFOPERTYPE_DEL, kOwn)};
}

// An entry followed by changes to the conference and then one data operation for each of four
// media types. It ends with a kick whose source is the peer, while Speak and others end with one
// from the own user.
std::vector<Record> Entered() {
  std::string layout;
  std::string chair;
  std::string vod;
  // Layout 6 differs from the 4 in Desc, and the next line hands the chair to kPeer where Desc has
  // kOwn. Both messages thus carry a real change against the entry answer.
  ConfCmdSerializer::BuildLayoutTransMsg(kConf, 6, layout);
  ConfCmdSerializer::BuildChairTransMsg(kConf, kPeer, chair);
  ConfCmdSerializer::BuildAddVodTransMsg(kPeer, "vod1", "Talk", "rtmp://127.0.0.1/v", "", 60, kConf, vod);
  return {Answer(ECONFOPERTYPE_ENTER, kOwn),
          ChannelMember(ECONFOPERTYPE_ENTER, kPeer),
          Channel(layout),
          Channel(chair),
          Channel(vod),
          Permission(),
          DataOper(EMEDIATYPE_VIDEO),
          DataOper(EMEDIATYPE_AUDIO),
          DataOper(EMEDIATYPE_VIDEOMIXER),
          DataOper(EMEDIATYPE_WHITEBOARD),
          Answer(ECONFOPERTYPE_KICK, kPeer)};
}

// The own speak right granted and revoked by the server, a peer's grant,
// voice activity, a mute-all and the peer's revocation on the channel.
Record OwnSpeak(EDATAPERMISSIONSTATUS status) {
  // Grant and revocation share the operation DATA_GRANT; only the status separates them. Speak
  // passes PERMISSIONSTATUS_GRANTED for the first and PERMISSIONSTATUS_NORMAL for the second.
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  envelope.mutable_mconferencemsg()->set_econftype(CONFMSGTYPE_PERMISSION);
  // Only the id of the description is set, which is enough to name the conference without the full
  // Desc.
  envelope.mutable_mconferencemsg()->mutable_mconfdescmsg()->set_ngroupid(kConf);
  MDataPermissionOperMessage* oper = envelope.mutable_mconferencemsg()->mutable_mdatapermissionopermsg();
  oper->set_edataopertype(DATA_GRANT);
  oper->set_edatapermissiontype(PERMISSIONTYPE_SPEAK);
  oper->set_edatapermissionstatus(status);
  oper->mutable_muserbasemsg()->set_nuserid(kOwn);
  return {kEnvelope, envelope.SerializeAsString()};
}

// The grant message is used twice: once while the peer is a member and again after its exit,
// followed by the revocation. The second use covers a right given to someone who has already left.
// The own right is withdrawn before the closing kick.
std::vector<Record> Speak() {
  std::string grant;
  std::string revoke;
  std::string active;
  std::string mute;
  (void)ConfCmdSerializer::BuildGrantSpeakTransMsg(PERMISSIONSTATUS_GRANTED, kPeer, kServer, kConf, grant);
  (void)ConfCmdSerializer::BuildGrantSpeakTransMsg(PERMISSIONSTATUS_NORMAL, kPeer, kServer, kConf, revoke);
  ConfCmdSerializer::BuildAudioActivationTransMsg(kConf, kPeer, active);
  ConfCmdSerializer::BuildMuteTransMsg(kConf, mute);
  return {Answer(ECONFOPERTYPE_ENTER, kOwn),
          OwnSpeak(PERMISSIONSTATUS_GRANTED),
          Channel(grant),
          Channel(active),
          Channel(mute),
          ChannelMember(ECONFOPERTYPE_EXIT, kPeer),
          Channel(grant),
          Channel(revoke),
          OwnSpeak(PERMISSIONSTATUS_NORMAL),
          Answer(ECONFOPERTYPE_KICK, kOwn)};
}

// An entry and its channel: the route apply written, the announcement of a
// peer and the server's answers received, the module's own notices written.
std::vector<Record> EnteredChannel() {
  // Replays one channel from both ends. The notice to all members appears as written and later as
  // received, and the route apply is repeated after the first notices, so the session also covers
  // a second apply on a channel already in use.
  std::string layout;
  std::string heartbeat;
  std::string all;
  std::string live;
  ConfCmdSerializer::BuildLayoutTransMsg(kConf, 2, layout);
  ConfCmdSerializer::BuildHeartBeatTransMsg(heartbeat);
  ConfCmdSerializer::BuildNotifyAllTransMsg(kConf, all);
  ConfCmdSerializer::BuildLiveStopTransMsg(kOwn, "live1", kConf, live);
  // ChannelMember tags its record kChannel. Only the bytes are taken from these two and tagged
  // again, as received for the entry and as written for the deletion.
  const Record enter = ChannelMember(ECONFOPERTYPE_ENTER, kPeer);
  const Record deleted = ChannelMember(ECONFOPERTYPE_DEL, kOwn);
  return {Answer(ECONFOPERTYPE_ENTER, kOwn),
          Written(Route(EROUTERTYPE_APPLY, std::to_string(kConf))),
          Received(heartbeat),
          Received(enter.bytes),
          Written(layout),
          Written(all),
          Written(Route(EROUTERTYPE_APPLY, std::to_string(kConf))),
          Received(all),
          Written(live),
          Written(deleted.bytes)};
}

// The channel's own blocks out of a conference: applies of other ids, a
// release, notices of a conference left.
std::vector<Record> ChannelAfterExit() {
  // The order carries the cases: an apply for an id that is not the conference, an exit written
  // before the route is released, the same exit received after the release, and last an apply for
  // the conference again.
  std::string exit;
  ConfCmdSerializer::BuildExitTransMsg(kConf, kOwn, exit);
  return {Answer(ECONFOPERTYPE_CREATE, kOwn),
          Written(Route(EROUTERTYPE_APPLY, "db")),
          Written(exit),
          Written(Route(EROUTERTYPE_RELEASE, std::to_string(kConf))),
          Received(exit),
          Written(Route(EROUTERTYPE_APPLY, std::to_string(kConf)))};
}

// The own entry fails and the successful entry after it belongs to kPeer, so the data operations
// come without any successful entry of the own user in this session.
std::vector<Record> Refused() {
  return {Answer(ECONFOPERTYPE_ENTER, kOwn, ERESULTCODE_FAILURE_CONFNOTEXIST),
          Answer(ECONFOPERTYPE_ENTER, kPeer), DataOper(EMEDIATYPE_AUDIO), DataOper(EMEDIATYPE_CONFSTATUS)};
}

// The same invitation opens and closes the session, so the second one arrives when the conference
// has already been named by the notice and the list. No record here answers an entry.
std::vector<Record> Notices() { return {Invitation(), ConfDBNotice(), ConfList(), Invitation()}; }

// Lists of several conferences (one with the server part), a member list of
// a conference not stored, and notices of conferences that are not current.
std::vector<Record> Lists() {
  // The answer is built by hand because ConfList holds one conference only. Its type fields have
  // to stay the same as there.
  MDBMediaMessage list;
  list.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* group = list.mutable_mgroupopermsg();
  group->set_egroupopertype(EGROUPOPERTYPE_GET);
  group->set_egrouptype(EGROUPTYPE_CONFGROUP);
  group->mutable_mgetgroupmsg()->set_egetgrouptype(EGETGROUPTYPE_LIST);
  // The delay also makes the id distinct: 0, 600 and -5 give kConf + 1, kConf + 601 and kConf - 4.
  // None of them is kConf itself, and the first is the id that the channel messages below use.
  for (std::int64_t delay : {0, 600, -5}) {
    MConfDescMessage* desc =
        group->mutable_mgetgroupmsg()->mutable_mgetgrouplistmsg()->add_mconfdescmsglist();
    *desc = Desc();
    desc->set_ngroupid(kConf + 1 + delay);
    desc->set_ndelaytime(delay);
  }
  // The relay part sits beside the group part in the same answer, so one record carries the three
  // conferences and the server part together.
  MServerToServerMessage* relay = list.mutable_mservertoservermsg();
  relay->set_nuserid(kOwn);
  relay->set_ssignalseq("1");
  relay->set_bresponse(true);
  relay->mutable_mservermsg()->set_ndomainid(kServer);
  MDBMediaMessage members;
  // A record holds only serialized bytes, so changing one field means parsing them back first. The
  // new id kConf + 99 matches none of the three listed above.
  members.ParseFromString(MemberList().bytes);
  members.mutable_mgroupmembermsg()->mutable_mgetconfgroupmembermsg()->set_ngroupid(kConf + 99);
  // This message is the template for the two copies below. It names kConf + 1 twice, in the outer
  // message and in the description, and both have to agree.
  MConfTransMessage join;
  join.set_econftype(CONFMSGTYPE_MEMBER);
  join.set_ngroupid(kConf + 1);
  join.mutable_mconfmembermsg()->set_econfopertype(ECONFOPERTYPE_MEMBERJOIN);
  join.mutable_mconfmembermsg()->mutable_mconfdescmsg()->set_ngroupid(kConf + 1);
  *join.mutable_mconfmembermsg()->add_mdstmeetusermsglist() = Member(kPeers[1], UR_PARTICIPANT);
  // The copy keeps the ids and the destination member of the join. Only the operation changes and
  // a source member is added.
  MConfTransMessage leave = join;
  leave.mutable_mconfmembermsg()->set_econfopertype(ECONFOPERTYPE_LEAVE);
  *leave.mutable_mconfmembermsg()->mutable_msrcmeetusermsg() = Member(kPeers[1], UR_PARTICIPANT);
  std::string vod;
  ConfCmdSerializer::BuildDelVodTransMsg("vod1", kConf + 1, vod);
  // Copied from join and not from leave, so the deletion has no source member.
  MConfTransMessage deleted = join;
  deleted.mutable_mconfmembermsg()->set_econfopertype(ECONFOPERTYPE_DEL);
  // The list comes first, so that the channel messages for kConf + 1 follow an answer that named
  // it. The deletion of that conference is last, after the messages that still refer to it.
  return {{kDatabase, list.SerializeAsString()},
          {kDatabase, members.SerializeAsString()},
          Channel(join.SerializeAsString()),
          Channel(leave.SerializeAsString()),
          Channel(vod),
          ConfDBNotice(),
          Channel(deleted.SerializeAsString())};
}

// Kicks of the current conference, of another one and naming none; a
// description notice with every field; a lost server.
std::vector<Record> Kicks() {
  // Answer can only produce kicks for kConf. The bytes are parsed into an envelope, which is then
  // edited in two steps, one for each variant.
  Record other = Answer(ECONFOPERTYPE_KICK, kPeer);
  QuarvMessage envelope;
  envelope.ParseFromString(other.bytes);
  envelope.mutable_mconferencemsg()->mutable_mconfmembermsg()->mutable_mconfdescmsg()->set_ngroupid(kConf +
                                                                                                    7);
  // Must be serialized before the description is cleared below, because both variants come from
  // the same envelope object.
  other.bytes = envelope.SerializeAsString();
  // The copy supplies the record kind; its bytes are replaced a few lines further down.
  Record none = other;
  // Clearing the whole submessage leaves no conference id at all, which is a different case from
  // an id that does not match. The code then gives a lost server as the reason.
  envelope.mutable_mconferencemsg()->mutable_mconfmembermsg()->clear_mconfdescmsg();
  envelope.mutable_mconferencemsg()->mutable_mconfmembermsg()->set_ekickconfcode(
      EKICKCONFCODE_SERVERDISCONNECT);
  none.bytes = envelope.SerializeAsString();
  MConfTransMessage desc;
  desc.set_econftype(CONFMSGTYPE_DESC);
  desc.set_ngroupid(kConf);
  // Layout 3 and the chairman kPeer both differ from Desc, so the notice changes what the entry
  // answer set.
  MConfDescMessage* fields = desc.mutable_mconfdescmsg();
  fields->set_bsyncdesktop(true);
  fields->set_nlayout(3);
  fields->mutable_mchairuserbasemsg()->set_nuserid(kPeer);
  fields->set_bcanoper(true);
  fields->set_binviteuser(false);
  fields->set_bvoiceactivation(true);
  // Names kServer, the same server that Desc and Member put into the entry answer, so the loss
  // concerns the server of this conference.
  MConfTransMessage lost;
  lost.set_econftype(CONFMSGTYPE_SERVERDISCONNECT);
  lost.set_ngroupid(kConf);
  lost.mutable_mserverdisconnect()->set_nserverid(kServer);
  // The second entry stands between the kick naming no conference and the lost server, so the loss
  // follows a fresh entry whatever that kick did. The closing kick names kConf and comes after the
  // loss.
  return {Answer(ECONFOPERTYPE_ENTER, kOwn), other,
          Channel(desc.SerializeAsString()), none,
          Answer(ECONFOPERTYPE_ENTER, kOwn), Channel(lost.SerializeAsString()),
          Answer(ECONFOPERTYPE_KICK, kPeer)};
}

// The media configuration with a loopback address for the conference's
// audio, chat and files.
Record MediaConfig() {
  // Sent with BT_IM, unlike the conference envelopes, which use BT_CONF.
  QuarvMessage config = palvo::proto::MakeEnvelope(EMESSAGETYPE_GETMEDIACONFIG, BT_IM);
  config.set_eresult(QUARV_SUCCESS);
  for (EMEDIATYPE type : {EMEDIATYPE_AUDIO, EMEDIATYPE_CHAT, EMEDIATYPE_FILE}) {
    MMediaConfigMessage* entry = config.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
    entry->set_emediatype(type);
    MIpAddrMessage* address = entry->add_mipaddrmsglist();
    address->set_sip("127.0.0.1");
    // The port is 3000 plus the number of the media type, so it follows the enum if that is
    // renumbered. FileDesc writes its own port out and does not follow this sum.
    address->set_nport(3000 + type);
    address->set_eiptype(EIPTYPE_TCP);
  }
  return {kEnvelope, config.SerializeAsString()};
}

// Entry with the chat server known, then exit: the chat channel opens and
// closes for the conference.
std::vector<Record> Chat() {
  // The configuration has to precede the entry, since the case is an entry with the chat server
  // already known. Two rounds cover two ways out: a kick in an envelope, then a deletion on the
  // channel.
  return {MediaConfig(),
          Answer(ECONFOPERTYPE_ENTER, kOwn),
          ChannelMember(ECONFOPERTYPE_ENTER, kPeer),
          Answer(ECONFOPERTYPE_KICK, kOwn),
          Answer(ECONFOPERTYPE_ENTER, kOwn),
          ChannelMember(ECONFOPERTYPE_DEL, kOwn)};
}

// The id goes into the download address as well as the id field, so "f1" gives an address ending
// in files/f1. Size and time are constants, which keeps the record the same from run to run.
MFileDescMessage FileDesc(const std::string& id, const std::string& name) {
  MFileDescMessage desc;
  desc.set_sfileid(id);
  desc.set_sfilename(name);
  desc.set_nfilesize(1234);
  desc.set_sdownurl("http://127.0.0.1:3005/files/" + id);
  desc.set_nuploadtime(1700000000);
  desc.set_nuploaduserid(kPeer);
  return desc;
}

// A file operation of the database service for a group.
Record FileAnswer(EMGROPERTYPE operation, EGROUPTYPE groupType, std::vector<MFileDescMessage> files) {
  // The list of files is read by two operations only. An add uses the first file, a get uses all
  // of them, and another operation would leave both file parts unset.
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* group = answer.mutable_mgroupopermsg();
  group->set_egroupopertype(EGROUPOPERTYPE_FILE);
  group->set_egrouptype(groupType);
  MGroupFileMessage* file = group->mutable_mgroupfilemsg();
  file->set_emgropertype(operation);
  file->set_ngroupid(kConf);
  // The check for an empty list is needed because front() on an empty vector is undefined. An add
  // without files is still written, just without its file part.
  if (operation == EMGROPERTYPE_ADD && !files.empty())
    *file->mutable_mgroupaddfilemsg()->mutable_mfiledescmsg() = files.front();
  // An empty list adds no entries, so the record is a get answer that names no files.
  if (operation == EMGROPERTYPE_GET)
    for (const MFileDescMessage& desc : files)
      *file->mutable_mgroupgetfilemsg()->add_mfiledescmsglist() = desc;
  // The partial form skips protobuf's check for unset required fields, so an answer with parts
  // left out still yields its bytes.
  return {kDatabase, answer.SerializePartialAsString()};
}

// Files recorded, listed (also empty), deleted and renamed, by the database
// service and on the channel; a crowd's file answer that is not the
// conference's.
std::vector<Record> Files() {
  // The three messages here are the channel's side of the same operations. They add f2, delete f1
  // and rename f2, so they act on files that the database answers name too.
  MGroupFileMessage added;
  added.set_emgropertype(EMGROPERTYPE_ADD);
  added.set_ngroupid(kConf);
  *added.mutable_mgroupaddfilemsg()->mutable_mfiledescmsg() = FileDesc("f2", "notes.txt");
  MGroupFileMessage deleted;
  deleted.set_emgropertype(EMGROPERTYPE_DEL);
  deleted.set_ngroupid(kConf);
  deleted.mutable_mgroupdelfilemsg()->set_sfileid("f1");
  MGroupFileMessage renamed;
  renamed.set_emgropertype(EMGROPERTYPE_RENAME);
  renamed.set_ngroupid(kConf);
  renamed.mutable_mgrouprenamefilemsg()->set_sfileid("f2");
  // Angle brackets in the new name, like the ampersand in the listed name "a&b", are characters
  // with a meaning in XML and HTML, which plain names would not cover.
  renamed.mutable_mgrouprenamefilemsg()->set_sfilename("plan <v2>.txt");
  std::string add;
  std::string del;
  std::string rename;
  (void)ConfCmdSerializer::BuildGroupFileTransMsg(added, kConf, add);
  (void)ConfCmdSerializer::BuildGroupFileTransMsg(deleted, kConf, del);
  (void)ConfCmdSerializer::BuildGroupFileTransMsg(renamed, kConf, rename);
  // The list is seen with two files and then empty before the channel messages arrive. The crowd
  // answer carries kConf as its group id as well, so the group type alone shows that it does not
  // belong to the conference.
  return {MediaConfig(),
          Answer(ECONFOPERTYPE_ENTER, kOwn),
          FileAnswer(EMGROPERTYPE_ADD, EGROUPTYPE_CONFGROUP, {FileDesc("f1", "report.pdf")}),
          FileAnswer(EMGROPERTYPE_GET, EGROUPTYPE_CONFGROUP,
                     {FileDesc("f1", "report.pdf"), FileDesc("f2", "a&b")}),
          FileAnswer(EMGROPERTYPE_GET, EGROUPTYPE_CONFGROUP, {}),
          Channel(add),
          Channel(del),
          Channel(rename),
          FileAnswer(EMGROPERTYPE_ADD, EGROUPTYPE_CROWDGROUP, {FileDesc("f3", "crowd.txt")}),
          Answer(ECONFOPERTYPE_KICK, kOwn)};
}

// A permission operation of the server's for a member.
Record ServerPermission(EDATAOPERTYPE operation, EDATAPERMISSIONTYPE type, EDATAPERMISSIONSTATUS status,
                        std::int64_t user) {
  // The general form of OwnSpeak: operation, right, status and user are free, and the user also
  // carries the server id. The status has to suit the operation, since nothing here ties the two
  // together.
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
  envelope.mutable_mconferencemsg()->set_econftype(CONFMSGTYPE_PERMISSION);
  envelope.mutable_mconferencemsg()->mutable_mconfdescmsg()->set_ngroupid(kConf);
  MDataPermissionOperMessage* oper = envelope.mutable_mconferencemsg()->mutable_mdatapermissionopermsg();
  oper->set_edataopertype(operation);
  oper->set_edatapermissiontype(type);
  oper->set_edatapermissionstatus(status);
  oper->mutable_muserbasemsg()->set_nuserid(user);
  oper->mutable_muserbasemsg()->set_nserverid(kServer);
  return {kEnvelope, envelope.SerializeAsString()};
}

// The operation is fixed to DATA_GRANT, so a withdrawal is expressed by passing
// PERMISSIONSTATUS_NORMAL, as Permissions does for control. The user is given without a server id.
Record ChannelPermission(EDATAPERMISSIONTYPE type, EDATAPERMISSIONSTATUS status, std::int64_t user) {
  MDataPermissionOperMessage oper;
  oper.set_edataopertype(DATA_GRANT);
  oper.set_edatapermissiontype(type);
  oper.set_edatapermissionstatus(status);
  oper.mutable_muserbasemsg()->set_nuserid(user);
  std::string bytes;
  (void)ConfCmdSerializer::BuildPermissionTransMsg(oper, kConf, bytes);
  return Channel(bytes);
}

// Applications, grants and releases of every right by the server and on the
// channel; control granted twice to one member and withdrawn.
std::vector<Record> Permissions() {
  // Control goes to kPeer twice and then to kPeers[1] while kPeer still has it, and is withdrawn
  // from each in turn. Only the operator right ends with DATA_RELEASE. The PERMISSIONTYPE_SHARVEX
  // and speak grants are not withdrawn, so they are still open when the peer exits and the own
  // user is kicked.
  return {Answer(ECONFOPERTYPE_ENTER, kOwn),
          ChannelMember(ECONFOPERTYPE_ENTER, kPeer),
          ServerPermission(DATA_APPLY, PERMISSIONTYPE_OPERATOR, PERMISSIONSTATUS_APPLYING, kPeer),
          ServerPermission(DATA_GRANT, PERMISSIONTYPE_OPERATOR, PERMISSIONSTATUS_GRANTED, kPeer),
          ServerPermission(DATA_GRANT, PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_GRANTED, kPeer),
          ServerPermission(DATA_GRANT, PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_GRANTED, kPeer),
          ChannelPermission(PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_GRANTED, kPeers[1]),
          ChannelPermission(PERMISSIONTYPE_SHARVEX, PERMISSIONSTATUS_GRANTED, kPeer),
          ChannelPermission(PERMISSIONTYPE_SPEAK, PERMISSIONSTATUS_GRANTED, kOwn),
          ServerPermission(DATA_GRANT, PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_NORMAL, kPeer),
          ChannelPermission(PERMISSIONTYPE_CONTROL, PERMISSIONSTATUS_NORMAL, kPeers[1]),
          ServerPermission(DATA_RELEASE, PERMISSIONTYPE_OPERATOR, PERMISSIONSTATUS_NORMAL, kPeer),
          ChannelMember(ECONFOPERTYPE_EXIT, kPeer),
          Answer(ECONFOPERTYPE_KICK, kOwn)};
}

// A call report of the gateway's for the conference.
Record SipReport(EMEDIAOPERTYPE operation, ECallStatus status) {
  // Operation and status vary while the address and user id stay fixed, so the reports of one
  // session describe the same call.
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_SIPH323, BT_CONF);
  MSipH323Message* sip = envelope.mutable_msiph323msg();
  sip->set_esiph323calltype(ESIPH323CALLTYPE_SIP);
  sip->set_esiph323opertype(ESIPH323OPERTYPE_CALL);
  sip->set_ngroupid(kConf);
  MCallMessage* call = sip->mutable_mcallmsg();
  call->set_emediaopertype(operation);
  call->set_ecallstatus(status);
  call->mutable_msiph323userbasemsg()->set_suri("sip:room@127.0.0.1");
  call->mutable_msiph323userbasemsg()->set_nuserid(70001);
  return {kEnvelope, envelope.SerializeAsString()};
}

// A SIP call into the conference: ringing, connected, hung up.
std::vector<Record> Sip() {
  // Connected and hung up share ECALLSTATUS_OK. What ends the call is the operation changing from
  // EMEDIAOPER_OPEN to EMEDIAOPER_CLOSE.
  return {Answer(ECONFOPERTYPE_ENTER, kOwn), SipReport(EMEDIAOPER_OPEN, ECALLSTATUS_RING),
          SipReport(EMEDIAOPER_OPEN, ECALLSTATUS_OK), SipReport(EMEDIAOPER_CLOSE, ECALLSTATUS_OK),
          Answer(ECONFOPERTYPE_KICK, kOwn)};
}

// Votes announced on the channel, one twice, one destroyed, one unknown
// destroyed, and leaving with the others open.
std::vector<Record> Votes() {
  std::vector<Record> records = {Answer(ECONFOPERTYPE_ENTER, kOwn)};
  // Four messages for three votes, since vote1 comes twice.
  for (const char* id : {"vote1", "vote1", "vote2", "vote3"}) {
    // A new string for each turn, so no message can hold bytes of the one before.
    std::string bytes;
    ConfCmdSerializer::BuildCreateVoteTransMsg(id, kConf, bytes);
    records.push_back(Channel(bytes));
  }
  // vote2 was announced and vote9 was not. After this vote1 and vote3 are still open, which is the
  // state the closing kick has to meet.
  for (const char* id : {"vote2", "vote9"}) {
    std::string bytes;
    ConfCmdSerializer::BuildDestroyVoteTransMsg(id, kConf, bytes);
    records.push_back(Channel(bytes));
  }
  records.push_back(Answer(ECONFOPERTYPE_KICK, kOwn));
  return records;
}

// Whiteboards and shared documents announced on the channel, good ids and
// crafted ones, one added twice, then destroyed, crafted ids included.
std::vector<Record> Boards() {
  // Two well-formed ids, kept in variables because each is used for creating and again for
  // destroying.
  const std::string board = "6f1c2a9e-3b4d-4e5f-8a7b-9c0d1e2f3a4b";
  const std::string doc = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
  std::vector<Record> records = {Answer(ECONFOPERTYPE_ENTER, kOwn)};
  // The literals are wrapped in std::string because the braced list of a range-for needs a single
  // element type; mixed with board, bare literals would not compile. The last id is a\b with one
  // backslash.
  for (const std::string& id : {board, board, std::string(".."), std::string("../../keep"), std::string(""),
                                std::string(".hidden"), std::string("a\\b")}) {
    std::string bytes;
    (void)ConfCmdSerializer::BuildCreateWBoardTransMsg(id, EGROUPTYPE_CONFGROUP, kConf, 1, bytes);
    records.push_back(Channel(bytes));
  }
  std::string shared;
  (void)ConfCmdSerializer::BuildCreateDocTransMsg(doc, "slides.pptx", EGROUPTYPE_CONFGROUP, kConf, shared);
  // The document comes after the whiteboards, so it is announced when the odd ids have already
  // been seen.
  records.push_back(Channel(shared));
  // The empty id and the two made of parent steps come first, while the whiteboard and the
  // document are still there. An id that reached too far would then have something to hit. The
  // document is destroyed with the same message as a whiteboard.
  for (const std::string& id : {std::string(""), std::string(".."), std::string("../.."), board, doc}) {
    std::string bytes;
    ConfCmdSerializer::BuildDestroyWBoardTransMsg(id, kConf, bytes);
    records.push_back(Channel(bytes));
  }
  records.push_back(Answer(ECONFOPERTYPE_KICK, kOwn));
  return records;
}

// The video module's device list: the own camera in use and one disabled.
Record Devices(bool withCamera) {
  // The list is XML text, not a protobuf message, and its attributes use single quotes so that the
  // C++ literals need no escapes. The default id names cam0 even when withCamera is false, so the
  // list can point to a device it does not contain.
  const std::string own = std::to_string(kOwn);
  std::string xml = "<xml defaultid='" + own + ":cam0'>";
  if (withCamera) xml += "<video id='" + own + ":cam0' desc='cam0' videotype='1' inuse='1'/>";
  // The disabled device is present in both forms, so an unplugged camera leaves a list that is
  // shorter but not empty.
  xml += "<video id='" + own + ":off' desc='off' videotype='1' inuse='0'/></xml>";
  return {kDevices, xml};
}

// A conference video data operation of the server's.
Record VideoOper(EMEDIAOPERTYPE operation, std::int64_t source, std::int64_t target,
                 const std::string& device, const std::string& mixer = {}) {
  // The source is the user who asks and the target is the one asked for the device. The device id
  // is passed separately and need not belong to the target, which Video uses to ask kOwn for a
  // peer's camera.
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_CONF);
  MDataOperMessage* oper = envelope.mutable_mdataopermsg();
  oper->set_emediaopertype(operation);
  oper->set_emediatype(EMEDIATYPE_VIDEO);
  oper->add_smediaidlist(device);
  oper->mutable_msrcusermediamsg()->set_nuserid(source);
  oper->mutable_msrcusermediamsg()->set_nserverid(kServer);
  oper->add_mdstusermediamsglist()->set_nuserid(target);
  oper->set_ngroupid(kConf);
  // Without a mixer name none of these fields is set, so the record is a plain viewing request.
  // With one, the flag, the mixer's id and a position are added together. The position is fixed at
  // 2.
  if (!mixer.empty()) {
    oper->set_bvideomixer(true);
    oper->set_svideomixermediaid(mixer);
    MExtendMessage* pos = oper->add_mextendlist();
    pos->set_skey("pos");
    pos->set_svalue("2");
  }
  return {kEnvelope, envelope.SerializeAsString()};
}

// Members open the own cameras (one in use, one disabled, a mobile id, a
// peer's), close them, one viewer leaves; synchronised videos come and go.
std::vector<Record> Video() {
  // Own device ids have the form user id, colon, device name. They must match the ids that Devices
  // writes, or the opens would name cameras that are not in the list.
  const std::string own = std::to_string(kOwn);
  std::string open;
  std::string cancel;
  std::string move;
  std::string mobile;
  (void)ConfCmdSerializer::BuildSyncOpenVideoTransMsg(
      CONFMSGTYPE_NOTIFYSYNCVIDEO,
      "<xml><video DstUserID='" + own + "' DstDeviceID='" + own + ":cam0' Pos='<p/>'/></xml>", kConf, open);
  (void)ConfCmdSerializer::BuildSyncCancelVideoTransMsg(CONFMSGTYPE_NOTIFYSYNCVIDEO, kConf, kOwn,
                                                        own + ":cam0", cancel);
  // The position change is sent after the cancel of the same video, so it refers to a video that
  // has already gone.
  ConfCmdSerializer::BuildSyncVideoPosTransMsg(kConf, kOwn, own + ":cam0", "<p/>", move);
  (void)ConfCmdSerializer::BuildSyncOpenVideoTransMsg(CONFMSGTYPE_SYNCVIDEOTOMOBILE, "<xml/>", kConf, mobile);
  // The device list precedes the opens. Two peers view cam0; the first closes it and the second
  // leaves without closing, so the last viewer goes by an exit. The other opens cover a disabled
  // device, an id with the mobile suffix, a peer's device asked of kOwn, and the own user viewing
  // a peer.
  return {Answer(ECONFOPERTYPE_ENTER, kOwn),
          Devices(true),
          VideoOper(EMEDIAOPER_OPEN, kPeers[0], kOwn, own + ":cam0"),
          VideoOper(EMEDIAOPER_OPEN, kPeers[1], kOwn, own + ":cam0"),
          VideoOper(EMEDIAOPER_OPEN, kPeers[1], kOwn, own + ":off"),
          VideoOper(EMEDIAOPER_OPEN, kPeers[1], kOwn, own + ":cam0[to_mobile]"),
          VideoOper(EMEDIAOPER_OPEN, kPeers[1], kOwn, std::to_string(kPeers[0]) + ":cam0"),
          VideoOper(EMEDIAOPER_OPEN, kOwn, kPeers[0], std::to_string(kPeers[0]) + ":cam0"),
          VideoOper(EMEDIAOPER_CLOSE, kPeers[0], kOwn, own + ":cam0"),
          ChannelMember(ECONFOPERTYPE_EXIT, kPeers[1]),
          Channel(open),
          Channel(cancel),
          Channel(move),
          Channel(mobile),
          Answer(ECONFOPERTYPE_KICK, kOwn)};
}

// A mixer announced, fed with the own camera and a peer's, viewed; the own
// camera unplugged, the mixer destroyed.
std::vector<Record> Mixer() {
  // Two mixers are involved. mix1 is announced on the channel, while mix2 appears only in the
  // peer's video operations and has no announcement in this session.
  const std::string own = std::to_string(kOwn);
  const std::string peerCam = std::to_string(kPeer) + ":cam0";
  std::string create;
  std::string add;
  std::string del;
  std::string destroy;
  (void)ConfCmdSerializer::BuildCreateMixerTransMsg("mix1", kServer, 4, 640, 480, 15, "127.0.0.1", 1, 1,
                                                    kConf, create);
  // Adds the same device to the same mixer that the next line removes, so the pair has to keep
  // matching ids.
  ConfCmdSerializer::BuildAddMixerDevTransMsg("mix1", kConf, kPeer, peerCam, 1, add);
  ConfCmdSerializer::BuildDelMixerDevTransMsg("mix1", kConf, kPeer, peerCam, true, del);
  ConfCmdSerializer::BuildDestroyMixerTransMsg("mix1", kConf, destroy);
  // The announcement is sent twice to cover a mixer already known. The list without cam0 falls
  // between the peer's open and close of that camera for mix2, so the close comes for a device
  // that is no longer listed.
  return {Answer(ECONFOPERTYPE_ENTER, kOwn),
          Devices(true),
          Channel(create),
          Channel(create),
          Channel(add),
          VideoOper(EMEDIAOPER_OPEN, kOwn, kPeer, peerCam, "mix1"),
          VideoOper(EMEDIAOPER_OPEN, kOwn, kOwn, own + ":cam0", "mix1"),
          VideoOper(EMEDIAOPER_OPEN, kPeer, kOwn, own + ":cam0", "mix2"),
          VideoOper(EMEDIAOPER_OPEN, kPeer, kOwn, own + ":off", "mix2"),
          Devices(false),
          VideoOper(EMEDIAOPER_CLOSE, kPeer, kOwn, own + ":cam0", "mix2"),
          Channel(del),
          Channel(destroy),
          Answer(ECONFOPERTYPE_KICK, kOwn)};
}

// A member shares the screen and stops; a share without a device and one
// in the own user's name come too, and the sharer leaves.
std::vector<Record> ScreenShare() {
  // The device id of a share is the sharer's user id, a colon and "screencapture". Start and stop
  // use the same string, and the own user's id in front of it gives the share in the own name.
  const std::string peerScreen = std::to_string(kPeer) + ":screencapture";
  std::string create;
  std::string unnamed;
  std::string spoofed;
  std::string destroy;
  (void)ConfCmdSerializer::BuildScreenCapTransMsg(peerScreen, kConf, kPeer, EMGROPERTYPE_CREATE, create);
  (void)ConfCmdSerializer::BuildScreenCapTransMsg("", kConf, kPeer, EMGROPERTYPE_CREATE, unnamed);
  (void)ConfCmdSerializer::BuildScreenCapTransMsg(std::to_string(kOwn) + ":screencapture", kConf, kOwn,
                                                  EMGROPERTYPE_CREATE, spoofed);
  (void)ConfCmdSerializer::BuildScreenCapTransMsg(peerScreen, kConf, kPeer, EMGROPERTYPE_DESTROY, destroy);
  // The unnamed share and the one in the own name arrive while the peer's share is running. The
  // first share ends with its destroy message. The same start is then sent again, and this time
  // the share ends only because the peer exits.
  return {Answer(ECONFOPERTYPE_ENTER, kOwn),
          Devices(true),
          Channel(create),
          Channel(unnamed),
          Channel(spoofed),
          Channel(destroy),
          Channel(create),
          ChannelMember(ECONFOPERTYPE_EXIT, kPeer),
          Answer(ECONFOPERTYPE_KICK, kOwn)};
}

// Server recordings announced on the channel: a VOD added and deleted, one
// whose id names no plain file and whose snapshot is no web address, a
// live broadcast started and stopped.
std::vector<Record> Recording() {
  // A loopback base for the player page and the snapshot. For r1 they become vod/play.html?file=r1
  // and vod/r1/r1.jpg on that host.
  const std::string web = "http://127.0.0.1:8080/vod/";
  std::string added;
  std::string hostile;
  std::string deleted;
  std::string live;
  std::string stopped;
  ConfCmdSerializer::BuildAddVodTransMsg(kPeer, "r1", "Weekly", web + "play.html?file=r1", web + "r1/r1.jpg",
                                         42, kConf, added);
  // Counterpart of the recording above, built with the same call: the id has a parent step in it,
  // the snapshot is a file address, and -1 stands where r1 has 42.
  ConfCmdSerializer::BuildAddVodTransMsg(kPeer, "../r2", "Weekly", web + "play.html?file=../r2",
                                         "file:///etc/passwd", -1, kConf, hostile);
  ConfCmdSerializer::BuildDelVodTransMsg("r1", kConf, deleted);
  ConfCmdSerializer::BuildLiveStartTransMsg(kPeer, "l1", "Town hall", "http://127.0.0.1:8080/live/l1", kConf,
                                            live);
  ConfCmdSerializer::BuildLiveStopTransMsg(kPeer, "l1", kConf, stopped);
  // r1 is deleted later in the session, the other recording is not. The stop message is sent
  // twice, so the second one meets a broadcast that has already ended.
  return {Answer(ECONFOPERTYPE_ENTER, kOwn),
          Channel(added),
          Channel(hostile),
          Channel(deleted),
          Channel(live),
          Channel(stopped),
          Channel(stopped),
          Answer(ECONFOPERTYPE_KICK, kOwn)};
}

}  // namespace

// Builds the sessions in memory, writes each to a file of its own and then writes their records
// once more as a single input. A new session function takes effect only when it is entered in the
// table here.
int main(int argc, char** argv) {
  // Exactly one argument is accepted. The folder has to exist already, because opening an ofstream
  // creates a file but not the directories above it.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  // The name becomes the file name, so it has to be unique and must not be "all", which is written
  // into the same folder at the end. The order of the table is also the order of the sessions
  // inside that last file.
  const std::vector<std::pair<std::string, std::vector<Record>>> sessions = {
      {"created", Created()},
      {"entered", Entered()},
      {"refused", Refused()},
      {"notices", Notices()},
      {"entered-channel", EnteredChannel()},
      {"channel-after-exit", ChannelAfterExit()},
      {"lists", Lists()},
      {"kicks", Kicks()},
      {"speak", Speak()},
      {"chat", Chat()},
      {"files", Files()},
      {"permissions", Permissions()},
      {"sip", Sip()},
      {"votes", Votes()},
      {"boards", Boards()},
      {"video", Video()},
      {"mixer", Mixer()},
      {"screen-share", ScreenShare()},
      {"recording", Recording()},
  };
  // Collects records and not the joined strings, so JoinRecords frames the whole sequence in one
  // call, just as it does for a single session.
  std::vector<Record> all;
  for (const auto& [name, records] : sessions) {
    all.insert(all.end(), records.begin(), records.end());
    // Binary mode keeps the bytes as they are. In text mode Windows would turn each newline byte
    // inside a serialized message into two.
    std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary) << JoinRecords(records);
  }
  std::ofstream(std::string(argv[1]) + "/all", std::ios::binary) << JoinRecords(all);
  return 0;
}

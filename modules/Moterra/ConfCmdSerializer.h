#pragma once

// ConfCmdSerializer: every message the conference module and its strategies
// send, one operation per message shape, in five families:
//   - signalling envelopes (QuarvMessage), posted as the one "bytes" item of
//     101: eType 7 and eBusinessType 1 unless said otherwise, the content in
//     mConferenceMsg;
//   - conference-channel messages (MConfTransMessage), sent on the
//     conference's channel (118): the row's eConfType and nGroupID;
//   - DB-media messages (MDBMediaMessage), posted as 189: eDBMessageType 14
//     and an MConfDBMessage, but the member-list request;
//   - media-data messages (MMediaDataMessage) for the mixing media server;
//   - the invitation notice (MConfNotifyMessage) fed back into the module.
// Two Fill operations fill a message the caller keeps instead, and two
// writers put a recording or a live broadcast onto an XML element.
//
// Each operation creates its message, sets exactly the fields it names and
// serialises it into out, replacing what out held. What it produces always
// holds every required field.
//
// An operation whose inputs are always whole returns nothing. One that reads
// an XML text, takes a number that must name an enum value, or copies a
// message that may lack a required field returns a ConfBuildStatus: on
// anything but kOk out is left empty, and the caller logs once and sends
// nothing. A missing XML attribute is no error: it reads as an empty text
// (0, false or "") and the field is still written.
//
// Any thread; no state. BuildCreateConfMessage asks the contact list (103)
// synchronously on the calling thread.

#include <cstdint>
#include <string>

#include "BaseCmdSerializer.h"
#include "def.pb.h"
#include "mediamessage.pb.h"
#include "message.pb.h"

class CoreInterface;

namespace judo {
class Element;
}

enum class ConfBuildStatus {
  kOk,
  kMalformedXml,  // an XML text that is not one whole document
  kUnknownValue,  // a number that names no value of its enum
  kIncomplete,    // a copied message lacks a required field
};

// For log lines.
const char* ConfBuildStatusText(ConfBuildStatus status);

class ConfCmdSerializer : public CBaseCmdSerializer {
 public:
  // ---- Signalling envelopes ----

  // A new conference from the GUI's conference XML (root attributes id,
  // subject, starttime, layout, syncdesktop) and invited users XML (one
  // child per user: id, nickname; may be empty): the own user as chairman
  // and creator, every description field written, and per invited user the
  // server id the contact list gives (103, sent on bus), none when it does
  // not know the user or nobody answers.
  [[nodiscard]] static ConfBuildStatus BuildCreateConfMessage(const std::string& szUsersXml,
                                                              CoreInterface* bus, std::int64_t nUserID,
                                                              std::int32_t nServerID, std::int32_t eUEType,
                                                              const std::string& szConfXml, std::string& out);
  // Fills envelope (cleared first) with the deletion and serialises it; the
  // caller keeps envelope for its member message. sConfServerID is read as
  // a decimal number.
  static void BuildDelConfMessage(QuarvMessage& envelope, std::int64_t nGroupID,
                                  const std::string& sConfServerID, std::int64_t nCreateUserID,
                                  std::int64_t nUserID, std::string& out);
  // bVerify is not written.
  [[nodiscard]] static ConfBuildStatus BuildEnterConfMessage(std::int64_t nGroupID,
                                                             std::int32_t nConfServerID, std::int64_t nUserID,
                                                             std::int32_t nServerID, std::int32_t eUEType,
                                                             std::string& out);
  // bVerify false; the own user as chair when the role is 1.
  [[nodiscard]] static ConfBuildStatus BuildQuickEnterConfMessage(
      std::int64_t nGroupID, std::int32_t nConfServerID, std::int64_t nUserID, std::int32_t nServerID,
      std::int32_t eUEType, std::int32_t eUserRole, std::string& out);
  static void BuildExitConfMessage(std::int64_t nGroupID, std::int32_t nConfServerID, std::int64_t nUserID,
                                   std::int32_t nServerID, std::string& out);
  static void BuildKickConfMessage(std::int64_t nGroupID, std::int32_t nConfServerID, std::int64_t nUserID,
                                   const MUserBaseMessage& kicked, std::string& out);
  // No eBusinessType.
  static void BuildChangeChairMessage(std::int64_t nGroupID, std::int32_t nConfServerID,
                                      const MUserBaseMessage& chair, std::string& out);
  // No eBusinessType; sConfServerID is read as a decimal number.
  static void BuildModifySubjectMessage(std::int64_t nGroupID, const std::string& sConfServerID,
                                        const std::string& sSubject, std::string& out);
  [[nodiscard]] static ConfBuildStatus BuildPermissionMessage(
      std::int64_t nGroupID, std::int32_t nConfServerID, std::int32_t eDataOperType,
      std::int32_t eDataPermissionType, std::int32_t eDataPermissionStatus, std::int64_t nDstUserID,
      std::int32_t nDstServerID, std::string& out);
  // eType 12: a call to sUri with the conference's audio (sConfID) and the
  // callee's video, in this order.
  [[nodiscard]] static ConfBuildStatus BuildSipH323InviteMessage(
      const MUserBaseMessage& inviter, const std::string& sUri, std::int64_t nGroupID,
      const std::string& sConfID, std::int32_t eCallType, const std::string& sNickName, std::string& out);
  [[nodiscard]] static ConfBuildStatus BuildSipH323DestroyMessage(const MUserBaseMessage& own,
                                                                  std::int64_t nGroupID,
                                                                  std::int32_t eCallType,
                                                                  std::int64_t nSipUserID, std::string& out);
  // eType 13: the audio of sMediaID forwarded to the user or not.
  static void BuildCtrlTransMessage(const std::string& sMediaID, std::int64_t nUserID, bool bTrans,
                                    std::string& out);
  // eType 15: a TCP route of sMediaID to the user's address, and its removal.
  static void BuildAddTransRouterMessage(const std::string& sMediaID, std::int64_t nUserID,
                                         const std::string& sIp, std::int32_t nPort, std::string& out);
  static void BuildDelTransRouterMessage(const std::string& sMediaID, std::int64_t nUserID, std::string& out);

  // ---- Conference-channel messages ----

  // eConfType 2 alone, no nGroupID.
  static void BuildHeartBeatTransMsg(std::string& out);
  // The own entry, with nServerID = the conference's server.
  [[nodiscard]] static ConfBuildStatus BuildEnterTransMsg(const std::string& sNickName, std::int64_t nGroupID,
                                                          std::int32_t nConfServerID, std::int64_t nEnterTime,
                                                          std::int32_t eUserRole, std::int64_t nUserID,
                                                          std::int32_t nServerID, std::int32_t eUEType,
                                                          std::int32_t eAccountType, std::string& out);
  static void BuildExitTransMsg(std::int64_t nGroupID, std::int64_t nUserID, std::string& out);
  // Sets the leave in message (other fields stay) and returns its source
  // user's record for the caller to add to.
  static MUserBaseMessage& FillLeaveTransMsg(MConfTransMessage& message, std::int64_t nGroupID,
                                             std::int64_t nUserID);
  // Sets eConfType 3, nGroupID and a copy of member (none when member is
  // message's own); other fields stay.
  static void FillMemberTransMsg(MConfTransMessage& message, const MConfMemberMessage& member,
                                 std::int64_t nGroupID);
  // The destination users of member, joined to the conference.
  static void BuildMemberJoinTransMsg(std::int64_t nGroupID, const MConfMemberMessage& member,
                                      std::string& out);
  static void BuildUserVideoTransMsg(const std::string& sVideoDesc, std::int64_t nGroupID,
                                     std::int64_t nUserID, std::string& out);
  [[nodiscard]] static ConfBuildStatus BuildPermissionTransMsg(const MDataPermissionOperMessage& oper,
                                                               std::int64_t nGroupID, std::string& out);
  // A grant (3) of the speak permission (3) with the given status.
  [[nodiscard]] static ConfBuildStatus BuildGrantSpeakTransMsg(std::int32_t eDataPermissionStatus,
                                                               std::int64_t nUserID, std::int32_t nServerID,
                                                               std::int64_t nGroupID, std::string& out);
  // A description holding only the one changed value.
  static void BuildSyncDesktopTransMsg(std::int64_t nGroupID, bool bSyncDesktop, std::string& out);
  static void BuildLayoutTransMsg(std::int64_t nGroupID, std::int32_t nLayout, std::string& out);
  static void BuildCanOperTransMsg(std::int64_t nGroupID, bool bCanOper, std::string& out);
  static void BuildInviteUserTransMsg(std::int64_t nGroupID, bool bInviteUser, std::string& out);
  static void BuildVoiceActivationTransMsg(std::int64_t nGroupID, bool bVoiceActivation, std::string& out);
  static void BuildChairTransMsg(std::int64_t nGroupID, std::int64_t nChairUserID, std::string& out);
  // No eGroupType.
  [[nodiscard]] static ConfBuildStatus BuildGroupFileTransMsg(const MGroupFileMessage& file,
                                                              std::int64_t nGroupID, std::string& out);
  [[nodiscard]] static ConfBuildStatus BuildCreateWBoardTransMsg(const std::string& sMediaID,
                                                                 std::int32_t eGroupType,
                                                                 std::int64_t nGroupID,
                                                                 std::int32_t nWhiteIndex, std::string& out);
  [[nodiscard]] static ConfBuildStatus BuildCreateDocTransMsg(const std::string& sMediaID,
                                                              const std::string& sFileName,
                                                              std::int32_t eGroupType, std::int64_t nGroupID,
                                                              std::string& out);
  // eGroupType 4.
  static void BuildDestroyWBoardTransMsg(const std::string& sMediaID, std::int64_t nGroupID,
                                         std::string& out);
  static void BuildCreateVoteTransMsg(const std::string& sMediaID, std::int64_t nGroupID, std::string& out);
  static void BuildDestroyVoteTransMsg(const std::string& sMediaID, std::int64_t nGroupID, std::string& out);
  static void BuildAddVodTransMsg(std::int64_t nUserID, const std::string& sVodID,
                                  const std::string& sVodName, const std::string& sVodUrl,
                                  const std::string& sVodSnapShotUrl, std::int64_t nVodTime,
                                  std::int64_t nGroupID, std::string& out);
  static void BuildDelVodTransMsg(const std::string& sVodID, std::int64_t nGroupID, std::string& out);
  static void BuildLiveStartTransMsg(std::int64_t nUserID, const std::string& sLiveID,
                                     const std::string& sLiveName, const std::string& sLiveUrl,
                                     std::int64_t nGroupID, std::string& out);
  static void BuildLiveStopTransMsg(std::int64_t nUserID, const std::string& sLiveID, std::int64_t nGroupID,
                                    std::string& out);
  static void BuildMuteTransMsg(std::int64_t nGroupID, std::string& out);
  static void BuildAudioActivationTransMsg(std::int64_t nGroupID, std::int64_t nUserID, std::string& out);
  // eConfType as given; the videos (children of the XML's root: DstUserID,
  // DstDeviceID, Pos) go into mSyncVideoToMobileMsg for 16, into
  // mSyncVideoMsg for any other type.
  [[nodiscard]] static ConfBuildStatus BuildSyncOpenVideoTransMsg(std::int32_t eConfType,
                                                                  const std::string& szVideosXml,
                                                                  std::int64_t nGroupID, std::string& out);
  [[nodiscard]] static ConfBuildStatus BuildSyncCancelVideoTransMsg(std::int32_t eConfType,
                                                                    std::int64_t nGroupID,
                                                                    std::int64_t nDstUserID,
                                                                    const std::string& sDevID,
                                                                    std::string& out);
  static void BuildSyncVideoPosTransMsg(std::int64_t nGroupID, std::int64_t nDstUserID,
                                        const std::string& sDevID, const std::string& sPosXml,
                                        std::string& out);
  [[nodiscard]] static ConfBuildStatus BuildCreateMixerTransMsg(
      const std::string& sMediaID, std::int32_t nServerID, std::int32_t eVideoMixerLayout,
      std::int32_t nWidth, std::int32_t nHeight, std::int32_t nFrame, const std::string& sIp,
      std::int32_t nPort, std::int32_t eIpType, std::int64_t nGroupID, std::string& out);
  static void BuildDestroyMixerTransMsg(const std::string& sMediaID, std::int64_t nGroupID, std::string& out);
  static void BuildAddMixerDevTransMsg(const std::string& sMediaID, std::int64_t nGroupID,
                                       std::int64_t nDstUserID, const std::string& sDevID, std::int32_t nPos,
                                       std::string& out);
  static void BuildDelMixerDevTransMsg(const std::string& sMediaID, std::int64_t nGroupID,
                                       std::int64_t nDstUserID, const std::string& sDevID, bool bNotify,
                                       std::string& out);
  // The device's owner (the decimal id before its first ':', else 0) and
  // the capture setting as <xml bps fps h w/>.
  static void BuildVideoSettingTransMsg(const std::string& sDevID, std::int64_t nGroupID, std::int32_t nWidth,
                                        std::int32_t nHeight, std::int32_t nFrameRate, std::int32_t nBitRate,
                                        std::string& out);
  static void BuildNotifyAllTransMsg(std::int64_t nGroupID, std::string& out);
  [[nodiscard]] static ConfBuildStatus BuildScreenCapTransMsg(const std::string& sMediaID,
                                                              std::int64_t nGroupID, std::int64_t nUserID,
                                                              std::int32_t eMgrOperType, std::string& out);

  // ---- DB-media messages ----

  static void BuildChangeChairDBMsg(std::int64_t nGroupID, std::int64_t nChairUserID, std::string& out);
  static void BuildModifySubjectDBMsg(const std::string& sSubject, std::int64_t nGroupID, std::string& out);
  static void BuildModifyLayoutDBMsg(std::int64_t nGroupID, std::int32_t nLayout, std::string& out);
  static void BuildAddRecordDBMsg(std::int64_t nUserID, const std::string& sVodID,
                                  const std::string& sVodName, const std::string& sVodUrl,
                                  const std::string& sVodSnapShotUrl, std::int64_t nVodTime,
                                  std::int64_t nGroupID, std::string& out);
  static void BuildDelRecordDBMsg(const std::string& sVodID, std::int64_t nGroupID, std::string& out);
  [[nodiscard]] static ConfBuildStatus BuildConfOperDBMsg(const MConfMemberMessage& member, std::string& out);
  // An invitation of member's destination users.
  static void BuildInviteDBMsg(std::int64_t nGroupID, const MConfMemberMessage& member, std::string& out);
  static void BuildGetConfMembersDBMsg(std::int64_t nGroupID, std::string& out);

  // ---- Media-data messages ----

  [[nodiscard]] static ConfBuildStatus BuildCreateMixerMediaDataMsg(const std::string& sMediaID,
                                                                    std::int32_t nServerID,
                                                                    std::int32_t eVideoMixerLayout,
                                                                    std::int32_t nWidth, std::int32_t nHeight,
                                                                    std::int32_t nFrame, std::string& out);
  static void BuildJoinMixerMediaDataMsg(std::int32_t nServerID, const std::string& sMediaID,
                                         std::string& out);
  // eIpType from the IO service type: TCP (1) for 1, UDX (3) for 5, none
  // for any other.
  static void BuildAddMixerMediaDataMsg(std::int32_t nServerID, const std::string& sMediaID,
                                        std::int64_t nUserID, const std::string& sDevID, std::int32_t nPos,
                                        const std::string& sIp, std::int32_t nPort,
                                        std::int32_t nIOServiceType, std::string& out);
  static void BuildDelMixerMediaDataMsg(std::int32_t nServerID, const std::string& sMediaID,
                                        const std::string& sDevID, std::string& out);

  // ---- Other ----

  // An invitation (2) from the description's creator, with a copy of it.
  static void BuildInviteNotifyMsg(const MConfDescMessage& desc, std::string& out);
  // userid, id, name, url, snapshoturl, time: every one written, numbers as
  // signed decimals; existing values replaced.
  static void WriteVodAttributes(const MVodMessage& vod, judo::Element& element);
  // userid, id, name, url.
  static void WriteLiveAttributes(const MLiveMessage& live, judo::Element& element);
};

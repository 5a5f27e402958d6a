// The posted requests: each export turns its arguments into one parameter
// list and queues it for the modules under its message id, the catalogue's
// id of the same name (FACADEX_REQUEST).

#include "Request.h"
#include "facadex/Facadex.h"

// Im family.

FACADEX_API void ImLogin(const char* szUser, const char* szPassword, int nOnlineStatus, int nUEType,
                         const char* szUIID, bool bAnonymous) {
  // The Request is a temporary. Each adder returns a reference to it and it lives until the end of
  // the full statement, so Post() still finds the list; a reference kept past the semicolon would
  // dangle. The password goes through Secret(), so the list carries the real text while the trace
  // shows ****** in second place.
  FACADEX_REQUEST(ImLogin)
      .String(szUser)
      .Secret(szPassword)
      .Int(nOnlineStatus)
      .Int(nUEType)
      .String(szUIID)
      .Bool(bAnonymous)
      .Post();
}

// No adder is called, so the item count stays 0 and the core receives a null pointer, not an empty
// list. The trace then reads ImLogout() with nothing between the brackets.
FACADEX_API void ImLogout(void) { FACADEX_REQUEST(ImLogout).Post(); }

// A null szStatusDesc still adds an item, an empty text, so the list has two items whatever the
// caller passes.
FACADEX_API void ImChangeMyStatus(int nStatus, const char* szStatusDesc) {
  FACADEX_REQUEST(ImChangeMyStatus).Int(nStatus).String(szStatusDesc).Post();
}

// User ids travel through LongLong(). An id such as 5000000000 does not fit a 32-bit int, and
// Int() would narrow it to 705032704, another user's number.
FACADEX_API void ImGetUserBaseInfo(long long nUserID) {
  FACADEX_REQUEST(ImGetUserBaseInfo).LongLong(nUserID).Post();
}

// nFromIndex and nCount are forwarded as they come, zero and negative values included, since no
// limit is applied here. A call with "ann", 0 and 20 is traced as ann, 0, 20.
FACADEX_API void ImSearchUsers(const char* szKeyword, int nFromIndex, int nCount) {
  FACADEX_REQUEST(ImSearchUsers).String(szKeyword).Int(nFromIndex).Int(nCount).Post();
}

// The XML becomes one text item and is not merged into the list's own structure. It is neither
// parsed nor checked here, so malformed markup is queued just the same.
FACADEX_API void ImChangeMyBaseInfo(const char* szUserXml) {
  FACADEX_REQUEST(ImChangeMyBaseInfo).String(szUserXml).Post();
}

FACADEX_API void ImChangeSystemAvatar(const char* szAvatarName) {
  FACADEX_REQUEST(ImChangeSystemAvatar).String(szAvatarName).Post();
}

// The picture is not turned into text: one item holds its address and nAvatarLen. The buffer must
// stay readable until this call returns, after which the caller may free it. The length has to fit
// the buffer, because nothing here can compare the two.
FACADEX_API void ImChangeCustomAvatar(const void* pAvatarAddr, int nAvatarLen, const char* szFileExt) {
  FACADEX_REQUEST(ImChangeCustomAvatar).Bytes(pAvatarAddr, nAvatarLen).String(szFileExt).Post();
}

// A null name and an empty one arrive alike, as an empty text, so the receiver cannot tell a
// missing name from a cleared one.
FACADEX_API void ImChangeFriendMemoName(long long nUserID, const char* szNewMemoName) {
  FACADEX_REQUEST(ImChangeFriendMemoName).LongLong(nUserID).String(szNewMemoName).Post();
}

FACADEX_API void ImCreatePhoneFriend(const char* szPhoneFriendXml) {
  FACADEX_REQUEST(ImCreatePhoneFriend).String(szPhoneFriendXml).Post();
}

FACADEX_API void ImDeletePhoneFriend(long long nPhoneFriendUserID) {
  FACADEX_REQUEST(ImDeletePhoneFriend).LongLong(nPhoneFriendUserID).Post();
}

// The id precedes the XML. ImCreatePhoneFriend sends the XML alone and returns no id, so the
// caller must have learned the id by other means before it can update or delete.
FACADEX_API void ImUpdatePhoneFriend(long long nPhoneFriendUserID, const char* szPhoneFriendXml) {
  FACADEX_REQUEST(ImUpdatePhoneFriend).LongLong(nPhoneFriendUserID).String(szPhoneFriendXml).Post();
}

FACADEX_API void ImCreateValidateCode(const char* szPhoneNumber) {
  FACADEX_REQUEST(ImCreateValidateCode).String(szPhoneNumber).Post();
}

// SecretInt() puts the real number in the list and ****** in the trace. Being an int, the code
// loses leading zeros: a typed 0042 is sent as 42.
FACADEX_API void ImRegisterPhoneUser(const char* szPhoneNumber, int nValidateCode) {
  FACADEX_REQUEST(ImRegisterPhoneUser).String(szPhoneNumber).SecretInt(nValidateCode).Post();
}

// Old password first, new one second. The trace reads ImUpdateUserPwd(******, ******) in either
// order, so a swap of the two would not show in the log; check it here.
FACADEX_API void ImUpdateUserPwd(const char* szOldPassword, const char* szNewPassword) {
  FACADEX_REQUEST(ImUpdateUserPwd).Secret(szOldPassword).Secret(szNewPassword).Post();
}

// Conf family.

FACADEX_API void ConfEnter(long long nConfID) { FACADEX_REQUEST(ConfEnter).LongLong(nConfID).Post(); }

// Only the user id is sent. Unlike ConfEnter and ConfExit, the request does not say which
// conference is meant.
FACADEX_API void ConfKickUser(long long nUserID) { FACADEX_REQUEST(ConfKickUser).LongLong(nUserID).Post(); }

// The facade keeps no record of a ConfEnter, so an exit without an earlier enter is queued like
// any other.
FACADEX_API void ConfExit(long long nConfID) { FACADEX_REQUEST(ConfExit).LongLong(nConfID).Post(); }

FACADEX_API void ConfApplyPermission(int nType) { FACADEX_REQUEST(ConfApplyPermission).Int(nType).Post(); }

// Type and status are both ints, so the compiler accepts them in either order. Granting type 3
// with status 1 to user 42 is traced as 42, 3, 1.
FACADEX_API void ConfGrantPermission(long long nUserID, int nType, int nStatus) {
  FACADEX_REQUEST(ConfGrantPermission).LongLong(nUserID).Int(nType).Int(nStatus).Post();
}

FACADEX_API void ConfReleasePermission(int nType) {
  FACADEX_REQUEST(ConfReleasePermission).Int(nType).Post();
}

// There is no on/off flag, unlike AudioMuteMic: the message id is all the modules get.
FACADEX_API void ConfMute(void) { FACADEX_REQUEST(ConfMute).Post(); }

// The videos go as one XML text under a group id, while ConfCancelSyncVideo names a single user
// and device with items of their own.
FACADEX_API void ConfOpenSyncVideo(long long nGroupID, const char* szVideosXml) {
  FACADEX_REQUEST(ConfOpenSyncVideo).LongLong(nGroupID).String(szVideosXml).Post();
}

FACADEX_API void ConfChangeSyncVideoPosition(long long nUserID, const char* szDeviceID,
                                             const char* szPositionXml) {
  // This request carries no group id, unlike the ones that open and cancel the synchronised video:
  // the user id comes first, then the device and the position.
  FACADEX_REQUEST(ConfChangeSyncVideoPosition)
      .LongLong(nUserID)
      .String(szDeviceID)
      .String(szPositionXml)
      .Post();
}

FACADEX_API void ConfCancelSyncVideo(long long nGroupID, long long nUserID, const char* szDeviceID) {
  FACADEX_REQUEST(ConfCancelSyncVideo).LongLong(nGroupID).LongLong(nUserID).String(szDeviceID).Post();
}

FACADEX_API void ConfOpenSyncVideoToMobile(long long nGroupID, const char* szVideosXml) {
  // The name given to the macro picks the message id, not the name of the enclosing function. The
  // items match those of ConfOpenSyncVideo, so a copied body that kept the shorter name would
  // compile and post the other message.
  FACADEX_REQUEST(ConfOpenSyncVideoToMobile).LongLong(nGroupID).String(szVideosXml).Post();
}

FACADEX_API void ConfCancelSyncVideoToMobile(long long nGroupID, long long nUserID, const char* szDeviceID) {
  FACADEX_REQUEST(ConfCancelSyncVideoToMobile).LongLong(nGroupID).LongLong(nUserID).String(szDeviceID).Post();
}

// Two XML texts of the same type, the conference before the users; the compiler cannot notice an
// exchange.
FACADEX_API void ConfResume(const char* szConfXml, const char* szUsersXml) {
  FACADEX_REQUEST(ConfResume).String(szConfXml).String(szUsersXml).Post();
}

// Group first, then the new chair. Both are long long, so only the order tells them apart.
FACADEX_API void ConfChangeChair(long long nGroupID, long long nNewChairUserID) {
  FACADEX_REQUEST(ConfChangeChair).LongLong(nGroupID).LongLong(nNewChairUserID).Post();
}

FACADEX_API void ConfEnumMembers(long long nGroupID) {
  FACADEX_REQUEST(ConfEnumMembers).LongLong(nGroupID).Post();
}

FACADEX_API void ConfQuickEnter(int nUEType, const char* szUser, long long nUserID, long long nGroupID,
                                int nUserRole) {
  // The list follows this export's own signature, not a layout shared between exports: nUEType
  // leads here but is the fourth item of ImLogin.
  FACADEX_REQUEST(ConfQuickEnter)
      .Int(nUEType)
      .String(szUser)
      .LongLong(nUserID)
      .LongLong(nGroupID)
      .Int(nUserRole)
      .Post();
}

// Audio family.

FACADEX_API void AudioInviteChat(const char* szSessionID, long long nDstUserID) {
  // The session id comes from the caller; none is generated or returned. The accept, refuse, close
  // and cancel requests have to be given it again, as the facade keeps no table of sessions to
  // take it from.
  FACADEX_REQUEST(AudioInviteChat).String(szSessionID).LongLong(nDstUserID).Post();
}

FACADEX_API void AudioAcceptChat(const char* szSessionID, long long nUserID) {
  FACADEX_REQUEST(AudioAcceptChat).String(szSessionID).LongLong(nUserID).Post();
}

FACADEX_API void AudioRefuseChat(const char* szSessionID, long long nUserID) {
  FACADEX_REQUEST(AudioRefuseChat).String(szSessionID).LongLong(nUserID).Post();
}

// The items are the same as for AudioCancelChat, so only the message id tells a close from a
// cancel.
FACADEX_API void AudioCloseChat(const char* szSessionID, long long nDstUserID) {
  FACADEX_REQUEST(AudioCloseChat).String(szSessionID).LongLong(nDstUserID).Post();
}

FACADEX_API void AudioCancelChat(const char* szSessionID, long long nDstUserID) {
  FACADEX_REQUEST(AudioCancelChat).String(szSessionID).LongLong(nDstUserID).Post();
}

// One export both mutes and unmutes. Muting user 7 in group 3 is traced as 3, 7, 1, and unmuting
// as 3, 7, 0.
FACADEX_API void AudioMuteSpeaker(long long nGroupID, long long nUserID, bool bMute) {
  FACADEX_REQUEST(AudioMuteSpeaker).LongLong(nGroupID).LongLong(nUserID).Bool(bMute).Post();
}

FACADEX_API void AudioMuteMic(long long nGroupID, long long nUserID, bool bMute) {
  FACADEX_REQUEST(AudioMuteMic).LongLong(nGroupID).LongLong(nUserID).Bool(bMute).Post();
}

// The volume is not clamped here, so a negative or very large number reaches the list unchanged.
// AudioSetMicMaxVolume sends a volume alone, without group or user.
FACADEX_API void AudioSetSpeakerMaxVolume(long long nGroupID, long long nUserID, int nVolume) {
  FACADEX_REQUEST(AudioSetSpeakerMaxVolume).LongLong(nGroupID).LongLong(nUserID).Int(nVolume).Post();
}

// The devices cannot come back through this call: it returns nothing as soon as the request is
// queued.
FACADEX_API void AudioEnumDevices(void) { FACADEX_REQUEST(AudioEnumDevices).Post(); }

// Both texts are always present, input before output. A caller that passes null for one side sends
// an empty text there, not a shorter list.
FACADEX_API void AudioSetDefaultDevice(const char* szDeviceIn, const char* szDeviceOut) {
  FACADEX_REQUEST(AudioSetDefaultDevice).String(szDeviceIn).String(szDeviceOut).Post();
}

FACADEX_API void AudioTestDevice(const char* szDeviceIDIn, const char* szDeviceIDOut) {
  FACADEX_REQUEST(AudioTestDevice).String(szDeviceIDIn).String(szDeviceIDOut).Post();
}

FACADEX_API void AudioSetMicMaxVolume(int nVolume) {
  FACADEX_REQUEST(AudioSetMicMaxVolume).Int(nVolume).Post();
}

// szRecordID is all that links a later AudioStopRecord to this call. Neither export checks whether
// a recording with that id is running.
FACADEX_API void AudioStartRecord(const char* szRecordID) {
  FACADEX_REQUEST(AudioStartRecord).String(szRecordID).Post();
}

FACADEX_API void AudioStopRecord(const char* szRecordID) {
  FACADEX_REQUEST(AudioStopRecord).String(szRecordID).Post();
}

// nCustomData is passed through without being read. AudioStopPlay sends no items, so it cannot say
// which file should stop.
FACADEX_API void AudioStartPlay(const char* szFileName, int nCustomData) {
  FACADEX_REQUEST(AudioStartPlay).String(szFileName).Int(nCustomData).Post();
}

FACADEX_API void AudioStopPlay(void) { FACADEX_REQUEST(AudioStopPlay).Post(); }

// The three switches travel together and a bool has no value for "unchanged", so a caller changing
// one must pass the current state of the other two. For true, false, true the trace shows 1, 0, 1.
FACADEX_API void AudioSetProperties(bool AGC, bool AEC, bool NS) {
  FACADEX_REQUEST(AudioSetProperties).Bool(AGC).Bool(AEC).Bool(NS).Post();
}

FACADEX_API void AudioGetProperties(void) { FACADEX_REQUEST(AudioGetProperties).Post(); }

// Video family.

FACADEX_API void VideoEnumDevices(int nCustomData) {
  // A list with an item goes as a text even when the value is 0, because Text() looks at the item
  // count and not at the values. AudioEnumDevices, without arguments, sends null instead.
  FACADEX_REQUEST(VideoEnumDevices).Int(nCustomData).Post();
}

FACADEX_API void VideoSetDefaultDevice(const char* szDeviceID) {
  FACADEX_REQUEST(VideoSetDefaultDevice).String(szDeviceID).Post();
}

// The accept, refuse, close and cancel requests for video repeat these three items in the same
// order, so the message id is their only difference.
FACADEX_API void VideoInviteChat(const char* szSessionID, long long nUserID, const char* szDeviceID) {
  FACADEX_REQUEST(VideoInviteChat).String(szSessionID).LongLong(nUserID).String(szDeviceID).Post();
}

FACADEX_API void VideoAcceptChat(const char* szSessionID, long long nUserID, const char* szDeviceID) {
  FACADEX_REQUEST(VideoAcceptChat).String(szSessionID).LongLong(nUserID).String(szDeviceID).Post();
}

FACADEX_API void VideoRefuseChat(const char* szSessionID, long long nUserID, const char* szDeviceID) {
  FACADEX_REQUEST(VideoRefuseChat).String(szSessionID).LongLong(nUserID).String(szDeviceID).Post();
}

// Like its audio counterpart, a close has the items of a cancel; replacing one name by the other
// in the macro would still compile.
FACADEX_API void VideoCloseChat(const char* szSessionID, long long nUserID, const char* szDeviceID) {
  FACADEX_REQUEST(VideoCloseChat).String(szSessionID).LongLong(nUserID).String(szDeviceID).Post();
}

FACADEX_API void VideoCancelChat(const char* szSessionID, long long nUserID, const char* szDeviceID) {
  FACADEX_REQUEST(VideoCancelChat).String(szSessionID).LongLong(nUserID).String(szDeviceID).Post();
}

FACADEX_API void VideoOpenDevice(int nGroupType, long long nGroupID, int nVideoType, long long nUserID,
                                 const char* szDeviceID, int nCustomData) {
  // The adder must match the width of each argument. nGroupID and nUserID need LongLong(); Int()
  // would accept them as well but cut ids above 2147483647.
  FACADEX_REQUEST(VideoOpenDevice)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .Int(nVideoType)
      .LongLong(nUserID)
      .String(szDeviceID)
      .Int(nCustomData)
      .Post();
}

FACADEX_API void VideoCloseDevice(int nGroupType, long long nGroupID, int nVideoType, long long nUserID,
                                  const char* szDeviceID, int nCustomData) {
  // Mirrors VideoOpenDevice item for item, nCustomData included, so a caller can close a device
  // with the arguments that opened it.
  FACADEX_REQUEST(VideoCloseDevice)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .Int(nVideoType)
      .LongLong(nUserID)
      .String(szDeviceID)
      .Int(nCustomData)
      .Post();
}

// Names no window, device or custom data. VideoSetRenderType sends nCustomData in front of the
// type, which gives the receiver something to pick a single target by.
FACADEX_API void VideoSetDefaultRenderType(int nRenderType) {
  FACADEX_REQUEST(VideoSetDefaultRenderType).Int(nRenderType).Post();
}

FACADEX_API void VideoSetLocalCapParam(const char* szDeviceID, int nVideoWidth, int nVideoHeight,
                                       int nFrameRate, int nBitRate) {
  // Four ints follow the device id and look alike to the compiler: width, height, frame rate, bit
  // rate. Passing "cam", 640, 480, 15 and 300 is traced in just that order. No value is checked
  // against what the device supports.
  FACADEX_REQUEST(VideoSetLocalCapParam)
      .String(szDeviceID)
      .Int(nVideoWidth)
      .Int(nVideoHeight)
      .Int(nFrameRate)
      .Int(nBitRate)
      .Post();
}

FACADEX_API void VideoSetRemoteCapParam(const char* szDeviceID, int nVideoWidth, int nVideoHeight,
                                        int nFrameRate, int nBitRate) {
  // The list has the same layout as in VideoSetLocalCapParam; nothing in it says that the remote
  // side is meant, only the message id does.
  FACADEX_REQUEST(VideoSetRemoteCapParam)
      .String(szDeviceID)
      .Int(nVideoWidth)
      .Int(nVideoHeight)
      .Int(nFrameRate)
      .Int(nBitRate)
      .Post();
}

// nCustomData leads the list here, while VideoOpenDevice puts it last.
FACADEX_API void VideoSetVideoFilter(int nCustomData, const char* szFilterName, int nValue) {
  FACADEX_REQUEST(VideoSetVideoFilter).Int(nCustomData).String(szFilterName).Int(nValue).Post();
}

// The file name is merely forwarded. This code writes no picture, so the caller must not expect
// the file to exist when the call returns.
FACADEX_API void VideoSnapshot(int nCustomData, const char* szFileName) {
  FACADEX_REQUEST(VideoSnapshot).Int(nCustomData).String(szFileName).Post();
}

// nInUse is an int and not a bool, so a value such as 2 is sent as 2 and does not collapse to 1.
FACADEX_API void VideoEnableDevice(const char* szDeviceID, int nInUse) {
  FACADEX_REQUEST(VideoEnableDevice).String(szDeviceID).Int(nInUse).Post();
}

// Asks by camera type, whereas the other camera control requests start with a device id.
FACADEX_API void VideoCamCtrlGetCommands(int nCamType) {
  FACADEX_REQUEST(VideoCamCtrlGetCommands).Int(nCamType).Post();
}

FACADEX_API void VideoCamCtrlGetPresets(const char* szDeviceID) {
  FACADEX_REQUEST(VideoCamCtrlGetPresets).String(szDeviceID).Post();
}

FACADEX_API void VideoCamCtrlSetType(const char* szDeviceID, int nCamType, int nCamComm) {
  FACADEX_REQUEST(VideoCamCtrlSetType).String(szDeviceID).Int(nCamType).Int(nCamComm).Post();
}

// Both numbers are always sent. A command that needs no parameter still has to be given some int,
// and the receiver sees it.
FACADEX_API void VideoCamCtrlSendCommand(const char* szDeviceID, int nCommand, int nCommandParam) {
  FACADEX_REQUEST(VideoCamCtrlSendCommand).String(szDeviceID).Int(nCommand).Int(nCommandParam).Post();
}

// The preset's number precedes its text. With a null szPreset the third item is an empty text, so
// the list keeps its length.
FACADEX_API void VideoCamCtrlSetPreset(const char* szDeviceID, int nPresetNum, const char* szPreset) {
  FACADEX_REQUEST(VideoCamCtrlSetPreset).String(szDeviceID).Int(nPresetNum).String(szPreset).Post();
}

FACADEX_API void VideoCamCtrlSetRemotePtz(const char* szDeviceID, int nEnable) {
  FACADEX_REQUEST(VideoCamCtrlSetRemotePtz).String(szDeviceID).Int(nEnable).Post();
}

FACADEX_API void VideoEnableText(const char* szDeviceID, int nType, const char* szText,
                                 const char* szParamsXml) {
  // Two texts stand at the end, the one to show before its settings. In the other order the XML
  // would be sent as the text.
  FACADEX_REQUEST(VideoEnableText).String(szDeviceID).Int(nType).String(szText).String(szParamsXml).Post();
}

// Device and nType are repeated from VideoEnableText; the text and its settings are not needed to
// name what is switched off.
FACADEX_API void VideoDisableText(const char* szDeviceID, int nType) {
  FACADEX_REQUEST(VideoDisableText).String(szDeviceID).Int(nType).Post();
}

FACADEX_API void VideoGetTextSettings(const char* szDeviceID, int nType) {
  FACADEX_REQUEST(VideoGetTextSettings).String(szDeviceID).Int(nType).Post();
}

// nCustomData comes first, then the render type. As both are ints, an exchange would compile and
// show only as two swapped numbers in the trace.
FACADEX_API void VideoSetRenderType(int nCustomData, int nRenderType) {
  FACADEX_REQUEST(VideoSetRenderType).Int(nCustomData).Int(nRenderType).Post();
}

// VideoMixer family.

FACADEX_API void VideoMixerCreate(const char* szMixerDeviceID, int nVideoMixerLayout, int nVideoWidth,
                                  int nVideoHeight, int nFrameRate) {
  // The caller chooses the mixer's id, since no handle is returned. The same text has to be passed
  // when devices are added or removed and when the mixer is destroyed.
  FACADEX_REQUEST(VideoMixerCreate)
      .String(szMixerDeviceID)
      .Int(nVideoMixerLayout)
      .Int(nVideoWidth)
      .Int(nVideoHeight)
      .Int(nFrameRate)
      .Post();
}

FACADEX_API void VideoMixerDestroy(const char* szMixerDeviceID) {
  FACADEX_REQUEST(VideoMixerDestroy).String(szMixerDeviceID).Post();
}

FACADEX_API void VideoMixerAddDevice(const char* szMixerDeviceID, long long nUserID, const char* szDeviceID,
                                     int nPosition) {
  // Two device ids travel in one list: the mixer's comes first, the source device's comes after
  // the id of its user.
  FACADEX_REQUEST(VideoMixerAddDevice)
      .String(szMixerDeviceID)
      .LongLong(nUserID)
      .String(szDeviceID)
      .Int(nPosition)
      .Post();
}

FACADEX_API void VideoMixerRemoveDevice(const char* szMixerDeviceID, long long nUserID,
                                        const char* szDeviceID) {
  // nPosition is left out on removal, so mixer, user and device are all the receiver has to find
  // the entry by.
  FACADEX_REQUEST(VideoMixerRemoveDevice).String(szMixerDeviceID).LongLong(nUserID).String(szDeviceID).Post();
}

// Record family.

FACADEX_API void RecordGetRecordSettings(void) { FACADEX_REQUEST(RecordGetRecordSettings).Post(); }

// The settings are sent whole, as one XML text; there is no export in this family for changing a
// single value.
FACADEX_API void RecordSetRecordSettings(const char* szSettingsXml) {
  FACADEX_REQUEST(RecordSetRecordSettings).String(szSettingsXml).Post();
}

FACADEX_API void RecordStartLocalRecord(void) { FACADEX_REQUEST(RecordStartLocalRecord).Post(); }

FACADEX_API void RecordStopLocalRecord(void) { FACADEX_REQUEST(RecordStopLocalRecord).Post(); }

// Id and name are both texts, the id first. RecordStopServerRecord sends neither, so it cannot
// single out one of several recordings.
FACADEX_API void RecordStartServerRecord(const char* szRecordID, const char* szRecordName) {
  FACADEX_REQUEST(RecordStartServerRecord).String(szRecordID).String(szRecordName).Post();
}

FACADEX_API void RecordStopServerRecord(void) { FACADEX_REQUEST(RecordStopServerRecord).Post(); }

FACADEX_API void RecordEnumVods(long long nConfID) {
  FACADEX_REQUEST(RecordEnumVods).LongLong(nConfID).Post();
}

// szUrl is an input here. Unlike ImGetForgetPasswordUrl, which hands over a buffer to be filled,
// this posts a copy of the text within the list and writes nothing back.
FACADEX_API void RecordGetVodSnapshot(long long nGroupID, const char* szVodID, const char* szUrl) {
  FACADEX_REQUEST(RecordGetVodSnapshot).LongLong(nGroupID).String(szVodID).String(szUrl).Post();
}

FACADEX_API void RecordDeleteVod(long long nGroupID, const char* szVodID) {
  FACADEX_REQUEST(RecordDeleteVod).LongLong(nGroupID).String(szVodID).Post();
}

// Shares its layout with RecordStartServerRecord; the broadcast is told apart by the message id
// alone.
FACADEX_API void RecordStartLiveBroadcast(const char* szRecordID, const char* szRecordName) {
  FACADEX_REQUEST(RecordStartLiveBroadcast).String(szRecordID).String(szRecordName).Post();
}

FACADEX_API void RecordStopLiveBroadcast(void) { FACADEX_REQUEST(RecordStopLiveBroadcast).Post(); }

// WBoard family.

FACADEX_API void WBoardCreateBlank(int nGroupType, long long nGroupID, int nWBoardIndex) {
  // The caller gets no board id from this call, as nothing is returned, yet WBoardDestroy and the
  // page requests take one. It has to arrive by another way.
  FACADEX_REQUEST(WBoardCreateBlank).Int(nGroupType).LongLong(nGroupID).Int(nWBoardIndex).Post();
}

FACADEX_API void WBoardCreateDocShare(int nGroupType, long long nGroupID, const char* szFileName,
                                      bool bSaveToServer) {
  // Only the file's name is queued. The file is not opened here, so a missing one goes unnoticed
  // by this call.
  FACADEX_REQUEST(WBoardCreateDocShare)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .String(szFileName)
      .Bool(bSaveToServer)
      .Post();
}

FACADEX_API void WBoardCreateFromServerDoc(int nGroupType, long long nGroupID, const char* szFileID,
                                           const char* szFileName, long long nFileSize, int nPageCount,
                                           const char* szURL) {
  // The size is a long long because a file may exceed an int: 3000000000 bytes is above the limit
  // of 2147483647. The page count stays an Int(). The three texts stand apart in the list, with
  // file id before file name and the URL at the end.
  FACADEX_REQUEST(WBoardCreateFromServerDoc)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .String(szFileID)
      .String(szFileName)
      .LongLong(nFileSize)
      .Int(nPageCount)
      .String(szURL)
      .Post();
}

// Needs type and group id as well as the board's id, while the page and data requests manage with
// the board id.
FACADEX_API void WBoardDestroy(int nGroupType, long long nGroupID, const char* szWBoardID) {
  FACADEX_REQUEST(WBoardDestroy).Int(nGroupType).LongLong(nGroupID).String(szWBoardID).Post();
}

FACADEX_API void WBoardEnumServerDocs(void) { FACADEX_REQUEST(WBoardEnumServerDocs).Post(); }

FACADEX_API void WBoardDeleteServerDoc(const char* szDocID) {
  FACADEX_REQUEST(WBoardDeleteServerDoc).String(szDocID).Post();
}

FACADEX_API void WBoardActivePage(long long nUserID, const char* szWBoardID, int nPageID, int nSubIndex,
                                  bool bNotifyRemote) {
  // The flag is data for the receiver; this code notifies nobody itself. Page and sub-index are
  // neighbouring ints, with the page first.
  FACADEX_REQUEST(WBoardActivePage)
      .LongLong(nUserID)
      .String(szWBoardID)
      .Int(nPageID)
      .Int(nSubIndex)
      .Bool(bNotifyRemote)
      .Post();
}

FACADEX_API void WBoardAddData(const char* szWBoardID, int nPageID, const char* szDataID,
                               const char* szDataXmlAddr, int nDataLen, bool bNeedReturn) {
  // szDataXmlAddr is a char pointer but goes through Bytes() and not String(): nDataLen decides
  // how much is taken, so the data needs no terminating zero and may contain zeros. Address and
  // length form one item, which turns six parameters into five items. The trace shows only the
  // size, such as <2048 bytes>.
  FACADEX_REQUEST(WBoardAddData)
      .String(szWBoardID)
      .Int(nPageID)
      .String(szDataID)
      .Bytes(szDataXmlAddr, nDataLen)
      .Bool(bNeedReturn)
      .Post();
}

FACADEX_API void WBoardAppendData(const char* szWBoardID, int nPageID, const char* szDataID,
                                  const char* szDataXmlAddr, int nDataLen, bool bNeedReturn) {
  // The layout equals that of WBoardAddData, so the message id alone tells the receiver to append.
  // The buffer may be reused once the call returns.
  FACADEX_REQUEST(WBoardAppendData)
      .String(szWBoardID)
      .Int(nPageID)
      .String(szDataID)
      .Bytes(szDataXmlAddr, nDataLen)
      .Bool(bNeedReturn)
      .Post();
}

FACADEX_API void WBoardChangeData(const char* szWBoardID, int nPageID, const char* szDataID,
                                  const char* szDataXmlAddr, int nDataLen, bool bNeedReturn) {
  // Another list of the WBoardAddData form. An item changed in one of the three has to be
  // considered in the others, as each builds its list separately.
  FACADEX_REQUEST(WBoardChangeData)
      .String(szWBoardID)
      .Int(nPageID)
      .String(szDataID)
      .Bytes(szDataXmlAddr, nDataLen)
      .Bool(bNeedReturn)
      .Post();
}

// Sends the three ids only: there is no data, and no bNeedReturn either, so a caller cannot ask
// for a return here.
FACADEX_API void WBoardDeleteData(const char* szWBoardID, int nPageID, const char* szDataID) {
  FACADEX_REQUEST(WBoardDeleteData).String(szWBoardID).Int(nPageID).String(szDataID).Post();
}

FACADEX_API void WBoardCancelPrint(const char* szWBoardID) {
  FACADEX_REQUEST(WBoardCancelPrint).String(szWBoardID).Post();
}

FACADEX_API void WBoardDownloadPageBackground(const char* szWBoardID, int nPageID) {
  FACADEX_REQUEST(WBoardDownloadPageBackground).String(szWBoardID).Int(nPageID).Post();
}

// The place is passed as String(), so it must end with a zero, unlike the data of WBoardAddData
// with its explicit length.
FACADEX_API void WBoardChangePlace(const char* szWBoardID, int nPageID, const char* szPlaceXml) {
  FACADEX_REQUEST(WBoardChangePlace).String(szWBoardID).Int(nPageID).String(szPlaceXml).Post();
}

// FileBox family.

FACADEX_API void FileBoxGetBaseInfo(int nFileBoxType, long long nID) {
  // Addressed by a type and nID. The file box requests after it take a file box id and no type.
  FACADEX_REQUEST(FileBoxGetBaseInfo).Int(nFileBoxType).LongLong(nID).Post();
}

// Box, then folder, then the XML. Whatever file the XML describes is not opened or read here.
FACADEX_API void FileBoxUploadFile(long long nFileBoxID, long long nFolderID, const char* szFileXml) {
  FACADEX_REQUEST(FileBoxUploadFile).LongLong(nFileBoxID).LongLong(nFolderID).String(szFileXml).Post();
}

FACADEX_API void FileBoxUploadServerFile(long long nFileBoxID, long long nFolderID, const char* szFileID,
                                         const char* szFileXml) {
  // Differs from FileBoxUploadFile by szFileID, placed before the XML. Both are texts, so their
  // order matters and is not checked by the compiler.
  FACADEX_REQUEST(FileBoxUploadServerFile)
      .LongLong(nFileBoxID)
      .LongLong(nFolderID)
      .String(szFileID)
      .String(szFileXml)
      .Post();
}

FACADEX_API void FileBoxDeleteFile(long long nFileBoxID, long long nFolderID, const char* szFileID,
                                   long long nFileSize) {
  // The caller has to supply the size, because the facade looks nothing up. As a long long it also
  // holds sizes beyond 2 GB.
  FACADEX_REQUEST(FileBoxDeleteFile)
      .LongLong(nFileBoxID)
      .LongLong(nFolderID)
      .String(szFileID)
      .LongLong(nFileSize)
      .Post();
}

FACADEX_API void FileBoxEnumFiles(long long nFileBoxID, long long nParentFolderID) {
  FACADEX_REQUEST(FileBoxEnumFiles).LongLong(nFileBoxID).LongLong(nParentFolderID).Post();
}

FACADEX_API void FileBoxCreateFolder(long long nFileBoxID, long long nParentFolderID,
                                     const char* szFolderName) {
  // The new folder's id is not returned, and the request offers no place to suggest one: the
  // parent's id and the name are all it carries.
  FACADEX_REQUEST(FileBoxCreateFolder)
      .LongLong(nFileBoxID)
      .LongLong(nParentFolderID)
      .String(szFolderName)
      .Post();
}

FACADEX_API void FileBoxDeleteFolder(long long nFileBoxID, long long nFolderID) {
  FACADEX_REQUEST(FileBoxDeleteFolder).LongLong(nFileBoxID).LongLong(nFolderID).Post();
}

FACADEX_API void FileBoxRenameFile(long long nFileBoxID, long long nFolderID, const char* szFileID,
                                   const char* szNewName) {
  // The old name is not sent. The file is found by box, folder and id, and the last item is the
  // name it should get.
  FACADEX_REQUEST(FileBoxRenameFile)
      .LongLong(nFileBoxID)
      .LongLong(nFolderID)
      .String(szFileID)
      .String(szNewName)
      .Post();
}

FACADEX_API void FileBoxRenameFolder(long long nFileBoxID, long long nFolderID, const char* szNewName) {
  FACADEX_REQUEST(FileBoxRenameFolder).LongLong(nFileBoxID).LongLong(nFolderID).String(szNewName).Post();
}

FACADEX_API void FileBoxMoveFile(long long nFileBoxID, long long nFromFolderID, long long nToFolderID,
                                 const char* szFileID) {
  // Source folder before destination folder. Moving file "f" of box 5 from folder 10 to folder 20
  // is traced as 5, 10, 20, f; an exchange of the folders would ask for the opposite move.
  FACADEX_REQUEST(FileBoxMoveFile)
      .LongLong(nFileBoxID)
      .LongLong(nFromFolderID)
      .LongLong(nToFolderID)
      .String(szFileID)
      .Post();
}

FACADEX_API void FileBoxMoveFolder(long long nFileBoxID, long long nFromFolderID, long long nToFolderID,
                                   long long nFolderID) {
  // Three folder ids in a row: the parent it leaves, the parent it enters and, last, the folder
  // being moved. Being of one type, they are told apart by position only.
  FACADEX_REQUEST(FileBoxMoveFolder)
      .LongLong(nFileBoxID)
      .LongLong(nFromFolderID)
      .LongLong(nToFolderID)
      .LongLong(nFolderID)
      .Post();
}

FACADEX_API void FileBoxCopyFile(long long nFromFileBoxID, long long nFromFolderID, const char* szFileID,
                                 long long nToFileBoxID, long long nToFolderID, const char* szFileXml) {
  // The file id stands between the source pair and the destination pair. With two box ids the
  // request can reach across file boxes, which FileBoxMoveFile, with a single box id, cannot
  // express.
  FACADEX_REQUEST(FileBoxCopyFile)
      .LongLong(nFromFileBoxID)
      .LongLong(nFromFolderID)
      .String(szFileID)
      .LongLong(nToFileBoxID)
      .LongLong(nToFolderID)
      .String(szFileXml)
      .Post();
}

// Begin and end are not paired or counted here: two begins for the same box post two messages, and
// an end is posted even without a begin.
FACADEX_API void FileBoxSubscribeBegin(long long nFileBoxID) {
  FACADEX_REQUEST(FileBoxSubscribeBegin).LongLong(nFileBoxID).Post();
}

FACADEX_API void FileBoxSubscribeEnd(long long nFileBoxID) {
  FACADEX_REQUEST(FileBoxSubscribeEnd).LongLong(nFileBoxID).Post();
}

// FileTrans family.

FACADEX_API void FileTransInviteImFile(long long nUserID, const char* szFileXml, int nFileType) {
  // There is no parameter for a file id, though the cancel, accept and refuse requests below are
  // addressed by one.
  FACADEX_REQUEST(FileTransInviteImFile).LongLong(nUserID).String(szFileXml).Int(nFileType).Post();
}

FACADEX_API void FileTransCancelImFile(const char* szFileID) {
  FACADEX_REQUEST(FileTransCancelImFile).String(szFileID).Post();
}

// The id comes first and the name to save under second. This code does not test whether the target
// can be written.
FACADEX_API void FileTransAcceptImFile(const char* szFileID, const char* szSaveFileName) {
  FACADEX_REQUEST(FileTransAcceptImFile).String(szFileID).String(szSaveFileName).Post();
}

FACADEX_API void FileTransRefuseImFile(const char* szFileID) {
  FACADEX_REQUEST(FileTransRefuseImFile).String(szFileID).Post();
}

// Closing is split by side: this message is for the sending end and FileTransCloseRecvFile for the
// receiving one. Each list holds just the file id, so the choice of export carries the direction.
FACADEX_API void FileTransCloseSendFile(const char* szFileID) {
  FACADEX_REQUEST(FileTransCloseSendFile).String(szFileID).Post();
}

FACADEX_API void FileTransCloseRecvFile(const char* szFileID) {
  FACADEX_REQUEST(FileTransCloseRecvFile).String(szFileID).Post();
}

FACADEX_API void FileTransEnumGroupFiles(int nGroupType, long long nGroupID) {
  FACADEX_REQUEST(FileTransEnumGroupFiles).Int(nGroupType).LongLong(nGroupID).Post();
}

FACADEX_API void FileTransRenameGroupFile(int nGroupType, long long nGroupID, const char* szFileID,
                                          const char* szNewName) {
  // Type and group id come before the file id. As with the file box, only the new name is sent and
  // not the present one.
  FACADEX_REQUEST(FileTransRenameGroupFile)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .String(szFileID)
      .String(szNewName)
      .Post();
}

FACADEX_API void FileTransDeleteGroupFile(int nGroupType, long long nGroupID, const char* szFileID) {
  FACADEX_REQUEST(FileTransDeleteGroupFile).Int(nGroupType).LongLong(nGroupID).String(szFileID).Post();
}

FACADEX_API void FileTransDownloadFile(const char* szURL, const char* szFileID, const char* szSaveFileName,
                                       int nEncryptType) {
  // Three texts stand side by side: URL, file id, target name. nEncryptType is forwarded as a
  // plain number and has no effect on what this code does.
  FACADEX_REQUEST(FileTransDownloadFile)
      .String(szURL)
      .String(szFileID)
      .String(szSaveFileName)
      .Int(nEncryptType)
      .Post();
}

// Pausing takes the file id given to FileTransDownloadFile, not the URL. Several downloads of one
// URL can thus be paused separately if the caller gave them different ids.
FACADEX_API void FileTransPauseDownloadFile(const char* szFileID) {
  FACADEX_REQUEST(FileTransPauseDownloadFile).String(szFileID).Post();
}

FACADEX_API void FileTransResumeDownloadFile(const char* szFileID) {
  FACADEX_REQUEST(FileTransResumeDownloadFile).String(szFileID).Post();
}

FACADEX_API void FileTransUploadFile(int nGroupType, long long nGroupID, const char* szFileXml) {
  FACADEX_REQUEST(FileTransUploadFile).Int(nGroupType).LongLong(nGroupID).String(szFileXml).Post();
}

FACADEX_API void FileTransUploadFileFromServer(int nGroupType, long long nGroupID, const char* szGroupFileID,
                                               const char* szFileXml) {
  // szGroupFileID names the file on the server side of the request and precedes the XML;
  // FileTransUploadFile has the same list without it.
  FACADEX_REQUEST(FileTransUploadFileFromServer)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .String(szGroupFileID)
      .String(szFileXml)
      .Post();
}

// Uploads and downloads have separate pause and resume messages, so the caller must know the
// direction of a transfer as well as its id.
FACADEX_API void FileTransPauseUploadFile(const char* szFileID) {
  FACADEX_REQUEST(FileTransPauseUploadFile).String(szFileID).Post();
}

FACADEX_API void FileTransResumeUploadFile(const char* szFileID) {
  FACADEX_REQUEST(FileTransResumeUploadFile).String(szFileID).Post();
}

// Group family.

FACADEX_API void GroupCreate(int nGroupType, const char* szGroupXml, const char* szUsersXml) {
  // Takes no group id and returns none: the type, one XML text for the group and one for its users
  // are all that is sent.
  FACADEX_REQUEST(GroupCreate).Int(nGroupType).String(szGroupXml).String(szUsersXml).Post();
}

FACADEX_API void GroupModify(int nGroupType, long long nGroupID, const char* szGroupXml) {
  FACADEX_REQUEST(GroupModify).Int(nGroupType).LongLong(nGroupID).String(szGroupXml).Post();
}

FACADEX_API void GroupDestroy(int nGroupType, long long nGroupID) {
  FACADEX_REQUEST(GroupDestroy).Int(nGroupType).LongLong(nGroupID).Post();
}

FACADEX_API void GroupGetBaseInfo(int nGroupType, long long nGroupID) {
  FACADEX_REQUEST(GroupGetBaseInfo).Int(nGroupType).LongLong(nGroupID).Post();
}

FACADEX_API void GroupLeave(int nGroupType, long long nGroupID) {
  FACADEX_REQUEST(GroupLeave).Int(nGroupType).LongLong(nGroupID).Post();
}

FACADEX_API void GroupInviteUsers(int nGroupType, const char* szGroupXml, const char* szUsersXml,
                                  const char* szReason) {
  // There is no separate group id, unlike GroupKickUser. The group is described by szGroupXml
  // alone, so any id the receiver needs has to be in that text. The users and the reason follow as
  // texts of their own.
  FACADEX_REQUEST(GroupInviteUsers)
      .Int(nGroupType)
      .String(szGroupXml)
      .String(szUsersXml)
      .String(szReason)
      .Post();
}

// Removes one user per call. Several users need several calls, while GroupInviteUsers takes its
// users in a single XML text.
FACADEX_API void GroupKickUser(int nGroupType, long long nGroupID, long long nUserID) {
  FACADEX_REQUEST(GroupKickUser).Int(nGroupType).LongLong(nGroupID).LongLong(nUserID).Post();
}

FACADEX_API void GroupApplyJoin(int nGroupType, long long nGroupID, const char* szReason) {
  FACADEX_REQUEST(GroupApplyJoin).Int(nGroupType).LongLong(nGroupID).String(szReason).Post();
}

// An acceptance has no place for a reason; only the refusal below carries one.
FACADEX_API void GroupAcceptApplyJoin(int nGroupType, long long nGroupID, long long nUserID) {
  FACADEX_REQUEST(GroupAcceptApplyJoin).Int(nGroupType).LongLong(nGroupID).LongLong(nUserID).Post();
}

FACADEX_API void GroupRefuseApplyJoin(int nGroupType, long long nGroupID, long long nUserID,
                                      const char* szReason) {
  // A null reason is sent as an empty text, so a refusal without explanation still has four items.
  FACADEX_REQUEST(GroupRefuseApplyJoin)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nUserID)
      .String(szReason)
      .Post();
}

// Uses the same pair of start index and count as ImSearchUsers, unchecked as there, with the group
// type in front.
FACADEX_API void GroupSearch(int nGroupType, const char* szKeyword, int nFromIndex, int nCount) {
  FACADEX_REQUEST(GroupSearch).Int(nGroupType).String(szKeyword).Int(nFromIndex).Int(nCount).Post();
}

FACADEX_API void GroupAcceptInvite(int nGroupType, long long nGroupID, long long nDstUserID) {
  FACADEX_REQUEST(GroupAcceptInvite).Int(nGroupType).LongLong(nGroupID).LongLong(nDstUserID).Post();
}

FACADEX_API void GroupRefuseInvite(int nGroupType, long long nGroupID, long long nDstUserID,
                                   const char* szReason) {
  // The list has the same form as that of GroupRefuseApplyJoin, but the user id is the other party
  // of an invitation. The message id keeps the two refusals apart.
  FACADEX_REQUEST(GroupRefuseInvite)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nDstUserID)
      .String(szReason)
      .Post();
}

FACADEX_API void GroupMoveUserTo(int nGroupType, long long nFromGroupID, long long nToGroupID,
                                 long long nUserID) {
  // One group type covers both groups, so the request cannot express a move between groups of
  // different types. The group left comes before the group entered.
  FACADEX_REQUEST(GroupMoveUserTo)
      .Int(nGroupType)
      .LongLong(nFromGroupID)
      .LongLong(nToGroupID)
      .LongLong(nUserID)
      .Post();
}

// Chat family.

FACADEX_API void ChatSendTextMessage(int nGroupType, long long nGroupID, long long nToUserID,
                                     const char* szTextID, const char* szTextAddr, int nTextLen) {
  // nTextLen counts bytes and not characters: three letters of two bytes each in UTF-8 need 6. The
  // trace then shows <6 bytes> in place of the message. Group id and user id are both sent
  // whatever nGroupType is, so the caller must fill in both.
  FACADEX_REQUEST(ChatSendTextMessage)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nToUserID)
      .String(szTextID)
      .Bytes(szTextAddr, nTextLen)
      .Post();
}

FACADEX_API void ChatSendBinaryMessage(int nGroupType, long long nGroupID, long long nToUserID,
                                       int nBinaryType, const char* szBinaryID, const char* szFileName) {
  // In spite of the name no binary content is passed, only a file name. As the request is merely
  // queued, the file may still be needed after this call has returned, so the caller should not
  // delete it straight away.
  FACADEX_REQUEST(ChatSendBinaryMessage)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nToUserID)
      .Int(nBinaryType)
      .String(szBinaryID)
      .String(szFileName)
      .Post();
}

FACADEX_API void ChatMonitorRecvBinary(int nBinaryType, const char* szBinaryID) {
  FACADEX_REQUEST(ChatMonitorRecvBinary).Int(nBinaryType).String(szBinaryID).Post();
}

// AppShare family.

FACADEX_API void AppShareInviteChat(const char* szSessionID, long long nDstUserID, long long nHostUserID,
                                    int nCustomData) {
  // The invited user and the host are given separately, the invited one first. Both are long long,
  // so a swap would compile.
  FACADEX_REQUEST(AppShareInviteChat)
      .String(szSessionID)
      .LongLong(nDstUserID)
      .LongLong(nHostUserID)
      .Int(nCustomData)
      .Post();
}

// Sends no user id, unlike AudioAcceptChat: the session id has to be enough for the receiver to
// find the other party.
FACADEX_API void AppShareAcceptChat(const char* szSessionID, int nCustomData) {
  FACADEX_REQUEST(AppShareAcceptChat).String(szSessionID).Int(nCustomData).Post();
}

FACADEX_API void AppShareRefuseChat(const char* szSessionID) {
  FACADEX_REQUEST(AppShareRefuseChat).String(szSessionID).Post();
}

// Close, cancel and refuse all send nothing but the session id; choosing the right export is up to
// the caller, as no session state is kept here.
FACADEX_API void AppShareCloseChat(const char* szSessionID) {
  FACADEX_REQUEST(AppShareCloseChat).String(szSessionID).Post();
}

FACADEX_API void AppShareCancelChat(const char* szSessionID) {
  FACADEX_REQUEST(AppShareCancelChat).String(szSessionID).Post();
}

// Applying for control, accepting, refusing and releasing it each send the session id alone. Their
// order is not enforced here, so a release may be posted without an earlier grant.
FACADEX_API void AppShareApplyControl(const char* szSessionID) {
  FACADEX_REQUEST(AppShareApplyControl).String(szSessionID).Post();
}

FACADEX_API void AppShareAcceptControl(const char* szSessionID) {
  FACADEX_REQUEST(AppShareAcceptControl).String(szSessionID).Post();
}

FACADEX_API void AppShareRefuseControl(const char* szSessionID) {
  FACADEX_REQUEST(AppShareRefuseControl).String(szSessionID).Post();
}

FACADEX_API void AppShareReleaseControl(const char* szSessionID) {
  FACADEX_REQUEST(AppShareReleaseControl).String(szSessionID).Post();
}

FACADEX_API void AppShareCreate(int nGroupType, long long nGroupID, int nProcessID, int nMonitorIndex) {
  // Process id and monitor index are both always in the list; the facade does not choose between
  // them. The share's device id, which AppShareDestroy takes, is not returned.
  FACADEX_REQUEST(AppShareCreate)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .Int(nProcessID)
      .Int(nMonitorIndex)
      .Post();
}

FACADEX_API void AppShareDestroy(const char* szVideoDeviceID) {
  FACADEX_REQUEST(AppShareDestroy).String(szVideoDeviceID).Post();
}

FACADEX_API void AppShareSetLevel(const char* szVideoDeviceID, int nLevel) {
  FACADEX_REQUEST(AppShareSetLevel).String(szVideoDeviceID).Int(nLevel).Post();
}

// The share is addressed by its device id, so the group type and id given to AppShareCreate are
// not repeated.
FACADEX_API void AppShareSetProcessID(const char* szVideoDeviceID, int nProcessID) {
  FACADEX_REQUEST(AppShareSetProcessID).String(szVideoDeviceID).Int(nProcessID).Post();
}

FACADEX_API void AppShareStartView(int nGroupType, long long nGroupID, long long nHostUserID,
                                   const char* szVideoDeviceID, int nCustomData) {
  // The host's user id and the device id together stand for the share to view; nCustomData goes
  // last and is not interpreted.
  FACADEX_REQUEST(AppShareStartView)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nHostUserID)
      .String(szVideoDeviceID)
      .Int(nCustomData)
      .Post();
}

// The control data is a zero-terminated text, since no length is passed along. A caller must not
// put a zero byte inside it.
FACADEX_API void AppShareSendControlData(const char* szVideoDeviceID, const char* szDataXml) {
  FACADEX_REQUEST(AppShareSendControlData).String(szVideoDeviceID).String(szDataXml).Post();
}

// Sip family.

FACADEX_API void SipInviteChat(const char* szURI, bool bVideo) {
  // SIP chats are named by their URI in place of a session id, so the accept, close and second
  // dial requests need the same text.
  FACADEX_REQUEST(SipInviteChat).String(szURI).Bool(bVideo).Post();
}

FACADEX_API void SipAcceptChat(const char* szURI, bool bVideo) {
  FACADEX_REQUEST(SipAcceptChat).String(szURI).Bool(bVideo).Post();
}

FACADEX_API void SipCloseChat(const char* szURI) { FACADEX_REQUEST(SipCloseChat).String(szURI).Post(); }

// The number is a text, so leading zeros and keys such as * and # survive, which an int could not
// carry.
FACADEX_API void SipSecondDial(const char* szURI, const char* szDialNum) {
  FACADEX_REQUEST(SipSecondDial).String(szURI).String(szDialNum).Post();
}

FACADEX_API void SipMuteSpeaker(bool bMute) { FACADEX_REQUEST(SipMuteSpeaker).Bool(bMute).Post(); }

// Carries neither a URI nor a user, so the request does not limit the muting to one call;
// AudioMuteMic, in contrast, names group and user.
FACADEX_API void SipMuteMic(bool bMute) { FACADEX_REQUEST(SipMuteMic).Bool(bMute).Post(); }

FACADEX_API void SipSetSpeakerMaxVolume(int nVolume) {
  FACADEX_REQUEST(SipSetSpeakerMaxVolume).Int(nVolume).Post();
}

FACADEX_API void SipSetMicMaxVolume(int nVolume) { FACADEX_REQUEST(SipSetMicMaxVolume).Int(nVolume).Post(); }

FACADEX_API void SipH323GroupInvite(int nGroupType, long long nGroupID, int nSipH323CallType,
                                    const char* szCallUri, const char* szNickname) {
  // The call is invited by URI and nickname, as no user id is among the parameters.
  // SipH323GroupDestroy below takes such an id.
  FACADEX_REQUEST(SipH323GroupInvite)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .Int(nSipH323CallType)
      .String(szCallUri)
      .String(szNickname)
      .Post();
}

FACADEX_API void SipH323GroupDestroy(int nGroupType, long long nGroupID, int nSipH323CallType,
                                     const char* szCallUri, long long nSipH323UserID) {
  // The first four items repeat those of the invitation; the fifth is a user id where the
  // invitation has the nickname.
  FACADEX_REQUEST(SipH323GroupDestroy)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .Int(nSipH323CallType)
      .String(szCallUri)
      .LongLong(nSipH323UserID)
      .Post();
}

FACADEX_API void SipH323GroupOpenVideoToSipH323(int nGroupType, long long nGroupID, long long nSipH323UserID,
                                                long long nDstUserID, const char* szDestDeviceID) {
  // Two user ids stand next to each other: the SIP or H.323 side first, then the user whose video
  // is meant. The device id at the end belongs with the second.
  FACADEX_REQUEST(SipH323GroupOpenVideoToSipH323)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nSipH323UserID)
      .LongLong(nDstUserID)
      .String(szDestDeviceID)
      .Post();
}

FACADEX_API void SipH323GroupCloseVideoToSipH323(int nGroupType, long long nGroupID, long long nSipH323UserID,
                                                 long long nDstUserID, const char* szDestDeviceID) {
  FACADEX_REQUEST(SipH323GroupCloseVideoToSipH323)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nSipH323UserID)
      .LongLong(nDstUserID)
      .String(szDestDeviceID)
      .Post();
}

FACADEX_API void SipH323GroupOpenMixerVideoToSipH323(int nGroupType, long long nGroupID,
                                                     long long nSipH323UserID, const char* szMixerDeviceID) {
  // nDstUserID is missing here: a mixer is named by its device id alone, so the list is one item
  // shorter than that for a user's video.
  FACADEX_REQUEST(SipH323GroupOpenMixerVideoToSipH323)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nSipH323UserID)
      .String(szMixerDeviceID)
      .Post();
}

FACADEX_API void SipH323GroupCloseMixerVideoToSipH323(int nGroupType, long long nGroupID,
                                                      long long nSipH323UserID, const char* szMixerDeviceID) {
  // Has to be given the same mixer id as the opening request, as nothing is remembered between the
  // two calls.
  FACADEX_REQUEST(SipH323GroupCloseMixerVideoToSipH323)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nSipH323UserID)
      .String(szMixerDeviceID)
      .Post();
}

// Sms family.

FACADEX_API void SmsSendText(long long nSessionID, const char* szPhonesXml, const char* szText) {
  // The phone numbers share one XML text, so one call posts one message however many there are.
  // The session id is a long long here, while the chat requests use a text.
  FACADEX_REQUEST(SmsSendText).LongLong(nSessionID).String(szPhonesXml).String(szText).Post();
}

// Email family.

FACADEX_API void EmailStartDetect(int nMailServerType, const char* szServerUrl, int nPort,
                                  const char* szUserName, const char* szPassword, bool bUseSSL,
                                  int nIntervalSeconds, int nMaxCount) {
  // The password is the fifth item and the only masked one. Port, interval and count are not
  // checked, so an interval of 0 is queued as it is.
  FACADEX_REQUEST(EmailStartDetect)
      .Int(nMailServerType)
      .String(szServerUrl)
      .Int(nPort)
      .String(szUserName)
      .Secret(szPassword)
      .Bool(bUseSSL)
      .Int(nIntervalSeconds)
      .Int(nMaxCount)
      .Post();
}

FACADEX_API void EmailStopDetect(void) { FACADEX_REQUEST(EmailStopDetect).Post(); }

FACADEX_API void EmailTestConnect(int nMailServerType, const char* szServerUrl, int nPort,
                                  const char* szUserName, const char* szPassword, bool bUseSSL) {
  // The items equal the first six of EmailStartDetect in the same order, without interval and
  // count, so the same account settings can be tried before the detection is started.
  FACADEX_REQUEST(EmailTestConnect)
      .Int(nMailServerType)
      .String(szServerUrl)
      .Int(nPort)
      .String(szUserName)
      .Secret(szPassword)
      .Bool(bUseSSL)
      .Post();
}

// Update family.

FACADEX_API void UpdateStartCheck(void) { FACADEX_REQUEST(UpdateStartCheck).Post(); }

// Posted whether or not a check was started; the facade does not track it.
FACADEX_API void UpdateStopCheck(void) { FACADEX_REQUEST(UpdateStopCheck).Post(); }

// Vote family.

FACADEX_API void VoteCreate(const char* szVoteID, const char* szVoteSubject, int nVoteStatus,
                            int nTotalUserCount, const char* szVoteQuestionsXmlAddr, int nQuestionsLen) {
  // The questions go as bytes with their length, so their text needs no terminating zero and
  // appears in the trace only by size. With 500 bytes the fifth item is traced as <500 bytes>.
  FACADEX_REQUEST(VoteCreate)
      .String(szVoteID)
      .String(szVoteSubject)
      .Int(nVoteStatus)
      .Int(nTotalUserCount)
      .Bytes(szVoteQuestionsXmlAddr, nQuestionsLen)
      .Post();
}

FACADEX_API void VoteDestroy(const char* szVoteID) { FACADEX_REQUEST(VoteDestroy).String(szVoteID).Post(); }

FACADEX_API void VoteChangeContent(const char* szVoteID, const char* szVoteSubject,
                                   const char* szQuestionsXmlAddr, int nQuestionsLen) {
  // Subject and questions are always sent together, so a caller changing one has to pass the other
  // again; a null subject would arrive as an empty text. Status and user count have requests of
  // their own.
  FACADEX_REQUEST(VoteChangeContent)
      .String(szVoteID)
      .String(szVoteSubject)
      .Bytes(szQuestionsXmlAddr, nQuestionsLen)
      .Post();
}

FACADEX_API void VoteChangeStatus(const char* szVoteID, int nVoteStatus) {
  FACADEX_REQUEST(VoteChangeStatus).String(szVoteID).Int(nVoteStatus).Post();
}

// Sends the new total itself and not a difference: going from 10 to 12 users means passing 12.
FACADEX_API void VoteChangeTotalUserCount(const char* szVoteID, int nTotalUserCount) {
  FACADEX_REQUEST(VoteChangeTotalUserCount).String(szVoteID).Int(nTotalUserCount).Post();
}

// The answers are a zero-terminated text, unlike the questions of VoteCreate. No user id is sent,
// so the list itself does not say who voted.
FACADEX_API void VoteSendAnswer(const char* szVoteID, const char* szAnswersXml) {
  FACADEX_REQUEST(VoteSendAnswer).String(szVoteID).String(szAnswersXml).Post();
}

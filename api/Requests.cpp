// The posted requests: each export turns its arguments into one parameter
// list and queues it for the modules under its message id.

#include "Request.h"
#include "facadex/Facadex.h"

using facadex::Request;

// Im family.

FACADEX_API void ImLogin(const char* szUser, const char* szPassword, int nOnlineStatus, int nUEType,
                         const char* szUIID, bool bAnonymous) {
  Request("ImLogin", 10002)
      .String(szUser)
      .Secret(szPassword)
      .Int(nOnlineStatus)
      .Int(nUEType)
      .String(szUIID)
      .Bool(bAnonymous)
      .Post();
}

FACADEX_API void ImLogout(void) { Request("ImLogout", 10004).Post(); }

FACADEX_API void ImChangeMyStatus(int nStatus, const char* szStatusDesc) {
  Request("ImChangeMyStatus", 10005).Int(nStatus).String(szStatusDesc).Post();
}

FACADEX_API void ImGetUserBaseInfo(long long nUserID) {
  Request("ImGetUserBaseInfo", 10006).LongLong(nUserID).Post();
}

FACADEX_API void ImSearchUsers(const char* szKeyword, int nFromIndex, int nCount) {
  Request("ImSearchUsers", 10014).String(szKeyword).Int(nFromIndex).Int(nCount).Post();
}

FACADEX_API void ImChangeMyBaseInfo(const char* szUserXml) {
  Request("ImChangeMyBaseInfo", 10007).String(szUserXml).Post();
}

FACADEX_API void ImChangeSystemAvatar(const char* szAvatarName) {
  Request("ImChangeSystemAvatar", 10009).String(szAvatarName).Post();
}

FACADEX_API void ImChangeCustomAvatar(const void* pAvatarAddr, int nAvatarLen, const char* szFileExt) {
  Request("ImChangeCustomAvatar", 10010).Bytes(pAvatarAddr, nAvatarLen).String(szFileExt).Post();
}

FACADEX_API void ImChangeFriendMemoName(long long nUserID, const char* szNewMemoName) {
  Request("ImChangeFriendMemoName", 10008).LongLong(nUserID).String(szNewMemoName).Post();
}

FACADEX_API void ImCreatePhoneFriend(const char* szPhoneFriendXml) {
  Request("ImCreatePhoneFriend", 10711).String(szPhoneFriendXml).Post();
}

FACADEX_API void ImDeletePhoneFriend(long long nPhoneFriendUserID) {
  Request("ImDeletePhoneFriend", 10712).LongLong(nPhoneFriendUserID).Post();
}

FACADEX_API void ImUpdatePhoneFriend(long long nPhoneFriendUserID, const char* szPhoneFriendXml) {
  Request("ImUpdatePhoneFriend", 10713).LongLong(nPhoneFriendUserID).String(szPhoneFriendXml).Post();
}

FACADEX_API void ImCreateValidateCode(const char* szPhoneNumber) {
  Request("ImCreateValidateCode", 10015).String(szPhoneNumber).Post();
}

FACADEX_API void ImRegisterPhoneUser(const char* szPhoneNumber, int nValidateCode) {
  Request("ImRegisterPhoneUser", 10016).String(szPhoneNumber).SecretInt(nValidateCode).Post();
}

FACADEX_API void ImUpdateUserPwd(const char* szOldPassword, const char* szNewPassword) {
  Request("ImUpdateUserPwd", 10017).Secret(szOldPassword).Secret(szNewPassword).Post();
}

// Conf family.

FACADEX_API void ConfEnter(long long nConfID) { Request("ConfEnter", 10101).LongLong(nConfID).Post(); }

FACADEX_API void ConfKickUser(long long nUserID) { Request("ConfKickUser", 10103).LongLong(nUserID).Post(); }

FACADEX_API void ConfExit(long long nConfID) { Request("ConfExit", 10102).LongLong(nConfID).Post(); }

FACADEX_API void ConfApplyPermission(int nType) { Request("ConfApplyPermission", 10108).Int(nType).Post(); }

FACADEX_API void ConfGrantPermission(long long nUserID, int nType, int nStatus) {
  Request("ConfGrantPermission", 10110).LongLong(nUserID).Int(nType).Int(nStatus).Post();
}

FACADEX_API void ConfReleasePermission(int nType) {
  Request("ConfReleasePermission", 10109).Int(nType).Post();
}

FACADEX_API void ConfMute(void) { Request("ConfMute", 10107).Post(); }

FACADEX_API void ConfOpenSyncVideo(long long nGroupID, const char* szVideosXml) {
  Request("ConfOpenSyncVideo", 10112).LongLong(nGroupID).String(szVideosXml).Post();
}

FACADEX_API void ConfChangeSyncVideoPosition(long long nUserID, const char* szDeviceID,
                                             const char* szPositionXml) {
  Request("ConfChangeSyncVideoPosition", 10114)
      .LongLong(nUserID)
      .String(szDeviceID)
      .String(szPositionXml)
      .Post();
}

FACADEX_API void ConfCancelSyncVideo(long long nGroupID, long long nUserID, const char* szDeviceID) {
  Request("ConfCancelSyncVideo", 10113).LongLong(nGroupID).LongLong(nUserID).String(szDeviceID).Post();
}

FACADEX_API void ConfOpenSyncVideoToMobile(long long nGroupID, const char* szVideosXml) {
  Request("ConfOpenSyncVideoToMobile", 10115).LongLong(nGroupID).String(szVideosXml).Post();
}

FACADEX_API void ConfCancelSyncVideoToMobile(long long nGroupID, long long nUserID, const char* szDeviceID) {
  Request("ConfCancelSyncVideoToMobile", 10116)
      .LongLong(nGroupID)
      .LongLong(nUserID)
      .String(szDeviceID)
      .Post();
}

FACADEX_API void ConfResume(const char* szConfXml, const char* szUsersXml) {
  Request("ConfResume", 10106).String(szConfXml).String(szUsersXml).Post();
}

FACADEX_API void ConfChangeChair(long long nGroupID, long long nNewChairUserID) {
  Request("ConfChangeChair", 10117).LongLong(nGroupID).LongLong(nNewChairUserID).Post();
}

FACADEX_API void ConfEnumMembers(long long nGroupID) {
  Request("ConfEnumMembers", 10104).LongLong(nGroupID).Post();
}

FACADEX_API void ConfQuickEnter(int nUEType, const char* szUser, long long nUserID, long long nGroupID,
                                int nUserRole) {
  Request("ConfQuickEnter", 10119)
      .Int(nUEType)
      .String(szUser)
      .LongLong(nUserID)
      .LongLong(nGroupID)
      .Int(nUserRole)
      .Post();
}

// Audio family.

FACADEX_API void AudioInviteChat(const char* szSessionID, long long nDstUserID) {
  Request("AudioInviteChat", 10401).String(szSessionID).LongLong(nDstUserID).Post();
}

FACADEX_API void AudioAcceptChat(const char* szSessionID, long long nUserID) {
  Request("AudioAcceptChat", 10402).String(szSessionID).LongLong(nUserID).Post();
}

FACADEX_API void AudioRefuseChat(const char* szSessionID, long long nUserID) {
  Request("AudioRefuseChat", 10403).String(szSessionID).LongLong(nUserID).Post();
}

FACADEX_API void AudioCloseChat(const char* szSessionID, long long nDstUserID) {
  Request("AudioCloseChat", 10405).String(szSessionID).LongLong(nDstUserID).Post();
}

FACADEX_API void AudioCancelChat(const char* szSessionID, long long nDstUserID) {
  Request("AudioCancelChat", 10404).String(szSessionID).LongLong(nDstUserID).Post();
}

FACADEX_API void AudioMuteSpeaker(long long nGroupID, long long nUserID, bool bMute) {
  Request("AudioMuteSpeaker", 10412).LongLong(nGroupID).LongLong(nUserID).Bool(bMute).Post();
}

FACADEX_API void AudioMuteMic(long long nGroupID, long long nUserID, bool bMute) {
  Request("AudioMuteMic", 10411).LongLong(nGroupID).LongLong(nUserID).Bool(bMute).Post();
}

FACADEX_API void AudioSetSpeakerMaxVolume(long long nGroupID, long long nUserID, int nVolume) {
  Request("AudioSetSpeakerMaxVolume", 10407).LongLong(nGroupID).LongLong(nUserID).Int(nVolume).Post();
}

FACADEX_API void AudioEnumDevices(void) { Request("AudioEnumDevices", 10408).Post(); }

FACADEX_API void AudioSetDefaultDevice(const char* szDeviceIn, const char* szDeviceOut) {
  Request("AudioSetDefaultDevice", 10409).String(szDeviceIn).String(szDeviceOut).Post();
}

FACADEX_API void AudioTestDevice(const char* szDeviceIDIn, const char* szDeviceIDOut) {
  Request("AudioTestDevice", 10410).String(szDeviceIDIn).String(szDeviceIDOut).Post();
}

FACADEX_API void AudioSetMicMaxVolume(int nVolume) {
  Request("AudioSetMicMaxVolume", 10406).Int(nVolume).Post();
}

FACADEX_API void AudioStartRecord(const char* szRecordID) {
  Request("AudioStartRecord", 10413).String(szRecordID).Post();
}

FACADEX_API void AudioStopRecord(const char* szRecordID) {
  Request("AudioStopRecord", 10414).String(szRecordID).Post();
}

FACADEX_API void AudioStartPlay(const char* szFileName, int nCustomData) {
  Request("AudioStartPlay", 10415).String(szFileName).Int(nCustomData).Post();
}

FACADEX_API void AudioStopPlay(void) { Request("AudioStopPlay", 10416).Post(); }

FACADEX_API void AudioSetProperties(bool AGC, bool AEC, bool NS) {
  Request("AudioSetProperties", 10417).Bool(AGC).Bool(AEC).Bool(NS).Post();
}

FACADEX_API void AudioGetProperties(void) { Request("AudioGetProperties", 10418).Post(); }

// Video family.

FACADEX_API void VideoEnumDevices(int nCustomData) {
  Request("VideoEnumDevices", 10501).Int(nCustomData).Post();
}

FACADEX_API void VideoSetDefaultDevice(const char* szDeviceID) {
  Request("VideoSetDefaultDevice", 10509).String(szDeviceID).Post();
}

FACADEX_API void VideoInviteChat(const char* szSessionID, long long nUserID, const char* szDeviceID) {
  Request("VideoInviteChat", 10504).String(szSessionID).LongLong(nUserID).String(szDeviceID).Post();
}

FACADEX_API void VideoAcceptChat(const char* szSessionID, long long nUserID, const char* szDeviceID) {
  Request("VideoAcceptChat", 10505).String(szSessionID).LongLong(nUserID).String(szDeviceID).Post();
}

FACADEX_API void VideoRefuseChat(const char* szSessionID, long long nUserID, const char* szDeviceID) {
  Request("VideoRefuseChat", 10506).String(szSessionID).LongLong(nUserID).String(szDeviceID).Post();
}

FACADEX_API void VideoCloseChat(const char* szSessionID, long long nUserID, const char* szDeviceID) {
  Request("VideoCloseChat", 10508).String(szSessionID).LongLong(nUserID).String(szDeviceID).Post();
}

FACADEX_API void VideoCancelChat(const char* szSessionID, long long nUserID, const char* szDeviceID) {
  Request("VideoCancelChat", 10507).String(szSessionID).LongLong(nUserID).String(szDeviceID).Post();
}

FACADEX_API void VideoOpenDevice(int nGroupType, long long nGroupID, int nVideoType, long long nUserID,
                                 const char* szDeviceID, int nCustomData) {
  Request("VideoOpenDevice", 10502)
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
  Request("VideoCloseDevice", 10503)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .Int(nVideoType)
      .LongLong(nUserID)
      .String(szDeviceID)
      .Int(nCustomData)
      .Post();
}

FACADEX_API void VideoSetDefaultRenderType(int nRenderType) {
  Request("VideoSetDefaultRenderType", 10538).Int(nRenderType).Post();
}

FACADEX_API void VideoSetLocalCapParam(const char* szDeviceID, int nVideoWidth, int nVideoHeight,
                                       int nFrameRate, int nBitRate) {
  Request("VideoSetLocalCapParam", 10513)
      .String(szDeviceID)
      .Int(nVideoWidth)
      .Int(nVideoHeight)
      .Int(nFrameRate)
      .Int(nBitRate)
      .Post();
}

FACADEX_API void VideoSetRemoteCapParam(const char* szDeviceID, int nVideoWidth, int nVideoHeight,
                                        int nFrameRate, int nBitRate) {
  Request("VideoSetRemoteCapParam", 10111)
      .String(szDeviceID)
      .Int(nVideoWidth)
      .Int(nVideoHeight)
      .Int(nFrameRate)
      .Int(nBitRate)
      .Post();
}

FACADEX_API void VideoSetVideoFilter(int nCustomData, const char* szFilterName, int nValue) {
  Request("VideoSetVideoFilter", 10542).Int(nCustomData).String(szFilterName).Int(nValue).Post();
}

FACADEX_API void VideoSnapshot(int nCustomData, const char* szFileName) {
  Request("VideoSnapshot", 10536).Int(nCustomData).String(szFileName).Post();
}

FACADEX_API void VideoEnableDevice(const char* szDeviceID, int nInUse) {
  Request("VideoEnableDevice", 10537).String(szDeviceID).Int(nInUse).Post();
}

FACADEX_API void VideoCamCtrlGetCommands(int nCamType) {
  Request("VideoCamCtrlGetCommands", 10532).Int(nCamType).Post();
}

FACADEX_API void VideoCamCtrlGetPresets(const char* szDeviceID) {
  Request("VideoCamCtrlGetPresets", 10531).String(szDeviceID).Post();
}

FACADEX_API void VideoCamCtrlSetType(const char* szDeviceID, int nCamType, int nCamComm) {
  Request("VideoCamCtrlSetType", 10530).String(szDeviceID).Int(nCamType).Int(nCamComm).Post();
}

FACADEX_API void VideoCamCtrlSendCommand(const char* szDeviceID, int nCommand, int nCommandParam) {
  Request("VideoCamCtrlSendCommand", 10533).String(szDeviceID).Int(nCommand).Int(nCommandParam).Post();
}

FACADEX_API void VideoCamCtrlSetPreset(const char* szDeviceID, int nPresetNum, const char* szPreset) {
  Request("VideoCamCtrlSetPreset", 10534).String(szDeviceID).Int(nPresetNum).String(szPreset).Post();
}

FACADEX_API void VideoCamCtrlSetRemotePtz(const char* szDeviceID, int nEnable) {
  Request("VideoCamCtrlSetRemotePtz", 10535).String(szDeviceID).Int(nEnable).Post();
}

FACADEX_API void VideoEnableText(const char* szDeviceID, int nType, const char* szText,
                                 const char* szParamsXml) {
  Request("VideoEnableText", 10522).String(szDeviceID).Int(nType).String(szText).String(szParamsXml).Post();
}

FACADEX_API void VideoDisableText(const char* szDeviceID, int nType) {
  Request("VideoDisableText", 10523).String(szDeviceID).Int(nType).Post();
}

FACADEX_API void VideoGetTextSettings(const char* szDeviceID, int nType) {
  Request("VideoGetTextSettings", 10525).String(szDeviceID).Int(nType).Post();
}

FACADEX_API void VideoSetRenderType(int nCustomData, int nRenderType) {
  Request("VideoSetRenderType", 10521).Int(nCustomData).Int(nRenderType).Post();
}

// VideoMixer family.

FACADEX_API void VideoMixerCreate(const char* szMixerDeviceID, int nVideoMixerLayout, int nVideoWidth,
                                  int nVideoHeight, int nFrameRate) {
  Request("VideoMixerCreate", 11601)
      .String(szMixerDeviceID)
      .Int(nVideoMixerLayout)
      .Int(nVideoWidth)
      .Int(nVideoHeight)
      .Int(nFrameRate)
      .Post();
}

FACADEX_API void VideoMixerDestroy(const char* szMixerDeviceID) {
  Request("VideoMixerDestroy", 11602).String(szMixerDeviceID).Post();
}

FACADEX_API void VideoMixerAddDevice(const char* szMixerDeviceID, long long nUserID, const char* szDeviceID,
                                     int nPosition) {
  Request("VideoMixerAddDevice", 11603)
      .String(szMixerDeviceID)
      .LongLong(nUserID)
      .String(szDeviceID)
      .Int(nPosition)
      .Post();
}

FACADEX_API void VideoMixerRemoveDevice(const char* szMixerDeviceID, long long nUserID,
                                        const char* szDeviceID) {
  Request("VideoMixerRemoveDevice", 11604)
      .String(szMixerDeviceID)
      .LongLong(nUserID)
      .String(szDeviceID)
      .Post();
}

// Record family.

FACADEX_API void RecordGetRecordSettings(void) { Request("RecordGetRecordSettings", 10526).Post(); }

FACADEX_API void RecordSetRecordSettings(const char* szSettingsXml) {
  Request("RecordSetRecordSettings", 10527).String(szSettingsXml).Post();
}

FACADEX_API void RecordStartLocalRecord(void) { Request("RecordStartLocalRecord", 10528).Post(); }

FACADEX_API void RecordStopLocalRecord(void) { Request("RecordStopLocalRecord", 10529).Post(); }

FACADEX_API void RecordStartServerRecord(const char* szRecordID, const char* szRecordName) {
  Request("RecordStartServerRecord", 11501).String(szRecordID).String(szRecordName).Post();
}

FACADEX_API void RecordStopServerRecord(void) { Request("RecordStopServerRecord", 11502).Post(); }

FACADEX_API void RecordEnumVods(long long nConfID) {
  Request("RecordEnumVods", 10105).LongLong(nConfID).Post();
}

FACADEX_API void RecordGetVodSnapshot(long long nGroupID, const char* szVodID, const char* szUrl) {
  Request("RecordGetVodSnapshot", 11504).LongLong(nGroupID).String(szVodID).String(szUrl).Post();
}

FACADEX_API void RecordDeleteVod(long long nGroupID, const char* szVodID) {
  Request("RecordDeleteVod", 11503).LongLong(nGroupID).String(szVodID).Post();
}

FACADEX_API void RecordStartLiveBroadcast(const char* szRecordID, const char* szRecordName) {
  Request("RecordStartLiveBroadcast", 11505).String(szRecordID).String(szRecordName).Post();
}

FACADEX_API void RecordStopLiveBroadcast(void) { Request("RecordStopLiveBroadcast", 11506).Post(); }

// WBoard family.

FACADEX_API void WBoardCreateBlank(int nGroupType, long long nGroupID, int nWBoardIndex) {
  Request("WBoardCreateBlank", 11021).Int(nGroupType).LongLong(nGroupID).Int(nWBoardIndex).Post();
}

FACADEX_API void WBoardCreateDocShare(int nGroupType, long long nGroupID, const char* szFileName,
                                      bool bSaveToServer) {
  Request("WBoardCreateDocShare", 11023)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .String(szFileName)
      .Bool(bSaveToServer)
      .Post();
}

FACADEX_API void WBoardCreateFromServerDoc(int nGroupType, long long nGroupID, const char* szFileID,
                                           const char* szFileName, long long nFileSize, int nPageCount,
                                           const char* szURL) {
  Request("WBoardCreateFromServerDoc", 11024)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .String(szFileID)
      .String(szFileName)
      .LongLong(nFileSize)
      .Int(nPageCount)
      .String(szURL)
      .Post();
}

FACADEX_API void WBoardDestroy(int nGroupType, long long nGroupID, const char* szWBoardID) {
  Request("WBoardDestroy", 11022).Int(nGroupType).LongLong(nGroupID).String(szWBoardID).Post();
}

FACADEX_API void WBoardEnumServerDocs(void) { Request("WBoardEnumServerDocs", 10208).Post(); }

FACADEX_API void WBoardDeleteServerDoc(const char* szDocID) {
  Request("WBoardDeleteServerDoc", 10209).String(szDocID).Post();
}

FACADEX_API void WBoardActivePage(long long nUserID, const char* szWBoardID, int nPageID, int nSubIndex,
                                  bool bNotifyRemote) {
  Request("WBoardActivePage", 10203)
      .LongLong(nUserID)
      .String(szWBoardID)
      .Int(nPageID)
      .Int(nSubIndex)
      .Bool(bNotifyRemote)
      .Post();
}

FACADEX_API void WBoardAddData(const char* szWBoardID, int nPageID, const char* szDataID,
                               const char* szDataXmlAddr, int nDataLen, bool bNeedReturn) {
  Request("WBoardAddData", 10204)
      .String(szWBoardID)
      .Int(nPageID)
      .String(szDataID)
      .Bytes(szDataXmlAddr, nDataLen)
      .Bool(bNeedReturn)
      .Post();
}

FACADEX_API void WBoardAppendData(const char* szWBoardID, int nPageID, const char* szDataID,
                                  const char* szDataXmlAddr, int nDataLen, bool bNeedReturn) {
  Request("WBoardAppendData", 10205)
      .String(szWBoardID)
      .Int(nPageID)
      .String(szDataID)
      .Bytes(szDataXmlAddr, nDataLen)
      .Bool(bNeedReturn)
      .Post();
}

FACADEX_API void WBoardChangeData(const char* szWBoardID, int nPageID, const char* szDataID,
                                  const char* szDataXmlAddr, int nDataLen, bool bNeedReturn) {
  Request("WBoardChangeData", 10206)
      .String(szWBoardID)
      .Int(nPageID)
      .String(szDataID)
      .Bytes(szDataXmlAddr, nDataLen)
      .Bool(bNeedReturn)
      .Post();
}

FACADEX_API void WBoardDeleteData(const char* szWBoardID, int nPageID, const char* szDataID) {
  Request("WBoardDeleteData", 10207).String(szWBoardID).Int(nPageID).String(szDataID).Post();
}

FACADEX_API void WBoardCancelPrint(const char* szWBoardID) {
  Request("WBoardCancelPrint", 10201).String(szWBoardID).Post();
}

FACADEX_API void WBoardDownloadPageBackground(const char* szWBoardID, int nPageID) {
  Request("WBoardDownloadPageBackground", 10210).String(szWBoardID).Int(nPageID).Post();
}

FACADEX_API void WBoardChangePlace(const char* szWBoardID, int nPageID, const char* szPlaceXml) {
  Request("WBoardChangePlace", 10211).String(szWBoardID).Int(nPageID).String(szPlaceXml).Post();
}

// FileBox family.

FACADEX_API void FileBoxGetBaseInfo(int nFileBoxType, long long nID) {
  Request("FileBoxGetBaseInfo", 10301).Int(nFileBoxType).LongLong(nID).Post();
}

FACADEX_API void FileBoxUploadFile(long long nFileBoxID, long long nFolderID, const char* szFileXml) {
  Request("FileBoxUploadFile", 10302).LongLong(nFileBoxID).LongLong(nFolderID).String(szFileXml).Post();
}

FACADEX_API void FileBoxUploadServerFile(long long nFileBoxID, long long nFolderID, const char* szFileID,
                                         const char* szFileXml) {
  Request("FileBoxUploadServerFile", 10303)
      .LongLong(nFileBoxID)
      .LongLong(nFolderID)
      .String(szFileID)
      .String(szFileXml)
      .Post();
}

FACADEX_API void FileBoxDeleteFile(long long nFileBoxID, long long nFolderID, const char* szFileID,
                                   long long nFileSize) {
  Request("FileBoxDeleteFile", 10304)
      .LongLong(nFileBoxID)
      .LongLong(nFolderID)
      .String(szFileID)
      .LongLong(nFileSize)
      .Post();
}

FACADEX_API void FileBoxEnumFiles(long long nFileBoxID, long long nParentFolderID) {
  Request("FileBoxEnumFiles", 10305).LongLong(nFileBoxID).LongLong(nParentFolderID).Post();
}

FACADEX_API void FileBoxCreateFolder(long long nFileBoxID, long long nParentFolderID,
                                     const char* szFolderName) {
  Request("FileBoxCreateFolder", 10306)
      .LongLong(nFileBoxID)
      .LongLong(nParentFolderID)
      .String(szFolderName)
      .Post();
}

FACADEX_API void FileBoxDeleteFolder(long long nFileBoxID, long long nFolderID) {
  Request("FileBoxDeleteFolder", 10307).LongLong(nFileBoxID).LongLong(nFolderID).Post();
}

FACADEX_API void FileBoxRenameFile(long long nFileBoxID, long long nFolderID, const char* szFileID,
                                   const char* szNewName) {
  Request("FileBoxRenameFile", 10308)
      .LongLong(nFileBoxID)
      .LongLong(nFolderID)
      .String(szFileID)
      .String(szNewName)
      .Post();
}

FACADEX_API void FileBoxRenameFolder(long long nFileBoxID, long long nFolderID, const char* szNewName) {
  Request("FileBoxRenameFolder", 10309).LongLong(nFileBoxID).LongLong(nFolderID).String(szNewName).Post();
}

FACADEX_API void FileBoxMoveFile(long long nFileBoxID, long long nFromFolderID, long long nToFolderID,
                                 const char* szFileID) {
  Request("FileBoxMoveFile", 10310)
      .LongLong(nFileBoxID)
      .LongLong(nFromFolderID)
      .LongLong(nToFolderID)
      .String(szFileID)
      .Post();
}

FACADEX_API void FileBoxMoveFolder(long long nFileBoxID, long long nFromFolderID, long long nToFolderID,
                                   long long nFolderID) {
  Request("FileBoxMoveFolder", 10311)
      .LongLong(nFileBoxID)
      .LongLong(nFromFolderID)
      .LongLong(nToFolderID)
      .LongLong(nFolderID)
      .Post();
}

FACADEX_API void FileBoxCopyFile(long long nFromFileBoxID, long long nFromFolderID, const char* szFileID,
                                 long long nToFileBoxID, long long nToFolderID, const char* szFileXml) {
  Request("FileBoxCopyFile", 10314)
      .LongLong(nFromFileBoxID)
      .LongLong(nFromFolderID)
      .String(szFileID)
      .LongLong(nToFileBoxID)
      .LongLong(nToFolderID)
      .String(szFileXml)
      .Post();
}

FACADEX_API void FileBoxSubscribeBegin(long long nFileBoxID) {
  Request("FileBoxSubscribeBegin", 10312).LongLong(nFileBoxID).Post();
}

FACADEX_API void FileBoxSubscribeEnd(long long nFileBoxID) {
  Request("FileBoxSubscribeEnd", 10313).LongLong(nFileBoxID).Post();
}

// FileTrans family.

FACADEX_API void FileTransInviteImFile(long long nUserID, const char* szFileXml, int nFileType) {
  Request("FileTransInviteImFile", 11101).LongLong(nUserID).String(szFileXml).Int(nFileType).Post();
}

FACADEX_API void FileTransCancelImFile(const char* szFileID) {
  Request("FileTransCancelImFile", 11111).String(szFileID).Post();
}

FACADEX_API void FileTransAcceptImFile(const char* szFileID, const char* szSaveFileName) {
  Request("FileTransAcceptImFile", 11102).String(szFileID).String(szSaveFileName).Post();
}

FACADEX_API void FileTransRefuseImFile(const char* szFileID) {
  Request("FileTransRefuseImFile", 11103).String(szFileID).Post();
}

FACADEX_API void FileTransCloseSendFile(const char* szFileID) {
  Request("FileTransCloseSendFile", 11104).String(szFileID).Post();
}

FACADEX_API void FileTransCloseRecvFile(const char* szFileID) {
  Request("FileTransCloseRecvFile", 11105).String(szFileID).Post();
}

FACADEX_API void FileTransEnumGroupFiles(int nGroupType, long long nGroupID) {
  Request("FileTransEnumGroupFiles", 11017).Int(nGroupType).LongLong(nGroupID).Post();
}

FACADEX_API void FileTransRenameGroupFile(int nGroupType, long long nGroupID, const char* szFileID,
                                          const char* szNewName) {
  Request("FileTransRenameGroupFile", 11018)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .String(szFileID)
      .String(szNewName)
      .Post();
}

FACADEX_API void FileTransDeleteGroupFile(int nGroupType, long long nGroupID, const char* szFileID) {
  Request("FileTransDeleteGroupFile", 11016).Int(nGroupType).LongLong(nGroupID).String(szFileID).Post();
}

FACADEX_API void FileTransDownloadFile(const char* szURL, const char* szFileID, const char* szSaveFileName,
                                       int nEncryptType) {
  Request("FileTransDownloadFile", 11110)
      .String(szURL)
      .String(szFileID)
      .String(szSaveFileName)
      .Int(nEncryptType)
      .Post();
}

FACADEX_API void FileTransPauseDownloadFile(const char* szFileID) {
  Request("FileTransPauseDownloadFile", 11109).String(szFileID).Post();
}

FACADEX_API void FileTransResumeDownloadFile(const char* szFileID) {
  Request("FileTransResumeDownloadFile", 11108).String(szFileID).Post();
}

FACADEX_API void FileTransUploadFile(int nGroupType, long long nGroupID, const char* szFileXml) {
  Request("FileTransUploadFile", 11014).Int(nGroupType).LongLong(nGroupID).String(szFileXml).Post();
}

FACADEX_API void FileTransUploadFileFromServer(int nGroupType, long long nGroupID, const char* szGroupFileID,
                                               const char* szFileXml) {
  Request("FileTransUploadFileFromServer", 11015)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .String(szGroupFileID)
      .String(szFileXml)
      .Post();
}

FACADEX_API void FileTransPauseUploadFile(const char* szFileID) {
  Request("FileTransPauseUploadFile", 11107).String(szFileID).Post();
}

FACADEX_API void FileTransResumeUploadFile(const char* szFileID) {
  Request("FileTransResumeUploadFile", 11106).String(szFileID).Post();
}

// Group family.

FACADEX_API void GroupCreate(int nGroupType, const char* szGroupXml, const char* szUsersXml) {
  Request("GroupCreate", 11001).Int(nGroupType).String(szGroupXml).String(szUsersXml).Post();
}

FACADEX_API void GroupModify(int nGroupType, long long nGroupID, const char* szGroupXml) {
  Request("GroupModify", 11003).Int(nGroupType).LongLong(nGroupID).String(szGroupXml).Post();
}

FACADEX_API void GroupDestroy(int nGroupType, long long nGroupID) {
  Request("GroupDestroy", 11004).Int(nGroupType).LongLong(nGroupID).Post();
}

FACADEX_API void GroupGetBaseInfo(int nGroupType, long long nGroupID) {
  Request("GroupGetBaseInfo", 11002).Int(nGroupType).LongLong(nGroupID).Post();
}

FACADEX_API void GroupLeave(int nGroupType, long long nGroupID) {
  Request("GroupLeave", 11005).Int(nGroupType).LongLong(nGroupID).Post();
}

FACADEX_API void GroupInviteUsers(int nGroupType, const char* szGroupXml, const char* szUsersXml,
                                  const char* szReason) {
  Request("GroupInviteUsers", 11006)
      .Int(nGroupType)
      .String(szGroupXml)
      .String(szUsersXml)
      .String(szReason)
      .Post();
}

FACADEX_API void GroupKickUser(int nGroupType, long long nGroupID, long long nUserID) {
  Request("GroupKickUser", 11013).Int(nGroupType).LongLong(nGroupID).LongLong(nUserID).Post();
}

FACADEX_API void GroupApplyJoin(int nGroupType, long long nGroupID, const char* szReason) {
  Request("GroupApplyJoin", 11010).Int(nGroupType).LongLong(nGroupID).String(szReason).Post();
}

FACADEX_API void GroupAcceptApplyJoin(int nGroupType, long long nGroupID, long long nUserID) {
  Request("GroupAcceptApplyJoin", 11011).Int(nGroupType).LongLong(nGroupID).LongLong(nUserID).Post();
}

FACADEX_API void GroupRefuseApplyJoin(int nGroupType, long long nGroupID, long long nUserID,
                                      const char* szReason) {
  Request("GroupRefuseApplyJoin", 11012)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nUserID)
      .String(szReason)
      .Post();
}

FACADEX_API void GroupSearch(int nGroupType, const char* szKeyword, int nFromIndex, int nCount) {
  Request("GroupSearch", 11025).Int(nGroupType).String(szKeyword).Int(nFromIndex).Int(nCount).Post();
}

FACADEX_API void GroupAcceptInvite(int nGroupType, long long nGroupID, long long nDstUserID) {
  Request("GroupAcceptInvite", 11008).Int(nGroupType).LongLong(nGroupID).LongLong(nDstUserID).Post();
}

FACADEX_API void GroupRefuseInvite(int nGroupType, long long nGroupID, long long nDstUserID,
                                   const char* szReason) {
  Request("GroupRefuseInvite", 11009)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nDstUserID)
      .String(szReason)
      .Post();
}

FACADEX_API void GroupMoveUserTo(int nGroupType, long long nFromGroupID, long long nToGroupID,
                                 long long nUserID) {
  Request("GroupMoveUserTo", 11007)
      .Int(nGroupType)
      .LongLong(nFromGroupID)
      .LongLong(nToGroupID)
      .LongLong(nUserID)
      .Post();
}

// Chat family.

FACADEX_API void ChatSendTextMessage(int nGroupType, long long nGroupID, long long nToUserID,
                                     const char* szTextID, const char* szTextAddr, int nTextLen) {
  Request("ChatSendTextMessage", 10601)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nToUserID)
      .String(szTextID)
      .Bytes(szTextAddr, nTextLen)
      .Post();
}

FACADEX_API void ChatSendBinaryMessage(int nGroupType, long long nGroupID, long long nToUserID,
                                       int nBinaryType, const char* szBinaryID, const char* szFileName) {
  Request("ChatSendBinaryMessage", 10602)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nToUserID)
      .Int(nBinaryType)
      .String(szBinaryID)
      .String(szFileName)
      .Post();
}

FACADEX_API void ChatMonitorRecvBinary(int nBinaryType, const char* szBinaryID) {
  Request("ChatMonitorRecvBinary", 10603).Int(nBinaryType).String(szBinaryID).Post();
}

// AppShare family.

FACADEX_API void AppShareInviteChat(const char* szSessionID, long long nDstUserID, long long nHostUserID,
                                    int nCustomData) {
  Request("AppShareInviteChat", 10901)
      .String(szSessionID)
      .LongLong(nDstUserID)
      .LongLong(nHostUserID)
      .Int(nCustomData)
      .Post();
}

FACADEX_API void AppShareAcceptChat(const char* szSessionID, int nCustomData) {
  Request("AppShareAcceptChat", 10902).String(szSessionID).Int(nCustomData).Post();
}

FACADEX_API void AppShareRefuseChat(const char* szSessionID) {
  Request("AppShareRefuseChat", 10903).String(szSessionID).Post();
}

FACADEX_API void AppShareCloseChat(const char* szSessionID) {
  Request("AppShareCloseChat", 10905).String(szSessionID).Post();
}

FACADEX_API void AppShareCancelChat(const char* szSessionID) {
  Request("AppShareCancelChat", 10904).String(szSessionID).Post();
}

FACADEX_API void AppShareApplyControl(const char* szSessionID) {
  Request("AppShareApplyControl", 10906).String(szSessionID).Post();
}

FACADEX_API void AppShareAcceptControl(const char* szSessionID) {
  Request("AppShareAcceptControl", 10908).String(szSessionID).Post();
}

FACADEX_API void AppShareRefuseControl(const char* szSessionID) {
  Request("AppShareRefuseControl", 10909).String(szSessionID).Post();
}

FACADEX_API void AppShareReleaseControl(const char* szSessionID) {
  Request("AppShareReleaseControl", 10907).String(szSessionID).Post();
}

FACADEX_API void AppShareCreate(int nGroupType, long long nGroupID, int nProcessID, int nMonitorIndex) {
  Request("AppShareCreate", 11032)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .Int(nProcessID)
      .Int(nMonitorIndex)
      .Post();
}

FACADEX_API void AppShareDestroy(const char* szVideoDeviceID) {
  Request("AppShareDestroy", 11034).String(szVideoDeviceID).Post();
}

FACADEX_API void AppShareSetLevel(const char* szVideoDeviceID, int nLevel) {
  Request("AppShareSetLevel", 11033).String(szVideoDeviceID).Int(nLevel).Post();
}

FACADEX_API void AppShareSetProcessID(const char* szVideoDeviceID, int nProcessID) {
  Request("AppShareSetProcessID", 11036).String(szVideoDeviceID).Int(nProcessID).Post();
}

FACADEX_API void AppShareStartView(int nGroupType, long long nGroupID, long long nHostUserID,
                                   const char* szVideoDeviceID, int nCustomData) {
  Request("AppShareStartView", 11035)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nHostUserID)
      .String(szVideoDeviceID)
      .Int(nCustomData)
      .Post();
}

FACADEX_API void AppShareSendControlData(const char* szVideoDeviceID, const char* szDataXml) {
  Request("AppShareSendControlData", 10539).String(szVideoDeviceID).String(szDataXml).Post();
}

// Sip family.

FACADEX_API void SipInviteChat(const char* szURI, bool bVideo) {
  Request("SipInviteChat", 10701).String(szURI).Bool(bVideo).Post();
}

FACADEX_API void SipAcceptChat(const char* szURI, bool bVideo) {
  Request("SipAcceptChat", 10702).String(szURI).Bool(bVideo).Post();
}

FACADEX_API void SipCloseChat(const char* szURI) { Request("SipCloseChat", 10703).String(szURI).Post(); }

FACADEX_API void SipSecondDial(const char* szURI, const char* szDialNum) {
  Request("SipSecondDial", 10708).String(szURI).String(szDialNum).Post();
}

FACADEX_API void SipMuteSpeaker(bool bMute) { Request("SipMuteSpeaker", 10706).Bool(bMute).Post(); }

FACADEX_API void SipMuteMic(bool bMute) { Request("SipMuteMic", 10707).Bool(bMute).Post(); }

FACADEX_API void SipSetSpeakerMaxVolume(int nVolume) {
  Request("SipSetSpeakerMaxVolume", 10705).Int(nVolume).Post();
}

FACADEX_API void SipSetMicMaxVolume(int nVolume) { Request("SipSetMicMaxVolume", 10704).Int(nVolume).Post(); }

FACADEX_API void SipH323GroupInvite(int nGroupType, long long nGroupID, int nSipH323CallType,
                                    const char* szCallUri, const char* szNickname) {
  Request("SipH323GroupInvite", 11026)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .Int(nSipH323CallType)
      .String(szCallUri)
      .String(szNickname)
      .Post();
}

FACADEX_API void SipH323GroupDestroy(int nGroupType, long long nGroupID, int nSipH323CallType,
                                     const char* szCallUri, long long nSipH323UserID) {
  Request("SipH323GroupDestroy", 11027)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .Int(nSipH323CallType)
      .String(szCallUri)
      .LongLong(nSipH323UserID)
      .Post();
}

FACADEX_API void SipH323GroupOpenVideoToSipH323(int nGroupType, long long nGroupID, long long nSipH323UserID,
                                                long long nDstUserID, const char* szDestDeviceID) {
  Request("SipH323GroupOpenVideoToSipH323", 11028)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nSipH323UserID)
      .LongLong(nDstUserID)
      .String(szDestDeviceID)
      .Post();
}

FACADEX_API void SipH323GroupCloseVideoToSipH323(int nGroupType, long long nGroupID, long long nSipH323UserID,
                                                 long long nDstUserID, const char* szDestDeviceID) {
  Request("SipH323GroupCloseVideoToSipH323", 11029)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nSipH323UserID)
      .LongLong(nDstUserID)
      .String(szDestDeviceID)
      .Post();
}

FACADEX_API void SipH323GroupOpenMixerVideoToSipH323(int nGroupType, long long nGroupID,
                                                     long long nSipH323UserID, const char* szMixerDeviceID) {
  Request("SipH323GroupOpenMixerVideoToSipH323", 11030)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nSipH323UserID)
      .String(szMixerDeviceID)
      .Post();
}

FACADEX_API void SipH323GroupCloseMixerVideoToSipH323(int nGroupType, long long nGroupID,
                                                      long long nSipH323UserID, const char* szMixerDeviceID) {
  Request("SipH323GroupCloseMixerVideoToSipH323", 11031)
      .Int(nGroupType)
      .LongLong(nGroupID)
      .LongLong(nSipH323UserID)
      .String(szMixerDeviceID)
      .Post();
}

// Sms family.

FACADEX_API void SmsSendText(long long nSessionID, const char* szPhonesXml, const char* szText) {
  Request("SmsSendText", 10801).LongLong(nSessionID).String(szPhonesXml).String(szText).Post();
}

// Email family.

FACADEX_API void EmailStartDetect(int nMailServerType, const char* szServerUrl, int nPort,
                                  const char* szUserName, const char* szPassword, bool bUseSSL,
                                  int nIntervalSeconds, int nMaxCount) {
  Request("EmailStartDetect", 11301)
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

FACADEX_API void EmailStopDetect(void) { Request("EmailStopDetect", 11302).Post(); }

FACADEX_API void EmailTestConnect(int nMailServerType, const char* szServerUrl, int nPort,
                                  const char* szUserName, const char* szPassword, bool bUseSSL) {
  Request("EmailTestConnect", 11303)
      .Int(nMailServerType)
      .String(szServerUrl)
      .Int(nPort)
      .String(szUserName)
      .Secret(szPassword)
      .Bool(bUseSSL)
      .Post();
}

// Update family.

FACADEX_API void UpdateStartCheck(void) { Request("UpdateStartCheck", 10012).Post(); }

FACADEX_API void UpdateStopCheck(void) { Request("UpdateStopCheck", 10013).Post(); }

// Vote family.

FACADEX_API void VoteCreate(const char* szVoteID, const char* szVoteSubject, int nVoteStatus,
                            int nTotalUserCount, const char* szVoteQuestionsXmlAddr, int nQuestionsLen) {
  Request("VoteCreate", 11401)
      .String(szVoteID)
      .String(szVoteSubject)
      .Int(nVoteStatus)
      .Int(nTotalUserCount)
      .Bytes(szVoteQuestionsXmlAddr, nQuestionsLen)
      .Post();
}

FACADEX_API void VoteDestroy(const char* szVoteID) { Request("VoteDestroy", 11402).String(szVoteID).Post(); }

FACADEX_API void VoteChangeContent(const char* szVoteID, const char* szVoteSubject,
                                   const char* szQuestionsXmlAddr, int nQuestionsLen) {
  Request("VoteChangeContent", 11403)
      .String(szVoteID)
      .String(szVoteSubject)
      .Bytes(szQuestionsXmlAddr, nQuestionsLen)
      .Post();
}

FACADEX_API void VoteChangeStatus(const char* szVoteID, int nVoteStatus) {
  Request("VoteChangeStatus", 11404).String(szVoteID).Int(nVoteStatus).Post();
}

FACADEX_API void VoteChangeTotalUserCount(const char* szVoteID, int nTotalUserCount) {
  Request("VoteChangeTotalUserCount", 11405).String(szVoteID).Int(nTotalUserCount).Post();
}

FACADEX_API void VoteSendAnswer(const char* szVoteID, const char* szAnswersXml) {
  Request("VoteSendAnswer", 11406).String(szVoteID).String(szAnswersXml).Post();
}

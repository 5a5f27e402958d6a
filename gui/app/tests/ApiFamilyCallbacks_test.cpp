// Every slot of the fourteen further callback records (audio, conference,
// video, whiteboard, video mixer, vote, file transfer, application sharing,
// e-mail, SMS, update, SIP, record, file box), its event injected through the
// real core: the message class, its fields, its payload and its log line (none
// for the periodic reports), delivered on the GUI thread. Then the cases the
// table does not show: Boolean items above 1, data blocks with zero bytes or
// none, the folder content report's two payloads, ids handed back in
// pointer-sized values, stale custom-data ids, and the events that modules
// send from their own threads.

#include <gtest/gtest.h>

#include <QThread>
#include <thread>

#include "ApiTestSupport.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ConfMsgs.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/FileBoxMsgs.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/RecordMsgs.h"
#include "quarv/SipMsgs.h"
#include "quarv/SmsMsgs.h"
#include "quarv/UIType.h"
#include "quarv/UpdateMsgs.h"
#include "quarv/VideoMixerMsgs.h"
#include "quarv/VideoMsgs.h"
#include "quarv/VoteMsgs.h"
#include "quarv/WBoardMsgs.h"

namespace quarv::apitest {
namespace {

// Checks callbacks from injected parameters to delivered message, first by a table sweep and then
// by tests with hand-picked values. Those tests share one path: register a listener, build the
// items in the order the callback reads them, inject the event, run the event loop until the
// expected number has arrived, then compare. Some use the fixture's Listen and m_delivered; others
// add a handler of their own when they must count, copy or test ownership. Custom-data ids from
// CustomDataRegistry link a result to the object that asked for it. The last test needs neither
// the core nor the event loop.
const std::vector<Expected> kFamilyExpected = {
    // Audio
    {20408, "TAudioEnumDeviceMsg", "OnAudioEnumDevice(szDevicesXml=$p0)", "", 0},
    {20401, "TAudioImChatInviteMsg", "OnAudioImChatInvite(szSessionID=$0, nFromUserID=$1)",
     "SessionID=$0;FromUserID=$1", -1},
    {20402, "TAudioImChatAcceptedMsg", "OnAudioImChatAccepted(szSessionID=$0, nFromUserID=$1)",
     "SessionID=$0;FromUserID=$1", -1},
    {20403, "TAudioImChatRefusedMsg", "OnAudioImChatRefused(szSessionID=$0, nFromUserID=$1)",
     "SessionID=$0;FromUserID=$1", -1},
    {20405, "TAudioImChatingMsg", "OnAudioImChating(szSessionID=$0, nFromUserID=$1)",
     "SessionID=$0;FromUserID=$1", -1},
    {20404, "TAudioImChatClosedMsg", "OnAudioImChatClosed(szSessionID=$0, nFromUserID=$1)",
     "SessionID=$0;FromUserID=$1", -1},
    {20409, "TAudioMicMaxVolumeReportMsg", "OnAudioMicMaxVolumeReport(nVolume=$0)", "Volume=$0", -1},
    {20406, "TAudioMicCurrentLevelReportMsg", "", "Value=$0", -1},
    {20411, "TAudioMicMuteChangedMsg", "OnAudioMicMuteChanged(nGroupID=$0, nUserID=$1, AMute=$2)",
     "GroupID=$0;UserID=$1;Muted=$2", -1},
    {20410, "TAudioSpkMaxVolumeReportMsg", "OnAudioSpkMaxVolumeReport(nGroupID=$0, nUserID=$1, nVolume=$2)",
     "GroupID=$0;UserID=$1;Volume=$2", -1},
    {20407, "TAudioSpkCurrentLevelReportMsg", "", "UserID=$0;Value=$1", -1},
    {20412, "TAudioSpkMuteChangedMsg", "OnAudioSpkMuteChanged(nGroupID=$0, nUserID=$1, AMute=$2)",
     "GroupID=$0;UserID=$1;Muted=$2", -1},
    {20414, "TAudioRecordStartResultMsg", "OnAudioRecordStart(szFileID=$0, nResult=$1)",
     "FileID=$0;DoResult=$1", -1},
    {20415, "TAudioRecordStopResultMsg", "OnAudioRecordStop(szFileID=$0, szFileName=$1, nResult=$2)",
     "FileID=$0;FullFileName=$1;DoResult=$2", -1},
    {20416, "TAudioPlayStartResultMsg", "OnAudioPlayStartResult(szFileName=$0, nCustomData=$1, nResult=$2)",
     "FullFileName=$0;CustomData=$1;DoResult=$2", -1},
    {20417, "TAudioPlayStopResultMsg", "OnAudioPlayStopResult(szFileName=$0, nCustomData=$1, nResult=$2)",
     "FullFileName=$0;CustomData=$1;DoResult=$2", -1},
    {20413, "TAudioVoiceActivationDetectedMsg", "OnAudioVoiceActivationDetected(nUserID=$0)", "UserID=$0",
     -1},
    {20418, "TAudioPropertiesReportMsg", "OnAudioPropertiesReport(AGC=$m0, AEC=$m1, NS=$m2)",
     "AGC=$0;AEC=$1;NS=$2", -1},
    // Conf
    {20101, "TConfMeEnterResultMsg", "OnConfEnterResult(nConfID=$0, nTime=$1, szConfXml=$2, nResult=$3)",
     "ConfID=$0;TimeUTC=$1;ConfXml=$2;EnterResult=$3", -1},
    {20115, "TConfEnterConfEndMsg", "OnConfEnterConfEnd(nConfID=$0)", "ConfID=$0", -1},
    {20102, "TConfMemberEnterMsg", "OnConfMemberEnter(nConfID=$0, nUserID=$1, nTime=$2, szUserXml=$3)",
     "ConfID=$0;UserID=$1;TimeUTC=$2;UserXml=$3", -1},
    {20103, "TConfMemberExitMsg", "OnConfMemberExit(nConfID=$0, nTime=$1, nUserID=$2)",
     "ConfID=$0;TimeUTC=$1;UserID=$2", -1},
    {20104, "TConfMeBeKickedMsg", "OnConfKicked(nReason=$0)", "Reason=$0", -1},
    {20105, "TConfNotifyMsg", "OnConfNotify(szConfXml=$0, szSrcUserXml=$1)", "ConfXml=$0;SrcUserXml=$1", -1},
    {20108, "TConfAllSpeakMutedMsg", "OnConfAllSpeakMuted()", "", -1},
    {20114, "TConfChairChangedMsg", "OnConfChairChanged(nConfID=$0, nNewChairID=$1)",
     "ConfID=$0;NewChairID=$1", -1},
    {20106, "TConfApplyPermissionMsg", "OnConfApplyPermission(nUserID=$0, nPermissionType=$1)",
     "UserID=$0;PermissionType=$1", -1},
    {20107, "TConfPermissionGrantedMsg",
     "OnConfPermissionGranted(nUserID=$0, nPermissionType=$1, nPermissionStatus=$2)",
     "UserID=$0;PermissionType=$1;PermissionStatus=$2", -1},
    {20109, "TConfSyncVideoToPCOpenedMsg", "OnConfSyncVideoOpened(szVideosXml=$p0)", "", 0},
    {20111, "TConfSyncVideoPosToPCChangedMsg",
     "OnConfSyncVideoPosChanged(nDstUserID=$0, szDeviceID=$1, szPositionXml=$2)",
     "DstUserID=$0;DeviceID=$1;PositionXml=$2", -1},
    {20110, "TConfSyncVideoToPCCanceledMsg", "OnConfSyncVideoCanceled(nUserID=$0, szDeviceID=$1)",
     "UserID=$0;DeviceID=$1", -1},
    {20112, "TConfSyncVideoToMobileOpenedMsg", "OnConfSyncVideoToMobileOpened(szVideosXml=$p0)", "", 0},
    {20113, "TConfSyncVideoToMobileCanceledMsg", "OnConfSyncVideoToMobileCanceled(nUserID=$0, szDeviceID=$1)",
     "UserID=$0;DeviceID=$1", -1},
    {20118, "TConfServerConnectedMsg", "OnConfServerConnected()", "", -1},
    {20117, "TConfServerDisconnectedMsg", "OnConfServerDisconnected()", "", -1},
    // Video
    {20501, "TVideoEnumDeviceMsg", "OnVideoEnumDevice(szDevicesXml=$p0, nCustomData=$1)", "CustomData=$1", 0},
    {20502, "TVideoUserDevicesReportMsg", "OnVideoUserDevicesReport(nUserID=$0, szVideosXml=$p1)",
     "UserID=$0", 1},
    {20503, "TVideoImChatInviteMsg", "OnVideoImChatInvite(szSessionID=$0, nFromUserID=$1, szDeviceID=$2)",
     "SessionID=$0;FromUserID=$1;DeviceID=$2", -1},
    {20504, "TVideoImChatAcceptedMsg", "OnVideoImChatAccepted(szSessionID=$0, nFromUserID=$1, szDeviceID=$2)",
     "SessionID=$0;FromUserID=$1;DeviceID=$2", -1},
    {20505, "TVideoImChatRefusedMsg", "OnVideoImChatRefused(szSessionID=$0, nFromUserID=$1, szDeviceID=$2)",
     "SessionID=$0;FromUserID=$1;DeviceID=$2", -1},
    {20506, "TVideoImChatingMsg", "OnVideoImChating(szSessionID=$0, nFromUserID=$1, szDeviceID=$2)",
     "SessionID=$0;FromUserID=$1;DeviceID=$2", -1},
    {20507, "TVideoImChatClosedMsg", "OnVideoImChatClosed(szSessionID=$0, nFromUserID=$1, szDeviceID=$2)",
     "SessionID=$0;FromUserID=$1;DeviceID=$2", -1},
    {20508, "TVideoCreateWindowEndMsg",
     "OnVideoCreateWindowEnd(szDeviceID=$0, nCustomData=$1, nViewWindow=$2)",
     "DeviceID=$0;CustomData=$1;VideoWindow=$2", -1},
    {20525, "TVideoRenderSizeReportMsg",
     "OnVideoRenderSizeReport(nCustomData=$0, nVideoWidth=$1, nVideoHeight=$2)",
     "CustomData=$0;VideoWidth=$1;VideoHeight=$2", -1},
    {20514, "TVideoRenderTypeReportMsg", "OnVideoRenderTypeReport(nCustomData=$0, nRenderTyp=$1)",
     "CustomData=$0;RenderType=$1", -1},
    {20513, "TVideoBitRateReportMsg", "", "CustomData=$0;Kbps=$1", -1},
    {20522, "TVideoCaptureErrorMsg", "OnVideoCaptureError(szDeviceID=$0, nError=$1)", "DeviceID=$0;Error=$1",
     -1},
    {20515, "TVideoTextSettingsReportMsg",
     "OnVideoTextSettingsReport(szDeviceID=$0, nTextType=$1, szText=$2, nEnabled=$3, szParamsXml=$p4)",
     "DeviceID=$0;TextType=$1;Text=$2;Enabled=$3", 4},
    {20519, "TVideoCamCtrlPresetsReportMsg", "OnVideoCamCtrlPresetsReport(szDeviceID=$0, szPresetsXml=$p1)",
     "DeviceID=$0", 1},
    {20520, "TVideoCamCtrlCommandsReportMsg", "OnVideoCamCtrlCommandsReport(nCamType=$0, szCommands=$1)",
     "CamType=$0;Commands=$1", -1},
    {20521, "TVideoCamCtrlSetTypeResultMsg", "OnVideoCamCtrlSetTypeResult(nComm=$0, nResult=$1)",
     "Comm=$0;SetResult=$1", -1},
    // WBoard
    {21022, "TWBoardBlankCreatedMsg",
     "OnWBoardBlankCreated(nGroupType=$0, nGroupID=$1, szWBoardID=$2, nWBRefCount=$3)",
     "GroupType=$0;GroupID=$1;WBoardID=$2;WBRefCount=$3", -1},
    {21024, "TWBoardDocShareCreatedMsg",
     "OnWBoardDocShareCreated(nGroupType=$0, nGroupID=$1, szWBoardID=$2, szFileName=$3)",
     "GroupType=$0;GroupID=$1;WBoardID=$2;FileName=$3;DocShareType=1", -1},
    {21023, "TWBoardDestroyedMsg", "OnWBoardDestroyed(nGroupType=$0, nGroupID=$1, szWBoardID=$2)",
     "GroupType=$0;GroupID=$1;WBoardID=$2", -1},
    {20214, "TWBoardServerDocListReportMsg", "OnWBoardPersonalSpaceDocListReport(nUserID=$0, szDocsXml=$p1)",
     "UserID=$0", 1},
    {20207, "TWBoardPageListMsg", "OnWBoardPageList(szWBoardID=$0, szPagesXml=$p1, nPageID=$2, nSubIndex=$3)",
     "WBoardID=$0;PageID=$2;SubIndex=$3", 1},
    {20208, "TWBoardPageBackgroundMsg",
     "OnWBoardPageBackground(szWBoardID=$0, nPageID=$1, szFileName=$2, nResult=$3)",
     "WBoardID=$0;PageID=$1;FileName=$2;DownloadResult=$3", -1},
    {20205, "TWBoardPageAddedMsg", "OnWBoardPageAdded(szWBoardID=$0, nPageID=$1)", "WBoardID=$0;PageID=$1",
     -1},
    {20206, "TWBoardPageActivedMsg",
     "OnWBoardPageActived(nFromUserID=$0, szWBoardID=$1, nPageID=$2, nSubIndex=$3)",
     "FromUserID=$0;WBoardID=$1;PageID=$2;SubIndex=$3", -1},
    {20209, "TWBoardDynPPTInfoReportMsg", "OnWBoardDynPPTInfoReport(szWBoardID=$0, szFileName=$1)",
     "WBoardID=$0;FileName=$1", -1},
    {20217, "TWBoardPlaceChangedMsg", "OnWBoardPlaceChanged(szWBoardID=$0, nPageID=$1, szPlaceXml=$2)",
     "WBoardID=$0;PageID=$1;PlaceXml=$2", -1},
    {20215, "TWBoardDataBeginMsg", "OnWBoardDataBegin(szWBoardID=$0)", "WBoardID=$0", -1},
    {20216, "TWBoardDataEndMsg", "OnWBoardDataEnd(szWBoardID=$0)", "WBoardID=$0", -1},
    {20201, "TWBoardDataAddedMsg",
     "OnWBoardDataAdded(szWBoardID=$0, nPageID=$1, szDataID=$2, pData=$p3, nDataLen=$n3)",
     "WBoardID=$0;PageID=$1;DataID=$2", 3},
    {20202, "TWBoardDataAppendedMsg",
     "OnWBoardDataAppended(szWBoardID=$0, nPageID=$1, szDataID=$2, pData=$p3, nDataLen=$n3)",
     "WBoardID=$0;PageID=$1;DataID=$2", 3},
    {20203, "TWBoardDataChangedMsg",
     "OnWBoardDataChanged(szWBoardID=$0, nPageID=$1, szDataID=$2, pData=$p3, nDataLen=$n3)",
     "WBoardID=$0;PageID=$1;DataID=$2", 3},
    {20204, "TWBoardDataRemovedMsg", "OnWBoardDataRemoved(szWBoardID=$0, nPageID=$1, szDataID=$2)",
     "WBoardID=$0;PageID=$1;DataID=$2", -1},
    {20210, "TWBoardPrintBeginMsg", "OnWBoardPrintBegin(szWBoardID=$0, szFileName=$1)",
     "WBoardID=$0;FileName=$1", -1},
    {20211, "TWBoardPrintNewPageMsg", "OnWBoardPrintNewPage(szWBoardID=$0, szFileID=$1, nPageID=$2)",
     "WBoardID=$0;FileID=$1;PageID=$2", -1},
    {20212, "TWBoardPrintEndMsg", "OnWBoardPrintEnd(szWBoardID=$0, nResult=$1)", "WBoardID=$0;PrintResult=$1",
     -1},
    {20213, "TWBoardPrintCanceledMsg", "OnWBoardPrintCanceled(szWBoardID=$0)", "WBoardID=$0", -1},
    // VideoMixer
    {21601, "TMixerCreateResultMsg",
     "OnMixerCreateResult(szMixerDeviceID=$0, nMixerLayout=$1, nMixerWidth=$2, nMixerHeight=$3)",
     "MixerDeviceID=$0;MixerLayout=$1;MixerWidth=$2;MixerHeight=$3", -1},
    {21602, "TMixerDestroyResultMsg", "OnMixerDestroyResult(szMixerDeviceID=$0)", "MixerDeviceID=$0", -1},
    {21603, "TMixerVideoDeviceAddResultMsg",
     "OnMixerVideoDeviceAddResult(szMixerDeviceID=$0, nDstUserID=$1, szVideoDeviceID=$2, nPosition=$3)",
     "MixerDeviceID=$0;DstUserID=$1;VideoDeviceID=$2;Position=$3", -1},
    {21604, "TMixerVideoDeviceRemoveResultMsg",
     "OnMixerVideoDeviceRemoveResult(szMixerDeviceID=$0, nDstUserID=$1, szVideoDeviceID=$2)",
     "MixerDeviceID=$0;DstUserID=$1;VideoDeviceID=$2", -1},
    // Vote
    {21401, "TVoteCreatedMsg",
     "OnVoteCreated(szVoteID=$0, szVoteTitle=$1, nStatus=$2, nTotalUserCount=$3, pQuestionsMem=$p4, "
     "nQuestionsLen=$n4)",
     "VoteID=$0;VoteTitle=$1;Status=$2;TotalUserCount=$3", 4},
    {21402, "TVoteDestroyedMsg", "OnVoteDestroyed(szVoteID=$0)", "VoteID=$0", -1},
    {21403, "TVoteContentChangedMsg",
     "OnVoteContentChanged(szVoteID=$0, szVoteTitle=$1, pQuestionsMem=$p2, nQuestionsLen=$n2)",
     "VoteID=$0;VoteTitle=$1", 2},
    {21404, "TVoteStatusChangedMsg", "OnVoteStatusChanged(szVoteID=$0, nStatus=$1)", "VoteID=$0;Status=$1",
     -1},
    {21405, "TVoteTotalUserCountChangedMsg", "OnVoteTotalUserCountChanged(szVoteID=$0, nTotalUserCount=$1)",
     "VoteID=$0;TotalUserCount=$1", -1},
    {21406, "TVoteRecvAnswerMsg", "OnVoteRecvAnswer(szVoteID=$0, nUserID=$1, szAnswersXml=$p2)",
     "VoteID=$0;UserID=$1", 2},
    // FileTrans
    {21101, "TFileTransIMFileInviteMsg",
     "OnFileTransIMFileInvite(nFromUserID=$0, szFileID=$1, szFileName=$2, nFileBytes=$3, szUrl=$4, "
     "nLineType=$5)",
     "FromUserID=$0;FileID=$1;FileName=$2;FileBytes=$3;DownloadURL=$4;LineType=$5", -1},
    {21102, "TFileTransIMFileAcceptedMsg", "OnFileTransIMFileAccepted(szFileID=$0)", "FileID=$0", -1},
    {21103, "TFileTransIMFileRefusedMsg", "OnFileTransIMFileRefused(szFileID=$0)", "FileID=$0", -1},
    {21020, "TFileTransGroupFilesReportMsg", "OnGroupFilesReport(nGroupType=$0, nGroupID=$1, szFilesXml=$p2)",
     "GroupType=$0;GroupID=$1", 2},
    {21018, "TFileTransGroupFileAddedMsg", "OnGroupFileAdded(nGroupType=$0, nGroupID=$1, szFileXml=$2)",
     "GroupType=$0;GroupID=$1;FileXml=$2", -1},
    {21019, "TFileTransGroupFileDeletedMsg", "OnGroupFileDeleted(nGroupType=$0, nGroupID=$1, szFileID=$2)",
     "GroupType=$0;GroupID=$1;FileID=$2", -1},
    {21021, "TFileTransGroupFileRenamedMsg",
     "OnGroupFileRenamed(nGroupType=$0, nGroupID=$1, szFileID=$2, szNewName=$3)",
     "GroupType=$0;GroupID=$1;FileID=$2;NewName=$3", -1},
    {21104, "TFileTransBeginMsg", "OnFileTransBegin(szFileID=$0, ATransType=$1, nFileSize=$2)",
     "FileID=$0;TransType=$1;FileSize=$2", -1},
    {21105, "TFileTransProgressMsg", "", "FileID=$0;BytesTransed=$1;TransType=$2", -1},
    {21106, "TFileTransEndMsg",
     "OnFileTransEnd(szFileID=$0, szFileName=$1, nFileSize=$2, nTransType=$3, szUrl=$4)",
     "FileID=$0;FileName=$1;FileSize=$2;TransType=$3;URL=$4", -1},
    {21108, "TFileTransFailureMsg", "OnFileTransTransFailure(szFileID=$0, nErrorCode=$1, nTransType=$2)",
     "FileID=$0;ErrorCode=$1;TransType=$2", -1},
    {21107, "TFileTransCanceledMsg", "OnFileTransCanceled(szFileID=$0)", "FileID=$0", -1},
    // AppShare
    {20901, "TAppShareImChatInviteMsg",
     "OnAppShareImChatInvite(szSessionID=$0, nFromUserID=$1, nHostUserID=$2)",
     "SessionID=$0;FromUserID=$1;HostUserID=$2", -1},
    {20902, "TAppShareImChatAcceptedMsg", "OnAppShareImChatAccepted(szSessionID=$0)", "SessionID=$0", -1},
    {20903, "TAppShareImChatRefusedMsg", "OnAppShareImChatRefused(szSessionID=$0)", "SessionID=$0", -1},
    {20904, "TAppShareImChatClosedMsg", "OnAppShareImChatClosed(szSessionID=$0)", "SessionID=$0", -1},
    {20905, "TAppShareImControlApplyMsg", "OnAppShareImControlApply(szSessionID=$0)", "SessionID=$0", -1},
    {20907, "TAppShareImControlAcceptedMsg", "OnAppShareImControlAccepted(szSessionID=$0)", "SessionID=$0",
     -1},
    {20908, "TAppShareImControlRefusedMsg", "OnAppShareImControlRefused(szSessionID=$0)", "SessionID=$0", -1},
    {20906, "TAppShareImControlReleasedMsg", "OnAppShareImControlReleased(szSessionID=$0)", "SessionID=$0",
     -1},
    {20526, "TAppShareRecvControlDataMsg", "OnAppShareControlDataReport(szDeviceID=$0, szDataXml=$p1)",
     "DeviceID=$0", 1},
    {21028, "TAppShareGroupCreatedMsg",
     "OnAppShareCreated(nGroupType=$0, nGroupID=$1, nHostUserID=$2, szDeviceID=$3)",
     "GroupType=$0;GroupID=$1;HostUserID=$2;DeviceID=$3", -1},
    {21029, "TAppShareGroupDestroyedMsg", "OnAppShareDestroyed(szDeviceID=$0)", "DeviceID=$0", -1},
    // Email
    {21301, "TEmailStartDetectResultMsg", "OnStartDetectResult(nResult=$0)", "StartResult=$0", -1},
    {21302, "TEmailStopDetectResultMsg", "OnStopDetectResult(nResult=$0)", "StopResult=$0", -1},
    {21303, "TEmailMailsReportMsg", "OnEmailReport(szMailsXml=$p0)", "", 0},
    {21304, "TEmailTestConnectResultMsg", "OnTestConnectResult(nResult=$0)", "TestResult=$0", -1},
    // Sms
    {20801, "TSmsSendTextResultMsg", "OnSmsSendTextResult(nSessionID=$0, szMobilePhone=$1, nResult=$2)",
     "SessionID=$0;PhoneNumber=$1;SendResult=$2", -1},
    {20802, "TSmsRecvTextMsg", "OnSmsRecvText(szMobilePhone=$0, szText=$1, nTime=$2)",
     "PhoneNumber=$0;Text=$1;TimeUTC=$2", -1},
    // Update
    {20011, "TUpdateNewVersionFoundMsg", "OnUpdateNewVersionFound(szSetupFile=$0, szInfoFile=$1)",
     "SetupFile=$0;InfoFile=$1", -1},
    {20013, "TUpdateDownloadBeginMsg", "OnUpdateDownloadBegin(nFileSize=$0)", "FileSize=$0", -1},
    {20014, "TUpdateDownloadProgressMsg", "", "BytesTransed=$0", -1},
    {20015, "TUpdateDownloadEndMsg", "OnUpdateDownloadEnd(nResult=$0)", "DownloadResult=$0", -1},
    // Sip
    {20701, "TSipImChatInviteMsg", "OnSipImChatInvite(szURI=$0, bVideo=$t1)", "URI=$0;Video=$1", -1},
    {20702, "TSipImChatAcceptedMsg", "OnSipImChatAccepted(szURI=$0, bVideo=$t1)", "URI=$0;Video=$1", -1},
    {20703, "TSipImChatFailureMsg", "OnSipImChatFailure(szURI=$0, nErrorCode=$1)", "URI=$0;Error=$1", -1},
    {20704, "TSipImChatClosedMsg", "OnSipImChatClosed(szURI=$0)", "URI=$0", -1},
    {20706, "TSipMicMaxVolumeReportMsg", "OnSipMicMaxVolumeReport(nVolume=$0)", "Volume=$0", -1},
    {20708, "TSipMicMuteChangedMsg", "OnSipMicMuteChanged(bMuted=$0)", "Muted=$0", -1},
    {20707, "TSipSpkMaxVolumeReportMsg", "OnSipSpkMaxVolumeReport(nVolume=$0)", "Volume=$0", -1},
    {20709, "TSipSpkMuteChangedMsg", "OnSipSpkMuteChanged(bMuted=$0)", "Muted=$0", -1},
    {20710, "TSipCurrentLevelMsg", "", "SpkLevel=$0;MicLevel=$1", -1},
    {20711, "TSipLocalVideoHwndMsg", "OnSipLocalVideoHwnd(hWindow=$0)", "Window=$0", -1},
    {20712, "TSipRemoteVideoHwndMsg", "OnSipRemoteVideoHwnd(hWindow=$0)", "Window=$0", -1},
    {21026, "TSipInviteSipH323ResultMsg",
     "OnInviteSipH323Result(nGroupType=$0, nGroupID=$1, nSipH323OperType=$2, szCallURI=$3, "
     "nSipH323UserID=$4, nCallStatus=$5)",
     "GroupType=$0;GroupID=$1;SipH323OperType=$2;CallURI=$3;SipH323UserID=$4;CallStatus=$5", -1},
    {21027, "TSipSipH323DestroyedMsg",
     "OnSipH323Destroyed(nGroupType=$0, nGroupID=$1, nSipH323OperType=$2, szURI=$3, nSipH323UserID=$4)",
     "GroupType=$0;GroupID=$1;SipH323OperType=$2;URI=$3;SipH323UserID=$4", -1},
    // Record
    {20516, "TRecordSettingsReportMsg", "OnRecordSettingsReport(szParamsXml=$p0)", "", 0},
    {20517, "TRecordRecordErrorMsg", "OnLocalRecordError(nErrorCode=$0)", "ErrorCode=$0", -1},
    {20518, "TRecordStatusChangedMsg", "OnRecordStatusChanged(nStatus=$0)", "Status=$0", -1},
    {20523, "TRecordLocalRecordStartedMsg", "OnLocalRecordStarted(szFileName=$0, nResult=$1)",
     "FileName=$0;DoResult=$1", -1},
    {20524, "TRecordLocalRecordStopedMsg", "OnLocalRecordStoped(szSavePath=$0, nResult=$1)",
     "SavePath=$0;DoResult=$1", -1},
    {20116, "TRecordVodListReportMsg", "OnVodListReport(nConfID=$0, szVodsXml=$p1)", "ConfID=$0", 1},
    {21501, "TRecordVodAddedMsg", "OnVodAdded(nGroupID=$0, szVodXml=$1)", "GroupID=$0;VodXml=$1", -1},
    {21502, "TRecordVodDeletedMsg", "OnVodDeleted(nGroupID=$0, szVodID=$1)", "GroupID=$0;VodID=$1", -1},
    {21503, "TRecordVodSnapshotReportMsg", "OnVodSnapshotReport(szVodID=$0, szFileName=$1)",
     "VodID=$0;FileName=$1", -1},
    {21504, "TRecordLiveBroadcastStartedMsg", "OnLiveBroadcastStarted(nGroupID=$0, szVodXml=$1)",
     "GroupID=$0;VodXml=$1", -1},
    {21505, "TRecordLiveBroadcastStopedMsg", "OnLiveBroadcastStoped(nGroupID=$0, nUserID=$1, szVodID=$2)",
     "GroupID=$0;UserID=$1;VodID=$2", -1},
    // FileBox
    {20301, "TFileCabBaseInfoReportMsg",
     "OnFileCabBaseInfoReport(nFileCabType=$0, nDestObjectID=$1, szFileCabXml=$2)",
     "FileCabType=$0;DestObjectID=$1;FileCabXml=$2", -1},
    {20302, "TFileCabBaseInfoModifiedMsg", "OnFileCabBaseInfoModified(nFileCabID=$0, szFileCabXml=$1)",
     "FileCabID=$0;FileCabXml=$1", -1},
    {20306, "TFileCabCreateFolderResultMsg",
     "OnFileCabCreateFolderResult(nUserID=$0, nFileCabID=$1, nParentFolderID=$2, szFolderXml=$3, nResult=$4)",
     "UserID=$0;FileCabID=$1;ParentFolderID=$2;FolderXml=$3;DoResult=$4", -1},
    {20307, "TFileCabDeleteFolderResultMsg",
     "OnFileCabDeleteFolderResult(nUserID=$0, nFileCabID=$1, nFolderID=$2, nResult=$3)",
     "UserID=$0;FileCabID=$1;FolderID=$2;DoResult=$3", -1},
    {20305, "TFileCabFolderContentReportMsg",
     "OnFileCabFolderContentReport(nFileCabID=$0, nFolderID=$1, szFoldersXml=$p2, szFilesXml=$p3)",
     "FileCabID=$0;FolderID=$1", -2},
    {20309, "TFileCabRenameFolderResultMsg",
     "OnFileCabRenameFolderResult(nUserID=$0, nFileCabID=$1, nFolderID=$2, szNewName=$3, nResult=$4)",
     "UserID=$0;FileCabID=$1;FolderID=$2;NewName=$3;DoResult=$4", -1},
    {20311, "TFileCabMoveFolderResultMsg",
     "OnFileCabMoveFolderResult(nUserID=$0, nFileCabID=$1, nFromFolderID=$2, nToFolderID=$3, nFolderID=$4, "
     "nResult=$5)",
     "UserID=$0;FileCabID=$1;FromFolderID=$2;ToFolderID=$3;FolderID=$4;DoResult=$5", -1},
    {20303, "TFileCabUploadFileResultMsg",
     "OnFileCabUploadFileResult(nUserID=$0, nFileCabID=$1, nFolderID=$2, szFileXml=$3, nResult=$4)",
     "UserID=$0;FileCabID=$1;FolderID=$2;FileXml=$3;DoResult=$4", -1},
    {20304, "TFileCabDeleteFileResultMsg",
     "OnFileCabDeleteFileResult(nUserID=$0, nFileCabID=$1, nFolderID=$2, szFileID=$3, nResult=$4)",
     "UserID=$0;FileCabID=$1;FolderID=$2;FileID=$3;DoResult=$4", -1},
    {20308, "TFileCabRenameFileResultMsg",
     "OnFileCabRenameFileResult(nUserID=$0, nFileCabID=$1, nFolderID=$2, szFileID=$3, szNewName=$4, "
     "nResult=$5)",
     "UserID=$0;FileCabID=$1;FolderID=$2;FileID=$3;NewName=$4;DoResult=$5", -1},
    {20310, "TFileCabMoveFileResultMsg",
     "OnFileCabMoveFileResult(nUserID=$0, nFileCabID=$1, nFromFolderID=$2, nToFolderID=$3, szFileID=$4, "
     "nResult=$5)",
     "UserID=$0;FileCabID=$1;FromFolderID=$2;ToFolderID=$3;FileID=$4;DoResult=$5", -1},
    // FileBox slot 12: no callback
    {20312, nullptr, "", "", -1},
};

// Adds nothing to the shared fixture; the separate name keeps this suite's tests apart from those
// of ApiCallbacks.
class ApiFamilyCallbacks : public ApiDeliveryTest {};

TEST_F(ApiFamilyCallbacks, EverySlotPostsItsMessageWithFieldsPayloadAndLogLine) {
  // The table has one entry for each of the 150 slots, so the rows outnumber it by one. That is
  // why its size is not compared with the row count here. A new slot in one of these families
  // changes the row count and needs a table entry too.
  const std::vector<CallbackRow> rows =
      FamilyRows({"Audio", "Conf", "Video", "WBoard", "VideoMixer", "Vote", "FileTrans", "AppShare", "Email",
                  "Sms", "Update", "Sip", "Record", "FileBox"});
  // 150 slots, and the mixer's created event a second time with its trailing frame rate.
  ASSERT_EQ(rows.size(), 151u);
  CheckEverySlot(rows, kFamilyExpected);
}

// A Boolean item above 1 is True; the log line shows the flag the callback got.
TEST_F(ApiFamilyCallbacks, MuteItemsAboveOneAreTrue) {
  Listen(TAudioMicMuteChangedMsg::StaticClassInfo());
  Listen(TSipSpkMuteChangedMsg::StaticClassInfo());
  ParamXml audio;
  // AddItem writes the type and the text as given, which lets the test pass the Boolean text "2".
  // The two ids before it fill the positions of GroupID and UserID.
  audio.AddLongLong(7).AddLongLong(8).AddItem("bool", "2", nullptr);
  guicore::Inject(hubrix::msg::kOnAudioMicMute, audio.ToString());
  ParamXml sip;
  // The SIP event has the flag as its only item, so the same text is tried at position 0 as well.
  sip.AddItem("bool", "2", nullptr);
  guicore::Inject(hubrix::msg::kOnSipAudioSpeakerMute, sip.ToString());
  ASSERT_TRUE(WaitDelivered(2));
  // The index follows the order of injection: audio first, then SIP. Each cast depends on that
  // order, so swapping the two injections means swapping these lines.
  EXPECT_TRUE(static_cast<const TAudioMicMuteChangedMsg&>(*m_delivered[0].msg).Muted);
  EXPECT_TRUE(static_cast<const TSipSpkMuteChangedMsg&>(*m_delivered[1].msg).Muted);
}

// Levels and progress keep coming during a call or a transfer: none of them
// writes a log line, and the SIP level report keeps its order (speaker, mic).
TEST_F(ApiFamilyCallbacks, PeriodicReportsPostWithoutLogLines) {
  // Doubles as the number of reports seen and the index of the next one expected, so a lost or
  // reordered report fails the comparisons in the handler.
  int sipReports = 0;
  MsgMonitor().AddListener<TSipCurrentLevelMsg>(&m_listener, [&](TSipCurrentLevelMsg& msg) {
    // Speaker levels climb from 30 to 49 while microphone levels fall from 70 to 51. The two
    // ranges never meet, so swapped fields fail on any report: the first must read 30 and 70, the
    // last 49 and 51.
    EXPECT_EQ(msg.SpkLevel, 30 + sipReports);
    EXPECT_EQ(msg.MicLevel, 70 - sipReports);
    ++sipReports;
  });
  int last = 0;
  // The end event serves as a marker. It is injected last, and messages arrive in the order they
  // were posted, so once it is seen the 120 periodic ones before it have been delivered.
  MsgMonitor().AddListener<TUpdateDownloadEndMsg>(&m_listener, [&](TUpdateDownloadEndMsg&) { ++last; });
  // Each pass injects one event of each of the six kinds whose log template in the table is empty.
  // Another kind that is to stay out of the log belongs in this loop as well.
  for (int i = 0; i < 20; ++i) {
    ParamXml level;
    level.AddInt(i);
    guicore::Inject(hubrix::msg::kOnAudioMicCurrentLevel, level.ToString());
    ParamXml speaker;
    // The speaker level names its user first, whereas the microphone level above has the value as
    // its only item.
    speaker.AddLongLong(5).AddInt(i);
    guicore::Inject(hubrix::msg::kOnAudioSpeakerCurrentLevel, speaker.ToString());
    ParamXml bitRate;
    // This event carries its custom data in a pointer-sized value, so the small number 9 is turned
    // into a pointer. It is only a number here, and the test never dereferences it.
    bitRate.AddPointer(reinterpret_cast<const void*>(std::uintptr_t{9})).AddInt(512 + i);
    guicore::Inject(hubrix::msg::kOnVideoBitRateReport, bitRate.ToString());
    ParamXml sipLevel;
    sipLevel.AddInt(30 + i).AddInt(70 - i);
    guicore::Inject(hubrix::msg::kOnSipAudioCurrentLevel, sipLevel.ToString());
    ParamXml progress;
    // The byte count starts at 5 * 2^30, beyond 32 bits, as a large transfer would report it.
    progress.AddString("f-1").AddLongLong(5368709120LL + i).AddInt(2);
    guicore::Inject(hubrix::msg::kOnFileTransProgress, progress.ToString());
    ParamXml download;
    // Starts at 3 * 2^32, so the low 32 bits hold nothing but the loop index. A shortened value
    // would look like a download that has only just begun.
    download.AddLongLong(4294967296LL * 3 + i);
    guicore::Inject(hubrix::msg::kOnUpdateDownloadProgress, download.ToString());
  }
  ParamXml end;
  end.AddInt(0);
  guicore::Inject(hubrix::msg::kOnUpdateDownloadEnd, end.ToString());
  // Waits for the marker, not for a count of periodic messages, since only the SIP reports have a
  // listener of their own here.
  ASSERT_TRUE(guicore::ProcessUntil([&] { return last == 1; }));
  // Makes sure the periodic messages really came through. Without it, an empty log could also mean
  // that nothing had been posted.
  EXPECT_EQ(sipReports, 20);
  const std::vector<Logged> logged = Logs().Take();
  // Of the 121 events only the marker may leave a line. Its presence also shows that logging was
  // working during the test, so the silence of the others counts as evidence.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].text, QStringLiteral("Facadex.OnUpdateDownloadEnd(nResult=0)"));
}

// Sizes above 4 GiB and times above 2^31 keep their 64 bits.
TEST_F(ApiFamilyCallbacks, SizesAndTimesKeepTheir64Bits) {
  Listen(TFileTransIMFileInviteMsg::StaticClassInfo());
  Listen(TSmsRecvTextMsg::StaticClassInfo());
  ParamXml invite;
  // The items are sender, file id, file name, size, address and line type. The size is 6 * 2^30:
  // its low 32 bits alone are 2^31, which a signed 32-bit field would show as -2147483648.
  invite.AddLongLong(2)
      .AddString("f-1")
      .AddString("big.iso")
      .AddLongLong(6442450944LL)
      .AddString("http://h/f")
      .AddInt(1);
  guicore::Inject(hubrix::msg::kOnFileTransImFileInvite, invite.ToString());
  ParamXml sms;
  // The time lies 17 seconds past 2^31. Held in a signed 32-bit field it would wrap to
  // -2147483631, a date long before 1970.
  sms.AddString("13800000000").AddString("hi").AddLongLong(2147483648LL + 17);
  guicore::Inject(hubrix::msg::kOnSmsRecvText, sms.ToString());
  ASSERT_TRUE(WaitDelivered(2));
  // Compares with the full 64-bit literal, so a loss at any stage between the parameter text and
  // the message field is caught.
  EXPECT_EQ(static_cast<const TFileTransIMFileInviteMsg&>(*m_delivered[0].msg).FileBytes, 6442450944LL);
  EXPECT_EQ(static_cast<const TSmsRecvTextMsg&>(*m_delivered[1].msg).TimeUTC, 2147483648LL + 17);
}

// Data blocks are copied by their length: zero bytes stay, an empty block
// gives an empty stream.
TEST_F(ApiFamilyCallbacks, WhiteboardAndVoteBlocksKeepZeroBytesAndMayBeEmpty) {
  Listen(TWBoardDataAddedMsg::StaticClassInfo());
  Listen(TVoteCreatedMsg::StaticClassInfo());
  // The length is given because the constructor would otherwise stop at the first zero and yield
  // an empty array. Zeros at the start, in the middle and at the end cover both a copy that stops
  // early and one that trims the tail.
  const QByteArray zeros("\0\0a\0", 4);
  // The first pass sends the four-byte block and the second the empty one, with a whiteboard event
  // and then a vote event in each. The deliveries are therefore whiteboard, vote, whiteboard,
  // vote.
  for (const QByteArray& block : {zeros, QByteArray()}) {
    ParamXml data;
    // An empty QByteArray still returns a valid pointer from constData, so null is passed
    // explicitly. This makes the second pass cover a null pointer together with length 0.
    data.AddString("wb-1").AddInt(3).AddString("d-1").AddBytes(block.isEmpty() ? nullptr : block.constData(),
                                                               static_cast<int>(block.size()));
    guicore::Inject(hubrix::msg::kOnWBoardDataAdded, data.ToString());
    ParamXml vote;
    // The vote has four items before its block, so the data sits at position 4, against position 3
    // for the whiteboard.
    vote.AddString("v-1").AddString("title").AddInt(1).AddInt(9).AddBytes(
        block.isEmpty() ? nullptr : block.constData(), static_cast<int>(block.size()));
    guicore::Inject(hubrix::msg::kOnVoteCreated, vote.ToString());
  }
  // Two blocks and two events each make four messages, and the checks below index all four.
  ASSERT_TRUE(WaitDelivered(4));
  EXPECT_EQ(m_delivered[0].payload, zeros);
  EXPECT_EQ(m_delivered[1].payload, zeros);
  // Qt treats a null and an empty byte array as equal, so this passes for either form of an empty
  // payload.
  EXPECT_EQ(m_delivered[2].payload, QByteArray());
  EXPECT_EQ(m_delivered[3].payload, QByteArray());
  // Checks the fields next to the block as well, since a block read from the wrong position would
  // shift them.
  const auto& added = static_cast<const TWBoardDataAddedMsg&>(*m_delivered[0].msg);
  EXPECT_EQ(added.WBoardID, QStringLiteral("wb-1"));
  EXPECT_EQ(added.PageID, 3);
  EXPECT_EQ(added.DataID, QStringLiteral("d-1"));
}

TEST_F(ApiFamilyCallbacks, FolderContentCarriesBothListsAndSeparatesThemInTheLog) {
  // Holds copies of the messages, so both payloads can be examined after the handlers have
  // returned. The payload entry in m_delivered is a single byte array, and this message has two.
  std::vector<std::unique_ptr<TFileCabFolderContentReportMsg>> reports;
  MsgMonitor().AddListener<TFileCabFolderContentReportMsg>(
      &m_listener, [&](TFileCabFolderContentReportMsg& msg) {
        auto copy = std::make_unique<TFileCabFolderContentReportMsg>();
        // Copying through Assign puts that method into the main path too: a list it failed to copy
        // would make the checks on the reports fail.
        copy->Assign(&msg);
        reports.push_back(std::move(copy));
      });
  // The expected divider is a line break, 49 dashes and another line break, 53 bytes in all, each
  // break being a carriage return and a line feed. It has to match the logged data byte for byte.
  const QByteArray separator = "\r\n" + QByteArray(49, '-') + "\r\n";
  // The file id is one character of three UTF-8 bytes, which shows that the text passes through
  // without being re-encoded.
  const std::string files = "<files><file id=\"\xE6\x96\x87\"/></files>";
  ParamXml empty;
  // The cabinet id is 2^32 + 1, so a 32-bit copy would turn it into 1. The folder list is an empty
  // text, but it is still passed, because the file list has to stay at position 3.
  empty.AddLongLong(4294967297LL).AddLongLong(12).AddString("").AddString(files);
  guicore::Inject(hubrix::msg::kOnFileBoxEnumFiles, empty.ToString());
  ParamXml both;
  // The second report fills both lists, to show where the divider goes between them.
  both.AddLongLong(1).AddLongLong(2).AddString("<folders/>").AddString(files);
  guicore::Inject(hubrix::msg::kOnFileBoxEnumFiles, both.ToString());
  ASSERT_TRUE(guicore::ProcessUntil([&] { return reports.size() == 2; }));
  EXPECT_EQ(reports[0]->FileCabID, 4294967297LL);
  EXPECT_EQ(reports[0]->FolderID, 12);
  // An empty folder list must stay empty and must not take over the file list that follows it.
  EXPECT_EQ(reports[0]->GetFoldersXmlSize(), 0);
  EXPECT_EQ(reports[0]->FilesXml(), QByteArray::fromStdString(files));
  EXPECT_EQ(reports[1]->FoldersXml(), QByteArray("<folders/>"));
  // Taken after both reports have arrived. The size is asserted next because the checks after it
  // read entries 0 and 1.
  const std::vector<Logged> logged = Logs().Take();
  ASSERT_EQ(logged.size(), 2u);
  // The two lists are logged as addresses that differ from run to run, so they are masked before
  // the comparison. The large cabinet id must appear in full.
  EXPECT_EQ(MaskPointers(logged[0].text),
            QStringLiteral("Facadex.OnFileCabFolderContentReport(nFileCabID=4294967297, nFolderID=12, "
                           "szFoldersXml=0x?, szFilesXml=0x?)"));
  // The divider is written even when there are no folders. A reader of the log can thus tell that
  // what follows it is the file list.
  EXPECT_EQ(logged[0].data, separator + QByteArray::fromStdString(files));
  EXPECT_EQ(logged[1].data, "<folders/>" + separator + QByteArray::fromStdString(files));

  // Assign copies both payloads byte for byte, zero bytes included.
  TFileCabFolderContentReportMsg source;
  source.FolderID = 5;
  // The explicit length carries the zero in the middle; measured as a C string, the text would end
  // after its first letter.
  source.SetFoldersXml("a\0b", 3);
  source.SetFilesXml("\0", 1);
  TFileCabFolderContentReportMsg target;
  // The target starts with a longer file list than the source. Assign must replace it: leftovers
  // from "old" or an appended byte would break the comparison with a single zero byte.
  target.SetFilesXml("old", 3);
  target.Assign(&source);
  EXPECT_EQ(target.FolderID, 5);
  EXPECT_EQ(target.FoldersXml(), QByteArray("a\0b", 3));
  EXPECT_EQ(target.FilesXml(), QByteArray("\0", 1));
  // CloneMsg returns the base type, so the copy is cast back to the concrete class. The check
  // covers the folder list with its zero byte, which a plain copy of the base fields would lose.
  const std::unique_ptr<TQMsg> clone = source.CloneMsg();
  EXPECT_EQ(static_cast<const TFileCabFolderContentReportMsg&>(*clone).FoldersXml(), QByteArray("a\0b", 3));
}

// The module hands a custom-data id and a render-surface id back in
// pointer-sized values: the message holds the 32-bit ids unchanged, whatever
// their top bit.
TEST_F(ApiFamilyCallbacks, IdsInPointerSizedValuesArriveUnchanged) {
  QObject view;
  // Asking for the id registers the object, and the same number must lead back to it when the
  // result arrives. The object lives until the end of the test, so the id stays valid throughout.
  const int32_t viewId = CustomDataRegistry::Instance().IdOf(&view);
  Listen(TVideoCreateWindowEndMsg::StaticClassInfo());
  Listen(TVideoRenderSizeReportMsg::StaticClassInfo());
  // A value with its top bit set. Read as a signed 32-bit number it is -2, so this is where a
  // range check or a careless widening would change it.
  const std::uint32_t surface = 0xFFFFFFFEu;
  ParamXml window;
  // The items are device id, custom data and render surface. The surface is widened from an
  // unsigned type, so on a 64-bit platform its upper half is zero: 0x00000000FFFFFFFE.
  window.AddString("cam-1")
      .AddPointer(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(viewId)))
      .AddPointer(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(surface)));
  guicore::Inject(hubrix::msg::kOnVideoWindowSet, window.ToString());
  // A value that was sign-extended on its way gives the same id.
  ParamXml size;
  size.AddPointer(
          reinterpret_cast<const void*>(static_cast<std::uintptr_t>(static_cast<std::int64_t>(viewId))))
      .AddInt(640)
      .AddInt(480);
  guicore::Inject(hubrix::msg::kOnVideoSizeReport, size.ToString());
  ASSERT_TRUE(WaitDelivered(2));
  const auto& created = static_cast<const TVideoCreateWindowEndMsg&>(*m_delivered[0].msg);
  EXPECT_EQ(created.CustomData, viewId);
  // Compares the 32 bits as an unsigned number, so the sign of the field's own type plays no part.
  EXPECT_EQ(static_cast<std::uint32_t>(created.VideoWindow), surface);
  // This is the question a real requester asks: does the id in this message belong to me? Equal
  // numbers alone would not show that the registry still links the id to the object.
  EXPECT_TRUE(CustomDataRegistry::Instance().IsOf(created.CustomData, &view));
  const auto& sized = static_cast<const TVideoRenderSizeReportMsg&>(*m_delivered[1].msg);
  EXPECT_EQ(sized.CustomData, viewId);
  // The width follows the pointer-sized item, so a correct value also shows that the item was read
  // as one whole position.
  EXPECT_EQ(sized.VideoWidth, 640);
}

// A result that comes back after its requester is gone is nobody's: a new
// object (possibly at the same address) does not take it for its own.
TEST_F(ApiFamilyCallbacks, StaleCustomDataIdsReachNoOnesHandlerAsMine) {
  auto player = std::make_unique<QObject>();
  // Keeps the number beyond the life of its object, as a request still on its way would.
  const int32_t staleId = CustomDataRegistry::Instance().IdOf(player.get());
  // Destroyed before the next object is created, so that the allocator may hand out the same
  // address again.
  player.reset();
  auto other = std::make_unique<QObject>();
  // The new object must get another id even if it has the old address. An id derived from the
  // address, or an entry left behind under it, could fail here.
  EXPECT_NE(CustomDataRegistry::Instance().IdOf(other.get()), staleId);
  int mine = 0;
  // Counts handler calls apart from matches. Without it, a count of zero matches would also be
  // reached if no message had arrived.
  int seen = 0;
  MsgMonitor().AddListener<TAudioPlayStopResultMsg>(other.get(), [&](TAudioPlayStopResultMsg& msg) {
    ++seen;
    // Handlers receive every message of their class, whoever asked for it, so a requester has to
    // compare the id before acting on the result.
    if (CustomDataRegistry::Instance().IsOf(msg.CustomData, other.get())) ++mine;
  });
  MsgMonitor().AddListener<TVideoRenderTypeReportMsg>(other.get(), [&](TVideoRenderTypeReportMsg& msg) {
    ++seen;
    if (CustomDataRegistry::Instance().IsOf(msg.CustomData, other.get())) ++mine;
  });
  ParamXml played;
  // The audio event carries the id as a plain integer, whereas the video event below carries it in
  // a pointer-sized value. Both ways must give the same answer.
  played.AddString("/tmp/v.wav").AddInt(staleId).AddInt(0);
  guicore::Inject(hubrix::msg::kOnAudioPlayStop, played.ToString());
  ParamXml render;
  render.AddPointer(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(staleId))).AddInt(2);
  guicore::Inject(hubrix::msg::kOnVideoRenderTypeReport, render.ToString());
  // Both results must have reached the handlers before the number of matches means anything.
  ASSERT_TRUE(guicore::ProcessUntil([&] { return seen == 2; }));
  EXPECT_EQ(mine, 0);
  // The registry itself must have forgotten the old id, so a lookup by number gives null and not a
  // pointer to the destroyed object.
  EXPECT_TRUE(CustomDataRegistry::Instance().Find(staleId).isNull());
}

// Events that modules send synchronously, sent from a thread of the test:
// each callback only posts, and the GUI thread delivers them in order.
TEST_F(ApiFamilyCallbacks, SentEventsFromAModuleThreadArriveOnTheGuiThread) {
  // Describes one event to send: its number, one letter per item for MakeSample, and the class
  // expected to arrive. The class is held by pointer, so the info object has to outlive the row.
  struct SentRow {
    int eventId;
    const char* items;
    const TClassInfo* info;
  };
  // The letters follow the items of the table at the top: "LLI" for 20410 lines up with GroupID,
  // UserID and Volume, and "SIII" for 21601 with the device id, layout, width and height.
  const std::vector<SentRow> rows = {
      {20410, "LLI", &TAudioSpkMaxVolumeReportMsg::StaticClassInfo()},
      {20411, "LLB", &TAudioMicMuteChangedMsg::StaticClassInfo()},
      {20412, "LLB", &TAudioSpkMuteChangedMsg::StaticClassInfo()},
      {20507, "SLS", &TVideoImChatClosedMsg::StaticClassInfo()},
      {20112, "S", &TConfSyncVideoToMobileOpenedMsg::StaticClassInfo()},
      {20113, "LS", &TConfSyncVideoToMobileCanceledMsg::StaticClassInfo()},
      {21107, "S", &TFileTransCanceledMsg::StaticClassInfo()},
      {21601, "SIII", &TMixerCreateResultMsg::StaticClassInfo()},
  };
  // Listeners are registered on the GUI thread before the module thread starts, so no event can
  // come before its listener.
  for (const SentRow& row : rows) Listen(*row.info);
  // The thread only reads the rows and creates a fresh sample for each event. The delivered
  // messages are left to the GUI thread, so the two share no data that changes.
  std::thread module([&] {
    for (const SentRow& row : rows) {
      Sample sample;
      MakeSample(row.items, sample);
      // The last argument sends the event, so the callback runs on this thread before the call
      // returns. The posts are therefore made in row order.
      guicore::Inject(row.eventId, sample.params.ToString(), true);
    }
  });
  // The GUI thread is blocked here and runs no events. A callback that waited for it would never
  // return, and the test would hang instead of passing.
  module.join();
  ASSERT_TRUE(WaitDelivered(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Position i must hold the class of row i, which checks order and class together. The index is
    // printed on failure to name the row.
    EXPECT_EQ(m_delivered[i].msg->ClassName(), rows[i].info->ClassName()) << i;
    // The fixture notes the thread at delivery. The callback ran on the module thread, so a
    // message handed over directly would be caught here.
    EXPECT_TRUE(m_delivered[i].onGuiThread) << i;
  }
}

// Uses a plain test without the fixture, since it only sets a field and calls a method of the
// message. One object is reused for the three kinds, which shows that the kind is worked out from
// the current SessionID on each call and not remembered.
TEST(ApiFamilyMessages, AudioSessionKindFollowsTheSessionId) {
  TAudioImChatInviteMsg msg;
  // The audio invite class also serves sessions of other kinds, so the kind has to be read from
  // the id and not from the message class.
  msg.SessionID = MakeMediaSessionId(kMediaSessionVideo);
  EXPECT_EQ(msg.GetSessionKind(), 1);
  msg.SessionID = MakeMediaSessionId(kMediaSessionAppShare);
  EXPECT_EQ(msg.GetSessionKind(), 2);
  // Audio comes last on purpose of the check: 0 right after 2 cannot be a leftover, whereas on a
  // fresh object it could pass for a default value.
  msg.SessionID = MakeMediaSessionId(kMediaSessionAudio);
  EXPECT_EQ(msg.GetSessionKind(), 0);
}

}  // namespace
}  // namespace quarv::apitest

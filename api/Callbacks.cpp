// The 17 registration exports: each registers the adapters of its family's
// slots with the core (CallbackSlot.h explains the adapters).

#include <cstdio>

#include "CallbackSlot.h"
#include "CoreBinding.h"
#include "facadex/Facadex.h"
#include "palvo/Log.h"

namespace facadex {
namespace {

// The family's record as last registered: the context of its adapters.
template <typename Record>
Record& Stored() {
  static Record record{};
  return record;
}

#define FACADEX_SLOT(Record, Field, Event)                                                            \
  SlotEntry<Record> {                                                                                 \
    Event, #Field, &Slot<&Record::Field>::Take, hubrix::MakeHandler<&Slot<&Record::Field>::Deliver>() \
  }
#define FACADEX_BYTES_SLOT(Record, Field, Event)                  \
  SlotEntry<Record> {                                             \
    Event, #Field, &BytesSlot<&Record::Field>::Take,              \
        hubrix::MakeHandler<BytesSlot<&Record::Field>::Deliver>() \
  }
#define FACADEX_EXTRA_SLOT(Record, Field, Event, Extra)              \
  SlotEntry<Record> {                                                \
    Event, #Field, &Slot<&Record::Field, Extra>::Take,               \
        hubrix::MakeHandler<&Slot<&Record::Field, Extra>::Deliver>() \
  }

const SlotEntry<ImCallbacks> kImSlots[] = {
    FACADEX_SLOT(ImCallbacks, OnImConnectResult, 20012),
    FACADEX_SLOT(ImCallbacks, OnImDisconnected, 20001),
    FACADEX_SLOT(ImCallbacks, OnImLogin, 20003),
    FACADEX_SLOT(ImCallbacks, OnImLogout, 20004),
    FACADEX_SLOT(ImCallbacks, OnImUserStatusReport, 20007),
    FACADEX_SLOT(ImCallbacks, OnImUserBaseInfoReport, 20008),
    FACADEX_SLOT(ImCallbacks, OnImSearchUsersResult, 20009),
    FACADEX_SLOT(ImCallbacks, OnImChangeFriendMemoNameResult, 20016),
    FACADEX_SLOT(ImCallbacks, OnImUserAvatarReport, 20010),
    FACADEX_SLOT(ImCallbacks, OnImOfflineStart, 20017),
    FACADEX_SLOT(ImCallbacks, OnImOfflineEnd, 20018),
    FACADEX_SLOT(ImCallbacks, OnImPhoneFriendCreateResult, 20705),
    FACADEX_SLOT(ImCallbacks, OnImSysNoticeReport, 21201),
    FACADEX_SLOT(ImCallbacks, OnImUserDestroyed, 21202),
    FACADEX_SLOT(ImCallbacks, OnImUserCreateValidateCode, 20019),
    FACADEX_SLOT(ImCallbacks, OnImRegisterPhoneUser, 20020),
    FACADEX_SLOT(ImCallbacks, OnImUpdateUserPwd, 20021),
};

const SlotEntry<ConfCallbacks> kConfSlots[] = {
    FACADEX_SLOT(ConfCallbacks, OnConfEnter, 20101),
    FACADEX_SLOT(ConfCallbacks, OnConfEnterEnd, 20115),
    FACADEX_SLOT(ConfCallbacks, OnConfMemberEnter, 20102),
    FACADEX_SLOT(ConfCallbacks, OnConfMemberExit, 20103),
    FACADEX_SLOT(ConfCallbacks, OnConfKicked, 20104),
    FACADEX_SLOT(ConfCallbacks, OnConfNotify, 20105),
    FACADEX_SLOT(ConfCallbacks, OnConfMuted, 20108),
    FACADEX_SLOT(ConfCallbacks, OnConfChairChanged, 20114),
    FACADEX_SLOT(ConfCallbacks, OnConfPermissionApply, 20106),
    FACADEX_SLOT(ConfCallbacks, OnConfPermissionGranted, 20107),
    FACADEX_SLOT(ConfCallbacks, OnConfSyncVideoOpened, 20109),
    FACADEX_SLOT(ConfCallbacks, OnConfSyncVideoPositionChanged, 20111),
    FACADEX_SLOT(ConfCallbacks, OnConfSyncVideoCanceled, 20110),
    FACADEX_SLOT(ConfCallbacks, OnConfSyncVideoToMobileOpened, 20112),
    FACADEX_SLOT(ConfCallbacks, OnConfSyncVideoToMobileCanceled, 20113),
    FACADEX_SLOT(ConfCallbacks, OnConfServerConnected, 20118),
    FACADEX_SLOT(ConfCallbacks, OnConfServerDisconnected, 20117),
};

const SlotEntry<AudioCallbacks> kAudioSlots[] = {
    FACADEX_SLOT(AudioCallbacks, OnAudioEnumDevices, 20408),
    FACADEX_SLOT(AudioCallbacks, OnAudioChatInvite, 20401),
    FACADEX_SLOT(AudioCallbacks, OnAudioChatAccepted, 20402),
    FACADEX_SLOT(AudioCallbacks, OnAudioChatRefused, 20403),
    FACADEX_SLOT(AudioCallbacks, OnAudioChating, 20405),
    FACADEX_SLOT(AudioCallbacks, OnAudioChatClosed, 20404),
    FACADEX_SLOT(AudioCallbacks, OnAudioMicMaxVolume, 20409),
    FACADEX_SLOT(AudioCallbacks, OnAudioMicCurrentLevel, 20406),
    FACADEX_SLOT(AudioCallbacks, OnAudioMicMute, 20411),
    FACADEX_SLOT(AudioCallbacks, OnAudioSpeakerMaxVolume, 20410),
    FACADEX_SLOT(AudioCallbacks, OnAudioSpeakerCurrentLevel, 20407),
    FACADEX_SLOT(AudioCallbacks, OnAudioSpeakerMute, 20412),
    FACADEX_SLOT(AudioCallbacks, OnAudioRecordStart, 20414),
    FACADEX_SLOT(AudioCallbacks, OnAudioRecordStop, 20415),
    FACADEX_SLOT(AudioCallbacks, OnAudioPlayStart, 20416),
    FACADEX_SLOT(AudioCallbacks, OnAudioPlayStop, 20417),
    FACADEX_SLOT(AudioCallbacks, OnAudioVoiceActiveDetect, 20413),
    FACADEX_SLOT(AudioCallbacks, OnAudioGetProperties, 20418),
};

const SlotEntry<VideoCallbacks> kVideoSlots[] = {
    FACADEX_SLOT(VideoCallbacks, OnVideoEnumDevices, 20501),
    FACADEX_SLOT(VideoCallbacks, OnVideoUserDevices, 20502),
    FACADEX_SLOT(VideoCallbacks, OnVideoChatInvite, 20503),
    FACADEX_SLOT(VideoCallbacks, OnVideoChatAccepted, 20504),
    FACADEX_SLOT(VideoCallbacks, OnVideoChatRefused, 20505),
    FACADEX_SLOT(VideoCallbacks, OnVideoChating, 20506),
    FACADEX_SLOT(VideoCallbacks, OnVideoChatClosed, 20507),
    FACADEX_SLOT(VideoCallbacks, OnVideoWindowSet, 20508),
    FACADEX_SLOT(VideoCallbacks, OnVideoSizeReport, 20525),
    FACADEX_SLOT(VideoCallbacks, OnVideoRenderTypeReport, 20514),
    FACADEX_SLOT(VideoCallbacks, OnVideoBitRateReport, 20513),
    FACADEX_SLOT(VideoCallbacks, OnVideoCaptureError, 20522),
    FACADEX_SLOT(VideoCallbacks, OnVideoTextSettingsReport, 20515),
    FACADEX_SLOT(VideoCallbacks, OnVideoCamCtrlPresetsReport, 20519),
    FACADEX_SLOT(VideoCallbacks, OnVideoCamCtrlCommandsReport, 20520),
    FACADEX_SLOT(VideoCallbacks, OnVideoCamCtrlSetTypeResult, 20521),
};

const SlotEntry<VideoMixerCallbacks> kVideoMixerSlots[] = {
    // Four items after an own creation, five (the frame rate last) after an announcement.
    FACADEX_SLOT(VideoMixerCallbacks, OnVideoMixerCreated, 21601),
    FACADEX_EXTRA_SLOT(VideoMixerCallbacks, OnVideoMixerCreated, 21601, int),
    FACADEX_SLOT(VideoMixerCallbacks, OnVideoMixerDestroyed, 21602),
    FACADEX_SLOT(VideoMixerCallbacks, OnVideoMixerDeviceAdded, 21603),
    FACADEX_SLOT(VideoMixerCallbacks, OnVideoMixerDeviceRemoved, 21604),
};

const SlotEntry<RecordCallbacks> kRecordSlots[] = {
    FACADEX_SLOT(RecordCallbacks, OnRecordSettingsReport, 20516),
    FACADEX_SLOT(RecordCallbacks, OnRecordError, 20517),
    // The event ends with the recording's target, which this callback does not take.
    FACADEX_EXTRA_SLOT(RecordCallbacks, OnRecordStatusChanged, 20518, const char*),
    FACADEX_SLOT(RecordCallbacks, OnLocalRecordStartResult, 20523),
    FACADEX_SLOT(RecordCallbacks, OnLocalRecordStopResult, 20524),
    FACADEX_SLOT(RecordCallbacks, OnRecordVodListReport, 20116),
    FACADEX_SLOT(RecordCallbacks, fnOnRecordVodAdded, 21501),
    FACADEX_SLOT(RecordCallbacks, fnOnRecordVodDeleted, 21502),
    FACADEX_SLOT(RecordCallbacks, fnOnRecordVodSnapshotReport, 21503),
    FACADEX_SLOT(RecordCallbacks, fnOnRecordLiveBroadcastStarted, 21504),
    FACADEX_SLOT(RecordCallbacks, fnOnRecordLiveBroadcastStoped, 21505),
};

const SlotEntry<WBoardCallbacks> kWBoardSlots[] = {
    FACADEX_SLOT(WBoardCallbacks, OnWBoardBlankCreated, 21022),
    FACADEX_SLOT(WBoardCallbacks, OnWBoardDocShareCreated, 21024),
    FACADEX_SLOT(WBoardCallbacks, OnWBoardDestroyed, 21023),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardEnumServerDocs, 20214),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPageListReport, 20207),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPageBackground, 20208),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPageAdded, 20205),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPageActive, 20206),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardDynPPTInfoReport, 20209),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPlaceChanged, 20217),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardDataBegin, 20215),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardDataEnd, 20216),
    FACADEX_BYTES_SLOT(WBoardCallbacks, fnOnWBoardDataAdded, 20201),
    FACADEX_BYTES_SLOT(WBoardCallbacks, fnOnWBoardDataAppend, 20202),
    FACADEX_BYTES_SLOT(WBoardCallbacks, fnOnWBoardDataChanged, 20203),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardDataDeleted, 20204),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPrintBegin, 20210),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPrintNewPage, 20211),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPrintEnd, 20212),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPrintCanceled, 20213),
};

const SlotEntry<FileBoxCallbacks> kFileBoxSlots[] = {
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxBaseInfoReport, 20301),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxModify, 20302),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxCreateFolderResult, 20306),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxDeleteFolderResult, 20307),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxEnumFiles, 20305),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxRenameFolderResult, 20309),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxMoveFolderResult, 20311),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxUploadFileResult, 20303),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxDeleteFileResult, 20304),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxRenameFileResult, 20308),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxMoveFileResult, 20310),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxCopyFileResult, 20312),
};

const SlotEntry<FileTransCallbacks> kFileTransSlots[] = {
    FACADEX_SLOT(FileTransCallbacks, OnFileTransImFileInvite, 21101),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransImFileAccepted, 21102),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransImFileRefused, 21103),
    FACADEX_SLOT(FileTransCallbacks, OnGroupFilesEnumResult, 21020),
    FACADEX_SLOT(FileTransCallbacks, OnGroupFileAdded, 21018),
    FACADEX_SLOT(FileTransCallbacks, OnGroupFileDeleted, 21019),
    FACADEX_SLOT(FileTransCallbacks, OnGroupFileRenamed, 21021),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransBegin, 21104),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransProgress, 21105),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransEnd, 21106),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransFailure, 21108),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransCanceled, 21107),
};

const SlotEntry<GroupCallbacks> kGroupSlots[] = {
    FACADEX_SLOT(GroupCallbacks, OnGroupReportAllBegin, 20005),
    FACADEX_SLOT(GroupCallbacks, OnGroupReportAllEnd, 20006),
    FACADEX_SLOT(GroupCallbacks, OnGroupListReport, 21004),
    FACADEX_SLOT(GroupCallbacks, OnGroupAdded, 21006),
    FACADEX_SLOT(GroupCallbacks, OnGroupUserListReport, 21009),
    FACADEX_SLOT(GroupCallbacks, OnGroupUserAdded, 21001),
    FACADEX_SLOT(GroupCallbacks, OnGroupUserDeleted, 21002),
    FACADEX_SLOT(GroupCallbacks, OnGroupUserInvite, 21011),
    FACADEX_SLOT(GroupCallbacks, OnGroupBaseInfoReport, 21008),
    FACADEX_SLOT(GroupCallbacks, OnGroupDestroyed, 21007),
    FACADEX_SLOT(GroupCallbacks, OnGroupMeKicked, 21003),
    FACADEX_SLOT(GroupCallbacks, OnGroupUserMovedTo, 21010),
    FACADEX_SLOT(GroupCallbacks, OnGroupInviteAccepted, 21012),
    FACADEX_SLOT(GroupCallbacks, OnGroupInviteRefused, 21013),
    FACADEX_SLOT(GroupCallbacks, OnGroupJoinFailure, 21014),
    FACADEX_SLOT(GroupCallbacks, OnGroupApplyJoin, 21015),
    FACADEX_SLOT(GroupCallbacks, OnGroupApplyAccepted, 21016),
    FACADEX_SLOT(GroupCallbacks, OnGroupApplyRefused, 21017),
    FACADEX_SLOT(GroupCallbacks, OnGroupCreateResult, 21005),
    FACADEX_SLOT(GroupCallbacks, OnGroupSearchResult, 21025),
    FACADEX_SLOT(GroupCallbacks, OnServerListReport, 21701),
    FACADEX_SLOT(GroupCallbacks, OnServerDeleted, 21702),
    FACADEX_SLOT(GroupCallbacks, OnServerAllDeleted, 21703),
};

const SlotEntry<ChatCallbacks> kChatSlots[] = {
    FACADEX_SLOT(ChatCallbacks, OnChatSendTextMesasgeResult, 20603),
    FACADEX_SLOT(ChatCallbacks, OnChatSendBinaryMessageResult, 20604),
    FACADEX_BYTES_SLOT(ChatCallbacks, OnChatRecvTextMessage, 20601),
    FACADEX_SLOT(ChatCallbacks, OnChatRecvBinaryMessage, 20602),
    FACADEX_SLOT(ChatCallbacks, OnChatMonitorRecvBinaryResult, 20605),
};

const SlotEntry<AppShareCallbacks> kAppShareSlots[] = {
    FACADEX_SLOT(AppShareCallbacks, OnAppShareChatInvite, 20901),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareChatAccepted, 20902),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareChatRefused, 20903),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareChatClosed, 20904),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareControlApply, 20905),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareControlAccepted, 20907),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareControlRefused, 20908),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareControlReleased, 20906),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareRecvControlData, 20526),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareCreated, 21028),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareDestroyed, 21029),
};

const SlotEntry<SipCallbacks> kSipSlots[] = {
    FACADEX_SLOT(SipCallbacks, OnAudioChatInvite, 20701),
    FACADEX_SLOT(SipCallbacks, OnAudioChatAccepted, 20702),
    FACADEX_SLOT(SipCallbacks, OnSipChatFailure, 20703),
    FACADEX_SLOT(SipCallbacks, OnAudioChatClosed, 20704),
    FACADEX_SLOT(SipCallbacks, OnAudioMicMaxVolume, 20706),
    FACADEX_SLOT(SipCallbacks, OnAudioMicMute, 20708),
    FACADEX_SLOT(SipCallbacks, OnAudioSpeakerMaxVolume, 20707),
    FACADEX_SLOT(SipCallbacks, OnAudioSpeakerMute, 20709),
    FACADEX_SLOT(SipCallbacks, OnAudioCurrentLevel, 20710),
    FACADEX_SLOT(SipCallbacks, OnSipLocalVideoHwnd, 20711),
    FACADEX_SLOT(SipCallbacks, OnSipRemoteVideoHwnd, 20712),
    FACADEX_SLOT(SipCallbacks, OnSipH323Invite, 21026),
    FACADEX_SLOT(SipCallbacks, OnSipH323Destroy, 21027),
};

const SlotEntry<SmsCallbacks> kSmsSlots[] = {
    FACADEX_SLOT(SmsCallbacks, OnSmsSendTextResult, 20801),
    FACADEX_SLOT(SmsCallbacks, OnSmsRecvText, 20802),
};

const SlotEntry<EmailCallbacks> kEmailSlots[] = {
    FACADEX_SLOT(EmailCallbacks, OnEmailStartDetect, 21301),
    FACADEX_SLOT(EmailCallbacks, OnEmailStopDetect, 21302),
    FACADEX_SLOT(EmailCallbacks, OnEmailReport, 21303),
    FACADEX_SLOT(EmailCallbacks, OnEmailTestConnectResult, 21304),
};

const SlotEntry<UpdateCallbacks> kUpdateSlots[] = {
    FACADEX_SLOT(UpdateCallbacks, OnUpdateNewVersionFound, 20011),
    FACADEX_SLOT(UpdateCallbacks, OnUpdateDownloadBegin, 20013),
    FACADEX_SLOT(UpdateCallbacks, OnUpdateDownloadProgress, 20014),
    FACADEX_SLOT(UpdateCallbacks, OnUpdateDownloadEnd, 20015),
};

const SlotEntry<VoteCallbacks> kVoteSlots[] = {
    FACADEX_BYTES_SLOT(VoteCallbacks, OnVoteCreated, 21401),
    FACADEX_SLOT(VoteCallbacks, OnVoteDestroyed, 21402),
    FACADEX_BYTES_SLOT(VoteCallbacks, OnVoteContentChanged, 21403),
    FACADEX_SLOT(VoteCallbacks, OnVoteStatusChanged, 21404),
    FACADEX_SLOT(VoteCallbacks, OnVoteTotalUserCountChanged, 21405),
    FACADEX_SLOT(VoteCallbacks, OnVoteRecvAnswer, 21406),
};

#undef FACADEX_SLOT
#undef FACADEX_BYTES_SLOT
#undef FACADEX_EXTRA_SLOT

// Checks the record and registers the adapter of every slot that is set.
template <typename Record, std::size_t N>
bool RegisterRecord(const char* recordName, const Record* record, const SlotEntry<Record> (&slots)[N]) {
  const CoreBinding& core = CoreBinding::Instance();
  if (!core.IsBound()) {
    PALVO_LOG_ERROR("%s refused: the core is not started", recordName);
    return false;
  }
  if (record == nullptr) {
    PALVO_LOG_ERROR("%s refused: no record", recordName);
    return false;
  }
  if (record->cbSize != static_cast<int>(sizeof(Record))) {
    PALVO_LOG_ERROR("%s refused: cbSize %d, expected %d", recordName, record->cbSize,
                    static_cast<int>(sizeof(Record)));
    return false;
  }
  Record& stored = Stored<Record>();
  for (const SlotEntry<Record>& slot : slots) {
    if (slot.take(*record, stored)) core.Register(slot.eventId, slot.handler, slot.name, &stored);
  }
  return true;
}

}  // namespace
}  // namespace facadex

using facadex::RegisterRecord;

FACADEX_API bool ImRegisterCallbacks(const ImCallbacks* pCallbacks) {
  return RegisterRecord("ImCallbacks", pCallbacks, facadex::kImSlots);
}

FACADEX_API bool ConfRegisterCallbacks(const ConfCallbacks* pCallbacks) {
  return RegisterRecord("ConfCallbacks", pCallbacks, facadex::kConfSlots);
}

FACADEX_API bool AudioRegisterCallbacks(const AudioCallbacks* pCallbacks) {
  return RegisterRecord("AudioCallbacks", pCallbacks, facadex::kAudioSlots);
}

FACADEX_API bool VideoRegisterCallbacks(const VideoCallbacks* pCallbacks) {
  return RegisterRecord("VideoCallbacks", pCallbacks, facadex::kVideoSlots);
}

FACADEX_API bool VideoMixerRegisterCallbacks(const VideoMixerCallbacks* pCallbacks) {
  return RegisterRecord("VideoMixerCallbacks", pCallbacks, facadex::kVideoMixerSlots);
}

FACADEX_API bool RecordRegisterCallbacks(const RecordCallbacks* pCallbacks) {
  return RegisterRecord("RecordCallbacks", pCallbacks, facadex::kRecordSlots);
}

FACADEX_API bool WBoardRegisterCallbacks(const WBoardCallbacks* pCallbacks) {
  return RegisterRecord("WBoardCallbacks", pCallbacks, facadex::kWBoardSlots);
}

FACADEX_API bool FileBoxRegisterCallbacks(const FileBoxCallbacks* pCallbacks) {
  return RegisterRecord("FileBoxCallbacks", pCallbacks, facadex::kFileBoxSlots);
}

FACADEX_API bool FileTransRegisterCallbacks(const FileTransCallbacks* pCallbacks) {
  return RegisterRecord("FileTransCallbacks", pCallbacks, facadex::kFileTransSlots);
}

FACADEX_API bool GroupRegisterCallbacks(const GroupCallbacks* pCallbacks) {
  return RegisterRecord("GroupCallbacks", pCallbacks, facadex::kGroupSlots);
}

FACADEX_API bool ChatRegisterCallbacks(const ChatCallbacks* pCallbacks) {
  // This family also tells standard output why it refuses a record.
  if (!facadex::CoreBinding::Instance().IsBound()) {
    std::printf("fnRegister2Message == NULL\n");
  } else if (pCallbacks != nullptr && pCallbacks->cbSize != static_cast<int>(sizeof(ChatCallbacks))) {
    std::printf("sizeof(ChatCallbacks) is %i != %i\n", static_cast<int>(sizeof(ChatCallbacks)),
                pCallbacks->cbSize);
  }
  return RegisterRecord("ChatCallbacks", pCallbacks, facadex::kChatSlots);
}

FACADEX_API bool AppShareRegisterCallbacks(const AppShareCallbacks* pCallbacks) {
  return RegisterRecord("AppShareCallbacks", pCallbacks, facadex::kAppShareSlots);
}

FACADEX_API bool SipRegisterCallbacks(const SipCallbacks* pCallbacks) {
  return RegisterRecord("SipCallbacks", pCallbacks, facadex::kSipSlots);
}

FACADEX_API bool SmsRegisterCallbacks(const SmsCallbacks* pCallbacks) {
  return RegisterRecord("SmsCallbacks", pCallbacks, facadex::kSmsSlots);
}

FACADEX_API bool EmailRegisterCallbacks(const EmailCallbacks* pCallbacks) {
  return RegisterRecord("EmailCallbacks", pCallbacks, facadex::kEmailSlots);
}

FACADEX_API bool UpdateRegisterCallbacks(const UpdateCallbacks* pCallbacks) {
  return RegisterRecord("UpdateCallbacks", pCallbacks, facadex::kUpdateSlots);
}

FACADEX_API bool VoteRegisterCallbacks(const VoteCallbacks* pCallbacks) {
  return RegisterRecord("VoteCallbacks", pCallbacks, facadex::kVoteSlots);
}

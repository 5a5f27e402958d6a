// The 17 registration exports: each registers the adapters of its family's
// slots with the core (CallbackSlot.h explains the adapters).

#include <cstdio>

#include "CallbackSlot.h"
#include "CoreBinding.h"
#include "facadex/Facadex.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"

namespace facadex {
namespace {

// The family's record as last registered: the context of its adapters.
template <typename Record>
Record& Stored() {
  // One object per Record type, created on the first call and kept until the program ends, so the
  // address given to the core as context stays valid and a later registration of the family writes
  // into the same object. The empty braces start the slots at null, which the adapters take as
  // nothing to call.
  static Record record{};
  return record;
}

// Field serves as the member pointer of Take, as that of Deliver and, through #, as the name
// string, so the slot that is copied, the adapter that reads it and the name given to the core
// cannot drift apart. A row for OnSmsRecvText, for example, carries the name "OnSmsRecvText".
#define FACADEX_SLOT(Record, Field, Event)                                                            \
  SlotEntry<Record> {                                                                                 \
    Event, #Field, &Slot<&Record::Field>::Take, hubrix::MakeHandler<&Slot<&Record::Field>::Deliver>() \
  }
// For a callback whose last two parameters are const void* and int: the adapter takes one
// hubrix::Bytes in their place and splits it into data and size. Any other ending fails to
// compile. BytesSlot's Deliver is a constant that already holds the function's address, hence no &
// before it as in the other two macros.
#define FACADEX_BYTES_SLOT(Record, Field, Event)                  \
  SlotEntry<Record> {                                             \
    Event, #Field, &BytesSlot<&Record::Field>::Take,              \
        hubrix::MakeHandler<BytesSlot<&Record::Field>::Deliver>() \
  }
// Extra becomes one more, unnamed parameter at the end of Deliver: it counts when an event's
// parameter list is matched but is dropped before the callback is called. Take writes the same
// field as the plain form does, so both forms can serve one slot. The macro passes a single type;
// two trailing items would need another macro parameter.
#define FACADEX_EXTRA_SLOT(Record, Field, Event, Extra)              \
  SlotEntry<Record> {                                                \
    Event, #Field, &Slot<&Record::Field, Extra>::Take,               \
        hubrix::MakeHandler<&Slot<&Record::Field, Extra>::Deliver>() \
  }

// Row order is the order in which RegisterRecord copies and registers the slots. A field of the
// record that has no row is neither copied nor registered, and nothing reports it, so a new
// callback needs its field and its row together. The array length is deduced, so there is no count
// to keep in step.
const SlotEntry<ImCallbacks> kImSlots[] = {
    FACADEX_SLOT(ImCallbacks, OnImConnectResult, hubrix::msg::kOnImConnectResult),
    FACADEX_SLOT(ImCallbacks, OnImDisconnected, hubrix::msg::kOnImDisconnected),
    FACADEX_SLOT(ImCallbacks, OnImLogin, hubrix::msg::kOnImLogin),
    FACADEX_SLOT(ImCallbacks, OnImLogout, hubrix::msg::kOnImLogout),
    FACADEX_SLOT(ImCallbacks, OnImUserStatusReport, hubrix::msg::kOnImUserStatusReport),
    FACADEX_SLOT(ImCallbacks, OnImUserBaseInfoReport, hubrix::msg::kOnImUserBaseInfoReport),
    FACADEX_SLOT(ImCallbacks, OnImSearchUsersResult, hubrix::msg::kOnImSearchUsersResult),
    FACADEX_SLOT(ImCallbacks, OnImChangeFriendMemoNameResult, hubrix::msg::kOnImChangeFriendMemoNameResult),
    FACADEX_SLOT(ImCallbacks, OnImUserAvatarReport, hubrix::msg::kOnImUserAvatarReport),
    FACADEX_SLOT(ImCallbacks, OnImOfflineStart, hubrix::msg::kOnImOfflineStart),
    FACADEX_SLOT(ImCallbacks, OnImOfflineEnd, hubrix::msg::kOnImOfflineEnd),
    FACADEX_SLOT(ImCallbacks, OnImPhoneFriendCreateResult, hubrix::msg::kOnImPhoneFriendCreateResult),
    FACADEX_SLOT(ImCallbacks, OnImSysNoticeReport, hubrix::msg::kOnImSysNoticeReport),
    FACADEX_SLOT(ImCallbacks, OnImUserDestroyed, hubrix::msg::kOnImUserDestroyed),
    FACADEX_SLOT(ImCallbacks, OnImUserCreateValidateCode, hubrix::msg::kOnImUserCreateValidateCode),
    FACADEX_SLOT(ImCallbacks, OnImRegisterPhoneUser, hubrix::msg::kOnImRegisterPhoneUser),
    FACADEX_SLOT(ImCallbacks, OnImUpdateUserPwd, hubrix::msg::kOnImUpdateUserPwd),
};

// Plain rows throughout, so each adapter's parameters are exactly those of its callback. Changing
// a parameter in ConfCallbacks therefore also changes the parameter list the adapter accepts, and
// the sender of the event has to change with it.
const SlotEntry<ConfCallbacks> kConfSlots[] = {
    FACADEX_SLOT(ConfCallbacks, OnConfEnter, hubrix::msg::kOnConfEnter),
    FACADEX_SLOT(ConfCallbacks, OnConfEnterEnd, hubrix::msg::kOnConfEnterEnd),
    FACADEX_SLOT(ConfCallbacks, OnConfMemberEnter, hubrix::msg::kOnConfMemberEnter),
    FACADEX_SLOT(ConfCallbacks, OnConfMemberExit, hubrix::msg::kOnConfMemberExit),
    FACADEX_SLOT(ConfCallbacks, OnConfKicked, hubrix::msg::kOnConfKicked),
    FACADEX_SLOT(ConfCallbacks, OnConfNotify, hubrix::msg::kOnConfNotify),
    FACADEX_SLOT(ConfCallbacks, OnConfMuted, hubrix::msg::kOnConfMuted),
    FACADEX_SLOT(ConfCallbacks, OnConfChairChanged, hubrix::msg::kOnConfChairChanged),
    FACADEX_SLOT(ConfCallbacks, OnConfPermissionApply, hubrix::msg::kOnConfPermissionApply),
    FACADEX_SLOT(ConfCallbacks, OnConfPermissionGranted, hubrix::msg::kOnConfPermissionGranted),
    FACADEX_SLOT(ConfCallbacks, OnConfSyncVideoOpened, hubrix::msg::kOnConfSyncVideoOpened),
    FACADEX_SLOT(ConfCallbacks, OnConfSyncVideoPositionChanged, hubrix::msg::kOnConfSyncVideoPositionChanged),
    FACADEX_SLOT(ConfCallbacks, OnConfSyncVideoCanceled, hubrix::msg::kOnConfSyncVideoCanceled),
    FACADEX_SLOT(ConfCallbacks, OnConfSyncVideoToMobileOpened, hubrix::msg::kOnConfSyncVideoToMobileOpened),
    FACADEX_SLOT(ConfCallbacks, OnConfSyncVideoToMobileCanceled,
                 hubrix::msg::kOnConfSyncVideoToMobileCanceled),
    FACADEX_SLOT(ConfCallbacks, OnConfServerConnected, hubrix::msg::kOnConfServerConnected),
    FACADEX_SLOT(ConfCallbacks, OnConfServerDisconnected, hubrix::msg::kOnConfServerDisconnected),
};

// These rows share one stored record, so a later accepted registration replaces the family as a
// whole: a slot the new record leaves null is cleared too. A caller that wants to change one audio
// callback has to pass the others again.
const SlotEntry<AudioCallbacks> kAudioSlots[] = {
    FACADEX_SLOT(AudioCallbacks, OnAudioEnumDevices, hubrix::msg::kOnAudioEnumDevices),
    FACADEX_SLOT(AudioCallbacks, OnAudioChatInvite, hubrix::msg::kOnAudioChatInvite),
    FACADEX_SLOT(AudioCallbacks, OnAudioChatAccepted, hubrix::msg::kOnAudioChatAccepted),
    FACADEX_SLOT(AudioCallbacks, OnAudioChatRefused, hubrix::msg::kOnAudioChatRefused),
    FACADEX_SLOT(AudioCallbacks, OnAudioChating, hubrix::msg::kOnAudioChating),
    FACADEX_SLOT(AudioCallbacks, OnAudioChatClosed, hubrix::msg::kOnAudioChatClosed),
    FACADEX_SLOT(AudioCallbacks, OnAudioMicMaxVolume, hubrix::msg::kOnAudioMicMaxVolume),
    FACADEX_SLOT(AudioCallbacks, OnAudioMicCurrentLevel, hubrix::msg::kOnAudioMicCurrentLevel),
    FACADEX_SLOT(AudioCallbacks, OnAudioMicMute, hubrix::msg::kOnAudioMicMute),
    FACADEX_SLOT(AudioCallbacks, OnAudioSpeakerMaxVolume, hubrix::msg::kOnAudioSpeakerMaxVolume),
    FACADEX_SLOT(AudioCallbacks, OnAudioSpeakerCurrentLevel, hubrix::msg::kOnAudioSpeakerCurrentLevel),
    FACADEX_SLOT(AudioCallbacks, OnAudioSpeakerMute, hubrix::msg::kOnAudioSpeakerMute),
    FACADEX_SLOT(AudioCallbacks, OnAudioRecordStart, hubrix::msg::kOnAudioRecordStart),
    FACADEX_SLOT(AudioCallbacks, OnAudioRecordStop, hubrix::msg::kOnAudioRecordStop),
    FACADEX_SLOT(AudioCallbacks, OnAudioPlayStart, hubrix::msg::kOnAudioPlayStart),
    FACADEX_SLOT(AudioCallbacks, OnAudioPlayStop, hubrix::msg::kOnAudioPlayStop),
    FACADEX_SLOT(AudioCallbacks, OnAudioVoiceActiveDetect, hubrix::msg::kOnAudioVoiceActiveDetect),
    FACADEX_SLOT(AudioCallbacks, OnAudioGetProperties, hubrix::msg::kOnAudioGetProperties),
};

// The member pointer is a template argument, so each field gets its own Deliver function even
// where two callbacks have the same signature, as may happen with the accepted and refused rows.
// That is how an adapter finds its function in the shared record without being told an index.
const SlotEntry<VideoCallbacks> kVideoSlots[] = {
    FACADEX_SLOT(VideoCallbacks, OnVideoEnumDevices, hubrix::msg::kOnVideoEnumDevices),
    FACADEX_SLOT(VideoCallbacks, OnVideoUserDevices, hubrix::msg::kOnVideoUserDevices),
    FACADEX_SLOT(VideoCallbacks, OnVideoChatInvite, hubrix::msg::kOnVideoChatInvite),
    FACADEX_SLOT(VideoCallbacks, OnVideoChatAccepted, hubrix::msg::kOnVideoChatAccepted),
    FACADEX_SLOT(VideoCallbacks, OnVideoChatRefused, hubrix::msg::kOnVideoChatRefused),
    FACADEX_SLOT(VideoCallbacks, OnVideoChating, hubrix::msg::kOnVideoChating),
    FACADEX_SLOT(VideoCallbacks, OnVideoChatClosed, hubrix::msg::kOnVideoChatClosed),
    FACADEX_SLOT(VideoCallbacks, OnVideoWindowSet, hubrix::msg::kOnVideoWindowSet),
    FACADEX_SLOT(VideoCallbacks, OnVideoSizeReport, hubrix::msg::kOnVideoSizeReport),
    FACADEX_SLOT(VideoCallbacks, OnVideoRenderTypeReport, hubrix::msg::kOnVideoRenderTypeReport),
    FACADEX_SLOT(VideoCallbacks, OnVideoBitRateReport, hubrix::msg::kOnVideoBitRateReport),
    FACADEX_SLOT(VideoCallbacks, OnVideoCaptureError, hubrix::msg::kOnVideoCaptureError),
    FACADEX_SLOT(VideoCallbacks, OnVideoTextSettingsReport, hubrix::msg::kOnVideoTextSettingsReport),
    FACADEX_SLOT(VideoCallbacks, OnVideoCamCtrlPresetsReport, hubrix::msg::kOnVideoCamCtrlPresetsReport),
    FACADEX_SLOT(VideoCallbacks, OnVideoCamCtrlCommandsReport, hubrix::msg::kOnVideoCamCtrlCommandsReport),
    FACADEX_SLOT(VideoCallbacks, OnVideoCamCtrlSetTypeResult, hubrix::msg::kOnVideoCamCtrlSetTypeResult),
};

// OnVideoMixerCreated has two rows with the same event and field but different adapters. When the
// slot is set, Take stores the same pointer twice and the core gets two handlers with one context.
// The plain adapter accepts the four-item list; the one with int accepts five items and drops the
// fifth, so the callback gets four arguments either way. Without the second row the five-item form
// would have no adapter here that accepts it.
const SlotEntry<VideoMixerCallbacks> kVideoMixerSlots[] = {
    // Four items after an own creation, five (the frame rate last) after an announcement.
    FACADEX_SLOT(VideoMixerCallbacks, OnVideoMixerCreated, hubrix::msg::kOnVideoMixerCreated),
    FACADEX_EXTRA_SLOT(VideoMixerCallbacks, OnVideoMixerCreated, hubrix::msg::kOnVideoMixerCreated, int),
    FACADEX_SLOT(VideoMixerCallbacks, OnVideoMixerDestroyed, hubrix::msg::kOnVideoMixerDestroyed),
    FACADEX_SLOT(VideoMixerCallbacks, OnVideoMixerDeviceAdded, hubrix::msg::kOnVideoMixerDeviceAdded),
    FACADEX_SLOT(VideoMixerCallbacks, OnVideoMixerDeviceRemoved, hubrix::msg::kOnVideoMixerDeviceRemoved),
};

// OnRecordStatusChanged has only the form with the extra const char*, so its adapter accepts the
// list that ends with the target and no row accepts the callback's bare list. The names passed to
// the core are the fields' spellings, not the events': one row gives "fnOnRecordVodAdded" for
// kOnRecordVodAdded.
const SlotEntry<RecordCallbacks> kRecordSlots[] = {
    FACADEX_SLOT(RecordCallbacks, OnRecordSettingsReport, hubrix::msg::kOnRecordSettingsReport),
    FACADEX_SLOT(RecordCallbacks, OnRecordError, hubrix::msg::kOnRecordError),
    // The event ends with the recording's target, which this callback does not take.
    FACADEX_EXTRA_SLOT(RecordCallbacks, OnRecordStatusChanged, hubrix::msg::kOnRecordStatusChanged,
                       const char*),
    FACADEX_SLOT(RecordCallbacks, OnLocalRecordStartResult, hubrix::msg::kOnLocalRecordStartResult),
    FACADEX_SLOT(RecordCallbacks, OnLocalRecordStopResult, hubrix::msg::kOnLocalRecordStopResult),
    FACADEX_SLOT(RecordCallbacks, OnRecordVodListReport, hubrix::msg::kOnRecordVodListReport),
    FACADEX_SLOT(RecordCallbacks, fnOnRecordVodAdded, hubrix::msg::kOnRecordVodAdded),
    FACADEX_SLOT(RecordCallbacks, fnOnRecordVodDeleted, hubrix::msg::kOnRecordVodDeleted),
    FACADEX_SLOT(RecordCallbacks, fnOnRecordVodSnapshotReport, hubrix::msg::kOnRecordVodSnapshotReport),
    FACADEX_SLOT(RecordCallbacks, fnOnRecordLiveBroadcastStarted, hubrix::msg::kOnRecordLiveBroadcastStarted),
    FACADEX_SLOT(RecordCallbacks, fnOnRecordLiveBroadcastStoped, hubrix::msg::kOnRecordLiveBroadcastStoped),
};

// The data added, append and changed rows take the bytes form, since their callbacks end in a
// buffer and its length. fnOnWBoardDataDeleted is a plain row and gets its arguments as the event
// carries them.
const SlotEntry<WBoardCallbacks> kWBoardSlots[] = {
    FACADEX_SLOT(WBoardCallbacks, OnWBoardBlankCreated, hubrix::msg::kOnWBoardBlankCreated),
    FACADEX_SLOT(WBoardCallbacks, OnWBoardDocShareCreated, hubrix::msg::kOnWBoardDocShareCreated),
    FACADEX_SLOT(WBoardCallbacks, OnWBoardDestroyed, hubrix::msg::kOnWBoardDestroyed),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardEnumServerDocs, hubrix::msg::kOnWBoardEnumServerDocs),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPageListReport, hubrix::msg::kOnWBoardPageListReport),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPageBackground, hubrix::msg::kOnWBoardPageBackground),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPageAdded, hubrix::msg::kOnWBoardPageAdded),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPageActive, hubrix::msg::kOnWBoardPageActive),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardDynPPTInfoReport, hubrix::msg::kOnWBoardDynPPTInfoReport),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPlaceChanged, hubrix::msg::kOnWBoardPlaceChanged),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardDataBegin, hubrix::msg::kOnWBoardDataBegin),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardDataEnd, hubrix::msg::kOnWBoardDataEnd),
    FACADEX_BYTES_SLOT(WBoardCallbacks, fnOnWBoardDataAdded, hubrix::msg::kOnWBoardDataAdded),
    FACADEX_BYTES_SLOT(WBoardCallbacks, fnOnWBoardDataAppend, hubrix::msg::kOnWBoardDataAppend),
    FACADEX_BYTES_SLOT(WBoardCallbacks, fnOnWBoardDataChanged, hubrix::msg::kOnWBoardDataChanged),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardDataDeleted, hubrix::msg::kOnWBoardDataDeleted),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPrintBegin, hubrix::msg::kOnWBoardPrintBegin),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPrintNewPage, hubrix::msg::kOnWBoardPrintNewPage),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPrintEnd, hubrix::msg::kOnWBoardPrintEnd),
    FACADEX_SLOT(WBoardCallbacks, fnOnWBoardPrintCanceled, hubrix::msg::kOnWBoardPrintCanceled),
};

// The results of folder and file operations have an event id each and so reach separate callbacks.
// A row copied for a new operation needs both its field and its id changed: the compiler does not
// tie the two together, and a stale id would still compile.
const SlotEntry<FileBoxCallbacks> kFileBoxSlots[] = {
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxBaseInfoReport, hubrix::msg::kOnFileBoxBaseInfoReport),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxModify, hubrix::msg::kOnFileBoxModify),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxCreateFolderResult, hubrix::msg::kOnFileBoxCreateFolderResult),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxDeleteFolderResult, hubrix::msg::kOnFileBoxDeleteFolderResult),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxEnumFiles, hubrix::msg::kOnFileBoxEnumFiles),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxRenameFolderResult, hubrix::msg::kOnFileBoxRenameFolderResult),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxMoveFolderResult, hubrix::msg::kOnFileBoxMoveFolderResult),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxUploadFileResult, hubrix::msg::kOnFileBoxUploadFileResult),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxDeleteFileResult, hubrix::msg::kOnFileBoxDeleteFileResult),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxRenameFileResult, hubrix::msg::kOnFileBoxRenameFileResult),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxMoveFileResult, hubrix::msg::kOnFileBoxMoveFileResult),
    FACADEX_SLOT(FileBoxCallbacks, fnOnFileBoxCopyFileResult, hubrix::msg::kOnFileBoxCopyFileResult),
};

// The OnGroupFile rows and OnGroupFilesEnumResult are fields of FileTransCallbacks, not of
// GroupCallbacks, so they are registered by FileTransRegisterCallbacks.
const SlotEntry<FileTransCallbacks> kFileTransSlots[] = {
    FACADEX_SLOT(FileTransCallbacks, OnFileTransImFileInvite, hubrix::msg::kOnFileTransImFileInvite),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransImFileAccepted, hubrix::msg::kOnFileTransImFileAccepted),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransImFileRefused, hubrix::msg::kOnFileTransImFileRefused),
    FACADEX_SLOT(FileTransCallbacks, OnGroupFilesEnumResult, hubrix::msg::kOnGroupFilesEnumResult),
    FACADEX_SLOT(FileTransCallbacks, OnGroupFileAdded, hubrix::msg::kOnGroupFileAdded),
    FACADEX_SLOT(FileTransCallbacks, OnGroupFileDeleted, hubrix::msg::kOnGroupFileDeleted),
    FACADEX_SLOT(FileTransCallbacks, OnGroupFileRenamed, hubrix::msg::kOnGroupFileRenamed),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransBegin, hubrix::msg::kOnFileTransBegin),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransProgress, hubrix::msg::kOnFileTransProgress),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransEnd, hubrix::msg::kOnFileTransEnd),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransFailure, hubrix::msg::kOnFileTransFailure),
    FACADEX_SLOT(FileTransCallbacks, OnFileTransCanceled, hubrix::msg::kOnFileTransCanceled),
};

// The OnServer rows at the end belong to this record as well, so GroupRegisterCallbacks registers
// them together with the group events.
const SlotEntry<GroupCallbacks> kGroupSlots[] = {
    FACADEX_SLOT(GroupCallbacks, OnGroupReportAllBegin, hubrix::msg::kOnGroupReportAllBegin),
    FACADEX_SLOT(GroupCallbacks, OnGroupReportAllEnd, hubrix::msg::kOnGroupReportAllEnd),
    FACADEX_SLOT(GroupCallbacks, OnGroupListReport, hubrix::msg::kOnGroupListReport),
    FACADEX_SLOT(GroupCallbacks, OnGroupAdded, hubrix::msg::kOnGroupAdded),
    FACADEX_SLOT(GroupCallbacks, OnGroupUserListReport, hubrix::msg::kOnGroupUserListReport),
    FACADEX_SLOT(GroupCallbacks, OnGroupUserAdded, hubrix::msg::kOnGroupUserAdded),
    FACADEX_SLOT(GroupCallbacks, OnGroupUserDeleted, hubrix::msg::kOnGroupUserDeleted),
    FACADEX_SLOT(GroupCallbacks, OnGroupUserInvite, hubrix::msg::kOnGroupUserInvite),
    FACADEX_SLOT(GroupCallbacks, OnGroupBaseInfoReport, hubrix::msg::kOnGroupBaseInfoReport),
    FACADEX_SLOT(GroupCallbacks, OnGroupDestroyed, hubrix::msg::kOnGroupDestroyed),
    FACADEX_SLOT(GroupCallbacks, OnGroupMeKicked, hubrix::msg::kOnGroupMeKicked),
    FACADEX_SLOT(GroupCallbacks, OnGroupUserMovedTo, hubrix::msg::kOnGroupUserMovedTo),
    FACADEX_SLOT(GroupCallbacks, OnGroupInviteAccepted, hubrix::msg::kOnGroupInviteAccepted),
    FACADEX_SLOT(GroupCallbacks, OnGroupInviteRefused, hubrix::msg::kOnGroupInviteRefused),
    FACADEX_SLOT(GroupCallbacks, OnGroupJoinFailure, hubrix::msg::kOnGroupJoinFailure),
    FACADEX_SLOT(GroupCallbacks, OnGroupApplyJoin, hubrix::msg::kOnGroupApplyJoin),
    FACADEX_SLOT(GroupCallbacks, OnGroupApplyAccepted, hubrix::msg::kOnGroupApplyAccepted),
    FACADEX_SLOT(GroupCallbacks, OnGroupApplyRefused, hubrix::msg::kOnGroupApplyRefused),
    FACADEX_SLOT(GroupCallbacks, OnGroupCreateResult, hubrix::msg::kOnGroupCreateResult),
    FACADEX_SLOT(GroupCallbacks, OnGroupSearchResult, hubrix::msg::kOnGroupSearchResult),
    FACADEX_SLOT(GroupCallbacks, OnServerListReport, hubrix::msg::kOnServerListReport),
    FACADEX_SLOT(GroupCallbacks, OnServerDeleted, hubrix::msg::kOnServerDeleted),
    FACADEX_SLOT(GroupCallbacks, OnServerAllDeleted, hubrix::msg::kOnServerAllDeleted),
};

// OnChatRecvTextMessage is the one bytes row: its text arrives as a buffer with a length, and the
// adapter adds no terminating NUL, so the callback has to go by the length.
// OnChatRecvBinaryMessage is a plain row in spite of its name and receives its parameters one for
// one.
const SlotEntry<ChatCallbacks> kChatSlots[] = {
    FACADEX_SLOT(ChatCallbacks, OnChatSendTextMesasgeResult, hubrix::msg::kOnChatSendTextMesasgeResult),
    FACADEX_SLOT(ChatCallbacks, OnChatSendBinaryMessageResult, hubrix::msg::kOnChatSendBinaryMessageResult),
    FACADEX_BYTES_SLOT(ChatCallbacks, OnChatRecvTextMessage, hubrix::msg::kOnChatRecvTextMessage),
    FACADEX_SLOT(ChatCallbacks, OnChatRecvBinaryMessage, hubrix::msg::kOnChatRecvBinaryMessage),
    FACADEX_SLOT(ChatCallbacks, OnChatMonitorRecvBinaryResult, hubrix::msg::kOnChatMonitorRecvBinaryResult),
};

// OnAppShareRecvControlData is a plain row too, so its event has to carry exactly the callback's
// own parameters. If the event were changed to carry one bytes item, this row would have to change
// to the bytes macro.
const SlotEntry<AppShareCallbacks> kAppShareSlots[] = {
    FACADEX_SLOT(AppShareCallbacks, OnAppShareChatInvite, hubrix::msg::kOnAppShareChatInvite),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareChatAccepted, hubrix::msg::kOnAppShareChatAccepted),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareChatRefused, hubrix::msg::kOnAppShareChatRefused),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareChatClosed, hubrix::msg::kOnAppShareChatClosed),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareControlApply, hubrix::msg::kOnAppShareControlApply),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareControlAccepted, hubrix::msg::kOnAppShareControlAccepted),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareControlRefused, hubrix::msg::kOnAppShareControlRefused),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareControlReleased, hubrix::msg::kOnAppShareControlReleased),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareRecvControlData, hubrix::msg::kOnAppShareRecvControlData),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareCreated, hubrix::msg::kOnAppShareCreated),
    FACADEX_SLOT(AppShareCallbacks, OnAppShareDestroyed, hubrix::msg::kOnAppShareDestroyed),
};

// Several fields are spelled as in AudioCallbacks, and so are the names passed to the core, but
// they are bound to the kOnSip ids and read from a separate stored record. Registering one family
// leaves the other's callbacks alone. Take care to keep the kOnSip prefix when a row is copied
// from the audio table.
const SlotEntry<SipCallbacks> kSipSlots[] = {
    FACADEX_SLOT(SipCallbacks, OnAudioChatInvite, hubrix::msg::kOnSipAudioChatInvite),
    FACADEX_SLOT(SipCallbacks, OnAudioChatAccepted, hubrix::msg::kOnSipAudioChatAccepted),
    FACADEX_SLOT(SipCallbacks, OnSipChatFailure, hubrix::msg::kOnSipChatFailure),
    FACADEX_SLOT(SipCallbacks, OnAudioChatClosed, hubrix::msg::kOnSipAudioChatClosed),
    FACADEX_SLOT(SipCallbacks, OnAudioMicMaxVolume, hubrix::msg::kOnSipAudioMicMaxVolume),
    FACADEX_SLOT(SipCallbacks, OnAudioMicMute, hubrix::msg::kOnSipAudioMicMute),
    FACADEX_SLOT(SipCallbacks, OnAudioSpeakerMaxVolume, hubrix::msg::kOnSipAudioSpeakerMaxVolume),
    FACADEX_SLOT(SipCallbacks, OnAudioSpeakerMute, hubrix::msg::kOnSipAudioSpeakerMute),
    FACADEX_SLOT(SipCallbacks, OnAudioCurrentLevel, hubrix::msg::kOnSipAudioCurrentLevel),
    FACADEX_SLOT(SipCallbacks, OnSipLocalVideoHwnd, hubrix::msg::kOnSipLocalVideoHwnd),
    FACADEX_SLOT(SipCallbacks, OnSipRemoteVideoHwnd, hubrix::msg::kOnSipRemoteVideoHwnd),
    FACADEX_SLOT(SipCallbacks, OnSipH323Invite, hubrix::msg::kOnSipH323Invite),
    FACADEX_SLOT(SipCallbacks, OnSipH323Destroy, hubrix::msg::kOnSipH323Destroy),
};

// A record that sets OnSmsRecvText and leaves OnSmsSendTextResult null leads to one Register call,
// for kOnSmsRecvText, and the registration still returns true.
const SlotEntry<SmsCallbacks> kSmsSlots[] = {
    FACADEX_SLOT(SmsCallbacks, OnSmsSendTextResult, hubrix::msg::kOnSmsSendTextResult),
    FACADEX_SLOT(SmsCallbacks, OnSmsRecvText, hubrix::msg::kOnSmsRecvText),
};

// The name strings are literals and live as long as the program, so the pointer handed to the core
// as a name does not dangle.
const SlotEntry<EmailCallbacks> kEmailSlots[] = {
    FACADEX_SLOT(EmailCallbacks, OnEmailStartDetect, hubrix::msg::kOnEmailStartDetect),
    FACADEX_SLOT(EmailCallbacks, OnEmailStopDetect, hubrix::msg::kOnEmailStopDetect),
    FACADEX_SLOT(EmailCallbacks, OnEmailReport, hubrix::msg::kOnEmailReport),
    FACADEX_SLOT(EmailCallbacks, OnEmailTestConnectResult, hubrix::msg::kOnEmailTestConnectResult),
};

// Row order does not order delivery. The callbacks run as the events are sent, on a pool thread or
// the sender's thread, so a GUI function must not assume that it runs on the thread that
// registered it.
const SlotEntry<UpdateCallbacks> kUpdateSlots[] = {
    FACADEX_SLOT(UpdateCallbacks, OnUpdateNewVersionFound, hubrix::msg::kOnUpdateNewVersionFound),
    FACADEX_SLOT(UpdateCallbacks, OnUpdateDownloadBegin, hubrix::msg::kOnUpdateDownloadBegin),
    FACADEX_SLOT(UpdateCallbacks, OnUpdateDownloadProgress, hubrix::msg::kOnUpdateDownloadProgress),
    FACADEX_SLOT(UpdateCallbacks, OnUpdateDownloadEnd, hubrix::msg::kOnUpdateDownloadEnd),
};

// The choice of macro has to be made by hand: FACADEX_SLOT also compiles for a callback that ends
// in a buffer, but its adapter would then ask for a separate pointer and int where the event
// carries one bytes item. OnVoteCreated and OnVoteContentChanged are the two such callbacks here.
const SlotEntry<VoteCallbacks> kVoteSlots[] = {
    FACADEX_BYTES_SLOT(VoteCallbacks, OnVoteCreated, hubrix::msg::kOnVoteCreated),
    FACADEX_SLOT(VoteCallbacks, OnVoteDestroyed, hubrix::msg::kOnVoteDestroyed),
    FACADEX_BYTES_SLOT(VoteCallbacks, OnVoteContentChanged, hubrix::msg::kOnVoteContentChanged),
    FACADEX_SLOT(VoteCallbacks, OnVoteStatusChanged, hubrix::msg::kOnVoteStatusChanged),
    FACADEX_SLOT(VoteCallbacks, OnVoteTotalUserCountChanged, hubrix::msg::kOnVoteTotalUserCountChanged),
    FACADEX_SLOT(VoteCallbacks, OnVoteRecvAnswer, hubrix::msg::kOnVoteRecvAnswer),
};

#undef FACADEX_SLOT
#undef FACADEX_BYTES_SLOT
#undef FACADEX_EXTRA_SLOT

// Checks the record and registers the adapter of every slot that is set.
template <typename Record, std::size_t N>
bool RegisterRecord(const char* recordName, const Record* record, const SlotEntry<Record> (&slots)[N]) {
  // The three checks below return before the stored record is touched, so a refused call leaves an
  // earlier registration of the family working as it was.
  const CoreBinding& core = CoreBinding::Instance();
  // Tested before the record, so a null record passed too early is reported as a core that is not
  // started.
  if (!core.IsBound()) {
    PALVO_LOG_ERROR("%s refused: the core is not started", recordName);
    return false;
  }
  // Has to come before the size check, which reads through the pointer.
  if (record == nullptr) {
    PALVO_LOG_ERROR("%s refused: no record", recordName);
    return false;
  }
  // The size must match exactly, not just be large enough: Take reads each slot at its offset in
  // this build's Record, and another size means the caller was built with another layout. Where
  // sizeof(Record) is 24, both 16 and 32 are refused. The caller must fill in cbSize itself before
  // registering.
  if (record->cbSize != static_cast<int>(sizeof(Record))) {
    // The cast gives %d the int it requires, as sizeof yields a std::size_t. The value given comes
    // first, the expected one second.
    PALVO_LOG_ERROR("%s refused: cbSize %d, expected %d", recordName, record->cbSize,
                    static_cast<int>(sizeof(Record)));
    return false;
  }
  // Take copies function slots only, so cbSize in this object keeps its initial value; neither the
  // loop nor the adapters read it.
  Record& stored = Stored<Record>();
  // Slots are replaced one by one and no lock spans the loop, so an event delivered meanwhile can
  // find the new function in one slot and the earlier one in the next. A caller replacing a record
  // should keep the old functions callable during the change.
  for (const SlotEntry<Record>& slot : slots) {
    // Take runs first, so the function is in the stored record before the core can call the
    // adapter. It also stores a null, which is how a callback is switched off: if a first record
    // sets A and B and a second sets only A, B's slot becomes null and Register is skipped for it,
    // while the adapter registered earlier for B now loads null and calls nothing.
    if (slot.take(*record, stored)) core.Register(slot.eventId, slot.handler, slot.name, &stored);
  }
  // True means that the record was accepted, not that something was registered: a record with the
  // right size and only null slots gets here too.
  return true;
}

}  // namespace
}  // namespace facadex

using facadex::RegisterRecord;

// The caller's record is read only during this call. Its function pointers are copied, so the
// record itself may go away after the return, but the functions must stay callable for as long as
// events can arrive.
FACADEX_API bool ImRegisterCallbacks(const ImCallbacks* pCallbacks) {
  // Record is deduced from the pointer and from the table, so pairing this record with another
  // family's table does not compile. The string is used for the log lines only and is not checked
  // against either.
  return RegisterRecord("ImCallbacks", pCallbacks, facadex::kImSlots);
}

FACADEX_API bool ConfRegisterCallbacks(const ConfCallbacks* pCallbacks) {
  return RegisterRecord("ConfCallbacks", pCallbacks, facadex::kConfSlots);
}

FACADEX_API bool AudioRegisterCallbacks(const AudioCallbacks* pCallbacks) {
  return RegisterRecord("AudioCallbacks", pCallbacks, facadex::kAudioSlots);
}

// To clear the video callbacks, pass a record with the correct cbSize and null slots; a null
// pointer is refused and clears nothing.
FACADEX_API bool VideoRegisterCallbacks(const VideoCallbacks* pCallbacks) {
  return RegisterRecord("VideoCallbacks", pCallbacks, facadex::kVideoSlots);
}

FACADEX_API bool VideoMixerRegisterCallbacks(const VideoMixerCallbacks* pCallbacks) {
  // The table has five rows for four fields, so a fully set record leads to five Register calls.
  return RegisterRecord("VideoMixerCallbacks", pCallbacks, facadex::kVideoMixerSlots);
}

FACADEX_API bool RecordRegisterCallbacks(const RecordCallbacks* pCallbacks) {
  return RegisterRecord("RecordCallbacks", pCallbacks, facadex::kRecordSlots);
}

FACADEX_API bool WBoardRegisterCallbacks(const WBoardCallbacks* pCallbacks) {
  return RegisterRecord("WBoardCallbacks", pCallbacks, facadex::kWBoardSlots);
}

// After a false result the caller can correct the record, or wait until the core is started, and
// call again; the log line tells which of the two is needed.
FACADEX_API bool FileBoxRegisterCallbacks(const FileBoxCallbacks* pCallbacks) {
  return RegisterRecord("FileBoxCallbacks", pCallbacks, facadex::kFileBoxSlots);
}

FACADEX_API bool FileTransRegisterCallbacks(const FileTransCallbacks* pCallbacks) {
  return RegisterRecord("FileTransCallbacks", pCallbacks, facadex::kFileTransSlots);
}

FACADEX_API bool GroupRegisterCallbacks(const GroupCallbacks* pCallbacks) {
  return RegisterRecord("GroupCallbacks", pCallbacks, facadex::kGroupSlots);
}

// A null record with the core started prints nothing here and is reported by RegisterRecord's log
// line alone.
FACADEX_API bool ChatRegisterCallbacks(const ChatCallbacks* pCallbacks) {
  // This family also tells standard output why it refuses a record.
  if (!facadex::CoreBinding::Instance().IsBound()) {
    // The condition behind this text is IsBound returning false, the same one RegisterRecord tests
    // first.
    std::printf("fnRegister2Message == NULL\n");
  } else if (pCallbacks != nullptr && pCallbacks->cbSize != static_cast<int>(sizeof(ChatCallbacks))) {
    // The null test in the condition guards the read of cbSize. The expected size is printed first
    // and the given one second, the reverse of the log line: "is 48 != 40" here goes with "cbSize
    // 40, expected 48" in the log.
    std::printf("sizeof(ChatCallbacks) is %i != %i\n", static_cast<int>(sizeof(ChatCallbacks)),
                pCallbacks->cbSize);
  }
  // Repeats the checks, and it is this call that refuses the record; the printing above decides
  // nothing.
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

// The buffer passed to OnVoteCreated and OnVoteContentChanged is the event's own, as the adapter
// makes no copy. A GUI function that needs the bytes after it returns should copy them during the
// call.
FACADEX_API bool VoteRegisterCallbacks(const VoteCallbacks* pCallbacks) {
  return RegisterRecord("VoteCallbacks", pCallbacks, facadex::kVoteSlots);
}

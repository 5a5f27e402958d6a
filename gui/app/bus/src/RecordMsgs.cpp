/*
 * Describes the record messages to the bus's message system, one macro block per class, naming the
 * class, its base and the fields listed for it. The settings and VOD list reports build on
 * TBaseStreamQMsg, the others on TQMsg. Messages for an added VOD or a started broadcast list
 * VodXml, while those for a deleted VOD or an ended broadcast list only ids, so their handlers
 * have to look the item up by VodID.
 */
#include "quarv/RecordMsgs.h"

namespace quarv {

// No field is listed here, so the block adds nothing of its own to what TBaseStreamQMsg provides.
QUARV_QMSG_INFO(TRecordSettingsReportMsg, TBaseStreamQMsg)
QUARV_QMSG_END(TRecordSettingsReportMsg)

QUARV_QMSG_INFO(TRecordRecordErrorMsg, TQMsg)
QUARV_QMSG_FIELD(ErrorCode)
QUARV_QMSG_END(TRecordRecordErrorMsg)

QUARV_QMSG_INFO(TRecordStatusChangedMsg, TQMsg)
QUARV_QMSG_FIELD(Status)
QUARV_QMSG_END(TRecordStatusChangedMsg)

QUARV_QMSG_INFO(TRecordLocalRecordStartedMsg, TQMsg)
QUARV_QMSG_FIELD(FileName)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TRecordLocalRecordStartedMsg)

QUARV_QMSG_INFO(TRecordLocalRecordStopedMsg, TQMsg)
QUARV_QMSG_FIELD(SavePath)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TRecordLocalRecordStopedMsg)

QUARV_QMSG_INFO(TRecordVodListReportMsg, TBaseStreamQMsg)
QUARV_QMSG_FIELD(ConfID)
QUARV_QMSG_END(TRecordVodListReportMsg)

QUARV_QMSG_INFO(TRecordVodAddedMsg, TQMsg)
QUARV_QMSG_FIELD(GroupID)
QUARV_QMSG_FIELD(VodXml)
QUARV_QMSG_END(TRecordVodAddedMsg)

QUARV_QMSG_INFO(TRecordVodDeletedMsg, TQMsg)
QUARV_QMSG_FIELD(GroupID)
QUARV_QMSG_FIELD(VodID)
QUARV_QMSG_END(TRecordVodDeletedMsg)

QUARV_QMSG_INFO(TRecordVodSnapshotReportMsg, TQMsg)
QUARV_QMSG_FIELD(VodID)
QUARV_QMSG_FIELD(FileName)
QUARV_QMSG_END(TRecordVodSnapshotReportMsg)

QUARV_QMSG_INFO(TRecordLiveBroadcastStartedMsg, TQMsg)
QUARV_QMSG_FIELD(GroupID)
QUARV_QMSG_FIELD(VodXml)
QUARV_QMSG_END(TRecordLiveBroadcastStartedMsg)

QUARV_QMSG_INFO(TRecordLiveBroadcastStopedMsg, TQMsg)
QUARV_QMSG_FIELD(GroupID)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(VodID)
QUARV_QMSG_END(TRecordLiveBroadcastStopedMsg)

}  // namespace quarv

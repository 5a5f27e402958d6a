/*
 * Data carriers for recording and video-on-demand events: the class of the message says what
 * happened and its public members hold the details. The settings report and the list report derive
 * from TBaseStreamQMsg, whose stream payload holds content that has no member here; the others
 * derive straight from TQMsg.
 */
#pragma once

// The event messages of the recording and video-on-demand family
// (RecordApi.h posts them). DoResult 0 is success.

#include <QString>
#include <cstdint>

#include "quarv/BaseStreamQMsg.h"

namespace quarv {

class TRecordSettingsReportMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TRecordSettingsReportMsg)
};

class TRecordRecordErrorMsg : public TQMsg {
  QUARV_QMSG_CLASS(TRecordRecordErrorMsg)

 public:
  int ErrorCode = 0;
};

class TRecordStatusChangedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TRecordStatusChangedMsg)

 public:
  int Status = 0;
};

class TRecordLocalRecordStartedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TRecordLocalRecordStartedMsg)

 public:
  QString FileName;
  // Starts at 0, which already reads as success, so whoever posts a failure has to set it.
  int DoResult = 0;
};

class TRecordLocalRecordStopedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TRecordLocalRecordStopedMsg)

 public:
  QString SavePath;
  int DoResult = 0;
};

class TRecordVodListReportMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TRecordVodListReportMsg)

 public:
  int64_t ConfID = 0;
};

class TRecordVodAddedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TRecordVodAddedMsg)

 public:
  int64_t GroupID = 0;
  QString VodXml;
};

// Names the removed entry by VodID alone, whereas TRecordVodAddedMsg brings the entry itself as
// XML.
class TRecordVodDeletedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TRecordVodDeletedMsg)

 public:
  int64_t GroupID = 0;
  QString VodID;
};

class TRecordVodSnapshotReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TRecordVodSnapshotReportMsg)

 public:
  QString VodID;
  QString FileName;
};

class TRecordLiveBroadcastStartedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TRecordLiveBroadcastStartedMsg)

 public:
  int64_t GroupID = 0;
  QString VodXml;
};

// Carries no XML, unlike the started message; a subscriber finds the broadcast by GroupID and
// VodID.
class TRecordLiveBroadcastStopedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TRecordLiveBroadcastStopedMsg)

 public:
  int64_t GroupID = 0;
  int64_t UserID = 0;
  QString VodID;
};

}  // namespace quarv

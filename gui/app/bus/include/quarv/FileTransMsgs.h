/*
 * Plain data carriers that bring file invitations, group file changes and the course of a transfer
 * to GUI subscribers. The poster fills the fields and hands the message to the bus; subscribers
 * read them during the delivery on the GUI thread. Delivery goes by exact class, so code that
 * follows a transfer subscribes separately to its begin, progress, end, failure and cancel classes
 * and matches them by FileID.
 */
#pragma once

// The event messages of the file-transfer family (FileTransApi.h posts
// them). Sizes and byte counts are 64-bit; TransType is an EFILETRANSTYPE
// value; LineType and ErrorCode pass through unchanged.

#include <QString>
#include <cstdint>

#include "quarv/BaseStreamQMsg.h"
#include "quarv/UIType.h"

namespace quarv {

class TFileTransIMFileInviteMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileTransIMFileInviteMsg)

 public:
  int64_t FromUserID = 0;
  QString FileID;
  QString FileName;
  // A signed 32-bit count ends at 2147483647, so a file of 3000000000 bytes would not fit in one.
  int64_t FileBytes = 0;
  QString DownloadURL;
  int LineType = 0;
};

class TFileTransIMFileAcceptedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileTransIMFileAcceptedMsg)

 public:
  QString FileID;
};

class TFileTransIMFileRefusedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileTransIMFileRefusedMsg)

 public:
  QString FileID;
};

class TFileTransGroupFilesReportMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TFileTransGroupFilesReportMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
};

class TFileTransGroupFileAddedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileTransGroupFileAddedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  QString FileXml;
};

class TFileTransGroupFileDeletedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileTransGroupFileDeletedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  QString FileID;
};

class TFileTransGroupFileRenamedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileTransGroupFileRenamedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  QString FileID;
  QString NewName;
};

class TFileTransBeginMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileTransBeginMsg)

 public:
  QString FileID;
  int TransType = 0;
  int64_t FileSize = 0;
};

// Carries no total: a subscriber that shows a share of the file has to keep FileSize from the
// begin message with the same FileID.
class TFileTransProgressMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileTransProgressMsg)

 public:
  QString FileID;
  int64_t BytesTransed = 0;
  int TransType = 0;
};

class TFileTransEndMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileTransEndMsg)

 public:
  QString FileID;
  QString FileName;
  int64_t FileSize = 0;
  int TransType = 0;
  QString URL;
};

class TFileTransFailureMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileTransFailureMsg)

 public:
  QString FileID;
  int ErrorCode = 0;
  int TransType = 0;
};

// Has no TransType, unlike the begin, progress, end and failure messages, so FileID is all there
// is to match on.
class TFileTransCanceledMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileTransCanceledMsg)

 public:
  QString FileID;
};

}  // namespace quarv

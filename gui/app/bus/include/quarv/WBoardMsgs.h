#pragma once

// The event messages of the whiteboard family (WBoardApi.h posts them). A
// drawing item's data block is an opaque stream payload of the length the
// event gives, zero bytes included; the page and document lists are XML
// stream payloads.

#include <QString>
#include <cstdint>

#include "quarv/BaseStreamQMsg.h"
#include "quarv/UIType.h"

namespace quarv {

// DocShareType of TWBoardDocShareCreatedMsg.
inline constexpr int kDocShareByWhiteboard = 1;
inline constexpr int kDocShareByAppShare = 2;

// The base of the three data messages: the item's ids; the data block is the
// stream payload.
class TBaseWBoardRecvDataMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TBaseWBoardRecvDataMsg)

 public:
  QString DataID;
  int PageID = 0;
  QString WBoardID;
};

class TWBoardBlankCreatedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardBlankCreatedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  QString WBoardID;
  int WBRefCount = 0;
};

class TWBoardDocShareCreatedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardDocShareCreatedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  QString WBoardID;
  QString FileName;
  // 1 for a share the whiteboard module reports, 2 for a document shown by
  // application sharing (posted by the GUI itself).
  int DocShareType = 0;
};

class TWBoardDestroyedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardDestroyedMsg)

 public:
  int GroupType = gtNone;
  int64_t GroupID = 0;
  QString WBoardID;
};

class TWBoardServerDocListReportMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TWBoardServerDocListReportMsg)

 public:
  int64_t UserID = 0;
};

class TWBoardPageListMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TWBoardPageListMsg)

 public:
  QString WBoardID;
  int PageID = 0;
  int SubIndex = 0;
};

class TWBoardPageBackgroundMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardPageBackgroundMsg)

 public:
  QString WBoardID;
  int PageID = 0;
  QString FileName;
  int DownloadResult = 0;
};

class TWBoardPageAddedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardPageAddedMsg)

 public:
  QString WBoardID;
  int PageID = 0;
};

class TWBoardPageActivedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardPageActivedMsg)

 public:
  int64_t FromUserID = 0;
  QString WBoardID;
  int PageID = 0;
  int SubIndex = 0;
};

class TWBoardDynPPTInfoReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardDynPPTInfoReportMsg)

 public:
  QString WBoardID;
  QString FileName;
};

class TWBoardPlaceChangedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardPlaceChangedMsg)

 public:
  QString WBoardID;
  int PageID = 0;
  QString PlaceXml;
};

class TWBoardDataBeginMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardDataBeginMsg)

 public:
  QString WBoardID;
};

class TWBoardDataEndMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardDataEndMsg)

 public:
  QString WBoardID;
};

class TWBoardDataAddedMsg : public TBaseWBoardRecvDataMsg {
  QUARV_QMSG_CLASS(TWBoardDataAddedMsg)
};

class TWBoardDataAppendedMsg : public TBaseWBoardRecvDataMsg {
  QUARV_QMSG_CLASS(TWBoardDataAppendedMsg)
};

class TWBoardDataChangedMsg : public TBaseWBoardRecvDataMsg {
  QUARV_QMSG_CLASS(TWBoardDataChangedMsg)
};

class TWBoardDataRemovedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardDataRemovedMsg)

 public:
  QString WBoardID;
  int PageID = 0;
  QString DataID;
};

class TWBoardPrintBeginMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardPrintBeginMsg)

 public:
  QString WBoardID;
  QString FileName;
};

class TWBoardPrintNewPageMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardPrintNewPageMsg)

 public:
  QString WBoardID;
  QString FileID;
  int PageID = 0;
};

class TWBoardPrintEndMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardPrintEndMsg)

 public:
  QString WBoardID;
  int PrintResult = 0;
};

class TWBoardPrintCanceledMsg : public TQMsg {
  QUARV_QMSG_CLASS(TWBoardPrintCanceledMsg)

 public:
  QString WBoardID;
};

}  // namespace quarv

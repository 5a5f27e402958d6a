/*
 * Describes the update messages, from a found version through the download. Progress lists only
 * BytesTransed, so a handler that shows a percentage must keep FileSize from the begin message.
 */
#include "quarv/UpdateMsgs.h"

namespace quarv {

QUARV_QMSG_INFO(TUpdateNewVersionFoundMsg, TQMsg)
QUARV_QMSG_FIELD(SetupFile)
QUARV_QMSG_FIELD(InfoFile)
QUARV_QMSG_END(TUpdateNewVersionFoundMsg)

QUARV_QMSG_INFO(TUpdateDownloadBeginMsg, TQMsg)
QUARV_QMSG_FIELD(FileSize)
QUARV_QMSG_END(TUpdateDownloadBeginMsg)

QUARV_QMSG_INFO(TUpdateDownloadProgressMsg, TQMsg)
QUARV_QMSG_FIELD(BytesTransed)
QUARV_QMSG_END(TUpdateDownloadProgressMsg)

QUARV_QMSG_INFO(TUpdateDownloadEndMsg, TQMsg)
QUARV_QMSG_FIELD(DownloadResult)
QUARV_QMSG_END(TUpdateDownloadEndMsg)

}  // namespace quarv

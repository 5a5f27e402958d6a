/*
 * Carries out whiteboard commands along one of two routes. CreateDocShare stores the id of a
 * locally shared document in the app-share object, and IsLocal compares a board's id with it.
 * Commands that check this call TWBoardApi for other boards, while for the local one they post to
 * the application the message that reports the change. Creating blank boards, handling server
 * documents, downloading backgrounds and cancelling prints go to the API without that check.
 */
#include "quarv/WBoardCmdSender.h"

#include <memory>

#include "quarv/AppShareObject.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/WBoardApi.h"
#include "quarv/WBoardMsgs.h"

namespace quarv {

namespace {

// The page of a locally shared document.
constexpr int kLocalDocPage = 1;
// Values of CreateDocShare's docShareType argument; the local one is also written into the message
// that announces the share.
constexpr int kLocalDocShareType = 2;
constexpr int kServerDocShareType = 1;

}  // namespace

// Without the empty check, an empty wBoardId would equal the empty stored id and count as local
// while nothing is shared. The comparison is case-sensitive, so callers must pass the id exactly
// as it was stored.
bool TWBoardCmdSender::IsLocal(const QString& wBoardId) const {
  const QString local = App().AppShare().LocalDocShareWBoardID();
  return !local.isEmpty() && wBoardId == local;
}

void TWBoardCmdSender::ActivePage(const QString& wBoardId, int pageId, int subIndex, int64_t userId,
                                  bool notifyRemote) {
  // An empty board id or page 0 is dropped before the route is chosen, so neither the API nor the
  // application hears of it.
  if (wBoardId.isEmpty() || pageId == 0) return;
  if (!IsLocal(wBoardId)) {
    TWBoardApi::WBoardActivePage(userId, wBoardId, pageId, subIndex, notifyRemote);
    return;
  }
  auto msg = std::make_unique<TWBoardPageActivedMsg>();
  // The local route names MyUserID() as the sender; the userId and notifyRemote arguments matter
  // to the API call alone.
  msg->FromUserID = App().MyUserID();
  msg->WBoardID = wBoardId;
  msg->PageID = pageId;
  msg->SubIndex = subIndex;
  // Ownership moves into the call, so msg must not be used after this line.
  App().PostMsg(std::move(msg));
}

void TWBoardCmdSender::ChangePlace(const QString& wBoardId, int pageId, const QString& placeXml) {
  if (!IsLocal(wBoardId)) {
    TWBoardApi::WBoardChangePlace(wBoardId, pageId, placeXml);
    return;
  }
  auto msg = std::make_unique<TWBoardPlaceChangedMsg>();
  msg->WBoardID = wBoardId;
  msg->PageID = pageId;
  msg->PlaceXml = placeXml;
  App().PostMsg(std::move(msg));
}

void TWBoardCmdSender::DestroyWBoard(TGroupType groupType, const QString& wBoardId, int64_t groupId) {
  if (!IsLocal(wBoardId)) {
    TWBoardApi::WBoardDestroy(groupType, groupId, wBoardId);
    return;
  }
  auto msg = std::make_unique<TWBoardDestroyedMsg>();
  msg->GroupType = groupType;
  msg->GroupID = groupId;
  msg->WBoardID = wBoardId;
  App().PostMsg(std::move(msg));
}

void TWBoardCmdSender::DeleteData(const QString& wBoardId, int pageId, const QStringList& dataIds) {
  // The route is chosen once, so all ids of one call take the same one. Three ids give three API
  // calls or three messages; an empty list gives none.
  const bool local = IsLocal(wBoardId);
  for (const QString& dataId : dataIds) {
    if (!local) {
      TWBoardApi::WBoardDeleteData(wBoardId, pageId, dataId);
      continue;
    }
    auto msg = std::make_unique<TWBoardDataRemovedMsg>();
    msg->WBoardID = wBoardId;
    msg->PageID = pageId;
    msg->DataID = dataId;
    App().PostMsg(std::move(msg));
  }
}

void TWBoardCmdSender::SendData(const QString& wBoardId, int pageId, bool needReturn, int operation,
                                const QByteArray& data, const QString& dataId) {
  const int size = static_cast<int>(data.size());
  if (!IsLocal(wBoardId)) {
    switch (operation) {
      case kAddData:
        TWBoardApi::WBoardAddData(wBoardId, pageId, dataId, data.constData(), size, needReturn);
        break;
      case kAppendData:
        TWBoardApi::WBoardAppendData(wBoardId, pageId, dataId, data.constData(), size, needReturn);
        break;
      case kChangeData:
        TWBoardApi::WBoardChangeData(wBoardId, pageId, dataId, data.constData(), size, needReturn);
        break;
      default:
        break;
    }
    return;
  }
  // The message posted below is the local route's whole effect, so when the caller wants no data
  // returned there is nothing to do.
  if (!needReturn) return;
  // The three message types share this base, so the switch picks the concrete type and the common
  // fields are filled once. An unknown operation returns early, which keeps msg from being null
  // below.
  std::unique_ptr<TBaseWBoardRecvDataMsg> msg;
  switch (operation) {
    case kAddData:
      msg = std::make_unique<TWBoardDataAddedMsg>();
      break;
    case kAppendData:
      msg = std::make_unique<TWBoardDataAppendedMsg>();
      break;
    case kChangeData:
      msg = std::make_unique<TWBoardDataChangedMsg>();
      break;
    default:
      return;
  }
  msg->WBoardID = wBoardId;
  msg->PageID = pageId;
  msg->DataID = dataId;
  msg->SetData(data.constData(), data.size());
  App().PostMsg(std::move(msg));
}

void TWBoardCmdSender::CancelPrint(const QString& wBoardId) {
  // This is a reference, so the append changes the application's own list. An id differing only in
  // case is not added twice, but the API call is made each time.
  QStringList& canceled = App().GetCanceledPrintWBoards();
  if (!canceled.contains(wBoardId, Qt::CaseInsensitive)) canceled.append(wBoardId);
  TWBoardApi::WBoardCancelPrint(wBoardId);
}

void TWBoardCmdSender::CreateDocShare(TGroupType groupType, const QString& fileName, bool saveToServer,
                                      int docShareType, int64_t groupId) {
  if (docShareType == kServerDocShareType) {
    TWBoardApi::WBoardCreateDocShare(groupType, groupId, fileName, saveToServer);
    return;
  }
  // Type 1 has already gone to the server and type 2 continues here; any other value, such as 3,
  // does nothing.
  if (docShareType != kLocalDocShareType) return;
  const QString id = TQuarvStrfn::NewGuidNoBraces();
  // The id is stored before the first message is posted, so a handler that sends a command for the
  // new board already gets the local route.
  App().AppShare().SetLocalDocShareWBoardID(id);
  auto created = std::make_unique<TWBoardDocShareCreatedMsg>();
  created->GroupType = groupType;
  created->GroupID = groupId;
  created->FileName = fileName;
  created->DocShareType = kLocalDocShareType;
  created->WBoardID = id;
  App().PostMsg(std::move(created));
  // The messages build on each other: the board is announced first, then its page 1, then that
  // page's background, which is the shared file itself, and last the page is made active.
  auto page = std::make_unique<TWBoardPageAddedMsg>();
  page->WBoardID = id;
  page->PageID = kLocalDocPage;
  App().PostMsg(std::move(page));
  auto background = std::make_unique<TWBoardPageBackgroundMsg>();
  background->DownloadResult = 0;
  background->FileName = fileName;
  background->PageID = kLocalDocPage;
  background->WBoardID = id;
  App().PostMsg(std::move(background));
  auto active = std::make_unique<TWBoardPageActivedMsg>();
  active->FromUserID = App().MyUserID();
  active->PageID = kLocalDocPage;
  active->SubIndex = 0;
  active->WBoardID = id;
  App().PostMsg(std::move(active));
}

void TWBoardCmdSender::CreateBlank(TGroupType groupType, int64_t groupId, int wBoardIndex) {
  TWBoardApi::WBoardCreateBlank(groupType, groupId, wBoardIndex);
}
void TWBoardCmdSender::CreateFromServerDoc(TGroupType groupType, int64_t groupId, const QString& fileId,
                                           const QString& fileName, int64_t fileSize, int pageCount,
                                           const QString& url) {
  TWBoardApi::WBoardCreateFromServerDoc(groupType, groupId, fileId, fileName, fileSize, pageCount, url);
}
void TWBoardCmdSender::DeleteServerDoc(const QString& docId) { TWBoardApi::WBoardDeleteServerDoc(docId); }
void TWBoardCmdSender::DownloadPageBackground(const QString& wBoardId, int pageId) {
  TWBoardApi::WBoardDownloadPageBackground(wBoardId, pageId);
}
void TWBoardCmdSender::EnumServerDocs() { TWBoardApi::WBoardEnumServerDocs(); }

}  // namespace quarv

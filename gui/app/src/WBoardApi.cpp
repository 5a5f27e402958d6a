/*
 * Connects the application to the whiteboard functions of the facade. Outgoing requests are logged
 * and forwarded with their text in UTF-8; incoming callbacks become messages that are logged and
 * then posted through MsgMonitor(). Events and requests that carry an item's data block share one
 * helper per direction, PostWBoardData and CallWBoardData, so that block, length and log entry are
 * treated alike. Boards, pages and items are addressed by ID throughout, and nothing about them is
 * remembered here between calls. RegisterCallbacks has to succeed before the handlers can be
 * reached.
 */
#include "quarv/WBoardApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/WBoardMsgs.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

// The group type and group ID go together to name the group the board belongs to. The reference
// count is passed on as received and is not tracked here.
void OnWBoardBlankCreated(int nGroupType, long long nGroupID, const char* szWBoardID, int nWBRefCount) {
  auto msg = std::make_unique<TWBoardBlankCreatedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->WBoardID = ApiCText(szWBoardID);
  msg->WBRefCount = nWBRefCount;
  MsgMonitor().LogRecv(TApiLogText("OnWBoardBlankCreated")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Str("szWBoardID", msg->WBoardID)
                           .Int("nWBRefCount", nWBRefCount)
                           .Text());
  // The message is handed over here, so the log call, which reads WBoardID from it, has to come
  // first. The other handlers follow the same order.
  MsgMonitor().Post(std::move(msg));
}

// Builds a message with one field more than the callback has arguments: the share type is filled
// in locally.
void OnWBoardDocShareCreated(int nGroupType, long long nGroupID, const char* szWBoardID,
                             const char* szFileName) {
  auto msg = std::make_unique<TWBoardDocShareCreatedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->WBoardID = ApiCText(szWBoardID);
  msg->FileName = ApiCText(szFileName);
  // The callback does not say how the document is shared, so the message is marked here as shared
  // by whiteboard. The value does not appear in the log line.
  msg->DocShareType = kDocShareByWhiteboard;
  MsgMonitor().LogRecv(TApiLogText("OnWBoardDocShareCreated")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Str("szWBoardID", msg->WBoardID)
                           .Str("szFileName", msg->FileName)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Carries the group as well as the board ID, so a receiver can find the group without having kept
// a note of which board belonged to it.
void OnWBoardDestroyed(int nGroupType, long long nGroupID, const char* szWBoardID) {
  auto msg = std::make_unique<TWBoardDestroyedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->WBoardID = ApiCText(szWBoardID);
  MsgMonitor().LogRecv(TApiLogText("OnWBoardDestroyed")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Str("szWBoardID", msg->WBoardID)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Reached through the slot fnOnWBoardEnumServerDocs, and posts a TWBoardServerDocListReportMsg:
// three different names for one event, worth knowing when searching the code. The document list is
// XML text without a length, so its size is measured first and used for both the message and the
// log.
void OnWBoardPersonalSpaceDocListReport(long long nUserID, const char* szDocsXml) {
  const qsizetype size = ApiCTextSize(szDocsXml);
  auto msg = std::make_unique<TWBoardServerDocListReportMsg>();
  msg->UserID = nUserID;
  msg->SetData(szDocsXml, size);
  MsgMonitor().LogRecv(TApiLogText("OnWBoardPersonalSpaceDocListReport")
                           .Int("nUserID", nUserID)
                           .Ptr("szDocsXml", szDocsXml)
                           .Text(),
                       szDocsXml, size);
  MsgMonitor().Post(std::move(msg));
}

// The page list comes as XML text without a length and is stored as the message's data block. The
// page ID and sub index travel beside it as separate fields, so a receiver need not parse the XML
// to get at them.
void OnWBoardPageList(const char* szWBoardID, const char* szPagesXml, int nPageID, int nSubIndex) {
  const qsizetype size = ApiCTextSize(szPagesXml);
  auto msg = std::make_unique<TWBoardPageListMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  msg->PageID = nPageID;
  msg->SubIndex = nSubIndex;
  msg->SetData(szPagesXml, size);
  // The log gets the facade's buffer directly, not the message's block, so this must run before
  // the callback returns.
  MsgMonitor().LogRecv(TApiLogText("OnWBoardPageList")
                           .Str("szWBoardID", msg->WBoardID)
                           .Ptr("szPagesXml", szPagesXml)
                           .Int("nPageID", nPageID)
                           .Int("nSubIndex", nSubIndex)
                           .Text(),
                       szPagesXml, size);
  MsgMonitor().Post(std::move(msg));
}

// Reports the result of fetching a page's background. The message is posted whatever nResult is,
// so receivers must look at DownloadResult before they use the file name.
void OnWBoardPageBackground(const char* szWBoardID, int nPageID, const char* szFileName, int nResult) {
  auto msg = std::make_unique<TWBoardPageBackgroundMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  msg->PageID = nPageID;
  msg->FileName = ApiCText(szFileName);
  msg->DownloadResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnWBoardPageBackground")
                           .Str("szWBoardID", msg->WBoardID)
                           .Int("nPageID", nPageID)
                           .Str("szFileName", msg->FileName)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Carries the ID of the new page but no content and no position in the page order.
void OnWBoardPageAdded(const char* szWBoardID, int nPageID) {
  auto msg = std::make_unique<TWBoardPageAddedMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  msg->PageID = nPageID;
  MsgMonitor().LogRecv(
      TApiLogText("OnWBoardPageAdded").Str("szWBoardID", msg->WBoardID).Int("nPageID", nPageID).Text());
  MsgMonitor().Post(std::move(msg));
}

// The user ID tells who switched the page, which lets a receiver tell its own switch from someone
// else's. The page is given by both its ID and a sub index, the same pair that WBoardActivePage
// sends.
void OnWBoardPageActived(long long nFromUserID, const char* szWBoardID, int nPageID, int nSubIndex) {
  auto msg = std::make_unique<TWBoardPageActivedMsg>();
  msg->FromUserID = nFromUserID;
  msg->WBoardID = ApiCText(szWBoardID);
  msg->PageID = nPageID;
  msg->SubIndex = nSubIndex;
  MsgMonitor().LogRecv(TApiLogText("OnWBoardPageActived")
                           .Int("nFromUserID", nFromUserID)
                           .Str("szWBoardID", msg->WBoardID)
                           .Int("nPageID", nPageID)
                           .Int("nSubIndex", nSubIndex)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Identifies the presentation by board and file name; no page is given, so the report concerns the
// board as a whole.
void OnWBoardDynPPTInfoReport(const char* szWBoardID, const char* szFileName) {
  auto msg = std::make_unique<TWBoardDynPPTInfoReportMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  msg->FileName = ApiCText(szFileName);
  MsgMonitor().LogRecv(TApiLogText("OnWBoardDynPPTInfoReport")
                           .Str("szWBoardID", msg->WBoardID)
                           .Str("szFileName", msg->FileName)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Unlike the page list, this XML is kept as an ordinary text field and not as a data block, so its
// content is written into the log line itself.
void OnWBoardPlaceChanged(const char* szWBoardID, int nPageID, const char* szPlaceXml) {
  auto msg = std::make_unique<TWBoardPlaceChangedMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  msg->PageID = nPageID;
  msg->PlaceXml = ApiCText(szPlaceXml);
  MsgMonitor().LogRecv(TApiLogText("OnWBoardPlaceChanged")
                           .Str("szWBoardID", msg->WBoardID)
                           .Int("nPageID", nPageID)
                           .Str("szPlaceXml", msg->PlaceXml)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Begin and end events carry just the board ID. They are posted like the data events, so a
// receiver can use them to bracket the items reported in between, provided the posting order is
// kept.
void OnWBoardDataBegin(const char* szWBoardID) {
  auto msg = std::make_unique<TWBoardDataBeginMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  MsgMonitor().LogRecv(TApiLogText("OnWBoardDataBegin").Str("szWBoardID", msg->WBoardID).Text());
  MsgMonitor().Post(std::move(msg));
}

// Counterpart of OnWBoardDataBegin. It holds no item count, so a receiver that wants one has to
// count the data messages itself.
void OnWBoardDataEnd(const char* szWBoardID) {
  auto msg = std::make_unique<TWBoardDataEndMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  MsgMonitor().LogRecv(TApiLogText("OnWBoardDataEnd").Str("szWBoardID", msg->WBoardID).Text());
  MsgMonitor().Post(std::move(msg));
}

// The three data events carry an item's ids and its block, copied by length.
template <class TMsg>
void PostWBoardData(const char* callback, const char* szWBoardID, int nPageID, const char* szDataID,
                    const void* pData, int nDataLen) {
  // Any TMsg used here needs the fields WBoardID, PageID and DataID as well as SetData, GetData
  // and GetDataSize; a type without them fails to compile. The callback name is used for the log
  // line alone, so it has no effect on which message is posted.
  auto msg = std::make_unique<TMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  msg->PageID = nPageID;
  msg->DataID = ApiCText(szDataID);
  // Has to precede the log call, which reads the block back through GetData and GetDataSize. The
  // pointer printed beside it is still the address the facade passed in.
  msg->SetData(pData, nDataLen);
  MsgMonitor().LogRecv(TApiLogText(callback)
                           .Str("szWBoardID", msg->WBoardID)
                           .Int("nPageID", nPageID)
                           .Str("szDataID", msg->DataID)
                           .Ptr("pData", pData)
                           .Int("nDataLen", nDataLen)
                           .Text(),
                       msg->GetData(), msg->GetDataSize());
  MsgMonitor().Post(std::move(msg));
}

// The message type and the name string are chosen together here. A mismatch between them would
// compile and simply log the event under the wrong name.
void OnWBoardDataAdded(const char* szWBoardID, int nPageID, const char* szDataID, const void* pData,
                       int nDataLen) {
  PostWBoardData<TWBoardDataAddedMsg>("OnWBoardDataAdded", szWBoardID, nPageID, szDataID, pData, nDataLen);
}

// Shares its layout with the added event, so the message type is what tells a receiver to extend
// an item instead of creating it.
void OnWBoardDataAppended(const char* szWBoardID, int nPageID, const char* szDataID, const void* pData,
                          int nDataLen) {
  PostWBoardData<TWBoardDataAppendedMsg>("OnWBoardDataAppended", szWBoardID, nPageID, szDataID, pData,
                                         nDataLen);
}

// Also has the layout of the added event; the block is passed on as received, with no comparison
// against the item's earlier content.
void OnWBoardDataChanged(const char* szWBoardID, int nPageID, const char* szDataID, const void* pData,
                         int nDataLen) {
  PostWBoardData<TWBoardDataChangedMsg>("OnWBoardDataChanged", szWBoardID, nPageID, szDataID, pData,
                                        nDataLen);
}

// Removal brings no data block, so this handler does not go through PostWBoardData, which would
// demand one.
void OnWBoardDataRemoved(const char* szWBoardID, int nPageID, const char* szDataID) {
  auto msg = std::make_unique<TWBoardDataRemovedMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  msg->PageID = nPageID;
  msg->DataID = ApiCText(szDataID);
  MsgMonitor().LogRecv(TApiLogText("OnWBoardDataRemoved")
                           .Str("szWBoardID", msg->WBoardID)
                           .Int("nPageID", nPageID)
                           .Str("szDataID", msg->DataID)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Starts a print sequence for a board. The file name is given here and not repeated by the page
// and end events, so a receiver that needs it later must keep it.
void OnWBoardPrintBegin(const char* szWBoardID, const char* szFileName) {
  auto msg = std::make_unique<TWBoardPrintBeginMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  msg->FileName = ApiCText(szFileName);
  MsgMonitor().LogRecv(TApiLogText("OnWBoardPrintBegin")
                           .Str("szWBoardID", msg->WBoardID)
                           .Str("szFileName", msg->FileName)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Reports one page of a print run. The file is identified by an ID here, whereas the begin event
// gives a file name, so the two strings should not be compared.
void OnWBoardPrintNewPage(const char* szWBoardID, const char* szFileID, int nPageID) {
  auto msg = std::make_unique<TWBoardPrintNewPageMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  msg->FileID = ApiCText(szFileID);
  msg->PageID = nPageID;
  MsgMonitor().LogRecv(TApiLogText("OnWBoardPrintNewPage")
                           .Str("szWBoardID", msg->WBoardID)
                           .Str("szFileID", msg->FileID)
                           .Int("nPageID", nPageID)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The result number is passed on uninterpreted. A cancelled print has a callback of its own, so
// code that waits for the end of printing should handle both messages.
void OnWBoardPrintEnd(const char* szWBoardID, int nResult) {
  auto msg = std::make_unique<TWBoardPrintEndMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  msg->PrintResult = nResult;
  MsgMonitor().LogRecv(
      TApiLogText("OnWBoardPrintEnd").Str("szWBoardID", msg->WBoardID).Int("nResult", nResult).Text());
  MsgMonitor().Post(std::move(msg));
}

// Carries no result, just the board whose printing was cancelled.
void OnWBoardPrintCanceled(const char* szWBoardID) {
  auto msg = std::make_unique<TWBoardPrintCanceledMsg>();
  msg->WBoardID = ApiCText(szWBoardID);
  MsgMonitor().LogRecv(TApiLogText("OnWBoardPrintCanceled").Str("szWBoardID", msg->WBoardID).Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

namespace {

// The three data requests send an item's block unchanged; it is the log data.
void CallWBoardData(const char* request,
                    void (*exportFn)(const char*, int, const char*, const char*, int, bool),
                    const QString& wBoardId, int pageId, const QString& dataId, const char* dataXmlAddr,
                    int dataLen, bool needReturn) {
  // Logs the request under the name passed in, with the caller's block attached. The block is read
  // here and again by the export, so it must stay readable for the whole call, and dataLen must
  // not exceed its real size.
  MsgMonitor().LogSend(TApiLogText(request)
                           .Str("szWBoardID", wBoardId)
                           .Int("nPageID", pageId)
                           .Str("szDataID", dataId)
                           .Ptr("szDataXmlAddr", dataXmlAddr)
                           .Int("nDataLen", dataLen)
                           .Bool("bNeedReturn", needReturn)
                           .Text(),
                       dataXmlAddr, dataLen);
  // Both converted IDs are temporaries that live until this call returns. The block itself is not
  // converted, so it must already be in the encoding the facade expects.
  exportFn(ApiWideToUtf8(wBoardId).constData(), pageId, ApiWideToUtf8(dataId).constData(), dataXmlAddr,
           dataLen, needReturn);
}

}  // namespace

// Builds the callback record, registers it and returns whether the facade accepted it. Value
// initialisation sets the slots to null, so a slot forgotten below is empty and not random. To add
// an event, write a handler above and assign it here; without the assignment the handler is never
// called.
bool TWBoardApi::RegisterCallbacks() {
  WBoardCallbacks callbacks{};
  // Set before logging, because the log line prints the size and nothing else of the record.
  callbacks.cbSize = sizeof(WBoardCallbacks);
  MsgMonitor().LogSend(
      TApiLogText("WBoardRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  callbacks.OnWBoardBlankCreated = &OnWBoardBlankCreated;
  callbacks.OnWBoardDocShareCreated = &OnWBoardDocShareCreated;
  callbacks.OnWBoardDestroyed = &OnWBoardDestroyed;
  // From here on slot names carry an fn prefix, and several differ from their handlers in more
  // than that. This one receives the personal space document list.
  callbacks.fnOnWBoardEnumServerDocs = &OnWBoardPersonalSpaceDocListReport;
  callbacks.fnOnWBoardPageListReport = &OnWBoardPageList;
  callbacks.fnOnWBoardPageBackground = &OnWBoardPageBackground;
  callbacks.fnOnWBoardPageAdded = &OnWBoardPageAdded;
  // The slot says Active and the handler Actived, the spelling also used by the message type.
  callbacks.fnOnWBoardPageActive = &OnWBoardPageActived;
  callbacks.fnOnWBoardDynPPTInfoReport = &OnWBoardDynPPTInfoReport;
  callbacks.fnOnWBoardPlaceChanged = &OnWBoardPlaceChanged;
  callbacks.fnOnWBoardDataBegin = &OnWBoardDataBegin;
  callbacks.fnOnWBoardDataEnd = &OnWBoardDataEnd;
  callbacks.fnOnWBoardDataAdded = &OnWBoardDataAdded;
  // Added, appended and changed have the same signature, so the compiler would not notice if two
  // of these three were swapped.
  callbacks.fnOnWBoardDataAppend = &OnWBoardDataAppended;
  callbacks.fnOnWBoardDataChanged = &OnWBoardDataChanged;
  // The slot speaks of deleting, the handler and its message of removing; both mean the same
  // event.
  callbacks.fnOnWBoardDataDeleted = &OnWBoardDataRemoved;
  callbacks.fnOnWBoardPrintBegin = &OnWBoardPrintBegin;
  callbacks.fnOnWBoardPrintNewPage = &OnWBoardPrintNewPage;
  callbacks.fnOnWBoardPrintEnd = &OnWBoardPrintEnd;
  callbacks.fnOnWBoardPrintCanceled = &OnWBoardPrintCanceled;
  // The result is stored first and asserted afterwards, because a release build discards the
  // assertion and its argument. Callers should check the returned value.
  const bool registered = ::WBoardRegisterCallbacks(&callbacks);
  Q_ASSERT_X(registered, "TWBoardApi::RegisterCallbacks",
             "the facade refused the whiteboard callback record");
  return registered;
}

// The index is passed through unchecked. No board ID is returned; the creation callback is what
// supplies one, and it does not repeat the index, so a caller cannot match the two by that number.
void TWBoardApi::WBoardCreateBlank(TGroupType groupType, int64_t groupId, int wBoardIndex) {
  MsgMonitor().LogSend(TApiLogText("WBoardCreateBlank")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nWBoardIndex", wBoardIndex)
                           .Text());
  ::WBoardCreateBlank(groupType, groupId, wBoardIndex);
}

// The file name is converted to UTF-8 for the facade, while the log line takes the original
// QString. The saveToServer flag is forwarded as it is.
void TWBoardApi::WBoardCreateDocShare(TGroupType groupType, int64_t groupId, const QString& fileName,
                                      bool saveToServer) {
  MsgMonitor().LogSend(TApiLogText("WBoardCreateDocShare")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Str("szFileName", fileName)
                           .Bool("bSaveToServer", saveToServer)
                           .Text());
  ::WBoardCreateDocShare(groupType, groupId, ApiWideToUtf8(fileName).constData(), saveToServer);
}

// Sends a full description of a document: ID, name, size, page count and URL. None of it is
// compared with the others or looked up here, so the caller has to supply values that belong to
// the same document.
void TWBoardApi::WBoardCreateFromServerDoc(TGroupType groupType, int64_t groupId, const QString& fileId,
                                           const QString& fileName, int64_t fileSize, int pageCount,
                                           const QString& url) {
  MsgMonitor().LogSend(TApiLogText("WBoardCreateFromServerDoc")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Str("szFileID", fileId)
                           .Str("szFileName", fileName)
                           .Int("nFileSize", fileSize)
                           .Int("nPageCount", pageCount)
                           .Str("szURL", url)
                           .Text());
  ::WBoardCreateFromServerDoc(groupType, groupId, ApiWideToUtf8(fileId).constData(),
                              ApiWideToUtf8(fileName).constData(), fileSize, pageCount,
                              ApiWideToUtf8(url).constData());
}

// The board is named by its ID together with its group, as in the destroyed callback. The key
// strings below affect the log alone; the call passes the arguments by position.
void TWBoardApi::WBoardDestroy(TGroupType groupType, int64_t groupId, const QString& wBoardId) {
  // "nGrouPID": the line as log readers know it.
  MsgMonitor().LogSend(TApiLogText("WBoardDestroy")
                           .Int("nGroupType", groupType)
                           .Int("nGrouPID", groupId)
                           .Str("szWBoardID", wBoardId)
                           .Text());
  ::WBoardDestroy(groupType, groupId, ApiWideToUtf8(wBoardId).constData());
}

// Takes no arguments and returns nothing, so the document list cannot be read from this call;
// document lists reach the application as a message from OnWBoardPersonalSpaceDocListReport.
void TWBoardApi::WBoardEnumServerDocs() {
  MsgMonitor().LogSend(TApiLogText("WBoardEnumServerDocs").Text());
  ::WBoardEnumServerDocs();
}

// Works on a stored document through its document ID, which is not a board ID; both are plain
// strings, so the compiler cannot tell them apart.
void TWBoardApi::WBoardDeleteServerDoc(const QString& docId) {
  MsgMonitor().LogSend(TApiLogText("WBoardDeleteServerDoc").Str("szDocID", docId).Text());
  ::WBoardDeleteServerDoc(ApiWideToUtf8(docId).constData());
}

// The user ID is supplied by the caller and not filled in here. notifyRemote is handed to the
// facade unchanged, and this method takes no other action on it.
void TWBoardApi::WBoardActivePage(int64_t userId, const QString& wBoardId, int pageId, int subIndex,
                                  bool notifyRemote) {
  MsgMonitor().LogSend(TApiLogText("WBoardActivePage")
                           .Int("nUserID", userId)
                           .Str("szWBoardID", wBoardId)
                           .Int("nPageID", pageId)
                           .Int("nSubIndex", subIndex)
                           .Bool("bNotifyRemote", notifyRemote)
                           .Text());
  ::WBoardActivePage(userId, ApiWideToUtf8(wBoardId).constData(), pageId, subIndex, notifyRemote);
}

// The & and :: together take the address of the facade's function. Without :: the name would find
// this member function, whose type does not fit the pointer CallWBoardData expects.
void TWBoardApi::WBoardAddData(const QString& wBoardId, int pageId, const QString& dataId,
                               const char* dataXmlAddr, int dataLen, bool needReturn) {
  CallWBoardData("WBoardAddData", &::WBoardAddData, wBoardId, pageId, dataId, dataXmlAddr, dataLen,
                 needReturn);
}

// Differs from WBoardAddData in the log name and the export alone. The two must be changed
// together, since the log would otherwise report a request that was not made.
void TWBoardApi::WBoardAppendData(const QString& wBoardId, int pageId, const QString& dataId,
                                  const char* dataXmlAddr, int dataLen, bool needReturn) {
  CallWBoardData("WBoardAppendData", &::WBoardAppendData, wBoardId, pageId, dataId, dataXmlAddr, dataLen,
                 needReturn);
}

// Sends the block given as it stands; no difference from the item's earlier content is worked out
// here.
void TWBoardApi::WBoardChangeData(const QString& wBoardId, int pageId, const QString& dataId,
                                  const char* dataXmlAddr, int dataLen, bool needReturn) {
  CallWBoardData("WBoardChangeData", &::WBoardChangeData, wBoardId, pageId, dataId, dataXmlAddr, dataLen,
                 needReturn);
}

// Needs no block and has no needReturn flag, so it calls the facade directly and not through
// CallWBoardData.
void TWBoardApi::WBoardDeleteData(const QString& wBoardId, int pageId, const QString& dataId) {
  MsgMonitor().LogSend(TApiLogText("WBoardDeleteData")
                           .Str("szWBoardID", wBoardId)
                           .Int("nPageID", pageId)
                           .Str("szDataID", dataId)
                           .Text());
  ::WBoardDeleteData(ApiWideToUtf8(wBoardId).constData(), pageId, ApiWideToUtf8(dataId).constData());
}

// The place XML is a QString, so it is converted like the IDs and logged inside the line, just as
// the incoming place event does. The facade gets no length and depends on the terminating zero
// that QByteArray provides.
void TWBoardApi::WBoardChangePlace(const QString& wBoardId, int pageId, const QString& placeXml) {
  MsgMonitor().LogSend(TApiLogText("WBoardChangePlace")
                           .Str("szWBoardID", wBoardId)
                           .Int("nPageID", pageId)
                           .Str("szPlaceXml", placeXml)
                           .Text());
  ::WBoardChangePlace(ApiWideToUtf8(wBoardId).constData(), pageId, ApiWideToUtf8(placeXml).constData());
}

// Returns no success value. The outcome of a background download is reported by
// OnWBoardPageBackground, which carries the same board and page IDs to match it by.
void TWBoardApi::WBoardDownloadPageBackground(const QString& wBoardId, int pageId) {
  MsgMonitor().LogSend(
      TApiLogText("WBoardDownloadPageBackground").Str("szWBoardID", wBoardId).Int("nPageID", pageId).Text());
  ::WBoardDownloadPageBackground(ApiWideToUtf8(wBoardId).constData(), pageId);
}

// Names the board and not a print job. Returning from here does not show that printing has
// stopped; OnWBoardPrintCanceled is the handler that reports that.
void TWBoardApi::WBoardCancelPrint(const QString& wBoardId) {
  MsgMonitor().LogSend(TApiLogText("WBoardCancelPrint").Str("szWBoardID", wBoardId).Text());
  ::WBoardCancelPrint(ApiWideToUtf8(wBoardId).constData());
}

}  // namespace quarv

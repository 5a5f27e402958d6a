/*
 * Runs one shared whiteboard: its pages, its drawing data and the document shown behind them.
 * Changes arrive from the local user or as records from peers; they update the page list, go to
 * the UI as posted events, and local ones go out as serialized records through a media proxy, or
 * wait in a queue until there is one. A local document is converted on its own thread, page by
 * page through a window's messages, then uploaded and announced. A personal-space document is
 * downloaded one page after another, and each result starts the next step. Pages, documents,
 * proxy, uploads and the conversion state have separate mutexes.
 */
#include "WhiteBoardObj.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "LockRank.h"
#include "P2PNetController.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"
#include "utf/Utf.h"
#include "util/ParamXml.h"
#include "util/PayloadXml.h"
#include "util/SafeName.h"
#include "util/Utility.h"
#include "xml/Element.h"

namespace {

namespace msg = hubrix::msg;
using skribo::kUnforcedPool;
using skribo::LockRank;
using skribo::RankHold;

// Head of the ids that tie a transfer's result back to its page. With media id m1, page 3 is
// WHITEBOARD_m1_3, and the presentation file, which belongs to no page, is WHITEBOARD_m1.
constexpr std::string_view kFileIDHead = "WHITEBOARD";
// 11110's encryption type: the pages are stored in the clear.
constexpr int kPlainFile = 1;

// Without a slash the whole text is the segment; with a trailing slash the result is empty. The
// view points into the caller's text and must not outlive it.
std::string_view LastSegment(std::string_view url) {
  const std::size_t slash = url.rfind('/');
  return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

// The error_code overload makes a missing or unreadable path come back as false, where the other
// overload would throw.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

MWhiteBoardMessage Record(const std::string& mediaId, EWHITEBOARDTYPE type) {
  MWhiteBoardMessage record;
  record.set_smediaid(mediaId);
  record.set_ewhiteboardtype(type);
  return record;
}

}  // namespace

namespace skribo {

// Splits WHITEBOARD_m1_3 into media id m1 and page 3. A wrong head gives no value; a tail that is
// not a plain number still gives the media id, with pageId left at its default, as for the
// presentation's id WHITEBOARD_m1.
std::optional<FileID> ParseFileID(std::string_view fileId) {
  const std::size_t first = fileId.find('_');
  if (first == std::string_view::npos || fileId.substr(0, first) != kFileIDHead) return std::nullopt;
  FileID out;
  const std::size_t next = fileId.find('_', first + 1);
  // The media id ends at the second underscore. Without one, npos as the count takes the rest of
  // the text.
  out.mediaId =
      std::string(fileId.substr(first + 1, next == std::string_view::npos ? next : next - first - 1));
  const std::string last(fileId.substr(fileId.rfind('_') + 1));
  char* end = nullptr;
  // strtol would also accept leading blanks and a sign, so the first character must be a digit,
  // and the end pointer must have reached the terminator: "3x", "-3" and " 3" leave the page
  // unset. The INT32_MAX test keeps a larger long from being cut down by the cast.
  const long page = std::strtol(last.c_str(), &end, 10);
  if (!last.empty() && end && *end == '\0' && std::isdigit(static_cast<unsigned char>(last[0])) &&
      page <= INT32_MAX)
    out.pageId = static_cast<std::int32_t>(page);
  return out;
}

std::string PageFileID(const std::string& mediaId, std::int32_t pageId) {
  return std::string(kFileIDHead) + "_" + mediaId + "_" + std::to_string(pageId);
}

// The result is appended to the document directory, so the URL's last segment has to pass
// SafeLocalFileName first. Callers must handle the case of no value, as there is then no local
// path to download to.
std::optional<std::string> DocFileName(std::string_view url) {
  return palvo::util::SafeLocalFileName(LastSegment(url));
}

// The name needs an extension and must differ between pages. For page 3, "docs/abc" becomes
// "abc_3.jpg", while "docs/abc.png" stays "abc.png".
std::optional<std::string> PageFileName(std::string_view url, std::int32_t pageId) {
  std::optional<std::string> name = DocFileName(url);
  if (name && name->find('.') == std::string::npos) *name += "_" + std::to_string(pageId) + ".jpg";
  return name;
}

bool IsPicture(std::string_view path) {
  static constexpr std::string_view kPictures[] = {"jpg", "bmp", "png", "jpeg", "gif",
                                                   "tif", "wmf", "emf", "tiff"};
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  for (std::string_view ext : kPictures)
    if (palvo::util::EqualsIgnoreCase(path.substr(dot + 1), ext)) return true;
  return false;
}

// Covers both formats that are converted through Slidex. IsPresentation is narrower and matches
// ppt alone, because a pptx is turned into a ppt before it is shared.
bool IsSlidexDocument(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = path.substr(dot + 1);
  return palvo::util::EqualsIgnoreCase(ext, "ppt") || palvo::util::EqualsIgnoreCase(ext, "pptx");
}

std::string LocalFileName(std::string_view path) { return std::string(LastSegment(path)); }

// Decides by the extension whether a transfer is the presentation file or a page picture. Download
// and upload results are both sorted this way, so a page's file must not end in ppt.
bool IsPresentation(std::string_view pathOrUrl) {
  const std::size_t dot = pathOrUrl.rfind('.');
  return dot != std::string_view::npos && palvo::util::EqualsIgnoreCase(pathOrUrl.substr(dot + 1), "ppt");
}

}  // namespace skribo

namespace skribo::records {

std::string AddPage(const std::string& mediaId, std::int32_t addPage, std::int32_t currentPage) {
  MWhiteBoardMessage record = Record(mediaId, WHITEBOARDTYPE_ADDPAGE);
  record.set_naddpage(addPage);
  record.set_ncurrentpage(currentPage);
  return record.SerializeAsString();
}

std::string ActivePage(const std::string& mediaId, std::int32_t currentPage, std::int32_t index) {
  MWhiteBoardMessage record = Record(mediaId, WHITEBOARDTYPE_ACTIVEPAGE);
  record.set_ncurrentpage(currentPage);
  record.set_nindex(index);
  return record.SerializeAsString();
}

std::string Unactivate(const std::string& mediaId) {
  return Record(mediaId, WHITEBOARDTYPE_UNACTIVEPAGE).SerializeAsString();
}

// The type is one of the data kinds that ReportData maps to events on the receiving side. The
// length is counted in bytes, and dataId names the item for later changes or removal.
std::string Data(const std::string& mediaId, int type, std::int32_t pageId, const std::string& dataId,
                 std::string_view data, bool relayMe) {
  MWhiteBoardMessage record = Record(mediaId, static_cast<EWHITEBOARDTYPE>(type));
  record.set_ncurrentpage(pageId);
  record.set_sdata(std::string(data));
  record.set_ndatalen(static_cast<std::int32_t>(data.size()));
  record.set_soperid(dataId);
  record.set_brelayme(relayMe);
  return record.SerializeAsString();
}

// There is no content to send: ndatalen holds the length of dataId here, not of any data.
std::string Remove(const std::string& mediaId, std::int32_t pageId, const std::string& dataId) {
  MWhiteBoardMessage record = Record(mediaId, WHITEBOARDTYPE_REMOVEDATA);
  record.set_ncurrentpage(pageId);
  record.set_soperid(dataId);
  record.set_ndatalen(static_cast<std::int32_t>(dataId.size()));
  return record.SerializeAsString();
}

std::string ModifyPos(const std::string& mediaId, std::int32_t pageId, const std::string& place) {
  MWhiteBoardMessage record = Record(mediaId, WHITEBOARDTYPE_MODIFYPOS);
  record.set_ncurrentpage(pageId);
  record.set_spos(place);
  return record.SerializeAsString();
}

// The callers use WHITEBOARDTYPE_ADDDOC for a page picture and WHITEBOARDTYPE_DYNAMIC for the
// presentation file. The receiver gets the URL and the file id, from which ParseFileID finds the
// page.
std::string DocFile(const std::string& mediaId, int type, const std::string& fileName,
                    const std::string& fileId, const std::string& url) {
  MWhiteBoardMessage record = Record(mediaId, static_cast<EWHITEBOARDTYPE>(type));
  MFileDescMessage* desc = record.mutable_mdocfiledescmsg();
  desc->set_sfilename(fileName);
  desc->set_sfileid(fileId);
  desc->set_sdownurl(url);
  return record.SerializeAsString();
}

namespace {

MDBMediaMessage PersonalSpaceRequest(EMGROPERTYPE op, std::int64_t userId) {
  MDBMediaMessage request;
  request.set_edbmessagetype(EDBMSGTYPE_PERSONALSPACEDOC);
  request.mutable_mpersonalspacedocmsg()->set_emgropertype(op);
  request.mutable_mpersonalspacedocmsg()->set_nuserid(userId);
  return request;
}

}  // namespace

std::string PersonalSpaceList(std::int64_t userId) {
  return PersonalSpaceRequest(EMGROPERTYPE_GET, userId).SerializeAsString();
}

// The file id alone identifies the document to delete; the other description fields stay unset.
std::string PersonalSpaceDelete(std::int64_t userId, const std::string& fileId) {
  MDBMediaMessage request = PersonalSpaceRequest(EMGROPERTYPE_DEL, userId);
  request.mutable_mpersonalspacedocmsg()->add_mfiledescmsglist()->set_sfileid(fileId);
  return request.SerializeAsString();
}

std::string PersonalSpaceAdd(std::int64_t userId, const MFileDescMessage& doc) {
  MDBMediaMessage request = PersonalSpaceRequest(EMGROPERTYPE_ADD, userId);
  *request.mutable_mpersonalspacedocmsg()->add_mfiledescmsglist() = doc;
  return request.SerializeAsString();
}

}  // namespace skribo::records

// The serialized record is binary, so it enters the list through AddBytes with its explicit length
// and may contain zero bytes.
void skribo::PostDBMediaMsg(CoreInterface* core, const std::string& bytes) {
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  core->Post(msg::kSendDBMediaMsg, list.ToString(), false, kUnforcedPool);
}

// Stores one address for the whole document. A picture keeps its own URL; for converted pages the
// page suffix is cut off, so "d/guid_12.jpg" becomes "d/guid", and the URL of whichever page
// finished last will do. PersonalSpacePageUrl puts the suffix back. Other document types give an
// empty location.
std::string skribo::PersonalSpaceLocation(int docType, const std::string& lastUrl) {
  if (docType == kPictureDoc) return lastUrl;
  if (docType != kConvertedDoc) return {};
  const std::size_t cut = lastUrl.rfind('_');
  return cut == std::string::npos ? lastUrl : lastUrl.substr(0, cut);
}

// Reverses PersonalSpaceLocation: "d/guid" and page 3 give "d/guid_3.jpg". A dot in the last
// segment means a picture stored under its full name, which is returned unchanged. Only the last
// segment is searched, so dots in a host or folder name do not count.
std::string skribo::PersonalSpacePageUrl(const std::string& location, std::int32_t page) {
  if (LastSegment(location).find('.') != std::string_view::npos) return location;
  return location + "_" + std::to_string(page) + ".jpg";
}

// The presentation lies beside the pages, so the location's last segment is replaced by the file
// name. With "d/guid", "deck.ppt" gives "d/deck.ppt" and "deck.pptx" gives "d/deck.pptx.ppt", the
// added ending being what IsPresentation looks for.
std::string skribo::PersonalSpacePresentationUrl(const std::string& location, const std::string& fileName) {
  std::string name = fileName;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos &&
      palvo::util::EqualsIgnoreCase(std::string_view(name).substr(dot + 1), "pptx"))
    name += ".ppt";
  const std::size_t slash = location.rfind('/');
  return (slash == std::string::npos ? std::string() : location.substr(0, slash + 1)) + name;
}

// An empty list yields the bare root element, not an empty text.
std::string skribo::PersonalSpaceDocsText(const MPersonalSpaceDocMessage& answer) {
  judo::Element root("xml");
  for (const MFileDescMessage& doc : answer.mfiledescmsglist())
    FileDescMessageToXml(doc, *root.AddElement("file"));
  return root.ToString();
}

// The core is borrowed and never deleted here. The destructor can still post through it, so it has
// to outlive the object.
CWhiteBoardObj::CWhiteBoardObj(CoreInterface* core, std::string mediaId)
    : m_core(core), m_sMediaID(std::move(mediaId)) {}

CWhiteBoardObj::~CWhiteBoardObj() {
  PALVO_LOG_DETAIL("CWhiteBoardObj::~CWhiteBoardObj sMediaID = %s", m_sMediaID.c_str());
  // Posts a close only if a channel is still open, as after an upload that never completed.
  DestroyTransFileChannel();
  // EnterSlidexJob was given a plain this pointer, so the job has to be left before the object's
  // memory goes. Zero means that no job was entered.
  if (m_nPptJobID != 0) skribo::LeaveSlidexJob(m_nPptJobID);
}

// Has to come before OpenOK, which reads bCreator. File names are appended to sDocDir directly, so
// it must end with its separator: "cache/" and "a.jpg" give "cache/a.jpg". An empty directory is
// accepted here and makes the later document steps fail.
void CWhiteBoardObj::Set(int eWBObjType, bool bCreator, const std::string& sDocDir, std::int64_t nUserID) {
  m_eWBObjType = eWBObjType;
  m_bCreator = bCreator;
  m_sDocDir = sDocDir;
  m_nUserID = nUserID;
}

void CWhiteBoardObj::Post(int msgId, const std::string& params) {
  m_core->Post(msgId, params, false, kUnforcedPool);
}

// Returns the id appended, or 0 when the requested one is already listed. An empty list always
// starts with page 1. Otherwise the request serves only as the duplicate test: with pages 1 and 2
// held, asking for 2 gives 0, and asking for 0, as LocalAddPage does, gives 3.
std::int32_t CWhiteBoardObj::AddPageID(std::int32_t requested) {
  RankHold rank(LockRank::kPages);
  std::lock_guard<std::mutex> lock(m_pageMutex);
  if (m_PageIDVec.empty()) {
    m_nLastPage = 1;
    m_PageIDVec.push_back(1);
    return 1;
  }
  for (std::int32_t id : m_PageIDVec)
    if (id == requested) return 0;
  // Page ids are chosen by the clients: the next one follows the last.
  const std::int32_t added = m_PageIDVec.back() + 1;
  m_nLastPage = added;
  m_PageIDVec.push_back(added);
  return added;
}

// Adds the next page, tells the UI, then the peers. With bActive the new page is also shown;
// without it the record carries the page already current, so the view does not jump while a
// document's pages are being added.
void CWhiteBoardObj::LocalAddPage(bool bActive) {
  const std::int32_t added = AddPageID(0);
  // CurrentPage takes the page mutex itself, which is not recursive. This works because AddPageID
  // has released it on return.
  const std::int32_t current = bActive ? added : CurrentPage();
  ParamXml event;
  event.AddString(m_sMediaID).AddInt(added);
  Post(msg::kOnWBoardPageAdded, event.ToString());
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_WB_ADDPAGE_RESPONSE sMediaID = %s nPageID = %d", m_sMediaID.c_str(),
                   added);
  SendMediaData(skribo::records::AddPage(m_sMediaID, added, current));
  if (!bActive) return;
  ParamXml active;
  active.AddLongLong(m_nUserID).AddString(m_sMediaID).AddInt(current).AddInt(0);
  Post(msg::kOnWBoardPageActive, active.ToString());
}

// Handles a page added by a peer: the UI hears of it, but nothing is sent back, which would echo
// between clients. Page 1 is also reported as active, with 0 in place of a user id, since a first
// page has to be shown without a separate request.
void CWhiteBoardObj::RemoteAddPage(std::int32_t addPage) {
  ParamXml event;
  event.AddString(m_sMediaID).AddInt(addPage);
  Post(msg::kOnWBoardPageAdded, event.ToString());
  if (addPage == 1) {
    ParamXml active;
    active.AddLongLong(0).AddString(m_sMediaID).AddInt(1).AddInt(0);
    Post(msg::kOnWBoardPageActive, active.ToString());
  }
  AddPageID(addPage);
}

// Serves both directions. With notify set the change is passed on to the peers; a change that came
// from a peer must leave it unset, or it would be sent round again.
void CWhiteBoardObj::ActivePage(std::int64_t userId, std::int32_t pageId, std::int32_t subIndex,
                                bool notify) {
  {
    // The lock covers the assignment alone and is dropped before the event and the record go out,
    // so the page and proxy mutexes are not held together.
    RankHold rank(LockRank::kPages);
    std::lock_guard<std::mutex> lock(m_pageMutex);
    m_nCurPage = pageId;
  }
  // The requester hears its own change.
  ParamXml event;
  event.AddLongLong(userId).AddString(m_sMediaID).AddInt(pageId).AddInt(subIndex);
  Post(msg::kOnWBoardPageActive, event.ToString());
  if (notify) SendMediaData(skribo::records::ActivePage(m_sMediaID, pageId, subIndex));
}

// Replaces the whole page list rather than merging it. The vector is what the object keeps and the
// text is what the UI receives, so both must describe the same pages. With active set, the current
// page is also reported as shown, with 0 for the user.
void CWhiteBoardObj::TakePageList(std::int32_t currentPage, std::int32_t index,
                                  const std::string& pageListText, const std::vector<std::int32_t>& pages,
                                  bool active) {
  {
    RankHold rank(LockRank::kPages);
    std::lock_guard<std::mutex> lock(m_pageMutex);
    m_nLastPage = currentPage;
    m_PageIDVec = pages;
  }
  ParamXml event;
  event.AddString(m_sMediaID).AddString(pageListText).AddInt(currentPage).AddInt(index);
  Post(msg::kOnWBoardPageListReport, event.ToString());
  if (!active) return;
  ParamXml shown;
  shown.AddLongLong(0).AddString(m_sMediaID).AddInt(currentPage).AddInt(index);
  Post(msg::kOnWBoardPageActive, shown.ToString());
}

void CWhiteBoardObj::ReportData(int type, std::int32_t pageId, const std::string& dataId,
                                std::string_view data) {
  int event = 0;
  switch (type) {
    case WHITEBOARDTYPE_ADDDATA:
      event = msg::kOnWBoardDataAdded;
      break;
    case WHITEBOARDTYPE_APPENDDATA:
      event = msg::kOnWBoardDataAppend;
      break;
    case WHITEBOARDTYPE_CHANGEDATA:
      event = msg::kOnWBoardDataChanged;
      break;
    // Record types without a data event end here: nothing is posted and nothing is logged.
    default:
      return;
  }
  ParamXml list;
  list.AddString(m_sMediaID)
      .AddInt(pageId)
      .AddString(dataId)
      .AddBytes(data.data(), static_cast<int>(data.size()));
  Post(event, list.ToString());
}

void CWhiteBoardObj::ReportRemove(std::int32_t pageId, const std::string& dataId) {
  ParamXml list;
  list.AddString(m_sMediaID).AddInt(pageId).AddString(dataId);
  Post(msg::kOnWBoardDataDeleted, list.ToString());
}

// Sends at once when a proxy is set and queues the bytes otherwise, so callers need not know the
// connection's state. The mutex is held throughout, so this must not be called by code that
// already holds it.
void CWhiteBoardObj::SendMediaData(const std::string& bytes) {
  RankHold rank(LockRank::kProxy);
  // Held while sending: nothing goes out through a proxy being cleared.
  std::lock_guard<std::mutex> lock(m_proxyMutex);
  if (m_pMediaProxy) {
    m_pMediaProxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
    return;
  }
  PALVO_LOG_DETAIL("CWhiteBoardObj::SendMediaData--NULL == pMediaProxy sMediaID = %s", m_sMediaID.c_str());
  // The record is copied to the end of the queue, and SetProxy sends the queue from the front, so
  // the order of the changes is kept.
  m_PendingMsgVec.push_back(bytes);
}

void CWhiteBoardObj::SendUnactivate() { SendMediaData(skribo::records::Unactivate(m_sMediaID)); }

// Installs a proxy and sends what was queued without one. After the swap the former proxy sits in
// fresh, which is declared before the lock and therefore destroyed after it, so its release
// happens with the mutex free.
void CWhiteBoardObj::SetProxy(CMediaProxy* proxy) {
  CMediaProxyRef fresh(proxy);
  RankHold rank(LockRank::kProxy);
  std::lock_guard<std::mutex> lock(m_proxyMutex);
  std::swap(fresh, m_pMediaProxy);
  // A null proxy leaves the queue as it is for the next one.
  if (!m_pMediaProxy) return;
  // The lock is still held, so a record sent from another thread cannot overtake the queued ones.
  for (const std::string& bytes : m_PendingMsgVec)
    m_pMediaProxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
  m_PendingMsgVec.clear();
}

// From here on SendMediaData queues again until the next SetProxy.
void CWhiteBoardObj::ClearProxy() {
  CMediaProxyRef old;
  {
    RankHold rank(LockRank::kProxy);
    std::lock_guard<std::mutex> lock(m_proxyMutex);
    std::swap(old, m_pMediaProxy);
    // Forgotten together with the proxy: a later proxy might get the same address, and
    // ClaimRegistration would then take it for one already registered.
    m_pRegisteredOn = nullptr;
  }
  // The last reference may go here, outside the lock.
}

// Answers true to the first caller for a given proxy and false to the next, so the registration is
// done once even when two threads ask. The pointer is only compared here, never followed.
bool CWhiteBoardObj::ClaimRegistration(const CMediaProxy* proxy) {
  RankHold rank(LockRank::kProxy);
  std::lock_guard<std::mutex> lock(m_proxyMutex);
  if (m_pRegisteredOn == proxy) return false;
  m_pRegisteredOn = proxy;
  return true;
}

// Returns false for the first opening and true for later ones, which are reconnections.
bool CWhiteBoardObj::OpenOK() {
  bool reconnection = false;
  {
    // Reading and setting the flag under one lock lets only one of two simultaneous openings count
    // as the first. LocalAddPage has to wait until the block ends, as it takes the same mutex.
    RankHold rank(LockRank::kPages);
    std::lock_guard<std::mutex> lock(m_pageMutex);
    reconnection = m_bReconnection;
    m_bReconnection = true;
  }
  // The creator's first opening makes page 1, once.
  if (m_bCreator && !reconnection) LocalAddPage(true);
  return reconnection;
}

// Documents.

bool CWhiteBoardObj::DealAddDoc(const std::string& sFileName, const std::string& sDownURL,
                                const std::string& sFileID) {
  PALVO_LOG_DETAIL("CWhiteBoardObj::DealAddDoc sMediaID = %s sFileName = %s sFileID = %s sDownURL = %s",
                   m_sMediaID.c_str(), sFileName.c_str(), sFileID.c_str(), sDownURL.c_str());
  // In both branches true means the matter is settled, whether shown or given up, and false means
  // a download was requested whose result is still to come through DownFinished or DownFail.
  if (skribo::IsPresentation(sDownURL)) return DealAddPPT(sDownURL, sFileID);
  return DealAddJPG(sDownURL, sFileID);
}

bool CWhiteBoardObj::DealAddPPT(const std::string& sDownURL, const std::string& sFileID) {
  const std::optional<std::string> name = skribo::DocFileName(sDownURL);
  if (!name || m_sDocDir.empty()) {
    PALVO_LOG_ERROR("CWhiteBoardObj::DealAddPPT sMediaID = %s: no local name for '%s'", m_sMediaID.c_str(),
                    sDownURL.c_str());
    return true;
  }
  const std::string path = m_sDocDir + *name;
  // A file already in the document directory is shown at once and not fetched again.
  if (IsFile(path)) {
    PostPresentation(path);
    return true;
  }
  if (!MakeDocDir()) return true;
  // Counted before the request goes out, because DownFail compares this count with the limit.
  RecordDownAttempt(sFileID);
  Download(sDownURL, sFileID, path);
  return false;
}

bool CWhiteBoardObj::DealAddJPG(const std::string& sDownURL, const std::string& sFileID) {
  // A file id that ParseFileID rejects falls back to the default page of FileID instead of
  // stopping the document.
  const std::int32_t page = skribo::ParseFileID(sFileID).value_or(skribo::FileID{}).pageId;
  // A missing URL has its own result code, so the UI can tell it from a failure on this machine.
  // In both cases the page gets an event and is not left waiting.
  if (sDownURL.empty()) {
    PALVO_LOG_ERROR("CWhiteBoardObj::DealAddJPG sMediaID = %s nPageID = %d: no URL", m_sMediaID.c_str(),
                    page);
    PageFailed(page, skribo::kMissingUrl);
    return true;
  }
  const std::optional<std::string> name = skribo::PageFileName(sDownURL, page);
  if (!name || m_sDocDir.empty()) {
    PALVO_LOG_ERROR("CWhiteBoardObj::DealAddJPG sMediaID = %s nPageID = %d: no local name for '%s'",
                    m_sMediaID.c_str(), page, sDownURL.c_str());
    PageFailed(page, skribo::kLocalFailure);
    return true;
  }
  const std::string path = m_sDocDir + *name;
  if (IsFile(path)) {
    PostPage(page, path, 0);
    return true;
  }
  {
    RankHold rank(LockRank::kDocs);
    std::lock_guard<std::mutex> lock(m_docMutex);
    // Kept for DownLoadPageAgain, and stored before the directory is made so that a failure there
    // can still be followed by another try. emplace does not overwrite: the first URL recorded for
    // a page stays.
    m_PageUrlMap.emplace(page, sDownURL);
  }
  if (!MakeDocDir()) {
    PageFailed(page, skribo::kLocalFailure);
    return true;
  }
  RecordDownAttempt(sFileID);
  Download(sDownURL, sFileID, path);
  return false;
}

// Returns true when this result completes a personal-space document. Other documents always get
// false, since their pages arrive independently of one another.
bool CWhiteBoardObj::DownFinished(const std::string& sLocalPath, const std::string& sFileID) {
  if (skribo::IsPresentation(sLocalPath)) {
    ForgetDownAttempts(sFileID);
    PostPresentation(sLocalPath);
    return m_DocType == skribo::kPersonalSpaceDoc;
  }
  const std::int32_t page = skribo::ParseFileID(sFileID).value_or(skribo::FileID{}).pageId;
  // Clears the count, so a later fetch of the same file starts again with its full number of
  // attempts.
  ForgetDownAttempts(sFileID);
  PostPage(page, sLocalPath, 0);
  // The short circuit matters: PersonalSpacePageDone also starts the next page, which must happen
  // for personal-space documents only.
  return m_DocType == skribo::kPersonalSpaceDoc && PersonalSpacePageDone(page);
}

// Returns how many attempts were made and sets complete when a personal-space document has nothing
// left to fetch. If the limit were 3, the first two failures of a file would allow another try and
// the third would give it up. Only personal-space files are requested again here.
int CWhiteBoardObj::DownFail(const std::string& sFileID, int nError, bool& complete) {
  complete = false;
  const std::int32_t page = skribo::ParseFileID(sFileID).value_or(skribo::FileID{}).pageId;
  const int attempts = DownAttempts(sFileID);
  const bool personal = m_DocType == skribo::kPersonalSpaceDoc;
  // The presentation's id has no page part: WHITEBOARD_m1 against WHITEBOARD_m1_3 for a page.
  const bool presentation = personal && sFileID == std::string(kFileIDHead) + "_" + m_sMediaID;
  if (attempts >= skribo::kDownloadAttempts) {
    ForgetDownAttempts(sFileID);
    if (presentation) {
      PALVO_LOG_ERROR("CWhiteBoardObj::DownFail sMediaID = %s the presentation file is given up: %d",
                      m_sMediaID.c_str(), nError);
      complete = true;
      return attempts;
    }
    PageFailed(page, nError);
    // A page given up still counts as done, so one lost page does not keep the following ones from
    // being fetched.
    if (personal) complete = PersonalSpacePageDone(page);
    return attempts;
  }
  if (presentation) {
    DownAndDisPlayPPT();
  } else if (personal) {
    bool current = false;
    {
      RankHold rank(LockRank::kDocs);
      std::lock_guard<std::mutex> lock(m_docMutex);
      // Only the page the sequence is waiting for is retried. A page fetched again on request is a
      // different matter and must not restart its step.
      current = page == m_nPersonalPage;
    }
    // Called after the lock is released, because it takes m_docMutex too. Its attempt count is now
    // above 1, so the page is not added or announced a second time.
    if (current) StartPersonalSpacePage(page);
  }
  return attempts;
}

// Fetches a page again from the URL noted when it was first requested; a page without a noted URL
// is ignored.
void CWhiteBoardObj::DownLoadPageAgain(std::int32_t nPageID) {
  std::string url;
  {
    RankHold rank(LockRank::kDocs);
    std::lock_guard<std::mutex> lock(m_docMutex);
    const auto it = m_PageUrlMap.find(nPageID);
    if (it == m_PageUrlMap.end()) return;
    // Copied while the lock is held, as the map entry must not be used after it is released.
    url = it->second;
  }
  const std::string fileId = skribo::PageFileID(m_sMediaID, nPageID);
  const std::string path = m_sDocDir + fileId;
  if (IsFile(path) || !MakeDocDir()) return;
  RecordDownAttempt(fileId);
  Download(url, fileId, path);
}

// The UI recognises a failed page by the empty path together with a result other than 0.
void CWhiteBoardObj::PageFailed(std::int32_t nPageID, int nResult) { PostPage(nPageID, "", nResult); }

void CWhiteBoardObj::PostPage(std::int32_t nPageID, const std::string& sLocalPath, int nResult) {
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_WB_DOC_DISPLAY_RESPONSE sMediaID = %s nPageID = %d sPath = %s nResult = %d",
      m_sMediaID.c_str(), nPageID, sLocalPath.c_str(), nResult);
  ParamXml event;
  event.AddString(m_sMediaID).AddInt(nPageID).AddString(sLocalPath).AddInt(nResult);
  Post(msg::kOnWBoardPageBackground, event.ToString());
}

void CWhiteBoardObj::PostPresentation(const std::string& sLocalPath) {
  ParamXml event;
  event.AddString(m_sMediaID).AddString(sLocalPath);
  Post(msg::kOnWBoardDynPPTInfoReport, event.ToString());
}

bool CWhiteBoardObj::MakeDocDir() {
  if (CreateDirectories(m_sDocDir)) return true;
  PALVO_LOG_ERROR("CWhiteBoardObj::DealAddDoc CreateDir %s Failled!", m_sDocDir.c_str());
  return false;
}

// Returns the new count. The map creates a missing entry as 0, so the first attempt gives 1, which
// the personal-space steps use to do their one-time work.
int CWhiteBoardObj::RecordDownAttempt(const std::string& sFileID) {
  RankHold rank(LockRank::kDocs);
  std::lock_guard<std::mutex> lock(m_docMutex);
  return ++m_DownCountMap[sFileID];
}

// Looks the id up with find, so asking does not create an entry. An unknown id has had 0 attempts.
int CWhiteBoardObj::DownAttempts(const std::string& sFileID) {
  RankHold rank(LockRank::kDocs);
  std::lock_guard<std::mutex> lock(m_docMutex);
  const auto it = m_DownCountMap.find(sFileID);
  return it == m_DownCountMap.end() ? 0 : it->second;
}

void CWhiteBoardObj::ForgetDownAttempts(const std::string& sFileID) {
  RankHold rank(LockRank::kDocs);
  std::lock_guard<std::mutex> lock(m_docMutex);
  m_DownCountMap.erase(sFileID);
}

void CWhiteBoardObj::Download(const std::string& sURL, const std::string& sFileID,
                              const std::string& sLocalPath) {
  // The values are told apart by position, not by name, so their order is part of the message. The
  // file id is what DownFinished and DownFail later work from.
  ParamXml list;
  list.AddString(sURL).AddString(sFileID).AddString(sLocalPath).AddInt(kPlainFile);
  Post(msg::kFileTransDownloadFile, list.ToString());
}

// Uploads.

void CWhiteBoardObj::CreateTransFileChannel(const std::string& sIP, int nPort) {
  PALVO_LOG_DETAIL("CWhiteBoardObj::CreateTransFileChannel sMediaID = %s %s:%d", m_sMediaID.c_str(),
                   sIP.c_str(), nPort);
  // The whiteboard's file server takes the reliable-UDP transport.
  constexpr int kFileChannelIOType = 5;
  // The connection info is owned by the temporary unique_ptr and passed on with it, so nothing is
  // left to free here.
  HandOverConnectInfo(
      m_core, msg::kCreateFileChannel, m_sMediaID,
      std::unique_ptr<CONNECTIONINFO>(CreateConnectInfo(sIP.c_str(), nPort, kFileChannelIOType)));
  // Marks the channel as open, without which DestroyTransFileChannel does nothing.
  m_bFileChannel = true;
}

// The exchange lets one caller through for each opened channel, so the close is posted once
// although the destructor and both ends of the upload path may ask for it.
void CWhiteBoardObj::DestroyTransFileChannel() {
  if (!m_bFileChannel.exchange(false)) return;
  ParamXml list;
  list.AddString(m_sMediaID);
  Post(msg::kCloseFileChannel, list.ToString());
}

// Sends over the channel that CreateTransFileChannel opened under the same media id, so that has
// to come first.
void CWhiteBoardObj::UpLoadFile(const std::string& sFileID, const std::string& sLocalPath) {
  PALVO_LOG_DETAIL("CWhiteBoardObj::UpLoadFile sMediaID = %s sFileID = %s sPath = %s", m_sMediaID.c_str(),
                   sFileID.c_str(), sLocalPath.c_str());
  ParamXml list;
  list.AddString(m_sMediaID)
      .AddString(sFileID)
      .AddString(sLocalPath)
      .AddInt(skribo::kUploadBusiness)
      .AddLongLong(0)
      .AddPointer(nullptr)
      .AddPointer(nullptr);
  Post(msg::kSendFile, list.ToString());
}

// A picture is already a page and is uploaded as it is. Anything else is converted: the helper
// libraries and the temporary directory are prepared here, then the work moves to a thread. A
// failed preparation is reported as the end of the conversion, so the UI hears of it in the same
// way as a later failure.
void CWhiteBoardObj::StartLocalDocument(const std::string& sLocalPath, const std::string& sFileID,
                                        bool bStorePersonalSpace) {
  m_ShareDoc.sFileID = sFileID;
  m_ShareDoc.sFileName = sLocalPath;
  m_ShareDoc.bStorePersonalSpace = bStorePersonalSpace;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(sLocalPath, ec);
  // An unreadable size is recorded as -1 and does not stop the document.
  m_ShareDoc.nFileSize = ec ? -1 : static_cast<std::int64_t>(size);
  if (skribo::IsPicture(sLocalPath)) {
    m_DocType = skribo::kPictureDoc;
    {
      // The total is set before the upload starts, so that its finish finds 1 of 1 pages and
      // completes the document.
      std::lock_guard<std::mutex> lock(m_uploadMutex);
      m_nTotalPages = 1;
    }
    UpLoadFile(skribo::PageFileID(m_sMediaID, 1), sLocalPath);
    PostPage(1, sLocalPath, 0);
    return;
  }
  m_DocType = skribo::kConvertedDoc;
  if (skribo::IsSlidexDocument(sLocalPath)) {
    m_bIsPPT = true;
    // The job id is how the conversion's reports find their way back to this object; 0 means that
    // no job could be entered.
    m_nPptJobID = skribo::EnterSlidexJob(this);
    if (m_nPptJobID == 0) return ConversionNotStarted("Slidex cannot be loaded");
    m_sPptFile = sLocalPath;
  } else {
    if (!m_Pagetta) m_Pagetta = std::make_unique<skribo::PagettaTable>();
    if (!skribo::LoadPagettaLib(*m_Pagetta)) {
      m_Pagetta.reset();
      return ConversionNotStarted("LoadPagettaLib failed");
    }
  }
  // Loaded before the thread starts, because NewPage calls the function for each page without
  // testing it again.
  m_fnConvertBmpToJpg = skribo::LoadPixoran();
  if (!m_fnConvertBmpToJpg) return ConversionNotStarted("fnConvertBmpToJpg cannot be loaded");
  m_sImgDir = m_sDocDir + "~TEMP/";
  if (m_sDocDir.empty() || !CreateDirectories(m_sImgDir))
    return ConversionNotStarted("Create ~TEMP  Dir: bRetVal == false...");
  // The captured shared_ptr keeps the object alive until MessageLoop returns, even if its other
  // owners let go. The object must therefore be held by a shared_ptr already, or shared_from_this
  // throws.
  skribo::StartConversionThread([self = shared_from_this()] { self->MessageLoop(); });
}

void CWhiteBoardObj::ConversionNotStarted(const char* why) {
  PALVO_LOG_ERROR("CWhiteBoardObj::StartLocalDocument sMediaID = %s %s: %s", m_sMediaID.c_str(),
                  m_ShareDoc.sFileName.c_str(), why);
  PostPrintEnd(skribo::kConvertFailed);
}

// kEnd is final: once set, other states are refused and the answer is false. A late report from
// the converter therefore cannot revive a job that was cancelled or has failed.
bool CWhiteBoardObj::SetState(skribo::DocCtrl state) {
  std::lock_guard<std::mutex> lock(m_cancelMutex);
  if (m_DocCtrl == skribo::DocCtrl::kEnd) return false;
  m_DocCtrl = state;
  return true;
}

skribo::DocCtrl CWhiteBoardObj::DocCtrlState() {
  std::lock_guard<std::mutex> lock(m_cancelMutex);
  return m_DocCtrl;
}

// The state is set before the event is posted, so pages that arrive afterwards are dropped by
// NewPage.
void CWhiteBoardObj::PostPrintEnd(int nResult) {
  SetState(skribo::DocCtrl::kEnd);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_WB_PRINTEND_RESPONSE sMediaID = %s nResult = %d", m_sMediaID.c_str(),
                   nResult);
  ParamXml end;
  end.AddString(m_sMediaID).AddInt(nResult);
  Post(msg::kOnWBoardPrintEnd, end.ToString());
}

void CWhiteBoardObj::PostPrintCancel() {
  SetState(skribo::DocCtrl::kEnd);
  ParamXml cancel;
  cancel.AddString(m_sMediaID);
  Post(msg::kOnWBoardPrintCanceled, cancel.ToString());
}

// Cancels a running conversion. The flag is raised first and stays raised, so the stages on the
// conversion thread that test m_IsCancel stop even when this call goes no further.
void CWhiteBoardObj::ReleaseWhiteBoardObjResource() {
  if (m_IsCancel.exchange(true)) return;
  if (!m_bCreator || m_DocType != skribo::kConvertedDoc) return;
  // Held across the cancel so that the state cannot change between the test and kEnd. The state is
  // assigned directly because SetState would lock the same mutex again.
  std::lock_guard<std::mutex> lock(m_cancelMutex);
  // Before kRunning there may be no job to cancel yet; DocumentStart then finds m_IsCancel itself
  // and cancels on its own thread.
  if (m_DocCtrl != skribo::DocCtrl::kRunning) return;
  if (m_Pagetta && m_Pagetta->Cancel) {
    const int cancelled = m_Pagetta->Cancel();
    PALVO_LOG_DETAIL("CWhiteBoardObj::ReleaseWhiteBoardObjResource sMediaID = %s Pnt_Cancel = %d",
                     m_sMediaID.c_str(), cancelled);
  }
  // The job ends through the page window; the thread lets the object go.
  m_DocCtrl = skribo::DocCtrl::kEnd;
}

// Body of the conversion thread. The start functions set the job going and the message loop then
// handles its pages until the job ends.
void CWhiteBoardObj::MessageLoop() {
  ParamXml begin;
  begin.AddString(m_sMediaID).AddString(m_ShareDoc.sFileName);
  Post(msg::kOnWBoardPrintBegin, begin.ToString());
  SetState(skribo::DocCtrl::kBegin);
  // A number for this job, handed to the driver and compared with the one in its messages, so that
  // messages of another job are passed over.
  m_nCtrlID = skribo::NextCtrlID();
  if (m_bIsPPT)
    PresentationStart();
  else
    DocumentStart();
  // After a failed or cancelled start there is no window left, so no page or end message could
  // arrive and the loop is skipped.
  if (palvo::msgwin::IsWindow(m_hWnd.load())) palvo::msgwin::RunMessageLoop();
  PALVO_LOG_DETAIL("CWhiteBoardObj::MessageLoop sMediaID = %s ended", m_sMediaID.c_str());
}

namespace {

std::u16string Wide(const std::string& text) { return utf::Utf8ToUtf16(text); }

}  // namespace

// The order is create, window, begin: Begin needs the window's handle for its messages. Cancelling
// is tested after the slow steps, and each exit posts one ending and removes what exists by then.
void CWhiteBoardObj::DocumentStart() {
  const skribo::PagettaTable& pagetta = *m_Pagetta;
  // The converted strings are temporaries, so their pointers are good for this call only.
  if (!pagetta.Create(Wide(m_ShareDoc.sFileName).c_str(), Wide(m_sImgDir).c_str(), m_nCtrlID)) {
    PALVO_LOG_ERROR("CWhiteBoardObj::DocumentStart sMediaID = %s Pnt_Create failed", m_sMediaID.c_str());
    PostPrintEnd(skribo::kConvertFailed);
    return;
  }
  if (m_IsCancel) {
    PALVO_LOG_DETAIL("CWhiteBoardObj::DocumentStart sMediaID = %s cancelled", m_sMediaID.c_str());
    PostPrintCancel();
    return;
  }
  if (!CreateHideWindow()) return;
  if (!pagetta.Begin(m_hWnd.load(), u"bmp", 0)) {
    PALVO_LOG_ERROR("CWhiteBoardObj::DocumentStart sMediaID = %s Pnt_Begin failed", m_sMediaID.c_str());
    PostPrintEnd(skribo::kConvertFailed);
    DestroyPageWindow();
    return;
  }
  // Catches a cancel that came before the state was kRunning: ReleaseWhiteBoardObjResource then
  // only raised the flag, and the job begun above still has to be cancelled.
  if (m_IsCancel) {
    PALVO_LOG_DETAIL("CWhiteBoardObj::DocumentStart sMediaID = %s cancelled while beginning",
                     m_sMediaID.c_str());
    pagetta.Cancel();
    PostPrintCancel();
    DestroyPageWindow();
  }
}

bool CWhiteBoardObj::CreateHideWindow() {
  // The procedure runs on this thread only, which holds the object.
  m_hWnd = palvo::msgwin::CreateLoopWindow([this](palvo::msgwin::Message& message) { MessageProc(message); });
  if (m_hWnd.load() == palvo::msgwin::kNoWindow) {
    PALVO_LOG_ERROR("CWhiteBoardObj::CreateHideWindow sMediaID = %s no page window", m_sMediaID.c_str());
    PostPrintEnd(skribo::kConvertFailed);
    return false;
  }
  // Set only once the window exists, since from this state on a cancel relies on the job ending
  // through the window's messages.
  SetState(skribo::DocCtrl::kRunning);
  return true;
}

void CWhiteBoardObj::PresentationStart() {
  if (!CreateHideWindow()) return;
  const skribo::SlidexFunctions slidex = skribo::SlidexOf(m_nPptJobID);
  constexpr int kBmpSlides = 19;
  char16_t name[260] = {};
  int slides = 0;
  // The callback has no captures, so it can be passed as a plain function pointer. It receives
  // only the job id, and WithSlidexJob finds the object belonging to it.
  const int result = slidex.ChangePptFile(
      m_nPptJobID, Wide(m_sPptFile).c_str(), Wide(m_sImgDir).c_str(), name, kBmpSlides,
      [](int jobId, int code, const char16_t* text, int number) {
        skribo::WithSlidexJob(jobId,
                              [&](CWhiteBoardObj& object) { object.OnSlidexReport(code, text, number); });
      },
      &slides);
  // On success the slide count becomes the number of page uploads to wait for.
  if (result == 0) {
    std::lock_guard<std::mutex> lock(m_uploadMutex);
    m_nTotalPages = slides;
    return;
  }
  PALVO_LOG_ERROR("CWhiteBoardObj::ConvertPptxToBmp sMediaID = %s failed: %d", m_sMediaID.c_str(), result);
  PostPrintEnd(result);
  DestroyPageWindow();
}

// Code 0 reports the beginning, 2 a finished page and 3 the end. Pages and the end are posted to
// the window instead of being handled here, so that the page work runs on the loop's thread and in
// order.
void CWhiteBoardObj::OnSlidexReport(int code, const char16_t* text, int number) {
  switch (code) {
    case 0: {
      ParamXml begin;
      begin.AddString(m_sMediaID).AddString(m_ShareDoc.sFileName);
      Post(msg::kOnWBoardPrintBegin, begin.ToString());
      SetState(skribo::DocCtrl::kBegin);
      return;
    }
    case 2:
      // Code 0 puts the state back to kBegin, so a page report has to set kRunning.
      SetState(skribo::DocCtrl::kRunning);
      if (m_IsCancel) return;
      // The page's file name travels as the message's own payload.
      palvo::msgwin::PostMessage(
          m_hWnd.load(), skribo::kNewPageMsg, static_cast<std::uintptr_t>(number), 0,
          std::make_unique<palvo::msgwin::ValuePayload<std::string>>(text ? utf::Utf16ToUtf8(text) : ""));
      return;
    case 3:
      // Presentation messages carry 0 where the driver's carry the job number; NewPage and
      // EndOfPages skip that comparison for presentations.
      palvo::msgwin::PostMessage(m_hWnd.load(), skribo::kEndPptMsg, 0, 0);
      return;
    default:
      return;
  }
}

void CWhiteBoardObj::DestroyPageWindow() { palvo::msgwin::DestroyWindow(m_hWnd.load()); }

void CWhiteBoardObj::MessageProc(palvo::msgwin::Message& message) {
  switch (message.message) {
    case skribo::kNewPageMsg: {
      if (m_IsCancel) return;
      std::string pageFile;
      // A message without this payload leaves the name empty. Only the presentation branch of
      // NewPage reads it; otherwise the name is asked of the driver.
      if (auto* name = dynamic_cast<palvo::msgwin::ValuePayload<std::string>*>(message.payload.get()))
        pageFile = name->value;
      NewPage(static_cast<std::int32_t>(message.wParam), message.lParam, pageFile);
      return;
    }
    case skribo::kEndPageMsg:
    case skribo::kEndPptMsg:
      // Has to run before PostPrintEnd, which sets kEnd: EndOfPages passes over a job in that
      // state, and the upload total would never be settled.
      EndOfPages(message.lParam);
      PostPrintEnd(0);
      DestroyPageWindow();
      return;
    case skribo::kPrintErrMsg: {
      PALVO_LOG_ERROR("WM_PRINTERR wParam = %d", static_cast<int>(message.wParam));
      if (m_Pagetta) m_Pagetta->Cancel();
      constexpr std::uintptr_t kOutOfMemory = 8;
      constexpr std::uintptr_t kDiskFull = 112;
      // Codes 8 and 112 are reported as a lack of resources, and the others as a general
      // conversion failure.
      PostPrintEnd(message.wParam == kOutOfMemory || message.wParam == kDiskFull ? skribo::kConvertNoResources
                                                                                 : skribo::kConvertFailed);
      // With the driver's code the cancelled job still ends with 1029.
      if (message.wParam == 0) DestroyPageWindow();
      return;
    }
    case skribo::kCancelPrintMsg:
      PostPrintCancel();
      DestroyPageWindow();
      return;
    default:
      return;
  }
}

// Turns one finished page into a shared one: adds it to the board, announces it, converts its
// bitmap to JPEG, then uploads and shows it. Pages of an ended job, or with another job's number,
// are dropped before anything is added.
void CWhiteBoardObj::NewPage(std::int32_t nPageID, std::intptr_t lParam, const std::string& sPageFile) {
  if (DocCtrlState() == skribo::DocCtrl::kEnd) {
    PALVO_LOG_DETAIL("CWhiteBoardObj::NewPage sMediaID = %s nPageID = %d after the end", m_sMediaID.c_str(),
                     nPageID);
    return;
  }
  if (!m_bIsPPT && lParam != m_nCtrlID) {
    PALVO_LOG_ERROR("CWhiteBoardObj::NewPage sMediaID = %s cookie %ld is not the job's %d",
                    m_sMediaID.c_str(), static_cast<long>(lParam), m_nCtrlID);
    return;
  }
  // Page 1 is the one the creator's first opening made.
  if (nPageID != 1) LocalAddPage(false);
  // LocalAddPage takes the next free id rather than nPageID, so pages have to arrive in ascending
  // order for the board's page and this file id to agree.
  const std::string fileId = skribo::PageFileID(m_sMediaID, nPageID);
  ParamXml added;
  added.AddString(m_sMediaID).AddString(fileId).AddInt(nPageID);
  Post(msg::kOnWBoardPrintNewPage, added.ToString());
  std::string bmpPath;
  std::string jpegPath;
  if (m_bIsPPT) {
    // Made once per document, so the pages share a stem: guid_1.jpg, guid_2.jpg and so on.
    // PersonalSpaceLocation depends on that when it cuts off the suffix.
    if (m_sPageGuid.empty()) m_sPageGuid = CreateUUIDString();
    std::string stem = skribo::LocalFileName(m_sPptFile);
    // The slides are read from a folder named after the presentation without its extension: for
    // "deck.pptx" it is "deck" inside the temporary directory.
    stem = stem.substr(0, stem.rfind('.'));
    bmpPath = m_sImgDir + stem + "/" + sPageFile;
    jpegPath = m_sDocDir + m_sPageGuid + "_" + std::to_string(nPageID) + ".jpg";
  } else {
    char16_t name[256] = {};
    // The driver counts from 0 and the board from 1, so page 1 is asked for as index 0.
    if (!m_Pagetta->GetPageName(static_cast<std::uint32_t>(nPageID - 1), name, 256)) {
      PALVO_LOG_ERROR("CWhiteBoardObj::NewPage sMediaID = %s Pnt_GetPageName %d failed", m_sMediaID.c_str(),
                      nPageID);
      return;
    }
    const std::string page = utf::Utf16ToUtf8(name);
    bmpPath = m_sImgDir + page;
    // "p1.bmp" becomes "p1.jpg". The JPEG goes to the document directory, not the temporary one,
    // because EndOfPages deletes the latter while uploads may still be running.
    jpegPath = m_sDocDir + page.substr(0, page.rfind('.')) + ".jpg";
  }
  if (!m_fnConvertBmpToJpg(Wide(bmpPath).c_str(), Wide(jpegPath).c_str(), skribo::kPageMaxWidth,
                           skribo::kPageQuality)) {
    PALVO_LOG_ERROR("fnConvertBmpToJpg failed ... %s -> %s", bmpPath.c_str(), jpegPath.c_str());
    return;
  }
  UpLoadFile(fileId, jpegPath);
  PostPage(nPageID, jpegPath, 0);
}

void CWhiteBoardObj::EndOfPages(std::intptr_t lParam) {
  if (DocCtrlState() == skribo::DocCtrl::kEnd || (!m_bIsPPT && lParam != m_nCtrlID)) {
    PALVO_LOG_DETAIL("CWhiteBoardObj::EndOfPages sMediaID = %s passed over", m_sMediaID.c_str());
    return;
  }
  ParamXml active;
  active.AddLongLong(m_nUserID).AddString(m_sMediaID).AddInt(1).AddInt(0);
  Post(msg::kOnWBoardPageActive, active.ToString());
  // The bitmaps are no longer needed: NewPage converted them on this same thread before the end
  // message was handled.
  DeleteDirectoryTree(m_sImgDir);
  if (m_bIsPPT) {
    PresentationStep();
  } else {
    std::lock_guard<std::mutex> lock(m_uploadMutex);
    // Only now is the total known. Uploads may have finished earlier without finding it, which is
    // why completion is checked again below.
    m_nTotalPages = m_Pagetta->TotalPages();
  }
  std::string url;
  {
    std::lock_guard<std::mutex> lock(m_uploadMutex);
    // Copied under a lock of its own, because CheckUploadsComplete takes the same mutex.
    url = m_ShareDoc.sDownURL;
  }
  // A presentation's channel stays open for its presentation file.
  CheckUploadsComplete(url, !m_bIsPPT);
}

// Shares the presentation file itself, beside its page pictures. A ppt is used as it is; a pptx is
// first converted to ppt in the document directory, as the receiving side recognises ppt alone.
void CWhiteBoardObj::PresentationStep() {
  std::string path = m_sPptFile;
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos &&
      palvo::util::EqualsIgnoreCase(std::string_view(path).substr(dot + 1), "pptx")) {
    if (!CreateDirectories(m_sDocDir)) {
      PALVO_LOG_ERROR("Create   Dir: bRetVal == false... %s", m_sDocDir.c_str());
      PostPrintEnd(skribo::kConvertFailed);
      return;
    }
    constexpr int kSlideShow = 0;
    char16_t name[260] = {};
    int slides = 0;
    const skribo::SlidexFunctions slidex = skribo::SlidexOf(m_nPptJobID);
    // The second conversion runs under another id, ten times the job's, and without a callback, so
    // it produces no page reports.
    const int result = slidex.ChangePptFile(m_nPptJobID * 10, Wide(path).c_str(), Wide(m_sDocDir).c_str(),
                                            name, kSlideShow, nullptr, &slides);
    if (result != 0) {
      PALVO_LOG_ERROR("ConvertPptxToPpt failded... sMediaID = %s result = %d", m_sMediaID.c_str(), result);
      PostPrintEnd(result);
      return;
    }
    path = m_sDocDir + utf::Utf16ToUtf8(name);
  }
  if (m_IsCancel) return;
  PostPresentation(path);
  // The id without a page part is the one DownFail and DownAndDisPlayPPT use for the presentation
  // file.
  UpLoadFile(std::string(kFileIDHead) + "_" + m_sMediaID, path);
}

// Announces the file's URL to the peers. A presentation file ends the use of the channel and is
// not counted; a page is counted towards the total, and its URL is kept for the personal space.
void CWhiteBoardObj::UpLoadFinished(const std::string& sLocalPath, const std::string& sFileID,
                                    const std::string& sURL) {
  const std::string name = skribo::LocalFileName(sLocalPath);
  if (skribo::IsPresentation(sLocalPath)) {
    SendMediaData(skribo::records::DocFile(m_sMediaID, WHITEBOARDTYPE_DYNAMIC, name, sFileID, sURL));
    DestroyTransFileChannel();
    return;
  }
  SendMediaData(skribo::records::DocFile(m_sMediaID, WHITEBOARDTYPE_ADDDOC, name, sFileID, sURL));
  {
    std::lock_guard<std::mutex> lock(m_uploadMutex);
    m_ShareDoc.sDownURL = sURL;
    ++m_nUpLoadCount;
  }
  CheckUploadsComplete(sURL, !m_bIsPPT);
}

// Called after a page upload and again when the conversion ends, because either can come last.
// With 3 pages, the call that finds 3 uploads and a total of 3 stores the document and, if bClose
// is set, closes the channel.
void CWhiteBoardObj::CheckUploadsComplete(const std::string& sURL, bool bClose) {
  std::lock_guard<std::mutex> lock(m_uploadMutex);
  if (m_nUpLoadCount != m_nTotalPages) return;
  if (m_ShareDoc.bStorePersonalSpace) AddToPersonalSpace(sURL, m_nTotalPages);
  if (bClose) DestroyTransFileChannel();
  // A count is never -1, so a further call cannot complete the same document twice.
  m_nTotalPages = -1;
  m_nUpLoadCount = 0;
}

// The personal space.

bool CWhiteBoardObj::PersonalSpaceDoc(const std::string& sFileName, const std::string& sLocation,
                                      std::int64_t nFileSize, std::int64_t nPageCount) {
  PALVO_LOG_DETAIL(
      "CWhiteBoardObj::PersonalSpaceDoc sMediaID = %s sFileName = %s sLocation = %s nPages = %lld",
      m_sMediaID.c_str(), sFileName.c_str(), sLocation.c_str(), static_cast<long long>(nPageCount));
  // Marks the document so that download results drive the page sequence. Here sDownURL holds the
  // document's location, from which the page URLs are built, and not the URL of one page.
  m_DocType = skribo::kPersonalSpaceDoc;
  m_ShareDoc.sFileName = sFileName;
  m_ShareDoc.nFileSize = nFileSize;
  m_ShareDoc.sDownURL = sLocation;
  m_ShareDoc.nFilePage = nPageCount;
  m_bIsPPT = skribo::IsSlidexDocument(sFileName);
  if (m_sDocDir.empty() || !CreateDirectories(m_sDocDir)) {
    PALVO_LOG_ERROR("create_dir %s Failled...", m_sDocDir.c_str());
    return false;
  }
  // Only page 1 is requested. The rest follow one at a time as results come in, and false above
  // means that nothing was started.
  StartPersonalSpacePage(1);
  return true;
}

// Requests one page, for the first time or again. Adding the page to the board and telling the
// peers its URL happen on the first attempt only, so retries are invisible to them.
void CWhiteBoardObj::StartPersonalSpacePage(std::int32_t nPageID) {
  if (m_IsCancel) return;
  const std::string fileId = skribo::PageFileID(m_sMediaID, nPageID);
  const bool first = RecordDownAttempt(fileId) == 1;
  // Page 1 already exists from the creator's first opening.
  if (nPageID > 1 && first) LocalAddPage(false);
  // Reaching the last page turns the view to page 1; a document of one page does so immediately.
  if (nPageID == m_ShareDoc.nFilePage) {
    ParamXml active;
    active.AddLongLong(m_nUserID).AddString(m_sMediaID).AddInt(1).AddInt(0);
    Post(msg::kOnWBoardPageActive, active.ToString());
  }
  const std::string url = skribo::PersonalSpacePageUrl(m_ShareDoc.sDownURL, nPageID);
  {
    RankHold rank(LockRank::kDocs);
    std::lock_guard<std::mutex> lock(m_docMutex);
    // Names the page the sequence now waits for. It must be set before PersonalSpacePageDone is
    // called below, which ignores other pages.
    m_nPersonalPage = nPageID;
    m_PageUrlMap.emplace(nPageID, url);
  }
  const std::optional<std::string> name = skribo::DocFileName(url);
  if (!name) {
    // Given up at once: the following pages are still fetched.
    PALVO_LOG_ERROR(
        "CWhiteBoardObj::StartPersonalSpacePage sMediaID = %s nPageID = %d: no local name for '%s'",
        m_sMediaID.c_str(), nPageID, url.c_str());
    ForgetDownAttempts(fileId);
    PageFailed(nPageID, skribo::kLocalFailure);
    PersonalSpacePageDone(nPageID);
    return;
  }
  Download(url, fileId, m_sDocDir + *name);
  if (first)
    SendMediaData(
        skribo::records::DocFile(m_sMediaID, WHITEBOARDTYPE_ADDDOC, m_ShareDoc.sFileName, fileId, url));
}

// Moves the sequence on and returns true when the document is finished. With 3 pages, page 1
// starts 2 and page 2 starts 3, both giving false; page 3 gives true, or for a presentation starts
// its file and gives false, as that download has yet to end.
bool CWhiteBoardObj::PersonalSpacePageDone(std::int32_t nPageID) {
  {
    RankHold rank(LockRank::kDocs);
    std::lock_guard<std::mutex> lock(m_docMutex);
    // A page fetched again (10210) moves nothing on.
    if (nPageID != m_nPersonalPage) return false;
  }
  if (nPageID < m_ShareDoc.nFilePage) {
    StartPersonalSpacePage(nPageID + 1);
    return false;
  }
  if (!m_bIsPPT) return true;
  {
    RankHold rank(LockRank::kDocs);
    std::lock_guard<std::mutex> lock(m_docMutex);
    // The presentation file is started once, however often the last page is reported.
    if (m_bDownPPT) return true;
    m_bDownPPT = true;
    // No numbered page is awaited any more, so a late result for the last one is ignored.
    m_nPersonalPage = 0;
  }
  // Outside the block, because recording the attempt takes m_docMutex again.
  DownAndDisPlayPPT();
  return false;
}

// Fetches the presentation file after the pages, and again when DownFail asks for it. As with
// pages, the peers are told on the first attempt only.
void CWhiteBoardObj::DownAndDisPlayPPT() {
  if (m_IsCancel) return;
  const std::string url = skribo::PersonalSpacePresentationUrl(m_ShareDoc.sDownURL, m_ShareDoc.sFileName);
  const std::string fileId = std::string(kFileIDHead) + "_" + m_sMediaID;
  const std::optional<std::string> name = skribo::DocFileName(url);
  if (!name) {
    PALVO_LOG_ERROR("CWhiteBoardObj::DownAndDisPlayPPT sMediaID = %s: no local name for '%s'",
                    m_sMediaID.c_str(), url.c_str());
    return;
  }
  const bool first = RecordDownAttempt(fileId) == 1;
  Download(url, fileId, m_sDocDir + *name);
  if (first)
    SendMediaData(
        skribo::records::DocFile(m_sMediaID, WHITEBOARDTYPE_DYNAMIC, m_ShareDoc.sFileName, fileId, url));
}

// Runs with m_uploadMutex held by CheckUploadsComplete, so it must not take that mutex itself. The
// URL is that of one page, from which the location of the whole document is derived.
void CWhiteBoardObj::AddToPersonalSpace(const std::string& sURL, std::int32_t nPages) {
  MFileDescMessage doc;
  doc.set_sfileid(m_ShareDoc.sFileID);
  doc.set_sfilename(skribo::LocalFileName(m_ShareDoc.sFileName));
  doc.set_nfilesize(m_ShareDoc.nFileSize);
  doc.set_nfilepage(nPages);
  doc.set_sdownurl(skribo::PersonalSpaceLocation(m_DocType, sURL));
  PALVO_LOG_DETAIL("CWhiteBoardObj::AddToPersonalSpace sMediaID = %s sFileID = %s sDownURL = %s",
                   m_sMediaID.c_str(), doc.sfileid().c_str(), doc.sdownurl().c_str());
  skribo::PostDBMediaMsg(m_core, skribo::records::PersonalSpaceAdd(m_nUserID, doc));
}

// Returns a copy taken under the lock, so the caller can walk it while pages are being added.
std::vector<std::int32_t> CWhiteBoardObj::PageIDs() {
  std::lock_guard<std::mutex> lock(m_pageMutex);
  return m_PageIDVec;
}

std::int32_t CWhiteBoardObj::LastPage() {
  std::lock_guard<std::mutex> lock(m_pageMutex);
  return m_nLastPage;
}

// Locks m_pageMutex itself, so it must not be called with that mutex held.
std::int32_t CWhiteBoardObj::CurrentPage() {
  RankHold rank(LockRank::kPages);
  std::lock_guard<std::mutex> lock(m_pageMutex);
  return m_nCurPage;
}

// Counts the records waiting for a proxy; it is 0 again once SetProxy has sent them.
std::size_t CWhiteBoardObj::PendingCount() {
  std::lock_guard<std::mutex> lock(m_proxyMutex);
  return m_PendingMsgVec.size();
}

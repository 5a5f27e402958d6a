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

constexpr std::string_view kFileIDHead = "WHITEBOARD";
// 11110's encryption type: the pages are stored in the clear.
constexpr int kPlainFile = 1;

std::string_view LastSegment(std::string_view url) {
  const std::size_t slash = url.rfind('/');
  return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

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

std::optional<FileID> ParseFileID(std::string_view fileId) {
  const std::size_t first = fileId.find('_');
  if (first == std::string_view::npos || fileId.substr(0, first) != kFileIDHead) return std::nullopt;
  FileID out;
  const std::size_t next = fileId.find('_', first + 1);
  out.mediaId =
      std::string(fileId.substr(first + 1, next == std::string_view::npos ? next : next - first - 1));
  const std::string last(fileId.substr(fileId.rfind('_') + 1));
  char* end = nullptr;
  const long page = std::strtol(last.c_str(), &end, 10);
  if (!last.empty() && end && *end == '\0' && std::isdigit(static_cast<unsigned char>(last[0])) &&
      page <= INT32_MAX)
    out.pageId = static_cast<std::int32_t>(page);
  return out;
}

std::string PageFileID(const std::string& mediaId, std::int32_t pageId) {
  return std::string(kFileIDHead) + "_" + mediaId + "_" + std::to_string(pageId);
}

std::optional<std::string> DocFileName(std::string_view url) {
  return palvo::util::SafeLocalFileName(LastSegment(url));
}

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

std::string LocalFileName(std::string_view path) { return std::string(LastSegment(path)); }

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

std::string PersonalSpaceDelete(std::int64_t userId, const std::string& fileId) {
  MDBMediaMessage request = PersonalSpaceRequest(EMGROPERTYPE_DEL, userId);
  request.mutable_mpersonalspacedocmsg()->add_mfiledescmsglist()->set_sfileid(fileId);
  return request.SerializeAsString();
}

}  // namespace skribo::records

std::string skribo::PersonalSpaceDocsText(const MPersonalSpaceDocMessage& answer) {
  judo::Element root("xml");
  for (const MFileDescMessage& doc : answer.mfiledescmsglist())
    FileDescMessageToXml(doc, *root.AddElement("file"));
  return root.ToString();
}

CWhiteBoardObj::CWhiteBoardObj(CoreInterface* core, std::string mediaId)
    : m_core(core), m_sMediaID(std::move(mediaId)) {}

CWhiteBoardObj::~CWhiteBoardObj() {
  PALVO_LOG_DETAIL("CWhiteBoardObj::~CWhiteBoardObj sMediaID = %s", m_sMediaID.c_str());
  DestroyTransFileChannel();
}

void CWhiteBoardObj::Set(int eWBObjType, bool bCreator, const std::string& sDocDir, std::int64_t nUserID) {
  m_eWBObjType = eWBObjType;
  m_bCreator = bCreator;
  m_sDocDir = sDocDir;
  m_nUserID = nUserID;
}

void CWhiteBoardObj::Post(int msgId, const std::string& params) {
  m_core->Post(msgId, params, false, kUnforcedPool);
}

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

void CWhiteBoardObj::LocalAddPage(bool bActive) {
  const std::int32_t added = AddPageID(0);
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

void CWhiteBoardObj::ActivePage(std::int64_t userId, std::int32_t pageId, std::int32_t subIndex,
                                bool notify) {
  {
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

void CWhiteBoardObj::SendMediaData(const std::string& bytes) {
  RankHold rank(LockRank::kProxy);
  // Held while sending: nothing goes out through a proxy being cleared.
  std::lock_guard<std::mutex> lock(m_proxyMutex);
  if (m_pMediaProxy) {
    m_pMediaProxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
    return;
  }
  PALVO_LOG_DETAIL("CWhiteBoardObj::SendMediaData--NULL == pMediaProxy sMediaID = %s", m_sMediaID.c_str());
  m_PendingMsgVec.push_back(bytes);
}

void CWhiteBoardObj::SendUnactivate() { SendMediaData(skribo::records::Unactivate(m_sMediaID)); }

void CWhiteBoardObj::SetProxy(CMediaProxy* proxy) {
  CMediaProxyRef fresh(proxy);
  RankHold rank(LockRank::kProxy);
  std::lock_guard<std::mutex> lock(m_proxyMutex);
  std::swap(fresh, m_pMediaProxy);
  if (!m_pMediaProxy) return;
  for (const std::string& bytes : m_PendingMsgVec)
    m_pMediaProxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
  m_PendingMsgVec.clear();
}

void CWhiteBoardObj::ClearProxy() {
  CMediaProxyRef old;
  {
    RankHold rank(LockRank::kProxy);
    std::lock_guard<std::mutex> lock(m_proxyMutex);
    std::swap(old, m_pMediaProxy);
    m_pRegisteredOn = nullptr;
  }
  // The last reference may go here, outside the lock.
}

bool CWhiteBoardObj::ClaimRegistration(const CMediaProxy* proxy) {
  RankHold rank(LockRank::kProxy);
  std::lock_guard<std::mutex> lock(m_proxyMutex);
  if (m_pRegisteredOn == proxy) return false;
  m_pRegisteredOn = proxy;
  return true;
}

bool CWhiteBoardObj::OpenOK() {
  bool reconnection = false;
  {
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
  if (IsFile(path)) {
    PostPresentation(path);
    return true;
  }
  if (!MakeDocDir()) return true;
  RecordDownAttempt(sFileID);
  Download(sDownURL, sFileID, path);
  return false;
}

bool CWhiteBoardObj::DealAddJPG(const std::string& sDownURL, const std::string& sFileID) {
  const std::int32_t page = skribo::ParseFileID(sFileID).value_or(skribo::FileID{}).pageId;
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

void CWhiteBoardObj::DownFinished(const std::string& sLocalPath, const std::string& sFileID) {
  if (skribo::IsPresentation(sLocalPath)) {
    PostPresentation(sLocalPath);
    return;
  }
  const std::int32_t page = skribo::ParseFileID(sFileID).value_or(skribo::FileID{}).pageId;
  ForgetDownAttempts(sFileID);
  PostPage(page, sLocalPath, 0);
}

int CWhiteBoardObj::DownFail(const std::string& sFileID, int nError) {
  const std::int32_t page = skribo::ParseFileID(sFileID).value_or(skribo::FileID{}).pageId;
  const int attempts = DownAttempts(sFileID);
  if (attempts >= skribo::kDownloadAttempts) {
    PageFailed(page, nError);
    ForgetDownAttempts(sFileID);
  }
  return attempts;
}

void CWhiteBoardObj::DownLoadPageAgain(std::int32_t nPageID) {
  std::string url;
  {
    RankHold rank(LockRank::kDocs);
    std::lock_guard<std::mutex> lock(m_docMutex);
    const auto it = m_PageUrlMap.find(nPageID);
    if (it == m_PageUrlMap.end()) return;
    url = it->second;
  }
  const std::string fileId = skribo::PageFileID(m_sMediaID, nPageID);
  const std::string path = m_sDocDir + fileId;
  if (IsFile(path) || !MakeDocDir()) return;
  RecordDownAttempt(fileId);
  Download(url, fileId, path);
}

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

int CWhiteBoardObj::RecordDownAttempt(const std::string& sFileID) {
  RankHold rank(LockRank::kDocs);
  std::lock_guard<std::mutex> lock(m_docMutex);
  return ++m_DownCountMap[sFileID];
}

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
  HandOverConnectInfo(
      m_core, msg::kCreateFileChannel, m_sMediaID,
      std::unique_ptr<CONNECTIONINFO>(CreateConnectInfo(sIP.c_str(), nPort, kFileChannelIOType)));
  m_bFileChannel = true;
}

void CWhiteBoardObj::DestroyTransFileChannel() {
  if (!m_bFileChannel.exchange(false)) return;
  ParamXml list;
  list.AddString(m_sMediaID);
  Post(msg::kCloseFileChannel, list.ToString());
}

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

void CWhiteBoardObj::StartLocalDocument(const std::string& sLocalPath, const std::string& sFileID,
                                        bool bStorePersonalSpace) {
  m_ShareDoc.sFileID = sFileID;
  m_ShareDoc.sFileName = sLocalPath;
  m_ShareDoc.bStorePersonalSpace = bStorePersonalSpace;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(sLocalPath, ec);
  m_ShareDoc.nFileSize = ec ? -1 : static_cast<std::int64_t>(size);
  if (!skribo::IsPicture(sLocalPath)) {
    // Printed documents and presentations are not converted here: the
    // sharer hears that the document cannot be shown.
    PALVO_LOG_ERROR("CWhiteBoardObj::StartLocalDocument sMediaID = %s: %s is not converted",
                    m_sMediaID.c_str(), sLocalPath.c_str());
    ParamXml end;
    end.AddString(m_sMediaID).AddInt(skribo::kConvertFailed);
    Post(msg::kOnWBoardPrintEnd, end.ToString());
    return;
  }
  m_DocType = skribo::kPictureDoc;
  {
    std::lock_guard<std::mutex> lock(m_uploadMutex);
    m_nTotalPages = 1;
  }
  UpLoadFile(skribo::PageFileID(m_sMediaID, 1), sLocalPath);
  PostPage(1, sLocalPath, 0);
}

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

void CWhiteBoardObj::CheckUploadsComplete(const std::string& sURL, bool bClose) {
  std::lock_guard<std::mutex> lock(m_uploadMutex);
  if (m_nUpLoadCount != m_nTotalPages) return;
  if (m_ShareDoc.bStorePersonalSpace)
    PALVO_LOG(2, "CWhiteBoardObj sMediaID = %s: %s is not kept in the personal space", m_sMediaID.c_str(),
              sURL.c_str());
  if (bClose) DestroyTransFileChannel();
  m_nTotalPages = -1;
  m_nUpLoadCount = 0;
}

std::vector<std::int32_t> CWhiteBoardObj::PageIDs() {
  std::lock_guard<std::mutex> lock(m_pageMutex);
  return m_PageIDVec;
}

std::int32_t CWhiteBoardObj::LastPage() {
  std::lock_guard<std::mutex> lock(m_pageMutex);
  return m_nLastPage;
}

std::int32_t CWhiteBoardObj::CurrentPage() {
  RankHold rank(LockRank::kPages);
  std::lock_guard<std::mutex> lock(m_pageMutex);
  return m_nCurPage;
}

std::size_t CWhiteBoardObj::PendingCount() {
  std::lock_guard<std::mutex> lock(m_proxyMutex);
  return m_PendingMsgVec.size();
}

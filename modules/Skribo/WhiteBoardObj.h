#pragma once

// One whiteboard or shared document of the conference, named by its media
// id: its pages, the data items that pass through it between the GUI and
// the whiteboard server, and the records it sends on the module's one
// connection (queued while that connection is down).
//
// Threads: requests on core pool 0, received records on the network
// library's I/O threads, both while CSkribo holds its map's read lock, so
// the object is not deleted under them; its identity (type, creator,
// folder) is written only under the map's write lock. A document this
// client shares is converted on a thread of its own, which holds the
// object through its shared_ptr instead, and runs the page window's
// messages. The page state has m_pageMutex, the proxy and the queue
// m_proxyMutex, taken in the order of LockRank.h.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Conversion.h"
#include "MediaProxy.h"
#include "msgwin/MsgWin.h"

class CoreInterface;
class MFileDescMessage;
class MPersonalSpaceDocMessage;

namespace skribo {

// The pool argument of the module's posts; not read, since they are not
// forced: each handler runs on the pool it registered with.
inline constexpr int kUnforcedPool = 1;

// Object types (eWBObjType).
inline constexpr int kBlankWhiteBoard = 1;
inline constexpr int kSharedDocument = 2;

// A transfer's file id: "WHITEBOARD_<media id>_<page id>" for a page
// picture, "WHITEBOARD_<media id>" for a presentation file. The media id
// runs to the next "_"; the page id is the number after the last "_", 0
// when that is no number. std::nullopt for another module's id.
struct FileID {
  std::string mediaId;
  std::int32_t pageId = 0;
};
std::optional<FileID> ParseFileID(std::string_view fileId);
std::string PageFileID(const std::string& mediaId, std::int32_t pageId);

// The local names of downloads: the URL's last segment made safe. A page
// whose segment has no "." is named "<segment>_<page id>.jpg". std::nullopt
// for a name that cannot be a file of the document folder.
std::optional<std::string> DocFileName(std::string_view url);
std::optional<std::string> PageFileName(std::string_view url, std::int32_t pageId);
// "ppt" after the last ".", without regard to case.
bool IsPresentation(std::string_view pathOrUrl);

// The results of a page given up before its download: a local failure (no
// usable name, no document folder) and an announcement without a URL.
inline constexpr int kLocalFailure = 400;
inline constexpr int kMissingUrl = 404;
// The third failure of one file is reported; the two before are retried.
inline constexpr int kDownloadAttempts = 3;

// One document announced by 155 (sFileName: for a document of this
// client, its local path; sDownURL: empty unless it comes from the
// personal space).
struct ShareDocInfo {
  std::string sFileID;
  std::string sFileName;
  std::int64_t nFileSize = 0;
  std::int64_t nFilePage = 0;
  std::string sDownURL;
  bool bStorePersonalSpace = false;
};

// Document types (m_DocType).
inline constexpr int kConvertedDoc = 1;
inline constexpr int kPictureDoc = 2;
inline constexpr int kPersonalSpaceDoc = 3;
// 147's business value of a whiteboard upload; it comes back in 153.
inline constexpr int kUploadBusiness = 6;
// 20212's results: the document cannot be converted, or the printer ran
// out of memory or disk (its codes 8 and 112).
inline constexpr int kConvertFailed = 100;
inline constexpr int kConvertNoResources = 120;
// A picture file, shared as its one page.
bool IsPicture(std::string_view path);
// ".ppt" or ".pptx", without regard to case: exported through Slidex.
bool IsSlidexDocument(std::string_view path);

// Conversion states (m_DocCtrl): END is final.
enum class DocCtrl { kIdle = 0, kBegin = 1, kRunning = 2, kEnd = 3 };

// The page window's messages.
inline constexpr std::uint32_t kNewPageMsg = 1026;
inline constexpr std::uint32_t kEndPageMsg = 1027;
inline constexpr std::uint32_t kPrintErrMsg = 1028;
inline constexpr std::uint32_t kCancelPrintMsg = 1029;
inline constexpr std::uint32_t kEndPptMsg = 1030;
// The JPEG pages: at most an A4 page at 150 dpi wide, quality 90.
inline constexpr int kPageMaxWidth = 1240;
inline constexpr int kPageQuality = 90;
// The name a record carries for a local file: its last path component.
std::string LocalFileName(std::string_view path);

// The personal-space documents text of 20214: an element "xml" with one
// "file" child per document of the answer, in order, in the file form.
std::string PersonalSpaceDocsText(const MPersonalSpaceDocMessage& answer);

// The records a whiteboard sends, serialised; only the fields named are set.
namespace records {
std::string AddPage(const std::string& mediaId, std::int32_t addPage, std::int32_t currentPage);
std::string ActivePage(const std::string& mediaId, std::int32_t currentPage, std::int32_t index);
std::string Unactivate(const std::string& mediaId);
// type: 2 add, 3 append, 4 change.
std::string Data(const std::string& mediaId, int type, std::int32_t pageId, const std::string& dataId,
                 std::string_view data, bool relayMe);
std::string Remove(const std::string& mediaId, std::int32_t pageId, const std::string& dataId);
std::string ModifyPos(const std::string& mediaId, std::int32_t pageId, const std::string& place);
// type: 10 add document, 14 live presentation.
std::string DocFile(const std::string& mediaId, int type, const std::string& fileName,
                    const std::string& fileId, const std::string& url);
// The personal-space requests to the database (189's bytes, a serialised
// MDBMediaMessage): the user's list, and the delete of one document.
std::string PersonalSpaceList(std::int64_t userId);
std::string PersonalSpaceDelete(std::int64_t userId, const std::string& fileId);
// The add of one document: only its fields that are given are set.
std::string PersonalSpaceAdd(std::int64_t userId, const MFileDescMessage& doc);
}  // namespace records

// 189: the serialised MDBMediaMessage to the DB relay.
void PostDBMediaMsg(CoreInterface* core, const std::string& bytes);

// The personal-space entry of a document this client uploaded: the URL
// itself for a picture, the stem of the page URLs (up to their last "_")
// for a converted document, nothing otherwise.
std::string PersonalSpaceLocation(int docType, const std::string& lastUrl);
// A stored document's page n: the location + "_<n>.jpg" when the
// location's last segment has no dot, else the location itself.
std::string PersonalSpacePageUrl(const std::string& location, std::int32_t page);
// The presentation file of a stored presentation beside its pages: the
// name, with ".ppt" after a pptx name, in the location's folder.
std::string PersonalSpacePresentationUrl(const std::string& location, const std::string& fileName);

}  // namespace skribo

// Shared: the controller's map holds it and, while it converts a document,
// its conversion thread, so whichever lets go last deletes it.
class CWhiteBoardObj : public std::enable_shared_from_this<CWhiteBoardObj> {
 public:
  CWhiteBoardObj(CoreInterface* core, std::string mediaId);
  virtual ~CWhiteBoardObj();
  CWhiteBoardObj(const CWhiteBoardObj&) = delete;
  CWhiteBoardObj& operator=(const CWhiteBoardObj&) = delete;

  // Under the map's write lock (154, 155).
  void Set(int eWBObjType, bool bCreator, const std::string& sDocDir, std::int64_t nUserID);

  const std::string& MediaID() const { return m_sMediaID; }
  int Type() const { return m_eWBObjType; }
  bool IsCreator() const { return m_bCreator; }
  const std::string& DocDir() const { return m_sDocDir; }

  // The id of the page added, or 0 when the requested one is known already.
  std::int32_t AddPageID(std::int32_t requested);
  // 10202: a new page, announced to the GUI and the server.
  void LocalAddPage(bool bActive);
  // A received add-page record.
  void RemoteAddPage(std::int32_t addPage);
  // 10203.
  void ActivePage(std::int64_t userId, std::int32_t pageId, std::int32_t subIndex, bool notify);
  // A received page list record.
  void TakePageList(std::int32_t currentPage, std::int32_t index, const std::string& pageListText,
                    const std::vector<std::int32_t>& pages, bool active);
  // A received data record of type 2, 3 or 4, its bytes already cut to what
  // the record holds; other types post nothing.
  void ReportData(int type, std::int32_t pageId, const std::string& dataId, std::string_view data);
  void ReportRemove(std::int32_t pageId, const std::string& dataId);

  // Sends the record, or queues it while there is no proxy.
  void SendMediaData(const std::string& bytes);
  void SendUnactivate();
  // The proxy of the open connection; sends what was queued, in order.
  void SetProxy(CMediaProxy* proxy);
  void ClearProxy();
  // True for the first caller on this connection: the open of the
  // whiteboard and the connection's open may both reach it, and the server
  // must hear one registration. A cleared proxy ends the claim.
  bool ClaimRegistration(const CMediaProxy* proxy);
  // The whiteboard is registered on an open connection; true when it had
  // been before (a reconnection: nothing is added again).
  bool OpenOK();

  // Documents: pool 0 or, for a received announcement, the I/O thread.
  // An announced file: true when the queue moves on (the file is on disk
  // or was given up), false while its download runs.
  bool DealAddDoc(const std::string& sFileName, const std::string& sDownURL, const std::string& sFileID);
  // A download of this whiteboard ended; true when it completes a share
  // from the personal space (its last page and presentation file).
  bool DownFinished(const std::string& sLocalPath, const std::string& sFileID);
  // A download failed: the attempts made so far; on the last one the page
  // is reported without a file. complete: as for DownFinished.
  int DownFail(const std::string& sFileID, int nError, bool& complete);

  // A share from the personal space: its pages are fetched one after the
  // other, each announced to the other members. False when the document
  // folder cannot be made: nothing is fetched.
  bool PersonalSpaceDoc(const std::string& sFileName, const std::string& sLocation, std::int64_t nFileSize,
                        std::int64_t nPageCount);
  // 10210: a page picture fetched again from its first URL.
  void DownLoadPageAgain(std::int32_t nPageID);

  // Uploads of this client. Pool 0 (155): the file channel to the file
  // server; closed by the last upload or with the object.
  void CreateTransFileChannel(const std::string& sIP, int nPort);
  // The first opening of a document of this client: a picture is its own
  // one page, uploaded and shown at once; a presentation is exported
  // through Slidex, any other document printed through Pagetta, each on a
  // conversion thread of its own. Any thread: it loads the libraries and
  // starts the thread, nothing waits. The object must be held by a
  // shared_ptr.
  void StartLocalDocument(const std::string& sLocalPath, const std::string& sFileID,
                          bool bStorePersonalSpace);
  // 156: a running conversion is cancelled; the object is deleted once the
  // map and its conversion thread have let it go. Pool 0; once.
  void ReleaseWhiteBoardObjResource();
  // Slidex's export callback for this object's job, under the job table's lock.
  void OnSlidexReport(int code, const char16_t* text, int number);
  // 153 for an upload of this whiteboard: the file is announced.
  void UpLoadFinished(const std::string& sLocalPath, const std::string& sFileID, const std::string& sURL);

  // For tests: the page state and the queue as they are.
  std::vector<std::int32_t> PageIDs();
  std::int32_t LastPage();
  std::int32_t CurrentPage();
  std::size_t PendingCount();
  skribo::DocCtrl DocCtrlState();
  palvo::msgwin::Handle PageWindow() const { return m_hWnd.load(); }
  int CtrlID() const { return m_nCtrlID; }

 private:
  // The conversion thread.
  void MessageLoop();
  void DocumentStart();
  void PresentationStart();
  // The page window of this thread, the converter then RUNNING; false,
  // 20212 posted, without one.
  bool CreateHideWindow();
  void MessageProc(palvo::msgwin::Message& message);
  void NewPage(std::int32_t nPageID, std::intptr_t lParam, const std::string& sPageFile);
  void EndOfPages(std::intptr_t lParam);
  void PresentationStep();
  void DestroyPageWindow();
  // The state moves on unless it is END; false when it was.
  bool SetState(skribo::DocCtrl state);
  void PostPrintEnd(int nResult);
  void PostPrintCancel();
  // A conversion that cannot start: the sharer hears of it.
  void ConversionNotStarted(const char* why);
  void Post(int msgId, const std::string& params);
  bool DealAddPPT(const std::string& sDownURL, const std::string& sFileID);
  bool DealAddJPG(const std::string& sDownURL, const std::string& sFileID);
  // A page given up: the GUI hears of it without a file.
  void PageFailed(std::int32_t nPageID, int nResult);
  void PostPage(std::int32_t nPageID, const std::string& sLocalPath, int nResult);
  void PostPresentation(const std::string& sLocalPath);
  // The document folder exists (made when missing).
  bool MakeDocDir();
  int RecordDownAttempt(const std::string& sFileID);
  int DownAttempts(const std::string& sFileID);
  void ForgetDownAttempts(const std::string& sFileID);
  void Download(const std::string& sURL, const std::string& sFileID, const std::string& sLocalPath);
  void UpLoadFile(const std::string& sFileID, const std::string& sLocalPath);
  void DestroyTransFileChannel();
  // Under nothing: every page is uploaded once the count reaches the total.
  void CheckUploadsComplete(const std::string& sURL, bool bClose);
  void AddToPersonalSpace(const std::string& sURL, std::int32_t nPages);
  // The personal space's page n is fetched (again after a failure).
  void StartPersonalSpacePage(std::int32_t nPageID);
  // The page in progress ended or was given up: the next page, the
  // presentation file, or the share's end (true).
  bool PersonalSpacePageDone(std::int32_t nPageID);
  void DownAndDisPlayPPT();

  CoreInterface* const m_core;
  const std::string m_sMediaID;
  // Identity: see the header comment.
  int m_eWBObjType = skribo::kBlankWhiteBoard;
  bool m_bCreator = false;
  std::string m_sDocDir;
  std::int64_t m_nUserID = 0;

  std::mutex m_pageMutex;
  bool m_bReconnection = false;
  std::vector<std::int32_t> m_PageIDVec;
  std::int32_t m_nLastPage = 0;
  std::int32_t m_nCurPage = 1;

  std::mutex m_proxyMutex;
  CMediaProxyRef m_pMediaProxy;
  // Compared only, never used: the connection this whiteboard is registered on.
  const CMediaProxy* m_pRegisteredOn = nullptr;
  // Without a proxy nothing is lost: records wait here, without a limit,
  // for as long as the object lives.
  std::vector<std::string> m_PendingMsgVec;

  // The document this client shares; written on pool 0 before the first
  // opening, read after it.
  skribo::ShareDocInfo m_ShareDoc;
  int m_DocType = 0;
  bool m_bIsPPT = false;
  std::atomic<bool> m_bFileChannel{false};

  // The upload count and total: pages are produced on one thread and their
  // uploads end on pool 0.
  std::mutex m_uploadMutex;
  std::int32_t m_nTotalPages = -1;
  std::int32_t m_nUpLoadCount = 0;

  // The conversion. m_DocCtrl under m_cancelMutex; m_IsCancel is only ever
  // set. The rest is written before the thread starts, or on it.
  std::mutex m_cancelMutex;  // leaf
  skribo::DocCtrl m_DocCtrl = skribo::DocCtrl::kIdle;
  std::atomic<bool> m_IsCancel{false};
  int m_nCtrlID = 0;
  std::atomic<palvo::msgwin::Handle> m_hWnd{palvo::msgwin::kNoWindow};
  std::unique_ptr<skribo::PagettaTable> m_Pagetta;
  palvo::pixoran::ConvertBmpToJpgFn m_fnConvertBmpToJpg = nullptr;
  std::string m_sImgDir;
  std::string m_sPageGuid;
  std::string m_sPptFile;
  int m_nPptJobID = 0;

  // Download attempts per file id and the first URL of every page.
  std::mutex m_docMutex;
  std::map<std::string, int> m_DownCountMap;
  std::map<std::int32_t, std::string> m_PageUrlMap;
  // A share from the personal space: the page being fetched, and whether
  // its presentation file was asked for.
  std::int32_t m_nPersonalPage = 0;
  bool m_bDownPPT = false;
};

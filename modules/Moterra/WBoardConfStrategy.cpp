/*
 * Opens and closes conference boards, and keeps each board's id in m_WBMediaIDVec and its files in
 * a folder of its own. A local request makes a new id, posts the GUI event, lists the id, makes
 * the folder, posts the open request and then announces the board; a received notice leads to the
 * same list and folder but is not announced again. Both directions end in DestroyBoard, which also
 * deletes the folder. onEnterConf has to run before a local file is shared, because it stores the
 * file server address that GroupCreateDocShare copies.
 */
#include "WBoardConfStrategy.h"

#include <algorithm>
#include <system_error>

#include "ConfCmdSerializer.h"
#include "Moterra.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/SafeName.h"
#include "util/Utility.h"

namespace {

namespace fs = std::filesystem;
namespace msg = hubrix::msg;

constexpr int kBoardServerType = 5;    // EMEDIATYPE_WHITEBOARD
constexpr int kDocFileServerType = 3;  // EMEDIATYPE_FILE
// The kind is the first value of kCreateWBoardChannel. kSharedDoc is used only for documents
// announced by others; a document shared from here goes through kCreateShareDocChannel instead.
constexpr int kBlankBoard = 1;
constexpr int kSharedDoc = 2;
constexpr int kGuiFilter = 1;

std::string BoardText(const char* text) { return text ? text : ""; }

}  // namespace

namespace moterra {

// With work dir /w, own id 7, conference 42 and media id ab, the result is
// /w/Users/7/42/DocShare/ab. It only builds the path and touches no disk, so it also serves as a
// plain name check.
std::optional<fs::path> BoardFolder(const std::string& workDir, std::int64_t ownId, std::int64_t confId,
                                    const std::string& mediaId) {
  const std::optional<std::string> safe = palvo::util::SafeLocalFileName(mediaId);
  // An id that SafeLocalFileName would change is refused, not replaced by the changed name. The
  // folder name thus equals the media id exactly, and two different ids cannot end up in one
  // folder through cleaning.
  if (!safe || *safe != mediaId) return std::nullopt;
  return fs::path(workDir) / "Users" / std::to_string(ownId) / std::to_string(confId) / "DocShare" / mediaId;
}

// Expects a path without a trailing slash, as BoardFolder gives it. With the slash that
// MakeBoardFolder appends, parent_path would yield the folder itself and the comparison below
// would refuse it.
bool DeleteBoardFolder(const fs::path& folder) {
  std::error_code ec;
  // symlink_status does not follow a link, so a link whose target is gone still counts as present
  // here and is refused later, when canonical fails on it.
  if (!fs::exists(fs::symlink_status(folder, ec))) return false;
  const fs::path root = fs::canonical(folder.parent_path(), ec);
  if (ec) return false;
  const fs::path target = fs::canonical(folder, ec);
  // Both paths are resolved before they are compared. If DocShare/ab is a link to /data/x, the
  // target's parent is /data and not the DocShare folder, so nothing is deleted.
  if (ec || target.parent_path() != root) {
    PALVO_LOG_ERROR("ClearDir refused: %s does not lie inside %s", folder.string().c_str(),
                    root.string().c_str());
    return false;
  }
  // remove_all does not follow symbolic links inside the folder; it removes the links themselves
  // and leaves their targets alone.
  fs::remove_all(folder, ec);
  return !ec;
}

}  // namespace moterra

CWBoardConfStrategy::CWBoardConfStrategy() = default;

CWBoardConfStrategy::~CWBoardConfStrategy() = default;

// With a null core no handler is registered, and Post later drops its messages.
void CWBoardConfStrategy::Initialize(CoreInterface* core) {
  using hubrix::MakeHandler;
  m_core = core;
  CGlobalController::Initialize(core);
  if (core == nullptr) return;
  const int pool = hubrix::pool::kCore;
  const Fundara::HandlerEntry rows[] = {
      {msg::kWBoardCreateBlank, MakeHandler<&CWBoardConfStrategy::GroupCreateWBoard>(pool),
       "CSkribo::GroupCreateWBoard", pool},
      {msg::kWBoardCreateDocShare, MakeHandler<&CWBoardConfStrategy::GroupCreateDocShare>(pool),
       "CSkribo::GroupCreateDocShare", pool},
      {msg::kWBoardCreateFromServerDoc, MakeHandler<&CWBoardConfStrategy::GroupCreatePersonalSpaceDoc>(pool),
       "CSkribo::GroupCreatePersonalSpaceDoc", pool},
      {msg::kWBoardDestroy, MakeHandler<&CWBoardConfStrategy::GroupDestroyWBoard>(pool),
       "COptrel::GroupDestroyWBoard", pool},
      {msg::kWBoardCancelPrint, MakeHandler<&CWBoardConfStrategy::CancelPrint>(pool), "COptrel::CancelPrint",
       pool, Fundara::HandlerFilters{kGuiFilter}},
  };
  m_handlers.Register(core, this, rows);
}

void CWBoardConfStrategy::Uninitialize() {
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

void CWBoardConfStrategy::Post(int msgId, const std::string& params) {
  if (m_core) m_core->Post(msgId, params, false, hubrix::pool::kCore);
}

// Only the file server address is kept for the conference. The board server address is asked for
// again on each open.
void CWBoardConfStrategy::onEnterConf() {
  std::string ip;
  int port = 0;
  GetMediaServerAddr(kDocFileServerType, ip, port);
  m_sFileServerIP = ip;
  m_nFileServerPort = port;
}

// Closes the channels of all listed boards but posts no destroyed event and leaves their folders
// on disk. The list is moved to a local one and cleared first, so it is already empty while the
// closes are posted.
void CWBoardConfStrategy::onExitConf(std::int64_t) {
  const std::vector<std::string> open = std::move(m_WBMediaIDVec);
  m_WBMediaIDVec.clear();
  for (const std::string& mediaId : open) {
    ParamXml close;
    close.AddString(mediaId);
    Post(msg::kCloseWBoardChannel, close.ToString());
  }
  m_nConfGroupID = 0;
}

// Returns false for an id already listed, without changing the list. Callers then stop before
// making a folder or opening a channel.
bool CWBoardConfStrategy::addWBMediaIDVec(const std::string& sMediaID) {
  PALVO_LOG_DETAIL("CWBoardConfStrategy::addWBMediaIDVec sMediaID = %s", sMediaID.c_str());
  if (std::find(m_WBMediaIDVec.begin(), m_WBMediaIDVec.end(), sMediaID) != m_WBMediaIDVec.end()) {
    PALVO_LOG_ERROR("false == addWBMediaIDVec(%s)", sMediaID.c_str());
    return false;
  }
  m_WBMediaIDVec.push_back(sMediaID);
  return true;
}

void CWBoardConfStrategy::delWBMediaIDVec(const std::string& sMediaID) {
  PALVO_LOG_DETAIL("CWBoardConfStrategy::delWBMediaIDVec sMediaID = %s", sMediaID.c_str());
  m_WBMediaIDVec.erase(std::remove(m_WBMediaIDVec.begin(), m_WBMediaIDVec.end(), sMediaID),
                       m_WBMediaIDVec.end());
}

// The result ends in a slash, unlike BoardFolder's. A failure to create the directory is only
// logged and the path is returned all the same; nothing is returned only when the id is no plain
// name. Without a core the work dir is empty and the path becomes relative.
std::optional<std::string> CWBoardConfStrategy::MakeBoardFolder(std::int64_t nGroupID,
                                                                const std::string& sMediaID) {
  const std::string workDir = m_core ? m_core->GetWorkDir() : std::string();
  const std::optional<fs::path> folder = moterra::BoardFolder(workDir, GetUserID(), nGroupID, sMediaID);
  if (!folder) {
    PALVO_LOG_ERROR("CWBoardConfStrategy: board id '%s' is no plain name: not opened", sMediaID.c_str());
    return std::nullopt;
  }
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec)
    PALVO_LOG_ERROR("CWBoardConfStrategy: %s not made: %s", folder->string().c_str(), ec.message().c_str());
  return folder->string() + "/";
}

void CWBoardConfStrategy::OpenBoard(int kind, const std::string& folder, const std::string& sMediaID,
                                    bool bCreator) {
  std::string ip;
  int port = 0;
  GetMediaServerAddr(kBoardServerType, ip, port);
  ParamXml open;
  open.AddInt(kind).AddString(folder).AddString(sMediaID).AddString(ip).AddInt(port).AddBool(bCreator);
  Post(msg::kCreateWBoardChannel, open.ToString());
}

// Used only for documents shared from this client. If the id gives no folder, it returns before
// anything is posted, so the board is neither opened nor announced.
void CWBoardConfStrategy::OpenSharedDoc(std::int64_t nGroupID, const std::string& sMediaID,
                                        const ShareDoc& doc) {
  const std::optional<std::string> folder = MakeBoardFolder(nGroupID, sMediaID);
  if (!folder) return;
  std::string ip;
  int port = 0;
  GetMediaServerAddr(kBoardServerType, ip, port);
  ParamXml open;
  open.AddString(*folder)
      .AddString(sMediaID)
      .AddString(ip)
      .AddInt(port)
      .AddString(doc.fileServerIP)
      .AddInt(doc.fileServerPort)
      .AddBool(true)
      .AddString(doc.fileName)
      .AddString(doc.fileId)
      .AddInt(doc.pageCount)
      .AddLongLong(doc.fileSize)
      .AddBool(doc.saveToServer)
      .AddString(doc.url);
  Post(msg::kCreateShareDocChannel, open.ToString());
  // Members get the result of GetFileNameFromPath, while the open request above carries
  // doc.fileName in full. If the notice cannot be built, the board stays open here but is not
  // announced.
  std::string notice;
  if (ConfCmdSerializer::BuildCreateDocTransMsg(sMediaID, GetFileNameFromPath(doc.fileName),
                                                moterra::kConfGroupType, nGroupID,
                                                notice) == ConfBuildStatus::kOk)
    Announce(nGroupID, notice);
}

void CWBoardConfStrategy::Announce(std::int64_t nGroupID, const std::string& bytes) {
  ParamXml list;
  list.AddLongLong(nGroupID).AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Post(msg::kSendGroupMediaMsg, list.ToString());
}

// Handles conference groups only; other group types return 0 with nothing posted. The GUI gets the
// new id together with nWBoardIndex, which it passed in, and can match the board to its request by
// it.
int CWBoardConfStrategy::GroupCreateWBoard(std::int32_t nGroupType, std::int64_t nGroupID,
                                           std::int32_t nWBoardIndex) {
  if (nGroupType != moterra::kConfGroupType) return 0;
  const std::string mediaId = CreateUUIDString();
  ParamXml created;
  created.AddInt(moterra::kConfGroupType).AddLongLong(nGroupID).AddString(mediaId).AddInt(nWBoardIndex);
  Post(msg::kOnWBoardBlankCreated, created.ToString());
  if (!addWBMediaIDVec(mediaId)) return 0;
  const std::optional<std::string> folder = MakeBoardFolder(nGroupID, mediaId);
  if (!folder) return 0;
  OpenBoard(kBlankBoard, *folder, mediaId, true);
  std::string notice;
  if (ConfCmdSerializer::BuildCreateWBoardTransMsg(mediaId, moterra::kConfGroupType, nGroupID, nWBoardIndex,
                                                   notice) == ConfBuildStatus::kOk)
    Announce(nGroupID, notice);
  return 0;
}

int CWBoardConfStrategy::GroupCreateDocShare(std::int32_t nGroupType, std::int64_t nGroupID,
                                             const char* szFileName, bool bSaveToServer) {
  if (nGroupType != moterra::kConfGroupType) return 0;
  const std::string mediaId = CreateUUIDString();
  const std::string fileName = BoardText(szFileName);
  ParamXml created;
  created.AddInt(moterra::kConfGroupType).AddLongLong(nGroupID).AddString(mediaId).AddString(fileName);
  Post(msg::kOnWBoardDocShareCreated, created.ToString());
  if (!addWBMediaIDVec(mediaId)) return 0;
  std::error_code ec;
  // The error_code overload does not throw; on failure it returns the largest uintmax_t, which
  // would become -1 when cast. The ec test below turns that into 0, so a missing file is still
  // passed on, with size 0.
  const std::uintmax_t size = fs::file_size(fs::path(fileName), ec);
  ShareDoc doc;
  doc.fileServerIP = m_sFileServerIP;
  doc.fileServerPort = m_nFileServerPort;
  doc.fileName = fileName;
  doc.fileId = CreateUUIDString();
  doc.fileSize = ec ? 0 : static_cast<std::int64_t>(size);
  doc.saveToServer = bSaveToServer;
  OpenSharedDoc(nGroupID, mediaId, doc);
  return 0;
}

// The document already has a file id, size and page count, so these are taken from the caller and
// no local file is read. The file server address stays empty with port 0 and saveToServer stays
// false, the defaults of ShareDoc; the URL is passed along instead.
int CWBoardConfStrategy::GroupCreatePersonalSpaceDoc(std::int32_t nGroupType, std::int64_t nGroupID,
                                                     const char* szFileID, const char* szFileName,
                                                     std::int64_t nFileSize, std::int32_t nPageCount,
                                                     const char* szURL) {
  if (nGroupType != moterra::kConfGroupType) return 0;
  const std::string mediaId = CreateUUIDString();
  const std::string fileName = BoardText(szFileName);
  ParamXml created;
  created.AddInt(moterra::kConfGroupType).AddLongLong(nGroupID).AddString(mediaId).AddString(fileName);
  Post(msg::kOnWBoardDocShareCreated, created.ToString());
  if (!addWBMediaIDVec(mediaId)) return 0;
  ShareDoc doc;
  doc.fileName = fileName;
  doc.fileId = BoardText(szFileID);
  doc.pageCount = nPageCount;
  doc.fileSize = nFileSize;
  doc.url = BoardText(szURL);
  OpenSharedDoc(nGroupID, mediaId, doc);
  return 0;
}

// Shared by local requests and received notices. It sends no announcement itself;
// GroupDestroyWBoard adds that, so a received destroy is not echoed to the conference. The id need
// not be listed: the event and the close are posted in either case.
void CWBoardConfStrategy::DestroyBoard(std::int64_t nGroupID, const std::string& sMediaID) {
  ParamXml destroyed;
  destroyed.AddInt(moterra::kConfGroupType).AddLongLong(nGroupID).AddString(sMediaID);
  Post(msg::kOnWBoardDestroyed, destroyed.ToString());
  ParamXml close;
  close.AddString(sMediaID);
  Post(msg::kCloseWBoardChannel, close.ToString());
  delWBMediaIDVec(sMediaID);
  const std::string workDir = m_core ? m_core->GetWorkDir() : std::string();
  // An id that is no plain name yields no path, so nothing on disk is touched for it. BoardFolder
  // must get the same group id as at creation, since that id is part of the path.
  if (const std::optional<fs::path> folder = moterra::BoardFolder(workDir, GetUserID(), nGroupID, sMediaID)) {
    PALVO_LOG_DETAIL("ClearDir sPath = %s", folder->string().c_str());
    moterra::DeleteBoardFolder(*folder);
  }
}

int CWBoardConfStrategy::GroupDestroyWBoard(std::int32_t nGroupType, std::int64_t nGroupID,
                                            const char* szWBoardID) {
  if (nGroupType != moterra::kConfGroupType) return 0;
  const std::string mediaId = BoardText(szWBoardID);
  DestroyBoard(nGroupID, mediaId);
  std::string notice;
  ConfCmdSerializer::BuildDestroyWBoardTransMsg(mediaId, nGroupID, notice);
  Announce(nGroupID, notice);
  return 0;
}

// Destroys the board in the current conference, announcement included. The group type is filled in
// here, so the check in GroupDestroyWBoard passes.
int CWBoardConfStrategy::CancelPrint(const char* szWBoardID) {
  return GroupDestroyWBoard(moterra::kConfGroupType, m_nConfGroupID, szWBoardID);
}

// The operation type picks the branch: boards and documents carry separate messages but share the
// list, the folders and DestroyBoard. Other operation types fall through without effect.
void CWBoardConfStrategy::OnRecvConfMediaMsg(const MConfTransMessage& message) {
  const std::int64_t nGroupID = message.ngroupid();
  const MGroupOperMessage& oper = message.mgroupopermsg();
  if (oper.egroupopertype() == EGROUPOPERTYPE_WB) {
    const MGroupWBMessage& board = oper.mgroupwbmsg();
    if (board.emgropertype() == EMGROPERTYPE_DESTROY) {
      DestroyBoard(nGroupID, board.smediaid());
      return;
    }
    if (board.emgropertype() != EMGROPERTYPE_CREATE) return;
    // A board that cannot have a folder is not shown either.
    if (!moterra::BoardFolder({}, GetUserID(), nGroupID, board.smediaid())) {
      PALVO_LOG_ERROR("CWBoardConfStrategy: board id '%s' is no plain name: not opened",
                      board.smediaid().c_str());
      return;
    }
    ParamXml created;
    created.AddInt(moterra::kConfGroupType)
        .AddLongLong(nGroupID)
        .AddString(board.smediaid())
        .AddInt(board.nwhiteindex());
    Post(msg::kOnWBoardBlankCreated, created.ToString());
    if (!addWBMediaIDVec(board.smediaid())) return;
    if (const std::optional<std::string> folder = MakeBoardFolder(nGroupID, board.smediaid()))
      OpenBoard(kBlankBoard, *folder, board.smediaid(), false);
  } else if (oper.egroupopertype() == EGROUPOPERTYPE_DOC) {
    const MGroupDocMessage& doc = oper.mgroupdocmsg();
    if (doc.emgropertype() == EMGROPERTYPE_DESTROY) {
      DestroyBoard(nGroupID, doc.smediaid());
      return;
    }
    if (doc.emgropertype() != EMGROPERTYPE_CREATE) return;
    // The empty work dir is enough because only the name is tested and the path is thrown away;
    // MakeBoardFolder builds the real one below. Testing first keeps a refused id out of both the
    // list and the GUI.
    if (!moterra::BoardFolder({}, GetUserID(), nGroupID, doc.smediaid())) {
      PALVO_LOG_ERROR("CWBoardConfStrategy: board id '%s' is no plain name: not opened",
                      doc.smediaid().c_str());
      return;
    }
    // The id is listed before the GUI event is posted, so a repeated notice for the same document
    // produces no second event and no second channel.
    if (!addWBMediaIDVec(doc.smediaid())) return;
    ParamXml created;
    created.AddInt(moterra::kConfGroupType)
        .AddLongLong(nGroupID)
        .AddString(doc.smediaid())
        .AddString(doc.sfilename());
    Post(msg::kOnWBoardDocShareCreated, created.ToString());
    if (const std::optional<std::string> folder = MakeBoardFolder(nGroupID, doc.smediaid()))
      OpenBoard(kSharedDoc, *folder, doc.smediaid(), false);
  }
}

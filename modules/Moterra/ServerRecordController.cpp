/*
 * Handles a conference's recordings and live broadcasts, and fetches the preview pictures of
 * finished ones. onEnterConf works out the server URLs, which BeginRecording and EndRecording
 * need, and those two carry both plain recordings and live broadcasts, sharing one running flag,
 * id, name and time. Changes made here go to the other members as notices, and OnRecvConfMediaMsg
 * turns such notices into GUI messages. Snapshot downloads run beside this: GetConfVodSnapshot
 * starts one, the transfer handlers report its end, and a timer leads failed ones back to
 * RetrySnapshot through m_DownloadRetryMap.
 */
#include "ServerRecordController.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "ConfCmdSerializer.h"
#include "ConfSerializeDetail.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/SafeName.h"

namespace {

namespace msg = hubrix::msg;

// The transfer type that OnTransSucc and OnTransFail accept; they leave reports of any other type
// alone.
constexpr int kTransRecv = 2;
constexpr int kRetrySeconds = 2;
// Counts repeats after the first attempt, so one snapshot is requested at most four times before
// it is given up.
constexpr int kMaxRetries = 3;
// The GUI's recording error: the push could not start.
constexpr int kRecordStartFailed = 1;

std::string RecordText(const char* text) { return text ? text : ""; }

// The default clock, in whole seconds. It is the system clock, so a change of the system time
// during a recording shifts the measured length.
std::int64_t WallSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The VOD id of a snapshot download's file id, or nothing when the id is
// no snapshot's: its text before the first "_" must be exactly "VOD".
bool VodOfFileId(const std::string& fileId, std::string& vodId) {
  const std::size_t underscore = fileId.find('_');
  // With no underscore, substr takes the whole id, so "VOD" alone passes with an empty vodId.
  // "VOD_a_b" gives "a_b", as only the first underscore separates, and "VODX_1" is refused.
  if (fileId.substr(0, underscore) != moterra::kVodFilePrefix) return false;
  vodId = underscore == std::string::npos ? std::string() : fileId.substr(underscore + 1);
  return true;
}

bool IsHttpUrl(const std::string& url) {
  // rfind with position 0 can match at the start only, so a scheme further inside the text does
  // not count. The comparison is case-sensitive.
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

namespace moterra {

std::string ReplaceUrlHost(const std::string& url, const std::string& address, char stop) {
  const std::size_t slashes = url.find("//");
  if (slashes == std::string::npos) return url;
  // Starts behind the slashes; otherwise a ':' stop would find the colon of the scheme.
  const std::size_t end = url.find(stop, slashes + 2);
  if (end == std::string::npos) return url;
  return url.substr(0, slashes + 2) + address + url.substr(end);
}

// Cuts the player page off the VOD address and appends the picture's path. With the base
// "b/play.html?file=" and the id "r1", the part before "play.html" is "b/" and the result is
// "b/r1/r1.jpg".
std::string SnapshotUrl(const std::string& vodBase, const std::string& recordId) {
  const std::string vodUrl = vodBase + recordId;
  const std::size_t play = vodUrl.find("play.html?file=");
  return (play == std::string::npos ? vodUrl : vodUrl.substr(0, play)) + recordId + "/" + recordId + ".jpg";
}

}  // namespace moterra

CServerRecordController::CServerRecordController() : m_clock(&WallSeconds) {}

CServerRecordController::~CServerRecordController() = default;

void CServerRecordController::Initialize(CoreInterface* core) {
  using hubrix::MakeHandler;
  m_core = core;
  CGlobalController::Initialize(core);
  if (core == nullptr) return;
  const int pool = hubrix::pool::kCore;
  using C = CServerRecordController;
  const Fundara::HandlerEntry rows[] = {
      {msg::kRecordStartServerRecord, MakeHandler<&C::StartServerRecord>(pool),
       "CServerRecordController::StartServerRecord", pool},
      {msg::kRecordStopServerRecord, MakeHandler<&C::ServerRecord>(pool),
       "CServerRecordController::ServerRecord", pool},
      {msg::kRecordDeleteVod, MakeHandler<&C::DelServerRecord>(pool),
       "CServerRecordController::DelServerRecord", pool},
      {msg::kOnRecordVodListReport, MakeHandler<&C::GetConfVodListResponse>(pool),
       "CServerRecordController::GetConfVodListResponse", pool},
      {msg::kRecordGetVodSnapshot, MakeHandler<&C::GetConfVodSnapshot>(pool),
       "CServerRecordController::GetConfVodSnapshot", pool},
      {msg::kRecordStartLiveBroadcast, MakeHandler<&C::StartLive>(pool), "CServerRecordController::StartLive",
       pool},
      {msg::kRecordStopLiveBroadcast, MakeHandler<&C::StopLive>(pool), "CServerRecordController::StopLive",
       pool},
      // Tickora forces its timer ticks onto its own pool; the retry itself
      // runs on pool 0 with the rest of the downloads.
      {msg::kTimerOverTime,
       MakeHandler<&C::NotifyOverTime>(),
       "CServerRecordController::NotifyOverTime",
       pool,
       {moterra::kRecordTimerFilter}},
      {msg::kRecordSnapshotRetryDue, MakeHandler<&C::RetrySnapshot>(pool),
       "CServerRecordController::RetrySnapshot", pool},
      {msg::kEndTransFile, MakeHandler<&C::OnTransSucc>(pool), "CServerRecordController::OnTransSucc", pool},
      {msg::kOnFileTransFailure, MakeHandler<&C::OnTransFail>(pool), "CServerRecordController::OnTransFail",
       pool},
  };
  m_handlers.Register(core, this, rows);
}

void CServerRecordController::Uninitialize() {
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

void CServerRecordController::Post(int msgId, const std::string& params) {
  if (m_core) m_core->Post(msgId, params, false, hubrix::pool::kCore);
}

int CServerRecordController::Send(int msgId, const std::string& params) {
  // Without a core the result is -1; the callers in this class do not look at it.
  return m_core ? m_core->Invoke(msgId, params) : -1;
}

void CServerRecordController::Announce(std::int64_t nGroupID, const std::string& notice) {
  ParamXml list;
  list.AddLongLong(nGroupID).AddBytes(notice.data(), static_cast<int>(notice.size()));
  Send(msg::kSendGroupMediaMsg, list.ToString());
}

void CServerRecordController::SetState(bool recording) {
  PALVO_LOG_DETAIL("CServerRecordController: recording %s", recording ? "runs" : "stopped");
  m_bRecording = recording;
}

void CServerRecordController::onEnterConf() {
  const MGetMediaConfigMessage config = GetMediaConfig();
  for (const MMediaConfigMessage& entry : config.mmediaconfigmsglist()) {
    if (entry.emediatype() != EMEDIATYPE_RECORD) continue;
    // Only the first record entry counts. If it has no address, the URLs keep their earlier
    // values, and while m_sRtmpUrl is empty BeginRecording refuses to start.
    if (entry.mipaddrmsglist_size() == 0) return;
    std::string address;
    int port = 0;
    // The host put into all three URLs is that of the conference status server, not the one in the
    // record entry, which supplies just the rest of each URL.
    GetMediaServerAddr(EMEDIATYPE_CONFSTATUS, address, port);
    const MIpAddrMessage& ip = entry.mipaddrmsglist(0);
    // The '/' stop drops a port in the push URL and leaves address to stand alone; the ':' stop of
    // the other two keeps theirs.
    m_sRtmpUrl = moterra::ReplaceUrlHost(ip.srtmpurl(), address, '/');
    m_sVodUrl = moterra::ReplaceUrlHost(ip.svodurl(), address, ':');
    m_sLiveUrl = moterra::ReplaceUrlHost(ip.slivebroadcasturl(), address, ':');
    return;
  }
}

// The common start of a recording and a live broadcast. False means that nothing was started and
// the GUI has been sent an error, so the caller must announce nothing.
bool CServerRecordController::BeginRecording(const std::string& recordId, const std::string& recordName) {
  if (m_sRtmpUrl.empty()) {
    PALVO_LOG_ERROR("CServerRecordController: no record server is known; %s is not recorded",
                    recordId.c_str());
    ParamXml error;
    error.AddInt(kRecordStartFailed);
    Post(msg::kOnRecordError, error.ToString());
    return false;
  }
  ParamXml push;
  push.AddString(m_sRtmpUrl + recordId);
  Post(msg::kStartSendRTMP, push.ToString());
  m_sRecordID = recordId;
  m_sRecordName = recordName;
  // Holds the start time while the recording runs; EndRecording turns the same field into the
  // length.
  m_nRecordTime = m_clock();
  SetState(true);
  return true;
}

void CServerRecordController::EndRecording() {
  // From here on the field is a duration: started at 1000 and ended at 1090, it becomes 90. A
  // second run would subtract that 90 from the clock, so both callers check m_bRecording first and
  // SetState clears it below.
  m_nRecordTime = m_clock() - m_nRecordTime;
  SetState(false);
  Post(msg::kStopSendRTMP, "");
  const std::string vodUrl = m_sVodUrl + m_sRecordID;
  const std::string snapshot = moterra::SnapshotUrl(m_sVodUrl, m_sRecordID);
  const std::int64_t own = GetUserID();
  std::string record;
  // The database record and the notice to the members are built from the same values, so both
  // describe the recording alike.
  ConfCmdSerializer::BuildAddRecordDBMsg(own, m_sRecordID, m_sRecordName, vodUrl, snapshot, m_nRecordTime,
                                         m_nConfGroupID, record);
  ParamXml db;
  db.AddBytes(record.data(), static_cast<int>(record.size()));
  Post(msg::kSendDBMediaMsg, db.ToString());
  std::string notice;
  ConfCmdSerializer::BuildAddVodTransMsg(own, m_sRecordID, m_sRecordName, vodUrl, snapshot, m_nRecordTime,
                                         m_nConfGroupID, notice);
  Announce(m_nConfGroupID, notice);
}

int CServerRecordController::StartServerRecord(const char* szRecordID, const char* szRecordName) {
  BeginRecording(RecordText(szRecordID), RecordText(szRecordName));
  return 0;
}

int CServerRecordController::ServerRecord() {
  // Without this check a stray stop would store a record built from the fields of the last
  // recording, or from empty ones.
  if (!m_bRecording) {
    PALVO_LOG_ERROR("CServerRecordController: a stop without a running recording is ignored");
    return 0;
  }
  EndRecording();
  return 0;
}

int CServerRecordController::StartLive(const char* szRecordID, const char* szRecordName) {
  const std::string recordId = RecordText(szRecordID);
  const std::string recordName = RecordText(szRecordName);
  // Members hear of the broadcast only once the push has been requested; a refused start ends here
  // without a notice.
  if (!BeginRecording(recordId, recordName)) return 0;
  std::string notice;
  ConfCmdSerializer::BuildLiveStartTransMsg(GetUserID(), recordId, recordName, m_sLiveUrl + recordId,
                                            m_nConfGroupID, notice);
  Announce(m_nConfGroupID, notice);
  return 0;
}

int CServerRecordController::StopLive() {
  if (!m_bRecording) {
    PALVO_LOG_ERROR("CServerRecordController: a live stop without a running broadcast is ignored");
    return 0;
  }
  // The stop notice is built and sent before EndRecording, so members learn that the broadcast is
  // over before they are told of its VOD. A broadcast thus leaves a stored record just as a plain
  // recording does.
  std::string notice;
  ConfCmdSerializer::BuildLiveStopTransMsg(GetUserID(), m_sRecordID, m_nConfGroupID, notice);
  Announce(m_nConfGroupID, notice);
  EndRecording();
  return 0;
}

// Takes the record out of the database and tells the members. The group comes from the caller and
// not from the current conference, and the notice goes to that same group.
int CServerRecordController::DelServerRecord(std::int64_t nGroupID, const char* szVodID) {
  const std::string vodId = RecordText(szVodID);
  std::string record;
  ConfCmdSerializer::BuildDelRecordDBMsg(vodId, nGroupID, record);
  ParamXml db;
  db.AddBytes(record.data(), static_cast<int>(record.size()));
  Post(msg::kSendDBMediaMsg, db.ToString());
  std::string notice;
  ConfCmdSerializer::BuildDelVodTransMsg(vodId, nGroupID, notice);
  Announce(nGroupID, notice);
  return 0;
}

void CServerRecordController::OnRecvConfMediaMsg(const MConfTransMessage& message) {
  if (message.econftype() != CONFMSGTYPE_RTMP) return;
  const std::int64_t groupId = message.ngroupid();
  const MRtmpNotifyMessage& rtmp = message.mrtmpnotifymsg();
  if (rtmp.ertmpnotifytype() == ERTMPNOTIFYTYPE_VOD) {
    const MVodNotifyMessage& vods = rtmp.mvodnotifymsg();
    // One notice may carry several VODs; the GUI gets a separate message for each.
    for (const MVodMessage& vod : vods.mvodmsglist()) {
      ParamXml list;
      // An added VOD is passed on as an XML element with its attributes, while any other operation
      // is taken as a deletion and needs just the id.
      if (vods.emgropertype() == EMGROPERTYPE_ADD) {
        judo::Element element("vod");
        ConfCmdSerializer::WriteVodAttributes(vod, element);
        list.AddLongLong(groupId).AddString(element.ToString());
        Post(msg::kOnRecordVodAdded, list.ToString());
      } else {
        list.AddLongLong(groupId).AddString(vod.svodid());
        Post(msg::kOnRecordVodDeleted, list.ToString());
      }
    }
    return;
  }
  if (rtmp.ertmpnotifytype() == ERTMPNOTIFYTYPE_LIVE) {
    const MLiveNotifyMessage& live = rtmp.mlivenotifymsg();
    ParamXml list;
    // Any type other than start is reported as a stop, with the broadcaster's user id and the live
    // id in place of the XML.
    if (live.elivenotifytype() == ELIVENOTIFYTYPE_START) {
      judo::Element element("live");
      ConfCmdSerializer::WriteLiveAttributes(live.mlivemsg(), element);
      list.AddLongLong(groupId).AddString(element.ToString());
      Post(msg::kOnRecordLiveBroadcastStarted, list.ToString());
    } else {
      list.AddLongLong(groupId).AddLongLong(live.mlivemsg().nuserid()).AddString(live.mlivemsg().sliveid());
      Post(msg::kOnRecordLiveBroadcastStoped, list.ToString());
    }
  }
}

int CServerRecordController::GetConfVodListResponse(std::int64_t nConfID, const char* szVodsXml) {
  const std::unique_ptr<judo::Element> root = moterra::serialize::ParseRoot(RecordText(szVodsXml));
  // A text that does not parse requests no snapshots, and the handler still returns 0.
  if (!root) return 0;
  for (const judo::Node* node : *root) {
    // Text and comment nodes have to be skipped before the cast, which is valid for elements only.
    if (node->GetKind() != judo::Node::KindElement) continue;
    const auto& vod = static_cast<const judo::Element&>(*node);
    const std::string vodId = vod.GetAttrib("id");
    const std::string url = vod.GetAttrib("snapshoturl");
    GetConfVodSnapshot(nConfID, vodId.c_str(), url.c_str());
  }
  return 0;
}

int CServerRecordController::GetConfVodSnapshot(std::int64_t nGroupID, const char* szVodID,
                                                const char* szUrl) {
  namespace fs = std::filesystem;
  const std::string vodId = RecordText(szVodID);
  const std::string url = RecordText(szUrl);
  const std::optional<std::string> safe = palvo::util::SafeLocalFileName(vodId);
  // The id becomes part of a file name, so it must come through the check unchanged. An altered
  // name is refused instead of used, because the file would then no longer carry the id it is
  // looked up by.
  if (!safe || *safe != vodId) {
    PALVO_LOG_ERROR("CServerRecordController: the VOD id \"%s\" names no local file; no snapshot",
                    vodId.c_str());
    return 0;
  }
  // Snapshots are kept apart by user and by group, so the same VOD id in two groups gives two
  // files.
  const fs::path dir = fs::path(m_core ? m_core->GetWorkDir() : std::string()) / "Users" /
                       std::to_string(GetUserID()) / "vod" / std::to_string(nGroupID);
  const fs::path file = dir / (vodId + ".jpg");
  std::error_code ec;
  // A picture already on disk is reported at once and needs no URL, which is why the URL is
  // checked only afterwards. If the lookup itself fails, exists returns false and the download
  // goes ahead.
  if (fs::exists(file, ec)) {
    ParamXml list;
    list.AddString(vodId).AddString(file.string());
    Post(msg::kOnRecordVodSnapshotReport, list.ToString());
    return 0;
  }
  if (!IsHttpUrl(url)) {
    PALVO_LOG_ERROR("CServerRecordController: the snapshot of %s is no http or https URL; not downloaded",
                    vodId.c_str());
    return 0;
  }
  // create_directories also returns false when the directory already exists, so the last test
  // accepts one that appeared between the first two calls. The error_code overloads report file
  // system errors through ec instead of throwing.
  if (!fs::is_directory(dir, ec) && !fs::create_directories(dir, ec) && !fs::is_directory(dir, ec)) {
    PALVO_LOG(2, "GetAvatars--create_dir Failled! %s", dir.string().c_str());
    return 0;
  }
  // VodOfFileId undoes this: the id "a_1" becomes "VOD_a_1" and comes back as "a_1". The prefix
  // tells these transfers from others on the same bus messages.
  const std::string fileId = std::string(moterra::kVodFilePrefix) + "_" + vodId;
  ParamXml download;
  download.AddString(url).AddString(fileId).AddString(file.string()).AddInt(1);
  const std::string params = download.ToString();
  Send(msg::kFileTransDownloadFile, params);
  // The finished parameter text is kept so that a retry repeats the same request. try_emplace
  // leaves an existing entry alone, so asking again for a snapshot still under way does not reset
  // its retry count.
  m_DownloadRetryMap.try_emplace(fileId, Retry{0, params});
  return 0;
}

int CServerRecordController::OnTransSucc(const char* szFileID, const char* szFileName, std::int64_t,
                                         std::int32_t nTransType, const char*, std::int32_t, void*) {
  const std::string fileId = RecordText(szFileID);
  std::string vodId;
  // The transfer messages also report files that are not snapshots; those are left untouched.
  if (nTransType != kTransRecv || !VodOfFileId(fileId, vodId)) return 0;
  // Ends the retries: a timer that still fires for this id finds no entry in RetrySnapshot and
  // does nothing.
  m_DownloadRetryMap.erase(fileId);
  ParamXml list;
  list.AddString(vodId).AddString(RecordText(szFileName));
  Post(msg::kOnRecordVodSnapshotReport, list.ToString());
  return 0;
}

int CServerRecordController::OnTransFail(const char* szFileID, std::int32_t, std::int32_t nTransType) {
  const std::string fileId = RecordText(szFileID);
  std::string vodId;
  if (nTransType != kTransRecv || !VodOfFileId(fileId, vodId)) return 0;
  PALVO_LOG_ERROR("CServerRecordController::OnTransFail %s", fileId.c_str());
  ParamXml timer;
  // The file id serves as the timer's key and comes back in NotifyOverTime, which is how the retry
  // finds its entry. Attempts are counted in RetrySnapshot, not here.
  timer.AddInt(moterra::kRecordTimerFilter).AddString(fileId).AddInt(kRetrySeconds).AddPointer(nullptr);
  Send(msg::kTimerStart, timer.ToString());
  return 0;
}

// Passes the key on and reads no member state but the core pointer, because m_DownloadRetryMap
// belongs to pool 0 and this runs on the timer's pool.
int CServerRecordController::NotifyOverTime(const char* szKey, void*) {
  ParamXml due;
  due.AddString(RecordText(szKey));
  Post(msg::kRecordSnapshotRetryDue, due.ToString());
  return 0;
}

int CServerRecordController::RetrySnapshot(const char* szKey) {
  const auto it = m_DownloadRetryMap.find(RecordText(szKey));
  // No entry means that the download has since succeeded or was given up.
  if (it == m_DownloadRetryMap.end()) return 0;
  // Counts first and compares afterwards: the first three calls make the count 1, 2 and 3 and send
  // again, the fourth makes it 4 and drops the entry. A later request for the same VOD then starts
  // from 0.
  if (++it->second.count > kMaxRetries) {
    PALVO_LOG_ERROR("CServerRecordController: the snapshot %s is given up", it->first.c_str());
    m_DownloadRetryMap.erase(it);
    return 0;
  }
  // A copy, so the text stays valid even if the entry is erased while Send runs.
  const std::string params = it->second.params;
  Send(msg::kFileTransDownloadFile, params);
  return 0;
}

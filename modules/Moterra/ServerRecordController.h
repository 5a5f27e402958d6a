#pragma once

// CServerRecordController: records the conference on the media server and
// broadcasts it live. The video module pushes the desktop with the mixed
// sound over RTMP (136, 137); a stopped recording is registered as a VOD
// with the database service (189) and announced on the conference channel
// (118). It also deletes VODs, turns the channel's VOD and live notices
// into GUI events (21501-21505), and downloads each VOD's snapshot into
// "<work dir>/Users/<own id>/vod/<conference id>/<VOD id>.jpg", retrying a
// failed download three times about two seconds apart (181, 183).
//
// A stop without a running recording is logged and ignored, and a start
// before any record entry gave an RTMP base tells the GUI the recording
// failed (20517), so that nothing is pushed to a URL that is the id alone.
//
// Threads: every handler and strategy operation runs on core pool 0.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"

namespace moterra {

// The timer filter of the snapshot retries, and the file-id prefix of a
// snapshot download.
inline constexpr int kRecordTimerFilter = 18;
inline constexpr const char* kVodFilePrefix = "VOD";
// Seconds since 1970.
using RecordClock = std::function<std::int64_t()>;

// The URL with the text between its first "//" and the next stop replaced
// by address; unchanged without "//" or without the stop after it.
std::string ReplaceUrlHost(const std::string& url, const std::string& address, char stop);
// The snapshot of a recording: the VOD base up to its first
// "play.html?file=" (all of it without one), then "<id>/<id>.jpg".
std::string SnapshotUrl(const std::string& vodBase, const std::string& recordId);

}  // namespace moterra

class CServerRecordController : public CGlobalController, public IConfStrategy {
 public:
  CServerRecordController();
  ~CServerRecordController() override;

  // Before Initialize; the default is the wall clock.
  void SetClock(moterra::RecordClock clock) { m_clock = std::move(clock); }

  void Initialize(CoreInterface* core) override;
  void Uninitialize() override;

  void OnRecvConfMediaMsg(const MConfTransMessage& message) override;
  void onEnterConf() override;

  // Bus handlers, pool 0.
  int StartServerRecord(const char* szRecordID, const char* szRecordName);
  int ServerRecord();
  int DelServerRecord(std::int64_t nGroupID, const char* szVodID);
  int GetConfVodListResponse(std::int64_t nConfID, const char* szVodsXml);
  int GetConfVodSnapshot(std::int64_t nGroupID, const char* szVodID, const char* szUrl);
  int StartLive(const char* szRecordID, const char* szRecordName);
  int StopLive();
  // On the timer module's pool: hands the retry to pool 0.
  int NotifyOverTime(const char* szKey, void* context);
  int RetrySnapshot(const char* szKey);
  int OnTransSucc(const char* szFileID, const char* szFileName, std::int64_t nFileSize,
                  std::int32_t nTransType, const char* szUrl, std::int32_t nFileType, void* context);
  int OnTransFail(const char* szFileID, std::int32_t nErrorCode, std::int32_t nTransType);

  // For tests: the URL bases and the state.
  const std::string& RtmpUrl() const { return m_sRtmpUrl; }
  const std::string& VodUrl() const { return m_sVodUrl; }
  const std::string& LiveUrl() const { return m_sLiveUrl; }
  bool Recording() const { return m_bRecording; }
  std::size_t PendingSnapshots() const { return m_DownloadRetryMap.size(); }

 private:
  struct Retry {
    int count = 0;
    std::string params;
  };

  // Every change of the running state goes through here.
  void SetState(bool recording);
  bool BeginRecording(const std::string& recordId, const std::string& recordName);
  void EndRecording();
  void Announce(std::int64_t nGroupID, const std::string& notice);
  void Post(int msgId, const std::string& params);
  int Send(int msgId, const std::string& params);

  CoreInterface* m_core = nullptr;
  moterra::RecordClock m_clock;
  std::string m_sRtmpUrl;
  std::string m_sVodUrl;
  std::string m_sLiveUrl;
  std::string m_sRecordID;
  std::string m_sRecordName;
  std::int64_t m_nRecordTime = 0;
  bool m_bRecording = false;
  std::map<std::string, Retry> m_DownloadRetryMap;
  Fundara::HandlerTable m_handlers;
};

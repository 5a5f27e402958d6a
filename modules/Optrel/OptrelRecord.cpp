// Local recording and the RTMP push: the recording settings (10526,
// 10527), the start and stop requests (10528, 10529, 136, 137) and their
// tasks (21, 22, 26, 27) with the display choice, the render type of every
// playout (1 while a recording or push runs), the audio module's mixing
// (167 before a start, 168 after a stop or a refused start) and its mixed
// sound (131) handed to the recorder.

#include <chrono>
#include <thread>

#include "Optrel.h"
#include "base/Assert.h"
#include "hubrix/MessageIds.h"
#include "palvo/AttributeMask.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"
#include "xml/BufferParser.h"
#include "xml/Element.h"

namespace msg = hubrix::msg;
using optrel::VideoTask;

namespace optrel {

namespace {

// The audio module needs this long after the playouts were rebuilt before
// it mixes.
constexpr auto kMixStartDelay = std::chrono::milliseconds(50);

}  // namespace

// The settings become attributes of one root element under the names ReadRecSettingsXml reads
// back. rectype is the exception: it is written here, but the reader does not take it from the
// text.
std::string RecSettingsXml(const RecParams& params) {
  judo::Element root("xml");
  root.PutAttrib("recpath", params.recPath);
  root.PutAttrib("rtmpurl", params.rtmpUrl);
  root.PutAttrib("rectype", std::to_string(static_cast<unsigned>(params.recType)));
  root.PutAttrib("recfps", std::to_string(params.recFps));
  root.PutAttrib("recbps", std::to_string(params.recBps));
  root.PutAttrib("recdisplay", std::to_string(params.recDisplay));
  return root.ToString();
}

// Parser exceptions end here: the caller gets nullopt and a short reason in error, so nothing of a
// half-read text reaches the stored settings.
std::optional<RecParams> ReadRecSettingsXml(const char* xml, std::string& error) {
  std::unique_ptr<judo::Element> root;
  try {
    root = BufferParser::Parse(xml);
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    error = "IncompleteParse";
    return std::nullopt;
  } catch (const judo::ElementStream::exception::ParserError& parse) {
    error = parse.message + " " + std::to_string(parse.code);
    return std::nullopt;
  }
  RecParams params;
  params.recPath = root->GetAttrib("recpath");
  params.rtmpUrl = root->GetAttrib("rtmpurl");
  // The type is fixed, whatever the text says; a rectype attribute is not looked at.
  params.recType = kRecTypeStored;
  params.recFps = StringToInt(root->GetAttrib("recfps"));
  params.recBps = StringToInt(root->GetAttrib("recbps"));
  params.recDisplay = StringToInt(root->GetAttrib("recdisplay"));
  return params;
}

// Steps the recording rate down for a push. The tests run from the highest limit, so the first
// match decides: 25 gives 10, 20 gives 8, 10 gives 6, 5 gives 4, and 1 or 0 gives 2. At the low
// end the result is above the input: 2 also gives 4.
int RtmpFrameRate(int recFps) {
  if (recFps > 20) return 10;
  if (recFps > 10) return 8;
  if (recFps > 5) return 6;
  if (recFps < 2) return 2;
  return 4;
}

// Covers the whole chosen display, from the record's initial corner to width and height. The
// separate width and height members are not set here; PushRecord fills them.
ScreenCaptureParams RecordingRecord(const RecParams& params, const ScreenDisplayChoice& display) {
  ScreenCaptureParams record{};
  record.right = display.width;
  record.bottom = display.height;
  record.bitRate = params.recBps;
  record.frameRate = params.recFps;
  record.display = display.display;
  return record;
}

// Starts from the recording's record and replaces what a push needs otherwise: the bit rate is
// scaled by the engine's step, the frame rate goes through RtmpFrameRate, and the picture size is
// the display's.
ScreenCaptureParams PushRecord(const RecParams& params, const ScreenDisplayChoice& display) {
  ScreenCaptureParams record = RecordingRecord(params, display);
  record.bitRate = params.recBps * kLumoRecordingBitRateStep;
  record.frameRate = RtmpFrameRate(params.recFps);
  record.width = display.width;
  record.height = display.height;
  return record;
}

}  // namespace optrel

// ---- Requests (pool 0; 131 on the audio module's thread) ----

int COptrel::SetRecSetting(const char* settings) {
  // Null or empty text changes nothing; the stored settings stay.
  if (!settings || !*settings) return 0;
  std::string error;
  const std::optional<optrel::RecParams> params = optrel::ReadRecSettingsXml(settings, error);
  if (!params) {
    // The text did not parse, so its push address (which may hold the
    // stream key) is found in the text itself.
    const std::string shown = palvo::log::MaskAttribute(settings, "rtmpurl", "***");
    PALVO_LOG_ERROR("SetRecSetting error: %s in %s", error.c_str(), shown.c_str());
    return 0;
  }
  // Reached only with a text that parsed, so the stored values are replaced together or not at
  // all.
  m_settings->SetRecParams(params->recPath, params->rtmpUrl, params->recType, params->recFps, params->recBps,
                           params->recDisplay);
  return 0;
}

// Answered on the calling thread from the stored settings; no task goes to the video thread.
int COptrel::GetRecSetting() {
  ParamXml params;
  params.AddString(optrel::RecSettingsXml(m_settings->GetRecParams()));
  m_core->Post(msg::kOnRecordSettingsReport, params.ToString(), false, hubrix::pool::kCore);
  return 0;
}

// Only queues the start. The 0 says nothing about the recorder, which may still refuse when the
// video thread runs StartLocalRecord.
int COptrel::StartRecord() {
  VideoTask task;
  task.type = optrel::kTaskStartLocalRecord;
  m_thread->Push(std::move(task));
  return 0;
}

int COptrel::StopRecord() {
  VideoTask task;
  task.type = optrel::kTaskStopLocalRecord;
  m_thread->Push(std::move(task));
  return 0;
}

// A null address is turned away before task.text is built from it, since a std::string cannot be
// assigned from a null pointer.
int COptrel::StartSendRTMP(const char* url) {
  if (!url) {
    PALVO_LOG_ERROR("StartSendRTMP     URL==NULL");
    return 0;
  }
  PALVO_LOG_DETAIL("MSG_VIDEO_START_RTMP_REQUEST szURL = %s", url);
  VideoTask task;
  task.type = optrel::kTaskStartRtmpPush;
  task.text = url;
  m_thread->Push(std::move(task));
  return 0;
}

int COptrel::StopSendRTMP() {
  VideoTask task;
  task.type = optrel::kTaskStopRtmpPush;
  m_thread->Push(std::move(task));
  return 0;
}

int COptrel::OnMixedPCM(hubrix::Bytes samples) {
  // The sound comes on another thread than the one that starts and stops the recorder, so
  // m_recorder is tested and used under one shared hold of the gate.
  std::shared_lock<std::shared_mutex> gate(m_recorderGate);
  if (!m_recorder || !samples.data || samples.size <= 0) return 0;
  return m_recorder->PushAudio(samples.data, static_cast<int>(samples.size));
}

// ---- Tasks (the video thread) ----

optrel::ScreenDisplayChoice COptrel::RecordingDisplay(const optrel::RecParams& params) {
  // The displays are listed anew at each start, so the choice follows what is connected then and
  // not when the settings were saved.
  return optrel::ChooseScreenDisplay(LumoEnumerateDisplays(), params.recDisplay, false, true);
}

// StopLocalRecord and StopRtmpPush assert the video thread; queuing the stop lets a caller on
// another thread ask for it.
void COptrel::QueueRecorderStop(bool push) {
  VideoTask task;
  task.type = push ? optrel::kTaskStopRtmpPush : optrel::kTaskStopLocalRecord;
  m_thread->Push(std::move(task));
}

// The order matters: every playout is first rebuilt at type 1, then the audio module gets its
// delay, and only then is it told to mix. The sleep holds up the video thread and the tasks behind
// it for 50 ms.
void COptrel::BeginMixing() {
  ApplyRenderTypeToAll(false);
  std::this_thread::sleep_for(optrel::kMixStartDelay);
  m_core->Invoke(msg::kStartSampleMixAudio, "");
}

// Undoes BeginMixing: the playouts go back to the default render type first, then the audio module
// stops mixing.
void COptrel::EndMixing() {
  ApplyRenderTypeToAll(true);
  m_core->Invoke(msg::kStopSampleMixAudio, "");
}

// Mixing starts before the recorder does, so a refused start has to take it back. With any other
// result mixing goes on until a stop task ends it.
void COptrel::StartLocalRecord() {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (!m_recorder) return;
  const optrel::RecParams params = m_settings->GetRecParams();
  const ScreenCaptureParams record = optrel::RecordingRecord(params, RecordingDisplay(params));
  BeginMixing();
  if (m_recorder->Start(params.recPath, record) == optrel::Recorder::StartResult::Refused) EndMixing();
}

// EndMixing runs even without a recorder, so a stop request puts the render types back in that
// case too.
void COptrel::StopLocalRecord() {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (m_recorder) m_recorder->Stop();
  EndMixing();
}

// Follows StartLocalRecord, but the address comes from the request and not from the stored
// rtmpurl; only the rates and the display come from the settings.
void COptrel::StartRtmpPush(const std::string& url) {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (!m_recorder) return;
  const optrel::RecParams params = m_settings->GetRecParams();
  const ScreenCaptureParams record = optrel::PushRecord(params, RecordingDisplay(params));
  BeginMixing();
  if (m_recorder->StartRtmp(url, record) == optrel::Recorder::StartResult::Refused) EndMixing();
}

void COptrel::StopRtmpPush() {
  FUNDARA_ASSERT(m_thread->OnThread());
  if (m_recorder) m_recorder->StopRtmp();
  EndMixing();
}

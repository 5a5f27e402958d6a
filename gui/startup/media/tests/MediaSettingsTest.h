/*
 * Turns what a test does in the dialogs into a list of short request texts that can be compared
 * with an expected list. A test injects module events as parameter XML, runs an action through
 * AudioDuring or VideoDuring, and gets the requests recorded from the action's start up to a
 * marker request sent right after it. The recorders come from static functions and hold earlier
 * lines too, so a measurement counts from the number of lines present just before the action.
 * SetUp must have logged in and loaded the modules before any of this works, and message box texts
 * collect in a list the test can read.
 */
#pragma once

// The fixture of the media settings tests: the application object's
// fixture (AppCoreTest.h) logged in as me, the module set read from the
// folder's configuration (Sonvex and Optrel present), message boxes answered
// at once, a manual clock, and helpers that inject the audio and video
// module's events and read the requests the recorder copies got.

#include <QApplication>
#include <QMessageBox>
#include <functional>
#include <string>
#include <vector>

#include "AppCoreTest.h"
#include "QStringPrinter.h"
#include "hubrix/MessageIds.h"
#include "quarv/AudioMsgs.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfigCmdSender.h"
#include "quarv/GuiTimer.h"
#include "quarv/User.h"
#include "quarv/VideoMsgs.h"

namespace quarv::mediatest {

using appcoretest::AppCoreTest;
using palvotest::ProcessUntil;
namespace msg = hubrix::msg;

inline constexpr int64_t kMyId = 1001;

// The catalogue's request ids whose names start with the prefix.
inline std::string RequestIdsOf(const std::string& prefix) {
  std::string all = guicore::RequestIds();
  std::string kept;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find(';', start);
    const std::string row = all.substr(start, end - start);
    // rfind with start 0 can match at position 0 alone, so this is a "starts with" test. For the
    // prefix "Audio", the list "AudioX;VideoY;AudioZ" gives "AudioX;AudioZ;".
    if (row.rfind(prefix, 0) == 0) kept += row + ";";
    // The last row may have no closing semicolon. The loop must then end here, because npos + 1
    // wraps to 0 and would start again at the first row.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return kept;
}

class MediaTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& AudioRec() { return guicore::RecorderOnce("Sonvex", RequestIdsOf("Audio")); }
  static testrec::RecorderLog& VideoRec() { return guicore::RecorderOnce("Optrel", RequestIdsOf("Video")); }
  // Runs before the first SetUp of the suite, so both recorders exist by the time SetUp loads the
  // module set.
  static void SetUpTestSuite() {
    AudioRec();
    VideoRec();
  }

  void SetUp() override {
    AppCoreTest::SetUp();
    m_services->ManualClock = &m_clock;
    // Any dialog handed to this function is answered with Ok and is not run here; only message
    // boxes leave a trace, their text in boxes.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(QMessageBox::Ok);
    };
    LogIn(kMyId, 1700000000, 1, QStringLiteral("db1"));
    TPalvoAppTestAccess::Modules(*m_app).Load(
        [this](int type) { return m_app->CmdSenders().Config().HasModule(type); });
  }

  TUser* Me() { return m_app->Me(); }

  // "<request name> <values>" of a recorded line (a view's id left out).
  static std::string Show(const testrec::Line& line) {
    // A request that is not in this list is shown as its bare number, so a test that expects
    // another request by name needs the name added here.
    static const char* const kNames[] = {
        "AudioTestDevice",          "AudioSetDefaultDevice",   "AudioSetMicMaxVolume",
        "AudioSetSpeakerMaxVolume", "AudioSetProperties",      "AudioGetProperties",
        "VideoOpenDevice",          "VideoCloseDevice",        "VideoSetDefaultDevice",
        "VideoCamCtrlSetType",      "VideoCamCtrlGetCommands", "AudioStopPlay"};
    std::string name = std::to_string(line.id);
    for (const char* candidate : kNames)
      if (hubrix::catalogue::IdOf(candidate) == line.id) name = candidate;
    std::size_t count = line.items.size();
    // The view's id is the last item of these two requests. The check for zero keeps the unsigned
    // count from wrapping when a line has no items.
    if (name == "VideoOpenDevice" || name == "VideoCloseDevice") count = count > 0 ? count - 1 : 0;
    std::string text = name;
    // Empty values keep their comma, so a test without an input device reads "AudioTestDevice
    // ,s1", and one without both reads "AudioTestDevice ,".
    for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? " " : ",") + line.Str(i);
    return text;
  }

  // The requests a recorder got during the action, up to a marker request
  // sent after it.
  static std::vector<std::string> During(testrec::RecorderLog& recorder, const std::function<void()>& action,
                                         const std::function<void()>& marker, const std::string& markerName) {
    const std::size_t before = recorder.Lines().size();
    action();
    // The marker goes out after the action's own requests, so once the recorder shows it, those
    // requests have been recorded as well.
    marker();
    const int markerId = hubrix::catalogue::IdOf(markerName);
    std::vector<std::string> made;
    const bool seen = ProcessUntil([&] {
      const std::vector<testrec::Line> lines = recorder.Lines();
      for (std::size_t i = before; i < lines.size(); ++i)
        if (lines[i].id == markerId) return true;
      return false;
    });
    EXPECT_TRUE(seen) << "the marker " << markerName << " did not arrive";
    const std::vector<testrec::Line> lines = recorder.Lines();
    // Collecting stops at the first marker id. An action that itself sends the marker request
    // would have its list cut off there. If the marker did not arrive, all lines recorded so far
    // are returned beside the failure above.
    for (std::size_t i = before; i < lines.size() && lines[i].id != markerId; ++i)
      made.push_back(Show(lines[i]));
    return made;
  }
  std::vector<std::string> AudioDuring(const std::function<void()>& action) {
    return During(
        AudioRec(), action, [this] { m_app->CmdSenders().Audio().StopPlay(); }, "AudioStopPlay");
  }
  std::vector<std::string> VideoDuring(const std::function<void()>& action) {
    // The video recorder is registered with the Video ids alone, so audio requests made by the
    // same action do not appear in this list.
    return During(
        VideoRec(), action, [this] { m_app->CmdSenders().Video().CamCtrlGetCommands(-1); },
        "VideoCamCtrlGetCommands");
  }

  // ---- the modules' events ----
  void InjectAudioDevices(const std::string& xml) {
    InjectAndWait<TAudioEnumDeviceMsg>(msg::kOnAudioEnumDevices, ParamXml().AddString(xml).ToString());
  }
  void InjectVideoDevices(const std::string& xml) {
    InjectAndWait<TVideoEnumDeviceMsg>(msg::kOnVideoEnumDevices,
                                       ParamXml().AddString(xml).AddInt(0).ToString());
  }
  void InjectMicVolume(int volume) {
    InjectAndWait<TAudioMicMaxVolumeReportMsg>(msg::kOnAudioMicMaxVolume,
                                               ParamXml().AddInt(volume).ToString());
  }
  void InjectSpkVolume(int volume) {
    // The volume is the third parameter, behind two long values, in the same layout as the request
    // "AudioSetSpeakerMaxVolume 0,0,60".
    InjectAndWait<TAudioSpkMaxVolumeReportMsg>(
        msg::kOnAudioSpeakerMaxVolume, ParamXml().AddLongLong(0).AddLongLong(0).AddInt(volume).ToString());
  }
  void InjectMicLevel(int level) {
    InjectAndWait<TAudioMicCurrentLevelReportMsg>(msg::kOnAudioMicCurrentLevel,
                                                  ParamXml().AddInt(level).ToString());
  }
  void InjectProperties(bool agc, bool aec, bool ns) {
    InjectAndWait<TAudioPropertiesReportMsg>(msg::kOnAudioGetProperties,
                                             ParamXml().AddBool(agc).AddBool(aec).AddBool(ns).ToString());
  }
  void InjectCamTypeResult(int comm, int result) {
    // The port comes first and the result code second; both are ints, so swapping them would go
    // unnoticed by the compiler.
    InjectAndWait<TVideoCamCtrlSetTypeResultMsg>(msg::kOnVideoCamCtrlSetTypeResult,
                                                 ParamXml().AddInt(comm).AddInt(result).ToString());
  }

  TManualGuiClock m_clock;
  // Grows through the whole test; a test that loops over cases has to clear it between them.
  QStringList boxes;
};

}  // namespace quarv::mediatest

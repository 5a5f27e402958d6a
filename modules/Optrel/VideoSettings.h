#pragma once

// The video settings store: what the video module keeps between runs, in
// the modules' configuration file, read and written only through the
// configuration module's queries (11201 set, 11202 get, 11203 count):
//
//   VideoSettings/DefaultCam                 DevIndex: the default camera's
//                                            device name ("9999": the
//                                            media-file source)
//   VideoSettings/CaptureParams/Cam|<n>      one per camera: CamName, inuse,
//                                            Width, Height, fps, bps,
//                                            camtype, comm, remoteptz
//     .../Presets/Preset|<k>                 num (1-6), name
//     .../Preprocesses/Preprocess|<k>        name, enable
//   VideoSettings/CamCtrl                    portpattern
//   VideoSettings/RecParams                  recpath, rtmpurl, rectype,
//                                            recfps, recbps, recdisplay
//
// A camera is named by its device name (the text after the first colon of
// a device id). The name is stored as it is (the configuration's XML writer
// escapes it), so a camera whose name holds & < > " ' finds its element
// again at the next start. A camera gets its element at its first save and
// keeps its position for good.
//
// Any thread: one lock guards everything, held also while a save writes its
// values, so that two saves of one camera never mix.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CoreInterface;

namespace optrel {

// The decimal text of a number written unsigned, as the settings and the
// device list write theirs (-1 is 4294967295).
inline std::string UnsignedText(int value) { return std::to_string(static_cast<unsigned>(value)); }

// One camera's settings, with their defaults.
struct CaptureSettings {
  int width = 320;
  int height = 240;
  int frameRate = 15;
  int bitRate = 256;
  int index = 0;  // the position of the camera's element
  int camType = 0;
  int comm = 0;  // the serial port of its pan-tilt-zoom control; 0 none
  int remotePtz = 0;
  std::map<int, std::string> presets;  // by number
  int inUse = 1;
  std::vector<std::pair<std::string, int>> filters{{"DeInterLaceSmooth Filter", 1}};  // (name, enable)
  bool operator==(const CaptureSettings&) const = default;

  // Sets the filter's enable value; a filter not listed yet is appended.
  void SetFilter(const std::string& name, int enable);
};

// The local recording's parameters, with their defaults.
struct RecParams {
  int recFps = 10;
  int recBps = 12;  // a bit-rate setting, not bits per second
  int recType = 5;
  std::string recPath;  // empty: the default folder (CVideoSettings::DefaultRecordFolder)
  std::string rtmpUrl;
  int recDisplay = 0;
  bool operator==(const RecParams&) const = default;
};

class CVideoSettings {
 public:
  // The buffer of each configuration read: a longer value is cut.
  static constexpr int kReadBuffer = 1024;
  // The default camera when the configuration has no DefaultCam element.
  static constexpr const char* kNoDefaultCamElement = "_";
  // Preset numbers a camera has.
  static constexpr int kFirstPreset = 1;
  static constexpr int kLastPreset = 6;

  // Loads everything at once. documentsFolder: the user's documents folder,
  // whose "Records" folder is the default recording folder.
  CVideoSettings(CoreInterface* core, std::string documentsFolder);
  CVideoSettings(const CVideoSettings&) = delete;
  CVideoSettings& operator=(const CVideoSettings&) = delete;

  // The user's documents folder: XDG_DOCUMENTS_DIR of the XDG user
  // directories, else ~/Documents.
  static std::string UserDocumentsFolder();

  bool HasNoDefaultCam() const;
  std::string DefaultCam() const;
  void SetDefaultCam(const std::string& name, bool save);

  // The camera's settings, or the defaults with the position it would get.
  CaptureSettings GetCaptureSettings(const std::string& name) const;
  // Writes the camera's whole element with these five values.
  void SaveCaptureSettings(const std::string& name, int width, int height, int frameRate, int bitRate,
                           int inUse);
  void SetInUse(const std::string& name, int inUse);
  // False for an empty name, and for a camera type other than 0 on a port
  // that a camera with a type holds already (this one included).
  bool AssignCamera(const std::string& name, int camType, int comm);
  bool IsCommInUse(int comm) const;
  void SetPresetName(const std::string& name, int number, const std::string& presetName);
  void SetRemotePtzAllowed(const std::string& name, int allowed);
  // The device path pattern of the cameras' serial ports: COM<n> is the
  // pattern with its "%d" replaced by n - 1 (VideoSettings/CamCtrl
  // portpattern, "/dev/ttyS%d" when unset).
  std::string SerialPortPattern() const;
  // False for an empty name; a filter the camera has not got is added.
  bool SetPreprocess(const std::string& name, const std::string& filter, int enable);

  void SetRecParams(const std::string& folder, const std::string& rtmpUrl, int recType, int recFps,
                    int recBps, int recDisplay);
  // The default recording folder is made when it is missing.
  RecParams GetRecParams() const;
  std::string DefaultRecordFolder() const;

 private:
  // A configuration read; the buffer starts as initial and stays so when
  // the element is not there.
  std::string Read(const std::string& path, const char* attribute, const char* initial = "") const;
  int Count(const std::string& path) const;
  void Write(const std::string& path, const char* attribute, const std::string& value) const;
  void Load();
  // Under m_mutex: the camera, added with the defaults when unknown.
  CaptureSettings& Entry(const std::string& name);
  // Under m_mutex: writes the camera's element.
  void Save(const std::string& name, const CaptureSettings& settings);

  CoreInterface* const m_core;
  const std::string m_documentsFolder;

  mutable std::mutex m_mutex;  // guards everything below
  std::string m_defaultCam;
  std::map<std::string, CaptureSettings> m_cameras;
  int m_nextIndex = 0;  // past every element there is
  RecParams m_recParams;
};

}  // namespace optrel

#pragma once

// The title texts of the local cameras: per camera (its device name) a
// banner and a caption, each a text and a style, and the camera's capture
// height; kept in VidText.cfg in the core's work folder, converted into the
// engine's record (TitleBannerInfo) and into the parameter XML the GUI
// reads and writes.
//
// VidText.cfg: the root "xml" with one "Cam" per camera (device-name order;
// "CamName", "Height") holding a "Banner" and a "Caption", each with the
// seventeen style attributes and the text as character data. A line break
// CR LF of a text is stored as CR CR LF, which the XML parser reads as two
// line feeds; reading turns every two line feeds back into CR LF. Saved
// through a temporary file renamed into place.
//
// Any thread: one lock guards the map and the file.

#include <map>
#include <mutex>
#include <string>

#include "lumora/TitleBanner.h"

namespace optrel {

// Overlay type 1 is the caption; any other the banner.
inline constexpr int kCaptionType = 1;
inline constexpr int kBannerType = 0;
// A longer text is cut to this many UTF-16 units (and terminated).
inline constexpr int kMaxOverlayTextUnits = kTitleTextUnits - 1;
// A longer face name is cut to this many UTF-16 units.
inline constexpr int kMaxFaceNameUnits = kTitleFaceUnits - 1;

// Every field is text, as the XML has it.
struct OverlayStyle {
  std::string enabled, align, roll, direction, speed, bgclear, bgcolor, y, h, fth, ftchset, ftcolor, ftita,
      ftwei, ftstrik, ftunder, ftname;
  bool operator==(const OverlayStyle&) const = default;
};

struct TitleOverlay {
  std::string text;  // UTF-8, lines end in CR LF
  OverlayStyle style;
  bool operator==(const TitleOverlay&) const = default;
};

struct CamTitleSettings {
  int height = 240;
  TitleOverlay banner;
  TitleOverlay caption;
};

OverlayStyle DefaultStyle(int type);
bool IsEnabled(const OverlayStyle& style);
// The parameter XML: "xml" with the sixteen attributes "align" to "ftname".
std::string StyleToXml(const OverlayStyle& style);
// Zero-fills info and converts the style into it (text left empty).
void ToEngineInfo(const OverlayStyle& style, TitleBannerInfo& info);
// Puts the text into the record, cut to kMaxOverlayTextUnits and terminated.
void SetEngineText(const std::string& text, TitleBannerInfo& info);

class TitleBannerParams {
 public:
  // folder: the core's work folder, ending in "/" (empty: the current one).
  explicit TitleBannerParams(std::string folder);

  const std::string& Path() const { return m_path; }
  // Reads the file; a missing one leaves the defaults, errors are logged.
  void Load();
  // Reads a file's text (Load's work; also for the fuzzer). False with the
  // error logged when it is no XML.
  bool LoadText(const std::string& text);
  // The file's text for the whole map.
  std::string SaveText() const;
  // False when the file cannot be written (the old one then stays).
  bool Save() const;

  int GetHeight(const std::string& name);
  void SetHeight(const std::string& name, int height);
  TitleOverlay GetOverlay(const std::string& name, int type);
  // Reads the parameter XML (and its text and "enabled" when there) into
  // the stored overlay, then sets its text and enabled; the stored overlay.
  // XML that does not parse is logged and gives an empty overlay, the
  // stored one unchanged.
  TitleOverlay SetOverlay(const std::string& name, int type, const std::string& parametersXml,
                          const std::string& text, bool enabled);
  void DisableOverlay(const std::string& name, int type);

 private:
  // Under m_mutex: the file's text.
  std::string FileText() const;
  // Under m_mutex: the camera's entry, added with the defaults.
  CamTitleSettings& Entry(const std::string& name);
  static TitleOverlay& Of(CamTitleSettings& settings, int type) {
    return type == kCaptionType ? settings.caption : settings.banner;
  }

  const std::string m_path;
  mutable std::mutex m_mutex;  // guards m_cameras and the file
  std::map<std::string, CamTitleSettings> m_cameras;
};

}  // namespace optrel

/*
 * Holds the banner and caption of each camera in a map and converts them between the settings
 * file, the parameter XML and the engine's record. Load passes the file to LoadText, which fills
 * the map through Entry; the setters change the map alone, and Save writes it out. One table of
 * attribute names drives both reading and writing, so the two stay in step. Style values remain
 * text until ToEngineInfo turns them into numbers. Parsing is done before m_mutex is taken, so bad
 * XML leaves the map as it was.
 */
#include "TitleBannerParams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "Optrel.h"
#include "palvo/Log.h"
#include "util/Utility.h"
#include "xml/BufferParser.h"
#include "xml/Element.h"

namespace optrel {

namespace {

constexpr const char* kFileName = "VidText.cfg";

// The style's attributes in table order; the parameter XML leaves out the
// first.
struct Field {
  // Ties an XML attribute to the OverlayStyle member that holds it, so that one loop can read or
  // write a whole style.
  const char* attribute;
  std::string OverlayStyle::*member;
};
// A style field missing here would be neither loaded nor saved.
constexpr Field kFields[] = {
    {"enabled", &OverlayStyle::enabled},
    {"align", &OverlayStyle::align},
    {"roll", &OverlayStyle::roll},
    {"direction", &OverlayStyle::direction},
    {"speed", &OverlayStyle::speed},
    {"bgclear", &OverlayStyle::bgclear},
    {"bgcolor", &OverlayStyle::bgcolor},
    {"y", &OverlayStyle::y},
    {"h", &OverlayStyle::h},
    {"fth", &OverlayStyle::fth},
    {"ftchset", &OverlayStyle::ftchset},
    {"ftcolor", &OverlayStyle::ftcolor},
    {"ftita", &OverlayStyle::ftita},
    {"ftwei", &OverlayStyle::ftwei},
    {"ftstrik", &OverlayStyle::ftstrik},
    {"ftunder", &OverlayStyle::ftunder},
    {"ftname", &OverlayStyle::ftname},
};

// Decimal text as the record takes it: empty or no number reads 0, and a
// number beyond 32 bits is held at the limit.
std::int32_t Decimal(const std::string& text) {
  errno = 0;
  // Parsing stops at the first character that is no digit, so "12px" gives 12. The 64-bit value
  // lets the clamp see numbers past the 32-bit range: "9999999999" becomes 2147483647.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// A colour in hexadecimal, its low 24 bits.
std::int32_t Colour(const std::string& text) {
  // The mask drops the top byte of eight digits: "00d17b0a" gives 0xD17B0A, and "ff123456" gives
  // 0x123456.
  return static_cast<std::int32_t>(std::strtoull(text.c_str(), nullptr, 16) & 0xFFFFFFu);
}

// Parses text, logging what it is not; null then.
std::unique_ptr<judo::Element> ParseLogged(const std::string& text) {
  try {
    return BufferParser::Parse(text.c_str());
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    PALVO_LOG_ERROR("TitleBannerParams error: %s", "IncompleteParse");
  } catch (const judo::ElementStream::exception::ParserError& parse) {
    PALVO_LOG_ERROR("TitleBannerParams error: %s %d", parse.message.c_str(), parse.code);
  }
  return nullptr;
}

// The search goes on behind each replacement, so inserted text is not replaced again. An empty
// from would match everywhere and never end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The text with each line break (CR LF, or a lone CR or LF, which the
// engine draws alike) as CR LF: only then does the file's CR CR LF read
// back as the text that was written, a lone line feed beside a CR LF
// included.
std::string WithCrLfLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    out += "\r\n";
    // The LF of a CR LF is skipped, as the pair is one break: "a\r\nb\nc" becomes "a\r\nb\r\nc".
    // An LF followed by a CR counts as two breaks.
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
  }
  return out;
}

// The text of an overlay element (its character data, line feed pairs
// back to CR LF, every other line break as CR LF); nullopt when it has
// none.
std::optional<std::string> TextOf(const judo::Element& element) {
  bool found = false;
  std::string text;
  for (const judo::Node* node : element) {
    if (node->GetKind() != judo::Node::KindCDATA) continue;
    found = true;
    text += static_cast<const judo::CDATA*>(node)->GetText();
  }
  // No character data differs from an empty text: LoadText then keeps the text the entry already
  // has.
  if (!found) return std::nullopt;
  // The pieces are joined first, so a pair split between two nodes is still found. Three line
  // feeds become CR LF and LF here, and the next step makes the last one CR LF too, giving two
  // breaks.
  ReplaceAll(text, "\n\n", "\r\n");
  return WithCrLfLineBreaks(text);
}

// Overwrites the fields with what the element answers; nothing is merged with the old values.
void ReadStyle(const judo::Element& element, OverlayStyle& style, bool withEnabled) {
  for (const Field& field : kFields) {
    if (!withEnabled && field.member == &OverlayStyle::enabled) continue;
    style.*field.member = element.GetAttrib(field.attribute);
  }
}

// Writes "enabled" along with the rest, unlike StyleToXml, since the file must keep that state.
void WriteOverlay(judo::Element& cam, const char* name, const TitleOverlay& overlay) {
  judo::Element* element = cam.AddElement(name, overlay.text, false);
  for (const Field& field : kFields) element->PutAttrib(field.attribute, overlay.style.*field.member);
}

// The document with each CR LF of its character data (outside the tags)
// as CR CR LF, raw: the parser reads it as two line feeds. Every other
// control character stays a reference.
std::string WithFileLineBreaks(const std::string& document) {
  static const std::string kEscaped = "&#13;&#10;";
  std::string out;
  out.reserve(document.size());
  bool inTag = false;
  for (std::size_t at = 0; at < document.size(); ++at) {
    const char c = document[at];
    if (c == '<') inTag = true;
    if (c == '>') inTag = false;
    // Inside a tag the references stay, so a line break in a camera name is left as the serializer
    // wrote it. In text, "a&#13;&#10;b" becomes a, CR, CR, LF, b, which the parser reads as two
    // line feeds and TextOf turns back into one CR LF.
    if (!inTag && document.compare(at, kEscaped.size(), kEscaped) == 0) {
      out += "\r\r\n";
      // One less than the length, because the loop adds the last step.
      at += kEscaped.size() - 1;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// The values are matched by position to the order in which OverlayStyle declares its members, not
// to kFields; a member added in the middle shifts all that follow. The caption differs from the
// banner in five of them.
OverlayStyle DefaultStyle(int type) {
  OverlayStyle style{"0",  "1", "1",        "0", "1",   "0", "000000ff", "100",  "12",
                     "21", "0", "0000ffff", "0", "400", "0", "0",        "Arial"};
  if (type == kCaptionType) {
    style.bgcolor = "00d17b0a";
    style.y = "9";
    style.h = "9";
    style.fth = "16";
    style.ftcolor = "00ffffff";
  }
  return style;
}

// Compares the text exactly, so "01" or "true" counts as disabled, while the other switches take
// any non-zero number as on.
bool IsEnabled(const OverlayStyle& style) { return style.enabled == "1"; }

std::string StyleToXml(const OverlayStyle& style) {
  judo::Element root("xml");
  for (const Field& field : kFields) {
    if (field.member != &OverlayStyle::enabled) root.PutAttrib(field.attribute, style.*field.member);
  }
  return root.ToString();
}

// Must run before SetEngineText, because the zero fill also wipes the record's text. The style's
// enabled field is not converted; callers have IsEnabled for that.
void ToEngineInfo(const OverlayStyle& style, TitleBannerInfo& info) {
  std::memset(&info, 0, sizeof info);
  const std::int32_t align = Decimal(style.align);
  // "0" gives 1, "2" gives 2 and anything else 3, so the default "1" becomes 3. An empty value
  // reads as 0 and gives 1.
  info.alignment = align == 0 ? 1 : align == 2 ? 2 : 3;
  info.roll = Decimal(style.roll) != 0 ? 1 : 0;
  info.direction = Decimal(style.direction) == 0 ? 1 : 2;
  const std::int32_t speed = Decimal(style.speed);
  // The speed scale depends on the direction, which has to be converted first. The default style
  // has direction "0" and speed "1", giving direction 1 and speed 11; with direction "1" the same
  // speed would give 7.
  if (info.direction == 1)
    info.speed = speed == 1 ? 11 : speed == 2 ? 6 : 15;
  else
    info.speed = speed == 1 ? 7 : speed == 2 ? 4 : 10;
  info.bgClear = Decimal(style.bgclear) != 0 ? 1 : 0;
  info.bgColor = Colour(style.bgcolor);
  info.height = Decimal(style.h);
  info.y = Decimal(style.y);
  // Only the size counts, not the sign: "21" and "-21" both give 21 * 100 / 160 = 13.125. It is
  // widened to 64 bits because the lowest 32-bit value has no positive counterpart.
  const long long fth = Decimal(style.fth);
  info.fontHeight = static_cast<float>(static_cast<double>(fth < 0 ? -fth : fth) * 100.0 / 160.0);
  info.charSet = Decimal(style.ftchset);
  info.fontColor = Colour(style.ftcolor);
  info.italic = Decimal(style.ftita) != 0 ? 1 : 0;
  // A weight becomes a yes or no: the default "400" is not bold, "700" and above is.
  info.bold = Decimal(style.ftwei) >= 700 ? 1 : 0;
  info.strikeOut = Decimal(style.ftstrik) != 0 ? 1 : 0;
  info.underline = Decimal(style.ftunder) != 0 ? 1 : 0;
  const std::u16string face = Utf8ToWide(style.ftname);
  const std::size_t units = std::min<std::size_t>(face.size(), kMaxFaceNameUnits);
  std::copy_n(face.begin(), units, info.faceName);
  info.faceName[units] = 0;
}

void SetEngineText(const std::string& text, TitleBannerInfo& info) {
  const std::u16string wide = Utf8ToWide(text);
  // The step back below applies only to a text that was cut. A high surrogate as the last unit
  // kept then means that its low half fell beyond the limit, so it is dropped too.
  std::size_t units = std::min<std::size_t>(wide.size(), kMaxOverlayTextUnits);
  // A surrogate pair is never cut in half.
  if (units > 0 && units < wide.size() && wide[units - 1] >= 0xD800 && wide[units - 1] <= 0xDBFF) --units;
  std::copy_n(wide.begin(), units, info.text);
  info.text[units] = 0;
}

TitleBannerParams::TitleBannerParams(std::string folder) : m_path(std::move(folder) + kFileName) { Load(); }

// The getters come through here as well, so merely asking for an unknown camera adds it and the
// next Save writes it. References into a std::map stay valid while other cameras are added.
CamTitleSettings& TitleBannerParams::Entry(const std::string& name) {
  const auto [it, added] = m_cameras.try_emplace(name);
  if (added) {
    it->second.banner.style = DefaultStyle(kBannerType);
    it->second.caption.style = DefaultStyle(kCaptionType);
  }
  return it->second;
}

void TitleBannerParams::Load() {
  std::ifstream in(m_path, std::ios::binary);
  if (!in) {
    // A missing file is no error: the map stays empty and Entry supplies defaults on demand.
    if (errno != ENOENT) PALVO_LOG_ERROR("fopen(%s) failed", m_path.c_str());
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    PALVO_LOG_ERROR("read %s error", m_path.c_str());
    return;
  }
  LoadText(text.str());
}

bool TitleBannerParams::LoadText(const std::string& text) {
  const std::unique_ptr<judo::Element> root = ParseLogged(text);
  if (!root) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const judo::Node* node : *root) {
    if (node->GetKind() != judo::Node::KindElement || node->GetName() != "Cam") continue;
    const auto& cam = *static_cast<const judo::Element*>(node);
    // Cameras that the text does not name keep their settings; if a name comes twice, the later
    // values overwrite the earlier ones.
    CamTitleSettings& settings = Entry(cam.GetAttrib("CamName"));
    for (const judo::Node* child : cam) {
      if (child->GetKind() != judo::Node::KindElement) continue;
      const bool caption = child->GetName() == "Caption";
      if (!caption && child->GetName() != "Banner") continue;
      const auto& element = *static_cast<const judo::Element*>(child);
      TitleOverlay& overlay = caption ? settings.caption : settings.banner;
      ReadStyle(element, overlay.style, true);
      if (std::optional<std::string> read = TextOf(element)) overlay.text = std::move(*read);
    }
    settings.height = Decimal(cam.GetAttrib("Height"));
  }
  return true;
}

std::string TitleBannerParams::SaveText() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return FileText();
}

std::string TitleBannerParams::FileText() const {
  judo::Element root("xml");
  for (const auto& [name, settings] : m_cameras) {
    judo::Element* cam = root.AddElement("Cam");
    cam->PutAttrib("CamName", name);
    cam->PutAttrib("Height", std::to_string(settings.height));
    WriteOverlay(*cam, "Banner", settings.banner);
    WriteOverlay(*cam, "Caption", settings.caption);
  }
  return WithFileLineBreaks(root.ToString());
}

bool TitleBannerParams::Save() const {
  // Built and written under one hold: a later save never loses to an
  // earlier one.
  std::lock_guard<std::mutex> lock(m_mutex);
  // FileText takes no lock itself; calling SaveText here would lock m_mutex a second time, which
  // std::mutex does not allow.
  const std::string text = FileText();
  return WriteWholeFile(m_path, reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
}

int TitleBannerParams::GetHeight(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return Entry(name).height;
}

void TitleBannerParams::SetHeight(const std::string& name, int height) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Entry(name).height = height;
}

TitleOverlay TitleBannerParams::GetOverlay(const std::string& name, int type) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return Of(Entry(name), type);
}

TitleOverlay TitleBannerParams::SetOverlay(const std::string& name, int type,
                                           const std::string& parametersXml, const std::string& text,
                                           bool enabled) {
  // Parsed before Entry is called, so bad XML does not add a camera either.
  const std::unique_ptr<judo::Element> root = ParseLogged(parametersXml);
  if (!root) return TitleOverlay{};
  std::lock_guard<std::mutex> lock(m_mutex);
  TitleOverlay& overlay = Of(Entry(name), type);
  ReadStyle(*root, overlay.style, true);
  // Has to follow ReadStyle, which also writes this field: the argument wins over the XML.
  overlay.style.enabled = enabled ? "1" : "0";
  overlay.text = WithCrLfLineBreaks(text);
  return overlay;
}

// Text and style are kept, so the overlay can be shown again as it was.
void TitleBannerParams::DisableOverlay(const std::string& name, int type) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Of(Entry(name), type).style.enabled = "0";
}

}  // namespace optrel

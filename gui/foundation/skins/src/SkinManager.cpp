/*
 * Loads a skin folder's style sheet, values and section pictures, shifts their colours in HSV, and
 * hands the result to the application and to painting code. The setters for folder, name,
 * activity, hue and saturation lead to Changed, which notes the change while an update is open and
 * otherwise runs Load, then Apply. Load keeps the raw sheet and cuts shifted frames; Apply builds
 * the final sheet, installs it with the icon colours when active, and emits SkinApplied. Painting
 * finds sections by lower-case name and draws a nine-grid, or a plain outline when there are no
 * frames.
 */
#include "quarv/SkinManager.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "Logging.h"
#include "quarv/IconStyle.h"
#include "quarv/IconsForm.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvPicfn.h"

namespace quarv {

namespace {

constexpr int kMaxSectionStates = 4;
// The icons' hover and down backgrounds: the main colour, lightly and strongly.
constexpr int kIconHoverAlpha = 0x33;
// On the alpha scale of 0 to 255 the two values are 51 and 102, so a fifth and two fifths opaque.
constexpr int kIconDownAlpha = 0x66;
constexpr int kMaxSaturation = 100;

const QString& SectionPrefix() {
  static const QString prefix = QStringLiteral("Section.");
  return prefix;
}

// A picture path inside the skin folder: relative, no hidden or parent
// components, an allow-listed extension. Empty when refused.
QString SafeSkinPicture(const QString& value) {
  QString path = value.trimmed();
  // Backslashes are turned first so that the split below sees each component: "..\a.png" becomes
  // "../a.png" and is refused for its leading dot.
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return QString();
  const QStringList parts = path.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts.at(i);
    if (part.isEmpty() || part.startsWith(QLatin1Char('.'))) return QString();
    if (i + 1 == parts.size() && TQuarvPicfn::PlainPictureName(part).isEmpty()) return QString();
  }
  return path;
}

bool IsHexDigit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
         (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'); }

// Shifts "#RRGGBB" and "#RGB" inside declaration blocks only: outside the
// braces "#name" is an object name selector.
QString ShiftSheetColours(const QString& sheet, int hue, int saturation) {
  QString out;
  out.reserve(sheet.size());
  int depth = 0;
  qsizetype i = 0;
  while (i < sheet.size()) {
    const QChar c = sheet.at(i);
    if (c == QLatin1Char('{')) ++depth;
    if (c == QLatin1Char('}') && depth > 0) --depth;
    if (c == QLatin1Char('#') && depth > 0) {
      qsizetype n = 0;
      while (i + 1 + n < sheet.size() && IsHexDigit(sheet.at(i + 1 + n))) ++n;
      // The run of digits must end the word: in "#fffx" three digits are found, but the "x" makes
      // it something other than a colour.
      const bool ends = i + 1 + n >= sheet.size() || !IsNameChar(sheet.at(i + 1 + n));
      if ((n == 6 || n == 3) && ends) {
        const QColor colour(sheet.mid(i, n + 1));
        if (colour.isValid()) {
          const QColor shifted = QColor::fromRgba(TSkinManager::ShiftColor(colour.rgba(), hue, saturation));
          // Short colours come back in the long form: "#f00" with a hue offset of 120 is written
          // as "#00ff00".
          out += shifted.name(QColor::HexRgb);
          i += n + 1;
          continue;
        }
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// Needs exactly four non-negative integers; spaces around them are allowed. A failure part way
// leaves earlier entries already written, so the array counts only when the result is true.
bool ParseMargins(const QString& text, int margins[4]) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int v = parts.at(i).trimmed().toInt(&ok);
    if (!ok || v < 0) return false;
    margins[i] = v;
  }
  return true;
}

// "<name>@2x.<ext>": the drawing of a picture for dense screens.
QString AtTwice(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (dot <= slash) return path + QStringLiteral("@2x");
  return path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

// The widget application, when there is one: only it has a style sheet.
QApplication* WidgetApp() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

}  // namespace

TSkinManager::TSkinManager(QObject* parent) : QObject(parent) {}

TSkinManager::~TSkinManager() {
  // Only the sheet this manager put there (another may have replaced it).
  if (m_appliedToApp && WidgetApp() && WidgetApp()->styleSheet() == m_styleSheet) {
    WidgetApp()->setStyleSheet(QString());
  }
}

// Unlike the hue and saturation setters, this does not compare with the old value: setting the
// same folder again reads its files anew.
void TSkinManager::SetSkinDirectory(const QString& folder) {
  QString dir = folder;
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  m_skinDirectory = dir;
  Changed();
}

void TSkinManager::SetSkinName(const QString& name) {
  m_skinName = name;
  Changed();
}

void TSkinManager::SetActive(bool active) {
  if (m_active == active) return;
  m_active = active;
  // The sheet is withdrawn here because Apply leaves the application alone while the manager is
  // inactive.
  if (!active && m_appliedToApp) {
    if (WidgetApp()) WidgetApp()->setStyleSheet(QString());
    m_appliedToApp = false;
  }
  Changed();
}

void TSkinManager::SetHueOffset(int degrees) {
  // The remainder of a negative number is negative in C++, hence the second step: -30 becomes 330,
  // and 725 becomes 5.
  const int value = ((degrees % 360) + 360) % 360;
  if (value == m_hueOffset) return;
  m_hueOffset = value;
  Changed();
}

void TSkinManager::SetSaturation(int percent) {
  const int value = std::clamp(percent, -kMaxSaturation, kMaxSaturation);
  if (value == m_saturation) return;
  m_saturation = value;
  Changed();
}

void TSkinManager::BeginUpdate() { ++m_updateCount; }

void TSkinManager::EndUpdate() {
  if (m_updateCount == 0) return;
  // The count is already 0 when Changed runs, so it does the work instead of noting it again.
  // Without a noted change nothing is reloaded.
  if (--m_updateCount == 0 && m_pending) Changed();
}

void TSkinManager::Changed() {
  if (m_updateCount > 0) {
    m_pending = true;
    return;
  }
  // Cleared before the work: a slot of SkinApplied may open an update and change something, and
  // that new mark must survive.
  m_pending = false;
  Load();
  Apply();
}

QString TSkinManager::SkinFile(const QString& relative) const {
  return paths::ResolveCaseInsensitive(m_skinDirectory, relative);
}

void TSkinManager::Load() {
  // Everything from the previous skin goes first, so a folder with missing files does not keep
  // parts of the old one.
  m_loaded = false;
  m_hasIni = false;
  m_ini.Clear();
  m_sections.clear();
  m_rawStyleSheet.clear();
  m_mainColor = QColor();
  if (m_skinDirectory.isEmpty()) return;

  const QString iniFile = SkinFile(m_skinName + QStringLiteral(".ini"));
  if (QFileInfo(iniFile).isFile()) m_hasIni = m_ini.LoadFromFile(iniFile);

  QFile sheet(SkinFile(m_skinName + QStringLiteral(".qss")));
  if (sheet.open(QIODevice::ReadOnly)) {
    if (sheet.size() > kMaxStyleSheetBytes) {
      qCWarning(lcSys) << "skin style sheet too large:" << sheet.fileName();
    } else {
      m_rawStyleSheet = QString::fromUtf8(sheet.readAll());
      // Only the style sheet decides whether a skin counts as loaded; an empty one does, one over
      // the size limit does not. Values and sections are read either way.
      m_loaded = true;
    }
  }

  const QColor main(
      m_ini.ReadString(QStringLiteral("Skin"), QStringLiteral("MainColor"), QString()).trimmed());
  // Stored already shifted, so the users of m_mainColor must not shift it again.
  if (main.isValid()) m_mainColor = QColor::fromRgba(ShiftColor(main.rgba(), m_hueOffset, m_saturation));
  LoadSections();
}

void TSkinManager::LoadSections() {
  for (const QString& iniSection : m_ini.Sections()) {
    if (!iniSection.startsWith(SectionPrefix(), Qt::CaseInsensitive)) continue;
    const QString name = iniSection.mid(SectionPrefix().size()).trimmed();
    if (name.isEmpty()) continue;
    Section section;
    int margins[4] = {0, 0, 0, 0};
    if (ParseMargins(m_ini.ReadString(iniSection, QStringLiteral("Margins"), QString()), margins)) {
      section.left = margins[0];
      section.top = margins[1];
      section.right = margins[2];
      section.bottom = margins[3];
    }
    // Clamped while still 64 bits wide, so a huge value cannot wrap in the cast: 0 gives 1 state
    // and 9 gives 4.
    const int states = static_cast<int>(
        std::clamp<qint64>(m_ini.ReadInteger(iniSection, QStringLiteral("States"), 1), 1, kMaxSectionStates));
    const QString picture =
        SafeSkinPicture(m_ini.ReadString(iniSection, QStringLiteral("Picture"), QString()));
    // A section without a picture is still stored, with no frames: HasSection answers true for it
    // and painting draws the plain outline.
    if (picture.isEmpty()) {
      qCWarning(lcSys) << "skin section" << name << "has no usable picture";
    } else {
      QImageReader reader(SkinFile(picture));
      QImage strip;
      if (reader.read(&strip) && strip.width() >= states) {
        strip = ShiftImage(strip.convertToFormat(QImage::Format_ARGB32), m_hueOffset, m_saturation);
        // Whole pixels per frame: a strip of 100 with 3 states gives frames of 33, and the last
        // column is left out. The width check above keeps this at 1 or more.
        const int frameWidth = strip.width() / states;
        for (int i = 0; i < states; ++i) {
          auto frame = std::make_unique<TQuarvBitmap>();
          frame->LoadFromGPImage(strip.copy(i * frameWidth, 0, frameWidth, strip.height()));
          section.frames.push_back(std::move(frame));
        }
        // The dense drawing counts only when it is exactly twice the size.
        QImage strip2x;
        if (QImageReader(SkinFile(AtTwice(picture))).read(&strip2x) && strip2x.size() == strip.size() * 2) {
          strip2x = ShiftImage(strip2x.convertToFormat(QImage::Format_ARGB32), m_hueOffset, m_saturation);
          for (int i = 0; i < states; ++i) {
            // Cut at twice the rounded frame width, not at a share of the wide strip, so both
            // drawings of a frame cover the same part of the picture.
            QImage frame = strip2x.copy(i * frameWidth * 2, 0, frameWidth * 2, strip2x.height());
            frame.setDevicePixelRatio(2);
            section.frames2x.push_back(frame);
          }
        }
      } else {
        qCWarning(lcSys) << "skin section picture unreadable:" << picture << reader.errorString();
      }
    }
    // Lookups use the lower-case name too; of two sections that differ only in case, the later one
    // replaces the earlier.
    m_sections[name.toLower()] = std::move(section);
  }
}

QString TSkinManager::ProcessStyleSheet(const QString& raw) {
  const bool shifting = m_hueOffset != 0 || m_saturation != 0;
  // Colours are shifted before any path is filled in, so a "#" in the skin folder's own path
  // cannot be taken for a colour.
  QString sheet = shifting ? ShiftSheetColours(raw, m_hueOffset, m_saturation) : raw;

  // The first group is the optional quote, which must close as it opened; the second is the path
  // after the placeholder. From url('%SkinDir%img/a.png') it takes "img/a.png".
  static const QRegularExpression urlPattern(
      QStringLiteral("url\\(\\s*([\"']?)%SkinDir%([^)\"']*)\\1\\s*\\)"),
      QRegularExpression::CaseInsensitiveOption);
  if (shifting && !m_shiftedPictures) {
    // Kept as a member because the applied sheet names files inside it, and the folder is deleted
    // with its object. If it cannot be made, pictures are used unshifted.
    m_shiftedPictures = std::make_unique<QTemporaryDir>();
    if (!m_shiftedPictures->isValid()) m_shiftedPictures.reset();
  }
  // Shifted pictures get fresh names each time: Qt caches pictures by path.
  static int serial = 0;
  QString out;
  qsizetype last = 0;
  QRegularExpressionMatchIterator it = urlPattern.globalMatch(sheet);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    out += QStringView(sheet).mid(last, match.capturedStart() - last);
    last = match.capturedEnd();
    const QString relative = SafeSkinPicture(match.captured(2));
    if (relative.isEmpty()) {
      qCWarning(lcSys) << "skin style sheet picture refused:" << match.captured(2);
      out += QStringLiteral("url(\"\")");
      continue;
    }
    QString path = SkinFile(relative);
    if (shifting && m_shiftedPictures) {
      QImage picture;
      // The path moves to the copy only after loading and saving both worked; otherwise the sheet
      // keeps naming the original picture.
      if (picture.load(path)) {
        const QString copy = m_shiftedPictures->filePath(QStringLiteral("%1.png").arg(++serial));
        if (ShiftImage(picture.convertToFormat(QImage::Format_ARGB32), m_hueOffset, m_saturation)
                .save(copy, "PNG")) {
          // The dense drawing goes along under the name Qt looks for.
          QImage dense;
          if (dense.load(AtTwice(path))) {
            ShiftImage(dense.convertToFormat(QImage::Format_ARGB32), m_hueOffset, m_saturation)
                .save(AtTwice(copy), "PNG");
          }
          path = copy;
        }
      }
    }
    out += QStringLiteral("url(\"%1\")").arg(path);
  }
  out += QStringView(sheet).mid(last);
  // Fills in the placeholders that stood outside the url forms handled above.
  out.replace(QStringLiteral("%SkinDir%"), m_skinDirectory, Qt::CaseInsensitive);
  return out;
}

void TSkinManager::Apply() {
  // Built even while inactive, so StyleSheet() gives the processed text at any time; without a
  // loaded skin it is empty, which also clears a sheet set earlier.
  m_styleSheet = m_loaded ? ProcessStyleSheet(m_rawStyleSheet) : QString();
  if (m_active && WidgetApp()) {
    WidgetApp()->setStyleSheet(m_styleSheet);
    m_appliedToApp = true;
    ApplyIconColors();
    TIconStyle::Install();
  }
  // Also emitted when inactive or when nothing was loaded, so listeners learn that the old look is
  // gone.
  Q_EMIT SkinApplied();
}

TIconColors TSkinManager::IconColors() const {
  TIconColors colors = TIconSet::DefaultColors();
  if (!m_loaded) return colors;
  const QColor text(
      m_ini.ReadString(QStringLiteral("Skin"), QStringLiteral("IconColor"), QString()).trimmed());
  // Read raw from the ini file, so it is shifted here, unlike the main colour below.
  if (text.isValid()) colors.text = QColor::fromRgba(ShiftColor(text.rgba(), m_hueOffset, m_saturation));
  if (m_mainColor.isValid()) {
    colors.hoverBack = m_mainColor;
    colors.hoverBack.setAlpha(kIconHoverAlpha);
    colors.downBack = m_mainColor;
    colors.downBack.setAlpha(kIconDownAlpha);
  }
  return colors;
}

void TSkinManager::ApplyIconColors() {
  // The shared lists are rendered again only when the colours changed.
  if (TIconSet::SetColors(IconColors())) IconsForm().ReloadIcons();
}

QColor TSkinManager::MainColor() const {
  if (m_mainColor.isValid()) return m_mainColor;
  return qGuiApp ? QGuiApplication::palette().color(QPalette::Highlight) : QColor(0x33, 0x66, 0xCC);
}

bool TSkinManager::HasSection(const QString& section) const {
  return m_sections.find(section.toLower()) != m_sections.end();
}

void TSkinManager::PaintSection(QImage& bitmap, const QString& section, QRgb background, bool hot) const {
  if (bitmap.isNull()) return;
  bitmap.fill(QColor::fromRgba(background));
  QPainter painter(&bitmap);
  PaintSection(painter, QRectF(bitmap.rect()), section, hot);
}

void TSkinManager::PaintSection(QPainter& painter, const QRectF& rect, const QString& section,
                                bool hot) const {
  const auto it = m_sections.find(section.toLower());
  if (it != m_sections.end() && !it->second.frames.empty()) {
    const Section& s = it->second;
    DrawFrame(painter, rect, s, hot && s.frames.size() >= 2 ? 1 : 0);
    return;
  }
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(hot ? MainColor().darker(130) : MainColor(), 1));
  // The half-pixel inset keeps the one-pixel line inside the rectangle: for a width of 10 its
  // centre runs from 0.5 to 9.5.
  painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
  painter.restore();
}

void TSkinManager::PaintSectionState(QPainter& painter, const QRectF& rect, const QString& section,
                                     int state) const {
  const auto it = m_sections.find(section.toLower());
  if (it == m_sections.end() || it->second.frames.empty()) {
    // The outline has two looks only, so hot and down share the darker one.
    PaintSection(painter, rect, section, state == 1 || state == 2);
    return;
  }
  const Section& s = it->second;
  size_t frame = state > 0 ? static_cast<size_t>(state) : 0;
  // With two frames, state 2 takes frame 1 and state 3 takes frame 0. The list is not empty here,
  // so the index is valid afterwards.
  if (frame >= s.frames.size()) frame = state == 2 && s.frames.size() >= 2 ? 1 : 0;
  DrawFrame(painter, rect, s, frame);
}

// The caller must pass an index below frames.size(). The 2x list may be empty or shorter, so it
// has its own check.
void TSkinManager::DrawFrame(QPainter& painter, const QRectF& rect, const Section& section,
                             size_t frame) const {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  if (ratio > 1.5 && frame < section.frames2x.size()) {
    // Margins in logical pixels; the picture's ratio scales its pieces.
    const QMargins margins(section.left, section.top, section.right, section.bottom);
    qDrawBorderPixmap(&painter, rect.toRect(), margins, QPixmap::fromImage(section.frames2x[frame]));
    return;
  }
  section.frames[frame]->DrawNineGrid(painter, rect, section.left, section.top, section.right,
                                      section.bottom);
}

QRgb TSkinManager::ShiftColor(QRgb color, int hueOffset, int saturation) {
  if (hueOffset % 360 == 0 && saturation == 0) return color;
  const QColor c = QColor::fromRgba(color);
  float h = 0;
  float s = 0;
  float v = 0;
  float a = 0;
  c.getHsvF(&h, &s, &v, &a);
  // Greys have no hue and report -1, which must pass through unchanged; adding an offset would
  // turn it into a real hue.
  if (h >= 0) {
    h = std::fmod(h + static_cast<float>(hueOffset) / 360.0f, 1.0f);
    if (h < 0) h += 1.0f;
  }
  // Scales the saturation rather than adding to it: 0.5 at +50 becomes 0.75, 0.8 at +50 stops at
  // 1, and -100 gives grey.
  s = std::clamp(s * (1.0f + static_cast<float>(saturation) / 100.0f), 0.0f, 1.0f);
  return QColor::fromHsvF(h, s, v, a).rgba();
}

QImage TSkinManager::ShiftImage(const QImage& image, int hueOffset, int saturation) {
  if (image.isNull() || (hueOffset % 360 == 0 && saturation == 0)) return image;
  // The format holds colours not multiplied by alpha, so each pixel can be shifted as a plain
  // QRgb. Writing goes to a copy; the given image stays as it was.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if (qAlpha(row[x]) != 0) row[x] = ShiftColor(row[x], hueOffset, saturation);
    }
  }
  return out;
}

}  // namespace quarv

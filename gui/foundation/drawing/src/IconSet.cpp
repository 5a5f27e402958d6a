/*
 * Turns icon names into pictures drawn from SVG files in the current skin colours. A name is
 * resolved to a file, the own folder first and then the size folders, and Render draws it in the
 * look its entry asks for, at device resolution. Icon wraps that path in an engine that draws at
 * paint time and drops its drawings when the colours change. LoadList renders a name file into an
 * image list once, so such a list has to be loaded again to follow a colour change.
 */
#include "quarv/IconSet.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "Logging.h"
#include "ScaledIconEngine.h"
#include "quarv/ImageList.h"
#include "quarv/QuarvPaths.h"

namespace quarv {

namespace {

// The size folders of the icon theme, and the folder of Palvo's own pictures.
constexpr int kSizeFolders[] = {16, 22, 32};
const QString kOwnFolder = QStringLiteral("palvo");
// Name files are short; longer ones are refused.
constexpr qint64 kMaxNameFileBytes = 64 * 1024;
constexpr qreal kDimOpacity = 0.4;
// The theme's text colour and, lightly and strongly, a blue accent.
constexpr QRgb kThemeText = 0xFF232629u;
constexpr QRgb kHoverBack = 0x332F80EDu;
constexpr QRgb kDownBack = 0x662F80EDu;

// The one set of colours in force, created on first use and therefore independent of the order in
// which static objects are set up. SetColors writes through this reference and the drawing code
// reads it, without a lock.
TIconColors& CurrentColors() {
  static TIconColors colors = TIconSet::DefaultColors();
  return colors;
}

// An icon name is a plain file name without extension.
bool IsPlainName(const QString& name) {
  // The name becomes part of a path, so separators and a leading dot are refused: "edit-copy"
  // passes, "../edit" and "a/b" do not.
  if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) return false;
  for (const QChar c : name) {
    if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.')))
      return false;
  }
  return true;
}

// The SVG with the theme's text colour replaced by the current one. The
// theme names that colour in its style sheet (".ColorScheme-Text").
QByteArray ReadRecoloured(const QString& file) {
  QFile in(file);
  // An unreadable file gives empty data, which the renderer in DrawSvg then reports as invalid.
  if (!in.open(QIODevice::ReadOnly)) return {};
  QByteArray svg = in.readAll();
  const QColor& text = CurrentColors().text;
  // With the theme's own colour there is nothing to replace, and the bytes go on without a round
  // trip through QString.
  if (text.isValid() && text.rgba() != kThemeText) {
    static const QRegularExpression rule(
        QStringLiteral("(\\.ColorScheme-Text\\s*\\{\\s*color\\s*:\\s*)#[0-9a-fA-F]{6}"));
    QString source = QString::fromUtf8(svg);
    // The first group keeps the text up to the colour, so "color:#232629" becomes "color:#eff0f1"
    // for a light text colour. HexRgb leaves out alpha, which matches the six digits the pattern
    // replaces.
    source.replace(rule, QStringLiteral("\\1") + text.name(QColor::HexRgb));
    svg = source.toUtf8();
  }
  return svg;
}

void DrawSvg(QPainter& painter, const QString& file, const QRectF& box) {
  QSvgRenderer renderer(ReadRecoloured(file));
  if (!renderer.isValid()) {
    qCWarning(lcSys) << "icon unreadable:" << file;
    return;
  }
  // Square icons fill the box's shorter side, centred.
  const qreal side = std::min(box.width(), box.height());
  // A box of 40 x 20 gives a side of 20, so the icon covers x from 10 to 30 and is not stretched.
  renderer.render(&painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
}

void DrawBack(QPainter& painter, const QRectF& box, const QColor& colour) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  // The corner radius follows the shorter side, about 7 for a box of 32. The half unit taken off
  // each edge below keeps the smoothed outline inside the box.
  const qreal radius = std::min(box.width(), box.height()) * 0.22;
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

}  // namespace

TIconColors TIconSet::DefaultColors() {
  return {QColor::fromRgba(kThemeText), QColor::fromRgba(kHoverBack), QColor::fromRgba(kDownBack)};
}

const TIconColors& TIconSet::Colors() { return CurrentColors(); }

// Returns false when the colours are already in force, so a caller can skip reloading. Icon
// engines need no notice: they compare the colours at their next paint.
bool TIconSet::SetColors(const TIconColors& colors) {
  if (colors == CurrentColors()) return false;
  CurrentColors() = colors;
  return true;
}

// Takes the highest ratio of the connected screens, so pictures rendered once have enough pixels
// for the densest one. It is never below 1.0, which is also the answer before a GUI application
// exists.
qreal TIconSet::DevicePixelRatio() {
  qreal ratio = 1.0;
  if (qGuiApp) {
    for (const QScreen* screen : QGuiApplication::screens())
      ratio = std::max(ratio, screen->devicePixelRatio());
  }
  return ratio;
}

QString TIconSet::IconFile(const QString& name, int size) {
  if (!IsPlainName(name)) return QString();
  const QString own = paths::ShippedPath(QStringLiteral("Images/Icons/%1/%2.svg").arg(kOwnFolder, name));
  // An own picture wins at any requested size, so the size folders are not consulted for it.
  if (QFileInfo(own).isFile()) return own;
  // The theme's drawing for the smallest size folder that is not smaller,
  // else the largest there is.
  QStringList candidates;
  // Size 20 gives the order 22, 32, 16; size 48, larger than every folder, gives 32, 22, 16.
  for (int folder : kSizeFolders) {
    if (folder >= size) candidates.append(QString::number(folder));
  }
  for (auto it = std::rbegin(kSizeFolders); it != std::rend(kSizeFolders); ++it) {
    if (*it < size) candidates.append(QString::number(*it));
  }
  for (const QString& folder : candidates) {
    const QString file = paths::ShippedPath(QStringLiteral("Images/Icons/%1/%2.svg").arg(folder, name));
    if (QFileInfo(file).isFile()) return file;
  }
  return QString();
}

// An entry is a name and an optional look: hover, down, dim or pair; another word draws the plain
// icon. The result has the requested size even when the icon is missing, so a list built from
// entries keeps its positions.
QImage TIconSet::Render(const QString& entry, const QSize& size, qreal devicePixelRatio) {
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  QImage image(QSize(std::lround(size.width() * ratio), std::lround(size.height() * ratio)),
               QImage::Format_ARGB32_Premultiplied);
  // From here on the painter works in logical units: 18 x 18 at ratio 1.5 is an image of 27 x 27
  // pixels, still addressed as 18 x 18.
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  const QStringList parts = entry.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // A lone "-" is an intended gap and gives a transparent picture without a warning.
  if (parts.isEmpty() || parts.first() == QLatin1String("-")) return image;
  const QString look = parts.value(1);
  const bool pair = look == QLatin1String("pair");
  // A pair splits the picture into two cells side by side: 40 x 20 becomes two of 20 x 20, the
  // plain icon on the left and the hover look on the right.
  const QSizeF cell = pair ? QSizeF(size.width() / 2.0, size.height()) : QSizeF(size);
  // The folder is chosen by logical size, so a 16-unit icon at ratio 2 still uses the drawing made
  // for 16, with more pixels.
  const QString file = IconFile(parts.first(), static_cast<int>(std::min(cell.width(), cell.height())));
  if (file.isEmpty()) {
    qCWarning(lcSys) << "no icon named" << parts.first();
    return image;
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF first(QPointF(0, 0), cell);
  // Icons with a background keep a margin to it.
  const qreal inset = std::max<qreal>(2.0, std::min(cell.width(), cell.height()) * 0.14);
  if (look == QLatin1String("hover") || look == QLatin1String("down")) {
    DrawBack(painter, first,
             look == QLatin1String("hover") ? CurrentColors().hoverBack : CurrentColors().downBack);
    DrawSvg(painter, file, first.adjusted(inset, inset, -inset, -inset));
  } else if (look == QLatin1String("dim")) {
    painter.setOpacity(kDimOpacity);
    DrawSvg(painter, file, first);
  } else if (pair) {
    DrawSvg(painter, file, first.adjusted(inset / 2, inset / 2, -inset / 2, -inset / 2));
    const QRectF second = first.translated(cell.width(), 0);
    DrawBack(painter, second, CurrentColors().hoverBack);
    DrawSvg(painter, file, second.adjusted(inset / 2, inset / 2, -inset / 2, -inset / 2));
  } else {
    DrawSvg(painter, file, first);
  }
  return image;
}

namespace {

// An icon of the set drawn when it is painted, in the colours in force
// then: a window open while the skin changes shows its icons in the new
// skin at its next paint. Drawings are kept per size and look until the
// colours change.
class TSetIconEngine : public TScaledIconEngine {
 public:
  explicit TSetIconEngine(const QString& name) : m_name(name) {}

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    // The colours are compared at paint time because nothing tells the engine about a change;
    // drawings made in the old colours are thrown away together.
    if (!(m_colors == TIconSet::Colors())) {
      m_drawn.clear();
      m_colors = TIconSet::Colors();
    }
    const qreal ratio = scale > 0 ? scale : 1.0;
    // The ratio enters as whole hundredths, 1.25 as 125, so tiny floating point differences do not
    // create extra entries. The icon state is left out since it does not affect the drawing.
    const auto key =
        std::make_tuple(size.width(), size.height(), std::lround(ratio * 100), static_cast<int>(mode));
    auto found = m_drawn.find(key);
    if (found != m_drawn.end()) return found->second;
    QPixmap drawn = QPixmap::fromImage(TIconSet::Render(m_name, size, ratio));
    if (mode == QIcon::Disabled) {
      // Faded as the styles fade a plain picture.
      if (auto* widgets = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QStyleOption option;
        option.palette = QApplication::palette();
        drawn = widgets->style()->generatedIconPixmap(mode, drawn, &option);
      }
    }
    m_drawn.emplace(key, drawn);
    return drawn;
  }
  // The drawing is a vector and fits whatever size is asked for.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {QSize(16, 16), QSize(22, 22), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
  }
  QString iconName() override { return m_name; }
  QString key() const override { return QStringLiteral("palvo-icon-set"); }
  // A clone starts with no drawings and with the colours current at that moment.
  QIconEngine* clone() const override { return new TSetIconEngine(m_name); }

 private:
  QString m_name;
  // The colours in which the contents of m_drawn were made; the two must change together.
  TIconColors m_colors = TIconSet::Colors();
  std::map<std::tuple<int, int, long, int>, QPixmap> m_drawn;
};

}  // namespace

// A name without a file gives a null icon rather than an engine that paints nothing. The size
// passed here does not matter, as IconFile goes on to the other folders. QIcon takes ownership of
// the engine.
QIcon TIconSet::Icon(const QString& name) {
  if (IconFile(name, kSizeFolders[0]).isEmpty()) return QIcon();
  return QIcon(new TSetIconEngine(name));
}

// Reads one entry per line. Blank lines and lines starting with # take up no position, so a gap in
// a list has to be written as "-". A missing file and one over the size limit both give an empty
// result.
QStringList TIconSet::ReadNames(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxNameFileBytes) return {};
  QStringList entries;
  QTextStream text(&in);
  while (!text.atEnd()) {
    const QString line = text.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    entries.append(line);
  }
  return entries;
}

// Fills the list only if the file has exactly the expected number of entries. On false the list is
// untouched, so pictures loaded earlier survive; a missing file is left for the caller to report.
bool TIconSet::LoadList(TImageList& list, const QString& file, int count, qreal devicePixelRatio) {
  const QStringList entries = ReadNames(file);
  if (entries.size() != count) {
    if (!entries.isEmpty()) qCWarning(lcSys) << "image name file of the wrong count ignored:" << file;
    return false;
  }
  list.Clear();
  // The list's width and height are logical; the ratio adds the pixels for dense screens.
  for (const QString& entry : entries)
    list.Add(Render(entry, QSize(list.Width(), list.Height()), devicePixelRatio));
  return true;
}

}  // namespace quarv

/*
 * Loads, saves, copies and classifies pictures, with the file extension linking names to graphic
 * kinds. Loading treats the extension as a hint: LoadPictureFile calls LoadGraphicFile, which
 * hands the opened file to LoadGraphicStream, and that tries one kind after another. Load failures
 * such as a missing file or unknown content come back as null or false, while SaveGraphicFile and
 * IsJpegFile throw when a file cannot be opened.
 */
#include "quarv/QuarvPicfn.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "Logging.h"
#include "quarv/QuarvFilefn.h"

namespace quarv {

namespace {

// The order of attempts when the extension names no kind (or its kind failed).
constexpr TGraphicKind kTryOrder[] = {TGraphicKind::Jpeg,   TGraphicKind::Png,      TGraphicKind::Gif,
                                      TGraphicKind::Bitmap, TGraphicKind::Metafile, TGraphicKind::Icon};

// Returns the last suffix with its dot, so "a.b.png" gives ".png", or an empty string when there
// is none.
QString ExtensionOf(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix();
  return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// Covers the control codes below 0x20 and the range 0x7F to 0x9F.
bool HasControlCharacter(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return true;
  }
  return false;
}

}  // namespace

// Works with or without the leading dot and in either case: ".JPG" and "jpeg" both give Jpeg.
TGraphicKind TQuarvPicfn::KindOfExt(const QString& extension) {
  QString ext = extension.toLower();
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return TGraphicKind::Jpeg;
  if (ext == QLatin1String("png")) return TGraphicKind::Png;
  if (ext == QLatin1String("bmp")) return TGraphicKind::Bitmap;
  if (ext == QLatin1String("gif")) return TGraphicKind::Gif;
  if (ext == QLatin1String("wmf") || ext == QLatin1String("emf")) return TGraphicKind::Metafile;
  if (ext == QLatin1String("ico")) return TGraphicKind::Icon;
  return TGraphicKind::None;
}

// Returns the name unchanged if it passes and an empty string if not; it never repairs a name, so
// callers have to test for empty.
QString TQuarvPicfn::PlainPictureName(const QString& outsideName) {
  if (outsideName.isEmpty() || outsideName == QLatin1String(".") || outsideName == QLatin1String("..")) {
    return QString();
  }
  // Both separators are refused on each platform, not just the native one.
  if (outsideName.contains(QLatin1Char('/')) || outsideName.contains(QLatin1Char('\\'))) return QString();
  // A hidden file is no picture name; this also refuses a bare ".png".
  if (outsideName.startsWith(QLatin1Char('.')) || HasControlCharacter(outsideName)) return QString();
  // The last dot decides, so "a.png.exe" is judged by ".exe".
  const qsizetype dot = outsideName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || !IsPictureExt(outsideName.mid(dot))) return QString();
  return outsideName;
}

// The stream has to be seekable, because a failed attempt is rewound for the next one. Exceptions
// other than EInvalidGraphic pass through to the caller.
std::unique_ptr<TGraphic> TQuarvPicfn::LoadGraphicStream(QIODevice& stream, const QString& extension) {
  const qint64 start = stream.pos();
  const TGraphicKind first = KindOfExt(extension);
  auto attempt = [&](TGraphicKind kind) -> std::unique_ptr<TGraphic> {
    auto graphic = std::make_unique<TGraphic>(kind);
    try {
      graphic->LoadFromStream(stream);
      return graphic;
    } catch (const EInvalidGraphic&) {
      // Back to where the picture began, not to 0, so a picture in the middle of a larger stream
      // works too.
      stream.seek(start);
      return nullptr;
    }
  };
  if (first != TGraphicKind::None) {
    // A JPEG named ".png" is still found: once the Png attempt raises EInvalidGraphic, the loop
    // below goes on to Jpeg.
    if (auto graphic = attempt(first)) return graphic;
  }
  for (TGraphicKind kind : kTryOrder) {
    if (auto graphic = attempt(kind)) return graphic;
  }
  return nullptr;
}

std::unique_ptr<TGraphic> TQuarvPicfn::LoadGraphicFile(const QString& fileName) {
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return nullptr;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(lcSys) << "cannot open picture" << fileName << file.errorString();
    return nullptr;
  }
  return LoadGraphicStream(file, ExtensionOf(fileName));
}

// The picture keeps its old graphic when loading fails.
bool TQuarvPicfn::LoadPictureFile(TPicture& picture, const QString& fileName) {
  std::unique_ptr<TGraphic> graphic = LoadGraphicFile(fileName);
  if (!graphic) return false;
  picture.SetGraphic(std::move(graphic));
  return true;
}

void TQuarvPicfn::SaveGraphicFile(const TGraphic& graphic, const QString& fileName) {
  // The folder has to exist before opening, as QSaveFile creates its temporary file next to the
  // target.
  TQuarvFilefn::ForceFileDir(fileName);
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
  }
  // Data goes to the temporary file. If this throws, commit is never reached and an existing
  // target keeps its content.
  graphic.SaveToStream(file);
  // Write errors from the step before also surface here, and the target is replaced only on
  // success.
  if (!file.commit()) {
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
  }
}

// An empty graphic (kind None) is treated like null, so a non-null result has a real kind. The
// caller owns the copy.
std::unique_ptr<TGraphic> TQuarvPicfn::CloneGraphic(const TGraphic* graphic) {
  if (!graphic || graphic->Kind() == TGraphicKind::None) return nullptr;
  return std::make_unique<TGraphic>(*graphic);
}

QString TQuarvPicfn::GetGraphicExt(const TGraphic* graphic) {
  if (!graphic) return QString();
  switch (graphic->Kind()) {
    case TGraphicKind::Jpeg:
      return QStringLiteral(".jpg");
    case TGraphicKind::Png:
      return QStringLiteral(".png");
    case TGraphicKind::Bitmap:
      return QStringLiteral(".bmp");
    case TGraphicKind::Gif:
      return QStringLiteral(".gif");
    case TGraphicKind::Metafile:
      return graphic->Enhanced() ? QStringLiteral(".emf") : QStringLiteral(".wmf");
    case TGraphicKind::Icon:
      return QStringLiteral(".ico");
    case TGraphicKind::None:
      break;
  }
  return QString();
}

// Judges by content, not by name: a JPEG starts with the bytes FF D8. A file shorter than two
// bytes gives false.
bool TQuarvPicfn::IsJpegFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  }
  const QByteArray head = file.read(2);
  // The casts matter where char is signed: 0xFF would be read as -1 and never match.
  return head.size() == 2 && static_cast<uint8_t>(head[0]) == 0xFF && static_cast<uint8_t>(head[1]) == 0xD8;
}

}  // namespace quarv

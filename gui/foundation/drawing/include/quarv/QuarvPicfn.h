#pragma once

// Loading and saving picture files without caring about their format: each
// kind of graphic (Graphic.h) is tried in turn.
//
// Picture names and extensions that come from outside (chat, peers, the
// command line) are accepted only as plain names with an allow-listed
// extension (PlainPictureName, KindOfExt).
//
// Stateless helpers; a graphic belongs to one thread at a time.

#include <QString>
#include <memory>

#include "quarv/Graphic.h"
#include "quarv/Picture.h"

class QIODevice;

namespace quarv {

class TQuarvPicfn {
 public:
  // Null when the file does not exist or nothing can read it.
  static std::unique_ptr<TGraphic> LoadGraphicFile(const QString& fileName);
  // The kind named by the extension first (when it is one of the six), then
  // JPEG, PNG, GIF, bitmap, metafile and icon; each try starts at the
  // stream's position of the call. Null when every kind fails.
  static std::unique_ptr<TGraphic> LoadGraphicStream(QIODevice& stream, const QString& extension);
  // False when nothing could be loaded; the picture is then left alone.
  static bool LoadPictureFile(TPicture& picture, const QString& fileName);
  // Creates the folder; writes atomically. Errors propagate.
  static void SaveGraphicFile(const TGraphic& graphic, const QString& fileName);
  // Null for a graphic outside the six kinds.
  static std::unique_ptr<TGraphic> CloneGraphic(const TGraphic* graphic);
  // ".jpg", ".png", ".bmp", ".gif", ".emf" or ".wmf", ".ico"; empty otherwise.
  static QString GetGraphicExt(const TGraphic* graphic);
  // True when the file starts with FF D8; raises EFOpenError when the file
  // cannot be opened.
  static bool IsJpegFile(const QString& fileName);

  // The allow-list: the kind of an extension given with or without its dot,
  // compared without regard to case; None for any other extension.
  static TGraphicKind KindOfExt(const QString& extension);
  static bool IsPictureExt(const QString& extension) { return KindOfExt(extension) != TGraphicKind::None; }
  // The name itself when it is a plain file name (no folder part, no control
  // character, not hidden) with an allow-listed extension; empty otherwise.
  static QString PlainPictureName(const QString& outsideName);
};

}  // namespace quarv

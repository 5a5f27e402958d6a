#pragma once

// A 32-bit ARGB bitmap that keeps itself in object XML as hexadecimal PNG
// data, with the picture conversions, nine-grid drawing and direct pixel
// access the GUI draws with. A plain value owned by one thread at a time.

#include <QImage>
#include <QRectF>

#include "quarv/GdipTypes.h"
#include "quarv/QuarvPersistent.h"
#include "quarv/QuarvPicfn.h"

class QIODevice;
class QPainter;

namespace quarv {

class TQuarvBitmap : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TQuarvBitmap() = default;
  TQuarvBitmap(const TQuarvBitmap&) = delete;
  TQuarvBitmap& operator=(const TQuarvBitmap&) = delete;

  // Decodes the file; JPEG files get their EXIF orientation. Falls back to
  // the picture loaders of TQuarvPicfn; raises "TQuarvBitmap.LoadFromFile
  // Error." when nothing reads the file.
  virtual void LoadFromFile(const QString& fileName);
  // By extension: ".jpg"/".jpeg" JPEG, ".png" PNG (folder created), ".gif"
  // GIF, ".wmf"/".emf" refused (no metafile encoder here), else BMP.
  virtual void SaveToFile(const QString& fileName);
  // Decodes from the stream's position; raises like LoadFromFile.
  void LoadFromStream(QIODevice& stream);
  // Always PNG.
  void SaveToStream(QIODevice& stream) const;

  // Attribute "Format" = "PNG" and child "Data" = the PNG bytes in
  // upper-case hexadecimal; an empty bitmap writes neither.
  void SaveToXmlNode(TXmlNode* node) const override;
  // "PNG" (any picture), "BMP" or "JPG" in any case; anything else, a
  // missing part or undecodable data leaves the bitmap empty.
  void LoadFromXmlNode(const TXmlNode* node) override;

  using TQuarvPersistent::Assign;
  // Null clears; another bitmap is copied; else the standard assignment.
  void Assign(const TRttiObject* source) override;
  // A PNG through AssignPng, other kinds through AssignGraphic; null clears.
  void Assign(const TGraphic* graphic);
  void Assign(const TPicture* picture);
  // Into a graphic of any of the six kinds.
  void AssignToGraphic(TGraphic& target) const;
  // A PNG copy.
  void AssignToPicture(TPicture& picture) const;
  void AssignToClipboard() const;

  void LoadFromGPImage(const QImage& image);
  void CopyFrom(const TQuarvBitmap& source);
  void AssignPng(const TGraphic* png);
  void AssignGraphic(const TGraphic* graphic);
  // An empty bitmap gives an empty graphic.
  void AssignToPng(TGraphic& png) const;
  void AssignToBitmap(TGraphic& bitmap) const;
  // Fitted and centred into a transparent width x height picture.
  void AssignToIcon(TGraphic& icon, int width, int height) const;
  void AssignToMetafile(TGraphic& metafile) const;
  void AssignToGif(TGraphic& gif) const;

  // A side below 1 empties; keep redraws the old picture scaled (quality 1
  // and 5 are the fast modes), else the bitmap is fully transparent.
  void SetSize(int width, int height, int quality, bool keepContent);
  void Clear();
  int GetWidth() const;
  int GetHeight() const;
  bool IsEmpty() const { return GetWidth() == 0 || GetHeight() == 0; }
  QRect GetBoundsRect() const { return QRect(0, 0, GetWidth(), GetHeight()); }
  // The picture itself, for drawing; rotate and flip through RotateFlip.
  const QImage& GetGPImage() const { return m_image; }
  // Quarter turns clockwise, then an optional mirror left to right.
  void RotateFlip(int quarterTurns, bool flipHorizontal);

  void Draw(QPainter& painter, const QPointF& at) const;
  // Corners unscaled, edges stretched along their length, the centre both
  // ways; drawn top-left, top, top-right, right, bottom-right, bottom,
  // bottom-left, left, centre. Parts that get no room are skipped.
  void DrawNineGrid(QPainter& painter, const QRectF& rect, int left, int top, int right, int bottom) const;

  // Direct 32-bit ARGB access; locking twice returns the same rows.
  uchar* LockBits();
  void UnlockBits();
  bool IsLocked() const { return m_locked; }
  QRgb* GetScanLine(int row);

  void MakeGray(int delta);
  void ReplaceColor(TGPColor from, TGPColor to);
  void SetTransparentColor(TGPColor color);
  bool FindTransparentColor(TGPColor& color) const;

 protected:
  void AssignTo(TRttiObject* dest) const override;

 private:
  void CheckUnlocked() const;

  // The picture as the painter blends it fastest (premultiplied), made at
  // the first draw and again once the picture changed; the picture itself
  // while it is locked, off the GUI thread, or when it is large.
  const QImage& Shown() const;

  QImage m_image;
  bool m_locked = false;
  int m_lockedWidth = 0;
  int m_lockedHeight = 0;
  mutable QImage m_shown;
  mutable qint64 m_shownKey = 0;
  // Whether the centre of a nine-grid with these margins is one opaque
  // colour, which is then filled rather than stretched; made again when the
  // picture or the margins change.
  struct TSolidCentre {
    qint64 key = 0;
    int left = -1, top = -1, right = -1, bottom = -1;
    bool solid = false;
    QRgb colour = 0;
  };
  mutable TSolidCentre m_centre;
  const TSolidCentre& SolidCentre(int left, int top, int right, int bottom) const;
};

}  // namespace quarv

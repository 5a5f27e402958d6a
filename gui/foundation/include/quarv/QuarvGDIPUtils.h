#pragma once

// The drawing objects the GUI keeps in settings and whiteboard payloads:
// persistable wrappers (object XML, QuarvPersistent.h) around QPainter's
// objects. A 32-bit ARGB bitmap with a hexadecimal PNG form, a brush (solid
// or an 8 x 8 hatch texture), a pen whose caps include the anchor shapes
// drawn at line ends, a font with its text brush, a string format, points
// and lists of them. Each wrapper builds its Qt counterpart lazily and
// rebuilds it only after a property changed. Saved XML keeps the
// enumeration names of the drawing library the files were first written
// with (bteSolid, HatchStyleHorizontal, DashStyleSolid, lcdRound ...).
//
// Colours: TGPColor is 0xAARRGGBB (QRgb's layout); TColor is 0x00BBGGRR or
// a system colour (0xFF0000nn, resolved through the application palette).
//
// Objects are plain values owned by one thread at a time. The font helpers
// (menu font, installed families) need the QGuiApplication.

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QTextOption>
#include <QVector>
#include <cstdint>
#include <functional>

#include "quarv/QuarvPersistent.h"
#include "quarv/QuarvPicfn.h"

class QPainter;

namespace quarv {

using TGPColor = uint32_t;
using TColor = int32_t;

constexpr TColor kSystemColorFlag = static_cast<TColor>(0xFF000000u);
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMenuText = kSystemColorFlag | 7;
constexpr TColor clWindowText = kSystemColorFlag | 8;

QUARV_ENUM(TQuarvBrushTypeEnum, bteSolid, bteHatch)

QUARV_ENUM(TGPHatchStyle, HatchStyleHorizontal, HatchStyleVertical, HatchStyleForwardDiagonal,
           HatchStyleBackwardDiagonal, HatchStyleCross, HatchStyleDiagonalCross, HatchStyle05Percent,
           HatchStyle10Percent, HatchStyle20Percent, HatchStyle25Percent, HatchStyle30Percent,
           HatchStyle40Percent, HatchStyle50Percent, HatchStyle60Percent, HatchStyle70Percent,
           HatchStyle75Percent, HatchStyle80Percent, HatchStyle90Percent, HatchStyleLightDownwardDiagonal,
           HatchStyleLightUpwardDiagonal, HatchStyleDarkDownwardDiagonal, HatchStyleDarkUpwardDiagonal,
           HatchStyleWideDownwardDiagonal, HatchStyleWideUpwardDiagonal, HatchStyleLightVertical,
           HatchStyleLightHorizontal, HatchStyleNarrowVertical, HatchStyleNarrowHorizontal,
           HatchStyleDarkVertical, HatchStyleDarkHorizontal, HatchStyleDashedDownwardDiagonal,
           HatchStyleDashedUpwardDiagonal, HatchStyleDashedHorizontal, HatchStyleDashedVertical,
           HatchStyleSmallConfetti, HatchStyleLargeConfetti, HatchStyleZigZag, HatchStyleWave,
           HatchStyleDiagonalBrick, HatchStyleHorizontalBrick, HatchStyleWeave, HatchStylePlaid,
           HatchStyleDivot, HatchStyleDottedGrid, HatchStyleDottedDiamond, HatchStyleShingle,
           HatchStyleTrellis, HatchStyleSphere, HatchStyleSmallGrid, HatchStyleSmallCheckerBoard,
           HatchStyleLargeCheckerBoard, HatchStyleOutlinedDiamond, HatchStyleSolidDiamond)

QUARV_ENUM(TGPPenAlignment, PenAlignmentCenter, PenAlignmentInset)
QUARV_ENUM(TGPDashStyle, DashStyleSolid, DashStyleDash, DashStyleDot, DashStyleDashDot, DashStyleDashDotDot)
QUARV_ENUM(TGPLineCapD, lcdNone, lcdSquare, lcdRound, lcdTriangle, lcdSquareAnchor, lcdRoundAnchor,
           lcdDiamondAnchor, lcdArrowAnchor)
QUARV_ENUM(TGPLineJoin, LineJoinMiter, LineJoinBevel, LineJoinRound, LineJoinMiterClipped)
QUARV_ENUM(TGPStringAlignment, StringAlignmentNear, StringAlignmentCenter, StringAlignmentFar)
QUARV_ENUM(TGPStringTrimming, StringTrimmingNone, StringTrimmingCharacter, StringTrimmingWord,
           StringTrimmingEllipsisCharacter, StringTrimmingEllipsisWord, StringTrimmingEllipsisPath)
QUARV_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle>;

// The drawing library's line cap numbers, as stored by older payloads.
enum TGPLineCap {
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  LineCapSquareAnchor = 0x11,
  LineCapRoundAnchor = 0x12,
  LineCapDiamondAnchor = 0x13,
  LineCapArrowAnchor = 0x14
};
TGPLineCap GPLineCapOf(TGPLineCapD cap);

// Drawing library string format flags that the text drawing honours.
constexpr int StringFormatFlagsDirectionRightToLeft = 0x0001;
constexpr int StringFormatFlagsNoWrap = 0x1000;
constexpr int StringFormatFlagsLineLimit = 0x2000;
constexpr int StringFormatFlagsNoClip = 0x4000;

// Interpolation quality passed to SetSize: 2 is high quality.
constexpr int kQualityHigh = 2;

// A window-system font with its colour (the control library's font).
struct TVclFont {
  QFont Font;
  TColor Color = clWindowText;
};

// ---- bitmap ----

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

  QImage m_image;
  bool m_locked = false;
  int m_lockedWidth = 0;
  int m_lockedHeight = 0;
};

// ---- brush ----

class TQuarvBrush : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  std::function<void(TQuarvBrush*)> OnChange;

  TQuarvBrushTypeEnum BrushType() const { return m_brushType; }
  void SetBrushType(TQuarvBrushTypeEnum value);
  TGPColor SolidColor() const { return m_solidColor; }
  void SetSolidColor(TGPColor value);
  TGPHatchStyle HatchStyle() const { return m_hatchStyle; }
  void SetHatchStyle(TGPHatchStyle value);
  TGPColor HatchForeColor() const { return m_hatchForeColor; }
  void SetHatchForeColor(TGPColor value);
  TGPColor HatchBackColor() const { return m_hatchBackColor; }
  void SetHatchBackColor(TGPColor value);

  // Rebuilt after a property changed; do not keep it past a change.
  const QBrush& GetGPBrush() const;

 private:
  void Changed();

  TQuarvBrushTypeEnum m_brushType = bteSolid;
  TGPColor m_solidColor = 0xFF000000u;
  TGPHatchStyle m_hatchStyle = HatchStyleHorizontal;
  TGPColor m_hatchForeColor = 0xFF000000u;
  TGPColor m_hatchBackColor = 0xFFFFFFFFu;
  mutable QBrush m_brush;
  mutable bool m_dirty = true;
};

// The 8 x 8 texture of a hatch style.
QImage HatchTexture(TGPHatchStyle style, TGPColor foreColor, TGPColor backColor);

// ---- pen ----

class TQuarvPen : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TGPPenAlignment Align() const { return m_align; }
  void SetAlign(TGPPenAlignment value) { Set(m_align, value); }
  TGPColor Color() const { return m_color; }
  void SetColor(TGPColor value) { Set(m_color, value); }
  TGPDashStyle DashStyle() const { return m_dashStyle; }
  void SetDashStyle(TGPDashStyle value) { Set(m_dashStyle, value); }
  TGPLineCapD EndCap() const { return m_endCap; }
  void SetEndCap(TGPLineCapD value) { Set(m_endCap, value); }
  TGPLineJoin LineJoin() const { return m_lineJoin; }
  void SetLineJoin(TGPLineJoin value) { Set(m_lineJoin, value); }
  TGPLineCapD StartCap() const { return m_startCap; }
  void SetStartCap(TGPLineCapD value) { Set(m_startCap, value); }
  float Width() const { return m_width; }
  void SetWidth(float value) { Set(m_width, value); }

  TGPLineCap GPStartCap() const { return GPLineCapOf(m_startCap); }
  TGPLineCap GPEndCap() const { return GPLineCapOf(m_endCap); }

  // The cached pen with dash, join and caps applied. Qt has one cap style
  // for both ends and no anchors: when the two caps differ or need a shape,
  // the pen is flat and the Draw operations add the caps.
  const QPen& GetGPPen() const;

  // Lines with both caps drawn.
  void DrawLine(QPainter& painter, const QPointF& from, const QPointF& to) const;
  void DrawLines(QPainter& painter, const QVector<QPointF>& points) const;
  // An open path gets its caps at its first and last point.
  void DrawPath(QPainter& painter, const QPainterPath& path) const;
  // Closed shapes; an inset pen stays inside the rectangle.
  void DrawRectangle(QPainter& painter, const QRectF& rect) const;
  void DrawEllipse(QPainter& painter, const QRectF& rect) const;

 protected:
  // The base pen of Color and Width; descendants may make others.
  virtual QPen NewGPPen() const;

 private:
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    m_dirty = true;
  }
  bool NeedsDrawnCaps() const;
  void DrawCap(QPainter& painter, TGPLineCapD cap, const QPointF& end, const QPointF& direction) const;
  QRectF InsetFor(const QRectF& rect) const;

  TGPPenAlignment m_align = PenAlignmentCenter;
  TGPColor m_color = 0xFF000000u;
  TGPDashStyle m_dashStyle = DashStyleSolid;
  TGPLineCapD m_endCap = lcdRound;
  TGPLineJoin m_lineJoin = LineJoinRound;
  TGPLineCapD m_startCap = lcdRound;
  float m_width = 1.0f;
  mutable QPen m_pen;
  mutable bool m_dirty = true;
};

// ---- font ----

class TQuarvFont : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // Size, name, style and colour of the menu font.
  TQuarvFont();

  std::function<void(TQuarvFont*)> OnChange;

  uint8_t Alpha() const { return m_alpha; }
  void SetAlpha(uint8_t value);
  TColor Color() const { return m_color; }
  void SetColor(TColor value);
  QString Name() const { return m_name; }
  void SetName(const QString& value);
  // Points, always stored as the absolute value.
  float Size() const { return m_size; }
  void SetSize(float value);
  TFontStyles Style() const { return m_style; }
  void SetStyle(TFontStyles value);
  void SetStyleFlag(TFontStyle style, bool include);
  void SetBold(bool include) { SetStyleFlag(fsBold, include); }

  using TQuarvPersistent::Assign;
  // Size (whole points), name, style and colour.
  void Assign(const TVclFont& font);
  void AssignTo(TVclFont& font) const;

  // A family that is not installed is replaced by GetDefaultFontName.
  const QFont& GetGPFont() const;
  // Solid brush of Color (system colours resolved) with Alpha.
  const QBrush& GetBrush() const;

 private:
  void Changed(bool fontChanged, bool brushChanged);

  uint8_t m_alpha = 255;
  TColor m_color = clMenuText;
  QString m_name;
  float m_size = 9.0f;
  TFontStyles m_style;
  mutable QFont m_font;
  mutable QBrush m_brush;
  mutable bool m_fontDirty = true;
  mutable bool m_brushDirty = true;
};

bool IsFontBold(const TQuarvFont& font);

// ---- string format ----

// What a drawing library string format means for QPainter text.
struct TGPStringFormat {
  Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignTop;
  Qt::TextElideMode Elide = Qt::ElideNone;
  bool Wrap = true;
  bool Clip = true;
  bool RightToLeft = false;
};

class TQuarvStringFormat : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int Flags() const { return m_flags; }
  void SetFlags(int value) { Set(m_flags, value); }
  TGPStringAlignment HorzAlign() const { return m_horzAlign; }
  void SetHorzAlign(TGPStringAlignment value) { Set(m_horzAlign, value); }
  TGPStringTrimming Trimming() const { return m_trimming; }
  void SetTrimming(TGPStringTrimming value) { Set(m_trimming, value); }
  TGPStringAlignment VertAlign() const { return m_vertAlign; }
  void SetVertAlign(TGPStringAlignment value) { Set(m_vertAlign, value); }

  const TGPStringFormat& GetGPStringFormat() const;

 private:
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    m_dirty = true;
  }

  int m_flags = 0;
  TGPStringAlignment m_horzAlign = StringAlignmentNear;
  TGPStringTrimming m_trimming = StringTrimmingNone;
  TGPStringAlignment m_vertAlign = StringAlignmentNear;
  mutable TGPStringFormat m_format;
  mutable bool m_dirty = true;
};

// ---- points and lists ----

class TQuarvPointF : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TQuarvPointF() = default;
  TQuarvPointF(float x, float y) : m_x(x), m_y(y) {}
  float X() const { return m_x; }
  void SetX(float value) { m_x = value; }
  float Y() const { return m_y; }
  void SetY(float value) { m_y = value; }
  QPointF ToPointF() const { return QPointF(m_x, m_y); }

 private:
  float m_x = 0;
  float m_y = 0;
};

// XML form: the element's text "x1 y1 x2 y2 ..."; reading takes a space or
// "|" (whichever comes first) as the separator, ignores a trailing odd
// number and raises EConvertError for a coordinate that is not a number.
class TQuarvPointFList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  void SaveToXmlNode(TXmlNode* node) const override;
  void LoadFromXmlNode(const TXmlNode* node) override;

  // A negative index counts from the end: -1 is the last point.
  TQuarvPointF* GetItem(int index) const {
    return static_cast<TQuarvPointF*>(TQuarvObjectList::GetItem(index));
  }
  void AddPoint(float x, float y);
  // (x, y, width, height) around all points; all zero when empty.
  QRectF GetBounds() const;
  QVector<QPointF> GetPointArray() const;
};

void AppendPointCopies(TQuarvPointFList& target, const TQuarvPointFList& source);

class TQuarvFontList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TQuarvFont* GetItem(int index) const { return static_cast<TQuarvFont*>(TQuarvObjectList::GetItem(index)); }
};

class TQuarvBitmapList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TQuarvBitmap* GetItem(int index) const {
    return static_cast<TQuarvBitmap*>(TQuarvObjectList::GetItem(index));
  }
};

// ---- shared objects ----

// Five opaque solid brushes shared by the whole program.
class TStockBrushes {
 public:
  const QBrush& BlackBrush() const { return m_black; }
  const QBrush& BlueBrush() const { return m_blue; }
  const QBrush& GrayBrush() const { return m_gray; }
  const QBrush& SilverBrush() const { return m_silver; }
  const QBrush& WhiteBrush() const { return m_white; }

 private:
  QBrush m_black{QColor::fromRgba(0xFF000000u)};
  QBrush m_blue{QColor::fromRgba(0xFF0000FFu)};
  QBrush m_gray{QColor::fromRgba(0xFF808080u)};
  QBrush m_silver{QColor::fromRgba(0xFFC0C0C0u)};
  QBrush m_white{QColor::fromRgba(0xFFFFFFFFu)};
};
const TStockBrushes& StockBrushes();

// The menu font, built once, colour clMenuText.
const TVclFont& GetMenuFont();
// The installed font families, built once.
const QStringList& GetInstalledFontNames();
// Built once: the menu font's family when installed, else "Tahoma", else
// "Arial", else the first installed family.
QString GetDefaultFontName();

class TQuarvGpfn {
 public:
  static TGPColor MakeColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
  static TGPColor MakeAlphaColor(uint8_t alpha, TColor color);
  static TGPColor ColorToARGB(TColor color) { return MakeAlphaColor(255, color); }
  static TColor ARGBToColor(TGPColor color);
  static uint8_t GetAlpha(TGPColor color) { return static_cast<uint8_t>(color >> 24); }
  // A system colour resolved to its RGB value (0x00BBGGRR).
  static TColor ColorToRGB(TColor color);
  static QPoint MakePoint(int x, int y) { return QPoint(x, y); }
  static QPointF MakePointF(double x, double y) { return QPointF(x, y); }
  static QRectF MakeRectF(double x, double y, double width, double height) {
    return QRectF(x, y, width, height);
  }
  // All four edges included.
  static bool PtInRect(const QPointF& point, const QRectF& rect);
  // The source's size scaled to fit the target keeping its aspect ratio,
  // centred in it; all zero when either has a side of 0.
  static QRectF CenterFitRect(const QRectF& source, const QRectF& target);
  // Four arcs of diameter 2 x radius from the top-left corner clockwise,
  // closed.
  static void MakeRoundRectPath(QPainterPath& path, const QRectF& rect, double radius);
  // EXIF orientation 3 turns 180 degrees, 6 a quarter clockwise, 8 three
  // quarters; any other value leaves the picture.
  static void ApplyExifOrientation(QImage& image, int orientation);
  // The EXIF orientation (1 to 8) of a picture file; 1 when it has none.
  static int ReadExifOrientation(const QString& fileName);
  // ".bmp" read directly, any other picture decoded; false when unreadable.
  static bool LoadBitmapFile(QImage& bitmap, const QString& fileName);
  // Text in a rectangle with the font's face and brush and the format's
  // alignment, wrapping and trimming (format may be null).
  static void DrawString(QPainter& painter, const QString& text, const TQuarvFont& font, const QRectF& rect,
                         const TQuarvStringFormat* format);
};

}  // namespace quarv

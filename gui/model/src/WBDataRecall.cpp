/*
 * Sets up the whiteboard's design settings and the record that carries them together with a
 * command type. Both classes publish fields by name in a class info table, and their constructors
 * create the objects behind those fields, so a new record already holds a full set of pens, brush
 * and font.
 */
#include "quarv/WBDataRecall.h"

#include "quarv/PalvoUtils.h"

namespace quarv {

namespace {

// The whiteboard's default tools (colours 0xAARRGGBB, widths in pixels).
// The eraser keeps the pen's own colour: its strokes paint the page's
// background, never a colour of their own.
constexpr TGPColor kPenRed = 0xFFFF0000u;
// The top byte is alpha: 0x80 is 128 of 255, so about half of what lies below shows through.
constexpr TGPColor kHighlightYellow = 0x80FFFF00u;
constexpr TGPColor kTransparent = 0x00000000u;
constexpr float kNormalPenWidth = 4;
constexpr float kHighlightPenWidth = 16;
constexpr float kLaserPenWidth = 24;
constexpr float kErasePenWidth = 50;
constexpr float kFontSize = 24;

std::unique_ptr<TQuarvPen> MakePen(float width) {
  auto pen = New<TQuarvPen>();
  pen->SetWidth(width);
  return pen;
}

std::unique_ptr<TQuarvPen> MakePen(TGPColor colour, float width) {
  auto pen = MakePen(width);
  pen->SetColor(colour);
  return pen;
}

}  // namespace

// Built once, on the first call. The parent's StaticClassInfo runs as an argument, so the parent's
// table exists before this one refers to it. m_points has no entry here, so code that walks the
// table does not meet it.
const TClassInfo& TDesignData::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TDesignData>(QStringLiteral("TDesignData"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Brush"), &TDesignData::m_brush)
          .Field(QStringLiteral("ErasePen"), &TDesignData::m_erasePen)
          .Field(QStringLiteral("Font"), &TDesignData::m_font)
          .Field(QStringLiteral("HighlightPen"), &TDesignData::m_highlightPen)
          .Field(QStringLiteral("LaserPen"), &TDesignData::m_laserPen)
          .Field(QStringLiteral("NormalPen"), &TDesignData::m_normalPen)
          .Field(QStringLiteral("ShapePen"), &TDesignData::m_shapePen)
          .Build();
  return info;
}

TDesignData::TDesignData()
    : m_brush(New<TQuarvBrush>()),
      m_erasePen(MakePen(kErasePenWidth)),
      m_font(New<TQuarvFont>()),
      m_highlightPen(MakePen(kHighlightYellow, kHighlightPenWidth)),
      m_laserPen(MakePen(kPenRed, kLaserPenWidth)),
      m_normalPen(MakePen(kPenRed, kNormalPenWidth)),
      m_shapePen(MakePen(kPenRed, kNormalPenWidth)),
      m_points(New<TQuarvPointFList>()) {
  m_brush->SetBrushType(bteSolid);
  // With alpha 0 even a solid brush adds no colour, so a shape filled with it stays clear until
  // another colour is set.
  m_brush->SetSolidColor(kTransparent);
  m_font->SetName(TPalvofn::CreateDefaultFont().family());
  m_font->SetColor(clBlack);
  m_font->SetSize(kFontSize);
}

TDesignData::~TDesignData() = default;

const TClassInfo& TWBDataRecall::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TWBDataRecall>(QStringLiteral("TWBDataRecall"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("CmdType"), &TWBDataRecall::CmdType)
          .Field(QStringLiteral("DesignData"), &TWBDataRecall::m_designData)
          .Build();
  return info;
}

TWBDataRecall::TWBDataRecall() : m_designData(New<TDesignData>()) {}
TWBDataRecall::~TWBDataRecall() = default;

}  // namespace quarv

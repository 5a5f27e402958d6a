/*
 * Builds whiteboard objects whose ids, points, colours and texts are fixed, so that tests can
 * compare them with stored texts or paint them. MetaSamples pairs a file name with a maker for
 * each object; nothing is built until a maker is called, and the caller then owns the new object.
 * The makers start from WithPoints, which sets the id and the points, and add what else the sample
 * needs. PlaceSample does the same for a TWBPlace. A value changed here no longer agrees with the
 * stored text of its object.
 */
#pragma once

// One object of every readable drawing class with fixed ids and values, as
// the golden texts of the seed corpus hold them (tests/fuzz/corpus/wb_payload).

#include <functional>
#include <memory>
#include <vector>

#include "WhiteboardTestSupport.h"
#include "quarv/BeelineMeta.h"
#include "quarv/EllipseMeta.h"
#include "quarv/EraseLineMeta.h"
#include "quarv/FreedomLineMeta.h"
#include "quarv/HandMeta.h"
#include "quarv/HighlightLineMeta.h"
#include "quarv/LaserMeta.h"
#include "quarv/RectEraserMeta.h"
#include "quarv/RectangleMeta.h"
#include "quarv/RoundRectMeta.h"
#include "quarv/TextMeta.h"
#include "quarv/WBPlace.h"
#include "quarv/WBRichTextMeta.h"

namespace quarv::wbtest {

struct TMetaSample {
  // The name also serves as a key: ObjectSheet looks for "hand.xml" to move the hand to the front,
  // so a renamed entry would stay where it is in the list.
  QString file;  // in the seed corpus
  // Captures nothing and builds a new object at each call, so objects from two calls share no
  // state.
  std::function<std::unique_ptr<TBaseMeta>()> make;
};

// Keeps the points in the order given. The coordinates arrive as doubles and are narrowed to
// float, so 0.1 is held as the nearest float, while 30.5 stays exact.
template <class T>
std::unique_ptr<T> WithPoints(const QString& id, std::initializer_list<QPointF> points) {
  auto meta = New<T>();
  meta->ID = id;
  for (const QPointF& p : points)
    meta->Points().AddPoint(static_cast<float>(p.x()), static_cast<float>(p.y()));
  return meta;
}

// Pen and brush colours carry alpha in the top byte, then red, green and blue: 0x80FFFF00 is
// yellow at alpha 128. Hand and font colours are TColor values with blue above green above red, so
// the same digits mean another colour there.
inline void SetPen(TQuarvPen& pen, TGPColor colour, float width) {
  pen.SetColor(colour);
  pen.SetWidth(width);
}

// A green frame with mitred corners over a green cross hatch on clear.
inline void SetGreenHatch(TRectangleMeta& rectangle) {
  SetPen(rectangle.Pen(), 0xFF008000u, 4);
  rectangle.Pen().SetLineJoin(LineJoinMiter);
  rectangle.Brush().SetBrushType(bteHatch);
  rectangle.Brush().SetHatchStyle(HatchStyleDiagonalCross);
  rectangle.Brush().SetHatchForeColor(0xFF008000u);
  rectangle.Brush().SetHatchBackColor(0x00000000u);
}

inline std::vector<TMetaSample> MetaSamples() {
  return {
      {QStringLiteral("freedom_line.xml"),
       [] {
         // A fraction that float holds exactly (30.5), one that it rounds (0.1) and a negative
         // coordinate go through the number format in one object. The last point lies just above
         // the page's top edge.
         auto m = WithPoints<TFreedomLineMeta>(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                                               {{10, 20}, {30.5, 40}, {0.1, -2}});
         SetPen(m->Pen(), 0xFFFF0000u, 4);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {QStringLiteral("highlight_line.xml"),
       [] {
         auto m = WithPoints<THighlightLineMeta>(QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"),
                                                 {{100, 100}, {180, 104}, {260, 98}});
         SetPen(m->Pen(), 0x80FFFF00u, 16);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {QStringLiteral("erase_line.xml"),
       [] {
         auto m = WithPoints<TEraseLineMeta>(QStringLiteral("1B2C3D4E-5F60-7182-93A4-B5C6D7E8F90A"),
                                             {{40, 60}, {90, 75}});
         // Only the width is set, since an eraser stroke on a page shows the picture or white and
         // not a colour of its own.
         m->Pen().SetWidth(50);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {QStringLiteral("beeline.xml"),
       [] {
         auto m = WithPoints<TBeelineMeta>(QStringLiteral("2C3D4E5F-6071-8293-A4B5-C6D7E8F90A1B"),
                                           {{20, 300}, {220, 260}});
         SetPen(m->Pen(), 0xFF2060C0u, 3);
         // The two ends get different caps, so an exchange of start and end changes the object.
         m->Pen().SetEndCap(lcdArrowAnchor);
         m->Pen().SetStartCap(lcdRoundAnchor);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {QStringLiteral("rectangle.xml"),
       [] {
         auto m = WithPoints<TRectangleMeta>(QStringLiteral("3D4E5F60-7182-93A4-B5C6-D7E8F90A1B2C"),
                                             {{300, 40}, {420, 120}});
         SetGreenHatch(*m);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {QStringLiteral("round_rect.xml"),
       [] {
         // The second corner lies above the first: y runs from 160 to 40. The shape still spans
         // 120 x 120, so code that takes height as second minus first gets -120 and has to cope
         // with it.
         auto m = WithPoints<TRoundRectMeta>(QStringLiteral("4E5F6071-8293-A4B5-C6D7-E8F90A1B2C3D"),
                                             {{460, 160}, {580, 40}});
         SetPen(m->Pen(), 0xFF7030A0u, 4);
         m->Brush().SetSolidColor(0x607030A0u);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {QStringLiteral("ellipse.xml"),
       [] {
         auto m = WithPoints<TEllipseMeta>(QStringLiteral("5F607182-93A4-B5C6-D7E8-F90A1B2C3D4E"),
                                           {{620, 40}, {760, 140}});
         SetPen(m->Pen(), 0xFFFF8000u, 5);
         // Alpha 0 in a solid brush leaves the inside clear, so only the orange outline is seen.
         m->Brush().SetSolidColor(0x00000000u);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {QStringLiteral("laser.xml"),
       [] {
         auto m =
             WithPoints<TLaserMeta>(QStringLiteral("60718293-A4B5-C6D7-E8F9-0A1B2C3D4E5F"), {{400, 420}});
         // Larger than 32 bits can hold (4294967295 at most), so an id cut down to an int on the
         // way would come back as another number.
         m->UserID = 5000000001;
         SetPen(m->Pen(), 0xFFFF0000u, 24);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {QStringLiteral("rect_eraser.xml"),
       [] {
         return std::unique_ptr<TBaseMeta>(WithPoints<TRectEraserMeta>(
             QStringLiteral("718293A4-B5C6-D7E8-F90A-1B2C3D4E5F60"), {{520, 380}, {700, 500}}));
       }},
      {QStringLiteral("hand.xml"),
       [] {
         // A box of 48 x 48. ObjectSheet counts the hand's pixels in exactly this area, so the two
         // have to move together.
         auto m = WithPoints<THandMeta>(QStringLiteral("8293A4B5-C6D7-E8F9-0A1B-2C3D4E5F6071"),
                                        {{720, 20}, {768, 68}});
         m->SetColor(static_cast<TColor>(0xC07000));  // a blue, as 0x00BBGGRR
         m->UserID = 42;
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {QStringLiteral("text.xml"),
       [] {
         auto m = WithPoints<TTextMeta>(QStringLiteral("93A4B5C6-D7E8-F90A-1B2C-3D4E5F607182"),
                                        {{40, 440}, {360, 520}});
         // Holds the characters that XML must escape, both kinds of quotes, a tab and a line
         // break, which a parser would turn into spaces if they stood raw in an attribute, and
         // text outside ASCII.
         m->Text = QStringLiteral("Tom & Jerry <say> \"hi\"\t'all'\r\n中文");
         m->Font().SetName(kTestFont);
         m->Font().SetSize(18);
         m->Font().SetColor(static_cast<TColor>(0x400000));  // dark blue
         m->Font().SetStyle(TFontStyles{fsBold, fsItalic});
         m->StrFmt().SetHorzAlign(StringAlignmentCenter);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {QStringLiteral("rich_text.xml"),
       [] {
         auto m = WithPoints<TWBRichTextMeta>(QStringLiteral("A4B5C6D7-E8F9-0A1B-2C3D-4E5F60718293"),
                                              {{40, 200}, {260, 260}});
         // The two fonts have ids 0 and 1 and belong to this maker, so they are destroyed when it
         // returns.
         auto big = New<TRefFont>();
         big->ID = 0;
         big->SetName(kTestFont);
         big->SetSize(20);
         big->SetColor(static_cast<TColor>(0x0000C0));  // red
         auto small = New<TRefFont>();
         small->ID = 1;
         small->SetName(kTestFont);
         small->SetSize(12.5f);
         small->SetColor(clBlack);
         small->SetStyle(TFontStyles{fsUnderline});
         m->RichText().AddLine(*big);
         m->RichText().InsertChar(u'A', *big, 0, 0);
         m->RichText().InsertChar(u'b', *small, 1, 0);
         m->RichText().AddLine(*small);
         m->RichText().InsertChar(u'中', *small, 0, 1);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
  };
}

// The place of the golden text "place.xml" (after its first byte, which
// makes the fuzz target read the rest as a place).
inline std::unique_ptr<TWBPlace> PlaceSample() {
  auto place = New<TWBPlace>();
  place->Height = 600;
  place->HorzScrollPercent = 25;
  place->Left = 120;
  place->PageID = 3;
  place->Top = 48;
  place->VertScrollPercent = 10;
  place->WBoardID = QStringLiteral("B5C6D7E8-F90A-1B2C-3D4E-5F6071829304");
  place->Width = 800;
  place->ZoomMode = zmeCustom;
  // The place test searches the golden text for ZoomValue="1.5" to put bad zooms in its stead, so
  // a new value here needs the same change there.
  place->ZoomValue = 1.5;
  return place;
}

}  // namespace quarv::wbtest

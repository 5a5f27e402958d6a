// The whiteboard's rich text: emptiness and sizes, shared fonts, the
// layout rules (tight characters, spaces by their advance, characters of a
// line centred on its height), the XML form other clients send, and texts
// whose characters name fonts they do not hold.

#include "quarv/WBRichText.h"

#include <QFile>
#include <QFontMetricsF>
#include <cmath>

#include "RowsTestSupport.h"

namespace quarv::modeltest {
namespace {

// The folder comes from the environment at run time. With PALVO_SOURCE_DIR unset the path starts
// at "/tests", and the open check in the round-trip test then prints it.
QString CorpusFile(const QString& name) {
  return qEnvironmentVariable("PALVO_SOURCE_DIR") + QStringLiteral("/tests/fuzz/corpus/wb_rich_text/") + name;
}

std::unique_ptr<TRefFont> MakeFont(int id, double size, TColor color = clBlack) {
  auto font = New<TRefFont>();
  font->ID = id;
  font->SetName(QStringLiteral("DejaVu Sans"));
  font->SetSize(static_cast<float>(size));
  font->SetColor(color);
  return font;
}

class RichTextTest : public RowsTest {};

TEST_F(RichTextTest, EmptyTextsAndTheHeightOfAnEmptyLine) {
  TWBRichText text;
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(text.GetSize(), QSizeF(0, 0));
  const auto font = MakeFont(0, 12);
  // A line without characters leaves the text empty but already gives it a height, so a size above
  // zero is no sign of content.
  text.AddLine(*font);
  EXPECT_TRUE(text.IsEmpty());
  const QSizeF size = text.GetSize();
  EXPECT_EQ(size.width(), 0);
  // With no character to measure, the height is that of "Wg" in the line's own font.
  EXPECT_DOUBLE_EQ(
      size.height(),
      QFontMetricsF(RichTextGPFont(*font)).size(Qt::TextSingleLine, QStringLiteral("Wg")).height());
  // The last two arguments are the place in the line and the line's index, both from 0.
  text.InsertChar(u'a', *font, 0, 0);
  EXPECT_FALSE(text.IsEmpty());
  text.AddLine(*font);
  EXPECT_FALSE(text.IsEmpty());
}

TEST_F(RichTextTest, FontsAreSharedByIdAndCounted) {
  TWBRichText text;
  const auto red = MakeFont(1, 12, static_cast<TColor>(0x0000FF));
  // Same ID, other size and colour: the ID alone decides whether a font is already there.
  const auto other = MakeFont(1, 30, static_cast<TColor>(0x00FF00));
  TRefFont* stored = text.AddFont(*red);
  EXPECT_EQ(text.AddFont(*other), stored);
  EXPECT_EQ(stored->Size(), 12.0f) << "the existing font stays as it is";
  text.AddLine(*red);
  EXPECT_EQ(text.InsertChar(u'x', *other, 0, 0), 1);
  EXPECT_EQ(text.InsertChar(u'y', *red, 0, 0), 1);
  // The users count, not the AddFont calls: the line, 'x' and 'y' make 3.
  EXPECT_EQ(stored->RefCount, 3);
  EXPECT_EQ(text.Fonts().GetCount(), 1);
  // A released font leaves only while unused.
  stored->Release();
  // Two of the three users are left, so the font stays in the list.
  EXPECT_EQ(text.Fonts().GetCount(), 1);

  TRefFontList fonts;
  // These fonts are made straight in the list and nothing uses them, so one Release below is
  // enough to remove one.
  for (int id : {0, 1, 3})
    static_cast<TRefFont*>(fonts.Add(fonts.CreateItem(QStringLiteral("TRefFont"))))->ID = id;
  // The lowest gap, not the highest ID plus one: 0 and 1 are taken, so 2, although 3 is in use.
  EXPECT_EQ(fonts.GetFreeID(), 2);
  fonts.GetItem(1)->Release();
  EXPECT_EQ(fonts.IndexOfID(1), -1);
  EXPECT_EQ(fonts.GetFreeID(), 1);
}

TEST_F(RichTextTest, LinesLayOutTightCharactersSpacesByAdvanceAndCentreSmallerOnes) {
  TWBRichText text;
  const auto small = MakeFont(0, 10);
  const auto big = MakeFont(1, 30);
  text.AddLine(*small);
  text.InsertChar(u'H', *small, 0, 0);
  text.InsertChar(u'H', *big, 1, 0);
  const TRichLine* line = text.Lines().GetItem(0);
  const QRectF smallH = QFontMetricsF(RichTextGPFont(*small)).tightBoundingRect(QStringLiteral("H"));
  const QRectF bigH = QFontMetricsF(RichTextGPFont(*big)).tightBoundingRect(QStringLiteral("H"));
  // The tallest ink sets the line's height, not the font's line spacing.
  EXPECT_DOUBLE_EQ(line->GetHeight(), bigH.height());
  // Ink widths are added with nothing between the letters.
  EXPECT_DOUBLE_EQ(line->GetWidth(), smallH.width() + bigH.width());

  // Drawn: the small letter's ink is centred on the line's height.
  QImage image = WhiteCanvas(200, 100);
  QPainter g(&image);
  text.Draw(g, 10, 20);
  g.end();
  // The left half of the small letter: clear of the big one.
  const QRect smallInk =
      InkBounds(image, QRect(0, 0, 10 + static_cast<int>(smallH.width() / 2), 100), AnyInk);
  ASSERT_FALSE(smallInk.isEmpty());
  // Half the difference in height lies above the small letter: with ink heights of 8 and 24 it
  // would start 8 pixels below the line's top at 20. The 1.5 leaves room for rounding and smoothed
  // edges.
  EXPECT_NEAR(smallInk.top() - 20, (bigH.height() - smallH.height()) / 2, 1.5);
  EXPECT_NEAR(smallInk.left(), 10, 1.5);

  // The two spaces by their advance, the ideographic one doubled.
  text.AddLine(*small);
  text.InsertChar(u' ', *small, 0, 1);
  text.InsertChar(u'\u3000', *small, 1, 1);
  const QFontMetricsF metrics(RichTextGPFont(*small));
  const TRichCharList& spaces = text.Lines().GetItem(1)->Chars();
  // A space has no ink, so a tight rectangle would give it no width. This check also keeps the
  // next one from passing as 0 == 0.
  EXPECT_GT(spaces.GetItem(0)->GetSize().width(), 0);
  EXPECT_DOUBLE_EQ(spaces.GetItem(0)->GetSize().width(), metrics.horizontalAdvance(QStringLiteral(" ")));
  EXPECT_DOUBLE_EQ(spaces.GetItem(1)->GetSize().width(),
                   2 * metrics.horizontalAdvance(QString(QChar(0x3000))));
  // A line of spaces takes the font's full height, and the lines stack without a gap.
  EXPECT_DOUBLE_EQ(text.GetSize().height(), bigH.height() + metrics.height());
}

TEST_F(RichTextTest, TheXmlFormRoundTrips) {
  TWBRichText text;
  const auto plain = MakeFont(0, 12);
  auto bold = MakeFont(2, 20, static_cast<TColor>(0x0000FF));
  bold->SetBold(true);
  bold->SetAlpha(128);
  text.AddLine(*plain);
  // Seven UTF-16 units: the markup characters need escaping in XML, and the last one, at index 6,
  // is outside ASCII and gets the bold font.
  const std::u16string chars = u"Hi <&>\u4F60";
  for (size_t i = 0; i < chars.size(); ++i)
    text.InsertChar(chars[i], chars[i] == u'\u4F60' ? *bold : *plain, static_cast<int>(i), 0);
  auto second = New<TRichLine>();
  second->Align = StringAlignmentCenter;
  text.InsertLine(std::move(second), *bold, 0);
  const QByteArray written = text.SaveToXmlUtf8(true);

  QFile fixture(CorpusFile(QStringLiteral("round-trip.xml")));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly)) << fixture.fileName().toStdString();
  const QByteArray expected = fixture.readAll();
  // Compared byte by byte, so a change in attribute order or white space fails here too.
  EXPECT_EQ(written, expected) << written.toStdString();

  TWBRichText loaded;
  // Loads the fixture rather than the bytes just written, so reading is tested even when writing
  // went wrong.
  loaded.LoadFromXmlUtf8(expected);
  EXPECT_EQ(loaded.SaveToXmlUtf8(true), expected);
  ASSERT_EQ(loaded.Lines().GetCount(), 2);
  EXPECT_EQ(loaded.Lines().GetItem(1)->Align, StringAlignmentCenter);
  EXPECT_EQ(loaded.Lines().GetItem(1)->FontID, 2);
  EXPECT_EQ(loaded.Lines().GetItem(0)->Chars().GetItem(6)->Value(), u'\u4F60');
  // Loading counts the users anew: the character at index 6 and the second line.
  EXPECT_EQ(loaded.FindFontByID(2)->RefCount, 2);
  EXPECT_EQ(loaded.FindFontByID(2)->Alpha(), 128);
  // A copy (the whiteboard object keeps one of the editor's text) keeps its fonts hooked.
  const auto copy = loaded.CloneAs<TWBRichText>();
  EXPECT_EQ(copy->SaveToXmlUtf8(true), expected);
  EXPECT_EQ(copy->GetSize(), text.GetSize());
  // A loaded text measures through its own fonts.
  EXPECT_DOUBLE_EQ(loaded.GetSize().width(), text.GetSize().width());
  EXPECT_DOUBLE_EQ(loaded.GetSize().height(), text.GetSize().height());
}

TEST_F(RichTextTest, CharactersOfMissingFontsUseTheDefaultFontAndBadValuesAreRefused) {
  TWBRichText text;
  // The font list is empty, so the IDs 9, 4 and 5 all lead nowhere. The second line also lacks its
  // Align.
  text.LoadFromXmlText(
      QStringLiteral("<TWBRichText><Fonts/><Lines>"
                     "<TRichLine Align='StringAlignmentNear' FontID='9'><Chars>"
                     "<TRichChar FontID='9' Value='87'/><TRichChar FontID='4' Value='70000'/><TRichChar "
                     "FontID='9' Value='-1'/>"
                     "<Bogus/></Chars></TRichLine>"
                     "<TRichLine FontID='5'><Chars/></TRichLine></Lines></TWBRichText>"));
  ASSERT_EQ(text.Lines().GetCount(), 2);
  const TRichCharList& chars = text.Lines().GetItem(0)->Chars();
  // The unknown element is skipped, while characters with bad values keep their places.
  ASSERT_EQ(chars.GetCount(), 3);
  EXPECT_EQ(chars.GetItem(0)->Value(), u'W');
  // Cut to 16 bits, 70000 would turn into 4464 (70000 - 65536), an unrelated character; the value
  // becomes 0 instead.
  EXPECT_EQ(chars.GetItem(1)->Value(), 0) << "70000 is no UTF-16 code unit";
  EXPECT_EQ(chars.GetItem(2)->Value(), 0);
  const QFontMetricsF fallback(RichTextGPFont(DefaultRichTextFont()));
  EXPECT_DOUBLE_EQ(chars.GetItem(0)->GetSize().width(),
                   fallback.tightBoundingRect(QStringLiteral("W")).width());
  const QSizeF size = text.GetSize();
  EXPECT_TRUE(std::isfinite(size.width()) && std::isfinite(size.height()));
  // The empty second line adds its own height, though its font is missing as well.
  EXPECT_GT(size.height(), fallback.tightBoundingRect(QStringLiteral("W")).height());
  QImage image = WhiteCanvas(100, 100);
  QPainter g(&image);
  text.Draw(g, 0, 0);
  g.end();
  EXPECT_FALSE(InkBounds(image, image.rect(), AnyInk).isEmpty());
}

}  // namespace
}  // namespace quarv::modeltest

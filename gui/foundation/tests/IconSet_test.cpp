/*
 * Checks how TIconSet picks an SVG for a name and size, draws its looks and colours, and fills
 * image lists from name files. Each fixture test starts with a fresh temporary data folder holding
 * one two-coloured SVG under several size folders, so a probe in the left half reads the text
 * colour and one in the right half the negative colour. The colours given to SetColors are static
 * and outlive a test, so the teardown puts the defaults back. The last test uses no fixture and
 * reads the data of the source tree instead.
 */
#include "quarv/IconSet.h"

#include <gtest/gtest.h>

#include <QDirIterator>

#include "DrawingTestSupport.h"
#include "quarv/IconsForm.h"
#include "quarv/ImageList.h"

namespace quarv {
namespace {

// Both values must match the style block of kThemeSvg (#232629 and #da4453, here with full alpha),
// because most probes compare pixels exactly.
constexpr QRgb kThemeText = 0xFF232629u;
constexpr QRgb kThemeNegative = 0xFFDA4453u;
using test::kGreen;
using test::kRed;

// An icon drawn as the theme draws: the left half in the text colour, the
// right half in the theme's negative colour.
const QByteArray kThemeSvg = QByteArrayLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">\n"
    "  <defs><style type=\"text/css\" id=\"current-color-scheme\">\n"
    "    .ColorScheme-Text {\n      color:#232629;\n    }\n"
    "    .ColorScheme-NegativeText {\n      color:#da4453;\n    }\n"
    "  </style></defs>\n"
    "  <rect class=\"ColorScheme-Text\" style=\"fill:currentColor\" x=\"0\" y=\"0\" width=\"8\" "
    "height=\"16\"/>\n"
    "  <rect class=\"ColorScheme-NegativeText\" style=\"fill:currentColor\" x=\"8\" y=\"0\" width=\"8\" "
    "height=\"16\"/>\n"
    "</svg>\n");

class IconSetTest : public test::ShippedDataTest {
 protected:
  // The base set-up comes first: it creates the application and the temporary folder that Path()
  // resolves against.
  void SetUp() override {
    test::ShippedDataTest::SetUp();
    // The same drawing goes everywhere, so a rendered pixel can't tell which file was used; only
    // the path returned by IconFile can.
    for (const char* file :
         {"16/theme.svg", "32/theme.svg", "22/middle.svg", "palvo/theme.svg", "palvo/own.svg"}) {
      test::WriteFile(Path(QStringLiteral("Images/Icons/") + QLatin1String(file)), kThemeSvg);
    }
    // Palvo's own drawing of "theme" would hide the theme's: only "own" stays.
    QFile::remove(Path(QStringLiteral("Images/Icons/palvo/theme.svg")));
  }
  // Without the reset, a test that changes the colours would leak them into the next one, and the
  // "nothing changed" check on SetColors would fail.
  void TearDown() override {
    TIconSet::SetColors(TIconSet::DefaultColors());
    test::ShippedDataTest::TearDown();
  }
  QString Icons(const QString& relative) const { return Path(QStringLiteral("Images/Icons/") + relative); }
};

TEST_F(IconSetTest, IconFileTakesTheDrawingMadeForTheSize) {
  // Size 18 skips the 16 drawing as too small and takes 32; size 64 finds none large enough and
  // falls back to 32. "../16/theme" would lead from a size folder back to an existing file, so its
  // empty result shows that the name itself is refused.
  const struct {
    const char* name;
    int size;
    QString expected;  // relative to Images/Icons; empty: none
  } cases[] = {
      {"theme", 16, QStringLiteral("16/theme.svg")},
      {"theme", 18, QStringLiteral("32/theme.svg")},  // the smallest that is not smaller
      {"theme", 64, QStringLiteral("32/theme.svg")},  // else the largest
      {"middle", 16, QStringLiteral("22/middle.svg")},
      {"middle", 48, QStringLiteral("22/middle.svg")},
      {"own", 16, QStringLiteral("palvo/own.svg")},
      {"missing", 16, QString()},
      {"../16/theme", 16, QString()},
      {"16/theme", 16, QString()},
      {".theme", 16, QString()},
      {"", 16, QString()},
  };
  for (const auto& c : cases) {
    // An expected "none" must stay an empty string; passed through Icons() it would become the
    // path of the icon folder.
    const QString expected = c.expected.isEmpty() ? QString() : Icons(c.expected);
    EXPECT_EQ(TIconSet::IconFile(QLatin1String(c.name), c.size), expected) << c.name << " " << c.size;
  }
}

TEST_F(IconSetTest, LooksDrawOnTheirBackgrounds) {
  const TIconColors colors = TIconSet::Colors();
  const QImage plain = TIconSet::Render(QStringLiteral("theme"), QSize(16, 16));
  // In a 16 pixel picture the colours meet at x = 8, so x = 3 lies in the text half and x = 12 in
  // the negative half.
  EXPECT_EQ(plain.pixel(3, 8), kThemeText);
  EXPECT_EQ(plain.pixel(12, 8), kThemeNegative);

  const QImage dim = TIconSet::Render(QStringLiteral("theme dim"), QSize(16, 16));
  // An alpha of 102 is 40 % of 255; the tolerance of 3 allows for rounding.
  EXPECT_NEAR(qAlpha(dim.pixel(3, 8)), 102, 3);

  // The hover and down looks sit on a rounded background, the icon inset.
  for (const auto& [look, back] :
       {std::pair{"hover", colors.hoverBack}, std::pair{"down", colors.downBack}}) {
    const QImage image = TIconSet::Render(QStringLiteral("theme ") + QLatin1String(look), QSize(32, 32));
    // Three probes tell the layers apart: (1, 16) is background left of the inset icon, (0, 0) is
    // cut away by the rounded corner, and (10, 16) is inside the icon's text-coloured half.
    EXPECT_TRUE(test::Near(image.pixelColor(1, 16).rgba(), back.rgba(), 3)) << look;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << look << ": rounded";
    EXPECT_EQ(image.pixel(10, 16), kThemeText) << look;
  }

  // A pair: the plain look, then the hover look beside it.
  const QImage pair = TIconSet::Render(QStringLiteral("theme pair"), QSize(64, 32));
  // The 64 pixel width holds two cells of 32. The SVG fills its view box from x = 0, so a clear
  // pixel at x = 1 shows that the plain icon of a pair is inset too; x = 33 is the same spot in
  // the hover cell.
  EXPECT_EQ(qAlpha(pair.pixel(1, 16)), 0);
  EXPECT_TRUE(test::Near(pair.pixelColor(33, 16).rgba(), colors.hoverBack.rgba(), 3));

  // Dense screens get twice the pixels at the same logical size.
  const QImage dense = TIconSet::Render(QStringLiteral("theme"), QSize(16, 16), 2.0);
  // QImage::size() counts device pixels: 16 times the ratio of 2 gives 32, and the ratio stored in
  // the image brings the logical size back to 16.
  EXPECT_EQ(dense.size(), QSize(32, 32));
  EXPECT_EQ(dense.devicePixelRatio(), 2.0);

  // Nothing drawn for "-" and for a name the set lacks.
  for (const char* entry : {"-", "missing", "", "../16/theme"}) {
    const QImage empty = TIconSet::Render(QLatin1String(entry), QSize(16, 16));
    // A name without a drawing still gives a picture of the requested size, fully transparent.
    EXPECT_EQ(empty.size(), QSize(16, 16)) << entry;
    bool blank = true;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) blank = blank && qAlpha(empty.pixel(x, y)) == 0;
    EXPECT_TRUE(blank) << entry;
  }
}

TEST_F(IconSetTest, ColoursReplaceOnlyTheThemesTextColour) {
  // SetColors reports whether the colours differ from those in force, so this relies on the
  // defaults being set when the test starts.
  EXPECT_FALSE(TIconSet::SetColors(TIconSet::DefaultColors())) << "nothing changed";
  TIconColors colors = TIconSet::DefaultColors();
  colors.text = QColor::fromRgba(kRed);
  colors.hoverBack = QColor::fromRgba(kGreen);
  EXPECT_TRUE(TIconSet::SetColors(colors));
  const QImage plain = TIconSet::Render(QStringLiteral("theme"), QSize(16, 16));
  EXPECT_EQ(plain.pixel(3, 8), kRed);
  // Only the text colour is replaced; the negative half keeps the colour written in the SVG.
  EXPECT_EQ(plain.pixel(12, 8), kThemeNegative);
  EXPECT_EQ(TIconSet::Render(QStringLiteral("theme hover"), QSize(32, 32)).pixel(1, 16), kGreen);
  // Icons made from the set take the colours too.
  EXPECT_EQ(TIconSet::Icon(QStringLiteral("theme")).pixmap(16, 16).toImage().pixel(3, 8), kRed);
  EXPECT_TRUE(TIconSet::Icon(QStringLiteral("missing")).isNull());
}

TEST_F(IconSetTest, NameFilesFillListsOnlyWithTheExactCount) {
  const QString file = Path(QStringLiteral("ImageList/names.lst"));
  // The comment line and the blank line are skipped and the spaces around "-" are trimmed, so four
  // lines give two entries.
  test::WriteFile(file, QByteArrayLiteral("# two pictures\n\ntheme\n  -  \n"));
  EXPECT_EQ(TIconSet::ReadNames(file), QStringList({QStringLiteral("theme"), QStringLiteral("-")}));
  TImageList list(16, 16);
  list.Add(test::Filled(16, 16, kGreen));
  // The file holds two names and three are asked for. The refusal must come before the list is
  // touched: the single green picture has to survive.
  EXPECT_FALSE(TIconSet::LoadList(list, file, 3, 1.0));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetImage(0).pixel(3, 8), kGreen) << "a refused file leaves the list";
  EXPECT_FALSE(TIconSet::LoadList(list, Path(QStringLiteral("ImageList/none.lst")), 2, 1.0));
  ASSERT_TRUE(TIconSet::LoadList(list, file, 2, 1.0));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetImage(0).pixel(3, 8), kThemeText);
  // "-" takes a place in the list with a transparent picture, so the entries after it keep their
  // index.
  EXPECT_EQ(qAlpha(list.GetImage(1).pixel(3, 8)), 0);
  // Name files are short: a long one is refused.
  test::WriteFile(file, QByteArray(65 * 1024, 'a'));
  // The file is one unbroken line of 66560 bytes; it is refused whole, not cut to a shorter name.
  EXPECT_TRUE(TIconSet::ReadNames(file).isEmpty());
}

TEST_F(IconSetTest, TheSharedListsFollowTheColours) {
  // The file has to exist before the form is constructed, since the very next check expects its
  // pictures in the list. Its four lines match the count checked at the end.
  test::WriteFile(Path(QStringLiteral("ImageList/TIconsForm_pilHistory.lst")),
                  QByteArrayLiteral("theme\ntheme dim\n-\n-\n"));
  TIconsForm form;
  EXPECT_EQ(form.pilHistory.GetImage(0).pixel(3, 8), kThemeText);
  TIconColors colors = TIconSet::DefaultColors();
  colors.text = QColor::fromRgba(kRed);
  TIconSet::SetColors(colors);
  // The reload must follow SetColors, as it draws with the colours then in force.
  form.ReloadIcons();
  EXPECT_EQ(form.pilHistory.GetImage(0).pixel(3, 8), kRed);
  // Still four: a reload replaces the pictures and does not append to them.
  EXPECT_EQ(form.pilHistory.Count(), 4);
}

// Every name the shipped name files list is an icon the shipped set holds,
// with a look the renderer knows.
TEST(ShippedIcons, NameFilesNameShippedIcons) {
  test::EnsureApp();
  paths::SetShippedDataDir(test::SourceDataDir());
  // The empty entry stands for a name without a look: parts.value(1) gives an empty string when
  // there is no second word.
  const QStringList looks = {QString(), QStringLiteral("hover"), QStringLiteral("down"),
                             QStringLiteral("dim"), QStringLiteral("pair")};
  QDirIterator it(test::SourceDataDir() + QStringLiteral("ImageList"), {QStringLiteral("*.lst")});
  // Guards against a pass without any check when the folder has no name files.
  bool any = false;
  while (it.hasNext()) {
    const QString file = it.next();
    any = true;
    for (const QString& entry : TIconSet::ReadNames(file)) {
      const QStringList parts = entry.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (parts.first() == QLatin1String("-")) continue;
      // Size 16 is enough to prove that the icon exists, because IconFile falls back to the other
      // sizes.
      EXPECT_FALSE(TIconSet::IconFile(parts.first(), 16).isEmpty())
          << file.toStdString() << ": " << entry.toStdString();
      EXPECT_TRUE(looks.contains(parts.value(1))) << file.toStdString() << ": " << entry.toStdString();
    }
  }
  EXPECT_TRUE(any);
  // The set's licence travels with it.
  for (const char* licence : {"COPYRIGHT.breeze", "LICENSE.LGPL-3"}) {
    EXPECT_TRUE(
        QFileInfo(test::SourceDataDir() + QStringLiteral("Images/Icons/") + QLatin1String(licence)).isFile())
        << licence;
  }
  // No fixture teardown runs for this test, so it clears the folder setting itself.
  paths::SetShippedDataDir(QString());
}

}  // namespace
}  // namespace quarv

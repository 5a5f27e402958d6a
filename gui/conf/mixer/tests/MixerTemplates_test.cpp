// The mixer templates: the built-in ones and the shipped file, how a
// templates file is read (only layout 1, cells outside their grid, text that
// does not parse) and the preview's outlines.

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "ConfTest.h"
#include "quarv/MixerVideoTemplateList.h"
#include "quarv/QuarvPaths.h"

namespace quarv::conftest {
namespace {

QList<int> Layouts(const TMixerVideoTemplateList& list) {
  QList<int> layouts;
  for (int i = 0; i < list.GetCount(); ++i) layouts << list.GetItem(i)->MixerLayout;
  return layouts;
}

// "position:left,top,width,height" of every cell.
QStringList Cells(const TMixerVideoTemplate& item) {
  QStringList cells;
  for (int i = 0; i < item.CellList().GetCount(); ++i) {
    const TMixerVideoCell* c = item.CellList().GetItem(i);
    cells << QStringLiteral("%1:%2,%3,%4,%5")
                 .arg(c->Position)
                 .arg(c->Left)
                 .arg(c->Top)
                 .arg(c->Width)
                 .arg(c->Height);
  }
  return cells;
}

class MixerTemplatesTest : public ConfTest {
 protected:
  // Reads the text as the program reads its file.
  std::unique_ptr<TMixerVideoTemplateList> ProgramList(const QByteArray& text) {
    const QString file = m_dir.filePath(QStringLiteral("MixerTemplates.xml"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
    out.close();
    auto list = New<TMixerVideoTemplateList>();
    list->LoadProgramTemplates(file);
    return list;
  }

  QTemporaryDir m_dir;
};

TEST_F(MixerTemplatesTest, TheBuiltInTemplatesAndTheShippedFileOfferTheSameNineLayouts) {
  const QList<int> offered{2, 4, 6, 8, 9, 101, 11, 131, 16};
  auto builtIn = New<TMixerVideoTemplateList>();
  builtIn->LoadProgramTemplates(m_dir.filePath(QStringLiteral("missing.xml")));
  EXPECT_EQ(Layouts(*builtIn), offered);
  EXPECT_EQ(Cells(*builtIn->FindByLayout(6)),
            (QStringList{"1:0,0,2,2", "2:2,0,1,1", "3:2,1,1,1", "4:0,2,1,1", "5:1,2,1,1", "6:2,2,1,1"}));
  EXPECT_EQ(builtIn->FindByLayout(131)->CellList().GetItem(6)->Width, 2);
  EXPECT_EQ(builtIn->FindByLayout(16)->CellList().GetItem(5)->Left, 1);
  // Layouts without a template are not found.
  for (int layout : {1, 102, 132}) {
    EXPECT_EQ(builtIn->IndexOfLayout(layout), -1) << layout;
    EXPECT_EQ(builtIn->FindByLayout(layout), nullptr) << layout;
  }
  // Every built-in cell lies inside its grid.
  for (int i = 0; i < builtIn->GetCount(); ++i) {
    TMixerVideoTemplate* item = builtIn->GetItem(i);
    EXPECT_EQ(item->DropCellsOutsideGrid(), 0) << item->MixerLayout;
  }

  // The shipped file is the built-in list, found among the shipped data.
  const QString shipped = paths::ShippedPath(QLatin1String(TMixerVideoTemplateList::kFileName));
  ASSERT_TRUE(QFileInfo(shipped).isFile()) << shipped.toStdString();
  auto fromFile = New<TMixerVideoTemplateList>();
  fromFile->LoadProgramTemplates(shipped);
  EXPECT_TRUE(fromFile->Equal(builtIn.get()));
  EXPECT_EQ(MixerVideoTemplates().GetCount(), offered.size());
}

TEST_F(MixerTemplatesTest, AFileIsReadAsItStandsWithItsBadCellsDropped) {
  // Only layout 1: the list stays empty once it is removed.
  EXPECT_EQ(
      Layouts(*ProgramList("<L><T MixerLayout='1' RowCount='1' ColCount='1'><CellList>"
                           "<C Position='1' Left='0' Top='0' Width='1' Height='1'/></CellList></T></L>")),
      QList<int>());
  // Text that does not parse, or no templates at all: the built-in ones.
  for (const QByteArray& text : {QByteArray("<L><T MixerLayout='4'"), QByteArray(), QByteArray("<L/>")})
    EXPECT_EQ(ProgramList(text)->GetCount(), 9) << text.constData();

  // Cells without an area or reaching outside the grid go; the rest stays.
  const auto list = ProgramList(
      "<L><T MixerLayout='4' RowCount='2' ColCount='2'><CellList>"
      "<C Position='1' Left='0' Top='0' Width='1' Height='1'/>"
      "<C Position='2' Left='1' Top='0' Width='0' Height='1'/>"
      "<C Position='3' Left='0' Top='1' Width='1' Height='-1'/>"
      "<C Position='4' Left='1' Top='1' Width='2' Height='1'/>"
      "<C Position='5' Left='-1' Top='0' Width='1' Height='1'/>"
      "<C Position='6' Left='2147483647' Top='0' Width='2147483647' Height='1'/>"
      "<C Position='7' Left='1' Top='0' Width='1' Height='2'/>"
      "</CellList></T>"
      "<T MixerLayout='9' RowCount='0' ColCount='3'><CellList>"
      "<C Position='1' Left='0' Top='0' Width='1' Height='1'/></CellList></T></L>");
  ASSERT_EQ(Layouts(*list), (QList<int>{4, 9}));
  EXPECT_EQ(Cells(*list->GetItem(0)), (QStringList{"1:0,0,1,1", "7:1,0,1,2"}));
  EXPECT_EQ(Cells(*list->GetItem(1)), QStringList());
}

TEST_F(MixerTemplatesTest, ThePreviewDrawsNeighbouringOutlinesOnOneLine) {
  auto list = New<TMixerVideoTemplateList>();
  list->AddDefaults();
  QImage image(41, 21, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 5));
    // Layout 2 into (1, 1, 40 x 20): units of 20 x 20.
    list->FindByLayout(2)->Draw(painter, QRect(1, 1, 40, 20));
  }
  const auto black = [&](int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); };
  // Outlines at x 0 (the first cell's left), 20 (shared) and 40, y 0 and 20.
  for (int y = 0; y <= 20; ++y) {
    EXPECT_TRUE(black(0, y)) << y;
    EXPECT_TRUE(black(20, y)) << y;
    EXPECT_TRUE(black(40, y)) << y;
  }
  for (int x = 0; x <= 40; ++x) {
    EXPECT_TRUE(black(x, 0)) << x;
    EXPECT_TRUE(black(x, 20)) << x;
  }
  // No second line beside the shared one.
  for (int y = 3; y <= 17; ++y) {
    EXPECT_FALSE(black(19, y)) << y;
    EXPECT_FALSE(black(21, y)) << y;
  }
  // An empty grid draws nothing.
  QImage blank(10, 10, QImage::Format_RGB32);
  blank.fill(Qt::white);
  {
    QPainter painter(&blank);
    TMixerVideoTemplate empty;
    empty.AddCell(1, 0, 0, 1, 1);
    empty.Draw(painter, blank.rect());
  }
  EXPECT_EQ(blank.pixel(0, 0), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace quarv::conftest

// One screenshot per shipped skin of a representative drawing (skinned
// controls, skin sections, brushes, pens with caps, text, skin pictures),
// saved under <build>/screenshots/GuiDrawing/ for people to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DrawingTestSupport.h"
#include "quarv/EditPaintBox.h"
#include "quarv/PalvoPictures.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvBitmapList.h"
#include "quarv/QuarvBrush.h"
#include "quarv/QuarvFont.h"
#include "quarv/QuarvFontList.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvPen.h"
#include "quarv/QuarvPointFList.h"
#include "quarv/QuarvStringFormat.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/StockBrushes.h"

namespace quarv {
namespace {

// Draws what the owner-drawn controls draw, through the skin in force.
class DrawingSample : public QWidget {
 public:
  explicit DrawingSample(QWidget* parent) : QWidget(parent) { setFixedSize(360, 150); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    TSkinManager* skin = SkinObject().Manager();
    // Text in the skin's text colour (TColor is blue-green-red).
    const QColor text = palette().color(QPalette::WindowText);
    m_font.SetColor(static_cast<TColor>(text.blue() << 16 | text.green() << 8 | text.red()));
    const QString tabs[] = {QStringLiteral("ConfDataOpTabButton"), QStringLiteral("ConfDataOpTabButton")};
    for (int i = 0; i < 2; ++i) {
      const QRectF tab(10 + i * 105, 8, 100, 26);
      skin->PaintSection(p, tab, tabs[i], i == 1);
      TQuarvGpfn::DrawString(p, i == 0 ? QStringLiteral("Whiteboard") : QStringLiteral("Document"), m_font,
                             tab.adjusted(6, 0, -18, 0), &m_format);
      skin->PaintSection(p, QRectF(tab.right() - 16, tab.top() + 7, 12, 12),
                         QStringLiteral("ConfDataOpTabButtonClose"), i == 1);
    }
    TQuarvBrush hatch;
    hatch.SetBrushType(bteHatch);
    hatch.SetHatchStyle(HatchStyleDiagonalCross);
    hatch.SetHatchForeColor(skin->MainColor().rgba());
    QPainterPath rounded;
    TQuarvGpfn::MakeRoundRectPath(rounded, QRectF(10, 44, 90, 60), 8);
    p.fillPath(rounded, hatch.GetGPBrush());

    TQuarvPen pen;
    pen.SetWidth(4);
    pen.SetColor(skin->MainColor().rgba());
    pen.SetStartCap(lcdRoundAnchor);
    pen.SetEndCap(lcdArrowAnchor);
    pen.DrawLine(p, QPointF(120, 60), QPointF(220, 60));
    pen.SetStartCap(lcdDiamondAnchor);
    pen.SetEndCap(lcdSquareAnchor);
    pen.SetDashStyle(DashStyleDash);
    pen.DrawLines(p, {QPointF(120, 95), QPointF(170, 80), QPointF(220, 95)});

    TState4Picture& background = m_pictures.Conf().ConfUserListBg();
    for (int state = 0; state < 4; ++state) {
      const TQuarvBitmap& frame = background.GetStateBitmap(state);
      const QRectF row(240, 44 + state * 16, 110, 14);
      frame.DrawNineGrid(p, row, 0, 0, 0, 0);
      p.setPen(skin->MainColor());
      p.setBrush(Qt::NoBrush);
      p.drawRect(row);
    }
    TQuarvGpfn::DrawString(p, SkinObject().SkinName() + QStringLiteral(" skin"), m_font,
                           QRectF(10, 112, 340, 30), nullptr);
  }

 private:
  // Skin pictures keep the skin of their first use: a set per window.
  TPalvoPictures m_pictures;
  TQuarvFont m_font;
  TQuarvStringFormat m_format = [] {
    TQuarvStringFormat f;
    f.SetVertAlign(StringAlignmentCenter);
    f.SetTrimming(StringTrimmingEllipsisCharacter);
    return f;
  }();
};

TEST(SkinScreenshots, OneRepresentativeDrawingPerShippedSkin) {
  test::EnsureApp();
  paths::SetShippedDataDir(test::SourceDataDir());
  const QString folder = test::BuildDir() + QStringLiteral("/screenshots/GuiDrawing");
  ASSERT_TRUE(QDir().mkpath(folder));
  // A skin object made by an earlier test may name "Default" already, in
  // another folder: a real switch first.
  SkinObject().SetSkinName(QStringLiteral("Login"));
  QImage shots[2];
  const QString skins[] = {QStringLiteral("Default"), QStringLiteral("Login")};
  ASSERT_TRUE(SkinObject().GetSkinDirectory().startsWith(test::SourceDataDir()));
  for (int i = 0; i < 2; ++i) {
    SkinObject().SetSkinName(skins[i]);
    ASSERT_EQ(SkinObject().SkinName(), skins[i]);
    QWidget window;
    skinseam::Attach(&window, QStringLiteral("FORM"));  // a form's background, as the forms have
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Palvo: %1").arg(skins[i]), &window));
    auto* edit = new QLineEdit(QStringLiteral("Search contacts"), &window);
    layout->addWidget(edit);
    auto* paintBox = new TEditPaintBox(&window);
    paintBox->setFixedHeight(24);
    layout->addWidget(paintBox);
    layout->addWidget(new QPushButton(QStringLiteral("Send"), &window));
    layout->addWidget(new DrawingSample(&window));
    window.show();
    QApplication::processEvents();
    shots[i] = window.grab().toImage();
    ASSERT_FALSE(shots[i].isNull());
    EXPECT_TRUE(shots[i].save(QStringLiteral("%1/%2.png").arg(folder, skins[i])));
    // The paint box shows the skin's edit frame.
    const QImage box = paintBox->grab().toImage();
    EXPECT_NE(box.pixel(0, box.height() / 2), box.pixel(box.width() / 2, box.height() / 2));
  }
  EXPECT_NE(shots[0], shots[1]);
  qApp->setStyleSheet(QString());
  paths::SetShippedDataDir(QString());
}

}  // namespace
}  // namespace quarv

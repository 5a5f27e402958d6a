// Two monitors on Qt's offscreen platform: the second-screen window covers
// the other monitor and holds the data area in the standard and tile
// layouts and the tiled videos in the data-area layouts; it refuses to
// close; a lost connection covers both windows; videos dropped on it go to
// the conference window.

#include <QDropEvent>
#include <QMimeData>

#include "ConfTest.h"
#include "OffscreenScreens.h"
#include "quarv/ConfDisconnectAlphaFram.h"
#include "quarv/ConfDoubleScreenFrm.h"
#include "quarv/DragObject.h"
#include "quarv/ImMsgs.h"

namespace quarv::conftest {
namespace {

TEST(ConfDoubleScreen, TwoMonitorsSideBySide) {
  palvotest::EnsureQtApp();
  EXPECT_EQ(
      palvotest::RunOnOffscreenScreens(
          R"([{"name": "left", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1},
                    {"name": "right", "x": 1024, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "dpr": 1}])",
          QStringLiteral("PALVO_CONF_SCREENS_CHILD"), QStringLiteral("ConfDoubleScreenChild.*")),
      "");
}

// The child of the test above; skipped unless started by it.
class ConfDoubleScreenChild : public ConfTest {};

TEST_F(ConfDoubleScreenChild, TheSecondScreenHoldsWhatTheLayoutPutsThere) {
  if (qEnvironmentVariableIsEmpty("PALVO_CONF_SCREENS_CHILD"))
    GTEST_SKIP() << "started by TwoMonitorsSideBySide only";
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  TConfMainForm* form = OpenWindow(LayoutValue(cmleStandard, cdleVote, true));
  CloseQuestions();
  TConfDoubleScreenForm* second = form->DoubleScreenForm();
  ASSERT_NE(second, nullptr);
  struct Case {
    int layout;
    QWidget* held;
    QWidget* inMid;
    int tileMode;
  };
  const Case cases[] = {
      {LayoutValue(cmleStandard, cdleVote, true), form->pnlDataOp, form->pnlVideoList, 0},
      {LayoutValue(cmleVideoTile, cdleVote, true), form->pnlDataOp, form->pnlVideoList, 1},
      {LayoutValue(cmleDataOp, cdleVote, true), form->pnlVideoList, form->pnlDataOp, 1},
      {LayoutValue(cmleDataOpFullScreen, cdleVote, true), form->pnlVideoList, form->pnlDataOp, 1},
      {LayoutValue(cmleStandardFullScreen, cdleVote, true), form->pnlDataOp, form->pnlVideoList, 0},
  };
  for (const Case& c : cases) {
    SetLayout(c.layout);
    const std::string where = QString::number(c.layout, 16).toStdString();
    EXPECT_TRUE(second->isVisible()) << where;
    EXPECT_EQ(second->geometry(), screens.at(1)->geometry()) << where;
    EXPECT_EQ(form->screen(), screens.at(0)) << where;
    EXPECT_EQ(c.held->parentWidget(), second) << where;
    EXPECT_TRUE(c.held->isVisible()) << where;
    EXPECT_EQ(c.held->geometry(), second->rect()) << where;
    EXPECT_EQ(c.inMid->parentWidget(), form->pnlMid) << where;
    EXPECT_EQ(m_app->Conf().VideoTileMode, c.tileMode) << where;
    EXPECT_TRUE(form->DataFrame(cdleVote)->isVisibleTo(form->pnlDataOp)) << where;
  }

  // Alt+F4 (a close request) changes nothing.
  second->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(second->isVisible());

  // A lost connection covers both windows; the login and the conference bring them back.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  EXPECT_NE(form->DisconnectFrame(), nullptr);
  ASSERT_NE(second->DisconnectFrame(), nullptr);
  EXPECT_EQ(second->DisconnectFrame()->geometry(), second->rect());
  TImMeLoginResultMsg back;
  back.LoginResult = 0;
  m_app->Bus().Send(back);
  EXPECT_EQ(second->DisconnectFrame(), nullptr);
  EXPECT_EQ(form->DisconnectFrame(), nullptr);

  // The main window on the right monitor: the second screen is the left one.
  SetLayout(LayoutValue(cmleStandard, cdleVote, true));
  Conf()->Layout().DoubleScreenPosition = dspMainAtRight;
  m_app->Conf().LayoutChanged(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(second->geometry(), screens.at(0)->geometry());
  EXPECT_EQ(form->geometry(), screens.at(1)->availableGeometry());

  // Double screen off: the second screen hides, the data area comes home.
  SetLayout(LayoutValue(cmleDataOp, cdleVote, false));
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(form->pnlDataOp->parentWidget(), form->pnlMid);
  EXPECT_EQ(form->pnlVideoList->parentWidget(), form->pnlMid);
  EXPECT_TRUE(form->pnlDataOp->isVisible());
  EXPECT_EQ(form->DoubleScreenForm(), second);

  // A video dropped on it reaches the conference window at the screen point; other data does not.
  ASSERT_TRUE(static_cast<bool>(second->OnVideoDrop));
  QList<QPoint> dropped;
  second->OnVideoDrop = [&](const QPoint& at) { dropped << at; };
  for (const QString& format : {QStringLiteral("text/plain"), TDragObject::kVideoPictureMimeType}) {
    QMimeData data;
    data.setData(format, QByteArrayLiteral("picture"));
    QDragEnterEvent enter(QPoint(50, 60), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(second, &enter);
    QDropEvent drop(QPointF(50, 60), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(second, &drop);
  }
  EXPECT_EQ(dropped, QList<QPoint>{second->mapToGlobal(QPoint(50, 60))});
}

}  // namespace
}  // namespace quarv::conftest

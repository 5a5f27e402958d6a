// The conference window as users meet it: its texts in both languages, the
// skins it is painted in, the keyboard, and its screenshots in the
// standard, video-tile and data-area layouts and with the overlay of a lost
// connection.

#include <QToolButton>

#include "ConfTest.h"
#include "quarv/ConfDisconnectAlphaFram.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfTitleBarFram.h"

namespace quarv::conftest {
namespace {

class ConfWindowLookTest : public ConfTest {
 protected:
  // A window in the layout, its question answered, laid out.
  TConfMainForm* Window(int layout) {
    TConfMainForm* form = OpenWindow(layout);
    CloseQuestions();
    form->resize(1024, 700);
    QCoreApplication::processEvents();
    return form;
  }
  void Free(QWidget* window) {
    PostWindowMessage(window, kWmClose, 100, 100);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

TEST_F(ConfWindowLookTest, EveryTextIsTranslated) {
  TConfMainForm* form = Window(LayoutValue(cmleStandardFullScreen));
  EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
  Free(form);
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  ResetStringTables();
  form = Window(LayoutValue(cmleStandardFullScreen));
  EXPECT_EQ(palvotest::HanTexts(form), QStringList());
  EXPECT_EQ(form->acExitFullScreen->text(), QStringLiteral("Exit full screen"));
  EXPECT_EQ(form->btnExitFullScreen->accessibleName(), form->acExitFullScreen->text());
  TConfServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  TImServerDisconnectedMsg imLost;
  m_app->Bus().Send(imLost);
  form->UpdateCaption();
  EXPECT_EQ(form->windowTitle(), kSubject + QStringLiteral("  Disconnected"));
  EXPECT_EQ(palvotest::HanTexts(form), QStringList());
}

// A skin change repaints the title bar in the other skin's colours.
TEST_F(ConfWindowLookTest, ASkinChangeRepaintsTheWindow) {
  TConfMainForm* form = Window(LayoutValue(cmleStandard));
  auto probe = [&] {
    const QImage picture = form->pnlTitleBar->grab().toImage();
    return picture.pixelColor(picture.width() - 4, picture.height() / 2);
  };
  const QColor light = probe();
  SetSkin(TSkinObject::LoginSkinName());
  const QColor dark = probe();
  EXPECT_NE(light, dark);
  EXPECT_LT(dark.lightness(), light.lightness());
}

// Tab reaches the window's buttons; each has a name for screen readers.
TEST_F(ConfWindowLookTest, TheControlsAreReachedWithTab) {
  TConfMainForm* form = Window(LayoutValue(cmleStandardFullScreen, cdleWBoard, false, true, true, false));
  form->activateWindow();
  QApplication::setActiveWindow(form);
  QList<QWidget*> reached;
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : form, Qt::Key_Tab);
    if (QWidget* focus = QApplication::focusWidget()) reached << focus;
  }
  EXPECT_TRUE(reached.contains(form->btnExitFullScreen));
  for (QToolButton* button : {form->btnExitFullScreen, form->btnShowVideoList})
    EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
  // The keyboard opens the exit button's menu where a click would.
  form->btnExitFullScreen->setFocus();
  QTest::keyClick(form->btnExitFullScreen, Qt::Key_Space);
  EXPECT_EQ(menus.size(), 1u);
}

TEST_F(ConfWindowLookTest, Screenshots) {
  const std::pair<const char*, int> layouts[] = {
      {"window-standard", LayoutValue(cmleStandard)},
      {"window-videotile", LayoutValue(cmleVideoTile)},
      {"window-dataop", LayoutValue(cmleDataOp, cdleWBoard)},
  };
  for (const auto& [name, layout] : layouts) {
    SaveScreenshots(
        QString::fromLatin1(name),
        [&, layout = layout]() -> QWidget* {
          TConfMainForm* form = Window(layout);
          Conf()->ChairUserID = kMyId;
          m_app->Conf().LayoutChanged(false);
          QCoreApplication::processEvents();
          return form;
        },
        [this](QWidget* window) { Free(window); });
  }
  // The overlay of a lost connection, in the default skin and English.
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  TConfMainForm* form = Window(LayoutValue(cmleStandard));
  TConfServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  QCoreApplication::processEvents();
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("window-disconnected-Default-en_us")));
}

}  // namespace
}  // namespace quarv::conftest

// The mixer selection dialog: its grid of templates with the mouse and the
// keyboard, what it answers, an empty template list, closing when the
// conference window goes or the mixer right is withdrawn, the title bar's
// action that creates the mixer, translation and screenshots.

#include <QComboBox>
#include <QTableWidget>
#include <QTimer>

#include "ConfTest.h"
#include "quarv/ConfSelectMixerVideoFrm.h"
#include "quarv/ConfTitleBarFram.h"
#include "quarv/MixerVideoTemplateList.h"
#include "quarv/QuarvPaths.h"
#include "quarv/UIQMsgs.h"

namespace quarv::conftest {
namespace {

// Hidden dialogs do not count, so a null result also tells a test that the dialog has closed.
TConfSelectMixerVideoForm* OpenDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<TConfSelectMixerVideoForm*>(widget); dialog && dialog->isVisible())
      return dialog;
  return nullptr;
}

// Gives each test a shown owner window for the dialog and puts the shared template list back
// afterwards.
class ConfSelectMixerVideoTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    m_owner = std::make_unique<QWidget>();
    m_owner->show();
  }
  void TearDown() override {
    // The list lives as long as the process, so a test that empties it would otherwise leave the
    // following tests without templates.
    MixerVideoTemplates().LoadProgramTemplates(
        paths::ShippedPath(QLatin1String(TMixerVideoTemplateList::kFileName)));
    // The owner takes any dialog still parented to it along, and does so while the base fixture is
    // still up.
    m_owner.reset();
    ConfTest::TearDown();
  }

  // Runs Execute with the dialog answered by answer (from the event loop).
  bool Run(const std::function<void(TConfSelectMixerVideoForm*)>& answer, int& layout, int& width,
           int& height, int& rate) {
    // Execute does not return until the dialog is closed, so the answer is queued beforehand and
    // runs inside the dialog's own event loop.
    QTimer::singleShot(0, [answer] {
      TConfSelectMixerVideoForm* dialog = OpenDialog();
      ASSERT_NE(dialog, nullptr);
      answer(dialog);
    });
    return TConfSelectMixerVideoForm::Execute(m_owner.get(), layout, width, height, rate);
  }

  // The pointer moved over the grid (the offscreen platform moves no cursor).
  static void MoveTo(TConfSelectMixerVideoForm* dialog, const QPoint& at) {
    // A table gets its mouse events through its viewport, and the positions are in viewport
    // coordinates.
    QWidget* viewport = dialog->grdMixers->viewport();
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
  }
  static void DoubleClick(TConfSelectMixerVideoForm* dialog, const QPoint& at) {
    QWidget* viewport = dialog->grdMixers->viewport();
    // A double click starts with an ordinary click, which selects the cell; the double click event
    // then follows on the same spot.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &dbl);
  }

  // visualRect answers in viewport coordinates, which is what the mouse helpers expect.
  static QPoint CellCentre(TConfSelectMixerVideoForm* dialog, int row, int col) {
    return dialog->grdMixers->visualRect(dialog->grdMixers->model()->index(row, col)).center();
  }

  std::unique_ptr<QWidget> m_owner;
};

TEST_F(ConfSelectMixerVideoTest, TheGridOffersNineTemplatesAndNeverSelectsAnEmptyCell) {
  auto* dialog = CreateForm<TConfSelectMixerVideoForm>(m_owner.get());
  dialog->show();
  QCoreApplication::processEvents();
  // Nine templates in four columns need three rows: 4 + 4 + 1, so only the first cell of the last
  // row is filled.
  ASSERT_EQ(dialog->grdMixers->rowCount(), 3);
  ASSERT_EQ(dialog->grdMixers->columnCount(), 4);
  EXPECT_TRUE(dialog->grdMixers->hasFocus());
  EXPECT_EQ(dialog->grdMixers->columnWidth(0), dialog->grdMixers->viewport()->width() / 4);
  EXPECT_TRUE(dialog->btnOk->isEnabled());

  // The keyboard as a table: each key from the selection the last one left.
  struct Step {
    Qt::Key key;
    int row, col;
  };
  // Each entry holds the key and the cell expected after it. The selection does not wrap at the
  // edges, and a key that would lead to an empty cell changes nothing: Down from (1, 3) stays
  // there because (2, 3) is empty, and so does Right from (2, 0).
  const Step steps[] = {{Qt::Key_Left, 0, 0},  {Qt::Key_Up, 0, 0},    {Qt::Key_Right, 0, 1},
                        {Qt::Key_Right, 0, 2}, {Qt::Key_Right, 0, 3}, {Qt::Key_Right, 0, 3},
                        {Qt::Key_Down, 1, 3},  {Qt::Key_Down, 1, 3},  {Qt::Key_Left, 1, 2},
                        {Qt::Key_Left, 1, 1},  {Qt::Key_Left, 1, 0},  {Qt::Key_Down, 2, 0},
                        {Qt::Key_Right, 2, 0}, {Qt::Key_Down, 2, 0},  {Qt::Key_Up, 1, 0}};
  for (const Step& step : steps) {
    QTest::keyClick(dialog->grdMixers, step.key);
    EXPECT_EQ(std::pair(dialog->SelectedRow(), dialog->SelectedCol()), std::pair(step.row, step.col))
        << "after key " << step.key;
  }

  // The mouse: a template's cell is hovered and selected, an empty one neither.
  QWidget* viewport = dialog->grdMixers->viewport();
  MoveTo(dialog, CellCentre(dialog, 2, 0));
  EXPECT_EQ(std::pair(dialog->HotRow(), dialog->HotCol()), std::pair(2, 0));
  MoveTo(dialog, CellCentre(dialog, 2, 2));
  // Moving onto an empty cell also clears the earlier hot cell; -1 stands for none.
  EXPECT_EQ(std::pair(dialog->HotRow(), dialog->HotCol()), std::pair(-1, -1));
  QTest::mouseClick(viewport, Qt::LeftButton, {}, CellCentre(dialog, 2, 2));
  // The click on the empty cell leaves (1, 0), the cell where the last key ended.
  EXPECT_EQ(std::pair(dialog->SelectedRow(), dialog->SelectedCol()), std::pair(1, 0));
  QTest::mouseClick(viewport, Qt::LeftButton, {}, CellCentre(dialog, 0, 2));
  EXPECT_EQ(std::pair(dialog->SelectedRow(), dialog->SelectedCol()), std::pair(0, 2));

  // The selected cell is drawn on the highlight, the others on white.
  const QImage picture = viewport->grab().toImage();
  const QRect selected = dialog->grdMixers->visualRect(dialog->grdMixers->model()->index(0, 2));
  // Six pixels in, the highlight shows; one pixel in, the cell is still white, so the highlight
  // does not reach the cell's border.
  EXPECT_EQ(picture.pixelColor(selected.left() + 6, selected.top() + 6),
            dialog->palette().color(QPalette::Highlight));
  EXPECT_EQ(picture.pixelColor(selected.left() + 1, selected.top() + 1), QColor(Qt::white));
  delete dialog;
}

// Runs the dialog once per case and compares the return value and all four outputs. A refused
// dialog must leave the outputs alone, which shows as -1 in the expected values.
TEST_F(ConfSelectMixerVideoTest, ExecuteAnswersTheChosenLayoutSizeAndFrameRate) {
  struct Case {
    const char* what;
    std::function<void(TConfSelectMixerVideoForm*)> answer;
    bool ok;
    int layout, width, height, rate;
  };
  const Case cases[] = {
      {"OK at once", [](TConfSelectMixerVideoForm* d) { d->btnOk->click(); }, true, 2, 320, 240, 15},
      {"layout 131 at 1920 x 1080 and 25 by the keyboard",
       [](TConfSelectMixerVideoForm* d) {
         // From (0, 0) these keys lead to (1, 0) and on to (1, 3). That is index 1 * 4 + 3 = 7,
         // and the eighth template offered is layout 131.
         for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right})
           QTest::keyClick(d->grdMixers, key);
         d->cbxSizeFormat->setCurrentIndex(4);
         d->cbxFrameRate->setCurrentIndex(10);
         QTest::keyClick(d->grdMixers, Qt::Key_Return);
       },
       true, 131, 1920, 1080, 25},
      {"a double click on layout 4 at 704 x 576",
       [](TConfSelectMixerVideoForm* d) {
         d->cbxSizeFormat->setCurrentIndex(1);
         // Cell (0, 1) is the second template, layout 4. The double click alone accepts the
         // dialog, without OK.
         DoubleClick(d, CellCentre(d, 0, 1));
       },
       true, 4, 704, 576, 15},
      {"a frame rate that is not a number",
       [](TConfSelectMixerVideoForm* d) {
         // An entry that cannot be read as a number yields 15, the same rate as the untouched
         // dialog.
         d->cbxFrameRate->addItem(QStringLiteral("fast"));
         d->cbxFrameRate->setCurrentIndex(d->cbxFrameRate->count() - 1);
         d->btnOk->click();
       },
       true, 2, 320, 240, 15},
      {"Esc", [](TConfSelectMixerVideoForm* d) { QTest::keyClick(d->grdMixers, Qt::Key_Escape); }, false, -1,
       -1, -1, -1},
      {"the conference window goes",
       [this](TConfSelectMixerVideoForm*) {
         TUIConfMainFormDestroyedMsg gone;
         // Sent while Execute is still waiting, so the dialog has to close itself and count as
         // cancelled.
         m_app->Bus().Send(gone);
       },
       false, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    // Reset for every case, so that a value left by the previous one cannot pass as an answer.
    int layout = -1, width = -1, height = -1, rate = -1;
    EXPECT_EQ(Run(c.answer, layout, width, height, rate), c.ok) << c.what;
    EXPECT_EQ((std::array{layout, width, height, rate}), (std::array{c.layout, c.width, c.height, c.rate}))
        << c.what;
    // A dialog still open here would be found by OpenDialog in the next case.
    EXPECT_EQ(OpenDialog(), nullptr) << c.what;
  }
  int layout = 0, width = 0, height = 0, rate = 0;
  // Nothing is queued to answer a dialog, so without an owner Execute has to return false on its
  // own.
  EXPECT_FALSE(TConfSelectMixerVideoForm::Execute(nullptr, layout, width, height, rate));
}

TEST_F(ConfSelectMixerVideoTest, WithdrawingTheMixerRightClosesItWithANotice) {
  // The right is granted first, so that there is something to withdraw while the dialog is open.
  m_app->Me()->PermissionInfo().CanVideoMixer = true;
  int layout = -1, width = -1, height = -1, rate = -1;
  const auto withdraw = [this](TConfSelectMixerVideoForm* d) {
    // Another member's change and another kind of change leave it open.
    TUIIMUserBaseInfoChangedMsg other;
    other.UserID = kBobId;
    other.InfoTypes = TUserBaseInfoTypeSet{ubiPermission};
    // The right is already gone when the message about the other member arrives. The dialog
    // staying open shows that it reacts to the user ID in the message and not just to the current
    // right.
    m_app->Me()->PermissionInfo().CanVideoMixer = false;
    m_app->Bus().Send(other);
    EXPECT_TRUE(d->isVisible());
    TUIIMUserBaseInfoChangedMsg mine;
    mine.UserID = kMyId;
    mine.InfoTypes = TUserBaseInfoTypeSet{ubiPermission};
    m_app->Bus().Send(mine);
  };
  EXPECT_FALSE(Run(withdraw, layout, width, height, rate));
  EXPECT_EQ(layout, -1);
  bool notice = false;
  // The notice is a window of its own and is looked up by class name, after the dialog has closed.
  for (QWidget* widget : QApplication::topLevelWidgets())
    notice = notice || widget->inherits("quarv::TSimpleTextReminderForm");
  EXPECT_TRUE(notice);
}

TEST_F(ConfSelectMixerVideoTest, AnEmptyTemplateListShowsAnEmptyGridAndKeepsOkDisabled) {
  // Emptied before the dialog is created, so that it starts without templates; TearDown fills the
  // list again.
  MixerVideoTemplates().Clear();
  auto* dialog = CreateForm<TConfSelectMixerVideoForm>(m_owner.get());
  dialog->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog->grdMixers->rowCount(), 0);
  EXPECT_FALSE(dialog->btnOk->isEnabled());
  // With no cell to select, the arrow key must do no harm and Return must not accept the dialog.
  QTest::keyClick(dialog->grdMixers, Qt::Key_Right);
  QTest::keyClick(dialog->grdMixers, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  int layout = -1, width = -1, height = -1, rate = -1;
  // Without a selection Result returns false and writes nothing to its arguments.
  EXPECT_FALSE(dialog->Result(layout, width, height, rate));
  EXPECT_EQ(layout, -1);
  delete dialog;
}

TEST_F(ConfSelectMixerVideoTest, TheChairMenuCreatesTheMixerUnderANewId) {
  // Set before the window opens, so the chair menu offers the action from the start.
  m_app->Me()->PermissionInfo().CanVideoMixer = true;
  TConfMainForm* form = OpenWindow(LayoutValue(cmleStandard), kMyId);
  CloseQuestions();
  TConfTitleBarFrame* bar = form->TitleBarFrame();
  // The action's state is read after the menu button has been pressed.
  QTest::keyClick(bar->btnChairMenu, Qt::Key_Space);
  EXPECT_TRUE(bar->acConfCreateMixerVideo->isVisible());
  EXPECT_TRUE(bar->acConfCreateMixerVideo->isEnabled());
  // Queued before the trigger below, which does not come back until the dialog is answered.
  QTimer::singleShot(0, [] {
    TConfSelectMixerVideoForm* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // One step right from (0, 0) selects layout 4; size and rate stay at their defaults, which
    // gives the 4, 320, 240 and 15 in the request.
    QTest::keyClick(dialog->grdMixers, Qt::Key_Right);
    QTest::keyClick(dialog->grdMixers, Qt::Key_Return);
  });
  const QStringList made = appcoretest::RequestTexts(
      Recorder(), [&] { bar->acConfCreateMixerVideo->trigger(); }, {"VideoMixerCreate"});
  ASSERT_EQ(made.size(), 1);
  // The ID differs from run to run, so only its form is checked: 36 hexadecimal digits and
  // hyphens.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^VideoMixerCreate\\([0-9A-F-]{36}\\|4\\|320\\|240\\|15\\)$"),
                                 QRegularExpression::CaseInsensitiveOption)
                  .match(made[0])
                  .hasMatch())
      << made[0].toStdString();
  // Cancelled: nothing is sent.
  QTimer::singleShot(0, [] { OpenDialog()->btnCancel->click(); });
  EXPECT_EQ(appcoretest::RequestTexts(Recorder(), [&] { bar->acConfCreateMixerVideo->trigger(); },
                                      {"VideoMixerCreate"}),
            QStringList());
  // A mixer among the members: one mixed video per conference.
  TUser* mixer = appcoretest::NewRegisteredUser(*m_app, 8199, QStringLiteral("Mixer"));
  mixer->BaseInfo().AccountType = 6;
  m_app->Conf().Members().Add(mixer);
  // The menu is opened again because the member was added after the previous check.
  QTest::keyClick(bar->btnChairMenu, Qt::Key_Space);
  EXPECT_FALSE(bar->acConfCreateMixerVideo->isEnabled());
  m_app->Conf().Members().Remove(mixer);
}

TEST_F(ConfSelectMixerVideoTest, EveryTextIsTranslatedAndTheDialogIsDrawnInEverySkin) {
  auto* dialog = CreateForm<TConfSelectMixerVideoForm>(m_owner.get());
  EXPECT_EQ(palvotest::MissingLanguageKeys(dialog), QStringList());
  EXPECT_EQ(dialog->cbxSizeFormat->itemText(4), QStringLiteral("1920 X 1080"));
  delete dialog;
  {
    // The English texts apply while this object lives, so the dialog is created inside the block,
    // after the first one has been deleted.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    dialog = CreateForm<TConfSelectMixerVideoForm>(m_owner.get());
    EXPECT_EQ(palvotest::HanTexts(dialog), QStringList());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Create mixed video"));
    delete dialog;
  }
  SaveScreenshots(
      QStringLiteral("mixer-select"),
      [&]() -> QWidget* {
        auto* shown = CreateForm<TConfSelectMixerVideoForm>(m_owner.get());
        shown->show();
        // Selects (0, 1) and then hovers (1, 1), so that both the selected and the hot look appear
        // in the picture.
        QTest::keyClick(shown->grdMixers, Qt::Key_Right);
        MoveTo(shown, CellCentre(shown, 1, 1));
        return shown;
      },
      [](QWidget* window) { delete window; });
}

}  // namespace
}  // namespace quarv::conftest

/*
 * Checks the common dialogs, message boxes, full-screen switching and list views against real Qt
 * widgets, without anyone there to answer. Dialog code runs its dialogs through the RunDialog hook
 * of the services object, so each test installs a runner that inspects the dialog, changes it if
 * needed and returns the result a user would have given. The owner window stands on the second
 * screen, which lets the position checks tell the active monitor from the first one. Because the
 * runner is called inside Execute, state such as the modal level is read there and compared again
 * after the call.
 */
#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "FormsTestSupport.h"
#include "quarv/BaseFrm.h"
#include "quarv/GuiServices.h"
#include "quarv/IconSet.h"
#include "quarv/ModalBracket.h"
#include "quarv/QuarvColorDialog.h"
#include "quarv/QuarvCustomControl.h"
#include "quarv/QuarvFontDialog.h"
#include "quarv/QuarvOpenDialog.h"
#include "quarv/QuarvOpenPictureDialog.h"
#include "quarv/QuarvPathDialog.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSaveDialog.h"
#include "quarv/QuarvSavePictureDialog.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/TntOrderListView.h"

namespace quarv::test {
namespace {

// A shown window on the second screen, active, and a runner that the test sets.
class VclUtils : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be noticed here
    // before any window is made.
    if (IsSkipped()) return;
    m_owner = new QDialog(nullptr, Qt::Window);
    // The offset from the second screen's left edge puts the window wholly on that screen, which
    // the placement tests rely on.
    m_owner->setGeometry(kScreenTwo.left() + 40, 60, 500, 400);
    m_owner->show();
    m_owner->activateWindow();
    // Activation arrives as an event, so it must be processed before the active window is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), m_owner);
  }
  void TearDown() override {
    // The pointer may be null here, after a skipped SetUp or a test that destroyed the owner, and
    // deleting null does nothing.
    delete m_owner;
    FormsTest::TearDown();
  }

  void SetDialogRunner(std::function<int(QDialog&)> runner) { m_services->RunDialog = std::move(runner); }
  // Shows the dialog without waiting, lets the check look at it, answers the result.
  void RunWith(std::function<void(QDialog&)> check, int result) {
    // The check runs between show and hide, so it sees the final geometry and any change it makes
    // counts as the user's input. The given result is returned whatever the check finds.
    SetDialogRunner([check = std::move(check), result](QDialog& dialog) {
      dialog.show();
      check(dialog);
      dialog.hide();
      return result;
    });
  }

  // Holds the hooks for one test; a runner set in one test does not carry over to the next.
  TGuiServicesScope m_services;
  // A test that deletes the window itself must set this to null, or TearDown would delete it
  // twice.
  QDialog* m_owner = nullptr;
};

TEST_F(VclUtils, DialogPositionIsCentredAcrossAndAThirdDown) {
  // Half of the spare width goes to the left and a third of the spare height above. For a dialog
  // of 400 by 300 this gives 440 across and (1024 - 300) / 3 = 241 down.
  EXPECT_EQ(TQuarvVclfn::DialogPosition(kScreenTwo, QSize(400, 300)),
            QPoint(kScreenTwo.left() + 440, (1024 - 300) / 3));
  // A dialog larger than its screen gets a negative position instead of being moved to the edge:
  // (1024 - 1100) / 2 = -38, and (768 - 800) / 3 = -10 after rounding towards zero.
  EXPECT_EQ(TQuarvVclfn::DialogPosition(QRect(0, 0, 1024, 768), QSize(1100, 800)), QPoint(-38, -10));
}

TEST_F(VclUtils, CommonDialogsRunModalForTheOwnerOnTheActiveMonitor) {
  struct Case {
    const char* name;
    std::function<bool()> execute;
  };
  // Each entry builds its dialog object only when called, so every run starts from default
  // settings.
  const Case cases[] = {
      {"colour", [this] { return TQuarvColorDialog().Execute(m_owner); }},
      {"font", [this] { return TQuarvFontDialog().Execute(m_owner); }},
      {"open", [this] { return TQuarvOpenDialog().Execute(m_owner); }},
      {"save picture", [this] { return TQuarvSavePictureDialog().Execute(m_owner); }},
      {"folder", [this] { return TQuarvPathDialog().Execute(m_owner); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The offscreen platform activates no window when a dialog goes.
    m_owner->activateWindow();
    // The owner must be active again before the next case, because the expected position depends
    // on the active window's monitor.
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), m_owner);
    // These start with values that differ from the expected ones, so a runner that is not called,
    // or a dialog of an unknown class, makes the test fail.
    QRect shown;
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    bool native = true;
    int level = 0;
    RunWith(
        [&](QDialog& dialog) {
          shown = dialog.frameGeometry();
          parent = dialog.parentWidget();
          modality = dialog.windowModality();
          // Read while the dialog runs, because the level is back to 0 once Execute returns.
          level = TQuarvVclfn::ModalLevel();
          if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            native = !files->testOption(QFileDialog::DontUseNativeDialog);
          } else if (auto* colors = qobject_cast<QColorDialog*>(&dialog)) {
            native = !colors->testOption(QColorDialog::DontUseNativeDialog);
          } else if (auto* fonts = qobject_cast<QFontDialog*>(&dialog)) {
            native = !fonts->testOption(QFontDialog::DontUseNativeDialog);
          }
        },
        QDialog::Rejected);
    EXPECT_FALSE(c.execute()) << "cancelled";
    // The expected place is worked out from the size the dialog really had, so the test does not
    // depend on fonts or style.
    EXPECT_EQ(shown.topLeft(), TQuarvVclfn::DialogPosition(kScreenTwo, shown.size()));
    EXPECT_EQ(parent, m_owner);
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_FALSE(native);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(TQuarvVclfn::ModalLevel(), 0);
  }
}

TEST_F(VclUtils, SelectColorPresetsAndWritesBackOnConfirmation) {
  QColor color(10, 20, 30);
  // Custom colours travel as lines of name and hexadecimal value, with ColorA as slot 0. The
  // digits are in the order blue, green, red, so 0000FF is pure red. Names and digits may be in
  // either case, and a slot that is absent or unreadable becomes white.
  QString custom = QStringLiteral("ColorB=0000FF\ncolorc=00ff00\nColorD=nonsense");
  RunWith(
      [](QDialog& dialog) {
        auto& colors = static_cast<QColorDialog&>(dialog);
        EXPECT_EQ(colors.currentColor(), QColor(10, 20, 30));
        EXPECT_EQ(QColorDialog::customColor(0), QColor(Qt::white)) << "absent";
        EXPECT_EQ(QColorDialog::customColor(1), QColor(255, 0, 0)) << "blue, green, red order";
        EXPECT_EQ(QColorDialog::customColor(2), QColor(0, 255, 0));
        EXPECT_EQ(QColorDialog::customColor(3), QColor(Qt::white)) << "unreadable";
        colors.setCurrentColor(QColor(1, 2, 3));
        // Slot 15 is ColorP, and the red, green and blue parts 12, 34 and 56 come out reversed as
        // 563412.
        QColorDialog::setCustomColor(15, QColor(0x12, 0x34, 0x56));
      },
      QDialog::Accepted);
  ASSERT_TRUE(TQuarvVclfn::SelectColor(m_owner, color, custom));
  EXPECT_EQ(color, QColor(1, 2, 3));
  const QStringList lines = custom.split(QLatin1Char('\n'));
  // All sixteen slots are written back, white ones too, although only three lines went in.
  ASSERT_EQ(lines.size(), 16);
  EXPECT_EQ(lines.at(0), QStringLiteral("ColorA=FFFFFF"));
  EXPECT_EQ(lines.at(1), QStringLiteral("ColorB=0000FF"));
  EXPECT_EQ(lines.at(15), QStringLiteral("ColorP=563412"));

  // The colour is changed to red before cancelling, to show that a change made in the dialog does
  // not reach the caller's variables.
  RunWith([](QDialog& dialog) { static_cast<QColorDialog&>(dialog).setCurrentColor(Qt::red); },
          QDialog::Rejected);
  const QString before = custom;
  EXPECT_FALSE(TQuarvVclfn::SelectColor(m_owner, color, custom));
  EXPECT_EQ(color, QColor(1, 2, 3));
  EXPECT_EQ(custom, before);
}

TEST_F(VclUtils, SelectFontTakesScalableFontsOnly) {
  QFont font(QStringLiteral("DejaVu Sans"), 11);
  RunWith(
      [](QDialog& dialog) {
        auto& fonts = static_cast<QFontDialog&>(dialog);
        EXPECT_TRUE(fonts.testOption(QFontDialog::ScalableFonts));
        EXPECT_EQ(fonts.currentFont().pointSize(), 11);
        // A copy of the current font is changed, so only the size differs from the preset.
        QFont chosen = fonts.currentFont();
        chosen.setPointSize(14);
        fonts.setCurrentFont(chosen);
      },
      QDialog::Accepted);
  ASSERT_TRUE(TQuarvVclfn::SelectFont(m_owner, font));
  EXPECT_EQ(font.pointSize(), 14);
}

TEST_F(VclUtils, SelectFolderStartsEmptyForAMissingPathAndAnswersWithATrailingSlash) {
  QTemporaryDir dir;
  const QString chosen = dir.filePath(QStringLiteral("chosen"));
  ASSERT_TRUE(QDir().mkpath(chosen));
  // The path is never created, so the dialog has to open somewhere else.
  QString path = dir.filePath(QStringLiteral("missing"));
  QString started;
  RunWith(
      [&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        started = files.directory().absolutePath();
        EXPECT_EQ(files.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(files.testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(files.windowTitle(), QStringLiteral("选择文件夹"));
        // Nothing is selected, so the answer is the folder the dialog stands in.
        files.setDirectory(chosen);
      },
      QDialog::Accepted);
  ASSERT_TRUE(TQuarvVclfn::SelectFolder(m_owner, QStringLiteral("选择文件夹"), path));
  EXPECT_NE(started, dir.filePath(QStringLiteral("missing")));
  // The slash is added by SelectFolder, as the folder was set without one.
  EXPECT_EQ(path, chosen + QLatin1Char('/'));

  // An existing path is where the browser opens.
  RunWith([&](QDialog& dialog) { started = static_cast<QFileDialog&>(dialog).directory().absolutePath(); },
          QDialog::Rejected);
  // The path now ends in a slash from the first call and must still be accepted as a starting
  // point. Cancelling leaves it as it was.
  EXPECT_FALSE(TQuarvVclfn::SelectFolder(m_owner, QString(), path));
  EXPECT_EQ(started, chosen);
  EXPECT_EQ(path, chosen + QLatin1Char('/'));
}

TEST_F(VclUtils, FileDialogFiltersAndOptions) {
  struct Case {
    QString filter;
    QStringList expected;
  };
  const Case cases[] = {
      {QStringLiteral("文本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*"),
       {QStringLiteral("文本文件 (*.txt)"), QStringLiteral("所有文件 (*)")}},
      // The patterns a description names are shown once, as the dialog lists them.
      {QStringLiteral("History files (*.db9)|*.db9|所有文件(*.*)|*.*"),
       {QStringLiteral("History files (*.db9)"), QStringLiteral("所有文件 (*)")}},
      {QStringLiteral("Notes (plain)|*.txt"), {QStringLiteral("Notes (plain) (*.txt)")}},
      {QStringLiteral("Pictures|*.png;*.jpg; *.gif"), {QStringLiteral("Pictures (*.png *.jpg *.gif)")}},
      {QStringLiteral("dangling"), {}},
      {QString(), {}},
  };
  // The filter string is a row of description and pattern pairs split by bars. Patterns are split
  // at semicolons and trimmed, so *.png;*.jpg; *.gif becomes (*.png *.jpg *.gif), and *.* becomes
  // *. Brackets that repeat the patterns are dropped from the description, but "(plain)" is kept.
  // A description without patterns gives no filter.
  for (const Case& c : cases) EXPECT_EQ(TQuarvFileDialog::ConvertFilter(c.filter), c.expected);

  QTemporaryDir dir;
  const QString one = dir.filePath(QStringLiteral("one.txt"));
  const QString two = dir.filePath(QStringLiteral("two.txt"));
  // The files are really created, since the dialog runs in a mode that accepts existing files
  // only.
  for (const QString& name : {one, two}) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // The shipped icons, for the dialog's pictures.
  paths::SetShippedDataDir(qEnvironmentVariable("PALVO_SOURCE_DIR") + QStringLiteral("/data/"));
  TQuarvOpenDialog open;
  open.InitialDir = dir.path();
  open.Filter = QStringLiteral("Text|*.txt|All|*.*");
  // The index counts from 1, so 2 selects "All (*)" at the start; picking the Text filter in the
  // runner brings it back as 1.
  open.FilterIndex = 2;
  open.AllowMultiSelect = true;
  // Not shown: the file name box takes typed names only while it has no focus.
  SetDialogRunner([&](QDialog& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(files.selectedNameFilter(), QStringLiteral("All (*)"));
    EXPECT_EQ(files.directory().absolutePath(), dir.path());
    // Folders and files in the pictures of the icon set.
    EXPECT_NE(files.iconProvider(), nullptr);
    if (files.iconProvider() != nullptr) {
      const QIcon folder = files.iconProvider()->icon(QAbstractFileIconProvider::Folder);
      EXPECT_FALSE(folder.isNull());
      // QIcon has no comparison of its own, so both icons are drawn at 22 pixels and their images
      // compared.
      EXPECT_EQ(folder.pixmap(22).toImage(), TIconSet::Icon(QStringLiteral("folder")).pixmap(22).toImage());
      EXPECT_EQ(files.iconProvider()->icon(QFileInfo(one)).pixmap(22).toImage(),
                TIconSet::Icon(QStringLiteral("text-x-generic")).pixmap(22).toImage());
    }
    files.selectNameFilter(QStringLiteral("Text (*.txt)"));
    // Several names are given in quotes, as a user would type them, and are taken relative to the
    // current directory.
    files.selectFile(QStringLiteral("\"one.txt\" \"two.txt\""));
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(open.Execute(m_owner));
  EXPECT_EQ(open.Files, (QStringList{one, two}));
  // With several files chosen, FileName holds the first of them.
  EXPECT_EQ(open.FileName, one);
  EXPECT_EQ(open.FilterIndex, 1);
  // Put back here because the TearDown of this class does not reset the data directory.
  paths::SetShippedDataDir(QString());

  TQuarvSaveDialog save;
  save.DefaultExt = QStringLiteral("txt");
  RunWith(
      [&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(files.testOption(QFileDialog::DontConfirmOverwrite)) << "asks before overwriting";
        EXPECT_EQ(files.defaultSuffix(), QStringLiteral("txt"));
      },
      QDialog::Rejected);
  EXPECT_FALSE(save.Execute(m_owner));
  EXPECT_TRUE(save.FileName.isEmpty());
}

TEST_F(VclUtils, ModalBracketClosesWhenTheDialogRaisesOrItsOwnerGoes) {
  std::vector<bool> notes;
  // The two signals are noted in one list, so that the test sees their order as well as their
  // number.
  QObject::connect(&*m_services, &TGuiServices::ModalStarted, [&] { notes.push_back(true); });
  QObject::connect(&*m_services, &TGuiServices::ModalFinished, [&] { notes.push_back(false); });
  // The return type is spelled out because a body that only throws would be taken as void, which
  // does not fit the runner's signature.
  SetDialogRunner([](QDialog&) -> int { throw EQuarvError(QStringLiteral("no dialog")); });
  EXPECT_THROW(TQuarvColorDialog().Execute(m_owner), EQuarvError);
  // The finish is announced even though an exception left the dialog, so listeners are not stuck
  // in the modal state.
  EXPECT_EQ(notes, (std::vector<bool>{true, false}));
  EXPECT_EQ(TQuarvVclfn::ModalLevel(), 0);

  // The dialog cannot be shown.
  SetDialogRunner([](QDialog&) { return -1; });
  EXPECT_FALSE(TQuarvColorDialog().Execute(m_owner));

  // The owner's window is destroyed while the dialog runs, taking the dialog with it.
  SetDialogRunner([this](QDialog&) {
    // Set to null at once so that TearDown does not delete the window again. Execute must then
    // notice that its dialog is gone: it answers false and keeps the blue colour, although the
    // runner returns Accepted.
    delete m_owner;
    m_owner = nullptr;
    return static_cast<int>(QDialog::Accepted);
  });
  TQuarvColorDialog dialog;
  dialog.Color = Qt::blue;
  EXPECT_FALSE(dialog.Execute(m_owner));
  EXPECT_EQ(dialog.Color, QColor(Qt::blue));
  EXPECT_EQ(TQuarvVclfn::ModalLevel(), 0);
}

TEST_F(VclUtils, MessageBoxesTakeTheApplicationTitleAndStaySilent) {
  // The services object's title (the string table's), not the program's name.
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Palvo"));
  m_services->ApplicationTitle = [] { return QStringLiteral("Kovela"); };
  struct Shown {
    QString text;
    QMessageBox::Icon icon;
    QString caption;
    int level;
  };
  std::vector<Shown> shown;
  SetDialogRunner([&](QDialog& dialog) {
    // Casting to a reference throws if another kind of dialog arrives, so a wrong class cannot
    // pass unnoticed.
    auto& box = dynamic_cast<QMessageBox&>(dialog);
    // The values are copied out because they are compared only after all the calls have returned.
    shown.push_back({box.text(), box.icon(), box.windowTitle(), TQuarvVclfn::ModalLevel()});
    // Confirm goes by the button pressed, so No is clicked where the box has one.
    if (QAbstractButton* no = box.button(QMessageBox::No)) no->click();
    return 0;
  });
  TQuarvVclfn::ShowError(m_owner, QStringLiteral("失败"));
  TQuarvVclfn::ShowInfo(m_owner, QStringLiteral("完成"), QStringLiteral("提示"));
  EXPECT_FALSE(TQuarvVclfn::Confirm(m_owner, QStringLiteral("删除?")));
  // The last argument asks for silence: no box appears, and Confirm then answers true without
  // asking.
  TQuarvVclfn::ShowInfo(m_owner, QStringLiteral("silent"), QString(), true);
  EXPECT_TRUE(TQuarvVclfn::Confirm(m_owner, QStringLiteral("silent"), QString(), true));
  // Five calls but three boxes, so neither silent call reached the runner.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, QStringLiteral("Kovela"));
  EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
  EXPECT_EQ(shown[1].caption, QStringLiteral("提示"));
  EXPECT_EQ(shown[2].icon, QMessageBox::Question);
  for (const Shown& s : shown) EXPECT_EQ(s.level, 1) << "inside the modal bracket";
}

TEST_F(VclUtils, FullScreenAndBackRestoresPlaceFocusAndActiveWindow) {
  // The video widget sits between two others with a stretch factor of 1, so its position and
  // stretch in the layout can both be checked after the return.
  auto* layout = new QVBoxLayout(m_owner);
  auto* top = new QLineEdit(m_owner);
  auto* video = new QWidget(m_owner);
  auto* inside = new QLineEdit(video);
  auto* bottom = new QLineEdit(m_owner);
  layout->addWidget(top);
  layout->addWidget(video, 1);
  layout->addWidget(bottom);
  QCoreApplication::processEvents();
  // Focus is placed on a child of the video widget, because moving the widget to a window of its
  // own and back can lose it.
  inside->setFocus();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), inside);
  const QRect bounds = video->geometry();

  TFullScreenState state;
  // Without a given screen, the one that holds the former parent window is used. The state object
  // receives what LeaveFullScreen needs, so the two calls must share it.
  TQuarvVclfn::EnterFullScreen(video, state, nullptr);
  EXPECT_TRUE(video->isWindow());
  EXPECT_TRUE(video->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(video->geometry(), kScreenTwo) << "the monitor of the old parent window";
  EXPECT_EQ(layout->indexOf(video), -1);

  TQuarvVclfn::LeaveFullScreen(video, state);
  // Layout and activation work through events, so geometry and focus are settled only after this.
  QCoreApplication::processEvents();
  EXPECT_FALSE(video->isWindow());
  EXPECT_EQ(video->parentWidget(), m_owner);
  // Returning to the right parent is not enough: appended at the end, the widget would sit at
  // index 2, below the bottom edit.
  EXPECT_EQ(layout->indexOf(video), 1);
  EXPECT_EQ(layout->stretch(1), 1);
  EXPECT_EQ(video->geometry(), bounds);
  EXPECT_EQ(QApplication::activeWindow(), m_owner);
  EXPECT_EQ(QApplication::focusWidget(), inside);

  // A monitor given is taken.
  TQuarvVclfn::EnterFullScreen(video, state, ScreenAt(kScreenOne));
  // The same state object serves a second round, and the given screen wins over the one the owner
  // stands on.
  EXPECT_EQ(video->geometry(), kScreenOne);
  TQuarvVclfn::LeaveFullScreen(video, state);
  EXPECT_EQ(layout->indexOf(video), 1);
}

TEST_F(VclUtils, ListViewDecoratesAfterTheItemsOwnPaint) {
  TTntListViewFix view;
  view.setColumnCount(2);
  view.addTopLevelItem(new QTreeWidgetItem({QStringLiteral("a"), QStringLiteral("1")}));
  view.resize(200, 100);
  std::vector<int> stages;
  QObject::connect(&view, &TTntListViewFix::CustomDrawItem,
                   [&](QPainter*, const QStyleOptionViewItem&, const QModelIndex&) {
                     // The stage is read inside the signal, because it tells whether the cell's
                     // own painting is still to come (0) or is done (1).
                     stages.push_back(view.GetCustomDrawStage());
                   });
  // Grabbing draws the view at once, without showing it. One row with two columns signals twice
  // for each cell, which makes four.
  view.grab();
  ASSERT_EQ(stages.size(), 4u) << "two cells, before and after each";
  EXPECT_EQ(stages, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(view.GetCustomDrawStage(), 0);
}

TEST_F(VclUtils, OrderListViewShowsTheSortArrow) {
  TTntOrderListView view;
  view.setColumnCount(3);
  // A column of -1 means no sorting, and the header then shows no arrow.
  EXPECT_EQ(view.SortColumn(), -1);
  EXPECT_FALSE(view.header()->isSortIndicatorShown());
  view.SetSortColumn(1);
  EXPECT_TRUE(view.header()->isSortIndicatorShown());
  EXPECT_EQ(view.header()->sortIndicatorSection(), 1);
  EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::AscendingOrder);
  // The direction changes on its own, while the column chosen before stays in place.
  view.SetSortDesc(true);
  EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
  view.SetSortColumn(-1);
  EXPECT_FALSE(view.header()->isSortIndicatorShown());
}

}  // namespace
}  // namespace quarv::test

// The file manager's list: the operation cell by state and role, the
// command states, checking, clicks and hints, sorting, the probe's rows,
// languages, skins and screenshots.

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>

#include "ConfFilesTest.h"
#include "quarv/Conf.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/QuarvFilefn.h"

namespace quarv::conftoolstest {
namespace {

using Hits = QRect TConfFileRowHits::*;

// Fixture for the window itself: it opens three known files, switches the chair and reads back the
// rectangles the last paint left for a row. The tests judge the operation cell by these
// rectangles, not by pixels.
class ConfFileMgrView : public ConfFilesTest {
 protected:
  // Bob's report.docx (8 bytes), my notes.txt (0 bytes), Carol's big.iso.
  TConfFileMgrForm& OpenThree() {
    // Owners and sizes all differ, so one list serves the role, sorting and percentage checks;
    // 4000 bytes make 40 bytes one percent. A file with no user id given is Bob's.
    return Open({{QStringLiteral("r"), QStringLiteral("report.docx"), 8},
                 {QStringLiteral("n"), QStringLiteral("notes.txt"), 0, kMyId},
                 {QStringLiteral("b"), QStringLiteral("big.iso"), 4000, kCarolId}});
  }
  // The conference gets its new chair before the message goes out, so a handler that looks the
  // chair up finds the new one.
  void SetChair(int64_t userId) {
    ConfState().CurrentConf()->ChairUserID = userId;
    TConfChairChangedMsg msg;
    msg.ConfID = kConfId;
    msg.NewChairID = userId;
    m_app->Bus().Send(msg);
    Paint();
  }
  // Which elements the row painted.
  QStringList Painted(const QString& id) {
    // The tests change status, size and bytes directly on the files, so the rectangles of an
    // earlier paint would be stale.
    Paint();
    QStringList names;
    const TConfFileRowHits* hits = form->RowHits(File(id));
    // This keeps a row with no paint record apart from a row that was painted without any element,
    // which gives an empty list.
    if (hits == nullptr) return {QStringLiteral("unpainted")};
    // The order here fixes the order of the names in the expected lists. Pause and resume share
    // one rectangle, hence the single name "toggle".
    const std::pair<const char*, Hits> all[] = {{"cancel", &TConfFileRowHits::CancelRect},
                                                {"delete", &TConfFileRowHits::DeleteRect},
                                                {"download", &TConfFileRowHits::DownloadRect},
                                                {"toggle", &TConfFileRowHits::PauseRect},
                                                {"rename", &TConfFileRowHits::RenameRect}};
    for (const auto& [name, rect] : all)
      if (!(hits->*rect).isEmpty()) names << QString::fromLatin1(name);
    return names;
  }
};

TEST_F(ConfFileMgrView, AsksForTheFilesOnceAndListsTheReport) {
  // The window is opened inside Sent so that the request made on opening is caught; a second
  // request would make the list differ.
  QStringList sent = Sent([&] { OpenThree(); });
  EXPECT_EQ(sent, QStringList{QStringLiteral("FileTransEnumGroupFiles(4|%1)").arg(kConfId)});
  // An entry reads name, uploader, status and transferred bytes. The rows do not keep the order of
  // the report, which named report.docx first.
  EXPECT_EQ(form->Files(), (QStringList{QStringLiteral("big.iso|Carol|ftsIdle|0"),
                                        QStringLiteral("notes.txt|Alice|ftsIdle|0"),
                                        QStringLiteral("report.docx|Bob|ftsIdle|0")}));
  // The expected text comes from the same formatter as the cell, so the check does not depend on
  // how sizes are worded.
  EXPECT_EQ(form->lvFiles->topLevelItem(0)->text(TConfFileMgrForm::kSize),
            TQuarvFilefn::FormatFileSize(4000));
  // A report for another conference or another group type changes nothing.
  Report(kConfId + 1, {});
  // The crowd message carries this conference's own id, so the group type alone tells it apart.
  TFileTransGroupFilesReportMsg crowd;
  crowd.GroupType = gtCrowd;
  crowd.GroupID = kConfId;
  m_app->Bus().Send(crowd);
  // Both foreign reports hold no files, so accepting either one would show as a changed row count.
  EXPECT_EQ(form->lvFiles->topLevelItemCount(), 3);
}

TEST_F(ConfFileMgrView, OperationCellByStateAndRole) {
  OpenThree();
  // Chair: every idle file has all three links; a 0-byte file has no cell.
  EXPECT_EQ(Painted(QStringLiteral("r")), (QStringList{"delete", "download", "rename"}));
  EXPECT_EQ(Painted(QStringLiteral("n")), QStringList());
  // A member: the links of others' files are download only, his own all.
  SetChair(kCarolId);
  EXPECT_EQ(Painted(QStringLiteral("r")), QStringList{"download"});
  // With a size above zero the empty-file rule no longer applies, and what is painted now depends
  // on my owning the file.
  File(QStringLiteral("n"))->FileSize = 5;
  EXPECT_EQ(Painted(QStringLiteral("n")), (QStringList{"delete", "download", "rename"}));
  // Transfers: toggle and cancel, none while the upload waits.
  struct Case {
    TFileTransStatusEnum status;
    // Counted against the 4000 bytes of big.iso: 20 bytes are 0.5 % and show as 0 %, 3980 bytes
    // are 99.5 % and show as 100 %.
    int64_t bytes;
    QStringList painted;
    QString text;
  } cases[] = {
      {ftsUploading, 1000, {"cancel", "toggle"}, QStringLiteral("25%")},
      {ftsUploadPaused, 1600, {"cancel", "toggle"}, QStringLiteral("40%(暂停)")},
      {ftsDownloading, 20, {"cancel", "toggle"}, QStringLiteral("0%")},
      {ftsDownloadPaused, 3980, {"cancel", "toggle"}, QStringLiteral("100%(暂停)")},
      {ftsWaitFor, 0, {}, QStringLiteral("0%")},
  };
  for (const Case& c : cases) {
    TConfFile* big = File(QStringLiteral("b"));
    // No message announces these changes. Painted repaints before it reads, and ProgressText works
    // from the file passed in.
    big->Status = c.status;
    big->BytesTransed = c.bytes;
    EXPECT_EQ(Painted(QStringLiteral("b")), c.painted) << c.status;
    EXPECT_EQ(form->ProgressText(*big), c.text) << c.status;
  }
  // Halves go to the even neighbour: 1 of 8 bytes is 12 %.
  TConfFile* report = File(QStringLiteral("r"));
  // The transfer state also matters for the narrow column below: at full width this row would
  // paint toggle and cancel.
  report->Status = ftsDownloading;
  report->BytesTransed = 1;
  EXPECT_EQ(form->ProgressText(*report), QStringLiteral("12%"));
  // A narrow column shows only the bar.
  TTntOrderListView* list = form->lvFiles;
  // The name column takes the viewport's width less the other three columns and 90 pixels, which
  // leaves about 90 for the operation column.
  list->setColumnWidth(TConfFileMgrForm::kName, list->viewport()->width() -
                                                    list->columnWidth(TConfFileMgrForm::kUser) -
                                                    list->columnWidth(TConfFileMgrForm::kTime) -
                                                    list->columnWidth(TConfFileMgrForm::kSize) - 90);
  QCoreApplication::processEvents();
  // This is a precondition: in a wider column the buttons would rightly be painted, and the next
  // check would fail for the wrong reason.
  ASSERT_LE(form->lvFiles->columnWidth(TConfFileMgrForm::kOperation), 100);
  EXPECT_EQ(Painted(QStringLiteral("r")), QStringList());
}

TEST_F(ConfFileMgrView, CommandStatesOverChecksStatesAndOnline) {
  OpenThree();
  SetChair(kCarolId);
  File(QStringLiteral("b"))->Status = ftsUploading;
  File(QStringLiteral("n"))->FileSize = 5;
  // The states are worked out again on demand, since checks and statuses are set behind the form's
  // back. Cutting two characters turns acDelete into Delete, and the fixed action order fixes the
  // order of the words.
  auto states = [&] {
    form->UpdateActions();
    QStringList on;
    for (QAction* a : {form->acPauseUpload, form->acResumeUpload, form->acCancelUpload, form->acDownloadFile,
                       form->acPauseDownload, form->acResumeDownload, form->acCancelDownload, form->acDelete,
                       form->acRename, form->acCheckAll})
      if (a->isEnabled()) on << a->objectName().mid(2);
    return on.join(QLatin1Char(' '));
  };
  struct Case {
    std::initializer_list<const char*> checked;
    const char* expected;
  } cases[] = {
      {{}, "CheckAll"},
      {{"r"}, "DownloadFile CheckAll"},
      {{"n"}, "DownloadFile Delete Rename CheckAll"},
      {{"n", "r"}, "DownloadFile Delete CheckAll"},
      {{"b"}, "PauseUpload CancelUpload CheckAll"},
  };
  // Bob's file r gives no delete, my n does. With both checked, delete stays because one of them
  // qualifies, while rename goes because it needs a single file.
  for (const Case& c : cases) {
    CheckOnly(c.checked);
    EXPECT_EQ(states(), QString::fromLatin1(c.expected));
  }
  // The same row now offers the download commands in place of the upload ones, and resume in place
  // of pause.
  File(QStringLiteral("b"))->Status = ftsDownloadPaused;
  CheckOnly({"b"});
  EXPECT_EQ(states(), QStringLiteral("ResumeDownload CancelDownload CheckAll"));
  // Offline only the cancels and check-all stay.
  GoOffline();
  // Online, n would add download and delete, and b would add resume. Checking both shows that
  // these fall away while the cancel for b stays.
  CheckOnly({"b", "n"});
  EXPECT_EQ(states(), QStringLiteral("CancelDownload CheckAll"));
  // No rows: no check-all.
  Files().Clear();
  // Clearing the files does not go through the window here, so the list is told to rebuild before
  // the states are read.
  form->RefreshList();
  EXPECT_EQ(states(), QString());
  EXPECT_FALSE(form->cbCheckAll->isVisible());
}

TEST_F(ConfFileMgrView, AGuestSeesNoUploadRenameOrDelete) {
  me->BaseInfo().AccountType = 2;
  // The cabinet right is granted on purpose: the guest's menus below still have no cabinet
  // entries, so the account type outweighs it.
  me->PermissionInfo().CanFileCab = true;
  OpenThree();
  EXPECT_FALSE(form->btnUpload->isVisible());
  EXPECT_FALSE(form->btnRename->isVisible());
  EXPECT_FALSE(form->btnDelete->isVisible());
  EXPECT_TRUE(form->btnDownload->isVisible());
  // Passing null clears the checks, which selects the menu for the case where no file is chosen.
  Files().CheckOnly(nullptr);
  form->ShowMenuAt(QPoint());
  EXPECT_EQ(shownMenu, QStringList{"acCheckAll"});
  CheckOnly({"r"});
  form->ShowMenuAt(QPoint());
  EXPECT_EQ(shownMenu, (QStringList{"acDownloadFile", "acCheckAll"}));
  // A registered member with the file cabinet right gets the upload items
  // when nothing is checked, and the cabinet downloads.
  delete form;
  // The account type changes while no window exists, so the next one is opened for a registered
  // member from the start.
  me->BaseInfo().AccountType = 1;
  OpenThree();
  Files().CheckOnly(nullptr);
  form->ShowMenuAt(QPoint());
  EXPECT_EQ(shownMenu, (QStringList{"acUploadFile", "acUploadEncryptFile", "acUploadFromMyFileCab",
                                    "acUploadFromCompanyFileCab", "acCheckAll"}));
  CheckOnly({"r"});
  form->ShowMenuAt(QPoint());
  EXPECT_EQ(shownMenu, (QStringList{"acDownloadFile", "acDownloadToMyFileCab", "acDownloadToCompanyFileCab",
                                    "acDelete", "acRename", "acCheckAll"}));
}

TEST_F(ConfFileMgrView, ChecksClicksAndHints) {
  OpenThree();
  // Two other files start out checked, so the click on r has to clear them as well as check its
  // own row.
  CheckOnly({"b", "n"});
  // A click on a link leaves only that file checked.
  confirmAnswer = QMessageBox::No;
  // The question proves that the delete command ran, and answering No keeps r in the list for the
  // steps that follow.
  Click(Centre(QStringLiteral("r"), &TConfFileRowHits::DeleteRect));
  EXPECT_EQ(Files().GetCheckedCount(), 1);
  EXPECT_TRUE(File(QStringLiteral("r"))->Checked);
  EXPECT_EQ(boxes.size(), 1);
  // Pressed on one link and released on another: nothing runs.
  boxes.clear();
  const QPoint rename = Centre(QStringLiteral("r"), &TConfFileRowHits::RenameRect);
  const QPoint del = Centre(QStringLiteral("r"), &TConfFileRowHits::DeleteRect);
  // A link runs on release, and just when press and release hit the same one. The two checks below
  // cover both commands: no delete question and no rename box.
  QTest::mousePress(form->lvFiles->viewport(), Qt::LeftButton, {}, rename);
  QTest::mouseRelease(form->lvFiles->viewport(), Qt::LeftButton, {}, del);
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(TQuarvVclfn::FindForm<TInputQueryForm>(), nullptr);
  // The download link opens the download menu.
  menus.clear();
  Click(Centre(QStringLiteral("r"), &TConfFileRowHits::DownloadRect));
  // The assertion guards the front() call below, which is undefined on an empty container.
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus.front(), form->ppDownload);
  // The hint is the element's text.
  QTest::mouseMove(form->lvFiles->viewport(), Centre(QStringLiteral("r"), &TConfFileRowHits::RenameRect));
  EXPECT_EQ(form->lvFiles->viewport()->toolTip(), QStringLiteral("重命名"));
  // The check box toggles; others keep theirs.
  const QRect row =
      form->lvFiles->visualItemRect(form->lvFiles->topLevelItem(form->RowOf(File(QStringLiteral("b")))));
  // Six pixels in from the left edge of the row lies on its check box. With r still checked from
  // the link click, b makes two.
  Click(QPoint(row.left() + 6, row.center().y()));
  EXPECT_EQ(Files().GetCheckedCount(), 2);
  // Rename works on exactly one file, so the second check switches it off.
  EXPECT_FALSE(form->acRename->isEnabled());
  // Space toggles the selected rows.
  form->lvFiles->setFocus();
  form->lvFiles->clearSelection();
  // Rows 0 and 1 are big.iso, which is checked, and notes.txt, which is not. Space flips each on
  // its own, so they swap instead of both taking one state.
  form->lvFiles->topLevelItem(0)->setSelected(true);
  form->lvFiles->topLevelItem(1)->setSelected(true);
  QTest::keyClick(form->lvFiles, Qt::Key_Space);
  EXPECT_FALSE(File(QStringLiteral("b"))->Checked);
  EXPECT_TRUE(File(QStringLiteral("n"))->Checked);
  // Ctrl+A checks all; the box follows.
  QTest::keyClick(form->lvFiles, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Files().GetCheckedCount(), 3);
  EXPECT_TRUE(form->cbCheckAll->isChecked());
}

TEST_F(ConfFileMgrView, SortingReversesAndKeepsChecksAndSelection) {
  OpenThree();
  // The names are read from the widget's rows, so they give the order the user sees and not the
  // order in which the files are stored.
  auto names = [&] {
    QStringList shown;
    for (int i = 0; i < form->lvFiles->topLevelItemCount(); ++i)
      shown << form->lvFiles->topLevelItem(i)->text(TConfFileMgrForm::kName);
    return shown;
  };
  // The check goes to n and the selection to r, so that losing one cannot be hidden by the other.
  CheckOnly({"n"});
  form->lvFiles->topLevelItem(form->RowOf(File(QStringLiteral("r"))))->setSelected(true);
  form->lvFilesColumnClick(TConfFileMgrForm::kSize);
  // The first click on the size column sorts downwards: 4000, 8, 0. The second click reverses it.
  EXPECT_EQ(names(), (QStringList{"big.iso", "report.docx", "notes.txt"}));
  EXPECT_TRUE(form->lvFiles->SortDesc());
  form->lvFilesColumnClick(TConfFileMgrForm::kSize);
  EXPECT_EQ(names(), (QStringList{"notes.txt", "report.docx", "big.iso"}));
  EXPECT_EQ(form->lvFiles->SortColumn(), TConfFileMgrForm::kSize);
  EXPECT_TRUE(File(QStringLiteral("n"))->Checked);
  // The selected row is known by its text because its index changes: report.docx was last by name
  // and is in the middle by size.
  const QList<QTreeWidgetItem*> selected = form->lvFiles->selectedItems();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.front()->text(TConfFileMgrForm::kName), QStringLiteral("report.docx"));
  // An added file goes where the current order puts it.
  TFileTransGroupFileAddedMsg added;
  added.GroupType = gtConf;
  added.GroupID = kConfId;
  // At 100 bytes the new file belongs between report.docx with 8 and big.iso with 4000 in the
  // ascending order now in force.
  added.FileXml = ConfFileXml({QStringLiteral("m"), QStringLiteral("mid.pdf"), 100});
  m_app->Bus().Send(added);
  EXPECT_EQ(names(), (QStringList{"notes.txt", "report.docx", "mid.pdf", "big.iso"}));
  // The operation column does not sort.
  form->lvFilesColumnClick(TConfFileMgrForm::kOperation);
  EXPECT_EQ(form->lvFiles->SortColumn(), TConfFileMgrForm::kSize);
}

TEST_F(ConfFileMgrView, KeysReachEveryMenuAndCommandAndASkinChangeRepaints) {
  OpenThree();
  menus.clear();
  QTest::keyClick(form->btnDownload, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(form->btnUpload, Qt::Key_Down, Qt::AltModifier);
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0], form->ppDownload);
  EXPECT_EQ(menus[1], form->ppUpload);
  // The menu key opens the list's menu on the selected row, checked alone.
  form->lvFiles->setFocus();
  // The menu key has no mouse position to take a row from, so the current row decides which file
  // gets checked.
  form->lvFiles->setCurrentItem(form->lvFiles->topLevelItem(form->RowOf(File(QStringLiteral("r")))));
  QTest::keyClick(form->lvFiles, Qt::Key_Menu);
  EXPECT_EQ(menus.back(), form->ppConfFiles);
  EXPECT_EQ(Files().GetCheckedCount(), 1);
  EXPECT_TRUE(File(QStringLiteral("r"))->Checked);
  EXPECT_TRUE(shownMenu.contains(QStringLiteral("acRename")));
  // Delete and F2 delete and rename.
  confirmAnswer = QMessageBox::No;
  // Answering No leaves r in place and checked, which the F2 step needs.
  QTest::keyClick(form->lvFiles, Qt::Key_Delete);
  EXPECT_EQ(boxes, QStringList{QStringLiteral("您确定要删除选定的文件吗？")});
  QString shown;
  // The reaction is set up before F2 is pressed, since the box has to be read and closed while it
  // is open.
  WhenOpen<TInputQueryForm>([&shown](TInputQueryForm& box) {
    shown = box.edtValue->text();
    box.btnCancelClick();
  });
  QTest::keyClick(form->lvFiles, Qt::Key_F2);
  // The box offers report.docx without its extension.
  EXPECT_EQ(shown, QStringLiteral("report"));
  // Every control is named for screen readers.
  for (QWidget* control : std::initializer_list<QWidget*>{form->btnDownload, form->btnUpload, form->btnRename,
                                                          form->btnDelete, form->lvFiles, form->cbCheckAll})
    EXPECT_FALSE(control->accessibleName().isEmpty() && control->property("text").toString().isEmpty())
        << control->objectName().toStdString();
  // The other skin paints the tool bar anew.
  const QRgb before = form->sPanel2->grab().toImage().pixel(2, 2);
  SetSkin(QStringLiteral("Dark"));
  // A pixel close to the corner stands for the bar's background; it has to change without the
  // window being opened again.
  EXPECT_NE(form->sPanel2->grab().toImage().pixel(2, 2), before);
}

TEST_F(ConfFileMgrView, IsTranslatedSkinnedAndLooksFinished) {
  // Builds a fresh window in a given role, with rows that are idle, uploading, paused and
  // downloading, and checks its texts in the language currently set.
  auto make = [&](bool chair) -> QWidget* {
    // The role is set before the window opens, so no chair message is needed.
    ConfState().CurrentConf()->ChairUserID = chair ? kMyId : kCarolId;
    Open({{QStringLiteral("i"), QStringLiteral("agenda.txt"), 2048},
          {QStringLiteral("u"), QStringLiteral("slides.pptx"), 4 << 20, kMyId},
          {QStringLiteral("p"), QStringLiteral("budget.xlsx"), 1 << 20, kMyId, kNow, 2},
          {QStringLiteral("d"), QStringLiteral("minutes.docx"), 300000, kCarolId}});
    File(QStringLiteral("u"))->Status = ftsUploading;
    // One of four mebibytes shows 25 %; the download further down, 150000 of 300000 bytes, shows
    // 50 %.
    File(QStringLiteral("u"))->BytesTransed = 1 << 20;
    File(QStringLiteral("p"))->Status = ftsUploadPaused;
    File(QStringLiteral("p"))->BytesTransed = 400000;
    File(QStringLiteral("d"))->Status = ftsDownloading;
    File(QStringLiteral("d"))->BytesTransed = 150000;
    form->RepaintList();
    EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
    // The search for leftover Chinese texts makes sense just for English, because in the Chinese
    // interface they are expected.
    if (Translator().FileName().contains(QStringLiteral("en_us"))) {
      EXPECT_EQ(palvotest::HanTexts(form), QStringList());
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Conference Files"));
    }
    return form;
  };
  // A maker and a deleter are handed over instead of a window, so that each picture can start from
  // a newly opened one.
  for (const bool chair : {true, false})
    SaveScreenshots(
        chair ? QStringLiteral("files/ConfFileMgrForm-chair")
              : QStringLiteral("files/ConfFileMgrForm-member"),
        [&] { return make(chair); }, [](QWidget* window) { delete window; });
  // The download menu open over the window, with the file cabinet right.
  me->PermissionInfo().CanFileCab = true;
  Open({{QStringLiteral("i"), QStringLiteral("agenda.txt"), 2048}});
  CheckOnly({"i"});
  // popup() returns at once, whereas exec() would wait until the menu closes, so the test can go
  // on and take the picture while the menu is open.
  m_services->RunPopupMenu = [](QMenu* menu, const QPoint& at) {
    menu->popup(at);
    QCoreApplication::processEvents();
  };
  form->btnDownload->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->ppDownload->isVisible());
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form->ppDownload,
                                              QStringLiteral("files/ConfFileMgrForm-download-menu")));
  // The menu is closed by hand because popup() left it open.
  form->ppDownload->hide();
}

}  // namespace
}  // namespace quarv::conftoolstest

// The cabinet view: navigation and history, sorting, the drawn links and
// their hits, select mode, crumbs, progress and capacity texts, reports,
// keyboard, languages, skins and screenshots.

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include "FileCabTest.h"
#include "quarv/FileCabFileListFram.h"
#include "quarv/FileCabListModel.h"
#include "quarv/FolderCrumbBtn.h"

namespace quarv::filecabtest {
namespace {

constexpr int64_t kMB = 1024 * 1024;

// Fixture for tests that drive a cabinet view as a user would: make a frame, feed it content
// through SendContent, send clicks or keys, then read the frame, operations, menus or boxes.
// Frames point to cab, and those held in a test's locals are gone before cab is.
class FileCabFrame : public FileCabTest {
 protected:
  TFileCabObject cab;
  // Operations requested by the frames of a test, oldest first. Two frames share this one list,
  // and the item pointers are borrowed.
  std::vector<std::pair<TFileCabOperation, TFileCabItem*>> operations;

  void SetUp() override {
    FileCabTest::SetUp();
    cab.FileCabID = kCabID;
    cab.FileCabType = static_cast<int>(TFileCabKind::fckCompany);
    cab.DestObjectID = 500;
  }

  // Shows the frame at a set size, because link rectangles and crumb widths depend on a real
  // layout. The caller owns it. Operations emitted before the connect below are not recorded.
  std::unique_ptr<TFileCabFileListFrame> NewFrame(bool selectMode = false, int width = 760) {
    std::unique_ptr<TFileCabFileListFrame> frame(
        CreateFrame<TFileCabFileListFrame>(nullptr, selectMode, QStringLiteral("企业文件柜"), &cab));
    frame->resize(width, 360);
    frame->show();
    QObject::connect(frame.get(), &TFileCabFileListFrame::OperationRequested, frame.get(),
                     [this](TFileCabOperation op, TFileCabItem* item) { operations.emplace_back(op, item); });
    return frame;
  }

  // The root with my folder A, bob's folder Shared, and files of every kind.
  void FillRoot() {
    // Gives five rows: two folders and three files. Shared and slides.pptx are bob's and empty.txt
    // has size 0, so the rows differ in the links they offer.
    SendContent(kCabID, 0, {{1, QStringLiteral("A")}, {4, QStringLiteral("Shared"), kBobId}},
                {{QStringLiteral("mine"), QStringLiteral("report.docx"), 3 * kMB},
                 {QStringLiteral("bobs"), QStringLiteral("slides.pptx"), 12 * kMB, kBobId, 1700000500, 2},
                 {QStringLiteral("empty"), QStringLiteral("empty.txt"), 0}});
  }

  // Hit rectangles come from painting, so this must run before RowHits is read and again after a
  // change that moves links.
  static void Paint(TFileCabFileListFrame& frame) { frame.grab(); }

  static QWidget* Viewport(TFileCabFileListFrame& frame) { return frame.lvFiles->viewport(); }

  static QPoint Centre(const QRect& r) { return r.center(); }

  // Gives the first exact match among the direct children of the shown folder, or null. Several
  // callers use the result unchecked, so the content must have been sent before.
  TFileCabItem* Named(TFileCabFileListFrame& frame, const QString& name) {
    for (int i = 0; i < frame.CurrentFolder->ChildList.GetCount(); ++i)
      if (frame.CurrentFolder->ChildList.GetItem(i)->Name == name)
        return frame.CurrentFolder->ChildList.GetItem(i);
    return nullptr;
  }

  // Press and release are separate points so that a test can press on a link and let go elsewhere.
  static void Click(TFileCabFileListFrame& frame, const QPoint& press, const QPoint& release) {
    QTest::mousePress(Viewport(frame), Qt::LeftButton, {}, press);
    QTest::mouseRelease(Viewport(frame), Qt::LeftButton, {}, release);
  }

  // Sends the move straight to the viewport without the real pointer. sendEvent returns after
  // delivery, so tool tip and cursor can be checked at once.
  static void Hover(TFileCabFileListFrame& frame, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(Viewport(frame)->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(frame), &move);
  }

  static QList<int64_t> HistoryIds(const TFileCabFileListFrame& frame) {
    QList<int64_t> ids;
    for (int i = 0; i < frame.History.Count(); ++i) ids << frame.History.GetItem(i).FolderID;
    return ids;
  }

  // Makes the row current without a mouse click. The item must be listed, because the row from
  // RowOf is used as it comes.
  static void SelectRow(TFileCabFileListFrame& frame, TFileCabItem* item) {
    const QModelIndex index = frame.lvFiles->model()->index(frame.RowOf(item), 0);
    frame.lvFiles->setCurrentIndex(index);
  }
};

// Showing the frame must first subscribe to the cabinet and then ask once for folder 0; destroying
// it must end that subscription.
TEST_F(FileCabFrame, ANewFrameShowsTheRootAndAsksForItOnce) {
  std::unique_ptr<TFileCabFileListFrame> frame;
  const QStringList sent = appcoretest::RequestTexts(Recorder(), [&] { frame = NewFrame(); },
                                                     {"FileBoxSubscribeBegin", "FileBoxEnumFiles"});
  EXPECT_EQ(sent, (QStringList{QStringLiteral("FileBoxSubscribeBegin(77)"),
                               QStringLiteral("FileBoxEnumFiles(77|0)")}));
  EXPECT_EQ(frame->CurrentFolder, frame->RootFolder);
  EXPECT_EQ(HistoryIds(*frame), QList<int64_t>{0});
  EXPECT_FALSE(frame->btnBack->isEnabled());
  EXPECT_FALSE(frame->btnForward->isEnabled());
  ASSERT_EQ(frame->Crumbs().size(), 1u);
  EXPECT_EQ(frame->Crumbs().front()->text(), QStringLiteral("企业文件柜"));
  const QStringList ended =
      appcoretest::RequestTexts(Recorder(), [&] { frame.reset(); }, {"FileBoxSubscribeEnd"});
  EXPECT_EQ(ended, QStringList{QStringLiteral("FileBoxSubscribeEnd(77)")});
}

TEST_F(FileCabFrame, OpensFoldersKeepsTheHistoryAndTellsOfVanishedFolders) {
  auto frame = NewFrame();
  FillRoot();
  ASSERT_EQ(frame->lvFiles->model()->rowCount(), 5);
  // Enter opens the selected folder and asks for its content once.
  SelectRow(*frame, Named(*frame, QStringLiteral("A")));
  frame->lvFiles->setFocus();
  QStringList sent = appcoretest::RequestTexts(
      Recorder(), [&] { QTest::keyClick(frame->lvFiles, Qt::Key_Return); }, {"FileBoxEnumFiles"});
  EXPECT_EQ(sent, QStringList{QStringLiteral("FileBoxEnumFiles(77|1)")});
  EXPECT_EQ(frame->CurrentFolder->FolderID, 1);
  SendContent(kCabID, 1, {{2, QStringLiteral("B")}}, {});
  // A double click opens B.
  const QRect bRow = frame->lvFiles->visualRect(frame->lvFiles->model()->index(0, 1));
  // A real double click: a click, then the second press.
  QTest::mouseClick(Viewport(*frame), Qt::LeftButton, {}, bRow.center());
  QTest::mouseDClick(Viewport(*frame), Qt::LeftButton, {}, bRow.center());
  EXPECT_EQ(frame->CurrentFolder->FolderID, 2);
  // An empty report still marks B as loaded, which is why going back to it later sends no request.
  SendContent(kCabID, 2, {}, {});
  ASSERT_EQ(frame->Crumbs().size(), 3u);
  EXPECT_TRUE(frame->btnBack->isEnabled());
  // The root crumb.
  frame->Crumbs().front()->click();
  EXPECT_EQ(frame->CurrentFolder, frame->RootFolder);
  // A crumb click counts as a new visit, not a step back, so the root is appended and the position
  // becomes 3.
  EXPECT_EQ(HistoryIds(*frame), (QList<int64_t>{0, 1, 2, 0}));
  sent = appcoretest::RequestTexts(Recorder(), [&] { frame->btnBack->click(); }, {"FileBoxEnumFiles"});
  EXPECT_EQ(frame->CurrentFolder->FolderID, 2);
  EXPECT_EQ(sent, QStringList()) << "a loaded folder is not asked for again";
  frame->btnForward->click();
  EXPECT_EQ(frame->CurrentFolder->FolderID, 0);
  // A and B leave the tree; back to B tells so and stays on the root.
  frame->RootFolder->ChildList.Delete(frame->RootFolder->ChildList.IndexOfFolder(1));
  frame->RefreshList();
  frame->lvFiles->setFocus();
  QTest::keyClick(frame->lvFiles, Qt::Key_Backspace);
  // Back fills in the name before it finds the folder gone, which is how the message can still say
  // B.
  EXPECT_EQ(boxes, QStringList{QStringLiteral("文件夹 B 不存在或已被移动到其它地方。")});
  EXPECT_EQ(frame->CurrentFolder, frame->RootFolder);
  // From {0, 1, 2, 0} at position 3 the target is entry 2, folder 2, and it is dropped. Entry 1
  // has vanished too, but a stale entry stays until a step lands on it.
  EXPECT_EQ(HistoryIds(*frame), (QList<int64_t>{0, 1, 0}));
}

// The sort direction belongs to the frame, not to a column: clicks on Size, Size and Name give
// descending, ascending, descending. Another column changes the key and still flips the direction.
TEST_F(FileCabFrame, HeaderClicksToggleTheDirectionAcrossColumns) {
  auto frame = NewFrame();
  FillRoot();
  QHeaderView* header = frame->lvFiles->header();
  auto clickColumn = [&](int column) {
    // Ten pixels in from the section's left edge keeps clear of the border, where a press could
    // start a resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
  };
  auto names = [&] {
    QStringList shown;
    for (int row = 0; row < frame->lvFiles->model()->rowCount(); ++row)
      shown << frame->lvFiles->model()->index(row, 0).data().toString();
    return shown;
  };
  clickColumn(TFileCabListModel::kSize);
  EXPECT_TRUE(frame->SortDescending);
  // Descending is the exact reverse of ascending, folders included: 12 MB, 3 MB, 0 bytes, then
  // Shared and A at the bottom.
  EXPECT_EQ(names(), (QStringList{"slides.pptx", "report.docx", "empty.txt", "Shared", "A"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  clickColumn(TFileCabListModel::kSize);
  EXPECT_FALSE(frame->SortDescending);
  EXPECT_EQ(names(), (QStringList{"A", "Shared", "empty.txt", "report.docx", "slides.pptx"}));
  clickColumn(TFileCabListModel::kName);
  EXPECT_TRUE(frame->SortDescending) << "the direction keeps toggling on another column";
  EXPECT_EQ(frame->SortKey, TFileCabSortKey::fskName);
  EXPECT_EQ(header->sortIndicatorSection(), 0);
}

// An empty rectangle means that the paint drew no such link. Bob's file can be downloaded but not
// renamed or deleted, an empty file has no links, and the user's own entries have rename and
// delete.
TEST_F(FileCabFrame, LinksFollowOwnerSizeAndStateAndActOnlyWhenPressedAndReleasedOnThem) {
  auto frame = NewFrame();
  FillRoot();
  Paint(*frame);
  const TFileCabRowHits* empty = frame->RowHits(Named(*frame, QStringLiteral("empty.txt")));
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->DownloadRect.isEmpty() && empty->RenameRect.isEmpty() && empty->DeleteRect.isEmpty());
  TFileCabItem* bobs = Named(*frame, QStringLiteral("slides.pptx"));
  const TFileCabRowHits* other = frame->RowHits(bobs);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->DownloadRect.isEmpty());
  EXPECT_TRUE(other->RenameRect.isEmpty() && other->DeleteRect.isEmpty());
  const TFileCabRowHits* mine = frame->RowHits(Named(*frame, QStringLiteral("report.docx")));
  EXPECT_FALSE(mine->RenameRect.isEmpty() || mine->DeleteRect.isEmpty());
  EXPECT_TRUE(frame->RowHits(Named(*frame, QStringLiteral("Shared")))->RenameRect.isEmpty());
  const TFileCabRowHits* folder = frame->RowHits(Named(*frame, QStringLiteral("A")));
  EXPECT_EQ(folder->RenameRect.left(), mine->RenameRect.left()) << "folder links line up with file links";

  Hover(*frame, Centre(other->DownloadRect));
  EXPECT_EQ(Viewport(*frame)->toolTip(), QStringLiteral("下载"));
  EXPECT_EQ(Viewport(*frame)->cursor().shape(), Qt::PointingHandCursor);
  Hover(*frame, other->DownloadRect.bottomRight() + QPoint(40, 0));
  EXPECT_EQ(Viewport(*frame)->toolTip(), QString());

  const QRect download = other->DownloadRect;
  Click(*frame, Centre(download), download.bottomRight() + QPoint(30, 0));
  EXPECT_TRUE(operations.empty()) << "released outside the link";
  // topLeft() and bottomRight() of a QRect both lie inside it, so press and release at opposite
  // corners are still on the same link.
  Click(*frame, download.topLeft(), download.bottomRight());
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_EQ(operations[0].first, TFileCabOperation::focDownload);
  EXPECT_EQ(operations[0].second, bobs);
  EXPECT_EQ(frame->CurrentFolder->ChildList.CheckedCount(), 1);
  EXPECT_TRUE(bobs->Checked);
  Paint(*frame);
  // Answered No: the folder stays to be looked at.
  confirmAnswer = QMessageBox::No;
  Click(*frame, Centre(frame->RowHits(Named(*frame, QStringLiteral("A")))->DeleteRect),
        Centre(frame->RowHits(Named(*frame, QStringLiteral("A")))->DeleteRect));
  ASSERT_EQ(operations.size(), 2u);
  EXPECT_EQ(operations[1].first, TFileCabOperation::focDelete);
  EXPECT_TRUE(Named(*frame, QStringLiteral("A"))->Checked);
}

// A point taken from the wide frame's pause button is clicked in both frames, and just the one
// that painted a button there may react. Rectangles shared between frames would fail this.
TEST_F(FileCabFrame, EachFrameHitsTheLinksItPaintedAtItsOwnWidth) {
  auto wide = NewFrame(false, 900);
  auto narrow = NewFrame(false, 480);
  narrow->lvFiles->setColumnWidth(0, 120);
  for (TFileCabFileListFrame* frame : {wide.get(), narrow.get()}) {
    // The second pass reports a root that the wide frame has already loaded. Such a report is
    // ignored, so the upload state set on its file in the first pass stays.
    FillRoot();
    auto* file = static_cast<TFileCabFile*>(Named(*frame, QStringLiteral("report.docx")));
    file->TransState = TFileCabTransState::ftsUploading;
    file->BytesTransed = kMB;
    Paint(*frame);
  }
  const TFileCabRowHits* wideHits = wide->RowHits(Named(*wide, QStringLiteral("report.docx")));
  const TFileCabRowHits* narrowHits = narrow->RowHits(Named(*narrow, QStringLiteral("report.docx")));
  ASSERT_TRUE(wideHits != nullptr && narrowHits != nullptr);
  EXPECT_FALSE(wideHits->PauseRect.isEmpty());
  EXPECT_TRUE(narrowHits->PauseRect.isEmpty()) << "too narrow for the buttons";
  const QPoint pause = Centre(wideHits->PauseRect);
  Click(*narrow, pause, pause);
  EXPECT_TRUE(operations.empty());
  Click(*wide, pause, pause);
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_EQ(operations[0].first, TFileCabOperation::focPauseUpload);
  Click(*wide, Centre(wideHits->CancelRect), Centre(wideHits->CancelRect));
  EXPECT_EQ(operations.back().first, TFileCabOperation::focCancelUpload);
}

// In select mode a frame is there for picking files. Folders have no check box, and a click on a
// folder row keeps the checks made earlier.
TEST_F(FileCabFrame, SelectModeHasNoOperationsNoMenuAndNoFolderChecks) {
  auto frame = NewFrame(true);
  FillRoot();
  Paint(*frame);
  EXPECT_EQ(frame->lvFiles->model()->columnCount(), 4);
  EXPECT_FALSE(frame->pbCapacity->isVisible());
  TFileCabItem* folder = Named(*frame, QStringLiteral("A"));
  TFileCabItem* file = Named(*frame, QStringLiteral("report.docx"));
  file->Checked = true;
  const QRect folderRow = frame->lvFiles->visualRect(frame->lvFiles->model()->index(frame->RowOf(folder), 1));
  Click(*frame, folderRow.center(), folderRow.center());
  EXPECT_FALSE(folder->Checked);
  EXPECT_TRUE(file->Checked) << "a folder row leaves the checks as they were";
  QTest::mousePress(Viewport(*frame), Qt::RightButton, {}, folderRow.center());
  EXPECT_TRUE(menus.empty());
  // A model that returns an invalid value for CheckStateRole gives the view no box to draw, and
  // that is expected for a folder here.
  EXPECT_FALSE(frame->lvFiles->model()->index(frame->RowOf(folder), 0).data(Qt::CheckStateRole).isValid());
  // A file row checks only that file; the box toggles it.
  TFileCabItem* other = Named(*frame, QStringLiteral("slides.pptx"));
  const QRect otherRow = frame->lvFiles->visualRect(frame->lvFiles->model()->index(frame->RowOf(other), 1));
  Click(*frame, otherRow.center(), otherRow.center());
  EXPECT_TRUE(other->Checked);
  EXPECT_FALSE(file->Checked);
  const QRect box = frame->lvFiles->visualRect(frame->lvFiles->model()->index(frame->RowOf(file), 0));
  // Four pixels in from the left at mid-height falls on the check box. The box changes its own
  // file alone, so slides.pptx stays checked, unlike after a click on a row.
  Click(*frame, box.topLeft() + QPoint(4, box.height() / 2), box.topLeft() + QPoint(4, box.height() / 2));
  EXPECT_TRUE(file->Checked);
  EXPECT_TRUE(other->Checked);
}

// The right press opens the menu with no release needed. It also checks the row under it, and the
// rename action must be enabled for this file.
TEST_F(FileCabFrame, TheMenuOpensOnTheRightButtonOutsideSelectMode) {
  auto frame = NewFrame();
  FillRoot();
  TFileCabItem* file = Named(*frame, QStringLiteral("report.docx"));
  const QRect row = frame->lvFiles->visualRect(frame->lvFiles->model()->index(frame->RowOf(file), 1));
  QTest::mousePress(Viewport(*frame), Qt::RightButton, {}, row.center());
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], frame->ppFileCab);
  EXPECT_TRUE(file->Checked);
  EXPECT_TRUE(frame->acRename->isEnabled());
}

// Three nested long names in a 420 pixel frame give four crumbs with the root, too many for the
// bar. At 2400 pixels the hidden ones must come back in path order.
TEST_F(FileCabFrame, LongCrumbPathsHideTheCrumbsNearestTheRoot) {
  auto frame = NewFrame(false, 420);
  const QString longName = QStringLiteral("Quarterly reports of the northern sales region");
  SendContent(kCabID, 0, {{1, longName}}, {});
  // A folder can be found once its parent's report has arrived, so each level is sent before it is
  // opened.
  frame->OpenFolder(frame->RootFolder->FindFolder(1));
  SendContent(kCabID, 1, {{2, longName + QStringLiteral(" 2025")}}, {});
  frame->OpenFolder(frame->RootFolder->FindFolder(2));
  SendContent(kCabID, 2, {{3, longName + QStringLiteral(" Q4, the last of the year and the longest")}}, {});
  frame->OpenFolder(frame->RootFolder->FindFolder(3));
  const auto& crumbs = frame->Crumbs();
  ASSERT_EQ(crumbs.size(), 4u);
  EXPECT_FALSE(crumbs[0]->isVisibleTo(frame.get()));
  EXPECT_FALSE(crumbs[1]->isVisibleTo(frame.get()));
  EXPECT_TRUE(crumbs.back()->isVisibleTo(frame.get())) << "the deepest stays even when wider than the bar";
  // The last crumb alone is wider than the bar, so it is shown by rule and not because it fits.
  EXPECT_GT(crumbs.back()->CrumbWidth(), frame->pnlPosition->width());
  frame->resize(2400, 360);
  // Layout after a resize can wait in the event queue. Delivering the pending layout requests now
  // makes the positions and visibility below match the new width.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  for (TFolderCrumbBtn* crumb : crumbs)
    EXPECT_TRUE(crumb->isVisibleTo(frame.get())) << crumb->text().toStdString();
  EXPECT_LT(crumbs[0]->x(), crumbs[1]->x());
}

TEST_F(FileCabFrame, ProgressAndCapacityTexts) {
  auto frame = NewFrame();
  FillRoot();
  auto* file = static_cast<TFileCabFile*>(Named(*frame, QStringLiteral("slides.pptx")));
  // With a size of 100 the byte count is the percentage, so 42 bytes give 42%.
  file->Size = 100;
  const struct {
    TFileCabTransState state;
    int64_t bytes;
    const char* text;
  } cases[] = {{TFileCabTransState::ftsDownloadPaused, 42, "42%(暂停)"},
               {TFileCabTransState::ftsDownloading, 42, "42%"},
               {TFileCabTransState::ftsUploading, 0, "0%"},
               {TFileCabTransState::ftsUploadPaused, 100, "100%(暂停)"}};
  for (const auto& c : cases) {
    file->TransState = c.state;
    file->BytesTransed = c.bytes;
    EXPECT_EQ(frame->ProgressText(*file), QString::fromUtf8(c.text));
  }
  // The loop leaves the file paused at 100 of 100 bytes, and a paused upload still counts as
  // active. An upload that is waiting does not.
  EXPECT_TRUE(frame->HasActiveTransfer());
  file->TransState = TFileCabTransState::ftsUploadWaiting;
  EXPECT_FALSE(frame->HasActiveTransfer());

  EXPECT_EQ(frame->CapacityText(), QString()) << "no capacity known yet";
  TFileCabBaseInfoModifiedMsg modified;
  modified.FileCabID = kCabID;
  modified.FileCabXml =
      QStringLiteral("<filebox id=\"77\" capacity=\"%1\" usedspace=\"%2\"/>").arg(100 * kMB).arg(25 * kMB);
  // 25 of 100 MB is 25% used with 75 MB free. Sizes show three digits here, hence 75.0 MB but 100
  // MB.
  WindowCtx().Bus().Send(modified);
  EXPECT_EQ(frame->CapacityText(), QStringLiteral("企业文件柜：已使用 25% (剩余 75.0 MB / 共 100 MB)"));
  modified.FileCabID = kCabID + 1;
  modified.FileCabXml = QStringLiteral("<filebox id=\"78\" capacity=\"1\" usedspace=\"1\"/>");
  WindowCtx().Bus().Send(modified);
  EXPECT_EQ(cab.Capacity, 100 * kMB) << "another cabinet's change";
}

TEST_F(FileCabFrame, ReportsForLoadedAndUnknownFoldersAreIgnored) {
  auto frame = NewFrame();
  FillRoot();
  SendContent(kCabID, 0, {}, {{QStringLiteral("x"), QStringLiteral("late.txt"), 1}});
  EXPECT_EQ(frame->lvFiles->model()->rowCount(), 5);
  SendContent(kCabID, 99, {{5, QStringLiteral("Ghost")}}, {});
  EXPECT_EQ(frame->RootFolder->FindFolder(5), nullptr);
  // Folder 1 exists in this tree, so the cabinet ID alone tells that the report is foreign.
  SendContent(kCabID + 1, 1, {{6, QStringLiteral("Other cabinet")}}, {});
  EXPECT_EQ(frame->RootFolder->FindFolder(6), nullptr);
  EXPECT_FALSE(frame->RootFolder->FindFolder(1)->Loaded);
  // A sub-folder's report while the root is shown gives its crumb's list.
  SendContent(kCabID, 1, {{7, QStringLiteral("Inner")}}, {});
  EXPECT_TRUE(frame->RootFolder->FindFolder(1)->Loaded);
  EXPECT_EQ(frame->lvFiles->model()->rowCount(), 5);
}

// A folder created by another user is announced by message. It joins the tree if the result is 0,
// the cabinet matches, the parent is loaded and the ID is new.
TEST_F(FileCabFrame, AFolderMadeElsewhereJoinsALoadedParentOnce) {
  auto frame = NewFrame();
  FillRoot();
  auto push = [](int64_t cab, int64_t parent, int64_t id, int result = 0) {
    TFileCabCreateFolderResultMsg msg;
    msg.UserID = kBobId;
    msg.FileCabID = cab;
    msg.ParentFolderID = parent;
    msg.FolderXml =
        QStringLiteral("<folder id=\"%1\" name=\"New %1\" creator=\"9102\" createtime=\"1700000000\"/>")
            .arg(id);
    msg.DoResult = result;
    WindowCtx().Bus().Send(msg);
  };
  // The first message adds folder 30 and the second repeats it. 31 carries a result of 1, 32
  // belongs to another cabinet, and the parent of 33 has not been loaded. So five rows become six.
  push(kCabID, 0, 30);
  push(kCabID, 0, 30);
  push(kCabID, 0, 31, 1);
  push(kCabID + 1, 0, 32);
  push(kCabID, 1, 33);
  EXPECT_EQ(frame->lvFiles->model()->rowCount(), 6);
  ASSERT_NE(frame->RootFolder->FindFolder(30), nullptr);
  EXPECT_EQ(frame->RootFolder->FindFolder(30)->ParentFolder, frame->RootFolder);
  for (int64_t absent : {31, 32, 33}) EXPECT_EQ(frame->RootFolder->FindFolder(absent), nullptr) << absent;
  EXPECT_EQ(frame->RowItem(1)->Name, QStringLiteral("New 30")) << "sorted among the folders";
}

// The steps depend on each other, because the current row and the checks carry over from one key
// to the next.
TEST_F(FileCabFrame, KeyboardChecksOpensAndReachesTheCrumbs) {
  auto frame = NewFrame();
  FillRoot();
  frame->lvFiles->setFocus();
  SelectRow(*frame, Named(*frame, QStringLiteral("report.docx")));
  QTest::keyClick(frame->lvFiles, Qt::Key_Space);
  EXPECT_TRUE(Named(*frame, QStringLiteral("report.docx"))->Checked);
  QTest::keyClick(frame->lvFiles, Qt::Key_Down);
  EXPECT_EQ(frame->RowItem(frame->lvFiles->currentIndex().row())->Name, QStringLiteral("slides.pptx"));
  QTest::keyClick(frame->lvFiles, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(frame->CurrentFolder->ChildList.CheckedCount(), 5);
  EXPECT_TRUE(frame->cbCheckAll->isChecked());
  frame->cbCheckAll->click();
  EXPECT_EQ(frame->CurrentFolder->ChildList.CheckedCount(), 0);
  // The click cleared the checks while slides.pptx is still the current row, and F2 must request a
  // rename all the same.
  QTest::keyClick(frame->lvFiles, Qt::Key_F2);
  ASSERT_FALSE(operations.empty());
  EXPECT_EQ(operations.back().first, TFileCabOperation::focRename);
  QTest::keyClick(frame->lvFiles, Qt::Key_Delete);
  EXPECT_EQ(operations.back().first, TFileCabOperation::focDelete);
  QTest::keyClick(frame->lvFiles, Qt::Key_Menu);
  EXPECT_EQ(menus.size(), 1u);

  // The root crumb has a list of the sub-folders; Alt+Down opens it, and an
  // entry opens that folder.
  frame->RebuildCrumbs();
  TFolderCrumbBtn* root = frame->Crumbs().front();
  ASSERT_NE(root->DropDownMenu(), nullptr);
  ASSERT_EQ(root->DropDownMenu()->actions().size(), 2);
  EXPECT_EQ(root->DropDownMenu()->actions()[0]->text(), QStringLiteral("A"));
  EXPECT_TRUE(root->focusPolicy() & Qt::TabFocus);
  root->setFocus();
  QTest::keyClick(root, Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(root->DropDownMenu()->isVisible());
  // trigger() runs the entry without closing the popup, so close() follows. Entry 1 is Shared,
  // folder 4, and opening it adds one visit to the history.
  root->DropDownMenu()->actions().at(1)->trigger();
  root->DropDownMenu()->close();
  EXPECT_EQ(frame->CurrentFolder->FolderID, 4);
  EXPECT_EQ(HistoryIds(*frame), (QList<int64_t>{0, 4}));
}

TEST_F(FileCabFrame, ASkinChangeRepaintsAnOpenFrame) {
  auto frame = NewFrame();
  FillRoot();
  // Delivers the paints still pending from showing and filling the frame, which would otherwise be
  // counted below.
  QCoreApplication::processEvents();
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      paints += event->type() == QEvent::Paint ? 1 : 0;
      return false;
    }
  } counter;
  Viewport(*frame)->installEventFilter(&counter);
  SetSkin(QStringLiteral("Dark"));
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  Viewport(*frame)->removeEventFilter(&counter);
}

// Puts one busy state of the view through two languages and two skins with a screenshot of each
// pair, and at the end looks for texts that have no translation.
TEST_F(FileCabFrame, TranslatedSkinnedAndShownInEveryLook) {
  auto frame = NewFrame(false, 820);
  frame->resize(820, 420);
  // A long path down to a folder with folders, files, a running upload and
  // a paused download.
  SendContent(kCabID, 0, {{1, QStringLiteral("Projects 项目")}}, {});
  frame->OpenFolder(frame->RootFolder->FindFolder(1));
  SendContent(kCabID, 1, {{2, QStringLiteral("2025 Annual planning")}}, {});
  frame->OpenFolder(frame->RootFolder->FindFolder(2));
  SendContent(kCabID, 2, {{3, QStringLiteral("Designs"), kMyId}, {4, QStringLiteral("Budget 预算"), kBobId}},
              {{QStringLiteral("u1"), QStringLiteral("floor-plan.pdf"), 8 * kMB},
               {QStringLiteral("u2"), QStringLiteral("site-photos.zip"), 64 * kMB, kBobId, 1700003600, 2},
               {QStringLiteral("u3"), QStringLiteral("minutes.docx"), 40 * 1024, kBobId}});
  auto* upload = static_cast<TFileCabFile*>(Named(*frame, QStringLiteral("floor-plan.pdf")));
  upload->TransState = TFileCabTransState::ftsUploading;
  upload->BytesTransed = 3 * kMB;
  auto* download = static_cast<TFileCabFile*>(Named(*frame, QStringLiteral("site-photos.zip")));
  download->TransState = TFileCabTransState::ftsDownloadPaused;
  download->BytesTransed = 27 * kMB;
  // Written into the shared object with no message. 300 of 1024 MB is 29.3%, shown as 29%, with
  // 724 MB free.
  cab.Capacity = 1024 * kMB;
  cab.UsedSpace = 300 * kMB;
  Named(*frame, QStringLiteral("minutes.docx"))->Checked = true;
  const struct {
    QString language;
    QString skin;
  } looks[] = {{QStringLiteral("en_us"), TSkinObject::DefaultSkinName()},
               {QStringLiteral("zh_cn"), TSkinObject::DefaultSkinName()},
               {QStringLiteral("en_us"), QStringLiteral("Dark")},
               {QStringLiteral("zh_cn"), QStringLiteral("Dark")}};
  for (const auto& look : looks) {
    SCOPED_TRACE((look.language + QLatin1Char(' ') + look.skin).toStdString());
    // Holds the language for one pass of the loop. Translate() follows to renew the texts of the
    // open frame, and pending events run before the picture is taken.
    palvotest::TShippedLanguageScope language(look.language);
    SetSkin(look.skin);
    frame->Translate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(
        frame.get(), QStringLiteral("../filecab/frame-") + look.language + QLatin1Char('-') + look.skin));
    if (look.language == QStringLiteral("en_us")) {
      // 27 of 64 MB is 42.2%, shown as 42%.
      EXPECT_EQ(frame->ProgressText(*download), QStringLiteral("42%(Pause)"));
      // The cabinet's name was given by NewFrame and is data, so it stays Chinese in the English
      // text.
      EXPECT_EQ(frame->CapacityText(), QStringLiteral("企业文件柜: 29% used (724 MB free of 1.00 GB)"));
    }
  }
  // The skin has no scope object like the language, so it is put back by hand.
  SetSkin(TSkinObject::DefaultSkinName());
  EXPECT_EQ(palvotest::MissingLanguageKeys(frame.get()), QStringList());
}

// NewFrame's Chinese cabinet name would itself count as a Han text, so this test builds a frame
// with an English name. own is declared before the frame and therefore outlives it.
TEST_F(FileCabFrame, EnglishShowsNoChineseOfItsOwn) {
  palvotest::TShippedLanguageScope language(QStringLiteral("en_us"));
  TFileCabObject own;
  own.FileCabID = kCabID;
  std::unique_ptr<TFileCabFileListFrame> frame(
      CreateFrame<TFileCabFileListFrame>(nullptr, false, QStringLiteral("My cabinet"), &own));
  frame->show();
  EXPECT_EQ(palvotest::HanTexts(frame.get()), QStringList());
  EXPECT_EQ(frame->lvFiles->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Size"));
}

}  // namespace
}  // namespace quarv::filecabtest

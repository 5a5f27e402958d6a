// The whiteboard and document view frame: its kinds by construction, the
// tool bar by my rights, tools, colours, zoom and saving a page; pages and
// the other members' announcements, the page text, the place; my
// document's printing and upload progress; the stroke path to the
// whiteboard module from the canvas's worker; texts, keys and screenshots.

#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "DataAreaTest.h"
#include "QtTestLoop.h"
#include "ScriptedViewer.h"
#include "quarv/AnnotationCanvas.h"
#include "quarv/DynPPTView.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/IconSet.h"
#include "quarv/MovableCtrls.h"
#include "quarv/QuarvPaths.h"
#include "quarv/WBCanvasDataViewFram.h"
#include "quarv/WBPageThumbListFrame.h"
#include "quarv/WBPlace.h"
#include "quarv/WBoardMsgs.h"

namespace quarv::dataareatest {
namespace {

// Both the messages sent and the requests expected below carry this id, so a message with another
// id must be ignored by the frame under test.
const QString kBoard = QStringLiteral("WB-1");

// This program started again as the live view's presentation viewer.
const int kViewerRun = palvo::viewer::scripted::RunScriptedViewerIfAsked();

// Builds a page list whose ids start at 101, so page number n has id 100 + n. PageList(3) gives
// ids 101, 102 and 103, and the tests count on this when id 103 is to read as "3/10". A count of 0
// gives an empty list element.
QByteArray PageList(int count) {
  QByteArray xml = "<pagelist>";
  for (int i = 1; i <= count; ++i) xml += "<page id=\"" + QByteArray::number(100 + i) + "\"/>";
  return xml + "</pagelist>";
}

// A red freehand stroke of width 4 through the points.
QByteArray Stroke(const char* id, const char* points) {
  // The colour is a signed 32-bit ARGB number: -65536 is 0xFFFF0000, opaque red. The points are
  // plain x y pairs, so "10 10 50 60 90 20" is a line through three points. Nothing is escaped, so
  // id and points must hold no XML special characters.
  return QByteArray("<TFreedomLineMeta ID=\"") + id + "\"><Points>" + points +
         "</Points><Pen Color=\"-65536\" Width=\"4\"/></TFreedomLineMeta>";
}

// Holds one host window and one frame at a time. Make fills both pointers without deleting what
// they held, so a test that builds several frames has to delete the frame and the host and null
// the host between them. The last pair is left to TearDown.
class WBCanvasDataViewFrameTest : public DataAreaTest {
 protected:
  // The frame goes before its host window, and both go before the base fixture takes down its own
  // state. A test may have deleted the frame already: the QPointer is then null and the delete
  // does nothing.
  void TearDown() override {
    delete frame;
    delete host;
    DataAreaTest::TearDown();
  }

  // A frame of the data area's kind (buttons, 800 x 600) in a window.
  TWBCanvasDataViewFrame* Make(const QString& fileName = QString(), bool document = false,
                               bool buttons = true) {
    host = new QWidget;
    host->resize(900, 560);
    TWBCanvasCreateStruct create;
    create.WBoardID = kBoard;
    create.FileName = fileName;
    create.IsDocument = document;
    create.ShowButtons = buttons;
    frame = CreateFrame<TWBCanvasDataViewFrame>(host, create);
    // The frame asks for its tool settings through this callback and gets the fixture's own
    // object. A test can therefore set the tool before Make and read afterwards what the tool bar
    // wrote. The settings also outlive a frame that is deleted and made again within one test.
    frame->SetOnQueryWBDataRecall(host, [this](TWBCanvas*, TWBDataRecall*& recall) { recall = &m_recall; });
    frame->setVisible(true);
    host->show();
    // Lets the pending show and layout events run, so that tests can check positions and
    // visibility straight after Make.
    QCoreApplication::processEvents();
    return frame;
  }

  // The active argument is a page id, not a position: SendPageList(10, 101) opens the first of ten
  // pages and SendPageList(4, 102) the second of four.
  void SendPageList(int count, int active) {
    TWBoardPageListMsg msg;
    msg.WBoardID = kBoard;
    msg.PageID = active;
    const QByteArray xml = PageList(count);
    msg.SetData(xml.constData(), xml.size());
    m_app->Bus().Send(msg);
  }

  // Announces that the given user moved to a page. The sender matters, because the frame may
  // follow one user and ignore another.
  void SendActive(int64_t from, int pageId) {
    TWBoardPageActivedMsg msg;
    msg.WBoardID = kBoard;
    msg.FromUserID = from;
    msg.PageID = pageId;
    m_app->Bus().Send(msg);
  }

  // Three pages, the first one's picture, then the presentation file: the
  // frame opens its live view.
  void ShowLive(const QString& show, const QString& picture) {
    SendPageList(3, 101);
    TWBoardPageBackgroundMsg background;
    background.WBoardID = kBoard;
    background.PageID = 101;
    background.FileName = picture;
    m_app->Bus().Send(background);
    TWBoardDynPPTInfoReportMsg info;
    info.WBoardID = kBoard;
    info.FileName = show;
    m_app->Bus().Send(info);
  }

  // The message type has to be named in the call, since it cannot be deduced from a lambda passed
  // for the std::function. Without a filler the message carries just the file id, which is enough
  // for an end message.
  template <class Msg>
  void SendFile(const QString& fileId, const std::function<void(Msg&)>& fill = {}) {
    Msg msg;
    msg.FileID = fileId;
    if (fill) fill(msg);
    m_app->Bus().Send(msg);
  }

  // A plain pointer, so whoever deletes the window early must also null it, or TearDown would
  // delete it a second time.
  QWidget* host = nullptr;
  // Becomes null by itself when the frame is destroyed, which lets tests delete the frame in
  // mid-test without any further step.
  QPointer<TWBCanvasDataViewFrame> frame;
  TWBDataRecall m_recall;
};

// ---- construction ----

TEST_F(WBCanvasDataViewFrameTest, KindsByConstruction) {
  struct Case {
    const char* file;
    bool document;
    bool buttons;
    bool live;
    bool pageBar;
  };
  // A live view needs a presentation file, and the upper-case extension shows that its case does
  // not matter. The PDF is a document too and gets the page bar and thumbnails, but no live view.
  // The last two are plain whiteboards that differ only in their buttons.
  const Case cases[] = {
      {"C:\\talks\\PLAN.PPTX", true, true, true, true},
      {"/docs/report.pdf", true, true, false, true},
      {"", false, true, false, false},
      {"", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Make(QString::fromLatin1(c.file), c.document, c.buttons);
    EXPECT_EQ(frame->LiveView() != nullptr, c.live);
    // isHidden tells the widget's own flag, not whether it can be seen on screen, so a panel
    // inside a hidden parent does not count as hidden by that alone.
    EXPECT_EQ(!frame->pnlPageBar->isHidden(), c.pageBar);
    EXPECT_EQ(frame->Thumbs() != nullptr, c.document);
    EXPECT_EQ(!frame->pnlButtons->isHidden(), c.buttons);
    if (c.live) {
      EXPECT_TRUE(frame->LabelBusy());
      EXPECT_EQ(frame->lblMsg->text(), frame->ResLoading.Text());
      // A live view shows no drawing tools, whatever my rights.
      EXPECT_TRUE(frame->pnlToolsBar->isHidden());
      EXPECT_TRUE(frame->pnlSaveBar->isHidden());
    }
    if (!c.document) {
      EXPECT_TRUE(frame->pnlPrev->isHidden());
      EXPECT_TRUE(frame->pnlNext->isHidden());
    }
    // Each round needs a fresh pair, because Make overwrites both pointers. The frame's QPointer
    // clears itself and the host is nulled by hand.
    delete frame;
    delete host;
    host = nullptr;
  }
}

// The tool bar's pictures are the shipped image list's, by index; a list of
// another length leaves the pictures empty instead of shifting them.
TEST_F(WBCanvasDataViewFrameTest, ToolBarPicturesComeFromTheImageList) {
  // The expected names are read from the shipped file itself, so a changed picture needs no change
  // here. The count must match the enum first, or the indexing below could run past the end of the
  // list.
  const QStringList names = TIconSet::ReadNames(paths::ShippedPath(TWBCanvasDataViewFrame::kImageListFile));
  ASSERT_EQ(names.size(), TWBCanvasDataViewFrame::tiImageCount);
  Make(QStringLiteral("doc.pdf"), true);
  using F = TWBCanvasDataViewFrame;
  const std::pair<QAction*, F::TToolImage> actions[] = {
      {frame->acPageList, F::tiPageList},         {frame->acPageUp, F::tiPageUp},
      {frame->acPageDown, F::tiPageDown},         {frame->acNone, F::tiPointer},
      {frame->acNormalPen, F::tiNormalPen},       {frame->acAlphaPen, F::tiAlphaPen},
      {frame->acLaserPen, F::tiLaserPen},         {frame->acBeeline, F::tiBeeline},
      {frame->acRectangle, F::tiRectangle},       {frame->acRoundRect, F::tiRoundRect},
      {frame->acEllipse, F::tiEllipse},           {frame->acErasePen, F::tiErasePen},
      {frame->acEraseRange, F::tiEraseRange},     {frame->acText, F::tiText},
      {frame->acClearAll, F::tiClearAll},         {frame->acFont, F::tiFont},
      {frame->acColorRed, F::tiColorRed},         {frame->acColorLime, F::tiColorLime},
      {frame->acColorBlue, F::tiColorBlue},       {frame->acColorYellow, F::tiColorYellow},
      {frame->acColorMore, F::tiColorMore},       {frame->acZoomIn, F::tiZoomIn},
      {frame->acZoomOut, F::tiZoomOut},           {frame->acSave, F::tiSave},
      {frame->acApplyOperate, F::tiApplyOperate}, {frame->acDownloadAgain, F::tiDownloadAgain},
  };
  for (const auto& [action, image] : actions) {
    SCOPED_TRACE(action->objectName().toStdString());
    EXPECT_FALSE(action->icon().isNull());
    // Comparing theme names rather than pixels catches a list that is shifted by one entry, where
    // each icon would still be there but on the wrong action.
    EXPECT_EQ(action->icon().name(), names[image]);
  }
  // These two buttons are checked apart from the table: the next button shares the page-down
  // picture, and the zoom button has a picture of its own that no action in the table uses.
  EXPECT_EQ(frame->btnNext->icon().name(), names[F::tiPageDown]);
  EXPECT_EQ(frame->btnZooms->icon().name(), names[F::tiZooms]);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString shorter = dir.filePath(QStringLiteral("short.lst"));
  QFile file(shorter);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The first line is a comment, which leaves two names, fewer than the enum needs.
  file.write("# two pictures\ngo-previous\ngo-next\n");
  file.close();
  const QList<QIcon> icons = TWBCanvasDataViewFrame::LoadImageList(shorter);
  // Even for a refused file the result has its full length, filled with null icons. Code that
  // indexes it by TToolImage therefore stays in range.
  ASSERT_EQ(icons.size(), TWBCanvasDataViewFrame::tiImageCount);
  EXPECT_TRUE(std::all_of(icons.begin(), icons.end(), [](const QIcon& icon) { return icon.isNull(); }));
}

// ---- the tool bar and my rights ----

TEST_F(WBCanvasDataViewFrameTest, ToolsFollowTheAnnotateRight) {
  m_recall.CmdType = cteNormalPen;
  Make();
  EXPECT_EQ(frame->GetCmdType(), cteNone);
  EXPECT_TRUE(frame->pnlToolsBar->isHidden());
  EXPECT_TRUE(frame->pnlPenWidthBar->isHidden());
  EXPECT_TRUE(frame->pnlColorBar->isHidden());
  EXPECT_FALSE(frame->pnlZoomBar->isHidden());

  // The first number is the permission, the same 2 that shows up in the release request further
  // down. The bars have to appear on this change alone, without a new frame.
  SetPermission(2, 3);
  EXPECT_EQ(frame->GetCmdType(), cteNormalPen);
  EXPECT_FALSE(frame->pnlToolsBar->isHidden());
  EXPECT_FALSE(frame->pnlPenWidthBar->isHidden());
  EXPECT_FALSE(frame->pnlColorBar->isHidden());
  // The bars stand in their order from the panel's border.
  EXPECT_EQ(frame->pnlToolsBar->x(), TWBCanvasDataViewFrame::kButtonsBorder);
  // Hidden bars take no part in the row, so the order is checked while all of them are shown.
  EXPECT_LT(frame->pnlToolsBar->x(), frame->pnlPenWidthBar->x());
  EXPECT_LT(frame->pnlColorBar->x(), frame->pnlZoomBar->x());

  // Text has no pen width; the erasers have no colours.
  frame->acText->trigger();
  EXPECT_TRUE(frame->pnlPenWidthBar->isHidden());
  EXPECT_FALSE(frame->pnlColorBar->isHidden());
  frame->acErasePen->trigger();
  EXPECT_FALSE(frame->pnlPenWidthBar->isHidden());
  EXPECT_TRUE(frame->pnlColorBar->isHidden());
  EXPECT_TRUE(frame->btnErase->isDown());

  // The conference switches annotation off: the permission I hold goes.
  const QStringList made = Requests([&] { SetCanOperate(false); });
  EXPECT_EQ(made, QStringList{QStringLiteral("ConfReleasePermission(2)")});
  EXPECT_EQ(frame->GetCmdType(), cteNone);
}

TEST_F(WBCanvasDataViewFrameTest, ChairAndPresenterAnnotateWithoutPermission) {
  Make();
  SetPresenter(true);
  EXPECT_FALSE(frame->pnlToolsBar->isHidden());
  // No tool was set in this test, so this is also the tool that a fresh TWBDataRecall starts with.
  EXPECT_EQ(frame->GetCmdType(), cteNormalPen);
  // Annotation switched off leaves the presenter his tools and asks nothing.
  EXPECT_TRUE(Requests([&] { SetCanOperate(false); }).isEmpty());
  EXPECT_EQ(frame->GetCmdType(), cteNormalPen);
  SetPresenter(false);
  EXPECT_EQ(frame->GetCmdType(), cteNone);
  SetCanOperate(true);
  EXPECT_FALSE(frame->pnlToolsBar->isHidden());
}

TEST_F(WBCanvasDataViewFrameTest, ApplyOperateAsksOnce) {
  Make();
  ASSERT_TRUE(frame->acApplyOperate->isEnabled());
  QStringList made = Requests([&] { frame->acApplyOperate->trigger(); });
  EXPECT_EQ(made, QStringList{QStringLiteral("ConfApplyPermission(2)")});
  // Applying sets my state to 2 at once, without waiting for an answer, and this is what turns the
  // action off below. A disabled QAction ignores trigger, so a second click cannot send a second
  // request.
  EXPECT_EQ(me->ConfUserInfo().OperateState, 2);
  EXPECT_FALSE(frame->acApplyOperate->isEnabled());
  // While I apply, the action is off.
  EXPECT_TRUE(Requests([&] { frame->acApplyOperate->trigger(); }).isEmpty());
  // A presenter annotates without permission and so has nothing to apply for.
  SetPresenter(true);
  EXPECT_FALSE(frame->acApplyOperate->isEnabled());
}

TEST_F(WBCanvasDataViewFrameTest, ShapesMenuKeepsTheLastShape) {
  // The right is there before the frame is built, so here the constructor has to find it, not a
  // later change.
  SetPresenter(true);
  Make();
  frame->acRectangle->trigger();
  EXPECT_EQ(frame->btnShapes->defaultAction(), frame->acRectangle);
  EXPECT_EQ(frame->GetCmdType(), cteRectangle);
  EXPECT_TRUE(frame->btnShapes->isDown());
  frame->acNormalPen->trigger();
  // Going back to the pen releases the shapes button but leaves its default action alone, so one
  // click on the button brings the rectangle back.
  EXPECT_EQ(frame->btnShapes->defaultAction(), frame->acRectangle);
  EXPECT_FALSE(frame->btnShapes->isDown());
  frame->acEllipse->trigger();
  EXPECT_EQ(frame->btnShapes->defaultAction(), frame->acEllipse);
  EXPECT_TRUE(frame->acEllipse->isChecked());
  EXPECT_FALSE(frame->acRectangle->isChecked());
}

TEST_F(WBCanvasDataViewFrameTest, ZoomMenuChecks) {
  Make();
  frame->SetZoomMode(zmeAutoFitSize);
  // The check marks are brought up to date by this call, which is why it follows each change of
  // zoom before the marks are read.
  frame->UpdateZoomMenu();
  EXPECT_TRUE(frame->acZoomFitSize->isChecked());
  EXPECT_FALSE(frame->acZoomFitWidth->isChecked());
  for (QAction* action : frame->acZooms) EXPECT_FALSE(action->isChecked()) << "no percentage in a fit mode";
  // Each action carries its percentage as an integer in its data. Index 4 holds 150, so the zoom
  // becomes 1.5, the mode turns custom and the mark of the fit mode has to go.
  frame->acZooms.at(4)->trigger();  // 150%
  frame->UpdateZoomMenu();
  EXPECT_EQ(frame->Canvas()->ZoomMode(), zmeCustom);
  EXPECT_FALSE(frame->acZoomFitSize->isChecked());
  for (QAction* action : frame->acZooms) EXPECT_EQ(action->isChecked(), action->data().toInt() == 150);
  // 0.66 rounds to its tag.
  frame->acZooms.at(2)->trigger();
  frame->UpdateZoomMenu();
  EXPECT_TRUE(frame->acZooms.at(2)->isChecked());
  frame->acZoomFitWidth->trigger();
  frame->UpdateZoomMenu();
  EXPECT_TRUE(frame->acZoomFitWidth->isChecked());
  for (QAction* action : frame->acZooms) EXPECT_FALSE(action->isChecked());
}

TEST_F(WBCanvasDataViewFrameTest, ColourDialogKeepsCustomColours) {
  SetPresenter(true);
  Make();
  TMyConfig* config = CurrentMyConfig();
  ASSERT_NE(config, nullptr);
  const QString before = config->CustomColorsText;
  // The fixture's answer stands in for the user when a dialog opens. Any dialog that is not the
  // colour dialog is rejected, so a wrong one shows up as an unchanged colour below. Both returns
  // are cast to int because a lambda needs one return type.
  answer = [](QDialog& dialog) {
    auto* colours = qobject_cast<QColorDialog*>(&dialog);
    if (colours == nullptr) return static_cast<int>(QDialog::Rejected);
    // Custom colours belong to the whole QColorDialog class and not to one dialog, so the frame
    // has to copy them into the configuration to keep them.
    QColorDialog::setCustomColor(0, QColor(0x12, 0x34, 0x56));
    colours->setCurrentColor(QColor(0x00, 0x00, 0xFF));
    return static_cast<int>(QDialog::Accepted);
  };
  frame->acColorMore->trigger();
  EXPECT_EQ(frame->GetPenColor(), TWBCanvasDataViewFrame::kColorBlue);
  // The colour picked in the dialog equals the preset blue, so the preset's own action gets the
  // mark although it was never clicked.
  EXPECT_TRUE(frame->acColorBlue->isChecked());
  EXPECT_NE(config->CustomColorsText, before);
  // The text stores a colour as hex with blue first and red last: red 12, green 34, blue 56
  // becomes 563412. The digits may be in either case.
  EXPECT_TRUE(config->CustomColorsText.contains(QStringLiteral("563412"), Qt::CaseInsensitive))
      << config->CustomColorsText.toStdString();
  // Cancelled, nothing changes.
  answer = {};
  frame->acColorRed->trigger();
  frame->acColorMore->trigger();
  EXPECT_EQ(frame->GetPenColor(), TWBCanvasDataViewFrame::kColorRed);
  // Text takes the colour into its font.
  frame->acText->trigger();
  frame->acColorLime->trigger();
  // With the text tool the colour button writes to the font in the shared settings, and
  // GetPenColor then reads that same colour back.
  EXPECT_EQ(m_recall.DesignData().Font().Color(), TWBCanvasDataViewFrame::kColorLime);
  EXPECT_EQ(frame->GetPenColor(), TWBCanvasDataViewFrame::kColorLime);
}

TEST_F(WBCanvasDataViewFrameTest, SavesThePageInEveryFormat) {
  SetPresenter(true);
  Make();
  SendPageList(1, 101);
  // The view is at half size, where the page would measure 400 x 300. The saved picture must still
  // be 800 x 600, which proves that the page is saved and not what the screen shows.
  frame->Canvas()->SetZoomValue(0.5);
  QTemporaryDir dir;
  for (const char* extension : {"jpg", "jpeg", "png", "gif", "bmp"}) {
    SCOPED_TRACE(extension);
    const QString path = dir.filePath(QStringLiteral("page.") + QLatin1String(extension));
    // The path is captured by value because the answer is a fixture member and lives on after this
    // round's local variables.
    answer = [path](QDialog& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      if (files == nullptr) return static_cast<int>(QDialog::Rejected);
      files->selectFile(path);
      return static_cast<int>(QDialog::Accepted);
    };
    frame->acSave->trigger();
    // Reading the file back proves more than its existence: a null image means that nothing was
    // written or that Qt cannot decode it.
    QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(800, 600));
  }
  // Cancelled, nothing is written.
  answer = {};
  frame->acSave->trigger();
  // The five files are those of the loop, with jpg and jpeg counted apart. A sixth would mean that
  // the cancelled dialog still saved something.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);
}

// ---- pages ----

TEST_F(WBCanvasDataViewFrameTest, FollowsOnlyTheHostOrMyself) {
  Make(QStringLiteral("doc.pdf"), true);
  SendPageList(10, 101);
  EXPECT_EQ(frame->PageText(), QStringLiteral("1/10"));
  SendActive(kBobId, 103);
  EXPECT_EQ(frame->PageText(), QStringLiteral("3/10"));
  // With following switched off Bob's move to 105 leaves page 3 in place, while my own move to 106
  // still counts, since it may come from my own request.
  ConfState().UIProps().SetFollowHost(false);
  SendActive(kBobId, 105);
  EXPECT_EQ(frame->PageText(), QStringLiteral("3/10"));
  SendActive(kMyId, 106);
  EXPECT_EQ(frame->PageText(), QStringLiteral("6/10"));
  EXPECT_FALSE(frame->pnlPrev->isHidden());
  EXPECT_FALSE(frame->pnlNext->isHidden());
  SendActive(kMyId, 110);
  EXPECT_TRUE(frame->pnlNext->isHidden());
  // Others' messages for another whiteboard change nothing.
  TWBoardPageActivedMsg other;
  // The sender is me, whose moves were followed just above, so the board id is the only ground for
  // refusing this message. Were it accepted, the text would read "1/10".
  other.WBoardID = QStringLiteral("WB-2");
  other.FromUserID = kMyId;
  other.PageID = 101;
  m_app->Bus().Send(other);
  EXPECT_EQ(frame->PageText(), QStringLiteral("10/10"));
}

// The probe's count of thumbnails with their page picture: a failed
// download shows the error picture and does not count.
TEST_F(WBCanvasDataViewFrameTest, ThumbPicturesCountTheArrivedPages) {
  Make(QStringLiteral("doc.pdf"), true);
  SendPageList(3, 101);
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("page.png"));
  QImage page(80, 60, QImage::Format_RGB32);
  page.fill(Qt::white);
  ASSERT_TRUE(page.save(picture));
  EXPECT_EQ(frame->ThumbPictures(), 0);
  // Page 101 arrives with a file and result 0. Page 102 fails with result 1 and no file, and page
  // 103 gets no message at all. Of three thumbnails exactly one may count.
  for (const auto& [pageId, result] : {std::pair{101, 0}, std::pair{102, 1}}) {
    TWBoardPageBackgroundMsg background;
    background.WBoardID = kBoard;
    background.PageID = pageId;
    background.FileName = result == 0 ? picture : QString();
    background.DownloadResult = result;
    m_app->Bus().Send(background);
  }
  EXPECT_EQ(frame->ThumbPictures(), 1);
}

TEST_F(WBCanvasDataViewFrameTest, PageTextGoesToItsPage) {
  Make(QStringLiteral("doc.pdf"), true);
  SendPageList(10, 101);
  struct Case {
    const char* text;
    const char* request;
  };
  // Of "3/10" the part before the slash is taken, so page 3 with id 103 is asked for. "0" and "11"
  // lie just outside 1 to 10 and "abc" is no number, so these send nothing. "10" is the last page
  // that is still allowed.
  const Case cases[] = {
      {"3/10", "WBoardActivePage(8301|WB-1|103|0|0)"}, {"0", nullptr}, {"11", nullptr}, {"abc", nullptr},
      {"10", "WBoardActivePage(8301|WB-1|110|0|0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    frame->edtPage->setText(QString::fromLatin1(c.text));
    // The Return key is pressed for real, so the connection from the edit field to its handler is
    // tested along with the parsing.
    const QStringList made = Requests([&] { QTest::keyClick(frame->edtPage, Qt::Key_Return); });
    if (c.request != nullptr)
      EXPECT_EQ(made, QStringList{QString::fromLatin1(c.request)});
    else
      EXPECT_TRUE(made.isEmpty()) << made.join(QLatin1Char(' ')).toStdString();
  }
  // Moving by myself, not being the presenter: I stop following the host.
  EXPECT_FALSE(ConfState().UIProps().GetFollowHost());
}

TEST_F(WBCanvasDataViewFrameTest, ManualSyncLocksThePagesForMembers) {
  conf->SyncMode = smeManualSync;
  Make(QStringLiteral("doc.pdf"), true);
  // Page 2 of 4 has a page on either side, so only the lock can be the reason for a disabled page
  // button.
  SendPageList(4, 102);
  frame->UpdateActions(false);
  EXPECT_FALSE(frame->acPageDown->isEnabled());
  EXPECT_FALSE(frame->acPageUp->isEnabled());
  EXPECT_FALSE(frame->edtPage->isEnabled());
  EXPECT_FALSE(frame->btnNext->isEnabled());
  // The last two calls go straight to the handlers, past the disabled controls. Each handler must
  // check the lock itself, because a greyed-out control does not stop a direct call.
  EXPECT_TRUE(Requests([&] {
                frame->acPageDown->trigger();
                frame->edtPage->setText(QStringLiteral("3"));
                frame->PageTextEntered();
                frame->ThumbClicked(104);
              }).isEmpty());
  SetPresenter(true);
  frame->UpdateActions(false);
  EXPECT_TRUE(frame->acPageDown->isEnabled());
  // The move goes from 102 to 103. The last field is 1 for the presenter, where the same request
  // from an ordinary member in the page text test ends in 0.
  EXPECT_EQ(Requests([&] { frame->acPageDown->trigger(); }),
            QStringList{QStringLiteral("WBoardActivePage(8301|WB-1|103|0|1)")});
  EXPECT_EQ(Requests([&] { frame->ThumbClicked(104); }),
            QStringList{QStringLiteral("WBoardActivePage(8301|WB-1|104|0|1)")});
  // The presenter keeps following.
  EXPECT_TRUE(ConfState().UIProps().GetFollowHost());
  // Ctrl+Page Down is the keyboard's way.
  frame->Canvas()->setFocus();
  // Page 103 is asked for once more, although 103 and 104 were requested above. A request does not
  // turn the page: the frame stays on 102 until an announcement comes, and no announcement is sent
  // in this test.
  EXPECT_EQ(Requests([&] { QTest::keyClick(frame->Canvas(), Qt::Key_PageDown, Qt::ControlModifier); }),
            QStringList{QStringLiteral("WBoardActivePage(8301|WB-1|103|0|1)")});
}

TEST_F(WBCanvasDataViewFrameTest, PlaceSentOnlyWhenItChanged) {
  SetPresenter(true);
  Make();
  SendPageList(1, 101);
  // Two calls with nothing changed in between must give one request, so the frame has to remember
  // the place it sent last.
  QStringList made = Requests([&] {
    frame->SendPlace();
    frame->SendPlace();
  });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made.first().startsWith(QStringLiteral("WBoardChangePlace(WB-1|101|<?xml")))
      << made.first().toStdString();
  // A new zoom makes the place differ from the remembered one, so the next call sends again.
  frame->Canvas()->SetZoomValue(2.0);
  made = Requests([&] { frame->SendPlace(); });
  EXPECT_EQ(made.size(), 1);
}

TEST_F(WBCanvasDataViewFrameTest, PlaceFollowedByTheRule) {
  Make(QStringLiteral("doc.pdf"), true);
  SendPageList(2, 101);
  conf->Layout().DataOpLayout = cdleDocShare;
  // Sends a place as another member's program would, as XML inside the message. Board and page
  // stand both in the message and in the XML, and they agree.
  const auto sendPlace = [this](double zoom) {
    TWBPlace place;
    place.WBoardID = kBoard;
    place.PageID = 101;
    place.ZoomMode = zmeCustom;
    place.ZoomValue = zoom;
    TWBoardPlaceChangedMsg msg;
    msg.WBoardID = kBoard;
    msg.PageID = 101;
    msg.PlaceXml = place.SaveToXmlText(true);
    m_app->Bus().Send(msg);
  };
  struct Case {
    const char* name;
    bool follows;
    bool hostHere;
    double zoom;
    bool followed;
  };
  const Case cases[] = {
      {"following the host", true, false, 2.0, true},
      {"not following, the host elsewhere", false, false, 3.0, false},
      {"not following, the host on this page", false, true, 1.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfState().UIProps().SetFollowHost(c.follows);
    ConfState().HostInfo().DocWBoardID = c.hostHere ? kBoard : QStringLiteral("WB-OTHER");
    ConfState().HostInfo().DocPageID = 101;
    // The cases build on each other: the second starts at the 2.0 left by the first and must stay
    // there when 3.0 arrives.
    const double before = frame->Canvas()->ZoomValue();
    sendPlace(c.zoom);
    // The place is marked on the canvas in all three cases. The rule decides only whether my own
    // view moves there.
    EXPECT_TRUE(frame->Canvas()->PlaceShown());
    EXPECT_DOUBLE_EQ(frame->Canvas()->ZoomValue(), c.followed ? c.zoom : before);
  }
  // The presenter frames nobody's place.
  SetPresenter(true);
  sendPlace(1.0);
  EXPECT_FALSE(frame->Canvas()->PlaceShown());
}

// A presentation that comes while its tab is hidden opens when the tab
// shows. A page announced while the live view still runs a step waits for
// the step's end, and jumps only when the viewer is not already there. A
// viewer that cannot start is told to the probe.
TEST_F(WBCanvasDataViewFrameTest, LiveJumpWaitsForTheRunningStep) {
  // A run as the viewer would have been dealt with when the constant was initialised, before the
  // tests. A nonzero value means that this process took that role and must not go on as a test.
  ASSERT_EQ(kViewerRun, 0);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The name matters here, not the content: the extension makes the frame build a live view.
  const QString show = dir.filePath(QStringLiteral("plan.pptx"));
  QFile file(show);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not read by the scripted viewer");
  file.close();
  const QString picture = dir.filePath(QStringLiteral("page.png"));
  QImage page(800, 600, QImage::Format_RGB32);
  page.fill(Qt::white);
  ASSERT_TRUE(page.save(picture));
  // This program plays the viewer while the test runs.
  struct TViewerScope {
    // Both variables have to be set before the frame starts a viewer, since a child process gets
    // its copy of the environment at its start. The flag then makes the second run of this program
    // act as the viewer.
    TViewerScope() {
      ::setenv("PALVO_SLIDE_VIEWER", QCoreApplication::applicationFilePath().toLocal8Bit().constData(), 1);
      ::setenv(palvo::viewer::scripted::kScriptFlag, "effects:0,0,0", 1);
    }
    // A failed ASSERT returns from the test at once, so the variables are cleared in a destructor
    // and cannot leak into the tests that follow.
    ~TViewerScope() {
      ::unsetenv(palvo::viewer::scripted::kScriptFlag);
      ::unsetenv("PALVO_SLIDE_VIEWER");
    }
  } viewer;

  // A tab not shown opens its show once it is.
  Make(show, true);
  frame->hide();
  ShowLive(show, picture);
  // Neither open nor failed: a show that waits for its tab must not be reported as an error.
  EXPECT_FALSE(frame->LiveOpen());
  EXPECT_FALSE(frame->LiveFailed());
  frame->show();
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return frame->LiveOpen(); }));
  TDynPPTView* live = frame->LiveView();
  EXPECT_FALSE(frame->LiveFailed());
  // After the frame's own handler: whether it sent the viewer on.
  QList<bool> pendingAfter;
  // Qt calls directly connected slots in the order of connection, and the frame connected its own
  // first. The value recorded here is therefore true if the frame has already started the next
  // step, and false if it let the viewer rest.
  QObject::connect(live, &TDynPPTView::OnPageActionComplete, frame.data(),
                   [&pendingAfter, live] { pendingAfter << live->PageActionPending(); });
  // Waits until the step that opens the show has been recorded as well. Otherwise its late report
  // would be counted in the first case below.
  ASSERT_TRUE(
      palvotest::ProcessUntil([&] { return live->ViewerPageIndex() == 0 && !pendingAfter.isEmpty(); }));

  // Each case starts where the one before left the viewer.
  struct Case {
    const char* name;
    int first;
    int second;
    bool jumpsAgain;
    int endIndex;
  };
  // First case: the viewer goes from index 0 to 1 for page 102, then on to 2 for page 103, and the
  // list reads true, false. Second case: from index 2 it goes to 1 for page 102, the repeated
  // announcement asks for nothing more, and the list holds a single false.
  const Case cases[] = {
      {"a later page waits for the step", 102, 103, true, 2},
      {"the page the step goes to", 102, 102, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pendingAfter.clear();
    // Both announcements come before the viewer's report of the first.
    SendActive(kBobId, c.first);
    // The step must count as running as soon as the announcement returns, or the second one would
    // not have to wait and the case would prove nothing.
    EXPECT_TRUE(live->PageActionPending());
    SendActive(kBobId, c.second);
    // The exact number of reports is awaited, two with a further jump and one without, and the
    // viewer must be at rest before its page is read.
    ASSERT_TRUE(palvotest::ProcessUntil(
        [&] { return pendingAfter.size() == (c.jumpsAgain ? 2 : 1) && !live->PageActionPending(); }));
    EXPECT_EQ(pendingAfter.first(), c.jumpsAgain);
    EXPECT_EQ(live->ViewerPageIndex(), c.endIndex);
    EXPECT_EQ(frame->PageText(), QStringLiteral("%1/3").arg(c.endIndex + 1));
  }

  // A viewer that cannot start leaves the page pictures, and says so.
  delete frame;
  delete host;
  host = nullptr;
  ::setenv("PALVO_SLIDE_VIEWER", dir.filePath(QStringLiteral("no-such-viewer")).toLocal8Bit().constData(), 1);
  Make(show, true);
  ShowLive(show, picture);
  // No events are processed before this check, so a viewer that cannot be started has to be known
  // as failed by the time the message has been handled.
  EXPECT_FALSE(frame->LiveOpen());
  EXPECT_TRUE(frame->LiveFailed());
}

TEST_F(WBCanvasDataViewFrameTest, ZoomByKeys) {
  Make();
  SendPageList(1, 101);
  // The keys move along fixed zoom steps and do not multiply: up from 1.0 to 1.5, then down to 1.0
  // and on to 0.66.
  frame->Canvas()->SetZoomValue(1.0);
  QTest::keyClick(frame->Canvas(), Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(frame->Canvas()->ZoomValue(), 1.5);
  QTest::keyClick(frame->Canvas(), Qt::Key_Minus, Qt::ControlModifier);
  QTest::keyClick(frame->Canvas(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(frame->Canvas()->ZoomValue(), 0.66);
}

TEST_F(WBCanvasDataViewFrameTest, ReceivedDrawingReachesTheCanvas) {
  Make();
  SendPageList(2, 101);
  TWBoardDataAddedMsg added;
  added.WBoardID = kBoard;
  added.PageID = 101;
  // The same id stands in the payload and in the message, and the removal below names the drawing
  // by it.
  added.DataID = QStringLiteral("D1");
  const QByteArray payload = Stroke("D1", "10 10 50 60 90 20");
  added.SetData(payload.constData(), payload.size());
  m_app->Bus().Send(added);
  EXPECT_EQ(frame->MetaCount(), 1);
  TWBoardDataRemovedMsg removed;
  removed.WBoardID = kBoard;
  removed.PageID = 101;
  removed.DataID = QStringLiteral("D1");
  m_app->Bus().Send(removed);
  EXPECT_EQ(frame->MetaCount(), 0);
}

// ---- the stroke path ----

TEST_F(WBCanvasDataViewFrameTest, StrokeLeavesInOrderFromTheWorker) {
  SetPresenter(true);
  Make();
  SendPageList(1, 101);
  TWBCanvas* canvas = frame->Canvas();
  const QStringList made = Requests([&] {
    // The stroke starts 20 pixels inside the displayed page, whose corner depends on zoom and
    // window size, so a fixed position could fall outside the page.
    const QPoint from = canvas->DisplayRect().topLeft() + QPoint(20, 20);
    auto mouse = [canvas](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
      QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
      QApplication::sendEvent(canvas, &event);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Enough moves that the stroke goes out in several parts while the button is still down,
    // instead of as one piece at the release.
    for (int i = 1; i <= 70; ++i)
      mouse(QEvent::MouseMove, from + QPoint(i, i % 5), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from + QPoint(70, 0), Qt::LeftButton, Qt::NoButton);
    // The page is cleared while the worker may still hold the end of the stroke. The deletion must
    // not overtake it, or the late part would reappear on a cleared page.
    frame->acClearAll->trigger();
    // Waiting has to happen inside Requests, so that what the worker hands over late is still
    // recorded.
    canvas->WaitStrokeWorker();
  });
  ASSERT_GE(made.size(), 3) << made.join(QLatin1Char('\n')).toStdString();
  int appends = 0;
  // Runs over all requests but the last: until then there may be only parts of strokes and
  // finished ones, all for page 101.
  for (int i = 0; i + 1 < made.size(); ++i) {
    EXPECT_TRUE(made.at(i).startsWith(QStringLiteral("WBoardAppendData(WB-1|101|")) ||
                made.at(i).startsWith(QStringLiteral("WBoardAddData(WB-1|101|")))
        << made.at(i).toStdString();
    appends += made.at(i).startsWith(QStringLiteral("WBoardAppendData")) ? 1 : 0;
  }
  // A lower bound, since the test does not fix how many moves go into one part.
  EXPECT_GE(appends, 2);
  EXPECT_TRUE(made.last().startsWith(QStringLiteral("WBoardDeleteData(WB-1|101|")))
      << made.last().toStdString();
}

// The worker still hands strokes over while the tab closes: the frame
// stops it first, and nothing reaches a frame that is gone (the
// ThreadSanitizer build runs this too).
TEST_F(WBCanvasDataViewFrameTest, DrawingWhileTheTabCloses) {
  SetPresenter(true);
  // The outcome depends on how the two threads happen to run, so a few rounds give a fault more
  // chances to show.
  for (int round = 0; round < 3; ++round) {
    Make();
    SendPageList(1, 101);
    TWBCanvas* canvas = frame->Canvas();
    const QPoint from = canvas->DisplayRect().topLeft() + QPoint(20, 20);
    auto mouse = [canvas](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
      QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
      QApplication::sendEvent(canvas, &event);
    };
    // The button is never released, so the frame is deleted in the middle of a stroke with the
    // worker still in use.
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 200; ++i)
      mouse(QEvent::MouseMove, from + QPoint(i, (i * 7) % 40), Qt::NoButton, Qt::LeftButton);
    delete frame;
    delete host;
    host = nullptr;
    // Runs whatever is still queued from the worker. A call aimed at the deleted frame would
    // strike here and not in some later test.
    QCoreApplication::processEvents();
  }
}

// ---- printing and uploading ----

TEST_F(WBCanvasDataViewFrameTest, UploadProgressAndTheLabel) {
  TManualGuiClock clock;
  // The manual clock is in place before the frame is made, so the label's time can be moved by
  // hand without real waiting.
  m_services->ManualClock = &clock;
  Make(QStringLiteral("/home/alice/plan.doc"), true);
  SendPageList(3, 101);
  TWBoardPrintBeginMsg begin;
  begin.WBoardID = kBoard;
  m_app->Bus().Send(begin);
  EXPECT_EQ(ConfState().PrintingWBoardID, kBoard);
  // The page message ties file F2 to page 2. The transfer messages that follow name only the file,
  // so the frame needs this link to tell which page is being uploaded. The 2 is a page number
  // here, not an id such as 102.
  TWBoardPrintNewPageMsg page;
  page.WBoardID = kBoard;
  page.FileID = QStringLiteral("F2");
  page.PageID = 2;
  m_app->Bus().Send(page);
  EXPECT_EQ(frame->Canvas()->ProgressText(), QStringLiteral("正在打印第 2 页......"));
  SendFile<TFileTransBeginMsg>(QStringLiteral("F2"), [](TFileTransBeginMsg& m) { m.FileSize = 1000; });
  SendFile<TFileTransProgressMsg>(QStringLiteral("F2"),
                                  [](TFileTransProgressMsg& m) { m.BytesTransed = 500; });
  // 500 of 1000 bytes make 50%. The label and the canvas must show the same text.
  const QString halfway = QStringLiteral("正在上传第 2 页(50%)......");
  EXPECT_EQ(frame->lblMsg->text(), halfway);
  EXPECT_EQ(frame->Canvas()->ProgressText(), halfway);
  EXPECT_TRUE(frame->Canvas()->ProgressVisible());
  // Another file's transfer is not ours.
  SendFile<TFileTransEndMsg>(QStringLiteral("OTHER"));
  EXPECT_TRUE(frame->LabelBusy());
  SendFile<TFileTransEndMsg>(QStringLiteral("F2"));
  EXPECT_FALSE(frame->Canvas()->ProgressVisible());
  EXPECT_FALSE(frame->LabelBusy());
  // One millisecond before the end the label still stands, and the next one hides and empties it.
  // This pins the limit exactly.
  clock.Advance(TWBCanvasDataViewFrame::kLabelMs - 1);
  EXPECT_FALSE(frame->lblMsg->isHidden());
  clock.Advance(1);
  EXPECT_TRUE(frame->lblMsg->isHidden());
  EXPECT_TRUE(frame->lblMsg->text().isEmpty());
  // The frame goes before the clock is taken away: the clock is a local of this test and a frame
  // left for TearDown would outlive it.
  delete frame;
  m_services->ManualClock = nullptr;
}

TEST_F(WBCanvasDataViewFrameTest, PrintFailureDestroysAndTellsOnce) {
  Make(QStringLiteral("C:\\docs\\plan.doc"), true);
  TWBoardPrintEndMsg end;
  end.WBoardID = kBoard;
  // Any print error would do here: the frame has to treat this nonzero result as a failure.
  end.PrintResult = 5;
  // The message box comes up only while events are processed, when the frame is already gone, so
  // it cannot rely on anything the frame owned.
  const QStringList made = Requests([&] {
    m_app->Bus().Send(end);
    // The destruction removes the tab before the box shows.
    delete frame;
    QCoreApplication::processEvents();
  });
  // The list holds the destruction alone. Deleting the frame afterwards must not add a cancel
  // request, because the print has already ended.
  EXPECT_EQ(made, QStringList{QStringLiteral("WBoardDestroy(4|880201|WB-1)")});
  ASSERT_EQ(boxes.size(), 1);
  // Just the file name is shown, cut from a path with backslashes, which must work on a system
  // that separates paths otherwise.
  EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("文档 plan.doc 打印失败")))
      << boxes.first().toStdString();
  EXPECT_TRUE(ConfState().PrintingWBoardID.isEmpty());
}

TEST_F(WBCanvasDataViewFrameTest, DestroyingAPrintingFrameCancelsThePrint) {
  Make(QStringLiteral("plan.doc"), true);
  TWBoardPrintBeginMsg begin;
  begin.WBoardID = kBoard;
  m_app->Bus().Send(begin);
  // No end message has come, so the print still runs when the frame goes and the destructor has to
  // cancel it. It also clears the printing board's id, which would otherwise name a board without
  // a frame.
  EXPECT_EQ(Requests([&] { delete frame; }), QStringList{QStringLiteral("WBoardCancelPrint(WB-1)")});
  EXPECT_TRUE(ConfState().PrintingWBoardID.isEmpty());
}

// ---- the application share's annotation canvas ----

TEST_F(WBCanvasDataViewFrameTest, AnnotationCanvasForTheSharer) {
  // No conference rights at all: the one sharing annotates his own picture.
  m_app->Conf().SetConf(nullptr);
  QWidget parent;
  parent.resize(640, 400);
  TFormOpeners& openers = FormOpenersIn(*m_services);
  ASSERT_TRUE(openers.CreateAnnotationCanvas);
  // The canvas is a child of the parent widget and is destroyed with it, so the test does not
  // delete it.
  IAnnotationCanvas* canvas =
      openers.CreateAnnotationCanvas(&parent, QStringLiteral("LOCAL-1"), QSize(1280, 720));
  ASSERT_NE(canvas, nullptr);
  QWidget* widget = canvas->Widget();
  EXPECT_EQ(widget->parentWidget(), &parent);
  EXPECT_TRUE(widget->isHidden());
  EXPECT_EQ(canvas->WBoardID(), QStringLiteral("LOCAL-1"));
  auto* view = qobject_cast<TWBCanvasDataViewFrame*>(widget);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->pnlButtons->isHidden());
  EXPECT_EQ(view->Thumbs(), nullptr);
  // Its own recall until the tool bar gives one.
  EXPECT_EQ(canvas->Tool(), cteNormalPen);
  TWBDataRecall shared;
  shared.CmdType = cteRectangle;
  canvas->SetDataRecallQuery([&shared] { return &shared; });
  // Once the query is set, reading and writing both go through the shared settings: the rectangle
  // shows at once, and the tool set next lands in the shared object.
  EXPECT_EQ(canvas->Tool(), cteRectangle);
  canvas->SetTool(cteAlphaPen);
  EXPECT_EQ(shared.CmdType, cteAlphaPen);
  canvas->SetPenColor(QColor(0, 0, 255));
  EXPECT_EQ(canvas->PenColor(), QColor(0, 0, 255));
  // The width of 70 is above the limit and is cut to the maximum, not refused.
  canvas->SetPenWidth(70);
  EXPECT_EQ(canvas->PenWidth(), TWBCanvasDataViewFrame::kMaxPenWidth);
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("monitor.png"));
  QImage frozen(1280, 720, QImage::Format_RGB32);
  frozen.fill(QColor(0x2E, 0x86, 0xC1));
  ASSERT_TRUE(frozen.save(picture));
  canvas->ApplyPageBackground(picture);
  // No page list was sent, so the canvas has its single page without any help from the whiteboard
  // module, and the picture goes there.
  EXPECT_EQ(view->Canvas()->PageCount(), 1);
  EXPECT_EQ(view->Canvas()->CurrPage()->BackgroundFile(), picture);
  canvas->SetZoomMode(zmeAutoFitSize);
  EXPECT_EQ(view->Canvas()->ZoomMode(), zmeAutoFitSize);
  canvas->CloseDialogs();
  // Gives back the conference that was taken away at the start, so that the base fixture finds its
  // usual state when it cleans up.
  m_app->Conf().SetConf(conf);
}

// ---- texts and looks ----

TEST_F(WBCanvasDataViewFrameTest, TranslatedAndDrawn) {
  SetPresenter(true);
  {
    // The language is switched only within this block. The frame is made and deleted inside it,
    // and the screenshots below do not run under it.
    palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
    Make(QStringLiteral("doc.pdf"), true);
    EXPECT_EQ(palvotest::MissingLanguageKeys(frame), QStringList());
    // A Chinese text left in the English window would be one that was never put through
    // translation.
    EXPECT_EQ(palvotest::HanTexts(frame), QStringList());
    delete frame;
    delete host;
    host = nullptr;
  }
  // The first function builds the window and the second removes it. Make overwrites the pointers,
  // so the clean-up has to be complete before a window is built again.
  SaveScreenshots(
      QStringLiteral("document-upload"),
      [this]() -> QWidget* {
        Make(QStringLiteral("/home/alice/plan.doc"), true);
        SendPageList(3, 101);
        // Opens the page list, so that the thumbnails are in the picture together with the upload
        // text.
        frame->acPageList->trigger();
        TWBoardPrintNewPageMsg page;
        page.WBoardID = kBoard;
        page.FileID = QStringLiteral("F2");
        page.PageID = 2;
        m_app->Bus().Send(page);
        SendFile<TFileTransBeginMsg>(QStringLiteral("F2"), [](TFileTransBeginMsg& m) { m.FileSize = 1000; });
        SendFile<TFileTransProgressMsg>(QStringLiteral("F2"),
                                        [](TFileTransProgressMsg& m) { m.BytesTransed = 500; });
        return host;
      },
      [this](QWidget*) {
        delete frame;
        delete host;
        host = nullptr;
      });
  {
    Make();
    SendPageList(1, 101);
    frame->SetZoomMode(zmeAutoFitSize);
    // UpdateZoomMenu is not called here, unlike in the zoom menu test: the mark has to be right by
    // the time the user sees the open menu.
    frame->ppZoom->popup(frame->btnZooms->mapToGlobal(QPoint(0, frame->btnZooms->height())));
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->acZoomFitSize->isChecked());
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(frame->ppZoom, QStringLiteral("zoom-menu")));
    frame->ppZoom->hide();
    delete frame;
    delete host;
    host = nullptr;
  }
  SaveScreenshots(
      QStringLiteral("whiteboard"),
      [this]() -> QWidget* {
        Make();
        SendPageList(1, 101);
        TWBoardDataAddedMsg added;
        added.WBoardID = kBoard;
        added.PageID = 101;
        // One stroke with bends across the page makes it plain in the picture whether drawings are
        // painted at all.
        const QByteArray payload = Stroke("D1", "60 60 160 200 300 90 420 240");
        added.SetData(payload.constData(), payload.size());
        m_app->Bus().Send(added);
        return host;
      },
      [this](QWidget*) {
        delete frame;
        delete host;
        host = nullptr;
      });
}

}  // namespace
}  // namespace quarv::dataareatest

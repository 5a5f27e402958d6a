// The thumbnail column on the whiteboard's GUI-core test folder: the worker's
// order and its dropped results (through the render seam), unreadable
// pictures, the bus messages as a table, "download again" reaching Skribo's
// recorder, the cursor, the signals, the keyboard, the row geometry by
// pixel probes, removal while the worker renders, texts and screenshots.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <memory>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SkinObject.h"
#include "quarv/ThumbThread.h"
#include "quarv/User.h"
#include "quarv/WBPageThumbListBox.h"
#include "quarv/WBPageThumbListFrame.h"
#include "quarv/WBoardMsgs.h"

namespace quarv {
namespace {

using appcoretest::AppCoreTest;
using palvotest::ProcessUntil;

constexpr int64_t kMyId = 8201;
constexpr int64_t kBobId = 8202;
const QString kBoard = QStringLiteral("doc-1");

class WBPageThumbsTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Skribo", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) { menus.push_back(menu); };
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    LogIn(kMyId, 1700000000, 1, QStringLiteral("db1"));
    conf = New<TConf>();
    m_app->Conf().SetConf(conf.get());
    ASSERT_TRUE(pictures.isValid());
  }
  void TearDown() override {
    TThumbThread::SetRenderHook(nullptr);
    delete frame;
    m_app->Conf().SetConf(nullptr);
    SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
    AppCoreTest::TearDown();
  }

  // The frame beside a page, wide enough for its rows, high enough for
  // `rows` of them.
  void MakeFrame(int rows = 3) {
    frame = CreateFrame<TWBPageThumbListFrame>(nullptr, kBoard);
    frame->resize(200, TWBPageThumbListFrame::kTitleHeight + rows * TWBPageThumbListBox::kRowHeight + 4);
    frame->show();
    QCoreApplication::processEvents();
  }
  TWBPageThumbListBox* Box() const { return frame->ListBox(); }

  void SendPageList(const QList<int>& ids, int active, const QString& board = kBoard) {
    QString xml = QStringLiteral("<pagelist>");
    for (int id : ids) xml += QStringLiteral("<page id='%1'/>").arg(id);
    xml += QStringLiteral("</pagelist>");
    TWBoardPageListMsg msg;
    msg.WBoardID = board;
    msg.PageID = active;
    const QByteArray data = xml.toUtf8();
    msg.SetData(data.constData(), data.size());
    m_app->Bus().Send(msg);
  }
  void SendBackground(int page, const QString& file, int result = 0, const QString& board = kBoard) {
    TWBoardPageBackgroundMsg msg;
    msg.WBoardID = board;
    msg.PageID = page;
    msg.FileName = file;
    msg.DownloadResult = result;
    m_app->Bus().Send(msg);
  }
  // A page picture of one colour.
  QString Picture(const QString& name, const QColor& colour, QSize size = QSize(124, 175)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString file = pictures.filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(image.save(file));
    return file;
  }
  // Paints the list now (a paint pushes its missing rows and wakes the
  // worker) and waits until no thumbnail is missing.
  void PaintAndRender() {
    Box()->viewport()->repaint();
    ASSERT_TRUE(ProcessUntil([&] { return !Box()->Thumbs().HasPending(); }));
  }
  // The pointer to a point of the list (Qt drops a move that does not
  // move, and the pointer stays where the last test left it).
  void MoveTo(const QPoint& point) {
    QTest::mouseMove(Box()->viewport(), point + QPoint(1, 0));
    QTest::mouseMove(Box()->viewport(), point);
  }
  QImage Grab() { return Box()->viewport()->grab().toImage(); }
  QRect ThumbOfRow(int row) {
    return TWBPageThumbListBox::ThumbRect(Box()->GetRowRect(row).adjusted(-2, 0, 2, 0));
  }

  std::unique_ptr<TConf> conf;
  TWBPageThumbListFrame* frame = nullptr;
  QTemporaryDir pictures;
  std::vector<QMenu*> menus;
};

TEST_F(WBPageThumbsTest, TenRowsPaintedAtOnceRenderLastPushedFirst) {
  MakeFrame(10);
  SendPageList({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1);
  QStringList files;
  for (int i = 1; i <= 10; ++i) {
    files << Picture(QString::number(i), QColor(20 * i, 0, 0));
    SendBackground(i, files.last());
  }
  QStringList order;
  QMutex lock;
  TThumbThread::SetRenderHook([&](const QString& name) {
    QMutexLocker locker(&lock);
    order << name;
  });
  PaintAndRender();
  QStringList reversed(files.rbegin(), files.rend());
  QMutexLocker locker(&lock);
  EXPECT_EQ(order, reversed);
  // Each row shows its own picture, and the worker is gone.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(Box()->Thumbs().GetItem(i)->Thumbnail().pixelColor(59, 83), QColor(20 * (i + 1), 0, 0)) << i;
  EXPECT_FALSE(Box()->HasWorker());
}

// The old file's picture arrives after the file changed: it is dropped and
// the thumbnail waits for the new one.
TEST_F(WBPageThumbsTest, AFileChangedWhileRenderingWaitsForTheNewPicture) {
  MakeFrame();
  SendPageList({1}, 1);
  const QString oldFile = Picture(QStringLiteral("old"), Qt::red);
  const QString newFile = Picture(QStringLiteral("new"), Qt::blue);
  SendBackground(1, oldFile);
  std::atomic<bool> rendering{false};
  QSemaphore release;
  TThumbThread::SetRenderHook([&](const QString& name) {
    if (name != oldFile) return;
    rendering = true;
    release.acquire();
  });
  Box()->viewport()->repaint();
  ASSERT_TRUE(ProcessUntil([&] { return rendering.load(); }));
  SendBackground(1, newFile);
  // The old picture comes back after the change: taken by the page, it
  // would stay (a made thumbnail is not rendered again).
  release.release();
  PaintAndRender();
  const TPageThumb* thumb = Box()->Thumbs().GetItem(0);
  EXPECT_EQ(thumb->FileName(), newFile);
  EXPECT_EQ(thumb->Thumbnail().pixelColor(59, 83), QColor(Qt::blue));
}

TEST_F(WBPageThumbsTest, AnUnreadablePictureGivesAWhiteThumbnailTriedOnce) {
  MakeFrame();
  SendPageList({1, 2}, 2);
  const QString broken = pictures.filePath(QStringLiteral("broken.png"));
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
  }
  SendBackground(1, broken);
  SendBackground(2, Picture(QStringLiteral("wide"), Qt::darkGreen, QSize(400, 100)));
  std::atomic<int> renders{0};
  TThumbThread::SetRenderHook([&](const QString&) { ++renders; });
  PaintAndRender();
  EXPECT_EQ(renders.load(), 2);
  EXPECT_TRUE(Box()->Thumbs().GetItem(0)->Thumbnail().isNull());
  // A wide page is fitted and centred on white.
  const QImage wide = Box()->Thumbs().GetItem(1)->Thumbnail();
  EXPECT_EQ(wide.size(), QSize(TThumbThread::kThumbWidth, TThumbThread::kThumbHeight));
  EXPECT_EQ(wide.pixelColor(59, 83), QColor(Qt::darkGreen));
  EXPECT_EQ(wide.pixelColor(59, 5), QColor(Qt::white));
  // Painting again starts no worker for them.
  Box()->viewport()->repaint();
  EXPECT_FALSE(Box()->HasWorker());
  EXPECT_EQ(renders.load(), 2);
  const QImage shown = Grab();
  EXPECT_EQ(shown.pixelColor(ThumbOfRow(0).center()), QColor(Qt::white));
}

// The bus messages, each step on the state the steps before it left.
TEST_F(WBPageThumbsTest, BusMessagesAsATable) {
  MakeFrame();
  struct Step {
    const char* name;
    std::function<void()> send;
    int rows;
    int active;
  };
  auto activation = [this](int64_t from, int page, const QString& board = kBoard) {
    return [=, this] {
      TWBoardPageActivedMsg msg;
      msg.FromUserID = from;
      msg.WBoardID = board;
      msg.PageID = page;
      m_app->Bus().Send(msg);
    };
  };
  auto added = [this](int page, const QString& board = kBoard) {
    return [=, this] {
      TWBoardPageAddedMsg msg;
      msg.WBoardID = board;
      msg.PageID = page;
      m_app->Bus().Send(msg);
    };
  };
  m_app->Conf().UIProps().SetFollowHost(false);
  const Step steps[] = {
      {"page list", [&] { SendPageList({11}, 11); }, 1, 11},
      {"another board's list",
       [&] {
         SendPageList({1, 2, 3}, 2, QStringLiteral("doc-2"));
       },
       1, 11},
      {"one row: bob's activation moves it", activation(kBobId, 12), 1, 12},
      {"page added", added(12), 2, 12},
      {"another board's page", added(13, QStringLiteral("doc-2")), 2, 12},
      {"bob's activation, not following", activation(kBobId, 11), 2, 12},
      {"my own activation", activation(kMyId, 11), 2, 11},
      {"another board's activation", activation(kMyId, 12, QStringLiteral("doc-2")), 2, 11},
      {"following the host",
       [&] {
         m_app->Conf().UIProps().SetFollowHost(true);
         activation(kBobId, 12)();
       },
       2, 12},
      {"a new list",
       [&] {
         SendPageList({21, 22, 23}, 23);
       },
       3, 23},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.send();
    EXPECT_EQ(Box()->RowCount(), step.rows);
    EXPECT_EQ(Box()->ActivePageID(), step.active);
  }
  // Pictures: a download gives the file, a failure the error picture.
  SendBackground(21, QStringLiteral("/tmp/page21.jpg"));
  SendBackground(22, QStringLiteral("/tmp/page22.jpg"), 3);
  SendBackground(23, QStringLiteral("/tmp/other.jpg"), 0, QStringLiteral("doc-2"));
  const TPageThumbList& thumbs = Box()->Thumbs();
  EXPECT_EQ(thumbs.GetItem(0)->FileName(), QStringLiteral("/tmp/page21.jpg"));
  EXPECT_TRUE(thumbs.GetItem(0)->Success);
  EXPECT_EQ(thumbs.GetItem(1)->FileName(),
            TPalvofn::GetLocalizedImageFile(TWBPageThumbListFrame::kPageErrorThumb));
  EXPECT_TRUE(QFileInfo(thumbs.GetItem(1)->FileName()).isFile());
  EXPECT_FALSE(thumbs.GetItem(1)->Success);
  EXPECT_TRUE(thumbs.GetItem(2)->FileName().isEmpty());
  // A page added while the frame is hidden waits for it to be shown.
  frame->hide();
  added(24)();
  EXPECT_EQ(Box()->RowCount(), 3);
  frame->show();
  EXPECT_EQ(Box()->RowCount(), 4);
}

TEST_F(WBPageThumbsTest, DownloadAgainIsOfferedOnAFailedPageOnly) {
  MakeFrame();
  SendPageList({5, 6}, 5);
  SendBackground(5, Picture(QStringLiteral("five"), Qt::gray));
  SendBackground(6, QString(), 2);
  const QPoint row0 = Box()->GetRowRect(0).center();
  const QPoint row1 = Box()->GetRowRect(1).center();
  MoveTo(row0);
  QTest::mouseClick(Box()->viewport(), Qt::RightButton, Qt::NoModifier, row0);
  EXPECT_TRUE(menus.empty());
  MoveTo(row1);
  QTest::mouseClick(Box()->viewport(), Qt::RightButton, Qt::NoModifier, row1);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus.back(), frame->ppThumb);
  const QStringList requests = appcoretest::RequestTexts(
      Recorder(), [&] { frame->acDownloadAgain->trigger(); }, {"WBoardDownloadPageBackground"});
  EXPECT_EQ(requests, QStringList{QStringLiteral("WBoardDownloadPageBackground(doc-1|6)")});

  // The menu key on the focused row asks the same.
  menus.clear();
  Box()->setFocus();
  Box()->SetItemIndex(0);
  QTest::keyClick(Box(), Qt::Key_Menu);
  EXPECT_TRUE(menus.empty());
  Box()->SetItemIndex(1);
  QTest::keyClick(Box(), Qt::Key_Menu);
  EXPECT_EQ(menus.size(), 1u);
}

TEST_F(WBPageThumbsTest, TheCursorForbidsSwitchingInManualSyncWithoutControl) {
  MakeFrame();
  SendPageList({1, 2}, 1);
  struct Case {
    TSyncModeEnum sync;
    int controlState;
    Qt::CursorShape cursor;
  };
  for (const Case& c : {Case{smeNone, 1, Qt::ArrowCursor}, Case{smeManualSync, 1, Qt::ForbiddenCursor},
                        Case{smeManualSync, 3, Qt::ArrowCursor}}) {
    SCOPED_TRACE(c.sync * 10 + c.controlState);
    conf->SyncMode = c.sync;
    m_app->Me()->ConfUserInfo().ControlState = c.controlState;
    MoveTo(Box()->GetRowRect(c.controlState == 3 ? 0 : 1).center());
    EXPECT_EQ(Box()->viewport()->cursor().shape(), c.cursor);
  }
}

TEST_F(WBPageThumbsTest, ClicksEnterAndTheCloseButtonGiveTheSignals) {
  MakeFrame();
  SendPageList({7, 8, 9}, 7);
  QSignalSpy pageClicks(frame, &TWBPageThumbListFrame::OnPageClick);
  QSignalSpy closes(frame, &TWBPageThumbListFrame::OnCloseBtnClick);
  const QPoint row1 = Box()->GetRowRect(1).center();
  MoveTo(row1);
  EXPECT_EQ(frame->GetHotPageID(), 8);
  QTest::mouseClick(Box()->viewport(), Qt::LeftButton, Qt::NoModifier, row1);
  EXPECT_EQ(pageClicks.count(), 1);
  EXPECT_EQ(frame->GetHotPageID(), 8);
  // Leaving the list clears the hot thumbnail.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(Box()->viewport(), &leave);
  EXPECT_EQ(frame->GetHotPageID(), -1);

  // Arrow keys move the current row; Enter acts as a click on it.
  Box()->setFocus();
  Box()->SetItemIndex(0);
  QTest::keyClick(Box(), Qt::Key_Down);
  QTest::keyClick(Box(), Qt::Key_Down);
  EXPECT_EQ(Box()->ItemIndex(), 2);
  QTest::keyClick(Box(), Qt::Key_Return);
  EXPECT_EQ(pageClicks.count(), 2);
  EXPECT_EQ(frame->GetHotPageID(), 9);
  EXPECT_EQ(Box()->RowTexts(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

  frame->btnClose->click();
  EXPECT_EQ(closes.count(), 1);
}

// 118 x 166 centred in 176-pixel rows, the number at the bottom right, and
// the frames: orange for the page shown, light orange under the mouse,
// else black.
TEST_F(WBPageThumbsTest, RowGeometryAndFramesByPixelProbes) {
  MakeFrame();
  SendPageList({1, 2, 3}, 1);
  for (int i = 1; i <= 3; ++i) SendBackground(i, Picture(QString::number(i), QColor(0x33, 0x66, 0x99)));
  PaintAndRender();
  MoveTo(Box()->GetRowRect(1).center());
  const QImage shown = Grab();
  const int width = Box()->viewport()->width();
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const QRect rect = TWBPageThumbListBox::ThumbRect(QRect(0, row * 176, width, 176));
    EXPECT_EQ(rect.size(), QSize(118, 166));
    EXPECT_EQ(rect.top(), row * 176 + 5);
    EXPECT_EQ(rect.left(), (width - 118) / 2);
    const QRgb frameColour = row == 0   ? TWBPageThumbListBox::kActiveFrame
                             : row == 1 ? TWBPageThumbListBox::kHotFrame
                                        : 0xFF000000u;
    EXPECT_EQ(shown.pixel(rect.left(), rect.center().y()), frameColour);
    EXPECT_EQ(shown.pixel(rect.right(), rect.center().y()), frameColour);
    if (row < 2) EXPECT_EQ(shown.pixel(rect.left() + 1, rect.top() + 1), frameColour);
    // The picture inside, the list's grey outside.
    EXPECT_EQ(shown.pixelColor(rect.left() + 10, rect.top() + 10), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(shown.pixel(rect.left() - 3, rect.center().y()), TWBPageThumbListBox::kBackground);
    // The page number's ink lies in the bottom right corner only.
    int ink = 0;
    int topLeftInk = 0;
    for (int y = rect.top() + 2; y < rect.bottom() - 1; ++y) {
      for (int x = rect.left() + 2; x < rect.right() - 1; ++x) {
        if (qGray(shown.pixel(x, y)) >= 0x40) continue;
        if (x > rect.center().x() && y > rect.center().y()) ++ink;
        if (x < rect.center().x() && y < rect.center().y()) ++topLeftInk;
      }
    }
    EXPECT_GT(ink, 30);
    EXPECT_EQ(topLeftInk, 0);
  }
}

// The frame goes while the worker renders: the worker ends at its next
// check and delivers nothing to the freed list.
TEST_F(WBPageThumbsTest, RemovingTheFrameWhileTheWorkerRendersIsClean) {
  MakeFrame();
  SendPageList({1, 2}, 1);
  SendBackground(1, Picture(QStringLiteral("one"), Qt::red));
  SendBackground(2, Picture(QStringLiteral("two"), Qt::green));
  std::atomic<bool> rendering{false};
  TThumbThread::SetRenderHook([&](const QString&) {
    rendering = true;
    auto* worker = static_cast<TThumbThread*>(QThread::currentThread());
    while (!worker->Stopping()) QThread::yieldCurrentThread();
  });
  Box()->viewport()->repaint();
  ASSERT_TRUE(ProcessUntil([&] { return rendering.load(); }));
  delete frame;
  frame = nullptr;
  QCoreApplication::processEvents();
}

TEST_F(WBPageThumbsTest, TextsAndScreenshots) {
  MakeFrame();
  EXPECT_EQ(palvotest::MissingLanguageKeys(frame), QStringList());
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    delete frame;
    MakeFrame();
    EXPECT_EQ(palvotest::HanTexts(frame), QStringList());
    EXPECT_EQ(frame->lblTitle->text(), QStringLiteral("Thumbnails"));
    EXPECT_EQ(frame->acDownloadAgain->text(), QStringLiteral("Download again"));
  }
  delete frame;
  frame = nullptr;
  for (const QString& skin : {TSkinObject::DefaultSkinName(), QStringLiteral("Dark")}) {
    SkinObject().SetSkinName(skin);
    m_app->SetSkinPath(SkinObject().GetSkinDirectory());
    MakeFrame(3);
    SendPageList({1, 2, 3}, 2);
    SendBackground(1, Picture(QStringLiteral("a"), QColor(0xDD, 0xE6, 0xF0), QSize(1240, 1754)));
    SendBackground(2, Picture(QStringLiteral("b"), QColor(0xF0, 0xE6, 0xDD), QSize(1240, 1754)));
    SendBackground(3, QString(), 5);
    PaintAndRender();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(frame, QStringLiteral("thumbs-one-failed-") + skin));
    delete frame;
    frame = nullptr;
  }
}

}  // namespace
}  // namespace quarv

// The data area's tabs: the announcements that add them (and those that do
// not), the view each document gets, the captions and icons, the "new"
// buttons by my rights, the conference's counts, the current page sent when
// I become the presenter, the GIF view, texts and screenshots.

#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include "DataAreaTest.h"
#include "quarv/ConfDataFrames.h"
#include "quarv/ConfDocShareFram.h"
#include "quarv/ConfWBoardFram.h"
#include "quarv/DynPPTView.h"
#include "quarv/FormOpeners.h"
#include "quarv/GIFDataViewFram.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/WBCanvasDataViewFram.h"
#include "quarv/WBoardMsgs.h"

namespace quarv::dataareatest {
namespace {

// Drives the areas through the bus, as the running program does: the helpers send the
// announcements and the areas' own listeners react. The host widget owns the areas made in a test,
// and the base fixture supplies the conference, my user and the request recorder.
class ConfDataAreaTabsTest : public DataAreaTest {
 protected:
  void SetUp() override {
    DataAreaTest::SetUp();
    host = new QWidget;
    host->resize(820, 520);
  }
  void TearDown() override {
    // Raised before the host goes, so the areas are destroyed in a conference that is already
    // closing. The base's TearDown, which clears the conference, must come after them.
    ConfState().Closing = true;
    delete host;
    DataAreaTest::TearDown();
  }

  template <class Area>
  Area* MakeArea() {
    // Goes through the registered creators, so the registration is tested too. The cast holds
    // because each kind is registered with the matching class; any Area other than the whiteboard
    // one asks for the document kind.
    auto* area = static_cast<Area*>(
        CreateConfDataFrame(std::is_same_v<Area, TConfWBoardFrame> ? cdleWBoard : cdleDocShare, host));
    area->setGeometry(host->rect());
    area->setVisible(true);
    host->show();
    // Lets the pending show and layout events run, so that sizes are real when the caller
    // measures.
    QCoreApplication::processEvents();
    return area;
  }

  // The defaults make an announcement the area accepts; tests override the conference or group
  // type to have it refused. The number travels as WBRefCount and ends up in the tab's caption.
  void AnnounceBlank(const QString& id, int number, int64_t confId = kConfId, int groupType = gtConf) {
    TWBoardBlankCreatedMsg msg;
    msg.GroupType = groupType;
    msg.GroupID = confId;
    msg.WBoardID = id;
    msg.WBRefCount = number;
    m_app->Bus().Send(msg);
  }

  // As with blanks, the defaults are accepted, and another type or conference must be ignored.
  void AnnounceDoc(const QString& id, const QString& fileName, int type = kDocShareByWhiteboard,
                   int64_t confId = kConfId) {
    TWBoardDocShareCreatedMsg msg;
    msg.GroupType = gtConf;
    msg.GroupID = confId;
    msg.WBoardID = id;
    msg.FileName = fileName;
    msg.DocShareType = type;
    m_app->Bus().Send(msg);
  }

  // Neither area class subscribes to this message itself; the removal runs through their common
  // base and reaches them as DataViewRemoved.
  void Destroy(const QString& id) {
    TWBoardDestroyedMsg msg;
    msg.GroupType = gtConf;
    msg.GroupID = kConfId;
    msg.WBoardID = id;
    m_app->Bus().Send(msg);
  }

  QWidget* host = nullptr;
};

TEST_F(ConfDataAreaTabsTest, WhiteboardAnnouncementsAddOneTabEach) {
  auto* area = MakeArea<TConfWBoardFrame>();
  // First the wrong conference, then the right number with the wrong group type. Both use the id
  // that is accepted later, so a refused announcement must not block it either.
  AnnounceBlank(QStringLiteral("WB-A"), 3, kConfId + 1);
  AnnounceBlank(QStringLiteral("WB-A"), 3, kConfId, gtCrowd);
  EXPECT_EQ(area->DataViewCount(), 0);
  AnnounceBlank(QStringLiteral("WB-A"), 3);
  // The repeat must add neither a tab nor a count, so both are still 1 below.
  AnnounceBlank(QStringLiteral("WB-A"), 3);
  ASSERT_EQ(area->DataViewCount(), 1);
  EXPECT_EQ(area->TabButtons().GetItem(0)->text(), QStringLiteral("白板 3"));
  EXPECT_EQ(ConfState().DataShareID2(), 1);
  auto* view = qobject_cast<TWBCanvasDataViewFrame*>(area->FindDataView(QStringLiteral("WB-A")));
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->IsDocument());
  EXPECT_TRUE(view->pnlPageBar->isHidden());
  // Compares pointers: the canvas must use the settings' own recall, not a copy.
  EXPECT_EQ(view->Canvas()->QueryRecall(), TConfWBoardFrame::QueryWBDataRecall());
  AnnounceBlank(QStringLiteral("WB-B"), 4);
  EXPECT_EQ(ConfState().DataShareID2(), 2);
  Destroy(QStringLiteral("WB-A"));
  EXPECT_EQ(area->DataViewCount(), 1);
  EXPECT_EQ(ConfState().DataShareID2(), 1);
}

TEST_F(ConfDataAreaTabsTest, NewWhiteboardOnlyForThePresenter) {
  auto* area = MakeArea<TConfWBoardFrame>();
  AnnounceBlank(QStringLiteral("WB-A"), 2);
  AnnounceBlank(QStringLiteral("WB-B"), 5);
  // Called directly instead of clicked, so it is the method's own permission check that is tested.
  EXPECT_TRUE(Requests([&] { area->NewDataView(); }).isEmpty());
  SetPresenter(true);
  ASSERT_TRUE(area->btnNew->isEnabled());
  // The request holds the group type, the conference id and the new number: the boards are 2 and
  // 5, so 5 + 1 = 6.
  EXPECT_EQ(Requests([&] { area->btnNew->click(); }),
            QStringList{QStringLiteral("WBoardCreateBlank(4|880201|6)")});
  EXPECT_FALSE(area->btnNew->isEnabled());
  // The button comes back with the announcement of the new board, not with the sending of the
  // request.
  AnnounceBlank(QStringLiteral("WB-C"), 6);
  EXPECT_TRUE(area->btnNew->isEnabled());
}

TEST_F(ConfDataAreaTabsTest, BecomingThePresenterSendsTheCurrentPage) {
  auto* area = MakeArea<TConfWBoardFrame>();
  AnnounceBlank(QStringLiteral("WB-A"), 1);
  TWBoardPageListMsg list;
  list.WBoardID = QStringLiteral("WB-A");
  // A page other than 1, so the request below proves that the view's real page is sent.
  list.PageID = 7;
  const QByteArray xml = "<pagelist><page id=\"7\"/></pagelist>";
  list.SetData(xml.constData(), xml.size());
  m_app->Bus().Send(list);
  // Announcements add tabs without activating them, and only an active view's page is sent.
  area->SelectTab(QStringLiteral("WB-A"));
  // The fields are my user id, the whiteboard, page 7, sub-index 0 and 1 for the final true.
  EXPECT_EQ(Requests([&] { SetPresenter(true); }),
            QStringList{QStringLiteral("WBoardActivePage(8301|WB-A|7|0|1)")});
}

TEST_F(ConfDataAreaTabsTest, EachDocumentGetsItsView) {
  auto* area = MakeArea<TConfDocShareFrame>();
  EXPECT_TRUE(area->IsDocumentArea());
  // Refused for its share type, and the next one for its conference; the count of 0 covers both.
  AnnounceDoc(QStringLiteral("D-0"), QStringLiteral("local.pdf"), kDocShareByAppShare);
  AnnounceDoc(QStringLiteral("D-0"), QStringLiteral("other.pdf"), kDocShareByWhiteboard, kConfId + 1);
  EXPECT_EQ(area->DataViewCount(), 0);
  struct Case {
    const char* id;
    const char* file;
    const char* caption;
    bool gif;
    bool live;
  };
  // The paths vary on purpose: backslashes with an upper-case suffix, forward slashes, and no
  // folder at all. Each caption must be the bare file name.
  const Case cases[] = {
      {"D-1", "C:\\talks\\Cat.GIF", "Cat.GIF", true, false},
      {"D-2", "/home/bob/plan.ppt", "plan.ppt", false, true},
      {"D-3", "notes.txt", "notes.txt", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    AnnounceDoc(QString::fromLatin1(c.id), QString::fromLatin1(c.file));
    TBaseDataViewFrame* view = area->FindDataView(QString::fromLatin1(c.id));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(qobject_cast<TGIFDataViewFrame*>(view) != nullptr, c.gif);
    auto* canvas = qobject_cast<TWBCanvasDataViewFrame*>(view);
    EXPECT_EQ(canvas != nullptr, !c.gif);
    if (canvas != nullptr) {
      EXPECT_TRUE(canvas->IsDocument());
      EXPECT_EQ(canvas->LiveView() != nullptr, c.live);
    }
    const int index = area->TabButtons().IndexOfId(QString::fromLatin1(c.id));
    EXPECT_EQ(area->TabButtons().GetItem(index)->text(), QString::fromLatin1(c.caption));
  }
  // A repeat of the last document: the tabs and the conference's count both stay at 3, and the
  // removal below takes the count to 2.
  AnnounceDoc(QStringLiteral("D-3"), QStringLiteral("notes.txt"));
  EXPECT_EQ(area->DataViewCount(), 3);
  EXPECT_EQ(ConfState().DataShareID1(), 3);
  Destroy(QStringLiteral("D-2"));
  EXPECT_EQ(ConfState().DataShareID1(), 2);
}

TEST_F(ConfDataAreaTabsTest, NewDocumentOpensTheChooserForThePresenter) {
  auto* area = MakeArea<TConfDocShareFrame>();
  int opened = 0;
  QWidget* owner = nullptr;
  // Replaces the entry that SetUp registered. The frame finds it because the services object
  // shares this very openers object, so no real dialog is run.
  m_openers->SelectDocShareFile = [&](QWidget* window) {
    ++opened;
    owner = window;
    return false;
  };
  // Without the presenter's right the chooser must stay shut.
  area->NewDataView();
  EXPECT_EQ(opened, 0);
  SetPresenter(true);
  area->btnNew->click();
  EXPECT_EQ(opened, 1);
  // The chooser belongs to the top-level window, not to the area inside it.
  EXPECT_EQ(owner, area->window());
}

TEST_F(ConfDataAreaTabsTest, GifViewShowsThePictureScaledDown) {
  auto* area = MakeArea<TConfDocShareFrame>();
  AnnounceDoc(QStringLiteral("D-1"), QStringLiteral("big.gif"));
  auto* view = qobject_cast<TGIFDataViewFrame*>(area->FindDataView(QStringLiteral("D-1")));
  ASSERT_NE(view, nullptr);
  // The picture is scaled to the label's size, so the view is selected, sized and shown, and the
  // events are run, before the picture arrives.
  area->SelectTab(QStringLiteral("D-1"));
  view->setGeometry(area->pnlDataViews->rect());
  view->setVisible(true);
  QCoreApplication::processEvents();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("big.gif"));
  // Larger than the 820 x 520 host in both directions, so it has to be scaled down.
  QImage picture(2000, 1000, QImage::Format_RGB32);
  picture.fill(QColor(0x2E, 0x86, 0xC1));
  TQuarvBitmap gif;
  gif.LoadFromGPImage(picture);
  // The file must exist before the message is sent, because the view reads it while handling the
  // message.
  gif.SaveToFile(file);
  TWBoardPageBackgroundMsg msg;
  msg.WBoardID = QStringLiteral("D-1");
  msg.PageID = 1;
  msg.FileName = file;
  m_app->Bus().Send(msg);
  // The stored picture keeps its full size; the label's pixmap is the scaled one.
  EXPECT_EQ(view->Picture().size(), QSize(2000, 1000));
  const QSize shown = view->imgView->pixmap().size();
  EXPECT_LE(shown.width(), view->imgView->width());
  EXPECT_LE(shown.height(), view->imgView->height());
  // Sizes are whole pixels, so the ratio may be slightly off: 801 x 400 gives 2.0025, which is
  // within the tolerance.
  EXPECT_NEAR(static_cast<double>(shown.width()) / shown.height(), 2.0, 0.02);
  EXPECT_EQ(view->GetCurrPageID(), 1);
}

TEST_F(ConfDataAreaTabsTest, TranslatedAndDrawn) {
  SetPresenter(true);
  {
    // The language is in force until the block ends, so the areas are made inside it, and the
    // caption shows that the translated format was used.
    palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
    auto* area = MakeArea<TConfWBoardFrame>();
    AnnounceBlank(QStringLiteral("WB-A"), 1);
    EXPECT_EQ(palvotest::MissingLanguageKeys(area), QStringList());
    EXPECT_EQ(area->TabButtons().GetItem(0)->text(), QStringLiteral("Whiteboard 1"));
    auto* docs = MakeArea<TConfDocShareFrame>();
    EXPECT_EQ(palvotest::MissingLanguageKeys(docs), QStringList());
    EXPECT_EQ(palvotest::HanTexts(docs), QStringList());
    // The flag is up while the two areas are deleted and taken back afterwards, because the
    // screenshots below need an open conference.
    ConfState().Closing = true;
    delete area;
    delete docs;
    ConfState().Closing = false;
  }
  // The first function runs once for each pairing of two languages and two skins, four times in
  // all, so it has to build its tabs from nothing.
  SaveScreenshots(
      QStringLiteral("whiteboard-tabs"),
      [this]() -> QWidget* {
        auto* area = MakeArea<TConfWBoardFrame>();
        AnnounceBlank(QStringLiteral("WB-A"), 1);
        AnnounceBlank(QStringLiteral("WB-B"), 2);
        TWBoardPageListMsg list;
        list.WBoardID = QStringLiteral("WB-A");
        list.PageID = 1;
        const QByteArray xml = "<pagelist><page id=\"1\"/></pagelist>";
        list.SetData(xml.constData(), xml.size());
        m_app->Bus().Send(list);
        area->SelectTab(QStringLiteral("WB-A"));
        if (TBaseDataViewFrame* view = area->FindDataView(QStringLiteral("WB-A"))) {
          view->setGeometry(area->pnlDataViews->rect());
          view->setVisible(true);
        }
        return host;
      },
      [this](QWidget*) {
        ConfState().Closing = true;
        // Removes the areas but keeps the host for the next round. Areas left behind would pile up
        // in it and go on answering the next round's announcements.
        qDeleteAll(host->findChildren<TBaseConfDataOpFrame*>(Qt::FindDirectChildrenOnly));
        ConfState().Closing = false;
      });
}

}  // namespace
}  // namespace quarv::dataareatest

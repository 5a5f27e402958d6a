// The VOD manager: the list reports and the conferences shown, added and
// deleted VODs, snapshots and their thumbnails, captions and lengths, the
// deletion walk, the play addresses, the keys, the permission withdrawals,
// words, skins and pictures.

#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "ConfToolsTest.h"
#include "quarv/ConfVodMgrFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/IMConfListBox.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/RecordMsgs.h"
#include "quarv/UIQMsgs.h"
#include "quarv/Vod.h"
#include "quarv/WindowContext.h"

namespace quarv::conftoolstest {
namespace {

// A second conference, so the tests can tell what is keyed by conference from what is keyed by VOD
// id alone.
constexpr int64_t kOtherConfId = 880102;

// One recording as the server would describe it. The tests fill it by position, so the field order
// matters. By default the VOD belongs to the current user, which makes it deletable; time is in
// seconds.
struct VodRow {
  QString id;
  QString name;
  int64_t user = kMyId;
  int time = 75;
  QString url = QStringLiteral("http://127.0.0.1:8080/vod/v.mp4");
};

// Escaping lets a name such as "<i>Notes</i>" survive the XML and come back as literal text. The
// three strings go in with one call, so a marker inside one of them is not filled by another; the
// later calls do scan the result again, so a row must not contain text like "%1". The id also
// forms the snapshot address: "v9" gives ".../s/v9.jpg".
QString VodXml(const VodRow& r) {
  return QStringLiteral(
             "<vod id=\"%1\" name=\"%2\" url=\"%3\" time=\"%4\" "
             "snapshoturl=\"http://127.0.0.1:8080/s/%1.jpg\" "
             "userid=\"%5\"/>")
      .arg(r.id.toHtmlEscaped(), r.name.toHtmlEscaped(), r.url.toHtmlEscaped())
      .arg(r.time)
      .arg(r.user);
}

// Fixture with two conferences among the user's own and the outside effects (browser, toasts,
// popup menus) replaced by recorders. Tests open the manager with Open(), feed it bus messages
// through the static helpers and read the form back.
class ConfVodMgr : public ConfToolsTest {
 protected:
  // The base set-up comes first because it provides the application and services changed here.
  void SetUp() override {
    ConfToolsTest::SetUp();
    other = m_app->AllConfs().GetOrCreateFromXml(
        QStringLiteral("<conf id='%1' subject='Planning' chairuserid='%2'/>").arg(kOtherConfId).arg(kBobId));
    // The order counts: Open() expects the list requests for kConfId first and the other
    // conference second.
    for (TConf* conf : {m_app->AllConfs().FindConf(kConfId), other}) m_app->MyConfs().Add(conf);
    // Records the address instead of starting a browser, and reports success.
    m_services->OpenUrl = [this](const QUrl& url) {
      opened << url.toString();
      return true;
    };
    FormOpenersIn(*m_services).ShowSimpleText = [this](const QString& text) { toasts << text; };
    // Stands in for running the menu, so no test blocks on it. It keeps the visible actions'
    // object names without separators; a disabled one would read "acVodDelete(off)".
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) {
      shownMenu.clear();
      for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
          shownMenu << action->objectName() + (action->isEnabled() ? QString() : QStringLiteral("(off)"));
    };
  }
  // Open managers go first, while the conferences they show still hold their VODs; the base tears
  // down last.
  void TearDown() override {
    while (auto* open = TQuarvVclfn::FindForm<TConfVodMgrForm>()) delete open;
    for (TConf* conf : {m_app->AllConfs().FindConf(kConfId), other}) conf->VodList().Clear();
    m_app->MyConfs().Clear();
    ConfToolsTest::TearDown();
  }

  // Runs the action and returns the VOD requests it caused, as texts in the order sent. An empty
  // list therefore proves that none of these three went out.
  QStringList Sent(const std::function<void()>& action) {
    return appcoretest::RequestTexts(Recorder(), action,
                                     {"RecordEnumVods", "RecordGetVodSnapshot", "RecordDeleteVod"});
  }

  // Needs that no manager is open yet, since it expects a newly created one, and checks that
  // opening asks for the recordings of both conferences.
  TConfVodMgrForm& Open() {
    bool created = false;
    EXPECT_EQ(
        Sent([&] { form = static_cast<TConfVodMgrForm*>(FormOpenersIn(*m_services).ShowVodMgr(created)); }),
        (QStringList{QStringLiteral("RecordEnumVods(%1)").arg(kConfId),
                     QStringLiteral("RecordEnumVods(%1)").arg(kOtherConfId)}));
    EXPECT_TRUE(created);
    return *form;
  }

  // No rows make "<xml></xml>", a valid but empty list. The byte array must outlive the Send, as
  // the message is given only its pointer and size. Tests look at the form right after this, so
  // they count on the bus delivering before Send returns.
  static void Report(int64_t confId, const std::vector<VodRow>& rows) {
    QString xml = QStringLiteral("<xml>");
    for (const VodRow& r : rows) xml += VodXml(r);
    const QByteArray data = (xml + QStringLiteral("</xml>")).toUtf8();
    TRecordVodListReportMsg msg;
    msg.ConfID = confId;
    msg.SetData(data.constData(), data.size());
    WindowCtx().Bus().Send(msg);
  }
  // Unlike a list report, this carries the conference in GroupID and a single vod element without
  // the surrounding xml element.
  static void Added(int64_t confId, const VodRow& row) {
    TRecordVodAddedMsg msg;
    msg.GroupID = confId;
    msg.VodXml = VodXml(row);
    WindowCtx().Bus().Send(msg);
  }
  static void Deleted(int64_t confId, const QString& id) {
    TRecordVodDeletedMsg msg;
    msg.GroupID = confId;
    msg.VodID = id;
    WindowCtx().Bus().Send(msg);
  }
  // The message is given no conference, so the form has to find the VOD by its id among the
  // conferences it lists.
  static void Snapshot(const QString& id, const QString& file) {
    TRecordVodSnapshotReportMsg msg;
    msg.VodID = id;
    msg.FileName = file;
    WindowCtx().Bus().Send(msg);
  }
  // Replaces the selection rather than adding to it; with no rows it just clears it. Each row must
  // exist, because the item is used unchecked.
  void Select(std::initializer_list<int> rows) {
    form->lvVods->clearSelection();
    for (int row : rows) form->lvVods->item(row)->setSelected(true);
  }
  // Qt picks the format from the name's suffix. The tests use .png, which is lossless, so colours
  // can be compared exactly.
  QString Picture(const QString& name, const QSize& size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString file = dir.filePath(name);
    EXPECT_TRUE(image.save(file));
    return file;
  }
  // Changes the rights first and then announces them, since the message says only that permissions
  // changed. A form that closes by deferred deletion would outlive the call without an event loop,
  // so those deletions are carried out here.
  void SetRights(bool canConf, bool canVod) {
    me->PermissionInfo().CanConf = canConf;
    me->PermissionInfo().CanVod = canVod;
    TUIIMUserBaseInfoChangedMsg msg;
    msg.UserID = kMyId;
    msg.InfoTypes.Include(ubiPermission);
    WindowCtx().Bus().Send(msg);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QTemporaryDir dir;
  TConf* other = nullptr;
  // Turns null when the form is destroyed, which is how the tests see that it closed itself.
  QPointer<TConfVodMgrForm> form;
  QStringList opened;
  QStringList toasts;
  QStringList shownMenu;
};

TEST_F(ConfVodMgr, ReportsListTheConferencesThatHaveRecordings) {
  Open();
  // An empty report leaves the conference out (and empties its VODs).
  other->VodList().Add(std::make_unique<TVod>());
  // The VOD put in just before shows that the empty report really clears the list.
  Report(kOtherConfId, {});
  EXPECT_EQ(other->VodList().GetCount(), 0);
  EXPECT_EQ(form->Conferences(), QStringList{});
  // Bob is a known user and gets named; nobody is known under 9999, so that caption goes straight
  // from the title to the slash.
  Report(kConfId, {{QStringLiteral("v1"), QStringLiteral("Kick-off"), kBobId, 3725},
                   {QStringLiteral("v2"), QStringLiteral("<i>Notes</i>"), 9999, 42}});
  EXPECT_EQ(form->Conferences(), QStringList{QStringLiteral("Review")});
  EXPECT_EQ(form->CurrentConf()->ConfID, kConfId);
  // Known recorders are named; lengths over an hour and under a minute.
  EXPECT_EQ(form->Vods(),
            (QStringList{
                QStringLiteral("Kick-off Bob / ") + TPalvofn::FormatDuration(3725000) + QStringLiteral("|0"),
                QStringLiteral("<i>Notes</i> / ") + TPalvofn::FormatDuration(42000) + QStringLiteral("|0")}));
  // 3725 s is 1 h (3600) + 2 min (120) + 5 s; FormatDuration takes milliseconds, hence the three
  // extra zeros.
  EXPECT_EQ(TPalvofn::FormatDuration(3725000), WideFormat(AppStr().DateHHMMSSFmt, 1, 2, 5));
  EXPECT_EQ(TPalvofn::FormatDuration(42000), WideFormat(AppStr().DateSSFmt, 42));
  // Another conference's report adds it below; the first stays current.
  Report(kOtherConfId, {{QStringLiteral("w1"), QStringLiteral("Budget")}});
  EXPECT_EQ(form->Conferences(), (QStringList{QStringLiteral("Review"), QStringLiteral("Planning")}));
  EXPECT_EQ(form->CurrentConf()->ConfID, kConfId);
  // A report for an unknown conference, and one that does not parse, are ignored.
  Report(777, {{QStringLiteral("x"), QStringLiteral("x")}});
  TRecordVodListReportMsg broken;
  broken.ConfID = kConfId;
  // 13 is the length of the text, which breaks off inside a tag. The two VODs reported earlier
  // must still be listed afterwards.
  broken.SetData("<xml><vod id=", 13);
  WindowCtx().Bus().Send(broken);
  EXPECT_EQ(form->lvVods->count(), 2);
  // A press in the conference list makes its selection current.
  form->show();
  form->lbConfs->SelectObject(other);
  // This click is aimed near the bottom edge, not at a particular row, and may alter the
  // selection. The selection is therefore made again and the signal emitted directly before
  // anything is checked.
  QTest::mouseClick(form->lbConfs->viewport(), Qt::LeftButton, {},
                    QPoint(20, form->lbConfs->viewport()->height() - 2));
  form->lbConfs->SelectObject(other);
  Q_EMIT form->lbConfs->MouseDown(Qt::LeftButton, QPoint());
  EXPECT_EQ(form->CurrentConf(), other);
  EXPECT_EQ(form->lvVods->count(), 1);
  // Opening again brings the same manager and asks nothing.
  bool created = true;
  // created starts as true so that the call has to set it to false.
  EXPECT_EQ(Sent([&] { EXPECT_EQ(FormOpenersIn(*m_services).ShowVodMgr(created), form.data()); }),
            QStringList{});
  EXPECT_FALSE(created);
}

TEST_F(ConfVodMgr, AddedDeletedAndSnapshots) {
  Open();
  const VodRow row{QStringLiteral("v9"), QStringLiteral("Demo")};
  // The same VOD announced twice must give one row and one snapshot request. The conference also
  // appears in the list without any list report.
  EXPECT_EQ(
      Sent([&] {
        Added(kConfId, row);
        Added(kConfId, row);
      }),
      QStringList{QStringLiteral("RecordGetVodSnapshot(%1|v9|http://127.0.0.1:8080/s/v9.jpg)").arg(kConfId)});
  EXPECT_EQ(form->lvVods->count(), 1);
  EXPECT_EQ(form->Conferences(), QStringList{QStringLiteral("Review")});

  // A file that cannot be loaded keeps the default picture.
  QFile junk(dir.filePath(QStringLiteral("junk.jpg")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  // Two ways to fail: a file that exists but is no picture, and a file that is not there. The "|0"
  // ending the row's text means it still has no thumbnail.
  Snapshot(QStringLiteral("v9"), junk.fileName());
  Snapshot(QStringLiteral("v9"), dir.filePath(QStringLiteral("missing.jpg")));
  EXPECT_TRUE(form->Thumbnail(QStringLiteral("v9"), true).isNull());
  EXPECT_TRUE(form->Vods().front().endsWith(QStringLiteral("|0")));

  // A wide picture: letterboxed in both sizes, a grey frame around.
  Snapshot(QStringLiteral("v9"), Picture(QStringLiteral("wide.png"), QSize(1280, 540), Qt::red));
  // 1280x540 is about 2.37:1, wider than either thumbnail, so black bands fill the top and bottom.
  // The corner and the middle of the right edge are frame, the centre is picture, and the point
  // two pixels down lies inside the frame but still in the upper band.
  for (const bool big : {true, false}) {
    SCOPED_TRACE(big);
    const QImage thumb = form->Thumbnail(QStringLiteral("v9"), big);
    const QSize size = big ? TConfVodMgrForm::kBigPicture : TConfVodMgrForm::kSmallPicture;
    ASSERT_EQ(thumb.size(), size);
    EXPECT_EQ(thumb.pixelColor(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(thumb.pixelColor(size.width() - 1, size.height() / 2), QColor(128, 128, 128));
    EXPECT_EQ(thumb.pixelColor(size.width() / 2, size.height() / 2), QColor(Qt::red));
    EXPECT_EQ(thumb.pixelColor(size.width() / 2, 2), QColor(Qt::black));
  }
  EXPECT_TRUE(form->Vods().front().endsWith(QStringLiteral("|1")));
  // A snapshot of a VOD no listed conference holds is ignored.
  Snapshot(QStringLiteral("zz"), Picture(QStringLiteral("z.png"), QSize(10, 10), Qt::blue));
  EXPECT_TRUE(form->Thumbnail(QStringLiteral("zz"), true).isNull());

  // A deletion must match both conference and VOD: the right id under the wrong conference, or an
  // unknown id, removes nothing.
  Deleted(kOtherConfId, QStringLiteral("v9"));
  Deleted(kConfId, QStringLiteral("nope"));
  EXPECT_EQ(form->lvVods->count(), 1);
  Deleted(kConfId, QStringLiteral("v9"));
  EXPECT_EQ(form->lvVods->count(), 0);
}

// Rows 0 and 3 belong to Bob and Carol, rows 1, 2 and 4 to the current user. The walk goes from
// the last selected row upwards and stops at the first VOD of someone else.
TEST_F(ConfVodMgr, DeletionWalksTheSelectionFromTheLast) {
  Open();
  Report(kConfId, {{QStringLiteral("o1"), QStringLiteral("O1"), kBobId},
                   {QStringLiteral("a"), QStringLiteral("A")},
                   {QStringLiteral("b"), QStringLiteral("B")},
                   {QStringLiteral("o2"), QStringLiteral("O2"), kCarolId},
                   {QStringLiteral("c"), QStringLiteral("C")}});
  struct Case {
    std::vector<int> rows;
    QStringList sent;
  };
  const auto del = [](const char* id) {
    return QStringLiteral("RecordDeleteVod(%1|%2)").arg(kConfId).arg(QLatin1String(id));
  };
  // For rows 1, 3 and 4, "c" is requested, then Carol's "o2" ends the walk, so "a" is never
  // reached although it is the user's own.
  const Case cases[] = {
      {{1, 2, 4}, {del("c"), del("b"), del("a")}},
      // Another member's VOD last: nothing is sent.
      {{1, 2, 3}, {}},
      // First: the two after it.
      {{0, 1, 2}, {del("b"), del("a")}},
      // Between: the one after it.
      {{1, 3, 4}, {del("c")}},
  };
  // The row numbers hold for all cases because a request alone removes nothing from the list.
  for (const Case& c : cases) {
    form->lvVods->clearSelection();
    for (int row : c.rows) form->lvVods->item(row)->setSelected(true);
    EXPECT_EQ(Sent([&] { form->acVodDeleteExecute(); }), c.sent);
  }
  Select({3});
  // Only another member's VOD selected: Delete is off.
  EXPECT_FALSE(form->acVodDelete->isEnabled());
  // Playing does not depend on who recorded the VOD.
  EXPECT_TRUE(form->acVodPlay->isEnabled());
  Select({});
  EXPECT_FALSE(form->acVodPlay->isEnabled());
  // The list stays until the deletions are reported.
  EXPECT_EQ(form->lvVods->count(), 5);
}

TEST_F(ConfVodMgr, OnlyWebAddressesArePlayed) {
  Open();
  // Other schemes, a bare program name and an absolute path: none may reach the opener.
  const QStringList refused = {
      QStringLiteral("file:///etc/passwd"),      QStringLiteral("javascript:alert(1)"),
      QStringLiteral("rtmp://127.0.0.1/live/x"), QStringLiteral("xterm"),
      QStringLiteral("/usr/bin/xterm"),          QStringLiteral("mailto:a@b.c")};
  // The two playable rows come first, so refused address i sits in row i + 2.
  std::vector<VodRow> rows = {
      {QStringLiteral("h"), QStringLiteral("H"), kMyId, 5, QStringLiteral("http://127.0.0.1:8080/v.mp4")},
      {QStringLiteral("s"), QStringLiteral("S"), kMyId, 5, QStringLiteral("https://vod.example/v.mp4")}};
  for (int i = 0; i < refused.size(); ++i)
    rows.push_back({QStringLiteral("r%1").arg(i), QStringLiteral("R"), kMyId, 5, refused.at(i)});
  Report(kConfId, rows);
  form->show();
  form->lvVods->setFocus();
  Select({0, 1});
  // Goes through the real key handling, which is why the form was shown and the list focused. Both
  // selected VODs open, in list order.
  QTest::keyClick(form->lvVods, Qt::Key_Return);
  EXPECT_EQ(opened, (QStringList{QStringLiteral("http://127.0.0.1:8080/v.mp4"),
                                 QStringLiteral("https://vod.example/v.mp4")}));
  EXPECT_EQ(boxes, QStringList{});
  opened.clear();
  for (int i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(refused.at(i).toStdString());
    boxes.clear();
    Select({i + 2});
    form->acVodPlayExecute();
    EXPECT_EQ(opened, QStringList{});
    // Each refusal shows one box that quotes the address, and nothing is opened.
    EXPECT_EQ(boxes, QStringList{WideFormat(form->ResCannotPlayVodFmt.Text(), refused.at(i))});
  }
  // Ctrl+A selects every VOD; the menu lists Play, Delete and Select all.
  form->lvVods->clearSelection();
  QTest::keyClick(form->lvVods, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(form->lvVods->selectedItems().size(), form->lvVods->count());
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), form->lvVods->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(form->lvVods, &menu);
  // No "(off)" appears: with all rows selected, every one the user's own, all three actions are
  // enabled.
  EXPECT_EQ(shownMenu, (QStringList{QStringLiteral("acVodPlay"), QStringLiteral("acVodDelete"),
                                    QStringLiteral("acSelectAll")}));
  // Delete on the keyboard deletes the selected own VODs.
  Select({1});
  EXPECT_EQ(Sent([&] { QTest::keyClick(form->lvVods, Qt::Key_Delete); }),
            QStringList{QStringLiteral("RecordDeleteVod(%1|s)").arg(kConfId)});
}

TEST_F(ConfVodMgr, LosingTheRightsCloses) {
  struct Case {
    bool canConf, canVod;
    QString toast;
  };
  for (const Case& c : {Case{false, true, ImStr().CanConfDisabledByAdmin},
                        Case{true, false, ImStr().CanVodDisabledByAdmin}}) {
    SCOPED_TRACE(c.toast.toStdString());
    toasts.clear();
    Open();
    form->show();
    // A permission message that leaves both rights in place must not close the form. It also
    // undoes the withdrawal left by the previous case.
    SetRights(true, true);
    EXPECT_FALSE(form.isNull());
    // Withdraws one right per case; the toast must name that right, and the form must be gone when
    // the call returns.
    SetRights(c.canConf, c.canVod);
    EXPECT_EQ(toasts, QStringList{c.toast});
    EXPECT_TRUE(form.isNull());
  }
  SetRights(true, true);
}

TEST_F(ConfVodMgr, IsTranslatedSkinnedAndLooksFinished) {
  // Made once, outside the function that builds the window, so each build can use the same file.
  const QString snapshot = Picture(QStringLiteral("shot.png"), QSize(1280, 720), QColor(40, 110, 190));
  SaveScreenshots(
      QStringLiteral("vod/ConfVodMgrForm"),
      [&]() -> QWidget* {
        // Open() insists on a new manager, so a window built here has to be deleted before another
        // build; the last function passed does that.
        Open();
        Report(kConfId, {{QStringLiteral("v1"), QStringLiteral("Kick-off"), kBobId, 3725},
                         {QStringLiteral("v2"), QStringLiteral("Design review"), kMyId, 42}});
        Report(kOtherConfId, {{QStringLiteral("w1"), QStringLiteral("Budget")}});
        Snapshot(QStringLiteral("v1"), snapshot);
        form->lvVods->item(1)->setSelected(true);
        EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
        // The checks for leftover Chinese text and for the title make sense only with the English
        // language file loaded.
        if (Translator().FileName().contains(QStringLiteral("en_us"))) {
          EXPECT_EQ(palvotest::HanTexts(form), QStringList());
          EXPECT_EQ(form->windowTitle(), QStringLiteral("Conference Videos"));
        }
        return form;
      },
      [](QWidget* window) { delete window; });
}

}  // namespace
}  // namespace quarv::conftoolstest

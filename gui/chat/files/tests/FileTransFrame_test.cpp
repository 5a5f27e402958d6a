// The one-to-one file panel: every command by direction, state and line
// type, the save names of offered files, the file bus messages and their
// events, the close check around dialogs, the toolbar, speed and remaining
// time on the manual clock, the rows' painting and links, the keyboard.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "ChatPanelHost.h"
#include "ChatTest.h"
#include "quarv/ConfigClasses.h"
#include "quarv/FileTransListBox.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/IMFileTransFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvSystem.h"

namespace quarv::chattest {
namespace {

constexpr int kUnknownLineType = 3;

class FileTransFrameTest : public ChatTest {
 protected:
  bool WithMyConfig() const override { return true; }

  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    ASSERT_TRUE(m_folder.isValid() && m_sources.isValid());
    CurrentMyConfig()->FileTransInfo().DefSavePath = m_folder.path() + QLatin1Char('/');
    TChatPanelHost::Register(*m_services, shown);
    // The file dialogs answer with the next chosen path (empty: cancel).
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        // The box's answer is the button pressed.
        if (QAbstractButton* answer = box->button(m_confirm ? QMessageBox::Yes : QMessageBox::No))
          answer->click();
        return static_cast<int>(QDialog::Accepted);
      }
      if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
        ++dialogs;
        if (duringDialog) duringDialog();
        if (chosen.isEmpty()) return static_cast<int>(QDialog::Rejected);
        files->selectFile(chosen);
        return static_cast<int>(QDialog::Accepted);
      }
      return static_cast<int>(QDialog::Rejected);
    };
  }

  TChatPanelHost* NewHost() {
    auto* host = Keep(new TChatPanelHost(m_bob));
    host->show();
    QCoreApplication::processEvents();
    return host;
  }

  // An offer from Bob, handed to the host as the bus would.
  void Offer(const QString& id, const QString& name, int lineType = 1, int64_t bytes = 2048) {
    TFileTransIMFileInviteMsg msg;
    msg.FromUserID = kBobId;
    msg.FileID = id;
    msg.FileName = name;
    msg.FileBytes = bytes;
    msg.LineType = lineType;
    if (lineType == TIMFile::kOfflineLineType) msg.DownloadURL = QStringLiteral("http://127.0.0.1/f/") + id;
    m_app->Bus().Send(msg);
  }

  QString SourceFile(const QString& name, int bytes = 1000) {
    const QString path = m_sources.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
    return path;
  }

  QStringList FileRequests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(
        Recorder(), action,
        {"FileTransInviteImFile", "FileTransCancelImFile", "FileTransAcceptImFile", "FileTransRefuseImFile",
         "FileTransCloseSendFile", "FileTransCloseRecvFile", "FileTransDownloadFile"});
  }

  static TIMFile* Row(TChatPanelHost* host, int row) {
    return host->FilePanel()->ListBox()->Files().GetItem(row);
  }

  // Paints the list so that its links have their rectangles.
  static void Paint(TFileTransListBox* list) {
    list->viewport()->repaint();
    QCoreApplication::processEvents();
  }

  template <class T>
  void Send(const QString& fileId, const std::function<void(T&)>& fill = {}) {
    T msg;
    msg.FileID = fileId;
    if (fill) fill(msg);
    m_app->Bus().Send(msg);
  }

  TUser* m_bob = nullptr;
  QTemporaryDir m_folder;
  QTemporaryDir m_sources;
  QStringList shown;
  QString chosen;
  int dialogs = 0;
  std::function<void()> duringDialog;
  bool m_confirm = true;
};

// ---- commands ----

TEST_F(FileTransFrameTest, CommandsByDirectionStateAndLineType) {
  enum class Setup { Download, RunningDownload, Upload, RunningUpload };
  struct Case {
    const char* name;
    Setup setup;
    int lineType;
    TFileTransBtnType link;
    QString request;  // with "<id>" and "<save>" for the values
    bool rowStays;
  };
  const Case cases[] = {
      {"accept online", Setup::Download, 1, TFileTransBtnType::ftbtAccept,
       QStringLiteral("FileTransAcceptImFile(<id>|<save>)"), true},
      {"accept offline", Setup::Download, 2, TFileTransBtnType::ftbtAccept,
       QStringLiteral("FileTransDownloadFile(http://127.0.0.1/f/<id>|<id>|<save>|1)"), true},
      {"refuse", Setup::Download, 1, TFileTransBtnType::ftbtRefuse,
       QStringLiteral("FileTransRefuseImFile(<id>)"), false},
      {"cancel a waiting download", Setup::Download, 1, TFileTransBtnType::ftbtCancel,
       QStringLiteral("FileTransRefuseImFile(<id>)"), false},
      {"cancel a waiting upload", Setup::Upload, 1, TFileTransBtnType::ftbtCancel,
       QStringLiteral("FileTransCancelImFile(<id>)"), false},
      {"cancel a running upload", Setup::RunningUpload, 1, TFileTransBtnType::ftbtCancel,
       QStringLiteral("FileTransCloseSendFile(<id>)"), false},
      {"cancel a running download", Setup::RunningDownload, 1, TFileTransBtnType::ftbtCancel,
       QStringLiteral("FileTransCloseRecvFile(<id>)"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChatPanelHost* host = NewHost();
    QString id = QStringLiteral("f-%1").arg(static_cast<int>(c.setup));
    if (c.setup == Setup::Download || c.setup == Setup::RunningDownload) {
      Offer(id, QStringLiteral("report.txt"), c.lineType);
    } else {
      host->SendFiles({SourceFile(QStringLiteral("mine.txt"))}, c.lineType);
      id = Row(host, 0)->FileID;
    }
    if (c.setup == Setup::RunningDownload)
      host->FilePanel()->AcceptFile(id, m_folder.filePath(QStringLiteral("r.txt")));
    if (c.setup == Setup::RunningUpload) Send<TFileTransBeginMsg>(id);
    ASSERT_NE(host->FilePanel(), nullptr);
    TIMFile* file = Row(host, 0);
    const QString save = m_folder.path() + QStringLiteral("/report.txt");
    const QStringList made = FileRequests([&] { host->FilePanel()->ListBox()->ClickLink(file, c.link); });
    EXPECT_EQ(
        made,
        QStringList{
            QString(c.request).replace(QStringLiteral("<id>"), id).replace(QStringLiteral("<save>"), save)});
    QCoreApplication::processEvents();
    if (c.rowStays) {
      ASSERT_NE(host->FilePanel(), nullptr);
      EXPECT_EQ(Row(host, 0)->Status, ftsDownloading);
      EXPECT_EQ(Row(host, 0)->FileName, save);
    } else {
      EXPECT_EQ(host->FilePanel(), nullptr) << "the host frees the emptied panel";
      EXPECT_TRUE(host->events.contains(QStringLiteral("delete")));
    }
    m_windows.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(FileTransFrameTest, SendOfflineReplacesTheRowWithANewOfflineOne) {
  TChatPanelHost* host = NewHost();
  const QString path = SourceFile(QStringLiteral("slides.pdf"), 4096);
  QStringList made = FileRequests([&] { host->SendFiles({path}, 1); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made[0].startsWith(QStringLiteral("FileTransInviteImFile(7002|"))) << made[0].toStdString();
  EXPECT_TRUE(made[0].endsWith(QStringLiteral("|1)")));
  const QString first = Row(host, 0)->FileID;
  EXPECT_EQ(Row(host, 0)->FileSize, 4096);
  EXPECT_TRUE(host->FilePanel()->IsSendingFile(path.toUpper()));

  made = FileRequests(
      [&] { host->FilePanel()->ListBox()->ClickLink(Row(host, 0), TFileTransBtnType::ftbtSendOffline); });
  ASSERT_EQ(made.size(), 2);
  EXPECT_EQ(made[0], QStringLiteral("FileTransCancelImFile(%1)").arg(first));
  EXPECT_TRUE(made[1].endsWith(QStringLiteral("|2)")));
  QCoreApplication::processEvents();
  ASSERT_NE(host->FilePanel(), nullptr);
  ASSERT_EQ(host->FilePanel()->ListBox()->RowCount(), 1);
  EXPECT_NE(Row(host, 0)->FileID, first);
  EXPECT_EQ(Row(host, 0)->LineType, TIMFile::kOfflineLineType);
  EXPECT_EQ(host->events, QStringList()) << "no cancel event, no close check";
  // An offline upload offers no second send-offline link.
  EXPECT_EQ(TFileTransListBox::LinksOf(*Row(host, 0)),
            QList<TFileTransBtnType>{TFileTransBtnType::ftbtCancel});
}

TEST_F(FileTransFrameTest, AnOfferOfAnUnknownLineTypeCanOnlyBeRefused) {
  TChatPanelHost* host = NewHost();
  Offer(QStringLiteral("odd"), QStringLiteral("odd.bin"), kUnknownLineType);
  EXPECT_EQ(TFileTransListBox::LinksOf(*Row(host, 0)),
            QList<TFileTransBtnType>{TFileTransBtnType::ftbtRefuse});
  EXPECT_EQ(FileRequests([&] { host->FilePanel()->AcceptAll(); }), QStringList());
  EXPECT_EQ(Row(host, 0)->Status, ftsWaitFor);
}

// ---- save names ----

TEST_F(FileTransFrameTest, AcceptingANameThatExistsNumbersIt) {
  TChatPanelHost* host = NewHost();
  QFile(m_folder.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
  Offer(QStringLiteral("a"), QStringLiteral("notes.txt"));
  host->FilePanel()->ListBox()->ClickLink(Row(host, 0), TFileTransBtnType::ftbtAccept);
  EXPECT_EQ(Row(host, 0)->SaveFileName, m_folder.filePath(QStringLiteral("notes(1).txt")));
  QFile(m_folder.filePath(QStringLiteral("notes(1).txt"))).open(QIODevice::WriteOnly);
  Offer(QStringLiteral("b"), QStringLiteral("notes.txt"));
  host->FilePanel()->ListBox()->ClickLink(Row(host, 1), TFileTransBtnType::ftbtAccept);
  EXPECT_EQ(Row(host, 1)->SaveFileName, m_folder.filePath(QStringLiteral("notes(2).txt")));
}

TEST_F(FileTransFrameTest, OfferedNamesLandInsideTheFolder) {
  struct Case {
    QString offered;
    QString id;
    QString saved;
  };
  const Case cases[] = {
      {QStringLiteral("../../x.txt"), QStringLiteral("i1"), QStringLiteral("x.txt")},
      {QStringLiteral("a\\b.txt"), QStringLiteral("i2"), QStringLiteral("b.txt")},
      {QStringLiteral(".profile"), QStringLiteral("i3"), QStringLiteral("_profile")},
      {QStringLiteral(".."), QStringLiteral("i4"), QStringLiteral("i4")},
      {QString(), QStringLiteral("i5"), QStringLiteral("i5")},
      {QStringLiteral("two\nlines.txt"), QStringLiteral("i6"), QStringLiteral("i6")},
      {QStringLiteral("/etc/passwd"), QStringLiteral(".."), QStringLiteral("passwd")},
      {QStringLiteral(".."), QStringLiteral("../.."), QStringLiteral("file")},
  };
  TChatPanelHost* host = NewHost();
  const QDir folder(m_folder.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered.toStdString());
    Offer(c.id, c.offered);
    TIMFile* file = host->FilePanel()->ListBox()->Files().FindByFileID(c.id);
    ASSERT_NE(file, nullptr);
    const QStringList made =
        FileRequests([&] { host->FilePanel()->ListBox()->ClickLink(file, TFileTransBtnType::ftbtAccept); });
    EXPECT_EQ(file->SaveFileName, folder.filePath(c.saved));
    EXPECT_EQ(QFileInfo(file->SaveFileName).absolutePath(), folder.absolutePath());
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0].endsWith(QLatin1Char('|') + folder.filePath(c.saved) + QLatin1Char(')')));
  }
}

TEST_F(FileTransFrameTest, SaveAsOntoAnExistingFileDeletesItFirst) {
  TChatPanelHost* host = NewHost();
  Offer(QStringLiteral("s"), QStringLiteral("plan.doc"));
  chosen = m_sources.filePath(QStringLiteral("old.doc"));
  QFile old(chosen);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  bool existedAtAccept = true;
  QObject watcher;
  const QStringList made = FileRequests([&] {
    host->FilePanel()->ListBox()->ClickLink(Row(host, 0), TFileTransBtnType::ftbtSaveAs);
    existedAtAccept = QFileInfo::exists(chosen);
  });
  EXPECT_EQ(made, QStringList{QStringLiteral("FileTransAcceptImFile(s|%1)").arg(chosen)});
  EXPECT_FALSE(existedAtAccept);
  EXPECT_EQ(Row(host, 0)->FileName, chosen);
}

TEST_F(FileTransFrameTest, AcceptAllIntoAnUnwritableFolderAsksForAnotherAndSendsNothing) {
  TChatPanelHost* host = NewHost();
  Offer(QStringLiteral("u1"), QStringLiteral("one.txt"));
  Offer(QStringLiteral("u2"), QStringLiteral("two.txt"));
  // A file where the folder should be cannot become one.
  const QString blocked = SourceFile(QStringLiteral("blocked"));
  CurrentMyConfig()->FileTransInfo().DefSavePath = blocked + QStringLiteral("/");
  EXPECT_EQ(FileRequests([&] { host->FilePanel()->acAcceptAll->trigger(); }), QStringList());
  EXPECT_EQ(boxes, QStringList{host->FilePanel()->ResDefSavePathInvalid.Text()});

  CurrentMyConfig()->FileTransInfo().DefSavePath = m_folder.path() + QStringLiteral("/");
  EXPECT_EQ(FileRequests([&] { host->FilePanel()->acAcceptAll->trigger(); }).size(), 2);
}

TEST_F(FileTransFrameTest, SaveAllAsAndRefuseAll) {
  TChatPanelHost* host = NewHost();
  host->SendFiles({SourceFile(QStringLiteral("up.txt"))}, 1);
  Offer(QStringLiteral("d1"), QStringLiteral("one.txt"));
  Offer(QStringLiteral("d2"), QStringLiteral("two.txt"));
  chosen = m_sources.path();
  QStringList made = FileRequests([&] { host->FilePanel()->acSaveAsAll->trigger(); });
  EXPECT_EQ(made, (QStringList{QStringLiteral("FileTransAcceptImFile(d1|%1/one.txt)").arg(chosen),
                               QStringLiteral("FileTransAcceptImFile(d2|%1/two.txt)").arg(chosen)}));
  EXPECT_FALSE(host->FilePanel()->tbFileTrans->isVisibleTo(host->FilePanel()));

  Offer(QStringLiteral("d3"), QStringLiteral("three.txt"));
  Offer(QStringLiteral("d4"), QStringLiteral("four.txt"));
  made = FileRequests([&] { host->FilePanel()->acRefuseAll->trigger(); });
  EXPECT_EQ(made, (QStringList{QStringLiteral("FileTransRefuseImFile(d4)"),
                               QStringLiteral("FileTransRefuseImFile(d3)")}));
  EXPECT_EQ(host->events,
            (QStringList{QStringLiteral("refused d4 self"), QStringLiteral("refused d3 self")}));
  EXPECT_EQ(host->FilePanel()->ListBox()->RowCount(), 3);
}

// ---- bus messages ----

TEST_F(FileTransFrameTest, EachEndFiresItsEventBeforeTheRowGoes) {
  TChatPanelHost* host = NewHost();
  for (const char* id : {"e1", "e2", "e3", "e4"}) Offer(QLatin1String(id), QStringLiteral("f.txt"));
  host->SendFiles({SourceFile(QStringLiteral("mine.txt"))}, 1);
  const QString up = Row(host, 4)->FileID;
  TFileTransListBox* list = host->FilePanel()->ListBox();
  int rowsAtEvent = -1;
  QObject::connect(host->FilePanel(), &TIMFileTransFrame::FileTransEnded, host, [&](TIMFile* file) {
    rowsAtEvent = list->Files().IndexOf(file) >= 0 ? list->RowCount() : -1;
  });

  Send<TFileTransBeginMsg>(QStringLiteral("other"));
  Send<TFileTransEndMsg>(QStringLiteral("other"));
  EXPECT_EQ(list->RowCount(), 5) << "messages of other ids are ignored";

  Send<TFileTransBeginMsg>(QStringLiteral("e1"));
  EXPECT_EQ(Row(host, 0)->Status, ftsDownloading);
  Send<TFileTransProgressMsg>(QStringLiteral("e1"), [](TFileTransProgressMsg& m) { m.BytesTransed = 100; });
  EXPECT_EQ(Row(host, 0)->BytesTransed, 100);
  Send<TFileTransEndMsg>(QStringLiteral("e1"), [](TFileTransEndMsg& m) { m.FileSize = 4321; });
  EXPECT_EQ(rowsAtEvent, 5);
  Send<TFileTransCanceledMsg>(QStringLiteral("e2"));
  Send<TFileTransFailureMsg>(QStringLiteral("e3"), [](TFileTransFailureMsg& m) { m.ErrorCode = 409; });
  TFileTransIMFileRefusedMsg refused;
  refused.FileID = up;
  m_app->Bus().Send(refused);
  EXPECT_EQ(host->events,
            (QStringList{QStringLiteral("ended e1 4321"), QStringLiteral("canceled e2 peer"),
                         QStringLiteral("failure e3 409"), QStringLiteral("refused %1 peer").arg(up)}));
  EXPECT_EQ(list->RowCount(), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(host->events.count(QStringLiteral("delete")), 4);
  ASSERT_NE(host->FilePanel(), nullptr);

  // A server disconnect cancels what is left without asking.
  m_confirm = false;
  const QStringList made = FileRequests([&] {
    TImServerDisconnectedMsg disconnected;
    m_app->Bus().Send(disconnected);
  });
  EXPECT_EQ(made, QStringList{QStringLiteral("FileTransRefuseImFile(e4)")});
  EXPECT_EQ(boxes, QStringList());
  QCoreApplication::processEvents();
  EXPECT_EQ(host->FilePanel(), nullptr);
}

TEST_F(FileTransFrameTest, OffersOfOtherUsersAreNotTheirs) {
  TChatPanelHost* host = NewHost();
  Offer(QStringLiteral("b1"), QStringLiteral("x.txt"));
  TFileTransIMFileInviteMsg other;
  other.FromUserID = kCarolId;
  other.FileID = QStringLiteral("c1");
  other.LineType = 1;
  m_app->Bus().Send(other);
  Offer(QStringLiteral("b1"), QStringLiteral("x.txt"));
  EXPECT_EQ(host->FilePanel()->ListBox()->RowCount(), 1);
}

TEST_F(FileTransFrameTest, TheCloseCheckWaitsForTheDialog) {
  TChatPanelHost* host = NewHost();
  Offer(QStringLiteral("w1"), QStringLiteral("wait.txt"));
  // The peer cancels while the save dialog is open; the user then confirms.
  duringDialog = [&] {
    EXPECT_TRUE(host->FilePanel()->InDialog());
    Send<TFileTransCanceledMsg>(QStringLiteral("w1"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(host->events.contains(QStringLiteral("delete")));
  };
  chosen = m_sources.filePath(QStringLiteral("wait.txt"));
  const QStringList made = FileRequests(
      [&] { host->FilePanel()->ListBox()->ClickLink(Row(host, 0), TFileTransBtnType::ftbtSaveAs); });
  EXPECT_EQ(made, QStringList()) << "the file went while the dialog was open";
  EXPECT_EQ(dialogs, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(host->events, (QStringList{QStringLiteral("canceled w1 peer"), QStringLiteral("delete")}));
  EXPECT_EQ(host->FilePanel(), nullptr);
}

TEST_F(FileTransFrameTest, TheToolbarShowsOnlyWhileADownloadWaits) {
  TChatPanelHost* host = NewHost();
  host->SendFiles({SourceFile(QStringLiteral("up.txt"))}, 1);
  TIMFileTransFrame* panel = host->FilePanel();
  EXPECT_FALSE(panel->tbFileTrans->isVisibleTo(panel));
  Offer(QStringLiteral("t1"), QStringLiteral("in.txt"));
  EXPECT_TRUE(panel->tbFileTrans->isVisibleTo(panel));
  EXPECT_TRUE(panel->acAcceptAll->isEnabled());
  panel->ListBox()->ClickLink(Row(host, 1), TFileTransBtnType::ftbtAccept);
  EXPECT_FALSE(panel->tbFileTrans->isVisibleTo(panel));
  EXPECT_FALSE(panel->acRefuseAll->isEnabled());
}

TEST_F(FileTransFrameTest, SpeedAndRemainingTimeOnlyAfterTheBegin) {
  TChatPanelHost* host = NewHost();
  Offer(QStringLiteral("p1"), QStringLiteral("big.iso"), 1, 10 * 1024 * 1024);
  host->FilePanel()->AcceptFile(QStringLiteral("p1"), m_folder.filePath(QStringLiteral("big.iso")));
  TIMFile* file = Row(host, 0);
  m_clock.Advance(5000);
  EXPECT_EQ(TFileTransListBox::ProgressTexts(*file, m_clock.NowMs()).Speed, QString()) << "not begun";
  Send<TFileTransBeginMsg>(QStringLiteral("p1"));
  EXPECT_EQ(file->BeginTime, 5000);
  EXPECT_EQ(TFileTransListBox::ProgressTexts(*file, m_clock.NowMs()).Speed, QString())
      << "the begin's millisecond";
  m_clock.Advance(2000);
  Send<TFileTransProgressMsg>(QStringLiteral("p1"),
                              [](TFileTransProgressMsg& m) { m.BytesTransed = 2 * 1024 * 1024; });
  const TFileTransProgressTexts texts = TFileTransListBox::ProgressTexts(*file, m_clock.NowMs());
  EXPECT_EQ(texts.Speed, WideFormat(AppStr().SpeedFmt, TQuarvFilefn::FormatFileSize(1024 * 1024)));
  EXPECT_EQ(texts.Bytes, TQuarvFilefn::FormatFileSize(2 * 1024 * 1024) + QLatin1Char('/') +
                             TQuarvFilefn::FormatFileSize(10 * 1024 * 1024));
  EXPECT_EQ(texts.Remain, WideFormat(AppStr().RemainTimeFmt, 0, 0, 8));
  file->BytesTransed = 0;
  EXPECT_EQ(TFileTransListBox::ProgressTexts(*file, m_clock.NowMs()).Remain, QString()) << "speed 0";
}

// ---- painting, mouse and keyboard ----

TEST_F(FileTransFrameTest, RowContentIsAtMostTheContentWidthAndCentred) {
  EXPECT_EQ(TFileTransListBox::ContentRect(QRect(0, 100, 200, 100)), QRect(0, 100, 200, 100));
  EXPECT_EQ(TFileTransListBox::ContentRect(QRect(0, 0, 243, 100)), QRect(0, 0, 243, 100));
  EXPECT_EQ(TFileTransListBox::ContentRect(QRect(0, 0, 500, 100)), QRect(128, 0, 243, 100));
}

TEST_F(FileTransFrameTest, LinksHitWherePaintedWithTheHandCursor) {
  TChatPanelHost* host = NewHost();
  host->resize(500, TChatPanelHost::kHeight);
  Offer(QStringLiteral("h1"), QStringLiteral("hit.txt"));
  host->SendFiles({SourceFile(QStringLiteral("up.txt"))}, 1);
  TFileTransListBox* list = host->FilePanel()->ListBox();
  Paint(list);
  const TFileTransLinkRects down = list->LinkRectsOf(Row(host, 0));
  const TFileTransLinkRects up = list->LinkRectsOf(Row(host, 1));
  ASSERT_FALSE(down.Accept.isEmpty());
  EXPECT_FALSE(down.SaveAs.isEmpty());
  EXPECT_FALSE(down.Refuse.isEmpty());
  EXPECT_TRUE(down.Cancel.isEmpty());
  EXPECT_FALSE(up.SendOffline.isEmpty());
  EXPECT_FALSE(up.Cancel.isEmpty());
  const QRect content = TFileTransListBox::ContentRect(list->GetRowRect(0));
  EXPECT_GE(down.Accept.left(), content.left());
  EXPECT_LE(down.Refuse.right(), content.right());
  EXPECT_EQ(down.SaveAs.left(), down.Accept.right() + 1 + 32);

  QTest::mouseMove(list->viewport(), down.Refuse.center());
  EXPECT_EQ(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(list->viewport(), content.topLeft() + QPoint(2, 2));
  EXPECT_EQ(list->viewport()->cursor().shape(), Qt::ArrowCursor);

  const QStringList made =
      FileRequests([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, up.Cancel.center()); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made[0].startsWith(QStringLiteral("FileTransCancelImFile(")));
  Paint(list);
  EXPECT_EQ(
      FileRequests([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, down.Refuse.center()); }),
      QStringList{QStringLiteral("FileTransRefuseImFile(h1)")});
}

TEST_F(FileTransFrameTest, TheRowMenuAndEnterServeTheKeyboard) {
  TChatPanelHost* host = NewHost();
  Offer(QStringLiteral("k1"), QStringLiteral("keys.txt"));
  Offer(QStringLiteral("k2"), QStringLiteral("more.txt"));
  TFileTransListBox* list = host->FilePanel()->ListBox();
  list->setFocus();
  list->SetItemIndex(1);
  QTest::keyClick(list, Qt::Key_Menu);
  ASSERT_EQ(menus.size(), 1u);
  QStringList entries;
  for (QAction* action : menus[0]->actions()) entries << action->text();
  EXPECT_EQ(entries, (QStringList{AppStr().Recv, AppStr().SaveAs, AppStr().Refuse}));
  EXPECT_EQ(FileRequests([&] { menus[0]->actions().at(2)->trigger(); }),
            QStringList{QStringLiteral("FileTransRefuseImFile(k2)")});

  list->SetItemIndex(0);
  const QStringList made = FileRequests([&] { QTest::keyClick(list, Qt::Key_Return); });
  EXPECT_EQ(made, QStringList{QStringLiteral("FileTransAcceptImFile(k1|%1/keys.txt)").arg(m_folder.path())});

  // The toolbar's buttons take the focus with Tab and act on Space.
  Offer(QStringLiteral("k3"), QStringLiteral("tab.txt"));
  auto* button = qobject_cast<QToolButton*>(
      host->FilePanel()->tbFileTrans->widgetForAction(host->FilePanel()->acRefuseAll));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
  button->setFocus();
  EXPECT_EQ(FileRequests([&] { QTest::keyClick(button, Qt::Key_Space); }),
            QStringList{QStringLiteral("FileTransRefuseImFile(k3)")});
}

TEST_F(FileTransFrameTest, ClosingByTheUserAsksWhileFilesAreListed) {
  TChatPanelHost* host = NewHost();
  Offer(QStringLiteral("c1"), QStringLiteral("close.txt"));
  m_confirm = false;
  EXPECT_FALSE(host->FilePanel()->CloseFrame(false, true, csrSelfClose));
  EXPECT_EQ(boxes, QStringList{host->FilePanel()->ResConfirmCloseFrame.Text()});
  m_confirm = true;
  EXPECT_EQ(FileRequests([&] { EXPECT_TRUE(host->FilePanel()->CloseFrame(false, true, csrSelfClose)); }),
            QStringList{QStringLiteral("FileTransRefuseImFile(c1)")});
  EXPECT_EQ(host->events.value(0), QStringLiteral("canceled c1 self"));
}

TEST_F(FileTransFrameTest, PeerOfflineCancelsOnlyTheOnlineFiles) {
  TChatPanelHost* host = NewHost();
  Offer(QStringLiteral("on"), QStringLiteral("online.txt"), 1);
  Offer(QStringLiteral("off"), QStringLiteral("offline.txt"), 2);
  EXPECT_EQ(FileRequests([&] { host->FilePanel()->PeerWentOffline(); }),
            QStringList{QStringLiteral("FileTransRefuseImFile(on)")});
  EXPECT_EQ(host->events, QStringList{QStringLiteral("canceled on peer")});
  EXPECT_EQ(Row(host, 0)->FileID, QStringLiteral("off"));
}

// ---- translation, skins, screenshots ----

TEST_F(FileTransFrameTest, EnglishHasEveryTextOfThePanel) {
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    TChatPanelHost* host = NewHost();
    Offer(QStringLiteral("l1"), QStringLiteral("英文.txt"));
    EXPECT_EQ(palvotest::MissingLanguageKeys(host->FilePanel()), QStringList());
    EXPECT_EQ(palvotest::HanTexts(host->FilePanel()), QStringList());
    EXPECT_EQ(host->FilePanel()->acAcceptAll->text(), QStringLiteral("Accept all"));
    EXPECT_FALSE(host->FilePanel()->ResDefSavePathInvalid.Text().contains(QChar(0x76EE)));
  }
  ResetStringTables();
}

TEST_F(FileTransFrameTest, ASkinChangeRepaintsAnOpenPanel) {
  TChatPanelHost* host = NewHost();
  Offer(QStringLiteral("s1"), QStringLiteral("skin.txt"));
  const QImage before = Picture(host);
  SetSkin(QStringLiteral("Dark"));
  EXPECT_NE(Picture(host), before);
}

TEST_F(FileTransFrameTest, Screenshots) {
  const QString upload = SourceFile(QStringLiteral("Quarterly report.xlsx"), 300000);
  const QString running = SourceFile(QStringLiteral("holiday.png"), 800000);
  SaveScreenshots(QStringLiteral("file-panel"), [&] {
    auto* host = new TChatPanelHost(m_bob);
    Offer(QStringLiteral("shot-down"), QStringLiteral("Meeting notes.docx"), 1, 52000);
    host->SendFiles({running, upload}, 1);
    const QString runningId = host->FilePanel()->ListBox()->Files().GetItem(1)->FileID;
    Send<TFileTransBeginMsg>(runningId);
    m_clock.Advance(4000);
    Send<TFileTransProgressMsg>(runningId, [](TFileTransProgressMsg& m) { m.BytesTransed = 320000; });
    return host;
  });
}

}  // namespace
}  // namespace quarv::chattest

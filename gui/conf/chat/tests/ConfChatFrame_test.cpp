// The conference chat in the conference window: the send checks as a
// table, received public chat and what is ignored, received links by type,
// system lines with their QR codes, the chair's permission-request links,
// the chair's enter line as a table, texts, the keyboard and screenshots.

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include "ConfTest.h"
#include "GuiWindowCheck.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/ConfChatFram.h"
#include "quarv/ConfChatRecvView.h"
#include "quarv/ConfMsgs.h"
#include "quarv/FaceList.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/Graphic.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/UIQMsgs.h"

namespace quarv::conftest {
namespace {

// Drives a real conference window through its bus messages and buttons, then reads the result back
// from the two receive views, the send editor and the recorded requests. Open must run first,
// since the helpers below use the frame pointer unchecked, which is why each test begins by
// asserting that it is not null.
class ConfChatFrameTest : public ConfTest {
 protected:
  // Bob is the chair by default, which leaves the local user, Alice, an ordinary member; tests of
  // the chair's own side pass kMyId. The frame is looked up among the window's children, so it
  // lives and dies with the form, and the result is null when the window has none.
  TConfChatFrame* Open(int64_t chair = kBobId) {
    form = OpenWindow(LayoutValue(cmleStandard), chair);
    CloseQuestions();
    form->resize(1024, 700);
    QCoreApplication::processEvents();
    frame = form->findChild<TConfChatFrame*>();
    return frame;
  }
  // The close is posted, so processEvents has to deliver it. Deletions requested with deleteLater
  // are then flushed explicitly, because processEvents alone does not run them here. The window
  // goes before the base fixture is taken down. A test that has already closed its window sets
  // form to null and skips this.
  void TearDown() override {
    if (form != nullptr) {
      PostWindowMessage(form, kWmClose, 100, 100);
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ConfTest::TearDown();
  }
  QStringList PublicRows() const { return frame->PublicView()->RichView()->RowTexts(); }
  QStringList SysRows() const { return frame->SysInfoView()->RichView()->RowTexts(); }
  // Keeps only the call's name from each recorded text by cutting at the first bracket, so
  // "ChatSendTextMessage(...)" is compared as "ChatSendTextMessage". The order of the requests is
  // kept.
  QStringList ChatRequests(const std::function<void()>& action) {
    QStringList made;
    for (const QString& line :
         appcoretest::RequestTexts(Recorder(), action, {"ChatSendTextMessage", "ChatSendBinaryMessage"}))
      made << line.section(QLatin1Char('('), 0, 0);
    return made;
  }
  // The defaults describe an ordinary public message: this conference, the conference group type,
  // and recipient 0 for everybody. A test overrides one argument to make a message that should be
  // ignored.
  void Receive(int64_t from, const QString& text, int64_t group = kConfId, int64_t to = 0,
               int groupType = gtConf) {
    TChatData chat;
    TChatSendEditor::BuildChatData(chat, text, TVclFont{QApplication::font()});
    ReceiveXml(from, chat.SaveToXmlUtf8(true), group, to, groupType);
  }
  // Takes ready XML so that a test can deliver content the plain text helper cannot build, such as
  // links. The callers look at the rows right after this returns, so they rely on the bus handling
  // the message within Send.
  void ReceiveXml(int64_t from, const QByteArray& xml, int64_t group = kConfId, int64_t to = 0,
                  int groupType = gtConf) {
    TChatRecvTextMessageMsg msg;
    msg.GroupType = groupType;
    msg.GroupID = group;
    msg.FromUserID = from;
    msg.ToUserID = to;
    msg.TimeUTC = kNow;
    // The counter rises before use, so the messages of one test get the distinct ids m1, m2 and so
    // on.
    msg.TextID = QStringLiteral("m%1").arg(++m_received);
    msg.SetData(xml.constData(), xml.size());
    m_app->Bus().Send(msg);
  }
  void ShowPublic() {
    frame->btnPublicChat->click();
    QCoreApplication::processEvents();
  }
  // Noise, so that its PNG stays about as large as its pixels.
  static QImage Picture(int width) {
    QImage image(width, width, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run. It must not be zero, because the shifts
    // and exclusive ors below would then yield zero for every pixel.
    uint32_t state = 2463534242u;
    for (int y = 0; y < width; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < width; ++x) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 24 bits become the colour and the top byte is forced to full opacity.
        line[x] = 0xFF000000u | (state & 0xFFFFFFu);
      }
    }
    return image;
  }
  // Finds the first link with exactly this address, or returns null. The pointer leads into the
  // view's own list, so use it before the view changes.
  static TLinkInfo* LinkOf(TConfChatRecvView* view, const QString& url) {
    TLinkInfoList& links = view->RichView()->Links();
    for (int i = 0; i < links.Count(); ++i)
      if (links.GetItem(i).URL == url) return &links.GetItem(i);
    return nullptr;
  }

  // Not owned here: closing the window destroys it. Set it to null after closing by hand, or
  // TearDown will post to a window that is gone.
  TConfMainForm* form = nullptr;
  TConfChatFrame* frame = nullptr;
  int m_received = 0;
};

// The cases share one window, editor and clock and depend on their order: the second one switches
// to the public view for all that follow, and the good message starts the interval that the "too
// fast" case falls into.
TEST_F(ConfChatFrameTest, SendingChecksAsATable) {
  ASSERT_NE(Open(), nullptr);
  struct Case {
    const char* name;
    std::function<void()> prepare;
    QStringList requests;
    // An empty prompt means that the prompt is not checked, while an empty box means that no
    // message box may have opened.
    QString prompt;
    QString box;
    // Whether the editor still has content after the click. A refused message stays there for the
    // user to correct, and a sent one is cleared away; the empty editor simply has nothing to
    // keep.
    bool editorKept;
  };
  TChatSendEditor* editor = frame->SendEditor();
  auto type = [&](const QString& text) {
    // Refused cases leave their draft behind, pictures included, so the editor is emptied before
    // the next content goes in.
    editor->ClearContent();
    editor->setPlainText(text);
  };
  auto pictures = [&](int count, int width) {
    editor->ClearContent();
    for (int i = 0; i < count; ++i) {
      auto graphic = std::make_unique<TGraphic>(TGraphicKind::Bitmap);
      graphic->SetImage(Picture(width));
      editor->InsertGraphic(std::move(graphic));
    }
  };
  const QString tooMany = WideFormat(frame->ResMsgPicCountTooMuchFmt.Text(), 10);
  const std::vector<Case> cases = {
      {"the system view is shown",
       [&] {
         // There is text to send here, so the view being shown is what holds the message back.
         frame->btnSysInfo->click();
         type(QStringLiteral("hi"));
       },
       {},
       {},
       {},
       true},
      {"an empty editor",
       [&] {
         ShowPublic();
         editor->ClearContent();
       },
       {},
       frame->ResCannotSendEmptyMsg.Text(),
       {},
       false},
      {"a good message",
       [&] { type(QStringLiteral("Hello all")); },
       {QStringLiteral("ChatSendTextMessage")},
       {},
       {},
       false},
      {"too fast",
       [&] {
         // One millisecond short of the 1000 that must pass after the good message.
         m_clock.Advance(999);
         type(QStringLiteral("again"));
       },
       {},
       frame->ResSendMsgTooFast.Text(),
       {},
       true},
      {"eleven pictures",
       [&] {
         // Each later case moves on by a full 1000, so the speed check cannot hide the check that
         // the case is about, whichever earlier click the interval is measured from.
         m_clock.Advance(1000);
         // Tiny pictures keep the total far below the size limit: eleven of 8 by 8 pixels hold
         // only 704 pixels, so it is their number that is refused.
         pictures(11, 8);
       },
       {},
       {},
       tooMany,
       true},
      {"chat XML over 51200 bytes",
       [&] {
         m_clock.Advance(1000);
         // The editor's own length limit is raised first so that the long text fits in. Its 52000
         // plain letters take 52000 bytes in UTF-8, which is over 51200 even before any markup is
         // added.
         editor->SetMaxTextLength(100000);
         type(QString(52000, QLatin1Char('x')));
       },
       {},
       {},
       ImStr().ChatTextTooLarge,
       true},
      {"pictures over 5 MiB",
       [&] {
         m_clock.Advance(1000);
         // One picture passes the count check but not the size check: 1400 by 1400 pixels with
         // three bytes of noise each is 5880000 bytes, and 5 MiB is 5242880.
         pictures(1, 1400);
       },
       {},
       {},
       ImStr().ChatPicTooLarge,
       true},
      {"a picture message",
       [&] {
         m_clock.Advance(1000);
         pictures(1, 16);
       },
       {QStringLiteral("ChatSendTextMessage"), QStringLiteral("ChatSendBinaryMessage")},
       {},
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    // Cleared after the preparation, so that only boxes opened by the click are compared.
    boxes.clear();
    const QStringList made = ChatRequests([&] { frame->btnSendMsg->click(); });
    EXPECT_EQ(made, c.requests);
    if (!c.prompt.isEmpty()) EXPECT_EQ(frame->LastPrompt(), c.prompt);
    EXPECT_EQ(boxes, c.box.isEmpty() ? QStringList() : QStringList{c.box});
    EXPECT_EQ(!editor->IsEmpty(), c.editorKept);
  }
  // My own message is shown in the public view under my name, without coming back from the bus.
  EXPECT_TRUE(PublicRows().contains(QStringLiteral("Alice: Hello all")))
      << PublicRows().join(QLatin1Char('/')).toStdString();
  // Enter sends.
  m_clock.Advance(1000);
  type(QStringLiteral("by Enter"));
  editor->setFocus();
  EXPECT_EQ(ChatRequests([&] { QTest::keyClick(editor, Qt::Key_Return); }),
            QStringList{QStringLiteral("ChatSendTextMessage")});
  // Not logged in: nothing.
  m_clock.Advance(1000);
  type(QStringLiteral("offline"));
  // The interval has passed and the editor holds text, so the lost connection is the one thing
  // left that can stop this message.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  EXPECT_EQ(ChatRequests([&] { frame->btnSendMsg->click(); }), QStringList());
}

// An emoticon counts towards the same limit of ten as inserted pictures. The refusal must show the
// box and leave the count at ten.
TEST_F(ConfChatFrameTest, TenPicturesRefuseAnEmoticon) {
  ASSERT_NE(Open(), nullptr);
  ShowPublic();
  for (int i = 0; i < 10; ++i) {
    auto graphic = std::make_unique<TGraphic>(TGraphicKind::Bitmap);
    graphic->SetImage(Picture(8));
    frame->SendEditor()->InsertGraphic(std::move(graphic));
  }
  // The test needs at least one loaded face to offer.
  ASSERT_GT(FaceList().GetCount(), 0);
  frame->FaceSelected(FaceList().GetItem(0));
  EXPECT_EQ(boxes, QStringList{WideFormat(AppStr().MsgPicCountTooManyFmt, 10)});
  int text = 0;
  int count = 0;
  frame->SendEditor()->GetTextCounts(text, count);
  EXPECT_EQ(count, 10);
}

TEST_F(ConfChatFrameTest, ReceivingPublicChat) {
  ASSERT_NE(Open(), nullptr);
  // Each of these four differs from an accepted message in one respect: the conference, the
  // sender, a private recipient, or the group type. None may add a row or start the blinking.
  Receive(kBobId, QStringLiteral("other conference"), kConfId + 1);
  Receive(999999, QStringLiteral("unknown sender"));
  Receive(kBobId, QStringLiteral("to me alone"), kConfId, kMyId);
  Receive(kBobId, QStringLiteral("a crowd's"), kConfId, 0, gtCrowd);
  EXPECT_EQ(PublicRows(), QStringList());
  // Tab 1 is the public chat and tab 0 the system view.
  EXPECT_FALSE(frame->Blinking(1));
  // The system view is shown: the public tab blinks and is unread.
  Receive(kBobId, QStringLiteral("Hello Alice"));
  EXPECT_EQ(PublicRows(), QStringList{QStringLiteral("Bob: Hello Alice")});
  // The frame's own row list puts the view's name before each row, which shows that the message
  // landed in the right view.
  EXPECT_TRUE(frame->RowTexts().contains(QStringLiteral("PublicView: Bob: Hello Alice")));
  EXPECT_TRUE(frame->Blinking(1));
  EXPECT_TRUE(m_app->Conf().UnreadViews.Contains(crvtPublic));
  ShowPublic();
  // Opening the tab ends both signs of unread chat: the blinking and the entry in the conference's
  // shared set.
  EXPECT_FALSE(frame->Blinking(1));
  EXPECT_FALSE(m_app->Conf().UnreadViews.Contains(crvtPublic));
}

// Received links: only web and mail addresses stay links.
TEST_F(ConfChatFrameTest, ReceivedLinksByType) {
  ASSERT_NE(Open(kMyId), nullptr);
  struct Case {
    TLinkTypeEnum type;
    QString url;
    bool link;
  };
  // Built by the same function as the links in the system view, so it is well formed and is turned
  // down for arriving in a message.
  const QString grant = TConfChatFrame::GrantLinkXml(kBobId, 1, 3);
  const std::vector<Case> cases = {
      {lteHttp, QStringLiteral("https://palvo.example/a"), true},
      {lteMailto, QStringLiteral("mailto:bob@example.org"), true},
      {lteFile, QStringLiteral("/etc/passwd"), false},
      {lteFileLocation, QStringLiteral("/etc/hosts"), false},
      {lteDirectory, QStringLiteral("/etc"), false},
      {lteFileForward, QStringLiteral("/etc/passwd"), false},
      {ltePostCoreCmd, grant, false},
      {lteQMsgClass, QStringLiteral("<TUIConfOpenFileMgrFormMsg/>"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    TChatData chat;
    TLinkTextChatItem* item =
        TChatSendEditor::MakeLinkTextItem(chat, QStringLiteral("click me"), c.type, true, 0);
    // The address differs from the visible text "click me", so the search below cannot be
    // satisfied by the text alone.
    item->URL = c.url;
    ReceiveXml(kBobId, chat.SaveToXmlUtf8(true));
    EXPECT_EQ(LinkOf(frame->PublicView(), c.url) != nullptr, c.link);
  }
  // Nothing a received grant link could send.
  EXPECT_EQ(appcoretest::RequestTexts(Recorder(), [] {}, {"ConfGrantPermission"}), QStringList());
}

TEST_F(ConfChatFrameTest, SystemLineWithAWebAddressHasItsQRCode) {
  ASSERT_NE(Open(), nullptr);
  const QString folder = TPalvofn::GetUserFolder() + QStringLiteral("Images");
  // Pictures from earlier runs would upset the count of exactly one file below.
  QDir(folder).removeRecursively();
  m_app->Conf().SendSysInfoLog(QStringLiteral("Recording at https://palvo.example/vod/42 is ready"),
                               QString());
  EXPECT_TRUE(SysRows().last().contains(QStringLiteral("https://palvo.example/vod/42")));
  TLinkInfo* link = LinkOf(frame->SysInfoView(), QStringLiteral("https://palvo.example/vod/42"));
  ASSERT_NE(link, nullptr);
  // The line was written by the program itself, and its link is marked so, unlike content that
  // arrives from other users.
  EXPECT_EQ(link->Origin, TChatOrigin::Local);
  const QStringList files = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  const QImage code(folder + QLatin1Char('/') + files.first());
  EXPECT_EQ(code.size(), QSize(128, 128));
  // No temporary file may remain next to the picture, neither one with a further suffix nor a
  // hidden one.
  EXPECT_TRUE(QDir(folder)
                  .entryList({QStringLiteral("*.png.*"), QStringLiteral(".*")}, QDir::Files | QDir::Hidden)
                  .isEmpty());
  // An outside decoder reads the code back, which proves its content and not just its size. The
  // zbarimg program must be installed: if it cannot start, the wait below fails the test. With
  // --raw it prints the bare content, and trimming removes the line end.
  QProcess zbar;
  zbar.start(QStringLiteral("zbarimg"),
             {QStringLiteral("--raw"), QStringLiteral("-q"), folder + QLatin1Char('/') + files.first()});
  ASSERT_TRUE(zbar.waitForFinished(30000));
  EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(),
            QStringLiteral("https://palvo.example/vod/42"));
  // The line is unread while the public chat is shown.
  ShowPublic();
  m_app->Conf().SendSysInfoLog(QStringLiteral("plain"), QString());
  EXPECT_TRUE(frame->Blinking(0));
  EXPECT_TRUE(m_app->Conf().UnreadViews.Contains(crvtServer));
}

// Follows requests from their arrival to their end. A grant removes the links of the request it
// answers, a departure removes those of the member who left, and neither may touch another
// member's links.
TEST_F(ConfChatFrameTest, PermissionRequestLinksForTheChair) {
  ASSERT_NE(Open(kMyId), nullptr);
  TConfApplyPermissionMsg apply;
  apply.UserID = kBobId;
  apply.PermissionType = 1;
  m_app->Bus().Send(apply);
  apply.UserID = kCarolId;
  apply.PermissionType = 2;
  m_app->Bus().Send(apply);
  // My own request and other types write nothing.
  apply.UserID = kMyId;
  // The type is still 2 from Carol's request, which did write a line, so only the sender makes the
  // difference here.
  m_app->Bus().Send(apply);
  apply.UserID = kBobId;
  apply.PermissionType = 3;
  m_app->Bus().Send(apply);
  // The arguments are the user, the permission type and the new status. Status 3 agrees and status
  // 1 refuses, so each request has a pair of links that differ in the last value.
  const QString bobAgree = TConfChatFrame::GrantLinkXml(kBobId, 1, 3);
  const QString bobRefuse = TConfChatFrame::GrantLinkXml(kBobId, 1, 1);
  const QString carolAgree = TConfChatFrame::GrantLinkXml(kCarolId, 2, 3);
  ASSERT_NE(LinkOf(frame->SysInfoView(), bobAgree), nullptr);
  ASSERT_NE(LinkOf(frame->SysInfoView(), bobRefuse), nullptr);
  ASSERT_NE(LinkOf(frame->SysInfoView(), carolAgree), nullptr);
  EXPECT_EQ(LinkOf(frame->SysInfoView(), bobAgree)->LinkType, ltePostCoreCmd);
  EXPECT_TRUE(SysRows()
                  .join(QLatin1Char('/'))
                  .contains(WideFormat(frame->ResApplyMainSpeakerFmt.Text(), QStringLiteral("Bob"))));
  // The agree link sends the grant with the command's fields.
  EXPECT_EQ(
      appcoretest::RequestTexts(
          Recorder(), [&] { TPalvoFormfn::ExecuteLink(ltePostCoreCmd, bobAgree, frame, TChatOrigin::Local); },
          {"ConfGrantPermission"}),
      QStringList{QStringLiteral("ConfGrantPermission(8102|1|3)")});
  // Granted: Bob's links go blank; Carol leaves: hers go too.
  TConfPermissionGrantedMsg granted;
  granted.UserID = kBobId;
  granted.PermissionType = 1;
  granted.PermissionStatus = 3;
  m_app->Bus().Send(granted);
  // A blanked link no longer carries its address, so the search returns null. Both of Bob's links
  // go, since either one would answer a request that is already settled.
  EXPECT_EQ(LinkOf(frame->SysInfoView(), bobAgree), nullptr);
  EXPECT_EQ(LinkOf(frame->SysInfoView(), bobRefuse), nullptr);
  EXPECT_NE(LinkOf(frame->SysInfoView(), carolAgree), nullptr);
  TConfMemberExitMsg exit;
  exit.ConfID = kConfId;
  exit.UserID = kCarolId;
  // An exit stamped earlier than the present still clears the links.
  exit.TimeUTC = kNow - 100;
  m_app->Bus().Send(exit);
  EXPECT_EQ(LinkOf(frame->SysInfoView(), carolAgree), nullptr);
}

// An uploaded file's notice: its link opens the conference's file manager.
TEST_F(ConfChatFrameTest, FileNoticeOpensTheFileManager) {
  ASSERT_NE(Open(), nullptr);
  TFileTransGroupFileAddedMsg added;
  added.GroupType = gtConf;
  added.GroupID = kConfId + 1;
  // The notice carries only the uploader's id; the line shows the name Bob, which has to be looked
  // up among the members.
  added.FileXml = QStringLiteral("<file id='f1' name='report.pdf' uploader='%1' size='2048' time='%2'/>")
                      .arg(kBobId)
                      .arg(kNow);
  m_app->Bus().Send(added);
  const int before = static_cast<int>(SysRows().size());
  added.GroupID = kConfId;
  m_app->Bus().Send(added);
  ASSERT_EQ(static_cast<int>(SysRows().size()), before + 1);
  EXPECT_TRUE(SysRows().last().contains(QStringLiteral("report.pdf")));
  EXPECT_TRUE(SysRows().last().contains(WideFormat(ConfStr().UserUploadedFileFmt, QStringLiteral("Bob"))));
  TLinkInfoList& links = frame->SysInfoView()->RichView()->Links();
  QString url;
  // The last link of this type wins, which is the one from the newest notice.
  for (int i = 0; i < links.Count(); ++i)
    if (links.GetItem(i).LinkType == lteQMsgClass) url = links.GetItem(i).URL;
  ASSERT_FALSE(url.isEmpty());
  int opened = 0;
  QObject counter;
  // Counts the openings on the bus, so the test sees the command itself and need not look for a
  // window.
  m_app->Bus().AddListener<TUIConfOpenFileMgrFormMsg>(&counter,
                                                      [&](TUIConfOpenFileMgrFormMsg&) { ++opened; });
  // Executed with local origin, as befits a link from a system line.
  TPalvoFormfn::ExecuteLink(lteQMsgClass, url, frame, TChatOrigin::Local);
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, 1);
}

// The edit actions follow the focus; a saved picture is written whole or not at all.
TEST_F(ConfChatFrameTest, EditActionsAndSavingAPicture) {
  ASSERT_NE(Open(), nullptr);
  // Keyboard focus is only given inside the active window, and the actions are chosen by focus, so
  // the test waits for activation before going on.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  ShowPublic();
  frame->SendEditor()->setPlainText(QStringLiteral("draft"));
  frame->SendEditor()->selectAll();
  frame->SendEditor()->setFocus();
  // Called directly, so the states are up to date when they are checked.
  frame->UpdateEditActions();
  EXPECT_TRUE(frame->acEditCut->isVisible());
  EXPECT_TRUE(frame->acEditCopy->isEnabled());
  // Clear stays disabled in the editor although it holds text; further down it becomes available
  // for a receive view that has rows.
  EXPECT_FALSE(frame->acEditClear->isEnabled());
  EXPECT_FALSE(frame->acEditSavePictureAs->isVisible());
  // In the (empty) public view: nothing to copy, cut or clear.
  frame->PublicView()->ViewHandle()->setFocus();
  frame->UpdateEditActions();
  EXPECT_FALSE(frame->acEditCut->isVisible());
  EXPECT_FALSE(frame->acEditPaste->isEnabled());
  EXPECT_FALSE(frame->acEditClear->isEnabled());
  // The focus stays in the public view, so the new row alone is what enables the two actions.
  Receive(kBobId, QStringLiteral("something to clear"));
  frame->UpdateEditActions();
  EXPECT_TRUE(frame->acEditClear->isEnabled());
  EXPECT_TRUE(frame->acEditSelectAll->isEnabled());
  frame->acEditClear->trigger();
  EXPECT_TRUE(frame->PublicView()->IsEmpty());
  // With the view emptied there is no picture to save, and the call reports false.
  EXPECT_FALSE(frame->SavePictureAs());

  const QString folder = m_home.path() + QStringLiteral("/saved");
  QDir().mkpath(folder);
  QImage picture = Picture(40);
  // The format follows the file name's suffix, as the two readable files and the refused third one
  // show.
  EXPECT_TRUE(TConfChatFrame::SavePictureFile(picture, folder + QStringLiteral("/a.png")));
  EXPECT_EQ(QImage(folder + QStringLiteral("/a.png")).size(), QSize(40, 40));
  EXPECT_TRUE(TConfChatFrame::SavePictureFile(picture, folder + QStringLiteral("/b.jpg")));
  EXPECT_EQ(QImage(folder + QStringLiteral("/b.jpg")).size(), QSize(40, 40));
  // A format nobody writes leaves no file, and no temporary one behind.
  EXPECT_FALSE(TConfChatFrame::SavePictureFile(picture, folder + QStringLiteral("/c.nosuchformat")));
  // Hidden files are listed too, so a leftover temporary file with a leading dot would also fail
  // the comparison.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("a.png"), QStringLiteral("b.jpg")}));
}

// The chosen font's size is kept within 8 to 22 points, for the editor and the saved setting.
TEST_F(ConfChatFrameTest, EditorFontSizeIsClamped) {
  ASSERT_NE(Open(), nullptr);
  struct Case {
    int asked;
    int kept;
  };
  // One size below the range, one inside it and one above: 5 is raised to 8, 12 stays, and 40 is
  // lowered to 22.
  for (const Case c : {Case{5, 8}, Case{12, 12}, Case{40, 22}}) {
    SCOPED_TRACE(c.asked);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(c.asked);
    frame->SetEditorFont(font);
    // Point sizes are fractional numbers, so they are rounded before the comparison.
    EXPECT_EQ(qRound(frame->SendEditor()->CurrTextFont().Font.pointSizeF()), c.kept);
    // The saved setting is compared only when a configuration is loaded.
    if (TMyConfig* config = CurrentMyConfig())
      EXPECT_EQ(qRound(config->IMChatFormInfo().DefChatFont().Size()), c.kept);
  }
}

// Dragging the strip above the send area changes its height within its
// limits and keeps it in the settings.
TEST_F(ConfChatFrameTest, DraggingTheSplitterKeepsTheSendAreaHeight) {
  ASSERT_NE(Open(), nullptr);
  ShowPublic();
  const int start = frame->pnlBottom->height();
  QWidget* strip = frame->SplittChat;
  ASSERT_TRUE(strip->isVisible());
  // Presses near the strip's top edge, moves by dy and releases. The move event is built by hand
  // so that it states the left button as held, which tells a drag from plain hovering.
  auto drag = [&](int dy) {
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(10, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 1 + dy), strip->mapToGlobal(QPointF(10, 1 + dy)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(10, 1 + dy));
  };
  // Upwards is negative, and the send area lies below the strip, so moving up by 40 makes it 40
  // higher.
  drag(-40);
  EXPECT_EQ(frame->pnlBottom->height(), start + 40);
  ASSERT_NE(CurrentMyConfig(), nullptr);
  EXPECT_EQ(CurrentMyConfig()->IMChatFormInfo().ConfChatEditorHeight, start + 40);
  // Far beyond either end the height stops at its limit. Downwards the send area keeps its
  // minimum; upwards it may take the client height less the minimum that the views need.
  drag(10000);
  EXPECT_EQ(frame->pnlBottom->height(), TConfChatFrame::kMinSendAreaHeight);
  drag(-10000);
  EXPECT_EQ(frame->pnlBottom->height(), frame->pnlFrameClient->height() - TConfChatFrame::kMinViewsHeight);
  // The system view has no send area and no strip.
  frame->btnSysInfo->click();
  // Asks about visibility relative to the frame, so the answer does not depend on whether the
  // window itself is on screen.
  EXPECT_FALSE(strip->isVisibleTo(frame));
}

// The announcements other parts send, the chair's exit, and the tab's blinking.
TEST_F(ConfChatFrameTest, AnnouncementsExitLineAndBlinking) {
  ASSERT_NE(Open(), nullptr);
  // The system view must be in the background, or its new lines would count as read and the tab
  // would not blink.
  ShowPublic();
  TUIConfBaseInfoSyncModeReportMsg sync;
  sync.ConfID = kConfId;
  sync.SyncMode = 1;
  m_app->Bus().Send(sync);
  TConfAllSpeakMutedMsg muted;
  m_app->Bus().Send(muted);
  TConfMemberExitMsg exit;
  exit.ConfID = kConfId;
  exit.UserID = kBobId;
  exit.TimeUTC = kNow;
  m_app->Bus().Send(exit);
  const QStringList rows = SysRows();
  // Guards the slice below, whose start would be negative with fewer than three rows.
  ASSERT_GE(rows.size(), 3);
  // The three lines stand in the order in which the messages were sent; rows written when the
  // window opened may come before them.
  EXPECT_EQ(rows.mid(rows.size() - 3),
            (QStringList{frame->ResChairOpenSyncContent.Text(), frame->ResConfAllSpeakMuted.Text(),
                         WideFormat(ConfStr().ChairExitConfFmt, QStringLiteral("Bob"))}));
  // In manual sync a member cannot close the chat.
  EXPECT_FALSE(frame->btnClose->isEnabled());
  // The system tab blinks every 500 ms until it is opened.
  ASSERT_TRUE(frame->Blinking(0));
  // The blinking is observed through the tab's icon, drawn at a fixed size so that the images can
  // be compared.
  auto shown = [&] { return frame->btnSysInfo->icon().pixmap(50, 38).toImage(); };
  // Each step of 500 switches the icon once. The images after the first and third steps must be
  // equal and the one after the second must differ, so a full cycle takes 1000.
  m_clock.Advance(500);
  const QImage idle = shown();
  m_clock.Advance(500);
  const QImage unread = shown();
  m_clock.Advance(500);
  EXPECT_NE(idle, unread);
  EXPECT_EQ(shown(), idle);
  frame->btnSysInfo->click();
  EXPECT_FALSE(frame->Blinking(0));
  EXPECT_EQ(frame->ActiveView(), frame->SysInfoView());
  // Opening the system view stops the blinking and hides the send area, which the command below
  // has to bring back.
  EXPECT_FALSE(frame->pnlBottom->isVisibleTo(frame));
  // The window's command opens the public chat with the editor focused.
  TUIConfStartPublicChatCmd start;
  m_app->Bus().Send(start);
  EXPECT_EQ(frame->ActiveView(), frame->PublicView());
  EXPECT_TRUE(frame->pnlBottom->isVisibleTo(frame));
}

TEST_F(ConfChatFrameTest, ChairEnterLinesAsATable) {
  ASSERT_NE(Open(), nullptr);
  struct Case {
    const char* name;
    int64_t confId;
    int64_t time;
    bool written;
  };
  const Case cases[] = {
      {"live, stamped a moment before the estimate", kConfId, kNow - 3, true},
      {"live, stamped after the estimate", kConfId, kNow + 1, true},
      {"older than the entry (a replay)", kConfId, kNow - 60, false},
      {"another conference", kConfId + 1, kNow, false},
  };
  m_app->Conf().EnterTime = kNow - 4;
  const QString line = WideFormat(ConfStr().ChairEnterConfFmt, QStringLiteral("Bob"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected line is the same in each case, so the test compares the increase in its count:
    // one if written, otherwise zero.
    const int before = static_cast<int>(SysRows().count(line));
    TConfMemberEnterMsg enter;
    enter.ConfID = c.confId;
    enter.UserID = kBobId;
    enter.TimeUTC = c.time;
    enter.UserXml = QStringLiteral("<user id='%1' nickname='Bob'/>").arg(kBobId);
    m_app->Bus().Send(enter);
    EXPECT_EQ(static_cast<int>(SysRows().count(line)) - before, c.written ? 1 : 0)
        << SysRows().join(QLatin1Char('/')).toStdString();
  }
}

// As the chair, my own entry is written once, when the window opens, at the
// entry time; the event of my own entry adds no second line.
TEST_F(ConfChatFrameTest, MyOwnEntryAsChairIsWrittenOnce) {
  ASSERT_NE(Open(kMyId), nullptr);
  const QString line = WideFormat(ConfStr().ChairEnterConfFmt, QStringLiteral("Alice"));
  // Already there right after opening, before any enter event has been sent.
  EXPECT_EQ(SysRows().count(line), 1);
  TConfMemberEnterMsg enter;
  enter.ConfID = kConfId;
  enter.UserID = kMyId;
  // This stamp is current and the conference is the right one, so the event is not dropped for its
  // age or its origin; it adds no line because it is my own entry.
  enter.TimeUTC = kNow;
  enter.UserXml = QStringLiteral("<user id='%1' nickname='Alice'/>").arg(kMyId);
  m_app->Bus().Send(enter);
  EXPECT_EQ(SysRows().count(line), 1);
}

TEST_F(ConfChatFrameTest, TextsKeyboardAndScreenshots) {
  ASSERT_NE(Open(kMyId), nullptr);
  // An empty list means that the frame has no text without a language key.
  EXPECT_EQ(palvotest::MissingLanguageKeys(frame), QStringList());
  // Tab reaches the tabs and the send button.
  ShowPublic();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  // The expected order is system tab, public tab, send button, editor. Each key goes to the widget
  // that should hold the focus at that point, so a break in the chain shows at its first wrong
  // step.
  frame->btnSysInfo->setFocus();
  QTest::keyClick(frame->btnSysInfo, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), frame->btnPublicChat);
  QTest::keyClick(frame->btnPublicChat, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), frame->btnSendMsg);
  QTest::keyClick(frame->btnSendMsg, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), frame->SendEditor());
  // The window used for the keyboard checks is closed first, since each screenshot below opens its
  // own.
  PostWindowMessage(form, kWmClose, 100, 100);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  form = nullptr;

  // Fills both views with the same content for either picture, so the two differ only in which tab
  // is open. It returns the frame, set to a narrow size, and not the whole window.
  auto make = [&](bool publicChat) -> QWidget* {
    ResetStringTables();
    Open(kMyId);
    m_app->Conf().SendSysInfoLog(QStringLiteral("Recording at https://palvo.example/vod/42"), QString());
    TConfApplyPermissionMsg apply;
    apply.UserID = kBobId;
    apply.PermissionType = 1;
    m_app->Bus().Send(apply);
    Receive(kBobId, QStringLiteral("Good morning, everyone"));
    if (publicChat) ShowPublic();
    frame->resize(238, 560);
    QCoreApplication::processEvents();
    return frame;
  };
  // Ignores the widget it is given: the frame belongs to the window, so closing the window removes
  // both. Setting form to null keeps TearDown from closing the last one again.
  auto close = [&](QWidget*) {
    PostWindowMessage(form, kWmClose, 100, 100);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form = nullptr;
  };
  SaveScreenshots(
      QStringLiteral("chat-system"), [&] { return make(false); }, close);
  SaveScreenshots(
      QStringLiteral("chat-public"), [&] { return make(true); }, close);
}

}  // namespace
}  // namespace quarv::conftest

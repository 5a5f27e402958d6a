// The rich receive view offscreen against the application object: the
// message limit, the headers, pictures fitted, waiting and arriving, the
// links and what a click on each does by origin, the voice players over
// their places, the published row texts, keyboard, translation, skins and
// the screenshots of a conversation.

#include "quarv/ChatRecvRichView.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "ChatTest.h"
#include "ChatViewMessages.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/Face.h"
#include "quarv/FaceList.h"
#include "quarv/IMAudioMsgPlayerFram.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/RVStyleEx.h"
#include "quarv/UserDB.h"

namespace quarv::chattest {
namespace richviewtest {

// Fixture that drives a real view inside the application object: tests build messages, hand them
// over through Add and then read back the document text, picture sizes, links and players. Clicks
// and link calls are observed through recorders of the base fixture, such as m_links, instead of
// by opening anything. Messages and the default picture are passed to the view as raw pointers, so
// the fixture holds them for the whole test. Because layout happens in the event loop, the helpers
// process events before a test measures.
class ChatRecvRichViewTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_carol = NewUser(kCarolId, QStringLiteral("Carol"));
    // The size is how tests recognise this picture: an item measuring 20 by 20 is still waiting
    // for its data.
    m_default = SolidGraphic(QSize(20, 20), Qt::lightGray);
  }

  // A view whose client area is the width given.
  TChatRecvRichView* NewView(int clientWidth = 500, int height = 360) {
    auto* view = Keep(new TChatRecvRichView());
    view->resize(clientWidth, height);
    view->show();
    QCoreApplication::processEvents();
    // The first resize sets the outer width, so the frame and any scroll bar are added here: if
    // 500 gives a viewport of 484, the widget becomes 516 wide. Events must have run before this,
    // or the viewport width would not be the laid-out one.
    view->resize(clientWidth + view->width() - view->viewport()->width(), height);
    QCoreApplication::processEvents();
    return view;
  }

  // Adds the message (kept by the fixture) as a chat window does.
  void Add(TChatRecvRichView& view, std::unique_ptr<TChatData> chatData, TUser* sender, bool combine = false,
           TDateTime time = 0, bool scrollToEnd = false) {
    TChatMessageInfo info;
    info.ChatData = chatData.get();
    info.Sender = sender;
    // A null sender is a notice and never counts as mine, even if there were no current user.
    info.IsMe = sender != nullptr && sender == m_app->Me();
    info.Combine = combine;
    // Time 0 stands for now on the server's clock, so a test passes a time only when the header's
    // date matters.
    info.Time = time != 0 ? time : m_app->GetServerNow();
    info.DefaultPicture = m_default.get();
    view.AddMessage(info, 0, true, scrollToEnd, true);
    // Moving the unique_ptr leaves the message at the same address, so the pointer given to the
    // view in info stays good until the fixture goes.
    m_messages.push_back(std::move(chatData));
    QCoreApplication::processEvents();
  }

  // Collects the lines made of a name without spaces, an optional date and a time, such as "Bob
  // 12:30:05". The bare time above a message without sender does not match, so tests count or look
  // for that separately.
  static QStringList Headers(const TChatRecvRichView& view) {
    static const QRegularExpression header(
        QStringLiteral("^\\S+ (\\d{4}-\\d\\d-\\d\\d )?\\d\\d:\\d\\d:\\d\\d$"));
    QStringList found;
    for (const QString& line : view.toPlainText().split(QLatin1Char('\n'))) {
      if (header.match(line).hasMatch()) found << line;
    }
    return found;
  }

  // Where the text shows in the view, to click it.
  static QPoint PointOf(TChatRecvRichView& view, const QString& text) {
    const QTextCursor found = view.document()->find(text);
    // EXPECT and not ASSERT, as ASSERT can only be used in a function returning void. After a miss
    // the test goes on with a point that means nothing.
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor middle(view.document());
    // The middle character keeps the click away from the edges: a match from 10 to 18 gives
    // position 14. cursorRect answers in viewport coordinates, so clicks must be sent to the
    // viewport, with the text scrolled into sight.
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    return view.cursorRect(middle).center();
  }

  // A cursor's charFormat is that of the character before it, so the cursor is put one past the
  // start to read the first character of the match.
  static QTextCharFormat FormatOf(TChatRecvRichView& view, const QString& text) {
    QTextCursor found = view.document()->find(text);
    QTextCursor inside(view.document());
    inside.setPosition(found.selectionStart() + 1);
    return inside.charFormat();
  }

  // A picture file in my received pictures' folder.
  QString ReceivedPicture(const QString& name, const QSize& size, const char* format = "PNG") {
    // The folder and file names are simply joined, which relies on GetUserFolder ending in a
    // separator.
    const QString folder = TPalvofn::GetUserFolder() + QStringLiteral("Images/");
    QDir().mkpath(folder);
    // The bytes follow format, whatever extension the name carries; a test uses this to store BMP
    // data under a .png name.
    EXPECT_TRUE(BandImage(size, Qt::white, Qt::darkMagenta).save(folder + name, format));
    return folder + name;
  }

  TUser* m_bob = nullptr;
  TUser* m_carol = nullptr;
  // Each message info points at this picture, so it must outlive the views' use of it.
  std::unique_ptr<TGraphic> m_default;
  // Owns the messages added so far; the view was given only their addresses.
  std::vector<std::unique_ptr<TChatData>> m_messages;
};

// Every MaxMessages messages the view starts again with the new one.
TEST_F(ChatRecvRichViewTest, TheMessageAfterTheLimitClearsTheViewFirst) {
  TChatRecvRichView* view = NewView();
  // Fills the view exactly to the limit with m0 to m499, which must not yet clear it.
  for (int i = 0; i < TChatRecvRichView::kDefaultMaxMessages; ++i)
    Add(*view, TextMessage(QStringLiteral("m%1").arg(i)), m_bob);
  // The literal 500 pins the default limit as well; changing the constant fails here.
  EXPECT_EQ(view->MessageCount(), 500);
  EXPECT_EQ(view->RowTexts().size(), 500);
  Add(*view, TextMessage(QStringLiteral("last")), m_bob);
  EXPECT_EQ(view->MessageCount(), 1);
  EXPECT_EQ(view->RowTexts(), QStringList{QStringLiteral("Bob: last")});
  // The new message gets a header of its own, since the one it might have followed went with the
  // cleared text.
  EXPECT_EQ(Headers(*view).size(), 1);
  EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("m499")));
}

// Combined messages of one sender share a header; a message of yesterday
// shows the date, one of today the time alone (on the server's clock).
TEST_F(ChatRecvRichViewTest, HeadersCombineAndShowTheDateOfOtherDays) {
  // One run of messages: combine applies to each of them, and a null sender stands for a notice.
  struct Case {
    bool combine;
    std::vector<TUser*> senders;
    int headers;
  };
  // Only neighbours combine: Bob, Carol, Bob needs 3 headers although Bob wrote twice. Bob
  // followed by two notices needs 2, as notices combine among themselves too.
  const std::vector<Case> cases = {
      {true, {m_bob, m_bob, m_bob}, 1},
      {true, {m_bob, m_carol, m_bob}, 3},
      {false, {m_bob, m_bob}, 2},
      {true, {m_bob, nullptr, nullptr}, 2},
  };
  for (const Case& c : cases) {
    TChatRecvRichView* view = NewView();
    for (TUser* sender : c.senders) Add(*view, TextMessage(QStringLiteral("hi")), sender, c.combine);
    int headers = 0;
    for (const QString& line : view->toPlainText().split(QLatin1Char('\n'))) {
      // Any line ending in a time is counted, not just what Headers finds, because a notice's
      // header has no name in front.
      if (line.contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d$")))) ++headers;
    }
    EXPECT_EQ(headers, c.headers) << c.senders.size() << (c.combine ? " combined" : "");
  }

  const TDateTime now = m_app->GetServerNow();
  // A TDateTime counts days, so subtracting 1 gives the same time of day on the day before.
  const TDateTime yesterday = now - 1;
  TChatRecvRichView* view = NewView();
  Add(*view, TextMessage(QStringLiteral("old")), m_bob, false, yesterday);
  Add(*view, TextMessage(QStringLiteral("new")), m_bob, false, now);
  Add(*view, TextMessage(QStringLiteral("notice")), nullptr, false, now);
  const QString time = DateTimeToQDateTime(now).toString(QStringLiteral("hh:mm:ss"));
  // Two headers for three messages: the notice shows a bare time, which Headers leaves out and the
  // next check looks for as a line of its own.
  EXPECT_EQ(Headers(*view), (QStringList{QStringLiteral("Bob ") + DateTimeToQDateTime(yesterday).toString(
                                                                      QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                         QStringLiteral("Bob ") + time}));
  EXPECT_TRUE(view->toPlainText().split(QLatin1Char('\n')).contains(time));
  // Row texts carry the sender's name but no time, and a notice is its text alone.
  EXPECT_EQ(view->RowTexts(),
            (QStringList{QStringLiteral("Bob: old"), QStringLiteral("Bob: new"), QStringLiteral("notice")}));
  // The same list must be readable by property name, without knowing the class.
  EXPECT_EQ(view->property("RowTexts").toStringList(), view->RowTexts());
}

// A picture wider than the view less 40 pixels is fitted to that width;
// emoticons keep their size; the fit follows the view's width.
TEST_F(ChatRecvRichViewTest, PicturesFitTheViewAndEmoticonsKeepTheirSize) {
  // Stops the test here when no emoticons are loaded, as the next line dereferences the first one.
  ASSERT_GT(FaceList().GetCount(), 0);
  TFace& face = *FaceList().GetItem(0);
  TChatRecvRichView* view = NewView(500);
  auto chatData = TextMessage(QStringLiteral("look"));
  // At a client width of 500 the limit is 500 - 40 = 460, and the height follows in proportion:
  // 200 * 460 / 800 = 115.
  chatData->ItemList()->Add(PictureItem(QStringLiteral("g-wide"), QStringLiteral(".png"),
                                        SolidGraphic(QSize(800, 200), Qt::darkBlue)));
  auto fixed = PictureItem(QStringLiteral("g-fixed"), QStringLiteral(".png"),
                           SolidGraphic(QSize(700, 70), Qt::darkRed));
  // Turns the fitting off for this item, so it stays 700 wide although the limit is 460.
  fixed->AutoResize = false;
  chatData->ItemList()->Add(std::move(fixed));
  auto smile = std::make_unique<TSysFaceChatItem>();
  smile->FileName = face.FileName();
  smile->ShortCut = face.ShortCut;
  chatData->ItemList()->Add(std::move(smile));
  Add(*view, std::move(chatData), m_bob);

  const std::vector<int> pictures = view->PicturePositions();
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(view->PictureSizeAt(pictures[0]), QSize(460, 115));
  // The name records guid, extension and the picture's own width and height, not the fitted 460 by
  // 115.
  EXPECT_EQ(view->PictureNameAt(pictures[0]), QStringLiteral("g-wide@.png@800@200"));
  EXPECT_EQ(view->PictureSizeAt(pictures[1]), QSize(700, 70));
  EXPECT_EQ(view->PictureSizeAt(pictures[2]), face.GetBitmap().size());
  EXPECT_TRUE(view->PictureNameAt(pictures[2]).startsWith(QStringLiteral("TFace")));
  // In the row text an emoticon is its shortcut, while the two pictures add nothing.
  EXPECT_EQ(view->RowTexts(), QStringList{QStringLiteral("Bob: look") + face.ShortCut});

  // Now the limit is above 800, so the picture returns to its own size and is not stretched beyond
  // it. The positions found earlier still hold because resizing changes no characters.
  view->resize(1000, 360);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->PictureSizeAt(pictures[0]), QSize(800, 200));
}

// A picture not yet received shows the default picture and is replaced
// when it arrives (by its content, whatever the name says); the view
// scrolls when that picture is its last item. A failed one shows the
// not-found picture; a name that gives no safe file is never looked up.
TEST_F(ChatRecvRichViewTest, WaitingPicturesAreReplacedOnArrival) {
  // Read from the image file itself, so the test follows the picture if it is redrawn or
  // localised.
  const QSize notFound =
      TChatPicture::FromFile(TPalvofn::GetLocalizedImageFile(QStringLiteral("Chat/PicMsgNotFound.png")))
          .Size();
  ASSERT_FALSE(notFound.isEmpty()) << "Images/Chat/PicMsgNotFound.png";
  QTemporaryDir download;
  // The name says JPEG and the content is PNG, so showing it at 300 by 60 proves that the content
  // decided.
  const QString arrived = download.filePath(QStringLiteral("arrived.jpg"));  // PNG bytes
  ASSERT_TRUE(BandImage(QSize(300, 60), Qt::white, Qt::darkGreen).save(arrived, "PNG"));
  // Stored under guid plus extension, the name the "stored" case must find as soon as its message
  // is added.
  ReceivedPicture(QStringLiteral("stored.png"), QSize(120, 40), "BMP");
  // Where a plain join of folder and a refused name would look.
  ReceivedPicture(QStringLiteral("bait.p ng"), QSize(77, 77));

  // One picture's life: its size once added, an optional event, then its size and whether the view
  // ended at the bottom. A null event means nothing happens after adding, so before and after are
  // equal.
  struct Case {
    const char* name;
    QString guid;
    QString ext;
    bool last;     // the picture's message is the last one
    QSize before;  // shown on adding
    std::function<void(TChatRecvRichView&, const QString&)> event;
    QSize after;
    bool scrolled;
  };
  const auto arrives = [&](TChatRecvRichView& v, const QString& guid) { v.PictureArrived(guid, arrived); };
  const std::vector<Case> cases = {
      {"arrives as the last item", QStringLiteral("wait-1"), QStringLiteral(".png"), true, QSize(20, 20),
       arrives, QSize(300, 60), true},
      {"arrives before others", QStringLiteral("wait-2"), QStringLiteral(".png"), false, QSize(20, 20),
       arrives, QSize(300, 60), false},
      {"fails", QStringLiteral("wait-3"), QStringLiteral(".png"), true, QSize(20, 20),
       [](TChatRecvRichView& v, const QString& guid) { v.PictureFailed(guid, 404); }, notFound, false},
      {"a result of 0 is no failure", QStringLiteral("wait-4"), QStringLiteral(".png"), true, QSize(20, 20),
       [](TChatRecvRichView& v, const QString& guid) { v.PictureFailed(guid, 0); }, QSize(20, 20), false},
      {"received before, decoded by content", QStringLiteral("stored"), QStringLiteral(".png"), true,
       QSize(120, 40), nullptr, QSize(120, 40), false},
      {"a refused extension", QStringLiteral("bait"), QStringLiteral(".p ng"), true, QSize(20, 20), nullptr,
       QSize(20, 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChatRecvRichView* view = NewView(500, 200);
    // Thirty lines overfill the 200 pixel view. Without a scroll range the value would equal the
    // maximum at 0 and every case would look scrolled.
    for (int i = 0; i < 30; ++i) Add(*view, TextMessage(QStringLiteral("line %1").arg(i)), m_carol);
    auto chatData = TextMessage(QStringLiteral("picture:"));
    chatData->ItemList()->Add(PictureItem(c.guid, c.ext));
    Add(*view, std::move(chatData), m_bob);
    if (!c.last) Add(*view, TextMessage(QStringLiteral("after")), m_carol);
    QString ext;
    // Gives the picture's document position and fills in ext; a negative position means the guid
    // was not found.
    const int position = view->FindPicture(c.guid, ext);
    ASSERT_GE(position, 0);
    EXPECT_EQ(ext, c.ext);
    EXPECT_EQ(view->PictureSizeAt(position), c.before);
    // Starts from the top, so reaching the bottom afterwards can only come from the event.
    view->verticalScrollBar()->setValue(0);
    if (c.event) c.event(*view, c.guid);
    QCoreApplication::processEvents();
    // The old position still works because the picture is swapped in place.
    EXPECT_EQ(view->PictureSizeAt(position), c.after);
    EXPECT_EQ(view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum(), c.scrolled);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
  }
}

// A click on a link goes to the link runner with the message's origin; in
// another client's message a link that would act on this computer is plain
// text and does not react.
TEST_F(ChatRecvRichViewTest, LinksActByOriginAndLocalActionsOfOthersArePlainText) {
  constexpr auto R = TChatOrigin::Remote;
  constexpr auto L = TChatOrigin::Local;
  // call is the line the link recorder should write: type, address and origin, separated by
  // spaces.
  struct Case {
    TLinkTypeEnum type;
    TChatOrigin origin;
    QString url;
    QString call;  // empty: plain text, no call
  };
  // Type and origin decide together: lteFile is plain text from Remote but makes a call from
  // Local. The address is not what decides, as the lteHttp row with a file: address shows; it is
  // passed on unchanged, marked Remote.
  const std::vector<Case> cases = {
      {lteHttp, R, QStringLiteral("http://palvo.example/a"),
       QStringLiteral("lteHttp http://palvo.example/a Remote")},
      {lteHttp, R, QStringLiteral("https://palvo.example/b"),
       QStringLiteral("lteHttp https://palvo.example/b Remote")},
      {lteMailto, R, QStringLiteral("mailto:ann@example.org"),
       QStringLiteral("lteMailto mailto:ann@example.org Remote")},
      {lteHttp, R, QStringLiteral("file:///etc/passwd"), QStringLiteral("lteHttp file:///etc/passwd Remote")},
      {lteFile, R, QStringLiteral("/etc/passwd"), QString()},
      {lteFileLocation, R, QStringLiteral("/etc/hosts"), QString()},
      {lteDirectory, R, QStringLiteral("/etc"), QString()},
      {lteFileForward, R, QStringLiteral("/etc/passwd"), QString()},
      {ltePostCoreCmd, R, QStringLiteral("<TConfChairGrantUserPermissionCmd/>"), QString()},
      {lteQMsgClass, R, QStringLiteral("<TUIConfOpenFileMgrFormMsg/>"), QString()},
      {lteFile, L, QStringLiteral("/tmp/report.txt"), QStringLiteral("lteFile /tmp/report.txt Local")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    // The recorder is shared by all cases, so calls of the previous one must go first.
    m_links->calls.clear();
    TChatRecvRichView* view = NewView();
    const QString text = QStringLiteral("the-link");
    Add(*view, LinkMessage(text, c.url, c.type, c.origin), c.origin == R ? m_bob : nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, PointOf(*view, text));
    EXPECT_EQ(m_links->calls, c.call.isEmpty() ? QStringList() : QStringList{c.call});
    const QTextCharFormat format = FormatOf(*view, text);
    // The format is checked besides the calls: a refused link must not look like a link either,
    // with no anchor and no underline.
    EXPECT_EQ(format.isAnchor(), !c.call.isEmpty());
    EXPECT_EQ(format.fontUnderline(), !c.call.isEmpty());
    EXPECT_EQ(view->Links().Count(), c.call.isEmpty() ? 0 : 1);
  }
}

// The keyboard reaches a link too; removing a link's URL blanks it and it
// no longer reacts.
TEST_F(ChatRecvRichViewTest, KeyboardLinksAndRemoveLink) {
  TChatRecvRichView* view = NewView();
  // The address is plain message text; the view itself turns it into a link of type lteHttp.
  Add(*view, TextMessage(QStringLiteral("see https://palvo.example/x now")), m_bob);
  view->setFocus();
  // Tab moves to the first link and Return activates it, which needs the focus set just before.
  QTest::keyClick(view, Qt::Key_Tab);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(m_links->calls, QStringList{QStringLiteral("lteHttp https://palvo.example/x Remote")});
  // Taken before the removal, since afterwards the text can no longer be found.
  const QPoint where = PointOf(*view, QStringLiteral("palvo.example"));

  view->RemoveLink(QStringLiteral("https://palvo.example/x"));
  EXPECT_EQ(view->Links().Count(), 0);
  EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("palvo.example")));
  // Two spaces remain, one from each side of the address, as only the link's own text is taken
  // out.
  EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("see  now")));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where);
  // Still the one call made by the keyboard; the click added none.
  EXPECT_EQ(m_links->calls.size(), 1);

  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("see  now")));
  // A text item whose font is not in the message shows in style 0 and, as a link, does not react.
  auto broken = LinkMessage(QStringLiteral("nofont"), QStringLiteral("https://palvo.example/y"), lteHttp,
                            TChatOrigin::Remote);
  // The cast relies on LinkMessage placing its link at index 1. Index 42 names no font of this
  // message.
  static_cast<TLinkTextChatItem*>(broken->ItemList()->GetItem(1))->FontIndex = 42;
  Add(*view, std::move(broken), m_bob);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, PointOf(*view, QStringLiteral("nofont")));
  EXPECT_EQ(m_links->calls.size(), 1);
  EXPECT_EQ(TRVStyleEx::StyleNoOf(FormatOf(*view, QStringLiteral("nofont"))), 0);
}

// A picture pressed and released alone is selected; a double click saves
// the decoded picture as "<user folder>temp<extension>" and opens it.
TEST_F(ChatRecvRichViewTest, APictureIsSelectedAndOpenedByDoubleClick) {
  TChatRecvRichView* view = NewView();
  auto chatData = TextMessage(QStringLiteral("photo"));
  // The item says .png but the graphic is a JPEG; the file saved below is temp.jpg, so the
  // extension comes from the data.
  chatData->ItemList()->Add(PictureItem(QStringLiteral("photo-guid"), QStringLiteral(".png"),
                                        SolidGraphic(QSize(90, 60), Qt::darkCyan, TGraphicKind::Jpeg)));
  Add(*view, std::move(chatData), m_bob);
  const int position = view->PicturePositions().front();
  // The rectangle depends on the size shown, so both are asked of the view instead of assumed.
  const QPoint centre = view->ObjectRect(position, view->PictureSizeAt(position)).center();
  EXPECT_EQ(view->PictureAtPoint(centre), position);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(view->textCursor().selectionStart(), position);
  // A picture takes up one character in the document, so selecting it spans exactly one position.
  EXPECT_EQ(view->textCursor().selectionEnd(), position + 1);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
  const QString saved = TPalvofn::GetUserFolder() + QStringLiteral("temp.jpg");
  EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(saved).toString()});
  EXPECT_EQ(QImage(saved).size(), QSize(90, 60));
}

// A voice message is a player over the place its object keeps, kept there
// when the view scrolls; its read state comes from the chat-audio table.
TEST_F(ChatRecvRichViewTest, VoicePlayersSitOverTheirPlaces) {
  // Saved before the message is added, so that the player finds it when it is created; the 1 after
  // the id is the read state expected below.
  m_app->MyUserDB()->ChatAudiosTable().Save(gtNone, QStringLiteral("v1"), 1, kNow, 0, 9,
                                            QStringLiteral(".mp3"), kMyId, kBobId, kBobId, 0);
  TChatRecvRichView* view = NewView(500, 200);
  for (int i = 0; i < 20; ++i) Add(*view, TextMessage(QStringLiteral("before %1").arg(i)), m_carol);
  Add(*view, VoiceMessage(QStringLiteral("v1"), 9), m_bob, false, 0, true);
  for (int i = 0; i < 5; ++i) Add(*view, TextMessage(QStringLiteral("after %1").arg(i)), m_carol);

  const std::vector<TIMAudioMsgPlayerFrame*> players = view->Players();
  ASSERT_EQ(players.size(), 1u);
  TIMAudioMsgPlayerFrame* player = players[0];
  EXPECT_EQ(player->parentWidget(), view->viewport());
  EXPECT_EQ(player->ReadState(), 1);
  EXPECT_EQ(player->TransState(), 0);
  EXPECT_EQ(player->width(), TIMAudioMsgPlayerFrame::WidthForSeconds(9));
  // Finds the voice object's character by its format's object type. Only one voice message is in
  // the view at this point, so the last match is the right one.
  int place = -1;
  for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (it.fragment().charFormat().objectType() == QTextFormat::UserObject + 1)
        place = it.fragment().position();
    }
  }
  ASSERT_GE(place, 0);
  // The three positions are computed before the loop starts: bottom, top and middle.
  for (const int scroll :
       {view->verticalScrollBar()->maximum(), 0, view->verticalScrollBar()->maximum() / 2}) {
    view->verticalScrollBar()->setValue(scroll);
    QCoreApplication::processEvents();
    // Both rectangles are in viewport coordinates, because the viewport is the player's parent.
    EXPECT_EQ(player->geometry(), view->ObjectRect(place, player->size())) << scroll;
  }
  // Index 20 follows the rows 0 to 19 of the "before" messages; a voice item adds no text after
  // the name.
  EXPECT_EQ(view->RowTexts()[20], QStringLiteral("Bob: "));
  // A message of many voice items gets its players up to the bound.
  auto many = VoiceMessage(QStringLiteral("v2"), 3);
  // With the one already inside, the message has 15 voice items, which must be at least the bound
  // for the next check to hold.
  for (int i = 0; i < 14; ++i) many->ItemList()->Add(std::make_unique<TAudioChatItem>());
  Add(*view, std::move(many), m_bob);
  // The 1 is the player of the earlier message: the bound is per message, not per view.
  EXPECT_EQ(view->Players().size(), 1u + TChatRecvRichView::kMaxPlayersPerMessage);
  view->ClearAll();
  // Players are child widgets and not text, so clearing the document alone would leave them
  // behind.
  EXPECT_TRUE(view->Players().empty());
  EXPECT_TRUE(view->IsEmpty());
}

// One conversation with each kind of item is checked for untranslated texts, then for a change of
// look with the skin, and last used for the screenshots.
TEST_F(ChatRecvRichViewTest, TranslationSkinsAndScreenshots) {
  const auto conversation = [this](TChatRecvRichView& view) {
    Add(view, TextMessage(QStringLiteral("Hi Alice! The draft is on www.palvo.example, have a look.")),
        m_bob);
    auto photo = TextMessage(QStringLiteral("And the chart: "));
    auto graphic = std::make_unique<TGraphic>(TGraphicKind::Png);
    graphic->SetImage(BandImage(QSize(260, 110), QColor(0xE8, 0xF5, 0xE9), QColor(0x43, 0xA0, 0x47)));
    photo->ItemList()->Add(PictureItem(QStringLiteral("chart"), QStringLiteral(".png"), std::move(graphic)));
    // Combined, so the chart stands under the header of Bob's first message.
    Add(view, std::move(photo), m_bob, true);
    auto mine = TextMessage(QStringLiteral("Thanks, looks good "), TChatOrigin::Local);
    // The emoticon is optional here: without loaded faces the conversation is still complete
    // enough to check.
    if (FaceList().GetCount() > 0) {
      auto smile = std::make_unique<TSysFaceChatItem>();
      smile->FileName = FaceList().GetItem(0)->FileName();
      smile->ShortCut = FaceList().GetItem(0)->ShortCut;
      mine->ItemList()->Add(std::move(smile));
    }
    Add(view, std::move(mine), m_app->Me());
    Add(view, VoiceMessage(QStringLiteral("shot"), 23), m_bob);
    Add(view,
        LinkMessage(QStringLiteral("/home/bob/plan.odt"), QStringLiteral("/home/bob/plan.odt"), lteFile,
                    TChatOrigin::Remote),
        m_bob, true);
    // Chinese content on purpose: the check for Han texts below must still come back empty, so it
    // concerns the view's own texts and not what people write.
    Add(view, TextMessage(QStringLiteral("你好，明天见。")), m_carol);
  };
  // Needed before any view shows the voice message; all the views of this test use this row.
  m_app->MyUserDB()->ChatAudiosTable().Save(gtNone, QStringLiteral("shot"), 0, kNow, 0, 23,
                                            QStringLiteral(".mp3"), kMyId, kBobId, kBobId, 0);
  {
    // English holds only inside this block, so the view must be created within it.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    TChatRecvRichView* view = NewView();
    conversation(*view);
    EXPECT_EQ(palvotest::MissingLanguageKeys(view), QStringList());
    EXPECT_EQ(palvotest::HanTexts(view), QStringList());
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Conversation"));
  }
  TChatRecvRichView* view = NewView();
  conversation(*view);
  // Taken after the messages are in, so that the skin is the only difference between the two
  // pictures.
  const QImage before = Picture(view);
  SetSkin(TSkinObject::LoginSkinName());
  EXPECT_NE(Picture(view), before);
  // Puts the default skin back before the screenshots start.
  SetSkin(TSkinObject::DefaultSkinName());

  // Builds a fresh window on each call and returns it to the caller, so it is not handed to Keep.
  SaveScreenshots(QStringLiteral("ChatRecvRichView"), [&]() -> QWidget* {
    auto* shown = new TChatRecvRichView();
    shown->setWindowTitle(QStringLiteral("Conversation"));
    shown->resize(520, 440);
    shown->show();
    QCoreApplication::processEvents();
    // Added only once the window is shown and laid out, because pictures are fitted to the width
    // the view has.
    conversation(*shown);
    return shown;
  });
}

}  // namespace richviewtest
}  // namespace quarv::chattest

// The balloon receive view offscreen against the application object, with
// the shipped balloon pictures: the geometry of message rows by width,
// names and side, the time lines, the states and what changes them, the
// mouse over links and pictures, copying through the hidden rich view,
// keyboard and menu, translation, skins and the screenshots.

#include "quarv/ChatRecvBalloonView.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>

#include "ChatTest.h"
#include "ChatViewMessages.h"
#include "quarv/AudioPlayerContent.h"
#include "quarv/CharContent.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ContentImage.h"
#include "quarv/Face.h"
#include "quarv/FaceList.h"
#include "quarv/GraphicContent.h"
#include "quarv/IMAudioMsgPlayerFram.h"
#include "quarv/ImageContainer.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/TextLineChatBalloon.h"
#include "quarv/TextPicChatBalloon.h"
#include "quarv/TimelineChatBalloon.h"
#include "quarv/UserDB.h"

namespace quarv::chattest {
namespace balloontest {

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// The start of the minute of the server's time at login.
constexpr int64_t kMinute = kNow - kNow % 60;

class ChatRecvBalloonViewTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_default = SolidGraphic(QSize(20, 20), Qt::lightGray);
    const TQuarvBitmap& arrow = Pictures().App().MsgBalloonLeftArrow().GetBitmap();
    m_arrow = QSize(arrow.GetWidth(), arrow.GetHeight());
    ASSERT_FALSE(m_arrow.isEmpty()) << "Images/App/MsgBalloonLeftArrow.png";
    m_line = QFontMetricsF(MessageFont().Font).height();
  }

  // A view whose client area is the width given.
  TChatRecvBalloonView* NewView(int clientWidth = 500, int height = 360) {
    auto* view = Keep(new TChatRecvBalloonView());
    view->resize(clientWidth, height);
    view->show();
    QCoreApplication::processEvents();
    return view;
  }

  // Adds the message (kept by the fixture) as the receive area does.
  TTextPicChatBalloon* Add(TChatRecvBalloonView& view, std::unique_ptr<TChatData> chatData, TUser* sender,
                           int64_t utc = kMinute + 5, int state = 0, bool scrollToEnd = false) {
    TChatMessageInfo info;
    info.ChatData = chatData.get();
    info.Sender = sender;
    info.IsMe = sender != nullptr && sender == m_app->Me();
    info.Time = TQuarvSysfn::UtcUnixToLocal(utc);
    info.DefaultPicture = m_default.get();
    view.AddMessage(info, state, true, scrollToEnd);
    m_messages.push_back(std::move(chatData));
    return dynamic_cast<TTextPicChatBalloon*>(view.Balloons().Get(view.Balloons().Count() - 1));
  }

  // The row rectangle a paint gives the row.
  static QRect RowRect(TChatRecvBalloonView& view, int row) {
    const QRect r = view.GetRowRect(row);
    return QRect(0, r.y(), view.ClientWidth(), r.height());
  }

  static int RowOf(TChatRecvBalloonView& view, const TBaseChatBalloon* balloon) {
    return view.Balloons().IndexOf(balloon);
  }

  // Where a character piece of the text shows in the view.
  static QPoint PointOfChar(TChatRecvBalloonView& view, TTextPicChatBalloon& balloon, int index) {
    const QPointF origin = balloon.GeometryFor(RowRect(view, RowOf(view, &balloon))).contentOrigin;
    int seen = 0;
    for (const auto& content : balloon.Contents()) {
      if (auto* ch = dynamic_cast<TCharContent*>(content)) {
        if (seen++ == index) return (origin + ch->Rect().center()).toPoint();
      }
    }
    ADD_FAILURE() << "no character " << index;
    return {};
  }

  static void MoveTo(TChatRecvBalloonView& view, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
  }

  QString ReceivedPictureFolder() {
    const QString folder = TPalvofn::GetUserFolder() + QStringLiteral("Images/");
    QDir().mkpath(folder);
    return folder;
  }

  TUser* m_bob = nullptr;
  std::unique_ptr<TGraphic> m_default;
  QSize m_arrow;
  double m_line = 0;
  std::vector<std::unique_ptr<TChatData>> m_messages;
};

// Row heights and where the avatar, name, arrow and body lie, by message,
// view width, names shown and side.
TEST_F(ChatRecvBalloonViewTest, GeometryByWidthNamesAndSide) {
  const int line = static_cast<int>(std::lround(m_line));
  ASSERT_GT(line, 10);
  const QString longText = QString(60, QLatin1Char('x'));
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TChatData>()> message;
    int width;
    bool names;
    int sender;  // 0 Bob, 1 me, 2 nobody
    int lines;   // of text in the content; 0: check the content size only
    QSize content;
  };
  const double xWidth = QFontMetricsF(MessageFont().Font).horizontalAdvance(QLatin1Char('x'));
  const int w500 = 500 - 2 * m_arrow.width() - 120;
  // Characters up to the first that does not fit (x + w not less than W).
  const int perLine = static_cast<int>(std::ceil(w500 / xWidth)) - 1;
  ASSERT_LT(perLine, 60);
  const std::vector<Case> cases = {
      {"one line, no names", [] { return TextMessage(QStringLiteral("hello")); }, 500, false, 0, 1, {}},
      {"one line with names", [] { return TextMessage(QStringLiteral("hello")); }, 500, true, 0, 1, {}},
      {"mine with names", [] { return TextMessage(QStringLiteral("hello")); }, 500, true, 1, 1, {}},
      {"mine without names", [] { return TextMessage(QStringLiteral("hello")); }, 500, false, 1, 1, {}},
      {"wraps at the piece that does not fit", [&] { return TextMessage(longText); }, 500, false, 0, 2, {}},
      // Without an avatar W gains 80 pixels: the same text fits on one line.
      {"no avatar gains 80 pixels",
       [&] { return TextMessage(longText.left(perLine + 3)); },
       500,
       true,
       2,
       1,
       {}},
      {"a character wider than W stays alone",
       [] { return TextMessage(QStringLiteral("ab")); },
       130,
       false,
       0,
       2,
       {}},
      {"an empty line keeps its height",
       [] {
         auto m = TextMessage(QStringLiteral("a"));
         for (const QString& text : {QString(), QStringLiteral("b")}) {
           auto item = std::make_unique<TTextChatItem>();
           item->Text = text;
           item->NewLine = true;
           m->ItemList()->Add(std::move(item));
         }
         return m;
       },
       500,
       false,
       0,
       3,
       {}},
      {"line breaks inside a text, an empty line kept",
       [] { return TextMessage(QStringLiteral("a\r\n\nb\n")); },
       500,
       false,
       0,
       4,
       {}},
      {"a picture wider than W is W wide",
       [] {
         auto m = TextMessage(QString());
         m->ItemList()->Clear();
         m->ItemList()->Add(PictureItem(QStringLiteral("wide"), QStringLiteral(".png"),
                                        SolidGraphic(QSize(800, 200), Qt::darkBlue)));
         return m;
       },
       500, false, 0, 0, QSize(w500, static_cast<int>(std::lround(w500 * 200.0 / 800)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChatRecvBalloonView* view = NewView(c.width);
    view->SetShowNames(c.names);
    TUser* sender = c.sender == 0 ? m_bob : c.sender == 1 ? m_app->Me() : nullptr;
    TTextPicChatBalloon* balloon = Add(*view, c.message(), sender);
    ASSERT_NE(balloon, nullptr);
    const bool avatar = sender != nullptr;
    const bool named = avatar && c.names;
    EXPECT_EQ(balloon->AvailableWidth(), c.width - 2 * m_arrow.width() - 120 + (avatar ? 0 : 80));
    if (c.lines > 0) {
      EXPECT_EQ(balloon->ContentHeight(), static_cast<int>(std::lround(c.lines * m_line)));
    } else {
      EXPECT_EQ(QSize(balloon->ContentWidth(), balloon->ContentHeight()), c.content);
    }
    EXPECT_LE(balloon->ContentWidth(), std::max(balloon->AvailableWidth(), 20));
    const int contentHeight = balloon->ContentHeight();
    const int height = std::max(40, contentHeight + 16 + (named ? 24 : 0)) + 8;
    EXPECT_EQ(balloon->GetHeight(), height);
    if (c.lines == 1 && !named) EXPECT_EQ(height, 48);
    const QRect row = RowRect(*view, RowOf(*view, balloon));
    ASSERT_EQ(row.height(), height);
    const TTextPicChatBalloon::TGeometry g = balloon->GeometryFor(row);
    const int bodyWidth = balloon->ContentWidth() + 16;
    const int bodyHeight = named ? contentHeight + 16 : std::max(40, contentHeight + 16);
    const int bodyY = row.y() + (named ? 24 : 0);
    const int arrowY = named ? row.y() + 32 : row.y() + (40 - m_arrow.height()) / 2;
    if (c.sender != 1) {
      EXPECT_EQ(g.avatar, QRect(8, row.y(), avatar ? 40 : 0, 40));
      EXPECT_EQ(g.name, named ? QRect(56, row.y(), c.width - 64, 24) : QRect());
      EXPECT_EQ(g.arrow, QRect(QPoint(g.avatar.x() + g.avatar.width() + 4, arrowY), m_arrow));
      EXPECT_EQ(g.body, QRect(g.arrow.x() + m_arrow.width() - 1, bodyY, bodyWidth, bodyHeight));
    } else {
      EXPECT_EQ(g.avatar, QRect(c.width - 48, row.y(), 40, 40));
      EXPECT_EQ(g.name, named ? QRect(8, row.y(), c.width - 64, 24) : QRect());
      EXPECT_EQ(g.arrow, QRect(QPoint(g.avatar.x() - 4 - m_arrow.width(), arrowY), m_arrow));
      EXPECT_EQ(g.body, QRect(g.arrow.x() - bodyWidth + 2, bodyY, bodyWidth, bodyHeight));
    }
  }
}

// An emoticon never resizes; resizing the view lays every balloon out
// again at its next height query, and the rows follow.
TEST_F(ChatRecvBalloonViewTest, EmoticonsKeepTheirSizeAndResizingLaysOutAgain) {
  ASSERT_GT(FaceList().GetCount(), 0);
  TFace& face = *FaceList().GetItem(0);
  TChatRecvBalloonView* view = NewView(130);
  auto smile = TextMessage(QString());
  smile->ItemList()->Clear();
  auto item = std::make_unique<TSysFaceChatItem>();
  item->FileName = face.FileName();
  item->ShortCut = face.ShortCut;
  smile->ItemList()->Add(std::move(item));
  TTextPicChatBalloon* faceBalloon = Add(*view, std::move(smile), m_bob);
  ASSERT_EQ(faceBalloon->GraphicPieces().size(), 1u);
  EXPECT_EQ(faceBalloon->GraphicPieces()[0]->Rect().size().toSize(), face.GetBitmap().size());
  EXPECT_TRUE(faceBalloon->GraphicPieces()[0]->IsFace);
  EXPECT_EQ(faceBalloon->RowText(), QStringLiteral("Bob: ") + face.ShortCut);

  TTextPicChatBalloon* text = Add(*view, TextMessage(QString(40, QLatin1Char('y'))), m_bob);
  const int narrow = text->GetHeight();
  const int total = view->GetTotalHeight();
  view->resize(800, 360);
  QCoreApplication::processEvents();
  EXPECT_LT(text->GetHeight(), narrow);
  EXPECT_EQ(text->LaidOutWidth(), view->ClientWidth());
  EXPECT_LT(view->GetTotalHeight(), total);
  EXPECT_EQ(faceBalloon->GraphicPieces()[0]->Rect().size().toSize(), face.GetBitmap().size());
}

// A character is one piece (a surrogate pair too); a lone high surrogate
// shows as U+FFFD, a lone low one is dropped, controls show as spaces.
TEST_F(ChatRecvBalloonViewTest, CharactersOfAPeersText) {
  TChatRecvBalloonView* view = NewView();
  const QString smile = QString::fromUcs4(U"\U0001F600");
  struct Case {
    QString text;
    QStringList pieces;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("ab"), {QStringLiteral("a"), QStringLiteral("b")}},
      {smile + QStringLiteral("x"), {smile, QStringLiteral("x")}},
      {QStringLiteral("a") + QChar(0xD83D), {QStringLiteral("a"), QString(QChar::ReplacementCharacter)}},
      {QString(QChar(0xDE00)) + QStringLiteral("b"), {QStringLiteral("b")}},
      {QStringLiteral("a\tb") + QChar(0x2028) + QChar(QChar::ObjectReplacementCharacter),
       {QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("b"), QStringLiteral(" "),
        QStringLiteral(" ")}},
  };
  for (const Case& c : cases) {
    TTextPicChatBalloon* balloon = Add(*view, TextMessage(c.text), m_bob);
    QStringList pieces;
    for (const auto& content : balloon->Contents()) {
      if (auto* ch = dynamic_cast<TCharContent*>(content)) pieces << ch->Text();
    }
    EXPECT_EQ(pieces, c.pieces) << c.text.toStdString();
  }
}

// Words wrap whole; a word wider than the line, and text in scripts written
// without spaces, break where the line ends.
TEST_F(ChatRecvBalloonViewTest, WordsWrapWholeAndCjkBreaksAnywhere) {
  TChatRecvBalloonView* view = NewView(500);
  const auto lineOf = [&](const TCharContent* ch) { return static_cast<int>(std::lround(ch->Y / m_line)); };
  const auto chars = [](TTextPicChatBalloon* balloon) {
    std::vector<const TCharContent*> out;
    for (const auto& content : balloon->Contents()) {
      if (auto* ch = dynamic_cast<const TCharContent*>(content)) out.push_back(ch);
    }
    return out;
  };
  struct Case {
    const char* name;
    QString word;  // repeated, space-separated, until the text wraps
    bool wholeWords;
  };
  const std::vector<Case> cases = {
      {"English words", QStringLiteral("wrapping"), true},
      {"words with a comma", QStringLiteral("one,two"), true},
      {"Chinese text", QStringLiteral("午餐群的消息"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString text = c.word;
    for (int i = 0; i < 20; ++i) text += (c.wholeWords ? QStringLiteral(" ") : QString()) + c.word;
    TTextPicChatBalloon* balloon = Add(*view, TextMessage(text), m_bob);
    const std::vector<const TCharContent*> pieces = chars(balloon);
    ASSERT_EQ(pieces.size(), static_cast<size_t>(text.size()));
    ASSERT_GT(lineOf(pieces.back()), 0);
    EXPECT_LE(balloon->ContentWidth(), balloon->AvailableWidth());
    for (size_t i = 1; i < pieces.size(); ++i) {
      if (lineOf(pieces[i]) == lineOf(pieces[i - 1])) continue;
      // A new line: its first character sits at the left edge and, for
      // words, is a word's first (or the space before it).
      EXPECT_EQ(pieces[i]->X, 0);
      if (c.wholeWords) {
        EXPECT_TRUE(pieces[i]->Code == U' ' || pieces[i - 1]->Code == U' ') << i;
      } else {
        // The line was filled: the next character would not have fitted.
        EXPECT_GE(pieces[i - 1]->X + pieces[i - 1]->Width + pieces[i]->Width, balloon->AvailableWidth());
      }
    }
  }
  // A word longer than the line starts a line of its own and breaks where it
  // stops fitting.
  TTextPicChatBalloon* longWord =
      Add(*view, TextMessage(QStringLiteral("a ") + QString(80, QLatin1Char('x'))), m_bob);
  const std::vector<const TCharContent*> pieces = chars(longWord);
  EXPECT_EQ(lineOf(pieces[2]), 1);
  EXPECT_EQ(pieces[2]->X, 0);
  EXPECT_GE(lineOf(pieces.back()), 2);
}

// One time line per minute, a new one even one second into the next; the
// line's format follows the server's date.
TEST_F(ChatRecvBalloonViewTest, TimeLinesPerMinuteInThreeFormats) {
  TChatRecvBalloonView* view = NewView();
  Add(*view, TextMessage(QStringLiteral("a")), m_bob, kMinute + 10);
  Add(*view, TextMessage(QStringLiteral("b")), m_bob, kMinute + 59);
  Add(*view, TextMessage(QStringLiteral("c")), m_bob, kMinute + 61);
  view->AddTextLine(QStringLiteral("Bob left the chat"));
  const QString first =
      DateTimeToQDateTime(TQuarvSysfn::UtcUnixToLocal(kMinute + 10)).toString(QStringLiteral("hh:mm"));
  const QString second =
      DateTimeToQDateTime(TQuarvSysfn::UtcUnixToLocal(kMinute + 61)).toString(QStringLiteral("hh:mm"));
  EXPECT_EQ(view->RowTexts(), (QStringList{first, QStringLiteral("Bob: a"), QStringLiteral("Bob: b"), second,
                                           QStringLiteral("Bob: c"), QStringLiteral("Bob left the chat")}));
  EXPECT_EQ(view->Balloons().Get(0)->GetHeight(), TTimelineChatBalloon::kHeight);
  EXPECT_EQ(view->Balloons().Get(5)->GetHeight(), TTextLineChatBalloon::kHeight);
  const auto* notice = static_cast<TTextLineChatBalloon*>(view->Balloons().Get(5));
  const QRectF box = notice->BoxRect(QRect(0, 100, 500, 24));
  EXPECT_GE(box.width(), 166);
  EXPECT_DOUBLE_EQ(box.center().x(), 250);
  EXPECT_EQ(box.height(), 20);

  const QDateTime now = DateTimeToQDateTime(m_app->GetServerNow());
  struct Case {
    QDateTime time;
    QString format;
  };
  const std::vector<Case> cases = {
      {now, QStringLiteral("hh:mm")},
      {now.addDays(-1).date().year() == now.date().year() ? now.addDays(-1) : now.addDays(1),
       QStringLiteral("MM-dd hh:mm")},
      {now.addYears(-1), QStringLiteral("yyyy-MM-dd hh:mm")},
  };
  for (const Case& c : cases) {
    TTimelineChatBalloon line(view, QDateTimeToDateTime(c.time), view->font());
    EXPECT_EQ(line.TimeText(), c.time.toString(c.format)) << c.format.toStdString();
  }
  view->Clear();
  EXPECT_TRUE(view->IsEmpty());
  EXPECT_EQ(view->RowCount(), 0);
  EXPECT_EQ(view->LastTimelineTime(), 0);
  Add(*view, TextMessage(QStringLiteral("again")), m_bob, kMinute + 61);
  EXPECT_EQ(view->RowCount(), 2);  // a time line again after Clear
}

// The error mark for a State not 0, never on a lone voice message, and the
// operations that change a row.
TEST_F(ChatRecvBalloonViewTest, StatesAndTheOperationsThatChangeRows) {
  TChatRecvBalloonView* view = NewView(500, 200);
  struct Mark {
    std::function<std::unique_ptr<TChatData>()> message;
    int state;
    bool mark;
  };
  const std::vector<Mark> marks = {
      {[] { return TextMessage(QStringLiteral("sent")); }, 0, false},
      {[] { return TextMessage(QStringLiteral("failed")); }, 3, true},
      {[] { return VoiceMessage(QStringLiteral("lone"), 4); }, 3, false},
      {[] {
         auto m = VoiceMessage(QStringLiteral("with-text"), 4);
         auto text = std::make_unique<TTextChatItem>();
         text->Text = QStringLiteral("and text");
         m->ItemList()->Add(std::move(text));
         return m;
       },
       3, true},
  };
  for (const Mark& m : marks) {
    TTextPicChatBalloon* balloon = Add(*view, m.message(), m_app->Me(), kMinute + 5, m.state);
    const QRect row = RowRect(*view, RowOf(*view, balloon));
    const QRect mark = balloon->ErrorMarkRect(row);
    EXPECT_EQ(!mark.isEmpty(), m.mark) << balloon->MessageID.toStdString();
    if (!mark.isEmpty()) {
      const QRect body = balloon->GeometryFor(row).body;
      EXPECT_EQ(mark.right(), body.x() - 9);  // 8 pixels left of the body on my side
      EXPECT_EQ(mark.bottom(), body.bottom());
    }
  }
  TTextPicChatBalloon* failed = dynamic_cast<TTextPicChatBalloon*>(view->Balloons().Get(2));
  ASSERT_NE(failed, nullptr);
  view->SetMessageState(failed->MessageID, 0);
  EXPECT_EQ(failed->State, 0);
  EXPECT_TRUE(failed->ErrorMarkRect(QRect(0, 0, 500, 48)).isEmpty());

  // Voice state by file id.
  TTextPicChatBalloon* lone = dynamic_cast<TTextPicChatBalloon*>(view->Balloons().Get(3));
  ASSERT_EQ(lone->Players().size(), 1u);
  view->SetAudioState(QStringLiteral("lone"), 2);
  EXPECT_EQ(lone->Players()[0]->Player->TransState(), 2);
  EXPECT_FALSE(view->CanCopy());

  // Pictures: waiting, failed, arriving (re-laid out; scrolled when last).
  const QSize notFound =
      TChatPicture::FromFile(TPalvofn::GetLocalizedImageFile(QStringLiteral("Chat/PicMsgNotFound.png")))
          .Size();
  ASSERT_FALSE(notFound.isEmpty());
  QTemporaryDir download;
  const QString arrived = download.filePath(QStringLiteral("arrived.jpg"));  // PNG bytes
  ASSERT_TRUE(BandImage(QSize(300, 120), Qt::white, Qt::darkGreen).save(arrived, "PNG"));
  const QString junk = download.filePath(QStringLiteral("junk.png"));
  {
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
  }
  auto waiting = [](const QString& guid) {
    auto m = TextMessage(QStringLiteral("picture:"));
    m->ItemList()->Add(PictureItem(guid, QStringLiteral(".png")));
    return m;
  };
  TTextPicChatBalloon* first = Add(*view, waiting(QStringLiteral("p1")), m_bob);
  TTextPicChatBalloon* second = Add(*view, waiting(QStringLiteral("p2")), m_bob);
  TTextPicChatBalloon* third = Add(*view, waiting(QStringLiteral("p3")), m_bob);
  EXPECT_EQ(first->GraphicPieces()[0]->Picture().Size(), QSize(20, 20));
  view->SetPictureFailed(QStringLiteral("p1"), 0);
  EXPECT_EQ(first->GraphicPieces()[0]->Picture().Size(), QSize(20, 20));
  view->SetPictureFailed(QStringLiteral("p1"), 404);
  EXPECT_EQ(first->GraphicPieces()[0]->Picture().Size(), notFound);
  view->PictureArrived(QStringLiteral("p2"), junk);
  EXPECT_EQ(second->GraphicPieces()[0]->Picture().Size(), QSize(20, 20));
  const int before = second->GetHeight();
  view->ScrollToTop();
  view->PictureArrived(QStringLiteral("p2"), arrived);
  EXPECT_EQ(second->GraphicPieces()[0]->Picture().Size(), QSize(300, 120));
  EXPECT_GT(second->GetHeight(), before);
  EXPECT_EQ(view->ScrollPos(), 0);  // not the last row: no scrolling
  view->PictureArrived(QStringLiteral("p3"), arrived);
  EXPECT_EQ(third->GraphicPieces()[0]->Picture().Size(), QSize(300, 120));
  EXPECT_GT(view->ScrollPos(), 0);
  EXPECT_EQ(view->ScrollPos(), view->verticalScrollBar()->maximum());
  EXPECT_EQ(view->GetTotalHeight(), [&] {
    int sum = 0;
    for (int i = 0; i < view->Balloons().Count(); ++i) sum += view->Balloons().Get(i)->GetHeight();
    return sum;
  }());

  // Links removed become spaces without a link.
  TTextPicChatBalloon* link =
      Add(*view,
          LinkMessage(QStringLiteral("site"), QStringLiteral("https://palvo.example/"), lteHttp,
                      TChatOrigin::Remote),
          m_bob);
  view->RemoveLink(QStringLiteral("https://palvo.example/"));
  for (const auto& content : link->Contents()) {
    if (auto* ch = dynamic_cast<TCharContent*>(content)) EXPECT_EQ(ch->LinkIndex, -1);
  }

  // Deleting the selected balloon.
  const int rows = view->RowCount();
  view->ScrollToBottom();
  const QRect row = view->GetRowRect(RowOf(*view, link));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
  ASSERT_EQ(view->SelectedBalloon(), link);
  EXPECT_EQ(view->SelectedMessageID(), link->MessageID);
  view->DeleteSelected();
  EXPECT_EQ(view->RowCount(), rows - 1);
  EXPECT_FALSE(view->HasSelection());
  EXPECT_EQ(view->SelectedMessageID(), QString());
}

// The hot piece and the hand over links; a click runs the link with the
// message's origin, and local actions in another client's message are
// plain text.
TEST_F(ChatRecvBalloonViewTest, MouseOverLinksAndClicksByOrigin) {
  constexpr auto R = TChatOrigin::Remote;
  constexpr auto L = TChatOrigin::Local;
  struct Case {
    TLinkTypeEnum type;
    TChatOrigin origin;
    QString url;
    QString call;  // empty: plain text
  };
  const std::vector<Case> cases = {
      {lteHttp, R, QStringLiteral("https://palvo.example/b"),
       QStringLiteral("lteHttp https://palvo.example/b Remote")},
      {lteMailto, R, QStringLiteral("mailto:ann@example.org"),
       QStringLiteral("lteMailto mailto:ann@example.org Remote")},
      {lteFile, R, QStringLiteral("/etc/passwd"), QString()},
      {lteDirectory, R, QStringLiteral("/etc"), QString()},
      {ltePostCoreCmd, R, QStringLiteral("<TConfChairGrantUserPermissionCmd/>"), QString()},
      {lteFile, L, QStringLiteral("/tmp/report.txt"), QStringLiteral("lteFile /tmp/report.txt Local")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    m_links->calls.clear();
    TChatRecvBalloonView* view = NewView();
    TTextPicChatBalloon* balloon =
        Add(*view, LinkMessage(QStringLiteral("the-link"), c.url, c.type, c.origin),
            c.origin == R ? m_bob : nullptr);
    (void)Picture(view);
    // "open " is plain; the link's characters follow it.
    const QPoint plain = PointOfChar(*view, *balloon, 1);
    const QPoint onLink = PointOfChar(*view, *balloon, 7);
    MoveTo(*view, plain);
    EXPECT_EQ(view->HotBalloon(), balloon);
    ASSERT_NE(balloon->HotContent(), nullptr);
    EXPECT_EQ(balloon->HotContent()->LinkIndex, -1);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);
    MoveTo(*view, onLink);
    EXPECT_EQ(balloon->HotContent()->LinkIndex >= 0, !c.call.isEmpty());
    EXPECT_EQ(view->viewport()->cursor().shape(),
              c.call.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onLink);
    EXPECT_EQ(m_links->calls, c.call.isEmpty() ? QStringList() : QStringList{c.call});
    MoveTo(*view, QPoint(250, 300));
    EXPECT_EQ(view->HotBalloon(), nullptr);
  }
}

// The probe's link rectangles: each link on screen by its text, where a
// click at its middle runs it; none for a row scrolled out of sight.
TEST_F(ChatRecvBalloonViewTest, TheLinkRectsNameTheLinksOnScreenWhereAClickRuns) {
  m_links->calls.clear();
  TChatRecvBalloonView* view = NewView();
  Add(*view,
      LinkMessage(QStringLiteral("the-link"), QStringLiteral("https://palvo.example/a"), lteHttp,
                  TChatOrigin::Remote),
      m_bob);
  (void)Picture(view);
  const QStringList rects = view->LinkRects();
  ASSERT_EQ(rects.size(), 1) << rects.join(QLatin1Char('|')).toStdString();
  const QStringList parts = rects[0].split(QLatin1Char('\t'));
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[0], QStringLiteral("the-link"));
  const QStringList box = parts[1].split(QLatin1Char(' '));
  ASSERT_EQ(box.size(), 4);
  const QRect at(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
  ASSERT_FALSE(at.isEmpty());
  const QPoint middle = view->viewport()->mapFrom(view, at.center());
  MoveTo(*view, middle);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, middle);
  EXPECT_EQ(m_links->calls, QStringList{QStringLiteral("lteHttp https://palvo.example/a Remote")});

  for (int i = 0; i < 40; ++i) Add(*view, TextMessage(QStringLiteral("later"), TChatOrigin::Remote), m_bob);
  view->ScrollToBottom();
  (void)Picture(view);
  for (const QString& rect : view->LinkRects()) EXPECT_FALSE(rect.startsWith(QStringLiteral("the-link\t")));
}

// A double click opens only the decoded picture's temporary copy: never a
// file under a received name, also when the name is refused or the stored
// bytes are no picture (the default picture then shows and is what opens).
TEST_F(ChatRecvBalloonViewTest, ADoubleClickedPictureOpensItsDecodedCopy) {
  const QString folder = ReceivedPictureFolder();
  ASSERT_TRUE(
      BandImage(QSize(90, 60), Qt::white, Qt::darkCyan).save(folder + QStringLiteral("stored.png"), "BMP"));
  ASSERT_TRUE(BandImage(QSize(77, 77), Qt::white, Qt::red).save(folder + QStringLiteral("bait.p ng"), "PNG"));
  {
    QFile file(folder + QStringLiteral("junk.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GIF89a but not really");
  }
  struct Case {
    QString guid;
    QString ext;
    QString opened;  // under the user folder
    QSize size;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("stored"), QStringLiteral(".png"), QStringLiteral("temp.bmp"), QSize(90, 60)},
      {QStringLiteral("bait"), QStringLiteral(".p ng"), QStringLiteral("temp.png"), QSize(20, 20)},
      {QStringLiteral("junk"), QStringLiteral(".png"), QStringLiteral("temp.png"), QSize(20, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guid.toStdString());
    opened.clear();
    TChatRecvBalloonView* view = NewView();
    auto m = TextMessage(QStringLiteral("photo"));
    m->ItemList()->Add(PictureItem(c.guid, c.ext));
    TTextPicChatBalloon* balloon = Add(*view, std::move(m), m_bob);
    (void)Picture(view);
    TGraphicContent* piece = balloon->GraphicPieces().at(0);
    TContentImage* image = piece->Container()->Image();
    ASSERT_TRUE(piece->Container()->isVisible());
    EXPECT_EQ(image->toolTip(), AppStr().DblClickViewPicture);
    QTest::mousePress(image, Qt::LeftButton, {}, image->rect().center());
    EXPECT_EQ(view->SelectedGraphic(), piece);
    EXPECT_EQ(view->SelectedBalloon(), balloon);
    EXPECT_TRUE(view->hasFocus());
    QTest::mouseRelease(image, Qt::LeftButton, {}, image->rect().center());
    QTest::mouseDClick(image, Qt::LeftButton, {}, image->rect().center());
    const QString saved = TPalvofn::GetUserFolder() + c.opened;
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(saved).toString()});
    EXPECT_EQ(QImage(saved).size(), c.size);
  }
  // A link picture runs its link on a click and opens nothing.
  TChatRecvBalloonView* view = NewView();
  auto m = TextMessage(QStringLiteral("icon"));
  auto link = std::make_unique<TLinkPictureChatItem>();
  link->GUID = QStringLiteral("icon");
  link->FileExt = QStringLiteral(".png");
  link->LinkType = lteHttp;
  link->URL = QStringLiteral("https://palvo.example/file");
  link->SetPicture(SolidGraphic(QSize(32, 32), Qt::darkYellow));
  m->ItemList()->Add(std::move(link));
  TTextPicChatBalloon* balloon = Add(*view, std::move(m), m_bob);
  (void)Picture(view);
  TContentImage* image = balloon->GraphicPieces().at(0)->Container()->Image();
  EXPECT_EQ(image->cursor().shape(), Qt::PointingHandCursor);
  opened.clear();
  QTest::mouseClick(image, Qt::LeftButton, {}, image->rect().center());
  QTest::mouseDClick(image, Qt::LeftButton, {}, image->rect().center());
  EXPECT_EQ(m_links->calls, QStringList{QStringLiteral("lteHttp https://palvo.example/file Remote")});
  EXPECT_TRUE(opened.isEmpty());
}

// Copying a balloon puts its text and its picture on the clipboard through
// the hidden rich view; a voice message cannot be copied. Ctrl+C copies
// the balloon the keys chose.
TEST_F(ChatRecvBalloonViewTest, CopyTakesTextAndPicturesButNoVoice) {
  TChatRecvBalloonView* view = NewView();
  auto m = TextMessage(QStringLiteral("the chart"));
  m->ItemList()->Add(PictureItem(QStringLiteral("chart"), QStringLiteral(".png"),
                                 SolidGraphic(QSize(64, 48), Qt::darkGreen)));
  TTextPicChatBalloon* picture = Add(*view, std::move(m), m_bob);
  TTextPicChatBalloon* voice = Add(*view, VoiceMessage(QStringLiteral("v"), 3), m_bob);
  (void)Picture(view);
  EXPECT_FALSE(view->CanCopy());
  EXPECT_FALSE(view->Copy());

  QGuiApplication::clipboard()->clear();
  view->setFocus();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->GetRowRect(RowOf(*view, picture)).center());
  ASSERT_TRUE(view->CanCopy());
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->text().contains(QStringLiteral("the chart")));
  EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(64, 48));

  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(view->SelectedBalloon(), voice);
  EXPECT_FALSE(view->CanCopy());
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

// The wheel scrolls a line per notch; Page Up, Page Down, Home and End move
// through the rows; the menu opens on a right click and with the menu key.
TEST_F(ChatRecvBalloonViewTest, KeyboardWheelAndMenu) {
  TChatRecvBalloonView* view = NewView(500, 200);
  for (int i = 0; i < 40; ++i) Add(*view, TextMessage(QStringLiteral("line %1").arg(i)), m_bob);
  view->setFocus();
  ASSERT_TRUE(view->ScrollBarShown());
  QWheelEvent down(QPointF(100, 100), view->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view->viewport(), &down);
  EXPECT_EQ(view->ScrollPos(), TWideCustomControl::kLineSize);
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(view->ItemIndex(), view->RowCount() - 1);
  EXPECT_EQ(view->ScrollPos(), view->verticalScrollBar()->maximum());
  QTest::keyClick(view, Qt::Key_PageUp);
  const int afterPageUp = view->ItemIndex();
  EXPECT_LT(afterPageUp, view->RowCount() - 1);
  EXPECT_GT(afterPageUp, view->RowCount() - 8);
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(view->ItemIndex(), 0);
  EXPECT_EQ(view->ScrollPos(), 0);
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_GT(view->ItemIndex(), 0);

  menus.clear();
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(100, 50),
                          view->viewport()->mapToGlobal(QPoint(100, 50)));
  QCoreApplication::sendEvent(view->viewport(), &mouse);
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0),
                        view->viewport()->mapToGlobal(QPoint(0, 0)));
  QCoreApplication::sendEvent(view->viewport(), &key);
  EXPECT_EQ(menus, (std::vector<QMenu*>{view->ppView, view->ppView}));
  auto* own = Keep(new QMenu());
  view->SetPopupMenu(own);
  QCoreApplication::sendEvent(view->viewport(), &mouse);
  EXPECT_EQ(menus.back(), own);
}

TEST_F(ChatRecvBalloonViewTest, TranslationSkinsAndScreenshots) {
  m_app->MyUserDB()->ChatAudiosTable().Save(gtNone, QStringLiteral("shot"), 0, kNow, 0, 23,
                                            QStringLiteral(".mp3"), kMyId, kBobId, kBobId, 0);
  const auto conversation = [this](TChatRecvBalloonView& view) {
    view.SetShowNames(true);
    Add(view, TextMessage(QStringLiteral("Hi Alice! The draft is on www.palvo.example, have a look.")), m_bob,
        kMinute - 600);
    auto photo = TextMessage(QStringLiteral("And the chart: "));
    auto graphic = std::make_unique<TGraphic>(TGraphicKind::Png);
    graphic->SetImage(BandImage(QSize(200, 90), QColor(0xE8, 0xF5, 0xE9), QColor(0x43, 0xA0, 0x47)));
    photo->ItemList()->Add(PictureItem(QStringLiteral("chart"), QStringLiteral(".png"), std::move(graphic)));
    Add(view, std::move(photo), m_bob, kMinute - 590);
    auto mine = TextMessage(QStringLiteral("Thanks, looks good "), TChatOrigin::Local);
    if (FaceList().GetCount() > 0) {
      auto smile = std::make_unique<TSysFaceChatItem>();
      smile->FileName = FaceList().GetItem(0)->FileName();
      smile->ShortCut = FaceList().GetItem(0)->ShortCut;
      mine->ItemList()->Add(std::move(smile));
    }
    Add(view, std::move(mine), m_app->Me(), kMinute + 5, 1);
    Add(view, VoiceMessage(QStringLiteral("shot"), 23), m_bob, kMinute + 8);
    view.AddTextLine(QStringLiteral("Bob 已接收文件 plan.odt"));
    Add(view, TextMessage(QStringLiteral("你好，明天见。")), m_bob, kMinute + 9);
    view.ScrollToBottom();
  };
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    TChatRecvBalloonView* view = NewView();
    conversation(*view);
    EXPECT_EQ(palvotest::MissingLanguageKeys(view), QStringList());
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Conversation"));
    EXPECT_EQ(view->acCopy->text(), QStringLiteral("Copy"));
  }
  TChatRecvBalloonView* view = NewView();
  conversation(*view);
  PaintCounter paints;
  view->viewport()->installEventFilter(&paints);
  (void)Picture(view);
  paints.count = 0;
  SetSkin(TSkinObject::LoginSkinName());
  QCoreApplication::processEvents();
  EXPECT_GT(paints.count, 0);
  view->viewport()->removeEventFilter(&paints);
  SetSkin(TSkinObject::DefaultSkinName());

  SaveScreenshots(QStringLiteral("ChatRecvBalloonView"), [&]() -> QWidget* {
    auto* shown = new TChatRecvBalloonView();
    shown->setWindowTitle(QStringLiteral("Conversation"));
    shown->resize(520, 520);
    shown->show();
    QCoreApplication::processEvents();
    conversation(*shown);
    return shown;
  });
}

}  // namespace balloontest
}  // namespace quarv::chattest

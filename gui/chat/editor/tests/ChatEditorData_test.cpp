// The editor's content as a chat message and the functions that build
// messages from text, as tables: the links found, the items and fonts made,
// and the same items again from the XML another client reads.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>

#include "ChatTest.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/Face.h"
#include "quarv/FaceList.h"
#include "quarv/QuarvMathfn.h"

namespace quarv::chattest {
namespace editordatatest {

// Gives each segment as kind:text, joined by bars. In the tables below kind 0 is plain text, 1 a
// file, 3 a folder, 5 a web address and 6 a mail address.
QString Describe(const TSplitSegments& segments) {
  QStringList parts;
  for (const TSplitSegment& segment : segments)
    parts << QStringLiteral("%1:%2").arg(segment.Kind).arg(segment.Text);
  return parts.join(QLatin1Char('|'));
}

// What another client reads of the message: the written XML loaded as received.
QStringList ReadBack(const TChatData& chatData) {
  // Comparing the XML written again with the first one catches anything lost in loading that the
  // item lines would not show.
  TChatData received;
  EXPECT_TRUE(received.LoadFromReceived(chatData.SaveToXmlUtf8(true)));
  EXPECT_EQ(received.SaveToXmlUtf8(true), chatData.SaveToXmlUtf8(true));
  return ItemLines(received);
}

class ChatEditorDataTest : public ChatTest {};

TEST_F(ChatEditorDataTest, SplitLinksFindsAddressesWhereOtherClientsDo) {
  struct Case {
    QString text;
    QString segments;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("see www.palvo.example now"), QStringLiteral("0:see |5:www.palvo.example|0: now")},
      {QStringLiteral("mail bob@example.org please"), QStringLiteral("0:mail |6:bob@example.org|0: please")},
      {QStringLiteral("xhttp://glued.example"), QStringLiteral("0:x|5:http://glued.example")},
      {QStringLiteral("ftp. alone"), QStringLiteral("0:ftp. alone")},
      {QStringLiteral("FTP.Palvo.Example"), QStringLiteral("5:FTP.Palvo.Example")},
      {QStringLiteral("a@b and a.b@c"), QStringLiteral("0:a@b and a.b@c")},
      {QStringLiteral("one\r\nhttps://h.example\r\ntwo"),
       QStringLiteral("0:one\r\n|5:https://h.example|0:\r\ntwo")},
      {QStringLiteral("news:x telnet:y"), QStringLiteral("5:news:x|0: |5:telnet:y")},
      {QString(), QString()},
  };
  for (const Case& c : cases) {
    // A fresh list for each row, so that a failing row cannot affect the next one.
    TSplitSegments segments;
    TChatSendEditor::SplitLinks(c.text, segments, false);
    EXPECT_EQ(Describe(segments), c.segments) << c.text.toStdString();
  }

  // Files and folders only when asked for.
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("notes.txt"));
  // The unnamed QFile closes at the end of the statement and leaves an empty file behind.
  QFile(file).open(QIODevice::WriteOnly);
  const QString dir = folder.filePath(QStringLiteral("photos"));
  QDir().mkpath(dir);
  TSplitSegments segments;
  TChatSendEditor::SplitLinks(QStringLiteral("open %1 and %2").arg(file, dir), segments, true);
  // The same path is kind 1 here and plain text in the call below, where the last argument is
  // false.
  EXPECT_EQ(Describe(segments), QStringLiteral("0:open |1:%1|0: and |3:%2").arg(file, dir));
  // The list still holds the segments of the call before; the expected result has only the new
  // ones, so SplitLinks must replace its content and not append to it.
  TChatSendEditor::SplitLinks(QStringLiteral("open %1").arg(file), segments, false);
  EXPECT_EQ(Describe(segments), QStringLiteral("0:open %1").arg(file));
}

// Text a program writes (an auto-reply, a notice) becomes plain and link
// items in the given font and a link copy of it.
TEST_F(ChatEditorDataTest, BuildChatDataMakesPlainAndLinkItems) {
  // In the item lines a slash marks an item that starts a paragraph, and f0 or f1 is the index
  // into the message's font list. A mail link gets "mailto:" put before its target unless the word
  // already contains it in any case, as the last row shows.
  struct Case {
    QString text;
    QStringList items;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("Back at 3, see www.palvo.example or write ann@example.org"),
       {QStringLiteral("TTextChatItem / 'Back at 3, see ' f0"),
        QStringLiteral("TLinkTextChatItem 'www.palvo.example' f1 lteHttp www.palvo.example"),
        QStringLiteral("TTextChatItem ' or write ' f0"),
        QStringLiteral("TLinkTextChatItem 'ann@example.org' f1 lteMailto mailto:ann@example.org")}},
      {QStringLiteral("https://palvo.example"),
       {QStringLiteral("TLinkTextChatItem / 'https://palvo.example' f1 lteHttp https://palvo.example")}},
      {QStringLiteral("x:Mailto:bob@example.org"),
       {QStringLiteral(
           "TLinkTextChatItem / 'x:Mailto:bob@example.org' f1 lteMailto x:Mailto:bob@example.org")}},
  };
  TVclFont font;
  font.Font = QFont(QStringLiteral("DejaVu Sans"), 9);
  // The three bytes are equal, so this grey does not depend on the byte order of TColor.
  font.Color = 0x808080;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    TChatData chatData;
    TChatSendEditor::BuildChatData(chatData, c.text, font);
    EXPECT_EQ(ItemLines(chatData), c.items);
    // Both fonts are expected even for the row that is nothing but a link, which is why its item
    // has f1 and not f0. The assertion also guards the two GetItem calls below.
    ASSERT_EQ(chatData.FontList()->GetCount(), 2);
    const TChatFont& plain = *chatData.FontList()->GetItem(0);
    const TChatFont& link = *chatData.FontList()->GetItem(1);
    EXPECT_EQ(plain.Color, 0x808080);
    EXPECT_FALSE(plain.Style.Contains(fsUnderline));
    // The link font differs from the given one in colour and underline but keeps its name.
    EXPECT_EQ(link.Color, kChatLinkColor);
    EXPECT_TRUE(link.Style.Contains(fsUnderline));
    EXPECT_EQ(link.Name, plain.Name);
    EXPECT_EQ(ReadBack(chatData), c.items);
  }
}

// The editor's content as the message other clients receive.
TEST_F(ChatEditorDataTest, GetChatDataGivesTheItemsOtherClientsRead) {
  QTemporaryDir folder;
  // The pixels are left unset, as only a loadable picture is needed.
  QImage(30, 30, QImage::Format_ARGB32).save(folder.filePath(QStringLiteral("Unknown.png")));
  // This face has a picture and a shortcut but is never added to FaceList(). It stands for an
  // emoticon whose token finds no match, and the last row expects no item for it.
  TFace unknown;
  unknown.SetFileName(QStringLiteral("Unknown.png"));
  unknown.ShortCut = QStringLiteral("/unknown");
  unknown.SysFace = true;
  // Makes sure the face really has a picture, so that its absence from the message cannot come
  // from a failed load.
  ASSERT_TRUE(unknown.LoadPicture(folder.path() + QLatin1Char('/')));
  ASSERT_GT(FaceList().GetCount(), 0);
  // A reference into the shared list, used both to fill the editor and to build the expected line.
  TFace& smile = *FaceList().GetItem(0);

  struct Case {
    const char* name;
    // Fills a new editor by the same calls a window would use; the last row captures the two faces
    // by reference, so they have to live as long as the table.
    std::function<void(TChatSendEditor&)> fill;
    QStringList items;
  };
  const std::vector<Case> cases = {
      {"a www. word in the middle",
       [](TChatSendEditor& e) { e.AddTextLines(QStringLiteral("one www.palvo.example three")); },
       {QStringLiteral("TTextChatItem / 'one ' f0"),
        QStringLiteral("TLinkTextChatItem 'www.palvo.example' f1 lteHttp www.palvo.example"),
        QStringLiteral("TTextChatItem ' three' f0")}},
      {"an e-mail word",
       [](TChatSendEditor& e) { e.AddTextLines(QStringLiteral("write ann@example.org")); },
       {QStringLiteral("TTextChatItem / 'write ' f0"),
        QStringLiteral("TLinkTextChatItem 'ann@example.org' f1 lteMailto mailto:ann@example.org")}},
      {"a URL glued to a letter",
       [](TChatSendEditor& e) { e.AddTextLines(QStringLiteral("xhttps://glued.example")); },
       {QStringLiteral("TTextChatItem / 'x' f0"),
        QStringLiteral("TLinkTextChatItem 'https://glued.example' f1 lteHttp https://glued.example")}},
      {"a prefix alone",
       [](TChatSendEditor& e) { e.AddTextLines(QStringLiteral("ftp.")); },
       {QStringLiteral("TTextChatItem / 'ftp.' f0")}},
      {"an empty middle line",
       [](TChatSendEditor& e) { e.AddTextLines(QStringLiteral("first\n\nthird")); },
       {QStringLiteral("TTextChatItem / 'first' f0"), QStringLiteral("TTextChatItem / '' f0"),
        QStringLiteral("TTextChatItem / 'third' f0")}},
      {"a tab",
       [](TChatSendEditor& e) { e.AddTextLines(QStringLiteral("a\tb")); },
       {QStringLiteral("TTextChatItem / 'a' f0"), QStringLiteral("TTabChatItem"),
        QStringLiteral("TTextChatItem 'b' f0")}},
      {"an emoticon, and one whose token matches no face",
       [&](TChatSendEditor& e) {
         e.InsertFace(smile);
         e.InsertFace(unknown);
       },
       {QStringLiteral("TSysFaceChatItem / %1 %2").arg(smile.FileName(), smile.ShortCut)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new editor for each row keeps the content and fonts of one row out of the next.
    TChatSendEditor* editor = NewEditor();
    c.fill(*editor);
    TChatData chatData;
    editor->GetChatData(chatData);
    EXPECT_EQ(ItemLines(chatData), c.items);
    // The received copy must give the same lines as the message itself, including the empty
    // paragraph and the tab.
    EXPECT_EQ(ReadBack(chatData), c.items);
  }
}

// A pasted bitmap goes as a PNG picture of the size the editor shows it at.
TEST_F(ChatEditorDataTest, APastedBitmapIsAPngOfTheFittedSize) {
  TChatSendEditor* editor = NewEditor();
  const QImage wide = BandImage(QSize(800, 100), Qt::white, Qt::darkGreen);
  auto* data = new QMimeData();
  // The clipboard takes ownership of the data in setMimeData, so the test does not delete it.
  data->setImageData(wide);
  QGuiApplication::clipboard()->setMimeData(data);
  editor->paste();
  // The width left for a picture, worked out as the editor is expected to do it. The scroll bar's
  // size hint is used, which does not depend on whether the bar is showing.
  const int limit =
      editor->width() - editor->verticalScrollBar()->sizeHint().width() - TChatSendEditor::kPictureFitMargin;
  const QSize fitted = TQuarvMathfn::ScaleToFit(wide.size(), QSize(limit, TChatSendEditor::kFitHeight));
  // Without a real reduction the checks below could not tell the fitted size from the original
  // one.
  ASSERT_LT(fitted.width(), 800);
  TChatData chatData;
  editor->GetChatData(chatData);
  const QStringList items{
      QStringLiteral("TPictureChatItem / .png %1x%2").arg(fitted.width()).arg(fitted.height())};
  EXPECT_EQ(ItemLines(chatData), items);
  // The item line gives the size shown, while the picture inside keeps all its 800x100 pixels.
  // Only the display is scaled, so nothing is lost for a wider view.
  const auto* picture = dynamic_cast<const TPictureChatItem*>(chatData.ItemList()->GetItem(0));
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->Picture(), nullptr);
  EXPECT_EQ(picture->Picture()->Kind(), TGraphicKind::Png);
  EXPECT_EQ(picture->Picture()->Image().size(), wide.size());
  EXPECT_FALSE(picture->GUID.isEmpty());
  EXPECT_EQ(ReadBack(chatData), items);

  // A wider editor shows it whole again.
  editor->resize(1000, 200);
  // Lets pending resize and layout events run before the content is read again.
  QCoreApplication::processEvents();
  TChatData wider;
  editor->GetChatData(wider);
  // The size is worked out from the editor's present width and not fixed at the paste: with 1000
  // pixels the 800 fit, and the picture is not enlarged beyond them.
  EXPECT_EQ(ItemLines(wider), QStringList{QStringLiteral("TPictureChatItem / .png 800x100")});
}

}  // namespace editordatatest
}  // namespace quarv::chattest

/*
 * Tests chat messages as they are built, written as XML and read back, including content that
 * arrives from other clients. Messages are made either from objects or from XML text, and most
 * checks compare the XML written after a load, so a lost field shows as a difference. The rest
 * covers cloning, fonts, the binaries a message asks for, and how ids from content become file
 * names.
 */
#include "quarv/ChatData.h"

#include <QProcess>

#include "ModelDataTestSupport.h"
#include "quarv/Graphic.h"
#include "util/SafeName.h"

namespace quarv {
namespace {

using datatest::DataTest;

class ChatData : public DataTest {
 protected:
  // The worked example: "Hi" in one font, then a picture.
  static std::unique_ptr<TChatData> Example() {
    // The message id and the font are set by hand because a new message gets an id of its own and
    // a new font takes the menu font, and either would make the written text vary. FontIndex stays
    // at its default and is written as 0.
    auto data = New<TChatData>();
    data->MessageID = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    auto font = New<TChatFont>();
    font->Color = 0;
    font->Name = QStringLiteral("Tahoma");
    font->Size = 9;
    font->Style = TFontStyles();
    data->AddFont(std::move(font));
    auto text = New<TTextChatItem>();
    text->NewLine = true;
    text->Text = QStringLiteral("Hi");
    data->ItemList()->Add(std::move(text));
    auto picture = New<TPictureChatItem>();
    picture->FileExt = QStringLiteral(".png");
    picture->GUID = QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    picture->Width = 30;
    picture->Height = 20;
    data->ItemList()->Add(std::move(picture));
    return data;
  }
  // Builds a whole message around the given items. Without fonts it writes an empty FontList
  // element, so the font fallbacks can be tested as well.
  static QByteArray Wrap(const QByteArray& items, const QByteArray& fonts = QByteArray()) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TChatData IsAutoReply=\"False\" "
           "MessageID=\"M\">\r\n" +
           (fonts.isEmpty() ? QByteArray("<FontList/>") : "<FontList>" + fonts + "</FontList>") +
           "<ItemList>" + items + "</ItemList></TChatData>";
  }
};

// The exact form expected: CR LF line ends, four spaces for each level, and NewLine, which the
// items share, ahead of their other attributes.
const char kExample[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<TChatData IsAutoReply=\"False\" MessageID=\"6F9619FF-8B86-D011-B42D-00C04FC964FF\">\r\n"
    "    <FontList>\r\n"
    "        <TChatFont Color=\"0\" Name=\"Tahoma\" Size=\"9\" Style=\"\"/>\r\n"
    "    </FontList>\r\n"
    "    <ItemList>\r\n"
    "        <TTextChatItem NewLine=\"True\" FontIndex=\"0\" Text=\"Hi\"/>\r\n"
    "        <TPictureChatItem NewLine=\"False\" AutoResize=\"True\" FileExt=\".png\" "
    "GUID=\"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\" Height=\"20\" ShowHint=\"True\" Width=\"30\"/>\r\n"
    "    </ItemList>\r\n"
    "</TChatData>\r\n";

TEST_F(ChatData, WorkedExampleByteForByte) {
  const QByteArray written = Example()->SaveToXmlUtf8(true);
  EXPECT_EQ(written, QByteArray(kExample));

  const QString file = Path(QStringLiteral("example.xml"));
  datatest::WriteAll(file, written);
  QProcess lint;
  // An outside parser confirms that the text is well-formed, so the writer and the reader cannot
  // merely agree on the same mistake. The test needs xmllint to be installed, since a program that
  // does not start fails the wait.
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
  ASSERT_TRUE(lint.waitForFinished(60000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

  TChatData loaded;
  ASSERT_TRUE(loaded.LoadFromReceived(written));
  EXPECT_EQ(loaded.SaveToXmlUtf8(true), written);
  // Reading a received message marks it as Remote, while one created here starts as Local and with
  // a message id of 36 characters.
  EXPECT_EQ(loaded.Origin(), TChatOrigin::Remote);
  EXPECT_EQ(New<TChatData>()->Origin(), TChatOrigin::Local);
  EXPECT_EQ(New<TChatData>()->MessageID.size(), 36);
}

TEST_F(ChatData, EmptyListsAreEmptyElements) {
  TChatData data;
  data.MessageID = QStringLiteral("X");
  data.IsAutoReply = true;
  const QByteArray written = data.SaveToXmlUtf8(true);
  // An empty list is still written, as an empty element, and reads back as a list with no entries.
  EXPECT_TRUE(written.contains(
      "<TChatData IsAutoReply=\"True\" MessageID=\"X\">\r\n    <FontList/>\r\n    <ItemList/>\r\n"))
      << written.toStdString();
  TChatData loaded;
  loaded.LoadFromXmlUtf8(written);
  EXPECT_EQ(loaded.FontList()->GetCount(), 0);
  EXPECT_EQ(loaded.ItemList()->GetCount(), 0);
  EXPECT_TRUE(loaded.IsAutoReply);
}

TEST_F(ChatData, EveryItemKindWritesAndReadsBack) {
  auto data = Example();
  auto link = New<TLinkTextChatItem>();
  // Holds the characters that must be escaped inside an attribute: angle brackets, ampersand and
  // quotes.
  link->Text = QStringLiteral("a <b> & \"c\"");
  link->LinkType = lteHttp;
  link->URL = QStringLiteral("http://example.org/?a=1&b=2");
  link->GroupGUID = QStringLiteral("G");
  data->ItemList()->Add(std::move(link));
  data->ItemList()->Add(New<TTabChatItem>());
  data->ItemList()->Add(New<TDitherChatItem>());
  auto audio = New<TAudioChatItem>();
  audio->FileID = QStringLiteral("F1");
  audio->FileExt = QStringLiteral(".mp3");
  audio->Seconds = 12;
  // This is 2^53 + 1, the first whole number a double cannot hold. Passing through a double would
  // turn the final 3 into a 2.
  audio->SendUserID = 9007199254740993LL;
  audio->RecvUserID = -1;
  data->ItemList()->Add(std::move(audio));
  auto face = New<TSysFaceChatItem>();
  face->FileName = QStringLiteral("Smile.png");
  face->ShortCut = QStringLiteral("/:)");
  data->ItemList()->Add(std::move(face));
  auto result = New<TFileRecvResultChatItem>();
  result->FileID = QStringLiteral("F2");
  result->RecvResult = 3;
  data->ItemList()->Add(std::move(result));
  auto linkPicture = New<TFileExtLinkPictureChatItem>();
  linkPicture->LinkType = lteFile;
  linkPicture->URL = QStringLiteral("/tmp/x.doc");
  data->ItemList()->Add(std::move(linkPicture));
  data->ItemList()->Add(New<TFileExtPictureChatItem>());
  data->ItemList()->Add(New<TLinkPictureChatItem>());
  data->FontList()->GetItem(0)->Style = TFontStyles{fsBold, fsUnderline};
  data->FontList()->GetItem(0)->Color = kChatLinkColor;

  const QByteArray written = data->SaveToXmlUtf8(true);
  EXPECT_TRUE(written.contains("Color=\"14127617\" Name=\"Tahoma\" Size=\"9\" Style=\"fsBold,fsUnderline\""));
  EXPECT_TRUE(
      written.contains("<TLinkTextChatItem NewLine=\"False\" FontIndex=\"0\" Text=\"a &lt;b&gt; &amp; "
                       "&quot;c&quot;\" GroupGUID=\"G\" LinkType=\"lteHttp\""));
  EXPECT_TRUE(
      written.contains("<TAudioChatItem NewLine=\"False\" FileExt=\".mp3\" FileID=\"F1\" RecvUserID=\"-1\" "
                       "Seconds=\"12\" SendUserID=\"9007199254740993\"/>"));
  EXPECT_TRUE(
      written.contains("<TFileRecvResultChatItem NewLine=\"False\" FileID=\"F2\" RecvResult=\"3\"/>"));
  EXPECT_TRUE(written.contains("<TTabChatItem NewLine=\"False\"/>"));
  TChatData loaded;
  ASSERT_TRUE(loaded.LoadFromReceived(written));
  EXPECT_EQ(loaded.SaveToXmlUtf8(true), written);
  // The four are the example's picture and the three file-type and link variants. The system face
  // is a picture on screen but does not count.
  EXPECT_EQ(loaded.ItemList()->GetPictureCount(), 4);
}

// Content from other clients: every message loads and keeps its good items.
TEST_F(ChatData, HostileOrOddMessagesKeepTheirGoodItems) {
  // Each row gives a message and the classes expected to survive, in order. An unknown element is
  // dropped and its neighbours stay. Names match in any case, and ClassName answers with the
  // registered spelling. An unreadable number does not cost the item: the id in the last row has
  // 23 digits, far beyond 64 bits.
  struct Case {
    const char* name;
    QByteArray xml;
    QStringList classes;
  } cases[] = {
      {"unknown item between two known",
       Wrap("<TTextChatItem Text=\"a\"/><TEvilItem URL=\"file:///etc\"/><TTextChatItem Text=\"b\"/>"),
       {"TTextChatItem", "TTextChatItem"}},
      {"lower-case names",
       Wrap("<ttextchatitem Text=\"a\"/><TDITHERCHATITEM/>"),
       {"TTextChatItem", "TDitherChatItem"}},
      {"the base item is no registered class", Wrap("<TBaseChatItem/><TTabChatItem/>"), {"TTabChatItem"}},
      {"unknown style member",
       Wrap("<TTextChatItem/>", "<TChatFont Style=\"fsBold,fsBlink\" Size=\"12\"/>"),
       {"TTextChatItem"}},
      {"font indexes outside the list",
       Wrap("<TTextChatItem FontIndex=\"-1\"/><TTextChatItem FontIndex=\"99\"/>", "<TChatFont Name=\"A\"/>"),
       {"TTextChatItem", "TTextChatItem"}},
      {"bad numbers",
       Wrap("<TAudioChatItem Seconds=\"x\" SendUserID=\"99999999999999999999999\"/>"),
       {"TAudioChatItem"}},
  };
  for (const Case& c : cases) {
    TChatData data;
    EXPECT_TRUE(data.LoadFromReceived(c.xml)) << c.name;
    QStringList classes;
    for (int i = 0; i < data.ItemList()->GetCount(); ++i) classes << data.ItemList()->GetItem(i)->ClassName();
    EXPECT_EQ(classes, c.classes) << c.name;
    // Writing and loading again gives the same message.
    TChatData again;
    // The first load settles whatever was odd, so from then on writing and loading must change
    // nothing.
    again.LoadFromReceived(data.SaveToXmlUtf8(true));
    EXPECT_EQ(again.SaveToXmlUtf8(true), data.SaveToXmlUtf8(true)) << c.name;
  }

  TChatData styled;
  // The index refers to the row with the unknown style member, and 4 below to the one with the
  // font indexes, so new rows belong at the end of the table. Only fsBlink is lost; fsBold and the
  // size stay.
  styled.LoadFromReceived(cases[3].xml);
  EXPECT_EQ(styled.FontList()->GetItem(0)->Style, TFontStyles{fsBold});
  EXPECT_EQ(styled.FontList()->GetItem(0)->Size, 12);

  TChatData indexed;
  indexed.LoadFromReceived(cases[4].xml);
  for (int i = 0; i < 2; ++i) {
    const auto* item = static_cast<const TTextChatItem*>(indexed.ItemList()->GetItem(i));
    // Both -1 and 99 fall back to the first font. Comparing addresses shows that FontOf hands out
    // the list's own font, not a copy.
    EXPECT_EQ(&indexed.FontOf(*item), indexed.FontList()->GetItem(0));
  }
  TChatData noFonts;
  // With no font in the list there is no first one to fall back on, and a default font answers
  // instead.
  noFonts.LoadFromReceived(Wrap("<TTextChatItem FontIndex=\"3\"/>"));
  EXPECT_EQ(noFonts.FontOf(*static_cast<const TTextChatItem*>(noFonts.ItemList()->GetItem(0))).Name,
            TChatFont().Name);

  // A font without attributes is the menu font.
  TChatData bare;
  bare.LoadFromReceived(Wrap("", "<TChatFont/>"));
  ASSERT_EQ(bare.FontList()->GetCount(), 1);
  EXPECT_TRUE(bare.FontList()->GetItem(0)->SameAs(TChatFont()));

  // Bytes that are no XML at all: no item, an answer of false.
  TChatData broken;
  EXPECT_FALSE(broken.LoadFromReceived("<TChatData><ItemList><TTextChatItem"));
}

// A chat message is a document whose root is TChatData (in any case);
// anything else is refused and read as nothing, and a received payload
// that carries text becomes that text.
TEST_F(ChatData, OnlyATChatDataRootIsAChatMessage) {
  // The rows separate the root from its surroundings: a TChatData inside a comment does not count,
  // a declaration alone has no root, and a TChatFont root is refused although it contains a valid
  // item. The accepted row holds one item, hence the expected count of 1 or 0.
  struct Case {
    const char* payload;
    bool chat;
  } cases[] = {
      {"hello alice", false},
      {"", false},
      {"<x>", false},
      {"<!-- <TChatData/> -->", false},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", false},
      {"<TChatFont><ItemList><TTextChatItem Text=\"a\"/></ItemList></TChatFont>", false},
      {"<tchatdata MessageID=\"m\"><ItemList><TTextChatItem Text=\"a\"/></ItemList></tchatdata>", true},
  };
  for (const Case& c : cases) {
    TChatData data;
    EXPECT_EQ(data.LoadFromReceived(c.payload), c.chat) << c.payload;
    EXPECT_EQ(data.ItemList()->GetCount(), c.chat ? 1 : 0) << c.payload;
    // The origin is Remote even when the content was refused.
    EXPECT_EQ(data.Origin(), TChatOrigin::Remote);
  }
  // The XML breaks off inside an attribute, so it cannot be read as a message. The payload then
  // becomes a single text item, markup included, on a new line and without a font. The message id
  // comes from the second argument, as the payload gives none that can be used.
  TChatData text;
  ASSERT_TRUE(
      text.LoadReceivedPayload("<TChatData><ItemList><TTextChatItem Text=\"cut", QStringLiteral("id-1")));
  ASSERT_EQ(text.ItemList()->GetCount(), 1);
  const auto* item = static_cast<const TTextChatItem*>(text.ItemList()->GetItem(0));
  EXPECT_EQ(item->Text, QStringLiteral("<TChatData><ItemList><TTextChatItem Text=\"cut"));
  EXPECT_TRUE(item->NewLine);
  EXPECT_EQ(text.MessageID, QStringLiteral("id-1"));
  EXPECT_EQ(text.FontList()->GetCount(), 0);
  // A payload of nothing but spaces, tabs and line ends carries no text, so the answer is false
  // and no item is made.
  TChatData blank;
  EXPECT_FALSE(blank.LoadReceivedPayload(" \t\r\n", QStringLiteral("id-2")));
  EXPECT_EQ(blank.ItemList()->GetCount(), 0);
}

TEST_F(ChatData, CloneCopiesValuesNotGraphics) {
  auto data = Example();
  // Index 1 is the picture, since the example puts the text first.
  auto* picture = static_cast<TPictureChatItem*>(data->ItemList()->GetItem(1));
  auto graphic = std::make_unique<TGraphic>(TGraphicKind::Png);
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  graphic->SetImage(image);
  picture->SetPicture(std::move(graphic));
  data->SetOrigin(TChatOrigin::Remote);

  std::unique_ptr<TChatData> copy = data->CloneAs<TChatData>();
  EXPECT_EQ(copy->SaveToXmlUtf8(true), data->SaveToXmlUtf8(true));
  // The origin needs a check of its own because the XML does not contain it, so equal XML says
  // nothing about it.
  EXPECT_EQ(copy->Origin(), TChatOrigin::Remote);
  const auto* copied = dynamic_cast<const TPictureChatItem*>(copy->ItemList()->GetItem(1));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, picture);
  // The copy has the picture's attributes but not its loaded image, so whoever uses the clone has
  // to load the picture again.
  EXPECT_EQ(copied->Picture(), nullptr);
}

TEST_F(ChatData, PicturesAndReceivedBinaries) {
  TChatData data;
  data.ItemList()->Add(New<TTextChatItem>());
  // Takes the base class, so the derived pictures go through the same helper and get their GUID in
  // one place.
  auto add = [](TChatData& to, std::unique_ptr<TPictureChatItem> item, const char* guid) {
    item->GUID = QString::fromLatin1(guid);
    to.ItemList()->Add(std::move(item));
  };
  add(data, New<TPictureChatItem>(), "P1");
  add(data, New<TFileExtPictureChatItem>(), "Icons/.doc");
  add(data, New<TLinkPictureChatItem>(), "P2");
  add(data, New<TFileExtLinkPictureChatItem>(), "Icons/.pdf");
  auto audio = New<TAudioChatItem>();
  audio->FileID = QStringLiteral("V1");
  data.ItemList()->Add(std::move(audio));
  // The two file-type icons count as pictures here, yet they are left out of the requests below,
  // because their GUID names an icon and not something received.
  EXPECT_EQ(data.ItemList()->GetPictureCount(), 4);
  QStringList asked;
  data.ForEachRecvBinary(
      [&](int type, const QString& id) { asked << QStringLiteral("%1:%2").arg(type).arg(id); });
  // Pictures are reported with type 2 and audio with type 3, in the order of the items.
  EXPECT_EQ(asked, (QStringList{QStringLiteral("2:P1"), QStringLiteral("2:P2"), QStringLiteral("3:V1")}));

  // Only a file-type icon: nothing to ask for.
  TChatData icons;
  add(icons, New<TFileExtLinkPictureChatItem>(), "Icons/.pdf");
  int count = 0;
  icons.ForEachRecvBinary([&](int, const QString&) { ++count; });
  EXPECT_EQ(count, 0);
}

// Ids and extensions from received content become local file names only by
// the one rule.
TEST_F(ChatData, PathsFromContent) {
  // The rows spell out the rule. Only the part after the last slash or backslash is kept, and a
  // leading dot becomes an underscore. The extension is added even if the id seems to have one. It
  // needs a dot with something after it and no slash; eight characters after the dot are accepted,
  // ten are refused.
  struct Case {
    const char* id;
    const char* ext;
    const char* name;  // null: refused
  } cases[] = {
      {"../x", ".png", "x.png"},
      {"a/b", ".png", "b.png"},
      {"a\\b", ".gif", "b.gif"},
      {"", ".png", nullptr},
      {".", ".png", nullptr},
      {"..", ".png", nullptr},
      {".hidden", ".png", "_hidden.png"},
      {"x.png", ".jpg", "x.png.jpg"},
      {"x", ".exe5678901", nullptr},
      {"x", ".abcd5678", "x.abcd5678"},
      {"x", "", nullptr},
      {"x", ".", nullptr},
      {"x", ".p/g", nullptr},
      {"x", "png", nullptr},
      {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", ".png", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}.png"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> name = palvo::util::ReceivedBinaryFileName(c.id, c.ext);
    EXPECT_EQ(name.has_value(), c.name != nullptr) << c.id << " " << c.ext;
    // A failed EXPECT above does not stop the loop, so both sides are checked before they are
    // read.
    if (name && c.name) {
      EXPECT_EQ(*name, c.name);
    }
    TPictureChatItem item;
    item.GUID = QString::fromLatin1(c.id);
    item.FileExt = QString::fromLatin1(c.ext);
    const QString path = item.PictureFileIn(QStringLiteral("/data/Images"));
    // The picture item must follow the same rule as the function: the folder plus the name, or an
    // empty path when the name is refused.
    EXPECT_EQ(path, c.name ? QStringLiteral("/data/Images/") + QString::fromLatin1(c.name) : QString())
        << c.id;
  }
}

// Splits the link types into those that act on this computer, such as opening a file or a folder,
// and those that do not. A web or mail link is not a local action, and neither is the value for no
// link.
TEST_F(ChatData, LocalActionLinks) {
  for (TLinkTypeEnum t :
       {lteFile, lteFileLocation, lteDirectory, lteFileForward, ltePostCoreCmd, lteQMsgClass}) {
    EXPECT_TRUE(IsLocalActionLink(t)) << t;
  }
  for (TLinkTypeEnum t : {lteNone, lteHttp, lteMailto}) EXPECT_FALSE(IsLocalActionLink(t)) << t;
}

}  // namespace
}  // namespace quarv

/*
 * Pins down how XML is escaped, read and written, mostly by sending text through and comparing the
 * result exactly. The escaping helpers come first, then documents built in memory, saved and
 * loaded into a second document, and finally streams and files. The reader accepts some input that
 * a strict XML parser refuses, and those results are fixed here next to the inputs that must raise
 * the typed error. Names, CDATA and nesting depth are tested from both sides, so that whatever the
 * writer puts out can be read back equal.
 */
#include "quarv/XmlDocument.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "TestSupport.h"
#include "quarv/RefMemoryStream.h"

namespace quarv {
namespace {

TEST(XmlText, EncodesTheEightCharactersAndDecodesThemBack) {
  // Contains each escaped character once, followed by a Chinese one that must stay plain UTF-8.
  // Tab and line breaks become references because XML parsers may turn them into spaces inside
  // attribute values.
  const QString text = QStringLiteral("a\tb\nc\rd\"e'f&g<h>i 中");
  const QByteArray encoded = XmlEncodeText(text);
  EXPECT_EQ(encoded, QByteArray("a&#x09;b&#x0A;c&#x0D;d&quot;e&apos;f&amp;g&lt;h&gt;i ") +
                         QString(QStringLiteral("中")).toUtf8());
  EXPECT_EQ(XmlDecodeText(encoded), text);
  EXPECT_TRUE(XmlEncodeText(QString()).isEmpty());
}

TEST(XmlText, DecodesReferenceForms) {
  // Named references and the "x" of a hexadecimal one are read in either case. 57343 is 0xDFFF,
  // the last surrogate, and 0x110000 is one past the last code point, so neither is a character
  // and both stay as text.
  struct Case {
    const char* in;
    QString out;
  } cases[] = {
      {"&#65;&#x42;&#X43;", QStringLiteral("ABC")},
      {"&LT;&Gt;&AMP;&QUOT;&Apos;", QStringLiteral("<>&\"'")},
      {"x&#x4E2D;y", QStringLiteral("x中y")},
      // Beyond plane 0: a surrogate pair, never a cut-off code unit.
      {"&#x1F600;", QString::fromUcs4(U"\U0001F600")},
      // Unreadable references stay as they stand.
      {"a&nbsp;b", QStringLiteral("a&nbsp;b")},
      {"a&;b", QStringLiteral("a&;b")},
      {"&#xZZ;&#12a;", QStringLiteral("&#xZZ;&#12a;")},
      {"&#x110000;", QStringLiteral("&#x110000;")},
      {"&#xD800;&#57343;", QStringLiteral("&#xD800;&#57343;")},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlDecodeText(c.in), c.out) << c.in;
  // An "&" with no semicolon after it raises, whereas "&;" above is kept.
  EXPECT_THROW(XmlDecodeText("a & b"), EXmlException);
}

TXmlDocument SampleDocument() {
  TXmlDocument doc(QStringLiteral("root"));
  // The "<" makes sure that a saved sample shows escaping.
  doc.Root()->GetOrAddAttribute(QStringLiteral("a"))->SetValue(QStringLiteral("1 < 2"));
  doc.Root()->AddChild(QStringLiteral("item"))->SetValue(QStringLiteral("x"));
  return doc;
}

TEST(XmlDocument, WritesFormattedAndUnformatted) {
  TXmlDocument doc = SampleDocument();
  // Formatted output indents by four spaces and ends lines in "\r\n"; an element with only text
  // stays on one line.
  EXPECT_EQ(doc.SaveToUtf8(), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                         "<root a=\"1 &lt; 2\">\r\n"
                                         "    <item>x</item>\r\n"
                                         "</root>\r\n"));
  // Drops every line break, including the one after the header.
  doc.SetFormatted(false);
  EXPECT_EQ(doc.SaveToUtf8(), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                         "<root a=\"1 &lt; 2\"><item>x</item></root>"));
  doc.SetWriteHeader(false);
  EXPECT_EQ(doc.SaveToUtf8(), QByteArray("<root a=\"1 &lt; 2\"><item>x</item></root>"));
}

TEST(XmlDocument, ReadsItsOwnTextBack) {
  TXmlDocument doc;
  // Loads the formatted form, so the line breaks and indents reach the parser as text of the root.
  doc.LoadFromUtf8(SampleDocument().SaveToUtf8());
  ASSERT_NE(doc.Root(), nullptr);
  EXPECT_EQ(doc.Root()->GetName(), QStringLiteral("root"));
  // Lookups ignore case: "A" finds the attribute written as "a".
  EXPECT_EQ(doc.Root()->FindAttribute(QStringLiteral("A"))->GetValue(), QStringLiteral("1 < 2"));
  ASSERT_EQ(doc.Root()->Nodes().Count(), 1);
  EXPECT_EQ(doc.Root()->FindChild(QStringLiteral("ITEM"))->GetValue(), QStringLiteral("x"));
  // The last text segment of root is the line break before its end tag.
  EXPECT_EQ(doc.Root()->GetValue(), QStringLiteral("\r\n"));
}

TEST(XmlDocument, ParserQuirks) {
  // Loaded again and again below; each successful load replaces the earlier tree.
  TXmlDocument doc;
  doc.LoadFromUtf8("<a><!-- note --><b/></a>");
  ASSERT_EQ(doc.Root()->Nodes().Count(), 1);
  // The comment before it leaves no node, so "b" is at index 0.
  EXPECT_EQ(doc.Root()->Nodes().GetItem(0)->GetName(), QStringLiteral("b"));
  EXPECT_TRUE(doc.Root()->GetValue().isEmpty());

  // Only a space separates the name: a tab makes the whole tag the name.
  doc.LoadFromUtf8("<a\tb=\"1\"/>");
  EXPECT_EQ(doc.Root()->RawName(), QByteArray("a\tb=\"1\""));
  EXPECT_EQ(doc.Root()->Attributes().Count(), 0);

  doc.LoadFromUtf8("just text <!-- and a comment -->");
  // Null rather than an empty node, and the root of the previous load is gone, so callers have to
  // test for it.
  EXPECT_EQ(doc.Root(), nullptr);

  // The end tag's name is not compared; open elements at the end stay.
  doc.LoadFromUtf8("<a></b>");
  // "</b>" closes "a" without complaint.
  EXPECT_EQ(doc.Root()->GetName(), QStringLiteral("a"));
  doc.LoadFromUtf8("<a><b><c>");
  EXPECT_EQ(doc.Root()->Nodes().GetItem(0)->Nodes().GetItem(0)->GetName(), QStringLiteral("c"));

  // A second top-level element replaces the first; a later text replaces an earlier one.
  doc.LoadFromUtf8("<first/><second>one<x/>two</second>");
  EXPECT_EQ(doc.Root()->GetName(), QStringLiteral("second"));
  EXPECT_EQ(doc.Root()->GetValue(), QStringLiteral("two"));

  // CDATA is raw text; an empty section changes nothing.
  doc.LoadFromUtf8("<a><![CDATA[1 < 2 &amp;]]></a>");
  EXPECT_TRUE(doc.Root()->IsCData());
  // The reference is not decoded, because inside CDATA it is ordinary text.
  EXPECT_EQ(doc.Root()->GetValue(), QStringLiteral("1 < 2 &amp;"));
  doc.LoadFromUtf8("<a>t<![CDATA[]]></a>");
  EXPECT_EQ(doc.Root()->GetValue(), QStringLiteral("t"));

  // Attributes of the same name are all kept; lookups find the first.
  doc.LoadFromUtf8("<a x=\"1\" X=\"2\" y = '3' z=\"&lt;\"/>");
  // "x" and "X" both count. Spaces around "=" and single quotes are accepted.
  EXPECT_EQ(doc.Root()->Attributes().Count(), 4);
  EXPECT_EQ(doc.Root()->FindAttribute(QStringLiteral("x"))->GetValue(), QStringLiteral("1"));
  EXPECT_EQ(doc.Root()->FindAttribute(QStringLiteral("Y"))->GetValue(), QStringLiteral("3"));
  EXPECT_EQ(doc.Root()->FindAttribute(QStringLiteral("z"))->GetValue(), QStringLiteral("<"));
}

TEST(XmlDocument, MixedQuotesReadTheirOwnValues) {
  TXmlDocument doc;
  // A value ends at the kind of quote that opened it, so the double quotes inside the last one
  // belong to it.
  doc.LoadFromUtf8("<a x='1' y=\"2\" s='say \"hi\"'/>");
  EXPECT_EQ(doc.Root()->FindAttribute(QStringLiteral("x"))->GetValue(), QStringLiteral("1"));
  EXPECT_EQ(doc.Root()->FindAttribute(QStringLiteral("y"))->GetValue(), QStringLiteral("2"));
  EXPECT_EQ(doc.Root()->FindAttribute(QStringLiteral("s"))->GetValue(), QStringLiteral("say \"hi\""));
  // Written back in double quotes, still well-formed.
  EXPECT_EQ(doc.SaveToUtf8().split('\n').at(1),
            QByteArray("<a x=\"1\" y=\"2\" s=\"say &quot;hi&quot;\"/>\r"));
}

TEST(XmlDocument, MalformedInputRaisesTheTypedError) {
  const char* cases[] = {
      "</a>",               // end tag with nothing open
      "<a><![CDATA[x</a>",  // unterminated CDATA
      "<a",                 // unterminated tag
      "<a><!-- x </a>",     // unterminated comment
      "<!DOCTYPE a><a/>",   // a declaration needs its "-->"
      "<>",                 // empty tag
      "< a/>",              // tag starting with a space
      "<a =\"1\"/>",        // attribute without a name
      "<a b=1/>",           // value without quotes
      "<a b=\"1/>",         // value without its closing quote
      "<a b=\"x>y\"/>",     // ">" inside a value ends the tag early
  };
  for (const char* text : cases) {
    // A new document for each text, so no case depends on what an earlier one left behind.
    TXmlDocument doc;
    EXPECT_THROW(doc.LoadFromUtf8(text), EXmlException) << text;
  }
  // The document keeps what was built before the fault.
  TXmlDocument doc;
  // "</c>" closes "a" because end tag names are not compared; "</d>" then finds nothing open and
  // raises. By then "a" and its child "b" are in the tree.
  EXPECT_THROW(doc.LoadFromUtf8("<a><b/></c></d>"), EXmlException);
  ASSERT_NE(doc.Root(), nullptr);
  EXPECT_EQ(doc.Root()->Nodes().Count(), 1);
}

TEST(XmlDocument, NamesAreRefusedOrReadBackEqual) {
  // Tags whose name the writer could not put back: an element without a
  // name (a tab is trimmed away) and one that would become an instruction.
  for (const char* text : {"<a><\t/></a>", "<a><\x01?x/></a>", "<a/ >", "<a><\x01!b></b></a>"}) {
    TXmlDocument doc;
    EXPECT_THROW(doc.LoadFromUtf8(text), EXmlException) << text;
  }

  TXmlNode node;
  // Each of these would read back as something else: "a b" as an element "a" with more after it,
  // "x/" as an empty element "x", and a leading "?", "!" or "/" as another kind of tag. Blanks and
  // control characters at the ends would be trimmed away.
  for (const QString& name :
       {QString(), QStringLiteral(" a"), QStringLiteral("a\x01"), QStringLiteral("a b"), QStringLiteral("?x"),
        QStringLiteral("!x"), QStringLiteral("/x"), QStringLiteral("x/")}) {
    EXPECT_THROW(node.SetName(name), EXmlException) << name.toStdString();
    EXPECT_THROW(node.AddChild(name), EXmlException) << name.toStdString();
  }
  // An attribute name would be split at "=", so that is refused, while a space inside is allowed,
  // as the list further down shows.
  for (const QString& name : {QString(), QStringLiteral("a=b"), QStringLiteral("a\x01")})
    EXPECT_THROW(node.GetOrAddAttribute(name), EXmlException) << name.toStdString();
  // A refused name leaves nothing behind: no half-made child or attribute was added.
  EXPECT_EQ(node.Nodes().Count(), 0);
  EXPECT_EQ(node.Attributes().Count(), 0);
  // A new document's root has no name until it gets one.
  EXPECT_THROW(TXmlDocument().SaveToUtf8(), EXmlException);

  // Every name taken is written so that it reads back the same.
  const QString elementNames[] = {QStringLiteral("a\tb"), QStringLiteral("a<b>"), QStringLiteral("中文"),
                                  QStringLiteral("a=\"1\""), QStringLiteral("x/y")};
  const QString attributeNames[] = {QStringLiteral("a b"), QStringLiteral("x'y"), QStringLiteral("/中")};
  TXmlDocument doc(QStringLiteral("root"));
  // The name serves as the value as well, so one array checks both.
  for (const QString& name : elementNames) doc.Root()->AddChild(name)->SetValue(name);
  for (const QString& name : attributeNames) doc.Root()->GetOrAddAttribute(name)->SetValue(name);
  for (bool formatted : {true, false}) {
    doc.SetFormatted(formatted);
    TXmlDocument again;
    again.LoadFromUtf8(doc.SaveToUtf8());
    // Asserted before the loop, which uses the count to index elementNames.
    ASSERT_EQ(again.Root()->Nodes().Count(), static_cast<int>(std::size(elementNames)));
    for (int i = 0; i < again.Root()->Nodes().Count(); ++i) {
      EXPECT_EQ(again.Root()->Nodes().GetItem(i)->GetName(), elementNames[i]);
      EXPECT_EQ(again.Root()->Nodes().GetItem(i)->GetValue(), elementNames[i]);
    }
    for (const QString& name : attributeNames)
      EXPECT_EQ(again.Root()->FindAttribute(name)->GetValue(), name) << name.toStdString();
  }
}

TEST(XmlDocument, CDataThatCannotStandAsItIsIsWrittenEscaped) {
  TXmlDocument doc(QStringLiteral("root"));
  TXmlNode* text = doc.Root()->AddChild(QStringLiteral("text"));
  text->SetIsCData(true);
  // A CDATA section ends at the first "]]>", so this text written raw would be cut after "a".
  text->SetValue(QStringLiteral("a]]>b <c>"));
  TXmlAttribute* attribute = doc.Root()->GetOrAddAttribute(QStringLiteral("v"));
  attribute->SetIsCData(true);
  // Written raw, the inner quote would end the attribute's value early.
  attribute->SetValue(QStringLiteral("say \"<hi>\""));
  TXmlDocument again;
  again.LoadFromUtf8(doc.SaveToUtf8());
  // The values must match; whether the CDATA flag survives is not checked.
  EXPECT_EQ(again.Root()->FindChild(QStringLiteral("text"))->GetValue(), QStringLiteral("a]]>b <c>"));
  EXPECT_EQ(again.Root()->FindAttribute(QStringLiteral("v"))->GetValue(), QStringLiteral("say \"<hi>\""));
}

TEST(XmlDocument, NestingIsLimitedWhenReadBuiltAndWritten) {
  // Builds open tags only, which the reader accepts: 3 levels with "<a/>" give "<a><a><a/>". Both
  // innermost forms are tried because an empty element also counts as a level.
  const auto nested = [](int levels, const char* innermost) {
    return QByteArray("<a>").repeated(levels - 1) + innermost;
  };
  for (const char* innermost : {"<a>", "<a/>"}) {
    TXmlDocument doc;
    // Exactly the limit must load without an error.
    doc.LoadFromUtf8(nested(kMaxXmlDepth, innermost));
    try {
      // Far beyond the limit, so a reader that recursed once per level without checking could run
      // out of stack.
      doc.LoadFromUtf8(nested(100000, innermost));
      ADD_FAILURE() << "100,000 levels read";
    } catch (const EXmlException& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("nested deeper than 256"))) << e.what();
    }
  }

  TXmlDocument built(QStringLiteral("a"));
  TXmlNode* node = built.Root();
  // The root is level 1, so adding starts at 2 and the last node stands at the limit.
  for (int level = 2; level <= kMaxXmlDepth; ++level) node = node->AddChild(QStringLiteral("a"));
  EXPECT_EQ(node->Depth(), kMaxXmlDepth);
  EXPECT_THROW(node->AddChild(QStringLiteral("a")), EXmlException);
  // The name "b" does not exist yet, so this too would have to add a child, and the same limit
  // applies.
  EXPECT_THROW(node->GetOrAddChild(QStringLiteral("b")), EXmlException);
  TXmlDocument again;
  // A tree of the greatest allowed depth survives being saved and loaded.
  again.LoadFromUtf8(built.SaveToUtf8());

  // A tree appended by hand past the limit is refused, not written.
  node->Nodes().Append(std::make_unique<TXmlNode>(node))->SetName(QStringLiteral("a"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("deep.xml"));
  EXPECT_THROW(built.SaveToFile(path), EXmlException);
  // The refused save leaves no partial file.
  EXPECT_FALSE(QFile::exists(path));
}

TEST(XmlDocument, ElementsAndAttributes) {
  // A node works without a document around it.
  TXmlNode node;
  node.SetName(QStringLiteral("n"));
  TXmlAttribute* a = node.GetOrAddAttribute(QStringLiteral("Count"));
  // The same pointer comes back, so a name that differs only in case adds no second attribute.
  EXPECT_EQ(node.GetOrAddAttribute(QStringLiteral("count")), a);
  EXPECT_TRUE(node.HasAttribute(QStringLiteral("COUNT")));
  EXPECT_FALSE(node.HasAttribute(QStringLiteral("other")));
  TXmlNode* c1 = node.AddChild(QStringLiteral("c"));
  TXmlNode* c2 = node.AddChild(QStringLiteral("c"));
  // AddChild makes a new element even if the name is taken, while GetOrAddChild returns the first
  // match.
  EXPECT_NE(c1, c2);
  EXPECT_EQ(node.GetOrAddChild(QStringLiteral("C")), c1);
  EXPECT_EQ(c2->Parent(), &node);

  a->SetIntValue(-42);
  EXPECT_EQ(a->GetInt64Value(), -42);
  a->SetValue(QStringLiteral("abc"));
  // Text that is not a number reads as 0 instead of raising.
  EXPECT_EQ(a->GetInt64Value(), 0);
  // Values are written in short form: 0.1 has no trailing digits, and an exponent has a capital E
  // without a plus sign or padding. 123456789012345 stays plain with its 15 digits, while 1e15
  // needs a sixteenth and becomes 1E15. On the small side 0.0001 is still plain, but 1.5e-7 is
  // not.
  struct FloatCase {
    double value;
    const char* text;
  } floats[] = {{1.5, "1.5"},
                {0.1, "0.1"},
                {-2.25, "-2.25"},
                {1e15, "1E15"},
                {1.5e-7, "1.5E-7"},
                {0.0001, "0.0001"},
                {123456789012345.0, "123456789012345"},
                {0, "0"}};
  for (const FloatCase& f : floats) {
    a->SetFloatValue(f.value);
    EXPECT_EQ(a->RawValue(), QByteArray(f.text)) << f.value;
  }
  a->SetIsCData(true);
  a->SetValue(QStringLiteral("<raw>"));
  // With the flag set the value is kept as it is, without escaping.
  EXPECT_EQ(a->RawValue(), QByteArray("<raw>"));
  a->SetIntValue(1);
  // Setting a number clears the flag.
  EXPECT_FALSE(a->IsCData());
}

TEST(XmlDocument, LoadsFromStreams) {
  const QByteArray text("<a v=\"1\"/>");
  TRefMemoryStream ref(text.constData(), text.size());
  TXmlDocument doc;
  doc.LoadFromStream(ref);
  EXPECT_EQ(doc.Root()->FindAttribute(QStringLiteral("v"))->GetValue(), QStringLiteral("1"));
  // The stream cannot be resized or written. Resizing raises, but write follows the QIODevice rule
  // and returns -1.
  EXPECT_THROW(ref.SetSize(3), EAssertionFailed);
  EXPECT_EQ(ref.write("x", 1), -1);

  // A stream that is not at its start gives the rest.
  QByteArray data("junk<b/>");
  QBuffer buffer(&data);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  // Skips the four bytes of "junk", which leaves "<b/>" to be read.
  buffer.seek(4);
  doc.LoadFromStream(buffer);
  EXPECT_EQ(doc.Root()->GetName(), QStringLiteral("b"));

  // A file that cannot be opened raises its own error type, not the parser's.
  EXPECT_THROW(doc.LoadFromFile(QStringLiteral("/nonexistent/x.xml")), EFOpenError);
}

TEST(XmlDocument, WrittenFilesAreWellFormed) {
  QTemporaryDir dir;
  TXmlDocument doc(QStringLiteral("root"));
  TXmlNode* root = doc.Root();
  root->GetOrAddAttribute(QStringLiteral("text"))
      ->SetValue(QStringLiteral("tab\tline\r\n\"quoted\" 'single' & <tag> 中文"));
  TXmlNode* child = root->AddChild(QStringLiteral("child"));
  child->AddChild(QStringLiteral("empty"));
  TXmlNode* data = child->AddChild(QStringLiteral("data"));
  data->SetIsCData(true);
  data->SetValue(QStringLiteral("<b>bold</b> & more"));
  root->AddChild(QStringLiteral("text"))->SetValue(QStringLiteral("a < b"));
  const QString path = dir.filePath(QStringLiteral("doc.xml"));
  doc.SaveToFile(path);
  // Judged by an outside parser, because this reader also accepts text that is not well-formed and
  // would prove too little.
  EXPECT_TRUE(test::XmllintAccepts(path));

  // Read back and written again: still well-formed, same values.
  TXmlDocument again;
  again.LoadFromFile(path);
  // Compared with the original tree, which is still alive, so no expected text has to be repeated.
  EXPECT_EQ(again.Root()->FindAttribute(QStringLiteral("text"))->GetValue(),
            root->FindAttribute(QStringLiteral("text"))->GetValue());
  EXPECT_EQ(again.Root()->FindChild(QStringLiteral("child"))->FindChild(QStringLiteral("data"))->GetValue(),
            QStringLiteral("<b>bold</b> & more"));
  const QString path2 = dir.filePath(QStringLiteral("again.xml"));
  // This tree came from the parser and also holds the line breaks of the first file as text, so it
  // tests the writer on different input.
  again.SaveToFile(path2);
  EXPECT_TRUE(test::XmllintAccepts(path2));
}

}  // namespace
}  // namespace quarv

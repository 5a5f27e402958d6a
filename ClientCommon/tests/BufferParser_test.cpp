/*
 * Checks the XML reader at two levels: BufferParser, which turns a complete text into an element
 * tree, and ElementStream, which takes chunks and reports the root, its direct children and the
 * end to a listener. The tree tests compare child lists or the text written back by ToString. The
 * refusal tests tell text that merely stops too early (IncompleteParse) from text that is rejected
 * (ParserError with an expat code and message). The stream tests record events as strings and
 * compare the whole sequence.
 */
#include "xml/BufferParser.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using judo::CDATA;
using judo::Element;
using judo::ElementStream;
using judo::Node;
using ParserError = ElementStream::exception::ParserError;
using IncompleteParse = ElementStream::exception::IncompleteParse;

// The children of e as "name" for elements and "'text'" for text nodes.
std::vector<std::string> Children(const Element& e) {
  std::vector<std::string> out;
  for (Node* n : e) {
    // The quotes keep a text node b apart from an element b. The cast relies on the kind tested
    // just before it.
    out.push_back(n->GetKind() == Node::KindCDATA ? "'" + static_cast<CDATA*>(n)->GetText() + "'"
                                                  : n->GetName());
  }
  return out;
}

using Texts = std::vector<std::string>;

// Returns the error by value so that the caller can check its code and message. If the text parses
// or something else is thrown, the test is marked as failed and a default error comes back, so the
// caller's loop goes on to its next case.
ParserError ExpectParserError(const std::string& text) {
  try {
    BufferParser::Parse(text.c_str());
  } catch (const ParserError& e) {
    return e;
  } catch (...) {
    ADD_FAILURE() << "other exception for " << text;
    return {};
  }
  ADD_FAILURE() << "parsed: " << text;
  return {};
}

TEST(BufferParser, BuildsTheWholeTree) {
  auto root = BufferParser::Parse("<a x='1'><b>t</b></a>");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetName(), "a");
  EXPECT_EQ(root->GetAttrib("x"), "1");
  EXPECT_EQ(Children(*root), Texts{"b"});
  EXPECT_EQ(Children(*root->FindElement("b")), Texts{"'t'"});
}

TEST(BufferParser, KeepsDocumentOrderOfTextAndElements) {
  auto root = BufferParser::Parse("<a>x<b/>y</a>");
  // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(Children(*root), (Texts{"'x'", "b", "'y'"}));
  EXPECT_EQ(root->ToString(), "<a>x<b/>y</a>");
}

// Expat hands over a decoded reference as a piece of its own, so x&amp;y arrives as three pieces.
// Directly under the root these stay three nodes; inside c they are joined into one.
TEST(BufferParser, TextUnderTheRootStaysInPiecesDeeperTextMerges) {
  auto root = BufferParser::Parse("<a>x&amp;y<c>x&amp;y&lt;z</c></a>");
  EXPECT_EQ(Children(*root), (Texts{"'x'", "'&'", "'y'", "c"}));
  EXPECT_EQ(Children(*root->FindElement("c")), Texts{"'x&y<z'"});
}

// Expat reports a line break apart from the spaces after it. Under the root that gives two nodes
// before b, while inside b the break and its indentation are joined.
TEST(BufferParser, IndentationBecomesTextNodes) {
  auto root = BufferParser::Parse("<a>\n  <b>\n    <c/>\n  </b>\n</a>");
  EXPECT_EQ(Children(*root), (Texts{"'\n'", "'  '", "b", "'\n'"}));
  EXPECT_EQ(Children(*root->FindElement("b")), (Texts{"'\n    '", "c", "'\n  '"}));
}

// Within a section &lt; is four plain characters, not a reference. Writing the tree must therefore
// escape the ampersand, or the second parse would give a bare less-than sign.
TEST(BufferParser, CDATASectionContentIsKeptAsWritten) {
  auto root = BufferParser::Parse("<a><b><![CDATA[1 &lt; 2 & <x>]]></b><![CDATA[&amp;]]></a>");
  EXPECT_EQ(root->FindElement("b")->GetCDATA(), "1 &lt; 2 & <x>");
  EXPECT_EQ(Children(*root), (Texts{"b", "'&amp;'"}));
  // And it survives being written and read again.
  auto again = BufferParser::Parse(root->ToString().c_str());
  EXPECT_EQ(again->FindElement("b")->GetCDATA(), "1 &lt; 2 & <x>");
}

TEST(BufferParser, AttributesArriveDecodedAndNormalised) {
  // A literal line break or tab in an attribute value becomes a space, while the same character
  // given as a numeric reference is kept.
  auto root = BufferParser::Parse("<a v='x&amp;y' lf='1\n2\t3' ref='1&#10;2&#9;3&#13;' q=\"it's\"/>");
  EXPECT_EQ(root->GetAttrib("v"), "x&y");
  EXPECT_EQ(root->GetAttrib("lf"), "1 2 3");  // literal white space is normalised
  EXPECT_EQ(root->GetAttrib("ref"), "1\n2\t3\r");
  EXPECT_EQ(root->GetAttrib("q"), "it's");
}

TEST(BufferParser, LineBreaksSurviveARoundTrip) {
  Element e("e");
  // An XML parser turns a literal carriage return into a line feed, so these values come back
  // unchanged only if ToString writes the carriage returns as references.
  e.PutAttrib("v", "line 1\r\nline 2\tend");
  e.AddCDATA("a\r\nb\rc", 6, false);
  auto root = BufferParser::Parse(e.ToString().c_str());
  EXPECT_EQ(root->GetAttrib("v"), "line 1\r\nline 2\tend");
  EXPECT_EQ(root->GetCDATA(), "a");  // pieces under the root: compare the whole text
  EXPECT_EQ(root->ToString(), e.ToString());
}

// The prefix stays part of the name; it is neither split off nor replaced by the namespace URI.
TEST(BufferParser, NamesArriveWhole) {
  EXPECT_EQ(BufferParser::Parse("<s:x xmlns:s='urn:a'/>")->GetName(), "s:x");
}

TEST(BufferParser, CommentsAndProcessingInstructionsAreDropped) {
  auto root = BufferParser::Parse("<?xml version='1.0'?><!-- c --><a><!-- c --><?pi x?><b/></a>");
  EXPECT_EQ(Children(*root), Texts{"b"});
}

// The last text ends inside a comment and is still accepted: once the root is closed, the tree is
// complete and a cut-off tail does not matter.
TEST(BufferParser, WhatFollowsTheRootMayBeBlankOrAComment) {
  for (const char* text : {"<a/>", "<a/>  \n", "<a/><!-- done -->", "<a/><?pi?>", "<a/><!-- cut"}) {
    auto root = BufferParser::Parse(text);
    ASSERT_TRUE(root) << text;
    EXPECT_EQ(root->ToString(), "<a/>") << text;
  }
}

TEST(BufferParser, TextIsReadAsUtf8WhateverTheDeclarationSays) {
  // These two bytes are one character in UTF-8. Had the declared encoding been followed, each
  // would have been read as a character and the value would have come out as four bytes.
  auto root = BufferParser::Parse("<?xml version='1.0' encoding='ISO-8859-1'?><a v='\xC3\xA9'/>");
  EXPECT_EQ(root->GetAttrib("v"), "\xC3\xA9");
  // A lone E9 byte is a valid character in the declared encoding but not in UTF-8, so the refusal
  // shows which of the two is used.
  ParserError e = ExpectParserError("<?xml version='1.0' encoding='ISO-8859-1'?><a v='\xE9'/>");
  EXPECT_EQ(e.message, "not well-formed (invalid token)");
}

// In these texts no root element is ever closed, be it because it is missing or still open. A null
// pointer counts as such a text too.
TEST(BufferParser, IncompleteTextThrowsIncompleteParse) {
  for (const char* text : {"", "   ", "<a>", "<a><b></b>", "<a><b>text", "<!-- only -->"}) {
    EXPECT_THROW(BufferParser::Parse(text), IncompleteParse) << text;
  }
  EXPECT_THROW(BufferParser::Parse(nullptr), IncompleteParse);
}

struct ErrorCase {
  const char* text;
  XML_Error code;
};

TEST(BufferParser, RejectedTextGivesExpatsErrorNumberAndText) {
  const ErrorCase cases[] = {
      {"<a/><b/>", XML_ERROR_JUNK_AFTER_DOC_ELEMENT},
      {"<a></a>text", XML_ERROR_JUNK_AFTER_DOC_ELEMENT},
      {"<a></b>", XML_ERROR_TAG_MISMATCH},
      {"<a><b></a>", XML_ERROR_TAG_MISMATCH},
      {"<a x='1' x='2'/>", XML_ERROR_DUPLICATE_ATTRIBUTE},
      {"<a>&nbsp;</a>", XML_ERROR_UNDEFINED_ENTITY},
      {"<a>\x01</a>", XML_ERROR_INVALID_TOKEN},
      {"<a>\xFF</a>", XML_ERROR_INVALID_TOKEN},
      {"<a>&#0;</a>", XML_ERROR_BAD_CHAR_REF},
      {"<a>&#1;</a>", XML_ERROR_BAD_CHAR_REF},
      {"<a x=1/>", XML_ERROR_INVALID_TOKEN},
      {"<1a/>", XML_ERROR_INVALID_TOKEN},
      {"<a><![CDATA[x]]></a><![CDATA[y]]>", XML_ERROR_JUNK_AFTER_DOC_ELEMENT},
      {"<a/><b", XML_ERROR_JUNK_AFTER_DOC_ELEMENT},
  };
  for (const ErrorCase& c : cases) {
    ParserError e = ExpectParserError(c.text);
    EXPECT_EQ(e.code, c.code) << c.text;
    // Compared with the linked expat's own wording; the literal checks after the loop pin four of
    // the messages as callers see them.
    EXPECT_EQ(e.message, XML_ErrorString(c.code)) << c.text;
  }
  EXPECT_EQ(ExpectParserError("<a/><b/>").message, "junk after document element");
  EXPECT_EQ(ExpectParserError("<a></b>").message, "mismatched tag");
  EXPECT_EQ(ExpectParserError("<a x='1' x='2'/>").message, "duplicate attribute");
  EXPECT_EQ(ExpectParserError("<a>&nbsp;</a>").message, "undefined entity");
}

TEST(BufferParser, RefusesAnyDocumentTypeDeclaration) {
  // Each level repeats the one below ten times, so lol9 would expand to 10^9 copies of a
  // three-letter word, about 3 GB.
  const char* kBillionLaughs =
      "<?xml version='1.0'?>"
      "<!DOCTYPE lolz ["
      " <!ENTITY lol 'lol'>"
      " <!ENTITY lol1 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>"
      " <!ENTITY lol2 '&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;'>"
      " <!ENTITY lol3 '&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;'>"
      " <!ENTITY lol4 '&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;'>"
      " <!ENTITY lol5 '&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;'>"
      " <!ENTITY lol6 '&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;'>"
      " <!ENTITY lol7 '&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;'>"
      " <!ENTITY lol8 '&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;'>"
      " <!ENTITY lol9 '&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;'>"
      "]>"
      "<lolz>&lol9;</lolz>";
  const char* texts[] = {
      "<!DOCTYPE a><a/>",
      "<!DOCTYPE a [<!ENTITY x 'y'>]><a>&x;</a>",
      "<!DOCTYPE a SYSTEM 'file:///etc/passwd'><a/>",
      "<!DOCTYPE a [<!ENTITY % p SYSTEM 'file:///etc/passwd'> %p;]><a/>",
      kBillionLaughs,
  };
  // The bare declaration without any entity is refused like the others. The code is the one expat
  // gives when a handler stops the parse, so the message is what tells this refusal from the one
  // for depth.
  for (const char* text : texts) {
    ParserError e = ExpectParserError(text);
    EXPECT_EQ(e.code, XML_ERROR_ABORTED) << text;
    EXPECT_STREQ(e.message.c_str(), ElementStream::kDoctypeRefused) << text;
  }
}

// Nested(2) gives <e><e></e></e>.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  for (int i = 0; i < depth; ++i) text += "</e>";
  return text;
}

TEST(BufferParser, RefusesNestingBeyondTheLimit) {
  // The root plus kMaxDepth levels below it.
  const int deepest = ElementStream::kMaxDepth + 1;
  auto root = BufferParser::Parse(Nested(deepest).c_str());
  // The innermost element is empty and is written in the short form: with deepest at 3 this builds
  // <e><e><e/></e></e>.
  std::string written;
  for (int i = 1; i < deepest; ++i) written += "<e>";
  written += "<e/>";
  for (int i = 1; i < deepest; ++i) written += "</e>";
  EXPECT_EQ(root->ToString(), written);
  // One level more than the deepest accepted text is enough to be refused.
  ParserError e = ExpectParserError(Nested(ElementStream::kMaxDepth + 2));
  EXPECT_EQ(e.code, XML_ERROR_ABORTED);
  EXPECT_STREQ(e.message.c_str(), ElementStream::kTooDeep);
  // Far beyond the limit the outcome must still be a ParserError and not an exhausted stack.
  ExpectParserError(Nested(100000));
}

// Records the coarse events of a stream.
class Recorder : public judo::ElementStreamEventListener {
 public:
  void OnDocumentStart(std::unique_ptr<Element> root) override {
    // The root arrives when its start tag has been read, so it has its attributes but no children
    // yet.
    events.push_back("start " + root->ToString());
  }
  void OnElement(std::unique_ptr<Element> element) override {
    // Thrown before the event is recorded, so the failing element leaves no trace in events.
    if (throwOnElement) throw std::runtime_error("listener failed");
    events.push_back("element " + element->ToString());
  }
  void OnCDATA(std::unique_ptr<CDATA> text) override { events.push_back("text " + text->GetText()); }
  void OnDocumentEnd() override { events.push_back("end"); }

  std::vector<std::string> events;
  bool throwOnElement = false;
};

TEST(ElementStream, ReportsCoarseEventsAcrossChunks) {
  Recorder recorder;
  ElementStream stream(&recorder);
  std::string text = "<r id='1'>a<b>x<c/>y</b><d/></r>";
  // Chunk borders fall inside tags and attribute values here. The text under the root is a single
  // character, so it cannot be split into several text events.
  for (char c : text) stream.Push(&c, 1);  // one byte at a time
  EXPECT_TRUE(stream.RootClosed());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start <r id='1'/>", "text a", "element <b>x<c/>y</b>",
                                                       "element <d/>", "end"}));
}

TEST(ElementStream, InitParserStartsANewDocument) {
  Recorder recorder;
  ElementStream stream(&recorder);
  stream.Push("<a><b>", 6);  // the open child is released with the old parser
  stream.InitParser();
  EXPECT_FALSE(stream.RootClosed());
  stream.Push("<z/>", 4);
  // The child b was never closed and so is not reported, and the abandoned first document gets no
  // end event.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start <a/>", "start <z/>", "end"}));
}

TEST(ElementStream, ListenerExceptionReachesTheCaller) {
  Recorder recorder;
  recorder.throwOnElement = true;
  ElementStream stream(&recorder);
  // The exception comes when b closes; the rest of the same chunk, d and the end of the root, is
  // no longer reported.
  EXPECT_THROW(stream.Push("<a><b><c/></b><d/></a>", 22), std::runtime_error);
  EXPECT_EQ(recorder.events, std::vector<std::string>{"start <a/>"});
}

}  // namespace

/*
 * Pins down the exact text that Element and CDATA trees are written as, and the rules for changing
 * them through attributes, child elements and text. Each test builds its own small tree, changes
 * it and compares the written form or what the lookups return, so attribute order, quote style and
 * escapes all count as fixed behaviour. The adding calls return raw pointers into the tree, which
 * the tests use to go on changing a child but do not delete. No state passes from one test to the
 * next.
 */
#include "xml/Element.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using judo::CDATA;
using judo::Element;
using judo::Node;

// Visits direct children in document order. Text nodes report "#CDATA" as their name, so the list
// shows where text and elements alternate.
std::vector<std::string> ChildNames(const Element& e) {
  std::vector<std::string> names;
  for (Node* n : e) names.push_back(n->GetName());
  return names;
}

TEST(Element, WritesEmptyElementsAndSortedApostropheQuotedAttributes) {
  Element item("item");
  EXPECT_EQ(item.ToString(), "<item/>");
  item.PutAttrib("name", "a");
  item.PutAttrib("id", "7");
  EXPECT_EQ(item.ToString(), "<item id='7' name='a'/>");

  Element p("p");
  p.PutAttrib("value", "v");
  p.PutAttrib("length", "12");
  EXPECT_EQ(p.ToString(), "<p length='12' value='v'/>");
}

TEST(Element, AttributesSortInUnsignedByteOrderWithPrefixesFirst) {
  Element e("e");
  // Bytes compare as unsigned: B is 0x42, a is 0x61 and the lead byte 0xC3 comes last. Compared as
  // signed char, 0xC3 would be negative and sort first.
  for (const char* name : {"\xC3\xA9", "b", "ab", "a", "B"}) e.PutAttrib(name, "1");
  EXPECT_EQ(e.ToString(), "<e B='1' a='1' ab='1' b='1' \xC3\xA9='1'/>");
}

TEST(Element, EscapesAttributeValuesAndText) {
  Element e("e");
  e.PutAttrib("v", "'\"<&>\n");
  e.AddCDATA("'\"<&", 4, false);
  // The line break in the attribute becomes a numeric reference because an XML parser turns a raw
  // one in an attribute into a space.
  EXPECT_EQ(e.ToString(), "<e v='&apos;&quot;&lt;&amp;&gt;&#10;'>&apos;&quot;&lt;&amp;</e>");
}

TEST(Element, EmptyTextChildGivesStartAndEndTag) {
  Element root("xml");
  // A default string_view has a null data pointer and length 0, yet a text child is still created.
  // That child is what separates <int></int> from <empty/>.
  Element* item = root.AddElement("int", std::string_view(), false);
  ASSERT_EQ(item->ChildCount(), 1u);
  EXPECT_EQ((*item->begin())->GetKind(), Node::KindCDATA);
  EXPECT_EQ(root.ToString(), "<xml><int></int></xml>");
  root.AddElement("empty");
  EXPECT_EQ(root.ToString(), "<xml><int></int><empty/></xml>");
}

TEST(Element, ConstructorAttributeArrayKeepsFirstOfTwoValues) {
  // Names and values alternate and a null pointer ends the list. The second x is dropped with its
  // "3", unlike a later PutAttrib.
  const char* attributes[] = {"x", "1", "y", "2", "x", "3", nullptr};
  Element e("e", attributes);
  EXPECT_EQ(e.GetAttrib("x"), "1");
  EXPECT_EQ(e.GetAttrib("y"), "2");
  e.PutAttrib("x", "4");  // PutAttrib replaces
  EXPECT_EQ(e.GetAttrib("x"), "4");
}

TEST(Element, MissingAndEmptyAttributes) {
  Element e("e");
  e.PutAttrib("empty", "");
  EXPECT_TRUE(e.HasAttrib("empty"));
  EXPECT_FALSE(e.HasAttrib("missing"));
  EXPECT_EQ(e.GetAttrib("empty"), "");
  // GetAttrib answers "" for both a missing and an empty attribute; HasAttrib or FindAttrib is
  // needed to tell them apart.
  EXPECT_EQ(e.GetAttrib("missing"), "");
  EXPECT_EQ(e.FindAttrib("missing"), nullptr);
}

TEST(Element, AddCDATAMergesIntoTrailingTextOnly) {
  Element e("e");
  CDATA* first = e.AddCDATA("ab", 2, false);
  EXPECT_EQ(e.AddCDATA("c&lt;", 5, true), first);  // merged, decoded
  EXPECT_EQ(first->GetText(), "abc<");
  e.AddElement("b");
  // The element b now ends the child list, so this text gets its own node. Merging it into first
  // would move d ahead of <b/>.
  CDATA* second = e.AddCDATA("d", 1, false);
  EXPECT_NE(second, first);
  EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"#CDATA", "b", "#CDATA"}));
  EXPECT_EQ(e.ToString(), "<e>abc&lt;<b/>d</e>");
}

TEST(Element, SetCDATAReplacesTrailingTextOrAppends) {
  Element e("e");
  e.AddCDATA("one", 3, false);
  e.AddElement("b");
  CDATA* added = e.SetCDATA("two", 3);  // last child is an element: appends
  EXPECT_EQ(e.ChildCount(), 3u);
  CDATA* replaced = e.SetCDATA("&lt;", 4);  // last child is text: replaced, never decoded
  EXPECT_EQ(replaced, added);
  EXPECT_EQ(e.ChildCount(), 3u);
  EXPECT_EQ(replaced->GetText(), "&lt;");
  EXPECT_EQ(e.GetCDATA(), "one");  // the earlier text node is untouched
  // An empty replacement clears the trailing text, so nothing is written after <b/>.
  e.SetCDATA("", 0);
  EXPECT_EQ(e.ToString(), "<e>one<b/></e>");
}

TEST(Element, GetCDATAReadsTheFirstTextChildOnly) {
  Element e("e");
  e.AddElement("b");
  EXPECT_EQ(e.GetCDATA(), "");
  e.AddCDATA("first", 5, false);
  e.AddElement("c");
  e.AddCDATA("second", 6, false);
  EXPECT_EQ(e.GetCDATA(), "first");
}

// The first match in document order wins, names are case-sensitive, and text cannot be found by
// its "#CDATA" name.
TEST(Element, FindElementSkipsTextNodes) {
  Element e("e");
  e.AddCDATA("t", 1, false);
  Element* b1 = e.AddElement("b");
  e.AddElement("b");
  EXPECT_EQ(e.FindElement("b"), b1);
  EXPECT_EQ(e.FindElement("#CDATA"), nullptr);
  EXPECT_EQ(e.FindElement("B"), nullptr);
}

TEST(Element, CopyIsDeep) {
  Element original("root");
  original.PutAttrib("a", "1");
  Element* child = original.AddElement("child", "text", false);
  child->AddElement("leaf")->PutAttrib("k", "v");
  original.AddCDATA("tail", 4, false);

  Element copy(original);
  EXPECT_EQ(copy.ToString(), original.ToString());
  child->PutAttrib("changed", "yes");
  // The cast holds because the text given to AddElement is the child's first node. GetText returns
  // a reference into the node, so this edits the original in place, and a copy that shared nodes
  // would show it.
  static_cast<CDATA*>(*child->begin())->GetText() = "changed";
  EXPECT_EQ(copy.ToString(), "<root a='1'><child>text<leaf k='v'/></child>tail</root>");

  CDATA text("x&amp;y", 7, true);
  CDATA textCopy(text);
  EXPECT_EQ(textCopy.GetText(), "x&y");
  EXPECT_EQ(textCopy.GetName(), "#CDATA");
  EXPECT_EQ(textCopy.GetKind(), Node::KindCDATA);
}

TEST(Element, ToStringAndAppendToAgree) {
  Element e("e");
  e.AddElement("a", "1 < 2", false);
  std::string out = "prefix:";
  e.AppendTo(out);
  EXPECT_EQ(out, "prefix:" + e.ToString());
  CDATA t("a>b", 3, false);
  EXPECT_EQ(t.ToString(), "a&gt;b");
}

TEST(Element, IndentedTextHasOneElementALine) {
  Element root("cfg");
  root.AddCDATA("\n  ", 3, false);  // blank text between elements is left out
  Element* log = root.AddElement("log");
  log->AddElement("level", "5", false);
  log->AddElement("empty", "", false);
  root.AddCDATA("\n", 1, false);
  Element* proxy = root.AddElement("Proxy");
  proxy->PutAttrib("type", "a'b");
  proxy->AddElement("pwd", "line\nbreak", false);  // a value keeps its line break, escaped
  Element* mixed = root.AddElement("mixed");       // text beside elements is written as it stands
  mixed->AddCDATA(" lead ", 6, false);
  mixed->AddElement("k");
  root.AddElement("blank", "  ", false);  // blank text alone is a value
  // Each level adds two spaces and no line break follows the last tag. The mixed element stays on
  // one line because added white space would become part of its text.
  EXPECT_EQ(root.ToIndentedString(),
            "<cfg>\n"
            "  <log>\n"
            "    <level>5</level>\n"
            "    <empty></empty>\n"
            "  </log>\n"
            "  <Proxy type='a&apos;b'>\n"
            "    <pwd>line&#10;break</pwd>\n"
            "  </Proxy>\n"
            "  <mixed> lead <k/></mixed>\n"
            "  <blank>  </blank>\n"
            "</cfg>");
  EXPECT_EQ(Element("leaf").ToIndentedString(), "<leaf/>");
}

TEST(Element, NamesAreWrittenUnchecked) {
  // The prefix and the xmlns:s declaration are stored as plain names, so keeping them consistent
  // is up to the caller.
  Element e("s:x");
  e.PutAttrib("xmlns:s", "urn:x");
  EXPECT_EQ(e.ToString(), "<s:x xmlns:s='urn:x'/>");
}

}  // namespace

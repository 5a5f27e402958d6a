/*
 * Checks a typed argument list that travels as XML text: Add calls append items, ToString gives
 * the text, and ParseParamXml turns it back into an ArgList or an error. Buffers and pointers
 * travel as hexadecimal addresses, not as contents, so the memory behind them must still be there
 * when the text is read; the copy flag decides whether the result owns its buffers or points at
 * the sender's. The second half runs the fast reader beside the reference reader: on text from the
 * writer both must agree, and on the other texts listed the fast one must give no answer.
 */
#include "util/ParamXml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "util/ParamXmlDetail.h"
#include "xml/ElementStream.h"

namespace {

using hubrix::ItemKind;
using palvo::ParamXmlErrorCode;
using palvo::ParseParamXml;

// Makes an address out of plain bits. Nothing need exist there, so such a value may be written,
// parsed and compared, but a test must not let a reader copy from it.
const void* Address(std::uintptr_t bits) { return reinterpret_cast<const void*>(bits); }

TEST(ParamXml, WritesTheDocumentedText) {
  ParamXml list;
  // The writer prints only the address, padded to sixteen digits (0x0012F0A8 becomes
  // 000000000012F0A8), and must not look at the twelve bytes it stands for.
  list.AddInt(5).AddBytes(Address(0x0012F0A8), 12);
  EXPECT_EQ(list.ToString(),
            "<xml><int value='5'></int><bytes length='12' value='000000000012F0A8'></bytes></xml>");
}

struct ItemCase {
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*add)(ParamXml&);
  const char* item;
};

TEST(ParamXml, ItemTexts) {
  // The item name follows the wire kind and not the method: AddLong writes an int item, and
  // AddCString with null writes a pointer item of zeros, which keeps null apart from the empty
  // string. A line feed is written as &#10; because an XML parser turns a raw one inside an
  // attribute into a space.
  const ItemCase cases[] = {
      {[](ParamXml& l) { l.AddInt(-5); }, "<int value='-5'></int>"},
      {[](ParamXml& l) { l.AddLong(std::numeric_limits<std::int32_t>::min()); },
       "<int value='-2147483648'></int>"},
      {[](ParamXml& l) { l.AddLongLong(std::numeric_limits<std::int64_t>::min()); },
       "<longlong value='-9223372036854775808'></longlong>"},
      {[](ParamXml& l) { l.AddLongLong(std::numeric_limits<std::int64_t>::max()); },
       "<longlong value='9223372036854775807'></longlong>"},
      {[](ParamXml& l) { l.AddBool(true); }, "<bool value='1'></bool>"},
      {[](ParamXml& l) { l.AddBool(false); }, "<bool value='0'></bool>"},
      {[](ParamXml& l) { l.AddString("it's <a> & \"b\"\n"); },
       "<string value='it&apos;s &lt;a&gt; &amp; &quot;b&quot;&#10;'></string>"},
      {[](ParamXml& l) { l.AddString(""); }, "<string value=''></string>"},
      {[](ParamXml& l) { l.AddCString("c"); }, "<string value='c'></string>"},
      {[](ParamXml& l) { l.AddCString(nullptr); }, "<pointer value='0000000000000000'></pointer>"},
      {[](ParamXml& l) { l.AddPointer(Address(0xDEADBEEFCAFEBABE)); },
       "<pointer value='DEADBEEFCAFEBABE'></pointer>"},
      {[](ParamXml& l) { l.AddBytes(nullptr, 0); }, "<bytes length='0' value='0000000000000000'></bytes>"},
      {[](ParamXml& l) { l.AddQuarvMessage(Address(0x7F00000000A0), 300); },
       "<quarvmessage length='300' value='00007F00000000A0'></quarvmessage>"},
  };
  for (const ItemCase& c : cases) {
    ParamXml list;
    c.add(list);
    EXPECT_EQ(list.ToString(), std::string("<xml>") + c.item + "</xml>");
  }
}

TEST(ParamXml, EmptyListIsTheEmptyTextAndReadsAsNoArguments) {
  ParamXml list;
  EXPECT_EQ(list.ToString(), "");
  // No list at all and a list without items mean the same to the reader: success with no
  // arguments, not a malformed document.
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    auto result = ParseParamXml(text, true);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.args.empty());
  }
}

TEST(ParamXml, ClearStartsANewList) {
  ParamXml list;
  list.AddInt(1).AddString("x");
  // Clear must also forget that the root tag was opened, or the next item would follow without its
  // <xml>.
  list.Clear();
  EXPECT_EQ(list.ToString(), "");
  list.AddBool(true);
  EXPECT_EQ(list.ToString(), "<xml><bool value='1'></bool></xml>");
}

TEST(ParamXml, AddItemWritesLengthBeforeValueBothEscaped) {
  ParamXml list;
  // The value comes before the length in the call but after it in the text. A null length leaves
  // the attribute out, as the int item shows.
  list.AddItem("int", "7", nullptr).AddItem("bytes", "a'<", "&\t");
  EXPECT_EQ(list.ToString(),
            "<xml><int value='7'></int><bytes length='&amp;&#9;' value='a&apos;&lt;'></bytes></xml>");
}

// Every item kind through the writer and the reader, in order.
class ParamXmlRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(ParamXmlRoundTrip, EveryKindComesBackInOrder) {
  // The whole test runs once for each setting of the copy flag; only the block at its end differs
  // between the two.
  const bool copy = GetParam();
  // Puts quotes, markup, all three whitespace controls and a multi-byte character into one string,
  // so a gap in either the escaping or the decoding shows up in a single comparison.
  const std::string text = "it's a & b < c\nline 2\ttab\r\xE4\xBD\xA0";
  std::uint8_t buffer[5] = {1, 0, 2, 0xFF, 3};
  // The array has a third byte, the literal's terminator, which is why the length 2 is given by
  // hand instead of with sizeof.
  const char envelope[] = "\x08\x05";
  int object = 0;

  ParamXml list;
  list.AddInt(-5)
      .AddLongLong(std::numeric_limits<std::int64_t>::min())
      .AddLongLong(std::numeric_limits<std::int64_t>::max())
      .AddBool(true)
      .AddString(text)
      .AddCString(nullptr)
      .AddCString("c")
      .AddPointer(&object)
      .AddBytes(buffer, sizeof buffer)
      .AddBytes(buffer, 0)
      .AddQuarvMessage(envelope, 2)
      .AddLong(std::numeric_limits<std::int32_t>::max());
  const std::string written = list.ToString();
  list.Clear();  // the reader needs nothing but the text

  auto result = ParseParamXml(written.c_str(), copy);
  ASSERT_TRUE(result.ok()) << result.error->detail;
  const hubrix::ArgList& args = result.args;
  ASSERT_EQ(args.size(), 12u);
  // Cells are not items: these twelve items take 14 cells, because a bytes item can need two, one
  // more than an int. Code that checks the limit must use cells(), not size().
  EXPECT_EQ(args.cells(), 14);

  EXPECT_EQ(args[0].kind, ItemKind::Int);
  EXPECT_EQ(args[0].number, -5);
  EXPECT_EQ(args[1].kind, ItemKind::LongLong);
  EXPECT_EQ(args[1].number, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(args[2].number, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(args[3].kind, ItemKind::Bool);
  EXPECT_EQ(args[3].number, 1);
  EXPECT_EQ(args[4].kind, ItemKind::String);
  EXPECT_EQ(args[4].text, text);  // line feed, tab and carriage return survive
  // A null C string comes back as a Pointer item with a null address, so a receiver that expects
  // text has to look at the kind first.
  EXPECT_EQ(args[5].kind, ItemKind::Pointer);
  EXPECT_EQ(args[5].address, nullptr);
  EXPECT_EQ(args[6].kind, ItemKind::String);
  EXPECT_STREQ(args[6].text, "c");
  EXPECT_EQ(args[7].kind, ItemKind::Pointer);
  EXPECT_EQ(args[7].address, &object);

  EXPECT_EQ(args[8].kind, ItemKind::Bytes);
  EXPECT_EQ(args[8].number, 5);
  ASSERT_NE(args[8].address, nullptr);
  // Reading through the address works in both modes only because buffer is still alive here; with
  // copy off it is the very same memory.
  EXPECT_EQ(std::memcmp(args[8].address, buffer, 5), 0);
  EXPECT_EQ(args[9].kind, ItemKind::Bytes);
  EXPECT_EQ(args[9].number, 0);
  EXPECT_EQ(args[10].kind, ItemKind::QuarvMessage);
  EXPECT_EQ(args[10].number, 2);
  EXPECT_EQ(std::memcmp(args[10].address, envelope, 2), 0);
  // AddLong and AddInt cannot be told apart after the trip; both arrive as Int.
  EXPECT_EQ(args[11].kind, ItemKind::Int);
  EXPECT_EQ(args[11].number, std::numeric_limits<std::int32_t>::max());

  if (copy) {
    // Copies the list owns, each followed by two zero bytes.
    EXPECT_NE(args[8].address, buffer);
    const auto* copied = static_cast<const std::uint8_t*>(args[8].address);
    // The source has five bytes, so indexes 5 and 6 are the two zeros that the reader adds behind
    // its copy.
    EXPECT_EQ(copied[5], 0);
    EXPECT_EQ(copied[6], 0);
    // Even a buffer of length 0 gets a copy of its own, so its address is not null.
    EXPECT_NE(args[9].address, nullptr);
    EXPECT_NE(args[10].address, envelope);
    // Changing the source after the parse shows that the copy is independent: its first byte is
    // still the 1 from the initializer.
    buffer[0] = 9;
    EXPECT_EQ(copied[0], 1);
  } else {
    // With copy off the list holds the sender's own addresses, so whoever uses the list must
    // finish before those buffers go away.
    EXPECT_EQ(args[8].address, buffer);
    EXPECT_EQ(args[9].address, buffer);
    EXPECT_EQ(args[10].address, envelope);
  }
}

// Bool() supplies false and true, so both modes run as separate test instances.
INSTANTIATE_TEST_SUITE_P(CopyOnAndOff, ParamXmlRoundTrip, ::testing::Bool());

TEST(ParamXml, StringsAreAlwaysCopiedAndOutliveTheText) {
  std::string text;
  {
    ParamXml list;
    list.AddString("hello");
    text = list.ToString();
  }
  auto result = ParseParamXml(text.c_str(), false);
  // Overwrites the characters in place, at the same size, so a result that merely pointed into the
  // text would now read as a row of x.
  text.assign(text.size(), 'x');
  ASSERT_TRUE(result.ok());
  EXPECT_STREQ(result.args[0].text, "hello");
  // Moving the list must carry the string storage along, so that text pointers in the items stay
  // valid in the new owner.
  hubrix::ArgList moved = std::move(result.args);
  EXPECT_STREQ(moved[0].text, "hello");
}

TEST(ParamXml, ControlBytesInAStringComeBackAsReplacementCharacters) {
  ParamXml list;
  // The length 7 is needed because the literal holds a zero byte, at which a plain const char*
  // would stop after the a.
  list.AddString(std::string("a\0b\x01\x1F\tc", 7));
  auto result = ParseParamXml(list.ToString().c_str(), true);
  ASSERT_TRUE(result.ok()) << result.error->detail;
  // XML 1.0 has no way to write bytes 0, 1 and 1F, so each becomes U+FFFD, while the tab is legal
  // and survives. The literal is split before b because b is a hexadecimal digit and would extend
  // the escape \xBD.
  EXPECT_STREQ(result.args[0].text,
               "a\xEF\xBF\xBD"
               "b\xEF\xBF\xBD\xEF\xBF\xBD\tc");
}

// A text that is not UTF-8 goes into the list repaired, so that the whole
// list stays readable: each bad sequence comes back as U+FFFD.
TEST(ParamXml, TextsThatAreNotUtf8ComeBackRepaired) {
  // How many replacements appear depends on the damage: U+FFFE is one well-formed sequence and
  // gives one, while the encoded surrogate ED A0 80 gives three, one for each byte. Good sequences
  // beside a bad one are kept, as the first two bytes of the second row show.
  const std::pair<std::string, std::string> cases[] = {
      {"caf\xE9", "caf\xEF\xBF\xBD"},
      {"\xC3\xA9t\xC3", "\xC3\xA9t\xEF\xBF\xBD"},
      {"\xEF\xBF\xBE!", "\xEF\xBF\xBD!"},  // U+FFFE
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [sent, received] : cases) {
    ParamXml list;
    // Both string methods must repair in the same way, and the int after them shows that items
    // behind a bad text can still be read.
    list.AddString(sent).AddCString(sent.c_str()).AddInt(1);
    auto result = ParseParamXml(list.ToString().c_str(), true);
    ASSERT_TRUE(result.ok()) << result.error->detail;
    ASSERT_EQ(result.args.size(), 3u);
    EXPECT_EQ(std::string(result.args[0].text), received);
    EXPECT_EQ(std::string(result.args[1].text), received);
  }
}

TEST(ParamXml, TwentyCellsAreAcceptedTwentyOneRefused) {
  std::uint8_t byte = 7;
  ParamXml list;
  // Eighteen ints take 18 cells and the bytes item two, which lands exactly on the limit of 20
  // with only 19 items.
  for (int i = 0; i < 18; ++i) list.AddInt(i);
  list.AddBytes(&byte, 1);  // 19 items, 20 cells
  auto full = ParseParamXml(list.ToString().c_str(), true);
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full.args.size(), 19u);
  EXPECT_EQ(full.args.cells(), hubrix::kMaxCells);

  // ToString does not end the list: it still takes items, and this one brings it to 21 cells.
  list.AddBool(false);
  auto over = ParseParamXml(list.ToString().c_str(), true);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error->code, ParamXmlErrorCode::TooManyCells);
  // A failed parse hands back no arguments, not the twenty cells that would have fitted.
  EXPECT_TRUE(over.args.empty());

  ParamXml ints;
  for (int i = 0; i < 21; ++i) ints.AddInt(i);
  EXPECT_EQ(ParseParamXml(ints.ToString().c_str(), false).error->code, ParamXmlErrorCode::TooManyCells);
}

struct RefusedCase {
  const char* text;
  ParamXmlErrorCode code;
  // What the detail holds depends on the code: the parser's message for Malformed, the item name
  // as written for UnknownItem, and the item with its length for BadBuffer.
  const char* detail;
};

TEST(ParamXml, ReaderRefusesWhatNoWriterProduces) {
  // Names are case-sensitive, so Int is unknown. The length 4294967297 is 2^32 + 1 and would
  // become 1 if it were cut to 32 bits, so it has to be judged at full width. A missing value
  // counts as a null address, which is refused with length 5 just like the written zeros.
  const RefusedCase cases[] = {
      {"<xml><int value='1'></xml>", ParamXmlErrorCode::Malformed, "mismatched tag"},
      {"<xml><int value='1'></int>", ParamXmlErrorCode::Malformed, "incomplete document"},
      {"<xml/><xml/>", ParamXmlErrorCode::Malformed, "junk after document element"},
      {"<xml><string value='\x01'></string></xml>", ParamXmlErrorCode::Malformed,
       "not well-formed (invalid token)"},
      {"<!DOCTYPE xml [<!ENTITY e 'x'>]><xml><string value='&e;'/></xml>", ParamXmlErrorCode::Malformed,
       judo::ElementStream::kDoctypeRefused},
      {"<xml><float value='1.5'></float></xml>", ParamXmlErrorCode::UnknownItem, "float"},
      {"<xml><Int value='1'></Int></xml>", ParamXmlErrorCode::UnknownItem, "Int"},
      {"<xml><bytes length='-1' value='00000000DEADBEEF'></bytes></xml>", ParamXmlErrorCode::BadBuffer,
       "bytes length -1"},
      {"<xml><quarvmessage length='-2147483648' value='00000000DEADBEEF'/></xml>",
       ParamXmlErrorCode::BadBuffer, "quarvmessage length -2147483648"},
      {"<xml><bytes length='4294967297' value='00000000DEADBEEF'/></xml>", ParamXmlErrorCode::BadBuffer,
       "bytes length 4294967297"},
      {"<xml><bytes length='5' value='0000000000000000'/></xml>", ParamXmlErrorCode::BadBuffer,
       "bytes length 5"},
      {"<xml><bytes length='5'/></xml>", ParamXmlErrorCode::BadBuffer, "bytes length 5"},
  };
  for (const RefusedCase& c : cases) {
    // A refusal must not depend on the copy flag. With copying on, it also has to come before any
    // byte is read, because DEADBEEF is no real buffer.
    for (bool copy : {false, true}) {
      auto result = ParseParamXml(c.text, copy);
      ASSERT_FALSE(result.ok()) << c.text;
      EXPECT_EQ(result.error->code, c.code) << c.text;
      EXPECT_EQ(result.error->detail, c.detail) << c.text;
      EXPECT_TRUE(result.args.empty());
    }
  }
}

TEST(ParamXml, ReaderIgnoresTextRootNameAndGrandchildren) {
  auto result = ParseParamXml(
      "<list>junk<int value='3'>text<int value='9'/></int>\n <string/><bool/><pointer/>"
      "<bytes value='00000000000000AB'/><longlong value='12abc'/></list>",
      false);
  ASSERT_TRUE(result.ok()) << result.error->detail;
  const auto& args = result.args;
  // Only direct children of the root count, so the int with value 9 inside the first item adds
  // nothing and six items remain.
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[0].number, 3);
  EXPECT_STREQ(args[1].text, "");  // missing value: empty text
  EXPECT_EQ(args[2].number, 0);
  EXPECT_EQ(args[3].address, nullptr);
  EXPECT_EQ(args[4].address, Address(0xAB));  // missing length reads as 0
  EXPECT_EQ(args[4].number, 0);
  // A number is read up to the first character that does not fit, so 12abc gives 12 and no error.
  EXPECT_EQ(args[5].number, 12);
}

TEST(ParamXml, AddressesAreReadAsHexadecimal) {
  auto result = ParseParamXml(
      "<xml><pointer value='FFFFFFFFFFFFFFFF'/><pointer value='00000000000000ff'/></xml>", false);
  ASSERT_TRUE(result.ok());
  // Sixteen F digits use all 64 bits, so the address has to be read as unsigned; a signed reading
  // would overflow.
  EXPECT_EQ(result.args[0].address, Address(std::numeric_limits<std::uintptr_t>::max()));
  EXPECT_EQ(result.args[1].address, Address(0xFF));
}

// ---- The fast reader against the reference reader ----

bool IsBuffer(const hubrix::Arg& arg) {
  // These two kinds pair a length in number with an address, so with copying on they need a
  // comparison by content.
  return arg.kind == ItemKind::Bytes || arg.kind == ItemKind::QuarvMessage;
}

// Compares two results item by item. The copy flag is needed because owned buffers must differ in
// address but match in content, while borrowed ones must have the same address. A failed ASSERT
// leaves only this helper, so the calling loop goes on with the next case.
void ExpectSameResult(const palvo::ParamXmlResult& fast, const palvo::ParamXmlResult& reference, bool copy,
                      const std::string& text) {
  ASSERT_EQ(fast.ok(), reference.ok()) << text;
  if (!reference.ok()) {
    EXPECT_EQ(fast.error->code, reference.error->code) << text;
    EXPECT_EQ(fast.error->detail, reference.error->detail) << text;
    EXPECT_TRUE(fast.args.empty()) << text;
    return;
  }
  ASSERT_EQ(fast.args.size(), reference.args.size()) << text;
  for (std::size_t i = 0; i < fast.args.size(); ++i) {
    const hubrix::Arg& f = fast.args[i];
    const hubrix::Arg& r = reference.args[i];
    EXPECT_EQ(f.kind, r.kind) << text << " item " << i;
    EXPECT_EQ(f.number, r.number) << text << " item " << i;
    // Null must match null before strlen runs on the reference text.
    ASSERT_EQ(f.text == nullptr, r.text == nullptr) << text << " item " << i;
    if (r.text != nullptr) {
      const std::size_t size = std::strlen(r.text);
      EXPECT_STREQ(f.text, r.text) << text << " item " << i;
      // The text ends at index size, so this checks a second zero byte behind the normal
      // terminator.
      EXPECT_EQ(f.text[size + 1], '\0') << text << " item " << i;
    }
    if (IsBuffer(r) && copy) {
      // Each its own copy of the same bytes, with two zero bytes after them.
      ASSERT_NE(f.address, nullptr);
      EXPECT_NE(f.address, r.address);
      // The cast cannot meet a negative length, since the readers refuse such buffers before a
      // result gets here.
      const auto size = static_cast<std::size_t>(r.number);
      EXPECT_EQ(std::memcmp(f.address, r.address, size + 2), 0) << text << " item " << i;
    } else {
      EXPECT_EQ(f.address, r.address) << text << " item " << i;
    }
  }
}

struct BuiltCase {
  const char* name;
  void (*add)(ParamXml&);
};

// Has static storage because its address is written into the texts and followed again by both
// readers, and because lambdas without a capture can still reach it. The zeros and the ampersand
// must come through unchanged, as buffer contents never pass through the XML.
std::uint8_t g_bytes[6] = {0, 1, 0xFF, '&', 0, 9};

TEST(ParamXmlFast, ReadsEveryWriterTextAsTheReferenceDoes) {
  const BuiltCase cases[] = {
      {"empty list", [](ParamXml&) {}},
      {"every kind",
       [](ParamXml& l) {
         l.AddInt(-5)
             .AddLongLong(std::numeric_limits<std::int64_t>::min())
             .AddLongLong(std::numeric_limits<std::int64_t>::max())
             .AddBool(true)
             .AddString("plain")
             .AddCString(nullptr)
             .AddPointer(&g_bytes)
             .AddBytes(g_bytes, sizeof g_bytes)
             .AddQuarvMessage(g_bytes, 2)
             .AddLong(std::numeric_limits<std::int32_t>::max());
       }},
      {"escapes and controls",
       [](ParamXml& l) {
         // The text already contains &amp; and must come back as those five characters, so the
         // ampersand has to be escaped again instead of being taken for a finished reference.
         l.AddString("it's <a> & \"b\"\n\t\r;&amp;").AddString(std::string("a\0b\x01\x1F\x7F", 6));
       }},
      {"UTF-8",
       [](ParamXml& l) {
         // Holds the edges of valid UTF-8: U+0080 and U+07FF for two bytes, U+0800, U+D7FF, U+E000
         // and U+FFFD for three, U+10000 and U+10FFFF for four, then two ordinary characters.
         l.AddString(
             "\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD \xF0\x90\x80\x80 "
             "\xF4\x8F\xBF\xBF \xE4\xBD\xA0\xE5\xA5\xBD");
       }},
      {"empty strings", [](ParamXml& l) { l.AddString("").AddCString("").AddString(""); }},
      {"buffers of length 0",
       [](ParamXml& l) { l.AddBytes(nullptr, 0).AddBytes(g_bytes, 0).AddQuarvMessage(nullptr, 0); }},
      {"20 cells",
       [](ParamXml& l) {
         // Eighteen ints and one bytes item fill the 20 cells. The factor gives numbers of one,
         // seven and eight digits.
         for (int i = 0; i < 18; ++i) l.AddInt(i * 1000003);
         l.AddBytes(g_bytes, 3);
       }},
      {"21 cells",
       [](ParamXml& l) {
         // One item more than above: 19 bools and a bytes item are 20 items but 21 cells, so a
         // reader that counted items would wrongly accept them.
         for (int i = 0; i < 19; ++i) l.AddBool(i % 2 == 0);
         l.AddBytes(g_bytes, 3);
       }},
      {"bad buffer after good ones",
       [](ParamXml& l) { l.AddBytes(g_bytes, 2).AddString("x").AddBytes(g_bytes, -1).AddInt(1); }},
      {"non-zero length at null", [](ParamXml& l) { l.AddQuarvMessage(nullptr, 5); }},
      {"bad buffer past the cell limit",
       [](ParamXml& l) {
         // Two errors meet here, a full list and a bad buffer. Both readers must report the same
         // one, so the order of their checks matters.
         for (int i = 0; i < 20; ++i) l.AddInt(i);
         l.AddBytes(nullptr, -7);
       }},
      // AddItem takes any text: the values the writer itself never produces.
      {"odd numbers",
       [](ParamXml& l) {
         for (const char* v : {"", "-", "+5", " 12", "\t12", "12abc", "0x10", "007", "-0", "4294967297",
                               "123456789012345678", "-123456789012345678", "1234567890123456789",
                               "99999999999999999999", "-99999999999999999999", "\xEF\xBC\x91"}) {
           l.AddItem("int", v, nullptr);
           l.AddItem("longlong", v, nullptr);
         }
       }},
      {"odd addresses",
       [](ParamXml& l) {
         // Covers short, overlong, lower-case, prefixed, signed and non-hexadecimal addresses.
         // What each one reads as is left to the reference; the fast reader only has to match it.
         for (const char* v : {"", "0x1F", "ff", "00000000000000ff", "0000000000000000F", "FFFFFFFFFFFFFFFFF",
                               "-1", "000000000000000G", " 00000000000000AB"}) {
           l.AddItem("pointer", v, nullptr);
         }
       }},
      {"length on other items", [](ParamXml& l) { l.AddItem("int", "7", "x"); }},
      {"odd lengths",
       [](ParamXml& l) {
         // The address is null in these items, so a length that read as anything but 0 would be
         // refused as a bad buffer, and a difference between the readers would show.
         l.AddItem("bytes", "0000000000000000", " 0");
         l.AddItem("bytes", "0000000000000000", "-0");
         l.AddItem("quarvmessage", "0000000000000000", "abc");
         // The writer turns the line feed into &#10;, so the fast reader has to decode the
         // reference before it reads the number.
         l.AddItem("bytes", "0000000000000000", "\n0");
       }},
  };
  for (const BuiltCase& c : cases) {
    ParamXml list;
    c.add(list);
    const std::string text = list.ToString();
    for (bool copy : {false, true}) {
      std::optional<palvo::ParamXmlResult> fast = palvo::detail::ParseParamXmlFast(text.c_str(), copy);
      // An empty optional means no answer. A refused list is still an answer, so even the cases
      // with bad buffers or too many cells must have a value here.
      ASSERT_TRUE(fast.has_value()) << c.name << ": " << text;
      ExpectSameResult(*fast, palvo::detail::ParseParamXmlReference(text.c_str(), copy), copy, c.name);
    }
  }
}

TEST(ParamXmlFast, LeavesEveryOtherTextToTheReference) {
  // Many of these are well-formed XML that means the same as a writer's text, such as double
  // quotes or <xml/>; others are broken. The fast reader need not tell them apart, only notice
  // that the bytes are not what the writer produces: &#09; is a tab too, but the writer spells it
  // &#9;.
  const char* const texts[] = {
      "<xml><int value=\"1\"></int></xml>",                              // other quotes
      "<xml> <int value='1'></int></xml>",                               // whitespace between items
      "<xml><int  value='1'></int></xml>",                               // and inside a tag
      "<xml><int value='1'></int ></xml>",                               //
      "<xml><int value = '1'></int></xml>",                              //
      "<xml><int value='1'></int></xml>\n",                              // after the root
      "<xml><int value='1'/></xml>",                                     // empty-element tag
      "<xml/>",                                                          //
      "<xml><int value='1'>text</int></xml>",                            // text in an item
      "<xml><int value='1'><int/></int></xml>",                          // an element in an item
      "<xml><int value='1'></int></bool></xml>",                         // mismatched end
      "<xml><int value='1'></bool></xml>",                               //
      "<xml><int value='1'></int>",                                      // incomplete
      "<xml><int value='1",                                              //
      "<xml><int value='1'></int></xml><xml/>",                          // junk after the root
      "<list><int value='1'></int></list>",                              // another root
      "<xml a='1'><int value='1'></int></xml>",                          // root attributes
      "<xml><float value='1'></float></xml>",                            // unknown item
      "<xml><int value='1' x='2'></int></xml>",                          // unknown attribute
      "<xml><bytes value='0000000000000000' length='0'></bytes></xml>",  // attributes out of order
      "<xml><int value='1' value='2'></int></xml>",                      // repeated attribute
      "<xml><int length='1' length='2'></int></xml>",                    //
      "<xml><string value='&#x9;'></string></xml>",                      // other references
      "<xml><string value='&#09;'></string></xml>",                      //
      "<xml><string value='&#65;'></string></xml>",                      //
      "<xml><string value='&e;'></string></xml>",                        //
      "<xml><string value='&amp'></string></xml>",                       //
      "<xml><string value='a&b'></string></xml>",                        //
      "<xml><string value='\t'></string></xml>",                         // control bytes
      "<xml><string value='\n'></string></xml>",                         //
      "<xml><string value='\x01'></string></xml>",                       //
      "<xml><string value='\"'></string></xml>",                         // bytes the writer escapes
      "<xml><string value='>'></string></xml>",                          //
      "<xml><string value='<'></string></xml>",                          //
      "<xml><string value='\x80'></string></xml>",                       // invalid UTF-8
      "<xml><string value='\xC0\xAF'></string></xml>",                   // overlong
      "<xml><string value='\xE0\x9F\xBF'></string></xml>",               //
      "<xml><string value='\xF0\x8F\xBF\xBF'></string></xml>",           //
      "<xml><string value='\xED\xA0\x80'></string></xml>",               // surrogate
      "<xml><string value='\xEF\xBF\xBE'></string></xml>",               // U+FFFE
      "<xml><string value='\xEF\xBF\xBF'></string></xml>",               // U+FFFF
      "<xml><string value='\xF4\x90\x80\x80'></string></xml>",           // past U+10FFFF
      "<xml><string value='\xF5\x80\x80\x80'></string></xml>",           //
      "<xml><string value='\xE4\xBD'></string></xml>",                   // cut short
      "<xml><string value='\xC3'",                                       //
      "\xEF\xBB\xBF<xml></xml>",                                         // byte order mark
      "<?xml version='1.0'?><xml></xml>",                                // declaration
      "<!-- c --><xml></xml>",                                           // comment
      "<xml><!-- c --></xml>",                                           //
      "<xml><![CDATA[x]]></xml>",                                        // CDATA section
      "<!DOCTYPE xml><xml></xml>",                                       // document type
  };
  for (const char* text : texts) {
    for (bool copy : {false, true}) {
      // No value, rather than an error, even for an unknown item or a mismatched tag: deciding
      // between arguments and an error, with its detail, stays with the reference reader.
      EXPECT_FALSE(palvo::detail::ParseParamXmlFast(text, copy).has_value()) << text;
    }
  }
}

}  // namespace

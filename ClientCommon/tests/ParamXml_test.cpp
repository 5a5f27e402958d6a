#include "util/ParamXml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "xml/ElementStream.h"

namespace {

using hubrix::ItemKind;
using palvo::ParamXmlErrorCode;
using palvo::ParseParamXml;

const void* Address(std::uintptr_t bits) { return reinterpret_cast<const void*>(bits); }

TEST(ParamXml, WritesTheDocumentedText) {
  ParamXml list;
  list.AddInt(5).AddBytes(Address(0x0012F0A8), 12);
  EXPECT_EQ(list.ToString(),
            "<xml><int value='5'></int><bytes length='12' value='000000000012F0A8'></bytes></xml>");
}

struct ItemCase {
  void (*add)(ParamXml&);
  const char* item;
};

TEST(ParamXml, ItemTexts) {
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
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    auto result = ParseParamXml(text, true);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.args.empty());
  }
}

TEST(ParamXml, ClearStartsANewList) {
  ParamXml list;
  list.AddInt(1).AddString("x");
  list.Clear();
  EXPECT_EQ(list.ToString(), "");
  list.AddBool(true);
  EXPECT_EQ(list.ToString(), "<xml><bool value='1'></bool></xml>");
}

TEST(ParamXml, AddItemReturnsTheItem) {
  ParamXml list;
  judo::Element* item = list.AddItem("int", "7", nullptr);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetName(), "int");
  EXPECT_EQ(item->GetAttrib("value"), "7");
  EXPECT_FALSE(item->HasAttrib("length"));
}

// Every item kind through the writer and the reader, in order.
class ParamXmlRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(ParamXmlRoundTrip, EveryKindComesBackInOrder) {
  const bool copy = GetParam();
  const std::string text = "it's a & b < c\nline 2\ttab\r\xE4\xBD\xA0";
  std::uint8_t buffer[5] = {1, 0, 2, 0xFF, 3};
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
  EXPECT_EQ(args[5].kind, ItemKind::Pointer);
  EXPECT_EQ(args[5].address, nullptr);
  EXPECT_EQ(args[6].kind, ItemKind::String);
  EXPECT_STREQ(args[6].text, "c");
  EXPECT_EQ(args[7].kind, ItemKind::Pointer);
  EXPECT_EQ(args[7].address, &object);

  EXPECT_EQ(args[8].kind, ItemKind::Bytes);
  EXPECT_EQ(args[8].number, 5);
  ASSERT_NE(args[8].address, nullptr);
  EXPECT_EQ(std::memcmp(args[8].address, buffer, 5), 0);
  EXPECT_EQ(args[9].kind, ItemKind::Bytes);
  EXPECT_EQ(args[9].number, 0);
  EXPECT_EQ(args[10].kind, ItemKind::QuarvMessage);
  EXPECT_EQ(args[10].number, 2);
  EXPECT_EQ(std::memcmp(args[10].address, envelope, 2), 0);
  EXPECT_EQ(args[11].kind, ItemKind::Int);
  EXPECT_EQ(args[11].number, std::numeric_limits<std::int32_t>::max());

  if (copy) {
    // Copies the list owns, each followed by two zero bytes.
    EXPECT_NE(args[8].address, buffer);
    const auto* copied = static_cast<const std::uint8_t*>(args[8].address);
    EXPECT_EQ(copied[5], 0);
    EXPECT_EQ(copied[6], 0);
    EXPECT_NE(args[9].address, nullptr);
    EXPECT_NE(args[10].address, envelope);
    buffer[0] = 9;
    EXPECT_EQ(copied[0], 1);
  } else {
    EXPECT_EQ(args[8].address, buffer);
    EXPECT_EQ(args[9].address, buffer);
    EXPECT_EQ(args[10].address, envelope);
  }
}

INSTANTIATE_TEST_SUITE_P(CopyOnAndOff, ParamXmlRoundTrip, ::testing::Bool());

TEST(ParamXml, StringsAreAlwaysCopiedAndOutliveTheText) {
  std::string text;
  {
    ParamXml list;
    list.AddString("hello");
    text = list.ToString();
  }
  auto result = ParseParamXml(text.c_str(), false);
  text.assign(text.size(), 'x');
  ASSERT_TRUE(result.ok());
  EXPECT_STREQ(result.args[0].text, "hello");
  hubrix::ArgList moved = std::move(result.args);
  EXPECT_STREQ(moved[0].text, "hello");
}

TEST(ParamXml, ControlBytesInAStringComeBackAsReplacementCharacters) {
  ParamXml list;
  list.AddString(std::string("a\0b\x01\x1F\tc", 7));
  auto result = ParseParamXml(list.ToString().c_str(), true);
  ASSERT_TRUE(result.ok()) << result.error->detail;
  EXPECT_STREQ(result.args[0].text,
               "a\xEF\xBF\xBD"
               "b\xEF\xBF\xBD\xEF\xBF\xBD\tc");
}

TEST(ParamXml, TwentyCellsAreAcceptedTwentyOneRefused) {
  std::uint8_t byte = 7;
  ParamXml list;
  for (int i = 0; i < 18; ++i) list.AddInt(i);
  list.AddBytes(&byte, 1);  // 19 items, 20 cells
  auto full = ParseParamXml(list.ToString().c_str(), true);
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full.args.size(), 19u);
  EXPECT_EQ(full.args.cells(), hubrix::kMaxCells);

  list.AddBool(false);
  auto over = ParseParamXml(list.ToString().c_str(), true);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error->code, ParamXmlErrorCode::TooManyCells);
  EXPECT_TRUE(over.args.empty());

  ParamXml ints;
  for (int i = 0; i < 21; ++i) ints.AddInt(i);
  EXPECT_EQ(ParseParamXml(ints.ToString().c_str(), false).error->code, ParamXmlErrorCode::TooManyCells);
}

struct RefusedCase {
  const char* text;
  ParamXmlErrorCode code;
  const char* detail;
};

TEST(ParamXml, ReaderRefusesWhatNoWriterProduces) {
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
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[0].number, 3);
  EXPECT_STREQ(args[1].text, "");  // missing value: empty text
  EXPECT_EQ(args[2].number, 0);
  EXPECT_EQ(args[3].address, nullptr);
  EXPECT_EQ(args[4].address, Address(0xAB));  // missing length reads as 0
  EXPECT_EQ(args[4].number, 0);
  EXPECT_EQ(args[5].number, 12);
}

TEST(ParamXml, AddressesAreReadAsHexadecimal) {
  auto result = ParseParamXml(
      "<xml><pointer value='FFFFFFFFFFFFFFFF'/><pointer value='00000000000000ff'/></xml>", false);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.args[0].address, Address(std::numeric_limits<std::uintptr_t>::max()));
  EXPECT_EQ(result.args[1].address, Address(0xFF));
}

}  // namespace

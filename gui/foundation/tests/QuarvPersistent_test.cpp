/*
 * Checks that objects described by a table of named properties can be saved, loaded, compared,
 * copied and cloned through that table. Each sample class builds its table in StaticClassInfo, and
 * the XML and JSON tests compare the output with exact text before loading it into another object.
 * MakeSample supplies the shared example: two plain values, a nested object and a list that owns
 * its items. The point class counts its living instances, which lets the list test check
 * ownership. The locale test changes the default of the whole process and restores it at the end.
 */
#include "quarv/QuarvPersistent.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLocale>
#include <limits>

#include "TestSupport.h"

namespace quarv {

QUARV_ENUM(TBorderTypeEnum, bteSolid, bteDash, bteDot)

namespace {

// Held by value inside TSample, so loading fills the existing member and an empty element leaves
// its width as it was.
class TSampleBorder : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
 public:
  int m_width = 0;
};

class TSamplePoint : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
 public:
  // The default argument lets CreateItem and the class table make a point without knowing a
  // coordinate.
  explicit TSamplePoint(int x = 0) : m_x(x) { ++s_alive; }
  ~TSamplePoint() override { --s_alive; }
  int m_x;
  // Raised in the constructor and lowered in the destructor. A test should compare it with the
  // count at its own start, not with zero.
  static inline int s_alive = 0;
};

class TSamplePointList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()
 public:
  // Turns an element name into a new item while a list is being loaded. A null result makes the
  // list skip that element; otherwise ownership passes to the caller.
  std::unique_ptr<TQuarvBase> CreateItem(const QString& name) const override {
    if (name != QLatin1String("TSamplePoint")) return nullptr;
    return std::make_unique<TSamplePoint>();
  }
  // The cast is unchecked and relies on the list holding nothing but TSamplePoint. The index goes
  // to GetItem as it is, so -1 gives the last item.
  TSamplePoint* Point(int i) const { return static_cast<TSamplePoint*>(GetItem(i)); }
};

class TSample : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
 public:
  QString m_title;
  int m_count = 0;
  TSampleBorder m_border;
  // Created together with the object, so loading and the tests can use the list without a null
  // check.
  std::unique_ptr<TSamplePointList> m_points = std::make_unique<TSamplePointList>();
};

// The table is a local static: it is built once, on the first call, and asks for the parent's
// table while doing so. This keeps it independent of the order in which static objects of
// different source files are initialised. The classes below follow the same pattern.
const TClassInfo& TSampleBorder::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TSampleBorder>(QStringLiteral("TSampleBorder"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Width"), &TSampleBorder::m_width)
          .Build();
  return info;
}

const TClassInfo& TSamplePoint::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TSamplePoint>(QStringLiteral("TSamplePoint"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("X"), &TSamplePoint::m_x)
          .Build();
  return info;
}

const TClassInfo& TSamplePointList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TSamplePointList>(QStringLiteral("TSamplePointList"),
                                                                     &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

// The order of the Field calls is the order in the XML. Title and Count become attributes, Border
// and Points become child elements, so reordering the calls changes the expected files.
const TClassInfo& TSample::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TSample>(QStringLiteral("TSample"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Title"), &TSample::m_title)
          .Field(QStringLiteral("Count"), &TSample::m_count)
          .Field(QStringLiteral("Border"), &TSample::m_border)
          .Field(QStringLiteral("Points"), &TSample::m_points)
          .Build();
  return info;
}

// Every scalar kind, a read-only property, an event and a setter with a side effect.
class TKinds : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
 public:
  int m_int = 0;
  // Characters are saved as their code numbers: 'A' as 65 and 中 as 20013.
  char m_char = 'A';
  char16_t m_wchar = u'中';
  TBorderTypeEnum m_enum = bteDash;
  bool m_bool = false;
  double m_float = 0;
  TDateTime m_when = 0;
  QString m_str;
  QString m_wstr;
  TSet<TBorderTypeEnum> m_set;
  int64_t m_big = 0;
  // Depends on m_int, so a test can tell a recomputed value from a loaded one: with 7 it must read
  // "c7" whatever the XML says.
  QString Computed() const { return QStringLiteral("c") + QString::number(m_int); }
  int Level() const { return m_level; }
  // Multiplies by ten on purpose, so that a load through the setter can be told from a direct
  // write to the field.
  void SetLevel(int v) { m_level = v * 10; }
  int m_level = 0;
};

// Registers the properties in the order in which the expected text lists them. The read-only
// Computed is written but ignored on loading, and the event OnChange does not appear in the
// output.
const TClassInfo& TKinds::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TKinds>(QStringLiteral("TKinds"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Int"), &TKinds::m_int)
          .Field(QStringLiteral("Ch"), &TKinds::m_char)
          .Field(QStringLiteral("WCh"), &TKinds::m_wchar)
          .Field(QStringLiteral("Style"), &TKinds::m_enum)
          .Field(QStringLiteral("Flag"), &TKinds::m_bool)
          .Field(QStringLiteral("Ratio"), &TKinds::m_float)
          .Field(QStringLiteral("When"), &TKinds::m_when)
          .StringField(QStringLiteral("Str"), &TKinds::m_str)
          .Field(QStringLiteral("WStr"), &TKinds::m_wstr)
          .Field(QStringLiteral("Styles"), &TKinds::m_set)
          .Field(QStringLiteral("Big"), &TKinds::m_big)
          .ReadOnly(QStringLiteral("Computed"), &TKinds::Computed)
          .Event(QStringLiteral("OnChange"))
          .Prop(QStringLiteral("Level"), &TKinds::Level, &TKinds::SetLevel)
          .Build();
  return info;
}

// The unique_ptr member rules out copying a TSample, so the result is moved out or built directly
// in the caller's object.
TSample MakeSample() {
  TSample s;
  s.m_title = QStringLiteral("Tom & Jerry");
  s.m_count = 2;
  s.m_border.m_width = 3;
  s.m_points->Add(new TSamplePoint(1));
  s.m_points->Add(new TSamplePoint(5));
  return s;
}

TEST(QuarvPersistent, WorkedExampleFileIsByteExact) {
  QTemporaryDir dir;
  // The two folders do not exist yet, so saving has to create them first.
  const QString path = dir.filePath(QStringLiteral("sub/folder/sample.xml"));
  const TSample sample = MakeSample();
  sample.SaveToXmlFile(path);
  // The bytes fix the whole format: a header line, CR LF line ends, four spaces for each level,
  // and & escaped in attributes.
  EXPECT_EQ(test::ReadAll(path), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                            "<TSample Title=\"Tom &amp; Jerry\" Count=\"2\">\r\n"
                                            "    <Border Width=\"3\"/>\r\n"
                                            "    <Points>\r\n"
                                            "        <TSamplePoint X=\"1\"/>\r\n"
                                            "        <TSamplePoint X=\"5\"/>\r\n"
                                            "    </Points>\r\n"
                                            "</TSample>\r\n"));
  EXPECT_TRUE(test::XmllintAccepts(path));

  TSample loaded;
  loaded.LoadFromXmlFile(path);
  EXPECT_TRUE(loaded.Equal(&sample));
  EXPECT_EQ(loaded.m_title, QStringLiteral("Tom & Jerry"));
  ASSERT_EQ(loaded.m_points->GetCount(), 2);
  EXPECT_EQ(loaded.m_points->Point(1)->m_x, 5);
}

TEST(QuarvPersistent, WorkedExampleDifferenceText) {
  const TSample sample = MakeSample();
  TSample base = MakeSample();
  base.m_count = 5;
  // Only Count differs, 2 against 5, so Title is left out. The nested Border still appears as an
  // empty element, and the list is written in full instead of item by item.
  EXPECT_EQ(sample.SaveDiffToXmlText(&base, false), QStringLiteral("<TSample Count=\"2\">\r\n"
                                                                   "    <Border/>\r\n"
                                                                   "    <Points>\r\n"
                                                                   "        <TSamplePoint X=\"1\"/>\r\n"
                                                                   "        <TSamplePoint X=\"5\"/>\r\n"
                                                                   "    </Points>\r\n"
                                                                   "</TSample>\r\n"));
  // Loading the difference over the base gives the object back.
  base.LoadFromXmlText(sample.SaveDiffToXmlText(&base, true));
  // Title and the border width were missing from the difference and come from base itself; Count
  // changes from 5 to 2 and the list is replaced by an equal one.
  EXPECT_TRUE(base.Equal(&sample));

  // An equal base: only the nested elements and the full list.
  const TSample same = MakeSample();
  EXPECT_EQ(sample.SaveDiffToXmlText(&same, false).count(QStringLiteral("Count")), 0);
  EXPECT_TRUE(sample.SaveDiffToXmlText(&same, false).contains(QStringLiteral("<Border/>")));
  // A base of another class: nothing at all.
  TKinds other;
  EXPECT_EQ(sample.SaveDiffToXmlText(&other, false), QStringLiteral("<TSample/>\r\n"));
}

TEST(QuarvPersistent, WorkedExampleJson) {
  const TSample sample = MakeSample();
  QJsonObject json;
  sample.SaveToJsonObject(json);
  // QJsonObject sorts its keys, which is why Border comes first here and not Title. Each list item
  // carries its class name under XJNodeName, since an array has no element names from which
  // loading could choose the class.
  EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact),
            QByteArray(
                "{\"Border\":{\"Width\":3},\"Count\":2,\"Points\":[{\"X\":1,\"XJNodeName\":\"TSamplePoint\"},"
                "{\"X\":5,\"XJNodeName\":\"TSamplePoint\"}],\"Title\":\"Tom & Jerry\"}"));
  TSample loaded;
  loaded.LoadFromJsonObject(json);
  EXPECT_TRUE(loaded.Equal(&sample));

  TSample base = MakeSample();
  base.m_count = 5;
  QJsonObject diff;
  sample.SaveDiffToJsonObject(&base, diff);
  // The same rules as for the XML difference: the equal Title is missing, Border is an empty
  // object and the list is complete.
  EXPECT_EQ(QJsonDocument(diff).toJson(QJsonDocument::Compact),
            QByteArray("{\"Border\":{},\"Count\":2,\"Points\":[{\"X\":1,\"XJNodeName\":\"TSamplePoint\"},"
                       "{\"X\":5,\"XJNodeName\":\"TSamplePoint\"}]}"));
}

TEST(QuarvPersistent, EveryKindIsWrittenEvenAtItsDefault) {
  TKinds k;
  // No value is left out for being a default, not even an empty string or an empty set. Loading
  // such a text therefore also resets properties that had other values.
  EXPECT_EQ(k.SaveToXmlText(false),
            QString::fromUtf8(
                "<TKinds Int=\"0\" Ch=\"65\" WCh=\"20013\" Style=\"bteDash\" Flag=\"False\" Ratio=\"0\" "
                "When=\"0\" Str=\"\" WStr=\"\" Styles=\"\" Big=\"0\" Computed=\"c0\" Level=\"0\"/>\r\n"));
  k.m_set = {bteSolid, bteDot};
  k.m_float = 2.5;
  k.m_when = 45000.75;
  // The smallest 64-bit number has no positive counterpart, so code that parses the digits first
  // and negates afterwards would overflow.
  k.m_big = std::numeric_limits<int64_t>::min();
  // A quote would end the attribute, and a conforming XML parser turns raw line breaks inside
  // attributes into spaces, so both need escaping to come back unchanged.
  k.m_wstr = QStringLiteral("a\"b\r\nc");
  k.m_bool = true;
  // Written directly to the field, so 70 is what the getter returns and what is saved.
  k.m_level = 70;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("kinds.xml"));
  k.SaveToXmlFile(path);
  EXPECT_TRUE(test::XmllintAccepts(path));
  TKinds back;
  back.LoadFromXmlFile(path);
  EXPECT_EQ(back.m_set, k.m_set);
  EXPECT_EQ(back.m_big, k.m_big);
  EXPECT_EQ(back.m_wstr, k.m_wstr);
  EXPECT_DOUBLE_EQ(back.m_when, 45000.75);
  // The setter makes 700 out of the saved 70, so the field is set back to 70 before the comparison
  // below.
  EXPECT_EQ(back.m_level, 700);  // loaded through the setter
  back.m_level = 70;
  EXPECT_TRUE(back.Equal(&k));
}

TEST(QuarvPersistent, LoadRulesForEachKind) {
  // One row is one attribute text and a check of the object after loading it. Text that cannot be
  // converted must leave the preset value: the empty text, "seven" and 99999999999, which exceeds
  // 32 bits, all keep Int at 7. Spaces around a number are accepted, and enumeration names ignore
  // case.
  struct Case {
    const char* attribute;
    const char* text;
    std::function<bool(const TKinds&)> check;
  } cases[] = {
      {"Int", "", [](const TKinds& k) { return k.m_int == 7; }},
      {"Int", "seven", [](const TKinds& k) { return k.m_int == 7; }},
      {"Int", "99999999999", [](const TKinds& k) { return k.m_int == 7; }},
      {"Int", " -12 ", [](const TKinds& k) { return k.m_int == -12; }},
      {"Style", "BTEDOT", [](const TKinds& k) { return k.m_enum == bteDot; }},
      {"Style", "", [](const TKinds& k) { return k.m_enum == bteDash; }},
      // Outside input: an unknown name is skipped with a warning.
      {"Style", "bteWavy", [](const TKinds& k) { return k.m_enum == bteDash; }},
      {"Flag", "true", [](const TKinds& k) { return k.m_bool; }},
      {"Styles", "[bteSolid, bteDot]",
       [](const TKinds& k) {
         // Brackets and spaces around the names are optional in a set. In the next row the unknown
         // name is dropped while the known one beside it is kept.
         return k.m_set == TSet<TBorderTypeEnum>{bteSolid, bteDot};
       }},
      {"Styles", "bteDash,bteWavy",
       [](const TKinds& k) { return k.m_set == TSet<TBorderTypeEnum>{bteDash}; }},
      {"Ratio", "1,5", [](const TKinds& k) { return k.m_float == 1.5; }},
      {"Ratio", "2.5E3", [](const TKinds& k) { return k.m_float == 2500; }},
      {"Ratio", "1.2.3", [](const TKinds& k) { return k.m_float == 0.25; }},
      {"Big", "9223372036854775807",
       [](const TKinds& k) { return k.m_big == std::numeric_limits<int64_t>::max(); }},
      {"Big", "9223372036854775808", [](const TKinds& k) { return k.m_big == 3; }},
      {"Computed", "x", [](const TKinds& k) { return k.Computed() == QLatin1String("c7"); }},
      {"WCh", "65", [](const TKinds& k) { return k.m_wchar == u'A'; }},
  };
  for (const Case& c : cases) {
    TKinds k;
    // These presets differ from the values in the table and from the member defaults, so a skipped
    // load can be told from one that stored zero. Big, for instance, stays 3 for
    // 9223372036854775808, one more than the largest 64-bit number.
    k.m_int = 7;
    k.m_float = 0.25;
    k.m_big = 3;
    TXmlDocument doc(QStringLiteral("TKinds"));
    // The root carries just this one attribute, so the other properties keep their values and
    // cannot hide the effect of the row.
    doc.Root()->GetOrAddAttribute(QString::fromLatin1(c.attribute))->SetValue(QString::fromLatin1(c.text));
    k.LoadFromXmlNode(doc.Root());
    EXPECT_TRUE(c.check(k)) << c.attribute << "=\"" << c.text << "\"";
  }
}

// An unsigned 32-bit property (an ARGB colour) is written as the signed
// number of its bits and read back from either form.
class TColours : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
 public:
  uint32_t m_argb = 0;
};

const TClassInfo& TColours::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TColours>(QStringLiteral("TColours"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Argb"), &TColours::m_argb)
          .Build();
  return info;
}

TEST(QuarvPersistent, UnsignedThirtyTwoBitsAreWrittenSignedAndReadInBothForms) {
  // From 0x80000000 upwards the text is the value minus 2^32: 0xFFFF0000 is 4294901760, and
  // 4294901760 - 4294967296 gives -65536. 0x7FFFFFFF is the last value written as a positive
  // number.
  const struct {
    uint32_t value;
    const char* text;
  } written[] = {{0xFFFF0000u, "-65536"},      {0xFF000000u, "-16777216"},  {0xFFFFFFFFu, "-1"},
                 {0x80FFFF00u, "-2130706688"}, {0x7FFFFFFFu, "2147483647"}, {0u, "0"}};
  for (const auto& c : written) {
    TColours colours;
    colours.m_argb = c.value;
    const QString xml = colours.SaveToXmlText(false);
    EXPECT_EQ(xml, QStringLiteral("<TColours Argb=\"%1\"/>\r\n").arg(QLatin1String(c.text)));
    QJsonObject json;
    colours.SaveToJsonObject(json);
    // The JSON number uses the same signed form as the XML text, and both must give back the
    // original bits.
    EXPECT_EQ(json.value(QStringLiteral("Argb")).toInteger(), QString::fromLatin1(c.text).toLongLong());
    TColours back;
    back.LoadFromXmlText(xml);
    EXPECT_EQ(back.m_argb, c.value) << c.text;
    TColours fromJson;
    fromJson.LoadFromJsonObject(json);
    EXPECT_EQ(fromJson.m_argb, c.value) << c.text;
  }
  // Files written before keep their colours: the unsigned form still reads.
  const struct {
    const char* text;
    uint32_t expected;
  } read[] = {{"4294901760", 0xFFFF0000u}, {"-65536", 0xFFFF0000u}, {"4294967296", 7u}, {"-2147483649", 7u}};
  for (const auto& c : read) {
    TColours colours;
    // The preset shows what is refused. 4294967296 is one above the largest unsigned value and
    // -2147483649 one below the smallest signed value, so both leave 7 in place.
    colours.m_argb = 7;
    colours.LoadFromXmlText(QStringLiteral("<TColours Argb=\"%1\"/>").arg(QLatin1String(c.text)));
    EXPECT_EQ(colours.m_argb, c.expected) << c.text;
  }
}

TEST(QuarvPersistent, FloatsUseADotWhateverTheLocale) {
  // A default-constructed QLocale takes over the current default, so it has to be created before
  // setDefault changes it.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TKinds k;
  k.m_float = 1234.5;
  const QString text = k.SaveToXmlText(false);
  // German writes a decimal comma, but files must not depend on the user's settings, so the dot is
  // required.
  EXPECT_TRUE(text.contains(QStringLiteral("Ratio=\"1234.5\""))) << text.toStdString();
  TKinds back;
  back.LoadFromXmlText(text);
  EXPECT_EQ(back.m_float, 1234.5);
  // Reading is more lenient than writing: a comma is taken as the decimal sign as well, so "0,125"
  // gives 0.125.
  back.LoadFromXmlText(QStringLiteral("<TKinds Ratio=\"0,125\"/>"));
  EXPECT_EQ(back.m_float, 0.125);
  QLocale::setDefault(saved);
}

TEST(QuarvPersistent, ElementWithoutAttributesChangesOnlyNestedContents) {
  TSample s = MakeSample();
  // Missing attributes mean "leave as it is", but a list element replaces the list: the two points
  // 1 and 5 give way to the single 9.
  s.LoadFromXmlText(QStringLiteral("<TSample><Border/><Points><TSamplePoint X=\"9\"/></Points></TSample>"));
  EXPECT_EQ(s.m_title, QStringLiteral("Tom & Jerry"));
  EXPECT_EQ(s.m_count, 2);
  EXPECT_EQ(s.m_border.m_width, 3);
  ASSERT_EQ(s.m_points->GetCount(), 1);
  EXPECT_EQ(s.m_points->Point(0)->m_x, 9);
  // No element at all: nothing is loaded.
  s.LoadFromXmlText(QStringLiteral("no element here"));
  // Text without an element raises no exception and does not clear the list.
  EXPECT_EQ(s.m_points->GetCount(), 1);
}

TEST(QuarvPersistent, ListSkipsUnknownElementsAndFreesItsItems) {
  const int before = TSamplePoint::s_alive;
  {
    TSamplePointList list;
    TXmlDocument doc;
    // CreateItem returns null for Stranger, so two of the three elements become items.
    doc.LoadFromUtf8("<Points><TSamplePoint X=\"1\"/><Stranger X=\"2\"/><TSamplePoint X=\"3\"/></Points>");
    list.LoadFromXmlNode(doc.Root());
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Point(-1)->m_x, 3);
    EXPECT_EQ(TSamplePoint::s_alive, before + 2);
    // Remove returns the index at which the item stood and, as the list owns its items, also
    // destroys it: the count falls from two extra points to one.
    EXPECT_EQ(list.Remove(list.GetItem(0)), 0);
    EXPECT_EQ(TSamplePoint::s_alive, before + 1);
    EXPECT_EQ(list.IndexOf(list.GetItem(0)), 0);
    EXPECT_THROW(list.GetItem(5), EAssertionFailed);
  }
  // The list went out of scope at the brace above and took the last remaining point with it.
  EXPECT_EQ(TSamplePoint::s_alive, before);

  // A reference list leaves its items alone.
  TSamplePoint kept(4);
  {
    TSamplePointList refs;
    // Must be set before an item is deleted or the list is destroyed. The point is a local
    // variable, and deleting it through the list would be undefined behaviour.
    refs.SetOwnsObjects(false);
    refs.Add(&kept);
    refs.Delete(0);
  }
  EXPECT_EQ(kept.m_x, 4);
}

TEST(QuarvPersistent, SortAndBinaryFind) {
  TSamplePointList list;
  for (int x : {30, 10, 20, 40}) list.Add(new TSamplePoint(x));
  // The sign of the result gives the order: negative puts a before b. Subtraction is enough for
  // these small numbers; values near the limits of int would overflow it.
  list.Sort([](const TQuarvBase* a, const TQuarvBase* b) {
    return static_cast<const TSamplePoint*>(a)->m_x - static_cast<const TSamplePoint*>(b)->m_x;
  });
  EXPECT_EQ(list.Point(0)->m_x, 10);
  EXPECT_EQ(list.Point(3)->m_x, 40);
  // Compares an item with a bare key and must follow the same order as the sort above, because a
  // binary search in a list ordered differently gives wrong answers.
  const std::function<int(const TQuarvBase*, const int&)> byX = [](const TQuarvBase* item, const int& key) {
    return static_cast<const TSamplePoint*>(item)->m_x - key;
  };
  // On a miss the index is the insert position: 25 falls between 20 at index 1 and 30 at index 2,
  // so it gives 2. A key above all items gives the count, 4.
  struct Case {
    int key;
    bool found;
    int index;
  } cases[] = {{10, true, 0}, {40, true, 3}, {25, false, 2}, {5, false, 0}, {50, false, 4}};
  for (const Case& c : cases) {
    int index = -1;
    EXPECT_EQ(list.Find(c.key, byX, index), c.found) << c.key;
    EXPECT_EQ(index, c.index) << c.key;
  }
  TSamplePointList empty;
  int index = -1;
  EXPECT_FALSE(empty.Find(1, byX, index));
  // An empty list has just one insert position, 0, and the index is set even though nothing was
  // found.
  EXPECT_EQ(index, 0);
}

// A class with some of TSample's property names, one of them of another kind.
class TSampleView : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
 public:
  // Registered below as "count" in lower case and held as a string, while TSample has "Count" as
  // an integer.
  QString m_count;
  QString m_title;
  TSampleBorder m_border;
};

const TClassInfo& TSampleView::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TSampleView>(QStringLiteral("TSampleView"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("count"), &TSampleView::m_count)
          .Field(QStringLiteral("Title"), &TSampleView::m_title)
          .Field(QStringLiteral("Border"), &TSampleView::m_border)
          .Build();
  return info;
}

TEST(QuarvPersistent, AssignCopiesByNameAndEqualNeedsTheSameClass) {
  const TSample sample = MakeSample();
  TSampleView view;
  view.Assign(&sample);
  EXPECT_EQ(view.m_title, sample.m_title);
  // Names are matched without regard to case and the value is converted on the way, so the integer
  // 2 arrives as the text "2".
  EXPECT_EQ(view.m_count, QStringLiteral("2"));
  EXPECT_EQ(view.m_border.m_width, 3);
  EXPECT_FALSE(view.Equal(&sample));

  TSample copy;
  copy.Assign(&sample);
  EXPECT_TRUE(copy.Equal(&sample));
  copy.m_points->Point(1)->m_x = 6;
  // Only the copy's point was changed, from 5 to 6. That the two now differ shows that Assign
  // copied the items instead of sharing them, and that Equal looks into the list.
  EXPECT_FALSE(copy.Equal(&sample));
  EXPECT_FALSE(copy.Equal(nullptr));

  std::unique_ptr<TSample> clone = sample.CloneAs<TSample>();
  EXPECT_TRUE(clone->Equal(&sample));
  // The clone owns items of its own; with shared pointers both lists would delete the same points.
  EXPECT_NE(clone->m_points->GetItem(0), sample.m_points->GetItem(0));

  // A list cannot take a plain object, nor a plain object a list.
  TSamplePointList list;
  EXPECT_THROW(list.Assign(&sample), EConvertError);
  EXPECT_THROW(copy.Assign(&list), EConvertError);
}

// Derives directly from TQuarvBase and overrides nothing but its class information, so the
// operations tested on it end in the base class, which refuses them.
class TBare : public TQuarvBase {
  QUARV_RTTI_CLASS()
};

const TClassInfo& TBare::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TBare>(QStringLiteral("TBare"), &TQuarvBase::StaticClassInfo()).Build();
  return info;
}

// Declares a property of a kind that cannot be saved. Building the table succeeds; the assertion
// comes when the object is saved, with the type name as its message.
class TWithRecord : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
};

const TClassInfo& TWithRecord::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TWithRecord>(QStringLiteral("TWithRecord"), &TQuarvPersistent::StaticClassInfo())
          .Unsupported(QStringLiteral("Bounds"), QStringLiteral("TRect"))
          .Build();
  return info;
}

TEST(QuarvPersistent, ProgrammingFaultsRaiseAssertions) {
  TBare bare;
  // The operation is the name expected in the message, not always the function called: the XML
  // text functions go through the node functions, so LoadFromXmlText is reported as
  // LoadFromXmlNode.
  struct Case {
    const char* operation;
    std::function<void()> call;
  } cases[] = {
      {"Clone", [&] { bare.Clone(); }},
      {"Equal", [&] { bare.Equal(&bare); }},
      {"LoadFromXmlNode", [&] { bare.LoadFromXmlText(QStringLiteral("<a/>")); }},
      {"SaveToXmlNode", [&] { bare.SaveToXmlText(false); }},
      {"SaveToJsonObject",
       [&] {
         QJsonObject j;
         bare.SaveToJsonObject(j);
       }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only if the call did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.operation;
    } catch (const EAssertionFailed& e) {
      // The expected message says that the class TBare has not implemented the named method.
      EXPECT_EQ(e.Message(), QStringLiteral("TBare 没有实现 %1 方法").arg(QLatin1String(c.operation)));
    }
  }
  TWithRecord record;
  try {
    record.SaveToXmlText(false);
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TRect"));
  }
}

TEST(QuarvPersistent, LoadsFromMemoryAndReportsBadInput) {
  const QByteArray payload("<TSample Title=\"from &lt;api&gt;\" Count=\"4\"/>");
  TSample s;
  s.LoadFromXmlBuffer(payload.constData(), payload.size());
  EXPECT_EQ(s.m_title, QStringLiteral("from <api>"));
  EXPECT_EQ(s.m_count, 4);

  // An undecodable value is skipped; the other properties still load.
  s.LoadFromXmlUtf8("<TSample Title=\"a & b\" Count=\"6\"/>");
  // The bare & makes this Title undecodable, so the earlier text stays while Count moves from 4 to
  // 6.
  EXPECT_EQ(s.m_title, QStringLiteral("from <api>"));
  EXPECT_EQ(s.m_count, 6);

  // The exception type tells the caller what went wrong: EFOpenError for a file that cannot be
  // opened, EXmlException for closing tags that do not match.
  EXPECT_THROW(s.LoadFromXmlFile(QStringLiteral("/nonexistent/file.xml")), EFOpenError);
  EXPECT_THROW(s.LoadFromXmlText(QStringLiteral("<TSample Count=\"5\"></a></b>")), EXmlException);
}

TEST(QuarvPersistent, JsonKeepsSixtyFourBitIdsAndSkipsUnconvertible) {
  TKinds k;
  k.m_big = 9007199254740993;  // 2^53 + 1: lost if it went through a double
  k.m_enum = bteDot;
  k.m_set = {bteDash};
  QJsonObject json;
  k.SaveToJsonObject(json);
  // The object goes through real JSON text and back through the parser, so a loss of digits in
  // either direction would show up.
  const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
  EXPECT_TRUE(text.contains("\"Big\":9007199254740993")) << text.toStdString();
  TKinds back;
  back.LoadFromJsonObject(QJsonDocument::fromJson(text).object());
  EXPECT_EQ(back.m_big, k.m_big);
  EXPECT_EQ(back.m_enum, bteDot);
  EXPECT_EQ(back.m_set, k.m_set);

  back.m_int = 3;
  back.LoadFromJsonObject(
      QJsonDocument::fromJson("{\"Int\":2.5,\"Ratio\":\"x\",\"Style\":\"bteNone\"}").object());
  // 2.5 is not a whole number and is skipped rather than rounded, so 3 stays. The unknown
  // enumeration name likewise leaves the earlier value.
  EXPECT_EQ(back.m_int, 3);
  EXPECT_EQ(back.m_enum, bteDot);
}

// Add returns the position in name order. TSample and then TKinds each go to the front, which
// pushes TSamplePoint to 2. Adding TSamplePoint again returns that position and leaves the count
// at 3.
TEST(SortedClassList, KeepsOneClassPerNameInOrder) {
  TSortedClassList classes;
  EXPECT_EQ(classes.Add(TSamplePoint::StaticClassInfo()), 0);
  EXPECT_EQ(classes.Add(TSample::StaticClassInfo()), 0);
  EXPECT_EQ(classes.Add(TKinds::StaticClassInfo()), 0);
  EXPECT_EQ(classes.Add(TSamplePoint::StaticClassInfo()), 2);
  EXPECT_EQ(classes.Count(), 3);
  EXPECT_EQ(classes.GetItem(-1), &TSamplePoint::StaticClassInfo());
  // Names are looked up without regard to case, and an unknown name gives null, which has to be
  // checked before calling Create on the result.
  EXPECT_EQ(classes.FindClass(QStringLiteral("tsample")), &TSample::StaticClassInfo());
  EXPECT_EQ(classes.FindClass(QStringLiteral("TNone")), nullptr);
  EXPECT_EQ(classes.IndexOfName(QStringLiteral("TSAMPLEPOINT")), 2);
  EXPECT_EQ(classes.IndexOf(TSampleBorder::StaticClassInfo()), -1);
  int index = -1;
  EXPECT_FALSE(classes.Find(QStringLiteral("TSampleA"), index));
  // "TSampleA" sorts after its prefix "TSample" at 1 and before "TSamplePoint", so it would be
  // inserted at 2.
  EXPECT_EQ(index, 2);
  std::unique_ptr<TRttiObject> created = classes.FindClass(QStringLiteral("TSamplePoint"))->Create();
  // The cast checks the real type of the object, since Create returns it as the base type
  // TRttiObject.
  EXPECT_NE(dynamic_cast<TSamplePoint*>(created.get()), nullptr);
}

TEST(QuarvPersistent, ObjectToXmlTextNamesTheRootAfterTheClass) {
  TSampleBorder border;
  border.m_width = 8;
  // As a root the object is named after its class, TSampleBorder, while inside a TSample the same
  // object appears under the property name Border. The second argument adds the XML header line.
  EXPECT_EQ(ObjectToXmlText(border, true),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TSampleBorder Width=\"8\"/>\r\n"));
}

}  // namespace
}  // namespace quarv

// Fuzz target for object persistence (gui/foundation): the same input read
// as an object's XML file and as its JSON form.
//
// The model has every property kind, a nested object, a list of several item
// classes and a tree (a list whose items hold lists). Besides "no crash, no
// leak", it checks that what is saved reads back equal: the XML text of an
// object read from the input reads back into an equal object that writes the
// same text again (floats are written with 15 digits, so the first saved
// text is the fixed point, not the input); its JSON form reads back equal, as
// an object and through its text; a clone is equal; and the difference
// against a default object, read over a default object, gives it back.

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <memory>

#include "FuzzCheck.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

QUARV_ENUM(TFuzzColour, fcRed, fcGreen, fcBlue)

namespace {

using palvo::fuzz::Check;
using palvo::fuzz::Fail;

class TFuzzItems;

class TFuzzPoint : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
 public:
  int m_x = 0;
  int m_y = 0;
};

class TFuzzLabel : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
 public:
  QString m_text;
  TFuzzColour m_colour = fcRed;
};

// One level of a tree: its items may be nodes again.
class TFuzzNode : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
 public:
  TFuzzNode();
  QString m_name;
  std::unique_ptr<TFuzzItems> m_children;
};

class TFuzzItems : public TQuarvObjectList {
  QUARV_RTTI_CLASS()
 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& name) const override {
    if (name == QLatin1String("TFuzzPoint")) return std::make_unique<TFuzzPoint>();
    if (name == QLatin1String("TFuzzLabel")) return std::make_unique<TFuzzLabel>();
    if (name == QLatin1String("TFuzzNode")) return std::make_unique<TFuzzNode>();
    return nullptr;
  }
};

TFuzzNode::TFuzzNode() : m_children(std::make_unique<TFuzzItems>()) {}

class TFuzzAll : public TQuarvPersistent {
  QUARV_RTTI_CLASS()
 public:
  int m_int = 0;
  char m_char = 'A';
  char16_t m_wchar = u'中';
  TFuzzColour m_colour = fcGreen;
  bool m_flag = false;
  double m_ratio = 0;
  TDateTime m_when = 0;
  QString m_str;
  QString m_wstr;
  TSet<TFuzzColour> m_colours;
  int64_t m_big = 0;
  TFuzzPoint m_origin;
  std::unique_ptr<TFuzzItems> m_items = std::make_unique<TFuzzItems>();
};

const TClassInfo& TFuzzPoint::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFuzzPoint>(QStringLiteral("TFuzzPoint"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("X"), &TFuzzPoint::m_x)
          .Field(QStringLiteral("Y"), &TFuzzPoint::m_y)
          .Build();
  return info;
}

const TClassInfo& TFuzzLabel::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFuzzLabel>(QStringLiteral("TFuzzLabel"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Text"), &TFuzzLabel::m_text)
          .Field(QStringLiteral("Colour"), &TFuzzLabel::m_colour)
          .Build();
  return info;
}

const TClassInfo& TFuzzNode::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFuzzNode>(QStringLiteral("TFuzzNode"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Name"), &TFuzzNode::m_name)
          .Field(QStringLiteral("Children"), &TFuzzNode::m_children)
          .Build();
  return info;
}

const TClassInfo& TFuzzItems::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFuzzItems>(QStringLiteral("TFuzzItems"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

const TClassInfo& TFuzzAll::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFuzzAll>(QStringLiteral("TFuzzAll"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Int"), &TFuzzAll::m_int)
          .Field(QStringLiteral("Ch"), &TFuzzAll::m_char)
          .Field(QStringLiteral("WCh"), &TFuzzAll::m_wchar)
          .Field(QStringLiteral("Colour"), &TFuzzAll::m_colour)
          .Field(QStringLiteral("Flag"), &TFuzzAll::m_flag)
          .Field(QStringLiteral("Ratio"), &TFuzzAll::m_ratio)
          .Field(QStringLiteral("When"), &TFuzzAll::m_when)
          .StringField(QStringLiteral("Str"), &TFuzzAll::m_str)
          .Field(QStringLiteral("WStr"), &TFuzzAll::m_wstr)
          .Field(QStringLiteral("Colours"), &TFuzzAll::m_colours)
          .Field(QStringLiteral("Big"), &TFuzzAll::m_big)
          .Field(QStringLiteral("Origin"), &TFuzzAll::m_origin)
          .Field(QStringLiteral("Items"), &TFuzzAll::m_items)
          .Build();
  return info;
}

QByteArray SaveXml(const TFuzzAll& object) {
  try {
    return object.SaveToXmlUtf8(true);
  } catch (const EXmlException&) {
    Fail("an object read cannot be written");
  }
}

void LoadXml(TFuzzAll& object, const QByteArray& text) {
  try {
    object.LoadFromXmlUtf8(text);
  } catch (const EXmlException&) {
    Fail("a written object does not read back");
  }
}

void CheckXml(const QByteArray& input) {
  TFuzzAll read;
  try {
    read.LoadFromXmlUtf8(input);
  } catch (const EXmlException&) {
    // What was read before the fault stays, and must be written soundly.
  }
  const QByteArray first = SaveXml(read);
  TFuzzAll again;
  LoadXml(again, first);
  const QByteArray second = SaveXml(again);
  Check(second == first, "the saved text does not read back to itself");
  TFuzzAll third;
  LoadXml(third, second);
  Check(third.Equal(&again), "the saved text does not read back to an equal object");

  std::unique_ptr<TFuzzAll> clone = again.CloneAs<TFuzzAll>();
  Check(clone->Equal(&again), "a clone differs");

  const TFuzzAll defaults;
  TFuzzAll patched;
  LoadXml(patched, again.SaveDiffToXmlText(&defaults, true).toUtf8());
  Check(patched.Equal(&again), "the difference does not give the object back");
}

void CheckJson(const QByteArray& input) {
  const QJsonDocument document = QJsonDocument::fromJson(input);
  if (!document.isObject()) return;
  TFuzzAll read;
  read.LoadFromJsonObject(document.object());
  QJsonObject json;
  read.SaveToJsonObject(json);
  TFuzzAll again;
  again.LoadFromJsonObject(json);
  Check(again.Equal(&read), "the JSON form does not read back equal");

  TFuzzAll fromText;
  fromText.LoadFromJsonObject(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
  Check(fromText.Equal(&read), "the JSON text does not read back equal");
}

}  // namespace
}  // namespace quarv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  quarv::CheckXml(input);
  quarv::CheckJson(input);
  return 0;
}

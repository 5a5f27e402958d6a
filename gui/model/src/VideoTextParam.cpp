/*
 * Converts the caption drawn over video between the model's form and the payload form, where flags
 * are integers and colours are hexadecimal text. Incoming values are checked on the way in: a bad
 * enum number falls back to the first value, and an unreadable colour leaves the present one. The
 * outgoing direction writes values that the incoming one can read back.
 */
#include "quarv/VideoTextParam.h"

#include "ModelLogging.h"
#include "quarv/FadexMisc.h"

namespace quarv {

namespace {

// The weight the module writes for bold text, and for any other.
constexpr int kBoldWeight = 700;
// Just the exact bold weight reads as bold, so an incoming 600 or 800 becomes non-bold and is
// written back as 400.
constexpr int kNormalWeight = 400;

// Accepts 0 up to the enum's count less one. For an enum of three values, 2 is kept, while 3 and
// -1 are logged and become value 0.
template <class E>
E CaptionOrdinal(int value, const char* what) {
  if (value >= 0 && value < QuarvEnumInfo(E{}).Count()) return static_cast<E>(value);
  qCWarning(lcModel) << "caption" << what << value << "out of range, taken as" << QuarvEnumInfo(E{}).Name(0);
  return static_cast<E>(0);
}

// The colour is written only after a successful parse, so on false the caller's value is intact.
// Empty text counts as a failure too.
bool ReadHexColour(const QString& text, TColor& colour, const char* what) {
  bool ok = false;
  const uint value = text.toUInt(&ok, 16);
  if (!ok) {
    qCWarning(lcModel) << "caption" << what << text << "is not hexadecimal; kept";
    return false;
  }
  colour = static_cast<TColor>(value);
  return true;
}

// Pads to eight digits with zeros and uses capitals: 0xFF80 becomes "0000FF80".
QString HexColour(TColor colour) {
  return QStringLiteral("%1").arg(static_cast<uint>(colour), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

const TClassInfo& TVideoTextParam::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TVideoTextParam>(QStringLiteral("TVideoTextParam"),
                                                                    &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("Align"), &TVideoTextParam::Align)
                                     .Field(QStringLiteral("BgClear"), &TVideoTextParam::BgClear)
                                     .Field(QStringLiteral("BgColor"), &TVideoTextParam::BgColor)
                                     .Field(QStringLiteral("Direction"), &TVideoTextParam::Direction)
                                     .Field(QStringLiteral("Enabled"), &TVideoTextParam::Enabled)
                                     .Field(QStringLiteral("GotIt"), &TVideoTextParam::GotIt)
                                     .Field(QStringLiteral("PercentH"), &TVideoTextParam::PercentH)
                                     .Field(QStringLiteral("PercentY"), &TVideoTextParam::PercentY)
                                     .Field(QStringLiteral("Roll"), &TVideoTextParam::Roll)
                                     .Field(QStringLiteral("Speed"), &TVideoTextParam::Speed)
                                     .Field(QStringLiteral("Text"), &TVideoTextParam::Text)
                                     .Build();
  return info;
}

// Font and FontCharset are not among the registered fields, so they are copied here by hand. A
// source of another type, or null, skips this step.
void TVideoTextParam::Assign(const TRttiObject* source) {
  TQuarvPersistent::Assign(source);
  if (const auto* other = dynamic_cast<const TVideoTextParam*>(source)) {
    Font = other->Font;
    FontCharset = other->FontCharset;
  }
}

// Applies the payload on top of the present state: a bad background colour, an empty or bad font
// colour and a height of 0 or less each keep what was there. The other values are overwritten.
void TVideoTextParam::AssignFromFadexVideoTextParam(const TFadexVideoTextParam& p) {
  Align = CaptionOrdinal<TVideoTextAlign>(p.align, "align");
  Direction = CaptionOrdinal<TVideoTextDirection>(p.direction, "direction");
  Speed = CaptionOrdinal<TVideoTextSpeed>(p.speed, "speed");
  Roll = p.roll != 0;
  BgClear = p.bgclear != 0;
  ReadHexColour(p.bgcolor, BgColor, "bgcolor");
  PercentY = p.y;
  PercentH = p.h;
  if (!p.ftcolor.isEmpty()) ReadHexColour(p.ftcolor, Font.Color, "ftcolor");
  // A height outside what a font can take leaves the height as it was.
  if (p.fth > 0) Font.Font.setPixelSize(p.fth);
  FontCharset = p.ftchset;
  Font.Font.setItalic(p.ftita != 0);
  Font.Font.setBold(p.ftwei == kBoldWeight);
  Font.Font.setStrikeOut(p.ftstrik != 0);
  Font.Font.setUnderline(p.ftunder != 0);
  Font.Font.setFamily(p.ftname);
}

void TVideoTextParam::AssignToFadexVideoTextParam(TFadexVideoTextParam& p) const {
  p.align = Align;
  p.direction = Direction;
  p.speed = Speed;
  p.roll = Roll ? 1 : 0;
  p.bgclear = BgClear ? 1 : 0;
  p.bgcolor = HexColour(BgColor);
  p.y = PercentY;
  p.h = PercentH;
  p.ftcolor = HexColour(Font.Color);
  // Qt reports a pixel size of -1 for a font sized in points. That goes out as 0, which the
  // reading side takes as leaving the height alone.
  p.fth = Font.Font.pixelSize() > 0 ? Font.Font.pixelSize() : 0;
  p.ftchset = FontCharset;
  p.ftita = Font.Font.italic() ? 1 : 0;
  p.ftwei = Font.Font.bold() ? kBoldWeight : kNormalWeight;
  p.ftstrik = Font.Font.strikeOut() ? 1 : 0;
  p.ftunder = Font.Font.underline() ? 1 : 0;
  p.ftname = Font.Font.family();
}

}  // namespace quarv

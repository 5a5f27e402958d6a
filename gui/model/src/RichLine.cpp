/*
 * Lays out and draws one line of rich text from its characters. Width is the sum of the character
 * widths and height the largest character height, both taken from the sizes the characters cache.
 * Font IDs are resolved outward through callbacks: the character list asks the line, and the line
 * list installs the lookup for the line.
 */
#include "quarv/RichLine.h"

#include <QFontMetricsF>
#include <algorithm>

#include "ModelLogging.h"

namespace quarv {

namespace {
// Below this a line has no measured character.
constexpr double kNoHeight = 0.0001;
}  // namespace

const TClassInfo& TRichLine::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRichLine>(QStringLiteral("TRichLine"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Align"), &TRichLine::Align)
          .Field(QStringLiteral("Chars"), &TRichLine::m_chars)
          .Field(QStringLiteral("FontID"), &TRichLine::FontID)
          .Build();
  return info;
}

TRichLine::TRichLine() : m_chars(New<TRichCharList>()) {
  // The callback holds this line's address, so the line has to stay where it was built.
  m_chars->FontLookup = [this](int id) { return GetFont(id); };
}

TRichLine::~TRichLine() = default;

void TRichLine::SetFontLookup(TFontLookup lookup) { m_lookup = std::move(lookup); }

// Returns the caret position behind the new character: inserting at 3 gives 4.
int TRichLine::InsertChar(char16_t value, int fontId, int position) {
  auto c = New<TRichChar>();
  c->SetValue(value);
  c->SetFontID(fontId);
  // This character is not made by CreateItem, so it must be hooked by hand.
  m_chars->Hook(*c);
  // In an empty line the position is ignored, and the character becomes the first one.
  if (m_chars->GetCount() == 0) {
    m_chars->Add(std::move(c));
    return 1;
  }
  m_chars->Insert(position, c.release());
  return position + 1;
}

double TRichLine::GetWidth() const {
  double width = 0;
  for (int i = 0; i < m_chars->GetCount(); ++i) width += m_chars->GetItem(i)->GetSize().width();
  return width;
}

double TRichLine::GetHeight() const {
  double height = 0;
  for (int i = 0; i < m_chars->GetCount(); ++i)
    height = std::max(height, m_chars->GetItem(i)->GetSize().height());
  if (height > kNoHeight) return height;
  // An empty line still needs a height, so it is taken from a sample text in the line's own font.
  const TRefFont* font = GetFont(FontID);
  if (!font)
    qCWarning(lcModel) << "rich-text line without its font" << FontID << "- the default font is used";
  const QFontMetricsF metrics(
      RichTextGPFont(font ? static_cast<const TQuarvFont&>(*font) : DefaultRichTextFont()));
  return metrics.size(Qt::TextSingleLine, QStringLiteral("Wg")).height();
}

void TRichLine::Draw(QPainter& g, double x, double y) const {
  const double height = GetHeight();
  for (int i = 0; i < m_chars->GetCount(); ++i) {
    const TRichChar* c = m_chars->GetItem(i);
    const QSizeF size = c->GetSize();
    c->Draw(g, x, y + (height - size.height()) / 2);
    x += size.width();
  }
}

// ---- TRichLineList ----

const TClassInfo& TRichLineList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRichLineList>(QStringLiteral("TRichLineList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TRichLineList::CreateItem(const QString& nodeName) const {
  if (nodeName.compare(QLatin1String("TRichLine"), Qt::CaseInsensitive) != 0) return nullptr;
  auto line = New<TRichLine>();
  Hook(*line);
  return line;
}

void TRichLineList::Hook(TRichLine& line) const {
  line.SetFontLookup([this](int id) { return FindFont(id); });
}

}  // namespace quarv

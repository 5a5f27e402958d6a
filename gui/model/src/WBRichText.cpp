/*
 * Holds rich text as a list of lines plus the list of fonts they use. Lines refer to a font by its
 * ID and find it through a callback into this object, so the methods that add text put the font in
 * the list first and count the new use. Measuring and drawing stack the lines from top to bottom.
 */
#include "quarv/WBRichText.h"

#include <algorithm>

namespace quarv {

const TClassInfo& TWBRichText::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TWBRichText>(QStringLiteral("TWBRichText"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Fonts"), &TWBRichText::m_fonts)
          .Field(QStringLiteral("Lines"), &TWBRichText::m_lines)
          .Build();
  return info;
}

TWBRichText::TWBRichText() : m_fonts(New<TRefFontList>()), m_lines(New<TRichLineList>()) {
  // The callback captures this, so it works only while the object lives at this address.
  m_lines->FontLookup = [this](int id) -> const TRefFont* { return FindFontByID(id); };
}

TWBRichText::~TWBRichText() = default;

void TWBRichText::Clear() {
  // Lines go first, so that none is left holding the ID of a font that is gone.
  m_lines->Clear();
  m_fonts->Clear();
}

TRefFont* TWBRichText::AddFont(const TRefFont& font) {
  // The ID alone decides: a second font with a stored ID but other values is not copied, and the
  // stored one is returned.
  if (TRefFont* stored = m_fonts->FindByID(font.ID)) return stored;
  std::unique_ptr<TQuarvBase> item = m_fonts->CreateItem(QStringLiteral("TRefFont"));
  auto* created = static_cast<TRefFont*>(item.get());
  created->Assign(&font);
  m_fonts->Add(std::move(item));
  return created;
}

TRichLine* TWBRichText::AddLine(const TRefFont& font) {
  TRefFont* stored = AddFont(font);
  std::unique_ptr<TQuarvBase> item = m_lines->CreateItem(QStringLiteral("TRichLine"));
  auto* line = static_cast<TRichLine*>(item.get());
  line->FontID = stored->ID;
  ++stored->RefCount;
  m_lines->Add(std::move(item));
  return line;
}

void TWBRichText::InsertLine(std::unique_ptr<TRichLine> line, const TRefFont& font, int index) {
  TRefFont* stored = AddFont(font);
  line->FontID = stored->ID;
  m_lines->Hook(*line);
  ++stored->RefCount;
  // The index names the line before the new one: 0 puts it second, -1 puts it first.
  m_lines->Insert(index + 1, line.release());
}

int TWBRichText::InsertChar(char16_t value, const TRefFont& font, int position, int lineIndex) {
  TRefFont* stored = AddFont(font);
  const int result = m_lines->GetItem(lineIndex)->InsertChar(value, stored->ID, position);
  ++stored->RefCount;
  return result;
}

TRefFont* TWBRichText::FindFontByID(int id) const { return m_fonts->FindByID(id); }

// The widest line gives the width and the heights add up: lines of 100x20 and 60x30 give 100x50,
// and no lines give 0x0.
QSizeF TWBRichText::GetSize() const {
  double width = 0;
  double height = 0;
  for (int i = 0; i < m_lines->GetCount(); ++i) {
    const TRichLine* line = m_lines->GetItem(i);
    width = std::max(width, line->GetWidth());
    height += line->GetHeight();
  }
  return QSizeF(width, height);
}

bool TWBRichText::IsEmpty() const {
  return m_lines->GetCount() == 0 ||
         (m_lines->GetCount() == 1 && m_lines->GetItem(0)->Chars().GetCount() == 0);
}

void TWBRichText::Draw(QPainter& g, double x, double y) const {
  for (int i = 0; i < m_lines->GetCount(); ++i) {
    const TRichLine* line = m_lines->GetItem(i);
    line->Draw(g, x, y);
    y += line->GetHeight();
  }
}

}  // namespace quarv

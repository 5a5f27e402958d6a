/*
 * Edits a list of lines of single characters, each with its own font id, and draws them scaled by
 * the zoom. Key, input-method and mouse events change the text or the caret's line and character
 * index; UpdateCaret then clamps the two indexes, turns them into a pixel rectangle and repaints
 * it. Changes to the text also emit OnChange, after the indexes are set. Fonts are counted by use,
 * so a character or line that goes for good is removed through DeleteChar or RemoveLine.
 */
#include "quarv/WBRichEditor.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "quarv/GuiTimer.h"
#include "quarv/QuarvGpfn.h"

namespace quarv {

namespace {

// Characters that edit rather than insert.
bool IsEditingChar(char16_t c) { return c == u'\b' || c == u'\r' || c == u'\n' || c == 0x1B; }

}  // namespace

TWBRichEditor::TWBRichEditor(QWidget* owner)
    : QWidget(owner), m_font(New<TRefFont>()), m_richText(New<TWBRichText>()), m_blink(new TGuiTimer(this)) {
  hide();
  setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_blink->SetInterval(kCaretBlinkMs);
  connect(m_blink, &TGuiTimer::Timeout, this, &TWBRichEditor::Blink);
  ResetText();
}

TWBRichEditor::~TWBRichEditor() = default;

// Appends a line and removes none: without a Clear before it, earlier lines stay and the caret
// goes to the new last one. The caret's rectangle stays as it was until the next UpdateCaret.
void TWBRichEditor::ResetText() {
  m_richText->AddLine(*m_font);
  m_caretLine = LineCount() - 1;
  m_caretChar = 0;
  Q_EMIT OnChange();
}

void TWBRichEditor::Clear() {
  m_richText->Clear();
  ResetText();
  UpdateCaret();
  update();
}

// Replaces just the current font; characters already in the text keep their font ids.
void TWBRichEditor::SetFont(const TQuarvFont& font) {
  auto copy = New<TRefFont>();
  copy->TQuarvPersistent::Assign(&font);
  copy->ID = m_richText->Fonts().GetFreeID();
  m_font = std::move(copy);
}

// The text is measured in units free of the zoom, so just the caret's pixel rectangle is worked
// out anew. The zoom must not be zero, as mousePressEvent divides by it.
void TWBRichEditor::SetZoom(double zoom) {
  if (zoom == m_zoom) return;
  m_zoom = zoom;
  UpdateCaret();
  update();
}

void TWBRichEditor::SetColor(TColor value) {
  if (value == m_color) return;
  m_color = value;
  update();
}

void TWBRichEditor::ReleaseFont(int fontId) {
  TRefFont* font = m_richText->FindFontByID(fontId);
  if (!font) return;
  --font->RefCount;
  font->Release();
}

void TWBRichEditor::DeleteChar(int lineIndex, int charIndex) {
  TRichCharList& chars = Line(lineIndex).Chars();
  // Read before Delete, after which this index means the next character or none.
  const int fontId = chars.GetItem(charIndex)->FontID();
  chars.Delete(charIndex);
  ReleaseFont(fontId);
}

void TWBRichEditor::MoveChars(int fromLine, int position, int toLine, int toPosition) {
  TRichCharList& from = Line(fromLine).Chars();
  TRichLine& to = Line(toLine);
  // The characters keep their fonts, so the counts stay.
  while (from.GetCount() > position) {
    // The source position stays put because each Delete pulls the rest forward, while the target
    // moves on to keep the order: from "abcd" at 2, c goes first, then d stands at 2.
    const TRichChar* c = from.GetItem(position);
    to.InsertChar(c->Value(), c->FontID(), toPosition++);
    from.Delete(position);
  }
}

void TWBRichEditor::RemoveLine(int index) {
  // Gives back the line's own font, not those of its characters, so these must have been moved out
  // before.
  const int fontId = Line(index).FontID;
  m_richText->Lines().Delete(index);
  ReleaseFont(fontId);
}

// A whole string counts as one change: OnChange goes out once, after the last unit. A string of
// nothing but editing characters changes and emits nothing.
void TWBRichEditor::InsertText(const QString& text) {
  bool inserted = false;
  for (const QChar c : text) {
    if (IsEditingChar(c.unicode())) continue;
    m_caretChar = m_richText->InsertChar(c.unicode(), *m_font, m_caretChar, m_caretLine);
    inserted = true;
  }
  if (!inserted) return;
  UpdateCaret();
  Q_EMIT OnChange();
  update();
}

// Keys with a case of their own end in the common caret update at the bottom. For the others the
// event's text decides: InsertText takes it and updates the caret itself, while a key without
// text, such as Shift, goes to the base class.
void TWBRichEditor::keyPressEvent(QKeyEvent* event) {
  bool handled = true;
  switch (event->key()) {
    case Qt::Key_Backspace:
      if (m_caretChar > 0) {
        DeleteChar(m_caretLine, m_caretChar - 1);
        --m_caretChar;
      } else if (m_caretLine > 0) {
        const int previous = m_caretLine - 1;
        // The joining point, taken before the characters arrive: for "ab" and "cd" it is 2, so the
        // caret ends between b and c.
        const int end = LineLength(previous);
        MoveChars(m_caretLine, 0, previous, end);
        RemoveLine(m_caretLine);
        m_caretLine = previous;
        m_caretChar = end;
      }
      Q_EMIT OnChange();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      std::unique_ptr<TQuarvBase> item = m_richText->Lines().CreateItem(QStringLiteral("TRichLine"));
      std::unique_ptr<TRichLine> line(static_cast<TRichLine*>(item.release()));
      // The new line goes in behind the caret's line and takes what stood right of the caret:
      // Enter at 1 in "ab" leaves "a" above "b".
      m_richText->InsertLine(std::move(line), *m_font, m_caretLine);
      MoveChars(m_caretLine, m_caretChar, m_caretLine + 1, 0);
      ++m_caretLine;
      m_caretChar = 0;
      Q_EMIT OnChange();
      break;
    }
    case Qt::Key_End:
      m_caretChar = LineLength(m_caretLine);
      break;
    case Qt::Key_Home:
      m_caretChar = 0;
      break;
    case Qt::Key_Left:
      if (m_caretChar > 0) {
        --m_caretChar;
      } else if (m_caretLine > 0) {
        --m_caretLine;
        m_caretChar = LineLength(m_caretLine);
      }
      break;
    case Qt::Key_Up:
      if (m_caretLine > 0) {
        --m_caretLine;
        // A shorter line pulls the caret to its end; the former column is not remembered for the
        // next move.
        m_caretChar = std::min(m_caretChar, LineLength(m_caretLine));
      }
      break;
    case Qt::Key_Right:
      if (m_caretChar < LineLength(m_caretLine)) {
        ++m_caretChar;
      } else if (m_caretLine < LineCount() - 1) {
        ++m_caretLine;
        m_caretChar = 0;
      }
      break;
    case Qt::Key_Down:
      if (m_caretLine < LineCount() - 1) {
        ++m_caretLine;
        m_caretChar = std::min(m_caretChar, LineLength(m_caretLine));
      }
      break;
    case Qt::Key_Delete:
      // At the end of a line nothing happens: lines are not joined.
      if (m_caretChar < LineLength(m_caretLine)) {
        DeleteChar(m_caretLine, m_caretChar);
        Q_EMIT OnChange();
      }
      break;
    case Qt::Key_Escape:
      // The canvas ends the editing when the key goes up.
      break;
    default:
      handled = false;
      break;
  }
  if (!handled) {
    if (event->text().isEmpty()) {
      QWidget::keyPressEvent(event);
      return;
    }
    InsertText(event->text());
    return;
  }
  UpdateCaret();
  update();
}

void TWBRichEditor::keyReleaseEvent(QKeyEvent* event) {
  QWidget::keyReleaseEvent(event);
  if (!event->isAutoRepeat()) Q_EMIT OnKeyUp(event->key());
}

void TWBRichEditor::inputMethodEvent(QInputMethodEvent* event) {
  // Only the committed text: the composition is the input method's own
  // window until then.
  InsertText(event->commitString());
  event->accept();
}

QVariant TWBRichEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImCursorRectangle:
      return QRectF(m_caretRect);
    case Qt::ImFont:
      return QVariant::fromValue(m_font->GetGPFont());
    case Qt::ImEnabled:
      return true;
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void TWBRichEditor::SetCaret(int line, int position) {
  m_caretLine = line;
  m_caretChar = position;
  UpdateCaret();
}

void TWBRichEditor::UpdateCaret() {
  if (LineCount() == 0) return;
  // Must come before the sums below, which use both indexes to reach lines and characters.
  m_caretLine = std::clamp(m_caretLine, 0, LineCount() - 1);
  m_caretChar = std::clamp(m_caretChar, 0, LineLength(m_caretLine));
  double above = 0;
  for (int i = 0; i < m_caretLine; ++i) above += Line(i).GetHeight();
  double before = 0;
  const TRichCharList& chars = Line(m_caretLine).Chars();
  for (int i = 0; i < m_caretChar; ++i) before += chars.GetItem(i)->GetSize().width();
  const int height = static_cast<int>(std::lround(Line(m_caretLine).GetHeight() * m_zoom));
  // The sums are rounded once, after scaling, so rounding errors do not add up. The added 1 is a
  // pixel outside the zoom: 20 units at zoom 2 give x = 41.
  const QRect caret(static_cast<int>(std::lround(before * m_zoom)) + 1,
                    static_cast<int>(std::lround(above * m_zoom)) + 1, 1, height);
  if (caret != m_caretRect) {
    // The old place needs repainting too, or the caret would stay drawn there.
    update(m_caretRect);
    m_caretRect = caret;
  }
  // With focus, the caret shows at once after a move instead of waiting for the next blink.
  m_caretShown = hasFocus();
  if (m_caretShown) m_blink->Start();
  update(m_caretRect);
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TWBRichEditor::Blink() {
  m_caretShown = !m_caretShown && hasFocus();
  update(m_caretRect);
}

void TWBRichEditor::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton || LineCount() == 0) return;
  const QPointF point = event->position() / m_zoom;
  // Stands when the press is below the last line.
  int line = LineCount() - 1;
  double bottom = 0;
  for (int i = 0; i < LineCount(); ++i) {
    bottom += Line(i).GetHeight();
    if (bottom >= point.y()) {
      line = i;
      break;
    }
  }
  const TRichCharList& chars = Line(line).Chars();
  int position = chars.GetCount();
  double left = 0;
  for (int i = 0; i < chars.GetCount(); ++i) {
    const double width = chars.GetItem(i)->GetSize().width();
    // At or left of its middle, the caret goes before the character: with two characters 10 wide,
    // x = 4 gives 0 and x = 6 gives 1. Right of the last middle, the count set above stands.
    if (left + width / 2 >= point.x()) {
      position = i;
      break;
    }
    left += width;
  }
  if (line != m_caretLine || position != m_caretChar) {
    m_caretLine = line;
    m_caretChar = position;
    UpdateCaret();
  }
  update();
}

void TWBRichEditor::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.fillRect(rect(), QColor::fromRgba(TQuarvGpfn::ColorToARGB(m_color)));
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setRenderHint(QPainter::TextAntialiasing, true);
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  g.save();
  if (m_zoom != 1) g.scale(m_zoom, m_zoom);
  m_richText->Draw(g, 0, 0);
  g.restore();
  // Painted after the restore, since the rectangle is already in zoomed pixels.
  if (m_caretShown) g.fillRect(m_caretRect, Qt::black);
}

void TWBRichEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateCaret();
  update();
}

void TWBRichEditor::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  UpdateCaret();
}

void TWBRichEditor::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  m_blink->Stop();
  m_caretShown = false;
  update(m_caretRect);
}

bool TWBRichEditor::focusNextPrevChild(bool next) {
  // On false Qt hands Tab to keyPressEvent, which inserts it as text.
  if (WantTabs) return false;
  return QWidget::focusNextPrevChild(next);
}

}  // namespace quarv

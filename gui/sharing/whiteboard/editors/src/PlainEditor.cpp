/*
 * Sets up a frameless, unwrapped memo without inner margin, so the widget's whole area is text,
 * and reports key releases to its owner.
 */
#include "quarv/PlainEditor.h"

#include <QKeyEvent>

#include "quarv/QuarvGpfn.h"

namespace quarv {

TPlainEditor::TPlainEditor(QWidget* owner) : QPlainTextEdit(owner) {
  hide();
  setFrameStyle(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, QColor::fromRgba(TQuarvGpfn::ColorToARGB(kEditorColor)));
  setPalette(colours);
  document()->setDocumentMargin(0);
}

void TPlainEditor::keyReleaseEvent(QKeyEvent* event) {
  QPlainTextEdit::keyReleaseEvent(event);
  // A held key sends auto-repeat releases too; the owner hears just the real one.
  if (!event->isAutoRepeat()) Q_EMIT OnKeyUp(event->key());
}

bool TPlainEditor::focusNextPrevChild(bool) { return false; }

}  // namespace quarv

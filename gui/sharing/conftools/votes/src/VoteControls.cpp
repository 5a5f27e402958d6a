/*
 * Sets up the label and the panel the vote views are built from, and escapes choice captions.
 */
#include "quarv/VoteControls.h"

#include <QVBoxLayout>

#include "quarv/SkinHooks.h"

namespace quarv {

TVoteLabel::TVoteLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setText(text);
}

TVotePanel::TVotePanel(QWidget* parent, int border) : QFrame(parent) {
  setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(this, QStringLiteral("CONFVOTEPANEL"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(border, border, border, border);
  layout->setSpacing(8);
}

QString VoteChoiceCaption(const QString& text) {
  // Qt takes a single "&" in a button caption as a shortcut mark, so "A & B" becomes "A && B".
  return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace quarv

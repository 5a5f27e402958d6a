/*
 * Sets up a conference tab once, in its constructor: skin sections, close button and a fixed size
 * derived from the caption's width.
 */
#include "quarv/ConfWBoardTabButton.h"

#include <QCursor>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

namespace quarv {

TConfWBoardTabButton::TConfWBoardTabButton(QWidget* panel, const QString& caption, const QString& id)
    : TIconButton(panel), m_id(id) {
  setText(caption);
  // The hint is the caption as it stands (no wrapping).
  setToolTip(caption);
  setIcon(QIcon());
  SetSkinSection(QStringLiteral("ConfDataOpTabButton"));
  CloseButton()->SetSkinSection(QStringLiteral("ConfDataOpTabButtonClose"));
  SetCloseButtonMode(1);
  SetCloseButtonWidth(13);
  SetCloseButtonHeight(11);
  SetCloseButtonRightMargin(17);
  const QFontMetrics metrics(font());
  int w = metrics.horizontalAdvance(caption) + kExtraWidth;
  // A 20-pixel caption needs 90 and gets 100; a 50-pixel one gets 120 uncut; a 300-pixel one is
  // elided to at most 130, so the tab stays within 200.
  if (w > kMinWidth) {
    const QString shortened = metrics.elidedText(caption, Qt::ElideRight, kMaxCaptionWidth);
    w = std::min(kMaxWidth, metrics.horizontalAdvance(shortened) + kExtraWidth);
    setText(shortened);
  } else {
    w = kMinWidth;
  }
  KeepFixedSize(QSize(w, kHeight));
  setFocusPolicy(Qt::TabFocus);
}

}  // namespace quarv

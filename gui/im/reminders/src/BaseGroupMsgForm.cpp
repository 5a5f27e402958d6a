/*
 * Builds a dialog body with an avatar on the left and a text area that paints itself on the right.
 * SetMsgText stores the text and asks for a repaint; the paint box's Paint signal then runs
 * PaintText, which has LayOutText split the text again for the current box size. Nothing laid out
 * is cached, so resizing needs no extra step.
 */
#include "quarv/BaseGroupMsgForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>

#include "quarv/ReminderAvatarButton.h"

namespace quarv {

namespace {

constexpr int kMsgAvatarSize = 70;

}  // namespace

TBaseGroupMsgForm::TBaseGroupMsgForm(QWidget* owner) : TBaseDialogForm(owner) {
  setWindowTitle(QStringLiteral("群系统消息"));
  btnAvatar = new TReminderAvatarButton(pnlBkClient);
  btnAvatar->setObjectName(QStringLiteral("btnAvatar"));
  btnAvatar->setFixedSize(kMsgAvatarSize, kMsgAvatarSize);
  btnAvatar->setFocusPolicy(Qt::NoFocus);
  btnAvatar->setAccessibleName(QStringLiteral("头像"));
  pbMsgText = new TMvTntPaintBox(pnlBkClient);
  pbMsgText->setObjectName(QStringLiteral("pbMsgText"));
  connect(&pbMsgText->Events, &TControlSignals::Paint, this,
          [this](QPainter& painter) { PaintText(painter); });
  auto* layout = new QHBoxLayout(pnlBkClient);
  layout->setContentsMargins(12, 12, 12, 4);
  layout->setSpacing(12);
  layout->addWidget(btnAvatar, 0, Qt::AlignTop);
  layout->addWidget(pbMsgText, 1);
  SetButtons(kButtonsOk);
  setAccessibleName(windowTitle());
  resize(kWidth, kHeight);
}

void TBaseGroupMsgForm::SetMsgText(const QString& text) {
  m_text = text;
  // The full text stays reachable here, since the painted one may be cut.
  pbMsgText->setToolTip(text);
  pbMsgText->setAccessibleName(text);
  pbMsgText->update();
}

void TBaseGroupMsgForm::SetAvatar(const QImage& picture) { btnAvatar->SetPicture(picture); }

QStringList TBaseGroupMsgForm::LayOutText(const QString& text, const QFont& font, const QSize& box) {
  QStringList lines;
  const QFontMetrics metrics(font);
  const int lineHeight = metrics.lineSpacing();
  // Only whole lines count: a box 100 high with a line spacing of 16 gives 6 lines, and the
  // remaining 4 pixels stay empty.
  const int maxLines = box.height() / std::max(1, lineHeight);
  if (maxLines <= 0 || box.width() <= 0) return lines;
  // QTextLayout breaks lines only at the line separator, never at "\n".
  QString flat = text;
  // The pair goes first; replacing "\n" alone would leave a stray "\r" at the end of the line.
  flat.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(flat, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width decides where the line ends, so it must be set before textLength is read.
    line.setLineWidth(box.width());
    QString part = flat.mid(line.textStart(), line.textLength());
    if (lines.size() + 1 == maxLines) {
      // The last line that fits takes the rest, cut with an ellipsis.
      QString rest = flat.mid(line.textStart());
      // The rest may span several lines, so its breaks become spaces to keep it on one row;
      // elidedText adds the ellipsis only if it is too wide.
      rest.replace(QChar::LineSeparator, QLatin1Char(' '));
      lines << metrics.elidedText(rest, Qt::ElideRight, box.width());
      break;
    }
    while (part.endsWith(QChar::LineSeparator)) part.chop(1);
    lines << part;
  }
  layout.endLayout();
  return lines;
}

void TBaseGroupMsgForm::PaintText(QPainter& painter) {
  QFont plain = font();
  plain.setBold(false);
  plain.setItalic(false);
  plain.setUnderline(false);
  plain.setStrikeOut(false);
  painter.setFont(plain);
  painter.setPen(palette().color(QPalette::WindowText));
  const QSize box(pbMsgText->width(), pbMsgText->height() - kTextBottomGap);
  // Must be the same font and spacing that LayOutText measures with, or the rows would outgrow the
  // box.
  const int lineHeight = QFontMetrics(plain).lineSpacing();
  int y = 0;
  for (const QString& line : LayOutText(m_text, plain, box)) {
    painter.drawText(QRect(0, y, box.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += lineHeight;
  }
}

void TBaseGroupMsgForm::Present() {
  show();
  raise();
  activateWindow();
}

}  // namespace quarv

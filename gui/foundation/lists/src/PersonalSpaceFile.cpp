#include "quarv/PersonalSpaceFile.h"

#include <QFileInfo>

#include "quarv/GuiServices.h"

namespace quarv {

bool TPersonalSpaceFile::MatchKeyword(const QString& keyword) const {
  return keyword.isEmpty() || FileName.contains(keyword, Qt::CaseInsensitive);
}

void TPersonalSpaceFile::Draw(QPainter& g, TPersonalSpaceFileDrawOptions& options, const QRect& rect,
                              bool hot, int nameColWidth, int sizeColWidth, const QImage& checkBox) const {
  if (const auto& paint = GuiServices().PaintPersonalSpaceFile) {
    paint(g, *this, options, rect, hot, nameColWidth, sizeColWidth, checkBox);
    return;
  }
  const int boxTop = rect.y() + (rect.height() - checkBox.height()) / 2;
  g.drawImage(QPoint(rect.x() + 4, boxTop), checkBox);
  g.setFont(options.Font().GetGPFont());
  g.setPen(Qt::black);
  const int textLeft = rect.x() + 8 + checkBox.width();
  g.drawText(QRect(textLeft, rect.y(), nameColWidth, rect.height()), Qt::AlignVCenter,
             QFileInfo(FileName).fileName());
  g.drawText(QRect(textLeft + nameColWidth, rect.y(), sizeColWidth, rect.height()), Qt::AlignVCenter,
             QString::number(FileSize));
}

}  // namespace quarv

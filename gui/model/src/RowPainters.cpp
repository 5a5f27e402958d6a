/*
 * Paints the rows of phone call histories and personal space files and hands the painters to the
 * GUI services as plain callbacks. Both painters clip to the row, fill the ground through rowpaint
 * and work out their text boxes by subtraction, so that long text is cut before its right-hand
 * neighbour. Selection comes from the draw options, hover from the caller. The name, size and
 * upload date of a file row are among the fields AssignPersonalSpaceFile copies out of a document
 * payload.
 */
#include "quarv/RowPainters.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>

#include "ModelLogging.h"
#include "RowPaint.h"
#include "quarv/FadexFile.h"
#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PersonalSpaceFile.h"
#include "quarv/Phone.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvSysfn.h"

namespace quarv {

// The callbacks need no painter object, so nothing has to outlive this call. The hint asks ImStr()
// at each call instead of keeping a text now.
void TRowPainters::Install(TGuiServices& services) {
  services.PaintPhone = &PaintPhone;
  services.PaintPersonalSpaceFile = &PaintPersonalSpaceFile;
  services.AssignPersonalSpaceFile = &AssignPersonalSpaceFile;
  services.DestObjectButtonHint = [](int button) { return ImStr().GetDestObjectButtonHint(button); };
}

void TRowPainters::FillRowGround(QPainter& g, const QRect& rect, const TBaseDrawOptions& options,
                                 bool selected, bool hot) {
  rowpaint::FillBackground(g, rect, options, selected, hot);
}

QColor TRowPainters::RowTextColor(const TBaseDrawOptions& options, bool selected) {
  return rowpaint::TextColor(options, selected);
}

void TRowPainters::PaintPhone(QPainter& g, const TPhone& phone, TPhoneDrawOptions& options, const QRect& rect,
                              int left, bool hot) {
  const TSipHistoryRecord& record = phone.HistoryRecord();
  g.save();
  // The clip only narrows the one the caller has set, and restore() at the end brings the caller's
  // back.
  g.setClipRect(rect, Qt::IntersectClip);
  rowpaint::FillBackground(g, rect, options, options.IsSelected(&phone), hot);
  const QFont font = options.Font().GetGPFont();
  const QFont grayFont = options.GrayFont().GetGPFont();
  const int textHeight = QFontMetrics(font, g.device()).height();
  // The two lines sit a third of the spare height in from the top and the bottom.
  const int spare = std::max(0, (rect.height() - 2 * textHeight) / 3);
  const QRect first(rect.left(), rect.top() + spare, rect.width(), textHeight);
  // rect.bottom() is the last pixel inside, hence the + 1. In a 50-pixel row with 16-pixel text
  // the spare is (50 - 32) / 3 = 6: the first line starts 6 down, the second at 50 - 6 - 16 = 28,
  // which leaves 6 between them and 6 below. In a row too low for two lines the spare is 0 and
  // they overlap.
  const QRect second(rect.left(), rect.bottom() + 1 - spare - textHeight, rect.width(), textHeight);
  const int right = rect.right() + 1 - rowpaint::kGap;
  const int textLeft = left + rowpaint::kGap;

  const QString date =
      DateTimeToQDateTime(record.LastChatDate).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  const int dateWidth = rowpaint::TextWidth(g, date, font);
  const QColor color = rowpaint::TextColor(options, options.IsSelected(&phone));
  rowpaint::DrawTextLine(g, date, font, color,
                         QRect(right - dateWidth, first.top(), dateWidth, first.height()), right,
                         Qt::AlignRight);
  QFont bold = font;
  bold.setBold(true);
  const bool named = !phone.UserName.isEmpty();
  // The date keeps its full width and the name gets the rest. In a row 300 wide from 0 with a
  // 120-pixel date, right is 292 and the name is cut at 292 - 120 - 8 = 164.
  const int nameRight = right - dateWidth - rowpaint::kGap;
  rowpaint::DrawTextLine(g, named ? phone.UserName : record.PhoneNumber, bold, color,
                         QRect(textLeft, first.top(), nameRight - textLeft, first.height()), nameRight);

  // An unanswered call lasted no time at all.
  const QString duration = TPalvofn::FormatDuration(record.Connected ? record.LastChatSec * 1000 : 0);
  const int durationWidth = rowpaint::TextWidth(g, duration, grayFont);
  const QColor grey = options.GrayFont().GetBrush().color();
  rowpaint::DrawTextLine(g, duration, grayFont, grey,
                         QRect(right - durationWidth, second.top(), durationWidth, second.height()), right,
                         Qt::AlignRight);
  // Without a user name the number already stands in the bold line above.
  if (named) {
    const int numberRight = right - durationWidth - rowpaint::kGap;
    rowpaint::DrawTextLine(g, record.PhoneNumber, grayFont, grey,
                           QRect(textLeft, second.top(), numberRight - textLeft, second.height()),
                           numberRight);
  }
  g.restore();
}

void TRowPainters::PaintPersonalSpaceFile(QPainter& g, TPersonalSpaceFile& file,
                                          TPersonalSpaceFileDrawOptions& options, const QRect& rect, bool hot,
                                          int nameColWidth, int sizeColWidth, const QImage& checkBox) {
  g.save();
  g.setClipRect(rect, Qt::IntersectClip);
  rowpaint::FillBackground(g, rect, options, options.IsSelected(&file), hot);
  int x = rect.left() + rowpaint::kGap;
  if (!checkBox.isNull()) {
    g.drawImage(QPoint(x, rect.top() + (rect.height() - checkBox.height()) / 2), checkBox);
    x += checkBox.width() + rowpaint::kGap;
  }
  // Once found, the icon stays in the file object and later paints skip the lookup, which is why
  // the file is not const.
  if (file.Icon.isNull()) {
    TSystemImageList& icons = IconsForm().sil16;
    file.Icon = icons.GetImage(icons.GetFileIconIndex(QFileInfo(file.FileName).fileName()));
  }
  if (!file.Icon.isNull()) {
    g.drawImage(QPoint(x, rect.top() + (rect.height() - file.Icon.height()) / 2), file.Icon);
    x += file.Icon.width();
  }
  const QFont font = options.Font().GetGPFont();
  const QColor color = rowpaint::TextColor(options, options.IsSelected(&file));
  const int nameLeft = x + rowpaint::kGap;
  // Column widths count from the row's left edge, so the check box and icon eat into the name
  // column. With both 16 wide and a 200-pixel column, x goes 8, 32, 48, and the name starts at 56
  // with 144 pixels left.
  const int nameRight = rect.left() + nameColWidth;
  rowpaint::DrawTextLine(g, QFileInfo(file.FileName).fileName(), font, color,
                         QRect(nameLeft, rect.top(), nameRight - nameLeft, rect.height()), nameRight);
  const int sizeRight = nameRight + sizeColWidth;
  rowpaint::DrawTextLine(g, TQuarvFilefn::FormatFileSize(file.FileSize), font, color,
                         QRect(nameRight, rect.top(), sizeColWidth, rect.height()), sizeRight,
                         Qt::AlignHCenter);
  const int right = rect.right() + 1;
  const QString date = QLocale::system().toString(DateTimeToQDateTime(file.UploadDate), QLocale::ShortFormat);
  rowpaint::DrawTextLine(g, date, font, color, QRect(sizeRight, rect.top(), right - sizeRight, rect.height()),
                         right, Qt::AlignHCenter);
  g.restore();
}

void TRowPainters::AssignPersonalSpaceFile(TPersonalSpaceFile& file, const TQuarvBase& doc) {
  const auto* payload = dynamic_cast<const TFadexDoc*>(&doc);
  // A payload of another type is logged and leaves the file untouched.
  if (!payload) {
    qCWarning(lcModel) << "not a document payload:" << doc.ClassName();
    return;
  }
  file.FileID = payload->id;
  file.FileName = payload->name;
  file.FileSize = payload->size;
  file.PageCount = payload->page;
  file.Location = payload->url;
  file.UploadDate = TQuarvSysfn::UtcUnixToLocal(payload->time);
}

}  // namespace quarv

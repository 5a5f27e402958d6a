/*
 * Draws a crowd's shared files as rows and turns mouse and key input into a selection and button
 * signals. The class owns the files; the hot and selected rows are kept as plain pointers into
 * that list. Each paint clears m_buttons and refills it with the rectangles just drawn, and hit
 * tests, cursor and hints read those, so a button can be hit only where the last paint put it. The
 * selected row is the tall one, so a change of selection also makes the rows be measured again.
 * File transfers are left to whoever receives ButtonClick and MenuRequested.
 */
#include "quarv/IMCrowdShareListBox.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QToolTip>
#include <cmath>

#include "quarv/AllDataList.h"
#include "quarv/CrowdFile.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SystemImageList.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Pixel distances within a row. The FromRight values run from the row's right edge (left plus
// width) back to where a part starts.
constexpr int kIconLeft = 4;
constexpr int kTextGap = 4;
constexpr int kMenuRightGap = 4;
constexpr int kToggleFromRight = 48;
constexpr int kStopFromRight = 40;
constexpr int kProgressFromRight = 250;
constexpr int kArrowFromRight = 140;
constexpr int kArrowTextGap = 10;
constexpr int kPercentWidth = 50;
// The name ends 84 pixels before the right edge, and 284 before it during a transfer. The progress
// bar starts 250 before the edge, so the two stay 34 pixels apart.
constexpr int kTextRightGap = 84;
constexpr int kTextBusyGap = 200;
// Least sizes of the clickable rectangles. A smaller picture is centred inside, so a tiny icon
// still gives a usable target.
const QSize kMenuMin(11, 20);
const QSize kDownloadMin(80, 20);
const QSize kToggleMin(13, 13);

const QColor kSelectedColor(192, 223, 244);
const QColor kHotColor(207, 228, 252);
const QColor kEvenColor(232, 241, 251);
const QColor kSecondLineColor(128, 128, 128);

int Index(TCrowdShareBtn kind) { return static_cast<int>(kind); }

// Whatever isn't one of the four named kinds gets the stop picture, None included, so the
// reference returned is a real picture in each case.
TState4Picture& PictureOf(TCrowdShareBtn kind) {
  TCrowdSharePictures& pictures = Pictures().CrowdShare();
  switch (kind) {
    case TCrowdShareBtn::Menu:
      return pictures.MenuBtn();
    case TCrowdShareBtn::Download:
      return pictures.DownloadBtn();
    case TCrowdShareBtn::Pause:
      return pictures.PauseBtn();
    case TCrowdShareBtn::Resume:
      return pictures.ResumeBtn();
    default:
      return pictures.StopBtn();
  }
}

// The pictures are drawn at most this large: a small row is 25 pixels high.
const QSize kLargestIcon(16, 16);
// Equal to kDownloadMin: capped here and then raised there, the painted download button comes out
// at exactly 80 by 20 whatever its picture measures.
const QSize kLargestDownload(80, 20);
const QColor kDownloadColor(47, 128, 237);

// The size a button's picture takes in the row.
QSize PictureSize(TCrowdShareBtn kind) {
  const TQuarvBitmap& bitmap = PictureOf(kind).GetBitmap();
  const QSize natural(bitmap.GetWidth(), bitmap.GetHeight());
  // Width and height are capped separately: a 24 by 12 picture is drawn 16 by 12. Painting and
  // layout both take their size from here, which keeps the picture and its rectangle in step.
  return natural.boundedTo(kind == TCrowdShareBtn::Download ? kLargestDownload : kLargestIcon);
}

// The band a row's buttons and bar are centred in: the row, or the upper half of a large one.
QRect Band(const QRect& rowRect, bool large) {
  // The halving drops a fraction, so the lower part of an odd row gets the extra pixel; the second
  // text line takes its height from what remains.
  return large ? QRect(rowRect.left(), rowRect.top(), rowRect.width(), rowRect.height() / 2) : rowRect;
}

QString ShortName(const TCrowdFile& file) { return file.GetShortName(); }

}  // namespace

TIMCrowdShareListBox::TIMCrowdShareListBox(QWidget* parent) : TBaseDrawListBox(parent) {
  setObjectName(QStringLiteral("lbCrowdShare"));
  setAccessibleName(QStringLiteral("群共享文件"));
  // Without tracking, Qt sends move events only while a button is held, and the hot row, hints and
  // hand cursor would not follow the pointer.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  SetDefaulRowHeight(kSmallRowHeight);
}

TIMCrowdShareListBox::~TIMCrowdShareListBox() = default;

TCrowdFile* TIMCrowdShareListBox::AddFile(std::unique_ptr<TCrowdFile> file) {
  // Ownership passes to m_files; the pointer returned is a borrowed one, good until the file is
  // removed.
  TCrowdFile* added = m_files.Add(std::move(file));
  UpdateRowCount();
  return added;
}

// The hot and selected pointers and the m_buttons key go before the file does, since the next
// paint or mouse move would otherwise compare or hand out a pointer to a removed file.
void TIMCrowdShareListBox::RemoveFile(TCrowdFile* file) {
  if (file == nullptr) return;
  if (m_hot == file) m_hot = nullptr;
  if (m_selected == file) m_selected = nullptr;
  m_buttons.remove(file);
  m_files.Remove(file);
  UpdateRowCount();
}

// Works by index and leaves the row count as it was. It stays behind until UpdateRowCount or
// SelectOnly sets it again, so a run of removals needs one of these at its end.
void TIMCrowdShareListBox::RemoveFileAt(int row) {
  TCrowdFile* file = FileAt(row);
  if (file == nullptr) return;
  if (m_hot == file) m_hot = nullptr;
  if (m_selected == file) m_selected = nullptr;
  m_buttons.remove(file);
  m_files.Delete(row);
}

void TIMCrowdShareListBox::UpdateRowCount() {
  SetRowCount(m_files.GetCount());
  viewport()->update();
}

// Rows outside the list, such as the -1 for empty space, give null. Painting, input and selection
// all lean on this instead of checking the range themselves.
TCrowdFile* TIMCrowdShareListBox::FileAt(int row) const {
  return row >= 0 && row < m_files.GetCount() ? m_files.GetItem(row) : nullptr;
}

void TIMCrowdShareListBox::SelectOnly(TCrowdFile* file) {
  // Set before SetRowCount, because GetRowHeight compares each file with m_selected to choose the
  // tall row. Null clears the selection and leaves the base class's current row alone.
  m_selected = file;
  const int row = file != nullptr ? m_files.IndexOf(file) : -1;
  // The selected row is the large one: the rows below it move.
  SetRowCount(m_files.GetCount());
  if (row >= 0) SetItemIndex(row);
  viewport()->update();
}

void TIMCrowdShareListBox::SetHotFile(TCrowdFile* file) {
  // Mouse moves call this constantly; the early return avoids a repaint while the pointer stays on
  // the same file.
  if (m_hot == file) return;
  m_hot = file;
  viewport()->update();
}

// ---- the rows' parts ----

bool TIMCrowdShareListBox::ButtonShown(TCrowdShareBtn kind, const TCrowdFile& file, bool hotOrSelected) {
  // The tests below compare statuses by order, so they depend on the enumerators' sequence:
  // ftsWaitFor to ftsDownloadPaused counts as a transfer that can be stopped. A status added
  // inside that span gets a stop button, one added after it gets menu and download.
  const TFileTransStatusEnum status = file.Status;
  switch (kind) {
    case TCrowdShareBtn::Menu:
    case TCrowdShareBtn::Download:
      return hotOrSelected && (status == ftsIdle || status > ftsDownloadPaused);
    case TCrowdShareBtn::Pause:
      return status == ftsUploading || status == ftsDownloading;
    case TCrowdShareBtn::Resume:
      return status == ftsUploadPaused || status == ftsDownloadPaused;
    case TCrowdShareBtn::Stop:
      return status >= ftsWaitFor && status <= ftsDownloadPaused;
    default:
      return false;
  }
}

// Static and free of widget state, so the same input gives the same place for painting and for
// tests. The result is at least the minimum size for its kind; None gives a null rectangle.
QRect TIMCrowdShareListBox::ButtonRect(TCrowdShareBtn kind, const QRect& rowRect, bool large,
                                       const QSize& picture) {
  QSize size;
  int left = 0;
  const int right = rowRect.left() + rowRect.width();
  switch (kind) {
    case TCrowdShareBtn::Menu:
      size = picture.expandedTo(kMenuMin);
      left = right - size.width() - kMenuRightGap;
      break;
    case TCrowdShareBtn::Download: {
      size = picture.expandedTo(kDownloadMin);
      // Download sits directly left of the menu button, so the menu's rectangle is worked out
      // first, with the menu's own picture size and not the one passed in.
      const QRect menu = ButtonRect(TCrowdShareBtn::Menu, rowRect, large, PictureSize(TCrowdShareBtn::Menu));
      left = menu.left() - size.width();
      break;
    }
    case TCrowdShareBtn::Pause:
    case TCrowdShareBtn::Resume:
      size = picture.expandedTo(kToggleMin);
      left = right - kToggleFromRight;
      break;
    case TCrowdShareBtn::Stop:
      size = picture.expandedTo(kToggleMin);
      // Stop follows the pause picture: with one 16 wide and the right edge at 398, pause starts
      // at 350 and stop at 374, leaving 8 pixels between them. Resume shares the pause position,
      // as a row shows one or the other.
      left = right - kStopFromRight + PictureSize(TCrowdShareBtn::Pause).width();
      break;
    default:
      return {};
  }
  const QRect band = Band(rowRect, large);
  // In a 25 pixel row, a 20 pixel button starts 2 down and a 13 pixel one 6 down.
  return QRect(left, band.top() + (band.height() - size.height()) / 2, size.width(), size.height());
}

// Searches the rectangles of the last paint. Kinds that were not shown hold null rectangles, which
// contain no point. The file argument may be null and is written only on a hit.
TCrowdShareBtn TIMCrowdShareListBox::ButtonAt(const QPoint& pos, TCrowdFile** file) const {
  for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
    for (TCrowdShareBtn kind : {TCrowdShareBtn::Menu, TCrowdShareBtn::Download, TCrowdShareBtn::Pause,
                                TCrowdShareBtn::Resume, TCrowdShareBtn::Stop}) {
      if (it.value()[Index(kind)].contains(pos)) {
        if (file != nullptr) *file = const_cast<TCrowdFile*>(it.key());
        return kind;
      }
    }
  }
  return TCrowdShareBtn::None;
}

// A file that was not painted, or a button its state hides, gives an empty rectangle.
QRect TIMCrowdShareListBox::ButtonRectOf(const TCrowdFile* file, TCrowdShareBtn kind) const {
  const auto it = m_buttons.constFind(file);
  return it != m_buttons.constEnd() ? it.value()[Index(kind)] : QRect();
}

QString TIMCrowdShareListBox::ButtonHint(TCrowdShareBtn kind) {
  switch (kind) {
    case TCrowdShareBtn::Menu:
      return AppStr().Menu;
    case TCrowdShareBtn::Download:
      return AppStr().Download;
    case TCrowdShareBtn::Pause:
      return AppStr().Pause;
    case TCrowdShareBtn::Resume:
      return AppStr().Resume;
    case TCrowdShareBtn::Stop:
      return AppStr().Cancel;
    default:
      return {};
  }
}

QString TIMCrowdShareListBox::PercentText(const TCrowdFile& file) {
  // A waiting file counts as zero even if BytesTransed still holds something. 425 of 1000 bytes
  // gives "42.50%", and a size of zero gives "0.00%" without a division.
  const int64_t done = file.Status == ftsWaitFor ? 0 : file.BytesTransed;
  const double percent =
      file.FileSize > 0 ? static_cast<double>(done) * 100.0 / static_cast<double>(file.FileSize) : 0;
  return QString::number(percent, 'f', 2) + QLatin1Char('%');
}

QString TIMCrowdShareListBox::RowText(int row) const {
  const TCrowdFile* file = FileAt(row);
  return file != nullptr ? ShortName(*file) : QString();
}

int TIMCrowdShareListBox::GetRowHeight(int row) {
  const TCrowdFile* file = FileAt(row);
  // The null check matters when nothing is selected: a row out of range would otherwise equal the
  // null m_selected and be measured as large.
  return file != nullptr && file == m_selected ? kLargeRowHeight : kSmallRowHeight;
}

// ---- painting ----

void TIMCrowdShareListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  // Rectangles from the previous paint must not survive, or a row that has moved or scrolled away
  // would still answer clicks at its old place.
  m_buttons.clear();
  QLinearGradient back(clientRect.topLeft(), clientRect.topRight());
  back.setColorAt(0, QColor(245, 247, 249));
  back.setColorAt(1, QColor(247, 252, 254));
  g.fillRect(clientRect, back);
}

void TIMCrowdShareListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  TCrowdFile* file = FileAt(row);
  if (file == nullptr || rowRect.width() <= 0) return;
  const bool selected = file == m_selected;
  const bool hot = file == m_hot;
  const bool large = selected;
  // The clip keeps long texts and pictures inside the row; restore at the end undoes it along with
  // the pens, fonts and render hints set on the way.
  g.save();
  g.setClipRect(rowRect);
  // Selected wins over hot, and hot over the stripes, so the pointer on the selected row doesn't
  // change its colour.
  g.fillRect(rowRect, selected       ? kSelectedColor
                      : hot          ? kHotColor
                      : row % 2 == 0 ? kEvenColor
                                     : QColor(Qt::white));

  // The icon of the file's kind.
  TSystemImageList& icons = large ? IconsForm().sil32 : IconsForm().sil16;
  const int iconSize = icons.Width();
  const int iconIndex = icons.GetFileIconIndex(ShortName(*file));
  icons.Draw(g, QPointF(rowRect.left() + kIconLeft, rowRect.top() + (rowRect.height() - iconSize) / 2),
             iconIndex);
  const int textLeft = rowRect.left() + kIconLeft + iconSize + kTextGap;

  // The buttons of the row's state.
  TButtonRects& rects = m_buttons[file];
  rects = {};
  for (TCrowdShareBtn kind : {TCrowdShareBtn::Menu, TCrowdShareBtn::Download, TCrowdShareBtn::Pause,
                              TCrowdShareBtn::Resume, TCrowdShareBtn::Stop}) {
    if (!ButtonShown(kind, *file, hot || selected)) continue;
    const QRect at = ButtonRect(kind, rowRect, large, PictureSize(kind));
    // Uses the last known mouse position, so the hover and pressed looks follow from m_mouse and
    // m_pressed alone and need just a repaint to change.
    const bool over = at.contains(m_mouse);
    if (kind == TCrowdShareBtn::Download) {
      // A filled button: the white text needs a ground of its own.
      const QColor ground = over && m_pressed ? kDownloadColor.darker(120)
                            : over            ? kDownloadColor.lighter(115)
                                              : kDownloadColor;
      g.setRenderHint(QPainter::Antialiasing);
      g.setPen(Qt::NoPen);
      g.setBrush(ground);
      g.drawRoundedRect(QRectF(at).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
      g.setPen(Qt::white);
      g.setFont(font());
      g.drawText(at, Qt::AlignCenter, AppStr().Download);
    } else {
      const TQuarvBitmap& bitmap = PictureOf(kind).GetBitmapFor(over, over && m_pressed, isEnabled());
      const QSize drawn = PictureSize(kind);
      // The picture is centred in the clickable rectangle, which can be larger because of the
      // minimum sizes.
      const QRect target(at.left() + (at.width() - drawn.width()) / 2,
                         at.top() + (at.height() - drawn.height()) / 2, drawn.width(), drawn.height());
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      g.drawImage(target, bitmap.GetGPImage());
    }
    // Recorded only for buttons really drawn, which is what makes ButtonAt agree with the screen.
    rects[Index(kind)] = at;
  }

  // A transfer's progress.
  const QRect band = Band(rowRect, large);
  const int right = rowRect.left() + rowRect.width();
  // The size check guards the division below: a transfer of unknown or zero length shows no bar,
  // arrow or percentage.
  if (file->IsTransferring() && file->FileSize > 0) {
    const int64_t done = file->Status == ftsWaitFor ? 0 : file->BytesTransed;
    // The bar takes whole percents while the text keeps two decimals: 425 of 1000 fills the bar to
    // 43 beside "42.50%".
    const double percent =
        std::round(static_cast<double>(done) * 100.0 / static_cast<double>(file->FileSize));
    const QRect bar(right - kProgressFromRight, band.top() + (band.height() - kProgressHeight) / 2,
                    kProgressWidth, kProgressHeight);
    const QFont barFont = font();
    TPalvofn::DrawProgressBar(g, QRectF(bar), QString(), &barFont, percent);
    TCrowdSharePictures& pictures = Pictures().CrowdShare();
    const TQuarvBitmap& arrow =
        (file->TransType == FILETRANSTYPE_UP ? pictures.UploadingArrow() : pictures.DownloadingArrow())
            .GetBitmap();
    const int arrowLeft = right - kArrowFromRight;
    arrow.Draw(g, QPointF(arrowLeft, band.top() + (band.height() - arrow.GetHeight()) / 2.0));
    g.setPen(Qt::black);
    g.setFont(font());
    g.drawText(QRect(arrowLeft + arrow.GetWidth() + kArrowTextGap, band.top(), kPercentWidth, band.height()),
               Qt::AlignLeft | Qt::AlignVCenter, PercentText(*file));
  }

  // The texts.
  const int textRight = right - kTextRightGap - (file->IsTransferring() ? kTextBusyGap : 0);
  const QFontMetrics metrics(font());
  // In a narrow window the right limit can fall left of the icon; zero then stands in for a
  // negative width.
  const int textWidth = std::max(textRight - textLeft, 0);
  g.setFont(font());
  // The rows keep their own light colours in every skin: the text stays dark on them.
  g.setPen(Qt::black);
  g.drawText(QRect(textLeft, band.top(), textWidth, band.height()), Qt::AlignLeft | Qt::AlignVCenter,
             metrics.elidedText(ShortName(*file), Qt::ElideRight, textWidth));
  if (large) {
    // An uploader who isn't among the known users leaves the name blank, and the date and size are
    // still shown.
    const TUser* uploader = WindowCtx().AllUsers().FindUser(file->FromUserID);
    const QString date =
        QLocale().toString(DateTimeToQDateTime(file->UploadDate).date(), QLocale::ShortFormat);
    // The three values go in through one arg call, so a "%2" inside a display name stays plain
    // text and isn't filled with the date.
    const QString second = QStringLiteral("%1  %2  %3")
                               .arg(uploader != nullptr ? uploader->GetDisplayName() : QString(), date,
                                    TQuarvFilefn::FormatFileSize(file->FileSize));
    g.setPen(kSecondLineColor);
    // QRect::bottom is the last pixel inside the band, hence the added one to start just below it.
    g.drawText(QRect(textLeft, band.bottom() + 1, textWidth, rowRect.height() - band.height()),
               Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(second, Qt::ElideRight, textWidth));
  }
  g.restore();
}

// ---- input ----

void TIMCrowdShareListBox::mousePressEvent(QMouseEvent* event) {
  TBaseDrawListBox::mousePressEvent(event);
  // QWidget passes a double click on to mousePressEvent by default. Stopping here keeps the second
  // press from emitting ButtonClick again.
  if (event->type() == QEvent::MouseButtonDblClick) return;
  const QPoint pos = event->position().toPoint();
  m_mouse = pos;
  if (event->button() != Qt::LeftButton) return;
  m_pressed = true;
  viewport()->update();
  const int row = RowAtPos(pos.x(), pos.y());
  if (row < 0) {
    // A press below the last row clears the selection.
    SelectOnly(nullptr);
    return;
  }
  TCrowdFile* file = nullptr;
  // The update above only schedules a paint, so this still tests the buttons the user saw when
  // pressing.
  const TCrowdShareBtn kind = ButtonAt(pos, &file);
  if (kind != TCrowdShareBtn::None && file != nullptr) {
    // Painted at once so the pressed look shows before the receiver runs, which may open a dialog
    // or menu and hold up later paints. Nothing touches the file after the signal, as the receiver
    // may have removed it.
    viewport()->repaint();
    Q_EMIT ButtonClick(kind, file);
    return;
  }
  SelectOnly(FileAt(row));
}

void TIMCrowdShareListBox::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) {
    m_pressed = false;
    viewport()->update();
  }
}

void TIMCrowdShareListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  m_mouse = pos;
  SetHotFile(FileAt(RowAtPos(pos.x(), pos.y())));
  // A row that has just become hot gets its menu and download hits with the next paint, since the
  // rectangles are from the last one.
  const TCrowdShareBtn kind = ButtonAt(pos);
  viewport()->setCursor(kind != TCrowdShareBtn::None ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const QString hint = ButtonHint(kind);
  if (hint.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(event->globalPosition().toPoint(), hint, this);
  // Needed even if the hot file is unchanged: moving between two buttons of one row changes which
  // of them is drawn as hovered.
  viewport()->update();
}

void TIMCrowdShareListBox::leaveEvent(QEvent* event) {
  TBaseDrawListBox::leaveEvent(event);
  // A point outside the viewport, so no button is drawn as hovered once the pointer has left.
  m_mouse = QPoint(-1, -1);
  SetHotFile(nullptr);
}

void TIMCrowdShareListBox::keyPressEvent(QKeyEvent* event) {
  // Handled here without the base class; with nothing selected the key takes the ordinary path.
  if (event->key() == Qt::Key_Menu && m_selected != nullptr) {
    Q_EMIT MenuRequested(m_selected);
    return;
  }
  TBaseDrawListBox::keyPressEvent(event);
}

// A row outside the list becomes null in FileAt and so clears the selection.
void TIMCrowdShareListBox::DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) {
  TBaseDrawListBox::DoCurrentRowChanged(row, modifiers);
  // The keyboard selects as a click does.
  SelectOnly(FileAt(row));
}

}  // namespace quarv

/*
 * Popup that shows the layouts of the conference window, one per row with a small drawing and a
 * name, and applies the chosen one. The row number is at the same time the TConfMainLayoutEnum
 * value, in drawing, naming and choosing alike, so the order of the enum fixes the order of the
 * rows. Mouse and keys arrive in eventFilter, which moves m_hotRow; SelectLayout then writes that
 * row into the current conference's layout. Two bus messages close the popup when the user loses
 * the right to choose.
 */
#include "quarv/ConfSelectLayoutPopupFrm.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "quarv/Conf.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The grid: paints through its form and passes its mouse to it.
class TLayoutGrid : public QWidget {
 public:
  TLayoutGrid(QWidget* parent, std::function<void(QPainter&)> paint)
      : QWidget(parent), m_paint(std::move(paint)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer erases the background before a paint, so the callback has to fill it; PaintGrid
    // does so row by row.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    m_paint(painter);
  }

 private:
  std::function<void(QPainter&)> m_paint;
};

// Decides both what LayoutPicture draws and which flags SelectLayout sets, which keeps the preview
// in step with the result.
bool ShowsListAndChat(int layout) {
  return layout == cmleStandard || layout == cmleVideoTile || layout == cmleDataOp;
}

}  // namespace

TConfSelectLayoutPopupForm::TConfSelectLayoutPopupForm(QWidget* owner) : TBasePopupForm(owner) {
  setObjectName(QStringLiteral("ConfSelectLayoutPopupForm"));
  resize(180, 480);
  // The grid is a child of this form, so the captured pointer stays valid for as long as the grid
  // can paint.
  grdLayouts = new TLayoutGrid(this, [this](QPainter& painter) { PaintGrid(painter); });
  grdLayouts->setObjectName(QStringLiteral("grdLayouts"));
  grdLayouts->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grdLayouts);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TConfSelectLayoutPopupForm::OnChairChanged);
  bus.AddListener(this, &TConfSelectLayoutPopupForm::OnSyncModeReport);
}

TConfSelectLayoutPopupForm::~TConfSelectLayoutPopupForm() { WindowCtx().Bus().RemoveListener(this); }

void TConfSelectLayoutPopupForm::Translate() {
  setWindowTitle(QStringLiteral("选择布局"));
  TBasePopupForm::Translate();
  Translator().TranslateEnumNames(m_layoutNames, QuarvEnumInfo(TConfMainLayoutEnum{}));
  setAccessibleName(windowTitle());
  grdLayouts->update();
}

void TConfSelectLayoutPopupForm::Popup(int x, int y, QObject* source, QScreen* monitor) {
  // No row is hot when the popup opens, and SelectLayout ignores -1. Clearing m_pressed makes a
  // release count just when its press fell in this showing.
  m_hotRow = -1;
  m_hotCol = 0;
  m_pressed = false;
  TBasePopupForm::Popup(x, y, source, monitor);
  grdLayouts->update();
}

QRect TConfSelectLayoutPopupForm::RowRect(int row) const {
  const int height = grdLayouts->height() / kRowCount;
  return QRect(0, row * height, grdLayouts->width(), height);
}

QImage TConfSelectLayoutPopupForm::LayoutPicture(int layout) {
  // A schematic of the window: title bar, the middle's big part, the video
  // strip or tiles, and the member list and chat on the right where the
  // layout shows them.
  QImage picture(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(0xEC, 0xF0, 0xF4));
  QPainter painter(&picture);
  painter.setPen(Qt::NoPen);
  const bool side = ShowsListAndChat(layout);
  const QColor title(0x2F, 0x80, 0xED), big(0x33, 0x3D, 0x47), video(0x56, 0x64, 0x72),
      panel(0xB8, 0xC4, 0xD0), data(0xFF, 0xFF, 0xFF);
  int top = 0;
  if (side) {
    painter.fillRect(QRect(0, 0, kPictureWidth, 10), title);
    top = 12;
  }
  // The 38 pixels are a gap of 2 and a panel of 36. If the picture were 120 wide, the middle would
  // end at 82 and the panels would cover 84 to 120.
  const int right = side ? kPictureWidth - 38 : kPictureWidth;
  if (side) {
    painter.fillRect(QRect(right + 2, top, 36, 34), panel);
    painter.fillRect(QRect(right + 2, top + 36, 36, kPictureHeight - top - 36), panel.lighter(110));
  }
  const QRect middle(0, top, right, kPictureHeight - top);
  switch (layout) {
    case cmleStandard:
    case cmleStandardFullScreen: {
      // The big area ends 22 pixels above the lower edge. The thumbnails start at bottom() - 18,
      // which is 19 pixels above that edge because QRect::bottom() is the last row inside; at 16
      // high they leave 3 pixels free above and below.
      painter.fillRect(middle.adjusted(2, 2, -2, -22), big);
      // Multiplying before dividing spreads the rounding: with a middle 82 wide the offsets are 0,
      // 19, 39 and 58 rather than multiples of 19.
      for (int i = 0; i < 4; ++i)
        painter.fillRect(QRect(middle.left() + 2 + i * (middle.width() - 4) / 4, middle.bottom() - 18,
                               (middle.width() - 4) / 4 - 2, 16),
                         video);
      break;
    }
    case cmleVideoTile:
    case cmleVideoTileFullScreen: {
      // Tiles are w - 1 wide at a step of w + 1, which leaves gaps of 2. For a middle 120 wide w
      // is 38, so the tiles start at 2, 41 and 80 and the last ends at 117.
      const int w = (middle.width() - 6) / 3, h = (middle.height() - 6) / 3;
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          painter.fillRect(
              QRect(middle.left() + 2 + c * (w + 1), middle.top() + 2 + r * (h + 1), w - 1, h - 1),
              c == 0 && r == 0 ? big : video);
      break;
    }
    // Takes in the remaining layouts: a white page with a panel block in its corner, above the
    // same strip of four videos.
    default: {
      painter.fillRect(middle.adjusted(2, 2, -2, -22), data);
      painter.fillRect(middle.adjusted(6, 6, -middle.width() / 2, -middle.height() + 12), panel);
      for (int i = 0; i < 4; ++i)
        painter.fillRect(QRect(middle.left() + 2 + i * (middle.width() - 4) / 4, middle.bottom() - 18,
                               (middle.width() - 4) / 4 - 2, 16),
                         video);
      break;
    }
  }
  return picture;
}

void TConfSelectLayoutPopupForm::PaintGrid(QPainter& painter) {
  const QPalette colours = palette();
  for (int row = 0; row < kRowCount; ++row) {
    const QRect cell = RowRect(row);
    const bool hot = row == m_hotRow && m_hotCol == 0;
    painter.fillRect(cell, hot ? colours.color(QPalette::Highlight) : QColor(Qt::white));
    const QRect area =
        cell.adjusted(kPictureSideInset, kPictureTopInset, -kPictureSideInset, -kPictureBottomInset);
    const QRect fitted =
        TQuarvGpfn::CenterFitRect(QRectF(0, 0, kPictureWidth, kPictureHeight), QRectF(area)).toRect();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fitted, LayoutPicture(row));
    painter.setPen(QPen(Qt::gray, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height; shrinking by 1
    // keeps the frame on the picture's own edge.
    painter.drawRect(fitted.adjusted(0, 0, -1, -1));
    const QRect name(cell.left() + kNameSideInset, fitted.bottom() + 1, cell.width() - 2 * kNameSideInset,
                     cell.bottom() - fitted.bottom());
    painter.setPen(hot ? colours.color(QPalette::HighlightedText) : QColor(Qt::black));
    // value() gives an empty text for a row without a name, where an index operator would be out
    // of range.
    painter.drawText(name, Qt::AlignCenter | Qt::TextSingleLine, m_layoutNames.value(row));
  }
}

void TConfSelectLayoutPopupForm::MoveHot(int rows, int cols) {
  // From -1, with nothing hot, up goes to the last row and down to row 0, so the first key press
  // lands on an end of the list.
  if (rows < 0) m_hotRow = m_hotRow <= 0 ? kRowCount - 1 : m_hotRow - 1;
  if (rows > 0) m_hotRow = m_hotRow >= kRowCount - 1 ? 0 : m_hotRow + 1;
  // One column: a move sideways wraps onto the same one.
  if (cols != 0) m_hotCol = 0;
  grdLayouts->update();
}

bool TConfSelectLayoutPopupForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grdLayouts) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        const int height = RowRect(0).height();
        const int row = height > 0 ? static_cast<QMouseEvent*>(event)->position().toPoint().y() / height : -1;
        // The division in RowRect can leave a few pixels below the last row; a position there
        // gives kRowCount or more and is ignored, so the highlight stays put. Moves within one row
        // cause no repaint.
        if (row != m_hotRow && row >= 0 && row < kRowCount) {
          m_hotRow = row;
          m_hotCol = 0;
          grdLayouts->update();
        }
        break;
      }
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) m_pressed = true;
        return true;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_pressed) {
          m_pressed = false;
          SelectLayout();
        }
        return true;
      default:
        break;
    }
  }
  // Not tied to grdLayouts, which takes no focus: a key counts whichever watched object it was
  // sent to.
  if (Shown() && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
        MoveHot(-1, 0);
        return true;
      case Qt::Key_Down:
        MoveHot(1, 0);
        return true;
      case Qt::Key_Left:
      case Qt::Key_Right:
        MoveHot(0, 1);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        SelectLayout();
        return true;
      default:
        break;
    }
  }
  return TBasePopupForm::eventFilter(watched, event);
}

void TConfSelectLayoutPopupForm::SelectLayout() {
  if (m_hotRow < 0 || m_hotRow >= kRowCount) return;
  TConfObject& conf = WindowCtx().Conf();
  TConf* current = conf.CurrentConf();
  // Without a conference there is nothing to change, and the popup stays open.
  if (current == nullptr) return;
  TConfLayout& layout = current->Layout();
  layout.MainLayout = static_cast<TConfMainLayoutEnum>(m_hotRow);
  layout.ShowUserList = ShowsListAndChat(m_hotRow);
  layout.ShowChat = layout.ShowUserList;
  layout.ShowVideoList = true;
  // Called once the four fields are written, so whoever it informs finds a complete layout.
  conf.LayoutChanged(true);
  ClosePopup();
}

void TConfSelectLayoutPopupForm::CloseWithoutRight(int64_t confId) {
  const TConf* current = WindowCtx().Conf().CurrentConf();
  // A message about another conference must not close the popup of this one.
  if (current == nullptr || current->ConfID != confId) return;
  const TUser* me = WindowCtx().Me();
  // Manual sync leaves the layout to the chair; in other modes a member keeps the popup.
  if ((me == nullptr || !me->IsConfChair()) && current->SyncMode == smeManualSync) ClosePopup();
}

void TConfSelectLayoutPopupForm::OnChairChanged(TConfChairChangedMsg& msg) { CloseWithoutRight(msg.ConfID); }

void TConfSelectLayoutPopupForm::OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg) {
  CloseWithoutRight(msg.ConfID);
}

}  // namespace quarv

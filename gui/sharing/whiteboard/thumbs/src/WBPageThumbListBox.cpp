/*
 * Paints the page thumbnails and gets their pictures from a worker thread. Painting a row pushes
 * its missing file on the stack, the end of the paint starts or wakes the worker, and each picture
 * comes back as a queued signal that fills its thumbnail and repaints. The set of handed-out names
 * keeps repaints from pushing a file again while its picture is under way. The stack is shared
 * with the worker; the thumbnails and the set stay on the GUI thread.
 */
#include "quarv/WBPageThumbListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/ThumbThread.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

TWBPageThumbListBox::TWBPageThumbListBox(QWidget* parent)
    : TBaseDrawListBox(parent), m_drawOptions(this), m_thumbs(New<TPageThumbList>()) {
  setObjectName(QStringLiteral("lbThumbs"));
  SetDefaulRowHeight(kRowHeight);
  SetColor(QColor::fromRgba(kBackground));
  m_pageNumberFont = font();
  m_pageNumberFont.setPointSize(kPageNumberPointSize);
  viewport()->setMouseTracking(true);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &TBaseDrawListBox::RowActivated, this, [this](int row) {
    // The row must be hot before Click goes out, because the receiver reads the page through
    // GetHotPageID.
    SetHotRow(row);
    Q_EMIT Click();
  });
}

// The worker pops from this list's stack, so it ends while the stack still exists.
TWBPageThumbListBox::~TWBPageThumbListBox() { StopWorker(); }

void TWBPageThumbListBox::AddPage(int pageId, bool refresh) {
  auto thumb = New<TPageThumb>();
  thumb->PageID = pageId;
  m_thumbs->Add(std::move(thumb));
  if (refresh) UpdateRowCount();
}

void TWBPageThumbListBox::ClearPages() {
  m_thumbs->Clear();
  // An old row index would point at an unrelated page once new pages are added.
  m_hotRow = -1;
  m_stack.Clear();
  m_handedOut.clear();
  UpdateRowCount();
}

void TWBPageThumbListBox::SetPageFile(int pageId, const QString& fileName, bool success) {
  TPageThumb* thumb = m_thumbs->FindByPageID(pageId);
  if (thumb == nullptr) return;
  // A changed name makes the thumbnail pending, and the repaint below then hands the new file to
  // the worker.
  thumb->SetFileName(fileName);
  thumb->Success = success;
  viewport()->update();
}

void TWBPageThumbListBox::UpdateRowCount() {
  SetRowCount(m_thumbs->GetCount());
  viewport()->update();
}

TPageThumb* TWBPageThumbListBox::GetHotThumb() const {
  return m_hotRow >= 0 && m_hotRow < m_thumbs->GetCount() ? m_thumbs->GetItem(m_hotRow) : nullptr;
}

int TWBPageThumbListBox::GetHotPageID() const {
  const TPageThumb* thumb = GetHotThumb();
  return thumb == nullptr ? -1 : thumb->PageID;
}

void TWBPageThumbListBox::SetActivePageID(int value) {
  if (value == m_activePageId) return;
  m_activePageId = value;
  viewport()->update();
}

QRect TWBPageThumbListBox::ThumbRect(const QRect& rowRect) {
  // In a row 200 pixels wide with its top at 176, left is (200 - 118) / 2 = 41 and top is 176 +
  // (176 - 166) / 2 = 181.
  return QRect(rowRect.left() + (rowRect.width() - TThumbThread::kThumbWidth) / 2,
               rowRect.top() + (rowRect.height() - TThumbThread::kThumbHeight) / 2, TThumbThread::kThumbWidth,
               TThumbThread::kThumbHeight);
}

bool TWBPageThumbListBox::PageSwitchForbidden() {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  const TUser* me = app.Me();
  // Without a current conf nothing is forbidden; in manual sync a missing user counts as one
  // without permission.
  return conf != nullptr && conf->SyncMode == smeManualSync && (me == nullptr || !me->HasControlPermission());
}

QString TWBPageThumbListBox::RowText(int row) const {
  return row >= 0 && row < m_thumbs->GetCount() ? QString::number(row + 1) : QString();
}

int TWBPageThumbListBox::GetRowHeight(int) { return kRowHeight; }

void TWBPageThumbListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  g.fillRect(clientRect, QColor::fromRgba(kBackground));
  TBaseDrawListBox::DoBeforePaintRows(g, clientRect);
}

void TWBPageThumbListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  const TPageThumb* thumb = row < m_thumbs->GetCount() ? m_thumbs->GetItem(row) : nullptr;
  if (thumb == nullptr) return;
  const QRect rect = ThumbRect(rowRect);
  if (!thumb->IsMade() && !thumb->FileName().isEmpty()) {
    // A name already with the worker is not asked for again: its picture
    // is on its way.
    if (!m_handedOut.contains(thumb->FileName())) m_stack.Push(thumb->FileName());
    // Set even for a name already handed out: a wake that finds the stack empty ends at the first
    // Pop.
    m_wakePending = true;
  }
  if (thumb->Thumbnail().isNull()) {
    // White stands both for a picture still to come and for a file that could not be read.
    g.fillRect(rect, Qt::white);
  } else {
    g.drawImage(rect, thumb->Thumbnail());
  }
  g.setFont(m_pageNumberFont);
  g.setPen(Qt::black);
  g.drawText(rect.adjusted(0, 0, -4, -2), Qt::AlignRight | Qt::AlignBottom, QString::number(row + 1));
  // Inset frames: a 2-pixel frame stays inside the thumbnail.
  if (thumb->PageID == m_activePageId) {
    g.fillRect(rect.left(), rect.top(), rect.width(), 2, QColor::fromRgba(kActiveFrame));
    g.fillRect(rect.left(), rect.bottom() - 1, rect.width(), 2, QColor::fromRgba(kActiveFrame));
    g.fillRect(rect.left(), rect.top(), 2, rect.height(), QColor::fromRgba(kActiveFrame));
    g.fillRect(rect.right() - 1, rect.top(), 2, rect.height(), QColor::fromRgba(kActiveFrame));
  } else if (row == m_hotRow) {
    g.fillRect(rect.left(), rect.top(), rect.width(), 2, QColor::fromRgba(kHotFrame));
    g.fillRect(rect.left(), rect.bottom() - 1, rect.width(), 2, QColor::fromRgba(kHotFrame));
    g.fillRect(rect.left(), rect.top(), 2, rect.height(), QColor::fromRgba(kHotFrame));
    g.fillRect(rect.right() - 1, rect.top(), 2, rect.height(), QColor::fromRgba(kHotFrame));
  } else {
    g.setPen(Qt::black);
    g.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than the width and height, so the
    // rectangle shrinks by one to stay inside the thumbnail.
    g.drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

void TWBPageThumbListBox::DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) {
  TBaseDrawListBox::DoAfterPaintRows(g, clientRect, fromRow, toRow);
  if (!m_wakePending) return;
  // Reset for the next paint, which starts or wakes a worker only if it finds a missing thumbnail
  // itself.
  m_wakePending = false;
  if (m_thread == nullptr) {
    m_thread = std::make_unique<TThumbThread>(m_stack);
    // Queued, so that ReceiveThumbnail runs on the GUI thread, where it may touch the widget and
    // end the worker.
    connect(m_thread.get(), &TThumbThread::ThumbnailReady, this, &TWBPageThumbListBox::ReceiveThumbnail,
            Qt::QueuedConnection);
    m_thread->start();
  }
  // Whatever the stack holds is the worker's now.
  for (int row = fromRow; row >= 0 && row <= toRow && row < m_thumbs->GetCount(); ++row) {
    const TPageThumb* thumb = m_thumbs->GetItem(row);
    if (!thumb->IsMade() && !thumb->FileName().isEmpty()) m_handedOut.insert(thumb->FileName());
  }
  // Comes after all rows are pushed; an earlier wake would let an idle worker take the first row
  // before the later ones are on the stack.
  m_thread->Wake();
}

void TWBPageThumbListBox::ReceiveThumbnail(const QString& fileName, const QImage& thumbnail) {
  // Done even when the picture is dropped, so that a page given this file later can ask for it
  // again.
  m_handedOut.remove(fileName);
  // A page whose file changed during the render is not found by the old name, so the late picture
  // cannot take the place of the new one.
  TPageThumb* thumb = m_thumbs->FindByFileName(fileName);
  if (thumb != nullptr && !thumb->IsMade()) {
    thumb->SetThumbnail(thumbnail);
    viewport()->update();
  }
  if (!m_thumbs->HasPending()) StopWorker();
}

void TWBPageThumbListBox::StopWorker() {
  if (m_thread == nullptr) return;
  m_thread->disconnect(this);
  // Waits until the thread has ended, because a QThread must not be destroyed while it runs.
  m_thread->Stop();
  m_thread.reset();
  // What is left names files no thumbnail waits for.
  m_stack.Clear();
  m_handedOut.clear();
}

void TWBPageThumbListBox::SetHotRow(int row) {
  if (row == m_hotRow) return;
  m_hotRow = row;
  viewport()->update();
}

void TWBPageThumbListBox::UpdateCursor() {
  viewport()->setCursor(PageSwitchForbidden() ? Qt::ForbiddenCursor : Qt::ArrowCursor);
}

void TWBPageThumbListBox::DoMouseLeave() { SetHotRow(-1); }

void TWBPageThumbListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  SetHotRow(RowAtPos(pos.x(), pos.y()));
  // The cursor follows a change of sync mode or permission at the next mouse move.
  UpdateCursor();
}

void TWBPageThumbListBox::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Set before the base class and the menu query run, so that both find the row under the pointer
  // hot.
  SetHotRow(RowAtPos(pos.x(), pos.y()));
  TBaseDrawListBox::mouseReleaseEvent(event);
  if (event->button() == Qt::RightButton) PopupMenuAt(pos);
}

void TWBPageThumbListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Menu && ItemIndex() >= 0) {
    // The key has no pointer position, so the current row becomes the hot one and the menu opens
    // at its centre.
    SetHotRow(ItemIndex());
    PopupMenuAt(GetRowRect(ItemIndex()).center());
    return;
  }
  TBaseDrawListBox::keyPressEvent(event);
}

}  // namespace quarv

#pragma once

// TWBPageThumbListBox: the column of a shared document's page thumbnails,
// one 176-pixel row per page: the thumbnail (118 x 166, centred) with its
// page number at the bottom right, framed orange for the page shown, light
// orange under the mouse, else black. Missing thumbnails are rendered by a
// TThumbThread that runs only while some are missing: a paint pushes the
// missing rows' files and wakes the worker once, so the last row painted is
// rendered first. A picture for a file that no thumbnail holds any more is
// dropped.
//
// The list keeps its own hot (under the mouse, or the row acted on with the
// keyboard) and active thumbnail; painting reads them, never writes the
// shared thumbnails. A click, or Enter on the current row, fires Click with
// that row hot; the right button or the menu key asks for the row's menu.
// In manual sync, a member without the control permission sees the "no"
// cursor over the list.
//
// GUI thread only.

#include <QFont>
#include <QSet>
#include <memory>

#include "quarv/BaseDrawListBox.h"
#include "quarv/PageThumbList.h"
#include "quarv/ThreadSafeFileStack.h"
#include "quarv/WBPageThumbDrawOptions.h"

namespace quarv {

class TThumbThread;

class TWBPageThumbListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 176;
  static constexpr int kPageNumberPointSize = 24;
  // The list's background, TColor 0xF0F0F0.
  static constexpr QRgb kBackground = 0xFFF0F0F0;
  // The page shown: TColor 0x0099FF, 2 pixels.
  static constexpr QRgb kActiveFrame = 0xFFFF9900;
  // Under the mouse: TColor 0x8CD1FF, 2 pixels.
  static constexpr QRgb kHotFrame = 0xFFFFD18C;

  explicit TWBPageThumbListBox(QWidget* parent = nullptr);
  ~TWBPageThumbListBox() override;

  // With refresh the row count follows at once.
  void AddPage(int pageId, bool refresh);
  void ClearPages();
  // The page's thumbnail takes the file (a new name empties it) and the
  // download's outcome.
  void SetPageFile(int pageId, const QString& fileName, bool success);
  void UpdateRowCount();

  TPageThumb* GetHotThumb() const;
  // -1 when no thumbnail is hot.
  int GetHotPageID() const;
  int ActivePageID() const { return m_activePageId; }
  void SetActivePageID(int value);

  const TPageThumbList& Thumbs() const { return *m_thumbs; }
  TWBPageThumbDrawOptions& DrawOptions() { return m_drawOptions; }
  // A worker is running (some thumbnail was missing at the last paint).
  bool HasWorker() const { return m_thread != nullptr; }
  // Where a row's thumbnail lies in the row rectangle.
  static QRect ThumbRect(const QRect& rowRect);
  // Whether the pointer shows the "no" cursor: manual sync without the
  // control permission.
  static bool PageSwitchForbidden();

  QString RowText(int row) const override;

 protected:
  int GetRowHeight(int row) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) override;
  void DoMouseLeave() override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ReceiveThumbnail(const QString& fileName, const QImage& thumbnail);
  void SetHotRow(int row);
  void StopWorker();
  void UpdateCursor();

  TWBPageThumbDrawOptions m_drawOptions;
  QFont m_pageNumberFont;
  std::unique_ptr<TPageThumbList> m_thumbs;
  int m_activePageId = 0;
  int m_hotRow = -1;
  // Set by a paint that found missing thumbnails; the worker is woken
  // after the paint.
  bool m_wakePending = false;
  // Files pushed for the worker whose pictures have not come back yet.
  QSet<QString> m_handedOut;
  // The stack outlives the worker that pops it.
  TThreadSafeFileStack m_stack;
  std::unique_ptr<TThumbThread> m_thread;
};

}  // namespace quarv

#pragma once

// The control that shows one whiteboard or shared document and lets the
// user draw on it: its pages (TWBPageList), the zoom and layout of the
// current page with the control's own two scroll bars, the presenter's
// place framed on the page, the cursors of the tools, a progress picture
// and text, the drawing with every tool, the text editors, and the data
// exchange with the other members.
//
// The canvas holds no tools of its own: it asks its owner for the
// whiteboard's data recall (OnQueryWBDataRecall) each time it needs them;
// without an answer the mouse does nothing.
//
// Everything the canvas generates leaves through its stroke worker
// (StrokeWorker.h) in the order the user made it: OnGenerateData and
// OnGenerateRemove are emitted on the worker thread. Receivers connect with
// Qt::DirectConnection and only copy and post; an owner whose handler uses
// its own members calls StopStrokeWorker first in its own destructor.
//
// GUI thread only, but for the two generated-data signals.

#include <QByteArray>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "quarv/Hook.h"
#include "quarv/PublishedText.h"
#include "quarv/StrokeWorker.h"
#include "quarv/WBDataRecall.h"
#include "quarv/WBPageList.h"
#include "quarv/WBPlace.h"

class QLabel;
class QMovie;
class QScrollBar;

namespace quarv {

class TBaseMeta;
class TPlainEditor;
class TWBRichEditor;
class TWBRichText;

// What a scroll bar was asked to do (the codes of the window system's
// scroll messages).
enum TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scThumbPosition,
  scThumbTrack,
  scTop,
  scBottom,
  scEndScroll
};

class TWBCanvas : public QWidget {
  Q_OBJECT
  // For tests and the view frame's probe entry.
  Q_PROPERTY(int PageCount READ PageCount)
  Q_PROPERTY(int CurrPageID READ CurrPageID)
  Q_PROPERTY(int MetaCount READ MetaCount)
  Q_PROPERTY(bool CanZoomIn READ CanZoomIn)
  Q_PROPERTY(bool CanZoomOut READ CanZoomOut)
  Q_PROPERTY(int CmdType READ CmdTypeValue WRITE SetCmdTypeValue)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
  Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
  Q_PROPERTY(QString ProgressText READ ProgressText WRITE SetProgressText)
  Q_PROPERTY(bool ProgressVisible READ ProgressVisible WRITE SetProgressVisible)
  Q_PROPERTY(int ZoomMode READ ZoomModeValue WRITE SetZoomModeValue)
  Q_PROPERTY(double ZoomValue READ ZoomValue WRITE SetZoomValue)

 public:
  // The zoom steps of ZoomIn and ZoomOut.
  static constexpr double kZoomSteps[] = {0.25, 0.5, 0.66, 1.0, 1.5, 2.0, 3.0, 4.0};
  static constexpr double kMinZoom = 0.25;
  static constexpr double kMaxZoom = 4.0;
  // A line of a scroll bar, in pixels.
  static constexpr int kScrollLine = 8;
  // A freehand stroke leaves in batches of this many points.
  static constexpr int kStrokeBatchPoints = 30;
  // The laser's position leaves at every this many moves inside the page.
  static constexpr int kLaserMovesPerSend = 4;
  static constexpr int kDefaultMargin = 16;
  // The page's background and its frame.
  static constexpr TGPColor kBackColor = 0xFF808080u;

  // The answer of the owner: the whiteboard's tool state, or null.
  using TQueryWBDataRecall = void(TWBCanvas* sender, TWBDataRecall*& recall);

  // Every page the canvas makes takes the blank size.
  TWBCanvas(QWidget* owner, int blankWidth, int blankHeight);
  ~TWBCanvas() override;

  // ---- the owner's answer ----
  // Bound to its context; setting it updates the cursor.
  void SetOnQueryWBDataRecall(QObject* context, std::function<TQueryWBDataRecall> handler);
  TWBDataRecall* QueryRecall() const;

  // ---- tools ----
  TWBCmdTypeEnum CmdType() const;
  // The tool change: ends the editing, takes my laser away, and for the
  // two hand tools removes hands at once.
  void SetCmdType(TWBCmdTypeEnum value);
  int CmdTypeValue() const { return CmdType(); }
  void SetCmdTypeValue(int value);
  TDesignData* DesignData() const;
  // The design pen of the current tool; null without a recall.
  TQuarvPen* GetCurrDesignPen() const;
  TColor CurrDesignPenColor() const;
  void SetCurrDesignPenColor(TColor value);
  int CurrDesignPenWidth() const;
  void SetCurrDesignPenWidth(int value);

  // ---- pages ----
  // The page ids of the whiteboard module's page-list XML, in order; none
  // for a list that does not parse.
  static QList<int> ReadPageIDs(const QByteArray& pageList);
  // The whiteboard module's page list ("pagelist" with "page" elements);
  // an unreadable list leaves no page.
  void LoadPageList(const QByteArray& pageList, int activePageId);
  void AddPage(int pageId);
  TWBPage* GetOrAddPage(int pageId);
  TWBPage* FindPage(int pageId) const;
  int PageCount() const;
  int PageIDAt(int index) const;
  int CurrPageIndex() const { return m_currPageIndex; }
  TWBPage* CurrPage() const;
  // -1 without a current page.
  int CurrPageID() const;
  // Objects on the current page.
  int MetaCount() const;
  void SetPageBackground(int pageId, const QString& fileName, bool downloadSucceeded);
  TWBPageList& Pages() const { return *m_pages; }

  // ---- the view's virtual operations, in their order ----
  virtual void DoScroll(Qt::Orientation bar, TScrollCode code, int position = 0);
  virtual int GetPageHeight() const;
  virtual int GetPageWidth() const;
  virtual void SetActivePageIndex(int index, int subIndex = 0);
  virtual void QueryPageSameSize(bool& need, int& width, int& height);
  virtual void ActivatePage(int pageId, int subIndex = 0);
  virtual void UpdateCursor();

  // ---- zoom and layout ----
  TZoomModeEnum ZoomMode() const { return m_zoomMode; }
  void SetZoomMode(TZoomModeEnum value);
  int ZoomModeValue() const { return m_zoomMode; }
  void SetZoomModeValue(int value);
  double ZoomValue() const { return m_zoom; }
  void SetZoomValue(double value);
  bool CanZoomIn() const;
  bool CanZoomOut() const;
  void ZoomIn();
  void ZoomOut();
  void AdjustInitialZoom();
  int Margin() const { return m_margin; }
  void SetMargin(int value);
  void UpdateLayout();
  // Where the current page shows, in client pixels.
  QRect DisplayRect() const { return QRect(m_dispLeft, m_dispTop, m_dispWidth, m_dispHeight); }
  QScrollBar* HorzScrollBar() const { return m_hbar; }
  QScrollBar* VertScrollBar() const { return m_vbar; }
  bool HorzScrollShown() const { return m_hbarShown; }
  bool VertScrollShown() const { return m_vbarShown; }
  void ScrollToTop();
  // Whole page pixels.
  QPoint ScreenToPage(int x, int y) const;
  QPoint ScreenToPage(const QPoint& p) const { return ScreenToPage(p.x(), p.y()); }

  // ---- the presenter's place ----
  void CalcWBPlace(TWBPlace* place) const;
  void ApplyWBPlace(const TWBPlace& place, bool follow);
  void HidePlace();
  bool PlaceShown() const { return m_placeShown; }
  const TWBPlace& Place() const { return *m_place; }

  // ---- painting ----
  void SuspendPaint() { m_paintSuspended = true; }
  void ResumePaint();
  // Clip, smoothing and a transform from page coordinates to the control.
  void PrepareGraphics(QPainter& g) const;

  // ---- progress ----
  QLabel* ProgressPicture() const { return m_progressPicture; }
  // A picture file; an animated GIF plays while shown.
  void SetProgressPicture(const QString& fileName);
  QString ProgressText() const { return m_progressText; }
  void SetProgressText(const QString& value);
  QFont ProgressFont() const { return m_progressFont; }
  void SetProgressFont(const QFont& value);
  bool ProgressVisible() const { return m_progressVisible; }
  void SetProgressVisible(bool value);

  int ImageIndex() const { return m_imageIndex; }
  void SetImageIndex(int value) { m_imageIndex = value; }
  QMenu* PopupMenu() const { return m_popupMenu; }
  void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }

  // ---- data exchange ----
  // A received add (0), append (1) or change (2); an unreadable payload
  // changes nothing.
  void ApplyData(int pageId, const QByteArray& payload, int operation);
  void RemoveData(int pageId, const QString& dataId);
  void ClearCurrPage();
  void ClearAllPages();
  void RemoveUserLasers(int64_t userId);
  // The object of the current tool from the design data; null for the
  // tools that make none and for a click without a drag.
  std::unique_ptr<TBaseMeta> BuildDesignMeta() const;
  // Hands what is queued over and joins the worker; nothing is generated
  // afterwards.
  void StopStrokeWorker();
  // Returns once everything generated so far was handed over (tests).
  void WaitStrokeWorker();
  bool Drawing() const { return m_drawing; }
  bool EraserCircleShown() const { return m_eraserCircleShown; }

  // The accessible names of the canvas and its editors, from the language file.
  void Translate();
  QUARV_PUBLISHED_TEXT(ResCanvasName, QStringLiteral("白板"));
  QUARV_PUBLISHED_TEXT(ResTextEditorName, QStringLiteral("白板文字"));
  QUARV_PUBLISHED_TEXT(ResRichEditorName, QStringLiteral("白板富文本"));

  // ---- the editors ----
  TPlainEditor& PlainEditor() const { return *m_plainEditor; }
  TWBRichEditor& RichEditor() const { return *m_richEditor; }
  void StartPlainEditing(const QPoint& at);
  void EndPlainEditing();
  void StartRichEditing(const QPoint& at);
  void EndRichEditing();
  QSize CalcPlainEditorSize(const QString& text) const;
  QSize CalcRichTextSize(const TWBRichText& text) const;
  // After the design font changed.
  void UpdateEditorFont();

 Q_SIGNALS:
  // On the worker thread. The payload is the object's drawing payload.
  void OnGenerateData(int pageId, const QString& dataId, const QByteArray& payload, quarv::TMetaOpType op,
                      bool needReturn);
  void OnGenerateRemove(int pageId, const QStringList& dataIds);
  void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void OnResize();

 protected:
  // The page rectangle's size, for a view that shows its page itself.
  void SetDisplaySize(int width, int height) {
    m_dispWidth = width;
    m_dispHeight = height;
  }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TWBPage* NewPage(int pageId);
  void MousePress(const QPoint& at);
  void MouseMove(const QPoint& at, bool leftHeld);
  void MouseRelease(const QPoint& at, Qt::MouseButton button);
  void AddDesignPoint(const QPoint& pagePoint);
  void DoAppendDesignPenMetaToPage();
  void DeleteRange();
  void RemoveMyLaser();
  void RemoveHands(bool mineOnly);
  // Removes the objects from the current page and reports them.
  void RemoveAndReport(const QStringList& ids);
  void GenerateData(const TBaseMeta& meta, TMetaOpType op, bool needReturn);
  void BuildErasePen();
  void ShowEraserCircle(const QPoint& at);
  void HideEraserCircle();
  QRect EraserCircleRect() const;
  // The live part of a stroke: the points not yet in the page's cache,
  // joined to its last point there.
  void PaintLiveStroke(QPainter& g);
  // Brings the scaled copy of the page's cache up to date for the visible
  // part of the page: only the areas the page changed since, or all of it
  // when the page, its place on screen or its picture changed.
  void UpdateScaledPage(const TWBPage& page, const QRect& display, const QRect& visible);
  // The screen rectangle of page points, widened by the pen.
  QRect ScreenRectOf(const QRectF& pageRect, double penWidth) const;
  void UpdateDrawing(const QRect& area);
  void PlaceScrollBars();
  void SetScrollBar(QScrollBar* bar, int range, int page, int position);
  void ScrollBarsChanged();
  void CenterProgressPicture();
  void WheelScroll(Qt::Orientation orientation, int delta);
  int64_t MyUserID() const;

  std::unique_ptr<TWBPageList> m_pages;
  int m_currPageIndex = 0;
  // The visible part of the current page's cache at the zoom, which a
  // paint copies instead of scaling the whole page picture again.
  struct TScaledPage {
    QImage Image;
    uint64_t PageSerial = 0;
    uint64_t Changes = 0;
    QRect Display;
    QRect Visible;
  } m_scaled;
  int m_blankWidth;
  int m_blankHeight;
  TZoomModeEnum m_zoomMode = zmeCustom;
  double m_zoom = 1.0;
  bool m_initialZoomAdjusted = false;
  int m_dispLeft = 0;
  int m_dispTop = 0;
  int m_dispWidth = 0;
  int m_dispHeight = 0;
  int m_margin = kDefaultMargin;
  QScrollBar* m_hbar;
  QScrollBar* m_vbar;
  bool m_hbarShown = false;
  bool m_vbarShown = false;
  // Set while the canvas moves its own bars, so their signals change nothing.
  bool m_settingBars = false;
  // What a high-resolution wheel turned short of a whole notch.
  int m_wheelRemainderX = 0;
  int m_wheelRemainderY = 0;
  std::unique_ptr<TWBPlace> m_place;
  bool m_placeShown = false;
  bool m_paintSuspended = false;
  QLabel* m_progressPicture;
  QMovie* m_progressMovie = nullptr;
  QString m_progressText;
  QFont m_progressFont;
  bool m_progressVisible = false;
  int m_imageIndex = -1;
  QPointer<QMenu> m_popupMenu;
  THook<TQueryWBDataRecall> m_onQueryRecall;

  // The drawing state.
  bool m_drawing = false;
  QString m_tempLineId;
  QVector<QPointF> m_tempPoints;
  // The last point of the stroke that went into the page, while one did.
  std::optional<QPointF> m_lastCachedPoint;
  std::optional<QPen> m_erasePen;
  bool m_eraserCircleShown = false;
  QPoint m_lastMouse;
  // What the rubber band of a shape covered on screen at the last paint.
  QRect m_rubberBand;

  TPlainEditor* m_plainEditor;
  TWBRichEditor* m_richEditor;
  // Last: it calls the signals of everything above until it is stopped.
  std::unique_ptr<TStrokeWorker> m_worker;
};

}  // namespace quarv

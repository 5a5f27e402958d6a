/*
 * Shows whiteboard pages and turns mouse, wheel and key input into scrolling, drawn objects and
 * outgoing data. The current tool, pens and design points live in a TWBDataRecall that a handler
 * supplies at each query. A press starts a stroke or shape, moves extend it and a release
 * completes it; results go to the page and, through the stroke worker, out as signals, while
 * ApplyData and RemoveData bring received changes in. UpdateLayout sets the zoom, page position
 * and scroll bars that painting and ScreenToPage rely on. Text editors must be closed before the
 * tool or page changes, since their object is built from both.
 */
#include "quarv/WBCanvas.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <cmath>
#include <map>

#include "quarv/BeelineMeta.h"
#include "quarv/EllipseMeta.h"
#include "quarv/EraseLineMeta.h"
#include "quarv/FadexFile.h"
#include "quarv/GuiServices.h"
#include "quarv/HandMeta.h"
#include "quarv/HighlightLineMeta.h"
#include "quarv/LaserMeta.h"
#include "quarv/MetaPayload.h"
#include "quarv/PlainEditor.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/RectEraserMeta.h"
#include "quarv/RectangleMeta.h"
#include "quarv/RoundRectMeta.h"
#include "quarv/TextMeta.h"
#include "quarv/WBRichEditor.h"
#include "quarv/WBRichTextMeta.h"

namespace quarv {

namespace {

// The tools' cursors: the shipped picture and its hot spot. Pens write
// with their tip at the bottom left; shapes, the range and the eraser
// centre on the point.
struct TToolCursor {
  TWBCmdTypeEnum tool;
  const char* name;
  int hotX;
  int hotY;
};
// The hot spot is counted in pixels from the picture's top left corner, so x 2 and y 29 lie near
// its lower left.
constexpr int kPenTipX = 2;
constexpr int kPenTipY = 29;
constexpr int kCentreHot = 15;
constexpr TToolCursor kToolCursors[] = {
    {cteNormalPen, "WBNormalPenCursor", kPenTipX, kPenTipY},
    {cteAlphaPen, "WBAlphaPenCursor", kPenTipX, kPenTipY},
    {cteLaserPen, "WBLaserPenCursor", kPenTipX, kPenTipY},
    {cteBeeline, "WBBeelineCursor", kCentreHot, kCentreHot},
    {cteRectangle, "WBRectangleCursor", kCentreHot, kCentreHot},
    {cteRoundRect, "WBRoundRectCursor", kCentreHot, kCentreHot},
    {cteEllipse, "WBEllipseCursor", kCentreHot, kCentreHot},
    {cteErasePen, "WBErasePenCursor", kCentreHot, kCentreHot},
    {cteDelRange, "WBDelRangeCursor", kCentreHot, kCentreHot},
};

// The cursor of the tool, made at its first use (a QCursor needs the
// application); the arrow for a tool without one or a missing picture.
QCursor ToolCursor(TWBCmdTypeEnum tool) {
  if (tool == cteText) return QCursor(Qt::IBeamCursor);
  // The map has no lock: QPixmap and QCursor belong to the GUI thread, so this must be called
  // there only.
  static std::map<int, QCursor> made;
  const auto found = made.find(tool);
  if (found != made.end()) return found->second;
  QCursor cursor(Qt::ArrowCursor);
  for (const TToolCursor& entry : kToolCursors) {
    if (entry.tool != tool) continue;
    const QString file =
        paths::ShippedPath(QStringLiteral("Images/Cursors/%1.png").arg(QLatin1String(entry.name)));
    const QPixmap picture(file);
    if (!picture.isNull()) cursor = QCursor(picture, entry.hotX, entry.hotY);
  }
  // The arrow is stored too, so a tool whose picture could not be loaded keeps the arrow until the
  // program ends and the file is not tried again.
  made.emplace(tool, cursor);
  return cursor;
}

// These tools collect free points and send them in batches while the button is held. The laser pen
// is left out because MouseMove handles its dot in a branch of its own.
bool IsStrokeTool(TWBCmdTypeEnum tool) {
  return tool == cteNormalPen || tool == cteAlphaPen || tool == cteErasePen;
}

// These tools need just two points, the corner pressed and the corner under the mouse, and make
// their object on release. cteDelRange shares the two points but deletes objects instead, so
// callers test it separately.
bool IsShapeTool(TWBCmdTypeEnum tool) {
  return tool == cteBeeline || tool == cteRectangle || tool == cteRoundRect || tool == cteEllipse;
}

// lround takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Positions left of or above
// the page are therefore rounded like those on it.
int RoundToInt(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

TWBCanvas::TWBCanvas(QWidget* owner, int blankWidth, int blankHeight)
    : QWidget(owner),
      m_pages(New<TWBPageList>()),
      m_blankWidth(blankWidth),
      m_blankHeight(blankHeight),
      m_hbar(new QScrollBar(Qt::Horizontal, this)),
      m_vbar(new QScrollBar(Qt::Vertical, this)),
      m_place(New<TWBPlace>()),
      m_progressPicture(new QLabel(this)),
      m_progressFont(font()),
      m_plainEditor(new TPlainEditor(this)),
      m_richEditor(new TWBRichEditor(this)) {
  // Qt no longer clears the widget before painting, so paintEvent has to fill every pixel of it
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Moves must arrive without a pressed button as well, because the laser dot follows the mouse
  // freely.
  setMouseTracking(true);
  m_hbar->hide();
  m_vbar->hide();
  m_hbar->setSingleStep(kScrollLine);
  m_vbar->setSingleStep(kScrollLine);
  // The bars never take the focus, so the arrow and page keys keep reaching the canvas's
  // keyPressEvent.
  m_hbar->setFocusPolicy(Qt::NoFocus);
  m_vbar->setFocusPolicy(Qt::NoFocus);
  for (QScrollBar* bar : {m_hbar, m_vbar}) {
    const Qt::Orientation orientation = bar->orientation();
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, orientation](int action) {
      // Set while the canvas itself writes to a bar; such changes come from a position already
      // worked out and must not scroll again.
      if (m_settingBars) return;
      TScrollCode code = scEndScroll;
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
          code = scLineDown;
          break;
        case QAbstractSlider::SliderSingleStepSub:
          code = scLineUp;
          break;
        case QAbstractSlider::SliderPageStepAdd:
          code = scPageDown;
          break;
        case QAbstractSlider::SliderPageStepSub:
          code = scPageUp;
          break;
        case QAbstractSlider::SliderToMinimum:
          code = scTop;
          break;
        case QAbstractSlider::SliderToMaximum:
          code = scBottom;
          break;
        case QAbstractSlider::SliderMove:
          code = scThumbTrack;
          break;
        default:
          return;
      }
      // Qt moved the slider already: the canvas works from the value before.
      const int position = bar->sliderPosition();
      {
        const QSignalBlocker block(bar);
        bar->setSliderPosition(bar->value());
      }
      DoScroll(orientation, code, position);
      // Qt takes over the slider position as the value once this handler returns. Setting it to
      // what DoScroll decided keeps Qt from replacing that result.
      bar->setSliderPosition(bar->value());
    });
  }
  m_progressPicture->hide();
  m_progressPicture->setAttribute(Qt::WA_TranslucentBackground);
  connect(m_plainEditor, &TPlainEditor::OnKeyUp, this, [this](int key) {
    if (key == Qt::Key_Escape) {
      SetCmdType(cteNone);
      return;
    }
    // The editor grows and shrinks with its text: its size is measured anew after each key.
    m_plainEditor->resize(CalcPlainEditorSize(m_plainEditor->toPlainText()));
  });
  m_richEditor->SetColor(TPlainEditor::kEditorColor);
  connect(m_richEditor, &TWBRichEditor::OnKeyUp, this, [this](int key) {
    if (key == Qt::Key_Escape) {
      SetCmdType(cteNone);
      return;
    }
    m_richEditor->resize(CalcRichTextSize(m_richEditor->RichText()));
  });
  // The callbacks hold this canvas and do nothing but emit its signals, so the worker has to be
  // stopped before the canvas goes away; the destructor sees to that.
  m_worker = std::make_unique<TStrokeWorker>(
      [this](int pageId, const QString& dataId, const QByteArray& payload, TMetaOpType op, bool needReturn) {
        Q_EMIT OnGenerateData(pageId, dataId, payload, op, needReturn);
      },
      [this](int pageId, const QStringList& dataIds) { Q_EMIT OnGenerateRemove(pageId, dataIds); });
  // Comes last because it names both editors, which have to exist by then.
  Translate();
}

void TWBCanvas::Translate() {
  // The built-in texts are set first and the accessible names are read only after TranslateForm
  // has run, so they carry whatever it left in the texts. Calling this again starts from the
  // built-in texts once more.
  ResCanvasName.SetText(QStringLiteral("白板"));
  ResTextEditorName.SetText(QStringLiteral("白板文字"));
  ResRichEditorName.SetText(QStringLiteral("白板富文本"));
  Translator().TranslateForm(this);
  setAccessibleName(ResCanvasName.Text());
  m_plainEditor->setAccessibleName(ResTextEditorName.Text());
  m_richEditor->setAccessibleName(ResRichEditorName.Text());
}

// Stopped before the members are destroyed, since the worker's callbacks still refer to this
// object.
TWBCanvas::~TWBCanvas() { StopStrokeWorker(); }

void TWBCanvas::StopStrokeWorker() {
  if (m_worker) m_worker->Stop();
}

void TWBCanvas::WaitStrokeWorker() {
  if (m_worker) m_worker->WaitIdle();
}

int64_t TWBCanvas::MyUserID() const {
  const auto& myUserId = GuiServices().MyUserId;
  // Without a MyUserId service the user counts as 0, and lasers and hands are then matched against
  // 0.
  return myUserId ? myUserId() : 0;
}

// ---- the owner's answer and the tools ----

void TWBCanvas::SetOnQueryWBDataRecall(QObject* context, std::function<TQueryWBDataRecall> handler) {
  m_onQueryRecall.Set(context, std::move(handler));
  // The handler decides which tool is current, so the cursor has to be looked up again for the new
  // one.
  UpdateCursor();
}

// Asks the owner each time and keeps no copy, so a change of the owner's data is seen at the next
// call. Returns null when no handler is set or the handler leaves the pointer alone; callers must
// check for that.
TWBDataRecall* TWBCanvas::QueryRecall() const {
  TWBDataRecall* recall = nullptr;
  if (m_onQueryRecall) m_onQueryRecall(const_cast<TWBCanvas*>(this), recall);
  return recall;
}

TWBCmdTypeEnum TWBCanvas::CmdType() const {
  const TWBDataRecall* recall = QueryRecall();
  return recall ? recall->CmdType : cteNone;
}

void TWBCanvas::SetCmdTypeValue(int value) {
  // Rejects numbers outside the enum before the cast, so that a plain integer from elsewhere
  // cannot become an undefined tool.
  if (value < cteNone || value > cteHand) return;
  SetCmdType(static_cast<TWBCmdTypeEnum>(value));
}

TDesignData* TWBCanvas::DesignData() const {
  TWBDataRecall* recall = QueryRecall();
  return recall ? &recall->DesignData() : nullptr;
}

// Gives the pen that belongs to the current tool; tools without a pen of their own, including
// cteNone and the text tools, get the shape pen. It is null only when there is no recall. The pen
// stays the owner's, so changes through the pointer alter the owner's design data.
TQuarvPen* TWBCanvas::GetCurrDesignPen() const {
  TWBDataRecall* recall = QueryRecall();
  if (!recall) return nullptr;
  TDesignData& data = recall->DesignData();
  switch (recall->CmdType) {
    case cteNormalPen:
      return &data.NormalPen();
    case cteAlphaPen:
      return &data.HighlightPen();
    case cteLaserPen:
      return &data.LaserPen();
    case cteErasePen:
      return &data.ErasePen();
    default:
      return &data.ShapePen();
  }
}

TColor TWBCanvas::CurrDesignPenColor() const {
  const TQuarvPen* pen = GetCurrDesignPen();
  // Reading needs a recall and asserts it, while the matching setter quietly does nothing without
  // one.
  QuarvAssert(pen != nullptr, QStringLiteral("GetCurrDesignPenColor: GetCurrDesignPen <> nil"));
  return TQuarvGpfn::ARGBToColor(pen->Color());
}

void TWBCanvas::SetCurrDesignPenColor(TColor value) {
  TQuarvPen* pen = GetCurrDesignPen();
  if (!pen) return;
  // A TColor carries no alpha, so the pen's own is kept: a highlighter at alpha 128 set to red
  // stays half transparent.
  pen->SetColor(TQuarvGpfn::MakeAlphaColor(static_cast<uint8_t>(qAlpha(pen->Color())), value));
}

int TWBCanvas::CurrDesignPenWidth() const {
  const TQuarvPen* pen = GetCurrDesignPen();
  QuarvAssert(pen != nullptr, QStringLiteral("GetCurrDesignPenWidth: GetCurrDesignPen <> nil"));
  return RoundToInt(pen->Width());
}

void TWBCanvas::SetCurrDesignPenWidth(int value) {
  TQuarvPen* pen = GetCurrDesignPen();
  // Compared after rounding, as the getter reports it: with a pen 2.4 wide, setting 2 changes
  // nothing and the width stays 2.4.
  if (!pen || RoundToInt(pen->Width()) == value) return;
  pen->SetWidth(static_cast<float>(value));
  const TDesignData* data = DesignData();
  // Rebuilt with the new width at its next use.
  if (data && pen == &data->ErasePen()) m_erasePen.reset();
}

// Switches the tool. The clean-up comes before the new value is stored because closing an editor
// builds its object from the tool still in force; with the new tool stored first, the text typed
// would be dropped. cteDelHand and cteDelAllHand also delete at once on being chosen, the first
// only the user's own hand, the second all hands on the current page.
void TWBCanvas::SetCmdType(TWBCmdTypeEnum value) {
  TWBDataRecall* recall = QueryRecall();
  if (!recall || recall->CmdType == value) return;
  HideEraserCircle();
  EndPlainEditing();
  EndRichEditing();
  RemoveMyLaser();
  m_erasePen.reset();
  if (value == cteDelHand) RemoveHands(true);
  if (value == cteDelAllHand) RemoveHands(false);
  recall->CmdType = value;
  // Built only after the tool and its data are in place; other tools leave the pen empty.
  if (value == cteErasePen) BuildErasePen();
  UpdateCursor();
}

void TWBCanvas::UpdateCursor() { setCursor(ToolCursor(CmdType())); }

// ---- pages ----

TWBPage* TWBCanvas::NewPage(int pageId) {
  auto page = std::make_unique<TWBPage>(pageId, m_blankWidth, m_blankHeight);
  // The plain pointer is taken before the list becomes the page's owner, so it can still be
  // returned afterwards. It is valid as long as the list keeps the page.
  TWBPage* made = page.get();
  m_pages->Add(std::move(page), this, [this](TWBPage*, bool& need, int& width, int& height) {
    QueryPageSameSize(need, width, height);
  });
  return made;
}

// Reads the page ids out of the XML list in their order. A root element with another name gives an
// empty result just as unreadable XML does, so callers cannot tell these from a list without
// pages.
QList<int> TWBCanvas::ReadPageIDs(const QByteArray& pageList) {
  auto list = New<TFadexPageList>();
  try {
    TXmlDocument doc;
    doc.LoadFromUtf8(pageList);
    if (doc.Root() && doc.Root()->GetName() == QLatin1String("pagelist")) list->LoadFromXmlNode(doc.Root());
  } catch (const EQuarvError&) {
    // An unreadable list leaves no page.
    return {};
  }
  QList<int> ids;
  for (int i = 0; i < list->GetCount(); ++i) ids << list->GetItem(i)->id;
  return ids;
}

void TWBCanvas::LoadPageList(const QByteArray& pageList, int activePageId) {
  m_pages->Clear();
  for (int id : ReadPageIDs(pageList)) NewPage(id);
  // Looked up after the pages are made. CurrPage treats an index outside the list as no page, and
  // the canvas then shows only its background.
  m_currPageIndex = m_pages->IndexOfID(activePageId);
  UpdateLayout();
}

void TWBCanvas::AddPage(int pageId) {
  NewPage(pageId);
  // Only the first page can change what is on view; later ones are added behind it without a new
  // layout.
  if (m_pages->GetCount() == 1) {
    UpdateLayout();
    update();
  }
}

// Used for received data, which may name a page that has not been added yet. The page made here
// does not become the current one.
TWBPage* TWBCanvas::GetOrAddPage(int pageId) {
  TWBPage* page = m_pages->FindByID(pageId);
  return page ? page : NewPage(pageId);
}

TWBPage* TWBCanvas::FindPage(int pageId) const { return m_pages->FindByID(pageId); }

int TWBCanvas::PageCount() const { return m_pages->GetCount(); }

int TWBCanvas::PageIDAt(int index) const {
  // An index outside the list gives -1, the same answer CurrPageID gives when there is no page.
  return index >= 0 && index < m_pages->GetCount() ? m_pages->GetItem(index)->PageID : -1;
}

TWBPage* TWBCanvas::CurrPage() const {
  return m_currPageIndex >= 0 && m_currPageIndex < m_pages->GetCount() ? m_pages->GetItem(m_currPageIndex)
                                                                       : nullptr;
}

int TWBCanvas::CurrPageID() const {
  const TWBPage* page = CurrPage();
  return page ? page->PageID : -1;
}

int TWBCanvas::MetaCount() const {
  const TWBPage* page = CurrPage();
  return page ? page->MetaCount() : 0;
}

void TWBCanvas::SetPageBackground(int pageId, const QString& fileName, bool downloadSucceeded) {
  TWBPage* page = FindPage(pageId);
  if (!page) return;
  page->SetBackgroundFile(fileName);
  page->DownloadSucceeded = downloadSucceeded;
  // A new picture can change the page's size, which matters to the layout only for the page on
  // view. Another page is laid out when it becomes active.
  if (page != CurrPage()) return;
  UpdateLayout();
  update();
}

void TWBCanvas::ActivatePage(int pageId, int subIndex) {
  const int index = m_pages->IndexOfID(pageId);
  if (index >= 0) SetActivePageIndex(index, subIndex);
}

// Makes another page current; an index out of range or already current is ignored, and the second
// argument is not used. The editors are closed while the old index still stands, so that their
// text is sent for the page it was typed on.
void TWBCanvas::SetActivePageIndex(int index, int) {
  if (index == m_currPageIndex || index < 0 || index >= m_pages->GetCount()) return;
  EndRichEditing();
  EndPlainEditing();
  m_currPageIndex = index;
  UpdateLayout();
  UpdateCursor();
  update();
}

int TWBCanvas::GetPageWidth() const {
  TWBPage* page = CurrPage();
  if (!page) return 0;
  // The background has to be in place before the size is read, since the layout works from that
  // size. GetPageHeight does the same, so the two agree.
  page->EnsureBackground();
  return page->GetWidth();
}

int TWBCanvas::GetPageHeight() const {
  TWBPage* page = CurrPage();
  if (!page) return 0;
  page->EnsureBackground();
  return page->GetHeight();
}

// Answers the pages' question about a common size with no, so each page keeps its own.
void TWBCanvas::QueryPageSameSize(bool& need, int& width, int& height) {
  need = false;
  width = 0;
  height = 0;
}

// ---- zoom and layout ----

void TWBCanvas::SetZoomMode(TZoomModeEnum value) {
  if (value == m_zoomMode) return;
  m_zoomMode = value;
  UpdateLayout();
}

void TWBCanvas::SetZoomModeValue(int value) {
  if (value < zmeAutoFitWidth || value > zmeCustom) return;
  SetZoomMode(static_cast<TZoomModeEnum>(value));
}

void TWBCanvas::SetZoomValue(double value) {
  // Beyond a relative tolerance, so that a value read back sets nothing.
  if (!std::isfinite(value) || value <= 0) return;
  if (std::fabs(value - m_zoom) <= 1e-12 * std::max(std::fabs(value), std::fabs(m_zoom))) return;
  // The mode is changed before the layout runs, because in a fit mode UpdateLayout would work out
  // its own zoom and lose this value.
  m_zoomMode = zmeCustom;
  m_zoom = value;
  UpdateLayout();
}

bool TWBCanvas::CanZoomIn() const { return CurrPage() && m_zoom < kMaxZoom; }

bool TWBCanvas::CanZoomOut() const { return CurrPage() && m_zoom > kMinZoom; }

void TWBCanvas::ZoomIn() {
  // Relies on the steps rising: the first one above the present zoom is the nearest. From a fitted
  // zoom between two steps this lands on the next step, and past the last step nothing happens.
  for (const double step : kZoomSteps) {
    if (step > m_zoom) {
      SetZoomValue(step);
      return;
    }
  }
}

void TWBCanvas::ZoomOut() {
  // Walks down from the largest step, so the first one below the present zoom is the nearest
  // smaller one.
  for (int i = static_cast<int>(std::size(kZoomSteps)) - 1; i >= 0; --i) {
    if (kZoomSteps[i] < m_zoom) {
      SetZoomValue(kZoomSteps[i]);
      return;
    }
  }
}

// In a fit mode this just lays out again, as often as it is called. In custom mode it acts once:
// the flag is set at the first call with a page, even if that page turns out too large and the
// zoom stays as it was.
void TWBCanvas::AdjustInitialZoom() {
  if (!CurrPage()) return;
  if (m_zoomMode != zmeCustom) {
    UpdateLayout();
    return;
  }
  if (m_initialZoomAdjusted) return;
  m_initialZoomAdjusted = true;
  if (GetPageWidth() < width() && GetPageHeight() < height()) {
    m_zoom = 1.0;
    UpdateLayout();
  }
}

void TWBCanvas::SetMargin(int value) {
  if (value == m_margin) return;
  m_margin = value;
  UpdateLayout();
}

void TWBCanvas::SetScrollBar(QScrollBar* bar, int range, int page, int position) {
  m_settingBars = true;
  // A bar's largest value is the first visible position at the far end, so the page is taken off
  // the range: a range of 1020 with 600 visible gives values from 0 to 420.
  bar->setRange(0, std::max(0, range - page));
  bar->setPageStep(std::max(1, page));
  bar->setValue(position);
  m_settingBars = false;
}

// Works out zoom, page size on screen, page position and bars from the widget's size and the zoom
// mode, and is called after a change to one of these. An axis without a bar is centred; an axis
// with one keeps its scroll position as far as the limits allow. Positions and bar values are tied
// by value = margin - position, which the scrolling methods keep too.
void TWBCanvas::UpdateLayout() {
  // Closed before the page moves: the text's place is read from the editor's geometry through the
  // old page position.
  EndPlainEditing();
  EndRichEditing();
  const int w = GetPageWidth();
  const int h = GetPageHeight();
  const int W = width();
  const int H = height();
  const int S = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int M = m_margin;
  // With no page the sizes become 0, which ScreenToPage checks and which leaves paintEvent with an
  // empty display area.
  if (!CurrPage() || w <= 0 || h <= 0) {
    m_hbarShown = false;
    m_vbarShown = false;
    m_dispWidth = 0;
    m_dispHeight = 0;
  } else if (m_zoomMode == zmeAutoFitWidth) {
    m_hbarShown = false;
    // Room for the vertical bar is set aside whether or not it is shown. Otherwise showing it
    // would narrow the page, which might then fit without the bar. With a width of 1000, margin
    // 10, bar 16 and a page 1948 wide the zoom is 974 / 1948 = 0.5.
    m_zoom = static_cast<double>(W - M - S) / w;
    // A widget narrower than margin and bar gives zero or less. The smallest zoom takes its place,
    // as later code divides by the zoom.
    if (!(m_zoom > 0)) m_zoom = kMinZoom;
    m_dispWidth = RoundToInt(w * m_zoom);
    m_dispHeight = RoundToInt(h * m_zoom);
    const int d = m_dispHeight;
    if (H >= d) {
      m_vbarShown = false;
      m_dispLeft = (W - m_dispWidth) / 2;
      m_dispTop = (H - d) / 2;
    } else {
      m_vbarShown = true;
      const int range = std::max(0, d) + 2 * M;
      m_dispLeft = (W - m_dispWidth - S) / 2;
      // Keeps at most one margin free above the page and below it. With a height of 600, a page
      // 1000 high and a margin of 10, the top may lie between 10 and 600 - 1000 - 10 = -410, which
      // matches bar values 0 to 420.
      if (m_dispTop > M) {
        m_dispTop = M;
      } else if (m_dispTop + d + M < H) {
        m_dispTop = H - d - M;
      }
      SetScrollBar(m_vbar, range, std::min(H, range), M - m_dispTop);
    }
  } else if (m_zoomMode == zmeAutoFitSize) {
    m_hbarShown = false;
    m_vbarShown = false;
    // The tighter of the two directions decides, so the whole page fits and neither bar is needed.
    m_zoom = std::min(static_cast<double>(H - M) / h, static_cast<double>(W - M) / w);
    if (!(m_zoom > 0)) m_zoom = kMinZoom;
    m_dispWidth = RoundToInt(w * m_zoom);
    m_dispHeight = RoundToInt(h * m_zoom);
    m_dispLeft = (W - m_dispWidth) / 2;
    m_dispTop = (H - m_dispHeight) / 2;
  } else {
    m_dispWidth = RoundToInt(w * m_zoom);
    m_dispHeight = RoundToInt(h * m_zoom);
    // Each bar takes room from the other side.
    bool vertical = H < m_dispHeight;
    bool horizontal = W < m_dispWidth;
    // One bar can call for the other. In a widget of 800 by 600 with bars of 16, a page of 790 by
    // 700 needs the vertical bar; that leaves 784, less than 790, so the horizontal one is needed
    // as well.
    if (vertical && !horizontal) horizontal = W - S < m_dispWidth;
    if (horizontal && !vertical) vertical = H - S < m_dispHeight;
    m_vbarShown = vertical;
    m_hbarShown = horizontal;
    const int CW = W - (vertical ? S : 0);
    const int CH = H - (horizontal ? S : 0);
    // Pulls the start back inside its limits: not past the margin at the near end, and no gap
    // wider than the margin at the far end. Called only for an axis with a bar, where the page is
    // larger than the room left.
    auto place = [M](int client, int size, int& start) {
      if (start > M) {
        start = M;
      } else if (start + size + M < client) {
        start = client - size - M;
      }
    };
    if (vertical) {
      const int range = std::max(0, m_dispHeight) + 2 * M;
      place(CH, m_dispHeight, m_dispTop);
      SetScrollBar(m_vbar, range, std::min(CH, range), M - m_dispTop);
    } else {
      m_dispTop = (CH - m_dispHeight) / 2;
    }
    if (horizontal) {
      const int range = std::max(0, m_dispWidth) + 2 * M;
      place(CW, m_dispWidth, m_dispLeft);
      SetScrollBar(m_hbar, range, std::min(CW, range), M - m_dispLeft);
    } else {
      m_dispLeft = (CW - m_dispWidth) / 2;
    }
  }
  PlaceScrollBars();
  // Built again because the pen comes from the current page, and a layout also follows a change of
  // page.
  if (CmdType() == cteErasePen) BuildErasePen();
  update();
}

void TWBCanvas::PlaceScrollBars() {
  const int S = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // When both bars show, each stops short of the corner so that they do not overlap.
  m_vbar->setGeometry(width() - S, 0, S, height() - (m_hbarShown ? S : 0));
  m_hbar->setGeometry(0, height() - S, width() - (m_vbarShown ? S : 0), S);
  m_vbar->setVisible(m_vbarShown);
  m_hbar->setVisible(m_hbarShown);
}

// Moves one bar by a scroll code and sets the page position from the result. The position counts
// only for the two thumb codes, and scEndScroll does nothing.
void TWBCanvas::DoScroll(Qt::Orientation bar, TScrollCode code, int position) {
  QScrollBar* scrollBar = bar == Qt::Horizontal ? m_hbar : m_vbar;
  int value = scrollBar->value();
  switch (code) {
    case scLineUp:
      value -= kScrollLine;
      break;
    case scLineDown:
      value += kScrollLine;
      break;
    case scPageUp:
      value -= scrollBar->pageStep();
      break;
    case scPageDown:
      value += scrollBar->pageStep();
      break;
    case scThumbPosition:
    case scThumbTrack:
      value = position;
      break;
    case scTop:
      value = scrollBar->minimum();
      break;
    case scBottom:
      value = scrollBar->maximum();
      break;
    case scEndScroll:
      return;
  }
  m_settingBars = true;
  scrollBar->setValue(value);
  m_settingBars = false;
  // Read back because the bar limits the value to its range; using the wanted value would push the
  // page past its end.
  value = scrollBar->value();
  if (bar == Qt::Horizontal) {
    m_dispLeft = m_margin - value;
  } else {
    m_dispTop = m_margin - value;
  }
  // Painted at once, not queued, so the page keeps up with a dragged thumb.
  repaint();
}

// Scrolls by pixels, with a positive delta moving the page down or right, towards its beginning.
// Unlike DoScroll it moves the page first, limits it, and then tells the bar. With a height of
// 600, a page 1000 high and a margin of 10, a delta of -120 from -350 would give -470 and is held
// at -410.
void TWBCanvas::WheelScroll(Qt::Orientation orientation, int delta) {
  const int W = width();
  const int H = height();
  const int S = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  if (orientation == Qt::Horizontal) {
    if (!m_hbarShown) return;
    const int barSize = m_vbarShown ? S : 0;
    m_dispLeft += delta;
    if (m_dispLeft + m_dispWidth + m_margin < W - barSize) m_dispLeft = W - barSize - m_dispWidth - m_margin;
    if (m_dispLeft > m_margin) m_dispLeft = m_margin;
    m_settingBars = true;
    m_hbar->setValue(m_margin - m_dispLeft);
    m_settingBars = false;
  } else {
    if (!m_vbarShown) return;
    const int barSize = m_hbarShown ? S : 0;
    m_dispTop += delta;
    if (m_dispTop + m_dispHeight + m_margin < H - barSize) m_dispTop = H - barSize - m_dispHeight - m_margin;
    if (m_dispTop > m_margin) m_dispTop = m_margin;
    m_settingBars = true;
    m_vbar->setValue(m_margin - m_dispTop);
    m_settingBars = false;
  }
  update();
}

void TWBCanvas::wheelEvent(QWheelEvent* event) {
  // One notch is 120; a high-resolution wheel's fractions add up to notches.
  constexpr int kNotch = 120;
  event->accept();
  if (!CurrPage()) return;
  // With Shift, an ordinary wheel scrolls sideways by its vertical turn. A turn that has only a
  // horizontal part scrolls sideways without Shift.
  const QPoint angle = event->angleDelta();
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  const int turned = angle.y() != 0 ? angle.y() : angle.x();
  const Qt::Orientation orientation = shift || angle.y() == 0 ? Qt::Horizontal : Qt::Vertical;
  // Each direction keeps its own remainder, so part of a notch turned one way is not spent on the
  // other.
  int& remainder = orientation == Qt::Horizontal ? m_wheelRemainderX : m_wheelRemainderY;
  remainder += turned;
  // Division cuts towards zero, so both directions behave alike: three turns of 40 make one notch,
  // and -150 gives one notch back with -30 kept.
  const int notches = remainder / kNotch;
  if (notches == 0) return;
  remainder -= notches * kNotch;
  WheelScroll(orientation, notches * kNotch);
}

void TWBCanvas::keyPressEvent(QKeyEvent* event) {
  // Emitted for every key that arrives, before the canvas acts on it, including those handed on to
  // QWidget below.
  Q_EMIT OnKeyDown(event->key(), event->modifiers());
  switch (event->key()) {
    case Qt::Key_Up:
      DoScroll(Qt::Vertical, scLineUp);
      break;
    case Qt::Key_Down:
      DoScroll(Qt::Vertical, scLineDown);
      break;
    case Qt::Key_Left:
      DoScroll(Qt::Horizontal, scLineUp);
      break;
    case Qt::Key_Right:
      DoScroll(Qt::Horizontal, scLineDown);
      break;
    case Qt::Key_PageUp:
      DoScroll(Qt::Vertical, scPageUp);
      break;
    case Qt::Key_PageDown:
      DoScroll(Qt::Vertical, scPageDown);
      break;
    case Qt::Key_Home:
      DoScroll(Qt::Vertical, scTop);
      break;
    case Qt::Key_End:
      DoScroll(Qt::Vertical, scBottom);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void TWBCanvas::ScrollToTop() {
  m_dispTop = m_margin;
  if (m_vbarShown) {
    m_settingBars = true;
    // Bar value 0 stands for a page top lying exactly one margin below the widget's top, the
    // position just set.
    m_vbar->setValue(0);
    m_settingBars = false;
  }
  update();
}

// Turns a widget position into page units: take off the page's position, then divide by the zoom.
// With the page's left at -100 and a zoom of 2, x = 50 gives 75. The result is not limited to the
// page, and with nothing laid out it is 0, 0.
QPoint TWBCanvas::ScreenToPage(int x, int y) const {
  QPoint page;
  if (m_dispWidth > 0) page.setX(RoundToInt((x - m_dispLeft) / m_zoom));
  if (m_dispHeight >= 1) page.setY(RoundToInt((y - m_dispTop) / m_zoom));
  return page;
}

void TWBCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateLayout();
  CenterProgressPicture();
  Q_EMIT OnResize();
}

// ---- the place ----

void TWBCanvas::CalcWBPlace(TWBPlace* place) const {
  QuarvAssert(place != nullptr, QStringLiteral("CalcWBPlace: APlace <> nil"));
  const int S = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int CW = width() - (m_vbarShown ? S : 0);
  const int CH = height() - (m_hbarShown ? S : 0);
  place->PageID = CurrPageID();
  place->Left = m_dispLeft < 0 ? RoundToInt(-m_dispLeft / m_zoom) : 0;
  place->Top = m_dispTop < 0 ? RoundToInt(-m_dispTop / m_zoom) : 0;
  const int right = CW < m_dispLeft + m_dispWidth ? CW - m_dispLeft : m_dispWidth;
  const int bottom = CH < m_dispTop + m_dispHeight ? CH - m_dispTop : m_dispHeight;
  place->Width = RoundToInt(right / m_zoom) - place->Left;
  place->Height = RoundToInt(bottom / m_zoom) - place->Top;
  auto percent = [](const QScrollBar* bar, bool shown) {
    // A hidden bar counts as 0 percent, and the check of the maximum also keeps the division below
    // from dividing by zero.
    if (!shown || bar->maximum() <= 0) return 0;
    return RoundToInt(100.0 * bar->value() / bar->maximum());
  };
  place->HorzScrollPercent = percent(m_hbar, m_hbarShown);
  place->VertScrollPercent = percent(m_vbar, m_vbarShown);
  place->ZoomMode = m_zoomMode;
  place->ZoomValue = m_zoom;
}

// Shows the place as a dotted frame and, when following, takes over zoom and scroll position
// first. Scrolling is passed on as a percentage because this canvas may have another size and so
// another bar range: 50 percent of a maximum of 420 is 210.
void TWBCanvas::ApplyWBPlace(const TWBPlace& place, bool follow) {
  if (follow) {
    // A zoom outside the steps' range, or not a number, is not followed:
    // only the presenter's part is framed.
    const bool zoomUsable =
        std::isfinite(place.ZoomValue) && place.ZoomValue >= kMinZoom && place.ZoomValue <= kMaxZoom;
    if (place.ZoomMode != zmeCustom) {
      SetZoomMode(place.ZoomMode);
    } else if (zoomUsable) {
      // The mode is set separately because SetZoomValue returns early when the zoom already has
      // this value, which would leave a fit mode in force.
      SetZoomMode(zmeCustom);
      SetZoomValue(place.ZoomValue);
    }
    auto follow = [this](QScrollBar* bar, bool shown, Qt::Orientation orientation, int percent) {
      if (!shown) return;
      // The percentage is limited before it is used and multiplied in 64 bits, so a large maximum
      // cannot overflow.
      const long long limited = std::clamp(percent, 0, 100);
      const int position = static_cast<int>(std::llround(limited * bar->maximum() / 100.0));
      DoScroll(orientation, scThumbPosition, std::clamp(position, bar->minimum(), bar->maximum()));
    };
    // Scrolled only after the zoom, since the new layout decides which bars are shown and how far
    // they reach.
    follow(m_hbar, m_hbarShown, Qt::Horizontal, place.HorzScrollPercent);
    follow(m_vbar, m_vbarShown, Qt::Vertical, place.VertScrollPercent);
  }
  // Copied, so the caller's object need not outlive this call.
  m_place->Assign(&place);
  m_placeShown = true;
  update();
}

void TWBCanvas::HidePlace() {
  m_placeShown = false;
  update();
}

// ---- painting ----

void TWBCanvas::ResumePaint() {
  m_paintSuspended = false;
  update();
}

void TWBCanvas::PrepareGraphics(QPainter& g) const {
  // The clip is set before the painter is moved and scaled because DisplayRect is in widget
  // pixels; after this function drawing is in page units.
  g.setClipRect(DisplayRect());
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setRenderHint(QPainter::TextAntialiasing, true);
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  g.translate(m_dispLeft, m_dispTop);
  g.scale(m_zoom, m_zoom);
}

// Keeps the visible part of the page, already scaled, between paints. The image is reused when the
// page, its display area and the visible part are the same and the page can still tell what has
// changed; then only the changed areas are scaled again. Otherwise it is made anew.
void TWBCanvas::UpdateScaledPage(const TWBPage& page, const QRect& display, const QRect& visible) {
  const QImage& cache = page.Cache();
  if (cache.isNull() || visible.isEmpty()) {
    m_scaled = TScaledPage();
    return;
  }
  std::vector<QRect> changed;
  const bool kept = !m_scaled.Image.isNull() && m_scaled.PageSerial == page.Serial() &&
                    m_scaled.Display == display && m_scaled.Visible == visible &&
                    page.CacheChangesSince(m_scaled.Changes, changed);
  std::vector<QRect> targets;
  if (!kept) {
    m_scaled.Image = QImage(visible.size(), QImage::Format_ARGB32_Premultiplied);
    // Without an image the stored state is dropped as a whole, so the next paint tries again;
    // paintEvent fills the area with white meanwhile.
    if (m_scaled.Image.isNull()) {
      m_scaled = TScaledPage();
      return;
    }
    targets.push_back(visible);
  } else {
    // A changed cache pixel reaches the screen pixels it is scaled into and,
    // through smoothing, their neighbours.
    const double sx = static_cast<double>(display.width()) / cache.width();
    const double sy = static_cast<double>(display.height()) / cache.height();
    for (const QRect& area : changed) {
      const QRectF mapped(display.left() + area.left() * sx, display.top() + area.top() * sy,
                          area.width() * sx, area.height() * sy);
      // With a cache of 1000 pixels shown 500 wide from x = 0, a change at 100 to 120 maps to 50
      // to 60, and the extra two pixels make it 48 to 62.
      const QRect target = mapped.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(visible);
      if (!target.isEmpty()) targets.push_back(target);
    }
  }
  // The state is recorded even when no target is left, so that changes outside the visible part
  // are not looked at again at the next paint.
  m_scaled.PageSerial = page.Serial();
  m_scaled.Changes = page.CacheChangeCount();
  m_scaled.Display = display;
  m_scaled.Visible = visible;
  if (targets.empty()) return;
  QPainter p(&m_scaled.Image);
  // The image begins at the visible part's corner, so this shift lets everything below use widget
  // coordinates.
  p.translate(-visible.topLeft());
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (const QRect& target : targets) {
    // The whole picture scaled as the view shows it, kept to the target:
    // each pixel comes out as a scaling of the whole page gives it.
    p.setClipRect(target);
    // Old pixels are replaced by transparent ones first. Drawn over the old picture, half
    // transparent parts would grow denser with each update.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(target, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QRectF(display), cache, QRectF(cache.rect()));
  }
}

// Paints from back to front: background and shadow, page frame, the scaled page, its overlays, the
// stroke in progress, the eraser's circle, the followed place and last the progress text. While
// painting is suspended only the background is filled.
void TWBCanvas::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const QColor back = QColor::fromRgba(kBackColor);
  TWBPage* page = CurrPage();
  const QRect display = DisplayRect();
  const bool showPage = !m_paintSuspended && page && !display.isEmpty();
  // One pixel more on each side than the page, which is where the black frame goes.
  const QRect framed = display.adjusted(-1, -1, 1, 1);
  // Each pixel filled once: the page covers what lies under its frame.
  auto fillOutside = [&g](const QRegion& area, const QRect& page, const QColor& colour) {
    for (const QRect& part : area.subtracted(QRegion(page))) g.fillRect(part, colour);
  };
  if (!showPage) {
    g.fillRect(rect(), back);
  } else {
    const QRect shadow = framed.translated(3, 3);
    fillOutside(QRegion(rect()).subtracted(QRegion(shadow)), framed, back);
    fillOutside(QRegion(shadow), framed, Qt::black);
  }
  if (m_paintSuspended) return;
  if (showPage) {
    // White under a page picture with transparent parts; a blank page's own
    // white covers the page.
    if (!page->CacheIsOpaque()) g.fillRect(framed, Qt::white);
    g.setPen(QPen(Qt::black, 1));
    // A one pixel pen draws a rectangle's right and bottom lines one pixel beyond its size, so the
    // size is reduced to keep the frame within the area kept free for it.
    g.drawRect(framed.adjusted(0, 0, -1, -1));
    g.save();
    g.setClipRect(display);
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setRenderHint(QPainter::SmoothPixmapTransform, true);
    g.setRenderHint(QPainter::TextAntialiasing, true);
    page->EnsureBackground();
    const QRect visible = display.intersected(rect());
    UpdateScaledPage(*page, display, visible);
    if (!m_scaled.Image.isNull())
      g.drawImage(visible.topLeft(), m_scaled.Image);
    else
      g.fillRect(visible, Qt::white);
    page->PaintOverlays(g, QRectF(display), m_zoom);
    g.restore();
    g.save();
    PrepareGraphics(g);
    if (m_drawing && CmdType() != cteLaserPen) PaintLiveStroke(g);
    g.restore();
    if (m_eraserCircleShown && CmdType() == cteErasePen) {
      g.setRenderHint(QPainter::Antialiasing, true);
      g.setPen(QPen(Qt::black, 1));
      // A black ring with a white one directly inside it can be seen on light as well as dark
      // pages.
      g.setBrush(Qt::NoBrush);
      g.drawEllipse(EraserCircleRect());
      g.setPen(QPen(Qt::white, 1));
      g.drawEllipse(EraserCircleRect().adjusted(1, 1, -1, -1));
    }
    if (m_placeShown && m_place->PageID == page->PageID) {
      QPen dotted(Qt::black, 1, Qt::DotLine);
      g.setRenderHint(QPainter::Antialiasing, false);
      g.setPen(dotted);
      g.setBrush(Qt::NoBrush);
      // The edges are rounded one by one from page units, not as position and size, so the right
      // and bottom sides do not drift with the rounding of the left and top.
      const int left = RoundToInt(m_place->Left * m_zoom) + m_dispLeft;
      const int top = RoundToInt(m_place->Top * m_zoom) + m_dispTop;
      const int right = RoundToInt((m_place->Left + m_place->Width) * m_zoom) + m_dispLeft;
      const int bottom = RoundToInt((m_place->Top + m_place->Height) * m_zoom) + m_dispTop;
      g.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    }
  }
  if (m_progressVisible && !m_progressText.isEmpty()) {
    QRect area = rect();
    // With a picture showing, the text is centred in the room below it, not in the whole widget.
    if (!m_progressPicture->isHidden()) area.setTop(m_progressPicture->geometry().bottom() + 1);
    g.setFont(m_progressFont);
    g.setPen(palette().color(QPalette::WindowText));
    g.drawText(area, Qt::AlignCenter, m_progressText);
  }
}

// Draws what is not on the page yet: the points since the last batch for a stroke, or the shape or
// range being dragged. It expects a painter in page units, as PrepareGraphics leaves it.
void TWBCanvas::PaintLiveStroke(QPainter& g) {
  const TWBCmdTypeEnum tool = CmdType();
  TDesignData* data = DesignData();
  TWBPage* page = CurrPage();
  if (!data || !page) return;
  if (IsStrokeTool(tool)) {
    if (m_tempPoints.isEmpty()) return;
    std::unique_ptr<TFreedomLineMeta> live = TStrokeWorker::NewStroke(tool);
    live->Pen().Assign(GetCurrDesignPen());
    // Starts at the last point handed to the page; without it a gap would show between the stored
    // part and the live part.
    if (m_lastCachedPoint)
      live->Points().AddPoint(static_cast<float>(m_lastCachedPoint->x()),
                              static_cast<float>(m_lastCachedPoint->y()));
    for (const QPointF& p : m_tempPoints)
      live->Points().AddPoint(static_cast<float>(p.x()), static_cast<float>(p.y()));
    if (tool == cteErasePen) {
      if (!m_erasePen) BuildErasePen();
      auto* eraser = static_cast<TEraseLineMeta*>(live.get());
      eraser->OnQueryErasePen = [this](TBaseMeta*, QPen*& pen) { pen = m_erasePen ? &*m_erasePen : nullptr; };
    }
    if (tool == cteAlphaPen) {
      // As the page's cache draws it: not over what the stroke painted.
      g.setRenderHint(QPainter::Antialiasing, false);
      if (TBaseMeta* cached = page->FindMeta(THighlightLineMeta::StaticClassInfo(), m_tempLineId)) {
        try {
          QPainterPath outside;
          outside.addRect(QRectF(0, 0, page->GetWidth(), page->GetHeight()));
          // The part already on the page is cut out of the clip. Half transparent ink would
          // otherwise lie twice where the live part crosses it and look darker there.
          g.setClipPath(outside.subtracted(cached->GetRegion()), Qt::IntersectClip);
        } catch (const EQuarvError&) {
          // Drawn unclipped; the cache shows the true state.
        }
      }
    }
    page->Metas().DrawMeta(g, *live);
    return;
  }
  if (tool == cteDelRange || IsShapeTool(tool)) {
    std::unique_ptr<TBaseMeta> band;
    if (tool == cteDelRange) {
      // Made here directly because BuildDesignMeta gives nothing while the two points still
      // coincide.
      band = New<TRectEraserMeta>();
      band->ApplyDesignData(*data);
    } else {
      band = BuildDesignMeta();
    }
    if (band) page->Metas().DrawMeta(g, *band);
  }
}

QRect TWBCanvas::ScreenRectOf(const QRectF& pageRect, double penWidth) const {
  // Half the pen's width lies on each side of a line, and 2 units more allow for smoothing. A pen
  // 10 wide adds 7 units; at a zoom of 2 that is 14 pixels, with 2 more added on the screen side.
  const double grow = penWidth / 2 + 2;
  const QRectF page = pageRect.adjusted(-grow, -grow, grow, grow);
  return QRectF(page.left() * m_zoom + m_dispLeft, page.top() * m_zoom + m_dispTop, page.width() * m_zoom,
                page.height() * m_zoom)
      .toAlignedRect()
      .adjusted(-2, -2, 2, 2);
}

void TWBCanvas::UpdateDrawing(const QRect& area) { update(area.intersected(rect())); }

// ---- progress ----

void TWBCanvas::SetProgressPicture(const QString& fileName) {
  // The label lets go of the old movie before it is deleted, so it does not keep a pointer to it.
  if (m_progressMovie) {
    m_progressPicture->setMovie(nullptr);
    delete m_progressMovie;
    m_progressMovie = nullptr;
  }
  m_progressPicture->clear();
  if (QFileInfo(fileName).isFile()) {
    m_progressMovie = new QMovie(fileName, QByteArray(), m_progressPicture);
    if (m_progressMovie->isValid()) {
      m_progressPicture->setMovie(m_progressMovie);
      // The first frame is loaded even when the movie does not run, since the label's size below
      // is taken from the current frame.
      m_progressMovie->jumpToFrame(0);
      if (m_progressVisible) m_progressMovie->start();
    }
  }
  m_progressPicture->adjustSize();
  CenterProgressPicture();
}

void TWBCanvas::SetProgressText(const QString& value) {
  if (value == m_progressText) return;
  m_progressText = value;
  update();
}

void TWBCanvas::SetProgressFont(const QFont& value) {
  m_progressFont = value;
  update();
}

void TWBCanvas::SetProgressVisible(bool value) {
  if (value == m_progressVisible) return;
  m_progressVisible = value;
  const bool picture = m_progressMovie && m_progressMovie->isValid();
  // The label appears only with a valid movie; otherwise the progress text has the whole area.
  m_progressPicture->setVisible(value && picture);
  // The movie runs only while progress is shown, so a hidden one costs no time for its frames.
  if (m_progressMovie) {
    if (value) {
      m_progressMovie->start();
    } else {
      m_progressMovie->stop();
    }
  }
  CenterProgressPicture();
  update();
}

void TWBCanvas::CenterProgressPicture() {
  const QSize size = m_progressPicture->size();
  m_progressPicture->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

// ---- drawing ----

void TWBCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) MousePress(event->position().toPoint());
  event->accept();
}

void TWBCanvas::mouseMoveEvent(QMouseEvent* event) {
  MouseMove(event->position().toPoint(), event->buttons().testFlag(Qt::LeftButton));
  event->accept();
}

void TWBCanvas::mouseReleaseEvent(QMouseEvent* event) {
  MouseRelease(event->position().toPoint(), event->button());
  event->accept();
}

void TWBCanvas::leaveEvent(QEvent* event) {
  HideEraserCircle();
  QWidget::leaveEvent(event);
}

// Adds to the owner's design points without checking for them, so callers must have made sure that
// a recall exists.
void TWBCanvas::AddDesignPoint(const QPoint& pagePoint) {
  DesignData()->Points().AddPoint(static_cast<float>(pagePoint.x()), static_cast<float>(pagePoint.y()));
}

void TWBCanvas::MousePress(const QPoint& at) {
  setFocus(Qt::MouseFocusReason);
  TWBDataRecall* recall = QueryRecall();
  if (!CurrPage() || !recall) return;
  TDesignData& data = recall->DesignData();
  // Points left from an earlier action would become part of the new one, as the object is built
  // from this list.
  data.Points().Clear();
  m_drawing = true;
  const QPoint point = ScreenToPage(at);
  const TWBCmdTypeEnum tool = recall->CmdType;
  if (IsStrokeTool(tool)) {
    AddDesignPoint(point);
    // One id for the whole stroke: each of its batches carries it, and PaintLiveStroke finds the
    // stored part by it.
    m_tempLineId = TQuarvStrfn::NewGuidNoBraces();
    m_tempPoints.clear();
    m_lastCachedPoint.reset();
    m_tempPoints.append(point);
    if (tool == cteErasePen && !m_erasePen) BuildErasePen();
  } else if (tool == cteLaserPen) {
    AddDesignPoint(point);
  } else if (tool == cteDelRange || IsShapeTool(tool)) {
    // Added twice on purpose: the first point stays at the pressed corner and MouseMove moves the
    // second.
    AddDesignPoint(point);
    AddDesignPoint(point);
    m_rubberBand = QRect();
  } else if (tool == cteText) {
    // The editors are placed in widget pixels, so they get the mouse position and not the page
    // point.
    StartPlainEditing(at);
  } else if (tool == cteRichText) {
    StartRichEditing(at);
  }
}

void TWBCanvas::MouseMove(const QPoint& at, bool leftHeld) {
  TWBPage* page = CurrPage();
  TWBDataRecall* recall = QueryRecall();
  if (!page || !recall) return;
  TDesignData& data = recall->DesignData();
  const TWBCmdTypeEnum tool = recall->CmdType;
  const QPoint point = ScreenToPage(at);
  if (tool == cteNormalPen || tool == cteAlphaPen || tool == cteErasePen) {
    // Hidden before the circle is shown at the new place, because the area to repaint is worked
    // out from the old mouse position.
    if (tool == cteErasePen && leftHeld) HideEraserCircle();
    if (leftHeld && m_drawing) {
      // Two lists grow here: the design points keep the whole stroke, while m_tempPoints holds
      // just what the page and the worker have not received and is emptied with each batch.
      m_tempPoints.append(point);
      AddDesignPoint(point);
      const int count = data.Points().GetCount();
      if (count >= 2) {
        // An index of -2 counts from the end and gives the point before the one just added. Only
        // the area of this newest segment is repainted.
        const TQuarvPointF* previous = data.Points().GetItem(-2);
        const QRectF segment = QRectF(QPointF(previous->X(), previous->Y()), QPointF(point)).normalized();
        UpdateDrawing(ScreenRectOf(segment, GetCurrDesignPen()->Width()));
      }
      if (m_tempPoints.size() >= kStrokeBatchPoints) DoAppendDesignPenMetaToPage();
    }
    if (tool == cteErasePen && leftHeld) ShowEraserCircle(at);
    return;
  }
  if (tool == cteLaserPen) {
    const QPoint dot = ScreenToPage(at.x() - m_margin, at.y() - m_margin);
    if (dot.x() >= 0 && dot.x() <= page->GetWidth() && dot.y() >= 0 && dot.y() <= page->GetHeight()) {
      page->SetUserLaser(data, dot.x(), dot.y(), MyUserID());
      AddDesignPoint(dot);
      // The design points serve as a counter here. The dot moves on the local page with every move
      // but is sent only once per kLaserMovesPerSend points, which keeps the traffic down.
      if (data.Points().GetCount() >= kLaserMovesPerSend) {
        if (TLaserMeta* laser = page->FindUserLaser(MyUserID())) GenerateData(*laser, otChange, false);
        data.Points().Clear();
      }
    } else {
      // Leaving the page takes the dot away for the others too, as RemoveMyLaser also reports it.
      RemoveMyLaser();
    }
    update();
    return;
  }
  if ((tool == cteDelRange || IsShapeTool(tool)) && leftHeld && m_drawing && data.Points().GetCount() > 0) {
    TQuarvPointF* last = data.Points().GetItem(-1);
    last->SetX(static_cast<float>(point.x()));
    last->SetY(static_cast<float>(point.y()));
    const QRect band = ScreenRectOf(data.Points().GetBounds(), data.ShapePen().Width());
    // The previous band is included so that a shape that shrinks or flips over its corner leaves
    // no trace.
    UpdateDrawing(band.united(m_rubberBand));
    m_rubberBand = band;
  }
}

void TWBCanvas::MouseRelease(const QPoint& at, Qt::MouseButton button) {
  TWBDataRecall* recall = QueryRecall();
  if (button == Qt::RightButton) {
    if (recall && m_popupMenu && rect().contains(at)) m_popupMenu->popup(mapToGlobal(at));
    return;
  }
  TWBPage* page = CurrPage();
  if (!page || !recall) return;
  const TWBCmdTypeEnum tool = recall->CmdType;
  if (m_drawing) {
    if (IsStrokeTool(tool)) {
      // Sends the points left since the last batch. A press without a move has one point and is
      // sent as well, so a single dot can be drawn.
      if (!m_tempPoints.isEmpty()) DoAppendDesignPenMetaToPage();
      m_tempLineId.clear();
      m_lastCachedPoint.reset();
    } else if (tool == cteDelRange) {
      DeleteRange();
      update();
    } else if (IsShapeTool(tool)) {
      if (std::unique_ptr<TBaseMeta> shape = BuildDesignMeta()) {
        // The pointer is kept because the page takes over the object, which GenerateData still has
        // to write out.
        TBaseMeta* added = shape.get();
        page->AddMeta(std::move(shape));
        GenerateData(*added, otAdd, false);
      }
      update();
    }
  }
  m_drawing = false;
  // Cleared at the end so that an object built later does not pick up these points.
  recall->DesignData().Points().Clear();
  m_rubberBand = QRect();
}

// Moves the collected points to the page and the worker as one batch under the stroke's id.
// Callers make sure that there is at least one point, since the last one is read below. The last
// point is then remembered so that the live drawing joins on without a gap.
void TWBCanvas::DoAppendDesignPenMetaToPage() {
  QuarvAssert(!m_tempLineId.isEmpty(),
              QStringLiteral("DoAppendDesignPenMetaToPage: FTempLineID <> conEmptyStr"));
  TWBPage* page = CurrPage();
  const TWBCmdTypeEnum tool = CmdType();
  TQuarvPen* pen = GetCurrDesignPen();
  std::unique_ptr<TFreedomLineMeta> batch = TStrokeWorker::NewStroke(tool);
  if (!page || !pen || !batch) return;
  batch->ID = m_tempLineId;
  for (const QPointF& p : m_tempPoints)
    batch->Points().AddPoint(static_cast<float>(p.x()), static_cast<float>(p.y()));
  batch->Pen().Assign(pen);
  // Handed over first: the others need not wait for this member's own cache.
  m_worker->PostBatch(tool, page->PageID, m_tempLineId, m_tempPoints, pen->CloneAs<TQuarvPen>());
  page->AppendMeta(*batch);
  m_lastCachedPoint = m_tempPoints.last();
  m_tempPoints.clear();
}

// Makes an object of the current tool's type and fills it from the design data; null without a
// recall or for a tool that draws nothing. Text objects skip the check of the points because the
// editors set theirs afterwards.
std::unique_ptr<TBaseMeta> TWBCanvas::BuildDesignMeta() const {
  TWBDataRecall* recall = QueryRecall();
  if (!recall) return nullptr;
  std::unique_ptr<TBaseMeta> meta;
  bool path = true;
  switch (recall->CmdType) {
    case cteNormalPen:
      meta = New<TFreedomLineMeta>();
      break;
    case cteAlphaPen:
      meta = New<THighlightLineMeta>();
      break;
    case cteLaserPen:
      meta = New<TLaserMeta>();
      break;
    case cteErasePen:
      meta = New<TEraseLineMeta>();
      break;
    case cteDelRange:
      meta = New<TRectEraserMeta>();
      break;
    case cteBeeline:
      meta = New<TBeelineMeta>();
      break;
    case cteRectangle:
      meta = New<TRectangleMeta>();
      break;
    case cteRoundRect:
      meta = New<TRoundRectMeta>();
      break;
    case cteEllipse:
      meta = New<TEllipseMeta>();
      break;
    case cteText:
      meta = New<TTextMeta>();
      path = false;
      break;
    case cteRichText:
      meta = New<TWBRichTextMeta>();
      path = false;
      break;
    default:
      return nullptr;
  }
  const TDesignData& data = recall->DesignData();
  if (path) {
    const QRectF bounds = data.Points().GetBounds();
    // A click without a drag makes nothing.
    if (bounds.width() == 0 && bounds.height() == 0) return nullptr;
  }
  QuarvAssert(meta != nullptr, QStringLiteral("BuildDesignMeta: Result <> nil"));
  meta->ApplyDesignData(data);
  return meta;
}

void TWBCanvas::DeleteRange() {
  TWBPage* page = CurrPage();
  const TDesignData* data = DesignData();
  if (!page || !data) return;
  const QRectF range = data->Points().GetBounds();
  QStringList ids;
  for (int i = 0; i < page->MetaCount(); ++i) {
    TBaseMeta* meta = page->GetMeta(i);
    // Hands and erased lines stay: neither is something the user can pick out with a range.
    if (dynamic_cast<THandMeta*>(meta) || dynamic_cast<TEraseLineMeta*>(meta)) continue;
    try {
      if (meta->GetRegion().intersects(range)) ids.append(meta->ID);
    } catch (const EQuarvError&) {
      // An object without a region lies nowhere.
    }
  }
  RemoveAndReport(ids);
}

// Removes objects of the current page here and reports the same ids through the worker. An empty
// list does nothing, so callers need not check for one.
void TWBCanvas::RemoveAndReport(const QStringList& ids) {
  TWBPage* page = CurrPage();
  if (!page || ids.isEmpty()) return;
  page->RemoveMetas(ids);
  m_worker->PostRemove(page->PageID, ids);
  update();
}

void TWBCanvas::RemoveMyLaser() {
  TWBPage* page = CurrPage();
  if (!page) return;
  // The id goes into a list of its own before the laser is removed, so it is still there for the
  // report after the object is gone.
  if (const TLaserMeta* laser = page->FindUserLaser(MyUserID())) RemoveAndReport({laser->ID});
}

void TWBCanvas::RemoveHands(bool mineOnly) {
  TWBPage* page = CurrPage();
  if (!page) return;
  QStringList ids;
  // Goes from the end, and with mineOnly stops at the first match, so just the last of the user's
  // own hands is removed. Otherwise all hands on the page go.
  for (int i = page->MetaCount() - 1; i >= 0; --i) {
    const auto* hand = dynamic_cast<const THandMeta*>(page->GetMeta(i));
    if (!hand || (mineOnly && hand->UserID != MyUserID())) continue;
    ids.append(hand->ID);
    if (mineOnly) break;
  }
  RemoveAndReport(ids);
}

void TWBCanvas::GenerateData(const TBaseMeta& meta, TMetaOpType op, bool needReturn) {
  const TWBPage* page = CurrPage();
  if (!page) return;
  QByteArray payload = TMetaPayload::Write(meta);
  // Beyond the payload's limits no member could read it.
  if (payload.isEmpty()) return;
  // The payload is complete at this point, so the worker does not depend on the object, which may
  // change or be deleted right after.
  m_worker->PostData(page->PageID, meta.ID, std::move(payload), op, needReturn);
}

void TWBCanvas::BuildErasePen() {
  m_erasePen.reset();
  TWBPage* page = CurrPage();
  const TDesignData* data = DesignData();
  if (!page || !data) return;
  // A copy of the page's pen: it gets the user's width and a round end without changing the page's
  // own. It stays empty when there is no page or no recall.
  QPen pen = *page->QueryErasePen();
  pen.setWidthF(data->ErasePen().Width());
  pen.setCapStyle(Qt::RoundCap);
  m_erasePen = pen;
}

QRect TWBCanvas::EraserCircleRect() const {
  const TDesignData* data = DesignData();
  // The width is in page units and the circle in pixels, so an eraser 20 wide at a zoom of 1.5
  // shows as a circle of 30, with 15 on each side of the mouse.
  const int diameter = data ? RoundToInt(data->ErasePen().Width() * m_zoom) : 0;
  return QRect(m_lastMouse.x() - diameter / 2, m_lastMouse.y() - diameter / 2, diameter, diameter);
}

void TWBCanvas::ShowEraserCircle(const QPoint& at) {
  m_lastMouse = at;
  m_eraserCircleShown = true;
  update(EraserCircleRect().adjusted(-2, -2, 2, 2));
}

void TWBCanvas::HideEraserCircle() {
  // Does nothing when no circle is shown, so it can be called freely when the tool changes or the
  // mouse leaves.
  if (!m_eraserCircleShown) return;
  m_eraserCircleShown = false;
  update(EraserCircleRect().adjusted(-2, -2, 2, 2));
}

// ---- received data ----

void TWBCanvas::ApplyData(int pageId, const QByteArray& payload, int operation) {
  try {
    std::unique_ptr<TBaseMeta> meta = TMetaPayload::Read(payload);
    if (!meta || operation < 0 || operation > 2) return;
    TWBPage* page = GetOrAddPage(pageId);
    if (operation == 0) {
      // An object already present under the same type and id is left as it is, so data that
      // arrives twice, or one's own coming back, is not doubled.
      if (!page->FindMeta(meta->ClassInfo(), meta->ID)) page->AddMeta(std::move(meta));
    } else if (operation == 1) {
      page->AppendMeta(*meta);
    } else if (auto* laser = dynamic_cast<TLaserMeta*>(meta.get())) {
      // One dot per user across all pages.
      RemoveUserLasers(laser->UserID);
      page->AddMeta(std::move(meta));
    } else {
      page->ChangeMeta(*meta);
    }
    // While the user draws, the next repaint shows it.
    if (!m_drawing) {
      page->TrimLeadingEraseLines();
      update();
    }
  } catch (const std::exception&) {
    // Received data in any unreadable form changes nothing more.
  }
}

void TWBCanvas::RemoveData(int pageId, const QString& dataId) {
  TWBPage* page = FindPage(pageId);
  if (!page) return;
  // Nothing is posted to the worker here: the removal came from outside, and reporting it would
  // send it round again.
  page->RemoveMetas({dataId});
  page->TrimLeadingEraseLines();
  update();
}

void TWBCanvas::ClearCurrPage() {
  TWBPage* page = CurrPage();
  if (!page) return;
  QStringList ids;
  // The ids are read before the page is emptied, since they are needed afterwards for the report.
  page->GetMetaIDs(ids);
  page->Clear();
  if (!ids.isEmpty()) m_worker->PostRemove(page->PageID, ids);
  update();
}

// Empties the pages on this canvas only; unlike ClearCurrPage it reports nothing to the worker.
void TWBCanvas::ClearAllPages() {
  for (int i = 0; i < m_pages->GetCount(); ++i) m_pages->GetItem(i)->Clear();
  update();
}

void TWBCanvas::RemoveUserLasers(int64_t userId) {
  for (int i = m_pages->GetCount() - 1; i >= 0; --i) m_pages->GetItem(i)->RemoveUserLasers(userId);
}

// ---- the editors ----

namespace {

// The memo holds whole points, halves to even.
QFont PlainEditorFont(const TQuarvFont& design, QColor* colour) {
  auto whole = design.CloneAs<TQuarvFont>();
  // In the usual rounding mode nearbyint takes 12.5 to 12 and 13.5 to 14. A copy is changed, so
  // the design font keeps its exact size.
  whole->SetSize(static_cast<float>(std::nearbyint(design.Size())));
  TVclFont font;
  whole->AssignTo(font);
  if (colour) *colour = QColor::fromRgba(TQuarvGpfn::ColorToARGB(font.Color));
  font.Font.setFamily(whole->GetGPFont().family());
  return font.Font;
}

QSizeF MeasureText(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  // The box is far larger than a text needs and no word wrap is asked for, so the size follows the
  // text's own line breaks.
  return metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::TextExpandTabs, text).size();
}

}  // namespace

// The text's size plus one sample width and two sample heights, so the next key has room before
// the editor grows. With a sample of 40 by 20, a text of 100 by 20 gives 140 by 60, and an empty
// editor gives 40 by 40.
QSize TWBCanvas::CalcPlainEditorSize(const QString& text) const {
  const TDesignData* data = DesignData();
  if (!data) return QSize(0, 0);
  const QFont font = PlainEditorFont(data->Font(), nullptr);
  const QSizeF sample = MeasureText(font, QStringLiteral("WgWg"));
  const QSizeF measured = text.isEmpty() ? QSizeF(0, 0) : MeasureText(font, text);
  return QSize(RoundToInt(measured.width() + sample.width()),
               RoundToInt(measured.height() + 2 * sample.height()));
}

QSize TWBCanvas::CalcRichTextSize(const TWBRichText& text) const {
  const TDesignData* data = DesignData();
  if (!data) return QSize(0, 0);
  const QSizeF sample = MeasureText(data->Font().GetGPFont(), QStringLiteral("WgWg"));
  const QSizeF size = text.GetSize();
  // The whole sum is scaled, spare room included, because this editor shows its text at the
  // canvas's zoom, while the plain editor is not scaled.
  const double zoom = m_richEditor->Zoom();
  return QSize(RoundToInt((size.width() + sample.width()) * zoom),
               RoundToInt((size.height() + 2 * sample.height()) * zoom));
}

void TWBCanvas::StartPlainEditing(const QPoint& at) {
  // Finishes a text still open elsewhere, so clicking at a new spot keeps what was typed at the
  // old one.
  EndPlainEditing();
  const TDesignData* data = DesignData();
  m_plainEditor->clear();
  if (data) {
    QColor colour;
    m_plainEditor->setFont(PlainEditorFont(data->Font(), &colour));
    QPalette colours = m_plainEditor->palette();
    colours.setColor(QPalette::Text, colour);
    m_plainEditor->setPalette(colours);
  }
  m_plainEditor->move(at);
  m_plainEditor->resize(CalcPlainEditorSize(QString()));
  m_plainEditor->show();
  m_plainEditor->raise();
  m_plainEditor->setFocus(Qt::OtherFocusReason);
}

// Turns the typed text into an object, sends it and hides the editor. A hidden or empty editor
// sends nothing, so repeated calls do no harm. BuildDesignMeta follows the current tool; if that
// no longer makes a TTextMeta, the cast fails and the text is not kept.
void TWBCanvas::EndPlainEditing() {
  if (!m_plainEditor->isHidden() && !m_plainEditor->toPlainText().isEmpty()) {
    std::unique_ptr<TBaseMeta> meta = BuildDesignMeta();
    if (auto* text = dynamic_cast<TTextMeta*>(meta.get())) {
      // Text, font and colour are taken from the editor itself, so the object matches what the
      // user saw while typing.
      text->Text = m_plainEditor->toPlainText();
      TVclFont font;
      font.Font = m_plainEditor->font();
      font.Color = TQuarvGpfn::ARGBToColor(m_plainEditor->palette().color(QPalette::Text).rgba());
      text->Font().Assign(font);
      const QRect area = m_plainEditor->geometry();
      const QPoint topLeft = ScreenToPage(area.left(), area.top());
      const QPoint bottomRight = ScreenToPage(area.left() + area.width(), area.top() + area.height());
      // The points that came with the design data are replaced by the editor's top left and bottom
      // right corners in page units.
      text->Points().Clear();
      text->Points().AddPoint(static_cast<float>(topLeft.x()), static_cast<float>(topLeft.y()));
      text->Points().AddPoint(static_cast<float>(bottomRight.x()), static_cast<float>(bottomRight.y()));
      // Unlike a finished shape, the text is not added to the page here; it goes out with
      // needReturn set.
      GenerateData(*text, otAdd, true);
      update();
    }
  }
  // Hidden only at the end, as the visible state is what tells that a text is being edited.
  m_plainEditor->hide();
}

void TWBCanvas::StartRichEditing(const QPoint& at) {
  EndRichEditing();
  m_richEditor->Clear();
  // The zoom is set before the size is worked out, because CalcRichTextSize reads it back from the
  // editor.
  m_richEditor->SetZoom(m_zoom);
  if (const TDesignData* data = DesignData()) m_richEditor->SetFont(data->Font());
  m_richEditor->move(at);
  m_richEditor->resize(CalcRichTextSize(m_richEditor->RichText()));
  m_richEditor->show();
  m_richEditor->raise();
  m_richEditor->setFocus(Qt::OtherFocusReason);
}

void TWBCanvas::EndRichEditing() {
  if (!m_richEditor->isHidden() && !m_richEditor->RichText().IsEmpty()) {
    std::unique_ptr<TBaseMeta> meta = BuildDesignMeta();
    // Works like EndPlainEditing: the tool must still be the rich text one, or nothing is sent and
    // the editor is just hidden.
    if (auto* rich = dynamic_cast<TWBRichTextMeta*>(meta.get())) {
      rich->RichText().Assign(&m_richEditor->RichText());
      const QRect area = m_richEditor->geometry();
      const QPoint topLeft = ScreenToPage(area.left(), area.top());
      const QPoint bottomRight = ScreenToPage(area.left() + area.width(), area.top() + area.height());
      rich->Points().Clear();
      rich->Points().AddPoint(static_cast<float>(topLeft.x()), static_cast<float>(topLeft.y()));
      rich->Points().AddPoint(static_cast<float>(bottomRight.x()), static_cast<float>(bottomRight.y()));
      GenerateData(*rich, otAdd, true);
      update();
    }
  }
  m_richEditor->hide();
}

void TWBCanvas::UpdateEditorFont() {
  const TDesignData* data = DesignData();
  if (!data) return;
  // At most one editor is updated, the plain one first. With both hidden nothing happens, as each
  // takes the design font when it is opened.
  if (!m_plainEditor->isHidden()) {
    QColor colour;
    m_plainEditor->setFont(PlainEditorFont(data->Font(), &colour));
    m_plainEditor->resize(CalcPlainEditorSize(m_plainEditor->toPlainText()));
    m_plainEditor->setFocus(Qt::OtherFocusReason);
  } else if (!m_richEditor->isHidden()) {
    m_richEditor->SetFont(data->Font());
    m_richEditor->resize(CalcRichTextSize(m_richEditor->RichText()));
    // Choosing a font may have moved the focus elsewhere; it is given back so that typing can go
    // on.
    m_richEditor->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace quarv

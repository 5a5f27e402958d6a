/*
 * Adapts the whiteboard frame to a bare annotation canvas with a fixed page size and no button
 * panel. Calls pass through to the base class after their values are checked or converted, colours
 * between QColor and the packed TColor. The tool settings come from a query the owner may set,
 * with the frame's own record as fallback, and a picture is shown as the background of one page,
 * kPageID.
 */
#include "quarv/AnnotationCanvasFrame.h"

#include <QAction>
#include <algorithm>

#include "quarv/PlainEditor.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/WBRichEditor.h"

namespace quarv {

namespace {

TWBCanvasCreateStruct AnnotationRecord(const QString& wBoardId, const QSize& size) {
  TWBCanvasCreateStruct create;
  create.WBoardID = wBoardId;
  create.IsDocument = false;
  create.ShowButtons = false;
  create.PageWidth = size.width();
  create.PageHeight = size.height();
  return create;
}

}  // namespace

TAnnotationCanvasFrame::TAnnotationCanvasFrame(QWidget* parent, const QString& wBoardId, const QSize& size)
    : TWBCanvasDataViewFrame(parent, AnnotationRecord(wBoardId, size)) {
  // The answer is never null, because UpdateActions gives up without a recall.
  TWBCanvasDataViewFrame::SetOnQueryWBDataRecall(this, [this](TWBCanvas*, TWBDataRecall*& recall) {
    recall = m_query ? m_query() : nullptr;
    if (recall == nullptr) recall = &m_ownRecall;
  });
}

TAnnotationCanvasFrame::~TAnnotationCanvasFrame() = default;

IAnnotationCanvas* TAnnotationCanvasFrame::Create(QWidget* parent, const QString& wBoardId,
                                                  const QSize& size) {
  return CreateFrame<TAnnotationCanvasFrame>(parent, wBoardId, size);
}

void TAnnotationCanvasFrame::SetZoomMode(int mode) {
  // A mode outside the enum's range is ignored, which keeps the cast below valid.
  if (mode < zmeAutoFitWidth || mode > zmeCustom) return;
  TWBCanvasDataViewFrame::SetZoomMode(static_cast<TZoomModeEnum>(mode));
}

// The new source takes effect at once, as its tool is applied here.
void TAnnotationCanvasFrame::SetDataRecallQuery(std::function<TWBDataRecall*()> query) {
  m_query = std::move(query);
  ApplyDataRecall(Canvas()->QueryRecall());
}

QColor TAnnotationCanvasFrame::PenColor() const {
  const TColor rgb = TQuarvGpfn::ColorToRGB(GetPenColor());
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

void TAnnotationCanvasFrame::SetPenColor(const QColor& color) {
  TWBCanvasDataViewFrame::SetPenColor(
      static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16)));
}

void TAnnotationCanvasFrame::SetPenWidth(int width) {
  TWBCanvasDataViewFrame::SetPenWidth(std::clamp(width, 0, kMaxPenWidth));
}

// The page is added on the first call only; later calls just replace its background.
void TAnnotationCanvasFrame::ApplyPageBackground(const QString& fileName) {
  TWBCanvas* canvas = Canvas();
  if (canvas->FindPage(kPageID) == nullptr) canvas->AddPage(kPageID);
  canvas->SetPageBackground(kPageID, fileName, true);
  canvas->ActivatePage(kPageID);
  if (TWBPage* page = canvas->CurrPage()) page->EnsureBackground();
  canvas->AdjustInitialZoom();
  canvas->UpdateLayout();
  canvas->update();
}

void TAnnotationCanvasFrame::SavePicture() { acSave->trigger(); }

// Open text editors are ended before the dialogs are closed.
void TAnnotationCanvasFrame::CloseDialogs() {
  Canvas()->EndPlainEditing();
  Canvas()->EndRichEditing();
  TWBCanvasDataViewFrame::CloseDialogs();
}

}  // namespace quarv

/*
 * Shows one video cell over a whole panel, with a welcome control in its place while there is
 * none. The cell is not remembered in a field: it is looked up among the panel's children each
 * time, so a cell that is re-parented in or out is noticed without being announced. Resize and
 * child events on the panel lead to a refit, and position queries from the bus are answered from
 * the same lookup.
 */
#include "quarv/ConfVideoHugeFram.h"

#include <QChildEvent>
#include <QVBoxLayout>

#include "quarv/ConfVideoFram.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/FadexDevice.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TConfVideoHugeFrame::TConfVideoHugeFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfVideoHugeFrame"));
  pnlClient = new TMvsPanel(pnlFrameClient);
  pnlClient->setObjectName(QStringLiteral("pnlClient"));
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlClient);
  Welcome = new TConfWelcomeControl(pnlClient);
  Welcome->setObjectName(QStringLiteral("ConfVideoHugeWelcome"));
  pnlClient->installEventFilter(this);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUIConfVideoFrameDestroyedMsg>(this, [](TUIConfVideoFrameDestroyedMsg&) {});
  bus.AddListener<TUIConfQueryVideoPositionCmd>(this, &TConfVideoHugeFrame::OnQueryVideoPosition);
}

// The bus listeners refer to this object, so they have to go before it does.
TConfVideoHugeFrame::~TConfVideoHugeFrame() { WindowCtx().Bus().RemoveListener(this); }

// Welcome is a child of the same panel; the cast skips it. Null means the area is empty.
TConfVideoFrame* TConfVideoHugeFrame::FindCell() const {
  for (QObject* child : pnlClient->children())
    if (auto* cell = qobject_cast<TConfVideoFrame*>(child)) return cell;
  return nullptr;
}

TConfVideoFrame* TConfVideoHugeFrame::ShowVideo(const TFadexVideoDevice& device, bool syncToPC,
                                                int64_t userId) {
  TConfVideoFrame* cell = FindCell();
  if (cell == nullptr) {
    cell = CreateFrame<TConfVideoFrame>(pnlClient, device.videotype);
    cell->setGeometry(pnlClient->rect());
    cell->show();
  }
  // Called directly, because the refit queued by the child event runs only later and Welcome has
  // to give way at once.
  FitCell();
  cell->AssignDevice(device, userId);
  cell->SetVideoSyncToPC(syncToPC);
  return cell;
}

// The cell fills the panel whoever put it there (the window re-parents
// cells between the areas).
void TConfVideoHugeFrame::FitCell() {
  TConfVideoFrame* cell = FindCell();
  Welcome->setGeometry(pnlClient->rect());
  Welcome->setVisible(cell == nullptr);
  if (cell != nullptr && cell->geometry() != pnlClient->rect()) cell->setGeometry(pnlClient->rect());
}

bool TConfVideoHugeFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlClient && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded ||
                               event->type() == QEvent::ChildRemoved)) {
    // A child being added is not yet a complete cell; place it from the loop.
    if (event->type() == QEvent::Resize)
      FitCell();
    else
      QMetaObject::invokeMethod(this, &TConfVideoHugeFrame::FitCell, Qt::QueuedConnection);
  }
  return TBaseConfMainFrame::eventFilter(watched, event);
}

void TConfVideoHugeFrame::OnQueryVideoPosition(TUIConfQueryVideoPositionCmd& query) {
  TConfVideoFrame* cell = FindCell();
  // The query stays unhandled when the cell shows another user or device, so another listener can
  // still answer it.
  if (cell == nullptr || cell->UserID() != query.UserID || cell->DeviceID() != query.DeviceID) return;
  query.Return = cell->FullScreen() ? cvpHugeFullScreen : cvpHuge;
  query.Handled = true;
}

}  // namespace quarv

/*
 * Adds a whiteboard tab for each new board announced in the current conference. NewDataView just
 * sends a request; the tab follows when OnBlankCreated receives the announcement and calls
 * AddWBoard. DataShareID2 goes up there and down again in DataViewRemoved. The page sender and the
 * recall query are static because the document area uses them for its own views.
 */
#include "quarv/ConfWBoardFram.h"

#include <QToolButton>

#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/IconsForm.h"
#include "quarv/MovableCtrls.h"
#include "quarv/MyConfig.h"
#include "quarv/QuarvSystem.h"
#include "quarv/WBCanvasDataViewFram.h"
#include "quarv/WBoardCmdSender.h"
#include "quarv/WBoardMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TConfWBoardFrame::TConfWBoardFrame(QWidget* owner) : TBaseConfDataOpFrame(owner) {
  setObjectName(QStringLiteral("ConfWBoardFrame"));
  btnNew->setToolTip(QStringLiteral("新建白板共享"));
  // The base subscribed its own messages in its constructor.
  WindowCtx().Bus().AddListener<TWBoardBlankCreatedMsg>(this, &TConfWBoardFrame::OnBlankCreated);
}

TConfWBoardFrame::~TConfWBoardFrame() { WindowCtx().Bus().RemoveListener(this); }

void TConfWBoardFrame::Translate() {
  ResWBoardCaptionFmt.SetText(QStringLiteral("白板 %d"));
  btnNew->setToolTip(QStringLiteral("新建白板共享"));
  TBaseConfDataOpFrame::Translate();
}

TWBDataRecall* TConfWBoardFrame::QueryWBDataRecall() {
  TMyConfig* config = CurrentMyConfig();
  // Null while there is no settings object, so callers of the query must expect it.
  return config != nullptr ? &config->WBoardWBDataRecall() : nullptr;
}

void TConfWBoardFrame::SendCurrentPageOf(const TBaseConfDataOpFrame& area) {
  TBaseDataViewFrame* view = area.GetActiveDataView();
  // An area without an active view has no page to report, and nothing is sent.
  if (view == nullptr) return;
  WindowContext& app = WindowCtx();
  app.CmdSenders().WBoard().ActivePage(view->WBoardID(), view->GetCurrPageID(), view->GetSubIndex(),
                                       app.MyUserID(), true);
}

void TConfWBoardFrame::SendCurrentPage() { SendCurrentPageOf(*this); }

void TConfWBoardFrame::NewDataView() {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  if (me == nullptr || !me->HasControlPermission()) return;
  const TConf* conf = app.Conf().CurrentConf();
  if (conf == nullptr) return;
  // Counts on from the highest tab number, not from the number of tabs: with boards 2 and 5 open
  // it asks for 6, where a count would give 3 and could repeat a number in use.
  const int n = TabButtons().MaxNumber();
  // Switched off before the request goes out, so a second click cannot ask for the same number
  // while the announcement is still on its way.
  btnNew->setEnabled(false);
  app.CmdSenders().WBoard().CreateBlank(gtConf, conf->ConfID, n + 1);
}

void TConfWBoardFrame::DataViewRemoved(const QString& wBoardId) {
  TBaseConfDataOpFrame::DataViewRemoved(wBoardId);
  TConfObject& conf = WindowCtx().Conf();
  conf.SetDataShareID2(conf.DataShareID2() - 1);
}

void TConfWBoardFrame::AddWBoard(const QString& wBoardId, int number, bool activate) {
  // Keeps one tab per whiteboard id and leaves the count alone when an announcement is repeated.
  if (FindDataView(wBoardId) != nullptr) return;
  TDataViewFrameCreateStruct create;
  create.ViewClass = [](QObject* owner, const QString& id) -> TBaseDataViewFrame* {
    TWBCanvasCreateStruct canvas;
    canvas.WBoardID = id;
    auto* view = CreateFrame<TWBCanvasDataViewFrame>(owner, canvas);
    view->SetOnQueryWBDataRecall(view,
                                 [](TWBCanvas*, TWBDataRecall*& recall) { recall = QueryWBDataRecall(); });
    return view;
  };
  create.WBoardID = wBoardId;
  QString caption;
  // The caption format comes from the language texts and may not suit the formatter. Number 3
  // normally gives "白板 3"; if formatting throws, the raw text followed by a space and the number
  // is used, so the tab is still added.
  try {
    caption = WideFormat(ResWBoardCaptionFmt.Text(), number);
  } catch (const std::exception&) {
    caption = QStringLiteral("%1 %2").arg(ResWBoardCaptionFmt.Text()).arg(number);
  }
  create.Caption = caption;
  create.IsDoc = false;
  create.Images = &IconsForm().pilWBCanvas;
  create.ImageIndex = 0;
  create.Tag = number;
  TBaseDataViewFrame* view = AddDataView(create, activate);
  if (view == nullptr) return;
  // The new view fills the panel at once, even when it is not being activated.
  view->setGeometry(pnlDataViews->rect());
  TConfObject& conf = WindowCtx().Conf();
  conf.SetDataShareID2(conf.DataShareID2() + 1);
}

void TConfWBoardFrame::OnBlankCreated(TWBoardBlankCreatedMsg& msg) {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  // The null test must come before the conference's id is read.
  if (msg.GroupType != gtConf || conf == nullptr || msg.GroupID != conf->ConfID) return;
  AddWBoard(msg.WBoardID, msg.WBRefCount, false);
}

}  // namespace quarv

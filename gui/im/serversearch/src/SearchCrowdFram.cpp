/*
 * Runs the crowd page of the server search: it sends the request, turns the XML answer into TCrowd
 * objects and passes them to the base frame for display. The results are entries of the AllCrowds
 * registry, so an answer also updates a crowd that was registered before. A second bus message
 * takes a destroyed crowd out of the grid, whether or not a search is pending.
 */
#include "quarv/SearchCrowdFram.h"

#include <QLineEdit>
#include <exception>

#include "quarv/AllDataList.h"
#include "quarv/BaseCoreCmdSender.h"
#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdSender.h"
#include "quarv/FadexGroup.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GroupMsgs.h"
#include "quarv/PalvoLog.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/SearchCrowdGrid.h"
#include "quarv/WindowContext.h"

namespace quarv {

// Both listeners are in place before Init(), so a message sent during it is not missed. Init()
// runs here because virtual calls made from the base constructor would not yet reach this class's
// overrides.
TSearchCrowdFrame::TSearchCrowdFrame(QWidget* owner) : TBaseSearchFrame(owner) {
  WindowCtx().Bus().AddListener(this, &TSearchCrowdFrame::OnSearchCrowdsReport);
  WindowCtx().Bus().AddListener(this, &TSearchCrowdFrame::OnGroupDestroyed);
  Init();
}

TSearchCrowdFrame::~TSearchCrowdFrame() { WindowCtx().Bus().RemoveListener(this); }

void TSearchCrowdFrame::Translate() {
  edtKeyword->setAccessibleName(QStringLiteral("群名称"));
  ResPleaseInputCrowdName.SetText(QStringLiteral("请输入群名称。"));
  TBaseSearchFrame::Translate();
}

TBaseSearchGrid* TSearchCrowdFrame::CreateGrid(QWidget* parent) { return new TSearchCrowdGrid(parent); }

void TSearchCrowdFrame::SendSearch(const QString& keyword, int fromIndex, int count) {
  WindowCtx().CmdSenders().Crowd().SearchCrowds(keyword, fromIndex, count);
}

void TSearchCrowdFrame::OnSearchCrowdsReport(TGroupSearchGroupReportMsg& msg) {
  // Only the crowd answer the page waits for.
  if (!Busy() || msg.GroupType != gtCrowd) return;
  QList<TDrawObject*> results;
  TFadexCrowdList crowds;
  try {
    crowds.LoadFromXmlUtf8(msg.Data());
  } catch (const std::exception& e) {
    // The request is answered all the same: the page shows no result.
    PalvoLog().LogError(this, QStringLiteral("OnSearchCrowdsReport"), QString::fromUtf8(e.what()));
    ShowResults(results);
    return;
  }
  TAllCrowdList& registry = WindowCtx().AllCrowds();
  for (int i = 0; i < crowds.GetCount(); ++i) {
    const TFadexCrowd& item = *crowds.GetItem(i);
    // A crowd without an id names nothing the registry could hold.
    if (item.id == 0) continue;
    TCrowd* crowd = registry.FindCrowd(item.id);
    if (crowd == nullptr) {
      auto created = std::make_unique<TCrowd>();
      // The id is set before Insert(), so the registry receives the crowd with its key data in
      // place.
      created->SetCrowdID(item.id);
      std::unique_ptr<TQuarvBase> base = std::move(created);
      crowd = registry.GetItem(registry.Insert(base));
    }
    // Done for found and new crowds alike: a registered crowd named "Mine" becomes "Crowd 2" if
    // the answer says so.
    crowd->AssignFromFadexCrowd(item);
    results << crowd;
  }
  ShowResults(results);
}

void TSearchCrowdFrame::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType != gtCrowd || Grid() == nullptr) return;
  // A copy, so removals from the grid do not disturb the loop. With 9001, 9002 and 9003 shown,
  // destroying 9002 leaves the other two.
  const QList<TDrawObject*> shown = Grid()->Objects();
  for (qsizetype i = shown.size() - 1; i >= 0; --i) {
    const auto* crowd = dynamic_cast<const TCrowd*>(shown[i]);
    if (crowd != nullptr && crowd->GetCrowdID() == msg.GroupID) Grid()->RemoveObject(shown[i]);
  }
}

QUARV_REGISTER_FORM_CLASS(TSearchCrowdFrame,
                          [](QWidget* owner) -> QWidget* { return CreateFrame<TSearchCrowdFrame>(owner); });

}  // namespace quarv

/*
 * Presents crowds in the search grid: how a cell is painted, its text and hints, and what its two
 * actions open. Each method gets a plain TDrawObject and casts it first, so an object that is no
 * crowd is neither painted nor acted on. The windows are reached through the installed form
 * openers, which keeps this grid free of their classes.
 */
#include "quarv/SearchCrowdGrid.h"

#include "quarv/Crowd.h"
#include "quarv/FormOpeners.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SearchDrawOptions.h"
#include "quarv/TextNodeDrawStruct.h"

namespace quarv {

// Names of this file alone (the library is compiled in batches).
namespace findcrowd {

TCrowd* AsCrowd(TDrawObject* object) { return dynamic_cast<TCrowd*>(object); }

}  // namespace findcrowd

TSearchCrowdGrid::TSearchCrowdGrid(QWidget* parent) : TBaseSearchGrid(parent) {
  DrawOptions().ShowCrowdID = true;
}

// Does nothing if no opener is installed. Membership is not tested here; that is the job of
// CanAct().
void TSearchCrowdGrid::DoAct(TDrawObject* object) {
  TCrowd* crowd = findcrowd::AsCrowd(object);
  TFormOpeners* openers = InstalledFormOpeners();
  if (crowd != nullptr && openers != nullptr && openers->ShowApplyJoin) openers->ShowApplyJoin(crowd);
}

bool TSearchCrowdGrid::CanAct(TDrawObject* object) const {
  const TCrowd* crowd = findcrowd::AsCrowd(object);
  return crowd != nullptr && !crowd->IsMyCrowd();
}

void TSearchCrowdGrid::PaintObject(QPainter& canvas, TDrawObject* object, const QRect& rect) {
  TCrowd* crowd = findcrowd::AsCrowd(object);
  if (crowd == nullptr) return;
  // Not selected, not hot (so no row background), no action buttons.
  TTextNodeDrawStruct ds;
  ds.Rect = rect;
  ds.TextLeft = rect.left();
  // Points at the grid's own options, so the ShowCrowdID set in the constructor applies to every
  // crowd drawn here.
  ds.DrawOptions = &DrawOptions();
  crowd->Draw(canvas, ds);
}

QString TSearchCrowdGrid::ActHint() const { return ImStr().ApplyJoinCrowd; }
QString TSearchCrowdGrid::ViewHint() const { return ImStr().ViewCrowdInfo; }

void TSearchCrowdGrid::DoView(TDrawObject* object) {
  TCrowd* crowd = findcrowd::AsCrowd(object);
  TFormOpeners* openers = InstalledFormOpeners();
  if (crowd != nullptr && openers != nullptr && openers->ShowCrowdInfo)
    openers->ShowCrowdInfo(crowd, TCrowdInfoPage::First);
}

QString TSearchCrowdGrid::NoResultText() const { return ImStr().NoSearchMatchConditionCrowd; }

QString TSearchCrowdGrid::ObjectText(TDrawObject* object) const {
  const TCrowd* crowd = findcrowd::AsCrowd(object);
  // The two-argument arg() fills both places in one pass, so a "%2" inside a crowd name stays as
  // it is. Crowd 9001 gives "Crowd 1(9001)".
  return crowd != nullptr ? QStringLiteral("%1(%2)").arg(crowd->CrowdName, crowd->GetCrowdIDText())
                          : QString();
}

}  // namespace quarv

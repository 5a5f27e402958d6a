/*
 * Supplies the crowd side of the shared list box: drawing options, filter match, name, hint and
 * painting. Each hook casts the row's object to a crowd and gives an empty or false result for
 * another type.
 */
#include "quarv/IMCrowdListBox.h"

#include "quarv/Crowd.h"

namespace quarv {

TIMCrowdListBox::TIMCrowdListBox(QWidget* parent, TRefCrowdList& crowds) : TIMGroupListBox(parent, crowds) {
  setObjectName(QStringLiteral("IMCrowdListBox"));
  auto options = std::make_unique<TCrowdDrawOptions>(this);
  options->SetCanMultiSelect(false);
  options->ShowCrowdID = false;
  SetOptions(std::move(options));
}

bool TIMCrowdListBox::Matches(const TDrawObject& object, const QString& keyword) const {
  const auto* crowd = dynamic_cast<const TCrowd*>(&object);
  return crowd != nullptr && crowd->MatchKeyword(keyword);
}

QString TIMCrowdListBox::NameOf(const TDrawObject& object) const {
  const auto* crowd = dynamic_cast<const TCrowd*>(&object);
  return crowd != nullptr ? crowd->CrowdName : QString();
}

QString TIMCrowdListBox::HintOf(const TDrawObject& object) const {
  const auto* crowd = dynamic_cast<const TCrowd*>(&object);
  if (crowd == nullptr) return QString();
  // IsMyCrowd chooses between the announcement and the summary. If the chosen text is empty the
  // hint is the name alone, without a trailing line break.
  const QString more = crowd->IsMyCrowd() ? crowd->Announcement() : crowd->Summary;
  return more.isEmpty() ? crowd->CrowdName : crowd->CrowdName + QStringLiteral("\r\n") + more;
}

TRowHits TIMCrowdListBox::DrawObject(QPainter& g, TDrawObject& object, const TTextNodeDrawStruct& ds) {
  if (auto* crowd = dynamic_cast<TCrowd*>(&object)) return crowd->Draw(g, ds);
  return {};
}

}  // namespace quarv

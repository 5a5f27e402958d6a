/*
 * Supplies the discussion side of the shared list box. Names and hints both come from the
 * discussion's display name, while filtering and painting are passed on to the discussion itself.
 * An object of another type never matches, has no name and is not painted.
 */
#include "quarv/IMDiscussionListBox.h"

#include "quarv/Discussion.h"

namespace quarv {

TIMDiscussionListBox::TIMDiscussionListBox(QWidget* parent, TRefDiscussionList& discussions)
    : TIMGroupListBox(parent, discussions) {
  setObjectName(QStringLiteral("IMDiscussionListBox"));
  // The options are built for this box and then handed over; the base owns them from SetOptions
  // on.
  auto options = std::make_unique<TDiscussionDrawOptions>(this);
  options->SetCanMultiSelect(false);
  SetOptions(std::move(options));
}

bool TIMDiscussionListBox::Matches(const TDrawObject& object, const QString& keyword) const {
  const auto* discussion = dynamic_cast<const TDiscussion*>(&object);
  return discussion != nullptr && discussion->MatchKeyword(keyword);
}

QString TIMDiscussionListBox::NameOf(const TDrawObject& object) const {
  const auto* discussion = dynamic_cast<const TDiscussion*>(&object);
  return discussion != nullptr ? discussion->GetDisplayName() : QString();
}

QString TIMDiscussionListBox::HintOf(const TDrawObject& object) const { return NameOf(object); }

TRowHits TIMDiscussionListBox::DrawObject(QPainter& g, TDrawObject& object, const TTextNodeDrawStruct& ds) {
  if (auto* discussion = dynamic_cast<TDiscussion*>(&object)) return discussion->Draw(g, ds);
  return {};
}

}  // namespace quarv

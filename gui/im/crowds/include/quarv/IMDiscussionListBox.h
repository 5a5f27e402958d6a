#pragma once

// The list of my discussions on the discussions page: each shown by its
// display name (the subject, else named after its members), which is also
// its hint; the muted badge while its messages are blocked.
//
// GUI thread only.

#include "quarv/DiscussionDrawOptions.h"
#include "quarv/IMGroupListBox.h"

namespace quarv {

class TRefDiscussionList;

class TIMDiscussionListBox : public TIMGroupListBox {
  Q_OBJECT

 public:
  // discussions: not owned.
  TIMDiscussionListBox(QWidget* parent, TRefDiscussionList& discussions);

  TDiscussionDrawOptions& DrawOptions() const { return static_cast<TDiscussionDrawOptions&>(Options()); }

 protected:
  bool Matches(const TDrawObject& object, const QString& keyword) const override;
  QString NameOf(const TDrawObject& object) const override;
  QString HintOf(const TDrawObject& object) const override;
  TRowHits DrawObject(QPainter& g, TDrawObject& object, const TTextNodeDrawStruct& ds) override;
};

}  // namespace quarv

#pragma once

// The list of my crowds on the crowds page: names without their numbers,
// the announcement (my crowds) or summary as the secondary text and the
// hint, the muted badge while a crowd's messages are blocked.
//
// GUI thread only.

#include "quarv/CrowdDrawOptions.h"
#include "quarv/IMGroupListBox.h"

namespace quarv {

class TRefCrowdList;

class TIMCrowdListBox : public TIMGroupListBox {
  Q_OBJECT

 public:
  // crowds: not owned.
  TIMCrowdListBox(QWidget* parent, TRefCrowdList& crowds);

  TCrowdDrawOptions& DrawOptions() const { return static_cast<TCrowdDrawOptions&>(Options()); }

 protected:
  bool Matches(const TDrawObject& object, const QString& keyword) const override;
  QString NameOf(const TDrawObject& object) const override;
  QString HintOf(const TDrawObject& object) const override;
  TRowHits DrawObject(QPainter& g, TDrawObject& object, const TTextNodeDrawStruct& ds) override;
};

}  // namespace quarv

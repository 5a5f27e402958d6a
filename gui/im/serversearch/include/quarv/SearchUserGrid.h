#pragma once

// The user search's result grid: users painted with big avatars and no
// status badge; act adds the user as a friend (not for me), view opens the
// user's information.
//
// GUI thread only.

#include "quarv/BaseSearchGrid.h"

namespace quarv {

class TSearchUserGrid : public TBaseSearchGrid {
  Q_OBJECT

 public:
  using TBaseSearchGrid::TBaseSearchGrid;

  void DoAct(TDrawObject* object) override;
  bool CanAct(TDrawObject* object) const override;
  void PaintObject(QPainter& canvas, TDrawObject* object, const QRect& rect) override;
  QString ActHint() const override;
  QString ViewHint() const override;
  void DoView(TDrawObject* object) override;
  QString NoResultText() const override;
  QString ObjectText(TDrawObject* object) const override;
};

}  // namespace quarv

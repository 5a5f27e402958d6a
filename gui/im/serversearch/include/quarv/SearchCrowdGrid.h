#pragma once

// The crowd search's result grid: crowds painted with their number after
// the name; act applies to join (not for my own crowds), view opens the
// crowd's information.
//
// GUI thread only.

#include "quarv/BaseSearchGrid.h"

namespace quarv {

class TSearchCrowdGrid : public TBaseSearchGrid {
  Q_OBJECT

 public:
  explicit TSearchCrowdGrid(QWidget* parent = nullptr);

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

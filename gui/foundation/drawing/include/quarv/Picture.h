#pragma once

// A holder of one graphic (the control library's picture).

#include <memory>

#include "quarv/Graphic.h"

namespace quarv {

class TPicture {
 public:
  const TGraphic* Graphic() const { return m_graphic.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) { m_graphic = std::move(graphic); }
  // A copy of the graphic; null empties the picture.
  void Assign(const TGraphic* graphic);

 private:
  std::unique_ptr<TGraphic> m_graphic;
};

}  // namespace quarv

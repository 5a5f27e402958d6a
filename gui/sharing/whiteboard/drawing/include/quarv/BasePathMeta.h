#pragma once

// A drawing object drawn from an outline (a QPainterPath in page
// coordinates). The outline is built at the first use after a change and
// kept: Assign and loading drop it, and so does the page when it appends
// points. A change of the pen alone never rebuilds it.

#include "quarv/BaseMeta.h"

namespace quarv {

class TBasePathMeta : public TBaseMeta {
  QUARV_RTTI_CLASS()

 public:
  // Adds the object's outline to the path.
  virtual void BuildPath(QPainterPath& path) = 0;
  // The kept outline, built when there is none.
  const QPainterPath& GetPath();
  void ClearPath();

  void Assign(const TRttiObject* source) override;
  void LoadFromXmlNode(const TXmlNode* node) override;

 protected:
  bool HasPath() const { return m_hasPath; }

 private:
  QPainterPath m_path;
  bool m_hasPath = false;
};

}  // namespace quarv

#pragma once

// A heading of the contact search tree ("Crowds", "Conferences"): a node
// without data that shows its text.
//
// GUI thread only.

#include <QString>

#include "quarv/DrawNode.h"

namespace quarv {

class TTextNode : public TDrawNode {
 public:
  using TDrawNode::TDrawNode;

  const QString& Text() const { return m_text; }
  // A change repaints the tree.
  void SetText(const QString& value);

 private:
  QString m_text;
};

}  // namespace quarv

#pragma once

// The close sub-button of a tab.
//
// GUI thread only.

#include <QAbstractButton>
#include <QString>

namespace quarv {

// The close sub-button of a tab: painted from its skin section (a cross
// without one). Not a push button, so that no style sheet sizes it.
class TIconCloseButton : public QAbstractButton {
 public:
  explicit TIconCloseButton(QWidget* parent);
  QString SkinSection() const { return m_skinSection; }
  void SetSkinSection(const QString& section);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_skinSection;
};

}  // namespace quarv

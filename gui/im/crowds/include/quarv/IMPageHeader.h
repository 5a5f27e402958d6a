#pragma once

// The header of a main-window tab with two pages: a panel (skin section
// "IMTABPAGEPANEL") holding two exclusive page buttons (skin section
// "IMTABPAGEBTN"), the first taking half of the width and the second the
// rest. A click on a button reports its page; the tab shows the page and
// checks its button with SetPage.
//
// GUI thread only.

#include <QFrame>
#include <QToolButton>

namespace quarv {

class TIMPageHeader : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kHeight = 24;

  // The buttons get the object names given (their language keys).
  TIMPageHeader(QWidget* parent, const QString& firstName, const QString& secondName);

  QToolButton* First() const { return m_first; }
  QToolButton* Second() const { return m_second; }
  // Checks the button of page 0 or 1.
  void SetPage(int page);
  // The buttons' texts become their accessible names.
  void NameButtons();

 Q_SIGNALS:
  void PageClicked(int page);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* m_first;
  QToolButton* m_second;
};

}  // namespace quarv

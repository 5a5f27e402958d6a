#pragma once

// What the voting and the results views share: a tool bar with the close
// button over a scroll box whose inner panel the view fills at run time
// (kept 32 pixels narrower than the box, the sides and the spacer under the
// panels in the workspace colour); 16 pixels per wheel notch, Page Up and
// Page Down, the box taking the focus when a label or panel is clicked.
// The shown vote is kept by id and looked up whenever the view acts or
// paints.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseFram.h"

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quarv {

class TVote;

class TVoteViewFrame : public TBaseFrame {
  Q_OBJECT

 public:
  // The border of the views' panels and the height of the spacer under them.
  static constexpr int kBorder = 16;
  // Pixels scrolled per wheel notch.
  static constexpr int kWheelStep = 16;

  explicit TVoteViewFrame(QWidget* owner = nullptr);
  ~TVoteViewFrame() override;

  // The shown vote's id; empty when none.
  const QString& VoteID() const { return m_voteId; }
  // The shown vote; null when none or when it left the conference's list.
  TVote* Vote() const;

  QWidget* pnlToolBar;
  QPushButton* btnClose;

 protected:
  // The scroll box and the inner panel the subclass names.
  void SetNames(const QString& scrollBox, const QString& panel);
  QScrollArea* ScrollBox() const { return m_scrollBox; }
  QWidget* InnerPanel() const { return m_panel; }
  QVBoxLayout* InnerLayout() const { return m_panelLayout; }
  // Frees the inner panel's controls; then adds the workspace spacer last.
  void ClearPanel();
  void AddSpacer();
  // Clicks on the widget focus the scroll box.
  void FocusBoxOnClick(QWidget* widget);
  void ScrollToTop();
  bool eventFilter(QObject* watched, QEvent* event) override;

  QString m_voteId;

 private:
  QScrollArea* m_scrollBox;
  QWidget* m_panel;
  QVBoxLayout* m_panelLayout;
};

}  // namespace quarv

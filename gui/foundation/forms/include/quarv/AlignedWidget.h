#pragma once

// A widget that docks itself to one side of its parent through the
// parent's TDockLayout (created when the parent has none).
//
// GUI thread only.

#include <QWidget>

#include "quarv/DockLayout.h"

namespace quarv {

class TAlignedWidget : public QWidget {
 public:
  explicit TAlignedWidget(QWidget* parent = nullptr);
  TControlAlign Align() const { return m_align; }
  // Docks the widget; a parent laid out by another layout keeps it where it is.
  void SetAlign(TControlAlign align);

 protected:
  bool event(QEvent* event) override;

 private:
  void Dock();
  TControlAlign m_align = TControlAlign::alNone;
};

}  // namespace quarv

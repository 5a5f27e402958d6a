#pragma once

// Panels that a full-screen display detaches as windows of their own: while
// they are, the system's commands (close, minimise, maximise) are ignored.
//
// GUI thread only.

#include <QFrame>

class QCloseEvent;
class QEvent;

namespace quarv {

template <class Base>
class TFullScreenPanel : public Base {
 public:
  using Base::Base;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
};

class TsSupportFullScreenPanel : public TFullScreenPanel<QFrame> {
 public:
  using TFullScreenPanel::TFullScreenPanel;
};
class TTntSupportFullScreenPanel : public TFullScreenPanel<QFrame> {
 public:
  using TFullScreenPanel::TFullScreenPanel;
};

}  // namespace quarv

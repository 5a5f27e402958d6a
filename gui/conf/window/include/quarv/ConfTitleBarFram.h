#pragma once

// TConfTitleBarFrame: the bar across the top of the conference window. For
// now it shows the conference's subject and, while the connection is lost,
// the disconnected mark; its buttons come with the title bar's own work.
//
// GUI thread only.

#include "quarv/BaseConfMainFram.h"
#include "quarv/MovableCtrls.h"

namespace quarv {

class TConfTitleBarFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  explicit TConfTitleBarFrame(QWidget* owner = nullptr);
  ~TConfTitleBarFrame() override;

  void Translate() override;
  // The subject shown, and the disconnected mark shown exactly when not logged in.
  void SetSubject(const QString& subject, bool loggedIn);

  TMvsLabel* lblConfSubject = nullptr;
  TMvsLabel* lblDisconnected = nullptr;
};

}  // namespace quarv

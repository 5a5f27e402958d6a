#pragma once

// A stand-in window that records the window messages (TWindowMessageEvent)
// posted to it: the hidden main form or the login window of a test.
//
// GUI thread only.

#include <QWidget>
#include <algorithm>
#include <vector>

#include "quarv/WindowMessage.h"

namespace palvotest {

class TMessageCounter : public QWidget {
 public:
  int Count(int message) const { return static_cast<int>(std::count(seen.begin(), seen.end(), message)); }
  std::vector<int> seen;

 protected:
  bool event(QEvent* e) override {
    if (auto* message = quarv::TWindowMessageEvent::From(e)) seen.push_back(message->Message());
    return QWidget::event(e);
  }
};

}  // namespace palvotest

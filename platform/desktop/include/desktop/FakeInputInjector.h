#pragma once

// An injector of the test's making: windows as rectangles with their
// processes, the active process, display areas, and every event injected,
// in order.

#include <QString>
#include <map>
#include <vector>

#include "desktop/InputInjector.h"

namespace palvo::desktop {

class FakeInputInjector : public InputInjector {
 public:
  struct Event {
    enum class Kind { Motion, Button, Key };
    Kind kind = Kind::Motion;
    QPoint point;       // the pointer when the event was injected
    uint32_t code = 0;  // the button number or the keysym
    bool down = false;
    bool operator==(const Event&) const = default;
  };
  struct WindowArea {
    QRect area;
    uint32_t processId = 0;
  };

  bool available = true;
  std::map<int, QRect> displays = {{0, QRect(0, 0, 1920, 1080)}};
  std::vector<WindowArea> windows;  // top of the stack first
  uint32_t activeProcess = 0;
  std::vector<Event> events;

  bool Available() const override { return available; }
  QRect DisplayArea(int display) override;
  uint32_t ProcessAt(QPoint point) override;
  uint32_t ActiveProcess() override { return activeProcess; }
  // The events as short text ("move 10,20", "down 1", "key 0xffe3 up"), for
  // golden tables.
  QString Describe() const;

 protected:
  void DoMotion(QPoint point) override;
  void DoButton(int button, bool down) override;
  void DoKey(uint32_t keysym, bool down) override;

 private:
  QPoint m_pointer;
};

}  // namespace palvo::desktop

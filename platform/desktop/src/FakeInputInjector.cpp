/*
 * Answers the injector's questions from tables a test fills in, and turns the base class's Do
 * calls into an ordered event list. Each motion updates m_pointer, which later button and key
 * events copy, so an event's point depends on the motions before it.
 */
#include "desktop/FakeInputInjector.h"

#include <QStringList>

namespace palvo::desktop {

QRect FakeInputInjector::DisplayArea(int display) {
  const auto it = displays.find(display);
  return it == displays.end() ? QRect() : it->second;
}

uint32_t FakeInputInjector::ProcessAt(QPoint point) {
  // The first hit wins: where two areas overlap, the one listed earlier covers the other.
  for (const WindowArea& w : windows) {
    if (w.area.contains(point)) return w.processId;
  }
  return 0;
}

QString FakeInputInjector::Describe() const {
  QStringList parts;
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::Kind::Motion:
        parts << QStringLiteral("move %1,%2").arg(e.point.x()).arg(e.point.y());
        break;
      case Event::Kind::Button:
        // A button's point is not printed; a test that cares reads it from events.
        parts << QStringLiteral("%1 %2")
                     .arg(e.down ? QStringLiteral("down") : QStringLiteral("up"))
                     .arg(e.code);
        break;
      case Event::Kind::Key:
        parts << QStringLiteral("key 0x%1 %2")
                     .arg(e.code, 0, 16)
                     .arg(e.down ? QStringLiteral("down") : QStringLiteral("up"));
        break;
    }
  }
  return parts.join(QStringLiteral("; "));
}

void FakeInputInjector::DoMotion(QPoint point) {
  m_pointer = point;
  events.push_back({Event::Kind::Motion, point, 0, false});
}

void FakeInputInjector::DoButton(int button, bool down) {
  events.push_back({Event::Kind::Button, m_pointer, static_cast<uint32_t>(button), down});
}

void FakeInputInjector::DoKey(uint32_t keysym, bool down) {
  events.push_back({Event::Kind::Key, m_pointer, keysym, down});
}

}  // namespace palvo::desktop

/*
 * Piles windows in the bottom right corner of each screen, upwards in the order they joined. Join
 * puts a window on one shared list, gives it a shared event filter and lays out every pile; the
 * filter then follows shows, hides and size changes. A hidden or destroyed window leaves the list
 * and the others close the gap, while Release takes one off without moving the rest. Positions
 * does the arithmetic alone and touches no window.
 */
#include "quarv/CornerStack.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace quarv {

namespace {

struct TStackedWindow {
  QPointer<QWidget> window;
  // The size with its frame that the last layout used.
  QSize laidOut;
};

std::vector<TStackedWindow>& CornerStacked() {
  static std::vector<TStackedWindow> stacked;
  return stacked;
}

auto FindInCornerStack(const QWidget* window) {
  auto& stacked = CornerStacked();
  return std::find_if(stacked.begin(), stacked.end(),
                      [window](const TStackedWindow& entry) { return entry.window == window; });
}

QScreen* CornerStackScreen(const QWidget* window) {
  return window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
}

void RestackCorner() {
  auto& stacked = CornerStacked();
  // Destroyed windows leave a null QPointer behind; they go first because the loops below
  // dereference each entry.
  std::erase_if(stacked, [](const TStackedWindow& entry) { return entry.window.isNull(); });
  std::vector<QScreen*> monitors;
  for (const TStackedWindow& entry : stacked) {
    QScreen* monitor = CornerStackScreen(entry.window);
    if (monitor != nullptr && std::find(monitors.begin(), monitors.end(), monitor) == monitors.end())
      monitors.push_back(monitor);
  }
  for (QScreen* monitor : monitors) {
    std::vector<TStackedWindow*> entries;
    std::vector<QSize> sizes;
    for (TStackedWindow& entry : stacked) {
      if (CornerStackScreen(entry.window) != monitor) continue;
      entries.push_back(&entry);
      sizes.push_back(entry.window->frameGeometry().size());
    }
    const std::vector<QPoint> places = TCornerStack::Positions(monitor->availableGeometry(), sizes);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Recorded before the move: move() can deliver a Move event at once, and the filter would
      // schedule another layout if it still saw the old size.
      entries[i]->laidOut = sizes[i];
      entries[i]->window->move(places[i]);
    }
  }
}

// Once for all the changes of one pass of the event loop.
void RestackCornerSoon() {
  static bool pending = false;
  if (pending || qApp == nullptr) return;
  pending = true;
  QTimer::singleShot(0, qApp, [] {
    // Cleared before the layout, so that a change made while it runs can schedule the next one.
    pending = false;
    RestackCorner();
  });
}

// Watches the stacked windows: shown, they have their frame; hidden, they
// leave; a size with the frame other than the laid-out one moves the stack.
class TCornerStackWatch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Show:
        RestackCorner();
        break;
      case QEvent::Hide:
        if (const auto it = FindInCornerStack(window); it != CornerStacked().end()) {
          CornerStacked().erase(it);
          window->removeEventFilter(this);
          RestackCorner();
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (const auto it = FindInCornerStack(window);
            it != CornerStacked().end() && window->frameGeometry().size() != it->laidOut)
          RestackCornerSoon();
        break;
      default:
        break;
    }
    return false;
  }
};

TCornerStackWatch& CornerStackWatch() {
  static TCornerStackWatch* watch = new TCornerStackWatch;
  return *watch;
}

}  // namespace

std::vector<QPoint> TCornerStack::Positions(const QRect& available, const std::vector<QSize>& sizes) {
  std::vector<QPoint> places;
  places.reserve(sizes.size());
  const int floor = available.y() + available.height();
  int bottom = floor;
  for (const QSize& size : sizes) {
    // A window that would pass the top starts again at the bottom, over the first ones. With an
    // area from y 0 to 1040 and three windows 400 high, the tops are 640, 240 and, as 240 - 400 is
    // below 0, 640 again. One higher than the whole area still stands on the bottom edge and
    // sticks out at the top.
    if (bottom - size.height() < available.y()) bottom = floor;
    places.emplace_back(available.x() + available.width() - size.width() - kRightMargin,
                        bottom - size.height());
    bottom -= size.height();
  }
  return places;
}

void TCornerStack::Join(QWidget* window) {
  if (window == nullptr) return;
  if (!Holds(window)) {
    CornerStacked().push_back({window, {}});
    window->installEventFilter(&CornerStackWatch());
    QObject::connect(window, &QObject::destroyed, [] { RestackCornerSoon(); });
  }
  RestackCorner();
}

void TCornerStack::Release(QWidget* window) {
  if (const auto it = FindInCornerStack(window); it != CornerStacked().end()) {
    CornerStacked().erase(it);
    window->removeEventFilter(&CornerStackWatch());
  }
}

bool TCornerStack::Holds(const QWidget* window) { return FindInCornerStack(window) != CornerStacked().end(); }

}  // namespace quarv

/*
 * Carries messages from senders to handlers subscribed by message class. Send delivers at once on
 * the GUI thread and returns the message's Return value, while Post takes ownership, queues an
 * event, and lets customEvent deliver it later on the GUI thread. Both end in Deliver, which runs
 * the handlers in order of subscription. Every handler belongs to a QObject and goes away with it.
 * Shutdown is final: from then on messages are dropped. A separate log hook has its own lock.
 */
#include "quarv/QMsgMonitor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QVarLengthArray>
#include <exception>

#include "quarv/PalvoLog.h"
#include "quarv/QuarvErrors.h"

namespace quarv {

namespace {

// The one event type that carries bus messages to the GUI thread.
const QEvent::Type kQMsgEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Owns its message until the bus takes it; a discarded event frees it.
class TQMsgEvent : public QEvent {
 public:
  explicit TQMsgEvent(std::unique_ptr<TQMsg> msg) : QEvent(kQMsgEventType), Msg(std::move(msg)) {}
  std::unique_ptr<TQMsg> Msg;
};

bool OnGuiThread(const QObject* bus) { return QThread::currentThread() == bus->thread(); }

// An empty handler becomes a null pointer, which Deliver skips; the subscription itself remains.
std::shared_ptr<const TQMsgMonitor::Handler> Shared(TQMsgMonitor::Handler handler) {
  if (!handler) return nullptr;
  return std::make_shared<const TQMsgMonitor::Handler>(std::move(handler));
}

// Qt's event queue hands a posted message to the GUI thread under locks that
// ThreadSanitizer does not see; its builds hand it over under the bus's own
// lock as well, taken by the poster and by the delivery.
#if defined(__SANITIZE_THREAD__)
constexpr bool kVisibleHandOver = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kVisibleHandOver = true;
#else
constexpr bool kVisibleHandOver = false;
#endif
#else
constexpr bool kVisibleHandOver = false;
#endif

// Does nothing unless kVisibleHandOver is set: the pointer stays null and neither end touches the
// lock.
class THandOver {
 public:
  explicit THandOver(std::mutex& lock) : m_lock(kVisibleHandOver ? &lock : nullptr) {
    if (m_lock != nullptr) m_lock->lock();
  }
  ~THandOver() {
    if (m_lock != nullptr) m_lock->unlock();
  }
  THandOver(const THandOver&) = delete;
  THandOver& operator=(const THandOver&) = delete;

 private:
  std::mutex* m_lock;
};

}  // namespace

TQMsgMonitor::TQMsgMonitor() {
  // The first use may come from a worker thread, and events are delivered in the thread the bus
  // belongs to. Without an application object the bus stays in the thread that made it.
  if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr && thread() != app->thread())
    moveToThread(app->thread());
}

TQMsgMonitor::~TQMsgMonitor() {
  // The connected lambdas use members that are destroyed before QObject would drop the connections
  // itself, so they are cut here.
  for (auto& [owner, connection] : m_owners) disconnect(connection);
  disconnect(m_onLogContext);
}

void TQMsgMonitor::WatchOwner(QObject* owner) {
  // One connection serves an owner however many message classes it subscribes to.
  if (m_owners.count(owner) != 0) return;
  m_owners.emplace(owner, connect(
                              owner, &QObject::destroyed, this, [this, owner] { RemoveListener(owner); },
                              Qt::DirectConnection));
}

void TQMsgMonitor::AddListener(QObject* owner, const TClassInfo& msgClass, Handler handler) {
  Q_ASSERT_X(OnGuiThread(this), "TQMsgMonitor::AddListener", "subscriptions are made on the GUI thread");
  QuarvAssert(owner != nullptr, QStringLiteral("TQMsgMonitor.AddListener: a handler without owner"));
  TListener* listener = nullptr;
  // Classes are compared by the address of their info, not by name.
  for (TListener& candidate : m_listeners)
    if (candidate.msgClass == &msgClass) listener = &candidate;
  if (listener == nullptr) {
    m_listeners.push_back(TListener{&msgClass, {}});
    listener = &m_listeners.back();
  }
  for (const auto& entry : listener->handlers) {
    if (entry->owner == owner) {
      // An owner has at most one handler per message class. Subscribing again replaces it in place
      // and keeps its turn in the order; the owner is already watched.
      entry->handler = Shared(std::move(handler));
      return;
    }
  }
  auto entry = std::make_shared<THandlerEntry>();
  entry->owner = owner;
  // Kept as text because a failing handler may have destroyed its owner before the error is
  // logged.
  entry->ownerClassName = QString::fromLatin1(owner->metaObject()->className());
  entry->handler = Shared(std::move(handler));
  listener->handlers.push_back(std::move(entry));
  WatchOwner(owner);
}

void TQMsgMonitor::RemoveListener(QObject* owner) {
  Q_ASSERT_X(OnGuiThread(this), "TQMsgMonitor::RemoveListener", "subscriptions are ended on the GUI thread");
  // Walking backwards keeps erasing simple: erase returns the position after the removed item, and
  // the next step back lands on the one before it. With items 0, 1, 2, erasing 1 continues at 0.
  for (auto it = m_listeners.end(); it != m_listeners.begin();) {
    --it;
    auto& handlers = it->handlers;
    for (auto h = handlers.begin(); h != handlers.end(); ++h) {
      if ((*h)->owner == owner) {
        (*h)->live = false;  // a delivery in progress skips it
        handlers.erase(h);
        break;
      }
    }
    // Classes without handlers are dropped, so ListenerCount covers only those that still have
    // one.
    if (handlers.empty()) it = m_listeners.erase(it);
  }
  if (const auto found = m_owners.find(owner); found != m_owners.end()) {
    disconnect(found->second);
    m_owners.erase(found);
  }
}

// Handlers may subscribe, unsubscribe or send further messages while this runs, so it works on a
// snapshot. A handler added meanwhile first sees the next message. Only the exact class matches:
// subscribers to a base class are not called for derived messages.
void TQMsgMonitor::Deliver(TQMsg& msg) {
  const TClassInfo* msgClass = &msg.ClassInfo();
  // A class has a few subscribers: the snapshot stays off the heap.
  QVarLengthArray<std::shared_ptr<THandlerEntry>, 8> snapshot;
  for (const TListener& listener : m_listeners) {
    if (listener.msgClass == msgClass) {
      snapshot.append(listener.handlers.data(), static_cast<qsizetype>(listener.handlers.size()));
      break;
    }
  }
  for (const auto& entry : snapshot) {
    // Tested at each turn, not when the snapshot is taken, so a handler removed by an earlier one
    // is not called.
    if (!entry->live || !entry->handler) continue;
    // Held: the handler may replace or remove its own subscription.
    const std::shared_ptr<const Handler> handler = entry->handler;
    try {
      (*handler)(msg);
    } catch (const std::exception& error) {
      // An exception is logged and must not escape into Qt's event loop. It also ends the
      // delivery, so the remaining handlers do not get this message.
      PalvoLog().LogExcept(nullptr, entry->ownerClassName + QStringLiteral(" failed on ") + msg.ClassName(),
                           QString::fromUtf8(error.what()));
      return;
    } catch (...) {
      PalvoLog().LogExcept(nullptr, entry->ownerClassName + QStringLiteral(" failed on ") + msg.ClassName(),
                           QString());
      return;
    }
    if (msg.Handled) return;
  }
}

int TQMsgMonitor::Send(TQMsg& msg) {
  Q_ASSERT_X(OnGuiThread(this), "TQMsgMonitor::Send", "Send is called on the GUI thread");
  if (IsShutdown()) return 0;
  // The caller keeps ownership; the message may be on its stack, so no handler may treat it as one
  // to free.
  msg.NeedFree = false;
  Deliver(msg);
  return msg.Return;
}

// Has no thread check, since postEvent may be called from any thread. The message belongs to the
// bus from here on, so the caller must not touch it again.
void TQMsgMonitor::Post(std::unique_ptr<TQMsg> msg) {
  if (!msg || IsShutdown()) return;  // freed here
  // The event is made inside the hand-over too: the delivery reads it.
  THandOver handOver(m_queueLock);
  QCoreApplication::postEvent(this, new TQMsgEvent(std::move(msg)));
}

void TQMsgMonitor::customEvent(QEvent* event) {
  bool ours = false;
  std::unique_ptr<TQMsg> msg;
  {
    THandOver handOver(m_queueLock);
    ours = event->type() == kQMsgEventType;
    // Moving the message out leaves the event empty, so Qt can delete the event without freeing
    // the message under delivery.
    if (ours) msg = std::move(static_cast<TQMsgEvent*>(event)->Msg);
  }
  if (!ours) {
    QObject::customEvent(event);
    return;
  }
  Q_ASSERT_X(OnGuiThread(this), "TQMsgMonitor::customEvent", "delivery on the GUI thread");
  // Checked again because a Post that passed its own test just before Shutdown may queue its event
  // after the queue was cleared.
  if (!msg || IsShutdown()) return;
  Deliver(*msg);
  // A subscriber that cleared NeedFree has taken the message over.
  if (!msg->NeedFree) msg.release();
}

void TQMsgMonitor::Shutdown() {
  Q_ASSERT_X(OnGuiThread(this), "TQMsgMonitor::Shutdown", "the bus is shut down on the GUI thread");
  // The flag is set before the queue is cleared; the other way round, messages posted in between
  // would stay queued.
  m_shutdown.store(true, std::memory_order_release);
  // Queued events are deleted with their messages.
  QCoreApplication::removePostedEvents(this, kQMsgEventType);
}

bool TQMsgMonitor::IsShutdown() const { return m_shutdown.load(std::memory_order_acquire); }

void TQMsgMonitor::SetOnLog(QObject* context, LogHandler handler) {
  std::lock_guard lock(m_logLock);
  // Dropping the old context first keeps its later destruction from clearing the new handler.
  disconnect(m_onLogContext);
  // A null context switches logging off, whatever handler is passed.
  m_onLog = context != nullptr ? std::move(handler) : LogHandler();
  if (context != nullptr) {
    m_onLogContext = connect(
        context, &QObject::destroyed, this,
        [this] {
          // Log holds this lock while the handler runs, so destroying the context on another
          // thread waits for a running call to finish.
          std::lock_guard inner(m_logLock);
          m_onLog = nullptr;
        },
        Qt::DirectConnection);
  }
}

void TQMsgMonitor::Log(TLogTypeEnum type, const QString& text, const void* data, qsizetype size) {
  std::lock_guard lock(m_logLock);
  if (!m_onLog) return;
  // A text of "Login" reaches the handler as "Facadex.Login".
  m_onLog(type, QStringLiteral("Facadex.") + text, data, size);
}

void TQMsgMonitor::LogSend(const QString& text, const void* data, qsizetype size) {
  Log(lteSend, text, data, size);
}

void TQMsgMonitor::LogRecv(const QString& text, const void* data, qsizetype size) {
  Log(lteRecv, text, data, size);
}

// Counts message classes, not handlers: two owners subscribed to one class count as 1.
int TQMsgMonitor::ListenerCount() const { return static_cast<int>(m_listeners.size()); }

int TQMsgMonitor::HandlerCount(const TClassInfo& msgClass) const {
  for (const TListener& listener : m_listeners)
    if (listener.msgClass == &msgClass) return static_cast<int>(listener.handlers.size());
  return 0;
}

// Never deleted, so code that runs during static destruction can still reach the bus.
TQMsgMonitor& MsgMonitor() {
  static TQMsgMonitor* bus = new TQMsgMonitor();  // lives to the end of the process
  return *bus;
}

}  // namespace quarv

#include "quarv/QMsgMonitor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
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

}  // namespace

TQMsgMonitor::TQMsgMonitor() {
  if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr && thread() != app->thread())
    moveToThread(app->thread());
}

TQMsgMonitor::~TQMsgMonitor() {
  for (auto& [owner, connection] : m_owners) disconnect(connection);
  disconnect(m_onLogContext);
}

void TQMsgMonitor::WatchOwner(QObject* owner) {
  if (m_owners.count(owner) != 0) return;
  m_owners.emplace(owner, connect(
                              owner, &QObject::destroyed, this, [this, owner] { RemoveListener(owner); },
                              Qt::DirectConnection));
}

void TQMsgMonitor::AddListener(QObject* owner, const TClassInfo& msgClass, Handler handler) {
  Q_ASSERT_X(OnGuiThread(this), "TQMsgMonitor::AddListener", "subscriptions are made on the GUI thread");
  QuarvAssert(owner != nullptr, QStringLiteral("TQMsgMonitor.AddListener: a handler without owner"));
  TListener* listener = nullptr;
  for (TListener& candidate : m_listeners)
    if (candidate.msgClass == &msgClass) listener = &candidate;
  if (listener == nullptr) {
    m_listeners.push_back(TListener{&msgClass, {}});
    listener = &m_listeners.back();
  }
  for (const auto& entry : listener->handlers) {
    if (entry->owner == owner) {
      entry->handler = std::move(handler);
      return;
    }
  }
  auto entry = std::make_shared<THandlerEntry>();
  entry->owner = owner;
  entry->ownerClassName = QString::fromLatin1(owner->metaObject()->className());
  entry->handler = std::move(handler);
  listener->handlers.push_back(std::move(entry));
  WatchOwner(owner);
}

void TQMsgMonitor::RemoveListener(QObject* owner) {
  Q_ASSERT_X(OnGuiThread(this), "TQMsgMonitor::RemoveListener", "subscriptions are ended on the GUI thread");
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
    if (handlers.empty()) it = m_listeners.erase(it);
  }
  if (const auto found = m_owners.find(owner); found != m_owners.end()) {
    disconnect(found->second);
    m_owners.erase(found);
  }
}

void TQMsgMonitor::Deliver(TQMsg& msg) {
  const TClassInfo* msgClass = &msg.ClassInfo();
  std::vector<std::shared_ptr<THandlerEntry>> snapshot;
  for (const TListener& listener : m_listeners) {
    if (listener.msgClass == msgClass) {
      snapshot = listener.handlers;
      break;
    }
  }
  for (const auto& entry : snapshot) {
    if (!entry->live || !entry->handler) continue;
    // A copy: the handler may replace or remove its own subscription.
    const Handler handler = entry->handler;
    try {
      handler(msg);
    } catch (const std::exception& error) {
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
  msg.NeedFree = false;
  Deliver(msg);
  return msg.Return;
}

void TQMsgMonitor::Post(std::unique_ptr<TQMsg> msg) {
  if (!msg) return;
  std::lock_guard lock(m_queueLock);
  if (m_shutdown) return;  // freed here
  QCoreApplication::postEvent(this, new TQMsgEvent(std::move(msg)));
}

void TQMsgMonitor::customEvent(QEvent* event) {
  // The event was made under the queue lock on the poster's thread; taking
  // it here hands the message over visibly to ThreadSanitizer, which does
  // not see the synchronisation of Qt's own (uninstrumented) event queue.
  std::unique_lock lock(m_queueLock);
  if (event->type() != kQMsgEventType) {
    lock.unlock();
    QObject::customEvent(event);
    return;
  }
  Q_ASSERT_X(OnGuiThread(this), "TQMsgMonitor::customEvent", "delivery on the GUI thread");
  std::unique_ptr<TQMsg> msg = std::move(static_cast<TQMsgEvent*>(event)->Msg);
  lock.unlock();
  if (!msg || IsShutdown()) return;
  Deliver(*msg);
  // A subscriber that cleared NeedFree has taken the message over.
  if (!msg->NeedFree) msg.release();
}

void TQMsgMonitor::Shutdown() {
  Q_ASSERT_X(OnGuiThread(this), "TQMsgMonitor::Shutdown", "the bus is shut down on the GUI thread");
  {
    std::lock_guard lock(m_queueLock);
    m_shutdown = true;
  }
  // Queued events are deleted with their messages.
  QCoreApplication::removePostedEvents(this, kQMsgEventType);
}

bool TQMsgMonitor::IsShutdown() const {
  std::lock_guard lock(m_queueLock);
  return m_shutdown;
}

void TQMsgMonitor::SetOnLog(QObject* context, LogHandler handler) {
  std::lock_guard lock(m_logLock);
  disconnect(m_onLogContext);
  m_onLog = context != nullptr ? std::move(handler) : LogHandler();
  if (context != nullptr) {
    m_onLogContext = connect(
        context, &QObject::destroyed, this,
        [this] {
          std::lock_guard inner(m_logLock);
          m_onLog = nullptr;
        },
        Qt::DirectConnection);
  }
}

void TQMsgMonitor::Log(TLogTypeEnum type, const QString& text, const void* data, qsizetype size) {
  std::lock_guard lock(m_logLock);
  if (!m_onLog) return;
  m_onLog(type, QStringLiteral("Facadex.") + text, data, size);
}

void TQMsgMonitor::LogSend(const QString& text, const void* data, qsizetype size) {
  Log(lteSend, text, data, size);
}

void TQMsgMonitor::LogRecv(const QString& text, const void* data, qsizetype size) {
  Log(lteRecv, text, data, size);
}

int TQMsgMonitor::ListenerCount() const { return static_cast<int>(m_listeners.size()); }

int TQMsgMonitor::HandlerCount(const TClassInfo& msgClass) const {
  for (const TListener& listener : m_listeners)
    if (listener.msgClass == &msgClass) return static_cast<int>(listener.handlers.size());
  return 0;
}

TQMsgMonitor& MsgMonitor() {
  static TQMsgMonitor* bus = new TQMsgMonitor();  // lives to the end of the process
  return *bus;
}

}  // namespace quarv

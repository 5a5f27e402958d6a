#pragma once

// The GUI message bus: every event inside the GUI program travels here as a
// message object (QMsg.h). The API bindings post the facade's events; forms
// and frames notify each other and ask each other through it.
//
// Delivery is by exact class: a subscriber of a class gets messages of that
// class only, never of its subclasses. The subscribers of a class are called
// in subscription order until one sets Handled. A subscriber removed during
// a delivery is not called for that message any more; one added during it
// is not called for it yet.
//
// Post (any thread) queues a message for the GUI thread and hands it to the
// bus, which frees it after its delivery (unless a subscriber cleared
// NeedFree to keep it). The hand-over is a posted Qt event on the bus
// object, which lives on the GUI thread: messages are delivered in posting
// order, per posting thread and overall as Qt queues them, after the
// synchronous delivery in progress.
//
// Send (GUI thread) delivers at once and answers the message's Return; the
// caller keeps and frees the message.
//
// Threads: Post, LogSend and LogRecv from any thread. Subscriptions, Send,
// Shutdown and every delivery on the GUI thread only (asserted). Posting
// takes no lock of the bus's (Qt's event queue orders the posts); a message
// posted while Shutdown runs is freed unrun when its event comes. No lock is
// held while subscribers run: a module thread that calls back never waits
// for the GUI. One log lock keeps log lines whole.
//
// Every subscription has a QObject owner; it ends when the owner is
// destroyed or calls RemoveListener. A subscriber that throws ends that
// delivery (later subscribers are not called); the exception is logged with
// the owner's class and the message's class, and the program goes on.
//
// After Shutdown nothing is delivered any more: a posted message and the
// messages still queued are freed, Send answers 0.

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "quarv/QMsg.h"
#include "quarv/QuarvRtti.h"

namespace quarv {

QUARV_ENUM(TLogTypeEnum, lteSend, lteRecv)

class TQMsgMonitor : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(TQMsg& msg)>;
  // The log hook: log type, text ("Facadex." and the call), payload and its size.
  using LogHandler =
      std::function<void(TLogTypeEnum type, const QString& text, const void* data, qsizetype size)>;

  // The process's bus is MsgMonitor(); tests may make their own.
  TQMsgMonitor();
  ~TQMsgMonitor() override;

  // ---- GUI thread ----
  // Subscribes the owner's handler to the class. An owner has one handler
  // per class: subscribing it again replaces the handler and keeps its
  // place. A null owner is a programming fault.
  void AddListener(QObject* owner, const TClassInfo& msgClass, Handler handler);
  // The typed forms: a callable or a member function of the owner taking T&.
  template <class T, class F>
  void AddListener(QObject* owner, F&& handler) {
    static_assert(std::is_base_of_v<TQMsg, T>);
    AddListener(owner, T::StaticClassInfo(),
                [h = std::forward<F>(handler)](TQMsg& msg) mutable { h(static_cast<T&>(msg)); });
  }
  template <class T, class O>
  void AddListener(O* owner, void (O::*method)(T&)) {
    AddListener(owner, T::StaticClassInfo(),
                [owner, method](TQMsg& msg) { (owner->*method)(static_cast<T&>(msg)); });
  }
  // Removes every subscription of the owner.
  void RemoveListener(QObject* owner);
  // Delivers at once; answers the message's Return (0 after Shutdown).
  int Send(TQMsg& msg);
  // Stops every further delivery and frees what is queued.
  void Shutdown();

  // ---- any thread ----
  // Queues the message; the bus owns it from now on.
  void Post(std::unique_ptr<TQMsg> msg);
  void Post(TQMsg* msg) { Post(std::unique_ptr<TQMsg>(msg)); }
  bool IsShutdown() const;
  // Calls the log hook (if set) with the text prefixed by "Facadex.".
  void LogSend(const QString& text, const void* data = nullptr, qsizetype size = 0);
  void LogRecv(const QString& text, const void* data = nullptr, qsizetype size = 0);
  // The log hook, bound to a context object: it ends when the context is
  // destroyed. The hook runs on the thread that logs, under the log lock.
  void SetOnLog(QObject* context, LogHandler handler);

  // Number of classes with subscribers, and of a class's subscribers (tests).
  int ListenerCount() const;
  int HandlerCount(const TClassInfo& msgClass) const;

 protected:
  void customEvent(QEvent* event) override;

 private:
  struct THandlerEntry {
    QObject* owner = nullptr;
    QString ownerClassName;
    // Shared with the deliveries in progress: a subscriber that replaces its
    // own handler keeps the running one alive until it returns.
    std::shared_ptr<const Handler> handler;
    bool live = true;
  };
  struct TListener {
    const TClassInfo* msgClass = nullptr;
    std::vector<std::shared_ptr<THandlerEntry>> handlers;
  };

  void Deliver(TQMsg& msg);
  void Log(TLogTypeEnum type, const QString& text, const void* data, qsizetype size);
  void WatchOwner(QObject* owner);

  // Only sanitizer builds take it (see customEvent).
  mutable std::mutex m_queueLock;
  std::atomic<bool> m_shutdown{false};
  std::recursive_mutex m_logLock;  // the hook may log again
  LogHandler m_onLog;
  QMetaObject::Connection m_onLogContext;

  // GUI thread only.
  std::vector<TListener> m_listeners;
  std::unordered_map<QObject*, QMetaObject::Connection> m_owners;
};

// The process's bus, created on first use; it lives on the GUI thread
// whichever thread asks first.
TQMsgMonitor& MsgMonitor();

}  // namespace quarv

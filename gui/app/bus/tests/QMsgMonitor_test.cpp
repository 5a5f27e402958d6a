// Delivery on the GUI thread: exact class, subscription order, Handled,
// subscriptions changed during a delivery, ownership of sent and posted
// messages, shutdown, failing subscribers and the log hook.

#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <stdexcept>

#include "BusTestSupport.h"
#include "TestMsgs.h"
#include "quarv/UIQMsgs.h"

namespace quarv::bustest {
namespace {

// Gives each test a bus of its own, named owners and a list of recorded calls.
class QMsgMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    TCountedMsg::Destroyed = 0;
  }
  // Owners named for the calls they record.
  QObject* Owner(const QString& name) {
    auto* owner = new QObject(&m_owners);
    owner->setObjectName(name);
    return owner;
  }
  // Subscribes the owner with a handler that records "<name><tag>".
  void Record(QObject* owner, const QString& tag = QString()) {
    bus.AddListener<TTestMsg>(owner,
                              [this, owner, tag](TTestMsg&) { calls.append(owner->objectName() + tag); });
  }
  // Delivers the messages queued on the fixture's bus at once, without running an event loop.
  void DrainPosted() { QCoreApplication::sendPostedEvents(&bus, 0); }

  // Members are destroyed in reverse order, so the owners go while the bus still exists and can
  // drop their subscriptions.
  TQMsgMonitor bus;
  QObject m_owners;
  QStringList calls;
};

// The base subscriber must stay silent for the skin message, whether sent or posted, and the skin
// subscriber for the base message.
TEST_F(QMsgMonitorTest, DeliversByExactClassOnly) {
  QStringList got;
  QObject owner;
  bus.AddListener<TBaseUIQMsg>(&owner, [&](TBaseUIQMsg&) { got.append(QStringLiteral("base")); });
  bus.AddListener<TUISkinChangedMsg>(&owner, [&](TUISkinChangedMsg&) { got.append(QStringLiteral("skin")); });
  TUISkinChangedMsg skin;
  bus.Send(skin);
  bus.Post(std::make_unique<TUISkinChangedMsg>());
  DrainPosted();
  EXPECT_EQ(got, (QStringList{QStringLiteral("skin"), QStringLiteral("skin")}));
  got.clear();
  TBaseUIQMsg base;
  bus.Send(base);
  EXPECT_EQ(got, QStringList{QStringLiteral("base")});
}

// Handled stops the delivery after the handler that set it: with the second owner setting it, A
// and B are called and C is not.
TEST_F(QMsgMonitorTest, OrderHandledAndResubscription) {
  struct Row {
    const char* name;
    int handledBy;  // index of the owner that sets Handled, -1 none
    bool resubscribeFirst;
    QStringList expected;
  };
  const Row rows[] = {
      {"all in order", -1, false, {"A", "B", "C"}},
      {"first handles", 0, false, {"A"}},
      {"second handles", 1, false, {"A", "B"}},
      {"second subscription keeps its place", -1, true, {"A2", "B", "C"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TQMsgMonitor local;
    QStringList got;
    QObject a, b, c;
    QObject* owners[] = {&a, &b, &c};
    const QString names[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (int i = 0; i < 3; ++i) {
      local.AddListener<TTestMsg>(owners[i], [&got, &row, i, name = names[i]](TTestMsg& msg) {
        got.append(name);
        if (row.handledBy == i) msg.Handled = true;
      });
    }
    // A second subscription by the same owner to the same class replaces the handler and keeps its
    // place, so the count stays 3 and A2 still comes first.
    if (row.resubscribeFirst)
      local.AddListener<TTestMsg>(&a, [&got](TTestMsg&) { got.append(QStringLiteral("A2")); });
    EXPECT_EQ(local.HandlerCount(TTestMsg::StaticClassInfo()), 3);
    TTestMsg msg;
    local.Send(msg);
    EXPECT_EQ(got, row.expected);
  }
}

// Handlers change the list that is being walked. A removal takes effect at once, an addition only
// from the next delivery.
TEST_F(QMsgMonitorTest, SubscriptionsChangedDuringADelivery) {
  QObject* a = Owner(QStringLiteral("A"));
  QObject* b = Owner(QStringLiteral("B"));
  QObject* c = Owner(QStringLiteral("C"));
  // A removes B: B is not called in this delivery; A adds C: C waits for the next.
  bus.AddListener<TTestMsg>(a, [&](TTestMsg&) {
    calls.append(QStringLiteral("A"));
    bus.RemoveListener(b);
    Record(c);
  });
  Record(b);
  TTestMsg first;
  bus.Send(first);
  EXPECT_EQ(calls, QStringList{QStringLiteral("A")});

  // The last handler removes itself and the others: the class loses its
  // listener entry in the middle of the delivery.
  calls.clear();
  // Removing A first is what moves it behind C. Subscribing again without the removal would keep A
  // in front, and it would not be the last handler.
  bus.RemoveListener(a);
  bus.AddListener<TTestMsg>(a, [&](TTestMsg&) {
    calls.append(QStringLiteral("A"));
    bus.RemoveListener(a);
    bus.RemoveListener(c);
  });
  TTestMsg second;
  bus.Send(second);
  // C was added during the first delivery and is called only now; A then empties the list.
  EXPECT_EQ(calls, (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
  EXPECT_EQ(bus.HandlerCount(TTestMsg::StaticClassInfo()), 0);
  EXPECT_EQ(bus.ListenerCount(), 0);
}

// Subscribing again from inside a handler replaces the handler that is running. It must not be
// destroyed before it returns, because it still reads its captured tag afterwards.
TEST_F(QMsgMonitorTest, SubscriberThatReplacesItselfRunsOnToItsEnd) {
  QObject* a = Owner(QStringLiteral("A"));
  // The running handler's captures stay alive until it returns.
  const QString tag = QStringLiteral("-first-handler-with-a-long-tag");
  bus.AddListener<TTestMsg>(a, [this, a, tag](TTestMsg&) {
    Record(a, QStringLiteral("-second"));
    calls.append(tag);
  });
  TTestMsg first;
  bus.Send(first);
  TTestMsg second;
  bus.Send(second);
  // The replacement is not called in the delivery that installed it, so the first Send records
  // only the tag.
  EXPECT_EQ(calls, (QStringList{tag, QStringLiteral("A-second")}));
}

// One owner holds two subscriptions in different classes, and its destruction alone must remove
// both, without a RemoveListener call.
TEST_F(QMsgMonitorTest, DestroyedOwnerIsUnsubscribedFromEveryClass) {
  auto owner = std::make_unique<QObject>();
  bus.AddListener<TTestMsg>(owner.get(), [&](TTestMsg&) { calls.append(QStringLiteral("test")); });
  bus.AddListener<TCountedMsg>(owner.get(), [&](TCountedMsg&) { calls.append(QStringLiteral("counted")); });
  EXPECT_EQ(bus.ListenerCount(), 2);
  owner.reset();
  EXPECT_EQ(bus.ListenerCount(), 0);
  TTestMsg msg;
  bus.Send(msg);
  EXPECT_TRUE(calls.isEmpty());
}

// Send leaves the message with the caller and returns its Return value; Post takes it over and
// frees it after delivery, or without one if nobody subscribes.
TEST_F(QMsgMonitorTest, OwnershipOfSentAndPostedMessages) {
  QObject owner;
  int delivered = 0;
  bus.AddListener<TCountedMsg>(&owner, [&](TCountedMsg& msg) {
    ++delivered;
    msg.Return = 5;
  });
  {
    // Sent: the caller keeps it and reads the answer.
    TCountedMsg sent;
    EXPECT_EQ(bus.Send(sent), 5);
    EXPECT_FALSE(sent.NeedFree);
    EXPECT_EQ(TCountedMsg::Destroyed, 0);
  }
  // The sent message was counted when its block closed, so the count starts again for the posted
  // one.
  TCountedMsg::Destroyed = 0;
  // Posted: delivered later, then freed exactly once.
  bus.Post(std::make_unique<TCountedMsg>());
  EXPECT_EQ(delivered, 1) << "not delivered inside Post";
  DrainPosted();
  EXPECT_EQ(delivered, 2);
  EXPECT_EQ(TCountedMsg::Destroyed, 1);

  // A class without subscriber: a posted one is freed, a sent one keeps its Return.
  TTestMsg unheard;
  unheard.Return = 7;
  EXPECT_EQ(bus.Send(unheard), 7);
  // Without a subscriber the next posted message is only freed, which raises the count from 1 to
  // 2.
  bus.RemoveListener(&owner);
  bus.Post(std::make_unique<TCountedMsg>());
  DrainPosted();
  EXPECT_EQ(TCountedMsg::Destroyed, 2);
}

// Clearing NeedFree hands the posted message to the subscriber, who must delete it. Taking the
// pointer without clearing the flag would free it twice.
TEST_F(QMsgMonitorTest, SubscriberThatClearsNeedFreeKeepsThePostedMessage) {
  QObject owner;
  std::unique_ptr<TQMsg> kept;
  bus.AddListener<TCountedMsg>(&owner, [&](TCountedMsg& msg) {
    msg.NeedFree = false;
    kept.reset(&msg);
  });
  bus.Post(std::make_unique<TCountedMsg>());
  DrainPosted();
  EXPECT_EQ(TCountedMsg::Destroyed, 0);
  // The pointer is a TQMsg, so the count rises only if deletion through the base reaches
  // TCountedMsg's destructor.
  kept.reset();
  EXPECT_EQ(TCountedMsg::Destroyed, 1);
}

// Follows three cases: messages queued before Shutdown are freed inside it, one posted later is
// freed inside Post, and a sent one stays with its caller undelivered.
TEST_F(QMsgMonitorTest, ShutdownStopsDeliveryAndFreesWhatIsQueued) {
  QObject owner;
  int delivered = 0;
  bus.AddListener<TCountedMsg>(&owner, [&](TCountedMsg& msg) {
    ++delivered;
    msg.Return = 3;
  });
  bus.Post(std::make_unique<TCountedMsg>());
  bus.Post(std::make_unique<TCountedMsg>());
  bus.Shutdown();
  EXPECT_EQ(TCountedMsg::Destroyed, 2) << "the queued messages";
  bus.Post(std::make_unique<TCountedMsg>());
  EXPECT_EQ(TCountedMsg::Destroyed, 3) << "a message posted afterwards";
  DrainPosted();
  TCountedMsg sent;
  // The handler would have set 3, so 0 shows that it did not run.
  EXPECT_EQ(bus.Send(sent), 0);
  EXPECT_EQ(delivered, 0);
}

// An exception in A keeps B from being called but does not leave the event delivery, and the
// message is still freed.
TEST_F(QMsgMonitorTest, ThrowingSubscriberEndsOnlyThatDelivery) {
  QObject* a = Owner(QStringLiteral("A"));
  QObject* b = Owner(QStringLiteral("B"));
  bool fail = true;
  bus.AddListener<TCountedMsg>(a, [&](TCountedMsg&) {
    calls.append(QStringLiteral("A"));
    if (fail) throw std::runtime_error("handler failed");
  });
  bus.AddListener<TCountedMsg>(b, [&](TCountedMsg&) { calls.append(QStringLiteral("B")); });
  bus.Post(std::make_unique<TCountedMsg>());
  DrainPosted();
  EXPECT_EQ(calls, QStringList{QStringLiteral("A")});
  EXPECT_EQ(TCountedMsg::Destroyed, 1);

  // The handler reads this flag by reference, so the same subscriptions now run through. The list
  // keeps the first A, which makes A, A, B.
  fail = false;
  bus.Post(std::make_unique<TCountedMsg>());
  DrainPosted();
  EXPECT_EQ(calls, (QStringList{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")}));
}

// The hook receives the text with "Facadex." in front, and the payload only where one is given. It
// lasts as long as its context object.
TEST_F(QMsgMonitorTest, LogHookGetsPrefixedTextsUntilItsContextGoes) {
  const char payload[] = "<x/>";
  bus.LogSend(QStringLiteral("ImLogout()"));  // no hook: nothing happens
  struct Logged {
    TLogTypeEnum type;
    QString text;
    QByteArray data;
  };
  std::vector<Logged> logged;
  auto context = std::make_unique<QObject>();
  bus.SetOnLog(context.get(), [&](TLogTypeEnum type, const QString& text, const void* data, qsizetype size) {
    // Copies the bytes, since only a pointer and a size are passed in. A missing payload becomes a
    // null QByteArray, which the check on the first entry relies on.
    logged.push_back({type, text, data ? QByteArray(static_cast<const char*>(data), size) : QByteArray()});
  });
  bus.LogSend(QStringLiteral("ImLogout()"));
  // The array also holds a terminating zero; the size of 4 leaves it out.
  bus.LogRecv(QStringLiteral("OnImSearchUsersResult(szUsersXml=0x1)"), payload, 4);
  context.reset();
  bus.LogSend(QStringLiteral("after"));
  // Stops the test here if the count is wrong, because the lines below index both entries. Neither
  // the text logged before the hook nor the one after its context may appear.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].type, lteSend);
  EXPECT_EQ(logged[0].text, QStringLiteral("Facadex.ImLogout()"));
  EXPECT_TRUE(logged[0].data.isNull());
  EXPECT_EQ(logged[1].type, lteRecv);
  EXPECT_EQ(logged[1].text, QStringLiteral("Facadex.OnImSearchUsersResult(szUsersXml=0x1)"));
  EXPECT_EQ(logged[1].data, QByteArray("<x/>"));
}

// Uses the process-wide bus, which outlives the test; the receiver is a QObject, so its
// subscription ends with it.
TEST_F(QMsgMonitorTest, MemberFunctionSubscribersAndTheProcessBus) {
  struct TReceiver : QObject {
    int got = 0;
    void OnTest(TTestMsg& msg) { got = msg.Count; }
  } receiver;
  MsgMonitor().AddListener(&receiver, &TReceiver::OnTest);
  auto msg = std::make_unique<TTestMsg>();
  msg->Count = 11;
  MsgMonitor().Post(std::move(msg));
  // DrainPosted serves only the fixture's bus, so this message has to arrive through the event
  // loop.
  ASSERT_TRUE(ProcessUntil([&] { return receiver.got == 11; }));
  EXPECT_EQ(MsgMonitor().thread(), qApp->thread());
}

}  // namespace
}  // namespace quarv::bustest

// The idle queue on the event loop's idle passes, and the sounds it plays,
// through a recording sound output.
#include "quarv/PalvoIdle.h"

#include <sqlite3.h>

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <vector>

#include "ModelTestSupport.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"

namespace quarv {
namespace {

using modeltest::StorageTest;

struct SoundEvent {
  QString action;  // "start" or "stop"
  QString file;
  bool loop = false;
  bool operator==(const SoundEvent&) const = default;
};

class RecordingSoundOutput : public ISoundOutput {
 public:
  explicit RecordingSoundOutput(std::vector<SoundEvent>* events) : m_events(events) {}
  void Start(const QString& fileName, bool loop) override {
    m_events->push_back({QStringLiteral("start"), fileName, loop});
  }
  void Stop() override { m_events->push_back({QStringLiteral("stop"), QString(), false}); }

 private:
  std::vector<SoundEvent>* m_events;
};

std::vector<SoundEvent> Starts(const std::vector<SoundEvent>& events) {
  std::vector<SoundEvent> out;
  for (const SoundEvent& e : events) {
    if (e.action == QLatin1String("start")) out.push_back(e);
  }
  return out;
}

class PalvoIdleTest : public StorageTest {
 protected:
  void SetUp() override {
    m_db = OpenDB(QStringLiteral("UserDB.db9"));
    m_db->Execute(QStringLiteral("create table Log (ID integer primary key, Text text unique)"));
    m_once = std::make_unique<TSoundPlayer>(std::make_unique<RecordingSoundOutput>(&m_onceEvents));
    m_idle = std::make_unique<TPalvoIdle>(m_once.get(), [this] {
      return std::make_unique<TSoundPlayer>(std::make_unique<RecordingSoundOutput>(&m_loopEvents));
    });
  }
  void TearDown() override { m_idle.reset(); }

  std::unique_ptr<TDBQuery> Insert(const QString& text) {
    auto q = std::make_unique<TDBQuery>(m_db.get(), QStringLiteral("insert into Log (Text) values (:Text)"));
    q->ParamByName(QStringLiteral("Text"))->SetAsString(text);
    return q;
  }
  QStringList Logged() {
    TDBQuery q(m_db.get(), QStringLiteral("select Text from Log order by ID"));
    q.Open();
    QStringList out;
    for (const auto& row : q.Rows()) out.append(row->Fields.Item(0)->GetAsString());
    return out;
  }
  static bool RunUntilIdleAnd(const std::function<bool()>& done) { return modeltest::RunIdleUntil(done); }
  // The queue drains with no further input.
  bool Drain() {
    return RunUntilIdleAnd([this] { return m_idle->QueuedCount() == 0; });
  }

  std::unique_ptr<TDBConnection> m_db;
  std::vector<SoundEvent> m_onceEvents;
  std::vector<SoundEvent> m_loopEvents;
  std::unique_ptr<TSoundPlayer> m_once;
  std::unique_ptr<TPalvoIdle> m_idle;
};

TEST_F(PalvoIdleTest, StatementsOfOneEventRunInOrderOverLaterIdlePasses) {
  m_idle->SetConnection(m_db.get());
  int queuedInEvent = -1;
  QTimer::singleShot(0, [&] {
    for (const char* t : {"one", "two", "three"}) m_idle->AddQuery(Insert(QString::fromLatin1(t)));
    queuedInEvent = static_cast<int>(Logged().size());
  });
  ASSERT_TRUE(RunUntilIdleAnd([&] { return queuedInEvent >= 0; }));
  EXPECT_EQ(queuedInEvent, 0);  // nothing runs inside the event
  ASSERT_TRUE(Drain());
  EXPECT_EQ(Logged(), (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
}

TEST_F(PalvoIdleTest, StatementsWaitForTheConnection) {
  m_idle->AddQuery(Insert(QStringLiteral("early")));
  // Idle passes without a connection leave it queued.
  int passes = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&passes] { ++passes; });
  ticker.start(1);
  ASSERT_TRUE(RunUntilIdleAnd([&passes] { return passes >= 5; }));
  ticker.stop();
  EXPECT_EQ(m_idle->QueuedCount(), 1);
  m_idle->SetConnection(m_db.get());
  ASSERT_TRUE(Drain());
  EXPECT_EQ(Logged(), QStringList{QStringLiteral("early")});
}

TEST_F(PalvoIdleTest, FailingStatementIsDroppedAndTheNextRuns) {
  m_idle->SetConnection(m_db.get());
  m_idle->AddQuery(Insert(QStringLiteral("same")));
  m_idle->AddQuery(Insert(QStringLiteral("same")));  // breaks the unique key
  m_idle->AddQuery(Insert(QStringLiteral("after")));
  ASSERT_TRUE(Drain());
  EXPECT_EQ(Logged(), (QStringList{QStringLiteral("same"), QStringLiteral("after")}));
}

TEST_F(PalvoIdleTest, FlushRunsEverythingInOneTransaction) {
  m_idle->SetConnection(m_db.get());
  for (int i = 0; i < 5; ++i) m_idle->AddQuery(Insert(QString::number(i)));
  m_idle->AddQuery(Insert(QStringLiteral("0")));  // fails, dropped, the rest commits
  m_idle->Flush();
  EXPECT_EQ(m_idle->QueuedCount(), 0);
  EXPECT_EQ(Logged(), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("3"), QStringLiteral("4")}));
  // Flush opens a transaction of its own: with one already open on the
  // connection it fails as a whole and keeps its statements.
  m_idle->AddQuery(Insert(QStringLiteral("x")));
  m_db->Execute(QStringLiteral("begin"));
  EXPECT_THROW(m_idle->Flush(), ESQLiteException);
  m_db->Execute(QStringLiteral("rollback"));
  EXPECT_EQ(m_idle->QueuedCount(), 1);
  m_idle->Flush();
  EXPECT_EQ(Logged().size(), 6);
}

// A loop kept busy has no idle pass at all (none runs here): the queue's
// bounds flush it, on the injectable clock.
TEST_F(PalvoIdleTest, WithoutIdlePassesTheQueueFlushesByAgeAndByCount) {
  TManualGuiClock clock;
  TGuiServicesScope services;
  services->ManualClock = &clock;
  int commits = 0;
  sqlite3_commit_hook(
      m_db->Handle(),
      [](void* count) {
        ++*static_cast<int*>(count);
        return 0;
      },
      &commits);
  m_idle->SetConnection(m_db.get());

  // By age: the oldest statement's, not the latest's.
  m_idle->AddQuery(Insert(QStringLiteral("old")));
  clock.Advance(TPalvoIdle::kFlushAgeMs - 1);
  m_idle->AddQuery(Insert(QStringLiteral("young")));
  EXPECT_TRUE(Logged().isEmpty());
  clock.Advance(1);
  EXPECT_EQ(Logged(), (QStringList{QStringLiteral("old"), QStringLiteral("young")}));
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(m_idle->QueuedCount(), 0);
  EXPECT_EQ(clock.PendingCount(), 0);  // an empty queue waits for nothing

  // By count: the statement that fills the queue flushes it, in one commit.
  for (int i = 1; i < TPalvoIdle::kFlushCount; ++i) m_idle->AddQuery(Insert(QStringLiteral("n%1").arg(i)));
  EXPECT_EQ(Logged().size(), 2);
  m_idle->AddQuery(Insert(QStringLiteral("last")));
  EXPECT_EQ(Logged().size(), 2 + TPalvoIdle::kFlushCount);
  EXPECT_EQ(Logged().back(), QStringLiteral("last"));
  EXPECT_EQ(commits, 2);

  // Without a connection nothing is due; once it is set, the age counts again.
  m_idle->SetConnection(nullptr);
  m_idle->AddQuery(Insert(QStringLiteral("later")));
  clock.Advance(10 * TPalvoIdle::kFlushAgeMs);
  EXPECT_EQ(m_idle->QueuedCount(), 1);
  m_idle->SetConnection(m_db.get());
  clock.Advance(TPalvoIdle::kFlushAgeMs);
  EXPECT_EQ(Logged().back(), QStringLiteral("later"));
  sqlite3_commit_hook(m_db->Handle(), nullptr, nullptr);
}

// A flush whose transaction cannot begin (one is open already) keeps its
// statements for the next bound.
TEST_F(PalvoIdleTest, AFlushThatCannotBeginWaitsForTheNext) {
  TManualGuiClock clock;
  TGuiServicesScope services;
  services->ManualClock = &clock;
  m_idle->SetConnection(m_db.get());
  m_idle->AddQuery(Insert(QStringLiteral("kept")));
  m_db->Execute(QStringLiteral("begin"));
  clock.Advance(TPalvoIdle::kFlushAgeMs);
  m_db->Execute(QStringLiteral("rollback"));
  EXPECT_EQ(m_idle->QueuedCount(), 1);
  EXPECT_TRUE(Logged().isEmpty());
  clock.Advance(TPalvoIdle::kFlushAgeMs);
  EXPECT_EQ(Logged(), QStringList{QStringLiteral("kept")});
}

TEST_F(PalvoIdleTest, SoundsOfOneEvent) {
  m_idle->StopLoopSound();  // before any loop: nothing
  EXPECT_TRUE(m_loopEvents.empty());
  bool done = false;
  QTimer::singleShot(0, [&] {
    m_idle->PlaySoundOnce(QStringLiteral("a.wav"));
    m_idle->PlaySoundOnce(QStringLiteral("b.wav"));
    m_idle->PlaySoundLoop(QStringLiteral("ring.wav"));
    done = true;
  });
  ASSERT_TRUE(RunUntilIdleAnd([&] { return done && !m_loopEvents.empty() && !m_onceEvents.empty(); }));
  EXPECT_EQ(Starts(m_onceEvents),
            (std::vector<SoundEvent>{{QStringLiteral("start"), QStringLiteral("b.wav"), false}}));
  EXPECT_EQ(Starts(m_loopEvents),
            (std::vector<SoundEvent>{{QStringLiteral("start"), QStringLiteral("ring.wav"), true}}));
  m_idle->StopLoopSound();
  EXPECT_EQ(m_loopEvents.back().action, QStringLiteral("stop"));
  // A ring stopped before its idle pass never starts.
  const std::size_t loops = Starts(m_loopEvents).size();
  bool stopped = false;
  QTimer::singleShot(0, [&] {
    m_idle->PlaySoundLoop(QStringLiteral("ring.wav"));
    m_idle->StopLoopSound();
    m_idle->PlaySoundOnce(QStringLiteral("c.wav"));
    stopped = true;
  });
  ASSERT_TRUE(RunUntilIdleAnd([&] { return stopped && Starts(m_onceEvents).size() == 2; }));
  EXPECT_EQ(Starts(m_loopEvents).size(), loops);
}

TEST(SoundPlayerTest, SecondPlayStopsTheFirstAndLoopsRunUntilStop) {
  std::vector<SoundEvent> events;
  TSoundPlayer player(std::make_unique<RecordingSoundOutput>(&events));
  player.Play(QStringLiteral("ring.wav"), true);
  player.Play(QStringLiteral("msg.wav"), false);
  player.Stop();
  const std::vector<SoundEvent> want = {{QStringLiteral("stop"), {}, false},
                                        {QStringLiteral("start"), QStringLiteral("ring.wav"), true},
                                        {QStringLiteral("stop"), {}, false},
                                        {QStringLiteral("start"), QStringLiteral("msg.wav"), false},
                                        {QStringLiteral("stop"), {}, false}};
  EXPECT_EQ(events, want);
  EXPECT_EQ(player.FileName(), QStringLiteral("msg.wav"));
}

}  // namespace
}  // namespace quarv

namespace quarv {
namespace {

// A short wave file of silence.
void WriteSilence(const QString& file) {
  const quint32 samples = 1600;  // 0.1 s at 16 kHz, 16-bit mono
  QByteArray wav("RIFF");
  auto u32 = [&wav](quint32 v) {
    for (int i = 0; i < 4; ++i) wav.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&wav](quint16 v) {
    for (int i = 0; i < 2; ++i) wav.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  u32(36 + samples * 2);
  wav.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(16000);
  u32(32000);
  u16(2);
  u16(16);
  wav.append("data");
  u32(samples * 2);
  wav.append(QByteArray(static_cast<qsizetype>(samples) * 2, '\0'));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(wav);
}

// The program's output on this machine (CI has no audio device): playing,
// looping and stopping fail nowhere.
TEST_F(PalvoIdleTest, QtOutputPlaysOrReportsOnce) {
  const QString wav = Path(QStringLiteral("ding.wav"));
  WriteSilence(wav);
  TSoundPlayer player;
  EXPECT_NO_THROW(player.Play(wav, false));
  EXPECT_NO_THROW(player.Play(wav, true));
  EXPECT_NO_THROW(player.Play(Path(QStringLiteral("missing.wav")), false));
  bool settled = false;
  QTimer::singleShot(0, [&settled] { settled = true; });
  ASSERT_TRUE(RunUntilIdleAnd([&settled] { return settled; }));
  EXPECT_NO_THROW(player.Stop());
  EXPECT_FALSE(player.Looping());
}

}  // namespace
}  // namespace quarv

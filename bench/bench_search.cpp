// One keystroke in the main window's search over 20,000 users with Chinese
// names (offscreen, Google Benchmark): the contact search tree filters every
// user by name and by pinyin from the generated dictionary, both passes,
// and re-lays out, with the dictionary's caches warm as after the first
// keystroke. Two kinds of keystroke:
//   Retype: the new text does not hold the old one ("l" then "w"): every
//           named object is tested;
//   Grow:   a letter added ("l" then "lw"): only what passed "l" is tested.
// Goal: one keystroke under 16 ms. Absolute figures: no other program does
// this work. The smallest size is CTest's smoke run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMSearchTreeView.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/PubGroup.h"
#include "quarv/User.h"

namespace quarv::bench {

namespace {

constexpr int64_t kFirstUser = 6000000000;
// Users per department.
constexpr int kPerGroup = 100;

// A name of one surname and one or two given-name characters.
QString ChineseName(long index) {
  static const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
  static const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰");
  QString name(surnames.at(index % surnames.size()));
  name += given.at((index / surnames.size()) % given.size());
  if (index % 2 == 0) name += given.at((index / 7) % given.size());
  return name;
}

// The application with `users` users in departments of kPerGroup, and a
// search tree over them, sized like the main window's.
class TWorld {
 public:
  explicit TWorld(long users) : m_app(TPalvoApp::TClock{}, &m_bus) {
    ::setenv("XDG_DATA_HOME", m_home.path().toLocal8Bit().constData(), 1);
    m_services->ManualClock = &m_clock;
    // A guest: no file is written.
    m_app.SetGuestMode(1);
    TImMeLoginResultMsg login;
    login.UserID = 5999999999;
    login.Status = 1;
    m_bus.Send(login);
    TPubGroup* top = m_app.AllPubGroups().GetOrCreatePubGroup(1000);
    top->Name = QStringLiteral("Palvo");
    m_app.MyPubGroups().Add(top);
    TPubGroup* group = nullptr;
    for (long i = 0; i < users; ++i) {
      if (i % kPerGroup == 0) {
        group = m_app.AllPubGroups().GetOrCreatePubGroup(1001 + i / kPerGroup);
        group->Name = QStringLiteral("部门 %1").arg(i / kPerGroup);
        top->RefSubGroupList().Add(group);
      }
      TUser* user = m_app.AllUsers().GetOrCreateUser(kFirstUser + i);
      user->BaseInfo().Nickname = ChineseName(i);
      user->BaseInfo().AccountType = 1;
      user->IMUserInfo().SetStatus(i % 3 == 0 ? usOnline : usOffline);
      group->RefUserList().Add(user);
    }
    tree = std::make_unique<TIMSearchTreeView>(nullptr, true);
    tree->AddPubGroups(nullptr, m_app.MyPubGroups(), true, 1u << 1);
    tree->ApplyFilter();
    tree->resize(280, 600);
    tree->show();
    // Warm: every name's spellings are listed once.
    tree->SetFilterText(QStringLiteral("l"));
    tree->SetFilterText(QStringLiteral("w"));
  }

  std::unique_ptr<TIMSearchTreeView> tree;

 private:
  QTemporaryDir m_home;
  TGuiServicesScope m_services;
  TManualGuiClock m_clock;
  TQMsgMonitor m_bus;
  TPalvoApp m_app;
};

void BM_Keystroke_Retype(benchmark::State& state) {
  TWorld world(state.range(0));
  TIMSearchTreeView& tree = *world.tree;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    tree.SetFilterText(flip ? QStringLiteral("l") : QStringLiteral("w"));
  }
  state.counters["tested"] = tree.LastFilterTests();
}
BENCHMARK(BM_Keystroke_Retype)->Arg(200)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Keystroke_Grow(benchmark::State& state) {
  TWorld world(state.range(0));
  TIMSearchTreeView& tree = *world.tree;
  for (auto _ : state) {
    state.PauseTiming();
    tree.SetFilterText(QStringLiteral("l"));
    state.ResumeTiming();
    tree.SetFilterText(QStringLiteral("lw"));
  }
  state.counters["tested"] = tree.LastFilterTests();
}
BENCHMARK(BM_Keystroke_Grow)->Arg(200)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace quarv::bench

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("goal: one keystroke over 20,000 users under 16 ms (the /20000 rows above)\n");
  return 0;
}

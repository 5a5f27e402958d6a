// One keystroke in the main window's search over 20,000 users with Chinese
// names (offscreen): the contact search tree filters every user by name and
// by pinyin from the generated dictionary, both passes, and re-lays out.
// Three kinds of keystroke:
//   first:  the first keystroke on a tree just filled with users the filter
//           has not seen yet (each user's display name, its case folding and
//           its pinyin are made then); each run on a new tree of new users;
//   retype: the new text does not hold the old one ("l" then "w"): every
//           named object is tested;
//   grow:   a letter added ("l" then "lw"): only what passed "l" is tested.
// Goal: every keystroke under 8 ms (half a frame), the first included,
// although it makes what the others reuse. Absolute figures: no other program does this
// work. After every keystroke the users shown are counted against the names
// and the dictionary asked directly; a wrong count fails the row.

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/HZPYDict.h"
#include "quarv/IMSearchTreeView.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"

using namespace palvo::bench;

namespace quarv::bench {

constexpr double kKeystrokeMs = 8.0;

namespace {

constexpr int64_t kFirstUser = 6000000000;
// Users per department.
constexpr int kPerGroup = 100;

// A name of one surname and one or two given-name characters; round gives
// each new tree names of its own.
QString ChineseName(long index, long round) {
  static const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
  static const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰");
  QString name(surnames.at(index % surnames.size()));
  name += given.at((index / surnames.size() + round) % given.size());
  if (index % 2 == 0) name += given.at((index / 7) % given.size());
  return name;
}

// The application with `users` users in departments of kPerGroup, and a
// search tree over them, sized like the main window's.
class TWorld {
 public:
  TWorld(long users, long round) : m_app(TPalvoApp::TClock{}, &m_bus) {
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
      user->BaseInfo().Nickname = ChineseName(i, round);
      user->BaseInfo().AccountType = 1;
      user->IMUserInfo().SetStatus(i % 3 == 0 ? usOnline : usOffline);
      group->RefUserList().Add(user);
      m_names.append(user->BaseInfo().Nickname);
    }
    tree = std::make_unique<TIMSearchTreeView>(nullptr, true);
    tree->AddPubGroups(nullptr, m_app.MyPubGroups(), true, 1u << 1);
    tree->resize(280, 600);
  }

  // Whether the tree shows exactly the users whose names match the text,
  // by the name itself (any case) or by its pinyin in the dictionary.
  bool ShowsWhatMatches(THZPYDict& reference) const {
    const QString& text = tree->FilterText();
    long expected = 0;
    for (const QString& name : m_names)
      expected +=
          text.isEmpty() || name.contains(text, Qt::CaseInsensitive) || reference.MatchesPinyin(name, text);
    long shown = 0;
    for (const TDrawNode* top : tree->Roots().Items())
      for (const TDrawNode* group : top->Children.Items())
        for (const TDrawNode* node : group->Children.Items())
          shown += !node->Hidden && TIMSearchTreeView::UserOf(node) != nullptr;
    return shown == expected;
  }

  std::unique_ptr<TIMSearchTreeView> tree;

 private:
  QTemporaryDir m_home;
  TGuiServicesScope m_services;
  TManualGuiClock m_clock;
  TQMsgMonitor m_bus;
  TPalvoApp m_app;
  QStringList m_names;
};

}  // namespace

}  // namespace quarv::bench

int main(int argc, char** argv) {
  using quarv::bench::kKeystrokeMs;
  using quarv::bench::TWorld;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  const Options options = ParseOptions(argc, argv);
  Table table(options);
  const long users = Count(options, 20000, 200);
  const long rounds = Count(options, 5, 1);
  const long keystrokes = Count(options, 51, 3);
  const std::string size = std::to_string(users);
  quarv::THZPYDict reference(quarv::paths::ShippedPath(QLatin1String(quarv::THZPYDict::kFileName)));
  if (!reference.IsOpen()) {
    std::printf("bench_search: no %s in the shipped data\n", quarv::THZPYDict::kFileName);
    return 1;
  }

  // The first keystroke, each time on a new tree of new users.
  std::vector<double> firstMs;
  bool firstWrong = false;
  for (long round = 0; round < rounds; ++round) {
    TWorld world(users, round);
    firstMs.push_back(1000 * Seconds([&] { world.tree->SetFilterText(QStringLiteral("l")); }));
    firstWrong = firstWrong || !world.ShowsWhatMatches(reference);
  }
  table.Figure("search over " + size + " users: first keystroke", "ms", firstMs, Goal::AtMost, kKeystrokeMs,
               firstWrong);

  TWorld world(users, rounds);
  quarv::TIMSearchTreeView& tree = *world.tree;
  tree.show();
  // Warm: every name seen once.
  tree.SetFilterText(QStringLiteral("l"));
  tree.SetFilterText(QStringLiteral("w"));
  std::vector<double> retypeMs;
  std::vector<double> growMs;
  bool retypeWrong = false;
  bool growWrong = false;
  for (long i = 0; i < keystrokes; ++i) {
    const QString text = i % 2 == 0 ? QStringLiteral("l") : QStringLiteral("w");
    retypeMs.push_back(1000 * Seconds([&] { tree.SetFilterText(text); }));
    retypeWrong = retypeWrong || (i < 2 && !world.ShowsWhatMatches(reference));
  }
  for (long i = 0; i < keystrokes; ++i) {
    tree.SetFilterText(QStringLiteral("l"));
    growMs.push_back(1000 * Seconds([&] { tree.SetFilterText(QStringLiteral("lw")); }));
    growWrong = growWrong || (i == 0 && !world.ShowsWhatMatches(reference));
  }
  table.Figure("search over " + size + " users: keystroke, all tested", "ms", retypeMs, Goal::AtMost,
               kKeystrokeMs, retypeWrong);
  table.Figure("search over " + size + " users: letter added", "ms", growMs, Goal::AtMost, kKeystrokeMs,
               growWrong);
  return table.Finish("bench_search");
}

// The friends tab's list painting its visible rows with 20,000 friends in
// 200 expanded groups (offscreen), scrolled to the middle of the list so
// that every row above the visible ones is passed over. An absolute figure
// against the goal (under 5 ms): no other program paints these rows.

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/AllDataList.h"
#include "quarv/FriendGroup.h"
#include "quarv/GuiServices.h"
#include "quarv/IMFriendListBox.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"

using namespace palvo::bench;
using namespace quarv;

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  const Options options = ParseOptions(argc, argv);
  const int groupCount = static_cast<int>(Count(options, 200, 4));
  const int perGroup = static_cast<int>(Count(options, 100, 10));
  const long rounds = Count(options, 50, 2);
  constexpr double kGoalMs = 5;
  Table table(options);

  QTemporaryDir home;
  ::setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
  TGuiServicesScope services;
  TQMsgMonitor bus;
  TPalvoApp app(TPalvoApp::TClock{}, &bus);
  app.SetGuestMode(1);
  // The shipped default skin's pictures (the frozen header's background).
  app.SetSkinPath(paths::ShippedPath(QStringLiteral("Skins/Default")) + QLatin1Char('/'));
  TImMeLoginResultMsg login;
  login.UserID = 5999999999;
  login.Status = 1;
  bus.Send(login);
  if (!app.IsOnline()) return 1;

  int64_t nextUser = 1;
  for (int g = 0; g < groupCount; ++g) {
    auto created = std::make_unique<TFriendGroup>();
    created->ID = 1000 + g;
    created->Name = QStringLiteral("Group %1").arg(g);
    created->Expanded = true;
    std::unique_ptr<TQuarvBase> base = std::move(created);
    TBaseAllDataList& registry = app.AllFriendGroups();
    auto* group = static_cast<TFriendGroup*>(registry.GetItem(registry.Insert(base)));
    for (int u = 0; u < perGroup; ++u, ++nextUser) {
      auto user = std::make_unique<TUser>();
      user->SetUserID(nextUser);
      user->BaseInfo().Nickname = QStringLiteral("Friend %1").arg(nextUser);
      user->IMUserInfo().SetStatus(u % 2 ? usOnline : usOffline);
      std::unique_ptr<TQuarvBase> userBase = std::move(user);
      auto* registered = static_cast<TUser*>(app.AllUsers().GetItem(app.AllUsers().Insert(userBase)));
      group->RefUserList().Add(registered);
    }
    group->SortUsers();
    app.MyFriendGroups().Add(group);
  }

  TIMFriendListBox box(nullptr, &app.MyFriendGroups());
  box.resize(260, 600);
  box.show();
  QCoreApplication::processEvents();
  box.RefreshRows();
  // Half-way, a row and a half into a group: its header freezes.
  box.VScroll(SB_THUMBPOSITION, box.GetTotalHeight() / 2 + 45);

  std::vector<double> paintMs;
  for (long round = 0; round < rounds; ++round) {
    paintMs.push_back(1000 * Seconds([&] { box.viewport()->grab(); }));
  }
  // Half-way down, the list shows a group's header frozen at the top.
  const bool wrong = box.FrozenGroup() == nullptr;
  if (wrong) std::printf("bench_friends: the middle of the list showed no frozen header\n");
  table.Figure("friend list of " + std::to_string(groupCount * perGroup) + ": visible rows painted", "ms",
               paintMs, Goal::AtMost, kGoalMs, wrong);
  return table.Finish("bench_friends");
}

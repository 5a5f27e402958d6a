// The conference window: from the enter result of a conference of 1,000
// members to the window shown and laid out, and one switch through the six
// main layouts, each layout applied and laid out before the next. The peer
// of the switch is the same panel tree of plain widgets re-laid out by
// Qt's own box layouts (the floor); the goal is at most 1.5 times its time
// (a ratio of at least 0.67). No other program opens such a window: the
// opening and one switch are absolute figures against their goals (shown
// within 300 ms, a switch within one 16 ms frame). The title bar's
// RefreshState, which runs five times a second, is an absolute figure too
// (goal 1 ms in the conference of 1,000 members). Offscreen; --tiny uses
// 10 members.

#include <QApplication>
#include <QBoxLayout>
#include <QWidget>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfTitleBarFram.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"

namespace {

using palvo::bench::Goal;
using palvo::bench::Options;
using palvo::bench::Seconds;

constexpr int64_t kConfId = 990001;
constexpr int kSwitchesPerRun = 20;
constexpr int kRefreshesPerRun = 200;
const quarv::TConfMainLayoutEnum kLayouts[] = {quarv::cmleStandard,  quarv::cmleStandardFullScreen,
                                               quarv::cmleVideoTile, quarv::cmleVideoTileFullScreen,
                                               quarv::cmleDataOp,    quarv::cmleDataOpFullScreen};

// The program's stop is not the benchmark's.
class TNoStop : public quarv::IConfProgramStop {
 public:
  void Stop() override {}
};

QString ConfXml() {
  return QStringLiteral("<conf id='%1' subject='Benchmark' chairuserid='1' createuserid='1' layout='0'/>")
      .arg(kConfId);
}

void LayOut(QWidget* window) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  window->repaint();
}

// The members the conference object holds once the member list arrived.
void AddMembers(quarv::TPalvoApp& app, int count) {
  for (int i = 0; i < count; ++i) {
    auto user = std::make_unique<quarv::TUser>();
    user->SetUserID(100000 + i);
    user->BaseInfo().Nickname = QStringLiteral("Member %1").arg(i);
    user->BaseInfo().AccountType = 1;
    std::unique_ptr<quarv::TQuarvBase> base = std::move(user);
    quarv::TUser* registered = app.AllUsers().GetItem(app.AllUsers().Insert(base));
    app.Conf().Members().Add(registered);
    app.Conf().EnteredMembers().Add(registered);
  }
}

// Milliseconds from the enter result to the window shown and laid out.
double OpenWindow(quarv::TPalvoApp& app, int members, std::unique_ptr<quarv::TConfMainForm>& form) {
  form.reset();
  double ms = 0;
  ms =
      1000 * Seconds([&] {
        form.reset(quarv::CreateForm<quarv::TConfMainForm>(nullptr, 1700000000, ConfXml(), kConfId, nullptr));
        AddMembers(app, members);
        form->show();
        LayOut(form.get());
      });
  return ms;
}

double OursSwitches(quarv::TPalvoApp& app, quarv::TConfMainForm* form) {
  quarv::TConf* conf = app.Conf().CurrentConf();
  const double seconds = Seconds([&] {
    for (int run = 0; run < kSwitchesPerRun; ++run) {
      for (const quarv::TConfMainLayoutEnum layout : kLayouts) {
        conf->Layout().MainLayout = layout;
        app.Conf().LayoutChanged(false);
        LayOut(form);
      }
    }
  });
  return kSwitchesPerRun / seconds;
}

// The same panels as plain widgets in Qt's box layouts: title bar and
// toolbar, side panels, and the middle column of data area, huge video and
// video list; full screen lays the middle column over the whole window.
struct TPlainTree {
  QWidget window;
  QWidget* title;
  QWidget* tool;
  QWidget* users;
  QWidget* chat;
  QWidget* mid;
  QWidget* data;
  QWidget* huge;
  QWidget* list;
  QVBoxLayout* column;
  QHBoxLayout* row;
  QVBoxLayout* outer;

  TPlainTree() {
    outer = new QVBoxLayout(&window);
    title = new QWidget(&window);
    title->setFixedHeight(44);
    outer->addWidget(title);
    row = new QHBoxLayout();
    outer->addLayout(row, 1);
    tool = new QWidget(&window);
    tool->setFixedWidth(44);
    users = new QWidget(&window);
    users->setFixedWidth(182);
    mid = new QWidget(&window);
    chat = new QWidget(&window);
    chat->setFixedWidth(230);
    row->addWidget(tool);
    row->addWidget(users);
    row->addWidget(mid, 1);
    row->addWidget(chat);
    column = new QVBoxLayout(mid);
    data = new QWidget(mid);
    huge = new QWidget(mid);
    list = new QWidget(mid);
    column->addWidget(data);
    column->addWidget(huge, 1);
    column->addWidget(list);
    for (QWidget* w : {title, tool, users, chat, mid, data, huge, list}) w->setAutoFillBackground(true);
  }

  void Apply(quarv::TConfMainLayoutEnum layout) {
    const bool full = static_cast<int>(layout) % 2 == 1;
    const int group = static_cast<int>(layout) / 2;
    title->setVisible(!full);
    tool->setVisible(!full);
    users->setVisible(!full);
    chat->setVisible(!full);
    data->setVisible(group == 2);
    huge->setVisible(group == 0);
    list->setVisible(true);
    column->setStretchFactor(data, group == 2 ? 1 : 0);
    column->setStretchFactor(list, group == 1 ? 1 : 0);
    data->setMaximumHeight(group == 2 ? QWIDGETSIZE_MAX : 150);
    list->setMaximumHeight(group == 1 ? QWIDGETSIZE_MAX : 150);
  }
};

double PeerSwitches(TPlainTree& tree) {
  const double seconds = Seconds([&] {
    for (int run = 0; run < kSwitchesPerRun; ++run) {
      for (const quarv::TConfMainLayoutEnum layout : kLayouts) {
        tree.Apply(layout);
        LayOut(&tree.window);
      }
    }
  });
  return kSwitchesPerRun / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = palvo::bench::ParseOptions(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  quarv::TGuiServicesScope services;
  services->Provide<quarv::IConfProgramStop>(std::make_shared<TNoStop>());
  quarv::TPalvoApp app;
  const int members = static_cast<int>(palvo::bench::Count(options, 1000, 10));
  const int runs = static_cast<int>(palvo::bench::Count(options, 7, 2));
  palvo::bench::Table table(options);

  std::unique_ptr<quarv::TConfMainForm> form;
  std::vector<double> opened;
  for (int run = 0; run < runs; ++run) opened.push_back(OpenWindow(app, members, form));
  table.Figure(
      "the window from the enter result to shown and laid out (" + std::to_string(members) + " members)",
      "ms", opened, Goal::AtMost, 300);

  TPlainTree tree;
  tree.window.resize(form->size());
  tree.window.show();
  const auto& switches = table.Compare(
      "one switch through the six main layouts", "the same panels as plain widgets in Qt's box layouts",
      "switches/s", [&] { return OursSwitches(app, form.get()); }, [&] { return PeerSwitches(tree); },
      1 / 1.5);
  table.Figure("one layout switch", "ms", switches.ours > 0 ? 1000 / (switches.ours * 6) : 0, Goal::AtMost,
               16, switches.pairs, switches.ours <= 0);

  // The title bar's check of every control, as its 200-ms timer runs it.
  quarv::TConfTitleBarFrame* bar = form->TitleBarFrame();
  std::vector<double> refreshes;
  for (int run = 0; run < runs; ++run)
    refreshes.push_back(1000 * Seconds([&] {
                          for (int i = 0; i < kRefreshesPerRun; ++i) bar->RefreshState();
                        }) /
                        kRefreshesPerRun);
  table.Figure("the title bar's RefreshState (" + std::to_string(members) + " members)", "ms", refreshes,
               Goal::AtMost, 1);
  form.reset();
  return table.Finish("bench_conf_window");
}

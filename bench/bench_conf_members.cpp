// The conference member list with 1,000 members of mixed roles, states and
// camera counts: the list filled as the entry reports the members (each
// added, the load marked, the list rebuilt and sorted), one keystroke of
// the search filter, and a repaint of the visible rows. The peer of each
// step is a QListView over a QSortFilterProxyModel on a QStandardItemModel
// doing the same work: the same order (sort class, then the locale's
// case-sensitive collation), the same case-sensitive substring filter, the
// same visible rows. Goals: at most 1.5 times the peer's time (a ratio of
// at least 0.67) and each step within one 16 ms frame. Offscreen; --tiny
// uses 50 members.

#include <QApplication>
#include <QCollator>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfUserListBox.h"
#include "quarv/FadexDevice.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"

namespace {

using palvo::bench::Goal;
using palvo::bench::Options;
using palvo::bench::Seconds;

constexpr int64_t kConfId = 990002;
constexpr int64_t kChairId = 100000;
constexpr int kKeystrokesPerRun = 20;
constexpr int kRepaintsPerRun = 20;
constexpr int kRankRole = Qt::UserRole + 1;
const QString kFilter = QStringLiteral("7");

// Members as a large conference has them: a few presenters, speakers and
// applicants, some absent, cameras from none to three.
void AddMembers(quarv::TPalvoApp& app, int count) {
  for (int i = 0; i < count; ++i) {
    auto user = std::make_unique<quarv::TUser>();
    user->SetUserID(kChairId + i);
    user->BaseInfo().Nickname =
        (i % 3 == 0 ? QStringLiteral("member %1") : QStringLiteral("Member %1")).arg(i);
    user->BaseInfo().AccountType = i % 17 == 5 ? 2 : 1;
    quarv::TConfUserInfo& info = user->ConfUserInfo();
    info.SpeakState = i % 11 == 0 ? 3 : i % 13 == 0 ? 2 : 1;
    info.ControlState = i % 97 == 1 ? 3 : i % 53 == 0 ? 2 : 1;
    info.MicLevel = (i * 7) % 100;
    for (int d = 0; d < i % 4; ++d) {
      auto device = std::make_unique<quarv::TFadexVideoDevice>();
      device->id = QStringLiteral("%1:cam%2").arg(kChairId + i).arg(d);
      device->desc = QStringLiteral("Camera %1").arg(d);
      device->videotype = 1;
      user->VideoDeviceIn().DeviceList().Add(std::move(device));
    }
    std::unique_ptr<quarv::TQuarvBase> base = std::move(user);
    quarv::TUser* registered = app.AllUsers().GetItem(app.AllUsers().Insert(base));
    app.Conf().Members().Add(registered);
    if (i % 10 != 9) app.Conf().EnteredMembers().Add(registered);
  }
}

// The peer's order: the same classes, then the same collation.
class TMemberProxy : public QSortFilterProxyModel {
 public:
  TMemberProxy() { m_collator.setCaseSensitivity(Qt::CaseSensitive); }

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const int a = left.data(kRankRole).toInt();
    const int b = right.data(kRankRole).toInt();
    if (a != b) return a < b;
    return m_collator.compare(left.data().toString(), right.data().toString()) < 0;
  }

 private:
  QCollator m_collator;
};

struct TPeer {
  QStandardItemModel model;
  TMemberProxy proxy;
  QListView view;

  TPeer() {
    proxy.setFilterCaseSensitivity(Qt::CaseSensitive);
    proxy.setDynamicSortFilter(false);
    view.setUniformItemSizes(false);
  }
  // Appends each member as the list does, then sorts and shows.
  void Fill(quarv::TPalvoApp& app) {
    view.setModel(nullptr);
    proxy.setSourceModel(nullptr);
    model.clear();
    quarv::TRefUserList& members = app.Conf().Members();
    for (int i = 0; i < members.GetCount(); ++i) {
      const quarv::TUser* user = members.GetItem(i);
      auto* item = new QStandardItem(user->GetDisplayName());
      const bool entered = app.Conf().HasEntered(user);
      item->setData(
          entered ? quarv::TConfUserListBox::GetSortRank(*user) : quarv::TConfUserListBox::kAbsentRank,
          kRankRole);
      const int lines = entered ? std::max(1, user->VideoDeviceIn().DeviceList().GetCount()) : 1;
      item->setSizeHint(QSize(200, 24 * lines));
      model.appendRow(item);
    }
    proxy.setSourceModel(&model);
    proxy.sort(0);
    view.setModel(&proxy);
  }
};

void Paint(QWidget* viewport) {
  viewport->repaint();
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = palvo::bench::ParseOptions(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  quarv::TGuiServicesScope services;
  quarv::TPalvoApp app;
  const int members = static_cast<int>(palvo::bench::Count(options, 1000, 50));
  quarv::TConf conf;
  conf.ConfID = kConfId;
  conf.ChairUserID = kChairId;
  app.Conf().SetConf(&conf);
  AddMembers(app, members);
  palvo::bench::Table table(options);
  const std::string size = " (" + std::to_string(members) + " members)";

  std::unique_ptr<quarv::TConfUserListBox> list;
  TPeer peer;
  auto fillOurs = [&] {
    list = std::make_unique<quarv::TConfUserListBox>();
    list->resize(206, 600);
    list->show();
    quarv::TRefUserList& all = app.Conf().Members();
    const double seconds = Seconds([&] {
      for (int i = 0; i < all.GetCount(); ++i) list->AddUser(all.GetItem(i));
      list->MarkLoaded();
      list->Rebuild(true);
    });
    return list->RowCount() == members ? 1 / seconds : -1;
  };
  auto fillPeer = [&] {
    peer.view.resize(206, 600);
    peer.view.show();
    const double seconds = Seconds([&] { peer.Fill(app); });
    return peer.proxy.rowCount() == members ? 1 / seconds : -1;
  };
  const auto& filled =
      table.Compare("the list filled" + size, "QListView over a sorting QSortFilterProxyModel", "fills/s",
                    fillOurs, fillPeer, 1 / 1.5);
  if (filled.pairs > 0)
    table.Figure("the list filled", "ms", filled.ours > 0 ? 1000 / filled.ours : 0, Goal::AtMost, 16,
                 filled.pairs, filled.ours <= 0);
  if (!list) fillOurs();
  if (peer.proxy.sourceModel() == nullptr) fillPeer();

  // One keystroke: the filter typed, then cleared (both count).
  const auto& typed = table.Compare(
      "one filter keystroke" + size, "the proxy's case-sensitive fixed-string filter", "keystrokes/s",
      [&] {
        const double seconds = Seconds([&] {
          for (int i = 0; i < kKeystrokesPerRun; ++i) list->SetUserFilter(i % 2 == 0 ? kFilter : QString());
        });
        return 2 * (kKeystrokesPerRun / 2) / seconds;
      },
      [&] {
        const double seconds = Seconds([&] {
          for (int i = 0; i < kKeystrokesPerRun; ++i) {
            peer.proxy.setFilterFixedString(i % 2 == 0 ? kFilter : QString());
            peer.proxy.sort(0);
          }
        });
        return kKeystrokesPerRun / seconds;
      },
      1 / 1.5);
  if (typed.pairs > 0)
    table.Figure("one filter keystroke", "ms", typed.ours > 0 ? 1000 / typed.ours : 0, Goal::AtMost, 16,
                 typed.pairs, typed.ours <= 0);

  const auto& painted = table.Compare(
      "a repaint of the visible rows" + size, "QListView's repaint", "repaints/s",
      [&] {
        const double seconds = Seconds([&] {
          for (int i = 0; i < kRepaintsPerRun; ++i) Paint(list->viewport());
        });
        return kRepaintsPerRun / seconds;
      },
      [&] {
        const double seconds = Seconds([&] {
          for (int i = 0; i < kRepaintsPerRun; ++i) Paint(peer.view.viewport());
        });
        return kRepaintsPerRun / seconds;
      },
      1 / 1.5);
  if (painted.pairs > 0)
    table.Figure("a repaint of the visible rows", "ms", painted.ours > 0 ? 1000 / painted.ours : 0,
                 Goal::AtMost, 16, painted.pairs, painted.ours <= 0);
  list.reset();
  app.Conf().Clear();
  app.Conf().SetConf(nullptr);
  return table.Finish("bench_conf_members");
}

// Opening chat windows, offscreen, on a guest login's user database:
//  - a user's chat window while no other is open: created (the newest
//    three rows of a conversation of 100,000 rows read), shown and painted
//    once; goal under 150 ms;
//  - the same while another chat window is open (a later window); goal
//    under 50 ms;
//  - a crowd window of 2,000 members: created, the member list filled from
//    the service's member report and sorted with the creator first, shown
//    and painted; goal under 200 ms.
// Absolute figures: no other program does this work.

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/BaseFrm.h"
#include "quarv/ChatData.h"
#include "quarv/ChatRecvView.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/ChatWindows.h"
#include "quarv/Crowd.h"
#include "quarv/FadexUser.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/HistoriesTable.h"
#include "quarv/IMChatUserListFram.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/ImMsgs.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

constexpr int64_t kMeId = 5999999999;
constexpr int64_t kBobId = 5000000001;
constexpr int64_t kCarolId = 5000000002;
constexpr int64_t kFirstMemberId = 5100000000;
constexpr int64_t kFirstCrowdId = 700;

// Counts the paints of the window.
class TPaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

TUser* NewUser(TPalvoApp& app, int64_t id, const QString& name) {
  auto user = std::make_unique<TUser>();
  user->SetUserID(id);
  user->BaseInfo().Nickname = name;
  std::unique_ptr<TQuarvBase> base = std::move(user);
  return static_cast<TUser*>(app.AllUsers().GetItem(app.AllUsers().Insert(base)));
}

// Creates and shows the window, and waits until it painted once.
TIMPrivateChatForm* OpenShown(TDrawObject* object) {
  TPaintCounter counter;
  auto* form = CreateForm<TIMPrivateChatForm>(object);
  form->installEventFilter(&counter);
  form->ShowChat();
  while (counter.paints == 0) QCoreApplication::processEvents(QEventLoop::AllEvents);
  form->removeEventFilter(&counter);
  return form;
}

void Free(TIMPrivateChatForm* form) {
  delete form;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  const Options options = ParseOptions(argc, argv);
  const long rounds = Count(options, 15, 2);
  const long historyRows = Count(options, 100000, 1000);
  const long members = Count(options, 2000, 100);
  Table table(options);

  QTemporaryDir home;
  ::setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
  paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  TGuiServicesScope services;
  TQMsgMonitor bus;
  TPalvoApp app(TPalvoApp::TClock{}, &bus);
  RegisterChatWindows(GuiServices());
  // A guest's login: me, the settings and a user database in memory.
  app.SetGuestMode(1);
  TImMeLoginResultMsg login;
  login.UserID = kMeId;
  login.Status = 1;
  bus.Send(login);
  TUserDB* db = app.MyUserDB();
  if (db == nullptr) {
    std::printf("bench_chat_window: no user database\n");
    return 1;
  }

  TUser* bob = NewUser(app, kBobId, QStringLiteral("Bob"));
  TUser* carol = NewUser(app, kCarolId, QStringLiteral("Carol"));
  TVclFont font;
  font.Font = QFont(QStringLiteral("DejaVu Sans"), 10);
  for (long i = 0; i < historyRows; ++i) {
    TChatData data;
    TChatSendEditor::BuildChatData(data, QStringLiteral("Message %1 about the next release").arg(i), font);
    const bool mine = i % 2 == 0;
    db->HistoriesTable().Insert(gtNone, data, 1700000000 + i, 0, mine ? kBobId : kMeId, mine ? kMeId : kBobId,
                                kBobId, 0);
  }
  db->Flush();
  std::vector<TUser*> crowdMembers;
  for (long i = 0; i < members; ++i)
    crowdMembers.push_back(NewUser(app, kFirstMemberId + i, QStringLiteral("Member %1").arg(i)));

  std::vector<double> firstMs, laterMs, crowdMs;
  bool wrong = false;
  for (long round = 0; round < rounds && !wrong; ++round) {
    TIMPrivateChatForm* first = nullptr;
    firstMs.push_back(1000 * Seconds([&] { first = OpenShown(bob); }));
    wrong = first->RecvView()->IsEmpty();
    Free(first);

    TIMPrivateChatForm* other = OpenShown(carol);
    TIMPrivateChatForm* later = nullptr;
    laterMs.push_back(1000 * Seconds([&] { later = OpenShown(bob); }));
    Free(later);
    Free(other);

    // A new crowd each round: its members arrive with the report.
    auto object = std::make_unique<TCrowd>();
    object->SetCrowdID(kFirstCrowdId + round);
    std::unique_ptr<TQuarvBase> base = std::move(object);
    auto* crowd = static_cast<TCrowd*>(app.AllCrowds().GetItem(app.AllCrowds().Insert(base)));
    crowd->CrowdName = QStringLiteral("Large crowd");
    crowd->CreateUserID = crowdMembers.back()->UserID();
    auto list = std::make_unique<TFadexUserList>();
    for (const TUser* user : crowdMembers)
      user->AssignToFadexUser(*list->Add(std::make_unique<TFadexUser>()));
    TIMPrivateChatForm* crowdForm = nullptr;
    crowdMs.push_back(1000 * Seconds([&] {
                        TPaintCounter counter;
                        crowdForm = CreateForm<TIMPrivateChatForm>(crowd);
                        TGroupUserListReportMsg report;
                        report.GroupType = gtCrowd;
                        report.GroupID = crowd->GetCrowdID();
                        report.SetAttachObject(list.release(), true);
                        bus.Send(report);
                        crowdForm->installEventFilter(&counter);
                        crowdForm->ShowChat();
                        while (counter.paints == 0) QCoreApplication::processEvents(QEventLoop::AllEvents);
                        crowdForm->removeEventFilter(&counter);
                      }));
    const TNormalUserListBox* memberList = crowdForm->UserListFrame()->MemberList();
    wrong = wrong || memberList->ShownUsers().size() != static_cast<qsizetype>(members) ||
            memberList->ShownUsers().first() != crowdMembers.back();
    Free(crowdForm);
  }
  table.Figure("first chat window: created with 3 of the history rows, shown, painted", "ms", firstMs,
               Goal::AtMost, 150, wrong);
  table.Figure("later chat window beside an open one", "ms", laterMs, Goal::AtMost, 50, wrong);
  table.Figure("crowd window of 2,000 members: listed from the report, sorted, painted", "ms", crowdMs,
               Goal::AtMost, 200, wrong);
  return table.Finish("bench_chat_window");
}

// The friend and crowd request pages and the crowd answer dialog offscreen
// against the real application object and facade of the GUI-core test
// folder (Babbro records every request), on a real per-user SQLite file
// seeded through the model's tables and checked with the sqlite3 program:
// what is listed and how each row reads, Accept and Refuse (mouse and
// keyboard), the reloads and removals of the bus events, Delete, the
// embedded buttons following the scrolled rows, one answer dialog per
// crowd, user and kind, no answer offline, and the language, skin and
// screenshots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "quarv/AddFriendMsgsFram.h"
#include "quarv/AllDataList.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdAcceptRefuseFrm.h"
#include "quarv/CrowdSysMsgsFram.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMWindows.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvSystem.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/RequestListBox.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"

namespace quarv::appcoretest {
namespace requeststest {

using palvotest::OpenForms;
using palvotest::SettlePosted;

constexpr int64_t kMyId = 5001;
constexpr int64_t kBob = 2001;
constexpr int64_t kCarol = 2002;
constexpr int64_t kDave = 2003;
constexpr int64_t kEve = 2004;
constexpr int64_t kFrank = 2005;
constexpr int64_t kGina = 2006;
constexpr int64_t kGone = 2900;   // known to nobody any more
constexpr int64_t kZed = 2901;    // known only from the stored nickname
constexpr int64_t kLunch = 7001;  // my crowd
constexpr int64_t kBook = 7002;   // Bob's crowd, I am a member
constexpr int64_t kChess = 7003;  // Carol's crowd, known only from its document
constexpr int64_t kLeft = 7004;   // a crowd I am no longer in
// Above 2^32: the crowd and user ids are compared whole.
constexpr int64_t kBigCrowd = (int64_t{1} << 32) + kLunch;
constexpr int kWait = 0;
constexpr int kAccepted = 1;
constexpr int kRefused = 2;
constexpr int64_t kDay = 86400;
constexpr int64_t kBase = 1700000000;

QString CrowdDoc(int64_t id, const QString& name, int64_t creator) {
  return QStringLiteral("<crowd id=\"%1\" name=\"%2\" creatoruserid=\"%3\"/>").arg(id).arg(name).arg(creator);
}

class RequestsTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(QMessageBox::Ok);
    };
    m_openers->HandAddFriendInvite = [this](TUser* user, TQMsg& msg) -> QWidget* {
      auto& invite = static_cast<TGroupUserInviteMsg&>(msg);
      handed << QStringLiteral("%1|%2|%3").arg(user->GetUserID()).arg(invite.GroupType).arg(invite.Reason);
      handedXml = invite.SrcUserXml;
      return nullptr;
    };
    m_openers->FindAddFriendForm = [this](int64_t userId) -> QWidget* {
      return userId == kBob ? m_addFriendForm.data() : nullptr;
    };
    m_services->Provide<TFormOpeners>(m_openers);
    RegisterRequestWindows(*m_services);
    LogIn(kMyId, kBase, usOnline, QStringLiteral("db1"));
    ASSERT_NE(m_app->MyUserDB(), nullptr);
    m_app->Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    for (auto [id, name] : std::initializer_list<std::pair<int64_t, const char*>>{{kBob, "Bob"},
                                                                                  {kCarol, "Carol"},
                                                                                  {kDave, "Dave"},
                                                                                  {kEve, "Eve"},
                                                                                  {kFrank, "Frank"},
                                                                                  {kGina, "Gina"}})
      NewUser(id, QString::fromLatin1(name));
    User(kCarol)->MemoName = QStringLiteral("CC");
    auto group = New<TFriendGroup>();
    group->ID = 101;
    group->Name = QStringLiteral("Friends");
    std::unique_ptr<TQuarvBase> base = std::move(group);
    auto* friends =
        static_cast<TFriendGroup*>(m_app->AllFriendGroups().GetItem(m_app->AllFriendGroups().Insert(base)));
    m_app->MyFriendGroups().Add(friends);
    friends->RefUserList().Add(User(kCarol));
    m_lunch = NewCrowd(kLunch, QStringLiteral("Lunch club"), kMyId, true);
    m_book = NewCrowd(kBook, QStringLiteral("Book club"), kBob, true);
  }
  void TearDown() override {
    delete m_friendPage;
    delete m_crowdPage;
    for (auto* form : OpenForms<TCrowdAcceptRefuseForm>()) delete form;
    delete m_addFriendForm;
    MsgReminderMgr().Clear();
    SettlePosted();
    AppCoreTest::TearDown();
  }

  TUser* NewUser(int64_t id, const QString& nickname) { return NewRegisteredUser(*m_app, id, nickname); }
  TUser* User(int64_t id) const { return m_app->AllUsers().FindUser(id); }
  TCrowd* NewCrowd(int64_t id, const QString& name, int64_t creator, bool mine) {
    auto object = std::make_unique<TCrowd>();
    object->SetCrowdID(id);
    object->CrowdName = name;
    object->CreateUserID = creator;
    std::unique_ptr<TQuarvBase> base = std::move(object);
    auto* crowd = static_cast<TCrowd*>(m_app->AllCrowds().GetItem(m_app->AllCrowds().Insert(base)));
    if (mine) m_app->MyCrowds().Add(crowd);
    return crowd;
  }

  TUserDB& DB() { return *m_app->MyUserDB(); }
  QString Sql(const QString& statement) { return Sqlite3(DB().FileName(), statement); }

  // A friend request; mine: I asked the remote user.
  void SaveFriendRow(int64_t remote, const QString& nickname, bool mine, int state, int64_t date,
                     const QString& reason = QString()) {
    DB().AddFriendHistoriesTable().Save(nickname, true, date, true, state, QString(), false, reason,
                                        mine ? remote : kMyId, mine ? kMyId : remote, remote);
  }
  void SaveCrowdRow(int64_t crowd, const QString& crowdXml, int64_t remote, const QString& nickname,
                    bool mine, int state, int64_t date, const QString& reason = QString()) {
    DB().JoinCrowdHistoriesTable().Save(crowdXml, 0, date, true, state, QString(), false, reason, true,
                                        mine ? remote : kMyId, mine ? kMyId : remote, nickname, remote,
                                        crowd);
  }

  // A page shown at a size that holds the given number of rows.
  template <class Page>
  Page* ShowPage(int rows = 8) {
    auto* page = new Page(nullptr);
    page->AfterConstruction();
    page->resize(560, rows * TRequestMsgsFrame::kRowHeight + 4);
    page->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page));
    Paint(page);
    return page;
  }
  static void Paint(TRequestMsgsFrame* page) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    page->lvHistories->viewport()->repaint();
  }
  static int RowOf(TRequestMsgsFrame* page, const QString& start) {
    const QStringList rows = page->lvHistories->RowTexts();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].startsWith(start)) return i;
    return -1;
  }
  static QString Joined(const QStringList& parts) { return parts.join(QStringLiteral(" | ")); }

  QStringList Requests(const std::function<void()>& action) {
    return RequestTexts(
        Recorder(), action,
        {"GroupAcceptInvite", "GroupRefuseInvite", "GroupAcceptApplyJoin", "GroupRefuseApplyJoin"});
  }

  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QPointer<QWidget> m_addFriendForm;
  QStringList handed;
  QStringList boxes;
  QString handedXml;
  TCrowd* m_lunch = nullptr;
  TCrowd* m_book = nullptr;
  TAddFriendMsgsFrame* m_friendPage = nullptr;
  TCrowdSysMsgsFrame* m_crowdPage = nullptr;
};

// What the friend page lists, in which order and how each row reads; a
// waiting request of a user who became my friend is written back as
// accepted.
TEST_F(RequestsTest, FriendPageListsStoredRequests) {
  SaveFriendRow(kBob, QStringLiteral("Bob"), false, kWait, kBase + 9 * kDay, QStringLiteral("hi, it's Bob"));
  SaveFriendRow(kCarol, QStringLiteral("Carol"), false, kWait, kBase + 8 * kDay,
                QStringLiteral("Carol here"));
  SaveFriendRow(kGone, QStringLiteral("Gone"), false, kAccepted, kBase + 7 * kDay);
  SaveFriendRow(kZed, QStringLiteral("Zed"), false, kWait, kBase + 6 * kDay);
  SaveFriendRow(kDave, QStringLiteral("Dave"), true, kWait, kBase + 5 * kDay, QStringLiteral("me, Alice"));
  SaveFriendRow(kEve, QStringLiteral("Eve"), true, kAccepted, kBase + 4 * kDay);
  SaveFriendRow(kFrank, QStringLiteral("Frank"), true, kRefused, kBase + 3 * kDay);
  SaveFriendRow(kGina, QStringLiteral("Gina"), false, kRefused, kBase + 2 * kDay, QStringLiteral("Gina"));
  m_friendPage = ShowPage<TAddFriendMsgsFrame>(9);
  TAddFriendMsgsFrame& page = *m_friendPage;
  const QString reasonFmt = page.ResApplyReasonFmt.Text();
  const auto reason = [&](const char* text) { return WideFormat(reasonFmt, QString::fromUtf8(text)); };
  EXPECT_EQ(page.lvHistories->RowTexts(),
            (QStringList{Joined({QStringLiteral("Bob"), reason("hi, it's Bob")}),
                         Joined({User(kCarol)->GetDisplayName(), reason("Carol here"), ImStr().Accepted}),
                         QStringLiteral("Zed"),
                         Joined({QStringLiteral("Dave"), page.ResWaitForRemoteUserAuth.Text()}),
                         Joined({QStringLiteral("Eve"), page.ResYouAreFriendsAlready.Text()}),
                         Joined({QStringLiteral("Frank"), page.ResYouApplyBeRefused.Text()}),
                         Joined({QStringLiteral("Gina"), reason("Gina"), ImStr().Refused})}));
  // Only the requests waiting for my answer have buttons.
  const bool buttons[] = {true, false, true, false, false, false, false};
  for (int row = 0; row < page.ItemCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(page.ItemAt(row)->ButtonsVisible(), buttons[row]);
  }
  EXPECT_EQ(page.ItemAt(0)->AcceptButton()->text(), ImStr().Accept);
  EXPECT_EQ(page.ItemAt(0)->RefuseButton()->text(), ImStr().Refuse);
  EXPECT_EQ(page.ItemAt(0)->AcceptButton()->geometry(),
            QRect(page.lvHistories->ClientWidth() - 150, (60 - 24) / 2, 67, 24));
  ASSERT_NE(User(kZed), nullptr);
  EXPECT_EQ(User(kZed)->BaseInfo().Nickname, QStringLiteral("Zed"));
  EXPECT_EQ(User(kGone), nullptr);
  EXPECT_EQ(Sql(QStringLiteral(
                    "SELECT RemoteUserID, AddState FROM AddFriendHistories WHERE RemoteUserID IN (%1, %2) "
                    "ORDER BY RemoteUserID")
                    .arg(kBob)
                    .arg(kCarol)),
            QStringLiteral("%1|0\n%2|1").arg(kBob).arg(kCarol));
}

// What the crowd page lists and how each row reads, by creator, direction
// and state; rows of crowds I left and of unknown crowds stay out.
TEST_F(RequestsTest, CrowdPageListsStoredRequests) {
  const QString lunchXml = CrowdDoc(kLunch, QStringLiteral("Lunch club"), kMyId);
  const QString bookXml = CrowdDoc(kBook, QStringLiteral("Book club"), kBob);
  SaveCrowdRow(kLunch, lunchXml, kBob, QStringLiteral("Bob"), true, kWait, kBase + 9 * kDay);
  SaveCrowdRow(kLunch, lunchXml, kDave, QStringLiteral("Dave"), false, kWait, kBase + 8 * kDay,
               QStringLiteral("let me in"));
  SaveCrowdRow(kBook, bookXml, kBob, QStringLiteral("Bob"), true, kAccepted, kBase + 7 * kDay);
  SaveCrowdRow(kChess, CrowdDoc(kChess, QStringLiteral("Chess"), kCarol), kCarol, QStringLiteral("Carol"),
               false, kWait, kBase + 6 * kDay);
  // Dave invited me into Bob's crowd, and I am in it by now.
  SaveCrowdRow(kBook, bookXml, kDave, QStringLiteral("Dave"), false, kWait, kBase + 5 * kDay);
  SaveCrowdRow(kLeft, CrowdDoc(kLeft, QStringLiteral("Left"), kEve), kEve, QStringLiteral("Eve"), true,
               kAccepted, kBase + 4 * kDay);
  SaveCrowdRow(kLunch, lunchXml, kEve, QStringLiteral("Eve"), true, kRefused, kBase + 3 * kDay);
  SaveCrowdRow(kLunch, lunchXml, kFrank, QStringLiteral("Frank"), false, kRefused, kBase + 2 * kDay);
  SaveCrowdRow(7999, QStringLiteral("not a crowd"), kGina, QStringLiteral("Gina"), false, kWait,
               kBase + kDay);
  m_crowdPage = ShowPage<TCrowdSysMsgsFrame>(9);
  TCrowdSysMsgsFrame& page = *m_crowdPage;
  EXPECT_EQ(
      page.lvHistories->RowTexts(),
      (QStringList{
          Joined({QStringLiteral("Bob"),
                  WideFormat(page.ResYouInviteUserJoinCrowdFmt.Text(), m_lunch->CrowdName)}),
          Joined({WideFormat(page.ResXXXApplyJoinCrowdFmt.Text(), QStringLiteral("Dave"), m_lunch->CrowdName),
                  QStringLiteral("let me in")}),
          Joined({QStringLiteral("Book club"), page.ResYouApplyJoinCrowd.Text(),
                  page.ResCreatorAccepted.Text()}),
          Joined({User(kCarol)->GetDisplayName(),
                  WideFormat(page.ResUserInviteYouJoinCrowdFmt.Text(), QStringLiteral("Chess"))}),
          Joined({QStringLiteral("Dave"),
                  WideFormat(page.ResUserInviteYouJoinCrowdFmt.Text(), m_book->CrowdName), ImStr().Accepted}),
          Joined({QStringLiteral("Eve"),
                  WideFormat(page.ResYouInviteUserJoinCrowdFmt.Text(), m_lunch->CrowdName),
                  page.ResUserRefused.Text()}),
          Joined(
              {WideFormat(page.ResXXXApplyJoinCrowdFmt.Text(), QStringLiteral("Frank"), m_lunch->CrowdName),
               ImStr().Refused})}));
  const bool buttons[] = {false, true, false, true, false, false, false};
  for (int row = 0; row < page.ItemCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(page.ItemAt(row)->ButtonsVisible(), buttons[row]);
  }
  ASSERT_NE(m_app->AllCrowds().FindCrowd(kChess), nullptr);
  EXPECT_EQ(m_app->AllCrowds().FindCrowd(7999), nullptr);
  EXPECT_EQ(
      Sql(QStringLiteral("SELECT JoinState FROM JoinCrowdHistories WHERE CrowdID = %1 AND RemoteUserID = %2")
              .arg(kBook)
              .arg(kDave)),
      QStringLiteral("1"));
}

// Accept hands the request to the add-friend dialog; Refuse, reached with
// Tab and Space, sends the refusal, closes the user's open dialog, stores
// and shows the row as refused.
TEST_F(RequestsTest, FriendAcceptAndRefuse) {
  SaveFriendRow(kBob, QStringLiteral("Bob"), false, kWait, kBase, QStringLiteral("hi"));
  MsgReminderMgr().PushReminder(User(kBob), TUIAddFriendReminderMsg::StaticClassInfo(),
                                TGroupUserInviteMsg());
  m_friendPage = ShowPage<TAddFriendMsgsFrame>();
  TRequestItem* item = m_friendPage->ItemAt(0);
  ASSERT_TRUE(item->ButtonsVisible());

  item->AcceptButton()->click();
  EXPECT_EQ(handed, QStringList{QStringLiteral("%1|2|hi").arg(kBob)});
  EXPECT_TRUE(handedXml.contains(QStringLiteral("id=\"%1\"").arg(kBob))) << handedXml.toStdString();
  EXPECT_FALSE(MsgReminderMgr().HasReminder(User(kBob)));

  m_addFriendForm = new QWidget;
  m_addFriendForm->setAttribute(Qt::WA_DeleteOnClose);
  m_addFriendForm->show();
  m_friendPage->lvHistories->setFocus();
  QTest::keyClick(m_friendPage->focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(m_friendPage->focusWidget(), item->AcceptButton());
  QTest::keyClick(m_friendPage->focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(m_friendPage->focusWidget(), item->RefuseButton());
  const QStringList made = Requests([&] { QTest::keyClick(m_friendPage->focusWidget(), Qt::Key_Space); });
  EXPECT_EQ(made, QStringList{QStringLiteral("GroupRefuseInvite(2|0|%1|)").arg(kBob)});
  SettlePosted();
  EXPECT_TRUE(m_addFriendForm.isNull());
  Paint(m_friendPage);
  EXPECT_EQ(m_friendPage->lvHistories->RowTexts(),
            QStringList{Joined({QStringLiteral("Bob"),
                                WideFormat(m_friendPage->ResApplyReasonFmt.Text(), QStringLiteral("hi")),
                                ImStr().Refused})});
  EXPECT_FALSE(m_friendPage->ItemAt(0)->ButtonsVisible());
  EXPECT_EQ(Sql(QStringLiteral("SELECT AddState FROM AddFriendHistories WHERE RemoteUserID = %1").arg(kBob)),
            QStringLiteral("2"));
}

// Accept on the crowd page opens the answer dialog (once per crowd, user and
// kind) with the message of the kind; Refuse sends the refusal of the kind
// and closes the open dialogs of that crowd and user.
TEST_F(RequestsTest, CrowdAcceptAndRefuse) {
  User(kCarol)->BaseInfo().Nickname = QStringLiteral("Carol");
  SaveCrowdRow(kLunch, CrowdDoc(kLunch, QStringLiteral("Lunch club"), kMyId), kDave, QStringLiteral("Dave"),
               false, kWait, kBase + 2, QStringLiteral("let me in"));
  SaveCrowdRow(kBook, CrowdDoc(kBook, QStringLiteral("Book club"), kBob), kCarol, QStringLiteral("Carol"),
               false, kWait, kBase + 1);
  m_app->MyCrowds().Remove(m_book);  // an invitation into Bob's crowd, not joined yet
  MsgReminderMgr().PushReminder(m_lunch, TUIAddCrowdReminderMsg::StaticClassInfo(), TGroupApplyJoinMsg());
  m_crowdPage = ShowPage<TCrowdSysMsgsFrame>();
  ASSERT_EQ(m_crowdPage->ItemCount(), 2);

  struct Case {
    int row;
    TCrowd* crowd;
    int64_t user;
    int kind;
    QString message;
  };
  const Case cases[] = {
      {0, m_lunch, kDave, TCrowdAcceptRefuseForm::kKindApply,
       WideFormat(ImStr().XXXApplyJoinCrowdFmt, QStringLiteral("Dave"), QStringLiteral("Lunch club"),
                  QStringLiteral("let me in"))},
      {1, m_book, kCarol, TCrowdAcceptRefuseForm::kKindInvite,
       WideFormat(ImStr().YourFriendInviteYourJoinCrowdFmt, User(kCarol)->GetDisplayName(),
                  QStringLiteral("Book club"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    m_crowdPage->ItemAt(c.row)->AcceptButton()->click();
    TCrowdAcceptRefuseForm* form = TCrowdAcceptRefuseForm::FindForm(c.crowd, User(c.user), c.kind);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->MsgText(), c.message);
    EXPECT_EQ(form->pbMsgText->toolTip(), c.message);
    EXPECT_EQ(TCrowdAcceptRefuseForm::FindForm(c.crowd, User(c.user), 1 - c.kind), nullptr);
    m_crowdPage->ItemAt(c.row)->AcceptButton()->click();
    EXPECT_EQ(OpenForms<TCrowdAcceptRefuseForm>().size(), 1);
    EXPECT_FALSE(MsgReminderMgr().HasReminder(c.crowd));

    const QString expected = c.kind == TCrowdAcceptRefuseForm::kKindApply
                                 ? QStringLiteral("GroupRefuseApplyJoin(3|%1|%2|)").arg(kLunch).arg(kDave)
                                 : QStringLiteral("GroupRefuseInvite(3|%1|%2|)").arg(kBook).arg(kCarol);
    const QStringList made = Requests([&] { m_crowdPage->ItemAt(c.row)->RefuseButton()->click(); });
    EXPECT_EQ(made, QStringList{expected});
    SettlePosted();
    EXPECT_TRUE(OpenForms<TCrowdAcceptRefuseForm>().isEmpty());
    Paint(m_crowdPage);
    EXPECT_TRUE(m_crowdPage->lvHistories->RowTexts()[c.row].endsWith(ImStr().Refused));
    EXPECT_FALSE(m_crowdPage->ItemAt(c.row)->ButtonsVisible());
  }
  EXPECT_EQ(Sql(QStringLiteral("SELECT CrowdID, JoinState FROM JoinCrowdHistories ORDER BY CrowdID")),
            QStringLiteral("%1|2\n%2|2").arg(kLunch).arg(kBook));
}

// The answer dialog: OK sends the answer of the kind (an empty refusal
// reason goes out empty); the reason box follows the choice; the dialog
// goes with a dissolved crowd and with its creator's account.
TEST_F(RequestsTest, CrowdAnswerDialog) {
  struct Case {
    int kind;
    bool refuse;
    QString reason;
    QString request;
  };
  const Case cases[] = {
      {1, false, QString(), QStringLiteral("GroupAcceptApplyJoin(3|%1|%2)").arg(kLunch).arg(kDave)},
      {1, true, QStringLiteral("full"),
       QStringLiteral("GroupRefuseApplyJoin(3|%1|%2|full)").arg(kLunch).arg(kDave)},
      {0, false, QString(), QStringLiteral("GroupAcceptInvite(3|%1|%2)").arg(kBook).arg(kBob)},
      {0, true, QString(), QStringLiteral("GroupRefuseInvite(3|%1|%2|)").arg(kBook).arg(kBob)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.toStdString());
    TCrowd* crowd = c.kind == 1 ? m_lunch : m_book;
    TUser* user = User(c.kind == 1 ? kDave : kBob);
    TCrowdAcceptRefuseForm* form = TCrowdAcceptRefuseForm::Execute(crowd, user, QString(), c.kind);
    ASSERT_NE(form, nullptr);
    if (c.kind == 1) {
      EXPECT_TRUE(form->MsgText().endsWith(AppStr().Nothing)) << form->MsgText().toStdString();
      // The application's three lines are painted as three lines.
      const QStringList lines =
          TBaseGroupMsgForm::LayOutText(form->MsgText(), form->font(), QSize(1000, 1000));
      ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('/')).toStdString();
      EXPECT_EQ(lines[2], AppStr().Nothing);
    }
    EXPECT_TRUE(form->rbAccept->isChecked());
    EXPECT_FALSE(form->edtReason->isVisibleTo(form));
    if (c.refuse) {
      form->rbRefuse->setChecked(true);
      EXPECT_TRUE(form->edtReason->isVisibleTo(form));
      QTest::keyClicks(form->edtReason, c.reason);
    }
    const QStringList made = Requests([&] { form->btnOk->click(); });
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(made[0], c.request);
    SettlePosted();
    EXPECT_TRUE(OpenForms<TCrowdAcceptRefuseForm>().isEmpty());
  }

  struct Gone {
    const char* name;
    int kind;
    std::function<void()> send;
  };
  const Gone gone[] = {
      {"crowd dissolved", 1,
       [&] {
         TGroupDestroyedMsg msg;
         msg.GroupType = gtCrowd;
         msg.GroupID = kLunch;
         m_app->Bus().Send(msg);
       }},
      {"creator deleted", 0,
       [&] {
         TImUserDestroyedMsg msg;
         msg.UserID = kBob;
         m_app->Bus().Send(msg);
       }},
  };
  for (const Gone& g : gone) {
    SCOPED_TRACE(g.name);
    TCrowd* crowd = g.kind == 1 ? m_lunch : m_book;
    ASSERT_NE(TCrowdAcceptRefuseForm::Execute(crowd, User(kCarol), QString(), g.kind), nullptr);
    // Another crowd's event leaves it open.
    TGroupDestroyedMsg other;
    other.GroupType = gtCrowd;
    other.GroupID = kBigCrowd;
    m_app->Bus().Send(other);
    SettlePosted();
    EXPECT_EQ(OpenForms<TCrowdAcceptRefuseForm>().size(), 1);
    g.send();
    SettlePosted();
    EXPECT_TRUE(OpenForms<TCrowdAcceptRefuseForm>().isEmpty());
  }
  EXPECT_TRUE(m_lunch->Destroyed);
}

// The bus events, stored by the per-user database first, reload a row (the
// listed item is updated, a new one comes first) or remove the items of a
// user or crowd.
TEST_F(RequestsTest, BusEventsReloadAndRemoveRows) {
  SaveFriendRow(kBob, QStringLiteral("Bob"), false, kWait, kBase - 2 * kDay);
  SaveFriendRow(kDave, QStringLiteral("Dave"), true, kWait, kBase - 3 * kDay);
  const QString lunchXml = CrowdDoc(kLunch, QStringLiteral("Lunch club"), kMyId);
  SaveCrowdRow(kLunch, lunchXml, kBob, QStringLiteral("Bob"), false, kWait, kBase - 2 * kDay);
  SaveCrowdRow(kBigCrowd, CrowdDoc(kBigCrowd, QStringLiteral("Big"), kMyId), kDave, QStringLiteral("Dave"),
               true, kWait, kBase - 3 * kDay);
  m_friendPage = ShowPage<TAddFriendMsgsFrame>();
  m_crowdPage = ShowPage<TCrowdSysMsgsFrame>();
  ASSERT_EQ(m_crowdPage->ItemCount(), 2);
  auto bus = [this](TQMsg& msg) { m_app->Bus().Send(msg); };

  // Dave accepted my request: the same item, now accepted.
  TGroupUserInviteAcceptedMsg accepted;
  accepted.GroupType = gtFriendGroup;
  accepted.UserID = kDave;
  bus(accepted);
  ASSERT_EQ(m_friendPage->ItemCount(), 2);
  EXPECT_EQ(m_friendPage->lvHistories->RowTexts()[1],
            Joined({QStringLiteral("Dave"), m_friendPage->ResYouAreFriendsAlready.Text()}));
  // A new request of Eve comes first.
  TGroupUserInviteMsg invite;
  invite.GroupType = gtFriendGroup;
  invite.SrcUserXml = QStringLiteral("<user id=\"%1\" nickname=\"Eve\"/>").arg(kEve);
  invite.Reason = QStringLiteral("Eve here");
  bus(invite);
  ASSERT_EQ(m_friendPage->ItemCount(), 3);
  EXPECT_EQ(
      m_friendPage->lvHistories->RowTexts()[0],
      Joined({QStringLiteral("Eve"), WideFormat(m_friendPage->ResApplyReasonFmt.Text(), invite.Reason)}));
  // Her invitation into my crowd goes to the crowd page only.
  invite.GroupType = gtCrowd;
  invite.GroupXml = lunchXml;
  bus(invite);
  EXPECT_EQ(m_friendPage->ItemCount(), 3);
  ASSERT_EQ(m_crowdPage->ItemCount(), 3);
  EXPECT_TRUE(m_crowdPage->lvHistories->RowTexts()[0].startsWith(QStringLiteral("Eve")))
      << m_crowdPage->lvHistories->RowTexts()[0].toStdString();

  // Dave refused my invitation into the crowd with the long id: the same item.
  TGroupUserInviteRefusedMsg refused;
  refused.GroupType = gtCrowd;
  refused.GroupID = kBigCrowd;
  refused.UserID = kDave;
  bus(refused);
  ASSERT_EQ(m_crowdPage->ItemCount(), 3);
  EXPECT_EQ(m_crowdPage->lvHistories->RowTexts()[2],
            Joined({QStringLiteral("Dave"),
                    WideFormat(m_crowdPage->ResYouInviteUserJoinCrowdFmt.Text(), QStringLiteral("Big")),
                    m_crowdPage->ResUserRefused.Text()}));

  struct Removal {
    const char* name;
    std::function<void()> send;
    int friendRows;
    int crowdRows;
  };
  const Removal removals[] = {
      {"join failure other than 500",
       [&] {
         TGroupJoinFailureMsg m;
         m.GroupType = gtCrowd;
         m.GroupID = kLunch;
         m.ErrorNo = 404;
         bus(m);
       },
       3, 3},
      {"another member left",
       [&] {
         TGroupUserDeletedMsg m;
         m.GroupType = gtCrowd;
         m.GroupID = kLunch;
         m.UserID = kBob;
         bus(m);
       },
       3, 3},
      {"the crowd is gone",
       [&] {
         TGroupJoinFailureMsg m;
         m.GroupType = gtCrowd;
         m.GroupID = kLunch;
         m.ErrorNo = 500;
         bus(m);
       },
       3, 1},
      {"a user is deleted",
       [&] {
         TImUserDestroyedMsg m;
         m.UserID = kBob;
         bus(m);
       },
       2, 1},
      {"I left the crowd",
       [&] {
         TGroupUserDeletedMsg m;
         m.GroupType = gtCrowd;
         m.GroupID = kBigCrowd;
         m.UserID = kMyId;
         bus(m);
       },
       2, 0},
  };
  for (const Removal& r : removals) {
    SCOPED_TRACE(r.name);
    r.send();
    EXPECT_EQ(m_friendPage->ItemCount(), r.friendRows);
    EXPECT_EQ(m_crowdPage->ItemCount(), r.crowdRows);
    EXPECT_EQ(m_crowdPage->lvHistories->RowCount(), r.crowdRows);
  }
}

// Offline no answer goes out: the refusal is not stored as sent and the
// row keeps waiting, on both pages and in the answer dialog.
TEST_F(RequestsTest, NoAnswerOffline) {
  SaveFriendRow(kBob, QStringLiteral("Bob"), false, kWait, kBase);
  SaveCrowdRow(kLunch, CrowdDoc(kLunch, QStringLiteral("Lunch club"), kMyId), kDave, QStringLiteral("Dave"),
               false, kWait, kBase);
  m_friendPage = ShowPage<TAddFriendMsgsFrame>();
  m_crowdPage = ShowPage<TCrowdSysMsgsFrame>();
  TCrowdAcceptRefuseForm* form = TCrowdAcceptRefuseForm::Execute(m_lunch, User(kDave), QString(), 1);
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  EXPECT_EQ(Requests([&] {
              m_friendPage->ItemAt(0)->RefuseButton()->click();
              m_crowdPage->ItemAt(0)->RefuseButton()->click();
              form->btnOk->click();
            }),
            QStringList());
  EXPECT_EQ(boxes.size(), 3);
  SettlePosted();
  EXPECT_EQ(OpenForms<TCrowdAcceptRefuseForm>().size(), 1);
  Paint(m_friendPage);
  Paint(m_crowdPage);
  EXPECT_TRUE(m_friendPage->ItemAt(0)->ButtonsVisible());
  EXPECT_TRUE(m_crowdPage->ItemAt(0)->ButtonsVisible());
  EXPECT_EQ(Sql(QStringLiteral("SELECT (SELECT AddState FROM AddFriendHistories) || (SELECT JoinState FROM "
                               "JoinCrowdHistories)")),
            QStringLiteral("00"));
}

// Delete removes the selected row from the database and the list; with the
// last row the menu goes too.
TEST_F(RequestsTest, DeleteRows) {
  SaveFriendRow(kBob, QStringLiteral("Bob"), false, kWait, kBase + 2);
  SaveFriendRow(kDave, QStringLiteral("Dave"), true, kAccepted, kBase + 1);
  m_friendPage = ShowPage<TAddFriendMsgsFrame>();
  TRequestListBox* list = m_friendPage->lvHistories;
  EXPECT_EQ(m_friendPage->PopupMenu(), m_friendPage->ppHistories);
  // Whoever watches a deleted row's buttons (Qt's style-sheet caches do) still
  // hears them go: a cache left holding them crashes the next skin change.
  QObject watcher;
  int buttonsGone = 0;
  for (QPushButton* button :
       {m_friendPage->ItemAt(0)->AcceptButton(), m_friendPage->ItemAt(0)->RefuseButton()}) {
    ASSERT_NE(button, nullptr);
    QObject::connect(button, &QObject::destroyed, &watcher, [&buttonsGone] { ++buttonsGone; });
  }
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(list->ItemIndex(), 0);
  EXPECT_TRUE(m_friendPage->acDelete->isEnabled());
  QTest::keyClick(list, Qt::Key_Delete);
  SettlePosted();
  EXPECT_EQ(buttonsGone, 2);
  EXPECT_EQ(list->RowTexts(),
            QStringList{Joined({QStringLiteral("Dave"), m_friendPage->ResYouAreFriendsAlready.Text()})});
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_FALSE(m_friendPage->acDelete->isEnabled());
  EXPECT_EQ(Sql(QStringLiteral("SELECT RemoteUserID FROM AddFriendHistories")), QString::number(kDave));

  list->SetItemIndex(0);
  m_friendPage->acDelete->trigger();
  EXPECT_EQ(list->RowCount(), 0);
  EXPECT_EQ(m_friendPage->PopupMenu(), nullptr);
  EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM AddFriendHistories")), QStringLiteral("0"));
}

// Rows scrolled out of view keep no visible buttons; rows scrolled in get them.
TEST_F(RequestsTest, ButtonsFollowScrolledRows) {
  constexpr int kRows = 12;
  for (int i = 0; i < kRows; ++i) {
    const int64_t id = 3000 + i;
    NewUser(id, QStringLiteral("User %1").arg(i));
    SaveFriendRow(id, QStringLiteral("User %1").arg(i), false, kWait, kBase + kRows - i);
  }
  m_friendPage = ShowPage<TAddFriendMsgsFrame>(3);
  const auto shown = [&] {
    QList<int> rows;
    for (int i = 0; i < m_friendPage->ItemCount(); ++i)
      if (m_friendPage->ItemAt(i)->ButtonsVisible()) rows << i;
    return rows;
  };
  const QList<int> top = shown();
  ASSERT_FALSE(top.isEmpty());
  EXPECT_EQ(top.first(), 0);
  EXPECT_LT(top.last(), 4);
  m_friendPage->lvHistories->ScrollToBottom();
  Paint(m_friendPage);
  const QList<int> bottom = shown();
  ASSERT_FALSE(bottom.isEmpty());
  EXPECT_EQ(bottom.last(), kRows - 1);
  EXPECT_GT(bottom.first(), kRows - 5);
}

// Language entries of both pages and the dialog, both skins, and the
// screenshots with waiting and answered rows.
TEST_F(RequestsTest, LanguageSkinAndScreenshots) {
  SaveFriendRow(kBob, QStringLiteral("Bob"), false, kWait, kBase + 5 * kDay,
                QStringLiteral("Hello, it's Bob"));
  SaveFriendRow(kDave, QStringLiteral("Dave"), true, kWait, kBase + 4 * kDay);
  SaveFriendRow(kEve, QStringLiteral("Eve"), false, kAccepted, kBase + 3 * kDay);
  SaveFriendRow(kFrank, QStringLiteral("Frank"), false, kRefused, kBase + 2 * kDay);
  const QString lunchXml = CrowdDoc(kLunch, QStringLiteral("Lunch club"), kMyId);
  SaveCrowdRow(kLunch, lunchXml, kDave, QStringLiteral("Dave"), false, kWait, kBase + 5 * kDay,
               QStringLiteral("I like lunch"));
  SaveCrowdRow(kBook, CrowdDoc(kBook, QStringLiteral("Book club"), kBob), kBob, QStringLiteral("Bob"), true,
               kAccepted, kBase + 4 * kDay);
  SaveCrowdRow(kLunch, lunchXml, kEve, QStringLiteral("Eve"), true, kRefused, kBase + 3 * kDay);
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    m_friendPage = ShowPage<TAddFriendMsgsFrame>(5);
    m_crowdPage = ShowPage<TCrowdSysMsgsFrame>(5);
    TCrowdAcceptRefuseForm* form =
        TCrowdAcceptRefuseForm::Execute(m_lunch, User(kDave), QStringLiteral("I like lunch"), 1);
    for (QWidget* window : std::initializer_list<QWidget*>{m_friendPage, m_crowdPage, form}) {
      SCOPED_TRACE(window->metaObject()->className());
      EXPECT_EQ(palvotest::MissingLanguageKeys(window).join(QLatin1Char('\n')).toStdString(), "");
      EXPECT_EQ(palvotest::HanTexts(window).join(QLatin1Char('\n')).toStdString(), "");
    }
    EXPECT_EQ(m_friendPage->ItemAt(0)->AcceptButton()->text(), ImStr().Accept);
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_friendPage, QStringLiteral("AddFriendMsgsFrame")));
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_crowdPage, QStringLiteral("CrowdSysMsgsFrame")));
    form->rbRefuse->setChecked(true);
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("CrowdAcceptRefuseForm")));
  }
  ResetStringTables();
  // The other skin paints them too.
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  Paint(m_friendPage);
  EXPECT_TRUE(m_friendPage->ItemAt(0)->ButtonsVisible());
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace requeststest
}  // namespace quarv::appcoretest

// The recent conversations tab and the user card offscreen against the real
// application object of the GUI-core test folder: the list's orders and
// filter, the frame's table, events and commands through recording window
// openers, the card's placement, links and closing on the test clock.

#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMRecentFrame.h"
#include "quarv/IMRecentListBox.h"
#include "quarv/ImMsgs.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/UserCardPopupFrm.h"
#include "quarv/UserDB.h"
#include "quarv/UserRowActions.h"

namespace quarv::appcoretest {
namespace recenttabtest {

constexpr int64_t kMyId = 7001;
// A day in Unix seconds, for message times.
constexpr int64_t kDay = 86400;
// The login time and the base of the message times. Tests write times as offsets from it, so the
// expected row orders do not depend on the real clock.
constexpr int64_t kNow = 1700000000;

// Gives the names in the stored order of the items, with no view filter or keyword applied, so
// that sorting can be checked without a frame or list box.
QStringList Names(TRecentItemList& items) {
  QStringList names;
  for (int i = 0; i < items.Count(); ++i) names << items.GetItem(i)->GetRecentName();
  return names;
}

// The fixture replaces dialogs, popup menus, links and form windows with hooks that only record
// the call. A test acts on the frame through bus messages, actions or synthetic input, then
// compares these records, the visible rows and the stored table rows.
class RecentTabTest : public AppCoreTest {
 protected:
  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    // Timers that run on this clock move only when a test calls Advance, so the card's closing
    // check can be stepped to the exact millisecond.
    m_services->ManualClock = &m_clock;
    // Only message boxes are answered and recorded. Another kind of dialog is rejected without
    // leaving a trace in boxes.
    m_services->RunDialog = [this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (box == nullptr) return static_cast<int>(QDialog::Rejected);
      boxes << box->text();
      // Questions are answered Yes: the box's answer is the button pressed.
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
      // Yes is returned even if the box has no Yes button, so a plain notice goes through here too
      // and its text is recorded.
      return static_cast<int>(QMessageBox::Yes);
    };
    // The menu is recorded by pointer and not shown, so no nested menu loop blocks the test. Tests
    // compare the pointers with the frame's own menus.
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) { menus.push_back(menu); };
    m_services->OpenUrl = [this](const QUrl& url) {
      opened << url.toString();
      return true;
    };
    // The hooks and the tests share one openers object through the shared pointer. A test can
    // therefore still assign a further opener, such as ShowSendGroupFile, after SetUp.
    m_services->Provide<TFormOpeners>(m_openers);
    m_openers->CreatePrivateChatForm = [this](TDrawObject* object, bool) -> QWidget* {
      chats.push_back(object);
      return nullptr;
    };
    // A call is recorded as user id and number, for example "11:555". SMS calls carry the page
    // first, as in "sms0:555", so one list can hold both kinds unmixed.
    m_openers->ShowPhone = [this](TUser* user, const QString& number) -> QWidget* {
      calls << QStringLiteral("%1:%2").arg(user->GetUserID()).arg(number);
      return nullptr;
    };
    m_openers->ShowSMS = [this](QScreen*, int page, const QString& number, bool) -> QWidget* {
      calls << QStringLiteral("sms%1:%2").arg(page).arg(number);
      return nullptr;
    };
    m_openers->ShowUserInfo = [this](TUser* user) {
      calls << QStringLiteral("info:%1").arg(user->GetUserID());
    };
    // The login comes before the first use of Me(), whose nickname is set next.
    LogIn(kMyId, kNow, usOnline, QStringLiteral("db1"));
    Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    TPalvoAppTestAccess::Modules(*m_app).HasChat = true;
    // My department: the users the tests talk to belong to it.
    m_dept = NewPubGroup(900, QStringLiteral("Sales"));
    // From here on m_dept is set, so NewUser puts the users it makes into this department.
    m_app->MyPubGroups().Add(m_dept);
  }

  void TearDown() override {
    TUserCardPopupForm::CloseCard();
    // The pointer is null if the test opened no frame, and deleting null does nothing.
    delete m_frame;
    // Objects released with deleteLater are destroyed only when such events are delivered. They
    // are delivered here, while the application object they may still use exists, and before the
    // base class tears it down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  TUser* Me() { return m_app->Me(); }
  // Announces that the group list is complete. The frame loads its stored conversations at the
  // first of these messages and ignores later ones.
  void ReportEnd() {
    TGroupListReportEndMsg end;
    m_app->Bus().Send(end);
  }

  template <class T>
  T* NewObject(std::unique_ptr<T> object, TBaseAllDataList& registry) {
    // Insert takes the base pointer as an lvalue, so the object first moves into a named variable.
    // The cast back to T holds because the element fetched is the one just inserted.
    std::unique_ptr<TQuarvBase> base = std::move(object);
    return static_cast<T*>(registry.GetItem(registry.Insert(base)));
  }

  // Besides registering the user, this makes it a member of m_dept. That membership matters: a
  // user taken out of the department counts as gone when a command is run on it, and a department
  // without other members accepts no files.
  TUser* NewUser(int64_t id, const QString& nickname, TUserStatusEnum status = usOnline,
                 int accountType = 1) {
    auto user = std::make_unique<TUser>();
    user->SetUserID(id);
    user->BaseInfo().Nickname = nickname;
    user->BaseInfo().AccountType = accountType;
    TUser* made = NewObject(std::move(user), m_app->AllUsers());
    made->IMUserInfo().SetStatus(status);
    if (m_dept != nullptr) m_dept->RefUserList().Add(made);
    return made;
  }
  TCrowd* NewCrowd(int64_t id, const QString& name, bool mine = true) {
    auto crowd = std::make_unique<TCrowd>();
    crowd->SetCrowdID(id);
    crowd->CrowdName = name;
    TCrowd* made = NewObject(std::move(crowd), m_app->AllCrowds());
    if (mine) m_app->MyCrowds().Add(made);
    return made;
  }
  TDiscussion* NewDiscussion(int64_t id, const QString& subject) {
    auto discussion = std::make_unique<TDiscussion>();
    discussion->SetDiscussionID(id);
    discussion->Subject = subject;
    TDiscussion* made = NewObject(std::move(discussion), m_app->AllDiscussions());
    m_app->MyDiscussions().Add(made);
    return made;
  }
  // Only registers the group. A test that needs it among my groups adds it to MyPubGroups itself,
  // as SetUp does for m_dept.
  TPubGroup* NewPubGroup(int64_t id, const QString& name) {
    auto group = std::make_unique<TPubGroup>();
    group->ID = id;
    group->Name = name;
    return NewObject(std::move(group), m_app->AllPubGroups());
  }

  // The fixed size matters to tests that use literal positions, such as a click at y 480 meant for
  // the empty space under two rows. A frame opened earlier must be deleted first, because m_frame
  // holds only one and TearDown deletes only that one.
  TIMRecentFrame* OpenFrame() {
    m_frame = CreateFrame<TIMRecentFrame>(nullptr);
    m_frame->resize(280, 500);
    m_frame->show();
    QCoreApplication::processEvents();
    return m_frame;
  }
  // Valid only after OpenFrame, since it dereferences m_frame.
  TIMRecentListBox& List() { return *m_frame->ListBox(); }
  // These are the rows left by the view type and keyword, while List().Items() holds the
  // conversations behind them. The two counts can differ.
  QStringList Rows() { return List().RowTexts(); }

  QString DbFile() { return m_app->MyUserDB()->FileName(); }
  // Reads the database file directly rather than through the application, so it shows what was
  // really stored. Each row comes back as type|group|user, for example "3|21|0" for crowd 21 and
  // "0|0|11" for user 11. The order is by key and not by time, and no rows give an empty string.
  QString RecentRows() {
    return Sqlite3(DbFile(),
                   QStringLiteral("select GroupType, GroupID, RemoteUserID from Recents where OwnerUserID = "
                                  "%1 order by GroupType, GroupID, RemoteUserID;")
                       .arg(kMyId));
  }

  static std::unique_ptr<TChatData> TextMessage(const QString& text) {
    auto data = std::make_unique<TChatData>();
    auto item = std::make_unique<TTextChatItem>();
    item->Text = text;
    data->ItemList()->Add(std::move(item));
    return data;
  }
  // Acts as an incoming or sent message does for the tab. The message carries a raw pointer to
  // data owned by this function, so it can be used only while Send runs. Tests that also need a
  // stored row write it themselves with the table's Save.
  void NewRecent(TDrawObject* object, const QString& text, int64_t timeUtc) {
    const std::unique_ptr<TChatData> data = TextMessage(text);
    TUIIMNewRecentMsg msg;
    msg.ChatData = data.get();
    msg.DestObject = dynamic_cast<const TRttiObject*>(object);
    msg.TimeUTC = timeUtc;
    m_app->Bus().Send(msg);
  }

  // Mouse events on the list's client area.
  void Mouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
    // A scroll area gets its mouse input on the viewport, so positions here are viewport
    // coordinates, the same ones GetRowRect and the stored hit rectangles use.
    QWidget* viewport = List().viewport();
    // The second button argument is the set still held down. It is empty for a release and for a
    // move, so a move reads as hovering and not as a drag.
    QMouseEvent event(type, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), button,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button,
                      Qt::NoModifier);
    // sendEvent returns after the handler has run, so a test can check the result on its next
    // line.
    QCoreApplication::sendEvent(viewport, &event);
  }
  // Paints the list so that rows store their avatar and button rectangles.
  void Paint() { (void)List().viewport()->grab(); }
  // Where the list's last paint put the row of the partner's conversation.
  const TRowHits& Hits(TDrawObject* partner) {
    // The lookup goes by conversation and not by row number, so it works under any sort. A partner
    // without a conversation gives -1, which is turned into a null item. The rectangles are as old
    // as the last paint, so call Paint() after a change that affects them.
    const int index = List().Items().IndexOfDest(partner);
    return List().RowHits().Of(index >= 0 ? List().Items().GetItem(index) : nullptr);
  }

  TManualGuiClock m_clock;
  // Created with the fixture, so it is already there when SetUp hands it to the services.
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  TPubGroup* m_dept = nullptr;
  // A guarded pointer: it turns null when the frame is deleted, so TearDown cannot delete the same
  // frame twice.
  QPointer<TIMRecentFrame> m_frame;
  QStringList boxes;
  QStringList opened;
  QStringList calls;
  std::vector<TDrawObject*> chats;
  std::vector<QMenu*> menus;
};

// ---- the list's orders and filter ----

TEST_F(RecentTabTest, SortsByTimeOrByKindAndStatusWithTiesByNameThenKind) {
  // A user, a crowd and a public group share the name Bert and the time 2.0, so only the last tie
  // rule, the kind, can separate them.
  TUser* ann = NewUser(11, QStringLiteral("Ann"));
  TUser* bert = NewUser(12, QStringLiteral("Bert"), usOffline);
  TUser* carl = NewUser(13, QStringLiteral("Carl"));
  TCrowd* crowd = NewCrowd(21, QStringLiteral("Bert"));
  TDiscussion* talk = NewDiscussion(31, QStringLiteral("Talk"));
  TPubGroup* dept = NewPubGroup(41, QStringLiteral("Bert"));
  TRecentItemList items;
  // Inserting at Count() appends, so the items start in an order that matches neither expected
  // result.
  const auto add = [&](TDrawObject* object, TDateTime time) {
    items.Insert(items.Count(), object)->DateTime = time;
  };
  add(ann, 1.0);
  add(talk, 3.0);
  add(bert, 2.0);
  add(carl, 5.0);
  add(crowd, 2.0);
  add(dept, 2.0);

  items.Sort(rstDateTime);
  // The newest first whatever its kind; three at the same time by name,
  // the same name by kind: public group, crowd, discussion, user.
  EXPECT_EQ(Names(items),
            (QStringList{QStringLiteral("Carl"), QStringLiteral("Talk"), QStringLiteral("Bert"),
                         QStringLiteral("Bert"), QStringLiteral("Bert"), QStringLiteral("Ann")}));
  // The three names are equal, so only the objects show that the tie was broken by kind.
  EXPECT_EQ(items.GetItem(2)->DestObject, dept);
  EXPECT_EQ(items.GetItem(3)->DestObject, crowd);
  EXPECT_EQ(items.GetItem(4)->DestObject, bert);

  // Ann at 1.0 must end above Bert at 2.0, because she is online and he is not. Time decides only
  // inside a block, as with Carl at 5.0 above Ann.
  items.Sort(rstOnlineStatus);
  // Kinds first; online users above offline ones, each block newest first.
  std::vector<TDrawObject*> order;
  for (int i = 0; i < items.Count(); ++i) order.push_back(items.GetItem(i)->DestObject);
  EXPECT_EQ(order, (std::vector<TDrawObject*>{dept, crowd, talk, carl, ann, bert}));
}

TEST_F(RecentTabTest, ViewFilterHidesKindsAndPhoneFriendsAndTheKeywordSelectsTheFirstRow) {
  TUser* ann = NewUser(11, QStringLiteral("Ann"));
  // Account type 3 makes a phone friend, who appears in none of the views below. Otto is offline
  // as well but is listed, so it is the account type and not the status that hides Pat.
  TUser* phone = NewUser(12, QStringLiteral("Phone Pat"), usOffline, 3);
  TUser* offline = NewUser(13, QStringLiteral("Otto"), usOffline);
  TCrowd* crowd = NewCrowd(21, QStringLiteral("Builders"));
  TDiscussion* talk = NewDiscussion(31, QStringLiteral("Talk"));
  OpenFrame();
  // Every conversation gets the same time and no chat data. Each one added goes on top, so the
  // expected rows are the reverse of this order.
  for (TDrawObject* object : std::initializer_list<TDrawObject*>{ann, phone, offline, crowd, talk, m_dept})
    m_frame->AddOrUpdateItem(object, nullptr, kNow, false, rseHasRead);
  List().RefreshRows();

  struct Case {
    TRecentViewType view;
    QStringList rows;
  };
  const Case cases[] = {
      {rvtAll,
       {QStringLiteral("Sales"), QStringLiteral("Talk"), QStringLiteral("Builders"), QStringLiteral("Otto"),
        QStringLiteral("Ann")}},
      {rvtUsers, {QStringLiteral("Otto"), QStringLiteral("Ann")}},
      {rvtGroups, {QStringLiteral("Sales"), QStringLiteral("Talk"), QStringLiteral("Builders")}},
  };
  for (const Case& c : cases) {
    // Changing the option does not rebuild the rows by itself here; RefreshRows applies it.
    List().DrawOptions().ViewType = c.view;
    List().RefreshRows();
    EXPECT_EQ(Rows(), c.rows) << c.view;
  }

  List().DrawOptions().ViewType = rvtAll;
  // The keyword matches anywhere in the name and ignores case: "t" finds Talk and Otto. Phone Pat
  // contains it too but stays hidden by the view filter.
  List().SetFilterString(QStringLiteral("t"));
  EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Talk"), QStringLiteral("Otto")}));
  EXPECT_EQ(List().GetSelectedObject(), talk);
  List().SetFilterString(QStringLiteral("ott"));
  EXPECT_EQ(List().GetSelectedObject(), offline);
  // Clearing the keyword selects the first row again.
  List().SetFilterString(QString());
  EXPECT_EQ(List().GetSelectedObject(), m_dept);
  List().SetFilterString(QStringLiteral("nobody"));
  // A keyword without a match leaves no rows, which must not fail on selecting a first row.
  EXPECT_EQ(List().RowCount(), 0);
}

// ---- the frame's table and events ----

TEST_F(RecentTabTest, LoadsTheTableAtTheFirstReportEndSkippingRowsOfGoneGroups) {
  TUser* ann = NewUser(11, QStringLiteral("Ann"));
  NewCrowd(21, QStringLiteral("Builders"));
  // This crowd is registered but is not mine, so its stored row below has no conversation to show.
  NewCrowd(22, QStringLiteral("Left"), false);
  NewDiscussion(31, QStringLiteral("Talk"));
  // The group types in these rows are 0 for a user, 3 for a crowd, 5 for a discussion and 1 for a
  // public group. The row of crowd 22 has the newest date, so it would stand first if it were
  // loaded. An empty reply means that the insert printed no error.
  ASSERT_EQ(Sqlite3(DbFile(),
                    QStringLiteral("insert into Recents (OwnerUserID, GroupType, GroupID, RemoteUserID, "
                                   "SaveDate, ReadState) values (%1, 0, 0, 11, %2, 1), (%1, 3, 21, 0, %3, 1),"
                                   " (%1, 3, 22, 0, %4, 0), (%1, 5, 31, 0, %5, 1), (%1, 1, 900, 0, %6, 1);")
                        .arg(kMyId)
                        .arg(kNow - kDay)
                        .arg(kNow - 2 * kDay)
                        .arg(kNow)
                        .arg(kNow - 3 * kDay)
                        .arg(kNow - 4 * kDay)),
            QString());
  OpenFrame();
  // Opening the frame loads nothing yet: the groups that rows refer to are known only once the
  // report has ended.
  EXPECT_EQ(Rows(), QStringList());
  ReportEnd();
  EXPECT_TRUE(m_frame->Loaded());
  // Newest first; the crowd I left is skipped but its row stays.
  EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Builders"), QStringLiteral("Talk"),
                                 QStringLiteral("Sales")}));
  EXPECT_EQ(RecentRows(), QStringLiteral("0|0|11\n1|900|0\n3|21|0\n3|22|0\n5|31|0"));
  EXPECT_EQ(List().Items().GetItem(0)->ReadState, rseHasRead);

  // Later report ends do not load again.
  m_frame->RemoveItem(ann);
  // Four rows were loaded and Ann's was removed, so three must remain after the second report end.
  ReportEnd();
  EXPECT_EQ(List().RowCount(), 3);
}

TEST_F(RecentTabTest, ANewMessageMovesItsConversationToTheTopOfItsBlock) {
  TUser* ann = NewUser(11, QStringLiteral("Ann"));
  TUser* bert = NewUser(12, QStringLiteral("Bert"));
  TUser* otto = NewUser(13, QStringLiteral("Otto"), usOffline);
  TCrowd* crowd = NewCrowd(21, QStringLiteral("Builders"));
  OpenFrame();
  // The messages are sent out of time order. Otto's comes last but is the oldest, so the expected
  // order shows that the message time decides and not the arrival.
  NewRecent(ann, QStringLiteral("hi"), kNow - 3 * kDay);
  NewRecent(bert, QStringLiteral("yo"), kNow - 2 * kDay);
  NewRecent(crowd, QStringLiteral("plans"), kNow - kDay);
  NewRecent(otto, QStringLiteral("later"), kNow - 4 * kDay);
  EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Builders"), QStringLiteral("Bert"), QStringLiteral("Ann"),
                                 QStringLiteral("Otto")}));
  NewRecent(ann, QStringLiteral("again"), kNow);
  EXPECT_EQ(Rows().first(), QStringLiteral("Ann"));
  EXPECT_EQ(List().Items().GetItem(0)->Text, QStringLiteral("again"));
  // The second message from Ann updated her conversation instead of adding a fifth.
  EXPECT_EQ(List().Items().Count(), 4);

  m_frame->acViewSortByStatus->trigger();
  NewRecent(otto, QStringLiteral("back"), kNow + 10);
  // The crowd block first; Otto newest but offline stays below the online users.
  EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Builders"), QStringLiteral("Ann"), QStringLiteral("Bert"),
                                 QStringLiteral("Otto")}));
  // A status change re-sorts: Otto online and newest goes up.
  otto->IMUserInfo().SetStatus(usOnline);
  // Setting the status changes only the user object. This event is what tells the frame to sort
  // again.
  m_app->SendUserBaseInfoChanged(otto->GetUserID(), TUserBaseInfoTypeSet{ubiStatus});
  EXPECT_EQ(Rows().at(1), QStringLiteral("Otto"));

  // A message that is no text, picture, voice or shake keeps the summary.
  auto data = std::make_unique<TChatData>();
  data->ItemList()->Add(std::make_unique<TFileRecvResultChatItem>());
  // The message is newer than Otto's last one, yet a file result has no summary of its own, so the
  // text "back" from the earlier message must survive.
  m_frame->AddOrUpdateItem(otto, data.get(), kNow + 20, true, rseUnread);
  EXPECT_EQ(List().Items().GetItem(List().Items().IndexOfDest(otto))->Text, QStringLiteral("back"));
}

TEST_F(RecentTabTest, ClearEmptiesTheTableAtOnceAndRemovalLeavesMessageSettings) {
  TUser* ann = NewUser(11, QStringLiteral("Ann"));
  TCrowd* crowd = NewCrowd(21, QStringLiteral("Builders"));
  // Both settings get values that would show a change if removing the conversation also reset
  // them.
  crowd->SetMsgType(1);
  crowd->SetSkipPicMsg(true);
  OpenFrame();
  TRecentsTable& table = m_app->MyUserDB()->RecentsTable();
  for (TDrawObject* object : std::initializer_list<TDrawObject*>{ann, crowd}) {
    // The key has two forms: a user's row has group 0 and the user's id, a crowd's row has the
    // group id and user 0.
    const int64_t groupId = object == crowd ? 21 : 0;
    // The table row and the list item are made separately: Save writes the database and NewRecent
    // fills the list. The test needs both to see that a removal reaches both.
    table.Save(object == crowd ? gtCrowd : gtNone, *TextMessage(QStringLiteral("x")), 1, kNow, 0, 0,
               object == ann ? 11 : 0, groupId);
    NewRecent(object, QStringLiteral("x"), kNow);
  }
  ASSERT_EQ(RecentRows(), QStringLiteral("0|0|11\n3|21|0"));

  // The remove command acts on the selected item, so the crowd is selected first, wherever it
  // stands in the list.
  List().DrawOptions().SetSelected(List().Items().GetItem(List().Items().IndexOfDest(crowd)));
  m_frame->acViewRemoveSelected->trigger();
  EXPECT_EQ(RecentRows(), QStringLiteral("0|0|11"));
  EXPECT_EQ(crowd->MsgType(), 1);
  EXPECT_TRUE(crowd->SkipPicMsg());

  // Triggering a disabled action does nothing in Qt. The enabled state is therefore brought up to
  // date and checked first, or the clear below could pass by without effect.
  m_frame->UpdateActions();
  ASSERT_TRUE(m_frame->acViewClear->isEnabled());
  m_frame->acViewClear->trigger();
  EXPECT_EQ(RecentRows(), QString());
  EXPECT_EQ(List().Items().Count(), 0);
  // No question was asked, so the command clears without a confirmation.
  EXPECT_TRUE(boxes.isEmpty());
  // The empty list shows its text.
  const QImage picture = List().viewport()->grab().toImage();
  bool drawn = false;
  // Walks along the middle line of the picture and stops at the first pixel that is not white. A
  // list that drew no text would leave the whole line white.
  for (int x = 0; x < picture.width() && !drawn; ++x)
    drawn = picture.pixelColor(x, picture.height() / 2) != QColor(Qt::white);
  EXPECT_TRUE(drawn);
}

TEST_F(RecentTabTest, ACommandOnADeletedUserRemovesTheConversationAndSaysSo) {
  TUser* ann = NewUser(11, QStringLiteral("Ann"));
  OpenFrame();
  m_app->MyUserDB()->RecentsTable().Save(gtNone, *TextMessage(QStringLiteral("x")), 1, kNow, 0, 0, 11, 0);
  NewRecent(ann, QStringLiteral("x"), kNow);
  List().DrawOptions().SetSelected(List().Items().GetItem(0));
  // The first trigger shows that the command works while Ann exists, so the different result below
  // comes from her removal alone.
  m_frame->UserActions().acUserPrivateChat->trigger();
  ASSERT_EQ(chats.size(), 1U);

  // Ann leaves the department, but her object stays registered, so the pointers to her remain
  // valid. No message is sent, so the frame learns of it only when the command runs.
  m_dept->RefUserList().Remove(ann);
  m_frame->UserActions().acUserPrivateChat->trigger();
  EXPECT_EQ(chats.size(), 1U);
  EXPECT_EQ(boxes, QStringList{m_frame->ResUserNotExists.Text()});
  EXPECT_EQ(List().Items().Count(), 0);
  EXPECT_EQ(RecentRows(), QString());
}

TEST_F(RecentTabTest, GroupEventsRemoveTheirConversations) {
  TUser* ann = NewUser(11, QStringLiteral("Ann"));
  TCrowd* crowd = NewCrowd(21, QStringLiteral("Builders"));
  TDiscussion* talk = NewDiscussion(31, QStringLiteral("Talk"));
  OpenFrame();
  for (TDrawObject* object : std::initializer_list<TDrawObject*>{ann, crowd, talk, m_dept})
    NewRecent(object, QStringLiteral("x"), kNow);
  ASSERT_EQ(List().RowCount(), 4);

  // Three ways of losing a group follow, one for each kind: being kicked from a crowd, leaving a
  // discussion and the end of a department. Each must remove only its own row.
  TGroupMeBeKickedMsg kicked;
  kicked.GroupType = gtCrowd;
  kicked.GroupID = 21;
  m_app->Bus().Send(kicked);
  TGroupUserDeletedMsg left;
  left.GroupType = gtDiscussion;
  left.GroupID = 31;
  // The user who left is me. That is why the whole conversation goes, and not just one member of
  // it.
  left.UserID = kMyId;
  m_app->Bus().Send(left);
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtPubGroup;
  destroyed.GroupID = 900;
  m_app->Bus().Send(destroyed);
  EXPECT_EQ(Rows(), QStringList{QStringLiteral("Ann")});
  // The group object outlives the event and is only marked, so pointers to it can still be read.
  EXPECT_TRUE(m_dept->Destroyed);

  TImUserDestroyedMsg gone;
  gone.UserID = 11;
  m_app->Bus().Send(gone);
  EXPECT_EQ(List().RowCount(), 0);
}

TEST_F(RecentTabTest, DroppedFilesCountOnlyAsLocalFilesOnUsersAndDepartments) {
  TUser* ann = NewUser(11, QStringLiteral("Ann"));
  // NewUser adds its users to m_dept only, so this department has no other members.
  TPubGroup* empty = NewPubGroup(901, QStringLiteral("Empty"));
  m_app->MyPubGroups().Add(empty);
  std::vector<QString> toDept;
  m_openers->ShowSendGroupFile = [&](TGroupType groupType, const QString& name, int64_t, const QStringList&,
                                     const QList<TUser*>&) {
    EXPECT_EQ(groupType, gtPubGroup);
    toDept.push_back(name);
  };
  OpenFrame();
  // Gives the rows their places for the drops: Ann, the newer one, is row 0 and the empty
  // department is row 1.
  NewRecent(empty, QStringLiteral("e"), kNow - 1);
  NewRecent(ann, QStringLiteral("a"), kNow);
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("report.txt"));
  // Opening for writing creates the file. The temporary QFile closes it at the end of the
  // statement and leaves an empty file on the disk.
  QFile(file).open(QIODevice::WriteOnly);
  const auto drop = [&](int row, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPointF at = List().GetRowRect(row).center();
    // As a drag does: enter, then drop.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(List().viewport(), &enter);
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(List().viewport(), &event);
  };
  // Checks the preconditions here, because without them the missing question after the first drop
  // would prove nothing.
  ASSERT_TRUE(List().viewport()->acceptDrops());
  ASSERT_TRUE(QFileInfo(file).isFile());
  // A folder and a remote address alone ask nothing.
  drop(0, {QUrl::fromLocalFile(folder.path()), QUrl(QStringLiteral("https://example.com/x.txt"))});
  EXPECT_TRUE(boxes.isEmpty());
  // A department without other members: asked, then nothing opens.
  drop(1, {QUrl::fromLocalFile(file)});
  // The question was asked once and answered Yes, yet no file window opened because there is
  // nobody to send to.
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_TRUE(toDept.empty());
  // The department with Ann gets the file after the question.
  NewRecent(m_dept, QStringLiteral("s"), kNow + 1);
  // The message just sent put Sales on top, so row 0 is now the department and no longer Ann.
  drop(0, {QUrl::fromLocalFile(file)});
  EXPECT_EQ(toDept, std::vector<QString>{QStringLiteral("Sales")});
}

// ---- mouse and keyboard ----

TEST_F(RecentTabTest, ButtonsShowOnlyOnTheHotBigRowAndAClickFiresWithoutMenu) {
  // The test gives all that the SMS button needs: my permission, the SMS module and a mobile
  // number for Ann.
  Me()->PermissionInfo().CanSMS = true;
  TPalvoAppTestAccess::Modules(*m_app).HasSMS = true;
  TUser* ann = NewUser(11, QStringLiteral("Ann"));
  ann->BaseInfo().Mobile = QStringLiteral("555");
  TUser* bert = NewUser(12, QStringLiteral("Bert"));
  OpenFrame();
  NewRecent(bert, QStringLiteral("b"), kNow - 1);
  NewRecent(ann, QStringLiteral("a"), kNow);
  List().DrawOptions().SetAvatarSize(aseBig);
  Paint();
  // Not hot: no button is stored.
  EXPECT_EQ(Hits(ann).Button(ubeTextChat), QRect());

  const QRect annRow = List().GetRowRect(0);
  // A point close to the right edge makes the row hot while staying off the avatar, which would
  // open the user card.
  Mouse(QEvent::MouseMove, QPoint(annRow.right() - 4, annRow.top() + 4));
  // Button rectangles are stored while painting, so the hot row must be painted again before they
  // can be read.
  Paint();
  const QRect chat = Hits(ann).Button(ubeTextChat);
  const QRect sms = Hits(ann).Button(ubeSMS);
  // An empty rectangle has no useful centre and the clicks below would land elsewhere, so the test
  // stops here.
  ASSERT_FALSE(chat.isEmpty());
  ASSERT_FALSE(sms.isEmpty());

  // A right click on a button opens no menu; a left click fires it.
  Mouse(QEvent::MouseButtonPress, sms.center(), Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, sms.center(), Qt::RightButton);
  EXPECT_TRUE(menus.empty());
  Mouse(QEvent::MouseButtonPress, sms.center());
  Mouse(QEvent::MouseButtonRelease, sms.center());
  // Exactly one entry: the left click opened SMS page 0 for 555, and the right click before it
  // fired nothing.
  EXPECT_EQ(calls, QStringList{QStringLiteral("sms0:555")});
  EXPECT_EQ(List().GetSelectedObject(), ann);

  // Once the pointer is on another row, Ann's buttons are gone.
  const QRect bertRow = List().GetRowRect(1);
  Mouse(QEvent::MouseMove, QPoint(bertRow.right() - 4, bertRow.top() + 4));
  Paint();
  EXPECT_EQ(Hits(ann).Button(ubeTextChat), QRect());

  // A right click on a row asks for its kind's menu; on empty space, the view menu.
  Mouse(QEvent::MouseButtonPress, QPoint(bertRow.right() - 4, bertRow.top() + 4), Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(bertRow.right() - 4, bertRow.top() + 4), Qt::RightButton);
  // This point lies below the two rows, so it belongs to no conversation.
  Mouse(QEvent::MouseButtonPress, QPoint(10, 480), Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(10, 480), Qt::RightButton);
  EXPECT_EQ(menus, (std::vector<QMenu*>{m_frame->ppUser, m_frame->ppView}));
}

TEST_F(RecentTabTest, KeysSelectRowsOpenTheChatAndTheMenu) {
  TUser* ann = NewUser(11, QStringLiteral("Ann"));
  TCrowd* crowd = NewCrowd(21, QStringLiteral("Builders"));
  OpenFrame();
  List().setFocus();
  // Key events go to the list itself and not to its viewport, which takes the mouse events.
  const auto key = [&](int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(&List(), &press);
  };
  // An empty list offers its view menu to the key; a right press on it
  // moves the window and opens none.
  key(Qt::Key_Menu);
  Mouse(QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton);
  // The single entry comes from the key. The right press and release on the empty list added none.
  EXPECT_EQ(menus, std::vector<QMenu*>{m_frame->ppView});
  NewRecent(ann, QStringLiteral("a"), kNow - 1);
  NewRecent(crowd, QStringLiteral("c"), kNow);
  // With rows but none current the key asks at the top row.
  ASSERT_EQ(List().ItemIndex(), -1);
  key(Qt::Key_Menu);
  EXPECT_EQ(menus.back(), m_frame->ppCrowd);
  // Dropping the earlier entries lets the exact comparison below see only the menu opened for Ann.
  menus.clear();
  // With no current row, Down goes to the top row, the crowd; the next one moves on to Ann.
  key(Qt::Key_Down);
  EXPECT_EQ(List().GetSelectedObject(), crowd);
  key(Qt::Key_Down);
  EXPECT_EQ(List().GetSelectedObject(), ann);
  key(Qt::Key_Return);
  key(Qt::Key_Menu);
  EXPECT_EQ(chats, std::vector<TDrawObject*>{ann});
  EXPECT_EQ(menus, std::vector<QMenu*>{m_frame->ppUser});
  // A double click opens the chat once the click is handled.
  key(Qt::Key_Up);
  Q_EMIT List().DblClick();
  // The chat opens from the event queue and not inside the signal, so the queue has to run before
  // the check.
  QCoreApplication::processEvents();
  EXPECT_EQ(chats, (std::vector<TDrawObject*>{ann, crowd}));
}

// ---- the user card ----

TEST_F(RecentTabTest, CardPlacementStaysOnTheMonitorAndInTheWorkArea) {
  // The work area is 40 pixels shorter at the bottom, so the cases can tell which of the two
  // rectangles limits the card.
  const QRect monitor(0, 0, 1920, 1080);
  const QRect workArea(0, 0, 1920, 1040);
  // The expected positions are worked out for a card of 388 by 217, so they must be changed
  // together with these constants.
  const QSize card(TUserCardPopupForm::kWidth, TUserCardPopupForm::kHeight);
  struct Case {
    const char* name;
    QRect owner;
    QRect avatar;
    QPoint expected;
  };
  // The card overlaps the frame by 8 pixels: 1500 - 388 + 8 = 1120. For a frame at 100 the left
  // side would give -280, outside the monitor, so the card goes to the right, at 380 - 8 = 372.
  // Its top follows the avatar until it would leave the work area: 1000 + 217 passes 1040, so it
  // becomes 823, and -30 becomes 0.
  const Case cases[] = {
      {"room on the left", QRect(1500, 100, 280, 700), QRect(1510, 300, 20, 20), QPoint(1500 - 388 + 8, 300)},
      {"near the left edge", QRect(100, 100, 280, 700), QRect(110, 300, 20, 20), QPoint(380 - 8, 300)},
      {"near the bottom", QRect(1500, 100, 280, 990), QRect(1510, 1000, 20, 20), QPoint(1120, 1040 - 217)},
      {"above the work area", QRect(1500, -50, 280, 700), QRect(1510, -30, 20, 20), QPoint(1120, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TUserCardPopupForm::CardPosition(c.owner, c.avatar, monitor, workArea, card), c.expected)
        << c.name;
}

TEST_F(RecentTabTest, HomePageAndMailLinksOpenOnlySafeAddresses) {
  struct Case {
    const char* text;
    const char* url;  // empty: refused
  };
  const Case homepages[] = {
      {"www.example.com/a b", "http://www.example.com/a%20b"},
      // Opened as written, not prefixed (the scheme's case is not significant).
      {"HTTP://x.example", "http://x.example"},
      {"https://x.example/p?q=1", "https://x.example/p?q=1"},
      {"example.com:8080/x", "http://example.com:8080/x"},
      {"file:///etc/passwd#http", ""},
      {"javascript:x", ""},
      {"mailto:a@b.c", ""},
      {"http://", ""},
      {"", ""},
  };
  for (const Case& c : homepages) {
    const QUrl url = TUserCardPopupForm::HomepageUrl(QString::fromUtf8(c.text));
    // A refused address is an invalid URL and is compared as an empty string. The full encoding
    // keeps the space visible as %20.
    EXPECT_EQ(url.isValid() ? url.toString(QUrl::FullyEncoded) : QString(), QString::fromUtf8(c.url))
        << c.text;
  }
  // In a mailto link a question mark starts header fields such as the subject, so an address
  // containing one is refused, as is one with a line break. A plain space is only encoded.
  const Case mails[] = {
      {"bob@example.com", "bob@example.com"},
      {"bob smith@example.com", "bob%20smith@example.com"},
      {"bob@example.com?subject=x", ""},
      {"bob@example.com\ncc:x", ""},
      {"", ""},
  };
  for (const Case& c : mails)
    EXPECT_EQ(TUserCardPopupForm::MailAddress(QString::fromUtf8(c.text)), QString::fromUtf8(c.url)) << c.text;
}

TEST_F(RecentTabTest, CardOpensOnTheAvatarMovesClosesOnPressAndAfterTheCheck) {
  Me()->PermissionInfo().CanSip = false;
  TUser* ann = NewUser(11, QStringLiteral("Ann"));
  ann->BaseInfo().Homepage = QStringLiteral("file:///etc/passwd#http");
  ann->BaseInfo().Mobile = QStringLiteral("555");
  TUser* bert = NewUser(12, QStringLiteral("Bert"));
  bert->BaseInfo().Email = QStringLiteral("bert@example.com");
  bert->BaseInfo().Homepage = QStringLiteral("bert.example");
  OpenFrame();
  // Leaves enough room to the left of the frame for the 380 pixels of the card that do not overlap
  // it.
  m_frame->move(600, 100);
  NewRecent(bert, QStringLiteral("b"), kNow - 1);
  NewRecent(ann, QStringLiteral("a"), kNow);
  Paint();

  // The avatar's rectangle exists only because the list was painted just before.
  Mouse(QEvent::MouseMove, Hits(ann).Avatar.center());
  auto* card = qobject_cast<TUserCardPopupForm*>(TUserCardPopupForm::Card());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->User(), ann);
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(card->lblMobile->text(), WideFormat(card->ResMobileFmt.Text(), QStringLiteral("555")));
  // A missing address is shown as a dash, so the label is never left with an empty value.
  EXPECT_EQ(card->lblEmail->text(), WideFormat(card->ResEmailFmt.Text(), QStringLiteral("-")));
  // No calls without my permission; they come with it.
  EXPECT_FALSE(card->btnSipCallMobile->isVisibleTo(card));
  Me()->PermissionInfo().CanSip = true;
  // The card is already open, so only this event can make it show the call button under the new
  // permission.
  m_app->SendUserBaseInfoChanged(kMyId, TUserBaseInfoTypeSet{ubiPermission});
  EXPECT_TRUE(card->btnSipCallMobile->isVisibleTo(card));
  card->btnSipCallMobile->click();
  EXPECT_EQ(calls, QStringList{QStringLiteral("11:555")});
  // The unsafe home page opens nothing.
  QTest::mouseClick(card->lblHomepage, Qt::LeftButton);
  EXPECT_TRUE(opened.isEmpty());

  // Another avatar moves the same card to that user.
  Mouse(QEvent::MouseMove, Hits(bert).Avatar.center());
  // The window is the same object, so the pointer taken before is still good.
  EXPECT_EQ(TUserCardPopupForm::Card(), card);
  EXPECT_EQ(card->User(), bert);
  QTest::mouseClick(card->lblHomepage, Qt::LeftButton);
  QTest::mouseClick(card->lblEmail, Qt::LeftButton);
  EXPECT_EQ(opened,
            (QStringList{QStringLiteral("http://bert.example"), QStringLiteral("mailto:bert@example.com")}));

  // A press closes it, and it stays closed on the same avatar.
  Mouse(QEvent::MouseButtonPress, Hits(bert).Avatar.center());
  Mouse(QEvent::MouseButtonRelease, Hits(bert).Avatar.center());
  // The card is gone now, so the old pointer must not be used again. It is fetched anew after the
  // next opening.
  EXPECT_EQ(TUserCardPopupForm::Card(), nullptr);
  Mouse(QEvent::MouseMove, Hits(bert).Avatar.center());
  EXPECT_EQ(TUserCardPopupForm::Card(), nullptr);

  // Away and back: the card opens; it stays while the pointer is on it and
  // goes at the first check after the pointer left both.
  Mouse(QEvent::MouseMove, QPoint(List().ClientWidth() - 4, 4));
  Mouse(QEvent::MouseMove, Hits(bert).Avatar.center());
  card = qobject_cast<TUserCardPopupForm*>(TUserCardPopupForm::Card());
  ASSERT_NE(card, nullptr);
  // The check looks at the real pointer position and not at the list's mouse events, so the cursor
  // itself has to be moved, in screen coordinates.
  QCursor::setPos(card->frameGeometry().center());
  m_clock.Advance(TUserCardPopupForm::kCheckIntervalMs);
  EXPECT_EQ(TUserCardPopupForm::Card(), card);
  QCursor::setPos(card->frameGeometry().bottomRight() + QPoint(300, 300));
  // One millisecond short of the interval the card must still be there, though the pointer has
  // already left. The next step completes the interval and runs the check.
  m_clock.Advance(TUserCardPopupForm::kCheckIntervalMs - 1);
  EXPECT_EQ(TUserCardPopupForm::Card(), card);
  m_clock.Advance(1);
  EXPECT_EQ(TUserCardPopupForm::Card(), nullptr);
}

// ---- translation, skin and screenshots ----

TEST_F(RecentTabTest, HasItsLanguageEntriesAndScreenshots) {
  // The skin is shared by the whole process, so the test starts from the default one and sets it
  // again at its end.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  TUser* ann = NewUser(11, QStringLiteral("Ann Lee"));
  ann->BaseInfo().Sign = QStringLiteral("Out until Monday");
  ann->BaseInfo().Job = QStringLiteral("Engineer");
  ann->BaseInfo().Mobile = QStringLiteral("13800000000");
  ann->BaseInfo().Email = QStringLiteral("ann@example.com");
  ann->BaseInfo().Homepage = QStringLiteral("ann.example.com");
  NewUser(12, QStringLiteral("Bert Otto"), usOffline);
  NewCrowd(21, QStringLiteral("Builders"));
  NewDiscussion(31, QStringLiteral("Release talk"));
  Me()->PermissionInfo().CanSip = true;
  Me()->PermissionInfo().CanSMS = true;
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The string tables are reset after the language is switched and before the frame is made, so
    // the frame is built with English texts.
    ResetStringTables();
    OpenFrame();
    int64_t time = kNow;
    // Each message is 60 seconds later than the one before, so the last, Ann's, stands on top and
    // item 1, selected below, is the department.
    for (TDrawObject* object : std::initializer_list<TDrawObject*>{
             m_app->AllUsers().FindUser(12), m_app->AllDiscussions().FindDiscussion(31),
             m_app->AllCrowds().FindCrowd(21), m_dept, ann})
      NewRecent(object, QStringLiteral("See you at ten"), time += 60);
    List().DrawOptions().SetSelected(List().Items().GetItem(1));
    // The missing keys are joined into one text, so a failure prints their names and not just a
    // count.
    EXPECT_EQ(palvotest::MissingLanguageKeys(m_frame).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(m_frame).join(QLatin1Char('\n')).toStdString(), "");
    for (QMenu* menu :
         {m_frame->ppView, m_frame->ppUser, m_frame->ppCrowd, m_frame->ppDiscussion, m_frame->ppPubGroup})
      EXPECT_EQ(palvotest::HanTexts(menu).join(QLatin1Char('\n')).toStdString(), "")
          << menu->objectName().toStdString();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_frame, QStringLiteral("RecentFrame")));

    Paint();
    Mouse(QEvent::MouseMove, Hits(ann).Avatar.center());
    auto* card = qobject_cast<TUserCardPopupForm*>(TUserCardPopupForm::Card());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(palvotest::MissingLanguageKeys(card).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(card).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(card, QStringLiteral("UserCard")));
    TUserCardPopupForm::CloseCard();
    // The frame is deleted while the English scope still holds. This also clears m_frame for the
    // second OpenFrame.
    delete m_frame;
  }
  // The language scope has ended, so the tables are reset once more to bring back the default
  // language before the next frame is built.
  ResetStringTables();
  // An empty list in the default language, and a change of skin repaints it.
  OpenFrame();
  EXPECT_EQ(m_frame->acViewClear->text(), QStringLiteral("清空最近联系人列表"));
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  // The repaint after the change of skin waits in the event queue, so the queue runs before the
  // picture is taken.
  QCoreApplication::processEvents();
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_frame, QStringLiteral("RecentFrame-Empty-LoginSkin")));
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace recenttabtest
}  // namespace quarv::appcoretest

// The create-conference form: the refusals, a past conference resumed or
// created anew, the member report of another conference, one request per
// form, an organisation group's subject and members, the start time on
// either side of a daylight-saving change, the closing events, texts,
// keyboard and screenshots.

#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>
#include <ctime>

#include "ConfTest.h"
#include "GuiWindowCheck.h"
#include "SelUsersTestSupport.h"
#include "quarv/CreateConfFrm.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ImMsgs.h"
#include "quarv/PubGroup.h"
#include "quarv/SelUsersFram.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserList.h"

namespace quarv::conftest {
namespace {

constexpr int64_t kPastConfId = 770001;

// Keeps the form in a QPointer, which turns null when the dialog deletes itself; the tests use
// that to tell a closed dialog from one that stayed open.
class CreateConfTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    m_services->CreateSelUsersTree = [](QWidget* parent, const TSelUsersTreeOptions& options) {
      return new test::TStandInTree(parent, options);
    };
    past = std::make_unique<TConf>();
    past->ConfID = kPastConfId;
    past->Subject = QStringLiteral("Weekly sync");
  }
  void TearDown() override {
    // The form's destructor uses the application's bus, so it has to run before the base class
    // takes the application down. If the dialog is already gone, the pointer is null and nothing
    // is deleted.
    if (form != nullptr) delete form.data();
    ConfTest::TearDown();
  }
  // Opens the dialog through the application's opener, as a menu action would, and then looks the
  // form up, since the opener's result is not used.
  TCreateConfForm* Show(TPubGroup* group = nullptr, TConf* conf = nullptr, const QList<TUser*>& users = {}) {
    m_openers->ShowCreateConf(group, conf, users, QStringLiteral("创建会议"));
    form = TQuarvVclfn::FindForm<TCreateConfForm>();
    return form;
  }
  // Runs the action and returns the texts of the three listed request kinds; an empty list
  // therefore means that neither a create, a resume nor a member query went out.
  QStringList Made(const std::function<void()>& action) {
    return appcoretest::RequestTexts(Recorder(), action, {"GroupCreate", "ConfResume", "ConfEnumMembers"});
  }
  // The past conference's members as the server reports them (me among them).
  void ReportMembers(int64_t confId, const QList<int64_t>& ids) {
    QString xml = QStringLiteral("<userlist>");
    // The single arg() fills both %1 places, so ID 5 gives id='5' and nickname='u5'.
    for (int64_t id : ids) xml += QStringLiteral("<user id='%1' nickname='u%1'/>").arg(id);
    xml += QStringLiteral("</userlist>");
    // A named variable, so that the bytes passed by pointer to SetData live until Send has
    // returned.
    const QByteArray utf8 = xml.toUtf8();
    TGroupUserListReportMsg report;
    report.GroupType = gtConf;
    report.GroupID = confId;
    report.SetData(utf8.constData(), utf8.size());
    m_app->Bus().Send(report);
  }
  QList<int64_t> ChosenIds() const {
    QList<int64_t> ids;
    for (TUser* user : form->ChosenUsers()) ids << user->GetUserID();
    return ids;
  }
  // Returns the value of the first attribute with this name, or a null string. The leading space
  // keeps "id" from matching the end of "chairuserid", and the conference element comes before the
  // users, so its attributes are found first.
  static QString Attribute(const QString& request, const QString& name) {
    const int at = request.indexOf(QLatin1Char(' ') + name + QStringLiteral("=\""));
    if (at < 0) return QString();
    // Skips the space, the equals sign and the quote around the name: for ' id="0"' found at 0,
    // start is 0 + 2 + 3 = 5, the position of the 0.
    const int start = at + name.size() + 3;
    return request.mid(start, request.indexOf(QLatin1Char('"'), start) - start);
  }

  std::unique_ptr<TConf> past;
  QPointer<TCreateConfForm> form;
};

TEST_F(CreateConfTest, RefusalsSendNothing) {
  ASSERT_NE(Show(nullptr, nullptr, {bob}), nullptr);
  form->edtSubject->setText(QStringLiteral("   "));
  EXPECT_EQ(Made([&] { form->btnOk->click(); }), QStringList());
  EXPECT_EQ(boxes, QStringList{QStringLiteral("请输入会议主题。")});
  EXPECT_NE(form, nullptr);
  // Offline.
  boxes.clear();
  // A valid subject is needed here, because CanApply checks the subject before the connection and
  // would otherwise stop at the first message again.
  form->edtSubject->setText(QStringLiteral("Plan"));
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  EXPECT_EQ(Made([&] { form->btnOk->click(); }), QStringList());
  EXPECT_EQ(boxes, QStringList{QStringLiteral("您已处于离线状态，无法发送该请求，请上线后再尝试。")});
  EXPECT_NE(form, nullptr);
}

TEST_F(CreateConfTest, NewConferenceWithUsersIsSentOnce) {
  ASSERT_NE(Show(nullptr, nullptr, {bob, carol}), nullptr);
  EXPECT_EQ(ChosenIds(), (QList<int64_t>{kBobId, kCarolId}));
  form->edtSubject->setText(QStringLiteral("  Plan  "));
  // Both clicks fall inside one recording, so a second request would show up as a second entry.
  // The spaces around the subject are there to prove that it is sent trimmed.
  QStringList made = Made([&] {
    form->btnOk->click();
    // A second OK before the dialog is gone sends nothing more.
    if (form != nullptr) form->btnOk->click();
  });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made.first().startsWith(QStringLiteral("GroupCreate(4|<conf "))) << made.first().toStdString();
  EXPECT_EQ(Attribute(made.first(), QStringLiteral("id")), QStringLiteral("0"));
  EXPECT_EQ(Attribute(made.first(), QStringLiteral("subject")), QStringLiteral("Plan"));
  EXPECT_EQ(Attribute(made.first(), QStringLiteral("chairuserid")), QString::number(kMyId));
  EXPECT_EQ(Attribute(made.first(), QStringLiteral("createuserid")), QString::number(kMyId));
  EXPECT_TRUE(made.first().contains(QStringLiteral("<user id=\"%1\"").arg(kBobId)));
  EXPECT_TRUE(made.first().contains(QStringLiteral("<user id=\"%1\"").arg(kCarolId)));
  // A closed form is deleted through a deferred event. No event loop runs here, so the event is
  // delivered by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form, nullptr);
}

// Holding a past conference again: unchanged it is resumed, a changed
// subject or member makes a new one; another conference's report is not
// its own.
TEST_F(CreateConfTest, PastConferenceResumedOrCreatedAnew) {
  struct Case {
    const char* name;
    std::function<void(TCreateConfForm*)> change;
    const char* request;
    int64_t id;
  };
  // Each case edits the form after the member report and names the request and conference ID that
  // must follow. Removing carol leaves one chosen user against two former members.
  const Case cases[] = {
      {"unchanged", [](TCreateConfForm*) {}, "ConfResume(", kPastConfId},
      {"subject", [](TCreateConfForm* f) { f->edtSubject->setText(QStringLiteral("Weekly sync!")); },
       "GroupCreate(4|", 0},
      {"member", [this](TCreateConfForm* f) { f->Picker()->ListBox()->RemoveUser(carol); }, "GroupCreate(4|",
       0},
  };
  for (const Case& c : cases) {
    QStringList asked = Made([&] { Show(nullptr, past.get()); });
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(asked, QStringList{QStringLiteral("ConfEnumMembers(%1)").arg(kPastConfId)}) << c.name;
    EXPECT_FALSE(form->pnlConfTime->isVisibleTo(form));
    EXPECT_EQ(form->edtSubject->text(), QStringLiteral("Weekly sync"));
    // The report of a neighbouring ID must leave the picker empty; only the next one, for the
    // form's own conference, may fill it, and without me.
    ReportMembers(kPastConfId + 1, {kBobId});
    EXPECT_EQ(ChosenIds(), QList<int64_t>()) << c.name;
    ReportMembers(kPastConfId, {kMyId, kBobId, kCarolId});
    EXPECT_EQ(ChosenIds(), (QList<int64_t>{kBobId, kCarolId})) << c.name;
    c.change(form);
    const QStringList made = Made([&] { form->btnOk->click(); });
    ASSERT_EQ(made.size(), 1) << c.name;
    EXPECT_TRUE(made.first().startsWith(QLatin1String(c.request))) << c.name << made.first().toStdString();
    EXPECT_EQ(Attribute(made.first(), QStringLiteral("id")), QString::number(c.id)) << c.name;
    // Deletes the closed form, so the next case starts with a new one whose FSubmitted is false.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(CreateConfTest, OrganisationGroupGivesSubjectAndMembers) {
  TPubGroup top;
  top.Name = QStringLiteral("Research");
  TPubGroup sub;
  sub.Name = QStringLiteral("Lab");
  top.RefUserList().Add(m_app->Me());
  top.RefUserList().Add(bob);
  sub.RefUserList().Add(carol);
  sub.RefUserList().Add(bob);
  top.RefSubGroupList().Add(&sub);
  ASSERT_NE(Show(&top), nullptr);
  EXPECT_EQ(form->edtSubject->text(), QStringLiteral("Research 会议"));
  EXPECT_EQ(ChosenIds(), (QList<int64_t>{kBobId, kCarolId}));
  EXPECT_TRUE(form->pnlConfTime->isVisibleTo(form));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("创建会议"));
  delete form.data();
}

// The start time is local: on either side of the spring change in Berlin
// the same wall-clock hour gives UTC times an hour apart more than the
// hour between them.
TEST_F(CreateConfTest, StartTimeAcrossADaylightSavingChange) {
  // qgetenv gives a null array for an unset variable and an empty one for a variable set to
  // nothing, so the end of the test can restore either state. tzset makes the C library read the
  // new value.
  const QByteArray oldTz = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  struct Case {
    QDate date;
    QTime time;
    int64_t utc;
  };
  // The first two wall-clock times are two hours apart, but their UTC values differ by only 3600
  // seconds, because the clock jumps from 02:00 to 03:00 between them. The third falls after the
  // autumn change, when local time is one hour ahead of UTC again.
  const Case cases[] = {{QDate(2026, 3, 29), QTime(1, 30), 1774744200},   // 00:30 UTC, winter time
                        {QDate(2026, 3, 29), QTime(3, 30), 1774747800},   // 01:30 UTC, summer time
                        {QDate(2026, 10, 25), QTime(4, 0), 1792897200}};  // 03:00 UTC, winter again
  for (const Case& c : cases) {
    ASSERT_NE(Show(nullptr, nullptr, {bob}), nullptr);
    form->edtSubject->setText(QStringLiteral("Plan"));
    form->dtpConfDate->setDate(c.date);
    form->dtpConfTime->setTime(c.time);
    const QStringList made = Made([&] { form->btnOk->click(); });
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(Attribute(made.first(), QStringLiteral("starttime")), QString::number(c.utc))
        << c.date.toString().toStdString() << " " << c.time.toString().toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  if (oldTz.isNull()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", oldTz);
  }
  tzset();
}

TEST_F(CreateConfTest, ClosedByItsConferenceOrTheWithdrawnRight) {
  ASSERT_NE(Show(nullptr, past.get()), nullptr);
  TGroupDestroyedMsg other;
  other.GroupType = gtConf;
  // Only the ID differs from the form's conference, so this message must leave the dialog open.
  other.GroupID = kPastConfId + 1;
  m_app->Bus().Send(other);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(form, nullptr);
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtConf;
  destroyed.GroupID = kPastConfId;
  m_app->Bus().Send(destroyed);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form, nullptr);

  ASSERT_NE(Show(), nullptr);
  // The handler reads the right from my user object, not from the message, so it has to be
  // withdrawn before the message is sent.
  m_app->Me()->PermissionInfo().CanConf = false;
  TUIIMUserBaseInfoChangedMsg changed;
  changed.UserID = kMyId;
  changed.InfoTypes.Include(ubiPermission);
  m_app->Bus().Send(changed);
  // Two steps are needed: processEvents delivers the posted close, and the next line then carries
  // out the deletion that the close has scheduled.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form, nullptr);
}

TEST_F(CreateConfTest, KeyboardTextsAndScreenshots) {
  ASSERT_NE(Show(nullptr, nullptr, {bob}), nullptr);
  EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char(';')), QString());
  // QApplication::focusWidget() is null while no window of the application is active, so the focus
  // check has to wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  EXPECT_EQ(QApplication::focusWidget(), form->edtSubject);
  // Escape cancels without a request.
  EXPECT_EQ(Made([&] { QTest::keyClick(form->edtSubject, Qt::Key_Escape); }), QStringList());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form, nullptr);
  // Enter is OK.
  ASSERT_NE(Show(nullptr, nullptr, {bob}), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  QTest::keyClicks(form->edtSubject, QStringLiteral("Budget"));
  const QStringList made = Made([&] { QTest::keyClick(form->edtSubject, Qt::Key_Return); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_EQ(Attribute(made.first(), QStringLiteral("subject")), QStringLiteral("Budget"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  {
    palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
    ResetStringTables();
    // The caption is passed in English because it overrides the translated title; a Chinese one
    // would be found by the check for remaining Han characters.
    m_openers->ShowCreateConf(nullptr, nullptr, {bob}, QStringLiteral("New conference"));
    form = TQuarvVclfn::FindForm<TCreateConfForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(palvotest::HanTexts(form), QStringList());
    delete form.data();
  }
  SaveScreenshots(
      QStringLiteral("create-conf"),
      [&]() -> QWidget* {
        ResetStringTables();
        Show(nullptr, nullptr, {bob, carol});
        form->edtSubject->setText(QStringLiteral("Quarterly review"));
        // A fixed date and time replace the current ones that the dialog fills in, so the pictures
        // do not change from one run to the next.
        form->dtpConfDate->setDate(QDate(2026, 12, 28));
        form->dtpConfTime->setTime(QTime(10, 0));
        return form;
      },
      [&](QWidget*) { delete form.data(); });
}

}  // namespace
}  // namespace quarv::conftest

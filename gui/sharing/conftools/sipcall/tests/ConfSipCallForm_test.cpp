// The call-out window: adding numbers, Start and the call-out history, the
// call progress, the row action cell and hang-up-all, hiding while calls
// ring, the phone-key sound, the permission withdrawal, words, skins and
// pictures.

#include <QClipboard>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "ConfToolsTest.h"
#include "RecordingSoundOutput.h"
#include "quarv/ConfSipCallEdit.h"
#include "quarv/ConfSipCallFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/MyConfig.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SipMsgs.h"
#include "quarv/SoundPlayer.h"
#include "quarv/TntListViewFix.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/WindowContext.h"

namespace quarv::conftoolstest {
namespace {

const QString kKeySound = QStringLiteral("/sounds/key.wav");

// Fixture that drives the call window through its own controls, stands in for call reports by
// sending bus messages, and records sounds and toasts for the tests to compare.
class ConfSipCall : public ConfToolsTest {
 protected:
  // The factory has to be in place before log-in; SetUp then asserts that a configuration exists.
  void BeforeLogIn() override { InstallMyConfigFactory(*m_services); }
  void SetUp() override {
    ConfToolsTest::SetUp();
    // The player writes to a recording output, so each sound played shows up in the sounds list
    // instead of being heard.
    m_services->Provide<TSoundPlayer>(
        std::make_shared<TSoundPlayer>(std::make_unique<appcoretest::TRecordingOutput>(&sounds)));
    ASSERT_NE(CurrentMyConfig(), nullptr);
    TSysSoundInfo& config = CurrentMyConfig()->SysSoundInfo();
    // Starts each test with key sounds audible: a file set, the key sound on and the general mute
    // off. DialPadKeysTypeAndSound flips the two switches one at a time.
    config.PhoneKeySoundFile = kKeySound;
    config.PhoneKeySoundEnabled = true;
    config.DisableAllSounds = false;
    FormOpenersIn(*m_services).ShowSimpleText = [this](const QString& text) { toasts << text; };
    owner = std::make_unique<QWidget>();
  }
  void TearDown() override {
    // Windows go before the base fixture is torn down, since they use its services. The loop then
    // deletes windows that did not go with the owner, until none can be found.
    owner.reset();
    while (auto* open = TQuarvVclfn::FindForm<TConfSipCallForm>()) delete open;
    ConfToolsTest::TearDown();
  }

  TConfSipCallForm& Open() {
    form = TConfSipCallForm::ShowForm(owner.get());
    QCoreApplication::processEvents();
    return *form;
  }

  // Runs the action and returns the invite and hang-up requests it sent, in order. Other requests
  // are left out, so an empty list means that no call was started or ended.
  QStringList Sent(const std::function<void()>& action) {
    return appcoretest::RequestTexts(Recorder(), action, {"SipH323GroupInvite", "SipH323GroupDestroy"});
  }

  // Fills the boxes without pressing "+", for tests in which Start or Enter has to pick up the
  // typed number.
  void Type(const QString& number, const QString& name = QString()) {
    form->edtPhoneNumber->setText(number);
    form->edtDisplayName->setText(name);
  }
  void Add(const QString& number, const QString& name = QString()) {
    Type(number, name);
    form->btnAdd->click();
  }

  // Sends a call report as the window would receive it from the bus. In these tests status 1 is
  // ringing, 2 incoming, 3 answered and 4 failed. The number goes into CallURI, which together
  // with the conference id decides the row concerned.
  static void Progress(const QString& number, int status, int64_t userId = 0, int64_t confId = kConfId) {
    TSipInviteSipH323ResultMsg msg;
    msg.GroupType = gtConf;
    msg.GroupID = confId;
    msg.SipH323OperType = 1;
    msg.CallURI = number;
    msg.SipH323UserID = userId;
    msg.CallStatus = status;
    WindowCtx().Bus().Send(msg);
  }

  // Paints the rows now: the action cells are the painted ones.
  void Paint() {
    form->lvPhones->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  // Repaints first because the cell rectangles come from painting: after a row is added or removed
  // the earlier ones no longer fit. The point is in viewport coordinates, so clicks must go to the
  // viewport too.
  QPoint Cell(int row) {
    Paint();
    return form->ActionCell(form->PhoneList().Item(row)).center();
  }
  void ClickCell(int row) {
    const QPoint at = Cell(row);
    QTest::mouseClick(form->lvPhones->viewport(), Qt::LeftButton, {}, at);
  }

  // The expected texts are read from the open form instead of being written out, so these helpers
  // need Open() first.
  QString Calling() const { return form->ResStatusCalling.Text(); }
  QString Idle() const { return form->ResStatusIdle.Text(); }
  QString Failed() const { return form->ResStatusFailure.Text(); }

  std::unique_ptr<QWidget> owner;
  // Becomes null when the window is destroyed, which is how the tests tell a closed window from a
  // hidden one.
  QPointer<TConfSipCallForm> form;
  QStringList sounds;
  QStringList toasts;
};

TEST_F(ConfSipCall, AddingNumbers) {
  Open();
  Add(QStringLiteral(" 555 "));
  Add(QStringLiteral("8000"), QStringLiteral(" <b>Bob</b> "));
  // Spaces around number and name are trimmed, and an empty name falls back to the number: " 555 "
  // is listed as 555(555). Markup in a name is shown as plain text.
  EXPECT_EQ(form->Phones(), (QStringList{QStringLiteral("H323: 555(555)|") + Idle(),
                                         QStringLiteral("H323: <b>Bob</b>(8000)|") + Idle()}));
  EXPECT_EQ(form->edtPhoneNumber->text(), QString());
  EXPECT_EQ(form->edtDisplayName->text(), QString());
  // The number added last becomes the current row.
  EXPECT_EQ(form->lvPhones->currentIndex().row(), 1);
  EXPECT_EQ(boxes, QStringList{});

  // A number already listed and an empty one are refused by "+".
  Add(QStringLiteral("555"));
  // Only spaces, so after trimming it counts as empty.
  Add(QStringLiteral("  "));
  EXPECT_EQ(boxes,
            (QStringList{form->ResPhoneNumberExists.Text(), form->ResPhoneNumberCannotBeBlank.Text()}));
  EXPECT_EQ(form->PhoneList().Count(), 2);
  EXPECT_EQ(form->focusWidget(), form->edtPhoneNumber);

  // Enter in the number box adds; the row texts by call type.
  Type(QStringLiteral("9001"), QStringLiteral("Desk"));
  QTest::keyClick(form->edtPhoneNumber, Qt::Key_Return);
  EXPECT_EQ(form->PhoneList().Count(), 3);
  TSipPhone phone;
  phone.SetPhoneNumber(QStringLiteral("1"));
  // Without a name the row is the bare number. With one it is the type, the name and the number in
  // brackets; the SIP prefix has two spaces after the colon where H323 has one.
  EXPECT_EQ(TConfSipCallForm::RowText(phone), QStringLiteral("1"));
  phone.SipCallType = kSipCallTypeSip;
  phone.SetDisplayName(QStringLiteral("Ann"));
  EXPECT_EQ(TConfSipCallForm::RowText(phone), QStringLiteral("SIP:  Ann(1)"));

  // Delete on a row removes an idle number, as its action cell does.
  form->lvPhones->setFocus();
  // Row 2 is Desk. Once it is gone, clicking the cell of row 0 removes 555, which leaves only Bob.
  form->lvPhones->setCurrentItem(form->lvPhones->topLevelItem(2));
  QTest::keyClick(form->lvPhones, Qt::Key_Delete);
  ClickCell(0);
  EXPECT_EQ(form->Phones(), QStringList{QStringLiteral("H323: <b>Bob</b>(8000)|") + Idle()});
}

// Follows the user behind a phone as its number changes. 555 belongs to nobody, so the phone makes
// its own user; Bob's mobile number then makes it drop that one and point at Bob himself.
TEST_F(ConfSipCall, PhonesAreDrawnAsKnownUsersOrTheirOwn) {
  bob->BaseInfo().Mobile = QStringLiteral("13800000000");
  TSipPhone phone(&m_app->AllUsers());
  phone.SetDisplayName(QStringLiteral("Someone"));
  phone.SetPhoneNumber(QStringLiteral("555"));
  EXPECT_TRUE(phone.OwnsUser());
  EXPECT_EQ(phone.User()->BaseInfo().AccountType, 3);
  EXPECT_EQ(phone.User()->BaseInfo().Nickname, QStringLiteral("Someone"));
  EXPECT_EQ(phone.User()->BaseInfo().Telephone, QStringLiteral("555"));
  // The phone's own user stays private and is not added to the list of all users.
  EXPECT_EQ(m_app->AllUsers().FindUserByPhoneNumber(QStringLiteral("555")), nullptr);
  phone.SetPhoneNumber(QStringLiteral("13800000000"));
  EXPECT_FALSE(phone.OwnsUser());
  EXPECT_EQ(phone.User(), bob);
}

TEST_F(ConfSipCall, StartCallsEveryNumberAndWritesTheHistory) {
  Open();
  // Nothing to call.
  form->btnStartCall->click();
  EXPECT_EQ(boxes, QStringList{form->ResNeedPhoneNumberToCall.Text()});
  boxes.clear();

  TUserDB* db = m_app->MyUserDB();
  ASSERT_NE(db, nullptr);
  // An older entry for 8000, dated 1.0. Start has to replace its name and date instead of adding a
  // second row, which the history checks below confirm.
  db->ConfSipCallHistoriesTable().Save(QStringLiteral("8000"), QStringLiteral("old"), 1.0, kSipCallTypeH323);
  Add(QStringLiteral("8000"), QStringLiteral("Bob"));
  // The typed number joins silently; a duplicate passes without a message.
  Type(QStringLiteral("555"));
  // 555 was typed without a name, so its request carries the number in both places.
  EXPECT_EQ(Sent([&] { form->btnStartCall->click(); }),
            (QStringList{QStringLiteral("SipH323GroupInvite(4|%1|3|8000|Bob)").arg(kConfId),
                         QStringLiteral("SipH323GroupInvite(4|%1|3|555|555)").arg(kConfId)}));
  EXPECT_EQ(boxes, QStringList{});
  EXPECT_TRUE(form->CallsStarted());
  EXPECT_EQ(form->Phones(), (QStringList{QStringLiteral("H323: Bob(8000)|") + Calling(),
                                         QStringLiteral("H323: 555(555)|") + Calling()}));
  EXPECT_FALSE(form->btnStartCall->isVisible());
  EXPECT_FALSE(form->btnDialPanel->isVisible());
  EXPECT_FALSE(form->pnlDial->isVisible());
  EXPECT_TRUE(form->btnStopCall->isVisible());

  TConfSipCallHistoryRecordList history;
  db->ConfSipCallHistoriesTable().LoadAll(history);
  QStringList rows;
  for (int i = 0; i < history.GetCount(); ++i)
    rows << history.GetItem(i)->PhoneNumber + QLatin1Char('|') + history.GetItem(i)->DisplayName +
                QLatin1Char('|') + QString::number(history.GetItem(i)->SipH323CallType);
  // Sorted so that the check does not depend on the order in which LoadAll returns rows.
  rows.sort();
  EXPECT_EQ(rows, (QStringList{QStringLiteral("555|555|3"), QStringLiteral("8000|Bob|3")}));
  // A date above 1.0 shows that the old entry for 8000 was written again.
  for (int i = 0; i < history.GetCount(); ++i) EXPECT_GT(history.GetItem(i)->SaveDate, 1.0);

  // 555 is already listed, so Start adds nothing and sends two requests, one for each listed
  // number, not three.
  Type(QStringLiteral("555"));
  EXPECT_EQ(Sent([&] { form->btnStartCall->click(); }).size(), 2);
  EXPECT_EQ(boxes, QStringList{});
}

TEST_F(ConfSipCall, CallProgressAsATable) {
  Open();
  for (const char* number : {"1001", "1002", "1003"}) Add(QString::fromLatin1(number));
  form->btnStartCall->click();
  // Ringing stores the id; another conference, an unknown number and the
  // incoming state change nothing.
  Progress(QStringLiteral("1001"), 1, 77);
  Progress(QStringLiteral("1002"), 1, 78, kConfId + 1);
  Progress(QStringLiteral("9999"), 4);
  Progress(QStringLiteral("1002"), 2, 79);
  EXPECT_EQ(form->PhoneList().Item(0)->SipH323UserID, 77);
  // Still 0: of the two reports for 1002, one named another conference and the other had the
  // incoming status, so neither 78 nor 79 was stored.
  EXPECT_EQ(form->PhoneList().Item(1)->SipH323UserID, 0);
  EXPECT_EQ(form->PhoneList().Item(1)->Status, cscsCalling);
  // A failure stays, in red, without an action cell.
  Progress(QStringLiteral("1002"), 4);
  // The action cells are known only after painting, so the new state has to be drawn before they
  // are read.
  Paint();
  EXPECT_EQ(form->Phones().at(1), QStringLiteral("H323: 1002(1002)|") + Failed());
  EXPECT_TRUE(form->ActionCell(form->PhoneList().Item(1)).isEmpty());
  EXPECT_FALSE(form->ActionCell(form->PhoneList().Item(0)).isEmpty());
  const QImage painted = form->lvPhones->viewport()->grab().toImage();
  bool red = false;
  const QRect row = form->lvPhones->visualItemRect(form->lvPhones->topLevelItem(1));
  // Starts right of the name column, so only the status part of the failed row counts. The search
  // ends at the first clearly red pixel.
  for (int x = TConfSipCallForm::kNameColumnWidth; x < row.right() && !red; ++x)
    for (int y = row.top(); y <= row.bottom() && !red; ++y) {
      const QColor c = painted.pixelColor(x, y);
      red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
    }
  EXPECT_TRUE(red);
  // Answered calls leave; the window closes when none is calling any more.
  Progress(QStringLiteral("1001"), 3);
  // 1001 has left, so the failed 1002 and the calling 1003 remain, and 1003 keeps the window open.
  // Once it is answered too, the failed row alone does not.
  EXPECT_EQ(form->PhoneList().Count(), 2);
  EXPECT_TRUE(form->isVisible());
  Progress(QStringLiteral("1003"), 3);
  // Deferred deletions are not run by sending ordinary events, so they are flushed by type here.
  // The check after it accepts a window that is gone or just hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull() || !form->isVisible());
}

// 2001 and 2003 have reported ringing with ids 51 and 53, while 2002 has not and so has id 0. That
// difference decides what each way of hanging up sends.
TEST_F(ConfSipCall, HangingUp) {
  Open();
  for (const char* number : {"2001", "2002", "2003"}) Add(QString::fromLatin1(number));
  form->btnStartCall->click();
  Progress(QStringLiteral("2001"), 1, 51);
  Progress(QStringLiteral("2003"), 1, 53);
  // A row's hang-up sends the id it has, 0 before the first ringing report.
  EXPECT_EQ(Sent([&] { ClickCell(1); }),
            QStringList{QStringLiteral("SipH323GroupDestroy(4|%1|3|2002|0)").arg(kConfId)});
  EXPECT_EQ(form->PhoneList().Count(), 2);
  // A press on the cell released elsewhere does nothing.
  const QPoint cell = Cell(0);
  // The release is on the same row but at x = 5, outside the cell, so the press is not taken as a
  // click.
  EXPECT_EQ(Sent([&] {
              QTest::mousePress(form->lvPhones->viewport(), Qt::LeftButton, {}, cell);
              QTest::mouseRelease(form->lvPhones->viewport(), Qt::LeftButton, {}, QPoint(5, cell.y()));
            }),
            QStringList{});
  // Hang up all: last to first, only the calls reported ringing; No keeps them.
  Add(QStringLiteral("2004"));
  confirmAnswer = QMessageBox::No;
  EXPECT_EQ(Sent([&] { form->btnStopCall->click(); }), QStringList{});
  EXPECT_TRUE(form->isVisible());
  confirmAnswer = QMessageBox::Yes;
  // Row 2 is 2004, which was never started. Setting its status makes it a calling row with id 0,
  // and hang-up-all sends nothing for it, although a click on a single row did send id 0 for 2002.
  form->PhoneList().Item(2)->Status = cscsCalling;
  EXPECT_EQ(Sent([&] { form->btnStopCall->click(); }),
            (QStringList{QStringLiteral("SipH323GroupDestroy(4|%1|3|2003|53)").arg(kConfId),
                         QStringLiteral("SipH323GroupDestroy(4|%1|3|2001|51)").arg(kConfId)}));
  EXPECT_EQ(boxes.last(), form->ResConfirmHangUpAll.Text());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(ConfSipCall, ClosingWhileCallsRingOnlyHides) {
  Open();
  Add(QStringLiteral("3001"));
  form->btnStartCall->click();
  form->close();
  // Flushing deletions first makes the next check meaningful: a window merely waiting to be
  // deleted would be gone by now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(form.isNull());
  EXPECT_FALSE(form->isVisible());
  // The title bar's entry shows the same window again.
  FormOpenersIn(*m_services).ShowConfSipCall(owner.get());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->Phones(), QStringList{QStringLiteral("H323: 3001(3001)|") + Calling()});
  // Without ringing calls closing frees it.
  Progress(QStringLiteral("3001"), 4);
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST_F(ConfSipCall, DialPadKeysTypeAndSound) {
  Open();
  form->edtPhoneNumber->setFocus();
  for (QToolButton* key : {form->btnNumbers[1], form->btnNumbers[0], form->btnNumberStar,
                           form->btnNumberSharp, form->btnDivider})
    key->click();
  form->btnBackSpace->click();
  // The five keys type 1, 0, *, # and the divider, and backspace takes the divider away again.
  // Backspace sounds as well, hence six sounds.
  EXPECT_EQ(form->edtPhoneNumber->text(), QStringLiteral("10*#"));
  EXPECT_EQ(sounds.size(), 6);
  EXPECT_EQ(sounds.value(0), kKeySound);
  sounds.clear();
  // Each switch is tried alone: first the general mute with the pad's 5, then the key sound off
  // with 7 typed on the keyboard. Both digits arrive, and neither makes a sound.
  CurrentMyConfig()->SysSoundInfo().DisableAllSounds = true;
  form->btnNumbers[5]->click();
  CurrentMyConfig()->SysSoundInfo().DisableAllSounds = false;
  CurrentMyConfig()->SysSoundInfo().PhoneKeySoundEnabled = false;
  QTest::keyClick(form->edtPhoneNumber, Qt::Key_7);
  EXPECT_EQ(form->edtPhoneNumber->text(), QStringLiteral("10*#57"));
  EXPECT_EQ(sounds, QStringList{});

  // The dial pad hides and shows.
  form->btnDialPanel->click();
  EXPECT_FALSE(form->DialPadShown());
  form->btnDialPanel->click();
  EXPECT_TRUE(form->DialPadShown());

  // As a phone box, the edit ignores pasting.
  TConfSipCallEdit edit;
  edit.IsPhoneEdit = true;
  QGuiApplication::clipboard()->setText(QStringLiteral("123"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QString());
  // The same key press pastes once the flag is off, which shows that the flag was what blocked it.
  edit.IsPhoneEdit = false;
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("123"));
}

TEST_F(ConfSipCall, LosingTheRightOrTheConferenceWindowCloses) {
  Open();
  Add(QStringLiteral("4001"));
  form->btnStartCall->click();
  TUIIMUserBaseInfoChangedMsg msg;
  // Names the user's own account and a permission change; the same message is sent twice, with
  // only CanSip differing.
  msg.UserID = kMyId;
  msg.InfoTypes.Include(ubiPermission);
  // While the right is still held, a permission message must neither close the window nor show a
  // toast.
  me->PermissionInfo().CanSip = true;
  WindowCtx().Bus().Send(msg);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(toasts, QStringList{});
  me->PermissionInfo().CanSip = false;
  WindowCtx().Bus().Send(msg);
  EXPECT_EQ(toasts, QStringList{ImStr().CanSipDisabledByAdmin});
  // Its calls ring, so it hides as its close does.
  EXPECT_FALSE(form->isVisible());
  // 4001 is still calling, yet the end of the conference window destroys this one instead of
  // hiding it.
  WindowCtx().SendNewMsg(TUIConfMainFormDestroyedMsg::StaticClassInfo());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST_F(ConfSipCall, IsTranslatedSkinnedAndLooksFinished) {
  // One picture: its file name and the steps that fill the window. The steps run after Open(), so
  // the form they use is the newly opened one.
  struct Shot {
    QString name;
    std::function<void()> fill;
  };
  const std::vector<Shot> shots = {
      {QStringLiteral("sipcall/ConfSipCallForm-idle"),
       [&] {
         Add(QStringLiteral("8000"), QStringLiteral("Bob"));
         Add(QStringLiteral("13900000000"), QStringLiteral("Front desk"));
         Type(QStringLiteral("555"), QStringLiteral("Carol"));
       }},
      {QStringLiteral("sipcall/ConfSipCallForm-calls"),
       [&] {
         Add(QStringLiteral("8000"), QStringLiteral("Bob"));
         Add(QStringLiteral("13900000000"), QStringLiteral("Front desk"));
         form->btnStartCall->click();
         Progress(QStringLiteral("8000"), 1, 5);
         Progress(QStringLiteral("13900000000"), 4);
         form->lvPhones->clearSelection();
       }},
  };
  for (const Shot& shot : shots)
    SaveScreenshots(
        shot.name,
        [&]() -> QWidget* {
          Open();
          shot.fill();
          Paint();
          // These checks sit in the function that builds the window, so they use the language
          // active at that moment. Chinese text counts as an error only with the English file
          // loaded.
          EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
          if (Translator().FileName().contains(QStringLiteral("en_us"))) {
            EXPECT_EQ(palvotest::HanTexts(form), QStringList());
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Phone Call"));
          }
          return form;
        },
        [](QWidget* window) { delete window; });
}

}  // namespace
}  // namespace quarv::conftoolstest

// The dialer against SipFake, a recorder copy that answers as a SIP
// endpoint would: a placed call is answered at once, a hang-up ends it, an
// incoming call comes through its event injector and ends when answered
// and hung up. The real facade and core of a GUI-core folder of its own.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "QtTestLoop.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiTimer.h"
#include "quarv/PhoneListBox.h"
#include "quarv/PhoneMainFrm.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ServiceWindows.h"
#include "quarv/SipMsgs.h"

namespace quarv::appcoretest {
namespace {

using TCallState = TPhoneMainForm::TCallState;
const QString kNumber = QStringLiteral("13800000002");

// The SIP requests and the marker request the recorder copy takes.
std::string SipIds() {
  // Copies the wanted entries out of a semicolon-separated list. Given "SipA=1;ImB=2;SipC=3", it
  // keeps the first and third and returns "SipA=1;SipC=3", with no separator at either end.
  std::string ids;
  const std::string all = guicore::RequestIds();
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find(';', start);
    // The last entry has no semicolon after it, so it runs to the end of the text; start then
    // passes the size and the loop stops.
    if (end == std::string::npos) end = all.size();
    const std::string entry = all.substr(start, end - start);
    // rfind from position 0 is a prefix test. The "=" in the second prefix makes that name match
    // whole, while any name beginning with "Sip" passes.
    if (entry.rfind("Sip", 0) == 0 || entry.rfind("RecordGetVodSnapshot=", 0) == 0)
      ids += (ids.empty() ? "" : ";") + entry;
    start = end + 1;
  }
  return ids;
}

class PhoneSipFakeTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("SipFake", SipIds()); }
  // Asks for the recorder before the first test's SetUp runs.
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    // Talk seconds come from this clock, which moves only when a test advances it, so the expected
    // durations are exact.
    m_services->ManualClock = &m_clock;
    m_services->Provide<TFormOpeners>(std::make_shared<TFormOpeners>());
    RegisterServiceWindows(*m_services);
    LogIn(9101, 1700000000, 1, QStringLiteral("db1"));
  }
  // The windows go first, while the services they were opened with still exist; posted work is
  // settled before the base fixture ends.
  void TearDown() override {
    while (auto* form = TQuarvVclfn::FindForm<TPhoneMainForm>()) delete form;
    palvotest::SettlePosted();
    AppCoreTest::TearDown();
  }

  QStringList Requests(const std::function<void()>& action) {
    return RequestTexts(Recorder(), action, {"SipInviteChat", "SipAcceptChat", "SipCloseChat"});
  }

  TManualGuiClock m_clock;
};

TEST_F(PhoneSipFakeTest, APlacedCallIsAnsweredAndEndsWhenHungUp) {
  auto* form = qobject_cast<TPhoneMainForm*>(GuiServices().Get<TFormOpeners>()->ShowPhone(nullptr, kNumber));
  ASSERT_NE(form, nullptr);
  // The clock moves only once the call is talking, so its 4000 ms count as talk time: LastChatSec
  // is 4.
  ASSERT_TRUE(ProcessUntil([&] { return form->State() == TCallState::Talking; }))
      << "answered by the endpoint";
  m_clock.Advance(4000);
  const QStringList made = Requests([&] {
    form->btnCloseChat->click();
    // The wait is part of the recorded action, so a second close request sent before the state
    // turns Idle would show up in the list. A failing ASSERT here leaves only the lambda.
    ASSERT_TRUE(ProcessUntil([&] { return form->State() == TCallState::Idle; }));
  });
  EXPECT_EQ(made, QStringList{QStringLiteral("SipCloseChat(%1)").arg(kNumber)});
  EXPECT_FALSE(form->HangingUp());
  ASSERT_EQ(form->DialedList->Phones().GetCount(), 1);
  const TSipHistoryRecord& record = form->DialedList->Phones().GetItem(0)->HistoryRecord();
  EXPECT_TRUE(record.Connected);
  EXPECT_EQ(record.LastChatSec, 4);
}

TEST_F(PhoneSipFakeTest, AnIncomingCallIsAnsweredAndEndsInTheAnsweredList) {
  // The empty number opens the window without placing a call, leaving it free for the injected
  // one.
  auto* form = TPhoneMainForm::ShowAndCall(nullptr, QString());
  guicore::Inject(hubrix::msg::kOnSipAudioChatInvite,
                  ParamXml().AddString(kNumber.toStdString()).AddBool(false).ToString());
  ASSERT_TRUE(ProcessUntil([&] { return form->State() == TCallState::Calling; }));
  EXPECT_TRUE(form->Incoming());
  EXPECT_EQ(Requests([&] { form->btnCall->click(); }),
            QStringList{QStringLiteral("SipAcceptChat(%1|0)").arg(kNumber)});
  // Nothing waits for Talking here: the 9 seconds come out whole only if talk time starts by the
  // time the accept click's requests are gathered.
  m_clock.Advance(9000);
  form->btnCloseChat->click();
  ASSERT_TRUE(ProcessUntil([&] { return form->State() == TCallState::Idle; }));
  EXPECT_EQ(form->ShownList(), TPhoneMainForm::kAnsweredList);
  ASSERT_EQ(form->AnsweredList->Phones().GetCount(), 1);
  EXPECT_EQ(form->AnsweredList->Phones().GetItem(0)->HistoryRecord().LastChatSec, 9);
}

}  // namespace
}  // namespace quarv::appcoretest

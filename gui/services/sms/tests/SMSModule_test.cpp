// The SMS window against the real SMS module: the application object on the
// real facade, core and modules of the build folder (Textora among them),
// the stand-in with its SMS server, alice logged in. A message to three
// numbers shows as sent once the server has accepted each; an SMS the
// server delivers shows as a received bubble; refused numbers leave the
// bubble failed.

#include <QTemporaryDir>
#include <QTest>

#include "GuiCoreTest.h"
#include "ImClientsFixture.h"
#include "QtTestLoop.h"
#include "ServicesModuleTest.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/ImApi.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SMSHistoryFram.h"
#include "quarv/SMSHistoryListBox.h"
#include "quarv/SMSMainFrm.h"
#include "quarv/SMSNewFram.h"
#include "quarv/ServiceWindows.h"
#include "quarv/User.h"

namespace quarv {
namespace {

using palvotest::ProcessUntil;

class SMSModuleTest : public servicestest::TServicesModuleTest {
 protected:
  SMSModuleTest() : TServicesModuleTest({"sms"}) {}

  void SetUp() override {
    TServicesModuleTest::SetUp();
    if (HasFatalFailure()) return;
    // My own record names my SMS account; the module then opens its channel.
    ASSERT_TRUE(ProcessUntil([&] { return m_app->Me()->BaseInfo().SMSID != 0; }));
    ASSERT_TRUE(server.WaitConnections("sms", [](const std::vector<standin::ConnectionInfo>& c) {
      return c.size() == 1 && c[0].state == 1;
    }));
  }

  void TearDown() override {
    while (TSMSMainForm* form = TQuarvVclfn::FindForm<TSMSMainForm>()) delete form;
    TServicesModuleTest::TearDown();
  }

  TSMSHistoryItem* SendFromNewPage(const QStringList& numbers, const QString& text) {
    TSMSMainForm* form = TSMSMainForm::ShowSMS(nullptr, TSMSMainForm::kHistoryPage, nullptr, true, QString());
    form->SelectPage(TSMSMainForm::kNewPage);
    form->NewPage()->OpenForNumber(numbers.join(QLatin1Char(',')), text);
    form->NewPage()->btnSendClick();
    TSMSHistoryFrame* page = form->HistoryPage();
    page->ShowDetailView();
    page->OpenConversation(numbers);
    return page->Bubbles()->Items().GetItem(page->Bubbles()->Items().GetCount() - 1);
  }
};

TEST_F(SMSModuleTest, ThreeNumbersSentAReceivedSMSAndRefusedNumbers) {
  const QStringList three{QStringLiteral("13900000001"), QStringLiteral("13900000002"),
                          QStringLiteral("13900000003")};
  TSMSHistoryItem* sent = SendFromNewPage(three, QStringLiteral("the report is in"));
  ASSERT_NE(sent, nullptr);
  EXPECT_TRUE(ProcessUntil([&] { return sent->HistoryRecord().IsAllSent(); }))
      << sent->HistoryRecord().GetSendResult().toStdString();

  ASSERT_TRUE(server
                  .Command({{"cmd", "inject"},
                            {"role", "sms"},
                            {"user_id", e2e::kAlice},
                            {"entries",
                             standin::json::Array{standin::json::Object{{"tel", "10086"},
                                                                        {"text", "your parcel has arrived"},
                                                                        {"time", 1700000000}}}}})["ok"]
                  .Bool());
  TSMSHistoryFrame* page = TQuarvVclfn::FindForm<TSMSMainForm>()->HistoryPage();
  ASSERT_TRUE(ProcessUntil([&] { return page->OpenKey() == QStringList{QStringLiteral("10086")}; }));
  ASSERT_EQ(page->Bubbles()->Items().GetCount(), 1);
  EXPECT_EQ(page->Bubbles()->Items().GetItem(0)->HistoryRecord().Direction, 1);
  EXPECT_EQ(page->Bubbles()->Items().GetItem(0)->HistoryRecord().MsgContent,
            QStringLiteral("your parcel has arrived"));

  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "sms"}, {"sms_result", false}})["ok"].Bool());
  TSMSHistoryItem* refused = SendFromNewPage({QStringLiteral("13900000004")}, QStringLiteral("again"));
  ASSERT_NE(refused, nullptr);
  EXPECT_TRUE(ProcessUntil([&] { return !refused->HistoryRecord().GetSendResult().isEmpty(); }));
  EXPECT_EQ(refused->HistoryRecord().GetSendResult(), QStringLiteral("13900000004=0"));
  EXPECT_FALSE(refused->HistoryRecord().IsAllSent());
}

}  // namespace
}  // namespace quarv

// The API log viewer: the restart after 10,001 items, the payload under its
// separator line, the selection kept with "Auto Scroll" off, keyboard and
// mouse use, and a screenshot of calls and callbacks logged through the real
// facade.

#include "quarv/ViewLogFrm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTest>
#include <thread>

#include "ApiTestSupport.h"
#include "quarv/ConfApi.h"
#include "quarv/EmailApi.h"
#include "quarv/FileBoxApi.h"
#include "quarv/ImMsgs.h"
#include "quarv/MonitorLog.h"

namespace quarv::apitest {
namespace {

class ViewLogFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    guicore::EnsureApp();
    form = CreateForm<TViewLogForm>();
    form->resize(900, 560);
  }
  void TearDown() override { delete form; }
  // Lets the queued updates reach the view.
  void Flush() { QCoreApplication::processEvents(); }
  int CurrentRow() const { return form->lvLogs->currentIndex().row(); }

  TViewLogForm* form = nullptr;
};

TEST_F(ViewLogFormTest, TheEventAfterTheLimitRestartsTheList) {
  for (int i = 0; i <= TViewLogForm::kMaxItems; ++i)
    form->AddLog(lteSend, QStringLiteral("call %1").arg(i), 0, nullptr);
  Flush();
  EXPECT_EQ(form->ItemCount(), TViewLogForm::kMaxItems + 1);
  EXPECT_EQ(form->lvLogs->model()->rowCount(), TViewLogForm::kMaxItems + 1);
  form->AddLog(lteRecv, QStringLiteral("the newest"), 0, nullptr);
  Flush();
  EXPECT_EQ(form->ItemCount(), 1);
  EXPECT_EQ(form->lvLogs->model()->rowCount(), 1);
  EXPECT_EQ(form->lvLogs->model()->index(0, 2).data().toString(), QStringLiteral("the newest"));
  EXPECT_EQ(form->lvLogs->model()->index(0, 1).data().toString(), QStringLiteral("lteRecv"));
}

TEST_F(ViewLogFormTest, SelectedItemShowsItsPayloadAfterTheSeparator) {
  QByteArray payload;
  for (int line = 0; payload.size() < 5 * 1024; ++line)
    payload += "<user id=\"" + QByteArray::number(line) + "\"/>\n";
  form->AddLog(lteRecv, QStringLiteral("Facadex.OnImSearchUsersResult(szUsersXml=0x1)"), payload.size(),
               payload.constData());
  form->AddLog(lteSend, QStringLiteral("Facadex.ImLogout()"), 0, nullptr);
  Flush();
  form->lvLogs->setCurrentIndex(form->lvLogs->model()->index(0, 0));
  const QString shown = form->memContent->toPlainText();
  const QStringList lines = shown.split(QLatin1Char('\n'));
  EXPECT_EQ(lines[0], QStringLiteral("Facadex.OnImSearchUsersResult(szUsersXml=0x1)"));
  EXPECT_EQ(lines[1], QString(37, QLatin1Char('-')));
  EXPECT_TRUE(shown.trimmed().endsWith(QString::fromUtf8(payload).trimmed())) << "the payload whole";
  form->lvLogs->setCurrentIndex(form->lvLogs->model()->index(1, 0));
  EXPECT_EQ(form->memContent->toPlainText(), QStringLiteral("Facadex.ImLogout()"));
}

TEST_F(ViewLogFormTest, AutoScrollFollowsTheNewestRowOnlyWhenChecked) {
  form->show();
  for (int i = 0; i < 5; ++i) form->AddLog(lteSend, QStringLiteral("call %1").arg(i), 0, nullptr);
  Flush();
  EXPECT_EQ(CurrentRow(), 4);
  form->cbAutoScroll->setChecked(false);
  form->lvLogs->setCurrentIndex(form->lvLogs->model()->index(1, 0));
  // From another thread, as callbacks log.
  std::thread worker([this] {
    for (int i = 0; i < 50; ++i) form->AddLog(lteRecv, QStringLiteral("event %1").arg(i), 0, nullptr);
  });
  worker.join();
  Flush();
  EXPECT_EQ(form->lvLogs->model()->rowCount(), 55);
  EXPECT_EQ(CurrentRow(), 1);
  form->cbAutoScroll->setChecked(true);
  form->AddLog(lteSend, QStringLiteral("last"), 0, nullptr);
  Flush();
  EXPECT_EQ(CurrentRow(), 55);

  form->btnClearClick();
  EXPECT_EQ(form->ItemCount(), 0);
  EXPECT_EQ(form->lvLogs->model()->rowCount(), 0);
  EXPECT_TRUE(form->memContent->toPlainText().isEmpty());
}

TEST_F(ViewLogFormTest, UsableWithKeyboardAndMouse) {
  form->cbAutoScroll->setChecked(false);
  for (int i = 0; i < 6; ++i) form->AddLog(lteSend, QStringLiteral("call %1").arg(i), 0, nullptr);
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  Flush();
  form->lvLogs->setFocus();
  form->lvLogs->setCurrentIndex(form->lvLogs->model()->index(0, 0));
  QTest::keyClick(form->lvLogs, Qt::Key_Down);
  QTest::keyClick(form->lvLogs, Qt::Key_Down);
  EXPECT_EQ(CurrentRow(), 2);
  EXPECT_EQ(form->memContent->toPlainText(), QStringLiteral("call 2"));
  QTest::keyClick(form->lvLogs, Qt::Key_Up);
  EXPECT_EQ(CurrentRow(), 1);

  // Tab walks from the list through the text to the buttons; Space toggles.
  QWidget* reached[3] = {};
  for (QWidget*& widget : reached) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    widget = QApplication::focusWidget();
  }
  EXPECT_EQ(reached[0], form->memContent);
  EXPECT_EQ(reached[1], form->btnClear);
  EXPECT_EQ(reached[2], form->cbAutoScroll);
  QTest::keyClick(form->cbAutoScroll, Qt::Key_Space);
  EXPECT_TRUE(form->cbAutoScroll->isChecked());
  QTest::keyClick(form->cbAutoScroll, Qt::Key_Space);
  EXPECT_FALSE(form->cbAutoScroll->isChecked());

  // A click selects its row.
  const QRect row4 = form->lvLogs->visualRect(form->lvLogs->model()->index(4, 2));
  QTest::mouseClick(form->lvLogs->viewport(), Qt::LeftButton, {}, row4.center());
  EXPECT_EQ(CurrentRow(), 4);
  EXPECT_EQ(form->memContent->toPlainText(), QStringLiteral("call 4"));
}

// Calls and callbacks through the real facade, logged by the application's
// hook into the viewer; one search result selected with its payload.
class ViewLogScreenshot : public ApiTest {};

TEST_F(ViewLogScreenshot, ShowsCallsAndCallbacksOfTheRealFacade) {
  TViewLogForm* form = CreateForm<TViewLogForm>();
  form->resize(960, 600);
  QObject hookContext;
  InstallMonitorLog(MsgMonitor(), &hookContext, form);
  QObject listener;
  int results = 0;
  MsgMonitor().AddListener<TImSearchUsersResultMsg>(&listener, [&](TImSearchUsersResultMsg&) { ++results; });

  TImApi::ImLogin(QStringLiteral("alice"), QStringLiteral("secret"), 1, 1, QStringLiteral("ui-1"), false);
  QString address;
  int port = 0;
  TImApi::ImGetServerAddressAndPort(address, port);
  TImApi::ImSearchUsers(QStringLiteral("\u674e"), 0, 20);
  ParamXml search;
  search.AddString(
      "<users>\n  <user id=\"1002\" nickname=\"\xE6\x9D\x8E\xE9\x9B\xB7\" status=\"1\"/>\n"
      "  <user id=\"1003\" nickname=\"\xE6\x9D\x8E\xE5\xA8\x9C\" status=\"2\"/>\n</users>");
  guicore::Inject(hubrix::msg::kOnImSearchUsersResult, search.ToString());
  ParamXml status;
  status.AddLongLong(1002).AddInt(1).AddInt(1).AddString("online");
  guicore::Inject(hubrix::msg::kOnImUserStatusReport, status.ToString());
  const char text[] = "<chat><font/>hello</chat>";
  TChatApi::ChatSendTextMessage(gtPubGroup, 0, 1002, QStringLiteral("t-1"), text,
                                static_cast<int>(sizeof(text) - 1));
  // Calls and callbacks of the further families show the same way.
  TConfApi::ConfEnter(4294967302LL);
  ParamXml entered;
  entered.AddLongLong(4294967302LL).AddLongLong(1765970400).AddString("<conf id=\"4294967302\"/>").AddInt(0);
  guicore::Inject(hubrix::msg::kOnConfEnter, entered.ToString());
  TEmailApi::EmailStartDetect(1, QStringLiteral("imap.example"), 993, QStringLiteral("alice"),
                              QStringLiteral("secret"), true, 300, 20);
  TFileBoxApi::FileBoxEnumFiles(11, 0);
  ParamXml content;
  content.AddLongLong(11)
      .AddLongLong(0)
      .AddString("<folders><folder id=\"3\" name=\"Docs\"/></folders>")
      .AddString("<files><file id=\"f-9\" name=\"plan.pdf\" size=\"5368709120\"/></files>");
  guicore::Inject(hubrix::msg::kOnFileBoxEnumFiles, content.ToString());
  ASSERT_TRUE(guicore::ProcessUntil([&] { return results == 1 && form->ItemCount() >= 11; }));
  MsgMonitor().SetOnLog(nullptr, {});

  form->cbAutoScroll->setChecked(false);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  QCoreApplication::processEvents();
  int searchRow = -1;
  for (int row = 0; row < form->ItemCount(); ++row)
    if (form->ItemText(row).startsWith(QStringLiteral("Facadex.OnImSearchUsersResult"))) searchRow = row;
  ASSERT_GE(searchRow, 0);
  form->lvLogs->setCurrentIndex(form->lvLogs->model()->index(searchRow, 0));
  EXPECT_TRUE(
      form->memContent->toPlainText().contains(QString(37, QLatin1Char('-')) + QStringLiteral("\n<users>")));
  for (int row = 0; row < form->ItemCount(); ++row)
    EXPECT_FALSE(form->ItemText(row).contains(QStringLiteral("secret"))) << row;
  QCoreApplication::processEvents();

  const QString folder = qEnvironmentVariable("PALVO_SCREENSHOT_DIR");
  ASSERT_FALSE(folder.isEmpty());
  QDir().mkpath(folder);
  EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/ViewLogForm.png")));
  delete form;
}

}  // namespace
}  // namespace quarv::apitest

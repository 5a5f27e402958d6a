#pragma once

// What the service windows' tests share: the fixture on the application
// core's test folder (Babbro's recorder copy records every request, events
// are injected through the recorder), logged in as Alice with a real user
// database in a fresh folder, the area's window openers registered, message
// boxes and menus recorded; and helpers for the stored SMS rows, skins,
// languages and screenshots.
//
// GUI thread only.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "quarv/FormOpeners.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SMSMainFrm.h"
#include "quarv/ServiceWindows.h"
#include "quarv/SkinObject.h"
#include "quarv/SmsMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"

namespace quarv::servicestest {

using appcoretest::AppCoreTest;

inline constexpr int64_t kMyId = 9101;
inline constexpr int64_t kCarolId = 9103;
inline constexpr int64_t kDaveId = 9104;
inline constexpr int64_t kNow = 1700000000;
inline const QString kMyMobile = QStringLiteral("13900000001");
inline const QString kCarolMobile = QStringLiteral("13800000003");
inline const QString kDaveMobile = QStringLiteral("13700000004");
inline const QString kStranger = QStringLiteral("13511112222");

// Every shipped language in every shipped skin, for the screenshots.
struct TLook {
  QString language;
  QString skin;
  QString Suffix() const { return language + QLatin1Char('-') + skin; }
};
inline std::vector<TLook> AllLooks() {
  return {{QStringLiteral("en_us"), TSkinObject::DefaultSkinName()},
          {QStringLiteral("zh_cn"), TSkinObject::DefaultSkinName()},
          {QStringLiteral("en_us"), QStringLiteral("Dark")},
          {QStringLiteral("zh_cn"), QStringLiteral("Dark")}};
}

class ServicesTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    m_services->Provide<TFormOpeners>(m_openers);
    RegisterServiceWindows(*m_services);
    m_openers->ShowPhone = [this](TUser* user, const QString& number) -> QWidget* {
      phoneCalls << QStringLiteral("%1 %2").arg(user != nullptr ? user->UserID() : 0).arg(number);
      return nullptr;
    };
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        // The box's answer is the button pressed: Yes to a question, else its one button.
        QAbstractButton* button = box->button(confirmAnswer);
        if (button == nullptr && !box->buttons().isEmpty()) button = box->buttons().first();
        if (button != nullptr) button->click();
        return static_cast<int>(confirmAnswer);
      }
      return static_cast<int>(dialogAnswer ? dialogAnswer(dialog) : QDialog::Rejected);
    };
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) { menus.push_back(menu); };
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    BeforeLogIn();
    LogIn(kMyId, kNow, 1, QStringLiteral("db1"));
    TUser* me = m_app->Me();
    me->BaseInfo().Nickname = QStringLiteral("Alice");
    me->BaseInfo().Mobile = kMyMobile;
    me->BaseInfo().SMSID = 1;
    me->BaseInfo().SMSNO = 1;
    me->PermissionInfo().CanSMS = true;
    me->PermissionInfo().CanSip = true;
    carol = NewMobileUser(kCarolId, QStringLiteral("Carol"), kCarolMobile);
    SetSkin(TSkinObject::DefaultSkinName());
  }

  // What a fixture installs before the login (the settings hook, say).
  virtual void BeforeLogIn() {}

  void TearDown() override {
    while (TSMSMainForm* form = TQuarvVclfn::FindForm<TSMSMainForm>()) delete form;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetSkin(TSkinObject::DefaultSkinName());
    AppCoreTest::TearDown();
  }

  TUser* NewMobileUser(int64_t id, const QString& name, const QString& mobile) {
    TUser* user = appcoretest::NewRegisteredUser(*m_app, id, name);
    user->BaseInfo().Mobile = mobile;
    user->BaseInfo().AccountType = 1;
    return user;
  }

  void SetSkin(const QString& name) {
    SkinObject().SetSkinName(name);
    m_app->SetSkinPath(SkinObject().GetSkinDirectory());
    QCoreApplication::processEvents();
  }

  // One statement on my database through the sqlite3 program.
  QString Sql(const QString& statement) { return Sqlite3(m_app->MyUserDB()->FileName(), statement); }

  // The SmsSendText requests an action made: "<session>|<recipients xml>|<text>".
  QStringList SentTexts(const std::function<void()>& action) {
    QStringList sent;
    for (const QString& line : appcoretest::RequestTexts(Recorder(), action, {"SmsSendText"}))
      if (line.startsWith(QStringLiteral("SmsSendText("))) sent << line.mid(12, line.size() - 13);
    return sent;
  }

  // An event as the SMS module posts it, once the window's listeners have seen it.
  void InjectResult(int64_t session, const QString& number, bool accepted) {
    InjectAndWait<TSmsSendTextResultMsg>(
        hubrix::msg::kOnSmsSendTextResult,
        ParamXml().AddLongLong(session).AddString(number.toStdString()).AddBool(accepted).ToString());
  }
  void InjectReceived(const QString& number, const QString& text, int64_t timeUtc) {
    InjectAndWait<TSmsRecvTextMsg>(hubrix::msg::kOnSmsRecvText, ParamXml()
                                                                    .AddString(number.toStdString())
                                                                    .AddString(text.toStdString())
                                                                    .AddLongLong(timeUtc)
                                                                    .ToString());
  }

  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QStringList boxes;
  QStringList phoneCalls;
  std::vector<QMenu*> menus;
  QMessageBox::StandardButton confirmAnswer = QMessageBox::Yes;
  std::function<int(QDialog&)> dialogAnswer;
  TUser* carol = nullptr;
};

}  // namespace quarv::servicestest
